#pragma once
// Small pieces the bot tasks share: the angle between two directions, a player entity's side
// and body points, the success cooldown, the owner fill from a task's scene object and the
// load-time warning for an empty layer mask.

#include <cstdint>
#include <string_view>

#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/shared_variable.hpp"
#include "ai/bt/system_variables.hpp"
#include "engine/math.hpp"

namespace engine {
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace quelmark::player {
class PlayerEntity;
}
namespace quelmark::weapons {
class WeaponController;
}

namespace quelmark::ai {

// Degrees between two directions: the arccosine of the normalised dot product clamped to
// [-1, 1]; 0 when the product of the lengths is below 1e-15.
float AngleBetween(engine::Vector3 a, engine::Vector3 b);

// The match player behind a player entity's view (a bot's own view when it has no plain one),
// or none.
const MatchPlayer* MatchPlayerOf(const player::PlayerEntity& entity);
// Its side; None without a match player.
PlayerSide SideOf(const player::PlayerEntity& entity);
// Both sides equal and not None.
inline bool SameSide(PlayerSide a, PlayerSide b) { return a != PlayerSide::None && a == b; }

// Body points of a player entity (each falls back on the entity's root position): the head
// camera, the centre of mass (chest), the camera mount and the movement controller's camera
// bridge.
engine::Vector3 HeadPosition(const player::PlayerEntity& entity);
engine::Vector3 ChestPosition(const player::PlayerEntity& entity);
engine::Vector3 CameraMountPosition(const player::PlayerEntity& entity);
engine::Vector3 CameraBridgePosition(const player::PlayerEntity& entity);
// The head camera's forward, or the root's.
engine::Vector3 HeadForward(const player::PlayerEntity& entity);

// The success cooldown: while `succeeded` is set, the frame time adds to `timer` and the test
// is skipped with success; once the timer exceeds the cooldown both reset (that tick still
// succeeds). True when the tick is such a skipped success.
bool SuccessCooldown(bool& succeeded, float& timer, float cooldown);

// The object a task works on: `targetObject`'s object, else the tree's own.
engine::GameObject* TaskObject(const bt::Task& task, const bt::SharedGameObject& targetObject);

// Fills an empty owner from the task's object (`targetObject`, else the tree's own).
template <class C>
void FillOwner(bt::SharedComponent<C>& owner, const bt::Task& task, const bt::SharedGameObject& targetObject) {
    if (owner.Value()) return;
    if (engine::GameObject* go = TaskObject(task, targetObject)) owner.SetValue(go->GetComponent<C>());
}

// One warning at load when a mask that the task casts against is empty.
void WarnEmptyMask(const bt::Task& task, std::string_view field, uint32_t mask);

// True (with the warning "... ignored: the position is not finite") when a position an event
// carries is not finite.
bool RejectNonFinite(std::string_view event, engine::Vector3 position);

// A field of a base class as a field of the registered task type.
template <class T, class F, class B>
constexpr F T::*As(F B::*member) {
    return static_cast<F T::*>(member);
}

// A player entity's item holder, or none.
weapons::WeaponController* WeaponsOf(const player::PlayerEntity* entity);

// `from` moved toward `to` by normalised quaternion interpolation with clamp01(t).
engine::Quaternion Nlerp(engine::Quaternion from, engine::Quaternion to, float t);

// The pitch and yaw (degrees in [0, 360)) of the look rotation along a direction.
engine::Vector2 LookAngles(engine::Vector3 direction);

}  // namespace quelmark::ai
