#include <gtest/gtest.h>

#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"
#include "support/recording_popup_windows.hpp"
#include "support/word_lookup.hpp"
#include "support/recording_audio.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/player_character_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "engine/quality.hpp"
#include "engine/ui.hpp"
#include "match/game_mode.hpp"
#include "match/match_types.hpp"
#include "mode_test_support.hpp"
#include "net/support/replication_world.hpp"
#include "player/controller.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

// One list for hooks and listeners alike, so their relative order is kept. Being a function-local
// static it lives until the process ends and has to be cleared between tests.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// A mode that records its hooks.
class TracingMode : public GameMode {
public:
    // Replaces the base hook instead of wrapping it. None of the expected traces holds this entry,
    // so a state change that came through here would fail its comparison.
    bool HandleSpectating() override {
        Trace().push_back("hook HandleSpectating");
        return true;
    }
    // The entry is pushed before the base runs, so whatever the base hook raises is listed after
    // it. Swapping the two lines would reverse the order the tests read.
    void OnCinematics() override {
        Trace().push_back("hook OnCinematics");
        GameMode::OnCinematics();
    }
    void WaitingForPlayersToBeReadyInMatch() override {
        Trace().push_back("hook WaitingForPlayersToBeReadyInMatch");
        GameMode::WaitingForPlayersToBeReadyInMatch();
    }
    // The base is not called here, so the preparation case sees this entry and the events raised
    // outside the hook, and nothing the base hook might add.
    void OnPreparationPhase() override { Trace().push_back("hook OnPreparationPhase"); }
    void OnGamePhase() override {
        Trace().push_back("hook OnGamePhase");
        GameMode::OnGamePhase();
    }
    void OnRoundEnded(const NetworkHashtable& d) override {
        Trace().push_back("hook OnRoundEnded");
        GameMode::OnRoundEnded(d);
    }
    void OnMatchEnded() override {
        Trace().push_back("hook OnMatchEnded");
        GameMode::OnMatchEnded();
    }
};

// Global listeners of every phase event, each writing its name into the trace.
struct PhaseRecorder {
    using H = engine::Delegate<NetworkHashtable>;
    // The lambda keeps the pointer, not a copy of the text, so the name must outlive the delegate.
    // String literals do.
    static H Named(const char* name) {
        return H([name](const NetworkHashtable&) { Trace().push_back(name); });
    }
    // These events share the NetworkHashtable payload, so one delegate type serves them. The
    // delegates are members because the same objects are passed when adding and when removing.
    H cine = Named("CinematicsPhaseStarted"), wait = Named("WaitingForPlayersToBeReadyInMatch"),
      prep = Named("PreparationPhaseStarted"), game = Named("GamePhaseStarted"), round = Named("RoundEndedPhase"),
      ended = Named("MatchEndedPhase"), ready = Named("AllPlayersAreReadyInMatchScene"),
      loaded = Named("PlayersLoadedIntoScene");
    // Any state other than Start is written as End.
    engine::Delegate<CinematicState> state{[](const CinematicState& s) {
        Trace().push_back(s == CinematicState::Start ? "CinematicsStateChanged(Start)" : "CinematicsStateChanged(End)");
    }};
    engine::Delegate<> init{[] { Trace().push_back("InitializeSelection"); }};
    engine::Delegate<> sceneLoaded{[] { Trace().push_back("GamemodeSceneLoadedEvent"); }};
    // Listening lasts exactly as long as the recorder's scope. Without the removal in the
    // destructor the global events would keep delegates whose owner is gone.
    PhaseRecorder() { Apply(true); }
    ~PhaseRecorder() { Apply(false); }
    void Apply(bool add) {
        // The event type travels as an empty std::type_identity value, since a generic lambda
        // learns types from its arguments. Adding and removing run through the same list below, so
        // an event added here is also removed.
        auto on = [add](auto type, auto& d) {
            using E = typename decltype(type)::type;
            if (add) E::AddGlobalListener(d);
            else E::RemoveGlobalListener(d);
        };
        on(std::type_identity<CinematicsPhaseStarted>{}, cine);
        on(std::type_identity<match::WaitingForPlayersToBeReadyInMatch>{}, wait);
        on(std::type_identity<PreparationPhaseStarted>{}, prep);
        on(std::type_identity<GamePhaseStarted>{}, game);
        on(std::type_identity<match::RoundEndedPhase>{}, round);
        on(std::type_identity<match::MatchEndedPhase>{}, ended);
        on(std::type_identity<AllPlayersAreReadyInMatchScene>{}, ready);
        on(std::type_identity<PlayersLoadedIntoScene>{}, loaded);
        on(std::type_identity<CinematicsStateChanged>{}, state);
        on(std::type_identity<InitializeSelection>{}, init);
        on(std::type_identity<GamemodeSceneLoadedEvent>{}, sceneLoaded);
    }
};

