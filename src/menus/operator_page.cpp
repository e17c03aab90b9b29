/*
 * Builds one portrait tile per in-production operator of the chosen side, shows the selected
 * operator's details, and sends its purchase or ticket redemption to the backend. Control runs
 * from Initialize to SwitchOperatorSides, which rebuilds the tiles and picks one, and on to
 * DisplayOperatorInfo, which fills the panel. A confirmed purchase or redemption goes through
 * RunRequest and RefreshRoutine back into SwitchOperatorSides, so the panel shows reloaded data.
 * Two drag components, independent of the page, turn a displayed weapon or the entity last spawned
 * in the page container. Reflection and registration of the types come last.
 */
#include "menus/operator_page.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/record_fields.hpp"
#include "core/date_time.hpp"
#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using backend::ItemDatabaseManager;
using backend::NetworkAPIManager;
using backend::OperatorType;
using frontend::PageContainer;

namespace {

// Ticks are 100 ns long, so a minute is 60 * 10,000,000 of them.
constexpr int64_t kTicksPerMinute = 600000000LL;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;

// This helper and the ones below do nothing when the reference is empty or its object is gone, so
// the page runs with some of its UI fields unassigned.
void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* x = t.get()) x->text = text;
}
void ClearButton(const engine::Ref<engine::Button>& b) {
    if (engine::Button* x = b.get()) x->onClick.RemoveAllListeners();
}
// Adds to the listeners already on the button; callers run ClearButton first when the new action
// must replace the old one.
void OnClick(const engine::Ref<engine::Button>& b, std::function<void()> action) {
    if (engine::Button* x = b.get()) x->onClick.AddListener(engine::Delegate<>(std::move(action)));
}
void SetInteractable(const engine::Ref<engine::Button>& b, bool value) {
    if (engine::Button* x = b.get()) x->SetInteractable(value);
}
IdentityPtr ShowcaseOf(const backend::OperatorObject& op) { return op.showcaseID.get(); }

}  // namespace

// Converts the system clock to DateTime ticks: time since the Unix epoch in ticks, plus the tick
// count of that epoch. The result can be subtracted directly from another DateTime tick value such
// as redeemedUntil.
int64_t UtcNowTicks() {
    const auto now = std::chrono::time_point_cast<DateTime::Ticks>(std::chrono::system_clock::now());
    return now.time_since_epoch().count() + DateTime::kUnixEpochTicks;
}

// Splits the tick span into whole hours and leftover whole minutes; seconds are dropped. A span of
// 90 minutes is 54,000,000,000 ticks: hours = 1, minutes = 90 % 60 = 30, giving "1h 30m". With 59
// seconds left it reads "0h 0m".
std::string TrialTimeRemainingText(int64_t endTicks, int64_t nowTicks) {
    const int64_t span = endTicks - nowTicks;
    const int64_t hours = span / kTicksPerHour;  // truncated toward zero
    const int64_t minutes = (span / kTicksPerMinute) % 60;
    return "Time remaining: " + std::to_string(hours) + "h " + std::to_string(minutes) + "m";
}

// ---------------------------------------------------------------- the page

void OperatorPageModule::Awake() {
    PageModule::Awake();
    // An identity set beforehand wins over the authored asset. SwitchOperatorSides spawns tiles
    // from this identity, so it has to be in place before Initialize runs.
    if (!operatorDisplayIdentityType && !operatorDisplayIdentityAsset.empty())
        operatorDisplayIdentityType = LoadAuthoredIdentity(operatorDisplayIdentityAsset, "OperatorPageModule", "operatorDisplayIdentityType");
}

// Starts on the attacker side unless the page cache holds editor data, in which case that record's
// side is used and its operator is selected again. The listeners added here are taken off in
// Clear, so the two must stay paired.
void OperatorPageModule::Initialize() {
    PageModule::Initialize();
    cachedTicket.reset();
    currentType = OperatorType::attacker;
    if (PageContainer::GetRegisteredCachedData(kEditorDataKey)) {
        currentOperatorEditorData = PageContainer::GetRegisteredCachedData<OperatorEditorData>(kEditorDataKey);
        currentType = static_cast<OperatorType>(currentOperatorEditorData->operatorType);
    }
    // Selects its first operator by calling DisplayOperatorInfo directly, so it does not depend on
    // the ViewOperatorEvent listener added further down.
    SwitchOperatorSides(currentType);
    ClearButton(switchOperatorSideButton);
    OnClick(switchOperatorSideButton, [this] { ToggleSide(); });
    // The edit button's own page link opens the editor; the page hands it the operator.
    if (engine::Button* edit = editOperatorButton.get())
        edit->onClick.AddListener(engine::Delegate<>::Bind<&OperatorPageModule::EditOperator>(this));
    ViewOperatorEvent::AddGlobalListener(engine::Delegate<Guid>::Bind<&OperatorPageModule::DisplayOperatorInfo>(this));
}

