// Training dummies: the spawner's respawn cycle on the master client, the dummy's body from the
// spawn's selection (hit boxes on layer 15, kinematic, IK solving off), its synchronised health,
// one pool take for the body however often it is read, and the ragdoll at the despawn.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "engine/animator.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "player/dummy_spawner.hpp"
#include "player/player_world.hpp"
#include "player/test_dummy_entity.hpp"
#include "engine/ik.hpp"

namespace {

using namespace player_world;

// Runs spawners and dummies in a simulated match and checks the resulting scene objects and log
// counts. Spawner tests go through DummySpawner and advance time in fixed frames, while body,
// health and despawn tests build a dummy directly and feed its NetworkView by hand. Spawn data
// travels from the view to the dummy, which looks up the operator in the item catalogue and links
// the body's hit boxes, IK and animator. The log is shared by setup and test, so it has to be
// cleared before messages are counted.
class DummyTest : public PlayerWorldTest {
protected:
    // The base set-up has to run first because it prepares the catalogue and log used here. The
    // assert stops before a null item could enter the catalogue, and the final clear keeps loading
    // messages out of the counts made by the tests.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        dummyItem = std::dynamic_pointer_cast<ItemObject>(backend::LoadItemAsset("items/trainingDummy"));
        ASSERT_TRUE(dummyItem);
        catalogue.items.push_back(dummyItem);
        log.Clear();
    }
    // A dummy from the authored prefab, spawned as a server object with the spawn data.
    TestDummyEntity* MakeDummy(std::shared_ptr<NetworkHashtable> data) {
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/match/trainingDummy"));
        EXPECT_TRUE(go);
        // A function that returns a value can't use ASSERT_TRUE, so the failure is recorded with
        // EXPECT_TRUE and null is returned; callers assert on the result.
        if (!go) return nullptr;
        auto* dummy = go->GetComponent<TestDummyEntity>();
        dummy->GetComponent<NetworkView>()->SetPlayerValues(nullptr, Guid::NewGuid(), std::move(data), nullptr);
        // Enabling comes after SetPlayerValues, so the spawn data is already on the view when the
        // dummy starts up from it.
        dummy->GetComponent<NetworkView>()->EnableView();
        return dummy;
    }
    DummySpawner* MakeSpawner(float respawnSeconds) {
        auto* go = engine::GameObject::Create("spawner");
        go->transform().SetPosition({3, 0, 4});
        auto* spawner = go->AddComponent<DummySpawner>();
        spawner->testDummyID.Set(dummyItem);
        spawner->respawnTimer = respawnSeconds;
        return spawner;
    }
    // Counts active dummies only: DisposeObject deactivates a dummy rather than destroying it, so
    // a despawned one must not be counted.
    int DummiesAlive() const {
        int n = 0;
        for (TestDummyEntity* d : engine::FindObjectsOfType<TestDummyEntity>())
            if (d->gameObject().activeInHierarchy()) ++n;
        return n;
    }
    // Rounds to whole frames at 60 a second, so 0.4 s is 24 frames; a plain cast could lose a
    // frame when the product falls just below a whole number.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60)), 1.0 / 60.0); }

    std::shared_ptr<ItemObject> dummyItem;
};

// With a delay of 1 s, the deaths fall at 0 s and 0.5 s. The checks at 0.9 s and 1.1 s bracket the
// respawn due at 1 s; had the second death restarted the delay, nothing would appear until 1.5 s.
TEST_F(DummyTest, TwoDeathsWithinTheRespawnTimeGiveOneNewDummyAtTheSpawner) {
    match->masterClientID = "me";
    DummySpawner* spawner = MakeSpawner(1);
    spawner->InstantiateTestDummy();
    TestDummyEntity* first = spawner->dummyEntity.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->spawner.get(), spawner);
    EXPECT_EQ(first->transform().position(), (engine::Vector3{3, 0, 4}));
    EXPECT_EQ(log.CountMessage("Dummy " + first->gameObject().GetName() + " didn't have a selection assigned!"), 1)
        << "the spawner sends no selection of its own";
    EXPECT_EQ(DummiesAlive(), 1);

    spawner->DummyDied();
    Seconds(0.5);
    spawner->DummyDied();  // pending: ignored
    EXPECT_TRUE(spawner->respawnPending());
    Seconds(0.4);
    EXPECT_EQ(DummiesAlive(), 1);
    Seconds(0.2);
    EXPECT_FALSE(spawner->respawnPending());
    // The count is two because DummyDied only informs the spawner; the first dummy was never
    // disposed and is still active.
    EXPECT_EQ(DummiesAlive(), 2) << "one new dummy for the two deaths";
    EXPECT_NE(spawner->dummyEntity.get(), first);
    // Runs on to about 3.1 s, well past 1.5 s, when a respawn queued by the second death would
    // have shown up as a third dummy.
    Seconds(2);
    EXPECT_EQ(DummiesAlive(), 2);

    // The next death schedules again.
    spawner->DummyDied();
    EXPECT_TRUE(spawner->respawnPending());
}

