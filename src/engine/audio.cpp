/*
 * Tracks audio playback as state: which clip each voice plays, how far it has got and whether it
 * is active. Each source has a main voice and a fixed set of one-shot voices, started by Play and
 * PlayOneShot and moved on by Update. Every start or seek takes a new serial, which marks it as a
 * restart. The file also loads clips and mixers as assets and works out mixer gains. Sources enter
 * a shared list when constructed and leave it when destroyed.
 */
#include "engine/audio.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/asset_text.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {

// Holds plain pointers without ownership; the constructor and destructor keep it in step with the
// living sources.
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> all;
    return all;
}

// A missing clip counts as zero seconds, so a voice without one ends at its next Update.
double ClipLength(const std::shared_ptr<AudioClip>& c) { return c ? double(c->length) : 0.0; }

}  // namespace

// ---------------------------------------------------------------- clips

std::shared_ptr<AudioClip> AudioClip::FromData(std::string name, std::shared_ptr<const PcmData> data) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    if (data) {
        c->length = float(data->length());
        c->channels = data->channels;
        c->frequency = data->frequency;
        c->samples = int(data->frames());
    }
    // Moved last, since the fields above are read from data. Null data still gives a named clip,
    // with its default figures.
    c->data = std::move(data);
    return c;
}

void AudioClip::RegisterLoader() {
    // The static initialiser runs once, so creating many sources does not register the loader
    // again.
    static const bool once = [] {
        Assets::RegisterLoader<AudioClip>(
            "audio", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
                auto pcm = audio_decode::Share(path, text, error);
                if (!pcm) return nullptr;
                auto clip = FromData(asset_text::FileStem(path), std::move(pcm));
                clip->originalPath = path;
                return clip;
            });
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- mixers

float DecibelsToGain(float decibels) {
    if (!std::isfinite(decibels) || decibels <= -80.0f) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

// False means an unknown name or a non-finite value. A value out of range is clamped and still
// succeeds: 50 is stored as 20.
bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    if (!std::isfinite(decibels)) return false;
    for (auto& e : exposed)
        if (e.name == parameter) {
            e.value = std::clamp(decibels, -80.0f, 20.0f);
            return true;
        }
    return false;
}

// Gives decibels, not gain, and leaves the output untouched when the name is unknown.
bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    for (const auto& e : exposed)
        if (e.name == parameter) {
            decibels = e.value;
            return true;
        }
    return false;
}

// The returned pointer shares ownership of the whole mixer, so holding a group keeps its mixer
// alive. The mixer must itself be owned by a shared_ptr, and groups must not be resized while such
// pointers exist.
std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view group) {
    for (auto& g : groups)
        if (g.name == group) return std::shared_ptr<AudioMixerGroup>(shared_from_this(), &g);
    return nullptr;
}

// Multiplies the gains of the group and all its ancestors: -20 dB under a parent at -20 dB gives
// 0.1 * 0.1 = 0.01. The group must be an element of this mixer's own list, because its index comes
// from its address.
float AudioMixer::GroupGain(const AudioMixerGroup& group) const {
    float gain = 1.0f;
    int index = int(&group - groups.data());
    // The depth limit ends the walk even if the parents form a loop.
    for (int depth = 0; index >= 0 && index < int(groups.size()) && depth < int(groups.size()); ++depth) {
        for (const auto& e : exposed)
            if (e.group == index) gain *= DecibelsToGain(e.value);
        index = groups[size_t(index)].parent;
    }
    return gain;
}