void OperatorPageModule::ToggleSide() {
    SwitchOperatorSides(currentType == OperatorType::attacker ? OperatorType::defender : OperatorType::attacker);
}

// Undoes what Initialize attached and starts a reload of the game data without waiting for it or
// asking for a result.
void OperatorPageModule::Clear() {
    ItemDatabaseManager::InititalizeGameData(nullptr, nullptr);
    ClearButton(switchOperatorSideButton);
    // Removes just the page's own handler. RemoveAllListeners would also drop the page link that
    // shares this button and opens the editor.
    if (engine::Button* edit = editOperatorButton.get())
        edit->onClick.RemoveListener(engine::Delegate<>::Bind<&OperatorPageModule::EditOperator>(this));
    // The delegate must be built from the same method and object as in Initialize to match the one
    // that was added.
    ViewOperatorEvent::RemoveGlobalListener(engine::Delegate<Guid>::Bind<&OperatorPageModule::DisplayOperatorInfo>(this));
    PageContainer::ClearAllUISpawnerOffsets();
}

void OperatorPageModule::OnDisable() {
    PageModule::OnDisable();
    PageContainer::ClearAllUISpawnerOffsets();
    // The remembered operator is meant for rebuilds while the page is open; once it is cleared, a
    // later visit selects by editor data or takes the first tile.
    lastCachedOperatorId.clear();
}

// Linear search by tile id. Returns null for an unknown id and also for a known one whose display
// has since been destroyed.
OperatorDisplay* OperatorPageModule::FindDisplay(const Guid& id) const {
    for (const auto& [key, display] : cachedOperatorDisplayList)
        if (key == id) return display.get();
    return nullptr;
}

// Null when no tile is selected or the selected one has been destroyed; the edit, redeem and
// purchase paths all stop in that case.
std::shared_ptr<backend::OperatorObject> OperatorPageModule::CurrentOperator() const {
    OperatorDisplay* d = currentOperatorDisplay.get();
    return d ? d->operatorObject : nullptr;
}

// Rebuilds the whole tile row for one side and selects a tile. It also serves as the refresh after
// a request, called then with the unchanged side.
void OperatorPageModule::SwitchOperatorSides(OperatorType operatorType) {
    // While the page container is still spawning an object the call is dropped entirely, so
    // currentType keeps matching the tiles on screen.
    if (PageContainer::IsSpawningObject()) return;
    currentType = operatorType;
    PageContainer::ClearAllUISpawnerOffsets();
    const bool defender = operatorType == OperatorType::defender;
    SetText(switchSideText, Localization::QuickFetch(defender ? 7 : 8));
    if (engine::Image* i = switchSideImage.get()) i->sprite = LoadIconSprite(defender ? defenderSprite : attackerSprite);
    if (engine::Image* i = switchSideButtonImage.get()) i->color = defender ? defenderColor : attackerColor;

    // Listeners come off while the displays can still be reached through the list, which is
    // emptied next.
    for (auto& [id, display] : cachedOperatorDisplayList)
        if (OperatorDisplay* d = display.get()) ClearButton(d->operatorButton);
    cachedOperatorDisplayList.clear();
    if (engine::RectTransform* frame = operatorDisplayFrameParent.get()) {
        // The children are gathered first because DestroyImmediate shortens the child list at
        // once, and indexing into it while destroying would skip entries.
        std::vector<engine::GameObject*> children;
        for (size_t i = 0; i < frame->transform().childCount(); ++i) children.push_back(&frame->transform().GetChild(i)->gameObject());
        for (engine::GameObject* child : children) engine::DestroyImmediate(child);
    }
    // The old selection and ticket belong to tiles that no longer exist. If the new side turns out
    // empty, both stay unset and the action handlers find no operator to work on.
    currentOperatorDisplay = nullptr;
    cachedTicket.reset();

    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    // Without a database there is no list, and the row is simply left empty.
    std::optional<std::vector<std::shared_ptr<backend::OperatorObject>>> operators =
        db ? db->GetOperatorOfType(operatorType) : std::nullopt;
    OperatorDisplay* chosen = nullptr;
    engine::Transform* frame = operatorDisplayFrameParent ? &operatorDisplayFrameParent->transform() : nullptr;
    if (operators) {
        for (const auto& op : *operators) {
            // Operators lacking server data or not in production get no tile.
            if (!op || !op->operatorServerData || !op->operatorServerData->inProduction) continue;
            Entity* spawned = PoolingManager::GetFromPool(operatorDisplayIdentityType, true, false, std::nullopt, true, frame);
            OperatorDisplay* display = spawned ? spawned->GetComponent<OperatorDisplay>() : nullptr;
            if (!display) {
                engine::Debug::LogError("(OperatorPageModule) No operator portrait could be made for " + op->itemName());
                continue;
            }
            // Parenting with false keeps the local transform, so position, rotation and scale are
            // reset explicitly; a pooled tile could otherwise carry over values from earlier use.
            display->transform().SetParent(frame, false);
            display->transform().SetLocalPosition({});
            display->transform().SetLocalRotation(engine::Quaternion::identity());
            display->transform().SetLocalScale({1, 1, 1});
            display->SetOperator(op);
            display->SetSelected(false);
            // The id names this tile, not the operator, and is new on every rebuild. An id kept
            // from an earlier row is therefore not found by FindDisplay, and DisplayOperatorInfo
            // ignores it.
            display->displayID = Guid::NewGuid();
            cachedOperatorDisplayList.emplace_back(display->displayID, engine::Ref<OperatorDisplay>(display));
            // A tile is preferred if its operator was last sent to the editor or was remembered by
            // a purchase or redemption. If several tiles match, the last in list order wins.
            const bool edited = currentOperatorEditorData && currentOperatorEditorData->operatorID == op->itemId();
            const bool remembered = !lastCachedOperatorId.empty() && lastCachedOperatorId == op->itemId();
            if (edited || remembered) chosen = display;
        }
    }
    // With no preferred operator on this side the first tile is taken, for example after toggling
    // away from the side of the edited operator.
    if (!chosen && !cachedOperatorDisplayList.empty()) chosen = cachedOperatorDisplayList.front().second.get();
    if (!chosen) return;
    // Set before the call, so DisplayOperatorInfo sees the same tile as previous and new: it takes
    // down that operator's showcase offset, creates it afresh and deselects nothing.
    currentOperatorDisplay = chosen;
    DisplayOperatorInfo(chosen->displayID);
}

