/*
 * Drives the operator, loadout and waiting stages of the selection screen by direct calls and
 * checks the state they leave behind. Each test fills the catalogue or the match through fixture
 * helpers, builds a stage on a fresh object with its widgets wired and the shared screen handed
 * over, and then calls Initialize. The first two stages meet in screen->selectionResult: the
 * operator stage writes the chosen id there, while the loadout tests set the operator by hand
 * before opening their stage and read the locked-in weapons and items back from it. The waiting
 * tests leave that result alone and compare profile rows with the players that join and leave.
 */
#include <gtest/gtest.h>

#include "match/selection_fixture.hpp"
#include "net/protocol/game_server_tags.hpp"

using namespace selection_test;
using backend::TypeOfWeapon;

namespace {

// ---------------------------------------------------------------- operator stage

class OperatorStageTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        entryIdentity = Identity("operatorEntry");
        // The builder gives each pooled entry the look of one that is neither selected nor
        // claimed: only the unselected mark starts active. Six entries are enough here, since no
        // test offers more than three operators.
        Pool<OperatorEntry>(entryIdentity, 6, [](OperatorEntry& e) {
            e.selectOperatorButton = e.gameObject().AddComponent<engine::Button>();
            e.selectedImage = Child(e, "selected", false);
            e.unselectedImage = Child(e, "unselected", true);
            e.alreadyUsedIcon = Child(e, "claimed", false);
        });
        MoveListener::AddGlobalListener(moved);
    }
    void TearDown() override {
        // The delegate captures this fixture and the listener list is global, so it has to come
        // off before the fixture dies; left in place, a move raised by a later test would write
        // into a destroyed vector.
        MoveListener::RemoveGlobalListener(moved);
        SelectionTest::TearDown();
    }
    using MoveListener = OnMoveByIndexSelectionScreen;
    // Returns the stage unopened. Initialize already selects an operator, so whatever that
    // selection touches, such as the pips, has to be added between this call and Initialize.
    OperatorSelectionStage* Stage() {
        auto* go = engine::GameObject::Create("operatorStage");
        auto* stage = go->AddComponent<OperatorSelectionStage>();
        stage->operatorEntryIdentity = entryIdentity;
        stage->operatorParent = &go->transform();
        stage->operatorLockInButton = Child(*stage, "lockIn", true)->AddComponent<engine::Button>();
        stage->SetSelectionUIReference(screen);
        return stage;
    }
    // Gives the ids in the order of the cached entries, not in the order of the claim list, so
    // expected values must follow the entries.
    static std::vector<std::string> Claimed(const OperatorSelectionStage& s) {
        std::vector<std::string> ids;
        for (auto& e : s.cachedOperatorEntries)
            if (e->isClaimed()) ids.push_back(e->operatorReference->itemId());
        return ids;
    }
    // Changes the match's own settings, which a stage reads when it opens; ClaimTable instead
    // builds an update for a stage that is already open. The value is a std::any so that a test
    // can also store a type the stage does not accept.
    void SetClaimed(std::any value) { match->settings->matchCustomProperties.AddBoxed("claimedOperators", value); }
    NetworkHashtable ClaimTable(std::vector<std::string> ids) {
        NetworkHashtable t;
        t.Add("claimedOperators", std::move(ids));
        return t;
    }

    IdentityPtr entryIdentity;
    // Indices raised by the global move event since SetUp, in order. Empty means that no stage has
    // asked to move on.
    std::vector<int32_t> moves;
    engine::Delegate<int32_t> moved{[this](const int32_t& i) { moves.push_back(i); }};
};

