/*
 * Tests the round-based mode that the other modes build on: selection, last-player voice lines,
 * spectating after death, the end-of-round view and popups. Handlers are either called directly or
 * reached through net->OnMatchStateChanged, in which case match->matchState is first set to the
 * state being left. The outcome is read from the voice and audio recorders, the HUD, global event
 * listeners and the registry's current controller. Camera switches and routines take several
 * frames, so tests step time before looking at them. Listeners capture local variables by
 * reference and are therefore removed before the test ends.
 */
#include "support/recording_audio.hpp"
#include "match/classic_gamemode.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/frontend_fx_services.hpp"
#include "engine/time.hpp"
#include "match/match_player_ops.hpp"
#include "match/spawn_point_logic.hpp"
#include "mode_test_support.hpp"
#include "support/watchable_controller.hpp"

using namespace mode_test;

namespace {

// The local player "me" and "p2", who is players[1], are both attackers, so p2 is the local
// player's one team mate unless a test adds more.
class ClassicGamemodeTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        Local()->side = PlayerSide::Attacker;
        match->players[1]->side = PlayerSide::Attacker;
    }
    // Makes a new mode on each call and remembers the latest, which LoadScene and Die then use.
    // They must not be called before it.
    ClassicGamemode* Mode() {
        mode = MakeMode<ClassicGamemode>();
        return mode;
    }
    void LoadScene() {
        auto handle = mode->StartRoutine(mode->OnSceneLoad());
        runtime().RunUntil([&] { return !handle.running(); }, 120);
    }
    // The victim is marked as spectating before the mode hears of the death, because a player with
    // that flag no longer counts as living. In the other order the victim would still be counted
    // as alive.
    void Die(const std::string& id) {
        MatchPlayerPtr victim = GetPlayer(id);
        victim->spectating = true;
        mode->OnPlayerDied(victim, nullptr, "W1", engine::Vector3{});
    }
    ClassicGamemode* mode = nullptr;
};

// Joining while a round is being played must not offer the selection: the player becomes a
// spectator, the selection screen is closed once and the opening event is never raised.
TEST_F(ClassicGamemodeTest, AJoinerInTheGamePhaseSpectatesOnTheSceneCameraWithTheSelectionClosed) {
    match->matchState = MatchState::GamePhase;
    Mode();
    int opened = 0;
    engine::Delegate<> onInit([&] { ++opened; });
    InitializeSelection::AddGlobalListener(onInit);
    LoadScene();
    // The change of controller needs some frames after the scene routine has ended.
    runtime().RunUntil([&] { return Current() == sceneView; }, 120);
    InitializeSelection::RemoveGlobalListener(onInit);
    EXPECT_TRUE(Local()->spectating);
    EXPECT_EQ(hud->selectionUICalls(), std::vector<bool>{false});
    EXPECT_EQ(Current(), static_cast<IController*>(sceneView));
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(waitingText->activeSelf());
}