TEST_F(DummyTest, OnlyTheMasterClientSpawnsOrRespawns) {
    match->masterClientID = "p2";
    DummySpawner* spawner = MakeSpawner(1);
    spawner->InstantiateTestDummy();
    spawner->DummyDied();
    EXPECT_FALSE(spawner->respawnPending());
    // Twice the respawn delay, so a respawn scheduled despite the check above would have happened
    // by now.
    Seconds(2);
    EXPECT_EQ(DummiesAlive(), 0);
    EXPECT_FALSE(spawner->dummyEntity);
}

TEST_F(DummyTest, TheSpawnsSelectionShowsTheOperatorsBodyAsAStillTargetOnLayerFifteen) {
    TestDummyEntity* dummy = MakeDummy(SpawnData("TestOpMedium"));
    ASSERT_TRUE(dummy);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    engine::GameObject* body = dummy->_playerModel.get();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_EQ(body->transform().parent(), &dummy->transform());
    EXPECT_EQ(body->transform().localPosition(), (engine::Vector3{0, 0, 0}));
    BodyPartHolder* holder = dummy->bodyPartHolder.get();
    ASSERT_TRUE(holder);
    // Without this, an empty list would let the loop below pass without checking a single hit box.
    ASSERT_FALSE(holder->bodyParts.empty());
    for (const BodyPart& part : holder->bodyParts) {
        EXPECT_EQ(part.networkedCollider->associatedNetworkView.get(), dummy->GetComponent<NetworkView>());
        EXPECT_EQ(part.networkedCollider->gameObject().layer(), 15);
        // A body part may have no rigidbody, so the kinematic check applies only where one exists.
        if (part.rigidbody) {
            EXPECT_TRUE(part.rigidbody->isKinematic());
        }
    }
    UpperIKRotation* ik = dummy->ikrotation.get();
    ASSERT_TRUE(ik);
    // The operator bodies carry their solvers: the dummy switches the body and aim solving off.
    ASSERT_TRUE(ik->bipedIK);
    ASSERT_TRUE(ik->aimIK());
    ASSERT_TRUE(ik->lookIK);
    EXPECT_FALSE(ik->bipedIK->enabled());
    EXPECT_FALSE(ik->aimIK()->enabled());
    EXPECT_FALSE(ik->owner);
    EXPECT_FALSE(ik->lookIK->target);
    ASSERT_TRUE(dummy->animator);
    EXPECT_TRUE(dummy->animator->enabled());
}

TEST_F(DummyTest, ASpawnWithoutAUsableSelectionLeavesTheDummyWithoutBodyAndSaysSo) {
    struct Case {
        const char* what;
        std::shared_ptr<NetworkHashtable> data;
        const char* error;  // after "Dummy <name>"
    };
    auto wrongType = std::make_shared<NetworkHashtable>();
    // The key is present but holds a plain string, which must be reported exactly like a missing
    // selection.
    wrongType->Add("selection", std::string("TestOpMedium"));
    const Case cases[] = {
        {"no selection", std::make_shared<NetworkHashtable>(), " didn't have a selection assigned!"},
        {"a selection of the wrong type", wrongType, " didn't have a selection assigned!"},
        {"an operator the catalogue does not know", SpawnData("Nobody"),
         ": operator 'Nobody' is not in the item catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        TestDummyEntity* dummy = MakeDummy(c.data);
        ASSERT_TRUE(dummy);
        EXPECT_FALSE(dummy->_playerModel);
        EXPECT_EQ(log.CountMessage("Dummy " + dummy->gameObject().GetName() + c.error), 1);
        // Together with the line above, this shows the expected message is the only error, with no
        // follow-up errors from the absent body.
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    }
}

TEST_F(DummyTest, TheSynchronisedHealthIsStoredWithinTheHitablesRange) {
    TestDummyEntity* dummy = MakeDummy(SpawnData("TestOpMedium"));
    ASSERT_TRUE(dummy);
    Hitable* health = dummy->HealthComponent();
    ASSERT_TRUE(health);
    NetworkView* view = dummy->GetComponent<NetworkView>();
    // The rows run in order on one dummy, so a rejected value leaves the previous row's health in
    // place. 500 is clamped to 100 and -5 to 0 silently, while NaN and infinity are refused with a
    // warning. Infinity after 75 must leave 75, which tells refusal apart from clamping to 100.
    struct Case {
        float arriving;
        float stored;
        int warnings;
    } cases[] = {{40, 40, 0},
                 {500, 100, 0},
                 {-5, 0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 1},
                 {75, 75, 0},
                 {std::numeric_limits<float>::infinity(), 75, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        log.Clear();
        // The value is wrapped as a float and handed to the view the way a synchronised change
        // arrives, so the dummy's own handler does the range check.
        view->OnSyncValueChange("health", std::any(c.arriving));
        EXPECT_FLOAT_EQ(health->GetHealth(), c.stored);
        EXPECT_FLOAT_EQ(dummy->health(), c.stored);
        EXPECT_EQ(log.Count(engine::LogType::Warning), c.warnings);
    }
}

TEST_F(DummyTest, ReadingTheBodyTwiceTakesOneModelFromThePool) {
    // Empty spawn data leaves the dummy without an identity, so the test can set one itself and
    // control when the first body is taken.
    TestDummyEntity* dummy = MakeDummy(std::make_shared<NetworkHashtable>());
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->playerModel(), nullptr) << "no identity yet";
    dummy->playerModelID = ItemCatalogue().GetItemFromIDSync("TestOpLow");
    // Comparing against a count taken beforehand keeps models already in the scene from affecting
    // the result.
    const size_t before = engine::FindObjectsOfType<PlayerModelEntity>(true).size();
    engine::GameObject* first = dummy->playerModel();
    engine::GameObject* second = dummy->playerModel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine::FindObjectsOfType<PlayerModelEntity>(true).size(), before + 1);
}