// D drops out by side and N by the not-allowed list, which leaves A and B. A claimed operator is
// still offered: A keeps its place as entry 0 with its button disabled, and the selection goes to
// B.
TEST_F(OperatorStageTest, OffersTheSidesUsableAllowedOperatorsAndSelectsTheFirstUnclaimed) {
    ShowcasePool(1);
    Operator("A");
    Operator("B");
    Operator("D", {}, PlayerSide::Defender);  // the other side
    Operator("N");
    match->settings->notAllowedOperators = {"N"};
    SetClaimed(std::vector<std::string>{"A"});
    auto* stage = Stage();
    stage->Initialize();

    ASSERT_EQ(stage->cachedOperatorEntries.size(), 2u);
    EXPECT_EQ(Claimed(*stage), (std::vector<std::string>{"A"}));
    ASSERT_TRUE(stage->currentSelectedOperator);
    EXPECT_EQ(stage->currentSelectedOperator->operatorReference->itemId(), "B");
    EXPECT_EQ(screen->selectionResult->selectedOperator, "B");
    EXPECT_FALSE(stage->cachedOperatorEntries[0]->selectOperatorButton->interactable());
}

// Initialize selects A. The update then claims A and B together, so the search for a replacement
// passes over B as well and ends at C.
TEST_F(OperatorStageTest, ClaimedWhileSelectedMovesToTheFirstUnclaimedInCatalogueOrder) {
    ShowcasePool(1);
    Operator("A");
    Operator("B");
    Operator("C");
    auto* stage = Stage();
    stage->Initialize();
    auto* a = stage->cachedOperatorEntries[0].get();
    ASSERT_EQ(stage->currentSelectedOperator.get(), a);

    stage->OnMatchCustomSettingsUpdated(ClaimTable({"A", "B"}));
    EXPECT_TRUE(a->isClaimed());
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(a->unselectedImage->activeSelf());  // unselected when C was selected
    EXPECT_EQ(stage->currentSelectedOperator->operatorReference->itemId(), "C");
    EXPECT_EQ(screen->selectionResult->selectedOperator, "C");

    // Released again: unclaimed, the selection stays where it is.
    stage->OnMatchCustomSettingsUpdated(ClaimTable({}));
    // An update carries the whole claim list, so an empty one releases A and B. A is first in the
    // catalogue again, yet C stays selected: a release never triggers a new choice.
    EXPECT_TRUE(Claimed(*stage).empty());
    EXPECT_EQ(stage->currentSelectedOperator->operatorReference->itemId(), "C");
}

// Calls the entry directly, so no stage steps in to choose a replacement. Being claimed clears the
// selected flag and disables the button but leaves the marks alone; turning the unselected mark
// back on is the work of UnSelect. In the stage that call comes when another entry is selected.
TEST_F(OperatorStageTest, AnEntryClaimedWhileSelectedKeepsItsUnselectedMarkHiddenUntilUnSelect) {
    ShowcasePool(1);
    Operator("A");
    auto* stage = Stage();
    stage->Initialize();
    auto* a = stage->cachedOperatorEntries[0].get();
    a->OperatorGotClaimed();
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(a->unselectedImage->activeSelf());
    EXPECT_FALSE(a->selectOperatorButton->interactable());
    a->UnSelect();
    EXPECT_TRUE(a->unselectedImage->activeSelf());
    a->OperatorUnClaimed();
    EXPECT_FALSE(a->isClaimed());
    EXPECT_TRUE(a->selectOperatorButton->interactable());
}

// With no free operator left the stage drops its current one instead of keeping a claimed one.
// Pressing lock-in must then neither send a request nor raise a move, or the player would leave
// the stage without an operator.
TEST_F(OperatorStageTest, EveryOperatorClaimedSelectsNothingAndLockInDoesNothing) {
    ShowcasePool(1);
    Operator("A");
    Operator("B");
    auto* stage = Stage();
    stage->Initialize();
    stage->OnMatchCustomSettingsUpdated(ClaimTable({"A", "B"}));

    EXPECT_FALSE(stage->currentSelectedOperator);
    EXPECT_EQ(screen->selectionResult->selectedOperator, "");
    stage->operatorLockInButton->Press();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectOperator), 0);
    EXPECT_TRUE(moves.empty());
}

