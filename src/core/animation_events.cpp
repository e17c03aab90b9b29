/*
 * Turns animator state changes into gradual layer-weight changes and registers the component types
 * with reflection. Entering or leaving a state runs Apply, which picks a target weight per table
 * entry and passes it to the host component found above the animator. The host starts a routine
 * that moves the weight a step per frame, and keeps up to two records per animator to decide
 * whether a later request runs beside, replaces or yields to the earlier ones. Starting a routine
 * may re-enter the host, so iterators into its list must not be used after a start.
 */
#include "core/animation_events.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

namespace quelmark {

// ---------------------------------------------------------------- state behaviour

void ToggleLayerOverride::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    Apply(animator, true);
}

void ToggleLayerOverride::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    Apply(animator, false);
}

// Sends the host one request per usable table entry, with the enter or the exit weight as target.
void ToggleLayerOverride::Apply(engine::Animator& animator, bool isEnter) {
    // Searched on first use and again whenever the stored reference is empty. Without a host
    // nothing blends.
    if (!hostMonobehavior) hostMonobehavior = animator.GetComponentInParent<RunAnimationLerpCoroutine>();
    RunAnimationLerpCoroutine* host = hostMonobehavior.get();
    if (!host) return;
    for (const LayerWeights& entry : layers) {
        if (entry.layer == kSkippedLayer) continue;
        float target = isEnter ? entry.weights.enterWeight : entry.weights.exitWeight;
        // A negative target means leave the layer alone: with enterWeight 1 and exitWeight -1 the
        // layer is raised on entry and not touched on exit.
        if (target < 0) continue;
        host->CreateCoroutine(animator, entry.layer, target, entry.weights, isEnter);
        // The request may have run other code, so the host is checked again before the next entry
        // uses the raw pointer.
        if (!hostMonobehavior) return;
    }
}

// ---------------------------------------------------------------- host

const std::vector<AnimCoroutine>* RunAnimationLerpCoroutine::RecordsOf(const engine::Animator& animator) const {
    // Matches by object identity. The returned pointer leads into animatorCoroutines and holds
    // only until that list changes.
    for (auto& [a, list] : animatorCoroutines)
        if (a.get() == &animator) return &list;
    return nullptr;
}

// Starts the blend but does not file its record; the caller does that once the start has returned.
// The priorities are copied because later requests are judged by those of the blends already on
// record.
AnimCoroutine RunAnimationLerpCoroutine::StartLerp(engine::Animator& animator, int32_t layer, float weight,
                                               const Weights& w) {
    AnimCoroutine record;
    record.coroutine = StartRoutine(UpdateAnimLerp(engine::Ref<engine::Animator>(&animator), layer, weight, w.lerpSpeed));
    record.enterPriority = w.enterPriority;
    record.exitPriority = w.exitPriority;
    return record;
}

// The number of records decides the case. A first request creates the animator's entry, a second
// runs beside it, and a third either is dropped for priority or stops both and starts the list
// anew with one record. Records stay after their blend has finished, so the count is of requests
// and not of running blends.
void RunAnimationLerpCoroutine::CreateCoroutine(engine::Animator& animator, int32_t layer, float newLayerWeight,
                                                const Weights& weights, bool isEnter) {
    // Animators that are gone take their records with them.
    std::erase_if(animatorCoroutines, [](const auto& e) { return !e.first.alive(); });
    auto it = std::find_if(animatorCoroutines.begin(), animatorCoroutines.end(),
                           [&](const auto& e) { return e.first.get() == &animator; });
    if (it == animatorCoroutines.end()) {
        // The start comes before the push, so the new entry is filed in the list as the start left
        // it.
        AnimCoroutine record = StartLerp(animator, layer, newLayerWeight, weights);
        animatorCoroutines.push_back({engine::Ref<engine::Animator>(&animator), {record}});
        return;
    }
    if (it->second.size() < 2) {
        AnimCoroutine record = StartLerp(animator, layer, newLayerWeight, weights);
        // Starting may have run other requests; look the list up again.
        for (auto& e : animatorCoroutines)
            if (e.first.get() == &animator) e.second.push_back(record);
        return;
    }
    for (AnimCoroutine& record : it->second) {
        // Priority works across directions: a record with exitPriority turns away an enter
        // request, and one with enterPriority turns away an exit request. Two requests in the same
        // direction do not block each other through these flags.
        if ((isEnter && record.exitPriority) || (!isEnter && record.enterPriority)) return;
        if (record.coroutine.running()) StopRoutine(record.coroutine);
    }
    // Erased before the new start, while the iterator is still valid.
    animatorCoroutines.erase(it);
    AnimCoroutine record = StartLerp(animator, layer, newLayerWeight, weights);
    animatorCoroutines.push_back({engine::Ref<engine::Animator>(&animator), {record}});
}

