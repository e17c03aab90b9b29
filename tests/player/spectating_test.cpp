/*
 * Drives ControllerHandler's spectating in a test match whose three players are all attackers,
 * then checks which controller ends up current. A counting game mode is registered as a service,
 * so a test can tell a switch the handler made itself from a request to the mode to pick. Switches
 * run as a routine over frames, so tests settle before reading the current controller. Hand-overs
 * with a second argument start a separate wait that follows the player or falls back on the mode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/services.hpp"
#include "engine/time.hpp"
#include "net/support/replication_world.hpp"
#include "player/controller_handler.hpp"
#include "player/networked_controller.hpp"
#include "support/watchable_controller.hpp"

using namespace quelmark;
using namespace quelmark::player;
using quelmark::testing::AttachWatchable;
using quelmark::testing::WatchableController;

namespace {

// The game mode's side of spectating: counts its picks.
class CountingMode : public IControllableGameMode {
public:
    int picks = 0;
    bool isClassicMode() const override { return true; }
    // Answers true without selecting a controller, so a pick shows up only in the counter and the
    // current controller stays as it was.
    bool HandleSpectating() override {
        ++picks;
        return true;
    }
    void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer&, const INetworkedController*) override {}
};

class SpectatingTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        registry = ControllerHandler::instance();
        modeToken = engine::RegisterService<IControllableGameMode>(static_cast<IControllableGameMode*>(&mode));
        Me()->side = PlayerSide::Attacker;
        P2()->side = PlayerSide::Attacker;
        auto p3 = Player("p3", 3);
        p3->side = PlayerSide::Attacker;
        match->players.push_back(p3);
    }
    void TearDown() override {
        modeToken = {};
        // The time scale is global; a test that halves it would otherwise slow down the tests
        // after it.
        engine::Time::SetTimeScale(1);
        WorldTest::TearDown();
    }
    MatchPlayerPtr Me() { return match->players[0]; }
    MatchPlayerPtr P2() { return match->players[1]; }
    MatchPlayerPtr P3() { return match->players[2]; }
    IController* Current() { return ControllerHandler::currentController(); }
    static IController* C(IController* c) { return c; }
    // Runs frames until no switch runs (at most a second).
    void Settle() {
        runtime().RunUntil([&] { return !registry->changeControllerRoutine.running(); }, 60);
    }
    void Toggle() {
        // Press and release come with no frame between them, and tests read the outcome right
        // after, so the button must act inside SetPressed.
        registry->toggleSpectateButton->SetPressed(true);
        registry->toggleSpectateButton->SetPressed(false);
    }
    // Waits out the switch cooldown.
    void Cool() { runtime().RunUntil([&] { return !registry->isInCooldown; }, 120); }

    ControllerHandler* registry = nullptr;
    CountingMode mode;
    // Declared after mode, so it is destroyed before the object it registered.
    engine::ServiceToken modeToken;
};

TEST_F(SpectatingTest, OnlyTheFirstTeamMateInThePlayersListIsTried) {
    // An enemy ahead of the team mates is no candidate; p2 has nothing in use, p3 has.
    const MatchPlayerPtr p2 = P2();
    auto enemy = Player("e1", 4);
    enemy->side = PlayerSide::Defender;
    // Inserting at index 1 shifts the team mates: P2() now returns the enemy and p3 sits at index
    // 3, hence the copy of p2 taken first.
    match->players.insert(match->players.begin() + 1, enemy);
    AttachWatchable(*enemy, "enemy operator");
    WatchableController* p2Drone = AttachWatchable(*p2, "p2 drone", false);
    AttachWatchable(*match->players[3], "p3 operator");

    MatchPlayerPtr watched = enemy;
    // The out parameter starts as the enemy, so the null afterwards proves a failed try overwrites
    // it. The try still marks the local player as spectating.
    EXPECT_FALSE(ControllerHandler::TrySpectating(&watched));
    EXPECT_EQ(watched, nullptr);
    EXPECT_TRUE(Me()->spectating);
    Settle();
    EXPECT_EQ(Current(), nullptr);

    p2Drone->used = true;
    EXPECT_TRUE(ControllerHandler::TrySpectating(&watched));
    EXPECT_EQ(watched, p2);
    EXPECT_EQ(registry->currentlySpectatedPlayer, p2);
    Settle();
    EXPECT_EQ(Current(), C(p2Drone));
    EXPECT_EQ(p2Drone->selects, 1);
}

TEST_F(SpectatingTest, ARefusedSwitchOrNoControllableAnswersFalseAndChangesNothing) {
    struct Case {
        const char* what;
        bool attached;
        bool selectable;
        bool result;
    };
    // The accepted row comes last because it leaves p3's operator current, while the rows before
    // it expect none.
    const Case cases[] = {
        {"nothing in use", false, true, false},
        {"switch refused", true, false, false},
        {"switch accepted", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P3()->attachedObjects.clear();
        registry->currentlySpectatedPlayer = nullptr;
        WatchableController* op = c.attached ? AttachWatchable(*P3(), "p3 operator") : nullptr;
        if (op) op->selectable = c.selectable;
        EXPECT_EQ(ControllerHandler::TrySpectating(P3()), c.result);
        EXPECT_EQ(registry->currentlySpectatedPlayer, c.result ? P3() : nullptr);
        Settle();
        EXPECT_EQ(Current(), c.result ? C(op) : nullptr);
    }
    EXPECT_FALSE(ControllerHandler::TrySpectating(MatchPlayerPtr()));
}

TEST_F(SpectatingTest, TheWatchedPlayerIsFollowedToItsDroneWithoutTheMode) {
    WatchableController* op = AttachWatchable(*P2(), "p2 operator");
    ASSERT_TRUE(ControllerHandler::TrySpectating(P2()));
    Settle();
    ASSERT_EQ(Current(), C(op));
    // The team mate leaves its operator; its drone comes into use a few frames later.
    op->used = false;
    ControllerHandler::TrySpectating(P2(), op);
    Frames(10);
    EXPECT_EQ(Current(), C(op));
    WatchableController* drone = AttachWatchable(*P2(), "p2 drone");
    Frames(1);
    // The frame before this lets the waiting routine notice the drone and start the switch; with
    // no switch running yet, Settle would return at once.
    Settle();
    EXPECT_EQ(Current(), C(drone));
    EXPECT_EQ(mode.picks, 0);
    EXPECT_FALSE(registry->swapControllerInSpectatingRoutine.running());
}

TEST_F(SpectatingTest, AfterTwoSecondsOfGameTimeTheModePicksAgainOnce) {
    WatchableController* op = AttachWatchable(*P2(), "p2 operator");
    // Half speed: two seconds of game time are four of real time.
    engine::Time::SetTimeScale(0.5f);
    ControllerHandler::TrySpectating(P2(), op);
    Frames(60);
    // A newer hand-over replaces the running one.
    ControllerHandler::TrySpectating(P2(), op);
    Frames(200);  // 1.67 s of game time
    // Without the replacement, the first wait would have reached 260 frames, 2.17 s of game time,
    // and already asked the mode.
    EXPECT_EQ(mode.picks, 0);
    Frames(60);
    EXPECT_EQ(mode.picks, 1);
    Frames(120);
    EXPECT_EQ(mode.picks, 1);
    // The operator is still in use, but as the controller being left it is not chosen again.
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(SpectatingTest, AWholeHandOverWaitWithNothingInUseWarnsOnce) {
    // The team mate has died: nothing of theirs is in use for the whole wait.
    WatchableController* op = AttachWatchable(*P2(), "p2 operator", false);
    log.Clear();
    ControllerHandler::TrySpectating(P2(), op);
    Frames(150);  // 2.5 s at 60 frames a second
    EXPECT_EQ(mode.picks, 1);
    // The wait spans about 120 frames, so a count of one shows the warning is not repeated per
    // frame.
    EXPECT_EQ(log.CountSubstring("in user owned object list, searching through all controllers now"), 1);
}

TEST_F(SpectatingTest, TheToggleMakesASpectatorAndBringsThePlayerBackToItsOwnControllable) {
    ASSERT_NE(registry->toggleSpectateButton, nullptr);
    WatchableController* own = AttachWatchable(*Me(), "my operator", false);
    Toggle();
    EXPECT_TRUE(Me()->spectating);
    EXPECT_EQ(mode.picks, 1);
    Toggle();
    EXPECT_FALSE(Me()->spectating);
    Settle();
    EXPECT_EQ(Current(), C(own));
    EXPECT_EQ(mode.picks, 1);

    // Spectating without a controllable of its own: the press changes nothing.
    Cool();
    // The cooldown had to pass first, or the press could be ignored for that reason instead of the
    // missing controllable.
    Me()->attachedObjects.clear();
    Me()->UpdateSpectating(true);
    Toggle();
    EXPECT_TRUE(Me()->spectating);
    Settle();
    EXPECT_EQ(Current(), C(own));
}

TEST_F(SpectatingTest, TheToggleDoesNothingOutsideAMatch) {
    net->SetCurrentMatch(nullptr);
    Toggle();
    EXPECT_EQ(mode.picks, 0);
    // Me() reads the fixture's own match pointer, so the player is still reachable after the net
    // layer drops the match.
    EXPECT_FALSE(Me()->spectating);
    MatchPlayerPtr watched;
    EXPECT_FALSE(ControllerHandler::TrySpectating(&watched));
}

}  // namespace
