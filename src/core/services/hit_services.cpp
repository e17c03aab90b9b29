#include "core/services/hit_services.hpp"

#include <algorithm>

#include "core/services/blood_decal.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
engine::Ref<AIManager>& LiveAIManager() {
    static engine::Ref<AIManager> live;
    return live;
}
}  // namespace

AIManager* AIManager::instance() {
    return LiveAIManager().get();
}

bool AIManager::IsAIControlledByLocalClient(const std::string& playerID) const {
    return std::find(locallyControlledBots.begin(), locallyControlledBots.end(), playerID) !=
           locallyControlledBots.end();
}

void AIManager::Awake() {
    LiveAIManager() = this;
}
void AIManager::OnDestroy() {
    if (LiveAIManager().get() == this) LiveAIManager() = nullptr;
}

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
using QmBehaviorTree = quelmark::BehaviorTree;
QM_REFLECT(QmBehaviorTree) {
    engine::reflect::Type<quelmark::BehaviorTree>("BehaviorTree").Base<engine::Component>();
}
using QmAIEntity = quelmark::AIEntity;
QM_REFLECT(QmAIEntity) {
    engine::reflect::Type<quelmark::AIEntity>("AIEntity")
        .Base<engine::Component>()
        .Field("tree", &quelmark::AIEntity::tree);
}
using QmAIManager = quelmark::AIManager;
QM_REFLECT(QmAIManager) {
    engine::reflect::Type<quelmark::AIManager>("AIManager").Base<engine::Component>();
}

namespace quelmark {
void RegisterHitServiceTypes() {
    QmReflect_QmBulletHoleEntity();
    QmReflect_QmMeshDestructionHitable();
    RegisterImpactEntityType();
    RegisterBloodDecalType();
    QmReflect_QmBehaviorTree();
    QmReflect_QmAIEntity();
    QmReflect_QmAIManager();
}
}  // namespace quelmark
