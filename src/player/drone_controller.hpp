#pragma once
// The scouting drone's controllable view. Its owner drives it along the ground with the move
// stick, looks and zooms with its camera, hops along a precomputed arc of sphere casts and
// scans the area; teammates may watch it. Only the owner's client moves it: the character
// controller's replication carries its position, and its own stream carries one float32, the
// camera pitch in degrees. Explosions report the drone itself, and its owner may pick it up
// again ("Remove" on every client).
//
// The arc: a burst point lengthX ahead and lengthY up, then up to `iterations` segments of a
// fixed horizontal step whose rise starts at burstVelocity and falls by burstDecay per
// segment. A segment that meets a floor ends the arc wallJumpOffset above it; one that meets a
// wall turns back along the reflection, shortened to lengthX, unless the drone would then
// overlap the level, which cuts the arc with an error.

#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/drone_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/offline_attach.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/curve.hpp"
#include "engine/impulse.hpp"
#include "engine/physics.hpp"
#include "net/protocol/sync_value_serializable.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/transform_sync.hpp"
#include "player/movement_controller.hpp"
#include "player/networked_controller.hpp"

namespace quelmark {
class AnimationEventAudioProxy;
}

namespace quelmark::player {

class DroneHealthComponent;

// The drone's synchronised state record: it has no fields and its wire form is empty.
class DroneStateData : public SyncValueSerializable, public IControllerStateData {
public:
    bool requiresPlayerUpdate() const override { return false; }
    void Serialize(MessageWriter& /*w*/) const override {}
    void Deserialize(MessageReader& /*r*/) override {}
    void UpdateValue(const SyncValueSerializable* /*value*/) override {}
};

// Raised when the owner's drone has spawned, and when the owner's drone in use is shut down.
class OnDroneInitalize : public EventManager<OnDroneInitalize> {};
class OnDroneDisabled : public EventManager<OnDroneDisabled> {};

// The fallback top fall speed when the authored one is not a positive finite number.
inline constexpr float kFallbackMaxSpeedGravity = 9.81f;
// Rolling faster than this (m/s) off the ground refuses a jump.
inline constexpr float kJumpAirborneSpeedLimit = 0.065f;

class DroneController : public NetworkedController<DroneInputsComponent, DroneStateData>,
                        public IExplosiveHitable,
                        public INonRigidbodyThrowable,
                        public IDroneController,
                        public IGrabbable,
                        public IAttachOfflineComponent {
public:
    // ---- authored parts and tuning
    engine::Ref<engine::ImpulseSource> localImpulseSource;
    engine::Ref<engine::CharacterController> characterController;
    // The body capsule (the object's own when not authored). The engine authors no collider
    // sizes, so Awake gives the body and the character controller these.
    engine::Ref<engine::CapsuleCollider> bodyCollider;
    float bodyRadius = 0.1f;
    float bodyHeight = 0.2f;
    float bodyStepOffset = 0.02f;
    uint32_t groundLayer = 0;
    float extraGroundLineLength = 0.01f;
    float groundCheckRadiusOffset = -0.01f;
    engine::Vector3 groundCheckOffset{0, -0.015f, 0};
    bool _isGrounded = false;
    engine::Vector3 lastFrameDirection{};
    float maxSpeed = 4;
    float accelerationSpeed = 0.1f;
    float gravityRaycastLength = 0.5f;
    // Authored; checked when the drone wakes (kFallbackMaxSpeedGravity after one error).
    float maxSpeedGravity = kFallbackMaxSpeedGravity;
    float accelerationSpeedGravity = 0.1f;
    float currentSpeed = 0;
    float currentGravitySpeed = 0;
    float leftRightSpeedDecrease = 0.5f;
    // At least 1 (Awake reports and raises a smaller one): the direction check waits that many frames.
    int framesToWaitBeforeDirCheck = 1;
    float angleToReApplyAcceleration = 60;
    engine::Ref<AnimationEventAudioProxy> audioProxy;
    engine::Ref<engine::Camera> overlayCamera;
    float mouseSensitivity = 5;
    float maxCameraAngle = 90;
    float minCameraAngle = -90;
    float xRotation = 0;
    engine::CursorLockMode cursorState = engine::CursorLockMode::Locked;
    bool toggleMouse = false;
    float fallResponseTime = 0.015f;
    float fallResponseTimer = 0;
    // Its first keyframe caps the drive speed while it decays; without keys maxSpeed does.
    engine::AnimationCurve jumpSpeedCurve;
    float jumpCooldownTime = 3.5f;
    float wallJumpOffset = 0.15f;
    float floorThreshold = 0.7f;
    bool isJumping = false;
    int defaultLayer = 0;
    int initLayer = 0;
    std::vector<engine::Ref<engine::GameObject>> objectsToChangeLayerOn;
    std::unique_ptr<OnDroneInitalize> onDroneInitialize = std::make_unique<OnDroneInitalize>();
    std::unique_ptr<OnDroneDisabled> onDroneDisabled = std::make_unique<OnDroneDisabled>();
    std::unique_ptr<OnModifyTransform> onModifyTransformEvent = std::make_unique<OnModifyTransform>();
    float lastCameraRotationX = 0;
    float cameraRotationSpeed = 5;
    engine::Ref<CharacterControllerNetwork> characterControllerNetwork;
    engine::Ref<DroneHealthComponent> healthComponent;
    int iterations = 20;
    float lengthX = 0.15f;
    float lengthY = 0.3f;
    float burstVelocity = 0.4f;
    float burstDecay = 0.15f;
    float jumpSpeed = 8;
    float lowestJumpSpeed = 4;
    std::vector<engine::Vector3> cachedWorldPositions;
    GlobalFmodEvent landSound;
    GlobalFmodSnapshot camSnapshot;
    float _power = 0;
    engine::Vector3 _cachedPointHit{};
    engine::Vector3 _previousPoint{};
    // The last downward ground ray: whether it hit a collider, and the hit's normal.
    bool groundHitHasCollider = false;
    engine::Vector3 groundHitNormal{};
    engine::RoutineHandle jumpCooldownRoutine;
    engine::RoutineHandle jumpRoutine;
    engine::RoutineHandle throwRoutine;
    engine::RoutineHandle accelerationCheck;
    bool isObstacleForExplosives = true;
    std::shared_ptr<ItemObject> wepGadgetId_;
    bool inJumpCooldown = false;
    float _jumpTemp = 0;

    // ---- controllable
    bool isSelectable() const override;
    engine::Routine Select(bool ignoreFade) override;
    void ValidateSwitchButtons() override;
    engine::Routine Deselect(bool ignoreFade) override;
    void ListenToInputs(DroneInputsComponent* input) override;
    void UnlistenFromInputs(DroneInputsComponent* input) override;
    void OnDestroy() override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    void Update() override;
    engine::Routine OnPlayerSpectateInitialize() override;
    void OnPlayerSpectateDeInitalize() override;
    void Awake() override;

    // ---- IExplosiveHitable: the drone reports itself, at the point the explosion passes.
    engine::Vector3 fixedPosition() const override;
    Guid objectID() const override;
    bool isAnObstacle() const override { return isObstacleForExplosives; }
    ExplosiveHitableResult GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable, float radius,
                                       std::vector<NetworkedCollider*>& hitables) override;

