#pragma once
// Contextual pop-ups on phones: the things that offer an action (pick up, grapple, fortify,
// defuse, revive, an operator gadget) carry a popup trigger saying, per player side and kind of
// controllable, which popup type they offer. The local operator's PopupController finds them by
// short rays from the camera a few frames apart (through the frame-delay service); trigger
// volumes report themselves when the operator's collider enters, stays in or leaves them. The
// controller filters by side, controllable kind, the trigger's own display test and the popup
// types the held item disables, and raises ShowPopUpOnTriggerCondition for the game mode.
// OperatorPopup is every operator's revive trigger and runs the revive on the reviver's side.
//
// Main thread only; the rays are cast only on the Mobile platform type.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/services/fortify_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/physics.hpp"
#include "hud/input/input_components.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_entity.hpp"

namespace quelmark {
class IController;
class IGrabbable;
namespace match {
class ShowPopUpOnTriggerCondition;
}

namespace touch {

// The base trigger: found by the popup ray only.
class ShowPopupOnTrigger : public quelmark::ShowPopupOnTrigger {
public:
    ShowPopupOnTrigger();
    ~ShowPopupOnTrigger() override;
    bool debug = false;
    // The offered popup per side and controllable kind (authored).
    std::map<PlayerSide, std::map<StreamObjectType, PopupType>> validPopups;
    // The pickable object among the ancestors; looked up when validated and on wake.
    IGrabbable* grabbable = nullptr;
    // The colliders on this object exist for the popups only: authored switched off, they are
    // switched on when the trigger wakes on the Mobile platform type (elsewhere nothing looks
    // for popups, and the match's physics stays as it is without them).
    bool collidersOnPhonesOnly = false;

    // True for every type but Pickup; Pickup asks the grabbable (true without one).
    virtual bool CanDisplay(IController* controller, PopupType popupType);
    // validPopups; with debug set, first logs "{type} in {object}" per entry.
    virtual const std::map<PlayerSide, std::map<StreamObjectType, PopupType>>& RetrievePopups();
    IGrabbable* GetGrabbable() const { return grabbable; }

    // Looks the grabbable up among the ancestors while none is set.
    void OnValidate();
    void Awake() override;
    const char* typeName() const override { return "ShowPopupOnTrigger"; }
};

class PopupController;

// A trigger volume: a collider tagged "PlayerController" of the local operator shows the
// trigger on entering and hides it on leaving.
class ShowPopupOnColliderTrigger : public ShowPopupOnTrigger {
public:
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    const char* typeName() const override { return "ShowPopupOnColliderTrigger"; }

protected:
    // The local operator's controller behind the collider, or none.
    static PopupController* LocalController(engine::Collider* other);
};

// The same, shown again in every physics step while the collider stays inside.
class ShowPopupOnColliderStayTrigger : public ShowPopupOnColliderTrigger {
public:
    void OnTriggerStay(engine::Collider* other) override;
    const char* typeName() const override { return "ShowPopupOnColliderStayTrigger"; }
};

// Every operator's revive trigger: offered on knocked-out teammates; the revive button held
// for reviveTime revives the stored target while it is still knocked out.
class OperatorPopup : public ShowPopupOnTrigger, public IInputListener {
public:
    static constexpr const char* kReviveStartedRpc = "ReviveStarted";
    static constexpr const char* kReviveCanceledRpc = "ReviveCanceled";
    static constexpr const char* kHoldName = "OnRevivalCompleted";

    engine::Ref<player::PlayerEntity> playerEntity;
    float reviveTime = 5;
    InputAction* revivalComplete = nullptr;
    engine::Ref<player::PlayerEntity> cachedPlayerToRevive;

    bool CanDisplay(IController* controller, PopupType popupType) override;
    // The operator's input component: its revive button's press, cancel and hold.
    void SubscribeToInputs(InputControlComponent* input) override;
    void UnSubscribeFromInputs(InputControlComponent* input) override;
    void SetPlayerToRevive(player::PlayerEntity* target) { cachedPlayerToRevive = engine::Ref<player::PlayerEntity>(target); }
    void OnReviveStarted();
    void OnReviveCanceled();
    void RevivalComplete();
    // Remote-call targets: freeze / unfreeze this operator when the id is its player's.
    void ReviveStarted(std::string playerId);
    void ReviveCanceled(std::string playerId);

    void Awake() override;
    const char* typeName() const override { return "OperatorPopup"; }

private:
    std::string TargetId() const;
    // Freezes or unfreezes this operator when the id is its player's; true when it did.
    bool Freeze(const std::string& playerId, bool frozen);
    player::PlayerEntity* Entity();
    void Send(const char* method);
};

class PopupController : public quelmark::PopupController {
public:
    PopupController();
    ~PopupController() override;

    uint32_t buttonPopupLayermask = engine::Physics::DefaultRaycastLayers;
    uint32_t blockerLayers = 0;
    float checkPopupDistance = 1.5f;
    engine::Ref<NetworkView> view;
    std::unique_ptr<match::ShowPopUpOnTriggerCondition> showPopUpOnTriggerCondition;
    engine::Ref<player::PlayerEntity> playerEntity;
    int raycastsShot = 0;
    std::unique_ptr<HideAllButtonsEvent> hideAllButtons;
    // Triggers shown, in the order first shown, with the collider they were last seen through
    // (none when not seen since the last reset).
    std::vector<std::pair<engine::Ref<quelmark::ShowPopupOnTrigger>, engine::Ref<engine::Collider>>> tempPopups;

    // Evaluates one trigger and raises the condition events.
    virtual void ShowPopup(quelmark::ShowPopupOnTrigger* tempPopup, bool enable);
    void ProcessNewRaycast();
    void ContinueRaycast(engine::RaycastHit hit);
    void OutOfScopeReset();
    // Unless fortifying, hides every popup button; then forgets every shown trigger.
    void ForcePopupUpdate() override;

    // Finds the view and the operator on the same object while unset.
    void OnValidate();
    void Awake() override;
    void OnEnable() override;
    const char* typeName() const override { return "PopupController"; }

protected:
    // The scan's view of the world (physics queries by default).
    virtual bool CastPopupRay(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit);
    virtual bool ViewBlocked(engine::Vector3 from, engine::Vector3 to);
    // The operator's camera, or none.
    virtual engine::Transform* CameraTransform() const;
    // The operator is the local player's current controllable.
    virtual bool CurrentAndMine() const;

private:
    // Runs ProcessNewRaycast that many frame passes later, unless this controller is gone or
    // has restarted its scan by then.
    void Later(int frames);
    void LaterContinue(const engine::RaycastHit& hit);
    // The remembered entry of the trigger, or none.
    std::pair<engine::Ref<quelmark::ShowPopupOnTrigger>, engine::Ref<engine::Collider>>* Remembered(quelmark::ShowPopupOnTrigger* t);
    void Forget(quelmark::ShowPopupOnTrigger* t);
    bool Fortifying() const;
    // Bumped by every enable and ForcePopupUpdate-free restart: stale scheduled steps stop.
    uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    uint64_t serial_ = 0;  // this controller's name to steps put off (never reused)
};

// The trigger kinds and the controller in the type registry (with the revive calls).
void RegisterPopupTypes();

}  // namespace touch
}  // namespace quelmark
