// Recoil of a gun: the spray and its pull-back and the arm kick, stepped after each physics
// step; the recovery window and the spray's delay are timed waits. The gun never turns the
// camera itself: it writes per-update impulses on the owner that the look step adds.

#include <cmath>

#include "backend/item_model.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon.hpp"

namespace quelmark {

namespace {

// Gives null without an owner or without its controller. The routines below ask again after
// waiting, since either can go away in between.
player::MovementController* MoverOf(const Weapon& gun) {
    player::PlayerEntity* owner = gun.playerEntity.get();
    return owner ? owner->movementController.get() : nullptr;
}

// The impulses stay on the owner until overwritten, so a value left behind would go on turning the
// view after the spray.
void ZeroImpulses(const Weapon& gun) {
    if (player::PlayerEntity* owner = gun.playerEntity.get()) {
        owner->impulseY = 0;
        owner->impulseX = 0;
    }
}

// The catalogue's curve-time rate when nothing is known of the gun (a full spray in one second).
constexpr float kDefaultRecoilTimeModifier = 1.0f;

// The spray of one shot: a delay, the camera kick, the curve-driven impulses for
// 1 / recoilTimeModifier seconds, then the pull-back toward the pitch at the kick.
engine::Routine RealRecoil(Weapon* gun) {
    // e is the time of this shot alone and ends its spray. The gun pointer is used across waits,
    // so the gun has to outlive the routine.
    float e = 0;
    co_await engine::WaitSeconds{gun->recoilDelay};

    const float now = engine::Time::time();
    player::MovementController* mover = MoverOf(*gun);
    // Limits camera kicks during fast fire: with a cooldown of 0.1 and a last kick 0.05 seconds
    // ago, this shot gives none, though its spray still runs.
    if (gun->impulseCooldown <= now - gun->lastImpulseTime) {
        if (engine::ImpulseSource* source = gun->impulseSource.get()) {
            player::CameraBridge* bridge = mover ? mover->cameraBridge.get() : nullptr;
            source->GenerateImpulseWithVelocity(bridge ? bridge->transform().forward() : engine::Vector3::forward());
        }
        gun->lastImpulseTime = now;
    }
    // Taken after the delay and before this shot's first impulse, as it is the pitch the pull-back
    // aims for.
    const float pitchAtKick = mover ? mover->yCachedRotation() : 0.0f;

    const float k = gun->RecoilTimeModifier();
    const auto entry = gun->weaponObject();
    const float yValue = entry ? entry->yRecoilValueModifier : 1.0f;
    const float xValue = entry ? entry->xRecoilValueModifier : 1.0f;
    while (true) {
        const float dt = engine::Time::fixedDeltaTime();
        e += k * dt;
        // Unlike e, this time belongs to the gun and carries on from shot to shot, so a burst
        // moves along the curves instead of replaying their start. With k at 2 and a step of 0.02
        // seconds both grow by 0.04 per step, and the shot's spray lasts about half a second.
        gun->globalRecoilTime += k * dt;
        const float t = gun->globalRecoilTime;
        const bool aimed = gun->isPrepared;
        const float y = (aimed ? gun->preparedSprayYCurve : gun->unpreparedSprayYCurve).Evaluate(t);
        const float x = (aimed ? gun->preparedSprayXCurve : gun->unpreparedSprayXCurve).Evaluate(t);
        const float d = gun->baseRecoilDeviation * gun->recoilDeviationModifier;
        auto& random = engine::Random::Global();
        // The vertical scatter is one-sided and halved below, while the sideways scatter goes both
        // ways. With d at 0.4, y gains 0 to 0.2 and x shifts by -0.4 to 0.4.
        const float r = random.Range(0.0f, d);
        const float q = random.Range(-d, d);
        if (e > 1) break;
        player::PlayerEntity* owner = gun->playerEntity.get();
        if (owner) {
            const float ym = aimed ? gun->adsYRecoilModifier : gun->yRecoilModifier;
            const float xm = aimed ? gun->adsXRecoilModifier : gun->xRecoilModifier;
            // Assigned, not added up, so a step replaces the one before. With y at 1, r at 0.2, ym
            // at 0.5 and yValue at 1 the impulse is -0.55.
            owner->impulseY = -((y + r * 0.5f) * ym * yValue);
            owner->impulseX = -((x + q) * xm * xValue);
        }
        co_await engine::WaitFixedStep{};
    }
    ZeroImpulses(*gun);
    // Closes a recovery window that is still open, which sets the shot count to 0, so the next
    // WeaponRecoilCooldown marks a new recoil start.
    if (gun->RecoilRecoveryCooldown) gun->StopRecoilCoroutine();

    // Pull-back.
    const float recoverSpeed = entry ? entry->recoverSpeed : 0.0f;
    float elapsed = 0;
    while (elapsed < gun->recoilPullbackLength) {
        mover = MoverOf(*gun);
        if (!mover) break;
        const float pitch = mover->yCachedRotation();
        const float burstStart = mover->impulsedYCache;
        // Outside the fire cool-down, a stored burst pitch below both the kick pitch and the
        // current pitch ends the pull-back. With 2 stored, 5 at the kick and 4 now, the view stays
        // at 4.
        if (burstStart < pitchAtKick && !gun->inFireCoolDown && burstStart < pitch) break;
        const float dt = engine::Time::fixedDeltaTime();
        // At a recoverSpeed of 10 and a step of 0.02 seconds the pitch moves 0.2 per step, so 3
        // degrees take about 15 steps. recoilPullbackLength ends the loop if the target isn't
        // reached in time.
        const float moved = engine::Mathf::MoveTowards(pitch, pitchAtKick, recoverSpeed * dt);
        mover->SetYCachedRotation(moved);
        if (engine::Mathf::Approximately(moved, pitchAtKick)) break;
        elapsed += dt;
        co_await engine::WaitFixedStep{};
    }
    gun->realRecoilCoroutine = {};
}

// The arm kick: the arms' local z toward the curve's backward offset while the kick time is
// below 1, then back to 0.
engine::Routine ZRecoil(Weapon* gun) {
    float u = 0;
    while (true) {
        const float dt = engine::Time::fixedDeltaTime();
        // The curve is picked anew on each step, so lowering the gun in mid-kick switches curves.
        // With a time speed of 5 and a step of 0.02 seconds, u passes 1 after about ten steps.
        u += gun->zRecoilTimeSpeed * dt;
        const float z = (gun->isPrepared ? gun->preparedZRecoil : gun->unpreparedZRecoil).Evaluate(u);
        const float s = gun->zRecoilSpeed * dt;
        player::PlayerEntity* owner = gun->playerEntity.get();
        engine::Transform* arms = owner ? owner->armsTweanGO.get() : nullptr;
        if (!arms) break;
        engine::Vector3 p = arms->localPosition();
        if (u < 1) {
            // Starts from where the arms are now, so a kick that replaces another continues
            // without a jump.
            p.z = engine::Mathf::MoveTowards(p.z, -z, s);
            arms->SetLocalPosition(p);
        } else {
            p.z = engine::Mathf::MoveTowards(p.z, 0, s);
            arms->SetLocalPosition(p);
            // The way back ends at 0 and not at a set time, so zRecoilSpeed must be above 0 for
            // the routine to finish.
            if (engine::Mathf::Approximately(p.z, 0)) break;
        }
        co_await engine::WaitFixedStep{};
    }
    gun->zRecoilCoroutine = {};
}

}  // namespace

float Weapon::RecoilTimeModifier() {
    const auto entry = weaponObject();
    const float k = entry ? entry->recoilTimeModifier : kDefaultRecoilTimeModifier;
    // RealRecoil ends when its time passes 1. A rate of 0, a negative one or NaN would never get
    // there, and an infinite one would end the spray on its first step.
    if (std::isfinite(k) && k > 0) return k;
    if (!recoilTimeModifierWarned_) {
        engine::Debug::LogError(std::string("Weapon ") + (entry ? entry->itemId() : entityName) +
                                ": recoilTimeModifier must be a finite number above 0; using 1");
        recoilTimeModifierWarned_ = true;
    }
    return kDefaultRecoilTimeModifier;
}

void Weapon::Recoil() {
    // The earlier spray or pull-back goes first, so one routine at a time moves the pitch and the
    // shared curve time. The new shot then aims for its own kick pitch.
    StopRealRecoilCoroutine();
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner || owner->isAI) return;
    realRecoilCoroutine = StartRoutine(RealRecoil(this));
    if (allowZRecoil && isPrepared) {
        // Two kicks running together would both move the arms, so the old one is stopped first.
        StopRoutine(zRecoilCoroutine);
        zRecoilCoroutine = StartRoutine(ZRecoil(this));
    }
}

