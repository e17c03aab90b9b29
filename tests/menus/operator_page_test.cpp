// The operator page against a backend that answers from a table: the side lists, the trial
// button's texts, the remaining time, buying (the bought operator selected with its buy group
// hidden after the refresh; a refused purchase still refreshes), redeeming a ticket, the
// hand-over to the loadout editor and back, and the two drag-to-rotate components.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "backend/offline_network_api.hpp"
#include "core/date_time.hpp"
#include "core/services/localization_services.hpp"
#include "menus/item_displays.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "menus/operator_page.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;
using menus_test::Refused;

// Times in this test count in units of which 10000000 make a second, the same unit that writes 59
// seconds as 59 * 10000000LL further down. An hour comes to 36000000000, which no longer fits 32
// bits, so the constants are int64_t.
constexpr int64_t kMinute = 600000000LL;
constexpr int64_t kHour = 60 * kMinute;

// Gives a test a built but not yet initialized operator page over four operators. The names,
// abilities and showcases sit in the client database; ownership, prices, trials and tickets come
// from the table's GetPlayerInventory reply. Tests call Open() first, then act through the page's
// buttons and read its fields back.
class OperatorPageTest : public menus_test::MenuPagesTest {
protected:
    // The order matters: the base SetUp comes first because `db`, `api` and `container` are used
    // below, trialEnd is set before SetInventory writes it into the reply, and the reply is in the
    // table before LoadPlayerData and the page need it.
    void SetUp() override {
        MenuPagesTest::SetUp();
        RegisterItemDisplayTypes();
        RegisterOperatorPageTypes();
        // This is the client half of an operator. The texts are derived from the id, so "Name
        // OP11" on the page proves that OP11's own record was used.
        for (const char* id : {"OP10", "OP11", "OP20", "OP21"}) {
            auto op = std::make_shared<backend::OperatorObject>();
            op->SetItemId(id);
            op->SetItemName(std::string("Name ") + id);
            op->name = id;
            op->abilityDescription = std::string("Ability ") + id;
            // A showcase identity per operator lets a test ask whether one particular preview is
            // placed, by that operator's showcaseID.
            op->showcaseID.Set(LoadAuthoredIdentity(engine::AssetReference{std::string("identities/operators/Showcase_") + id},
                                                    "OperatorPageTest", "showcase"));
            db->operatorClientDatabase.push_back(op);
        }
        // The extra half minute is slack for the clock: 5h 30m 30s reads "5h 30m" until 30 seconds
        // have passed, while exactly 5h 30m would drop to "5h 29m" almost at once.
        trialEnd = UtcNowTicks() + 5 * kHour + 30 * kMinute + kMinute / 2;
        SetInventory(false);
        LoadPlayerData();
        BuildPage();
    }
    // OP10 owned, OP11 locked (a ticket for it), OP20 on a trial (ticket), OP21 locked on an
    // ended trial; OP11 bought when `op11Owned`.
    void SetInventory(bool op11Owned) {
        // Spliced into the reply without quotes, so it arrives as a JSON boolean and not as a
        // string.
        const std::string op11 = op11Owned ? "true" : "false";
        // This replaces the stored reply and nothing else: the page keeps what it has until the
        // inventory is read again. OP20 gets the fixed trialEnd, while OP21's end is worked out
        // from the clock on each call, 2h 10m 30s in the past.
        api->replies["GetPlayerInventory"] = Ok(R"({"operators":[
            {"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1,"creditPrice":100,"goldPrice":10},
            {"operatorID":"OP11","inProduction":true,"isUnlocked":)" + op11 + R"(,"operatorType":1,"creditPrice":2500,"goldPrice":250},
            {"operatorID":"OP20","inProduction":true,"isUnlocked":false,"operatorType":2,"isRedeemed":true,"redeemedUntil":)" +
                                                    std::to_string(trialEnd) + R"(},
            {"operatorID":"OP21","inProduction":true,"isUnlocked":false,"operatorType":2,"isRedeemed":true,"redeemedUntil":)" +
                                                    std::to_string(UtcNowTicks() - 2 * kHour - 10 * kMinute - kMinute / 2) + R"(}],
            "inventory":[{"itemId":"TK01","itemName":"Trial Ticket","amount":1}],
            "tickets":[{"itemId":"TK01","availableOperators":["OP11","OP20","OP21"]}]})");
    }
    // The page belongs to its game object, so `page` is a plain pointer. A test that destroys the
    // object has to call this again before using `page`.
    void BuildPage() { page = menus_test::BuildOperatorPage(&container->spawnPageTransform->transform()); }
    void Open() {
        page->Initialize();
        Settle();
    }
    // Long enough for a showcase spawn.
    void Settle() { RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); }); Frames(2); }
    // Ids come in the order of the cached list, with a star on a marked portrait. One comparison
    // thus checks which operators are listed, their order and the selection: after a tap on OP11
    // it gives OP10, OP11*, and a mark left behind on OP10 would show as OP10*.
    std::vector<std::string> Portraits() const {
        std::vector<std::string> out;
        for (const auto& [id, d] : page->cachedOperatorDisplayList)
            out.push_back(d->operatorObject->itemId() + (d->selected->activeSelf() ? "*" : ""));
        return out;
    }
    // Goes through the portrait's own button, matching by item id because the list is keyed by a
    // guid. An id that isn't listed presses nothing, so the checks after a tap have to show that
    // it took effect. The loop runs on after the press and relies on the list staying the same
    // meanwhile.
    void Tap(const std::string& id) {
        for (const auto& [guid, d] : page->cachedOperatorDisplayList)
            if (d->operatorObject->itemId() == id) d->operatorButton->Press();
        Settle();
    }
    std::string Shown() const { return page->operatorNameText->text; }
    bool BuyGroupShown() const { return page->purchaseOperatorParent->activeSelf(); }
    std::shared_ptr<backend::OperatorObject> Operator(const std::string& id) const { return db->GetOperatorFromID(id); }

    OperatorPageModule* page = nullptr;
    // Kept in the fixture so that a second SetInventory, as in the purchase test, leaves OP20's
    // trial end unchanged.
    int64_t trialEnd = 0;
};

