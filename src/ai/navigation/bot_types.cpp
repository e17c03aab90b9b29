// Declares the bot entity, its movement and link components and the directory to the type
// registry.

#include "ai/ai_types.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "engine/reflect.hpp"

// Each type here appears three times: a declaration at the top, a call in RegisterBotTypes and a
// body at the bottom. The declarations come first because the calls stand above the bodies they
// name.
QM_REFLECT_DECLARE(QmAIEntity);
QM_REFLECT_DECLARE(QmAIMovementController);
QM_REFLECT_DECLARE(QmAgentLinkMover);
QM_REFLECT_DECLARE(QmAINavMeshLinkType);
QM_REFLECT_DECLARE(QmAIInteriorVolumeCheck);
QM_REFLECT_DECLARE(QmAiInObjectiveZone);
QM_REFLECT_DECLARE(QmAIDroneController);

namespace quelmark::ai {

// Runs the bodies below on the first call; later calls find the static already set and do nothing,
// so several startup paths may call it.
void RegisterBotTypes() {
    // A function-local static is initialised once even if threads race to it, which keeps a type
    // from being registered twice. The value true carries no information; it gives the static
    // something to hold.
    static const bool once = [] {
        RegisterBehaviorTreeType();
        RegisterAIManagerTypes();
        QmReflect_QmAIEntity();
        QmReflect_QmAIMovementController();
        QmReflect_QmAgentLinkMover();
        QmReflect_QmAINavMeshLinkType();
        QmReflect_QmAIInteriorVolumeCheck();
        QmReflect_QmAiInObjectiveZone();
        QmReflect_QmAIDroneController();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::ai

// A member becomes known to the registry through its own Field line, which pairs a text name with
// a member pointer. Renaming the C++ member leaves the text name as it was until it is edited too.
QM_REFLECT(QmAIEntity) {
    using T = quelmark::ai::AIEntity;
    engine::reflect::Type<T>("AIEntity")
        .Base<quelmark::player::PlayerEntity>()
        .Field("aiMovementController", &T::aiMovementController)
        .Field("tpAnimMultiplier", &T::tpAnimMultiplier)
        .Field("aiView", &T::aiView)
        .Field("maxMovementOptions", &T::maxMovementOptions)
        .Field("impactReactionDistance", &T::impactReactionDistance)
        .Field("impactMinDistance", &T::impactMinDistance)
        .Field("impactCooldown", &T::impactCooldown)
        .Field("sightBlockingLayermask", &T::sightBlockingLayermask)
        .Field("angleToShoot", &T::angleToShoot)
        .Field("maxAttackReactionSpeed", &T::maxAttackReactionSpeed)
        .Field("minAttackReactionSpeed", &T::minAttackReactionSpeed);
}

QM_REFLECT(QmAIMovementController) {
    using T = quelmark::ai::AIMovementController;
    engine::reflect::Type<T>("AIMovementController")
        .Base<quelmark::player::MovementController>()
        .Field("aiView", &T::aiView)
        .Field("aiAgent", &T::aiAgent);
}

QM_REFLECT(QmAgentLinkMover) {
    using T = quelmark::ai::AgentLinkMover;
    engine::reflect::Type<T>("AgentLinkMover")
        .Base<engine::Component>()
        .Field("m_Method", &T::m_Method)
        .Field("m_Curve", &T::m_Curve)
        .Field("playerEntity", &T::playerEntity);
}

QM_REFLECT(QmAINavMeshLinkType) {
    using T = quelmark::ai::AINavMeshLinkType;
    engine::reflect::Type<T>("AINavMeshLinkType").Base<engine::Component>().Field("overrideMethod", &T::overrideMethod);
}

QM_REFLECT(QmAIInteriorVolumeCheck) {
    using T = quelmark::ai::AIInteriorVolumeCheck;
    engine::reflect::Type<T>("AIInteriorVolumeCheck").Base<engine::Component>().Field("volumeBox", &T::volumeBox);
}

// The type has a name and a base here and adds no fields of its own.
QM_REFLECT(QmAiInObjectiveZone) {
    engine::reflect::Type<quelmark::ai::AiInObjectiveZone>("AiInObjectiveZone").Base<engine::Component>();
}

// As no Field follows Base, a member added to the controller stays out of this registration until
// a line is written for it.
QM_REFLECT(QmAIDroneController) {
    using T = quelmark::ai::AIDroneController;
    engine::reflect::Type<T>("AIDroneController").Base<quelmark::player::DroneController>();
}