TEST_F(ClassicGamemodeTest, InitialisationByStateOpensTheSelectionOrTheWaitingTextAndTheObjectiveSignal) {
    struct Case {
        MatchState state;
        bool detected;
        int opened;
        bool waitingText;
        int objectiveSignals;
    };
    // Ready-up opens the selection and raises no objective signal, although the objective is
    // detected. Loading into the scene shows the waiting text and passes the signal on.
    // Initialising shows just the text, and preparation does neither.
    const Case cases[] = {
        {MatchState::WaitingForPlayersToBeReadyInMatchPhase, true, 1, true, 0},
        {MatchState::WaitingForPlayersToLoadIntoTheScenePhase, true, 0, true, 1},
        {MatchState::InitializingMatchPhase, false, 0, true, 0},
        {MatchState::PreparationPhase, true, 0, false, 0},
    };
    Mode();
    match->settings = std::make_shared<MatchSettings>();
    for (const Case& c : cases) {
        match->matchState = c.state;
        match->settings->matchCustomProperties.Clear();
        match->settings->matchCustomProperties.Add("isMainObjectiveDetected", c.detected);
        int opened = 0, signals = 0;
        engine::Delegate<> onInit([&] { ++opened; });
        engine::Delegate<> onDetected([&] { ++signals; });
        InitializeSelection::AddGlobalListener(onInit);
        ObjectiveDetectedEvent::AddGlobalListener(onDetected);
        // Starts from the opposite of the expected value, so the check passes only if the routine
        // really set it.
        waitingText->SetActive(!c.waitingText);
        mode->StartRoutine(mode->InitializeGamemode());
        // The listeners go as soon as StartRoutine returns, so the events must be raised in the
        // routine's first step, before it waits for a frame.
        InitializeSelection::RemoveGlobalListener(onInit);
        ObjectiveDetectedEvent::RemoveGlobalListener(onDetected);
        EXPECT_EQ(opened, c.opened) << int(c.state);
        EXPECT_EQ(signals, c.objectiveSignals) << int(c.state);
        // Where the selection opens, the waiting text is not compared.
        if (c.opened == 0) {
            EXPECT_EQ(waitingText->activeSelf(), c.waitingText) << int(c.state);
        }
    }
}

// The counts go by living players on each side, with the local player included. The ally line
// therefore plays when "me" is the last attacker, and the enemy line when one defender is left.
TEST_F(ClassicGamemodeTest, LastAllyAndLastEnemyLinesPlayAtMostOncePerRoundTheAllyFirst) {
    // me, p2, a2 attackers; p3, p4, p5 defenders.
    AddPlayers({{"a2", PlayerSide::Attacker},
                {"p3", PlayerSide::Defender},
                {"p4", PlayerSide::Defender},
                {"p5", PlayerSide::Defender}});
    Mode();
    const std::string ally = Line(MatchVoiceLine::FriendliesKIA, true);
    const std::string enemy = Line(MatchVoiceLine::LastEnemyRemaining, true);
    // Leaves p4 and p5 on the other side, so nothing is said yet. After p2 falls as well, "me" and
    // a2 are still two, so again nothing.
    Die("p3");
    EXPECT_EQ(MatchLines(), std::vector<std::string>{});
    Die("p2");
    EXPECT_EQ(MatchLines(), std::vector<std::string>{});
    Die("a2");
    EXPECT_EQ(MatchLines(), std::vector<std::string>{ally});
    Die("p4");  // one enemy left
    EXPECT_EQ(MatchLines(), (std::vector<std::string>{ally, enemy}));
    // No enemies are left now; the marks set earlier keep both lines from playing again.
    Die("p5");  // neither repeats
    EXPECT_EQ(MatchLines(), (std::vector<std::string>{ally, enemy}));

    // A new round clears both marks: the first death leaving one of each plays the ally line only.
    mode->OnRoundEnded(NetworkHashtable{});
    testsupport::VoiceRecorder().Reset();
    // Everyone is brought back to life, then p2, p3 and p4 are put out without telling the mode.
    // That leaves "me", a2 and p5, so a2's death fulfils both conditions at once.
    for (const auto& p : match->players) p->spectating = false;
    match->players[1]->spectating = true;  // p2
    GetPlayer("p3")->spectating = true;
    GetPlayer("p4")->spectating = true;
    Die("a2");
    EXPECT_EQ(MatchLines(), std::vector<std::string>{ally});
    // p2 was already out, so the numbers do not change. One death plays one line at most, and the
    // enemy line held back before comes with the next death reported.
    Die("p2");  // still one of each: now the enemy line
    EXPECT_EQ(MatchLines(), (std::vector<std::string>{ally, enemy}));
}