TEST_F(OperatorPageTest, TheSidesListTheirOperatorsWithTheSideButtonsWordsAndTheFirstOneShown) {
    Open();
    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP10*", "OP11"}));
    EXPECT_EQ(Shown(), "Name OP10");
    EXPECT_EQ(page->operatorAbilityText->text, "Ability OP10");
    // The button's word depends on the side listed: entry 8 on the opening side, entry 7 once the
    // defenders are shown.
    EXPECT_EQ(page->switchSideText->text, Localization::QuickFetch(8));
    EXPECT_FALSE(BuyGroupShown()) << "an owned operator hides the buy group";
    EXPECT_TRUE(page->editOperatorParent->activeSelf());
    EXPECT_FALSE(page->operatorLockParent->activeSelf());
    // Finding the preview here gives the last check of the test its meaning: OP10's showcase was
    // placed and then went away with the change of side.
    ASSERT_NE(frontend::PageContainer::GetUISpawnedEntity(Operator("OP10")->showcaseID.get()), nullptr)
        << "the operator's showcase is placed";

    page->switchOperatorSideButton->Press();
    Settle();
    EXPECT_EQ(page->currentType, backend::OperatorType::defender);
    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP20*", "OP21"}));
    EXPECT_EQ(page->switchSideText->text, Localization::QuickFetch(7));
    EXPECT_EQ(page->switchSideButtonImage->color, page->defenderColor);
    // Counts the children of the frame itself, not the cached list, so portraits dropped from the
    // list but left in the scene would make this 4 instead of 2.
    EXPECT_EQ(page->operatorDisplayFrameParent->transform().childCount(), 2) << "the other side's portraits are gone";
    EXPECT_EQ(frontend::PageContainer::GetEntityFromSpawnerOffset(Operator("OP10")->showcaseID.get()), nullptr);
}