// Moves one layer's weight toward the target by a fraction of the remaining distance per frame, so
// the change is fast at first and slows down near the end.
engine::Routine RunAnimationLerpCoroutine::UpdateAnimLerp(engine::Ref<engine::Animator> animator, int32_t layer,
                                                          float newLayerWeight, float lerpSpeed) {
    // The reference turns false when the animator is gone, which ends the routine without touching
    // it.
    while (animator) {
        float w = animator->GetLayerWeight(layer);
        // With lerpSpeed 10 and a frame of 0.02 s the fraction is 0.2, so a blend from 0 to 1
        // gives 0.2, 0.36, 0.488. The clamp makes a frame of 0.1 s or longer land on the target
        // instead of passing it.
        float t = engine::Mathf::Clamp01(lerpSpeed * engine::Time::deltaTime());
        w = w + (newLayerWeight - w) * t;
        animator->SetLayerWeight(layer, w);
        // Fractional steps come close to an end value without having to hit it exactly, hence the
        // approximate test. The weight has already been written at this point.
        if (engine::Mathf::Approximately(w, 1.0f) || engine::Mathf::Approximately(w, 0.0f)) co_return;
        co_await engine::WaitEndOfFrame{};
    }
}

}  // namespace quelmark

#include "core/event_fields.hpp"
#include "engine/reflect.hpp"

