// The stage clock in virtual time: frames of 1/8 s, polled every 0.5 s as the match stream does.

#include "offline_server/match_timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services.hpp"
#include "engine/time.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/records.hpp"
#include "offline_server/stage_clock.hpp"
#include "support/match_server_stub.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::offline_server;
using MS = MatchState;

// A server that records its state writes, in order with the stages' start actions.
struct StateServer : testing_support::MatchServerStub {
    MatchState state = MS::WaitingForMorePlayersInLobbyPhase;
    std::vector<std::string>* events = nullptr;
    std::vector<MatchState> writes;
    void MessageReceived(OfflineMessageReceivedEventsArgs&) override {}
    void Authenticate(const std::string&) override {}
    void SetGamemodeData(std::shared_ptr<IGamemodeData>) override {}
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
    void SetPlayers(std::vector<MatchPlayerPtr>) override {}
    MatchState matchState() const override { return state; }
    void SetMatchState(MatchState s) override {
        if (s == state) return;
        state = s;
        writes.push_back(s);
        if (events) events->push_back("state " + std::to_string(int(s)));
    }
};

class StageClock : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        clock = std::make_unique<EngineRealTimeStageClock>();
        token = engine::RegisterService<IStageClock>(clock.get());
        server.events = &events;
    }
    void TearDown() override {
        token.Release();
        EngineTest::TearDown();
    }

    MatchStagePtr Stage(MS state, int32_t length, MatchStageRule rule = MatchStageRule::Default) {
        auto s = std::make_shared<MatchStage>();
        s->currentState = state;
        s->timeForStateInSeconds = length;
        s->rule = rule;
        s->enableDelayFunctionTimer = [this, state] { events.push_back("start " + std::to_string(int(state))); };
        return s;
    }
    void Use(std::vector<MatchStagePtr> list) { timer.AddStages(std::make_shared<MatchStageList>(std::move(list))); }
    // 0.5 s of virtual time in four frames, then one poll.
    int32_t Poll() {
        Frames(4, 0.125);
        return timer.GetTimeRemaining();
    }
    // Polls until `seconds` of virtual time have passed since the test began; the last answer.
    int32_t PollUntil(double seconds) {
        int32_t last = 0;
        while (engine::Time::realtimeSinceStartup() + 1e-9 < seconds) last = Poll();
        return last;
    }
    double now() const { return engine::Time::realtimeSinceStartup(); }

    std::unique_ptr<EngineRealTimeStageClock> clock;
    engine::ServiceToken token;
    std::vector<std::string> events;
    StateServer server;
    MatchTimer timer{&server};
};

TEST_F(StageClock, AnInfiniteStageReportsZeroForeverAndNeverChanges) {
    Use({Stage(MS::GamePhase, 30, MatchStageRule::Infinite), Stage(MS::MatchEndedPhase, 0)});
    timer.Start();
    for (int i = 0; i < 240; ++i) ASSERT_EQ(Poll(), 0) << i;
    EXPECT_EQ(server.writes, (std::vector<MS>{MS::GamePhase}));
    EXPECT_EQ(timer.currentStage, 0);
}

TEST_F(StageClock, ADefaultStageLastsItsLengthEvenWhenItsConditionHolds) {
    Use({Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60), Stage(MS::GamePhase, 300)});
    timer.Start();
    EXPECT_EQ(timer.GetTimeRemaining(), 60);
    std::vector<int32_t> first;
    for (int i = 0; i < 4; ++i) first.push_back(Poll());
    EXPECT_EQ(first, (std::vector<int32_t>{59, 59, 58, 58}));
    EXPECT_EQ(PollUntil(59.5), 0);  // half a second left, truncated
    EXPECT_EQ(timer.currentState(), MS::WaitingForMorePlayersInLobbyPhase);  // Start does not set it
    EXPECT_EQ(Poll(), 300);  // t = 60: the deadline is reached, the next stage starts
    EXPECT_EQ(timer.currentState(), MS::GamePhase);
    EXPECT_EQ(server.writes, (std::vector<MS>{MS::WaitingForPlayersToLoadIntoTheScenePhase, MS::GamePhase}));
    // An ordinary advance starts the stage before it writes the state.
    EXPECT_EQ(events, (std::vector<std::string>{"state 2", "start 2", "start 6", "state 6"}));
}

