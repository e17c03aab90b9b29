#pragma once
// The head-aiming steps the bot tasks share, on the bot's head camera transform, and the
// navigation-agent check of the movement tasks.

#include <cstdint>

#include "engine/math.hpp"

namespace engine {
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace quelmark::ai {

// Looks toward the point: the target rotation becomes the look rotation of the normalised
// direction (world up), and the head's world rotation moves toward it by normalised
// interpolation with clamp01(deltaTime x lerpSpeed). With `skipWhenZero`, a point at the head
// (squared distance below 1e-10) does nothing. Returns the target rotation.
engine::Quaternion RotateHeadCameraTowards(engine::Transform& headCamera, engine::Vector3 point, float lerpSpeed,
                                           float deltaTime, bool skipWhenZero = false);

// Turns pitch and yaw of the head toward the target's by the shorter way round, each by
// clamp01(deltaTime x lerpSpeed) of the difference; roll becomes 0.
void PerformHeadRotation(engine::Transform& headCamera, engine::Quaternion targetRotation, float lerpSpeed,
                         float deltaTime);

// A look rotation of a level direction in which a 1 m ray from the head hits nothing on the
// mask, from up to `maxLookAttempts` random tries; the body's forward when every try hits.
engine::Quaternion RotateHeadCameraWhileStationary(const engine::Transform& headCamera, const engine::Transform& body,
                                                   int32_t maxLookAttempts, uint32_t sightBlockerMask);

// The time of the next head movement: now + a uniform draw in [min, max].
double ScheduleNextHeadMovement(double now, float minHeadMovementInterval, float maxHeadMovementInterval);

// True (after the warning "NavMeshAgent is null") when the movement task has no agent.
bool NavMeshAgentMissing(const engine::NavMeshAgent* agent);

// How near its destination a movement task counts its bot as arrived when the agent's own
// stopping distance is smaller: the body a bot steers is pushed by others and by walls, so the
// agent's place rarely comes to lie on its destination exactly.
inline constexpr float kTaskArrivalDistance = 0.3f;

// True when the agent's remaining path is no longer than its stopping distance or `kTaskArrivalDistance`.
bool AgentArrived(const engine::NavMeshAgent& agent);

}  // namespace quelmark::ai