// Each read of a claim value that is not a list of strings logs one message naming the key and is
// otherwise ignored. No entry becomes claimed, and A is selected as if there were no claims.
TEST_F(OperatorStageTest, ClaimedOperatorsOfAnotherTypeGiveOneErrorAndChangeNothing) {
    ShowcasePool(1);
    Operator("A");
    Operator("B");
    SetClaimed(std::string("A"));  // not an array
    auto* stage = Stage();
    stage->Initialize();
    EXPECT_EQ(log.CountSubstring("\"claimedOperators\""), 1);
    EXPECT_TRUE(Claimed(*stage).empty());
    EXPECT_EQ(stage->currentSelectedOperator->operatorReference->itemId(), "A");

    NetworkHashtable numbers;
    numbers.Add("claimedOperators", int32_t(3));
    stage->OnMatchCustomSettingsUpdated(numbers);
    // The log is not cleared in between, so 2 means one message from opening and one more from
    // this update.
    EXPECT_EQ(log.CountSubstring("\"claimedOperators\""), 2);
    EXPECT_TRUE(Claimed(*stage).empty());
}

TEST_F(OperatorStageTest, LockInDuringAPreviewLoadDoesNothingThenClaimsAndMovesOn) {
    // With 0 here, where the other operator tests pass 1, the stage is still loading its preview
    // when Initialize returns. The test needs that state to try a lock-in too early.
    ShowcasePool(0);
    Operator("A");
    auto* stage = Stage();
    stage->Initialize();
    ASSERT_TRUE(stage->isLoadingOperator());
    stage->LockInOperator();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectOperator), 0);
    EXPECT_TRUE(moves.empty());

    // Limited to ten frames so that a load which never ends fails the assertion below instead of
    // hanging the run.
    for (int i = 0; i < 10 && stage->isLoadingOperator(); ++i) Frames(1);
    ASSERT_FALSE(stage->isLoadingOperator());
    ASSERT_TRUE(stage->currentOperatorShowcase);
    // The move carries the screen's current index plus one, so fixing the index at 0 makes the
    // expected move 1.
    screen->currentStageIndex = 0;
    stage->operatorLockInButton->Press();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectOperator), 1);
    // Locking in also hands the preview to the screen, where the loadout stage finds it when it
    // opens.
    EXPECT_TRUE(screen->selectedOperatorShowcase);
    EXPECT_EQ(moves, (std::vector<int32_t>{1}));
}

// Armour pips follow the health tier and speed pips the speed tier. LOW lights one pip and HIGH
// lights all three, so even the lowest tier shows something.
TEST_F(OperatorStageTest, SelectingLightsTierPlusOnePips) {
    ShowcasePool(1);
    auto op = Operator("A");
    op->tier.healthTier = Tier::Level::LOW;
    op->tier.speedTier = Tier::Level::HIGH;
    auto* stage = Stage();
    for (auto* list : {&stage->armorLevels, &stage->speedLevels})
        for (int i = 0; i < 3; ++i) {
            // The pip itself stays active and only its first child stands for the light. That
            // child starts inactive, so each one counted later was lit by the stage.
            auto* pip = Child(*stage, "pip", true);
            auto* lit = engine::GameObject::Create("lit");
            lit->transform().SetParent(&pip->transform(), false);
            lit->SetActive(false);
            list->emplace_back(pip);
        }
    stage->Initialize();
    auto lit = [](const std::vector<engine::Ref<engine::GameObject>>& pips) {
        int n = 0;
        for (auto& p : pips) n += p->transform().GetChild(0)->gameObject().activeSelf();
        return n;
    };
    EXPECT_EQ(lit(stage->armorLevels), 1);
    EXPECT_EQ(lit(stage->speedLevels), 3);
}

// ---------------------------------------------------------------- loadout stage

class LoadoutStageTest : public SelectionTest {
protected:
    // Builds a stage with two weapon tabs and two attachment tabs. ChangeWeaponView steps through
    // weapons or attachments depending on SetAttachmentState. The operator has to be in the
    // selection result before Initialize, since the tabs are filled from that operator's
    // inventory.
    LoadoutSelectionStage* Stage() {
        auto* go = engine::GameObject::Create("loadoutStage");
        auto* stage = go->AddComponent<LoadoutSelectionStage>();
        stage->switchLeft = Child(*stage, "left", true)->AddComponent<engine::Button>();
        stage->switchRight = Child(*stage, "right", true)->AddComponent<engine::Button>();
        stage->weaponLockInButton = Child(*stage, "lockIn", true)->AddComponent<engine::Button>();
        stage->attachmentEditButton = Child(*stage, "attachments", true)->AddComponent<engine::Button>();
        auto tab = [&](const char* name) { return Child(*stage, name, true)->AddComponent<LoadoutSelectionCategories>(); };
        stage->supportedWeaponItems = {{ItemType::Primary, tab("primary")}, {ItemType::Secondary, tab("secondary")}};
        stage->supportedAttachmentItems = {{AttachmentType::Scope, tab("scope")}, {AttachmentType::Grip, tab("grip")}};
        stage->SetSelectionUIReference(screen);
        return stage;
    }
};

