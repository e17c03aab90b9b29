// The objective, gadget and door tasks on bots of the task world: the defuser picked up, planted
// and defused, a teammate's Plant ping followed to a standing spot and answered with a breach
// charge, and a barricaded door taken down.

#include <gtest/gtest.h>

#include <string>

#include "ai/task_fixture.hpp"
#include "ai/tasks/objective_tasks.hpp"
#include "ai/tasks/perception_tasks.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "core/audio/voice_lines.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/objective_entity.hpp"
#include "support/log_capture.hpp"
#include "support/recording_audio.hpp"
#include "support/test_fortification_zone.hpp"

namespace {

using namespace task_test;

// A held item that counts its melee swings.
class MeleeCounter : public Useable {
public:
    int melees = 0;
    void Melee() override { ++melees; }
    const char* typeName() const override { return "MeleeCounter"; }
};

// An item holder whose switches complete on the next frame (the bare bot has no arms to
// switch with).
class SwitchingWeapons : public CountingWeapons {
public:
    // Counts requests at the moment they are made, not when they complete. Two requests before one
    // Update count as two, although only the last one takes effect.
    int switches = 0;
    // Only stores the request. Both flags are ignored and currentUseable keeps its old value until
    // the next Update, so there is a moment in which a task has asked for an item but does not
    // hold it yet.
    void SwitchUseable(Useable* next, bool, bool) override {
        ++switches;
        pending_ = next;
        switching_ = true;
    }
    // switching_ is cleared and currentUseable is set before the event is raised, so a listener
    // sees the new item and may ask for the next switch from inside the event. That nested request
    // sets switching_ again and completes on the following Update; clearing the flag after Invoke
    // would lose it.
    void Update() override {
        if (!switching_) return;
        switching_ = false;
        currentUseable = pending_.get();
        useableSwitched.Invoke(pending_.get());
    }
    engine::Ref<Useable> pending_;
    bool switching_ = false;
    const char* typeName() const override { return "SwitchingWeapons"; }
};

// Adds what the objective tests share to the task world. The builders hand out plain pointers to
// objects that the fixture or the engine keeps, so a test uses them but never deletes them.
class ObjectiveTest : public TaskTest {
protected:
    // Counts over all calls recorded since the last Reset, so a test resets the recorder right
    // before the update it wants to measure. The operator status is converted to a VoiceLineID
    // first because that is the form the recorder stores.
    static int Lines(OperatorStatusVoiceLine line) {
        int n = 0;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine" && c.line == VoiceLineID::FromOperatorStatus(line)) ++n;
        return n;
    }
    // A breach charge as the bot's first gadget, with `charges` left.
    gadgets::PlaceWallAndFloorGadget* BreachCharge(Bot& bot, float charges) {
        auto* go = engine::GameObject::Create("breach charge");
        // The object stays inactive: the gadget is only listed on the bot together with its ammo
        // counts, and the tests never place it.
        go->SetActive(false);
        auto* g = go->AddComponent<gadgets::PlaceWallAndFloorGadget>();
        g->SetMaxAmmoInTotal(3);
        g->SetCurrentAmmo(charges);
        // Appends to the list, so the charge is the first gadget only while the list is empty. A
        // test that wants to start over clears the list before calling this.
        bot.weapons->gadgets.emplace_back(g);
        return g;
    }
    template <class T>
    T* PingTask(const std::string& type, Bot& bot, PlayerSide side, int32_t layer, const std::string& fields = "{}") {
        // Describes a wall 3 m ahead of a bot at the origin, hit 1.5 m above the ground, with the
        // normal pointing back at the bot. performingPingCommand starts as true so that a test can
        // tell whether the task ended the command. OnStart is not called here.
        auto* t = Node<T>(type, fields, bot.go);
        t->owner.SetValue(bot.entity);
        t->teamAllegiance.SetValue(side);
        t->pingType.SetValue(PingType::Plant);
        t->pingPosition.SetValue({0, 1.5f, 3});
        t->pingNormal.SetValue({0, 0, -1});
        t->pingLayer.SetValue(layer);
        t->performingPingCommand.SetValue(true);
        return t;
    }
    match::DefuserObject* BombMode(Vector3 defuserAt) {
        // Keeps the mode in bombMode so that a test can change its state afterwards. The defuser
        // is placed and registered only; neither dropped nor detected is set here.
        bombMode = MakeMode<match::BombDefuseGamemode>();
        auto* d = engine::GameObject::Create("defuser")->AddComponent<match::DefuserObject>();
        d->transform().SetPosition(defuserAt);
        bombMode->empBombDefuser = d;
        return d;
    }
    // A plant task bound to "Sites", which holds the one site.
    ai::PlantDefuser* Plant(Bot& bot, float minDistance, engine::GameObject* site) {
        // Written out as a whole tree because objectiveTransforms has to be bound to a tree
        // variable. std::to_string turns a distance of 3 into 3.000000, which is still a valid
        // JSON number.
        const std::string json = R"({"root": "n", "variables": [{"name": "Sites", "type": "TransformList"}],
          "nodes": [{"id": "n", "type": "PlantDefuser", "fields": {"minDistance": )" +
                                 std::to_string(minDistance) + R"(}, "bind": {"objectiveTransforms": "Sites"}}]})";
        // The tree owns the returned task, so it is stored in trees_ to keep the pointer valid
        // after this helper returns.
        trees_.push_back(ai::bt::LoadTree(json, "plant"));
        ai::bt::Tree* tree = trees_.back().get();
        // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded
        // here, null is returned, and the calling test stops with its own ASSERT_NE.
        EXPECT_NE(tree, nullptr);
        if (!tree) return nullptr;
        tree->SetGameObject(bot.go);
        auto* task = dynamic_cast<ai::PlantDefuser*>(tree->root());
        task->owner.SetValue(bot.entity);
        task->objectiveTransforms.SetValue({engine::Ref<engine::Transform>(&site->transform())});
        return task;
    }
    match::BombDefuseGamemode* bombMode = nullptr;
};

// ---------------------------------------------------------------- the defuser

TEST_F(ObjectiveTest, APlantNeedsASiteWithinMinDistanceAndWithoutTheCachedDefuserItFailsWithTheError) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    auto* site = engine::GameObject::Create("site");
    struct Case {
        float minDistance;
        Vector3 site;
        bool reachesTheUse;
    };
    // At minDistance 3 a site 2.5 m away is near enough and one 3.5 m away is not. At minDistance
    // 0 only a site exactly at the bot's position passes, 0.5 m fails, so a distance equal to the
    // limit still counts as within it.
    for (const Case& c : {Case{3, {0, 0, 2.5f}, true}, Case{3, {0, 0, 3.5f}, false}, Case{0, {0, 0, 0.5f}, false},
                          Case{0, {0, 0, 0}, true}}) {
        SCOPED_TRACE(c.site.z);
        site->transform().SetPosition(c.site);
        auto* task = Plant(bot, c.minDistance, site);
        ASSERT_NE(task, nullptr);
        // Created after the task is loaded and anew for each case, so it holds only what this one
        // OnUpdate logs.
        testing_support::LogCapture log;
        EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
        // The status is Failure in all four cases, so it cannot tell a site out of range from a
        // missing defuser. The error message and the request count show how far the task got.
        EXPECT_EQ(log.Contains("Our empdefuser useable cache is empty, can't deploy the bomb..."), c.reachesTheUse);
        EXPECT_EQ(task->useRequests, c.reachesTheUse ? 1 : 0);
    }
}

TEST_F(ObjectiveTest, APlantIsAskedForOnceAndSucceedsWhenTheDefusersUseCompletes) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    bot.entity->isAI = true;
    // The replacement holder must be set on the entity and in the Bot record alike, before any
    // item is listed. Otherwise the task and the test would look at two different holders.
    auto* holder = bot.go->AddComponent<SwitchingWeapons>();
    bot.entity->weaponController = holder;
    bot.weapons = holder;
    auto* defuserObject = engine::GameObject::Create("defuser item");
    // The item is inactive while its owner, its use time and its place in the bot's lists are set,
    // so whatever runs on activation finds them complete.
    defuserObject->SetActive(false);
    auto* defuser = defuserObject->AddComponent<gadgets::EmpUtilities>();
    defuser->playerEntity = bot.entity;
    defuser->utilityUseTime = 1;
    bot.weapons->utilities.emplace_back(defuser);
    bot.weapons->allUseables.emplace_back(defuser);
    defuserObject->SetActive(true);
    auto* site = engine::GameObject::Create("site");
    auto* task = Plant(bot, 3, site);
    ASSERT_NE(task, nullptr);
    TaskStatus s = TaskStatus::Running;
    int ticks = 0;
    // Stops at the first status other than Running, so s is the final result and ticks the number
    // of steps it took. The cap of 200 steps, a little over three seconds at 60 frames per second,
    // ends the loop if the plant never completes.
    for (; ticks < 200 && s == TaskStatus::Running; ++ticks) {
        s = Step(task);
    }
    EXPECT_EQ(s, TaskStatus::Success) << "held " << (bot.weapons->currentUseable.get() == defuser) << " switching "
                                      << bot.weapons->IsSwitching() << " defusing " << defuser->isDefusing()
                                      << " cache " << (bot.weapons->empdefuserUseableCache.get() == defuser);
    EXPECT_EQ(task->useRequests, 1) << "one request, then the task waits for the use";
    EXPECT_EQ(holder->switches, 2) << "to the defuser, and back when its use completed";
    EXPECT_TRUE(task->placedObjective);
    // A use of 1 s is about 60 ticks; the bound of 55 leaves some slack but still rules out a
    // success before the use has run.
    EXPECT_GE(ticks, 55) << "the use takes its second";
    // The flags of the finished plant survive until the tree restarts, and the restart clears
    // both.
    task->OnBehaviorRestart();
    EXPECT_FALSE(task->placedObjective);
    EXPECT_FALSE(task->waitingForUse);
}

TEST_F(ObjectiveTest, PickUpAndDefusalFailOutsideTheBombModeOrFarFromTheDefuser) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    // Two conditions are checked one after the other: the pick-up in a mode that is not the bomb
    // mode, then, once BombMode has replaced that mode, the defusal with the defuser 4 m away.
    MakeMode<PlainMode>();
    auto* pick = Node<ai::PickUpDefuser>("PickUpDefuser", "{}", bot.go);
    pick->owner.SetValue(bot.entity);
    EXPECT_EQ(pick->OnUpdate(), TaskStatus::Failure) << "not the bomb mode";
    BombMode({0, 0, 4});
    auto* defuse = Node<ai::DefuseTheBomb>("DefuseTheBomb", "{}", bot.go);
    defuse->owner.SetValue(bot.entity);
    EXPECT_EQ(defuse->OnUpdate(), TaskStatus::Failure) << "4 m is beyond distanceCheck";
    // No request was made, so the distance is tested before the task asks the controller for
    // anything.
    EXPECT_EQ(defuse->useRequests, 0);
}