// Both last-player lines want the same loop, so it must be started once and left running when the
// second line comes.
TEST_F(ClassicGamemodeTest, TheTensionLoopStartsWithTheFirstLastPlayerLineAndStopsAtTheRoundEnd) {
    platform::RecordingAudioService& audio = UseGameAudioBank();
    AddPlayers({{"p3", PlayerSide::Defender}, {"p4", PlayerSide::Defender}});
    Mode();
    mode->roundEndingTension.eventPath = "event:/GenericSelect";
    Die("p3");  // one enemy left: the line and the loop
    Die("p2");  // one ally left: the line; the loop plays on
    EXPECT_EQ(MatchLines().size(), 2u);
    // Two lines but one start: a second start would put another copy of the loop on top of the
    // first.
    EXPECT_EQ(audio.callsOf("Start").size(), 1u);
    EXPECT_TRUE(mode->lastManTensionInstance.isValid());
    match->matchState = MatchState::GamePhase;
    net->OnMatchStateChanged(MatchState::RoundEndedPhase, NetworkHashtable{});
    // The round end must stop the loop that was started and clear both marks, so that the next
    // round can announce its last players again.
    EXPECT_EQ(audio.callsOf("Stop").size(), 1u);
    EXPECT_FALSE(mode->lastAllyRemainingVOPlayed);
    EXPECT_FALSE(mode->lastEnemyRemainingVOPlayed);
}

// The round end is sent while the player watches another view, with the per-round flags raised.
// The view must change, the flags must drop and the received table must be kept for later use.
TEST_F(ClassicGamemodeTest, TheRoundEndLeavesSpectatingForTheSceneCameraKeepsTheStateAndStopsTheAmbience) {
    Mode();
    otherView->_spectatingObject = true;
    player::ControllerHandler::SetCurrentController(otherView);
    // Both flags describe the round that is ending; left set, they would affect how the player
    // enters the next one.
    mode->hasDroneBeenDestroyedLocal = true;
    mode->hasPlayerDiedInPrepPhase = true;
    NetworkHashtable state;
    state.Add("winner", int32_t{1});
    match->matchState = MatchState::GamePhase;
    net->OnMatchStateChanged(MatchState::RoundEndedPhase, state);
    runtime().RunUntil([&] { return Current() == sceneView; }, 60);
    EXPECT_EQ(Current(), static_cast<IController*>(sceneView));
    EXPECT_TRUE(mode->cachedStateData.HasKey("winner"));
    EXPECT_FALSE(mode->hasDroneBeenDestroyedLocal);
    EXPECT_FALSE(mode->hasPlayerDiedInPrepPhase);
    const auto& calls = testsupport::AudioRecorder().calls;
    // Checks that the call was made at some point; its place among the other audio calls is left
    // open.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StopAmbience"), calls.end());
}

// Leaving the cinematics by a state change must end them just once, even though the director has
// not been played to its end here.
TEST_F(ClassicGamemodeTest, LeavingTheCinematicsEndsThemAndSwitchesTheDirectorOff) {
    Mode();
    auto* director = engine::GameObject::Create("director")->AddComponent<engine::TimelineDirector>();
    mode->playableDirector = director;
    std::vector<CinematicState> states;
    engine::Delegate<CinematicState> onState([&](const CinematicState& s) { states.push_back(s); });
    CinematicsStateChanged::AddGlobalListener(onState);
    match->matchState = MatchState::MatchCinematicsPhase;
    net->OnMatchStateChanged(MatchState::WaitingForPlayersToBeReadyInMatchPhase, NetworkHashtable{});
    CinematicsStateChanged::RemoveGlobalListener(onState);
    EXPECT_EQ(states, std::vector<CinematicState>{CinematicState::End});
    EXPECT_FALSE(director->gameObject().activeSelf());
}

