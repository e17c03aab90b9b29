#include "core/services/hit_services.hpp"

#include "core/services/blood_decal.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
engine::Ref<engine::Component>& LiveDirectory() {
    static engine::Ref<engine::Component> live;
    return live;
}
}  // namespace

AIManager* AIManager::instance() { return dynamic_cast<AIManager*>(LiveDirectory().get()); }

void AIManager::SetInstance(engine::Component* directory) { LiveDirectory() = directory; }

}  // namespace quelmark

using QmBulletHoleEntity = quelmark::BulletHoleEntity;
QM_REFLECT(QmBulletHoleEntity) {
    engine::reflect::Type<quelmark::BulletHoleEntity>("BulletHoleEntity").Base<quelmark::Entity>();
}
using QmMeshDestructionHitable = quelmark::MeshDestructionHitable;
QM_REFLECT(QmMeshDestructionHitable) {
    using T = quelmark::MeshDestructionHitable;
    engine::reflect::Type<T>("MeshDestructionHitable")
        .Base<engine::Component>()
        .Field("isBreakable", &T::isBreakable)
        .Field("disableExtraMelee", &T::disableExtraMelee)
        .Field("debrisMaterial", &T::debrisMaterial)
        .Field("destructibleObject", &T::destructibleObject);
}
namespace quelmark {
void RegisterHitServiceTypes() {
    QmReflect_QmBulletHoleEntity();
    QmReflect_QmMeshDestructionHitable();
    RegisterImpactEntityType();
    RegisterBloodDecalType();
}
}  // namespace quelmark
