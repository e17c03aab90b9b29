#pragma once
// The operator page: the operators of one side as portraits, the chosen one's texts beside its
// 3D showcase, whether the player owns it, holds it on a trial (the remaining time, refreshed
// every 15 s of real time) or can buy it with either currency or try it with a ticket, and the
// hand-over to the loadout editor (the operator's record under "LoadoutEditorData" in the
// page-data cache). Purchases and trials are the backend's decisions: the page sends them
// through the cloud-function runner, whose refresh reloads the catalogue and rebuilds the side
// with the remembered operator selected, also after a failure. Also here: the two drag-to-rotate
// components of the menu's 3D previews.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "engine/camera.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "hud/input/input_control.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_records.hpp"
#include "net/wire/records.hpp"

namespace quelmark::menus {

struct PurchaseOperatorRequest {
    std::string operatorId;
    std::string currencyCode;  // "SC" or "SG"
};

// "Time remaining: {0}h {1}m" for the span from now to the end (both in UTC ticks): the whole
// hours truncated toward zero and the minutes component (negative once the end has passed).
std::string TrialTimeRemainingText(int64_t endTicks, int64_t nowTicks);
// The current UTC time in ticks (100 ns since 1 January of year 1).
int64_t UtcNowTicks();

class OperatorPageModule : public frontend::PageModule {
public:
    static constexpr const char* kEditorDataKey = "LoadoutEditorData";
    static constexpr const char* kNoTicketsText = "<sprite=\"TicketSprite\" index=0> No Tickets available";
    static constexpr const char* kAlreadyRedeemedText = "<sprite=\"TicketSprite\" index=0> Already redeemed";
    static constexpr const char* kRedeemText = "<sprite=\"TicketSprite\" index=0> Redeem";
    static constexpr float kTimeRefreshSeconds = 15;

    engine::Ref<engine::Text> operatorNameText, operatorDescriptionText, operatorAbilityText;
    engine::Ref<engine::Image> operatorAbilityImage;
    engine::Ref<engine::GameObject> operatorLockParent, purchaseOperatorParent, editOperatorParent;
    engine::Ref<engine::Text> buyOperatorStormCreditText, buyOperatorStormGoldText, redeemOperatorByTicketText;
    engine::Ref<engine::Button> buyOperatorStormCreditButton, buyOperatorStormGoldButton, redeemOperatorByTicketButton;
    engine::Ref<engine::GameObject> timeOperatorLastsParent;
    engine::Ref<engine::Text> timeOperatorLastsText;
    engine::Ref<engine::Button> editOperatorButton;
    IdentityPtr operatorDisplayIdentityType;
    engine::AssetReference operatorDisplayIdentityAsset;
    engine::Ref<engine::RectTransform> operatorDisplayFrameParent;
    engine::Ref<engine::Button> switchOperatorSideButton;
    engine::Ref<engine::Text> switchSideText;
    engine::Ref<engine::Image> switchSideImage, switchSideButtonImage;
    engine::AssetReference attackerSprite, defenderSprite;
    engine::Color attackerColor{1, 0.5f, 0, 1};
    engine::Color defenderColor{0, 0.5f, 1, 1};

    // Run time.
    std::optional<backend::InventoryItemData> cachedTicket;
    engine::RoutineHandle cachedUpdateTimeLastsRoutine;
    std::string lastCachedOperatorId;
    // Portraits by display id, in insertion order.
    std::vector<std::pair<Guid, engine::Ref<OperatorDisplay>>> cachedOperatorDisplayList;
    std::optional<OperatorEditorData> currentOperatorEditorData;
    engine::Ref<OperatorDisplay> currentOperatorDisplay;
    backend::OperatorType currentType = backend::OperatorType::attacker;
    ViewOperatorEvent viewOperatorEvent;
    int32_t debugOperatorIndex = 0;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void OnDisable() override;

    void SwitchOperatorSides(backend::OperatorType operatorType);
    void ToggleSide();
    void DisplayOperatorInfo(Guid displayID);
    void EditOperator();
    void ConfirmRedeemingTicket();
    void PurchaseOperator(Guid operatorDisplayID, const std::string& currency);
    // The shown operator, or none.
    std::shared_ptr<backend::OperatorObject> CurrentOperator() const;

    // Developer controls (inspector buttons in play mode).
    void DebugSelectOperator();
    void DebugPreviousOperator();
    void DebugNextOperator();
    void DebugReplayCurrentOperator();
    void DebugToggleOperatorSide();
    int DebugOperatorCount() const;
    std::string DebugCurrentOperator() const;
    // "{index} - {name}" per listed portrait ("<null>" without an operator).
    std::vector<std::string> DebugOperatorOptions() const;

    const char* typeName() const override { return "OperatorPageModule"; }

private:
    OperatorDisplay* FindDisplay(const Guid& id) const;
    void RunRequest(const char* function, backend::FunctionParameter parameter, const char* waitingText,
                    std::function<void()> onSuccess, std::function<void(const std::string&)> onError);
    engine::Routine RefreshRoutine();
    engine::Routine UpdateTimeLasts(int64_t redeemedUntil);
    std::vector<OperatorDisplay*> DebugList() const;
    void DebugRaise(const char* operation, int index);
};

// Turns a weapon preview by dragging on its "WeaponRotation" collider (yaw only, at most
// maxMagnitude degrees a frame); 4 s after the last drag it eases back to where it started.
class WeaponRotationComp : public engine::Component {
public:
    static constexpr const char* kInputName = "WeaponRotation";
    static constexpr float kReturnDelay = 4;
    bool isDisabled = false;
    engine::Ref<engine::Camera> menuCamera;
    float maxMagnitude = 2;
    float speedDrag = 5;
    float speedReturnRot = 2;
    engine::Quaternion originRotation = engine::Quaternion::identity();
    engine::Quaternion targetRotation = engine::Quaternion::identity();
    float tickTimer = 0;
    std::unique_ptr<InputControlMouseDelta> mouseDelta;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // One drag step by the pointer delta.
    void Rotate(engine::Vector2 delta);
    // A frame without a drag: the wait, then the ease back.
    void Idle(float deltaTime);
    const char* typeName() const override { return "WeaponRotationComp"; }
};

// Turns the page's newest 3D preview while the pointer is pressed on this widget.
class TempTouchRotate : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    static constexpr const char* kInputName = "TempWeaponRotation";
    float dragSpeed = 1;
    engine::Ref<Entity> currentEntity;
    std::unique_ptr<InputControlMouseDelta> mouseDelta;
    bool isPressing = false;

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnEntitySpawned(Entity* entity);
    // One step: the entity's parent turns by (dragSpeed * delta.y, -dragSpeed * delta.x, 0).
    void Turn(engine::Vector2 delta);
    const char* typeName() const override { return "TempTouchRotate"; }
};

void RegisterOperatorPageTypes();

}  // namespace quelmark::menus