// Fills the detail panel for one tile and makes that tile the current one. Unknown ids and calls
// made during a spawn change nothing.
void OperatorPageModule::DisplayOperatorInfo(Guid displayID) {
    if (PageContainer::IsSpawningObject()) return;
    OperatorDisplay* display = FindDisplay(displayID);
    if (!display || !display->operatorObject) return;
    // The countdown loops without end by itself, so it must be stopped here; otherwise the
    // previous operator's countdown would keep writing to the same text.
    StopRoutine(cachedUpdateTimeLastsRoutine);
    cachedUpdateTimeLastsRoutine = {};
    const backend::OperatorObject& op = *display->operatorObject;
    // Missing server data is replaced by a default record, so the code below can read prices and
    // flags without further checks.
    const backend::OperatorInvData data = op.operatorServerData.value_or(backend::OperatorInvData{});

    SetText(operatorNameText, op.itemName());
    SetText(operatorDescriptionText, op.operatorDescription());
    SetText(operatorAbilityText, op.abilityDescription);
    if (engine::Image* i = operatorAbilityImage.get()) i->sprite = LoadIconSprite(op.abilityIcon);
    Show(operatorLockParent, false);
    display->SetSelected(true);
    Show(purchaseOperatorParent, !data.isUnlocked);
    Show(editOperatorParent, true);

    // The buttons are shared by all tiles and get new handlers on each display. Without clearing,
    // one click would also run the handlers added for operators viewed before.
    ClearButton(buyOperatorStormCreditButton);
    ClearButton(buyOperatorStormGoldButton);
    ClearButton(redeemOperatorByTicketButton);
    // Cleared before the lookup so that a ticket found for the previous operator cannot be offered
    // for this one.
    cachedTicket.reset();
    if (backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase()) {
        std::optional<backend::InventoryItemData> ticket;
        if (db->TryGetAvailableTicketForOperator(op.itemId(), ticket)) cachedTicket = ticket;
    }
    // The missing ticket is tested first, so an operator that is already redeemed still shows
    // kNoTicketsText when the player has no ticket for it. Only the last branch, with a ticket and
    // no running redemption, attaches a click handler.
    if (!cachedTicket) {
        SetInteractable(redeemOperatorByTicketButton, false);
        SetText(redeemOperatorByTicketText, kNoTicketsText);
    } else if (data.isRedeemed) {
        SetInteractable(redeemOperatorByTicketButton, false);
        SetText(redeemOperatorByTicketText, kAlreadyRedeemedText);
    } else {
        SetInteractable(redeemOperatorByTicketButton, true);
        SetText(redeemOperatorByTicketText, kRedeemText);
        OnClick(redeemOperatorByTicketButton, [this] { ConfirmRedeemingTicket(); });
    }
    Show(timeOperatorLastsParent, data.isRedeemed);
    if (data.isRedeemed) cachedUpdateTimeLastsRoutine = StartRoutine(UpdateTimeLasts(data.redeemedUntil));

    SetText(buyOperatorStormCreditText, ItemDatabaseManager::CurrencyFormatImage(int64_t{data.creditPrice}, false));
    SetText(buyOperatorStormGoldText, ItemDatabaseManager::CurrencyFormatImage(int64_t{data.goldPrice}, true));
    OnClick(buyOperatorStormCreditButton, [this, displayID] { PurchaseOperator(displayID, "SC"); });
    OnClick(buyOperatorStormGoldButton, [this, displayID] { PurchaseOperator(displayID, "SG"); });

    // currentOperatorDisplay still points at the old tile here. Moving its assignment above this
    // step would take down the new operator's showcase offset and leave the old one standing.
    if (std::shared_ptr<backend::OperatorObject> previous = CurrentOperator())
        PageContainer::DisableUISpawnerOffset(ShowcaseOf(*previous));
    PageContainer::CreateUISpawnerOffset(ShowcaseOf(op), op.GetUISpawnerOffset("Default"), nullptr, true);

    OperatorDisplay* previousDisplay = currentOperatorDisplay.get();
    if (previousDisplay && previousDisplay != display) previousDisplay->SetSelected(false);
    currentOperatorDisplay = display;
    display->SetSelected(true);
    // Keeps the developer controls in step, so previous and next continue from the tile the player
    // picked.
    for (size_t i = 0; i < cachedOperatorDisplayList.size(); ++i)
        if (cachedOperatorDisplayList[i].first == displayID) debugOperatorIndex = static_cast<int32_t>(i);
}

