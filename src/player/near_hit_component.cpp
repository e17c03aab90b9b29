/*
 * Answers a near miss with a sound and a screen effect event, and registers the component's
 * authored fields for reflection. OnNearHit applies the cooldown before any lookup, then uses the
 * segment helper to place the sound.
 */
#include "player/near_hit_component.hpp"

#include <algorithm>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "platform/audio.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

engine::Vector3 NearHitComponent::GetClosestPointOnLineSegment(engine::Vector3 a, engine::Vector3 b, engine::Vector3 p) {
    const engine::Vector3 d = b - a;
    const float lengthSq = engine::Vector3::Dot(d, d);
    // The negated test also catches a length that is not a number.
    if (!(lengthSq > 0)) return a;
    // Clamping keeps the point on the segment: for a shot from 0 to 10 and a head at 12, 1.2
    // becomes 1 and the end point is returned.
    const float t = std::clamp(engine::Vector3::Dot(p - a, d) / lengthSq, 0.0f, 1.0f);
    return a + d * t;
}

void NearHitComponent::OnNearHit(engine::Vector3 startPos, engine::Vector3 endPos) {
    const float now = engine::Time::time();
    if (now - lastNearHitTime < nearHitCooldown) return;
    // Ignored near misses do not reach this line, so they do not prolong the cooldown.
    lastNearHitTime = now;
    if (!playerEntity) playerEntity = GetComponent<PlayerEntity>();
    PlayerEntity* e = playerEntity.get();
    const engine::Transform* head = e ? e->headCamera.get() : nullptr;
    const engine::Vector3 headPos = head ? head->position() : transform().position();
    const engine::Vector3 at = GetClosestPointOnLineSegment(startPos, endPos, headPos);
    if (!bulletFlyByReference.empty()) platform::Audio().PlayOneShot(bulletFlyByReference, at);
    nearHitScreenEffectsEvent.Invoke(ScreenEffects::NearHitEffect, startPos, &gameObject());
}

}  // namespace quelmark::player

using QmNearHitComponent = quelmark::player::NearHitComponent;
QM_REFLECT(QmNearHitComponent) {
    using T = quelmark::player::NearHitComponent;
    engine::reflect::Type<T>("NearHitComponent")
        .Base<engine::Component>()
        .Field("playerEntity", &T::playerEntity)
        .Field("nearHitCooldown", &T::nearHitCooldown)
        .Field("bulletFlyByReference", &T::bulletFlyByReference);
}
