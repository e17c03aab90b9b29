/*
 * Moves the camera container along with the head plus a bobbing offset, and hands the movement
 * controller a matching look correction. Awake subscribes StanceUpdate, which swaps in the
 * settings of the new stance. Update advances or resets runTime, turns it into an offset, eases
 * the container towards head plus offset, and then measures the correction from the camera. That
 * order matters where the camera hangs under the container, since the correction must see the
 * moved position.
 */
#include "player/head_bob.hpp"

#include <cmath>
#include <string>

#include "core/enum_table.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark {
// Gives EnumTableCodec the text name of each listed stance. A stance added to the enum needs a row
// here to have a name.
template <>
struct EnumMembers<StanceState> {
    static constexpr std::string_view typeName = "StanceState";
    static constexpr EnumMember<StanceState> list[] = {{"Stand", StanceState::Stand},
                                                       {"Crouch", StanceState::Crouch},
                                                       {"Prone", StanceState::Prone},
                                                       {"KnockedOut", StanceState::KnockedOut},
                                                       {"Grapple", StanceState::Grapple}};
};
}  // namespace quelmark

namespace engine::reflect {
// The header declares this specialisation so that code including it does not instantiate the
// general template for the stance table.
template <>
Codec CodecFor<std::map<quelmark::StanceState, quelmark::player::HeadBobStats>>() {
    return quelmark::EnumTableCodec<quelmark::StanceState, quelmark::player::HeadBobStats>();
}
}  // namespace engine::reflect