TEST_F(OperatorPageTest, TheTrialButtonsTextFollowsTheOperatorShown) {
    Open();
    // TK01 names OP11 among its operators, so this is the case with a usable ticket.
    Tap("OP11");
    EXPECT_EQ(Shown(), "Name OP11");
    EXPECT_TRUE(BuyGroupShown());
    EXPECT_EQ(page->redeemOperatorByTicketText->text, OperatorPageModule::kRedeemText);
    EXPECT_TRUE(page->redeemOperatorByTicketButton->interactable());
    // The numbers are OP11's creditPrice and goldPrice from the inventory reply, written behind a
    // sprite tag for the currency.
    EXPECT_EQ(page->buyOperatorStormCreditText->text, "<sprite=\"StormCreditSprite\" index=0> 2500");
    EXPECT_EQ(page->buyOperatorStormGoldText->text, "<sprite=\"StormGoldSprite\" index=0> 250");
    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP10", "OP11*"}));

    Tap("OP10");
    EXPECT_EQ(page->redeemOperatorByTicketText->text, OperatorPageModule::kNoTicketsText)
        << "an operator without a ticket after one with a ticket";
    EXPECT_FALSE(page->redeemOperatorByTicketButton->interactable());
    // The text could be right while OP11's ticket was still held, so the empty optional is checked
    // as well.
    EXPECT_FALSE(page->cachedTicket.has_value());

    // No tap is needed: changing sides selects the first portrait, OP20. TK01 covers OP20 too, so
    // this shows that a running trial takes precedence over a matching ticket.
    page->SwitchOperatorSides(backend::OperatorType::defender);
    Settle();
    EXPECT_EQ(page->redeemOperatorByTicketText->text, OperatorPageModule::kAlreadyRedeemedText);
    EXPECT_FALSE(page->redeemOperatorByTicketButton->interactable());
}

TEST_F(OperatorPageTest, ASecondTrialOperatorReplacesTheFirstOnesRemainingTimeWhichGoesNegativeOnceEnded) {
    Open();
    page->SwitchOperatorSides(backend::OperatorType::defender);
    Settle();
    ASSERT_EQ(Shown(), "Name OP20");
    EXPECT_TRUE(page->timeOperatorLastsParent->activeSelf());
    EXPECT_EQ(page->timeOperatorLastsText->text, "Time remaining: 5h 30m");
    // OP21 ended 2h 10m 30s ago. Hours and minutes are cut toward zero and carry a sign of their
    // own, which gives -2h and -10m rather than -3h and 50m.
    Tap("OP21");
    EXPECT_EQ(page->timeOperatorLastsText->text, "Time remaining: -2h -10m");
    // The 2400 frames have to pass in less than 30 seconds of UTC time, since OP21's end moving
    // from 2h 10m 30s to 2h 11m back would turn -10m into -11m. A refresh still tied to OP20 would
    // bring back "5h 30m".
    Frames(40 * 60);  // 40 s: two more refreshes of the second operator's time only
    EXPECT_EQ(page->timeOperatorLastsText->text, "Time remaining: -2h -10m");

    // The end comes first and the present second. Hours aren't folded into days, and the 59
    // seconds are dropped, not rounded up to 101h.
    EXPECT_EQ(TrialTimeRemainingText(100 * kHour + 59 * kMinute + 59 * 10000000LL, 0), "Time remaining: 100h 59m");
    // Half an hour past the end leaves zero whole hours, which has no sign, so the minus stands on
    // the minutes alone.
    EXPECT_EQ(TrialTimeRemainingText(0, 30 * kMinute), "Time remaining: 0h -30m");
}

