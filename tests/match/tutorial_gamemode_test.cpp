/*
 * Drives the tutorial mode through its start, the bots' activation, checkpoints, respawns, control
 * highlighting and the match end, with the backend and the in-process server replaced by doubles.
 * The backend double keeps the callbacks of the played mark, so the start goes on when a test
 * calls success or error, and stepped frames then carry it through its later waits. Operators,
 * charges and markers come from pools that have to be filled before the mode spawns them. What was
 * spawned is read back from a player's attachedObjects and the selection in their instantiation
 * data.
 */
#include <gtest/gtest.h>

#include "support/bot_doubles.hpp"
#include "support/recording_detonation.hpp"
#include "backend/backend_fixture.hpp"
#include "backend/network_api_manager.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/time.hpp"
#include "match/tutorial_gamemode.hpp"
#include "mode_test_support.hpp"
#include "net/replication/animator_sync.hpp"

using namespace mode_test;

namespace {

// Gives null for a bot of another type; the callers dereference the result directly and rely on
// Pool having put a RecordingBot on the bot objects.
testing_support::RecordingBot* Recorded(const engine::Ref<engine::Component>& bot) {
    return dynamic_cast<testing_support::RecordingBot*>(bot.get());
}

// The backend: holds the played mark's callbacks until the test answers.
class MarkAPI : public backend_testing::ScriptedAPI {
public:
    // Requests accumulate, so a test can check that the mark was written exactly once, while the
    // two callbacks below belong to the latest request.
    std::vector<backend::UpdateUserDataRequest> writes;
    backend::SuccessCallback<backend::UpdateUserDataResult> success;
    backend::ErrorCallback error;
    void UpdateUserData(const backend::UpdateUserDataRequest& request,
                        backend::SuccessCallback<backend::UpdateUserDataResult> s, backend::ErrorCallback e) override {
        writes.push_back(request);
        // A second write would replace callbacks that were not answered yet; the tests answer the
        // one write before going on.
        success = std::move(s);
        error = std::move(e);
    }
};

// The in-process server as the tutorial mode sees it: players added join the match.
class TutorialServer : public engine::Component, public IMatchServer {
public:
    // Has to be set before AddPlayer or players() is called, since both dereference it; SetUp does
    // so right after adding the component.
    MatchPtr match;
    // Holds just the players that came in through AddPlayer, so the tests can index the bots from
    // 0, whereas players() returns the whole match list with the local player.
    std::vector<MatchPlayerPtr> added;
    void MessageReceived(OfflineMessageReceivedEventsArgs&) override {}
    void Authenticate(const std::string&) override {}
    MatchState matchState() const override { return MatchState::GamePhase; }
    void SetMatchState(MatchState) override {}
    void AddPlayer(MatchPlayerPtr player) override {
        // The size is taken before the push, so the three bots get 100, 101 and 102, which keeps
        // their ids distinct.
        player->playerIDHash = static_cast<int32_t>(100 + added.size());
        added.push_back(player);
        match->players.push_back(player);
    }
    void RemovePlayer(MatchPlayerPtr) override {}
    float GetDamageForHitImpact(const HitObjectRequest&, float) override { return 0; }
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>&, const std::shared_ptr<NetworkedObject>&) override {}
    const std::vector<std::shared_ptr<IServerModule>>& serverModules() const override { return modules_; }
    std::shared_ptr<IGamemodeData> GetGamemodeData() const override { return nullptr; }
    std::shared_ptr<GamemodeSettings> GetGamemodeSettings() const override { return nullptr; }
    void SetGamemodeData(std::shared_ptr<IGamemodeData>) override {}
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
    void SetPlayers(std::vector<MatchPlayerPtr>) override {}
    const std::vector<MatchPlayerPtr>& players() const override { return match->players; }

private:
    std::vector<std::shared_ptr<IServerModule>> modules_;
};

class TutorialTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        api = backend::NetworkAPIManager::instance()->Initialize<MarkAPI>({});
        tutorialServer = net->gameObject().AddComponent<TutorialServer>();
        tutorialServer->match = match;
        client->server = tutorialServer;
        // Player and bots use separate identities and therefore separate pools, because the bot
        // objects need the extra behaviour components.
        playerItem = Addressed(Item("1998", ItemType::PoolableObject));
        botItem = Addressed(Item("1998Bot", ItemType::PoolableObject));
        // Three player objects cover the first spawn and a respawn; the three bot objects match
        // the three bot spawns below.
        for (int i = 0; i < 3; ++i) Pool(playerItem, false);
        for (int i = 0; i < 3; ++i) Pool(botItem, true);
        mode = MakeMode<TutorialGamemode>();
        mode->playerControllerItem = playerItem;
        mode->botItem = botItem;
        mode->playerSpawn = At("playerSpawn", {1, 0, 2});
        // The x values are 10 times the one-based index, which the spawn test uses to compute the
        // expected positions.
        mode->botSpawns = {At("bot1", {10, 0, 0}), At("bot2", {20, 0, 0}), At("bot3", {30, 0, 0})};
    }
    // The identity with an address (so it can be pooled).
    template <class T>
    static std::shared_ptr<T> Addressed(std::shared_ptr<T> identity) {
        // The path is built from the name, for example "tutorial-test/1998", so the name has to be
        // set before this call. The same pointer is returned, which lets a creation expression be
        // wrapped directly.
        identity->addressablePath = "tutorial-test/" + identity->name;
        identity->OnValidate();
        return identity;
    }
    // A pooled, inactive operator object (a bot's with its behaviour tree, switched off).
    void Pool(const std::shared_ptr<ItemObject>& item, bool bot) {
        auto* go = engine::GameObject::Create(item->itemId());
        go->SetActive(false);
        auto* e = go->AddComponent<Entity>();
        e->identityType = item;
        go->AddComponent<NetworkView>()->objectType = StreamObjectType::Operator;
        if (bot) {
            auto* ai = go->AddComponent<testing_support::RecordingBot>();
            ai->tree = go->AddComponent<testing_support::RecordingTree>();
            // Starts switched off so that the breach test can attribute the counted enable call to
            // the mode.
            ai->tree->SetEnabled(false);
        }
        e->SetAllowPooling(true);
        PoolingManager::AddToPool(item, e, nullptr, false);
    }
    static engine::Transform* At(const char* name, engine::Vector3 p) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(p);
        return &go->transform();
    }
    // The selections of the operators spawned for the player with that id, in order.
    std::vector<SelectionResult> Spawned(const MatchPlayer& player) const {
        // Objects without a SelectionResult under "selection" are skipped, so an index here
        // matches the index in attachedObjects only while the player's attached objects all carry
        // one. The tests that compare mine[1] with attachedObjects[1] depend on that.
        std::vector<SelectionResult> out;
        for (const NetworkedObjectPtr& o : player.attachedObjects) {
            RecordPtr record;
            if (o && o->instantiationData && o->instantiationData->TryGetValue("selection", record))
                if (auto s = std::dynamic_pointer_cast<SelectionResult>(record)) out.push_back(*s);
        }
        return out;
    }
    // Runs the start until the bots have spawned and the wait before the cut scene is over.
    void StartAndAnswer() {
        // The frames before the answer let the start reach the backend write, and those after it
        // let the player and then the bots spawn. A failed ASSERT returns from this helper and not
        // from the calling test.
        mode->StartRoutine(mode->InitializeGamemode());
        Frames(2);
        ASSERT_TRUE(api->success);
        api->success({});
        Frames(3);
    }
    MarkAPI* api = nullptr;
    TutorialServer* tutorialServer = nullptr;
    std::shared_ptr<ItemObject> playerItem, botItem;
    TutorialGamemode* mode = nullptr;
};

