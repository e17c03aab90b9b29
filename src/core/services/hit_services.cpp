#include "core/services/hit_services.hpp"

#include <algorithm>

#include "engine/reflect.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
engine::Ref<AIManager>& LiveAIManager() {
    static engine::Ref<AIManager> live;
    return live;
}
}  // namespace

void ImpactEntity::HandleBulletHole() {
    ++bulletHoleCalls;
    lastHole = nullptr;
    IBulletHoleSource* source = engine::GetService<IBulletHoleSource>();
    if (!source) return;
    BulletHoleEntity* hole = source->GetBulletHole();
    if (!hole) return;
    hole->PlaceHole(transform().position(), transform().rotation());
    lastHole = hole;
}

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
        .Field("disableExtraMelee", &T::disableExtraMelee);
}
using QmImpactEntity = quelmark::ImpactEntity;
QM_REFLECT(QmImpactEntity) {
    engine::reflect::Type<quelmark::ImpactEntity>("ImpactEntity").Base<quelmark::Entity>();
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
    QmReflect_QmImpactEntity();
    QmReflect_QmBehaviorTree();
    QmReflect_QmAIEntity();
    QmReflect_QmAIManager();
}
}  // namespace quelmark