// Writes the text before the first wait, so the time appears at once. The wait uses real time and
// keeps its pace when the game's time scale changes. DisplayOperatorInfo ends the loop by stopping
// the routine.
engine::Routine OperatorPageModule::UpdateTimeLasts(int64_t redeemedUntil) {
    for (;;) {
        SetText(timeOperatorLastsText, TrialTimeRemainingText(redeemedUntil, UtcNowTicks()));
        co_await engine::WaitSecondsRealtime{kTimeRefreshSeconds};
    }
}

// Hands the current operator to the editor through the page cache. Initialize reads the same key,
// which brings the player back to this side and operator on return.
void OperatorPageModule::EditOperator() {
    std::shared_ptr<backend::OperatorObject> op = CurrentOperator();
    if (!op) return;
    OperatorEditorData data;
    data.operatorID = op->operatorServerData ? op->operatorServerData->operatorID : op->itemId();
    for (size_t i = 0; i < cachedOperatorDisplayList.size(); ++i)
        if (cachedOperatorDisplayList[i].second.get() == currentOperatorDisplay.get()) data.operatorIndex = static_cast<int32_t>(i);
    data.operatorType = static_cast<int32_t>(currentType);
    // The page's own copy is updated too, because SwitchOperatorSides compares against it and not
    // against the cache.
    currentOperatorEditorData = data;
    PageContainer::RegisterCachedData(kEditorDataKey, data);
    PageContainer::ClearAllUISpawnerOffsets();
}

// Sends one backend call with a waiting window and queues a data refresh behind it. The success
// callbacks passed in merely log; what the player sees change comes from the refresh.
void OperatorPageModule::RunRequest(const char* function, backend::FunctionParameter parameter, const char* waitingText,
                                    std::function<void()> onSuccess, std::function<void(const std::string&)> onError) {
    backend::ExecutePlayfabRequest<backend::EmptyResponse> request;
    request.FunctionName = function;
    request.Parameter = std::move(parameter);
    request.SuccessCallback = [onSuccess = std::move(onSuccess)](const backend::EmptyResponse&) { onSuccess(); };
    request.ErrorCallback = std::move(onError);
    request.ShowWindow = true;
    request.LoadingText = waitingText;
    // The request can outlive the page, so the routine holds a checked reference instead of this
    // and yields an empty routine when the page is gone.
    engine::Ref<OperatorPageModule> self(this);
    request.RoutinesAfterRequest.push_back([self]() -> engine::Routine {
        if (OperatorPageModule* page = self.get()) return page->RefreshRoutine();
        return engine::Routine{};
    });
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(std::move(request));
}

