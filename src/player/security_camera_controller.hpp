#pragma once
// A fixed security camera of the map as a controllable view. Cameras are objects of the match
// server; a player takes one over by claiming it, turns it within fixed limits (the vertical
// angle on the active camera, the sideways angle on `cameraParent`) and zooms it. Defenders and
// players without a side may select cameras, attackers may not. The claimer's client streams
// the two angles; a teammate or spectator watching the same camera follows them.
//
// A destroyed camera ("isDestroyed", synchronised) shows its model again, raises CCTVDestroyed,
// switches the HUD's camera button off when no intact camera is left and moves a local user on
// to the next camera, else an operator, else the scene camera. The destruction's steps run at
// most once per destruction: writing "isDestroyed" runs the change hook again on a client whose
// view accepts the write, and that re-entry returns at once.
//
// Stream: xRotation then zRotation, each a float32 (8 bytes).

#include <memory>
#include <vector>

#include "core/entity.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "net/protocol/sync_value_serializable.hpp"
#include "net/replication/networked_collider.hpp"
#include "player/networked_controller.hpp"

namespace quelmark {
class AnimationEventAudioProxy;
}

namespace quelmark::player {

// The camera's synchronised state record: empty on the wire.
class SecurityCamStateData : public SyncValueSerializable, public IControllerStateData {
public:
    bool requiresPlayerUpdate_ = false;
    bool requiresPlayerUpdate() const override { return requiresPlayerUpdate_; }
    void SetRequiresPlayerUpdate(bool value) { requiresPlayerUpdate_ = value; }
    void UpdateValue(const SyncValueSerializable* /*value*/) override {}
    void Serialize(MessageWriter& /*w*/) const override {}
    void Deserialize(MessageReader& /*r*/) override {}
};

inline constexpr size_t kSecurityCameraStreamBytes = 8;

class SecurityCameraController : public ClaimableNetworkedController<CCTVInputsComponent, SecurityCamStateData>,
                                 public ICamController,
                                 public IExplosiveHitable,
                                 public IPoolable,
                                 public ISecurityCamera {
public:
    static constexpr const char* kControllerTypeName = "SecurityCameraController";
    static constexpr float kMinFieldOfView = 40;
    static constexpr float kMaxFieldOfView = 90;
    static constexpr float kZoomStep = 5;
    static constexpr float kDefaultSensitivity = 5;

    // ---- fields
    // Synchronised ("isDestroyed", hook SecurityCamStateChanged, written with the view's permission).
    bool isDestroyed = false;
    bool isObstacleForExplosives = true;
    bool m_isUsed = false;
    // The camera's sounds "IdleAmbient", "Move" and "Zoom".
    engine::Ref<AnimationEventAudioProxy> audioProxy;
    // Runs while the camera is looked through.
    GlobalFmodSnapshot camSnapshot;
    engine::Ref<Entity> cachedEntity;
    std::shared_ptr<quelmark::CCTVDestroyed> cctvDestroyed = std::make_shared<quelmark::CCTVDestroyed>();
    // Turns the camera sideways about its local Z axis.
    engine::Ref<engine::Transform> cameraParent;
    // The model as seen from outside: hidden while the local player looks through the camera.
    engine::Ref<engine::GameObject> cameraObject;
    float mouseSensitivity = kDefaultSensitivity;
    bool addToPoolAfterRound = false;
    // Limits of the vertical (X) and sideways (Z) angles, degrees (authored per camera).
    float maxClampX = 30;
    float minClampX = -30;
    float maxClampZ = 60;
    float minClampZ = -60;
    // Raised with (CCTV, false) when the last intact camera is gone.
    std::shared_ptr<UpdateButton> hideButton = std::make_shared<UpdateButton>();
    float xRotation = 0;
    float zRotation = 0;
    engine::RoutineHandle updateRoutine;
    float lastFrameX = 0;
    float lastFrameZ = 0;

    // ---- controllable
    bool isSelectable() const override;
    engine::Routine Select(bool ignoreFade) override;
    engine::Routine Deselect(bool ignoreFade) override;
    void ToggleComponents(bool enable) override;
    void Awake() override;
    void OnDestroy() override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void PreClaim() override;
    void PreUnclaim() override;
    void DisposeObject() override;
    engine::Routine OnPlayerSpectateInitialize() override;
    void OnPlayerSpectateDeInitalize() override {}
    // The scan key, then the camera's own buttons: "SwitchCCTVToOperator" to the operator,
    // "LeftArrow" / "RightArrow" to the previous / next camera.
    void ListenToInputs(CCTVInputsComponent* in) override;
    void UnlistenFromInputs(CCTVInputsComponent* in) override;

    // ---- IExplosiveHitable: an explosion reports no camera, but a camera blocks it.
    engine::Vector3 fixedPosition() const override;
    Guid objectID() const override;
    bool isAnObstacle() const override { return isObstacleForExplosives; }
    ExplosiveHitableResult GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable, float radius,
                                       std::vector<NetworkedCollider*>& hitables) override;

    // ---- IPoolable
    Entity* entity() override { return cachedEntity.get(); }
    bool isUsed() const override { return m_isUsed; }
    // A change to false tells the registry first (unregisterController), then stores.
    void SetIsUsed(bool value) override;
    bool setObjectInactiveAfterRoundEnds() const override { return addToPoolAfterRound; }
    bool reuseEvenWhenActive() const override { return true; }

    // ---- ISecurityCamera
    bool IsDestroyed() const override { return isDestroyed; }

    // ---- the switch operations (bound to the camera's buttons) and its sounds (bound to its
    // selected and unselected events)
    void SwitchToOperator();
    void SwitchToDrone();
    void SwitchToSecurityCamUp();
    void SwitchToSecurityCamDown();
    void OnSwitch();
    void OnSwitchOff();

    // The destruction: model shown, "isDestroyed" asked for while false, the event, the HUD
    // button when no intact camera is left, and the local user moved on. Re-entry while it
    // runs, or after it ran in this life, returns at once.
    void CCTVDestroyed();
    // Change hook of "isDestroyed".
    void SecurityCamStateChanged(bool oldValue, bool newValue);

    // The look (listener of UpdateDeltaValueOnMovementController while claimed here).
    void SyncWithInput();
    // Turns by the look delta (scaled by the sensitivity and the frame time) within the limits.
    void SetRotation(float mouseX, float mouseZ);
    void HandleRotation();
    // The watcher's side: moves toward the streamed angles.
    void HandleRotationOverNetwork();
    // Reads the saved "CCTVSENSITIVITY" (5 when missing, empty, "{}" or unreadable).
    void LoadFromSave();

    // Whether the destruction's steps ran in this life.
    bool destructionHandled() const { return destructionHandled_; }

    const char* typeName() const override { return "SecurityCameraController"; }

private:
    engine::Routine CameraSelect(bool ignoreFade);
    engine::Routine CameraDeselect(bool ignoreFade);
    engine::Routine SecurityCameraUpdate();
    void StepZoom();
    void PlayMoveSound();
    void StopUpdateRoutine();
    void AddLookListener();
    void RemoveLookListener();
    void AddLoadListener();
    void RemoveLoadListener();
    bool destructionHandled_ = false;
};

// Declares the camera and its record to the type registry and the record catalogue.
void RegisterSecurityCameraTypes();

}  // namespace quelmark::player