// A scene camera view and another view, registered.
class TestSceneCamera : public player::SceneCameraController {};
// Derives from a different controller base than the scene camera, which gives the switch a view to
// leave.
class TestOtherView : public player::SimpleController<InputControlComponent> {};
struct SceneCameras {
    SceneCameras() {
        scene = engine::GameObject::Create("sceneView")->AddComponent<TestSceneCamera>();
        other = engine::GameObject::Create("otherView")->AddComponent<TestOtherView>();
    }
    // Both pointers are borrowed from the game objects the components sit on.
    TestSceneCamera* scene;
    TestOtherView* other;
};

class GameModeTest : public replication_world::WorldTest {
protected:
    // The base set-up comes first because it builds the world. Clearing the trace and both
    // recorders matters to tests that compare the whole trace or read the first recorded call.
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        Trace().clear();
        testsupport::VoiceRecorder().Reset();
        testsupport::AudioRecorder().Reset();
        menu = std::make_shared<PackagedLevel>();
        menu->name = "Menu";
        popups = testing_support::RecordingPopupWindows::instance();
    }
    void TearDown() override { WorldTest::TearDown(); }
    // A mode object with a scene camera whose child canvas carries the waiting text.
    TracingMode* MakeMode() { return mode_test::MakeModeObject<TracingMode>(menu, waitingText); }
    // Index 0 is the local player; the death test reads its ID back as "me".
    MatchPlayerPtr Local() { return match->players[0]; }

    std::shared_ptr<PackagedLevel> menu;
    engine::Ref<engine::GameObject> waitingText;
    testing_support::RecordingPopupWindows* popups = nullptr;
};

}  // namespace

// Feeds state pairs straight to the network manager and compares the full trace. Leaving the
// loading state for cinematics, for example, gives the hook, the two cinematics events and then
// PlayersLoadedIntoScene, which belongs to the state left behind.
TEST_F(GameModeTest, EachStateCallsItsHookBeforeItsEventAndTheLeaveEventsAfter) {
    TracingMode* mode = MakeMode();
    ASSERT_EQ(GameMode::instance(), mode);
    PhaseRecorder rec;
    struct Case {
        MatchState from, to;
        std::vector<std::string> trace;
        // True where the text must be inactive afterwards. Among these pairs that is just the step
        // into cinematics.
        bool waitingTextHidden;
    };
    // An empty trace is a real expectation: entering Countdown, CustomMatch or
    // InitializingMatchPhase from these states must run no recorded hook and raise no recorded
    // event.
    const Case cases[] = {
        {MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase,
         {"hook OnCinematics", "CinematicsStateChanged(Start)", "CinematicsPhaseStarted", "PlayersLoadedIntoScene"},
         true},
        {MatchState::WaitingForPlayersToBeReadyInMatchPhase, MatchState::PreparationPhase,
         {"hook OnPreparationPhase", "PreparationPhaseStarted", "AllPlayersAreReadyInMatchScene"},
         false},
        {MatchState::RoundEndedPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase,
         {"hook WaitingForPlayersToBeReadyInMatch", "WaitingForPlayersToBeReadyInMatch"},
         false},
        {MatchState::PreparationPhase, MatchState::GamePhase, {"hook OnGamePhase", "GamePhaseStarted"}, false},
        {MatchState::GamePhase, MatchState::RoundEndedPhase, {"hook OnRoundEnded", "RoundEndedPhase"}, false},
        {MatchState::GamePhase, MatchState::Countdown, {}, false},
        {MatchState::GamePhase, MatchState::CustomMatch, {}, false},
        {MatchState::Countdown, MatchState::InitializingMatchPhase, {}, false},
    };
    for (const Case& c : cases) {
        // Each pair starts from known ground. Without showing the text again, the one hidden by
        // the cinematics case would still be hidden in the next, which expects it up. The old
        // state is set by hand because the leave events depend on it.
        Trace().clear();
        waitingText->SetActive(true);
        match->matchState = c.from;
        net->OnMatchStateChanged(c.to, NetworkHashtable{});
        EXPECT_EQ(Trace(), c.trace) << int(c.from) << "->" << int(c.to);
        EXPECT_EQ(!waitingText->activeSelf(), c.waitingTextHidden) << int(c.from) << "->" << int(c.to);
    }
}