namespace quelmark::player {

using engine::Quaternion;
using engine::Vector3;

namespace {
// The camera container snaps onto its target within this distance.
constexpr float kSnapDistance = 0.0001f;
// Shorter look directions count as none.
constexpr float kMinLookDistance = 0.00001f;

// 350 degrees becomes -10, so a slight turn the other way is not taken for almost a full circle;
// 180 itself stays.
float SignedDegrees(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
}  // namespace

// listenedController_ records whose event was joined, so OnDestroy leaves that one even if
// movementController has been reassigned since. Until a stance event arrives, the authored bob
// values stay in force.
void HeadBob::Awake() {
    if (MovementController* mc = movementController.get()) {
        if (mc->stanceStateEvent) {
            mc->stanceStateEvent->AddListener(engine::Delegate<StanceState>::Bind<&HeadBob::StanceUpdate>(this));
            listenedController_ = mc;
        }
    }
}

void HeadBob::OnDestroy() {
    // The delegate is bound to the same method and object as in Awake, so that it matches the
    // listener added there.
    if (MovementController* mc = listenedController_.get())
        if (mc->stanceStateEvent)
            mc->stanceStateEvent->RemoveListener(engine::Delegate<StanceState>::Bind<&HeadBob::StanceUpdate>(this));
    listenedController_.reset();
}

void HeadBob::OnEnable() {
    const MovementController* mc = movementController.get();
    const PlayerEntity* pe = mc ? mc->playerEntity.get() : nullptr;
    // Switches the component off again for an AI-driven entity; a missing controller or entity
    // leaves it on.
    if (pe && pe->isAI) SetEnabled(false);
}

void HeadBob::StanceUpdate(StanceState stance) {
    auto it = stanceModifiers.find(stance);
    if (it == stanceModifiers.end()) {
        engine::Debug::LogError("HeadBob on '" + gameObject().GetName() + "' has no settings for stance " +
                                std::to_string(static_cast<int>(stance)));
        // The previous stance's values stay in use.
        return;
    }
    bobFrequency = it->second.bobFreq;
    bobHorizontalAmplitude = it->second.bobHorizontalAmp;
    bobVerticalAmplitude = it->second.bobVerticalAmp;
}

Vector3 HeadBob::CalculateHeadBobOffset(float t) {
    if (t <= 0) return Vector3{};
    const MovementController* mc = movementController.get();
    const engine::Transform* head = headTransform.get();
    if (!mc || !head) return Vector3{};
    // The offset scales with this length, so a zero direction gives none however long runTime has
    // grown.
    const float m = mc->direction.magnitude();
    const bool running = mc->isRunning();
    const float vAmp = running ? verticalAmplifySprintMod : 1.0f;
    const float hAmp = running ? horizontalAmplifySprintMod : 1.0f;
    const float vFreq = running ? verticalFreqSprintMod : 1.0f;
    const float hFreq = running ? horizontalFreqSprintMod : 1.0f;
    // Not running, with direction length 1, frequency 5 and both amplitudes 0.1, at t = 0.1
    // sideways is 0.1 * cos(0.5), about 0.088, and upward is 0.1 * sin(1.0), about 0.084.
    const float sideways = m * vAmp * bobHorizontalAmplitude * std::cos(vFreq * bobFrequency * t);
    const float upward = m * hAmp * bobVerticalAmplitude * std::sin(2.0f * hFreq * bobFrequency * t);
    return head->right() * sideways + head->up() * upward;
}

Vector3 HeadBob::CalculateHeadBobRotationOffset() {
    const MovementController* mc = movementController.get();
    const engine::Transform* look = mc ? mc->unmodifiedLookAtTarget.get() : nullptr;
    const engine::Transform* cam = CameraTransform.get();
    if (!look || !cam) return Vector3{};
    lookAtPosition = look->position() + look->forward() * centerPositionOffset;
    Vector3 dir = lookAtPosition - cam->position();
    const float len = dir.magnitude();
    // Too short a direction becomes zero rather than being divided by a length near zero.
    dir = len > kMinLookDistance ? dir / len : Vector3{};
    // Expresses the direction to the look point in the look transform's own frame, so a camera
    // already lined up with it gets no correction.
    const Quaternion rot = Quaternion::Inverse(look->rotation()) * Quaternion::LookRotation(dir, Vector3::up());
    const Vector3 e = rot.eulerAngles();
    return {SignedDegrees(e.x), SignedDegrees(e.y), 0.0f};
}

void HeadBob::Update() {
    MovementController* mc = movementController.get();
    const engine::Transform* head = headTransform.get();
    engine::Transform* container = CameraContainorTransform.get();
    if (!mc || !head || !container) return;
    const PlayerEntity* pe = mc->playerEntity.get();
    const weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;
    // Fortifying freezes the bob: runTime, the container and the rotation modifier are left at
    // their last values.
    if (wc && wc->isFortifying) return;

    if (allTime || mc->isMoving() || mc->isProning)
        runTime += engine::Time::deltaTime();
    else
        runTime = 0;
    // With runTime at 0 the offset is zero, and the container eases back to the head.
    offset = CalculateHeadBobOffset(runTime);
    targetCameraPosition = head->position() + offset;
    // With a smoothing of 0.1, a gap of 0.05 shrinks to 0.045 in one frame. Such steps approach
    // the target without quite reaching it, hence the snap below.
    Vector3 p = Vector3::Lerp(container->position(), targetCameraPosition, engine::Mathf::Clamp01(headBobSmoothing));
    if ((p - targetCameraPosition).magnitude() <= kSnapDistance) p = targetCameraPosition;
    container->SetPosition(p);
    mc->headBobRotationModifier = CalculateHeadBobRotationOffset();
}

}  // namespace quelmark::player

using QmHeadBobStats = quelmark::player::HeadBobStats;
QM_REFLECT(QmHeadBobStats) {
    using T = quelmark::player::HeadBobStats;
    engine::reflect::Type<T>("HeadBobStats")
        .Field("bobFreq", &T::bobFreq)
        .Field("bobHorizontalAmp", &T::bobHorizontalAmp)
        .Field("bobVerticalAmp", &T::bobVerticalAmp);
}

using QmHeadBob = quelmark::player::HeadBob;
QM_REFLECT(QmHeadBob) {
    using T = quelmark::player::HeadBob;
    engine::reflect::Type<T>("HeadBob")
        .Base<engine::Component>()
        .Field("headTransform", &T::headTransform)
        .Field("CameraTransform", &T::CameraTransform)
        .Field("CameraContainorTransform", &T::CameraContainorTransform)
        .Field("movementController", &T::movementController)
        .Field("bobFrequency", &T::bobFrequency)
        .Field("bobHorizontalAmplitude", &T::bobHorizontalAmplitude)
        .Field("bobVerticalAmplitude", &T::bobVerticalAmplitude)
        .Field("allTime", &T::allTime)
        .Field("stanceModifiers", &T::stanceModifiers)
        .Field("verticalAmplifySprintMod", &T::verticalAmplifySprintMod)
        .Field("horizontalAmplifySprintMod", &T::horizontalAmplifySprintMod)
        .Field("verticalFreqSprintMod", &T::verticalFreqSprintMod)
        .Field("horizontalFreqSprintMod", &T::horizontalFreqSprintMod)
        .Field("headBobSmoothing", &T::headBobSmoothing)
        .Field("hitLayers", &T::hitLayers)
        .Field("maxDistance", &T::maxDistance)
        .Field("minDistance", &T::minDistance)
        .Field("lerpTransitionSpeed", &T::lerpTransitionSpeed)
        .Field("centerPositionOffset", &T::centerPositionOffset);
}