TEST_F(LoadoutStageTest, TabIndexStaysWithinTheTabAndTheSwitchesFollow) {
    Weapon("AR1", ItemType::Primary, TypeOfWeapon::Primary);
    Weapon("AR2", ItemType::Primary, TypeOfWeapon::Primary);
    Weapon("AR3", ItemType::Primary, TypeOfWeapon::Primary);
    Operator("OP", {Inv("AR1", TypeOfWeapon::Primary, "OP", {}), Inv("AR2", TypeOfWeapon::Primary, "OP", {}),
                    Inv("AR3", TypeOfWeapon::Primary, "OP", {})});
    screen->selectionResult->SetOperator("OP");
    auto* stage = Stage();
    stage->Initialize();
    auto* primary = stage->WeaponTab(ItemType::Primary);
    // This is the last valid index, not the number of weapons: three primaries give 2.
    EXPECT_EQ(stage->weaponListMax, 2);
    EXPECT_FALSE(stage->switchLeft->interactable());
    EXPECT_TRUE(stage->switchRight->interactable());

    // One call of ChangeWeaponView, with the index and the state of both switches expected after
    // it.
    struct Step {
        int delta, index;
        bool left, right;
    };
    // The steps run on one stage, each starting where the last one ended. The index is clamped and
    // does not wrap: -1 at 0 stays at 0, +5 at 2 stays at 2, and -9 from 2 ends at 0. A switch is
    // enabled only while there is an item on its side.
    for (Step s : {Step{-1, 0, false, true}, Step{+1, 1, true, true}, Step{+1, 2, true, false}, Step{+1, 2, true, false},
                   Step{+5, 2, true, false}, Step{-9, 0, false, true}}) {
        stage->ChangeWeaponView(s.delta);
        EXPECT_EQ(primary->currentLocalSelected, s.index) << s.delta;
        EXPECT_EQ(stage->switchLeft->interactable(), s.left);
        EXPECT_EQ(stage->switchRight->interactable(), s.right);
    }
}

// Nobody picks a weapon here, so the first primary, AR1, fills the slot and AR2 gets no row. Both
// scopes stay with AR1 although they share a type, because stepping through attachments only
// changes what is shown.
TEST_F(LoadoutStageTest, TwoPrimariesUseTheFirstAndBrowsingAttachmentsKeepsTheInventorys) {
    Weapon("AR1", ItemType::Primary, TypeOfWeapon::Primary);
    Weapon("AR2", ItemType::Primary, TypeOfWeapon::Primary);
    Attachment("scope1", AttachmentType::Scope);
    Attachment("scope2", AttachmentType::Scope);
    Operator("OP", {Inv("AR1", TypeOfWeapon::Primary, "OP", {"scope1", "scope2"}),
                    Inv("AR2", TypeOfWeapon::Primary, "OP", {})});
    screen->selectionResult->SetOperator("OP");
    auto* stage = Stage();
    stage->Initialize();
    EXPECT_EQ(stage->AttachmentTab(AttachmentType::Scope)->_wIds, (std::vector<std::string>{"scope1", "scope2"}));

    stage->SetAttachmentState(true);
    stage->ChangeWeaponView(+1);  // shows scope2; the choice is the inventory's
    stage->SetAttachmentState(false);
    // Opening the weapon tab again lists the weapon's attachments once.
    EXPECT_EQ(stage->AttachmentTab(AttachmentType::Scope)->_wIds, (std::vector<std::string>{"scope1", "scope2"}));
    stage->LockInLoadout();
    const SelectionResult& r = *screen->selectionResult;
    EXPECT_EQ(*r.selectedWeapons, (std::vector<std::string>{"AR1"}));
    ASSERT_EQ(r.selectedAttachments.size(), 1u);
    EXPECT_EQ(r.selectedAttachments[0].second, (std::vector<std::string>{"scope1", "scope2"}));
}