TEST_F(TutorialTest, ThePlayedMarkIsStoredBeforeAnythingSpawnsThenThePlayerAndOneBotPerSpawn) {
    mode->StartRoutine(mode->InitializeGamemode());
    // Several frames pass without an answer, so a start that merely waited a frame or two instead
    // of waiting for the reply would already have spawned the player.
    Frames(5);
    ASSERT_EQ(api->writes.size(), 1u);
    EXPECT_EQ(api->writes[0].Data, (std::map<std::string, std::string>{{"TutorialPlayed", "true"}}));
    EXPECT_TRUE(Local()->attachedObjects.empty()) << "nothing spawns while the mark is unanswered";
    EXPECT_TRUE(tutorialServer->added.empty());

    api->success({});
    // One frame separates the two stages: the player is there after it, the bots after the next.
    // Stepping two frames here would hide that order.
    Frames(1);
    std::vector<SelectionResult> mine = Spawned(*Local());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].selectedOperator, "rookie_attacker");
    EXPECT_EQ(*mine[0].selectedWeapons, (std::vector<std::string>{"AR00", "PS00", "grappleGun", "wallBarricadeWep",
                                                                  "doorBarricadeWeapon", "EMPBomb", "ME01"}));
    EXPECT_EQ(Local()->attachedObjects[0]->position, (engine::Vector3{1, 0, 2}));
    EXPECT_TRUE(tutorialServer->added.empty()) << "the bots follow a frame later";

    Frames(1);
    ASSERT_EQ(tutorialServer->added.size(), 3u);
    ASSERT_EQ(mode->tutorialBots.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const MatchPlayer& bot = *tutorialServer->added[i];
        EXPECT_TRUE(bot.isBot());
        std::vector<SelectionResult> theirs = Spawned(bot);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(theirs[0].selectedOperator, "rookie_attacker");
        EXPECT_EQ(*theirs[0].selectedWeapons, (std::vector<std::string>{"AR04", "PS03"}));
        // For i = 1 this expects x = 20, the place of bot2, so the bots are added in the order of
        // the botSpawns list.
        EXPECT_EQ(bot.attachedObjects[0]->position, (engine::Vector3{10.0f * float(i + 1), 0, 0}));
    }
}

TEST_F(TutorialTest, AFailedMarkIsLoggedAndTheTutorialGoesOnAndAMissingOpeningTimelineLogsItsError) {
    mode->StartRoutine(mode->InitializeGamemode());
    Frames(1);
    ASSERT_TRUE(api->error);
    backend::PlayFabError e;
    e.ErrorMessage = "service down";
    // Answers through the error callback alone; success is not called, so the spawn checked below
    // has to come from the failure path.
    api->error(e);
    Frames(2);
    EXPECT_TRUE(log.ContainsSubstring("The tutorial could not be marked as played"));
    EXPECT_EQ(Spawned(*Local()).size(), 1u);
    // Checked before the long wait, so that the same text found after it is known to come from the
    // cut scene step and not from the spawn.
    EXPECT_FALSE(log.ContainsSubstring(TutorialGamemode::kNoTimelineError));
    Frames(70);  // the 1 s wait before the cut scene
    EXPECT_TRUE(log.ContainsSubstring(TutorialGamemode::kNoTimelineError));
    // The start has ended at the missing timeline, before it reached its subscription to the plant
    // events.
    EXPECT_EQ(OnEmpBombPlantedEvent::listenerCount(), 0) << "the plant events are not subscribed";
}

