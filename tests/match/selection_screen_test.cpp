#include <gtest/gtest.h>

#include <cstdlib>

#include "core/services/frontend_fx_services.hpp"
#include "engine/camera.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/selection_fixture.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/rpc.hpp"

using namespace selection_test;

namespace {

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
        Pool<SpawnSelectionEntry>(entryIdentity, 4, [](SpawnSelectionEntry& e) {
            e.selectSpawnPoint = e.gameObject().AddComponent<engine::Button>();
            e.confirmedSpawnTick = Child(e, "tick", false);
            e.playerVotes = Child(e, "votes", true)->AddComponent<engine::Image>();
            e.playerVotes->SetAlpha(0);
            e.selectedCountText = Child(e, "count", true)->AddComponent<engine::Text>();
        });
        Pool<SpawnPointDisplay>(displayIdentity, 4, [](SpawnPointDisplay& d) {
            d.spawnBorder = d.gameObject().AddComponent<engine::Image>();
            d.selectedColor = engine::Color::red();
        });
    }
    SpawnPointLogic* Point(const std::string& name, int32_t id, PlayerSide side) {
        auto* go = engine::GameObject::Create(name);
        auto* view = go->AddComponent<NetworkView>();
        auto* p = go->AddComponent<SpawnPointLogic>();
        view->rpcs.Attach(*view, {DRPC::For(*p, "SelectSpawnPoint")});
        p->spawnPointName = name;
        p->m_id = id;
        p->forTeam = side;
        p->_showInSelection = true;
        p->spawnCameraTransform = &Child(*p, "cam", true)->transform();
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
        stage->SetSelectionUIReference(screen);
        return stage;
    }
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
    auto* enemy = Point("enemy", 7, PlayerSide::Defender);
    auto* first = Point("first", 3, PlayerSide::Attacker);
    auto* second = Point("second", 4, PlayerSide::Attacker);
    auto* stage = Stage();
    stage->Initialize();

    EXPECT_FALSE(enemy->spawnPointSelectionEntry);
    EXPECT_FALSE(enemy->spawnPointDisplay);
    ASSERT_TRUE(first->spawnPointSelectionEntry);
    ASSERT_TRUE(second->spawnPointSelectionEntry);
    auto* chosen = dynamic_cast<SpawnSelectionEntry*>(first->spawnPointSelectionEntry.get());
    EXPECT_EQ(stage->currentSpawnSelection.get(), chosen);
    EXPECT_TRUE(chosen->isSelected);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 3);
    EXPECT_EQ(Rpcs(), (std::vector<std::string>{"SelectSpawnPoint@team"}));
    EXPECT_EQ(mode->spawnPointSelectionCam->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(dynamic_cast<SpawnPointDisplay*>(first->spawnPointDisplay.get())->spawnBorder->color,
              engine::Color::red());
    EXPECT_TRUE(log.Contains("Selecting Spawn Point via RPC"));

    // A second tap on the chosen one sends nothing; the other one moves the choice.
    chosen->selectSpawnPoint->Press();
    EXPECT_EQ(Rpcs().size(), 1u);
    dynamic_cast<SpawnSelectionEntry*>(second->spawnPointSelectionEntry.get())->selectSpawnPoint->Press();
    EXPECT_EQ(Rpcs().size(), 2u);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 4);
    EXPECT_FALSE(chosen->isSelected);
    EXPECT_FALSE(chosen->confirmedSpawnTick->activeSelf());

    stage->Close();
    EXPECT_FALSE(first->spawnPointSelectionEntry);
    EXPECT_FALSE(chosen->gameObject().activeSelf());

    // Opened again in a later round, with buttons that come back from the pool marked
    // chosen, the first point is chosen and announced again.
    for (const auto& e : *PoolingManager::EntitiesOf(*entryIdentity))
        if (auto* button = dynamic_cast<SpawnSelectionEntry*>(e.get())) button->isSelected = true;
    stage->Initialize();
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
    ASSERT_EQ(Rpcs().size(), 1u);

    std::vector<std::function<void()>> pending;
    auto hold = [&](engine::GameObject*, std::function<void()> done, const engine::AnimationCurve*, float) {
        pending.push_back(std::move(done));
    };
    FrontendFx::SetFades(hold, hold);
    auto entry = [](SpawnPointLogic* p) { return dynamic_cast<SpawnSelectionEntry*>(p->spawnPointSelectionEntry.get()); };
    entry(second)->selectSpawnPoint->Press();
    Frames(1);
    ASSERT_TRUE(stage->fadingCamera.running());
    entry(second)->selectSpawnPoint->Press();
    entry(third)->selectSpawnPoint->Press();
    for (int i = 0; i < 10 && stage->fadingCamera.running(); ++i) {
        auto done = std::move(pending);
        pending.clear();
        for (auto& d : done)
            if (d) d();
        Frames(1);
    }
    EXPECT_FALSE(stage->fadingCamera.running());
    EXPECT_EQ(Rpcs().size(), 2u);
    EXPECT_EQ(screen->selectionResult->spawnPointID, 4);
    stage->Close();
    FrontendFx::Reset();
}