TEST_F(ObjectiveTest, ADefusalWaitsForTheAlignmentOnceThenAsksOnceWhileTheControllerWorksOnIt) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    BombMode({3, 0, 0});  // to the right: the head must turn 90 degrees
    auto* task = Node<ai::DefuseTheBomb>("DefuseTheBomb", R"({"maxTimeToWait": 0.5})", bot.go);
    task->owner.SetValue(bot.entity);
    int waited = 0;
    // Every step before the first request must return Running. The cap of 100 only prevents an
    // endless loop; the real limit is checked below: 0.5 s is 30 ticks, and 33 allows three more.
    while (task->useRequests == 0 && waited < 100) {
        EXPECT_EQ(Step(task), TaskStatus::Running);
        ++waited;
    }
    EXPECT_EQ(task->useRequests, 1);
    EXPECT_TRUE(task->isDefusing);
    EXPECT_LE(waited, 33) << "the wait ends after maxTimeToWait";
    // Nothing to switch to: the request ends without effect and is made again after the grace.
    for (int i = 0; i < 3; ++i) Step(task);
    EXPECT_EQ(task->useRequests, 2);
    // The wait is spent for this tree run: a new activation asks at once.
    task->OnEnd();
    // OnEnd drops the request but leaves waitTimer as it is, which is why the next Step asks
    // immediately and brings the count to 3. Only the restart sets waitTimer back to 0.
    EXPECT_FALSE(task->isDefusing);
    Step(task);
    EXPECT_EQ(task->useRequests, 3);
    task->OnBehaviorRestart();
    EXPECT_FLOAT_EQ(task->waitTimer, 0);
}