TEST_F(TutorialTest, ThreeChargesBringTheBotsAliveFiveSecondsAfterTheBreach) {
    auto charge = std::make_shared<IdentityType>();
    charge->name = "C4";
    charge = Addressed(charge);
    // One pooled charge per explosion location set below.
    for (int i = 0; i < 3; ++i) {
        auto* go = engine::GameObject::Create("charge");
        go->SetActive(false);
        auto* e = go->AddComponent<Entity>();
        e->identityType = charge;
        go->AddComponent<testing_support::RecordingDetonation>();
        e->SetAllowPooling(true);
        PoolingManager::AddToPool(charge, e, nullptr, false);
    }
    mode->cFourExplosiveID = charge;
    mode->explosionLocations = {At("c1", {1, 2, 3}), At("c2", {4, 5, 6}), At("c3", {7, 8, 9})};
    StartAndAnswer();
    ASSERT_EQ(mode->tutorialBots.size(), 3u);

    // The five seconds count from this event, not from the start of the mode.
    TriggerBombBreachEvent().Invoke();
    // 49 steps of 0.1 s end at 4.9 s, just short of the delay. The two further steps reach 5.1 s,
    // so the check doesn't hang on rounding at exactly 5.0.
    Frames(49, 0.1);  // 4.9 s
    for (const auto& bot : mode->tutorialBots) EXPECT_EQ(Recorded(bot)->tree->enableBehaviorCalls, 0);
    Frames(2, 0.1);
    for (const auto& bot : mode->tutorialBots) EXPECT_EQ(Recorded(bot)->tree->enableBehaviorCalls, 1);
    std::vector<engine::Vector3> impacts;
    for (auto* c4 : engine::FindObjectsOfType<testing_support::RecordingDetonation>(true))
        for (const auto& impact : c4->explosionImpacts) {
            EXPECT_EQ(impact.radius, 1.0f);
            impacts.push_back({impact.position.x, impact.position.y, impact.position.z});
        }
    // The search promises no order that matches the locations. Their x values 1, 4 and 7 differ,
    // so sorting by x gives one fixed order, and the comparison then also proves that there are
    // exactly three impacts.
    std::sort(impacts.begin(), impacts.end(), [](auto a, auto b) { return a.x < b.x; });
    EXPECT_EQ(impacts, (std::vector<engine::Vector3>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
}

TEST_F(TutorialTest, CheckpointsKeepTheFurthestAndTheRespawnFollowsFourRealSeconds) {
    StartAndAnswer();
    // The selection is built at once, since the respawn reads the built result. The weapon's
    // number repeats the level, so the weapon found after the respawn tells which checkpoint
    // supplied it.
    auto checkpoint = [&](int level, engine::Vector3 p, std::string weapon) {
        auto* c = At("checkpoint", p)->gameObject().AddComponent<TutorialCheckpoint>();
        c->level = level;
        c->selectedWeapons = {std::move(weapon)};
        c->BuildSelection();
        return c;
    };
    TutorialCheckpoint* two = checkpoint(2, {2, 0, 0}, "AR02");
    TutorialCheckpoint* one = checkpoint(1, {1, 0, 0}, "AR01");
    TutorialCheckpoint* three = checkpoint(3, {3, 0, 0}, "AR03");
    // Pairs of the checkpoint reached and the one the mode should then hold: level 2 is taken,
    // level 1 is lower and leaves 2 in place, level 3 replaces it.
    const std::pair<TutorialCheckpoint*, TutorialCheckpoint*> steps[] = {{two, two}, {one, two}, {three, three}};
    for (const auto& [reached, kept] : steps) {
        reached->Reach();
        EXPECT_EQ(mode->cachedCheckpoint.get(), kept) << "after level " << reached->level;
    }

    // Paused game: the respawn still comes after 4 s of real time, at the checkpoint.
    engine::Time::SetTimeScale(0);
    mode->OnPlayerDied(Local(), tutorialServer->added[0], "AR04", {});
    // 39 steps give 3.9 s, so the first spawn is still the sole one; two more give 4.1 s, past the
    // 4 s wait.
    Frames(39, 0.1);
    EXPECT_EQ(Spawned(*Local()).size(), 1u);
    Frames(2, 0.1);
    std::vector<SelectionResult> mine = Spawned(*Local());
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(*mine[1].selectedWeapons, (std::vector<std::string>{"AR03"}));
    EXPECT_EQ(Local()->attachedObjects[1]->position, (engine::Vector3{3, 0, 0}));
    // The scale is engine-wide, so it is put back before the rest of the test.
    engine::Time::SetTimeScale(1);

    // A bot's death starts no respawn.
    mode->OnPlayerDied(tutorialServer->added[0], Local(), "AR00", {});
    // Also depends on the player's own respawn having finished above; one still running would make
    // this true.
    EXPECT_FALSE(mode->respawnRunning());
}

TEST_F(TutorialTest, WithoutACheckpointTheRespawnIsAtThePlayerSpawnWithTheDefaultSelection) {
    StartAndAnswer();
    // No killer is passed, so the respawn has to work without one, and no checkpoint has been
    // reached, so there is no cached one to take a place or selection from.
    mode->OnPlayerDied(Local(), nullptr, "AR04", {});
    Frames(41, 0.1);
    std::vector<SelectionResult> mine = Spawned(*Local());
    ASSERT_EQ(mine.size(), 2u);
    // Seven is the length of the default loadout that the first spawn test lists by name; the
    // bots' loadout has two.
    EXPECT_EQ(mine[1].selectedWeapons->size(), 7u);
    EXPECT_EQ(Local()->attachedObjects[1]->position, (engine::Vector3{1, 0, 2}));
}

// The managed controls: one operator input component with an on-screen "Shoot" button.
class TutorialInputTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        GlobalInputManager::instance();
        highlighter = std::make_shared<IdentityType>();
        highlighter->name = "Highlighter";
        highlighter = Addressed(highlighter);
        // Two markers are pooled, although the tests hold at most one at a time.
        for (int i = 0; i < 2; ++i) {
            auto* go = engine::GameObject::Create("marker");
            go->SetActive(false);
            go->AddComponent<engine::RectTransform>();
            // The animator sits on a child of the marker, so it has to be looked up among the
            // children and not on the Entity's own object.
            auto* pulse = engine::GameObject::Create("pulse");
            pulse->transform().SetParent(&go->transform(), false);
            auto* animator = pulse->AddComponent<engine::Animator>();
            animator->SetController(engine::AnimatorController::FromText(
                R"({"parameters": [{"name": "AlwaysPulse", "type": "Bool"}, {"name": "Pulse", "type": "Trigger"}]})",
                "marker"));
            // Starts as true so that the later check for false proves the mode cleared it, rather
            // than finding a default.
            animator->SetBool("AlwaysPulse", true);
            auto* e = go->AddComponent<Entity>();
            e->identityType = highlighter;
            e->SetAllowPooling(true);
            PoolingManager::AddToPool(highlighter, e, nullptr, false);
        }
        mode->buttonHighlighterID = highlighter;
        auto* button = engine::GameObject::Create("ShootButton");
        button->AddComponent<engine::RectTransform>();
        shootButton = button->AddComponent<FixedOnScreenButton>();
        inputs = engine::GameObject::Create("inputs")->AddComponent<OperatorInputsComponent>();
        inputs->shoot.SetButtonRef(shootButton);
        // Indexing creates the entry, and that makes "Shoot" a managed control; names without an
        // entry, such as "Reload" below, are left alone.
        mode->toggeableInputs["Shoot"].allowHighlight = true;
    }
    std::shared_ptr<IdentityType> highlighter;
    FixedOnScreenButton* shootButton = nullptr;
    OperatorInputsComponent* inputs = nullptr;
};

