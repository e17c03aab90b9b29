#pragma once
// Small players of the engine's own audio sources: authored clip sets (`AudioSetManifest`) read
// through the clip selectors, the looping world player (a start clip, `startLoopTimer` later the
// loop, a stop clip), the one-shot world player (its sets only; its playback is empty), the
// animation-state sound and the empty middleware player component. Beside them the music bus
// fades of the engine's mixer (`MusicBusProxy`) and the plain source proxy (`AudioProxy`).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace quelmark::presentation {

using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;

// Clip selectors: the first clip, a uniformly random one, or each in turn.
class Selector {
public:
    virtual ~Selector() = default;
    std::vector<std::shared_ptr<engine::AudioClip>> workingClips;
    bool InitSelector(std::vector<std::shared_ptr<engine::AudioClip>> clips);
    bool IsInitialized() const { return !workingClips.empty(); }
    const std::vector<std::shared_ptr<engine::AudioClip>>& GetWorkingClips() const { return workingClips; }
    virtual std::shared_ptr<engine::AudioClip> EvaluateSelector() { return nullptr; }
};
class Selector_Single : public Selector {
public:
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};
class Selector_Random : public Selector {
public:
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};
class Selector_RoundRobin : public Selector {
public:
    size_t playIndex = 0;
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};

// Named clip sets, in their authored order (a name may be authored twice; the players report
// the second).
struct AudioSetManifest {
    std::vector<std::pair<std::string, ClipList>> Manifest;
};

// An engine audio source with its low-pass filter (none when it has none).
struct AudioModifiable {
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::AudioLowPassFilter> lowPassFilter;
};

// Selector kind of a player's sets.
enum class OneShotPlayerMode : int32_t { Single = 0, Random = 1, RoundRobin = 2 };

// The selectors of a player's sets, by set name, in the manifest's order.
class SetSelectors {
public:
    // One selector per set of the manifest, of the mode's kind. False (and the sets as far as
    // they came) at a set name given twice, with `duplicate` naming it; nothing for a missing or
    // empty manifest.
    bool Build(const AudioSetManifest* manifest, OneShotPlayerMode mode, std::string& duplicate);
    void Clear() { sets_.clear(); }
    bool empty() const { return sets_.empty(); }
    size_t size() const { return sets_.size(); }
    Selector* Find(const std::string& name) const;
    Selector* First() const { return sets_.empty() ? nullptr : sets_.front().second.get(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<Selector>>> sets_;
};

class WorldAudioPlayer : public engine::Component {
public:
    engine::Ref<engine::AudioSource> playerAudioSource;
    bool filterAffected = false;
    std::vector<AudioModifiable> audioSources;
    bool randomizePitch = false;
    float maxPitch = 1.1f;
    float minPitch = 0.85f;

    virtual void PlayAudio() = 0;
};

// Start clip once on the start/stop source, `startLoopTimer` later the set's clip looping on the
// loop source ("Starting Audio"); StopAudio within that wait cancels the loop and plays nothing,
// later it stops the loop and plays the stop clip ("Stopping Audio").
class WorldAudioPlayer_Loop : public WorldAudioPlayer {
public:
    AudioModifiable audioLoopSource;
    AudioModifiable audioStartStopSource;
    std::shared_ptr<engine::AudioClip> audioStartClip;
    std::shared_ptr<engine::AudioClip> audioStopClip;
    OneShotPlayerMode PlayerMode = OneShotPlayerMode::Single;
    std::shared_ptr<const AudioSetManifest> SetManifest;
    bool useChance = false;
    bool inLoop = false;
    float startLoopTimer = 0.06f;
    float chanceFactor = 0.5f;
    SetSelectors setSelectors;
    bool debugSoundMode = false;
    float secondsBetweenSounds = 1;
    engine::RoutineHandle loopCoroutine;
    int _iterator = 0;
    float currentPitch = 1;

    bool setsInitialzed() const { return setsInitialzed_; }
    // Clearing drops the selectors and resets `_iterator`.
    void setSetsInitialzed(bool value);

    void PlayAudio() override;
    void StopAudio();
    void ChangeManifest(std::shared_ptr<const AudioSetManifest> newSet);
    // A uniform draw in [0, 1] below `chanceFactor`.
    bool EvaluateChance();

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "WorldAudioPlayer_Loop"; }

private:
    bool InitializeSets();
    engine::Routine StartLoop();
    bool started_ = false;
    bool setsInitialzed_ = false;
};

// Builds its sets on enable ("YAR " and the failure at a set name given twice); its playback
// is empty.
class WorldAudioPlayer_OneShot : public WorldAudioPlayer {
public:
    OneShotPlayerMode PlayerMode = OneShotPlayerMode::Single;
    std::shared_ptr<const AudioSetManifest> SetManifest;
    bool useChance = false;
    float chanceFactor = 0.5f;
    SetSelectors setSelectors;
    bool debugSoundMode = false;
    float secondsBetweenSounds = 1;
    engine::RoutineHandle soundDebugCoroutine;
    int _iterator = 0;