TEST_F(ObjectiveTest, APickUpTurnsTheHeadToTheDroppedDefuserAndSpendsItsWaitOncePerTreeRun) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    // With the head at the bot's root at the origin, the direction from the head to the defuser
    // equals the defuser's position. The angle check below relies on that.
    HeadAtRoot(bot);
    BombMode({-2, 0, 2});
    auto* task = Node<ai::PickUpDefuser>("PickUpDefuser", R"({"maxTimeToWait": 0.5, "headRotationLerpSpeed": 4})", bot.go);
    task->owner.SetValue(bot.entity);
    // 60 ticks are 1 s, twice the maximum wait. The head has to turn 45 degrees to the left in
    // that time, and the task keeps returning Running after the wait is over.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Step(task), TaskStatus::Running) << "neither task succeeds by itself";
    const Vector3 forward = bot.entity->headCamera->forward();
    EXPECT_LT(Vector3::Angle(forward, Vector3{-2, 0, 2}), 3) << "the head is on the defuser";
    EXPECT_GT(task->waitTimer, 0.5f) << "the wait is spent";
    // A timer that still ran would grow by one frame in the next Step, so an unchanged value shows
    // that the wait is not started again.
    const float spent = task->waitTimer;
    Step(task);
    EXPECT_FLOAT_EQ(task->waitTimer, spent) << "no second wait in this tree run";
    task->OnBehaviorRestart();
    EXPECT_FLOAT_EQ(task->waitTimer, 0);
}