void AudioMixer::RegisterLoader() {
    static const bool once = [] {
        Assets::RegisterLoader<AudioMixer>(
            "mixer", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
                // Parsing without exceptions yields a discarded value for bad JSON, which the next
                // check turns into the load error.
                nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
                if (j.is_discarded() || !j.is_object() || !j.contains("groups") || !j["groups"].is_array()) {
                    error = fmt::format("{}: expected an object with a 'groups' list", path);
                    return nullptr;
                }
                auto mixer = std::make_shared<AudioMixer>();
                mixer->name = asset_text::FileStem(path);
                // Searches the groups kept so far, so indices count kept groups, not JSON
                // positions: if groups[0] is skipped, groups[1] gets index 0.
                auto groupIndex = [&](const std::string& name) {
                    for (size_t i = 0; i < mixer->groups.size(); ++i)
                        if (mixer->groups[i].name == name) return int(i);
                    return -1;
                };
                const auto& groups = j["groups"];
                for (size_t i = 0; i < groups.size(); ++i) {
                    const auto& g = groups[i];
                    if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
                        Debug::LogErrorf("{}: groups[{}] needs a name; skipped", path, i);
                        continue;
                    }
                    AudioMixerGroup group;
                    group.name = g["name"].get<std::string>();
                    if (g.contains("parent")) {
                        // A parent must come earlier in the list, so loaded hierarchies cannot
                        // contain loops. Skipping a group also skips the groups that name it as
                        // parent.
                        group.parent = g["parent"].is_string() ? groupIndex(g["parent"].get<std::string>()) : -1;
                        if (group.parent < 0) {
                            Debug::LogErrorf("{}: groups[{}] names a parent not listed before it; skipped", path, i);
                            continue;
                        }
                    }
                    mixer->groups.push_back(std::move(group));
                }
                if (j.contains("exposed") && j["exposed"].is_array()) {
                    const auto& ex = j["exposed"];
                    for (size_t i = 0; i < ex.size(); ++i) {
                        const auto& e = ex[i];
                        // The object test comes first because value() throws on other JSON types.
                        int group = e.is_object() && e.value("group", nlohmann::json()).is_string()
                                        ? groupIndex(e["group"].get<std::string>())
                                        : -1;
                        if (group < 0 || !e.contains("name") || !e["name"].is_string()) {
                            Debug::LogErrorf("{}: exposed[{}] needs a name and a listed group; skipped", path, i);
                            continue;
                        }
                        // A missing or non-numeric value means 0 dB, which leaves the gain
                        // unchanged.
                        float v = e.contains("value") && e["value"].is_number() ? e["value"].get<float>() : 0.0f;
                        mixer->exposed.push_back({e["name"].get<std::string>(), group,
                                                  std::isfinite(v) ? std::clamp(v, -80.0f, 20.0f) : 0.0f});
                    }
                }
                // A plain back pointer, since a shared one would make the mixer keep itself alive.
                for (auto& g : mixer->groups) g.audioMixer = mixer.get();
                return mixer;
            });
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- sources

AudioSource::AudioSource() {
    // Registered here so that the loader exists before Awake asks for a clip.
    AudioClip::RegisterLoader();
    AudioMixer::RegisterLoader();
    Sources().push_back(this);
}

AudioSource::~AudioSource() {
    clipHandle_.Release();
    auto& all = Sources();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// This is the live list: creating or destroying a source while iterating over it invalidates the
// iteration.
const std::vector<AudioSource*>& AudioSource::All() { return Sources(); }

// Starts the main voice from the beginning, even if it is already playing. The voice keeps its own
// clip pointer, so assigning clip later takes effect at the next Play. One-shots go on, and resume
// if the source was paused.
void AudioSource::Play() {
    if (!clip) return;
    main_.clip = clip;
    main_.scale = 1;
    main_.time = 0;
    main_.serial = nextSerial_++;
    main_.active = true;
    paused_ = false;
}

void AudioSource::Stop() {
    main_.active = false;
    main_.time = 0;
    for (auto& v : oneShots_) v.active = false;
    paused_ = false;
}

void AudioSource::Pause() {
    // Ignored on a silent source, so a pause cannot be left behind to hold up a later one-shot.
    if (isPlaying()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

// Takes the first free voice. When all are busy it replaces the one that has played longest: with
// times 0.2, 1.5 and 0.9 the second is cut off. Negative volume scales become 0.
void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !std::isfinite(volumeScale)) return;
    Voice* slot = nullptr;
    for (auto& v : oneShots_)
        if (!v.active) {
            slot = &v;
            break;
        }
    if (!slot)
        slot = &*std::max_element(oneShots_.begin(), oneShots_.end(),
                                  [](const Voice& a, const Voice& b) { return a.time < b.time; });
    slot->clip = std::move(oneShot);
    slot->scale = std::max(0.0f, volumeScale);
    slot->time = 0;
    slot->serial = nextSerial_++;
    slot->active = true;
}

// Stays true while paused, because pausing leaves the voices active.
bool AudioSource::isPlaying() const {
    if (main_.active) return true;
    for (const auto& v : oneShots_)
        if (v.active) return true;
    return false;
}

// Moves the main voice only, and does nothing when that voice is idle. Times are clamped to the
// clip, so seeking past the end lets the next Update finish or loop it.
void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds) || !main_.active) return;
    main_.time = std::clamp(double(seconds), 0.0, ClipLength(main_.clip));
    main_.serial = nextSerial_++;  // the output restarts at the new time
}

