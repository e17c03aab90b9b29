/*
 * Turns a head camera a step per call, either by blending whole rotations or by stepping pitch and
 * yaw separately, and picks where and when an idle head looks next. The functions hold no state of
 * their own: the caller keeps the returned target rotation or time between ticks, and the random
 * draws come from the engine's global generator. Two small checks on a navigation agent, for its
 * absence and its arrival, serve the movement tasks.
 */
#include "ai/tasks/head_aiming.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/transform.hpp"

namespace quelmark::ai {

engine::Quaternion RotateHeadCameraTowards(engine::Transform& headCamera, engine::Vector3 point, float lerpSpeed,
                                           float deltaTime, bool skipWhenZero) {
    const engine::Vector3 difference = point - headCamera.position();
    // The early return hands back the present rotation, so a caller that stores the result keeps
    // aiming where the head already looks.
    if (skipWhenZero && difference.sqrMagnitude() < 1e-10f) return headCamera.rotation();
    const engine::Quaternion target = engine::Quaternion::LookRotation(difference.normalized(), engine::Vector3::up());
    headCamera.SetRotation(
        engine::Quaternion::Lerp(headCamera.rotation(), target, engine::Mathf::Clamp01(deltaTime * lerpSpeed)));
    return target;
}

namespace {
float Wrap360(float degrees) {
    float d = engine::Mathf::Repeat(degrees, 360.0f);
    return engine::Mathf::Clamp(d, 0.0f, 360.0f);
}
}  // namespace

void PerformHeadRotation(engine::Transform& headCamera, engine::Quaternion targetRotation, float lerpSpeed,
                         float deltaTime) {
    const engine::Vector3 target = targetRotation.eulerAngles();
    const engine::Vector3 current = headCamera.eulerAngles();
    const float t = engine::Mathf::Clamp01(deltaTime * lerpSpeed);
    // The difference is wrapped before it is scaled, so a turn across the 0/360 seam stays short:
    // from 350 to 10 gives -340, wrapped to 20, a turn of +20; from 10 to 350 gives 340, which
    // becomes -20.
    auto step = [t](float from, float to) {
        float delta = Wrap360(to - from);
        if (delta > 180.0f) delta -= 360.0f;
        return from + delta * t;
    };
    headCamera.SetRotation(engine::Quaternion::Euler(step(current.x, target.x), step(current.y, target.y), 0.0f));
}

engine::Quaternion RotateHeadCameraWhileStationary(const engine::Transform& headCamera, const engine::Transform& body,
                                                   int32_t maxLookAttempts, uint32_t sightBlockerMask) {
    auto& random = engine::Random::Global();
    for (int32_t i = 0; i < maxLookAttempts; ++i) {
        const float x = random.Range(-1.0f, 1.0f);
        const float z = random.Range(-1.0f, 1.0f);
        const engine::Vector3 direction = engine::Vector3{x, 0.0f, z}.normalized();
        if (!engine::Physics::Raycast(headCamera.position(), direction, 1.0f, sightBlockerMask))
            return engine::Quaternion::LookRotation(direction, engine::Vector3::up());
    }
    return engine::Quaternion::LookRotation(body.forward(), engine::Vector3::up());
}

double ScheduleNextHeadMovement(double now, float minHeadMovementInterval, float maxHeadMovementInterval) {
    return now + static_cast<double>(engine::Random::Global().Range(minHeadMovementInterval, maxHeadMovementInterval));
}

bool NavMeshAgentMissing(const engine::NavMeshAgent* agent) {
    if (agent) return false;
    engine::Debug::LogWarning("NavMeshAgent is null");
    return true;
}

// The larger limit wins: with a stopping distance of 0.1 the bot has arrived at 0.3, with 2 at 2.
bool AgentArrived(const engine::NavMeshAgent& agent) {
    return agent.remainingDistance() <= std::max(agent.stoppingDistance, kTaskArrivalDistance);
}

}  // namespace quelmark::ai
