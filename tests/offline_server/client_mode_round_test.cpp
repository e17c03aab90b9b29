// The client modes against the in-process server core with a test mode: the authored
// bomb-defuse mode scene plays one scripted round (selection, cinematics, preparation, game,
// the defuser planted, the round ending planted) with its hooks, events, voice lines, banners,
// timer blink and pop-up answers, and the authored free-for-all mode sends its one selection
// when the side's cut scene has run its length.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/prefab.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/time.hpp"
#include "loopback_harness.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/classic_gamemode.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/game_mode_events.hpp"
#include "match/match_types.hpp"
#include "match/objective_entity.hpp"
#include "offline_server/offline_components.hpp"
#include "player/controller_handler.hpp"
#include "player/player_types.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"

using namespace offline_test;
using namespace quelmark::match;

namespace {

using BombServer = TestGamemodeOf<BombDefuseGamemodeSettings, BombDefuseGamemodeData, MatchGameModeType::BombDefuse>;

// Adds nothing to the controller; it gives the fixture a concrete type of its own to put on a
// scene object.
class SceneView : public player::SceneCameraController {};

// The mode's global events in the order they were raised.
struct EventLog {
    // Written by all the delegates below and emptied by Take, so its content is the events raised
    // since the last Take.
    std::vector<std::string> names;
    using H = engine::Delegate<NetworkHashtable>;
    // The delegate keeps the pointer, not a copy of the text, so the name has to outlive the log;
    // string literals do. The event's payload is ignored.
    H Named(const char* name) {
        return H([this, name](const NetworkHashtable&) { names.push_back(name); });
    }
    // The delegates are members because Apply needs the same objects again to remove them. They
    // capture this, so a log must stay where it was built.
    H cine = Named("CinematicsPhaseStarted"), wait = Named("WaitingForPlayersToBeReadyInMatch"),
      prep = Named("PreparationPhaseStarted"), game = Named("GamePhaseStarted"), round = Named("RoundEndedPhase"),
      ended = Named("MatchEndedPhase"), ready = Named("AllPlayersAreReadyInMatchScene"),
      loaded = Named("PlayersLoadedIntoScene");
    // Two outcomes are told apart: Start, and anything else, which is logged as End.
    engine::Delegate<CinematicState> state{[this](const CinematicState& s) {
        names.push_back(s == CinematicState::Start ? "Cinematics(Start)" : "Cinematics(End)");
    }};
    engine::Delegate<> init{[this] { names.push_back("InitializeSelection"); }};
    engine::Delegate<> deinit{[this] { names.push_back("DeInitializeSelection"); }};
    engine::Delegate<> deathCam{[this] { names.push_back("OnDisableDeathCam"); }};
    engine::Delegate<> react{[this] { names.push_back("ReactTimerText"); }};
    // Logs the popup type as its enum number, so a shown type 8 becomes "Popup 8 shown". The
    // trigger is left out, which means a test can't tell from the log which trigger was answered.
    engine::Delegate<ShowPopupOnTrigger*, PopupType, bool> popup{
        [this](ShowPopupOnTrigger* const&, const PopupType& t, const bool& show) {
            names.push_back("Popup " + std::to_string(static_cast<int>(t)) + (show ? " shown" : " hidden"));
        }};
    // Listening lasts exactly as long as the log. The destructor has to unregister, because the
    // listeners are global and would otherwise call into a destroyed object.
    EventLog() { Apply(true); }
    ~EventLog() { Apply(false); }
    // Adding and removing share one list, so an event added here can't be forgotten on removal.
    void Apply(bool add) {
        // The event class has no object to pass, so it travels as a std::type_identity value, and
        // decltype gets the class back inside the lambda. The delegate goes by reference, so
        // removal names the same member that was added.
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
        on(std::type_identity<DeInitializeSelection>{}, deinit);
        on(std::type_identity<OnDisableDeathCam>{}, deathCam);
        on(std::type_identity<ReactTimerTextEvent>{}, react);
        on(std::type_identity<ShowDynamicPopupEvent>{}, popup);
    }
    // The names raised since the last call.
    std::vector<std::string> Take() {
        // Swapping with an empty vector hands over the names and clears the log in one step. A
        // test that skips a Take sees the older events in its next comparison.
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
};

class ClientModeRound : public LoopbackHarness {
protected:
    // The harness is set up first, and the types are registered before any authored scene or
    // prefab is loaded. The recorders are reset because Lines reads every recorded call, so calls
    // left by an earlier test would show up in this one.
    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        engine::scene_file::Install();
        UseAuthoredAssets();
        testsupport::VoiceRecorder().Reset();
        testsupport::AudioRecorder().Reset();
        player::ControllerHandler::instance();
        hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
        engine::GameObject::Create("sceneView")->AddComponent<SceneView>();
        OfflineModeServers table;
        // Runs when a match of this mode gets its server, not here, so bomb stays null until then.
        // The component belongs to owner; the fixture only keeps a pointer to it.
        table.bombDefuse = [this](engine::GameObject& owner) -> IMatchServer* {
            bomb = owner.AddComponent<BombServer>();
            bomb->seed = seed;
            // The stages follow the order in which the test waits for the states. The last one is
            // Infinite, so its 0 is not a length that runs out.
            bomb->stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                            {MatchState::WaitingForPlayersToBeReadyInMatchPhase, 2},
                            {MatchState::MatchCinematicsPhase, 2},
                            {MatchState::PreparationPhase, 2},
                            {MatchState::GamePhase, 4},
                            {MatchState::RoundEndedPhase, 5},
                            {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
            // The local player attacks and carries the defuser.
            bomb->onPlayerJoined = [](BombServer&, const MatchPlayerPtr& p) {
                // Applied to every player that joins, without a check of who it is. The test
                // depends on the side for the Attacker timeline, voice lines and banner, and on
                // the property for the defuser banner and the plant offer.
                p->side = PlayerSide::Attacker;
                p->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
            };
            return bomb;
        };
        table.freeForAll = [this](engine::GameObject& owner) -> IMatchServer* {
            // The free-for-all table entry has no selection or cinematics stage: the cut scene in
            // that test comes from the client's own confirmation during GamePhase.
            server = owner.AddComponent<TestGamemode>();
            server->seed = seed;
            server->stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                              {MatchState::GamePhase, 30},
                              {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
            return server;
        };
        // The token is kept in a member so that the registration lasts through the test and
        // TearDown can end it.
        bombServersToken = RegisterOfflineServers(std::move(table));
    }
    void TearDown() override {
        // The registered factories capture this fixture, so they are released before the harness
        // is torn down. The time scale is global state, and resetting it keeps a change made
        // during a round from reaching the next test.
        bombServersToken.Release();
        engine::Time::SetTimeScale(1);
        LoopbackHarness::TearDown();
    }
    // Without a match this reports MatchEndedPhase, so waiting for that state succeeds at once
    // before a match exists. Tests therefore wait on currentMatch itself for the start and the end
    // of a match.
    MatchState ClientState() const {
        Match* m = net->currentMatch().get();
        return m ? m->matchState : MatchState::MatchEndedPhase;
    }
    // Returns false when the frames run out first, so callers wrap it in ASSERT_TRUE. At 60 frames
    // to the second, the default of 600 allows about ten seconds for a stage to arrive.
    bool RunUntilState(MatchState state, int maxFrames = 600) {
        return runtime().RunUntil([&] { return ClientState() == state; }, maxFrames);
    }
    // The authored mode scene of the map, with its scene-load routine run to its end.
    template <class Mode>
    Mode* LoadModeScene(const std::string& scene) {
        // Additive loading keeps the HUD and the scene view that SetUp created; the mode needs
        // them next to its own scene.
        engine::SceneManager::LoadScene(scene, engine::LoadSceneMode::Additive);
        Frames(1);
        // The cast gives null both when no mode came up and when the scene holds a different one.
        auto* mode = dynamic_cast<Mode*>(GameMode::instance());
        if (!mode) return nullptr;
        // The test drives the load routine itself and waits for it. A routine still running after
        // 600 frames also gives nullptr, so the caller's one null check covers every way this can
        // fail.
        auto handle = mode->StartRoutine(mode->OnSceneLoad());
        runtime().RunUntil([&] { return !handle.running(); }, 600);
        return handle.running() ? nullptr : mode;
    }
    // Turns the recorded PlayVoiceLine calls into text such as "match 3 queued": category, enum
    // number, and a suffix if the line was queued. A category other than "Match" is labelled
    // "objective". Other recorded operations are skipped.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine")
                out.push_back(std::string(c.line.Category == "Match" ? "match " : "objective ") +
                              std::to_string(c.line.Value) + (c.queue ? " queued" : ""));
        return out;
    }
    // Builds the same text as Lines from the enum, so the expectations don't depend on enum
    // numbers. The two formats have to change together.
    static std::string MatchLine(MatchVoiceLine l, bool queued) {
        return "match " + std::to_string(static_cast<int>(l)) + (queued ? " queued" : "");
    }
    static std::string ObjectiveLine(ObjectiveVoiceLine l, bool queued) {
        return "objective " + std::to_string(static_cast<int>(l)) + (queued ? " queued" : "");
    }
    // Holds the banners since SetUp and is not cleared between phases, so the expected list grows:
    // one key after preparation, two once the game phase starts.
    std::vector<int> BannerKeys() const {
        std::vector<int> keys;
        for (const auto& b : hud->banners()) keys.push_back(b.languageKey);
        return keys;
    }
    // Makes a new object on each call, so two confirmations carry equal content in separate
    // selections.
    static std::shared_ptr<SelectionResult> Selection() {
        auto s = std::make_shared<SelectionResult>();
        s->selectedOperator = "OP10";
        s->selectedWeapons = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR00", "PS00"});
        return s;
    }
    // Stands in for the selection screen. The event object is new and has no listeners of its own,
    // so only listeners registered for the whole event type can hear it.
    void Confirm(const std::shared_ptr<SelectionResult>& selection) {
        OnSelectionResult confirmed;
        confirmed.Invoke(selection);
    }
    // Asks the mode whether this trigger may show its popup. A yes comes back as
    // ShowDynamicPopupEvent, which EventLog records; a refusal leaves the log empty.
    void Popup(ShowPopupOnTrigger* trigger, PopupType type) {
        ShowPopUpOnTriggerCondition entered;
        entered.Invoke(trigger, type, true);
    }