    bool setsInitialzed() const { return setsInitialzed_; }
    void setSetsInitialzed(bool value);

    void ChangeManifest(std::shared_ptr<const AudioSetManifest> newSet);
    bool ContainsSelector(const std::string& setKey) const { return setSelectors.Find(setKey) != nullptr; }
    // The set's selector as the asked kind: none for an empty name, sets not built, an unknown
    // name or a selector of another kind.
    template <class T>
    T* GetSelector(const std::string& set) const {
        if (set.empty() || !setsInitialzed_) return nullptr;
        return dynamic_cast<T*>(setSelectors.Find(set));
    }
    bool EvaluateChance();
    void PlayAudio() override {}
    void PlayAudioFromSet(const std::string& /*setKey*/, float /*volume*/) {}

    void OnEnable() override;
    void OnDisable() override { setSetsInitialzed(false); }
    const char* typeName() const override { return "WorldAudioPlayer_OneShot"; }

private:
    void InitializeSets();
    bool setsInitialzed_ = false;
};

// On entering its animation state: the animator object's audio source plays `soundClip`.
class PlaySoundScript : public engine::StateMachineBehaviour {
public:
    std::shared_ptr<engine::AudioClip> soundClip;
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

class FmodAudioPlayer : public engine::Component {
public:
    const char* typeName() const override { return "FmodAudioPlayer"; }
};

// Fades an exposed volume (decibels) of the engine's mixer for a music source routed to one of
// its groups: in to `maxAudio`, out to -80 dB.
class MusicBusProxy : public engine::Component {
public:
    static constexpr float kSilentDecibels = -80;
    std::vector<std::function<void()>> onBusFadeInFinished;
    std::vector<std::function<void()>> onBusFadeOutFinished;
    engine::Ref<engine::AudioSource> _musicAudioSource;
    bool _prepped = false;
    std::string _busName;
    bool _isFading = false;

    // A source on this object (added when missing), stopped, routed to the group.
    void InitMusicBusProxy(const std::string& BusName, std::shared_ptr<engine::AudioMixerGroup> musicMixerGroup);
    void ResetBus();
    engine::Routine FadeIn(float fadeInTime, bool startMusic, float maxAudio);
    engine::Routine FadeOut(float fadeOutTime, bool stopMusic);
    // The bus volume now (decibels; 0 without a mixer).
    float BusVolume() const;

    const char* typeName() const override { return "MusicBusProxy"; }

private:
    void SetBusVolume(float decibels);
    engine::Routine Fade(float seconds, float target);
};

struct AudioProxyData {
    float volume = 1;
    float spatialBlend = 0;
};

// Keeps the source of its object and three values; loads nothing.
class AudioProxy : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    float Volume = 1;
    float SpatialBlend = 0;
    float Pitch = 1;

    void Load() {}
    void Awake() override { source = gameObject().GetComponent<engine::AudioSource>(); }
    const char* typeName() const override { return "AudioProxy"; }
};

}  // namespace quelmark::presentation
