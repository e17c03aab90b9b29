/*
 * Picks clips from named sets, plays them through engine audio sources and fades mixer volumes
 * over several frames. A manifest is turned into one selector per set, and a player marks its sets
 * as initialized only after a full build; disabling the player drops them, so the next enable
 * builds afresh. The loop player hands playback to a routine, with `inLoop` and `started_` telling
 * StopAudio how far that routine got. The music proxy has to be initialised before a fade can
 * reach a mixer, and both fade directions share one stepping routine and the `_isFading` flag. The
 * reflection blocks at the end register the components by name.
 */
#include "presentation/audio/world_audio_players.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark::presentation {

namespace {
std::unique_ptr<Selector> MakeSelector(OneShotPlayerMode mode) {
    switch (mode) {
        case OneShotPlayerMode::Random: return std::make_unique<Selector_Random>();
        case OneShotPlayerMode::RoundRobin: return std::make_unique<Selector_RoundRobin>();
        case OneShotPlayerMode::Single: break;
    }
    // Single and any value outside the enum land here, so the caller never gets a null selector.
    return std::make_unique<Selector_Single>();
}

std::string DuplicateText(const std::string& name) {
    return "An item with the same key has already been added. Key: " + name;
}
}  // namespace

// ---------------------------------------------------------------- selectors

bool Selector::InitSelector(std::vector<std::shared_ptr<engine::AudioClip>> clips) {
    // Replaces the whole list. An empty list gives false and leaves the selector uninitialized, in
    // which case evaluating it yields null.
    workingClips = std::move(clips);
    return !workingClips.empty();
}

std::shared_ptr<engine::AudioClip> Selector_Single::EvaluateSelector() {
    return IsInitialized() ? workingClips.front() : nullptr;
}

std::shared_ptr<engine::AudioClip> Selector_Random::EvaluateSelector() {
    if (!IsInitialized()) return nullptr;
    // The check above keeps the size from being 0. Draws are independent, so the same clip can
    // come up twice in a row.
    return workingClips[static_cast<size_t>(engine::Random::Global().Range(0, static_cast<int>(workingClips.size())))];
}

std::shared_ptr<engine::AudioClip> Selector_RoundRobin::EvaluateSelector() {
    if (!IsInitialized()) return nullptr;
    std::shared_ptr<engine::AudioClip> clip = workingClips[playIndex];
    // Advances after the clip is taken and wraps at the end: with three clips the index runs 0, 1,
    // 2, 0.
    playIndex = playIndex + 1 >= workingClips.size() ? 0 : playIndex + 1;
    return clip;
}

// ---------------------------------------------------------------- clip sets

bool SetSelectors::Build(const AudioSetManifest* manifest, OneShotPlayerMode mode, std::string& duplicate) {
    // A missing manifest counts as success with nothing built. New sets are appended to those
    // already held and checked against them, so a rebuild needs Clear first. For sets A, B, A the
    // result is false, `duplicate` is "A", and A and B stay built.
    if (!manifest) return true;
    for (const auto& [name, clips] : manifest->Manifest) {
        if (Find(name)) {
            duplicate = name;
            return false;
        }
        std::unique_ptr<Selector> selector = MakeSelector(mode);
        // The result is not needed: a set without clips still takes its name and simply evaluates
        // to null.
        selector->InitSelector(clips);
        sets_.emplace_back(name, std::move(selector));
    }
    return true;
}

// Exact match by linear search. The selector stays owned by `sets_`, so the pointer is good only
// until Clear.
Selector* SetSelectors::Find(const std::string& name) const {
    for (const auto& [key, selector] : sets_)
        if (key == name) return selector.get();
    return nullptr;
}

// ---------------------------------------------------------------- loop player

void WorldAudioPlayer_Loop::setSetsInitialzed(bool value) {
    // Setting true only raises the flag and builds nothing; InitializeSets does the building.
    setsInitialzed_ = value;
    if (value) return;
    setSelectors.Clear();
    _iterator = 0;
}

bool WorldAudioPlayer_Loop::InitializeSets() {
    // An empty manifest must be turned away here, because Build reports success for it and the
    // flag would then go up with no selectors behind it.
    if (!SetManifest || SetManifest->Manifest.empty()) return false;
    std::string duplicate;
    // A set name given twice is not caught here: the build stops with the failure reported.
    if (!setSelectors.Build(SetManifest.get(), PlayerMode, duplicate)) {
        engine::Debug::LogError("(WorldAudioPlayer_Loop) " + DuplicateText(duplicate));
        return false;
    }
    setsInitialzed_ = true;
    ++_iterator;
    return true;
}