    BombServer* bomb = nullptr;
    RecordingGameplayUIManager* hud = nullptr;
    engine::ServiceToken bombServersToken;
};

}  // namespace

TEST_F(ClientModeRound, BombDefuseRunsAScriptedRoundToAPlantedRoundEnd) {
    PutMap("TestMap", std::string(kDestructibles), std::string(kSettings), std::string(kGamemode), "BombDefuse");
    EventLog events;
    net->SetupOfflineClient(MatchGameModeType::BombDefuse, "TestMap", nullptr, nullptr, std::nullopt);
    ASSERT_TRUE(runtime().RunUntil([&] { return net->currentMatch() != nullptr; }, 60));
    ASSERT_NE(bomb, nullptr);

    // The authored scene loads into the bomb mode, which tells the server it has loaded.
    auto* mode = LoadModeScene<BombDefuseGamemode>("Subway_BombDefuse");
    ASSERT_NE(mode, nullptr);
    MatchPlayerPtr me = net->localMatchPlayer();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->side, PlayerSide::Attacker);
    EXPECT_TRUE(me->loadedIntoScene);
    EXPECT_FLOAT_EQ(mode->timeToPlantDefuser, 4.0f);
    ASSERT_TRUE(mode->attackerAudioEvent && mode->bombDetonatedAudioEvent);
    // These counters are captured by reference in listeners on the scene's events, so they have to
    // stay in scope while the round runs.
    int attackerAudio = 0, detonations = 0, explosions = 0;
    mode->attackerAudioEvent->AddListener(engine::Delegate<>([&] { ++attackerAudio; }));
    mode->bombDetonatedAudioEvent->AddListener(engine::Delegate<>([&] { ++detonations; }));
    // Drops what was raised while the scene loaded, so the next comparison begins with the
    // selection phase.
    events.Take();

