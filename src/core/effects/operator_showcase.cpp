/*
 * Drives a displayed model through its materials, animator and start sound. Awake fills in
 * whatever references were left unset, and enabling then collects the materials and launches the
 * dissolve routine, which feeds every value through Write. Disabling stops that routine and puts
 * the animator back at rest. The trigger methods are independent of the dissolve and share Fire,
 * which also keeps a bounded history.
 */
#include "core/effects/operator_showcase.hpp"

#include <cmath>

#include "core/audio/fmod_extensions.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void OperatorShowcaseEntity::Awake() {
    if (!animator)
        if (auto* found = GetComponentInChildren<engine::Animator>(true)) animator = engine::Ref<engine::Animator>(found);
    if (renderers.empty())
        for (auto* r : GetComponentsInChildren<engine::Renderer>(true)) renderers.emplace_back(r);
}

void OperatorShowcaseEntity::OnEnable() {
    // Gathering must come before DissolveMaterial, which does nothing while the list is empty.
    // Renderers that are gone or have no material are skipped, so indices in materials need not
    // match those in renderers.
    if (!gathered_) {
        gathered_ = true;
        for (auto& r : renderers)
            if (engine::Renderer* renderer = r.get())
                if (std::shared_ptr<engine::Material> m = renderer->material()) materials.push_back(std::move(m));
    }
    DissolveMaterial(false);
    if (engine::Animator* a = animator.get()) a->SetEnabled(true);
    if (!animationStartSoundEvent.eventPath.empty()) FmodExtensions::PlayOneShot(animationStartSoundEvent, engine::Vector3{});
}

void OperatorShowcaseEntity::OnDisable() {
    StopRoutine(dissolveCoroutine);
    dissolveCoroutine = {};
    if (engine::Animator* a = animator.get()) {
        a->SetEnabled(false);
        a->transform().SetLocalPosition(zero);
        a->transform().SetLocalRotation(engine::Quaternion::identity());
    }
}

void OperatorShowcaseEntity::DissolveMaterial(bool dissolve) {
    if (materials.empty()) return;
    // Stops the previous dissolve first, as two running routines would write competing values to
    // the same materials.
    StopRoutine(dissolveCoroutine);
    dissolveCoroutine = StartRoutine(Dissolve(dissolve));
}

void OperatorShowcaseEntity::Write(float value) {
    dissolveValue_ = value;
    for (const auto& m : materials) m->SetFloat(kDissolveProperty, value);
}

engine::Routine OperatorShowcaseEntity::Dissolve(bool dissolve) {
    // Starts from the fixed opposite end, not from the value last written, so reversing halfway
    // jumps there first.
    float value = dissolve ? 0.0f : 1.0f;
    const float target = dissolve ? 1.0f : 0.0f;
    for (;;) {
        const float step = dissolveSpeed * engine::Time::fixedDeltaTime();
        // Snaps to the target once the rest fits in one step, which prevents overshoot. At speed 3
        // and a 0.02 second step, each step is 0.06: fading in writes 0.94, 0.88 and so on to
        // 0.04, then exactly 0.
        value = std::abs(target - value) <= step ? target : value + (target > value ? step : -step);
        Write(value);
        co_await engine::WaitFixedStep{};
    }
}

void OperatorShowcaseEntity::ResetMaterialDissolve() { Write(0); }

void OperatorShowcaseEntity::Fire(const char* trigger) {
    // Drops the oldest entry before adding, so the history never exceeds 64. The trigger is
    // recorded even when there is no animator to receive it.
    if (triggers_.size() >= 64) triggers_.erase(triggers_.begin());
    triggers_.emplace_back(trigger);
    if (engine::Animator* a = animator.get()) a->SetTrigger(trigger);
}

void OperatorShowcaseEntity::PlayLoadoutTransition() { Fire(kLoadoutTrigger); }

void OperatorShowcaseEntity::Boop() { Fire(kBoopTrigger); }

}  // namespace quelmark

using QmOperatorShowcaseEntity = quelmark::OperatorShowcaseEntity;
QM_REFLECT(QmOperatorShowcaseEntity) {
    engine::reflect::Type<QmOperatorShowcaseEntity>("OperatorShowcaseEntity")
        .Base<engine::Component>()
        .Field("rHandWepAttach", &QmOperatorShowcaseEntity::rHandWepAttach)
        .Field("animator", &QmOperatorShowcaseEntity::animator)
        .Field("animationStartSoundEvent", &QmOperatorShowcaseEntity::animationStartSoundEvent)
        .Field("renderers", &QmOperatorShowcaseEntity::renderers)
        .Field("dissolveSpeed", &QmOperatorShowcaseEntity::dissolveSpeed);
}
