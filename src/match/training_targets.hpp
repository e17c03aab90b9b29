#pragma once
// The training range's and the tutorial's scene components: range targets that bounce back
// when hit and float the damage the player's gun would deal at that distance, the floating
// damage number itself, the tutorial's pop-up targets that rise on cue and fall when shot
// (the last one down plays the next part of the timeline and its spoken line), and the three
// small senders through which the tutorial's scene and timeline reach the tutorial mode.

#include <optional>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "core/audio/dialogue.hpp"
#include "core/services/effects_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/rich_text.hpp"
#include "engine/routine.hpp"
#include "engine/timeline.hpp"
#include "match/tutorial_events.hpp"
#include "player/hitable.hpp"

namespace quelmark {
class IOperatorEntity;
}

namespace quelmark::match {

// ---------------------------------------------------------------- orientation steps

// The four-component dot product above which two orientations count as the same.
inline constexpr float kOrientationReachedDot = 0.999999f;
// True when the orientations' dot product is above kOrientationReachedDot.
bool OrientationReached(engine::Quaternion current, engine::Quaternion target);
// One step toward the target by at most maxDegrees along the shortest arc: the target itself
// when it is reached or the angle between them is 0, else the fraction min(1, maxDegrees / angle)
// of the way, angle = 2 acos(min(|dot|, 1)) in degrees.
engine::Quaternion RotateTowardsAtMost(engine::Quaternion current, engine::Quaternion target, float maxDegrees);
// Each angle brought into (-180, 180], whatever its size.
engine::Vector3 SignedEulerAngles(engine::Vector3 degrees);

// The damage the local player's operator's item in hand would deal to a target at the
// position: 0 without an operator or when the item is not a weapon; otherwise the weapon's
// damage curve at the distance times its Body factor.
float DamageOnTargetFromLocalOperator(engine::Vector3 targetPosition);
// The local player's first active operator (none outside a match or before the spawn).
IOperatorEntity* LocalOperatorEntity();

// ---------------------------------------------------------------- floating damage number

// A pooled number that rises, drifts sideways, bobs and fades out above a hit target.
class HitDamageText : public Entity {
public:
    // The 3D text (found among the children when not set) and its colour at that time.
    engine::Ref<engine::WorldText> textComponent;
    engine::Color originalColor = engine::Color::white();
    float floatSpeed = 3;
    float maxDrift = 1;
    engine::AnimationCurve speedCurve = engine::AnimationCurve::EaseInOut(0, 1, 1, 0);
    float bobFrequency = 4;
    float bobAmplitude = 0.3f;
    float fadeDuration = 1.5f;
    // Set at each start of the float.
    engine::Vector3 basePosition;
    engine::Vector3 driftDirection;
    float startTime = 0;

    void OnValidate() override;
    void Awake() override;

    void SetText(const std::string& text);
    // Shows the text and starts the float; a running float is restarted.
    void TriggerFloatEffect();
    bool isFloating() const { return floatRoutine_.running(); }

    const char* typeName() const override { return "HitDamageText"; }

private:
    engine::Routine FloatRoutine();
    engine::RoutineHandle floatRoutine_;
};

// ---------------------------------------------------------------- range target

// A training-range target: takes no damage; a hit tips it back by a bounce that grows with
// the hit's damage, plays the hit sound and floats the damage number above it.
class BasicTargetHitable : public player::Hitable {
public:
    // Euler offset (degrees) added at a hit.
    engine::Vector3 hitImpulseOffset;
    GlobalFmodEvent hitmarkerEvent;
    // The pooled floating text (by identity asset in scene data).
    IdentityPtr floaterID;
    engine::AssetReference floaterIDAsset;
    // Bounce speed, degrees per second.
    float hitImpulseStrength = 90;
    // The rest orientation (signed local Euler angles at creation).
    engine::Vector3 originalRotation;
    // The running bounce, if any.
    engine::RoutineHandle hitCoroutine;

    void Awake() override;

    using player::Hitable::DecreaseHealth;
    // No health is taken: the hit only bounces the target.
    void DecreaseHealth(float baseDamage, TypeOfHit hitType) override;
    void HitImpactReaction(float baseDamage);
    // The bounce, stepped once per frame (0 counts as 50).
    virtual engine::Routine ProcessBounceEffect(float hitMultiplier);

