/*
 * Tests the walk through the selection before a round: the screen steps through a list of pooled
 * stages for the current mode, and each stage fills the shared `selectionResult`. Fixtures build
 * the stages, entries and rows in code, and tests drive them with button presses, global events or
 * direct calls to MoveToSpecificStage. Results are read from the screen, from the requests the
 * loopback server received and from the log. Opening and closing events frame a round: opening
 * starts a fresh pick at step 0, closing returns the stage to its pool. Tests that replace global
 * fades, words or listeners put them back before they end, as those outlive a single test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/services/frontend_fx_services.hpp"
#include "engine/camera.hpp"
#include "match/game_mode.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/game_mode_events.hpp"
#include "match/mode_test_support.hpp"
#include "match/selection_fixture.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/rpc.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/word_lookup.hpp"

using namespace selection_test;

namespace {

// A mode that adds nothing of its own; the spawn tests need it for the cameras and the menu scene
// it carries.
class StillMode : public GameMode {
public:
    bool HandleSpectating() override { return true; }
};

// ---------------------------------------------------------------- spawn stage and entries

class SpawnStageTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        auto* go = engine::GameObject::Create("Gamemode");
        mode = go->AddComponent<StillMode>();
        mode->MenuScene = std::make_shared<PackagedLevel>();
        mode->spawnPointSelectionCam = engine::GameObject::Create("spawnCam")->AddComponent<engine::Camera>();
        mode->spawnPointTOPRenderCam = engine::GameObject::Create("topCam")->AddComponent<engine::Camera>();
        entryIdentity = Identity("spawnEntry");
        displayIdentity = Identity("spawnDisplay");
        // Four entries, and four displays below, cover the largest test, which shows three points
        // on the player's side.
        Pool<SpawnSelectionEntry>(entryIdentity, 4, [](SpawnSelectionEntry& e) {
            e.selectSpawnPoint = e.gameObject().AddComponent<engine::Button>();
            e.confirmedSpawnTick = Child(e, "tick", false);
            e.playerVotes = Child(e, "votes", true)->AddComponent<engine::Image>();
            // Starts invisible, as befits no votes, so that the first vote has something to fade
            // in.
            e.playerVotes->SetAlpha(0);
            e.selectedCountText = Child(e, "count", true)->AddComponent<engine::Text>();
        });
        Pool<SpawnPointDisplay>(displayIdentity, 4, [](SpawnPointDisplay& d) {
            d.spawnBorder = d.gameObject().AddComponent<engine::Image>();
            // A colour that can be told apart, so a test can see on the map which point is chosen.
            d.selectedColor = engine::Color::red();
        });
    }
    // Builds a spawn point that can be shown for the given side. `id` is the number that ends up
    // in the pick's `spawnPointID`, which is why the tests give each point its own.
    SpawnPointLogic* Point(const std::string& name, int32_t id, PlayerSide side) {
        auto* go = engine::GameObject::Create(name);
        auto* view = go->AddComponent<NetworkView>();
        auto* p = go->AddComponent<SpawnPointLogic>();
        // Attached by hand so that a selection can travel as a remote call on this view; the point
        // must exist already, as the call is bound to it.
        view->rpcs.Attach(*view, {DRPC::For(*p, "SelectSpawnPoint")});
        p->spawnPointName = name;
        p->m_id = id;
        p->forTeam = side;
        p->_showInSelection = true;
        p->spawnCameraTransform = &Child(*p, "cam", true)->transform();
        // An arbitrary but recognisable place: the first test looks for it on the selection
        // camera.
        p->spawnCameraTransform->SetPosition({1, 2, 3});
        return p;
    }
    SpawnSelectionStage* Stage() {
        auto* go = engine::GameObject::Create("spawnStage");
        auto* stage = go->AddComponent<SpawnSelectionStage>();
        stage->spawnSelectionIdentity = entryIdentity;
        stage->spawnDisplayOnPreviewMapIdentity = displayIdentity;
        stage->fadeImageCamera = Child(*stage, "fade", false);
        stage->lockInButton = Child(*stage, "lockIn", true)->AddComponent<engine::Button>();
        // Comes after the parts are set and gives the stage the screen whose `selectionResult` it
        // writes to.
        stage->SetSelectionUIReference(screen);
        return stage;
    }
    // Lists the remote calls the server received, in order, with their target as a suffix, as in
    // "SelectSpawnPoint@team". The pointer form of any_cast gives null for other payloads instead
    // of throwing, so those are skipped.
    std::vector<std::string> Rpcs() const {
        std::vector<std::string> names;
        for (auto& g : server->got)
            if (auto* r = std::any_cast<RecordPtr>(&g.data))
                if (auto e = std::dynamic_pointer_cast<RPCEvent>(*r))
                    names.push_back(e->methodName + (e->rpc == RPCTypes::ToTeam ? "@team" : "@other"));
        return names;
    }
    StillMode* mode = nullptr;
    IdentityPtr entryIdentity, displayIdentity;
};

TEST_F(SpawnStageTest, TheFirstDisplayedPointOfTheSideIsChosenAndAnnouncedToTheTeam) {
    // Created first, yet it must not be chosen: points of the other side are passed over, so id 3
    // wins over id 7.
    auto* enemy = Point("enemy", 7, PlayerSide::Defender);
    auto* first = Point("first", 3, PlayerSide::Attacker);
    auto* second = Point("second", 4, PlayerSide::Attacker);
    auto* stage = Stage();
    stage->Initialize();

    EXPECT_FALSE(enemy->spawnPointSelectionEntry);
    EXPECT_FALSE(enemy->spawnPointDisplay);
    ASSERT_TRUE(first->spawnPointSelectionEntry);
    ASSERT_TRUE(second->spawnPointSelectionEntry);
    // The point holds its entry through a more general type, hence the cast to reach the button
    // and the tick.
    auto* chosen = dynamic_cast<SpawnSelectionEntry*>(first->spawnPointSelectionEntry.get());
    EXPECT_EQ(stage->currentSpawnSelection.get(), chosen);
    EXPECT_TRUE(chosen->isSelected);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 3);
    // Initializing the stage has already announced the choice to the team, without any tap.
    EXPECT_EQ(Rpcs(), (std::vector<std::string>{"SelectSpawnPoint@team"}));
    EXPECT_EQ(mode->spawnPointSelectionCam->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(dynamic_cast<SpawnPointDisplay*>(first->spawnPointDisplay.get())->spawnBorder->color,
              engine::Color::red());
    EXPECT_TRUE(log.Contains("Selecting Spawn Point via RPC"));

    // A second tap on the chosen one sends nothing; the other one moves the choice.
    chosen->selectSpawnPoint->Press();
    EXPECT_EQ(Rpcs().size(), 1u);
    // Moves the choice from 3 to 4: one more call goes out, and the earlier entry loses both its
    // mark and its tick.
    dynamic_cast<SpawnSelectionEntry*>(second->spawnPointSelectionEntry.get())->selectSpawnPoint->Press();
    EXPECT_EQ(Rpcs().size(), 2u);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 4);
    EXPECT_FALSE(chosen->isSelected);
    EXPECT_FALSE(chosen->confirmedSpawnTick->activeSelf());

    stage->Close();
    // Closing cuts the point's link to its entry and switches the entry off, so the pooled button
    // can serve another point.
    EXPECT_FALSE(first->spawnPointSelectionEntry);
    EXPECT_FALSE(chosen->gameObject().activeSelf());

    // Opened again in a later round, with buttons that come back from the pool marked
    // chosen, the first point is chosen and announced again.
    for (const auto& e : *PoolingManager::EntitiesOf(*entryIdentity))
        if (auto* button = dynamic_cast<SpawnSelectionEntry*>(e.get())) button->isSelected = true;
    stage->Initialize();
    // Three in total: the first opening, the move to the second point and this reopening.
    EXPECT_EQ(Rpcs().size(), 3u);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 3);
    stage->Close();
}

// Taps while the camera fades through to a choice are ignored, the chosen entry's own second
// tap included: one announcement, one fade.
TEST_F(SpawnStageTest, TapsDuringAFadeThroughAreIgnored) {
    Point("first", 3, PlayerSide::Attacker);
    auto* second = Point("second", 4, PlayerSide::Attacker);
    auto* third = Point("third", 5, PlayerSide::Attacker);
    auto* stage = Stage();
    stage->Initialize();
    // The opening choice is made and announced before the fades are replaced, so the held fade
    // below belongs to the tap alone.
    ASSERT_EQ(Rpcs().size(), 1u);

    std::vector<std::function<void()>> pending;
    // Stands in for both fade directions and keeps the completion callback instead of running it,
    // which leaves the stage in mid-fade for as long as the test wants.
    auto hold = [&](engine::GameObject*, std::function<void()> done, const engine::AnimationCurve*, float) {
        pending.push_back(std::move(done));
    };
    FrontendFx::SetFades(hold, hold);
    auto entry = [](SpawnPointLogic* p) { return dynamic_cast<SpawnSelectionEntry*>(p->spawnPointSelectionEntry.get()); };
    entry(second)->selectSpawnPoint->Press();
    Frames(1);
    // Makes sure that the fade is really under way; otherwise the two taps below would prove
    // nothing.
    ASSERT_TRUE(stage->fadingCamera.running());
    entry(second)->selectSpawnPoint->Press();
    // The tap on another entry has to be dropped rather than queued: the final choice is 4 and not
    // 5.
    entry(third)->selectSpawnPoint->Press();
    for (int i = 0; i < 10 && stage->fadingCamera.running(); ++i) {
        // The callbacks are moved out first because running one may start the next fade, which
        // adds to `pending` during the loop. The limit of 10 rounds keeps a fade that does not
        // finish from hanging the test.
        auto done = std::move(pending);
        pending.clear();
        for (auto& d : done)
            if (d) d();
        Frames(1);
    }
    EXPECT_FALSE(stage->fadingCamera.running());
    // One call from the opening and one from the first tap on the second point; the two taps
    // during the fade add none.
    EXPECT_EQ(Rpcs().size(), 2u);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 4);
    stage->Close();
    // The installed fades hold a reference to the local `pending`, so they must not outlive this
    // test.
    FrontendFx::Reset();
}

TEST_F(SpawnStageTest, VotesFadeTheImageInAtTheFirstAndOutAtNone) {
    // Instant fades that set the final alpha and report completion at once, so the result can be
    // read right after each change of votes.
    FrontendFx::SetFades(
        [](engine::GameObject* o, std::function<void()> done, const engine::AnimationCurve*, float) {
            if (auto* image = o->GetComponent<engine::Image>()) image->SetAlpha(1);
            if (done) done();
        },
        [](engine::GameObject* o, std::function<void()> done, const engine::AnimationCurve*, float) {
            if (auto* image = o->GetComponent<engine::Image>()) image->SetAlpha(0);
            if (done) done();
        });
    auto* point = Point("p", 1, PlayerSide::Attacker);
    auto* stage = Stage();
    stage->Initialize();
    auto* entry = dynamic_cast<SpawnSelectionEntry*>(point->spawnPointSelectionEntry.get());
    Frames(1);  // the entry starts listening to the counts
    // Counts the fade requests, in or out, that concern this entry's vote image, ignoring those
    // for other objects such as the camera fade.
    auto votesFades = [&] {
        int n = 0;
        for (auto& f : FrontendFx::fadeRequests()) n += f.object.get() == &entry->playerVotes->gameObject();
        return n;
    };
    EXPECT_EQ(votesFades(), 0);
    point->SetVotes(1);
    EXPECT_EQ(votesFades(), 1);
    EXPECT_FLOAT_EQ(entry->playerVotes->alpha(), 1);
    // Going from 1 to 2 changes only the number; a fade belongs to the steps between none and
    // some. The counts therefore run 0, 1, 1, 2 for 0, 1, 2 and 0 votes.
    point->SetVotes(2);
    EXPECT_EQ(votesFades(), 1);
    EXPECT_EQ(entry->selectedCountText->text, "2");
    point->SetVotes(0);
    EXPECT_EQ(votesFades(), 2);
    EXPECT_FLOAT_EQ(entry->playerVotes->alpha(), 0);
    EXPECT_EQ(entry->selectedCountText->text, "0");
    stage->Close();
    FrontendFx::Reset();
}

// ---------------------------------------------------------------- rows

TEST_F(SelectionTest, ProfileRowsShowWaitingUnknownOrTheOperator) {
    auto known = std::make_shared<ItemObject>();
    known->SetItemId("OPK");
    known->SetItemName("Known One");
    // Only "OPK" is in the catalogue; "missing" stays out of it and gives the unknown case.
    db->globalClientDatabase.push_back(known);
    auto* row = engine::GameObject::Create("row")->AddComponent<Profile>();
    row->operatorNameText = Child(*row, "op", true)->AddComponent<engine::Text>();
    row->avatarBorder = Child(*row, "border", true)->AddComponent<engine::Image>();
    row->isReadyGO = Child(*row, "ready", false);
    row->readySprite = std::make_shared<engine::Sprite>();
    row->selectingSprite = std::make_shared<engine::Sprite>();

    struct Case {
        bool locked;
        const char* op;
        const char* shown;
        bool ready;
    };
    // The lock decides first: an unlocked player shows as waiting even though "OPK" is known. Once
    // locked, the row is ready, and the catalogue only settles which name it shows.
    for (Case c : {Case{false, "OPK", "Waiting...", false}, Case{true, "missing", "Unknown", true},
                   Case{true, "OPK", "Known One", true}}) {
        MatchPlayer p;
        p.playerID = "x";
        p.selectedLoadout = c.locked;
        auto pick = std::make_shared<SelectionResult>();
        pick->SetOperator(c.op);
        row->Setup(p, pick);
        EXPECT_EQ(row->operatorNameText->text, c.shown);
        EXPECT_EQ(row->isReadyGO->activeSelf(), c.ready);
        // The border follows the same condition as the ready mark, so the unknown but locked
        // operator still gets the ready sprite.
        EXPECT_EQ(row->avatarBorder->sprite, c.ready ? row->readySprite : row->selectingSprite);
    }
}

// Differs from the profile row above: here a locked loadout alone does not give the ready border,
// as the operator has to be found in the catalogue too.
TEST_F(SelectionTest, ATeamRowWithoutAKnownOperatorShowsTheSelectingBorder) {
    auto* row = engine::GameObject::Create("team")->AddComponent<TeamStatusEntry>();
    row->borderImage = Child(*row, "border", true)->AddComponent<engine::Image>();
    row->operatorAvatarImage = Child(*row, "avatar", true)->AddComponent<engine::Image>();
    row->readySprite = std::make_shared<engine::Sprite>();
    row->selectingSprite = std::make_shared<engine::Sprite>();
    row->notInMatchSprite = std::make_shared<engine::Sprite>();
    MatchPlayer p;
    p.playerID = "x";
    p.selectedLoadout = true;
    p.selectionResult = std::make_shared<SelectionResult>();
    p.selectionResult->SetOperator("missing");
    row->Setup(p);
    EXPECT_EQ(row->borderImage->sprite, row->selectingSprite);
    EXPECT_EQ(row->associatedPlayerID, "x");
    // Clearing the id matters as well as the sprite, since the id is what ties the row to a
    // player.
    row->Empty();
    EXPECT_EQ(row->borderImage->sprite, row->notInMatchSprite);
    EXPECT_TRUE(row->associatedPlayerID.empty());
}

// ---------------------------------------------------------------- the screen

class ScreenTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        loadoutIdentity = Identity("loadoutStage");
        // Only one of each stage is pooled, so a stage has to go back to the pool before it can be
        // opened a second time.
        Pool<LoadoutSelectionStage>(loadoutIdentity, 1, [](LoadoutSelectionStage&) {});
        waitIdentity = Identity("waitStage");
        Pool<ProfileWaitScreenStage>(waitIdentity, 1, [](ProfileWaitScreenStage& s) { s.stageHeaderName = "Waiting"; });
        // Set by hand so that a test can see the screen copy the stage's header, here "Waiting".
        screen->headerText = Child(*screen, "header", true)->AddComponent<engine::Text>();
    }
    // Replaces the lists of all modes at once, so a mode left out has none. The order of the
    // identities is the order of the steps, and these steps carry no actions.
    void Lists(std::initializer_list<std::pair<MatchGameModeType, std::vector<IdentityPtr>>> lists) {
        screen->stagesPerMode.clear();
        for (const auto& [m, ids] : lists)
            for (const auto& id : ids) screen->stagesPerMode[m].push_back(SelectionStageHUD{{}, id});
    }
    IdentityPtr loadoutIdentity, waitIdentity;
};

TEST_F(ScreenTest, AModeWithoutAListFallsBackToFreeForAllWithItsError) {
    match->gamemode = MatchGameModeType::TeamDeathmatch;
    // Only free-for-all gets a list while the match runs team deathmatch, which forces the
    // fallback.
    Lists({{MatchGameModeType::FreeForAll, {waitIdentity}}});
    screen->MoveToSpecificStage(0);
    EXPECT_EQ(log.CountMessage("Gamemode TeamDeathmatch wasn't setup for the selection UI - Falling back to FFA setup!"),
              1);
    ASSERT_NE(dynamic_cast<ProfileWaitScreenStage*>(screen->currentStage()), nullptr);
    EXPECT_EQ(screen->headerText->text, "Waiting");
    // The screen has to introduce itself to the stage it opens, because the stage works on the
    // screen's pick.
    EXPECT_EQ(screen->currentStage()->selectionUIReference.get(), screen);
}

TEST_F(ScreenTest, AnIndexBeyondTheListGivesOneErrorAndChangesNothing) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity}}});
    screen->MoveToSpecificStage(0);
    SelectionStage* open = screen->currentStage();
    log.Clear();
    OnMoveByIndexSelectionScreen move;
    // With one stage in the list, index 0 is valid and index 1 is the step after the last, which
    // closes without an error. Indices 5 and 2 lie beyond that, so each logs one error, the first
    // by way of the event and the second by a direct call.
    move.Invoke(5);
    screen->MoveToSpecificStage(2);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_EQ(screen->currentStage(), open);
    EXPECT_EQ(screen->currentStageIndex, 0);
}

TEST_F(ScreenTest, TheStepAfterTheLastOrBeforeTheFirstOnlyClosesTheOpenStage) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
    // With two stages, 2 is the step just after the last and -1 the step just before the first.
    // Both close the open stage and are no error.
    for (int32_t outside : {2, -1}) {
        SCOPED_TRACE(outside);
        screen->MoveToSpecificStage(1);
        SelectionStage* open = screen->currentStage();
        ASSERT_NE(open, nullptr);
        log.Clear();
        screen->MoveToSpecificStage(outside);
        EXPECT_EQ(log.Count(engine::LogType::Error), 0);
        EXPECT_EQ(screen->currentStage(), nullptr);
        EXPECT_FALSE(open->gameObject().activeSelf());
        // The index stays on the stage that was left; only the closing event resets it to -1.
        EXPECT_EQ(screen->currentStageIndex, 1);
    }
}

TEST_F(ScreenTest, BackFromTheLoadoutStageSendsTheDeselectRequest) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
    screen->MoveToSpecificStage(0);
    screen->HandleBackInput();  // the waiting screen: closed, nothing sent
    EXPECT_EQ(server->Count(GameServerClientRequestTags::DeselectOperator), 0);
    EXPECT_EQ(screen->currentStage(), nullptr);
    screen->MoveToSpecificStage(1);
    screen->HandleBackInput();
    // Leaving the loadout stage gives up the operator already claimed, so the server is told once
    // and the screen returns to step 0.
    EXPECT_EQ(server->Count(GameServerClientRequestTags::DeselectOperator), 1);
    EXPECT_EQ(screen->currentStageIndex, 0);
    EXPECT_NE(dynamic_cast<ProfileWaitScreenStage*>(screen->currentStage()), nullptr);
}

TEST_F(ScreenTest, TheSendActionHandsTheFinishedPickToTheMode) {
    match->gamemode = MatchGameModeType::FreeForAll;
    screen->stagesPerMode.clear();
    // The load succeeds in spite of the two bad entries: each is reported with an error, and the
    // valid free-for-all step is kept.
    ASSERT_TRUE(screen->LoadStageLists(R"({"FreeForAll": [{"actions": ["SendSelectionResult"]}],
                                           "Nowhere": [], "BombDefuse": [{"actions": ["Explode"]}]})",
                                       "test lists"));
    // The unknown mode and the unknown action.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2) << ::testing::PrintToString(log.messages(engine::LogType::Error));
    std::vector<std::string> got;
    // Kept in a variable because the same delegate is needed to remove the listener, which has to
    // happen before `got` goes out of scope.
    engine::Delegate<std::shared_ptr<SelectionResult>> listener{
        [&](const std::shared_ptr<SelectionResult>& r) { got.push_back(r->selectedOperator); }};
    OnSelectionResult::AddGlobalListener(listener);
    screen->selectionResult->SetOperator("OP");
    // This step has an action but no stage, so moving to it runs the action and opens nothing.
    screen->MoveToSpecificStage(0);
    OnSelectionResult::RemoveGlobalListener(listener);
    EXPECT_EQ(got, (std::vector<std::string>{"OP"}));
}

TEST_F(SelectionTest, TheAuthoredStageListsLoadForEveryServedMode) {
    // Drops cached assets before the root is set, so this test reads the authored data.
    // QM_ASSETS_DIR overrides the relative default "assets".
    engine::Assets::ResetForTests();
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    auto* go = engine::GameObject::Create("AuthoredScreen");
    // The object is active already, so adding the component loads the lists at once, unlike the
    // fixture's screen, which has its asset reference emptied first.
    auto* authored = go->AddComponent<SelectionUIManager>();
    EXPECT_EQ(log.messages(engine::LogType::Error), std::vector<std::string>{});
    // Each stage of the round-based list comes from the pool with its parts and entry identities.
    std::vector<SelectionStage*> stages;
    for (auto& step : authored->stagesPerMode[MatchGameModeType::BombDefuse])
        if (step.selectionStageIdentity)
            stages.push_back(PoolingManager::GetFromPool<SelectionStage>(step.selectionStageIdentity));
    // The checks below go by position: operator, loadout, spawn point, then the waiting screen.
    ASSERT_EQ(stages.size(), 4u);
    auto* op = dynamic_cast<OperatorSelectionStage*>(stages[0]);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->operatorLockInButton);
    ASSERT_TRUE(op->operatorEntryIdentity);
    auto* entry = PoolingManager::GetFromPool<OperatorEntry>(op->operatorEntryIdentity);
    ASSERT_NE(entry, nullptr);
    // An entry fresh from the pool must not come up as taken by another player.
    EXPECT_TRUE(entry->selectOperatorButton && entry->alreadyUsedIcon && !entry->isClaimed());
    ASSERT_NE(dynamic_cast<LoadoutSelectionStage*>(stages[1]), nullptr);
    auto* spawn = dynamic_cast<SpawnSelectionStage*>(stages[2]);
    ASSERT_NE(spawn, nullptr);
    EXPECT_TRUE(spawn->spawnSelectionIdentity && spawn->spawnDisplayOnPreviewMapIdentity && spawn->lockInButton);
    EXPECT_NE(PoolingManager::GetFromPool<SpawnSelectionEntry>(spawn->spawnSelectionIdentity), nullptr);
    EXPECT_NE(PoolingManager::GetFromPool<SpawnPointDisplay>(spawn->spawnDisplayOnPreviewMapIdentity), nullptr);
    auto* wait = dynamic_cast<ProfileWaitScreenStage*>(stages[3]);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->profiles.size(), 4u);
    EXPECT_EQ(log.messages(engine::LogType::Error), std::vector<std::string>{});
    // The lists are already held by `authored`, so the loop below no longer needs the asset files.
    engine::Assets::ResetForTests();
    for (MatchGameModeType m : {MatchGameModeType::FreeForAll, MatchGameModeType::Practice, MatchGameModeType::BombDefuse,
                                MatchGameModeType::SecureTheArea, MatchGameModeType::IntelGather}) {
        ASSERT_TRUE(authored->stagesPerMode.count(m)) << MatchGameModeTypeName(m);
        // A minimum and not an exact count, so a mode may have more steps; the first one must open
        // a stage.
        EXPECT_GE(authored->stagesPerMode[m].size(), 3u);
        EXPECT_TRUE(authored->stagesPerMode[m][0].selectionStageIdentity);
    }
}

}  // namespace

namespace {

TEST_F(ScreenTest, OpeningStartsAFreshPickAtTheFirstStageAndClosingReturnsTheStage) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
    // A leftover from an earlier round; the opening event has to replace it with an empty pick
    // that belongs to "me".
    screen->selectionResult->SetOperator("old");
    InitializeSelection open;
    open.Invoke();
    EXPECT_EQ(screen->currentStageIndex, 0);
    EXPECT_TRUE(screen->selectionResult->selectedOperator.empty());
    EXPECT_EQ(screen->selectionResult->selectionOfPlayerID, "me");
    SelectionStage* stage = screen->currentStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->gameObject().activeSelf());

    DeInitializeSelection close;
    close.Invoke();
    EXPECT_EQ(screen->currentStage(), nullptr);
    // -1 means that the selection is closed, while stepping past either end of the list keeps the
    // last index.
    EXPECT_EQ(screen->currentStageIndex, -1);
    EXPECT_FALSE(stage->gameObject().activeSelf());
}

}  // namespace

namespace {

// The free-for-all walk: operator, loadout, then the pick handed to the mode.
TEST_F(ScreenTest, TheFreeForAllWalkHandsOneCompletePickToTheMode) {
    using backend::TypeOfWeapon;
    // One preview is free, so the operator stage can show it at once instead of loading it over
    // several frames.
    ShowcasePool(1);
    Weapon("AR", ItemType::Primary, TypeOfWeapon::Primary);
    // The weapon is listed for "OP" in the primary slot, which lets the loadout stage fill the
    // pick without a tap on a weapon.
    Operator("OP", {Inv("AR", TypeOfWeapon::Primary, "OP", {})});
    auto entryIdentity = Identity("operatorEntry");
    Pool<OperatorEntry>(entryIdentity, 2, [](OperatorEntry& e) {
        e.selectedImage = Child(e, "selected", false);
        e.alreadyUsedIcon = Child(e, "claimed", false);
    });
    auto operatorIdentity = Identity("operatorStage");
    auto* opStage = Pool<OperatorSelectionStage>(operatorIdentity, 1, [&](OperatorSelectionStage& s) {
        s.operatorEntryIdentity = entryIdentity;
        s.operatorLockInButton = Child(s, "lockIn", true)->AddComponent<engine::Button>();
    })[0];
    // The pooled stage is fetched without being taken out, so that it can be given its button and
    // category before the screen opens it.
    auto* loadout = dynamic_cast<LoadoutSelectionStage*>(PoolingManager::EntitiesOf(*loadoutIdentity)->front().get());
    loadout->weaponLockInButton = Child(*loadout, "lockIn", true)->AddComponent<engine::Button>();
    loadout->supportedWeaponItems = {
        {ItemType::Primary, Child(*loadout, "primary", true)->AddComponent<LoadoutSelectionCategories>()}};
    screen->stagesPerMode.clear();
    // The first two steps are empty in the text because the test's identities exist only in code;
    // they are filled in just below. The third step has an action and no stage.
    ASSERT_TRUE(screen->LoadStageLists(R"({"FreeForAll": [{}, {}, {"actions": ["SendSelectionResult"]}]})", "walk"));
    auto& list = screen->stagesPerMode[MatchGameModeType::FreeForAll];
    list[0].selectionStageIdentity = operatorIdentity;
    list[1].selectionStageIdentity = loadoutIdentity;

    std::vector<std::shared_ptr<SelectionResult>> sent;
    engine::Delegate<std::shared_ptr<SelectionResult>> listener{
        [&](const std::shared_ptr<SelectionResult>& r) { sent.push_back(r); }};
    OnSelectionResult::AddGlobalListener(listener);
    InitializeSelection open;
    open.Invoke();
    ASSERT_EQ(screen->currentStage(), opStage);
    // Locking in does two things: it sends the operator to the server and moves the screen on to
    // the loadout stage.
    opStage->operatorLockInButton->Press();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectOperator), 1);
    ASSERT_EQ(screen->currentStage(), loadout);
    // Moves on to step 2, whose action hands over the pick during the press itself, so the
    // listener can be removed right after it.
    loadout->weaponLockInButton->Press();
    OnSelectionResult::RemoveGlobalListener(listener);

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->selectedOperator, "OP");
    EXPECT_EQ(*sent[0]->selectedWeapons, (std::vector<std::string>{"AR"}));
    // Step 2 is a real step of the list, so the index advances to it although no stage is open.
    EXPECT_EQ(screen->currentStageIndex, 2);
    EXPECT_EQ(screen->currentStage(), nullptr);
    EXPECT_FALSE(opStage->gameObject().activeSelf());
    EXPECT_FALSE(loadout->gameObject().activeSelf());
}

}  // namespace

namespace {

// The status rows of a 10-player match: 5 a panel; "me" with two teammates, p2 and one more
// on the enemy side.
class RowsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Split over two sides, 10 players give 5 rows a panel.
        match->settings->maxPlayers = 10;
        match->gamemode = MatchGameModeType::BombDefuse;
        Lists({{MatchGameModeType::BombDefuse, {waitIdentity}}});
        match->players[1]->side = PlayerSide::Defender;
        match->players[1]->team = PlayerTeam::LastOrder;
        // The order of adding is relied upon: after "me" and "p2" come "mate1" at index 2,
        // "enemy2" at 3 and "mate2" at 4.
        Add("mate1", PlayerSide::Attacker, PlayerTeam::Resistance);
        Add("enemy2", PlayerSide::Defender, PlayerTeam::LastOrder);
        Add("mate2", PlayerSide::Attacker, PlayerTeam::Resistance);
        screen->teamGameObject = Child(*screen, "team", true);
        screen->enemyGameObject = Child(*screen, "enemy", true);
        screen->teamNameText = Child(*screen, "teamName", true)->AddComponent<engine::Text>();
        // Six rows a panel, one more than the 5 in use, so the tests can also see what happens to
        // a surplus row.
        for (int i = 0; i < 6; ++i) {
            screen->teamOverviewEntries.emplace_back(Child(*screen, "row", true)->AddComponent<TeamStatusEntry>());
            screen->teamOverviewEntries.back()->transform().SetParent(&screen->teamGameObject->transform(), false);
            auto* enemy = Child(*screen, "enemyRow", true)->AddComponent<EnemyStatusEntry>();
            enemy->transform().SetParent(&screen->enemyGameObject->transform(), false);
            enemy->tickGO = Child(*enemy, "tick", false);
            screen->enemyTeamOverview.emplace_back(enemy);
        }
        screen->enemyTeamOverviewColor[PlayerSide::Defender] = engine::Color{1, 0, 0, 1};
        // Turns each word key into readable text, so a test can tell which key was asked for: key
        // 8 gives "word 8".
        testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    }
    void TearDown() override {
        testing_support::ResetWords();
        ScreenTest::TearDown();
    }
    // Only extends the match's player list; the screen learns of a late player when the test calls
    // OnNewPlayerJoinedMatch.
    MatchPlayerPtr Add(const std::string& id, PlayerSide side, PlayerTeam team) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->side = side;
        p->team = team;
        match->players.push_back(p);
        return p;
    }
    std::vector<std::string> TeamRows() const {
        std::vector<std::string> ids;
        for (const auto& row : screen->teamOverviewEntries) ids.push_back(row->associatedPlayerID);
        return ids;
    }
    std::vector<std::string> EnemyRows() const {
        std::vector<std::string> ids;
        for (const auto& row : screen->enemyTeamOverview)
            ids.push_back(row->gameObject().activeSelf() ? row->associatedPlayerID : "-");
        return ids;
    }
};

TEST_F(RowsTest, TenPlayersGiveFiveRowsAPanelTheTeamFirstThenEmptyRowsTheEnemiesThenDisabledOnes) {
    // On before the opening, so the last "-" expected below shows that the screen itself switched
    // the surplus row off.
    screen->enemyTeamOverview[5]->gameObject().SetActive(true);
    InitializeSelection open;
    open.Invoke();
    EXPECT_EQ(screen->rowsPerTeam(), 5);
    EXPECT_EQ(screen->teamNameText->text, "word 8");
    EXPECT_TRUE(screen->teamGameObject->activeSelf());
    // Teammates keep the order of the match's list, and unused rows are emptied but not hidden.
    // Unused enemy rows are disabled instead.
    EXPECT_EQ(TeamRows(), (std::vector<std::string>{"me", "mate1", "mate2", "", "", ""}));
    EXPECT_EQ(EnemyRows(), (std::vector<std::string>{"p2", "enemy2", "-", "-", "-", "-"}));
}

TEST_F(RowsTest, ASideOfNoneHidesBothPanels) {
    // Without a side there is neither a team nor an enemy to list, so the panels go and the team
    // name stays blank.
    match->players[0]->side = PlayerSide::None;
    InitializeSelection open;
    open.Invoke();
    EXPECT_FALSE(screen->teamGameObject->activeSelf());
    EXPECT_FALSE(screen->enemyGameObject->activeSelf());
    EXPECT_TRUE(screen->teamNameText->text.empty());
}

TEST_F(RowsTest, ReadyMarksJoinsAndLeavesChangeOnlyTheirRows) {
    InitializeSelection open;
    open.Invoke();
    auto result = std::make_shared<SelectionResult>();
    PlayerSelectedLoadout ready;
    // "enemy2" is the second enemy, hence row 1; the row of "p2" must keep its tick off.
    ready.Invoke("enemy2", result);
    EXPECT_TRUE(screen->enemyTeamOverview[1]->tickGO->activeSelf());
    EXPECT_FALSE(screen->enemyTeamOverview[0]->tickGO->activeSelf());
    ready.Invoke("stranger", result);  // not in the match: nothing

    MatchPlayerPtr late = Add("late", PlayerSide::Attacker, PlayerTeam::Resistance);
    // The new teammate takes the first empty row, index 3, after "me", "mate1" and "mate2".
    screen->OnNewPlayerJoinedMatch(late);
    EXPECT_EQ(TeamRows()[3], "late");
    MatchPlayerPtr lateEnemy = Add("lateEnemy", PlayerSide::Defender, PlayerTeam::LastOrder);
    screen->OnNewPlayerJoinedMatch(lateEnemy);
    EXPECT_EQ(EnemyRows()[2], "lateEnemy");
    screen->OnOldPlayerLeftMatch(match->players[2]);  // mate1
    // The leaver's row is blanked in place and the others do not move up, so "mate2" and "late"
    // stay at 2 and 3.
    EXPECT_EQ(TeamRows(), (std::vector<std::string>{"me", "", "mate2", "late", "", ""}));
    screen->OnOldPlayerLeftMatch(lateEnemy);
    // On the enemy side the leaver's row is switched off rather than emptied.
    EXPECT_EQ(EnemyRows()[2], "-");
}

TEST_F(RowsTest, ASecondRoundOpensOnTheFirstStepWithAFreshPickAndFullRows) {
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
    InitializeSelection open;
    DeInitializeSelection close;
    open.Invoke();
    // Moves away from the first step and marks the pick, so the second opening has both an index
    // and an operator to reset.
    screen->MoveToSpecificStage(1);
    screen->selectionResult->SetOperator("OP");
    close.Invoke();
    EXPECT_EQ(screen->currentStage(), nullptr);
    open.Invoke();
    EXPECT_EQ(screen->currentStageIndex, 0);
    EXPECT_NE(dynamic_cast<ProfileWaitScreenStage*>(screen->currentStage()), nullptr);
    EXPECT_TRUE(screen->selectionResult->selectedOperator.empty());
    EXPECT_EQ(TeamRows(), (std::vector<std::string>{"me", "mate1", "mate2", "", "", ""}));
    EXPECT_EQ(EnemyRows(), (std::vector<std::string>{"p2", "enemy2", "-", "-", "-", "-"}));
}

TEST_F(RowsTest, DeInitializeHidesThePreviewAndRaisesItsEvent) {
    InitializeSelection open;
    open.Invoke();
    auto* preview = Child(*screen, "preview", true)->AddComponent<OperatorShowcaseEntity>();
    // Assigned after the opening, so that it is the preview the screen holds when the closing
    // event comes.
    screen->selectedOperatorShowcase = preview;
    int raised = 0;
    engine::Delegate<> counter{[&] { ++raised; }};
    screen->deInitializeSelection.AddListener(counter);
    DeInitializeSelection close;
    close.Invoke();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(preview->gameObject().activeSelf());
}

}  // namespace

namespace {

TEST_F(ScreenTest, ADisabledScreenComesBackAfterOneSecondOfRealTimeWhileTheModeAndItsHudAreUp) {
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
    engine::Ref<engine::GameObject> waiting;
    // The HUD is made before the mode so that the mode can find it; the screen comes back only
    // while both are up.
    auto* mode = mode_test::MakeModeObject<FFAGamemode>(std::make_shared<PackagedLevel>(), waiting);
    ASSERT_EQ(mode->uiManager(), hud);
    engine::GameObject& go = screen->gameObject();
    go.SetActive(false);
    // At 60 frames a second 54 frames are 0.9 s, still short of the delay. The 12 below bring it
    // to 66 frames, or 1.1 s, just past it.
    Frames(54);  // 0.9 s
    EXPECT_FALSE(go.activeSelf());
    Frames(12);
    EXPECT_TRUE(go.activeSelf());

    // Destroyed while a re-activation waits: it is cancelled.
    go.SetActive(false);
    engine::Destroy(&go);
    // 70 frames are about 1.17 s, long enough for the waiting re-activation to have come due. The
    // last check uses the HUD because `go` no longer refers to a living object.
    Frames(70);
    EXPECT_TRUE(hud->gameObject().activeSelf());
}

}  // namespace