// A dropped defuser that someone took up meanwhile (its removal deactivates it, where it lay) is
// neither sought nor picked up any more: the bot goes on with its next branch.
TEST_F(ObjectiveTest, ADroppedDefuserTakenUpMeanwhileIsNeitherSoughtNorPickedUp) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    match::DefuserObject* defuser = BombMode({0, 0, 2});
    // BombMode sets neither state, and the carrier check is to succeed first. Its later Failure
    // then comes from the change made in between.
    bombMode->isDefuserDropped = true;
    defuser->SetIsDetected(true);
    auto* carrier = Node<ai::CheckForBombCarrier>("CheckForBombCarrier");
    auto* pick = Node<ai::PickUpDefuser>("PickUpDefuser", "{}", bot.go);
    pick->owner.SetValue(bot.entity);
    EXPECT_EQ(carrier->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(Step(pick), TaskStatus::Running);
    // isDefuserDropped stays true on purpose: both tasks have to notice the inactive object itself
    // and not rely on the mode's flag.
    defuser->gameObject().SetActive(false);
    EXPECT_EQ(carrier->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(Step(pick), TaskStatus::Failure);
}

// ---------------------------------------------------------------- the Plant ping

TEST_F(ObjectiveTest, MoveToPlacementRefusesAFloorHitAndAcceptsAWallOrUnplaceableOne) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    BreachCharge(bot, 2);
    auto* hatchZone = engine::GameObject::Create("hatch");
    auto* hatch = hatchZone->AddComponent<testing_support::TestFortificationZone>();
    hatch->fortification = Fortifications::HATCHBARRICADE;
    struct Case {
        const char* name;
        int layer;
        bool hatch;
        TaskStatus status;
        bool negative;
    };
    // The first and the last case use the same ground layer and differ only in the hatch zone
    // above the ground in the hierarchy. That parent alone turns the accepted spot into a refused
    // one.
    for (const Case& c : {Case{"floor", 0, true, TaskStatus::Failure, true},
                          Case{"wall", 6, false, TaskStatus::Success, false},
                          Case{"not placeable", 0, false, TaskStatus::Success, false}}) {
        SCOPED_TRACE(c.name);
        // The ground below the standing spot 1.5 m in front of the pinged wall.
        engine::GameObject* ground =
            &nav_test::Solid(std::string("ground ") + c.name, {0, -0.5f, 1.5f}, {2, 1, 2})->gameObject();
        // The box is 1 m high and centred at y = -0.5, so its top lies at y = 0. The standing spot
        // is the ping at z = 3 moved 1.5 m along the normal, z = 1.5, and its height comes from
        // this ground.
        ground->SetLayer(c.layer);
        if (c.hatch) ground->transform().SetParent(&hatchZone->transform(), true);
        // The collider was just created and moved, so physics must take over its transform before
        // the task casts a ray at it.
        engine::Physics::SyncTransforms();
        auto* seeker = Node<ai::DynamicPassiveSeeking>("DynamicPassiveSeeking", "{}", bot.go);
        auto* task = PingTask<ai::MoveToPlacement>("MoveToPlacement", bot, PlayerSide::Attacker, 16,
                                                   R"({"groundMask": ["Default", "WallChargeSurface"]})");
        // The two tasks are built separately, so the reference that the placement task uses to
        // steer the seeker is set by hand.
        task->dynamicPassiveSeeking.task = seeker;
        testsupport::VoiceRecorder().Reset();
        EXPECT_EQ(task->OnUpdate(), c.status);
        EXPECT_EQ(Lines(OperatorStatusVoiceLine::Negative), c.negative ? 1 : 0);
        EXPECT_EQ(Lines(OperatorStatusVoiceLine::OnIt), c.negative ? 0 : 1);
        // A refusal ends the ping command, while an accepted spot leaves it running for the tasks
        // that follow.
        EXPECT_EQ(task->performingPingCommand.Value(), !c.negative);
        if (!c.negative) {
            EXPECT_NEAR(task->standPosition.z, 1.5f, 1e-3f);
            EXPECT_NEAR(task->standPosition.y, 0, 1e-3f);
            EXPECT_TRUE(seeker->overridingPosition) << "the seeker is sent to the standing spot";
            EXPECT_NEAR(seeker->overridePosition.z, 1.5f, 1e-3f);
        }
        // All cases put their ground in the same place. The old one must be gone from physics
        // before the next case, or the ray could hit the wrong layer or the hatch again.
        engine::Destroy(ground);
        engine::Physics::SyncTransforms();
    }
}