TEST_F(StageClock, AnAcceptStageEndsAtTheFirstPollAfterItsConditionOrAtItsDeadline) {
    bool ready = false;
    auto early = Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60, MatchStageRule::AcceptTimeOrCondition);
    early->conditionFunc = [&](IMatchServer* s) { return s == &server && ready; };
    Use({early, Stage(MS::GamePhase, 300)});
    timer.Start();
    EXPECT_EQ(PollUntil(5.0), 55);
    Frames(2, 0.125);  // t = 5.25: the condition starts to hold between two polls
    ready = true;
    Frames(2, 0.125);
    EXPECT_EQ(timer.GetTimeRemaining(), 300);  // t = 5.5
    EXPECT_EQ(server.writes.back(), MS::GamePhase);

    // One whose condition never holds leaves at its deadline.
    MatchTimer other(&server);
    auto never = Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60, MatchStageRule::AcceptTimeOrCondition);
    never->conditionFunc = [](IMatchServer*) { return false; };
    other.AddStages(std::make_shared<MatchStageList>(MatchStageList{never, Stage(MS::GamePhase, 300)}));
    other.Start();
    const double start = now();
    while (now() + 1e-9 < start + 59.5) {
        Frames(4, 0.125);
        ASSERT_EQ(other.currentStage, 0);
        other.GetTimeRemaining();
    }
    ASSERT_EQ(other.currentStage, 0);
    Frames(4, 0.125);
    EXPECT_EQ(other.GetTimeRemaining(), 300);
    EXPECT_EQ(other.currentState(), MS::GamePhase);
}

TEST_F(StageClock, APastDeadlineReportsTheAfterTimeUntilTheConditionHolds) {
    bool done = false;
    int validations = 0;
    auto wait = Stage(MS::WaitingForMorePlayersInLobbyPhase, 0);
    wait->timeAfterStateCompletionInSeconds = 10;
    wait->conditionFunc = [&](IMatchServer*) { return done; };
    wait->validateFunc = [&](IMatchServer*) {
        ++validations;
        return ValidationResult::Continue;
    };
    Use({wait, Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60)});
    timer.Start();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Poll(), 10) << i;
    EXPECT_EQ(validations, 0);  // the validation runs only once the condition holds
    done = true;
    EXPECT_EQ(Poll(), 60);
    EXPECT_EQ(validations, 1);
}

TEST_F(StageClock, AValidationThatCancelsKeepsTheStage) {
    auto stage = Stage(MS::RoundEndedPhase, 0);
    stage->validateFunc = [](IMatchServer*) { return ValidationResult::Cancel; };
    Use({stage, Stage(MS::MatchEndedPhase, 0)});
    timer.Start();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(timer.currentStage, 0);
    EXPECT_EQ(server.writes, (std::vector<MS>{MS::RoundEndedPhase}));
}

TEST_F(StageClock, SkipsGoOnlyForwardAndStartOnlyTheStageTheyReach) {
    Use({Stage(MS::WaitingForMorePlayersInLobbyPhase, 5), Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60),
         Stage(MS::GamePhase, 300), Stage(MS::MatchEndedPhase, 7)});
    timer.Start();
    timer.SkipToStage(MS::WaitingForMorePlayersInLobbyPhase);  // the first stage's state, right after Start
    EXPECT_EQ(timer.currentStage, 0);
    PollUntil(5.0);  // the first stage ends at its deadline
    ASSERT_EQ(timer.currentStage, 1);
    events.clear();
    server.writes.clear();
    timer.SkipToStage(MS::WaitingForPlayersToLoadIntoTheScenePhase);  // the current state
    timer.SkipToStage(MS::WaitingForMorePlayersInLobbyPhase);         // an earlier one
    timer.SkipToStage(MS::Countdown);                                 // none
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(timer.currentStage, 1);

    timer.SkipToStage(MS::MatchEndedPhase);  // jumps at once over the game stage
    EXPECT_EQ(timer.currentStage, 3);
    EXPECT_EQ(timer.currentState(), MS::MatchEndedPhase);
    // A skip writes the state before it starts the stage.
    EXPECT_EQ(events, (std::vector<std::string>{"state 8", "start 8"}));
    EXPECT_EQ(timer.GetTimeRemaining(), 7);
}

