/*
 * Drives the free-for-all and training modes through the selection and spawn delegates and direct
 * phase calls, then reads the effects from shared recorders. Those are the game audio bank, the
 * server's request counts, listeners on the global events and the current controller. Counts and
 * volume lists build up over a test, so later checks include what earlier steps left. Where a test
 * needs a mode gone, it uses DestroyImmediate, so the clean-up has run by the next line.
 */
#include <gtest/gtest.h>

#include "core/services/ballistics_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/timeline.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/training_gamemode.hpp"
#include "mode_test_support.hpp"
#include "support/watchable_controller.hpp"

using namespace mode_test;

namespace {

class FFATest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        audio = &UseGameAudioBank();
        // The cut-scene test expects the Attacker timeline, and the spectating table uses Defender
        // as the foreign side, so both rest on this value.
        Local()->side = PlayerSide::Attacker;
    }
    // The volumes set on the game-phase control, in order.
    std::vector<float> Volumes() const {
        std::vector<float> out;
        // Calls for other volume controls are skipped, so the expected lists hold this control's
        // writes alone.
        for (const auto& c : audio->callsOf("SetVCAVolume"))
            if (c.path == "vca:/GamePhaseAudio") out.push_back(c.value);
        return out;
    }
    static std::shared_ptr<engine::TimelineAsset> Timeline(double seconds) {
        // One activation track with one clip: the clip's duration is the only length set, so it
        // decides when the cut scene ends.
        auto t = std::make_shared<engine::TimelineAsset>();
        engine::TimelineTrack track;
        track.kind = engine::TimelineTrackKind::Activation;
        engine::TimelineClip clip;
        clip.duration = seconds;
        track.clips.push_back(clip);
        t->tracks.push_back(track);
        return t;
    }
    static std::shared_ptr<SelectionResult> Pick(const std::string& op) {
        auto r = std::make_shared<SelectionResult>();
        r->selectedOperator = op;
        return r;
    }
    platform::RecordingAudioService* audio = nullptr;
};

TEST_F(FFATest, TheFirstSelectionPlaysTheSidesCutSceneOnceAndIsSentOnceWhenItEnds) {
    auto* mode = MakeMode<FFAGamemode>();
    auto* director = engine::GameObject::Create("director")->AddComponent<engine::TimelineDirector>();
    // Neither the director nor its object may start by itself; the activeSelf check after the
    // first selection then proves that the mode switched it on.
    director->playOnAwake = false;
    director->gameObject().SetActive(false);
    mode->playableDirector = director;
    // The lengths differ on purpose. With 70 frames run, the 1 s clip is over while a 5 s one
    // would still be playing, so the send count also confirms the choice by side.
    mode->timelines[PlayerSide::Attacker] = Timeline(1.0);
    mode->timelines[PlayerSide::Defender] = Timeline(5.0);
    std::vector<std::string> trace;
    engine::Delegate<CinematicState> onState(
        [&](const CinematicState& s) { trace.push_back(s == CinematicState::Start ? "start" : "end"); });
    engine::Delegate<NetworkHashtable> onPhase([&](const NetworkHashtable&) { trace.push_back("phase"); });
    engine::Delegate<> onClose([&] { trace.push_back("close"); });
    CinematicsStateChanged::AddGlobalListener(onState);
    CinematicsPhaseStarted::AddGlobalListener(onPhase);
    DeInitializeSelection::AddGlobalListener(onClose);

    OnSelectionResult().Invoke(Pick("OP1"));
    EXPECT_TRUE(director->gameObject().activeSelf());
    EXPECT_EQ(director->playableAsset(), mode->timelines[PlayerSide::Attacker]);
    OnSelectionResult().Invoke(Pick("OP2"));  // confirmed again during the cut scene
    Frames(50);                               // < 1 s
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectedLoadout), 0);
    Frames(20);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectedLoadout), 1);
    EXPECT_FALSE(director->gameObject().activeSelf());
    OnSelectionResult().Invoke(Pick("OP3"));  // a later selection only stores and closes
    // Long enough for the 1 s cut scene to play again and send again, if the third selection had
    // started it.
    Frames(120);
    // The delegates capture the local trace by reference, so they must leave the global events
    // before it goes out of scope. The checks in this test are EXPECTs, which don't return early
    // and so can't skip this.
    CinematicsStateChanged::RemoveGlobalListener(onState);
    CinematicsPhaseStarted::RemoveGlobalListener(onPhase);
    DeInitializeSelection::RemoveGlobalListener(onClose);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectedLoadout), 1);
    // OP1 gives close, phase and start; OP2 during the cut scene gives just close; the timeline's
    // finish gives end; OP3 gives the last close.
    EXPECT_EQ(trace, (std::vector<std::string>{"close", "phase", "start", "close", "end", "close"}));
    EXPECT_FALSE(mode->firstTimeInSelection);
    EXPECT_EQ(Local()->selectionResult->selectedOperator, "OP3");
}

