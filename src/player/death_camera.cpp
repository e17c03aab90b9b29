/*
 * Places a camera beyond a dead operator's body, aims it and animates its field of view until a
 * fade or a global event closes it. RunDeathCam does the placing once and then starts ZoomIn,
 * which advances once per physics step. DisableDeathCam is the common way out, reached from the
 * global listener and from the end of the fade. The listener is held between OnEnable and
 * OnDisable, and OnDisable also stops the zoom.
 */
#include "player/death_camera.hpp"

#include <span>

#include "core/services/frontend_fx_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/camera.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/replication/replication_registry.hpp"

namespace quelmark::player {

namespace {

// The respawn time of the current match; 0 (zoom until closed) without a match or its settings.
float CurrentRespawnTime() {
    IReplicationNetwork* net = ReplicationNetwork();
    const Match* match = net ? net->currentMatch() : nullptr;
    return match && match->settings ? match->settings->respawnTime : 0.0f;
}

float LastKeyTime(const engine::AnimationCurve& curve) {
    return curve.keys.empty() ? 0.0f : curve.keys.back().time;
}

}  // namespace

float BasicDeathCamLogic::FadeStart(float respawnTime, const engine::AnimationCurve& fadeCurve) {
    // With a respawn time of 10 and a last key at 1.5 the fade starts at 4 seconds. A short
    // respawn time can make this negative, and ZoomIn then skips its loop and fades at once.
    return respawnTime - 4 * LastKeyTime(fadeCurve);
}

void BasicDeathCamLogic::OnEnable() {
    SimpleController<InputControlComponent>::OnEnable();
    // The delegate is kept in a field so that OnDisable removes the same one that was added here.
    disableListener_ = engine::Delegate<>::Bind<&BasicDeathCamLogic::DisableDeathCam>(this);
    OnDisableDeathCam::AddGlobalListener(disableListener_);
    listening_ = true;
}

void BasicDeathCamLogic::OnDisable() {
    if (listening_) OnDisableDeathCam::RemoveGlobalListener(disableListener_);
    listening_ = false;
    KillCoroutine();
    SimpleController<InputControlComponent>::OnDisable();
}

void BasicDeathCamLogic::KillCoroutine() {
    StopAllRoutines();
    zoom_ = engine::RoutineHandle();
    fading_ = false;
}

void BasicDeathCamLogic::DisableDeathCam() {
    gameObject().SetActive(false);
    engine::Time::SetTimeScale(1);
}

void BasicDeathCamLogic::RunDeathCam(engine::GameObject& owner, engine::Vector3 killerPos) {
    engine::Camera* camera = activeCamera();
    if (camera) camera->fieldOfView = zoomFOV;
    engine::Transform& placed = camera ? camera->transform() : transform();

    const engine::Vector3 body = owner.transform().position();
    engine::Vector3 direction;
    engine::Vector3 position;
    engine::Vector3 target;
    engine::Vector3 lookAt;
    if ((body - killerPos).sqrMagnitude() < kSamePointSqr) {
        direction = owner.transform().forward();
        position = body + selfCameraOffset;
        target = body + direction * forwardMultiplied + selfCameraOffset;
        lookAt = body;
    } else {
        const engine::Vector3 away = body - killerPos;
        // With the body at the origin and the killer at z = -10, the direction is +z, so a
        // forwardMultiplied of 2 puts the target at z = 2 plus the offset, with the body between
        // camera and killer. The length check avoids normalizing a vector that is almost zero.
        direction = away.magnitude() > 1e-5f ? away.normalized() : engine::Vector3{};
        position = body + offenderCameraOffset;
        target = body + direction * forwardMultiplied + offenderCameraOffset;
        lookAt = killerPos + cameraLookAtHeightOffset;
    }

    placed.SetPosition(position);
    const int hits = engine::Physics::SphereCastAll(position, kCastRadius, direction, std::span(nonAllocColliders_),
                                                    forwardMultiplied, collisionLayer,
                                                    engine::QueryTriggerInteraction::Ignore);
    // The buffer holds a single hit, so one is the most the cast can store. On a hit the camera
    // stands kPullBack along the surface normal from the contact point; otherwise it takes the
    // full distance.
    if (hits == 1) target = nonAllocColliders_[0].point + nonAllocColliders_[0].normal * kPullBack;
    placed.SetPosition(target);
    // Aiming comes after the final move, because the rotation depends on where the camera stands.
    placed.LookAt(lookAt);

    // Stopping the earlier zoom first keeps two routines from advancing elapsed_ and the field of
    // view together when the camera is run again.
    KillCoroutine();
    zoom_ = StartRoutine(ZoomIn(engine::Ref<engine::GameObject>(&owner), killerPos));
}

engine::Routine BasicDeathCamLogic::ZoomIn(engine::Ref<engine::GameObject> /*owner*/, engine::Vector3 /*killerPos*/) {
    elapsed_ = 0;
    fading_ = false;
    const float respawnTime = CurrentRespawnTime();
    const float fadeStart = FadeStart(respawnTime, fadeInCurve);
    // With a respawn time of 0 or less the loop has no end of its own and runs until the routine
    // is stopped.
    while (respawnTime <= 0 || elapsed_ < fadeStart) {
        engine::Time::SetTimeScale(1);
        elapsed_ += engine::Time::fixedDeltaTime();
        // The camera is fetched anew each step and may be absent. At a rate of 2, 0.5 elapsed
        // seconds read the curve at 1.
        if (engine::Camera* camera = activeCamera()) camera->fieldOfView = fovLerp.Evaluate(elapsed_ * lerpSpeedMultiplied);
        co_await engine::WaitFixedStep{};
    }
    fading_ = true;
    // The callback can run after this routine has ended, so it holds a Ref and does nothing if the
    // camera object is gone by then.
    engine::Ref<BasicDeathCamLogic> self(this);
    auto close = [self] {
        if (BasicDeathCamLogic* cam = self.get()) cam->DisableDeathCam();
    };
    if (IScreenFades* fades = ScreenFades())
        fades->FadeIn(activeCamera(), close, fadeInCurve, 1);
    else
        close();
}

}  // namespace quelmark::player

using QmBasicDeathCamLogic = quelmark::player::BasicDeathCamLogic;
QM_REFLECT(QmBasicDeathCamLogic) {
    using T = quelmark::player::BasicDeathCamLogic;
    engine::reflect::Type<T>("BasicDeathCamLogic")
        .Base<quelmark::player::ControllerBase>()
        .Field("slowTimeFloat", &T::slowTimeFloat)
        .Field("forwardMultiplied", &T::forwardMultiplied)
        .Field("cameraLookAtHeightOffset", &T::cameraLookAtHeightOffset)
        .Field("selfCameraOffset", &T::selfCameraOffset)
        .Field("offenderCameraOffset", &T::offenderCameraOffset)
        .Field("zoomFOV", &T::zoomFOV)
        .Field("lerpSpeedMultiplied", &T::lerpSpeedMultiplied)
        .Field("fovLerp", &T::fovLerp)
        .Field("positionLerp", &T::positionLerp)
        .Field("collisionLayer", &T::collisionLayer)
        .Field("checkCollisionDistance", &T::checkCollisionDistance);
}