TEST_F(TutorialInputTest, ADisabledControlIsHiddenThenShownWithAMarkerThatMovesToItsButton) {
    mode->StartRoutine(mode->InitializeGamemode());
    // No frame is stepped after the start and the mark is unanswered, so hiding the controls must
    // not depend on the backend's reply.
    ControllerUICompletedEvent().Invoke(StreamObjectType::Operator);
    EXPECT_FALSE(shootButton->gameObject().activeSelf());
    ModifiableInput& entry = mode->toggeableInputs["Shoot"];
    // The entry points at the component's own input rather than a copy, so changes made through it
    // reach the real control.
    EXPECT_EQ(entry.inputObject, &inputs->shoot);
    ASSERT_EQ(entry.buttonHighlighter.size(), 1u);
    // Clears the marker made while hiding, so the one found after enabling is known to come from
    // the enable call.
    mode->DisableHighlight("Shoot");
    EXPECT_TRUE(entry.buttonHighlighter.empty());

    // An unmanaged name changes nothing.
    EnableTutorialInput().Invoke("Reload");
    EXPECT_FALSE(shootButton->gameObject().activeSelf());
    EXPECT_FALSE(entry.enabled);

    EnableTutorialInput().Invoke("Shoot");
    EXPECT_TRUE(shootButton->gameObject().activeSelf());
    EXPECT_TRUE(entry.enabled);
    ASSERT_EQ(entry.buttonHighlighter.size(), 1u);
    Entity* marker = entry.buttonHighlighter[0].get();
    ASSERT_TRUE(marker);
    // The marker is parented to the button, so an anchored position of (0, 0) means it has arrived
    // there.
    EXPECT_EQ(&marker->transform().parent()->gameObject(), &shootButton->gameObject());
    auto* rect = marker->GetComponent<engine::RectTransform>();
    auto* animator = marker->GetComponentInChildren<engine::Animator>(true);
    ASSERT_TRUE(animator);
    EXPECT_FALSE(animator->GetBool("AlwaysPulse"));
    // Taken as a copy, because the rect's own value changes once the marker moves.
    const engine::Vector2 start = rect->anchoredPosition;
    EXPECT_GT(std::abs(start.x) + std::abs(start.y), 1.0f) << "the marker starts at the screen's centre";
    // Half a second, inside the 1 s wait. The 6 s stepped afterwards cover the rest of the wait
    // and the whole movement.
    Frames(5, 0.1);
    EXPECT_EQ(rect->anchoredPosition, start) << "it waits 1 s before it moves";
    EXPECT_FALSE(animator->GetBool("Pulse"));
    Frames(60, 0.1);
    EXPECT_EQ(rect->anchoredPosition, (engine::Vector2{0, 0}));
    EXPECT_TRUE(animator->GetBool("Pulse")) << "it pulses on arrival";

    mode->DisableHighlight("Shoot");
    // The raw pointer can still be read because the marker is switched off and not destroyed when
    // the highlight ends.
    EXPECT_FALSE(marker->gameObject().activeSelf());
    EXPECT_TRUE(entry.buttonHighlighter.empty());
}