void WorldAudioPlayer_Loop::ChangeManifest(std::shared_ptr<const AudioSetManifest> newSet) {
    // The old selectors go first, otherwise a set name used by both manifests would be reported as
    // a duplicate.
    setSelectors.Clear();
    SetManifest = std::move(newSet);
    InitializeSets();
}

// With a factor of 0 this never passes; with 1 it fails only on a draw of exactly 1.
bool WorldAudioPlayer_Loop::EvaluateChance() { return engine::Random::Global().value() < chanceFactor; }

void WorldAudioPlayer_Loop::PlayAudio() {
    // `inLoop` goes up only after the start delay, so this ignores calls while the loop runs, but
    // a call during the delay gets past it and restarts the sequence below.
    if (inLoop) return;
    if (!setsInitialzed_ && !InitializeSets()) return;
    if (!gameObject().activeInHierarchy()) return;
    if (useChance && !EvaluateChance()) return;
    if (loopCoroutine.running()) StopRoutine(loopCoroutine);
    // Drawn once per start, before the routine runs, so the start clip and the loop share one
    // pitch. Without randomizing, `currentPitch` keeps its value.
    if (randomizePitch) currentPitch = engine::Random::Global().Range(minPitch, maxPitch);
    started_ = true;
    loopCoroutine = StartRoutine(StartLoop());
}

engine::Routine WorldAudioPlayer_Loop::StartLoop() {
    // Playback uses the manifest's first set only. The clip is chosen before the wait and held by
    // shared pointer, so clearing the selectors during the wait does not affect it.
    Selector* selector = setSelectors.First();
    std::shared_ptr<engine::AudioClip> clip = selector ? selector->EvaluateSelector() : nullptr;
    if (engine::AudioSource* startStop = audioStartStopSource.source.get()) {
        startStop->pitch = currentPitch;
        startStop->PlayOneShot(audioStartClip);
    }
    co_await engine::WaitSeconds{startLoopTimer};
    if (engine::AudioSource* loop = audioLoopSource.source.get()) {
        loop->pitch = currentPitch;
        loop->clip = clip;
        loop->Play();
    }
    // Raised only now, so that StopAudio can tell a loop that is sounding from one still in its
    // start delay.
    inLoop = true;
    engine::Debug::Log("Starting Audio");
}

void WorldAudioPlayer_Loop::StopAudio() {
    // `started_` stays up from the first PlayAudio until the component is disabled. While it is
    // up, a stop during the delay, or a second stop in a row, cancels routines and returns
    // silently. While it is down that return is skipped, and the stop clip plays whatever `inLoop`
    // says.
    if (started_) {
        StopAllRoutines();
        loopCoroutine = {};
        if (!inLoop) return;
    }
    if (engine::AudioSource* loop = audioLoopSource.source.get()) loop->Stop();
    if (engine::AudioSource* startStop = audioStartStopSource.source.get()) {
        if (filterAffected) startStop->pitch = currentPitch;
        startStop->PlayOneShot(audioStopClip);
    }
    inLoop = false;
    engine::Debug::Log("Stopping Audio");
}

void WorldAudioPlayer_Loop::OnEnable() {
    if (!setsInitialzed_) InitializeSets();
    if (inLoop) StopAudio();
}

void WorldAudioPlayer_Loop::OnDisable() {
    // Lowered directly rather than through StopAudio, so disabling plays no stop clip. Clearing
    // the sets makes the next OnEnable build them again from the manifest and mode held at that
    // time.
    inLoop = false;
    setSetsInitialzed(false);
    StopAllRoutines();
    loopCoroutine = {};
    started_ = false;
}

// ---------------------------------------------------------------- one-shot player

void WorldAudioPlayer_OneShot::setSetsInitialzed(bool value) {
    setsInitialzed_ = value;
    if (value) return;
    setSelectors.Clear();
    _iterator = 0;
}