// Reloads the game data, waits for the answer and rebuilds the current side.
engine::Routine OperatorPageModule::RefreshRoutine() {
    // Shared with both callbacks, so the flag stays valid even if one of them fires after this
    // routine has been dropped. Failure sets it as well, so a failed load ends the wait too.
    auto done = std::make_shared<bool>(false);
    ItemDatabaseManager::InititalizeGameData([done] { *done = true; }, [done](const std::string&) { *done = true; });
    // With no database present there is nothing to wait for, and the loop below is skipped.
    if (!ItemDatabaseManager::GetDatabase()) *done = true;
    engine::Ref<OperatorPageModule> self(this);
    while (!*done) co_await engine::NextFrame{};
    // The page may have been destroyed during the wait, so it is looked up again rather than
    // reached through this.
    if (OperatorPageModule* page = self.get()) page->SwitchOperatorSides(page->currentType);
}

// Asks for confirmation and then redeems the cached ticket for the current operator. Needs both;
// without either it returns before opening a window.
void OperatorPageModule::ConfirmRedeemingTicket() {
    std::shared_ptr<backend::OperatorObject> op = CurrentOperator();
    if (!op || !cachedTicket) return;
    // Remembered so that the rebuild after the request selects this operator again instead of
    // falling back to the first tile.
    lastCachedOperatorId = op->itemId();
    auto* window = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(true, true);
    if (!window) return;
    // Copied before the window opens, so the ticket and operator named in the question are the
    // ones sent, even if the selection changes before the player confirms.
    const backend::RedeemTicketRequest request{cachedTicket->itemId, op->itemId()};
    window->SetDescription("Are you sure you want to to redeem a " + cachedTicket->itemName + " for " + op->itemName() +
                           " for 24 hours?");
    engine::Ref<OperatorPageModule> self(this);
    window->SetOnConfirm([self, request] {
        OperatorPageModule* page = self.get();
        if (!page) return;
        page->RunRequest(
            "RedeemTicket", request, "Redeeming Ticket...", [] { engine::Debug::Log("Redeemed Ticket for operator"); },
            [](const std::string& error) { engine::Debug::LogError(error); });
    });
    window->Show(false);
}

// Works on the current operator and ignores the id passed in. "SG" quotes the gold price and "SC"
// the credit price; another code would leave the price in the question empty.
void OperatorPageModule::PurchaseOperator(Guid /*operatorDisplayID*/, const std::string& currency) {
    std::shared_ptr<backend::OperatorObject> op = CurrentOperator();
    if (!op) return;
    lastCachedOperatorId = op->itemId();
    const backend::OperatorInvData data = op->operatorServerData.value_or(backend::OperatorInvData{});
    std::string price;
    if (currency == "SG") price = ItemDatabaseManager::CurrencyFormatImage(int64_t{data.goldPrice}, true);
    else if (currency == "SC") price = ItemDatabaseManager::CurrencyFormatImage(int64_t{data.creditPrice}, false);
    auto* window = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(true, true);
    if (!window) return;
    window->SetDescription("Are you sure you want to buy " + op->itemName() + " for " + price +
                           ", so you can use the operator unlimited times?");
    // Built ahead of the confirmation for the same reason as the ticket request: the operator and
    // currency sent are those the player was asked about.
    const PurchaseOperatorRequest request{op->itemId(), currency};
    engine::Ref<OperatorPageModule> self(this);
    window->SetOnConfirm([self, request] {
        OperatorPageModule* page = self.get();
        if (!page) return;
        page->RunRequest(
            "PurchaseOperator", request, "Purchasing Operator...", [] { engine::Debug::Log("Purchased Operator"); },
            [](const std::string& error) { NetworkAPIManager::OnErrorDefault(error); });
    });
    window->Show(false);
}

// ---------------------------------------------------------------- developer controls

namespace {
// Guard for the developer controls: logs an error naming the operation and returns false outside
// play mode.
bool InPlayMode(const char* operation) {
    if (engine::Application::isPlaying()) return true;
    engine::Debug::LogError(std::string("(OperatorPageModule - ") + operation + ") Must be in play mode.");
    return false;
}
}  // namespace

// Lists the tiles in the order of the frame's children; the cached list is the fallback when no
// frame is assigned.
std::vector<OperatorDisplay*> OperatorPageModule::DebugList() const {
    std::vector<OperatorDisplay*> list;
    if (engine::RectTransform* frame = operatorDisplayFrameParent.get()) {
        for (size_t i = 0; i < frame->transform().childCount(); ++i)
            if (auto* d = frame->transform().GetChild(i)->gameObject().GetComponent<OperatorDisplay>()) list.push_back(d);
        return list;
    }
    for (const auto& [id, d] : cachedOperatorDisplayList)
        if (d) list.push_back(d.get());
    return list;
}

