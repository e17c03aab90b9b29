#pragma once
// The bullet fly-by: when an enemy shot passes close to the local player's head (the game mode
// tests the shot's path against a capsule and calls PlayerEntity::OnNearHit), the fly-by
// sound plays once at the point of the shot's segment nearest the head and the HUD's
// near-miss effect is raised, at most once per nearHitCooldown seconds of game time.

#include <string>

#include "core/services/hud_services.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark::player {

class PlayerEntity;

class NearHitComponent : public engine::Component {
public:
    // ---- fields (authored)
    // The operator; taken from the same object when missing.
    engine::Ref<PlayerEntity> playerEntity;
    // The HUD's near-miss effect (effect, shot start, this object).
    NearMissEvent nearHitScreenEffectsEvent;
    // Minimum seconds of game time between two reactions.
    float nearHitCooldown = 0.5f;
    // The fly-by sound (event path).
    std::string bulletFlyByReference;

    // ---- state
    // Game time of the last reaction; the first near miss always reacts.
    float lastNearHitTime = -engine::Mathf::Infinity;

    void OnNearHit(engine::Vector3 startPos, engine::Vector3 endPos);
    // The point of segment a-b nearest to p (a for a segment of no length).
    static engine::Vector3 GetClosestPointOnLineSegment(engine::Vector3 a, engine::Vector3 b, engine::Vector3 p);

    const char* typeName() const override { return "NearHitComponent"; }
};

}  // namespace quelmark::player
