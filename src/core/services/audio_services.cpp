#include "core/services/audio_services.hpp"

#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

namespace {
struct AudioState {
    EnvironmentSounds environment;
    engine::Ref<engine::Component> listener;
    std::vector<std::string> calls;
    SpatialRoomSize room = SpatialRoomSize::Outdoors;
    float occlusion = 0;
    // Surface tags by name, in the material enumeration's order to start with.
    std::map<std::string, ImpactMaterial, std::less<>> materialTags = [] {
        std::map<std::string, ImpactMaterial, std::less<>> tags;
        const char* names[] = {"Concrete", "Dirt", "Metal", "Meat", "Sand", "Electronic", "Wood", "BrokenTile", "Tile"};
        for (int32_t i = 0; i < 9; ++i) tags.emplace(names[i], static_cast<ImpactMaterial>(i));
        return tags;
    }();
    ImpactMaterial defaultMaterial{};
};
AudioState& State() {
    static AudioState s;
    return s;
}
}  // namespace

void AudioManager::StopPlaylist() { State().calls.emplace_back("StopPlaylist"); }
void AudioManager::StopAmbience() { State().calls.emplace_back("StopAmbience"); }
void AudioManager::ResumeAmbience() { State().calls.emplace_back("ResumeAmbience"); }
EnvironmentSounds& AudioManager::environmentSounds() { return State().environment; }
void AudioManager::SetEnvironmentSounds(const EnvironmentSounds& sounds) {
    State().environment = sounds;
    State().calls.emplace_back("EnvironmentSounds");
}
void AudioManager::UpdateAudioListener(engine::Component* listener) {
    // One listener hears at a time: the previous one is switched off, the new one on.
    if (engine::Component* previous = State().listener.get(); previous && previous != listener)
        previous->SetEnabled(false);
    State().listener = listener;
    if (listener) listener->SetEnabled(true);
    State().calls.emplace_back("UpdateAudioListener");
}
engine::Component* AudioManager::activeListener() { return State().listener.get(); }
SpatialRoomSize AudioManager::GetSpatialEnvironmentRoom(engine::Vector3) { return State().room; }
float AudioManager::ComputeOcclusion(engine::Vector3, bool) { return State().occlusion; }
void AudioManager::SetSurroundings(SpatialRoomSize room, float occlusion) {
    State().room = room;
    State().occlusion = occlusion;
}
ImpactMaterial AudioManager::GetMaterialFromName(std::string_view tag) {
    const auto& tags = State().materialTags;
    auto it = tags.find(tag);
    return it != tags.end() ? it->second : State().defaultMaterial;
}
void AudioManager::RegisterMaterialTag(std::string tag, ImpactMaterial material) {
    State().materialTags[std::move(tag)] = material;
}
void AudioManager::SetDefaultMaterial(ImpactMaterial material) { State().defaultMaterial = material; }
const std::vector<std::string>& AudioManager::calls() { return State().calls; }
void AudioManager::Reset() { State() = AudioState{}; }

void GlobalFmodSnapshot::PlayAudio() {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance_) || snapshotPath.empty()) return;
    instance_ = audio.CreateInstance(snapshotPath);
    if (audio.IsValid(instance_)) audio.Start(instance_);
}

void GlobalFmodSnapshot::StopAudio() {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance_)) {
        audio.Stop(instance_, platform::StopMode::AllowFadeout);
        audio.Release(instance_);
    }
    instance_ = {};
}

bool GlobalFmodSnapshot::isPlaying() const { return platform::Audio().IsValid(instance_); }

platform::EventInstance FmodExtensions::PlayLoopingAudio(const GlobalFmodEvent& event, engine::Transform* transform) {
    platform::IAudioService& audio = platform::Audio();
    platform::EventInstance instance = audio.CreateInstance(event.eventPath);
    if (!audio.IsValid(instance)) return {};
    if (transform) audio.AttachInstanceToTransform(instance, transform);
    audio.Start(instance);
    return instance;
}

void FmodExtensions::StopLoopingAudioSafe(platform::EventInstance& instance, platform::StopMode mode) {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance)) {
        audio.Stop(instance, mode);
        audio.Release(instance);
    }
    instance = {};
}

void FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position) {
    if (!event.eventPath.empty()) platform::Audio().PlayOneShot(event.eventPath, position);
}

namespace {
void PlayWithParameters(const GlobalFmodEvent& event, const engine::Vector3* position, engine::Transform* attachTo,
                        std::span<const AudioParameter> parameters) {
    if (event.eventPath.empty()) return;
    platform::IAudioService& audio = platform::Audio();
    platform::EventInstance instance = audio.CreateInstance(event.eventPath);
    if (!audio.IsValid(instance)) return;
    if (attachTo) audio.AttachInstanceToTransform(instance, attachTo);
    else if (position) audio.Set3DAttributes(instance, *position);
    for (const AudioParameter& p : parameters) audio.SetParameterByName(instance, p.name, p.value);
    audio.Start(instance);
    audio.Release(instance);
}
}  // namespace

void FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position,
                                 std::span<const AudioParameter> parameters) {
    PlayWithParameters(event, &position, nullptr, parameters);
}

void FmodExtensions::PlayOneShotAttached(const GlobalFmodEvent& event, engine::Transform* attachTo,
                                         std::span<const AudioParameter> parameters) {
    PlayWithParameters(event, nullptr, attachTo, parameters);
}

}  // namespace quelmark

using QmGlobalFmodSnapshot = quelmark::GlobalFmodSnapshot;
QM_REFLECT(QmGlobalFmodSnapshot) {
    engine::reflect::Type<quelmark::GlobalFmodSnapshot>("GlobalFmodSnapshot")
        .Field("snapshotPath", &quelmark::GlobalFmodSnapshot::snapshotPath);
}