TEST_F(OperatorPageTest, AfterBuyingTheBoughtOperatorIsSelectedWithTheBuyGroupHidden) {
    Open();
    Tap("OP11");
    // The handler plays the server's part: the purchase call itself swaps the inventory reply, so
    // the refresh that follows reads OP11 as unlocked. Without it the refresh would read the
    // locked state again and the buy group would stay.
    api->handlers["PurchaseOperator"] = [this](const menus_test::TableBackend::Call&) { SetInventory(true); };
    api->replies["PurchaseOperator"] = Ok("{}");
    page->buyOperatorStormGoldButton->Press();
    ConfirmationWindowEntity* confirm = Confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->description->text,
              "Are you sure you want to buy Name OP11 for <sprite=\"StormGoldSprite\" index=0> 250, so you can use the "
              "operator unlimited times?");
    // Capturing starts just before the confirmation, which keeps the output of opening the page
    // and tapping out of the check.
    testing_support::LogCapture log;
    confirm->Confirm();
    // Settle by itself isn't enough here: its condition already holds while no spawn has begun, so
    // a second of frames first lets the purchase and the rebuild get under way.
    Frames(60);
    Settle();
    // Stops the test if no request or a second one was sent; the next line indexes into the list.
    ASSERT_EQ(api->CallsOf("PurchaseOperator").size(), 1u);
    // The gold button sends SG as the currency and the credit button, in the refused case below,
    // sends SC.
    EXPECT_EQ(api->CallsOf("PurchaseOperator")[0].parameter, R"({"operatorId":"OP11","currencyCode":"SG"})");
    // The waiting window has to be the very first popup call, ahead of whatever the purchase and
    // the refresh show.
    EXPECT_EQ(popups->calls().front(), "ShowWaitingWindow Purchasing Operator...");
    EXPECT_TRUE(log.Contains("Purchased Operator"));

    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP10", "OP11*"})) << "the bought operator is current after the rebuild";
    EXPECT_FALSE(BuyGroupShown());
    EXPECT_TRUE(ErrorWindows().empty());
}

TEST_F(OperatorPageTest, ARefusedPurchaseShowsTheBackendsErrorWindowAndTheRefreshStillRuns) {
    Open();
    Tap("OP11");
    // With no handler set, the inventory reply stays as it was and OP11 is still locked when the
    // refresh reads it.
    api->replies["PurchaseOperator"] = Refused("Not enough credits");
    // Loading the player data may already have read the inventory, so the count before the
    // purchase is the baseline and the check asks for more than that.
    const size_t inventoryReads = api->CallsOf("GetPlayerInventory").size();
    page->buyOperatorStormCreditButton->Press();
    ASSERT_NE(Confirmation(), nullptr);
    testing_support::LogCapture log;
    Confirmation()->Confirm();
    // Five seconds of frames, against one after a successful purchase, leave time for the failure
    // to be shown and for the refresh after it.
    Frames(60 * 5);
    Settle();
    EXPECT_EQ(api->CallsOf("PurchaseOperator")[0].parameter, R"({"operatorId":"OP11","currencyCode":"SC"})");
    // Compares the whole list, so a second error window raised by the refresh would fail the test
    // too.
    EXPECT_EQ(ErrorWindows(), (std::vector<std::string>{"(PurchaseOperator) Not enough credits"}));
    EXPECT_TRUE(log.ContainsSubstring("(NETWORK ERROR) (PurchaseOperator) Not enough credits"));
    EXPECT_GT(api->CallsOf("GetPlayerInventory").size(), inventoryReads) << "the refresh ran after the failure";
    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP10", "OP11*"})) << "the remembered operator is shown again";
    EXPECT_TRUE(BuyGroupShown()) << "nothing changed";
}

TEST_F(OperatorPageTest, RedeemingATicketSendsTheTicketAndTheOperator) {
    Open();
    Tap("OP11");
    // The button acts on the ticket found when OP11 was tapped; the ids of both turn up in the
    // request below.
    page->redeemOperatorByTicketButton->Press();
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->description->text,
              "Are you sure you want to to redeem a Trial Ticket for Name OP11 for 24 hours?");
    Confirmation()->Confirm();
    // This test sets no reply for RedeemTicket and leaves the inventory alone, so it covers the
    // request sent and the operator still being shown, not a trial that has started.
    Frames(30);
    Settle();
    ASSERT_EQ(api->CallsOf("RedeemTicket").size(), 1u);
    EXPECT_EQ(api->CallsOf("RedeemTicket")[0].parameter, R"({"ticketId":"TK01","operatorId":"OP11"})");
    EXPECT_EQ(popups->calls().front(), "ShowWaitingWindow Redeeming Ticket...");
    EXPECT_EQ(Shown(), "Name OP11");
}