// The type of the spawn point decides where it is kept: the defender's as the objective, the
// attacker's as the chosen attacker spawn. The plain base type fits neither and must not replace
// the attacker point stored just before it.
TEST_F(ClassicGamemodeTest, ObjectiveSpawnPointsAreKeptBySide) {
    Mode();
    LoadScene();
    auto* defender = engine::GameObject::Create("room")->AddComponent<CQBDefenderSpawnPointLogic>();
    auto* attacker = engine::GameObject::Create("entry")->AddComponent<CQBAttackerSpawnPointLogic>();
    auto* plain = engine::GameObject::Create("plain")->AddComponent<CQBSpawnPointLogic>();
    attacker->objectiveRegisteredColliderEvent.Invoke(attacker);
    plain->objectiveRegisteredColliderEvent.Invoke(plain);
    defender->objectiveRegisteredColliderEvent.Invoke(defender);
    // A null point comes last, so it would be noticed if it wiped out either stored point.
    mode->RegisterObjectiveSpawn(nullptr);
    EXPECT_EQ(mode->objectiveSpawn.get(), defender);
    EXPECT_EQ(mode->chosenAttackerSpawn.get(), attacker);
    // Gone: the spawn points no longer reach it.
    engine::DestroyImmediate(&mode->gameObject());
    // The event is global and outlives the mode, so a listener left behind would be called on a
    // destroyed object.
    EXPECT_EQ(ObjectiveRegisteredColliderEvent::listenerCount(), 0);
}

TEST_F(ClassicGamemodeTest, TheLocalDeathHidesTheOperatorControlsAndSpectatesAfterTheDelay) {
    Mode();
    // Half a second is 30 frames. The checks at 20 and at 40 frames fall on either side of it.
    mode->swapToSpectatingTime = 0.5f;
    std::vector<std::string> trace;
    engine::Delegate<StreamObjectType, bool> onButton([&](const StreamObjectType& t, const bool& show) {
        trace.push_back(std::string("button ") + std::to_string(int(t)) + (show ? " on" : " off"));
    });
    engine::Delegate<> onDeathCam([&] { trace.push_back("death cam off"); });
    UpdateButton::AddGlobalListener(onButton);
    OnDisableDeathCam::AddGlobalListener(onDeathCam);
    // Gives p2 something that can be watched; the switch at the end of the delay needs a target.
    auto* mateOperator = quelmark::testing::AttachWatchable(*match->players[1], "p2 operator");
    Die("me");
    // The operator button goes off at the moment of death, while the death camera stays until the
    // delay is over.
    EXPECT_EQ(trace,
              std::vector<std::string>{"button " + std::to_string(int(StreamObjectType::Operator)) + " off"});
    EXPECT_TRUE(mode->spectateRoutineRunning());
    Frames(20);
    EXPECT_EQ(trace.size(), 1u);
    Frames(20);
    UpdateButton::RemoveGlobalListener(onButton);
    OnDisableDeathCam::RemoveGlobalListener(onDeathCam);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1], "death cam off");
    // p2, the living team mate, is watched.
    EXPECT_EQ(player::ControllerHandler::instance()->currentlySpectatedPlayer, match->players[1]);
    runtime().RunUntil([&] { return Current() == static_cast<IController*>(mateOperator); }, 60);
    EXPECT_EQ(Current(), static_cast<IController*>(mateOperator));
    EXPECT_FALSE(mode->spectateRoutineRunning());
}

