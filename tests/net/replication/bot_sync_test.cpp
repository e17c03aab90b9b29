/*
 * Switches a bot between the client that runs it and one that merely follows it, and checks what
 * AIAgentControllerNetwork does in each role. The runner records snapshots of its own transform, a
 * follower steps instead, and SetRunner moves the component from one role to the other while it
 * lives. Two more concerns are the speed reported in each role and the name under which the agent
 * type is registered.
 */
#include <gtest/gtest.h>

#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/net_types.hpp"
#include "net/replication/bot_sync.hpp"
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
        agent = go->AddComponent<engine::NavMeshAgent>();
        auto* c = go->AddComponent<AIAgentControllerNetwork>();
        view->partners = {c};
        return c;
    }
    TestStreamView* view = nullptr;
    engine::NavMeshAgent* agent = nullptr;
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
    // The hand-over also empties the recorded queue, and the move below must not refill it.
    EXPECT_TRUE(c->playerInterpolationData.empty());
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
    // The length of the agent's (3, 4, 0) is 5; the 1.5 set by hand shows through once maintaining
    // is false.
    EXPECT_FLOAT_EQ(c->velocity(), 5);
    view->maintaining = false;
    EXPECT_FLOAT_EQ(c->velocity(), 1.5f);
    c->lerpTimeInState[ModifyTransformState::Vault] = {6};
    view->maintaining = true;
    view->Spawn();
    c->UpdateTransformState(ModifyTransformState::Vault);  // a bot view is never mine: no change
    EXPECT_EQ(c->currentState(), ModifyTransformState::None);
}

TEST_F(BotSyncTest, VelocityIsTheSpeedOfTheWalkingAgent) {
    auto* floor = engine::GameObject::Create("floor");
    // A box one unit high centred at -0.5 has its top at height 0, where the agent starts and its
    // destination lies.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({12, 1, 12});
    auto* surface = engine::GameObject::Create("nav")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.25f;
    surface->cellHeight = 0.1f;
    auto* c = Bot(true);
    EXPECT_EQ(c->velocity(), 0.0f);
    ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
    Frames(20);
    ASSERT_GT(agent->velocity().magnitude(), 0.5f);
    EXPECT_FLOAT_EQ(c->velocity(), agent->velocity().magnitude());
    EXPECT_GT(c->transform().position().x, 0.2f);
}

TEST_F(BotSyncTest, SceneDataNamesTheAgentType) {
    RegisterNetTypes();
    const auto* t = engine::reflect::Find("NavMeshAgent");
    // The lookup is by registered string: NavMeshAgent must be found with its speed field, and
    // NavAgent must not exist as a second name.
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->FindField("speed"), nullptr);
    EXPECT_EQ(engine::reflect::Find("NavAgent"), nullptr);
}
