/*
 * Turns the character's movement into footstep sounds. Each frame Update picks a rule by stance:
 * standing, grappling and crouching compare the distance from lastStepPosition with a threshold
 * and call PlayFootstep, or StopRule when it is not reached, while prone and grapple movement also
 * keep a looping event alive. PlayFootstep moves lastStepPosition once its ray has found ground,
 * which starts the next count. Start has to set that position and link the movement controller
 * first; without a controller Update does nothing.
 */
#include "player/local_footstep_component.hpp"

#include <array>
#include <span>

#include "core/audio/fmod_extensions.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

void LocalFootstepComponent::Start() {
    lastStepPosition = transform().position();
    if (!movementController) movementController = gameObject().GetComponent<MovementController>();
}

void LocalFootstepComponent::StopRule(bool moving, float volume) {
    // Plays one step on the first still frame after a moving one, then clears the flag so that
    // standing on stays silent. Frames on which Update plays a distance step skip this method, so
    // the flag keeps its value across them.
    if (movingLastFrame && !moving) {
        PlayFootstep(volume);
        movingLastFrame = false;
    } else if (moving) {
        movingLastFrame = true;
    }
}

void LocalFootstepComponent::LoopWhileMoving(platform::EventInstance& instance, const GlobalFmodEvent& reference) {
    // Relies on movementController being set, which Update tests before it calls this.
    MovementController* mc = movementController.get();
    if (engine::Mathf::Approximately(mc->direction.magnitude(), 0)) {
        if (FmodExtensions::IsPlaying(instance, true)) {
            FmodExtensions::StopLoopingAudioSafe(instance, platform::StopMode::AllowFadeout);
            instance = {};
        }
    } else if (!FmodExtensions::IsPlaying(instance, false)) {
        instance = FmodExtensions::PlayLoopingAudio(reference, &transform());
    }
}

void LocalFootstepComponent::Update() {
    MovementController* mc = movementController.get();
    if (!mc) return;
    // Straight-line distance from the last step, not the length of the path: pacing to and fro
    // within 1 m of it reaches no walkDistance of 1.
    const float distance = engine::Vector3::Distance(transform().position(), lastStepPosition);
    const bool moving = mc->isMoving();
    switch (mc->stanceState()) {
        case StanceState::Stand:
        case StanceState::Grapple:
            // With the defaults, 1.2 m since the last step is enough for a walker (1) but not for
            // a runner (1.5). Dropping from a run to a walk at 1.2 m therefore plays a step at
            // once.
            if (mc->isRunning() && distance >= runDistance)
                PlayFootstep(runVolume);
            else if (!mc->isRunning() && distance >= walkDistance)
                PlayFootstep(walkVolume);
            else
                StopRule(moving, walkVolume);
            if (mc->stanceState() == StanceState::Grapple) LoopWhileMoving(grappleMoveInstance, grappleReference);
            break;
        case StanceState::Crouch:
            if (!mc->isRunning() && distance >= crouchDistance)
                PlayFootstep(crouchVolume);
            else
                StopRule(moving, crouchVolume);
            break;
        case StanceState::Prone: LoopWhileMoving(proneCrawlingInstance, proneReference); break;
        case StanceState::KnockedOut: break;
    }
}

void LocalFootstepComponent::PlayFootstep(float volume) {
    MovementController* mc = movementController.get();
    PlayerEntity* body = mc ? mc->playerEntity.get() : nullptr;
    engine::GameObject* centre = body ? body->centerMass.get() : nullptr;
    const engine::Vector3 from = centre ? centre->transform().position() : transform().position();
    engine::RaycastHit hit;
    // Leaves before lastStepPosition is moved. In the air the distance already covered is kept, so
    // a step that is due plays on the first frame with ground inside raycastDistance.
    if (!engine::Physics::Raycast(from, engine::Vector3{0, -1, 0}, hit, raycastDistance, footstepLayers,
                                  engine::QueryTriggerInteraction::Collide))
        return;
    const float room = static_cast<float>(AudioManager::GetSpatialEnvironmentRoom(from));
    if (!eventReference.eventPath.empty() && hit.collider) {
        engine::Transform* point = body ? body->threeDSoundOffsetTrans.get() : nullptr;
        headCameraDeviation = (point ? point->position() : transform().position()) - engine::Vector3{0, 1, 0};
        const std::string& tag = hit.collider->gameObject().tag();
        std::array<ParameterPair, 3> pairs{};
        size_t count = 0;
        bool play = true;
        // Untagged ground sends no material, so two parameters go out instead of three. A
        // Breakable without a DestructibleHitable has no material to read and stays silent.
        if (tag == "Untagged") {
        } else if (tag == "Breakable") {
            const auto* surface = hit.collider->gameObject().GetComponent<DestructibleHitable>();
            if (surface)
                pairs[count++] = {eventReference.ParameterIdAt(0), static_cast<float>(surface->material)};
            else
                play = false;
        } else {
            pairs[count++] = {eventReference.ParameterIdAt(0), static_cast<float>(AudioManager::GetMaterialFromName(tag))};
        }
        if (play) {
            pairs[count++] = {eventReference.ParameterIdAt(2), volume};
            pairs[count++] = {eventReference.ParameterIdAt(3), room};
            FmodExtensions::PlayOneShot(eventReference, headCameraDeviation, nullptr,
                                        std::span<const ParameterPair>(pairs.data(), count));
        }
    }
    // Reached even when no sound was played, so silent ground also starts a new count instead of
    // casting the ray again each frame.
    lastStepPosition = transform().position();
}

void LocalFootstepComponent::CancelProneAndGrapple() {
    FmodExtensions::StopLoopingAudioSafe(proneCrawlingInstance, platform::StopMode::AllowFadeout);
    FmodExtensions::StopLoopingAudioSafe(grappleMoveInstance, platform::StopMode::AllowFadeout);
    // The handles are emptied after the stop, so the next LoopWhileMoving starts a new event
    // instead of asking about the stopped one.
    proneCrawlingInstance = {};
    grappleMoveInstance = {};
}

}  // namespace quelmark::player

using QmLocalFootstepComponent = quelmark::player::LocalFootstepComponent;
QM_REFLECT(QmLocalFootstepComponent) {
    using T = quelmark::player::LocalFootstepComponent;
    engine::reflect::Type<T>("LocalFootstepComponent")
        .Base<engine::Component>()
        .Field("runDistance", &T::runDistance)
        .Field("walkDistance", &T::walkDistance)
        .Field("crouchDistance", &T::crouchDistance)
        .Field("runVolume", &T::runVolume)
        .Field("walkVolume", &T::walkVolume)
        .Field("crouchVolume", &T::crouchVolume)
        .Field("movementController", &T::movementController)
        .Field("eventReference", &T::eventReference)
        .Field("proneReference", &T::proneReference)
        .Field("grappleReference", &T::grappleReference)
        .Field("footstepLayers", &T::footstepLayers)
        .Field("raycastDistance", &T::raycastDistance)
        .Method("CancelProneAndGrapple", &T::CancelProneAndGrapple);
}
