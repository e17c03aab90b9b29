// Tutorial checkpoints: operators' views raise the checkpoint (each time), other views do not;
// a collider without a view of its own counts through its networked collider's view; the
// respawn selection carries the authored attachments.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "match/tutorial_checkpoint.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "support/engine_fixture.hpp"

namespace {

using quelmark::ActiveState;
using quelmark::NetworkView;
using quelmark::StreamObjectType;
using quelmark::match::TutorialCheckpoint;
using quelmark::match::TutorialCheckpointEvent;

// The event is global, so the listener bound to this instance has to be removed in TearDown with
// an equal delegate; left registered, it would be called on a destroyed fixture by a later test's
// checkpoint.
class CheckpointTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        checkpoint = engine::GameObject::Create("Checkpoint")->AddComponent<TutorialCheckpoint>();
        checkpoint->level = 2;
        TutorialCheckpointEvent::AddGlobalListener(
            engine::Delegate<TutorialCheckpoint*>::Bind<&CheckpointTest::Reached>(this));
    }
    void TearDown() override {
        TutorialCheckpointEvent::RemoveGlobalListener(
            engine::Delegate<TutorialCheckpoint*>::Bind<&CheckpointTest::Reached>(this));
        EngineTest::TearDown();
    }
    void Reached(TutorialCheckpoint* c) { reached.push_back(c); }
    // Without an object passed in, a call makes a new "Body", so a test that needs the same view
    // twice has to keep the returned pointer, as the operator cases below do.
    NetworkView* View(StreamObjectType type, engine::GameObject* on = nullptr) {
        if (!on) on = engine::GameObject::Create("Body");
        auto* view = on->AddComponent<NetworkView>();
        view->objectType = type;
        return view;
    }
    TutorialCheckpoint* checkpoint = nullptr;
    std::vector<TutorialCheckpoint*> reached;
};

TEST_F(CheckpointTest, OnlyOperatorsRaiseTheCheckpointEachTimeTheyEnter) {
    checkpoint->HandleView(View(StreamObjectType::Drone));
    // The null view shares the expectation below with the drone: both calls have to leave the list
    // empty.
    checkpoint->HandleView(nullptr);
    EXPECT_TRUE(reached.empty()) << "a drone raises nothing";
    NetworkView* op = View(StreamObjectType::Operator);
    checkpoint->HandleView(op);
    checkpoint->HandleView(op);
    // The same view entering twice gives two entries, so nothing latches after the first raise.
    EXPECT_EQ(reached, (std::vector<TutorialCheckpoint*>{checkpoint, checkpoint}));
}

TEST_F(CheckpointTest, AColliderWithoutAViewCountsThroughItsNetworkedCollider) {
    engine::GameObject* limb = engine::GameObject::Create("Limb");
    auto* box = limb->AddComponent<engine::BoxCollider>();
    auto* part = limb->AddComponent<quelmark::NetworkedCollider>();
    NetworkView* op = View(StreamObjectType::Operator);
    // The limb carries no NetworkView, so this link is the sole route from the box to the
    // operator's view.
    part->associatedNetworkView = op;
    checkpoint->OnTriggerEnter(box);
    EXPECT_EQ(reached.size(), 1u);
    // The count stays at 1 from the first entry, which shows that activeState is read on entry and
    // not just the view's type.
    op->activeState = ActiveState::Inactive;
    checkpoint->OnTriggerEnter(box);
    EXPECT_EQ(reached.size(), 1u) << "an inactive view is ignored";

    engine::GameObject* plain = engine::GameObject::Create("Crate");
    // The crate has neither a view nor a NetworkedCollider, so the lookup ends with nothing and
    // has to do so quietly.
    checkpoint->OnTriggerEnter(plain->AddComponent<engine::BoxCollider>());
    EXPECT_EQ(reached.size(), 1u) << "no view at all";
}

TEST_F(CheckpointTest, TheSelectionCarriesTheAuthoredLoadout) {
    checkpoint->selectedOperator = "rookie_attacker";
    checkpoint->selectedWeapons = {"AR04", "PS03"};
    // Attachments are keyed by weapon. PS03 gets no entry, and the result is expected to hold one
    // pair for AR04 rather than an empty pair for PS03.
    checkpoint->selectedAttachments = {{"AR04", {"TestScope", "TestGrip"}}};
    checkpoint->BuildSelection();
    // Fatal on failure, because the lines below dereference the result.
    ASSERT_TRUE(checkpoint->selectionResult);
    EXPECT_EQ(*checkpoint->selectionResult->selectedWeapons, (std::vector<std::string>{"AR04", "PS03"}));
    ASSERT_EQ(checkpoint->selectionResult->selectedAttachments.size(), 1u);
    EXPECT_EQ(checkpoint->selectionResult->selectedAttachments[0].first, "AR04");
    EXPECT_EQ(checkpoint->selectionResult->selectedAttachments[0].second,
              (std::vector<std::string>{"TestScope", "TestGrip"}));
    EXPECT_TRUE(engine::GameObject::Create("Other")->AddComponent<TutorialCheckpoint>()->selectedOperator.empty())
        << "no operator unless authored";
}

}  // namespace