TEST_F(ClassicGamemodeTest, HandleSpectatingByStateAndSide) {
    Mode();
    struct Case {
        MatchState state;
        bool spectating;
        bool mateAlive;
        PlayerSide side;
        bool result;
        bool sceneCamera;
    };
    // The result is false for a living player and once the round or match has ended. Otherwise it
    // is true, and a living team mate is watched. With no mate left, a defender gets the scene
    // camera, while a player on side None stays on the view he had.
    const Case cases[] = {
        {MatchState::GamePhase, false, true, PlayerSide::Attacker, false, false},
        {MatchState::RoundEndedPhase, true, true, PlayerSide::Attacker, false, false},
        {MatchState::MatchEndedPhase, true, false, PlayerSide::Defender, false, false},
        {MatchState::GamePhase, true, true, PlayerSide::Attacker, true, false},
        {MatchState::GamePhase, true, false, PlayerSide::Defender, true, true},
        {MatchState::GamePhase, true, false, PlayerSide::None, true, false},
    };
    auto* mateOperator = quelmark::testing::AttachWatchable(*match->players[1], "p2 operator");
    for (const Case& c : cases) {
        // The previous case may have switched views and started the registry's cooldown. Waiting
        // it out keeps one case from blocking the switch of the next.
        runtime().RunUntil([&] { return !player::ControllerHandler::instance()->isInCooldown; }, 120);
        // Starts from a view that is neither of the two possible targets, so a switch to either
        // can be seen.
        player::ControllerHandler::SetCurrentController(otherView);
        player::ControllerHandler::instance()->currentlySpectatedPlayer = nullptr;
        match->matchState = c.state;
        Local()->spectating = c.spectating;
        Local()->side = c.side;
        // p2 takes the local player's side in each case, so he remains a team mate and only his
        // being alive varies.
        match->players[1]->side = c.side;
        match->players[1]->spectating = !c.mateAlive;
        EXPECT_EQ(mode->HandleSpectating(), c.result) << int(c.state) << " " << int(c.side);
        const bool watches = c.result && c.mateAlive;
        // Where no switch is expected this uses up all its 60 frames, which gives an unwanted late
        // switch time to show itself.
        runtime().RunUntil([&] { return Current() == sceneView || Current() == mateOperator; }, 60);
        EXPECT_EQ(Current() == sceneView, c.sceneCamera) << int(c.state) << " " << int(c.side);
        EXPECT_EQ(Current() == static_cast<IController*>(mateOperator), watches)
            << int(c.state) << " " << int(c.side);
        EXPECT_EQ(player::ControllerHandler::instance()->currentlySpectatedPlayer,
                  watches ? match->players[1] : nullptr);
    }
}

// Losing the drone alone makes the player a spectator for the rest of preparation, and he gets his
// operator back at the game phase. If he also died in preparation he must remain a spectator.
TEST_F(ClassicGamemodeTest, ADeathInPreparationAfterLosingTheDroneKeepsThePlayerOutOfTheOperator) {
    Mode();
    for (bool diedInPreparation : {true, false}) {
        match->matchState = MatchState::PreparationPhase;
        Local()->spectating = false;
        mode->hasPlayerDiedInPrepPhase = false;
        mode->OnDroneDestroyed();  // no operator: the player spectates
        EXPECT_TRUE(mode->hasDroneBeenDestroyedLocal);
        EXPECT_TRUE(Local()->spectating);
        // The death comes after the loss of the drone, when the player is already spectating, and
        // must still be remembered.
        if (diedInPreparation) mode->OnPlayerDied(Local(), nullptr, "W1", engine::Vector3{});
        EXPECT_EQ(mode->hasPlayerDiedInPrepPhase, diedInPreparation);
        match->matchState = MatchState::GamePhase;
        mode->OnGamePhase();
        EXPECT_EQ(Local()->spectating, diedInPreparation) << diedInPreparation;
        // The drone flag is cleared at the game phase in both cases, also for the player who stays
        // out.
        EXPECT_FALSE(mode->hasDroneBeenDestroyedLocal);
    }
}

// A defender gets his own pair of lines; any other side, None included, gets the attacker's pair.
// The first comes with the preparation phase and the second with the game phase that ends it.
TEST_F(ClassicGamemodeTest, PhaseLinesFollowTheLocalSide) {
    Mode();
    for (PlayerSide side : {PlayerSide::Defender, PlayerSide::Attacker, PlayerSide::None}) {
        testsupport::VoiceRecorder().Reset();
        Local()->side = side;
        mode->OnPreparationPhase();
        mode->OnGamePhase();
        const bool d = side == PlayerSide::Defender;
        EXPECT_EQ(
            MatchLines(),
            (std::vector<std::string>{
                Line(d ? MatchVoiceLine::DefenderRoundStart : MatchVoiceLine::AttackerRoundStart, true),
                Line(d ? MatchVoiceLine::DefenderPrepPhaseEnd : MatchVoiceLine::AttackerPrepPhaseEnd, true)}))
            << int(side);
    }
}