// Runs the load routine in the loading state and pins its order through the trace, the fades, the
// voice recorder and the count of messages the server received.
TEST_F(GameModeTest, SceneLoadRaisesTheEventSwitchesToTheSceneCameraPoolsTellsTheServerThenInitialises) {
    TracingMode* mode = MakeMode();
    auto manifest = std::make_shared<VoiceLineManifest>();
    manifest->Categories = VoiceLineCategory::Match;
    manifest->MatchVoiceLines["Victorious"] = "event:/VOs/Victorious";
    mode->preloadVoiceLine = manifest;
    mode->environmentAmbience[EnvironmentSFXType::Outdoor].eventPath = "event:/wind";
    match->matchState = MatchState::WaitingForPlayersToLoadIntoTheScenePhase;
    PhaseRecorder rec;
    // Writes how many loaded messages the server has at the moment initialisation is announced. A
    // 1 proves the message went out first; the other order would write 0.
    engine::Delegate<> atInit([this] {
        Trace().push_back("loaded sent: " + std::to_string(server->Count(GameServerClientRequestTags::LoadedIntoScene)));
    });
    InitializeSelection::AddGlobalListener(atInit);

    EXPECT_EQ(mode->loadingText(), "Preloading gamemode assets...");
    // The registry in its cooldown, with another view in use and the fades present: the
    // switch to the scene camera ignores the cooldown and fades the old view out.
    auto* registry = player::ControllerHandler::instance();
    SceneCameras cams;
    registry->isInCooldown = true;
    player::ControllerHandler::SetCurrentController(cams.other);
    testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
    // Starting the routine runs it up to its first wait, so the event and the fade to black can be
    // checked before a single frame is stepped.
    auto handle = mode->StartRoutine(mode->OnSceneLoad());
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ(Trace().front(), "GamemodeSceneLoadedEvent");
    ASSERT_FALSE(fades->screenFades().empty());
    EXPECT_TRUE(fades->screenFades()[0].toBlack);
    // There are two waits because the view switch has its own fade and need not be done when the
    // load routine ends.
    runtime().RunUntil([&] { return !handle.running(); }, 120);
    runtime().RunUntil([&] { return player::ControllerHandler::currentController() == cams.scene; }, 120);
    EXPECT_EQ(player::ControllerHandler::currentController(), static_cast<IController*>(cams.scene));
    // Removed while the delegate still exists, and before the trace is compared.
    InitializeSelection::RemoveGlobalListener(atInit);

    // (The later global listener runs first: the loaded message was sent before the initialisation.)
    EXPECT_EQ(Trace(), (std::vector<std::string>{"GamemodeSceneLoadedEvent", "loaded sent: 1", "InitializeSelection"}));
    ASSERT_FALSE(testsupport::VoiceRecorder().calls.empty());
    EXPECT_EQ(testsupport::VoiceRecorder().calls[0].op, "PreloadGeneric");
    EXPECT_EQ(testsupport::AudioRecorder().sounds.at(EnvironmentSFXType::Outdoor).eventPath, "event:/wind");
    // State 2 keeps the waiting text up.
    EXPECT_TRUE(waitingText->activeSelf());
}

// The same routine with the match already in its game phase: no view is made current, and the
// waiting text goes down instead of staying up.
TEST_F(GameModeTest, SceneLoadPastTheLoadingStateKeepsTheCameraAndHidesTheWaitingText) {
    TracingMode* mode = MakeMode();
    match->matchState = MatchState::GamePhase;
    auto* registry = player::ControllerHandler::instance();
    // The views are present so that a switch would have a target. Without them a null current
    // controller would prove nothing.
    SceneCameras cams;
    auto handle = mode->StartRoutine(mode->OnSceneLoad());
    runtime().RunUntil([&] { return !handle.running(); }, 120);
    EXPECT_FALSE(registry->isInCooldown);
    EXPECT_EQ(player::ControllerHandler::currentController(), nullptr);
    EXPECT_FALSE(waitingText->activeSelf());
}

