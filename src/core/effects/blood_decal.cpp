/*
 * Shows a decal where a shot lands and hides it again after a delay. HandleDecal places, rolls and
 * shows the projector, then starts the Despawn routine, whose stored handle lets the next hit
 * restart the wait. Enabling and disabling both hide the projector, so a reused entity stays blank
 * until its next hit.
 */
#include "core/effects/blood_decal.hpp"

#include "engine/gameobject.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void BloodDecalEntity::OnEnable() {
    Entity::OnEnable();
    HideProjector();
}

void BloodDecalEntity::OnDisable() {
    Entity::OnDisable();
    HideProjector();
}

void BloodDecalEntity::HideProjector() {
    if (engine::DecalProjector* projector = baseProjector.get()) projector->SetEnabled(false);
}

void BloodDecalEntity::HandleDecal(const engine::RaycastHit& hit) {
    engine::DecalProjector* projector = baseProjector.get();
    if (!projector) return;
    transform().SetPositionAndRotation(hit.point, engine::Quaternion::LookRotation(hit.normal));
    engine::Transform& pt = projector->transform();
    const engine::Vector3 euler = pt.localEulerAngles();
    const int roll = engine::Random::Global().Range(0, 360);
    pt.SetLocalEulerAngles(engine::Vector3{euler.x, euler.y, static_cast<float>(roll)});
    projector->SetEnabled(true);
    // Without this stop the earlier wait would still end on time: with a 10 second timer, a hit at
    // second 4 now keeps the decal until second 14.
    if (despawnTimerCoroutine.running()) StopRoutine(despawnTimerCoroutine);
    despawnTimerCoroutine = StartRoutine(Despawn());
}

engine::Routine BloodDecalEntity::Despawn() {
    co_await engine::WaitSeconds{despawnTimer};
    if (engine::DecalProjector* projector = baseProjector.get()) {
        // Goes through the setter because it also notifies the pool's free index, which a direct
        // write to the flag would not.
        SetAllowPooling(true);
        projector->SetEnabled(false);
    }
    despawnTimerCoroutine = {};
}

}  // namespace quelmark

using QmBloodDecalEntity = quelmark::BloodDecalEntity;
QM_REFLECT(QmBloodDecalEntity) {
    using T = quelmark::BloodDecalEntity;
    engine::reflect::Type<T>("BloodDecalEntity")
        .Base<quelmark::Entity>()
        .Field("baseProjector", &T::baseProjector)
        .Field("despawnTimer", &T::despawnTimer);
}

namespace quelmark {
void RegisterBloodDecalType() { QmReflect_QmBloodDecalEntity(); }
}  // namespace quelmark