    // Selection: the screen opens; the player confirms; the server has the loadout.
    ASSERT_TRUE(RunUntilState(MatchState::WaitingForPlayersToBeReadyInMatchPhase));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"InitializeSelection", "WaitingForPlayersToBeReadyInMatch",
                                                       "PlayersLoadedIntoScene"}));
    Confirm(Selection());
    // In this mode the selection goes out within 30 frames of the confirmation. The free-for-all
    // test below expects it to wait for a cut scene instead.
    ASSERT_TRUE(runtime().RunUntil([&] { return Count(RS::PlayerSelectedLoadout) == 1; }, 30));
    ASSERT_TRUE(me->selectionResult);
    EXPECT_EQ(me->selectionResult->selectedOperator, "OP10");
    EXPECT_EQ(events.Take(), std::vector<std::string>{});  // the state change closes the screen

    // Cinematics: the attackers' intro plays; the screen closes.
    ASSERT_TRUE(RunUntilState(MatchState::MatchCinematicsPhase));
    // The comparison covers order and duplicates: DeInitializeSelection is expected twice in this
    // one transition.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"Cinematics(Start)", "CinematicsPhaseStarted",
                                                       "AllPlayersAreReadyInMatchScene", "DeInitializeSelection",
                                                       "DeInitializeSelection"}));
    ASSERT_TRUE(mode->playableDirector);
    EXPECT_TRUE(mode->playableDirector->gameObject().activeSelf());
    // The timeline is looked up by the local player's side, which onPlayerJoined set to Attacker.
    EXPECT_EQ(mode->playableDirector->playableAsset(), mode->timelines.at(PlayerSide::Attacker));

    // Preparation: the round-start line and the attackers' banner; the intro ends.
    ASSERT_TRUE(RunUntilState(MatchState::PreparationPhase));
    // The phase event comes before the end of the cinematics, so a listener to
    // PreparationPhaseStarted runs while the intro is still marked as started.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"PreparationPhaseStarted", "Cinematics(End)"}));
    EXPECT_FALSE(mode->playableDirector->gameObject().activeSelf());
    // Compares the whole list, so it also shows that no voice line was played in the phases before
    // this one.
    EXPECT_EQ(Lines(), std::vector<std::string>{MatchLine(MatchVoiceLine::AttackerRoundStart, true)});
    EXPECT_EQ(BannerKeys(), std::vector<int>{BombDefuseGamemode::kBanner.attackerKey});

    // Game: the defuser banner and the preparation-end line.
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"GamePhaseStarted", "DeInitializeSelection"}));
    EXPECT_EQ(BannerKeys(), (std::vector<int>{BombDefuseGamemode::kBanner.attackerKey, BombDefuseGamemode::kHaveDefuserKey}));
    EXPECT_EQ(Lines().back(), MatchLine(MatchVoiceLine::AttackerPrepPhaseEnd, true));

    // The scene's defuser; the carrier may plant and is offered it.
    engine::GameObject* defuserObject = engine::Instantiate("prefabs/match/defuser");
    ASSERT_NE(defuserObject, nullptr);
    // The test assigns nothing to the mode: instantiating the prefab is enough for the mode to
    // hold its DefuserObject.
    ASSERT_EQ(mode->empBombDefuser.get(), defuserObject->GetComponent<DefuserObject>());
    mode->empBombDefuser->empBombExplodeEvent.AddListener(engine::Delegate<>([&] { ++explosions; }));
    auto* grab = engine::GameObject::Create("grabTrigger");
    // One trigger hangs under the defuser and the other stands alone, like a trigger at a bomb
    // site.
    grab->transform().SetParent(&defuserObject->transform());
    auto* atDefuser = grab->AddComponent<ShowPopupOnTrigger>();
    auto* atBomb = engine::GameObject::Create("bombTrigger")->AddComponent<ShowPopupOnTrigger>();
    Popup(atBomb, PopupType::DefuseBomb);
    Popup(atDefuser, PopupType::Pickup);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"Popup 8 shown", "Popup 1 shown"}));
    IBombDefuseObjective* objective = engine::GetService<IBombDefuseObjective>();
    // The service is the mode itself seen through the interface. The cast brings both sides to the
    // interface type before the pointers are compared.
    ASSERT_EQ(objective, static_cast<IBombDefuseObjective*>(mode));
    objective->RequestDefusingBomb();
    // The flag stays set through the plant and is cleared only when the round ends, as the checks
    // further down show.
    EXPECT_TRUE(mode->isDefusing);

    // The server reports the plant: the attackers' sound and line, the timer reacts and blinks
    // red one second of real time later, and the round's state data carries the plant.
    bomb->gamemodeSettings()->matchCustomProperties.UpdateKeyValue(BombDefuseGamemode::kPlantedKey, true);
    // Cleared so that the text searched for below can only come from handling the plant message.
    log.Clear();
    ASSERT_TRUE(bomb->Send(RS::DefuserPlanted));
    // Sending doesn't run the client's handler by itself here; the frame gives the message time to
    // arrive.
    Frames(1);
    EXPECT_TRUE(log.ContainsSubstring("Defuser planted"));
    EXPECT_TRUE(mode->isDefuserPlanted);
    EXPECT_EQ(attackerAudio, 1);
    // Played at once, while the phase lines above are queued.
    EXPECT_EQ(Lines().back(), ObjectiveLine(ObjectiveVoiceLine::BombPlanted, false));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"ReactTimerText"});
    // Still white right after the message: the blink begins with a wait. After 60 more frames, one
    // second, the colour has changed to red.
    EXPECT_EQ(hud->gamemodeOverlay.timerColor, engine::Color::white());
    Frames(60);
    EXPECT_EQ(hud->gamemodeOverlay.timerColor, engine::Color::red());
    // Planted: no plant offer, no pick-up of the planted defuser; the disable is the defenders'.
    Popup(atBomb, PopupType::DefuseBomb);
    Popup(atDefuser, PopupType::Pickup);
    // Refused because the local player is an attacker. With the two refusals above it, no popup
    // event is expected at all.
    Popup(atBomb, PopupType::DefuseDefuser);
    EXPECT_EQ(events.Take(), std::vector<std::string>{});
    defuserObject->GetComponent<DefuserObject>()->Remove();
    // The refusal is logged and the object stays active, so a late grab can't take a planted
    // defuser out of the scene.
    EXPECT_TRUE(log.ContainsSubstring("Defuser was planted, cant be removed by grabbing anymore"));
    EXPECT_TRUE(defuserObject->activeSelf());
    objective->CancelDefusingBomb();  // planting is over for the carrier: nothing to cancel
    EXPECT_TRUE(mode->isDefusing);

    // The round ends planted: the defuser goes off with the detonation sound; the state resets.
    ASSERT_TRUE(RunUntilState(MatchState::RoundEndedPhase));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"RoundEndedPhase", "DeInitializeSelection"}));
    // Two separate events: the first belongs to the defuser object, the second is the mode's own
    // sound event. Each must fire exactly once.
    EXPECT_EQ(explosions, 1);
    EXPECT_EQ(detonations, 1);
    // Fails if any one of the three flags is still set; a leftover flag would carry into the next
    // round.
    EXPECT_FALSE(mode->isDefuserPlanted || mode->isDefuserDropped || mode->isDefusing);
    EXPECT_FALSE(mode->blinkRunning());
    // The round can end while the timer is red, so stopping the blink also has to put the colour
    // back.
    EXPECT_EQ(hud->gamemodeOverlay.timerColor, engine::Color::white());
    EXPECT_TRUE(mode->endOfRoundRoutineRunning());

    // The match ends: leaving the round end switches the death camera off, then the screen closes.
    ASSERT_TRUE(runtime().RunUntil([&] { return net->currentMatch() == nullptr; }, 600));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"MatchEndedPhase", "OnDisableDeathCam", "DeInitializeSelection"}));
    // Still one after the whole match: later phases don't send the loadout again.
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout), 1);
}

