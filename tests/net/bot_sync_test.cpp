/*
 * Checks a bot's movement component on one game object together with a stream view and a nav
 * agent, where the view decides whether the bot runs here. Where it runs, the component records
 * positions and takes its speed from the agent; elsewhere it steps and reports the speed it was
 * given. The tests switch that role through the view which the Bot helper leaves behind.
 */
#include <gtest/gtest.h>

#include "engine/nav_agent.hpp"
#include "engine/transform.hpp"
#include "net/bot_sync.hpp"
#include "stream_test_view.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using engine::Vector3;
using testing_support::TestStreamView;


class BotSyncTest : public testing_support::EngineTest {
protected:
    AIAgentControllerNetwork* Bot(bool runsHere) {
        auto* go = engine::GameObject::Create("bot");
        view = go->AddComponent<TestStreamView>();
        view->bot = true;
        view->maintaining = runsHere;
        agent = go->AddComponent<engine::NavAgent>();
        auto* c = go->AddComponent<AIAgentControllerNetwork>();
        view->partners = {c};
        return c;
    }
    TestStreamView* view = nullptr;
    engine::NavAgent* agent = nullptr;
};

TEST_F(BotSyncTest, RunnerRecordsThenFollowsAfterHandOver) {
    auto* c = Bot(true);
    view->Spawn();
    EXPECT_TRUE(c->recording());
    EXPECT_FALSE(c->stepping());
    c->transform().SetPosition({1, 0, 0});
    Frames(2);
    EXPECT_FALSE(c->playerInterpolationData.empty());

    view->SetRunner(false);
    EXPECT_FALSE(c->recording());
    EXPECT_TRUE(c->stepping());
    EXPECT_TRUE(c->playerInterpolationData.empty());
    // A local move after the hand-over must leave the record empty.
    c->transform().SetPosition({2, 0, 0});
    Frames(2);
    EXPECT_TRUE(c->playerInterpolationData.empty());

    view->SetRunner(true);
    EXPECT_TRUE(c->recording());
    EXPECT_TRUE(c->clientMovePositions.empty());
}

TEST_F(BotSyncTest, VelocityComesFromAgentOnlyWhereTheBotRuns) {
    auto* c = Bot(true);
    agent->SetVelocity({3, 4, 0});
    c->SetVelocity(1.5f);
    // The speed is the length of the agent's velocity, sqrt(9 + 16) = 5; the 1.5 only counts once
    // maintaining is false.
    EXPECT_FLOAT_EQ(c->velocity(), 5);
    view->maintaining = false;
    EXPECT_FLOAT_EQ(c->velocity(), 1.5f);
    c->lerpTimeInState[ModifyTransformState::Vault] = {6};
    view->maintaining = true;
    view->Spawn();
    c->UpdateTransformState(ModifyTransformState::Vault);  // a bot view is never mine: no change
    EXPECT_EQ(c->currentState(), ModifyTransformState::None);
}
