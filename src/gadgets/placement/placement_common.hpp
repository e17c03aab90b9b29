#pragma once
// What the placement gadgets share: the holder's parts, the refusal popup, the arm container's
// easing towards the preview's offset, the shortest turn of the camera's angles and the
// approximate comparison of the engine.

#include <cmath>
#include <limits>

#include "engine/math.hpp"
#include "engine/transform.hpp"
#include "core/animation_events.hpp"
#include "core/services/audio_services.hpp"
#include "gadgets/placeable.hpp"
#include "platform/audio.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets::placement {

// The refusal every placement gadget shows.
constexpr const char* kCannotPlaceText = "Cannot place here";
constexpr int kCannotPlaceKey = 111;
constexpr const char* kProgressBar = "HorizontalProgressBar";

inline player::PlayerEntity* HolderEntity(const Useable& u) { return u.playerEntity.get(); }
inline weapons::WeaponController* HolderController(const Useable& u) {
    player::PlayerEntity* e = u.playerEntity.get();
    return e ? e->weaponController.get() : nullptr;
}
inline player::MovementController* HolderMovement(const Useable& u) {
    player::PlayerEntity* e = u.playerEntity.get();
    return e ? e->movementController.get() : nullptr;
}
// The holder is the local player's current controllable.
inline bool LocalHolder(const Useable& u) {
    weapons::WeaponController* wc = HolderController(u);
    return wc && wc->isCurrentlyUsedAndMine();
}
// The holder's first-person arms (the object of its arms animator), or none.
inline engine::Transform* HolderArms(const Useable& u) {
    player::PlayerEntity* e = u.playerEntity.get();
    if (!e) return nullptr;
    auto it = e->playerAnimators.find(AnimatorType::ARMS_ANIMATOR);
    return it != e->playerAnimators.end() && it->second ? &it->second->transform() : nullptr;
}
inline void SwitchAway(const Useable& u) {
    if (weapons::WeaponController* wc = HolderController(u)) wc->SwitchUseable(nullptr, false, false);
}

// "Cannot place here" (word key 111) on the HUD.
void ShowCannotPlace();

// The held object of a placement gadget: taken from the pool by spawn (active, world position
// kept, no parent), attached to the gadget at its origin and kept from the pool; none when the
// pool has none.
Placeable* TakeHeldObject(engine::Component& gadget, const IdentityPtr& spawn);
// The remote calls "AudioCue" and "AudioCancel" on the item's list (registered with its
// holder's view when it is attached), once.
void ListRemoteCalls(Useable& item);
// "AudioCancel" to all through the holder's view.
void SendAudioCancel(const Useable& item);
// The use sound's loop at the gadget raised by 0.5 m, with its first parameter set to the
// occlusion there, unless one plays.
void StartUseSound(const engine::Component& gadget, const GlobalFmodEvent& useReference, platform::EventInstance& use);
void StopUseSound(const GlobalFmodEvent& useReference, platform::EventInstance& use);
// The holder's "Deploy" trigger reset and "InSwitch" set.
void ResetDeployTrigger(const Useable& item);
// The hide event of the held object's GadgetEvents: the listener joins (on) or leaves the
// events kept in source.
void ListenHide(Placeable* held, engine::Ref<GadgetEvents>& source, const engine::Delegate<>& listener, bool on);

// The arm container eases towards the allowance's offset: O + (C - O) x t, t = rate x dt in [0, 1].
void EaseArmContainer(const Useable& u, PreviewAllowance allowance, engine::Vector3 invalidOffset,
                      engine::Vector3 validOffset, float previewLerpSpeed, float dt);

// The signed difference b - a taken the short way round, in (-180, 180].
inline float ShortestTurn(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
// Moves the angle towards the target the short way round by at most maxStep; lands exactly on
// the target (the same direction) when it is within the step.
inline float TurnTowards(float angle, float target, float maxStep) {
    const float d = ShortestTurn(angle, target);
    if (std::fabs(d) <= maxStep) return target;
    return angle + (d > 0 ? maxStep : -maxStep);
}
// Moves the value towards the target by at most maxStep.
inline float MoveTowards(float value, float target, float maxStep) {
    if (std::fabs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}
// The engine's approximate equality: the difference below a millionth of the larger magnitude,
// or below eight float epsilons when that is larger.
inline bool Approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}
// The same for angles compared modulo 360.
inline bool ApproximatelyAngle(float a, float b) { return Approximately(a, b) || ShortestTurn(a, b) == 0.0f; }

}  // namespace quelmark::gadgets::placement