using QmAnimationEventHandler = quelmark::AnimationEventHandler;
// The method strings are what clip markers are matched against, so renaming one here breaks the
// clips that use it, even if the C++ method keeps its name.
QM_REFLECT(QmAnimationEventHandler) {
    using T = quelmark::AnimationEventHandler;
    engine::reflect::Type<T>("AnimationEventHandler")
        .Base<engine::Component>()
        .Field("turnOnArmIK", &T::turnOnArmIK)
        .Field("turnOffArmIK", &T::turnOffArmIK)
        .Field("beginChamberingRounds", &T::beginChamberingRounds)
        .Field("reloadTick", &T::reloadTick)
        .Field("showDetonator", &T::showDetonator)
        .Field("hideDetonator", &T::hideDetonator)
        .Field("detonate", &T::detonate)
        .Field("readyToThrow", &T::readyToThrow)
        .Field("miscTrigger", &T::miscTrigger)
        .Method("TurnOnArmIK", &T::TurnOnArmIK)
        .Method("TurnOffArmIK", &T::TurnOffArmIK)
        .Method("BeginChamberingRounds", &T::BeginChamberingRounds)
        .Method("ReloadTick", &T::ReloadTick)
        .Method("ShowDetonator", &T::ShowDetonator)
        .Method("HideDetonator", &T::HideDetonator)
        .Method("Detonate", &T::Detonate)
        .Method("ReadyToThrow", &T::ReadyToThrow)
        .Method("MiscTrigger", &T::MiscTrigger);
}
using QmWallFortifcationEvents = quelmark::WallFortifcationEvents;
// The registered name has the same spelling as the class and its typeName; the three have to
// change together.
QM_REFLECT(QmWallFortifcationEvents) {
    using T = quelmark::WallFortifcationEvents;
    engine::reflect::Type<T>("WallFortifcationEvents")
        .Base<engine::Component>()
        .Field("beep", &T::beep)
        .Field("slam", &T::slam)
        .Field("slap", &T::slap)
        .Field("open", &T::open)
        .Field("topOpen", &T::topOpen)
        .Field("takeOut", &T::takeOut)
        .Method("Beep", &T::Beep)
        .Method("Slam", &T::Slam)
        .Method("Slap", &T::Slap)
        .Method("Open", &T::Open)
        .Method("TopOpen", &T::TopOpen)
        .Method("TakeOut", &T::TakeOut);
}
using QmFortificationAnimEventListeners = quelmark::FortificationAnimEventListeners;
// Two markers differ from their event fields: Attach raises fortificationAttach and MiscEvent
// raises fortificationMisc.
QM_REFLECT(QmFortificationAnimEventListeners) {
    using T = quelmark::FortificationAnimEventListeners;
    engine::reflect::Type<T>("FortificationAnimEventListeners")
        .Base<engine::Component>()
        .Field("fortificationPlaced", &T::fortificationPlaced)
        .Field("fortificationRemoved", &T::fortificationRemoved)
        .Field("fortificationAttach", &T::fortificationAttach)
        .Field("fortificationMisc", &T::fortificationMisc)
        .Method("FortificationPlaced", &T::FortificationPlaced)
        .Method("FortificationRemoved", &T::FortificationRemoved)
        .Method("Attach", &T::Attach)
        .Method("MiscEvent", &T::MiscEvent);
}
using QmGadgetEvents = quelmark::GadgetEvents;
QM_REFLECT(QmGadgetEvents) {
    using T = quelmark::GadgetEvents;
    engine::reflect::Type<T>("GadgetEvents")
        .Base<engine::Component>()
        .Field("hide", &T::hide)
        .Field("place", &T::place)
        .Method("Hide", &T::Hide)
        .Method("Place", &T::Place);
}
using QmWeights = quelmark::Weights;
QM_REFLECT(QmWeights) {
    using T = quelmark::Weights;
    engine::reflect::Type<T>("Weights")
        .Field("enterPriority", &T::enterPriority)
        .Field("exitPriority", &T::exitPriority)
        .Field("enterWeight", &T::enterWeight)
        .Field("exitWeight", &T::exitWeight)
        .Field("lerpSpeed", &T::lerpSpeed);
}
using QmLayerWeights = quelmark::LayerWeights;
QM_REFLECT(QmLayerWeights) {
    // The weights field is of this type, so its description is registered first.
    QmReflect_QmWeights();
    engine::reflect::Type<quelmark::LayerWeights>("LayerWeights")
        .Field("layer", &quelmark::LayerWeights::layer)
        .Field("weights", &quelmark::LayerWeights::weights);
}
using QmToggleLayerOverride = quelmark::ToggleLayerOverride;
QM_REFLECT(QmToggleLayerOverride) {
    // Registers LayerWeights, and through it Weights, before the table that is made of them.
    QmReflect_QmLayerWeights();
    // The host is a reference found at run time, so it is marked as ignored rather than registered
    // as a field.
    engine::reflect::Type<quelmark::ToggleLayerOverride>("ToggleLayerOverride")
        .Field("layers", &quelmark::ToggleLayerOverride::layers)
        .Ignore("hostMonobehavior", &quelmark::ToggleLayerOverride::hostMonobehavior);
    // State behaviours are registered by name in addition to their field description.
    engine::RegisterStateBehaviour<quelmark::ToggleLayerOverride>("ToggleLayerOverride");
}
using QmRunAnimationLerpCoroutine = quelmark::RunAnimationLerpCoroutine;
// No fields are listed, because the blend records exist only while running.
QM_REFLECT(QmRunAnimationLerpCoroutine) {
    engine::reflect::Type<quelmark::RunAnimationLerpCoroutine>("RunAnimationLerpCoroutine").Base<engine::Component>();
}