TEST_F(StageClock, TheLastStageNeverAdvancesAndTheListNeverWraps) {
    Use({Stage(MS::GamePhase, 1), Stage(MS::MatchEndedPhase, 2)});
    timer.Start();
    PollUntil(1.0);
    ASSERT_EQ(timer.currentStage, 1);
    const size_t writes = server.writes.size();
    std::vector<int32_t> reports;
    for (int i = 0; i < 8; ++i) reports.push_back(Poll());
    EXPECT_EQ(reports, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(server.writes.size(), writes);
    EXPECT_EQ(timer.currentStage, 1);
}

TEST_F(StageClock, RepeatRestartsAStageBackwardsAndAConditionMayMoveTheClock) {
    // The round-based pattern: the round end's validation repeats the ready stage and cancels.
    int rounds = 0;
    auto ready = Stage(MS::WaitingForPlayersToBeReadyInMatchPhase, 2);
    auto game = Stage(MS::GamePhase, 3);
    auto end = Stage(MS::RoundEndedPhase, 1);
    end->validateFunc = [&](IMatchServer*) {
        if (++rounds >= 2) return ValidationResult::Continue;
        timer.RepeatStage(MS::WaitingForPlayersToBeReadyInMatchPhase);
        return ValidationResult::Cancel;
    };
    Use({ready, game, end, Stage(MS::MatchEndedPhase, 0)});
    timer.Start();
    PollUntil(6.0);  // ready 2 s, game 3 s, round end 1 s
    EXPECT_EQ(timer.currentState(), MS::WaitingForPlayersToBeReadyInMatchPhase);
    EXPECT_EQ(timer.currentStage, 0);
    EXPECT_EQ(timer.GetTimeRemaining(), 2);  // the repeated stage's new deadline
    PollUntil(12.0);
    EXPECT_EQ(timer.currentState(), MS::MatchEndedPhase);
    EXPECT_EQ(server.writes,
              (std::vector<MS>{MS::WaitingForPlayersToBeReadyInMatchPhase, MS::GamePhase, MS::RoundEndedPhase,
                               MS::WaitingForPlayersToBeReadyInMatchPhase, MS::GamePhase, MS::RoundEndedPhase,
                               MS::MatchEndedPhase}));
}

TEST_F(StageClock, LengthsTimersAndLookupsOfTheList) {
    int32_t dynamicLength = 42;
    auto prep = Stage(MS::PreparationPhase, 10);
    prep->getRuntimeTimeValueFunc = [&] { return dynamicLength; };
    Use({prep, Stage(MS::GamePhase, 300)});
    EXPECT_EQ(timer.GetTimeOfStage(MS::PreparationPhase), 10);  // the planned length
    EXPECT_EQ(timer.GetTimeOfStage(MS::Countdown), 0);
    timer.Start();
    EXPECT_EQ(timer.GetTimeRemaining(), 42);
    timer.UpdateCurrentStageTimer(5);  // a new deadline without the start action
    EXPECT_EQ(timer.GetTimeRemaining(), 5);
    EXPECT_EQ(events, (std::vector<std::string>{"state 5", "start 5"}));
    PollUntil(5.0);
    EXPECT_EQ(timer.currentStage, 1);
    timer.Reset();  // only the index
    EXPECT_EQ(timer.currentStage, 0);
    EXPECT_EQ(timer.currentState(), MS::GamePhase);

    MatchTimer empty(&server);
    empty.Start();
    EXPECT_EQ(empty.GetTimeRemaining(), 0);
    empty.SkipToStage(MS::GamePhase);
    empty.RepeatStage(MS::GamePhase);
    empty.UpdateCurrentStageTimer(3);
    empty.AddStages(nullptr);
    EXPECT_EQ(empty.GetTimeRemaining(), 0);
    empty.AddStages(std::make_shared<MatchStageList>(MatchStageList{Stage(MS::GamePhase, 1)}));
    empty.currentStage = 7;  // outside the list
    EXPECT_EQ(empty.GetTimeRemaining(), 0);
    EXPECT_EQ(server.writes, (std::vector<MS>{MS::PreparationPhase, MS::GamePhase}));
}

// The free-for-all list, polled every 0.5 s: lobby wait, load wait, game, match end.
TEST_F(StageClock, AFeaturedStageListMovesThroughItsStatesOnThePollGrid) {
    bool everyoneReady = false, everyoneLoaded = false;
    auto lobby = Stage(MS::WaitingForMorePlayersInLobbyPhase, 0);
    lobby->timeAfterStateCompletionInSeconds = 10;  // timeToInitializeMatch
    lobby->conditionFunc = [&](IMatchServer*) { return everyoneReady; };
    auto load = Stage(MS::WaitingForPlayersToLoadIntoTheScenePhase, 60);
    load->conditionFunc = [&](IMatchServer*) { return everyoneLoaded; };
    Use({lobby, load, Stage(MS::GamePhase, 300), Stage(MS::MatchEndedPhase, 0)});
    timer.Start();

    struct Seen {
        double at;
        int32_t reported;
        MS state;
    };
    std::vector<Seen> seen;
    auto poll = [&] {
        const int32_t r = Poll();
        seen.push_back({now(), r, server.state});
    };
    for (int i = 0; i < 4; ++i) poll();  // t = 0.5 .. 2.0: waiting for players
    everyoneReady = true;
    everyoneLoaded = true;
    while (now() + 1e-9 < 400.0) poll();

    auto at = [&](double t) -> const Seen& {
        for (auto& s : seen)
            if (s.at > t - 1e-9 && s.at < t + 1e-9) return s;
        static const Seen none{-1, -1, MS::CustomMatch};
        return none;
    };
    EXPECT_EQ(at(0.5).reported, 10);
    EXPECT_EQ(at(2.0).reported, 10);
    EXPECT_EQ(at(2.0).state, MS::WaitingForMorePlayersInLobbyPhase);
    EXPECT_EQ(at(2.5).reported, 60);  // everyone ready: the load wait starts at 2.5
    EXPECT_EQ(at(2.5).state, MS::WaitingForPlayersToLoadIntoTheScenePhase);
    EXPECT_EQ(at(3.0).reported, 59);
    EXPECT_EQ(at(62.0).reported, 0);  // loaded long ago, but the full length is waited
    EXPECT_EQ(at(62.0).state, MS::WaitingForPlayersToLoadIntoTheScenePhase);
    EXPECT_EQ(at(62.5).reported, 300);
    EXPECT_EQ(at(62.5).state, MS::GamePhase);
    EXPECT_EQ(at(212.5).reported, 150);
    EXPECT_EQ(at(362.0).reported, 0);
    EXPECT_EQ(at(362.5).state, MS::MatchEndedPhase);
    EXPECT_EQ(at(362.5).reported, 0);
    EXPECT_EQ(at(399.5).state, MS::MatchEndedPhase);
    EXPECT_EQ(server.writes, (std::vector<MS>{MS::WaitingForPlayersToLoadIntoTheScenePhase, MS::GamePhase,
                                              MS::MatchEndedPhase}));  // state 0 was already the server's
    EXPECT_EQ(timer.currentState(), MS::MatchEndedPhase);
}

// The default clock does not follow the wall clock: a jump of the UTC clock after it was first
// read leaves it where it was.
TEST(StageClockDefault, AWallClockJumpDoesNotMoveTheDefaultClock) {
    engine::Services services;
    const int64_t before = StageClockNow();
    int64_t jumped = DateTimeTicks::UtcNow() + 3600 * kTicksPerSecond;
    engine::ServiceToken utc = engine::RegisterService<DateTimeTicks::UtcClock>([&] { return jumped; });
    const int64_t after = StageClockNow();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 60 * kTicksPerSecond);
    jumped -= 2 * 3600 * kTicksPerSecond;  // and back by two hours
    EXPECT_GE(StageClockNow(), after);
}

}  // namespace