// Selects a tile through viewOperatorEvent, the route by which the page's listener receives a
// selection, rather than by calling the page's method.
void OperatorPageModule::DebugRaise(const char* operation, int index) {
    std::vector<OperatorDisplay*> list = DebugList();
    if (list.empty()) {
        engine::Debug::LogError(std::string("(OperatorPageModule - ") + operation + ") No operators found.");
        return;
    }
    // The list is known to be non-empty here, which clamp needs because its upper bound would
    // otherwise be -1. With 4 tiles, index 9 becomes 3.
    debugOperatorIndex = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (PageContainer::IsSpawningObject()) return;
    viewOperatorEvent.Invoke(list[static_cast<size_t>(debugOperatorIndex)]->displayID);
}

void OperatorPageModule::DebugSelectOperator() {
    if (InPlayMode("DebugSelectOperator")) DebugRaise("DebugSelectOperator", debugOperatorIndex);
}

void OperatorPageModule::DebugPreviousOperator() {
    // Checked before the index is computed, so a press during a spawn does not move the index
    // without showing a tile.
    if (!InPlayMode("DebugPreviousOperator") || PageContainer::IsSpawningObject()) return;
    const int n = static_cast<int>(DebugList().size());
    // Adding n keeps the dividend from going negative at the first tile: with 4 tiles and index 0,
    // (0 - 1 + 4) % 4 = 3, the last one. The zero case avoids a division by zero and lets
    // DebugRaise report the empty list.
    DebugRaise("DebugPreviousOperator", n == 0 ? 0 : (debugOperatorIndex - 1 + n) % n);
}

void OperatorPageModule::DebugNextOperator() {
    if (!InPlayMode("DebugNextOperator") || PageContainer::IsSpawningObject()) return;
    const int n = static_cast<int>(DebugList().size());
    // Wraps from the last tile to the first: with 4 tiles and index 3, (3 + 1) % 4 = 0.
    DebugRaise("DebugNextOperator", n == 0 ? 0 : (debugOperatorIndex + 1) % n);
}

// Raises the event for the tile already selected, which runs DisplayOperatorInfo in full and
// recreates the showcase offset.
void OperatorPageModule::DebugReplayCurrentOperator() {
    if (!InPlayMode("DebugReplayCurrentOperator")) return;
    OperatorDisplay* d = currentOperatorDisplay.get();
    if (!d) {
        engine::Debug::LogError("(OperatorPageModule - DebugReplayCurrentOperator) Current operator is null.");
        return;
    }
    if (!PageContainer::IsSpawningObject()) viewOperatorEvent.Invoke(d->displayID);
}

void OperatorPageModule::DebugToggleOperatorSide() {
    if (InPlayMode("DebugToggleOperatorSide")) ToggleSide();
}

int OperatorPageModule::DebugOperatorCount() const { return static_cast<int>(DebugList().size()); }

std::string OperatorPageModule::DebugCurrentOperator() const {
    std::shared_ptr<backend::OperatorObject> op = CurrentOperator();
    return op ? op->itemName() : "<none>";
}

// The number in front of each name is the position in DebugList, the same index that
// debugOperatorIndex uses.
std::vector<std::string> OperatorPageModule::DebugOperatorOptions() const {
    std::vector<std::string> out;
    std::vector<OperatorDisplay*> list = DebugList();
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(std::to_string(i) + " - " + (list[i]->operatorObject ? list[i]->operatorObject->itemName() : "<null>"));
    return out;
}

// ---------------------------------------------------------------- drag rotation

void WeaponRotationComp::Start() {
    // The pose at start is the one Idle later eases back to.
    originRotation = transform().localRotation();
    targetRotation = originRotation;
    auto control = std::make_unique<InputControlMouseDelta>(kInputName, true);
    // The input manager gets a raw pointer while this component keeps ownership, so OnDestroy must
    // remove the control there before freeing it.
    if (ControllerInputManager* input = GlobalInputManager::input()) input->CreateCustomInput(control.get());
    mouseDelta = std::move(control);
}

void WeaponRotationComp::OnDestroy() {
    if (mouseDelta)
        if (ControllerInputManager* input = GlobalInputManager::input()) input->RemoveCustomInput(mouseDelta.get());
    mouseDelta.reset();
}

