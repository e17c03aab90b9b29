/*
 * Places a blood decal on a hit surface, shows its projector and hides it again after despawnTime
 * seconds. Each placement replaces the pending timer, so one decal object can be reused while
 * still visible.
 */
#include "core/services/blood_decal.hpp"

#include "engine/gameobject.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void BloodDecalEntity::HandleDecal(const engine::RaycastHit& hit) {
    engine::Transform& t = transform();
    const float roll = engine::Random::Global().Range(0.0f, 360.0f);
    // The projector looks into the surface, turned about its own axis by the roll.
    t.SetPositionAndRotation(hit.point, engine::Quaternion::LookRotation(-hit.normal) *
                                            engine::Quaternion::Euler(0, 0, roll));
    if (engine::DecalProjector* projector = baseProjector.get()) projector->SetEnabled(true);
    // Without this the earlier timer would hide the new placement too soon: with 30 seconds, a
    // decal placed again after 20 would vanish 10 seconds later.
    if (despawn_.running()) StopRoutine(despawn_);
    despawn_ = StartRoutine(Despawn());
}

engine::Routine BloodDecalEntity::Despawn() {
    co_await engine::WaitSeconds{despawnTime};
    // Fetched again after the wait, since the projector may be gone by then. Only the projector is
    // switched off; the object stays for reuse.
    if (engine::DecalProjector* projector = baseProjector.get()) projector->SetEnabled(false);
}

}  // namespace quelmark

using QmBloodDecalEntity = quelmark::BloodDecalEntity;
QM_REFLECT(QmBloodDecalEntity) {
    using T = quelmark::BloodDecalEntity;
    engine::reflect::Type<T>("BloodDecalEntity")
        .Base<quelmark::Entity>()
        .Field("baseProjector", &T::baseProjector)
        .Field("despawnTime", &T::despawnTime);
}

namespace quelmark {
void RegisterBloodDecalType() { QmReflect_QmBloodDecalEntity(); }
}  // namespace quelmark