// A clip set from code wins over the authored address. The load is waited for because OnEnable
// tests clip: one still pending there would miss playOnAwake. The handle holds the asset until
// destruction.
void AudioSource::Awake() {
    if (clip || clipAsset.empty()) return;
    clipHandle_ = LoadAsset<AudioClip>(clipAsset.address);
    clipHandle_.WaitForCompletion();
    clip = clipHandle_.shared();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    if (paused_) return;
    // Unscaled time keeps playback independent of the game's time scale. A 0.02 s frame at pitch
    // 1.5 advances 0.03 s; a negative pitch holds the position, and a non-finite one counts as 1.
    const double step = double(Time::unscaledDeltaTime()) * std::max(0.0f, std::isfinite(pitch) ? pitch : 1.0f);
    if (main_.active) {
        main_.time += step;
        const double len = ClipLength(main_.clip);
        if (main_.time >= len) {
            if (loop && len > 0) {
                // Keeps the overshoot so loops do not drift: 2.03 s into a 2 s clip becomes 0.03
                // s. The length test above avoids fmod by zero, which gives NaN.
                main_.time = std::fmod(main_.time, len);
            } else {
                main_.active = false;
                main_.time = 0;
            }
        }
    }
    // One-shots ignore loop and free their voice at the end of the clip.
    for (auto& v : oneShots_) {
        if (!v.active) continue;
        v.time += step;
        if (v.time >= ClipLength(v.clip)) v.active = false;
    }
}

}  // namespace engine

using QmAudioSource = engine::AudioSource;
QM_REFLECT(QmAudioSource) {
    namespace r = engine::reflect;
    // The authored "clip" field fills clipAsset, an address, which Awake turns into the playable
    // clip.
    r::Type<engine::AudioSource>("AudioSource")
        .Base<engine::Component>()
        .Field("clip", &engine::AudioSource::clipAsset)
        .Field("volume", &engine::AudioSource::volume)
        .Field("pitch", &engine::AudioSource::pitch)
        .Field("loop", &engine::AudioSource::loop)
        .Field("playOnAwake", &engine::AudioSource::playOnAwake)
        .Field("mute", &engine::AudioSource::mute)
        .Field("spatialBlend", &engine::AudioSource::spatialBlend)
        .Field("minDistance", &engine::AudioSource::minDistance)
        .Field("maxDistance", &engine::AudioSource::maxDistance);
    r::Type<engine::AudioLowPassFilter>("AudioLowPassFilter")
        .Base<engine::Component>()
        .Field("cutoffFrequency", &engine::AudioLowPassFilter::cutoffFrequency)
        .Field("lowpassResonanceQ", &engine::AudioLowPassFilter::lowpassResonanceQ);
    r::Type<engine::AudioReverbFilter>("AudioReverbFilter")
        .Base<engine::Component>()
        .Field("reverbPreset", &engine::AudioReverbFilter::reverbPreset)
        .Field("dryLevel", &engine::AudioReverbFilter::dryLevel)
        .Field("room", &engine::AudioReverbFilter::room)
        .Field("roomHF", &engine::AudioReverbFilter::roomHF)
        .Field("decayTime", &engine::AudioReverbFilter::decayTime)
        .Field("reverbLevel", &engine::AudioReverbFilter::reverbLevel);
}