TEST_F(ClientModeRound, FreeForAllSendsItsOneSelectionWhenTheCutSceneHasRunItsLength) {
    EventLog events;
    Start();
    ASSERT_TRUE(runtime().RunUntil([&] { return net->currentMatch() != nullptr; }, 60));
    auto* mode = LoadModeScene<FFAGamemode>("Subway_FreeForAll");
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase));
    // Read from the authored timeline for players without a side, so the test follows the asset if
    // its length changes.
    const double cutScene = mode->timelines.at(PlayerSide::None)->duration();
    // Guards the timing below, where cutScene - 0.5 has to be a real wait and not zero or
    // negative.
    ASSERT_GT(cutScene, 1.0);
    events.Take();

    // Confirmed twice: one cut scene, and the selection reaches the server once, when it ends.
    const double confirmedAt = engine::Time::realtimeSinceStartup();
    Confirm(Selection());
    Frames(1);
    Confirm(Selection());
    // The second confirmation adds no second Cinematics(Start), so the running cut scene is not
    // restarted.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"DeInitializeSelection", "CinematicsPhaseStarted",
                                                       "Cinematics(Start)", "DeInitializeSelection"}));
    // Stops just under half a second before the end, when nothing may have been sent. The 120
    // frames allowed next, about two seconds, cover the rest with room to spare.
    RunSeconds(cutScene - 0.5);
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout), 0);
    ASSERT_TRUE(runtime().RunUntil([&] { return Count(RS::PlayerSelectedLoadout) == 1; }, 120));
    // Measured from the first confirmation, using the time stored with the message. The 1e-6 only
    // absorbs floating-point rounding.
    EXPECT_GE(envelopes[First(RS::PlayerSelectedLoadout)].time - confirmedAt, cutScene - 1e-6);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"Cinematics(End)"});
    // A send caused by the second confirmation would fall due about a frame after the first, so
    // two more seconds are enough to expose it.
    RunSeconds(2);
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout), 1);
    ASSERT_TRUE(server->players().size() >= 1);
    EXPECT_EQ(net->localMatchPlayer()->selectionResult->selectedOperator, "OP10");
}