TEST_F(TutorialInputTest, AManagedControlWithoutButtonsIsSkippedWithAWarning) {
    // Both the single reference and the list are emptied, as SetUp gave the input a button through
    // SetButtonRef.
    inputs->shoot.buttonRef.reset();
    inputs->shoot.buttonRefs.clear();
    mode->FetchAndHideInputs(StreamObjectType::Operator);
    mode->ShowDisabledInputs("Shoot");
    // One warning comes from hiding and one from showing, so neither call stays silent or stops at
    // the missing button.
    EXPECT_EQ(log.CountSubstring(TutorialGamemode::kNoButtonsWarning), 2);
    // Showing a control that has no button must not mark it as enabled.
    EXPECT_FALSE(mode->toggeableInputs["Shoot"].enabled);
}

TEST_F(TutorialTest, TheMatchEndSwitchesTheBotsOffAndClosesTheConnection) {
    StartAndAnswer();
    // A Ref and not the raw pointer, because the component is destroyed during this test and the
    // Ref then yields null instead of dangling.
    engine::Ref<TutorialServer> server = tutorialServer;
    mode->OnMatchStateChanged(MatchState::GamePhase, MatchState::MatchEndedPhase, NetworkHashtable{});
    for (const auto& bot : mode->tutorialBots) {
        NetworkView* view = GetNetworkView(&bot->gameObject());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->activeState, ActiveState::Inactive);
    }
    EXPECT_EQ(client->server, nullptr) << "the loopback is closed";
    // The client lets go of the server at once, while the component itself is checked as gone
    // after a frame.
    Frames(1);
    EXPECT_FALSE(server.get());
    // Asked after the connection has closed, so it has to answer without a server.
    EXPECT_FALSE(mode->HandleSpectating());
}

}  // namespace