TEST_F(GameModeTest, NoMatchAtCreationGoesToTheMenuWithTheNoMatchModalAndSetsNothingUp) {
    // The match has to be gone before the mode is created, because the check happens during
    // creation.
    net->SetCurrentMatch(nullptr);
    std::vector<PackagedLevel*> loads;
    std::vector<std::function<void()>> queued;
    // Takes the place of the scene loader: it notes the level asked for and keeps the actions
    // meant to run once that level is loaded.
    engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>> onLoad(
        [&](PackagedLevel* const& level, const std::vector<std::function<void()>>& actions) {
            loads.push_back(level);
            queued = actions;
        });
    StartLoadingScenesWithActionsEvent::AddGlobalListener(onLoad);
    GameMode* before = GameMode::instance();
    MakeMode();
    StartLoadingScenesWithActionsEvent::RemoveGlobalListener(onLoad);
    ASSERT_EQ(loads, std::vector<PackagedLevel*>{menu.get()});
    // A mode made without a match must not take over as the current instance.
    EXPECT_EQ(GameMode::instance(), before);
    ASSERT_EQ(queued.size(), 1u);
    // Running the action by hand plays the loader's part, and this is what opens the modal.
    queued[0]();
    auto windows = popups->OpenModals();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title(), "No match detected while initializing gamemode");
    EXPECT_EQ(windows[0]->description(),
              "There was an issue while you tried to initialize the gamemode, you either got disconnected or there was "
              "an fatal error.");
    EXPECT_TRUE(windows[0]->shown());
}

// The cancel notice has two halves: the request for the menu goes out at once, while the modal is
// queued as an action for after the load.
TEST_F(GameModeTest, MatchCancelledLeavesTheMatchAndShowsTheDisbandedModalAfterTheMenuLoads) {
    MakeMode();
    std::vector<std::function<void()>> queued;
    engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>> onLoad(
        [&](PackagedLevel* const& level, const std::vector<std::function<void()>>& actions) {
            EXPECT_EQ(level, menu.get());
            queued = actions;
        });
    StartLoadingScenesWithActionsEvent::AddGlobalListener(onLoad);
    // Goes through the manager's listener list and not to the mode directly, so it also proves
    // that the mode registered itself when it was made.
    net->ExecuteOnNetworkMessageListeners<IMatchMessageListener>([](IMatchMessageListener& l) { l.OnMatchCanceled(); });
    StartLoadingScenesWithActionsEvent::RemoveGlobalListener(onLoad);
    EXPECT_TRUE(log.Contains("Match has been canceled.."));
    // No modal may be open yet. It appears when the queued action runs below.
    EXPECT_TRUE(popups->OpenModals().empty());
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    auto windows = popups->OpenModals();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title(), "Lobby has been disbanded");
    EXPECT_EQ(windows[0]->description(),
              "The minimum amount of players the match required weren't connected anymore, so the match closed. "
              "Please requeue to find another match!");
}

