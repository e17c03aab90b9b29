/*
 * Checks which trigger and collision hooks fire, in what order and on which objects. `EventLog`
 * components append lines to the fixture's shared `events`, so one list shows the order across
 * objects. A test moves or switches something, calls `Step`, then compares `Take()` with the
 * expected lines; because `Take` empties the list, a comparison covers just the steps since the
 * last one. Later tests cover layer filtering and colliders and bodies loaded from prefab text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics.hpp"
#include "engine/physics_helpers.hpp"
#include "engine/prefab.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using namespace physics_test;

namespace {

class PhysicsEventsTest : public testing_support::EngineTest {
protected:
    std::vector<std::string> events;
    // One fixed step per frame.
    void Step() { Frames(1, 0.02); }
    // A moved-from vector holds an unspecified value, so clear() is what guarantees an empty list
    // for the next steps.
    std::vector<std::string> Take() {
        auto out = std::move(events);
        events.clear();
        return out;
    }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(PhysicsEventsTest, TriggerEnterStayExitReachBothObjects) {
    auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2});
    zone->SetIsTrigger(true);
    zone->gameObject().AddComponent<EventLog>(&events);
    auto* mover = Ball("mover", {5, 0, 0});
    // One side needs a body, as two static colliders raise no trigger events; kinematic keeps
    // gravity from pulling the mover out of place.
    mover->gameObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
    mover->gameObject().AddComponent<EventLog>(&events);

    Step();
    EXPECT_EQ(Take(), Lines{});
    mover->transform().SetPosition({0.5f, 0, 0});
    Step();
    // The first step of overlap sends Enter alone; Stay starts a step later. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Take(), (Lines{"zone.Enter:mover", "mover.Enter:zone"}));
    Step();
    Step();
    EXPECT_EQ(Take(), (Lines{"zone.Stay:mover", "mover.Stay:zone", "zone.Stay:mover", "mover.Stay:zone"}));
    mover->transform().SetPosition({5, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Lines{"zone.Exit:mover", "mover.Exit:zone"}));
    Step();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(PhysicsEventsTest, DeactivatingAnObjectSendsNoExit) {
    auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2});
    zone->SetIsTrigger(true);
    zone->gameObject().AddComponent<EventLog>(&events);
    auto* mover = Ball("mover", {0, 0, 0});
    mover->gameObject().AddComponent<Rigidbody>()->SetUseGravity(false);
    mover->gameObject().AddComponent<EventLog>(&events);
    Step();
    EXPECT_EQ(Take(), (Lines{"zone.Enter:mover", "mover.Enter:zone"}));

    // The zone's log is still active and would catch an Exit. The pair is also forgotten, which is
    // why reactivation below gives Enter rather than Stay.
    mover->gameObject().SetActive(false);
    Step();
    Step();
    EXPECT_EQ(Take(), Lines{});
    // Back inside: a fresh enter.
    mover->gameObject().SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Lines{"zone.Enter:mover", "mover.Enter:zone"}));
    // Disabling the trigger's collider is silent too.
    zone->SetEnabled(false);
    Step();
    EXPECT_EQ(Take(), Lines{});
    // Destroying one side is silent as well.
    zone->SetEnabled(true);
    Step();
    // Drops the Enter raised by re-enabling the zone, so the check after the destruction sees only
    // what follows it.
    Take();
    DestroyImmediate(&mover->gameObject());
    Step();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(PhysicsEventsTest, StaticCollidersRaiseNoTriggerEventsAndTheMatrixFiltersThem) {
    auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2});
    zone->SetIsTrigger(true);
    zone->gameObject().AddComponent<EventLog>(&events);
    // Has no Rigidbody, so it stays out of the log although it sits at the zone's centre
    // throughout.
    Ball("static", {0, 0, 0});
    auto* body = Ball("body", {0.5f, 0, 0}, 0.5f, 9);
    body->gameObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
    Physics::IgnoreLayerCollision(0, 9);
    // The pair is unordered: set as (0, 9), read as (9, 0).
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 0));
    Step();
    EXPECT_EQ(Take(), Lines{});
    Physics::IgnoreLayerCollision(0, 9, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 9));
    Step();
    EXPECT_EQ(Take(), Lines{"zone.Enter:body"});
}

TEST_F(PhysicsEventsTest, CollisionEnterTellsEachSideTheOtherAndItsLayer) {
    auto* floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10}, 3);
    floor->gameObject().AddComponent<EventLog>(&events);
    auto* crate = Box("crate", {0, 2, 0}, {1, 1, 1}, 4);
    crate->gameObject().AddComponent<Rigidbody>();
    crate->gameObject().AddComponent<EventLog>(&events);
    // Ends on the first contact. The crate's underside falls 1.5 m, about 0.55 s or 28 steps, so
    // 100 is just an upper bound.
    for (int i = 0; i < 100 && events.empty(); ++i) Step();
    EXPECT_EQ(Take(), (Lines{"floor.Collision:crate/4", "crate.Collision:floor/3"}));
    // Resting contact raises no further enters.
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(PhysicsEventsTest, IgnoredLayersLetBodiesPassThrough) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10}, 3);
    auto* crate = Box("crate", {0, 1, 0}, {1, 1, 1}, 4);
    crate->gameObject().AddComponent<Rigidbody>();
    Physics::IgnoreLayerCollision(3, 4);
    for (int i = 0; i < 50; ++i) Step();
    // One second of free fall takes the crate about 4.9 m down from y = 1, well past the floor's
    // underside at -1.
    EXPECT_LT(crate->transform().position().y, -2.0f);
    // Restored: a second crate lands.
    Physics::IgnoreLayerCollision(3, 4, false);
    auto* other = Box("other", {3, 1, 0}, {1, 1, 1}, 4);
    other->gameObject().AddComponent<Rigidbody>();
    for (int i = 0; i < 100; ++i) Step();
    // Half the crate's height above the floor's top at y = 0.
    EXPECT_NEAR(other->transform().position().y, 0.5f, 0.02f);
}

// A trap volume as a template authors it: the box's size, centre and trigger flag come from the
// file (and from a copy of the object), and a body crossing it raises trigger events.
TEST_F(PhysicsEventsTest, AnAuthoredTriggerBoxLoadsAsATriggerWithItsSizeAndCentre) {
    auto prefab = Prefab::FromText(R"({"objects": [{"id": 1, "name": "trap", "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0.5, 0], "size": [2, 1, 2]}}]}]})",
                                   "trap.prefab.json");
    ASSERT_TRUE(prefab);
    GameObject* trap = Instantiate(*prefab, Vector3{0, 0, 0}, Quaternion::identity());
    ASSERT_NE(trap, nullptr);
    auto* box = trap->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->size(), (Vector3{2, 1, 2}));
    EXPECT_EQ(box->center(), (Vector3{0, 0.5f, 0}));
    trap->AddComponent<EventLog>(&events);
    GameObject* copy = Instantiate(trap);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetComponent<BoxCollider>()->isTrigger());
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size(), (Vector3{2, 1, 2}));
    Destroy(copy);

    auto* mover = Ball("mover", {0, 3, 0}, 0.2f);
    auto* body = mover->gameObject().AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Step();
    EXPECT_TRUE(Take().empty()) << "above the box";
    // The box spans x from -1 to 1 and y from 0 to 1. The ball, radius 0.2, reaches down to y =
    // 0.7; a box centred on the object would end at y = 0.5 and miss it.
    mover->transform().SetPosition({0.9f, 0.9f, 0});  // inside only through the raised centre
    Step();
    // Instantiating adds "(Clone)" to the name.
    EXPECT_EQ(Take(), (Lines{"trap(Clone).Enter:mover"}));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(PhysicsEventsTest, AuthoredShapeAndBodyValuesOutOfRangeAreLoggedAndReplaced) {
    auto prefab = Prefab::FromText(R"({"objects": [{"name": "crate", "components": [
        {"type": "CapsuleCollider", "fields": {"direction": 5, "radius": 0.25}},
        {"type": "Rigidbody", "fields": {"mass": -2, "drag": -1, "isKinematic": true}}]}]})",
                                   "crate.prefab.json");
    ASSERT_TRUE(prefab);
    GameObject* crate = Instantiate(*prefab);
    ASSERT_NE(crate, nullptr);
    // Bad fields fall back one by one: direction 5 to 1, mass -2 to 1, drag -1 to 0. That makes
    // the three logged errors; the valid radius and isKinematic are kept.
    EXPECT_EQ(crate->GetComponent<CapsuleCollider>()->direction(), 1);
    EXPECT_FLOAT_EQ(crate->GetComponent<CapsuleCollider>()->radius(), 0.25f);
    EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody>()->mass(), 1);
    EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody>()->drag(), 0);
    EXPECT_TRUE(crate->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(log.Count(LogType::Error), 3) << testing::PrintToString(log.messages(LogType::Error));
}