TEST_F(DummyTest, ADummyReusedFromThePoolLinksItsNewBodyNotTheOldRagdoll) {
    TestDummyEntity* dummy = MakeDummy(SpawnData("TestOpMedium"));
    ASSERT_TRUE(dummy);
    // Fetched before the disposal, since the dummy's own link points to the new body after the
    // second spawn. The old body stays in the scene, so its parts can still be inspected at the
    // end.
    BodyPartHolder* oldHolder = dummy->bodyPartHolder.get();
    ASSERT_TRUE(oldHolder);
    dummy->DisposeObject();

    // The pool hands the same dummy out again for a spawn with another operator.
    dummy->gameObject().SetActive(true);
    NetworkView* view = dummy->GetComponent<NetworkView>();
    view->SetPlayerValues(nullptr, Guid::NewGuid(), SpawnData("TestOpLow"), nullptr);
    view->EnableView();
    engine::GameObject* body = dummy->_playerModel.get();
    ASSERT_TRUE(body);
    BodyPartHolder* holder = dummy->bodyPartHolder.get();
    ASSERT_TRUE(holder);
    EXPECT_NE(holder, oldHolder);
    // Looks the holder up again from the new body, proving the link belongs to that body and isn't
    // merely different from the old one.
    EXPECT_EQ(&holder->gameObject(), &body->GetComponentInChildren<BodyPartHolder>(true)->gameObject());
    ASSERT_FALSE(holder->bodyParts.empty());
    for (const BodyPart& part : holder->bodyParts) {
        EXPECT_EQ(part.networkedCollider->associatedNetworkView.get(), view);
        EXPECT_EQ(part.networkedCollider->gameObject().layer(), 15);
        if (part.rigidbody) {
            EXPECT_TRUE(part.rigidbody->isKinematic());
        }
    }
    // The second spawn must not touch the first body: its hit boxes stay without a view and its
    // rigidbodies stay non-kinematic, so physics keeps moving them.
    for (const BodyPart& part : oldHolder->bodyParts) {
        EXPECT_FALSE(part.networkedCollider->associatedNetworkView) << "the old ragdoll stays detached";
        if (part.rigidbody) {
            EXPECT_FALSE(part.rigidbody->isKinematic());
        }
    }
    ASSERT_TRUE(dummy->ikrotation && dummy->animator);
    EXPECT_EQ(dummy->ikrotation.get(), body->GetComponentInChildren<UpperIKRotation>(true));
    EXPECT_EQ(dummy->animator.get(), body->GetComponentInChildren<engine::Animator>(true));
    EXPECT_TRUE(dummy->animator->enabled());
}

TEST_F(DummyTest, TheDespawnThrowsTheBodyAsARagdollAndDetachesItsHitBoxes) {
    TestDummyEntity* dummy = MakeDummy(SpawnData("TestOpMedium"));
    ASSERT_TRUE(dummy);
    // Body and holder are fetched first because DisposeObject clears the dummy's reference to its
    // model.
    engine::GameObject* body = dummy->_playerModel.get();
    BodyPartHolder* holder = dummy->bodyPartHolder.get();
    ASSERT_TRUE(body && holder);
    dummy->DisposeObject();
    EXPECT_FALSE(dummy->gameObject().activeSelf());
    EXPECT_FALSE(dummy->_playerModel) << "the model is forgotten";
    EXPECT_EQ(body->transform().parent(), nullptr) << "the body stays in the scene";
    EXPECT_FALSE(dummy->animator->enabled());
    for (const BodyPart& part : holder->bodyParts) {
        EXPECT_FALSE(part.networkedCollider->associatedNetworkView);
        if (part.rigidbody) {
            EXPECT_FALSE(part.rigidbody->isKinematic());
        }
    }
    // Gives physics a chance to step, so the push from the despawn shows up as velocity.
    Frames(2);
    engine::Rigidbody* first = body->GetComponentInChildren<engine::Rigidbody>(true);
    ASSERT_TRUE(first);
    EXPECT_GT(first->velocity().magnitude(), 0.0f) << "pushed away from the dummy";
}

}  // namespace