// Leaves the owner's impulses as last written, unlike StopRecoilCoroutine, which zeroes them.
void Weapon::StopRealRecoilCoroutine() {
    StopRoutine(realRecoilCoroutine);
    realRecoilCoroutine = {};
}

// Does at once what WeaponRecoilCooldown does when its wait runs out. The spray routine is not
// stopped, which lets RealRecoil call this and go on to its pull-back.
void Weapon::StopRecoilCoroutine() {
    StopRoutine(RecoilRecoveryCooldown);
    RecoilRecoveryCooldown = {};
    recoilIterator = 0;
    ZeroImpulses(*this);
}

engine::Routine Weapon::WeaponRecoilCooldown() {
    // A count of 0 marks the first shot of a burst, so three shots within the window set the
    // recoil start once and leave the count at 3.
    if (recoilIterator == 0) {
        if (player::MovementController* mover = MoverOf(*this)) mover->SetStartToRecoil();
    }
    ++recoilIterator;
    // recoilRecoverSpeed is used as a number of seconds here. A routine left running from an
    // earlier shot would reset the count in mid-burst.
    co_await engine::WaitSeconds{recoilRecoverSpeed};
    recoilIterator = 0;
    ZeroImpulses(*this);
    RecoilRecoveryCooldown = {};
}

}  // namespace quelmark