// Turns the object while the pointer is held on a collider tagged kInputName. A press that hits
// some other collider neither rotates nor idles, while a press that hits nothing, or has no
// camera, falls through to Idle.
void WeaponRotationComp::Update() {
    if (isDisabled) return;
    if (mouseDelta && mouseDelta->isPressed()) {
        engine::Camera* cam = menuCamera.get();
        const engine::Vector2 p = mouseDelta->pointerPosition();
        engine::RaycastHit hit;
        const engine::Ray ray = cam ? cam->ScreenPointToRay({p.x, p.y, 0}) : engine::Ray{};
        if (cam && engine::Physics::Raycast(ray.origin, ray.direction, hit)) {
            if (hit.collider && hit.collider->gameObject().CompareTag(kInputName)) {
                Rotate(mouseDelta->ReadDelta());
                // Restarts the delay, so the return to the starting pose begins kReturnDelay
                // seconds after the last drag frame.
                tickTimer = 0;
            }
            return;
        }
    }
    Idle(engine::Time::deltaTime());
}

// Turns about the y axis by the horizontal delta alone, limited to maxMagnitude per call with the
// direction kept. With speedDrag 2, maxMagnitude 5 and delta.x 10, the drag of 20 is cut to 5 and
// the local y angle drops by 5 degrees.
void WeaponRotationComp::Rotate(engine::Vector2 delta) {
    engine::Vector3 drag{0, delta.x * speedDrag, 0};
    if (drag.magnitude() > maxMagnitude) drag = drag.normalized() * maxMagnitude;
    transform().SetLocalEulerAngles(transform().localEulerAngles() - drag);
    targetRotation = transform().localRotation();
}

void WeaponRotationComp::Idle(float deltaTime) {
    if (tickTimer < kReturnDelay) {
        tickTimer += deltaTime;
        return;
    }
    // Each frame covers a fraction of the remaining turn, so the motion slows as it nears the
    // start pose. With speedReturnRot 5 and a 0.02 s frame the fraction is 0.1; the clamp stops a
    // long frame from overshooting.
    targetRotation = engine::Quaternion::Lerp(transform().localRotation(), originRotation,
                                              std::clamp(speedReturnRot * deltaTime, 0.0f, 1.0f));
    transform().SetLocalRotation(targetRotation);
}

// Follows spawns in the page container and registers a drag control. OnDisable reverses both, so
// repeated enabling does not pile up listeners or controls.
void TempTouchRotate::OnEnable() {
    if (PageContainer* c = PageContainer::instance(); c && c->entitySpawnedInPageContainer)
        c->entitySpawnedInPageContainer->AddListener(engine::Delegate<Entity*>::Bind<&TempTouchRotate::OnEntitySpawned>(this));
    auto control = std::make_unique<InputControlMouseDelta>(kInputName, true);
    if (ControllerInputManager* input = GlobalInputManager::input()) input->CreateCustomInput(control.get());
    mouseDelta = std::move(control);
}

void TempTouchRotate::OnDisable() {
    // The container may already be gone when this component is disabled, for instance during
    // shutdown, so its existence is checked before it is used.
    if (PageContainer::hasInstance())
        if (PageContainer* c = PageContainer::instance(); c->entitySpawnedInPageContainer)
            c->entitySpawnedInPageContainer->RemoveListener(
                engine::Delegate<Entity*>::Bind<&TempTouchRotate::OnEntitySpawned>(this));
    if (mouseDelta)
        if (ControllerInputManager* input = GlobalInputManager::input()) input->RemoveCustomInput(mouseDelta.get());
    mouseDelta.reset();
    // A press still held when the component is disabled must not keep turning the entity after it
    // is enabled again.
    isPressing = false;
}

void TempTouchRotate::OnEntitySpawned(Entity* entity) { currentEntity = entity; }
void TempTouchRotate::OnPointerDown(engine::PointerEventData&) { isPressing = true; }
void TempTouchRotate::OnPointerUp(engine::PointerEventData&) { isPressing = false; }

void TempTouchRotate::FixedUpdate() {
    if (!isPressing || !currentEntity || !mouseDelta) return;
    Turn(mouseDelta->ReadDelta());
}

// Rotates the entity's parent if it has one, otherwise the entity itself, about world axes so the
// drag direction stays the same however the object is turned. With dragSpeed 0.5 and delta (3, 2)
// the turn is 1 about x and -1.5 about y.
void TempTouchRotate::Turn(engine::Vector2 delta) {
    Entity* e = currentEntity.get();
    if (!e) return;
    engine::Transform* target = e->transform().parent() ? e->transform().parent() : &e->transform();
    target->Rotate(engine::Vector3{dragSpeed * delta.y, -dragSpeed * delta.x, 0}, /*relativeToSelf=*/false);
    engine::Debug::Log("touchY: " + std::to_string(delta.y) + " ,  touchX: " + std::to_string(delta.x));
}

}  // namespace quelmark::menus