TEST_F(ObjectiveTest, WithoutABreachChargeMoveToPlacementSaysNegativeAndPlaceGenericGadgetFailsSilently) {
    Bot bot = Fighter("bot", match->players[0], {0, 0, 0});
    struct Case {
        const char* name;
        float charges;  // < 0: no gadget
        int layer;
    };
    for (const Case& c : {Case{"no gadget", -1, 16}, Case{"no charges", 0, 16}}) {
        SCOPED_TRACE(c.name);
        // Each case starts without gadgets, so the charge of the previous case cannot answer for
        // this one.
        bot.weapons->gadgets.clear();
        if (c.charges >= 0) BreachCharge(bot, c.charges);
        auto* move = PingTask<ai::MoveToPlacement>("MoveToPlacement", bot, PlayerSide::Attacker, c.layer,
                                                   R"({"groundMask": ["Default"]})");
        // Reset comes after the task is built and before the update, so the count covers this
        // update only.
        testsupport::VoiceRecorder().Reset();
        EXPECT_EQ(move->OnUpdate(), TaskStatus::Failure);
        EXPECT_EQ(Lines(OperatorStatusVoiceLine::Negative), 1);
        EXPECT_TRUE(move->performingPingCommand.Value()) << "a missing charge leaves the command";
        // The placing task is checked only for the bot without a gadget. It fails there too, but
        // leaves the spoken answer to the moving task.
        if (c.charges < 0) {
            auto* place = PingTask<ai::PlaceGenericGadget>("PlaceGenericGadget", bot, PlayerSide::Attacker, c.layer);
            testsupport::VoiceRecorder().Reset();
            EXPECT_EQ(place->OnUpdate(), TaskStatus::Failure);
            EXPECT_EQ(Lines(OperatorStatusVoiceLine::Negative), 0) << "no voice line";
        }
    }
    // A ping on another layer: the command ends with Negative for both.
    BreachCharge(bot, 1);
    for (const char* type : {"MoveToPlacement", "PlaceGenericGadget"}) {
        SCOPED_TRACE(type);
        testsupport::VoiceRecorder().Reset();
        // The two tasks are unrelated pointer types, so the conditional needs one side cast to
        // their common base. Through that base the same three checks apply to both.
        ai::PingFollower* t = std::string(type) == "MoveToPlacement"
                                  ? static_cast<ai::PingFollower*>(PingTask<ai::MoveToPlacement>(type, bot, PlayerSide::Attacker, 6))
                                  : PingTask<ai::PlaceGenericGadget>(type, bot, PlayerSide::Attacker, 6);
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
        EXPECT_EQ(Lines(OperatorStatusVoiceLine::Negative), 1);
        EXPECT_FALSE(t->performingPingCommand.Value());
    }
    // A defender does not answer.
    auto* t = PingTask<ai::MoveToPlacement>("MoveToPlacement", bot, PlayerSide::Defender, 16);
    testsupport::VoiceRecorder().Reset();
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(Lines(OperatorStatusVoiceLine::Negative), 0);
}

