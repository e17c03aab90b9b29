#pragma once
// Small scene pieces of cut scenes, map intros and the tutorial: the sequencer's subtitle track
// (a clip raises its subtitle once each time the playhead enters it), the typed map-intro caption
// with its running clock, a flickering light, the secure area's colour trigger, the fortification
// wall's screen sprite and three placeholders kept in the scenes.

#include <memory>
#include <string>

#include "core/audio/subtitle_events.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/timeline.hpp"

namespace engine {
class Animator;
class Image;
class Light;
class Renderer;
class SpriteRenderer;
class Text;
struct Sprite;
}  // namespace engine

namespace quelmark::presentation {

// ---- sequencer subtitles

// The playable of one subtitle clip: raises `PlaySubtitleEvent(translationID, duration)` when the
// playhead enters the clip and was not already inside; leaving does not withdraw it.
class TimelineSubtitlesMixer : public engine::TimelineBehaviour {
public:
    std::string subtitle;
    int translationID = 0;
    float duration = 0;
    bool isPlayheadInside = false;
    PlaySubtitleEvent playSubtitleEvent;
    StopSubtitleEvent stopSubtitleEvent;  // never raised: the HUD removes a subtitle after its duration

    void OnBehaviourPlay() override;
    void OnBehaviourPause() override { isPlayheadInside = false; }
    void OnGraphStop() override { isPlayheadInside = false; }
};

// A subtitle clip of the "TimelineSubtitlesTrack" track: lasts `clipDuration` when above 0, else
// the sequencer's default clip length (the subtitle itself shows for the copied duration).
class TimelineSubtitles : public engine::TimelineClipAsset {
public:
    std::string subtitle;  // an authoring note
    int translationID = 0;
    float clipDuration = 3;
    std::weak_ptr<TimelineSubtitlesMixer> behaviour;
    const engine::TimelineClip* OwningClip = nullptr;

    double duration() const override { return clipDuration > 0 ? clipDuration : 0; }
    std::shared_ptr<engine::TimelineBehaviour> CreateBehaviour(engine::TimelineDirector& director,
                                                               const engine::TimelineClip& clip) override;
};

// The track's mixer: does nothing itself.
class TimelineSubtitlesMixerBehaviour : public engine::TimelineBehaviour {
public:
    int inputCount = 0;
};

// Registers the subtitle track with the sequencer (once).
void RegisterTimelineSubtitlesTrack();

// ---- the map intro's caption

class MapIntroText : public engine::Component {
public:
    engine::Ref<engine::Text> mapNameAndTimer;
    engine::Ref<engine::Text> playerSideText;
    engine::Ref<engine::Image> teamIcon;
    std::shared_ptr<engine::Sprite> resistanceIcon;
    std::shared_ptr<engine::Sprite> lastOrderIcon;
    float textTypeOutSpeed = 0.02f;
    std::string mapName = "OASIS";
    std::string timeOfDay = "14:00";
    std::string startingText;
    // The full caption being typed.
    std::string mapNameText;

    // Word 8 for an attacker, none without a side, word 7 for any other side.
    std::string GetPlayerSideText() const;
    // The caption after `seconds` of the clock: the map name, a line break, the time of day, ":"
    // and the seconds padded to two digits.
    std::string ClockText(int seconds) const;
    // The first `count` characters of the caption, every backslash-n a line break.
    static std::string Typed(const std::string& caption, size_t count);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "MapIntroText"; }

private:
    engine::Routine Clock();
    engine::Routine TypeOut();
    engine::RoutineHandle clock_;
    engine::RoutineHandle typing_;
};

// ---- a flickering light

class LightTimer : public engine::Component {
public:
    engine::Ref<engine::Light> light;
    float tick = 0;
    float RandomHit = 0;
    float minRange = 0;
    float maxRange = 0;

    // Every physics step: toggles the light once `tick` reaches `RandomHit`, then draws the next.
    void FixedUpdate() override;
    const char* typeName() const override { return "LightTimer"; }
};

// ---- the secure area's colour

class TriggerSecureAreaColorChange : public engine::Component {
public:
    int playerLayer = 10;
    engine::Color enterColor;
    engine::Color exitColor;
    engine::Ref<engine::Renderer> rend;

    // The first renderer below when none is set.
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    const char* typeName() const override { return "TriggerSecureAreaColorChange"; }
};

// ---- the fortification wall's screen sprite

class WallScreenSpriteController : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<engine::Animator> animator;

    // Bound to an animation event: deactivates this object.
    void DisableGameobject();
    // The object's own sprite renderer and animator when none are set.
    void Awake() override;
    const char* typeName() const override { return "WallScreenSpriteController"; }
};

// ---- placeholders kept in the cut-scene scenes

class CinematicStarter : public engine::Component {
public:
    engine::Ref<engine::GameObject> currentPath;
    void StartCine() {}
    const char* typeName() const override { return "CinematicStarter"; }
};

class InitializeTimelineToGamemode : public engine::Component {
public:
    void Start() override {}
    const char* typeName() const override { return "InitializeTimelineToGamemode"; }
};

class TriggerCameraMove : public engine::Component {
public:
    const char* typeName() const override { return "TriggerCameraMove"; }
};

}  // namespace quelmark::presentation