TEST_F(SpawnStageTest, VotesFadeTheImageInAtTheFirstAndOutAtNone) {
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
    auto votesFades = [&] {
        int n = 0;
        for (auto& f : FrontendFx::fadeRequests()) n += f.object.get() == &entry->playerVotes->gameObject();
        return n;
    };
    EXPECT_EQ(votesFades(), 0);
    point->SetVotes(1);
    EXPECT_EQ(votesFades(), 1);
    EXPECT_FLOAT_EQ(entry->playerVotes->alpha(), 1);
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
        EXPECT_EQ(row->avatarBorder->sprite, c.ready ? row->readySprite : row->selectingSprite);
    }
}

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
        Pool<LoadoutSelectionStage>(loadoutIdentity, 1, [](LoadoutSelectionStage&) {});
        waitIdentity = Identity("waitStage");
        Pool<ProfileWaitScreenStage>(waitIdentity, 1, [](ProfileWaitScreenStage& s) { s.stageHeaderName = "Waiting"; });
        screen->headerText = Child(*screen, "header", true)->AddComponent<engine::Text>();
    }
    void Lists(std::initializer_list<std::pair<MatchGameModeType, std::vector<IdentityPtr>>> lists) {
        screen->stagesPerMode.clear();
        for (const auto& [m, ids] : lists)
            for (const auto& id : ids) screen->stagesPerMode[m].push_back(SelectionStageHUD{{}, id});
    }
    IdentityPtr loadoutIdentity, waitIdentity;
};

TEST_F(ScreenTest, AModeWithoutAListFallsBackToFreeForAllWithItsError) {
    match->gamemode = MatchGameModeType::TeamDeathmatch;
    Lists({{MatchGameModeType::FreeForAll, {waitIdentity}}});
    screen->MoveToSpecificStage(0);
    EXPECT_EQ(log.CountMessage("Gamemode TeamDeathmatch wasn't setup for the selection UI - Falling back to FFA setup!"),
              1);
    ASSERT_NE(dynamic_cast<ProfileWaitScreenStage*>(screen->currentStage()), nullptr);
    EXPECT_EQ(screen->headerText->text, "Waiting");
    EXPECT_EQ(screen->currentStage()->selectionUIReference.get(), screen);
}

TEST_F(ScreenTest, AnIndexBeyondTheListGivesOneErrorAndChangesNothing) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity}}});
    screen->MoveToSpecificStage(0);
    SelectionStage* open = screen->currentStage();
    log.Clear();
    OnMoveByIndexSelectionScreen move;
    move.Invoke(5);
    screen->MoveToSpecificStage(-1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_EQ(screen->currentStage(), open);
    EXPECT_EQ(screen->currentStageIndex, 0);
}

TEST_F(ScreenTest, BackFromTheLoadoutStageSendsTheDeselectRequest) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
    screen->MoveToSpecificStage(0);
    screen->OnBack();  // the waiting screen: nothing
    EXPECT_EQ(server->Count(GameServerClientRequestTags::DeselectOperator), 0);
    screen->MoveToSpecificStage(1);
    screen->OnBack();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::DeselectOperator), 1);
    EXPECT_EQ(screen->currentStageIndex, 0);
}

