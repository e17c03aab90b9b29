/*
 * Shows, hides and places bullet holes, gives access to the live AI directory, and registers the
 * hit types. The directory is held as a plain Component reference and narrowed to AIManager on
 * each lookup. Placing and enabling a hole are separate calls: PlaceHole moves the entity, while
 * EnableHole shows it and gives it a random turn.
 */
#include "core/services/hit_services.hpp"

#include "core/effects/blood_decal.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
engine::Ref<engine::Component>& LiveDirectory() {
    static engine::Ref<engine::Component> live;
    return live;
}
}  // namespace

// Null when no directory is set or the one set is not an AIManager.
AIManager* AIManager::instance() { return dynamic_cast<AIManager*>(LiveDirectory().get()); }

void AIManager::SetInstance(engine::Component* directory) { LiveDirectory() = directory; }

void BulletHoleEntity::EnableHole() {
    ++enableCalls;
    if (engine::Renderer* r = meshRenderer.get()) r->SetEnabled(true);
    // A separate holder takes the turn, so the rotation PlaceHole gave the entity is kept.
    engine::Transform* t = holder.get();
    if (!t) t = &transform();
    // A roll of 90 gives a quarter turn about the local z axis, so repeated holes look different.
    const int roll = engine::Random::Global().Range(0, 360);
    t->SetLocalRotation(engine::Quaternion::Euler(0, 0, float(roll)));
}

void BulletHoleEntity::DisableHole() {
    ++disableCalls;
    // Only the renderer is switched off here; the object's active state and place are left as they
    // are.
    if (engine::Renderer* r = meshRenderer.get()) r->SetEnabled(false);
}

void BulletHoleEntity::PlaceHole(engine::Vector3 position, engine::Quaternion rotation) {
    ++placeCalls;
    transform().SetPositionAndRotation(position, rotation);
}

}  // namespace quelmark

using QmBulletHoleEntity = quelmark::BulletHoleEntity;
QM_REFLECT(QmBulletHoleEntity) {
    using T = quelmark::BulletHoleEntity;
    engine::reflect::Type<T>("BulletHoleEntity")
        .Base<quelmark::Entity>()
        .Field("meshRenderer", &T::meshRenderer)
        .Field("spriteRenderFront", &T::spriteRenderFront)
        .Field("spriteRenderBack", &T::spriteRenderBack)
        .Field("holder", &T::holder);
}
using QmDestructibleHitable = quelmark::DestructibleHitable;
QM_REFLECT(QmDestructibleHitable) {
    using T = quelmark::DestructibleHitable;
    engine::reflect::Type<T>("DestructibleHitable")
        .Base<engine::Component>()
        .Field("isBreakable", &T::isBreakable)
        .Field("disableExtraMelee", &T::disableExtraMelee)
        .Field("debrisMaterial", &T::debrisMaterial)
        .Field("destructibleObject", &T::destructibleObject);
}
namespace quelmark {
void RegisterHitServiceTypes() {
    QmReflect_QmBulletHoleEntity();
    QmReflect_QmDestructibleHitable();
    RegisterImpactEntityType();
    RegisterBloodDecalType();
}
}  // namespace quelmark