// The end-of-round view: the scene camera without an objective spawn point, else the point's
// camera with the fade-completed event.
TEST_F(ClassicGamemodeTest, EndOfRoundViewWithoutAnObjectiveSpawnIsTheSceneCameraWithoutTheEvent) {
    for (bool withObjective : {false, true}) {
        Mode();
        LoadScene();
        // Shortened so that the wait and the fade fit into the 120 frames, or two seconds, that
        // are stepped below.
        mode->timeBeforeFadeIn = 0.5f;
        engine::Transform* camTransform = nullptr;
        if (withObjective) {
            auto* go = engine::GameObject::Create("objectiveRoom");
            auto* point = go->AddComponent<CQBDefenderSpawnPointLogic>();
            auto* cam = engine::GameObject::Create("roomCam");
            // Off at the start, so finding it on afterwards shows that the mode switched to the
            // objective's camera.
            cam->SetActive(false);
            point->spawnCameraTransform = &cam->transform();
            camTransform = &cam->transform();
            point->objectiveRegisteredColliderEvent.Invoke(point);
            ASSERT_EQ(mode->objectiveSpawn.get(), point);
        }
        // A team mate's body in the scene: switched off once the screen is black.
        NetworkView* body = MakeObject<NetworkView>("body", false);
        body->playerID = "p2";
        body->objectID = Guid::NewGuid();
        auto record = std::make_shared<NetworkedObject>();
        record->SetAssociatedView(body);
        // The body is tied to p2 by his list of attached objects, so the mode can reach it from
        // the player.
        match->players[1]->attachedObjects = {record};
        int completed = 0;
        engine::Delegate<> onDone([&] { ++completed; });
        RoundEndedFadeCompletedEvent::AddGlobalListener(onDone);
        player::ControllerHandler::SetCurrentController(otherView);
        match->matchState = MatchState::GamePhase;
        net->OnMatchStateChanged(MatchState::RoundEndedPhase, NetworkHashtable{});
        EXPECT_TRUE(mode->endOfRoundRoutineRunning());
        Frames(120);
        RoundEndedFadeCompletedEvent::RemoveGlobalListener(onDone);
        // The event belongs to the objective's camera. In the fallback to the scene camera it must
        // not be raised, although the bodies are hidden in both cases.
        EXPECT_EQ(completed, withObjective ? 1 : 0);
        EXPECT_FALSE(body->gameObject().activeSelf());
        if (withObjective) {
            EXPECT_TRUE(camTransform->gameObject().activeSelf());
            EXPECT_TRUE(mode->objectiveSpawnCam);
        } else {
            EXPECT_EQ(Current(), static_cast<IController*>(sceneView));
            EXPECT_FALSE(mode->objectiveSpawnCam);
        }
        // Leaving the round end clears the view.
        net->OnMatchStateChanged(MatchState::WaitingForPlayersToBeReadyInMatchPhase, NetworkHashtable{});
        // The spawn point belongs to the round that has just ended. It must be forgotten and its
        // camera switched off, or the next round end would show an old room.
        EXPECT_FALSE(mode->objectiveSpawn);
        if (withObjective) {
            EXPECT_FALSE(camTransform->gameObject().activeSelf());
        }
        // The next pass makes its own mode; this one must be gone by then so that a state change
        // is not answered twice.
        engine::DestroyImmediate(&mode->gameObject());
    }
}

