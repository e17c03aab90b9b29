/*
 * Hides spawned objects after a delay and turns billboards toward the camera. Both timers follow
 * one path: the starting call stops a running timer and begins a new one, and the coroutine waits,
 * deactivates the object and only then lets its entity be pooled. CycleSprites also picks a random
 * candidate before its timer starts. The reflection blocks at the end expose fields and methods by
 * name.
 */
#include "core/timed_effects.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void CycleSprites::SeedRandom(uint32_t seed) { engine::Random::InitState(seed); }

void CycleSprites::DisplaySpriteRandomly() {
    // The previous choice is dealt with before the check for an empty list, so a call without
    // candidates can still hide it. That call returns early and leaves a running timer going.
    if (sprite && sprite->activeInHierarchy()) sprite->SetActive(false);
    if (sprites.empty()) {
        engine::Debug::LogErrorf("CycleSprites on '{}' has no candidates to show", gameObject().GetName());
        return;
    }
    sprite = sprites[engine::Random::Global().Index(sprites.size())];
    if (sprite) sprite->SetActive(true);
    // One timer only: an earlier one would otherwise free the entity while it is in use again.
    if (timer_.running()) StopRoutine(timer_);
    timer_ = StartRoutine(Timer());
}

engine::Routine CycleSprites::Timer() {
    co_await engine::WaitSeconds{time};
    // Leaves the parent first, so what happens to the former parent no longer reaches this object.
    transform().SetParent(nullptr);
    if (sprite) sprite->SetActive(false);
    // The reference is copied before the object is deactivated, so the last step does not depend
    // on this component's field.
    engine::Ref<Entity> e = entity;
    gameObject().SetActive(false);
    // Comes last so that the entity is not offered for reuse while it is still being hidden.
    if (e) e->SetAllowPooling(true);
}

void DisableObjectOnTimer::OnEnable() {
    if (playOnEnable) InitiateTimer();
}

void DisableObjectOnTimer::InitiateTimer() {
    // The event fires on each call, also when the call only restarts the wait. With time 5 and a
    // second call after 3 seconds, the object goes off at 8 seconds, not at 5.
    playEvent.Invoke();
    if (timer_.running()) StopRoutine(timer_);
    timer_ = StartRoutine(Timer());
}

engine::Routine DisableObjectOnTimer::Timer() {
    co_await engine::WaitSeconds{time};
    engine::Ref<Entity> e(GetComponent<Entity>());
    gameObject().SetActive(false);
    if (e) e->SetAllowPooling(true);
}


void BillboardScript::LateUpdate() {
    const auto* provider = engine::FindService<CameraProviderService>();
    // The service may be unregistered, hold an empty function or return no camera; in each case
    // the rotation stays as it was.
    engine::Transform* cam = provider && *provider ? (*provider)().get() : nullptr;
    if (!cam) return;
    engine::Vector3 d = cam->position() - transform().position();
    float len = d.magnitude();
    // At almost no distance there is no usable direction, and dividing by a zero length would give
    // invalid numbers.
    if (len > 0.00001f) {
        transform().SetLocalRotation(engine::Quaternion::LookRotation(d / len, engine::Vector3::up()));
    } else {
        transform().SetLocalRotation(engine::Quaternion::identity());
    }
}

}  // namespace quelmark

#include "engine/reflect_json.hpp"

using QmCycleSprites = quelmark::CycleSprites;
QM_REFLECT(QmCycleSprites) {
    using T = quelmark::CycleSprites;
    engine::reflect::Type<T>("CycleSprites")
        .Base<engine::Component>()
        .Field("sprites", &T::sprites)
        .Field("sprite", &T::sprite)
        .Field("entity", &T::entity)
        .Field("time", &T::time)
        .Method("DisplaySpriteRandomly", &T::DisplaySpriteRandomly);
}
using QmDisableObjectOnTimer = quelmark::DisableObjectOnTimer;
QM_REFLECT(QmDisableObjectOnTimer) {
    using T = quelmark::DisableObjectOnTimer;
    engine::reflect::Type<T>("DisableObjectOnTimer")
        .Base<engine::Component>()
        .Field("playOnEnable", &T::playOnEnable)
        .Field("time", &T::time)
        .Field("playEvent", &T::playEvent)
        .Method("InitiateTimer", &T::InitiateTimer);
}
using QmBillboardScript = quelmark::BillboardScript;
QM_REFLECT(QmBillboardScript) {
    engine::reflect::Type<quelmark::BillboardScript>("BillboardScript").Base<engine::Component>();
}
using QmSimpleIconObject = quelmark::SimpleIconObject;
QM_REFLECT(QmSimpleIconObject) {
    engine::reflect::Type<quelmark::SimpleIconObject>("SimpleIconObject").Base<quelmark::IdentityType>();
}
using QmSpriteIdentity = quelmark::SpriteIdentity;
QM_REFLECT(QmSpriteIdentity) {
    engine::reflect::Type<quelmark::SpriteIdentity>("SpriteIdentity")
        .Base<quelmark::IdentityType>()
        .Field("itemId", &quelmark::SpriteIdentity::itemId);
}