// ---------------------------------------------------------------- registration

using QmOperatorEditorData = quelmark::menus::OperatorEditorData;
// The alias above supplies a name without namespace qualifiers, which the macro turns into the
// QmReflect_ function called during registration.
QM_REFLECT(QmOperatorEditorData) {
    using T = QmOperatorEditorData;
    engine::reflect::Type<T>("OperatorEditorData") QM_FIELD(T, operatorID) QM_FIELD(T, operatorIndex) QM_FIELD(T, operatorType);
}
using QmTOGGLEPERSPECTIVE = quelmark::menus::TOGGLEPERSPECTIVE;
QM_REFLECT(QmTOGGLEPERSPECTIVE) {
    using T = QmTOGGLEPERSPECTIVE;
    engine::reflect::Type<T>("TOGGLEPERSPECTIVE") QM_FIELD(T, state);
}
using QmPurchaseOperatorRequest = quelmark::menus::PurchaseOperatorRequest;
QM_REFLECT(QmPurchaseOperatorRequest) {
    using T = QmPurchaseOperatorRequest;
    engine::reflect::Type<T>("PurchaseOperatorRequest") QM_FIELD(T, operatorId) QM_FIELD(T, currencyCode);
}
using QmOperatorPageModule = quelmark::menus::OperatorPageModule;
QM_REFLECT(QmOperatorPageModule) {
    using T = QmOperatorPageModule;
    // The authored key "operatorDisplayIdentityType" is read into operatorDisplayIdentityAsset,
    // not into the member of that name; Awake then loads the identity from it. Renaming a listed
    // field changes the key that authored data must use.
    engine::reflect::Type<T>("OperatorPageModule")
        .Base<quelmark::frontend::PageModule>()
        QM_FIELD(T, operatorNameText) QM_FIELD(T, operatorDescriptionText) QM_FIELD(T, operatorAbilityText)
        QM_FIELD(T, operatorAbilityImage) QM_FIELD(T, operatorLockParent) QM_FIELD(T, purchaseOperatorParent)
        QM_FIELD(T, editOperatorParent) QM_FIELD(T, buyOperatorStormCreditText) QM_FIELD(T, buyOperatorStormGoldText)
        QM_FIELD(T, redeemOperatorByTicketText) QM_FIELD(T, buyOperatorStormCreditButton)
        QM_FIELD(T, buyOperatorStormGoldButton) QM_FIELD(T, redeemOperatorByTicketButton)
        QM_FIELD(T, timeOperatorLastsParent) QM_FIELD(T, timeOperatorLastsText) QM_FIELD(T, editOperatorButton)
        .Field("operatorDisplayIdentityType", &T::operatorDisplayIdentityAsset)
        QM_FIELD(T, operatorDisplayFrameParent) QM_FIELD(T, switchOperatorSideButton) QM_FIELD(T, switchSideText)
        QM_FIELD(T, switchSideImage) QM_FIELD(T, switchSideButtonImage) QM_FIELD(T, attackerSprite)
        QM_FIELD(T, defenderSprite) QM_FIELD(T, attackerColor) QM_FIELD(T, defenderColor);
}
using QmWeaponRotationComp = quelmark::menus::WeaponRotationComp;
QM_REFLECT(QmWeaponRotationComp) {
    using T = QmWeaponRotationComp;
    engine::reflect::Type<T>("WeaponRotationComp")
        .Base<engine::Component>() QM_FIELD(T, isDisabled) QM_FIELD(T, menuCamera) QM_FIELD(T, maxMagnitude)
        QM_FIELD(T, speedDrag) QM_FIELD(T, speedReturnRot);
}
using QmTempTouchRotate = quelmark::menus::TempTouchRotate;
QM_REFLECT(QmTempTouchRotate) {
    using T = QmTempTouchRotate;
    engine::reflect::Type<T>("TempTouchRotate").Base<engine::Component>() QM_FIELD(T, dragSpeed);
}

namespace quelmark::menus {
// Kept apart from the page types so these two records can be registered without the page;
// RegisterOperatorPageTypes includes them.
void RegisterLoadoutRecords() {
    QmReflect_QmOperatorEditorData();
    QmReflect_QmTOGGLEPERSPECTIVE();
}
void RegisterOperatorPageTypes() {
    RegisterLoadoutRecords();
    QmReflect_QmPurchaseOperatorRequest();
    QmReflect_QmOperatorPageModule();
    QmReflect_QmWeaponRotationComp();
    QmReflect_QmTempTouchRotate();
}
}  // namespace quelmark::menus