TEST_F(GameModeTest, FortificationCountsAreReplacedByAGoodTableKeptWithoutOneAndBadEntriesSkipped) {
    TracingMode* mode = MakeMode();
    auto* binder = mode->gameObject().AddComponent<FortificationPopupBinder>();
    mode->fortificationPopupBinder = binder;

    // The table travels as a nested record under "fortificationsLeft", with enum names as keys and
    // 32-bit counts as values.
    auto counts = std::make_shared<NetworkHashtable>();
    counts->Add("WINDOWBARRICADE", int32_t{2}).Add("DOORBARRICADE", int32_t{1});
    NetworkHashtable settings;
    settings.Add("fortificationsLeft", RecordPtr(counts));
    mode->OnMatchCustomSettingsUpdated(settings);
    EXPECT_EQ(mode->fortificationsLeft,
              (std::map<Fortifications, int32_t>{{Fortifications::WINDOWBARRICADE, 2}, {Fortifications::DOORBARRICADE, 1}}));
    EXPECT_EQ(binder->updates(), 1);

    // Settings without the table key leave both alone: still two counts, and the binder stays at
    // one update.
    NetworkHashtable other;
    other.Add("Round", int32_t{3});
    mode->OnMatchCustomSettingsUpdated(other);
    EXPECT_EQ(mode->fortificationsLeft.size(), 2u);
    EXPECT_EQ(binder->updates(), 1);

    log.Clear();
    // An unknown name, a count of the wrong type and one good entry. The result holds hatch 5
    // alone, so the earlier window and door counts were replaced, not merged, and the bad entries
    // did not stop the good one. One error is logged for the whole table.
    auto bad = std::make_shared<NetworkHashtable>();
    bad->Add("TRAPDOOR", int32_t{4}).Add("WALLBARRICADE", std::string("three")).Add("HATCHBARRICADE", int32_t{5});
    NetworkHashtable withBad;
    withBad.Add("fortificationsLeft", RecordPtr(bad));
    mode->OnMatchCustomSettingsUpdated(withBad);
    EXPECT_EQ(mode->fortificationsLeft, (std::map<Fortifications, int32_t>{{Fortifications::HATCHBARRICADE, 5}}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(binder->updates(), 2);
}

TEST_F(GameModeTest, HighlightsFollowTheLocalPlayersSide) {
    TracingMode* mode = MakeMode();
    using engine::RenderPipeline;
    // Both features start switched on, so the first case has to turn one off to pass.
    RenderPipeline::rendererFeatures() = {{"AttackerHighlight", true, 0}, {"DefenderHighlight", true, 0}};
    struct Case {
        PlayerSide side;
        bool attacker, defender;
    };
    for (Case c : {Case{PlayerSide::Attacker, true, false}, Case{PlayerSide::Defender, false, true},
                   Case{PlayerSide::None, false, false}, Case{PlayerSide(7), false, false}}) {
        Local()->side = c.side;
        mode->UpdatePlayerHighlights();
        EXPECT_EQ(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"), c.attacker) << int(c.side);
        EXPECT_EQ(RenderPipeline::IsRendererFeatureActive("DefenderHighlight"), c.defender) << int(c.side);
    }
    // Any other side value leaves both as they were.
    RenderPipeline::SetRendererFeatureActive("AttackerHighlight", true);
    // The side is still 7 from the last turn of the loop. Treating it like None would switch the
    // highlight off again.
    mode->UpdatePlayerHighlights();
    EXPECT_TRUE(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"));
}

TEST_F(GameModeTest, DeathsAreRaisedThenHandedToTheVictimsOperator) {
    MakeMode();
    // Being both a component and a death handler lets the mode find it on the victim's body. Each
    // death is noted as offender and weapon, with "-" when there is no offender.
    struct Operator : engine::Component, IOperatorDeathHandler {
        std::vector<std::string> deaths;
        void HandleDeath(const std::shared_ptr<MatchPlayer>& offender, engine::Vector3, const std::string& weapon) override {
            deaths.push_back((offender ? offender->playerID : "-") + " " + weapon);
        }
    };
    // Builds the path from player to body: a view owned by p2, listed with the network manager,
    // and a record in the player's attached objects that points to it.
    NetworkView* view = MakeObject<NetworkView>("victim body", false);
    view->playerID = "p2";
    view->objectType = StreamObjectType::Operator;
    view->objectID = Guid::NewGuid();
    auto* op = view->gameObject().AddComponent<Operator>();
    net->PutInNetworkedList(view);
    auto record = std::make_shared<NetworkedObject>();
    record->SetAssociatedView(view);
    match->players[1]->attachedObjects.push_back(record);

    std::vector<std::string> raised;
    engine::Delegate<MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3> onDied(
        [&](const MatchPlayerPtr& v, const MatchPlayerPtr&, const std::string& w, const engine::Vector3&) {
            // Notes how many deaths the operator had handled when the event arrived. "handled=0"
            // shows that listeners hear of the death before the body does.
            raised.push_back(v->playerID + " " + w + " handled=" + std::to_string(op->deaths.size()));
        });
    OnPlayerDiedEvent::AddGlobalListener(onDied);
    GameMode::instance()->OnPlayerDied(match->players[1], match->players[0], "W1", engine::Vector3{1, 2, 3});
    OnPlayerDiedEvent::RemoveGlobalListener(onDied);
    EXPECT_EQ(raised, std::vector<std::string>{"p2 W1 handled=0"});
    EXPECT_EQ(op->deaths, std::vector<std::string>{"me W1"});
}

TEST_F(GameModeTest, PrePoolCountsOperatorArmsWeaponsAttachmentsTwiceAndCosmetics) {
    MakeMode();
    testing_support::TestItemCatalogue catalogue;
    catalogue.items = {Item("OP1", ItemType::Gadget), Item("W1", ItemType::Primary), Item("A1", ItemType::Gadget),
                       Item("C1", ItemType::Gadget)};
    auto arms = Item("ARMS");
    catalogue.fpArms["OP1"] = arms;
    SelectionResult s;
    s.selectedOperator = "OP1";
    // "missing" is not in the catalogue. It must drop out of the pool without spoiling the entries
    // around it.
    s.selectedWeapons = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"W1", "missing"});
    s.selectedAttachments = {{"W1", {"A1", ""}}};
    s.selectedCosmetics = {{"W1", {"C1"}}};
    auto pool = GameMode::CreatePreLoadPoolFromPlayerSelection(&s, nullptr);
    ASSERT_TRUE(pool);
    std::map<std::string, int32_t> counts;
    // The pool is keyed by identity, so it is turned into a map by name that can be compared
    // whole. A1 comes out as 2 where everything else is 1.
    for (const auto& [identity, n] : *pool) counts[identity->name] = n;
    EXPECT_EQ(counts, (std::map<std::string, int32_t>{
                          {"items/OP1", 1}, {"items/ARMS", 1}, {"items/W1", 1}, {"items/A1", 2}, {"items/C1", 1}}));

    // With no selection a pool still comes back, but it is not the one passed in, and a notice is
    // logged.
    auto given = std::make_shared<PrePool>();
    auto empty = GameMode::CreatePreLoadPoolFromPlayerSelection(nullptr, given);
    EXPECT_NE(empty, given);
    EXPECT_TRUE(log.Contains("Player didn't have a selection result yet!"));
    catalogue.items.clear();
    catalogue.fpArms.clear();
}

TEST_F(GameModeTest, TheNetworkManagersNoticeReachesTheHudAndCompletesAfterItsDuration) {
    // Created before the mode, which looks for a HUD manager as it wakes.
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
    hud->fadeSeconds = 0.25f;
    MakeMode();
    IMatchFrontend& ui = StormvaleNetwork::matchFrontend();
    ASSERT_TRUE(ui.gameModeExists());
    ASSERT_TRUE(ui.hudExists());
    testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    int completed = 0;
    // A key of 115 replaces the given text with the looked-up word, while -1 keeps the text as
    // passed. The second call also shows that a missing callback and a zero duration are accepted.
    ui.ShowCustomInfo("plain", [&] { ++completed; }, 1.0f, 115);
    ui.ShowCustomInfo("plain", nullptr, 0.0f, -1);
    ASSERT_EQ(hud->banners().size(), 2u);
    EXPECT_EQ(hud->banners()[0].text, "word 115");
    EXPECT_EQ(hud->banners()[1].text, "plain");
    // With 0.25 s to fade in, 1 s shown and 0.25 s to fade out, the first notice takes 1.5 s, or
    // 90 frames at 60 a second. So it is unfinished at frame 60 and done after 30 more.
    Frames(60);  // 1 s: faded in and shown, not yet out
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(hud->banners()[1].completed);
    Frames(30);
    EXPECT_EQ(completed, 1);
    ui.SetHudTime(42);
    EXPECT_EQ(hud->time, 42.0f);
    // The effects and the word lookup are shared between tests and are put back here.
    FrontendFx::Reset();
    testing_support::ResetWords();
}

TEST_F(GameModeTest, TheStreamSearchesForTheHudManagerOnlyAfterOneIsMadeOrDestroyed) {
    // The search count runs on across tests, so the checks compare differences from this starting
    // value.
    const int64_t before = GameplayUIManager::findSearches();
    TracingMode* mode = MakeMode();  // no manager: one search as it wakes, the miss kept
    match->matchTimer = 75;
    mode->OnMatchStreamReceived();
    for (int i = 0; i < 5; ++i) mode->OnMatchStreamReceived();
    Frames(2);
    mode->OnMatchStreamReceived();
    // Seven stream updates have gone by without a manager, and the one search made on waking is
    // still the total.
    EXPECT_EQ(GameplayUIManager::findSearches() - before, 1) << "a kept miss searched again";
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
    mode->OnMatchStreamReceived();  // a manager was made: found at once
    EXPECT_EQ(hud->time, 75.0f);
    match->matchTimer = 74;
    mode->OnMatchStreamReceived();
    EXPECT_EQ(hud->time, 74.0f);
    // The second search came when the manager was made. The update to 74 used the manager already
    // found.
    EXPECT_EQ(GameplayUIManager::findSearches() - before, 2);
    // Gone: the next search finds a later one.
    engine::DestroyImmediate(&hud->gameObject());
    // Drops the mode's own reference as well, so the next update has to look again. It misses, and
    // the manager made afterwards is found by the update that follows.
    mode->SetUiManager(nullptr);
    mode->OnMatchStreamReceived();
    auto* second = engine::GameObject::Create("HUD2")->AddComponent<RecordingGameplayUIManager>();
    mode->OnMatchStreamReceived();
    EXPECT_EQ(second->time, 74.0f);
}