TEST_F(ScreenTest, TheSendActionHandsTheFinishedPickToTheMode) {
    match->gamemode = MatchGameModeType::FreeForAll;
    screen->stagesPerMode.clear();
    ASSERT_TRUE(screen->LoadStageLists(R"({"FreeForAll": [{"actions": ["SendSelectionResult"]}],
                                           "Nowhere": [], "BombDefuse": [{"actions": ["Explode"]}]})",
                                       "test lists"));
    // The unknown mode and the unknown action.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2) << ::testing::PrintToString(log.messages(engine::LogType::Error));
    std::vector<std::string> got;
    engine::Delegate<std::shared_ptr<SelectionResult>> listener{
        [&](const std::shared_ptr<SelectionResult>& r) { got.push_back(r->selectedOperator); }};
    OnSelectionResult::AddGlobalListener(listener);
    screen->selectionResult->SetOperator("OP");
    screen->MoveToSpecificStage(0);
    OnSelectionResult::RemoveGlobalListener(listener);
    EXPECT_EQ(got, (std::vector<std::string>{"OP"}));
}

TEST_F(SelectionTest, TheAuthoredStageListsLoadForEveryServedMode) {
    engine::Assets::ResetForTests();
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    auto* go = engine::GameObject::Create("AuthoredScreen");
    auto* authored = go->AddComponent<SelectionUIManager>();
    EXPECT_EQ(log.messages(engine::LogType::Error), std::vector<std::string>{});
    // Each stage of the round-based list comes from the pool with its parts and entry identities.
    std::vector<SelectionStage*> stages;
    for (auto& step : authored->stagesPerMode[MatchGameModeType::BombDefuse])
        if (step.selectionStageIdentity)
            stages.push_back(PoolingManager::GetFromPool<SelectionStage>(step.selectionStageIdentity));
    ASSERT_EQ(stages.size(), 4u);
    auto* op = dynamic_cast<OperatorSelectionStage*>(stages[0]);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->operatorLockInButton);
    ASSERT_TRUE(op->operatorEntryIdentity);
    auto* entry = PoolingManager::GetFromPool<OperatorEntry>(op->operatorEntryIdentity);
    ASSERT_NE(entry, nullptr);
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
    engine::Assets::ResetForTests();
    for (MatchGameModeType m : {MatchGameModeType::FreeForAll, MatchGameModeType::Practice, MatchGameModeType::BombDefuse,
                                MatchGameModeType::SecureTheArea, MatchGameModeType::IntelGather}) {
        ASSERT_TRUE(authored->stagesPerMode.count(m)) << MatchGameModeTypeName(m);
        EXPECT_GE(authored->stagesPerMode[m].size(), 3u);
        EXPECT_TRUE(authored->stagesPerMode[m][0].selectionStageIdentity);
    }
}

}  // namespace

namespace {

TEST_F(ScreenTest, OpeningStartsAFreshPickAtTheFirstStageAndClosingReturnsTheStage) {
    match->gamemode = MatchGameModeType::BombDefuse;
    Lists({{MatchGameModeType::BombDefuse, {waitIdentity, loadoutIdentity}}});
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
    EXPECT_EQ(screen->currentStageIndex, -1);
    EXPECT_FALSE(stage->gameObject().activeSelf());
}

}  // namespace

namespace {

// The free-for-all walk: operator, loadout, then the pick handed to the mode.
TEST_F(ScreenTest, TheFreeForAllWalkHandsOneCompletePickToTheMode) {
    using backend::TypeOfWeapon;
    ShowcasePool(1);
    Weapon("AR", ItemType::Primary, TypeOfWeapon::Primary);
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
    auto* loadout = dynamic_cast<LoadoutSelectionStage*>(PoolingManager::EntitiesOf(*loadoutIdentity)->front().get());
    loadout->weaponLockInButton = Child(*loadout, "lockIn", true)->AddComponent<engine::Button>();
    loadout->supportedWeaponItems = {
        {ItemType::Primary, Child(*loadout, "primary", true)->AddComponent<LoadoutSelectionCategories>()}};
    screen->stagesPerMode.clear();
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
    opStage->operatorLockInButton->Press();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectOperator), 1);
    ASSERT_EQ(screen->currentStage(), loadout);
    loadout->weaponLockInButton->Press();
    OnSelectionResult::RemoveGlobalListener(listener);

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->selectedOperator, "OP");
    EXPECT_EQ(*sent[0]->selectedWeapons, (std::vector<std::string>{"AR"}));
    EXPECT_EQ(screen->currentStageIndex, 2);
    EXPECT_EQ(screen->currentStage(), nullptr);
    EXPECT_FALSE(opStage->gameObject().activeSelf());
    EXPECT_FALSE(loadout->gameObject().activeSelf());
}

}  // namespace