TEST_F(LoadoutStageTest, BothTablesFollowTheSelectedWeaponsAndAWeaponWithoutCosmeticsHoldsAnEmptyList) {
    // Inventory: AR1, PI, AR2; the player shows AR2 for the primary slot, so the slots read
    // AR2, PI while the inventory lists PI before AR2.
    Weapon("AR1", ItemType::Primary, TypeOfWeapon::Primary);
    Weapon("PI", ItemType::Secondary, TypeOfWeapon::Secondary);
    Weapon("AR2", ItemType::Primary, TypeOfWeapon::Primary);
    Attachment("grip", AttachmentType::Grip);
    Cosmetic("SK7");
    // The last list of each inventory item mixes attachments and cosmetics, and locking in sorts
    // them by kind: for AR2, grip goes to the attachments and SK7 to the cosmetics. SK1 belongs to
    // AR1, which is not locked in, so it appears in neither table.
    Operator("OP", {Inv("AR1", TypeOfWeapon::Primary, "OP", {"SK1"}), Inv("PI", TypeOfWeapon::Secondary, "OP", {"grip"}),
                    Inv("AR2", TypeOfWeapon::Primary, "OP", {"SK7", "grip"})});
    screen->selectionResult->SetOperator("OP");
    auto* stage = Stage();
    stage->Initialize();
    // PI sits in the secondary tab, so the primary tab holds AR1 and AR2 and one step goes from
    // index 0 to 1.
    stage->ChangeWeaponView(+1);  // AR2
    stage->LockInLoadout();

    const SelectionResult& r = *screen->selectionResult;
    ASSERT_EQ(*r.selectedWeapons, (std::vector<std::string>{"AR2", "PI"}));
    using Table = SelectionResult::ItemTable;
    EXPECT_EQ(r.selectedAttachments, (Table{{"AR2", {"grip"}}, {"PI", {"grip"}}}));
    // PI has no cosmetic but keeps its row with an empty list. Both tables thus have one row per
    // selected weapon, in the order of selectedWeapons.
    EXPECT_EQ(r.selectedCosmetics, (Table{{"AR2", {"SK7"}}, {"PI", {}}}));
}

// Opening the same stage again must rebuild its tabs and saved choices. If they were kept, the tab
// would still list AR1 and would hold AR2 twice, and the saved index 1 would lie past the end of a
// list with one weapon.
TEST_F(LoadoutStageTest, AStageOpenedAgainOffersEachWeaponOnce) {
    Weapon("AR1", ItemType::Primary, TypeOfWeapon::Primary);
    Weapon("AR2", ItemType::Primary, TypeOfWeapon::Primary);
    Operator("OP", {Inv("AR1", TypeOfWeapon::Primary, "OP", {}), Inv("AR2", TypeOfWeapon::Primary, "OP", {})});
    Operator("OQ", {Inv("AR2", TypeOfWeapon::Primary, "OQ", {})});
    screen->selectionResult->SetOperator("OP");
    auto* stage = Stage();
    stage->Initialize();
    stage->ChangeWeaponView(+1);
    stage->Close();

    screen->selectionResult->SetOperator("OQ");  // a later round, another operator
    stage->Initialize();
    EXPECT_EQ(stage->WeaponTab(ItemType::Primary)->_wIds, (std::vector<std::string>{"AR2"}));
    EXPECT_EQ(stage->savedSelectedIDs.size(), 1u);
    stage->LockInLoadout();
    EXPECT_EQ(*screen->selectionResult->selectedWeapons, (std::vector<std::string>{"AR2"}));
}