void WorldAudioPlayer_OneShot::InitializeSets() {
    if (!SetManifest || SetManifest->Manifest.empty()) return;
    std::string duplicate;
    // On a duplicate name the initialized flag stays down, so GetSelector returns null even for
    // sets built before it, while ContainsSelector still finds them.
    if (!setSelectors.Build(SetManifest.get(), PlayerMode, duplicate)) {
        // The failure is reported and the sets stay as far as they were built.
        engine::Debug::Log("YAR " + DuplicateText(duplicate));
        return;
    }
    setsInitialzed_ = true;
    ++_iterator;
}

void WorldAudioPlayer_OneShot::ChangeManifest(std::shared_ptr<const AudioSetManifest> newSet) {
    // Cleared before the build for the same reason as in the loop player: leftover names would
    // clash with the new ones.
    setSelectors.Clear();
    SetManifest = std::move(newSet);
    InitializeSets();
}

bool WorldAudioPlayer_OneShot::EvaluateChance() { return engine::Random::Global().value() < chanceFactor; }

void WorldAudioPlayer_OneShot::OnEnable() {
    // The flag guards against a second build on top of existing sets, which would stop at the
    // first name.
    if (!setsInitialzed_) InitializeSets();
}

// ---------------------------------------------------------------- animation state sound

void PlaySoundScript::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    auto* source = animator.gameObject().GetComponent<engine::AudioSource>();
    if (!source) return;
    // Replaces whatever clip the object's source held, so other users of that source find
    // `soundClip` there afterwards.
    source->clip = soundClip;
    source->Play();
}

// ---------------------------------------------------------------- music bus fades

void MusicBusProxy::InitMusicBusProxy(const std::string& BusName,
                                      std::shared_ptr<engine::AudioMixerGroup> musicMixerGroup) {
    engine::AudioSource* source = gameObject().GetComponent<engine::AudioSource>();
    if (!source) source = gameObject().AddComponent<engine::AudioSource>();
    _musicAudioSource = source;
    // Silenced before the output group changes, so a source found already playing does not carry
    // on into the new bus.
    if (source->isPlaying()) source->Stop();
    source->outputAudioMixerGroup = std::move(musicMixerGroup);
    _busName = BusName;
    _prepped = true;
}

void MusicBusProxy::ResetBus() {
    // Routing, bus name, volume and `_prepped` are left alone, so the proxy can fade again without
    // another InitMusicBusProxy.
    if (engine::AudioSource* source = _musicAudioSource.get()) {
        source->Stop();
        source->clip = nullptr;
    }
    _isFading = false;
}

float MusicBusProxy::BusVolume() const {
    const engine::AudioSource* source = _musicAudioSource.get();
    // The fallback of 0 dB means unchanged level, not silence; silence is `kSilentDecibels`.
    float decibels = 0;
    if (source && source->outputAudioMixerGroup && source->outputAudioMixerGroup->audioMixer)
        source->outputAudioMixerGroup->audioMixer->GetFloat(_busName, decibels);
    return decibels;
}

void MusicBusProxy::SetBusVolume(float decibels) {
    engine::AudioSource* source = _musicAudioSource.get();
    if (source && source->outputAudioMixerGroup && source->outputAudioMixerGroup->audioMixer)
        source->outputAudioMixerGroup->audioMixer->SetFloat(_busName, decibels);
}

engine::Routine MusicBusProxy::Fade(float seconds, float target) {
    // The fade starts from the bus's current level, so one begun partway does not jump.
    // `_isFading` is raised here but lowered by FadeIn and FadeOut, which place that differently
    // around their callbacks.
    const float start = BusVolume();
    _isFading = true;
    float elapsed = 0;
    while (elapsed < seconds) {
        elapsed += engine::Time::deltaTime();
        const float t = seconds > 0 ? std::clamp(elapsed / seconds, 0.0f, 1.0f) : 1.0f;
        // Linear in decibels, not in loudness. From -80 to 0 over 2 seconds, 0.5 seconds in gives
        // t = 0.25 and -60 dB. The clamp keeps a long last frame from overshooting the target.
        SetBusVolume(start + t * (target - start));
        // No wait follows the last step, so the caller resumes in the frame that reaches the
        // target.
        if (elapsed < seconds) co_await engine::NextFrame{};
    }
    // The loop never runs for a zero or negative duration, so the target is set at once.
    if (seconds <= 0) SetBusVolume(target);
}