    // Floating texts asked of the pool and shown (tests read them).
    int floatersRequested = 0;
    int floatersShown = 0;

    const char* typeName() const override { return "BasicTargetHitable"; }

private:
    // Places an arrived floating text above the target, facing the local operator's head
    // camera, with the damage of the item in hand.
    void ShowFloater(Entity* entity);
    std::string textBuffer_;
};

// ---------------------------------------------------------------- tutorial pop-up target

// A tutorial target: rises from the floor on cue, falls once when shot; when every target of
// the scene is down, plays the timeline and the spoken line.
class TutorialTargets : public player::Hitable {
public:
    // How far (degrees) the target falls when shot.
    engine::Vector3 hitImpulseOffset;
    GlobalFmodEvent hitmarkerEvent;
    // Audio event paths played on the target as it starts rising and when it latches.
    std::string raiseUpSoundEvent;
    std::string latchEvent;
    // Optional object whose layer marks the target as live (30 raised, 0 shot).
    engine::Ref<engine::GameObject> targetShaderObject;
    float hitImpulseStrength = 90;
    // The raised orientation (degrees).
    engine::Vector3 originalRotation;
    // Every target of the scene (filled with all found when empty).
    std::vector<engine::Ref<TutorialTargets>> targets;
    bool hasBeenShot = false;
    engine::Ref<engine::TimelineDirector> director;
    engine::Ref<platform::StudioEventEmitter> emitter;
    engine::Ref<SimpleDialogueWithSubtitle> dialogueSubtitle;
    // The raise while it runs; the fall from the shot on (it stays set).
    std::optional<engine::RoutineHandle> isRaising;
    std::optional<engine::RoutineHandle> isShot;

    static constexpr int kLiveLayer = 30;
    static constexpr int kDownLayer = 0;

    // Edit-time validation: the target list and the spoken line.
    void OnValidate();
    void Awake() override;
    void Start() override;

    using player::Hitable::DecreaseHealth;
    // No health is taken: the hit only drops the target.
    void DecreaseHealth(float baseDamage, TypeOfHit hitType) override;
    void HitImpactReaction();
    // Raises the target (bound to the tutorial timeline).
    void TriggerRaiseUp();
    // True when every target of the list has been shot.
    bool AllTargetsShot() const;

    const char* typeName() const override { return "TutorialTargets"; }

private:
    engine::Routine RaiseRoutine();
    engine::Routine FallRoutine();
};

// ---------------------------------------------------------------- tutorial senders

// Passes the tutorial mode's planted-defuser event on to the scene's authored reaction.
class ReceiveTutorialPlantedReceiver : public engine::Component {
public:
    OnReceiveTutorialPlantedEvent onReceiveEvent;

    void Start() override;
    void OnDestroy() override;
    void OnPlanted();

    const char* typeName() const override { return "ReceiveTutorialPlantedReceiver"; }

private:
    bool listening_ = false;
};

// Blows the tutorial's breach (bound in the scene).
class TriggerBombBreach : public engine::Component {
public:
    std::optional<TriggerBombBreachEvent> triggerBombBreachEvent;

    void TriggerBreach();

    const char* typeName() const override { return "TriggerBombBreach"; }
};

// Enables a named input or takes its highlight off (bound to the tutorial timeline).
class TutorialInputEnableSender : public engine::Component {
public:
    std::optional<EnableTutorialInput> enableTutorialInputEvent;
    std::optional<DisableInputHighlight> disableInputHighlightEvent;

    // The control the scene's calls (which take no arguments) name.
    std::string inputName;

    void Start() override;
    void EnableInput(const std::string& inputName);
    void DisableHighlight(const std::string& inputName);
    void EnableAuthoredInput() { EnableInput(inputName); }
    void DisableAuthoredHighlight() { DisableHighlight(inputName); }

    const char* typeName() const override { return "TutorialInputEnableSender"; }
};

// Declares the range and tutorial components to the type registry (once).
void RegisterTrainingTargetTypes();

}  // namespace quelmark::match
