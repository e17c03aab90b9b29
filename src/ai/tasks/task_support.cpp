/*
 * Answers small questions for the bot tasks about entities, angles and timers. Entity lookups walk
 * optional references and step down to a coarser answer when one is empty, so callers get a usable
 * point or side instead of a null check. Nothing is stored here between calls: the cooldown's flag
 * and timer live in the calling task and are changed through references.
 */
#include "ai/tasks/task_support.hpp"

#include <algorithm>
#include <cmath>

#include "ai/navigation/ai_entity.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

float AngleBetween(engine::Vector3 a, engine::Vector3 b) {
    const float lengths = a.magnitude() * b.magnitude();
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1 for parallel vectors, and acos would then
    // return NaN; the clamp keeps the result within 0 to 180 degrees.
    const float cosine = std::clamp(engine::Vector3::Dot(a, b) / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * engine::Mathf::Rad2Deg;
}

const MatchPlayer* MatchPlayerOf(const player::PlayerEntity& entity) {
    // A plain view without a current player does not end the search; the bot's own view is still
    // tried.
    if (const NetworkView* v = entity.view.get())
        if (v->currentPlayer()) return v->currentPlayer().get();
    if (const auto* bot = dynamic_cast<const AIEntity*>(&entity))
        if (const AINetworkView* v = bot->aiView.get()) return v->currentPlayer().get();
    return nullptr;
}

PlayerSide SideOf(const player::PlayerEntity& entity) {
    const MatchPlayer* p = MatchPlayerOf(entity);
    return p ? p->side : PlayerSide::None;
}

engine::Vector3 HeadPosition(const player::PlayerEntity& entity) {
    if (const engine::Transform* head = entity.headCamera.get()) return head->position();
    return entity.transform().position();
}

engine::Vector3 ChestPosition(const player::PlayerEntity& entity) {
    if (const engine::GameObject* chest = entity.centerMass.get()) return chest->transform().position();
    return entity.transform().position();
}

engine::Vector3 CameraMountPosition(const player::PlayerEntity& entity) {
    if (const engine::Transform* mount = entity.camerasParent.get()) return mount->position();
    return HeadPosition(entity);
}

engine::Vector3 CameraBridgePosition(const player::PlayerEntity& entity) {
    if (const player::MovementController* mc = entity.movementController.get())
        if (const player::CameraBridge* bridge = mc->cameraBridge.get()) return bridge->transform().position();
    // Falls back in two steps: the head camera first, then the root when that is empty too.
    return HeadPosition(entity);
}

engine::Vector3 HeadForward(const player::PlayerEntity& entity) {
    if (const engine::Transform* head = entity.headCamera.get()) return head->forward();
    return entity.transform().forward();
}

bool SuccessCooldown(bool& succeeded, float& timer, float cooldown) {
    if (!succeeded) return false;
    timer += engine::Time::deltaTime();
    // The comparison is strict and the excess is dropped. With a cooldown of 0.5 and frames of
    // 0.25, the timer reads 0.25, 0.5, 0.75; the third tick resets both values yet still returns
    // true, and the fourth returns false.
    if (timer > cooldown) {
        timer = 0;
        succeeded = false;
    }
    return true;
}

engine::GameObject* TaskObject(const bt::Task& task, const bt::SharedGameObject& targetObject) {
    if (engine::GameObject* go = targetObject.Value().get()) return go;
    // Null when there is neither a target object nor a tree, so callers must check the result.
    return task.tree() ? task.tree()->gameObject() : nullptr;
}

void WarnEmptyMask(const bt::Task& task, std::string_view field, uint32_t mask) {
    if (mask != 0) return;
    const std::string asset = task.tree() ? task.tree()->assetName() : std::string();
    engine::Debug::LogWarningf("BehaviorTree asset '{}' node '{}': {} '{}' has an empty layer mask", asset,
                               task.nodeId(), task.typeName(), field);
}

bool RejectNonFinite(std::string_view event, engine::Vector3 position) {
    // One NaN or infinite component is enough to reject the whole position.
    if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)) return false;
    engine::Debug::LogWarningf("Bot tree event \"{}\" ignored: the position is not finite", event);
    return true;
}

engine::Vector2 LookAngles(engine::Vector3 direction) {
    const engine::Vector3 e = engine::Quaternion::LookRotation(direction, engine::Vector3::up()).eulerAngles();
    return {e.x, e.y};
}

weapons::WeaponController* WeaponsOf(const player::PlayerEntity* entity) {
    return entity ? entity->weaponController.get() : nullptr;
}

engine::Quaternion Nlerp(engine::Quaternion from, engine::Quaternion to, float t) {
    // Blending two unit quaternions component by component shortens the result, so it is
    // normalised back to a rotation. A t of 1.4 counts as 1 and cannot overshoot the target.
    return engine::Quaternion::Lerp(from, to, engine::Mathf::Clamp01(t)).normalized();
}

}  // namespace quelmark::ai