TEST_F(ObjectiveTest, TheBreachChargeSitsJustOffThePingedWallFacingIt) {
    const Vector3 normal{0, 0, -1};
    // The charge is moved 0.01 m from the hit point along the normal: z = 3 - 0.01 = 2.99. This
    // keeps it in front of the surface and not in it.
    const Vector3 p = ai::BreachChargePosition({1, 1.5f, 3}, normal);
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 1.5f, 1e-6f);
    EXPECT_NEAR(p.z, 2.99f, 1e-6f);
    // The rotation looks against the normal: a normal of (0, 0, -1) gives a forward of (0, 0, 1),
    // with up unchanged.
    const Vector3 facing = ai::BreachChargeRotation(normal) * Vector3::forward();
    EXPECT_NEAR(facing.z, 1, 1e-5f) << "toward the wall";
    const Vector3 up = ai::BreachChargeRotation(normal) * Vector3::up();
    EXPECT_NEAR(up.y, 1, 1e-5f) << "upright";
}

// ---------------------------------------------------------------- the door

class DoorTest : public ObjectiveTest {
protected:
    void SetUp() override {
        // The base set-up runs first because Fighter below takes its player from the match.
        ObjectiveTest::SetUp();
        bot = Fighter("bot", match->players[0], {0, 0, 0});
        HeadAtRoot(bot);
        auto* itemObject = engine::GameObject::Create("melee item");
        held = itemObject->AddComponent<MeleeCounter>();
        // The counter is the item in the bot's hands, so each swing the task makes ends up in
        // held->melees.
        bot.weapons->currentUseable = held;
        auto* zoneObject = engine::GameObject::Create("door");
        zoneObject->transform().SetPosition({0, -1, 2});  // its point raised by 1 m is level with the head
        zone = zoneObject->AddComponent<testing_support::TestFortificationZone>();
        zone->fortification = Fortifications::DOORBARRICADE;
        // Standing is the default for these tests; a test that needs an open door clears this
        // before or during its run.
        zone->constructed = true;
    }
    ai::HandleDoorFortification* Task(PlayerSide side) {
        auto* t = Node<ai::HandleDoorFortification>("HandleDoorFortification", R"({"hitableLayermask": ["Barricade"]})",
                                                    bot.go);
        t->owner.SetValue(bot.entity);
        t->fortificationZone.SetValue(zone);
        t->teamAllegiance.SetValue(side);
        // Called once the owner, the zone and the side are set, so OnStart already sees all three.
        t->OnStart();
        return t;
    }
    Bot bot;
    MeleeCounter* held = nullptr;
    testing_support::TestFortificationZone* zone = nullptr;
};