TEST_F(FFATest, GamePhaseSoundsAreMutedWhileSelectingAndBackOnSpawn) {
    auto* mode = MakeMode<FFAGamemode>();
    mode->OnGamePhase();  // full volume (not yet taken), then the selection opens: muted
    EXPECT_EQ(Volumes(), std::vector<float>{0.0f});
    EXPECT_EQ(MatchLines(), std::vector<std::string>{Line(MatchVoiceLine::NeutralRoundStart, false)});
    // The spawn is announced with a null argument, and the volume still returns to 1.
    OnLocalPlayerSpawned().Invoke(nullptr);
    EXPECT_EQ(Volumes(), (std::vector<float>{0.0f, 1.0f}));
    mode->OnGamePhase();
    // The second phase writes twice, 1 and then 0. The order matters, because the last write is
    // the volume that stays.
    EXPECT_EQ(Volumes(), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
    // Starts at a value no volume takes, so a read that leaves it untouched fails the check.
    float now = -1;
    platform::Audio().GetVCAVolume("vca:/GamePhaseAudio", now);
    EXPECT_EQ(now, 0.0f);
    // Gone: no more listening.
    engine::DestroyImmediate(&mode->gameObject());
    OnLocalPlayerSpawned().Invoke(nullptr);
    EXPECT_EQ(Volumes().size(), 4u);
}

TEST_F(FFATest, DeathsLeaveNobodySpectating) {
    auto* mode = MakeMode<FFAGamemode>();
    // Set beforehand, so the false below can come only from the death.
    match->players[1]->spectating = true;
    mode->OnPlayerDied(match->players[1], Local(), "W1", engine::Vector3{});
    EXPECT_FALSE(match->players[1]->spectating);
}

// The round-less modes watch a living player of the local side, else the scene camera.
TEST_F(FFATest, SpectatingInTheRoundlessModesFallsBackToTheSceneCamera) {
    struct Case {
        bool training;
        bool spectating;
        // Applied below as the inverse of the other player's spectating flag, which is what counts
        // as alive here.
        bool otherAlive;
        bool sameSide;
        bool result;
        bool sceneCamera;
    };
    // In each row the result equals the spectating flag. The scene camera is expected when the
    // local player spectates and the other is dead or on the other side; a row that doesn't
    // spectate expects neither view.
    const Case cases[] = {
        {false, false, true, true, false, false}, {false, true, true, true, true, false},
        {false, true, false, true, true, true},   {false, true, true, false, true, true},
        {true, false, false, true, false, false}, {true, true, false, true, true, true},
        {true, true, true, true, true, false},
    };
    auto* otherOperator = quelmark::testing::AttachWatchable(*match->players[1], "p2 operator");
    for (const Case& c : cases) {
        GameMode* mode = c.training ? static_cast<GameMode*>(MakeMode<TrainingGamemode>())
                                    : static_cast<GameMode*>(MakeMode<FFAGamemode>());
        // The last case's switch and its cooldown are over first.
        runtime().RunUntil([&] { return !player::ControllerHandler::instance()->isInCooldown; }, 120);
        // Each row starts from a third view. Otherwise a scene camera left by the row before would
        // satisfy the wait below at once.
        player::ControllerHandler::SetCurrentController(otherView);
        Local()->spectating = c.spectating;
        // Only the local side is watched.
        match->players[1]->side = c.sameSide ? Local()->side : PlayerSide::Defender;
        match->players[1]->spectating = !c.otherAlive;
        EXPECT_EQ(mode->HandleSpectating(), c.result) << c.training;
        const bool watches = c.spectating && c.otherAlive && c.sameSide;
        // Rows that don't spectate never meet this condition; the wait runs to its limit and both
        // comparisons then see the starting view.
        runtime().RunUntil([&] { return Current() == sceneView || Current() == otherOperator; }, 60);
        EXPECT_EQ(Current() == sceneView, c.sceneCamera) << c.training;
        EXPECT_EQ(Current() == static_cast<IController*>(otherOperator), watches) << c.training;
        engine::DestroyImmediate(&mode->gameObject());
    }
}

TEST_F(FFATest, TrainingOpensTheSelectionAtTheGamePhaseFadesForTheSpawnAndSendsTheSelection) {
    auto* mode = MakeMode<TrainingGamemode>();
    int opened = 0, closed = 0;
    engine::Delegate<> onInit([&] { ++opened; });
    engine::Delegate<> onClose([&] { ++closed; });
    InitializeSelection::AddGlobalListener(onInit);
    DeInitializeSelection::AddGlobalListener(onClose);
    mode->OnGamePhase();
    // Cleared after the phase, so the single fade counted below belongs to the selection result.
    FrontendFx::Reset();
    OnSelectionResult().Invoke(Pick("OP1"));
    InitializeSelection::RemoveGlobalListener(onInit);
    DeInitializeSelection::RemoveGlobalListener(onClose);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(MatchLines(), std::vector<std::string>{Line(MatchVoiceLine::NeutralRoundStart, false)});
    EXPECT_EQ(FrontendFx::fadeRequests().size(), 1u);
    // No frames run between the selection and this check: training sends within the call, where
    // free-for-all first waits for its cut scene.
    EXPECT_EQ(server->Count(GameServerClientRequestTags::SelectedLoadout), 1);
}

TEST_F(FFATest, LeavingTrainingSwitchesBulletTrackingOff) {
    auto* mode = MakeMode<TrainingGamemode>();
    SimulationHandler* simulation = SimulationHandler::instance();
    simulation->bulletTrackingEnabled = true;
    engine::DestroyImmediate(&mode->gameObject());
    EXPECT_FALSE(simulation->bulletTrackingEnabled);
    // Without a simulation nothing is made.
    engine::DestroyImmediate(&simulation->gameObject());
    // A mode made and destroyed with no simulation present must not bring one into being.
    auto* again = MakeMode<TrainingGamemode>();
    engine::DestroyImmediate(&again->gameObject());
    EXPECT_FALSE(SimulationHandler::hasInstance());
}

TEST_F(FFATest, TheModesRegisterUnderTheirTypeNames) {
    for (const char* name : {"FFAGamemode", "TrainingGamemode"})
        EXPECT_NE(engine::reflect::Find(name), nullptr) << name;
}

}  // namespace