TEST_F(OperatorPageTest, TheEditorGetsTheShownOperatorAndComingBackShowsTheEditedSideAndOperator) {
    Open();
    page->SwitchOperatorSides(backend::OperatorType::defender);
    Settle();
    // OP21 is second on the second side. A new page opens on the other side with the first
    // portrait selected, so losing either the side or the operator on the way would be noticed.
    Tap("OP21");
    page->EditOperator();
    // The untyped lookup returns an optional and shows whether a record exists at all; the typed
    // one below is called once that is certain.
    const auto stored = frontend::PageContainer::GetRegisteredCachedData(OperatorPageModule::kEditorDataKey);
    ASSERT_TRUE(stored.has_value());
    const auto record = frontend::PageContainer::GetRegisteredCachedData<OperatorEditorData>(OperatorPageModule::kEditorDataKey);
    EXPECT_EQ(record.operatorID, "OP21");
    EXPECT_EQ(record.operatorIndex, 1);
    EXPECT_EQ(record.operatorType, 2);
    EXPECT_EQ(frontend::PageContainer::GetEntityFromSpawnerOffset(Operator("OP21")->showcaseID.get()), nullptr)
        << "the previews are cleared";

    // The page comes back after the editor.
    engine::DestroyImmediate(&page->gameObject());
    BuildPage();
    Open();
    EXPECT_EQ(page->currentType, backend::OperatorType::defender);
    EXPECT_EQ(Portraits(), (std::vector<std::string>{"OP20", "OP21*"}));
    // The record outlives the page, as the return has just shown, so it is taken out to keep it
    // from steering a page built later.
    frontend::PageContainer::RemoveCachedData(OperatorPageModule::kEditorDataKey);
}

TEST_F(OperatorPageTest, TheDeveloperControlsStepThroughThePortraitsWithWrapAround) {
    Open();
    // With two portraits, previous from 0 gives -1, which wraps to 1; next from 1 gives 2, which
    // wraps to 0.
    page->debugOperatorIndex = 0;
    page->DebugPreviousOperator();
    Settle();
    EXPECT_EQ(Shown(), "Name OP11") << "previous from the first wraps to the last";
    EXPECT_EQ(page->DebugCurrentOperator(), "Name OP11");
    EXPECT_EQ(page->DebugOperatorCount(), 2);
    EXPECT_EQ(page->DebugOperatorOptions(), (std::vector<std::string>{"0 - Name OP10", "1 - Name OP11"}));
    page->DebugNextOperator();
    Settle();
    EXPECT_EQ(Shown(), "Name OP10");
}

// ---------------------------------------------------------------- drag rotation

using DragRotationTest = testing_support::EngineTest;

TEST_F(DragRotationTest, AWeaponPreviewTurnsByThePointersHorizontalDeltaAtMostTwoDegreesAndReturnsAfterFourSeconds) {
    engine::GameObject* go = engine::GameObject::Create("Preview");
    auto* r = go->AddComponent<WeaponRotationComp>();
    Frames(1);
    // Five degrees of yaw per unit of delta, turned against the pointer: 0.2 * 5 = 1, and 0 - 1
    // reads as 359.
    r->Rotate({0.2f, 50});  // 1 degree of yaw; the vertical motion is ignored
    EXPECT_NEAR(go->transform().localEulerAngles().y, 359, 1e-3);
    EXPECT_NEAR(go->transform().localEulerAngles().x, 0, 1e-3);
    // -10 * 5 asks for -50 and is held to -2; subtracting that from 359 gives 361, read as 1.
    r->Rotate({-10, 0});  // 50 degrees asked, 2 given
    EXPECT_NEAR(go->transform().localEulerAngles().y, 1, 1e-3);
    // Starts the wait from a known zero, so the step counts below are exact.
    r->tickTimer = 0;
    // 239 steps of 1/60 s make about 3.98 s, one step short of the four seconds.
    for (int i = 0; i < 239; ++i) r->Idle(1.0f / 60);
    EXPECT_NEAR(go->transform().localEulerAngles().y, 1, 1e-3) << "still waiting before 4 s";
    // Ten more seconds cover the rest of the wait and the turn back.
    for (int i = 0; i < 600; ++i) r->Idle(1.0f / 60);
    // Compares the angle between whole rotations, because a tiny remainder below zero would read
    // as nearly 360 in Euler angles.
    EXPECT_NEAR(engine::Quaternion::Angle(go->transform().localRotation(), r->originRotation), 0, 0.05f);
}