    // ---- INonRigidbodyThrowable: flies the aim line's points (the last one dropped).
    void DoThrow(std::vector<engine::Vector3> positions, float throwSpeed) override;

    // ---- IGrabbable
    std::shared_ptr<ItemObject> WepGadgetId() const override { return wepGadgetId_; }
    void SetWepGadgetId(std::shared_ptr<ItemObject> item) override { wepGadgetId_ = std::move(item); }
    // Remote call "Remove": lets the entity return to its pool and deactivates the drone.
    void Remove() override;
    bool CanDisplayGrabPopup() override { return viewIsMine(); }

    // ---- IAttachOfflineComponent
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineDrone"}; }

    // ---- the drone's own operations
    bool isGrounded() const { return _isGrounded; }
    void SetIsGrounded(bool value) { _isGrounded = value; }
    engine::Vector2 moveInput() const;
    virtual bool IsThrowing() const;
    virtual void MovementUpdate();
    virtual void CheckIsGrounded();
    // Called by the character controller for each contact of its moves.
    virtual void OnControllerColliderHit(const engine::ControllerColliderHit& hit);

    void Jump();
    void SwitchToOperator();
    void SwitchToSecurityCamera();
    void SwitchToDroneRightArrow();
    void SwitchToDroneLeftArrow();
    void MouseFreeRoam(InputEventData data);
    void SetRotation(float mouseX, float mouseZ);
    void ChangeZoom(float targetFOV, float increaseFovBy);
    void LoadFromSave();
    void ChangeLayer(int layer);
    void SyncWithInput();
    void HandleCamRotation();
    void JumpCalculations();
    void DeInitializeController();
    engine::Routine DoJump(float speed, std::vector<engine::Vector3> positions, bool isThrown);
    engine::Routine JumpCooldownRoutine();
    engine::Routine ReapplyAccelerationForDirection();

    // The cap of the decaying drive speed (the curve's first keyframe, else maxSpeed).
    float DecayCap() const;
    bool inUseByOwner() const { return isCurrentlyUsedAndMine(); }

    const char* typeName() const override { return "DroneController"; }

protected:
    // One drive step: the speed decays towards decayCap when the drone is idle, and on the
    // ground grows by the stick (or fully, driving ahead) at that acceleration up to top.
    void DriveStep(float decayCap, float acceleration, float top, bool ahead);
    // Moves the character controller by the frame's drive and fall.
    void ApplyDrive();
    // Turns lastFrameDirection onto the ground plane under the drone.
    void ProjectDirectionOnGround();
    bool warnedStream_ = false;

private:
    engine::Routine DroneSelect(bool ignoreFade);
    engine::Routine DroneDeselect(bool ignoreFade);
    void SetTransformState(ModifyTransformState state);
    bool loadListening_ = false;
    bool inputListening_ = false;
    engine::Vector3 cachedDirection_{};
};

// The drone's synchronised values and its remote call "Remove" in a drone class's entry.
template <class T>
void RegisterDroneValues(Replicated<T>& replicated) {
    RegisterNetworkedControllerValues<T, DroneStateData>(replicated);
    replicated.RemoteMethod("Remove", &T::Remove);
}

void RegisterDroneControllerTypes();

}  // namespace quelmark::player