// The preview is put on the screen by hand, in place of an operator lock-in. Comparing the whole
// list proves that the trigger fires exactly once. The operator has no inventory, so this also
// opens the stage with empty tabs.
TEST_F(LoadoutStageTest, OpeningFiresTheLoadoutTriggerOnTheOperatorPreview) {
    Operator("OP");
    screen->selectionResult->SetOperator("OP");
    screen->selectedOperatorShowcase = engine::GameObject::Create("preview")->AddComponent<OperatorShowcaseEntity>();
    Stage()->Initialize();
    EXPECT_EQ(screen->selectedOperatorShowcase->triggers(), (std::vector<std::string>{"LoadoutTrans"}));
}

TEST_F(LoadoutStageTest, LockInWithoutAWeaponListLogsAndStays) {
    Operator("OP");
    screen->selectionResult->SetOperator("OP");
    auto* stage = Stage();
    stage->Initialize();
    // Dropped only after Initialize, so that it is the lock-in itself that meets the null list.
    screen->selectionResult->selectedWeapons = nullptr;
    std::vector<int32_t> moves;
    engine::Delegate<int32_t> moved{[&](const int32_t& i) { moves.push_back(i); }};
    OnMoveByIndexSelectionScreen::AddGlobalListener(moved);
    stage->LockInLoadout();
    // The delegate refers to a local vector, so it has to be removed before the test returns.
    OnMoveByIndexSelectionScreen::RemoveGlobalListener(moved);
    EXPECT_TRUE(log.ContainsSubstring("selectionResult.selectedWeapons is NULL!"));
    EXPECT_TRUE(moves.empty());
}

// ---------------------------------------------------------------- waiting screen

class WaitScreenTest : public SelectionTest {
protected:
    // The number of rows is fixed by the profiles added here; the stage fills them and adds none.
    ProfileWaitScreenStage* Stage(int rows) {
        auto* go = engine::GameObject::Create("waitStage");
        auto* stage = go->AddComponent<ProfileWaitScreenStage>();
        for (int i = 0; i < rows; ++i) stage->profiles.emplace_back(Child(*stage, "row", true)->AddComponent<Profile>());
        stage->SetSelectionUIReference(screen);
        return stage;
    }
    // Puts the player into the match before returning, so one passed on to OnNewPlayerJoinedMatch
    // is already listed there. The number is one past the current count: with two players from the
    // fixture, t1 gets 3.
    MatchPlayerPtr Add(const std::string& id, PlayerTeam team) {
        auto p = Player(id, int32_t(match->players.size() + 1));
        p->team = team;
        match->players.push_back(p);
        return p;
    }
    // Lists the player id of each row from top to bottom; a free row gives an empty id.
    static std::vector<std::string> Rows(const ProfileWaitScreenStage& s) {
        std::vector<std::string> ids;
        for (auto& r : s.profiles) ids.push_back(r->associatedPlayerID);
        return ids;
    }
};

TEST_F(WaitScreenTest, ShowsTeammatesOnlyJoinersIncludedAndNoneBeyondTheRows) {
    match->players[1]->team = PlayerTeam::LastOrder;  // p2: an enemy
    Add("t1", PlayerTeam::Resistance);
    Add("e1", PlayerTeam::LastOrder);
    Add("t2", PlayerTeam::Resistance);
    Add("t3", PlayerTeam::Resistance);  // beyond the two rows
    auto* stage = Stage(2);
    stage->Initialize();
    EXPECT_EQ(Rows(*stage), (std::vector<std::string>{"t1", "t2"}));

    // Only the callback runs; t1 remains in match->players. The freed row is not refilled from the
    // match, so t3, who found no row before, does not move up. It stays free when an enemy joins
    // and goes to t4, the next teammate to join.
    stage->OnOldPlayerLeftMatch(match->players[2]);  // t1 leaves
    EXPECT_EQ(Rows(*stage), (std::vector<std::string>{"", "t2"}));
    stage->OnNewPlayerJoinedMatch(Add("e2", PlayerTeam::LastOrder));
    EXPECT_EQ(Rows(*stage), (std::vector<std::string>{"", "t2"}));
    stage->OnNewPlayerJoinedMatch(Add("t4", PlayerTeam::Resistance));
    EXPECT_EQ(Rows(*stage), (std::vector<std::string>{"t4", "t2"}));
    stage->Close();
}

}  // namespace
