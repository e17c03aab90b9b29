#pragma once
// Cut-scene timelines: a timeline asset (asset type label "timeline") holds tracks in order;
// a TimelineDirector plays one against the objects bound to its tracks.
//
//   { "tracks": [
//       { "type": "Activation", "name": "Props", "postPlayback": "inactive",
//         "clips": [ {"start": 1.0, "duration": 2.0} ] },
//       { "type": "Animation", "name": "Camera",
//         "clips": [ {"start": 0, "duration": 3, "clipIn": 0, "speed": 1, "clip": {"asset": "clips/cam"}} ] },
//       { "type": "Signal", "name": "Signals", "markers": [ {"time": 2.5, "signal": "Fade"} ] },
//       { "type": "Subtitles", "name": "Lines", "muted": false,
//         "clips": [ {"start": 0.5, "fields": {"translationID": 12}} ] } ] }
//
// Every track may carry markers. A clip's duration is its "duration" when given and above 0,
// else its own duration (a custom clip's, or the animation clip's length over its speed)
// when above 0, else kDefaultClipDuration. The timeline's duration is the latest clip end or
// marker. Negative starts, durations or clip-ins, speeds not above 0, unknown track types and
// other bad entries are logged once each with the file and the place and skipped.
//
// Built-in tracks:
// - Activation: the bound object is active while a clip covers the playhead; after playback
//   ("postPlayback") active, inactive or "revert" (as before, the default).
// - Animation: while a clip covers the playhead its curves are applied to the bound
//   animator's object (or the bound object), over the animator's own output for that frame.
// - Signal (markers on any track): when the playhead passes a marker, the SignalReceiver of the
//   track's bound object, or else the one on the director's object, runs the reaction
//   authored for the signal.
// Custom tracks are registered in C++ by name (RegisterTimelineTrack) with their clip type.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/animation_clip.hpp"
#include "engine/assets.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"

namespace engine {

class TimelineDirector;
struct TimelineClip;

// Duration of a clip that has none of its own.
constexpr double kDefaultClipDuration = 5.0;

// The playable of one clip of a custom track, made when the director builds its graph.
class TimelineBehaviour {
public:
    virtual ~TimelineBehaviour() = default;
    virtual void OnGraphStart() {}
    // The director stops (after OnBehaviourPause of the clips the playhead is inside).
    virtual void OnGraphStop() {}
    // The playhead enters the clip (also when playback resumes inside it).
    virtual void OnBehaviourPlay() {}
    // The playhead leaves the clip, or the director pauses or stops inside it.
    virtual void OnBehaviourPause() {}
    // Every evaluated frame while the playhead is inside the clip; time is the clip's local time.
    virtual void ProcessFrame(double /*time*/, float /*weight*/) {}

    // The object bound to the clip's track (may be absent).
    Ref<Object> binding;
};

// The authored data of a custom track's clip: a type registered with the type registry,
// read from the clip's "fields".
class TimelineClipAsset {
public:
    virtual ~TimelineClipAsset() = default;
    // The clip's own duration; 0 or less: none.
    virtual double duration() const { return 0; }
    virtual std::shared_ptr<TimelineBehaviour> CreateBehaviour(TimelineDirector& director, const TimelineClip& clip) = 0;
};

struct TimelineClip {
    std::string displayName;
    double start = 0;
    double duration = 0;
    double clipIn = 0;
    double timeScale = 1;
    std::shared_ptr<const AnimationClip> animation;  // animation tracks
    std::shared_ptr<TimelineClipAsset> asset;        // custom tracks
    double end() const { return start + duration; }
    // Local time of the clip at timeline time t.
    double ToLocalTime(double t) const { return clipIn + (t - start) * timeScale; }
};

struct TimelineMarker {
    double time = 0;
    std::string signal;
};

enum class TimelineTrackKind : int32_t { Activation = 0, Animation = 1, Signal = 2, Custom = 3 };
enum class PostPlaybackState : int32_t { Active = 0, Inactive = 1, Revert = 2 };

struct TimelineTrack {
    std::string type;
    std::string name;
    bool muted = false;
    TimelineTrackKind kind = TimelineTrackKind::Custom;
    PostPlaybackState postPlayback = PostPlaybackState::Revert;
    std::vector<TimelineClip> clips;
    std::vector<TimelineMarker> markers;
};

class TimelineAsset {
public:
    std::string name;
    std::vector<TimelineTrack> tracks;

    // The latest clip end or marker (0 when empty).
    double duration() const;
    int outputTrackCount() const { return int(tracks.size()); }
    const TimelineTrack* GetOutputTrack(int index) const;