TEST_F(DoorTest, AnAttackerAtAnOpenZoneSucceedsOnTheFirstEvaluationAfterTheWaitFrames) {
    zone->constructed = false;
    auto* t = Task(PlayerSide::Attacker);
    // The first two steps are wait frames and return Running whatever the zone looks like; the
    // third step is the first that looks at it.
    EXPECT_EQ(Step(t), TaskStatus::Running);
    EXPECT_EQ(Step(t), TaskStatus::Running);
    EXPECT_EQ(Step(t), TaskStatus::Success);
    EXPECT_EQ(held->melees, 0);
}

TEST_F(DoorTest, AnAttackerStrikesAConstructedBarricadeUntilItIsDown) {
    auto* t = Task(PlayerSide::Attacker);
    // The zone lies straight ahead and level with the head, so no turn is needed and the first
    // swing falls on the third step, directly after the wait frames.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(t), TaskStatus::Running);
    EXPECT_EQ(held->melees, 1) << "the first swing after the wait frames, the head on the zone";
    // Each swing picks a new aim; the next comes once the head is on it.
    for (int i = 0; i < 300 && held->melees < 3; ++i) EXPECT_EQ(Step(t), TaskStatus::Running);
    EXPECT_EQ(held->melees, 3);
    zone->constructed = false;
    TaskStatus s = TaskStatus::Running;
    // The task may still be turning to its last aim when the barricade falls, so the success can
    // take some ticks. The swing count must stay at 3 during that time.
    for (int i = 0; i < 300 && s == TaskStatus::Running; ++i) s = Step(t);
    EXPECT_EQ(s, TaskStatus::Success);
    EXPECT_EQ(held->melees, 3) << "no swing at a barricade that is down";
    // Ending the task gives the zone back, so that another bot waiting for it can go on.
    t->OnEnd();
    EXPECT_FALSE(zone->inAiUse);
    EXPECT_FLOAT_EQ(t->cachedStopDistance, 0.5f);
}

TEST_F(DoorTest, ADefenderWithoutTheBuildItemFallsBackToMeleeWithTheError) {
    bot.entity->isAI = true;
    auto* t = Task(PlayerSide::Defender);
    testing_support::LogCapture log;
    Step(t);
    Step(t);
    EXPECT_EQ(Step(t), TaskStatus::Running);
    EXPECT_EQ(log.CountMessage(ai::HandleDoorFortification::kNoBuildItemError), 1);
    // This flag makes the fallback permanent: later evaluations strike instead of trying to build.
    EXPECT_TRUE(t->forceMeleeAttack);
    EXPECT_EQ(held->melees, 1);
    EXPECT_FALSE(t->waitingForFortification) << "the refused fortify raised the completion at once";
    // For the rest of the task object's life it strikes, with the error at each evaluation.
    for (int i = 0; i < 300 && held->melees < 2; ++i) Step(t);
    EXPECT_EQ(held->melees, 2);
    EXPECT_EQ(log.CountMessage(ai::HandleDoorFortification::kNoBuildItemError), 2);
}

TEST_F(DoorTest, ADefendersFortifySucceedsOneTickAfterTheCompletionFindsTheBarricadeDown) {
    auto* t = Task(PlayerSide::Defender);
    // As after a fortify action that started: the task waits for the build's completion.
    t->waitingForFortification = true;
    zone->inAiUse = true;
    EXPECT_EQ(Step(t), TaskStatus::Running);
    // The completion handler reads the zone's state at the moment it is called, so the state has
    // to change before the call.
    zone->constructed = false;
    t->OnBuildingCompleted();
    EXPECT_FALSE(t->waitingForFortification);
    EXPECT_TRUE(t->buildingCompleted);
    EXPECT_FALSE(zone->inAiUse);
    // buildingCompleted carries the result from the handler to the next tick, which returns
    // Success and clears it again, so one completion ends the task once.
    EXPECT_EQ(Step(t), TaskStatus::Success);
    EXPECT_FALSE(t->buildingCompleted);
    // A completion that leaves the barricade standing does not end the task.
    zone->constructed = true;
    t->waitingForFortification = true;
    t->OnBuildingCompleted();
    EXPECT_FALSE(t->buildingCompleted);
    EXPECT_EQ(Step(t), TaskStatus::Running);
}

}  // namespace