TEST_F(ClassicGamemodeTest,
       FromRoundEndToSelectionTheSelectionOpensBeforeTheResetsAndTheDeathCameraGoesLast) {
    Mode();
    std::vector<std::string> trace;
    // Notes what has been reset at the moment an event arrives: the effects count, the drone flag
    // and the first three characters of the time scale, so 0.500000 becomes "0.5".
    auto snapshot = [&](const std::string& what) {
        trace.push_back(what + " fx=" + std::to_string(hud->resetFXCalls()) +
                        " drone=" + std::to_string(mode->hasDroneBeenDestroyedLocal) +
                        " scale=" + std::to_string(engine::Time::timeScale()).substr(0, 3));
    };
    engine::Delegate<> onInit([&] { snapshot("InitializeSelection"); });
    engine::Delegate<NetworkHashtable> onWait([&](const NetworkHashtable&) { snapshot("Waiting"); });
    engine::Delegate<> onDeathCam([&] { snapshot("DeathCam"); });
    InitializeSelection::AddGlobalListener(onInit);
    match::WaitingForPlayersToBeReadyInMatch::AddGlobalListener(onWait);
    OnDisableDeathCam::AddGlobalListener(onDeathCam);
    // Both values differ from their reset state, so the trace shows on which side of each event
    // the reset took place.
    mode->hasDroneBeenDestroyedLocal = true;
    engine::Time::SetTimeScale(0.5f);
    match->matchState = MatchState::RoundEndedPhase;
    net->OnMatchStateChanged(MatchState::WaitingForPlayersToBeReadyInMatchPhase, NetworkHashtable{});
    InitializeSelection::RemoveGlobalListener(onInit);
    match::WaitingForPlayersToBeReadyInMatch::RemoveGlobalListener(onWait);
    OnDisableDeathCam::RemoveGlobalListener(onDeathCam);
    // The first two events still see the old round's values. The effects and the drone flag are
    // reset before the death camera goes, but the time scale is still 0.5 then and returns to 1
    // after all three events.
    EXPECT_EQ(trace, (std::vector<std::string>{"InitializeSelection fx=0 drone=1 scale=0.5",
                                               "Waiting fx=0 drone=1 scale=0.5",
                                               "DeathCam fx=1 drone=0 scale=0.5"}));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(ClassicGamemodeTest, SelectionOpensAndClosesWithTheStates) {
    Mode();
    struct Case {
        MatchState from, to;
        int closes;
    };
    // Entering the game phase from preparation closes the selection once, while going there
    // straight from ready-up closes it twice. Listeners must therefore accept a close when nothing
    // is open. Going into ready-up closes nothing.
    const Case cases[] = {
        {MatchState::WaitingForPlayersToBeReadyInMatchPhase, MatchState::PreparationPhase, 1},
        {MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase, 1},
        {MatchState::PreparationPhase, MatchState::GamePhase, 1},
        {MatchState::GamePhase, MatchState::RoundEndedPhase, 1},
        {MatchState::WaitingForPlayersToBeReadyInMatchPhase, MatchState::GamePhase, 2},
        {MatchState::MatchCinematicsPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase, 0},
    };
    for (const Case& c : cases) {
        int closes = 0;
        engine::Delegate<> onClose([&] { ++closes; });
        DeInitializeSelection::AddGlobalListener(onClose);
        // Sets the state being left by hand, so each row stands alone and need not follow on from
        // the one before.
        match->matchState = c.from;
        net->OnMatchStateChanged(c.to, NetworkHashtable{});
        DeInitializeSelection::RemoveGlobalListener(onClose);
        EXPECT_EQ(closes, c.closes) << int(c.from) << "->" << int(c.to);
    }
}

// Confirming a loadout stores it on the local player and sends it to the server, but the screen
// closes with the match state and not with the choice.
TEST_F(ClassicGamemodeTest, TheSelectionIsStoredAndSentWithoutClosingTheScreen) {
    Mode();
    int closes = 0;
    engine::Delegate<> onClose([&] { ++closes; });
    DeInitializeSelection::AddGlobalListener(onClose);
    auto result = std::make_shared<SelectionResult>();
    result->selectedOperator = "OP1";
    OnSelectionResult().Invoke(result);
    mode->SelectionResultReceived(nullptr);  // logged, nothing sent
    DeInitializeSelection::RemoveGlobalListener(onClose);
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(Local()->selectionResult);
    EXPECT_EQ(Local()->selectionResult->selectedOperator, "OP1");
    // One request for two calls: the valid result was sent and the null one was not. The single
    // error below comes from the null call.
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectedLoadout), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(ClassicGamemodeTest, TheObjectiveSignalFollowsTheSettingsAndAnotherTypeIsOneErrorAndNoSignal) {
    Mode();
    struct Case {
        NetworkHashtable table;
        int signals;
        int errors;
    };
    // The vector value-initialises its four cases, so both counts start at zero and just the
    // expected ones are set. The last table has another key and must be passed over in silence.
    std::vector<Case> cases(4);
    cases[0].table.Add("isMainObjectiveDetected", true);
    cases[0].signals = 1;
    cases[1].table.Add("isMainObjectiveDetected", false);
    cases[2].table.Add("isMainObjectiveDetected", std::string("yes"));
    cases[2].errors = 1;
    cases[3].table.Add("Round", int32_t{2});
    for (const Case& c : cases) {
        log.Clear();
        int signals = 0;
        engine::Delegate<> onDetected([&] { ++signals; });
        ObjectiveDetectedEvent::AddGlobalListener(onDetected);
        // The signal depends on the table that was passed in, as a settings update carries the
        // changed values.
        mode->OnMatchCustomSettingsUpdated(c.table);
        ObjectiveDetectedEvent::RemoveGlobalListener(onDetected);
        EXPECT_EQ(signals, c.signals);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
    }
    // The computed flag reads the match's properties; another type reads as false.
    match->settings = std::make_shared<MatchSettings>();
    EXPECT_FALSE(mode->isMainObjectiveDetected());
    // The integer 1 is not taken as true. Once the same key is updated to a boolean, the flag
    // reads true.
    match->settings->matchCustomProperties.Add("isMainObjectiveDetected", int32_t{1});
    EXPECT_FALSE(mode->isMainObjectiveDetected());
    match->settings->matchCustomProperties.UpdateKeyValue("isMainObjectiveDetected", true);
    EXPECT_TRUE(mode->isMainObjectiveDetected());
}

// The four calls give three events. Entering shows the popup for an operator on foot and hides it
// for a grappling one, leaving hides it, and for a drone the last call raises nothing.
TEST_F(ClassicGamemodeTest, OnlyAFortificationPopupOfAnOperatorIsAnsweredAndLeavingAlwaysHides) {
    Mode();
    // The mode finds the grappling state through this component, which sits on the same object as
    // the view. It starts out not grappling.
    struct Movement : engine::Component, IMovementState {
        bool grappling = false;
        bool isGrappling() const override { return grappling; }
    };
    auto* op = engine::GameObject::Create("operator")->AddComponent<TestOtherView>();
    op->_objectType = StreamObjectType::Operator;
    auto* movement = op->gameObject().AddComponent<Movement>();
    std::vector<std::string> shown;
    engine::Delegate<ShowPopupOnTrigger*, PopupType, bool> onPopup(
        [&](ShowPopupOnTrigger* const&, const PopupType& t, const bool& show) {
            shown.push_back(std::to_string(int(t)) + (show ? "+" : "-"));
        });
    ShowDynamicPopupEvent::AddGlobalListener(onPopup);
    player::ControllerHandler::SetCurrentController(op);
    mode->PopupCondition(nullptr, PopupType::Fortification, true);
    movement->grappling = true;
    mode->PopupCondition(nullptr, PopupType::Fortification, true);
    mode->PopupCondition(nullptr, PopupType::Fortification, false);
    op->_objectType = StreamObjectType::Drone;
    mode->PopupCondition(nullptr, PopupType::Fortification, true);
    ShowDynamicPopupEvent::RemoveGlobalListener(onPopup);
    const std::string f = std::to_string(int(PopupType::Fortification));
    EXPECT_EQ(shown, (std::vector<std::string>{f + "+", f + "-", f + "-"}));
}

TEST_F(ClassicGamemodeTest, RegistersAsItsTypeNameWithTheRoundSettings) {
    // The mode must be found by its name as text, so renaming the class without its registration
    // would break this lookup.
    const auto* type = engine::reflect::Find("ClassicGamemode");
    ASSERT_NE(type, nullptr);
    Mode();
    // These are the values a mode starts with; the tests above shorten both delays to keep their
    // frame counts small.
    EXPECT_EQ(mode->swapToSpectatingTime, 3.0f);
    EXPECT_EQ(mode->timeBeforeFadeIn, 3.0f);
    EXPECT_TRUE(mode->isClassicMode());
}

}  // namespace