    static std::shared_ptr<TimelineAsset> FromText(const std::string& text, const std::string& source);
    static void RegisterLoader();
};

// Runs when a director builds its graph for a track of the type: the track (whose clips and
// clip assets it may annotate) and the number of clip inputs.
using TimelineTrackHook = std::function<void(const TimelineTrack& track, int inputCount)>;
using TimelineClipFactory = std::function<std::shared_ptr<TimelineClipAsset>(void** registered)>;
void RegisterTimelineTrackType(const std::string& name, std::type_index clipType, TimelineClipFactory make,
                               TimelineTrackHook onCreateGraph);
// RegisterTimelineTrack<SubtitleClip>("Subtitles", hook): ClipT derives from TimelineClipAsset
// and is registered with the type registry (its fields are read from "fields").
template <class ClipT>
void RegisterTimelineTrack(const std::string& name, TimelineTrackHook onCreateGraph = {}) {
    RegisterTimelineTrackType(
        name, typeid(ClipT),
        [](void** registered) {
            auto p = std::make_shared<ClipT>();
            *registered = p.get();
            return std::shared_ptr<TimelineClipAsset>(p);
        },
        std::move(onCreateGraph));
}

// Runs the reactions authored for a signal.
struct SignalReaction {
    std::string signal;
    SerializableEvent<> reaction;
};

class SignalReceiver : public Component {
public:
    std::vector<SignalReaction> reactions;

    // Runs every reaction of that signal (each guarded); false when there is none.
    bool OnNotify(const std::string& signal);
    // The reaction of the signal, added when missing.
    SerializableEvent<>& GetReaction(const std::string& signal);
    const char* typeName() const override { return "SignalReceiver"; }
};

enum class DirectorWrapMode : int32_t { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode : int32_t { GameTime = 1, UnscaledGameTime = 2, Manual = 3 };
enum class PlayState : int32_t { Paused = 0, Playing = 1, Stopped = 2 };

// A track binding in scene data: by track name, or by index when no name is given.
struct TimelineBinding {
    std::string track;
    int trackIndex = -1;
    Ref<Object> target;
};

class TimelineDirector : public Component {
public:
    TimelineDirector();
    ~TimelineDirector() override;

    // Designer data.
    AssetReference playableAssetReference;
    bool playOnAwake = true;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    double initialTime = 0;
    std::vector<TimelineBinding> bindings;

    // Raised with the director: Play and Resume, Pause, Stop (also at the end in wrap mode
    // none, and when Play finds no timeline).
    SerializableEvent<TimelineDirector*> played, paused, stopped;

    const std::shared_ptr<const TimelineAsset>& playableAsset() const { return asset_; }
    // A new asset stops a running graph.
    void SetPlayableAsset(std::shared_ptr<const TimelineAsset> asset);

    double time() const { return time_; }
    // Jumps: clips left are paused, clips entered play; markers jumped over do not fire.
    void SetTime(double t);
    double duration() const { return asset_ ? asset_->duration() : 0.0; }
    PlayState state() const { return state_; }

    void Play();
    void Play(std::shared_ptr<const TimelineAsset> asset);
    void Pause();
    void Resume();
    void Stop();
    // Applies the timeline at the current time now (builds the graph when needed).
    void Evaluate();

    void SetGenericBinding(int trackIndex, Object* target);
    void SetGenericBinding(const std::string& trackName, Object* target);
    void SetGenericBinding(const TimelineTrack* track, Object* target);
    Object* GetGenericBinding(int trackIndex) const;

    // Every director (in the loaded scenes) whose timeline is the asset.
    static std::vector<TimelineDirector*> FindDirectorsFor(const TimelineAsset* asset, bool includeInactive = false);

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    // After the animators, so an animation track wins for the frame.
    int executionOrder() const override { return 1010; }
    const char* typeName() const override { return "TimelineDirector"; }

private:
    struct ClipState {
        std::shared_ptr<TimelineBehaviour> behaviour;
        bool inside = false;
    };
    struct TrackState {
        int index = -1;
        Ref<Object> binding;
        std::vector<ClipState> clips;
        std::unique_ptr<CurveApplier> curves;
        bool wasActive = false;
        bool haveWasActive = false;
    };
    struct MarkerRef {
        double time;
        int track;
        int marker;
    };

    bool EnsureAsset();
    void BuildGraph();
    void TearDownGraph(bool stopCallbacks);
    Object* BindingFor(int trackIndex) const;
    void RefreshBindings();
    bool WarnBinding(int trackIndex, const char* what);
    void EvaluateAt(double t, bool inclusiveEnd);
    void LeaveAll();
    void FireMarkers(double from, double to);
    void Advance(double dt);
    void Raise(SerializableEvent<TimelineDirector*>& ev);

    std::shared_ptr<const TimelineAsset> asset_;
    AssetHandle<TimelineAsset> handle_;
    bool assetFailed_ = false;
    PlayState state_ = PlayState::Stopped;
    double time_ = 0;
    double lastMarker_ = 0;
    bool graphBuilt_ = false;
    uint64_t generation_ = 0;  // changes whenever the graph is built or torn down
    std::vector<TrackState> tracks_;
    std::vector<MarkerRef> markers_;
    std::vector<char> warned_;  // per track of the asset
};

}  // namespace engine
