/*
 * Declares two separate groups of types. The event components hold bus events as fields and
 * forward a parameterless method to each, keeping no other state. For blending,
 * ToggleLayerOverride holds a table of LayerWeights and passes its entries to a
 * RunAnimationLerpCoroutine, which must sit on the animator's object or above it. That host owns
 * the records of the blends, so several states of one animator compete through the same list.
 */
#pragma once
// The animation-event bridge: components whose methods the animator calls by the names of the
// clips' event markers, each raising an event of the bus; and the layer-weight blends that
// animator states request on entry and exit.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/core_events.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"

namespace quelmark {

// Each method raises the event field of the same name with a lower-case first letter. A new event
// needs the field, the method and both entries in the reflection block.
class AnimationEventHandler : public engine::Component {
public:
    // The namespace is written out because the method of the same name hides the event type inside
    // the class.
    quelmark::TurnOnArmIK turnOnArmIK;
    quelmark::TurnOffArmIK turnOffArmIK;
    quelmark::BeginChamberingRounds beginChamberingRounds;
    quelmark::ReloadTick reloadTick;
    quelmark::ShowDetonator showDetonator;
    quelmark::HideDetonator hideDetonator;
    quelmark::Detonate detonate;
    quelmark::ReadyToThrow readyToThrow;
    quelmark::MiscTrigger miscTrigger;

    void TurnOnArmIK() { turnOnArmIK.Invoke(); }
    void TurnOffArmIK() { turnOffArmIK.Invoke(); }
    void BeginChamberingRounds() { beginChamberingRounds.Invoke(); }
    void ReloadTick() { reloadTick.Invoke(); }
    void ShowDetonator() { showDetonator.Invoke(); }
    void HideDetonator() { hideDetonator.Invoke(); }
    void Detonate() { detonate.Invoke(); }
    void ReadyToThrow() { readyToThrow.Invoke(); }
    void MiscTrigger() { miscTrigger.Invoke(); }

    const char* typeName() const override { return "AnimationEventHandler"; }
};

// Built like AnimationEventHandler, with event types that again share their names with the methods
// and so need the namespace.
class WallFortifcationEvents : public engine::Component {
public:
    quelmark::Beep beep;
    quelmark::Slam slam;
    quelmark::Slap slap;
    quelmark::Open open;
    quelmark::TopOpen topOpen;
    quelmark::TakeOut takeOut;

    void Beep() { beep.Invoke(); }
    void Slam() { slam.Invoke(); }
    void Slap() { slap.Invoke(); }
    void Open() { open.Invoke(); }
    void TopOpen() { topOpen.Invoke(); }
    void TakeOut() { takeOut.Invoke(); }

    const char* typeName() const override { return "WallFortifcationEvents"; }
};

class FortificationAnimEventListeners : public engine::Component {
public:
    // These event types end in Event and clash with no method, so they need no namespace.
    FortificationPlacedEvent fortificationPlaced;
    FortificationRemovedEvent fortificationRemoved;
    FortificationAttachEvent fortificationAttach;
    FortificationMiscEvent fortificationMisc;

    void FortificationPlaced() { fortificationPlaced.Invoke(); }
    void FortificationRemoved() { fortificationRemoved.Invoke(); }
    void Attach() { fortificationAttach.Invoke(); }
    void MiscEvent() { fortificationMisc.Invoke(); }

    const char* typeName() const override { return "FortificationAnimEventListeners"; }
};

class GadgetEvents : public engine::Component {
public:
    quelmark::Hide hide;
    quelmark::Place place;

    void Hide() { hide.Invoke(); }
    void Place() { place.Invoke(); }

    const char* typeName() const override { return "GadgetEvents"; }
};

// ---------------------------------------------------------------- layer blending

struct Weights {
    // Once two blends are on record, this flag on either makes the host drop a further exit
    // request.
    bool enterPriority = false;
    // The counterpart: it makes the host drop a further enter request.
    bool exitPriority = false;
    // Target weight on entry; a negative value here or in exitWeight skips the layer for that
    // direction.
    float enterWeight = 0.0f;
    float exitWeight = 0.0f;
    // Multiplied by the frame time to give the share of the remaining distance covered in that
    // frame.
    float lerpSpeed = 10.0f;
};

// One entry of a state's layer table.
struct LayerWeights {
    int32_t layer = 0;
    Weights weights;
};

// Declared ahead because ToggleLayerOverride refers to the host before its definition.
class RunAnimationLerpCoroutine;

class ToggleLayerOverride : public engine::StateMachineBehaviour {
public:
    // Layer index to weights, in stored order.
    std::vector<LayerWeights> layers;
    // Filled by Apply on first use and then reused.
    engine::Ref<RunAnimationLerpCoroutine> hostMonobehavior;

    // Layer 111 is never touched.
    static constexpr int32_t kSkippedLayer = 111;

    // The layerIndex argument is not used here or on exit; the layers to change come from the
    // table.
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;

private:
    void Apply(engine::Animator& animator, bool isEnter);
};

// Keeps the handle needed to stop a blend, with the priorities of the request that started it.
struct AnimCoroutine {
    engine::RoutineHandle coroutine;
    bool enterPriority = false;
    bool exitPriority = false;
};

// Runs the blend routines on behalf of animator states, which are not components themselves.
class RunAnimationLerpCoroutine : public engine::Component {
public:
    // The blends started per animator (one or two records each).
    std::vector<std::pair<engine::Ref<engine::Animator>, std::vector<AnimCoroutine>>> animatorCoroutines;

    // isEnter affects just the priority check; the caller has already chosen newLayerWeight to
    // suit the direction.
    void CreateCoroutine(engine::Animator& animator, int32_t layer, float newLayerWeight, const Weights& weights,
                         bool isEnter);
    // Takes the animator as a reference that can turn empty, since the routine lives on across
    // frames.
    engine::Routine UpdateAnimLerp(engine::Ref<engine::Animator> animator, int32_t layer, float newLayerWeight,
                                   float lerpSpeed);
    // The tracked records of the animator (nullptr when none).
    const std::vector<AnimCoroutine>* RecordsOf(const engine::Animator& animator) const;

    const char* typeName() const override { return "RunAnimationLerpCoroutine"; }

private:
    AnimCoroutine StartLerp(engine::Animator& animator, int32_t layer, float weight, const Weights& w);
};

}  // namespace quelmark
