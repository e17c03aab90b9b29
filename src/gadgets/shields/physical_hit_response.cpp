/*
 * Runs the shield bounce as a single routine that pulls the model's local position toward a goal
 * step by step. CaptureRest supplies the rest position the routine measures from, so it has to run
 * before a bounce starts; OnHit calls it for that reason. OnHit and OnDisable share the routine
 * handle, which lets a new hit or a disable end the bounce in progress.
 */
#include "gadgets/shields/physical_hit_response.hpp"

#include <algorithm>

#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark::gadgets {

void PhysicalHitResponse::CaptureRest() {
    if (captured_) return;
    engine::GameObject* model = goHitResponse.get();
    if (!model) return;
    // A startingPos further than about 0.00001 from zero counts as set in advance and is kept;
    // otherwise the model's present local position becomes rest. SetTarget resets it to zero to
    // force a new reading.
    const engine::Vector3 d = startingPos - zero;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) startingPos = model->transform().localPosition();
    captured_ = true;
}

void PhysicalHitResponse::SetTarget(engine::GameObject* model) {
    goHitResponse = engine::Ref<engine::GameObject>(model);
    startingPos = zero;
    captured_ = false;
    CaptureRest();
}

void PhysicalHitResponse::OnHit() {
    CaptureRest();
    // Two routines at once would pull the same model toward different goals.
    if (hitResponseCoroutine) StopRoutine(hitResponseCoroutine);
    hitResponseCoroutine = StartRoutine(HitResponse());
}

void PhysicalHitResponse::OnDisable() {
    StopAllRoutines();
    hitResponseCoroutine = {};
    if (engine::GameObject* model = goHitResponse.get()) model->transform().SetLocalPosition(startingPos);
}

engine::Routine PhysicalHitResponse::HitResponse() {
    engine::Ref<PhysicalHitResponse> self(this);
    engine::Random& random = engine::Random::Global();
    _randomVector = {random.Range(-bounceStrength.x, bounceStrength.x), random.Range(-bounceStrength.y, bounceStrength.y),
                     bounceStrength.z};
    // Out toward rest + offset for the first half, then back toward rest for a whole length;
    // each step moves a fraction of what remains.
    for (int phase = 0; phase < 2; ++phase) {
        float timer = 0;
        for (;;) {
            PhysicalHitResponse* h = self.get();
            if (!h) co_return;
            const float length = h->bounceLength;
            if (timer >= (phase == 0 ? length * 0.5f : length)) break;
            // With a length of 0.5, the outward phase at 0.2 seconds moves 0.2 of the remaining
            // way, and the return at 0.4 seconds moves 0.4 of it.
            const float t = length > 0 ? std::clamp(timer / length * 0.5f, 0.0f, 1.0f) : 1.0f;
            if (engine::GameObject* model = h->goHitResponse.get()) {
                engine::Transform& tr = model->transform();
                const engine::Vector3 goal = phase == 0 ? h->startingPos + h->_randomVector : h->startingPos;
                tr.SetLocalPosition(engine::Vector3::Lerp(tr.localPosition(), goal, t));
            }
            timer += engine::Time::deltaTime();
            co_await engine::WaitFixedStep{};
        }
    }
    if (PhysicalHitResponse* h = self.get()) h->hitResponseCoroutine = {};
}

}  // namespace quelmark::gadgets