engine::Routine MusicBusProxy::FadeIn(float fadeInTime, bool startMusic, float maxAudio) {
    engine::AudioSource* source = _musicAudioSource.get();
    // Not ready, already playing or fading: one frame's grace, then on regardless.
    if (!_prepped || (source && source->isPlaying()) || _isFading) co_await engine::NextFrame{};
    // Fetched again because the source may have been destroyed during the frame waited.
    source = _musicAudioSource.get();
    if (startMusic && source) source->Play();
    co_await Fade(fadeInTime, maxAudio);
    // These callbacks run with `_isFading` still up, so a FadeOut begun from one of them first
    // waits a frame.
    for (const auto& done : onBusFadeInFinished)
        if (done) done();
    _isFading = false;
}

engine::Routine MusicBusProxy::FadeOut(float fadeOutTime, bool stopMusic) {
    engine::AudioSource* source = _musicAudioSource.get();
    if (!_prepped || !source || !source->isPlaying() || _isFading) co_await engine::NextFrame{};
    co_await Fade(fadeOutTime, kSilentDecibels);
    // Lowered before the callbacks, unlike in FadeIn. With the source stopped as well, a callback
    // can begin a FadeIn without the extra frame.
    _isFading = false;
    source = _musicAudioSource.get();
    if (stopMusic && source) source->Stop();
    for (const auto& done : onBusFadeOutFinished)
        if (done) done();
}

}  // namespace quelmark::presentation

namespace {
// The fields every world player and both set players share.
template <class T>
engine::reflect::Type<T>& WorldPlayerFields(engine::reflect::Type<T>& type) {
    // `PlayerMode`, `useChance`, `chanceFactor` and `secondsBetweenSounds` are declared separately
    // in both players, not in WorldAudioPlayer, which is why the members are taken through `T`. A
    // new player type needs members of the same names to use this.
    return type.template Base<engine::Component>()
        .Field("playerAudioSource", &T::playerAudioSource)
        .Field("filterAffected", &T::filterAffected)
        .Field("randomizePitch", &T::randomizePitch)
        .Field("maxPitch", &T::maxPitch)
        .Field("minPitch", &T::minPitch)
        .Field("PlayerMode", &T::PlayerMode)
        .Field("useChance", &T::useChance)
        .Field("chanceFactor", &T::chanceFactor)
        .Field("secondsBetweenSounds", &T::secondsBetweenSounds)
        .Method("PlayAudio", &T::PlayAudio);
}
}  // namespace

using QmWorldAudioPlayerLoop = quelmark::presentation::WorldAudioPlayer_Loop;
QM_REFLECT(QmWorldAudioPlayerLoop) {
    using T = quelmark::presentation::WorldAudioPlayer_Loop;
    engine::reflect::Type<T> type("WorldAudioPlayer_Loop");
    // The helper returns the same type object, so the loop player's own entries chain onto the
    // shared ones.
    WorldPlayerFields(type).Field("startLoopTimer", &T::startLoopTimer).Method("StopAudio", &T::StopAudio);
}
using QmWorldAudioPlayerOneShot = quelmark::presentation::WorldAudioPlayer_OneShot;
QM_REFLECT(QmWorldAudioPlayerOneShot) {
    engine::reflect::Type<QmWorldAudioPlayerOneShot> type("WorldAudioPlayer_OneShot");
    WorldPlayerFields(type);
}
using QmFmodAudioPlayer = quelmark::presentation::FmodAudioPlayer;
QM_REFLECT(QmFmodAudioPlayer) {
    engine::reflect::Type<QmFmodAudioPlayer>("FmodAudioPlayer").Base<engine::Component>();
}
using QmMusicBusProxy = quelmark::presentation::MusicBusProxy;
QM_REFLECT(QmMusicBusProxy) {
    engine::reflect::Type<QmMusicBusProxy>("MusicBusProxy").Base<engine::Component>();
}
using QmAudioProxy = quelmark::presentation::AudioProxy;
QM_REFLECT(QmAudioProxy) {
    // `source` is not registered, as Awake looks it up on the object.
    engine::reflect::Type<QmAudioProxy>("AudioProxy")
        .Base<engine::Component>()
        .Field("Volume", &QmAudioProxy::Volume)
        .Field("SpatialBlend", &QmAudioProxy::SpatialBlend)
        .Field("Pitch", &QmAudioProxy::Pitch);
}