TEST_F(DragRotationTest, TheTouchRotationTurnsTheNewestPreviewsParentInWorldSpace) {
    engine::GameObject* holder = engine::GameObject::Create("Turntable");
    engine::GameObject* model = engine::GameObject::Create("Model");
    // The component turns the entity's parent, so the model needs a holder. Two objects also make
    // it possible to tell which of them was turned.
    model->transform().SetParent(&holder->transform(), false);
    auto* entity = model->AddComponent<Entity>();
    auto* touch = engine::GameObject::Create("DragArea")->AddComponent<TempTouchRotate>();
    touch->OnEntitySpawned(entity);
    touch->dragSpeed = 2;
    testing_support::LogCapture log;
    touch->Turn({3, 0});
    // 3 * 2 gives 6 degrees, turned against the drag: 360 - 6 = 354.
    EXPECT_NEAR(holder->transform().eulerAngles().y, 354, 1e-3);
    EXPECT_TRUE(log.ContainsSubstring("touchY: "));
    // The model's own local rotation is untouched; it turns in the world because its parent does.
    EXPECT_EQ(model->transform().localRotation(), engine::Quaternion::identity());
}

}  // namespace

namespace {

// Offline, the device's own backend has no purchase function: the purchase ends in the error
// window and the operator stays locked.
TEST_F(OperatorPageTest, OfflineAPurchaseEndsInTheErrorWindowAndChangesNothing) {
    Open();
    // The page is opened and OP11 selected while the table still answers, so what follows tests
    // the purchase alone and not the loading of the page offline.
    Tap("OP11");
    bool ready = false;
    // This replaces the table backend, so `api` isn't used from here on. The callback writes to a
    // local flag, which outlives the wait below.
    backend::NetworkAPIManager::instance()->Initialize<backend::OfflineNetworkAPI>([&ready] { ready = true; });
    RunUntilInRealTime([&ready] { return ready; });
    ASSERT_TRUE(ready);
    // Puts a marker into the recorded calls, so the loop below can leave out popups from before
    // the change of backend.
    popups->Mark("offline");
    page->buyOperatorStormGoldButton->Press();
    ASSERT_NE(Confirmation(), nullptr);
    Confirmation()->Confirm();
    Frames(60 * 5);
    Settle();
    std::vector<std::string> after;
    bool seen = false;
    for (const std::string& c : popups->calls()) {
        // rfind with position 0 tests for a prefix, and 16 is the length of "ShowErrorWindow "
        // with its space, so the window's message is what gets kept.
        if (c == "offline") seen = true;
        else if (seen && c.rfind("ShowErrorWindow ", 0) == 0) after.push_back(c.substr(16));
    }
    // The refresh runs before the purchase's own error window (its offline reads have theirs).
    EXPECT_NE(std::find(after.begin(), after.end(), "(PurchaseOperator) Couldnt parse FunctionResult"), after.end())
        << ::testing::PrintToString(after);
    // Looked up again after the refresh and not kept from before. A missing operator or one
    // without server data counts as not bought, and the order of the conditions keeps a null
    // pointer from being followed.
    std::shared_ptr<backend::OperatorObject> op11 = db->GetOperatorFromID("OP11");
    EXPECT_TRUE(!op11 || !op11->operatorServerData || !op11->operatorServerData->isUnlocked) << "nothing was bought";
}

}  // namespace
