// The cover scans, the picks from lists, hiding, camping and the event-aware sequence on bots of
// the task world.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "ai/task_fixture.hpp"
#include "ai/tasks/cover_tasks.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "engine/random.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace task_test;

using Point = std::tuple<float, float, float>;
// Rounds to hundredths so that the same hit point from two scans gives one set entry despite float
// noise: 2.4000001 and 2.4 both become 2.4.
Point Key(Vector3 p) {
    auto r = [](float v) { return std::round(v * 100) / 100; };
    return {r(p.x), r(p.y), r(p.z)};
}

class CoverTest : public TaskTest {
protected:
    // A thin pillar on the static world; a level ray from its side hits only at one angle.
    static void Pillar(const std::string& name, Vector3 at) {
        nav_test::Solid(name, at, {0.2f, 2, 0.2f});
        // Colliders placed within a test are not seen by rays until the transforms are synced, and
        // no frame runs in between to do it.
        engine::Physics::SyncTransforms();
    }
    // Passing null leaves targetPlayerEntity unset, which suits tests that have no threat. OnStart
    // has already run when the node is returned, so later changes to its fields act on a started
    // task.
    ai::GetCoverPositions* Cover(Bot& self, Bot* threat) {
        auto* t = Node<ai::GetCoverPositions>("GetCoverPositions", R"({"validLayers": ["Default"], "blockingLayers": ["Default"]})",
                                              self.go);
        t->owner.SetValue(self.entity);
        if (threat) t->targetPlayerEntity.SetValue(threat->entity);
        t->OnStart();
        return t;
    }
    // Calls OnUpdate directly, so no world time passes between ticks. The tick that ends the scan
    // is counted too. After 100 ticks it gives up and returns Running, which fails the caller's
    // status check instead of looping forever.
    template <class T>
    static TaskStatus Scan(T* t, int& ticks) {
        TaskStatus s = TaskStatus::Running;
        for (ticks = 0; ticks < 100 && s == TaskStatus::Running; ++ticks) s = t->OnUpdate();
        return s;
    }
};

TEST_F(CoverTest, AScanOfThirtySixRaysThatAllMissFailsOnTheThirtySeventhTick) {
    Bot self = Fighter("self", match->players[0], {0, 0, 0});
    auto* t = Cover(self, nullptr);
    t->ignoreTargets = true;
    int ticks = 0;
    EXPECT_EQ(Scan(t, ticks), TaskStatus::Failure);
    // 36 rays take 36 ticks, and one more tick finds the turn complete and reports the failure.
    EXPECT_EQ(ticks, 37) << "one ray per tick";
    EXPECT_EQ(t->scan.rayIterator, 0) << "the search resets";
}

TEST_F(CoverTest, SevenRaysAreWholeDegreesApartSoTheTurnStaysOpenWhileTheSecondScanDividesExactly) {
    Bot self = Fighter("self", match->players[0], {0, 0, 0});
    auto* first = Cover(self, nullptr);
    // The count is changed after OnStart, and the 357 below shows that the scan still works with
    // it.
    first->raycasts = 7;
    auto* second = Node<ai::GetCoverPosV2>("GetCoverPosV2", R"({"validLayers": ["Default"], "raycasts": 7})", self.go);
    second->owner.SetValue(self.entity);
    for (int i = 0; i < 7; ++i) {
        first->OnUpdate();
        second->OnUpdate();
    }
    // The first scan cuts 360 / 7 = 51.43 down to 51, so seven steps reach 7 * 51 = 357 and the
    // last ray went out at 6 * 51 = 306. The second keeps the fraction and reaches 360, with a
    // tolerance because the steps are summed in floats.
    EXPECT_FLOAT_EQ(first->scan.currentAngle, 357) << "the last ray at 306 degrees";
    EXPECT_NEAR(second->scan.currentAngle, 360, 1e-3f);
}

// One qualifying hit succeeds with it; hits that all fail the threat test find no cover.
TEST_F(CoverTest, OneQualifyingHitIsCoverAndOnlyExposedHitsAreNone) {
    Bot self = Fighter("self", match->players[0], {0, 0, 0});
    Pillar("pillar", {0, 1, 3});
    struct Case {
        const char* name;
        Vector3 threat;
        TaskStatus status;
    };
    // From the spot at z 2.4 in front of the pillar, the line to the threat at z 8 crosses the
    // pillar at z 3. The line to z -5 leads away from it, so that hit is exposed and the scan
    // fails.
    for (const Case& c : {Case{"threat behind the pillar", {0, 0, 8}, TaskStatus::Success},
                          Case{"threat on the open side", {0, 0, -5}, TaskStatus::Failure}}) {
        SCOPED_TRACE(c.name);
        Bot threat = Fighter(std::string("threat ") + c.name, match->players[1], c.threat);
        auto* t = Cover(self, &threat);
        // A marker that no hit can produce, so the success case proves the task wrote its own
        // position.
        t->bestPosition.SetValue({9, 9, 9});
        int ticks = 0;
        EXPECT_EQ(Scan(t, ticks), c.status);
        if (c.status == TaskStatus::Success) {
            // The pillar is 0.2 thick around z 3, so its near face is at 2.9; stepping back 0.5
            // gives 2.4.
            EXPECT_NEAR(t->bestPosition.Value().z, 2.4f, 1e-3f) << "the hit point 0.5 off the pillar";
            EXPECT_NEAR(t->bestPosition.Value().x, 0, 1e-3f);
        }
        // Removes this threat before the next case puts another one on the same match player.
        engine::Destroy(threat.go);
    }
}

TEST_F(CoverTest, TheRandomPickOfTheVectorScanCanDrawEveryHitPointTheLastIncluded) {
    Pillar("north", {0, 1, 3});
    Pillar("east", {3, 1, 0});
    Pillar("south", {0, 1, -3});
    auto* t = Node<ai::GetCoverPositionsVector>("GetCoverPositionsVector",
                                                R"({"validLayers": ["Default"], "randomizeValidPoints": true})");
    // The scan starts from this point, as the node has no game object. Height 1 is the middle of
    // the pillars, which reach from 0 to 2.
    t->targetPos.SetValue({0, 1, 0});
    std::set<Point> drawn;
    // With three equally likely points, the chance that 30 draws miss one of them is about 3 *
    // (2/3)^30, or 0.00002.
    for (int scan = 0; scan < 30; ++scan) {
        int ticks = 0;
        ASSERT_EQ(Scan(t, ticks), TaskStatus::Success);
        // Exactly three on every scan, so the list is started afresh rather than growing from one
        // scan to the next.
        EXPECT_EQ(t->gizmosPositions.size(), 3u);
        drawn.insert(Key(t->bestPosition.Value()));
    }
    EXPECT_EQ(drawn.size(), 3u) << "the third of three hits is drawn too";
}

TEST_F(CoverTest, GetBombSitesCanSendASeekerToTheLastSiteAndFillsTheSiteList) {
    TwoRooms();  // a walkable floor: a sent seeker calculates its path
    Bot bot = Walker("bot", match->players[0], {0, 0, 0});
    auto* mode = MakeMode<PlainMode>();
    for (Vector3 at : {Vector3{-3, 0, 0}, Vector3{3, 0, 0}}) {
        auto* o = engine::GameObject::Create("site")->AddComponent<Entity>();
        o->transform().SetPosition(at);
        mode->objectives.emplace_back(o);
    }
    auto* seeker = Node<ai::DynamicPassiveSeeking>("DynamicPassiveSeeking", "{}", bot.go);
    seeker->owner.SetValue(bot.entity);
    auto* t = Node<ai::GetBombSites>("GetBombSites", R"({"assignToSharedValue": true})");
    // The seeker is handed over directly, since no tree is loaded here to link the two tasks.
    t->dynamicPassiveSeeking.tasks.push_back(seeker);
    // The two sites differ only in x, so x alone tells which one was drawn. Twenty even draws
    // would all land on one site about twice in a million runs.
    std::set<float> sent;
    for (int i = 0; i < 20; ++i) {
        seeker->OnBehaviorRestart();  // a restarted tree draws again
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        sent.insert(seeker->overridePosition.x);
    }
    EXPECT_EQ(sent, (std::set<float>{-3, 3}));
    // A seeker on its way to a site (its path there still to be taken up) keeps that way: no
    // new site, no new path.
    const float going = seeker->overridePosition.x;
    // A point that is no site. If it is still there after an update, the task did not send the
    // seeker anywhere.
    const Vector3 untouched{9, 9, 9};
    for (int i = 0; i < 5; ++i) {
        // A calculation still pending marks the seeker as on its way, and it is set again on each
        // pass so that every update meets that state.
        seeker->isPathCalculating = true;
        seeker->currentDestination = untouched;
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(seeker->overridePosition.x, going);
        EXPECT_EQ(seeker->currentDestination, untouched);
    }
    // One that took its path up and no longer runs (a fight took the bot off its way and sent
    // its agent elsewhere) is sent to a site again.
    seeker->isPathCalculating = false;
    seeker->currentDestination = untouched;
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
    // Being sent again starts a new path calculation and replaces the marker destination.
    EXPECT_TRUE(seeker->isPathCalculating);
    EXPECT_NE(seeker->currentDestination, untouched);
    // After 26 updates the list still holds two entries, so each update replaces it instead of
    // appending.
    EXPECT_EQ(t->objectiveList.Value().size(), 2u);
    mode->objectives.clear();
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Success) << "no sites is no failure unless failIfEmpty";
    t->failIfEmpty = true;
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
}

TEST_F(CoverTest, TheClosestCoverSkipsCoversTheAggressorSeesAndACoverAtTheOriginIsNone) {
    auto* self = engine::GameObject::Create("self");
    self->transform().SetPosition({0, 0, 1});
    auto* aggressor = engine::GameObject::Create("aggressor");
    aggressor->transform().SetPosition({0, 0, 10});
    auto* nearCover = engine::GameObject::Create("near");
    nearCover->transform().SetPosition({1, 0, 2});
    auto* farCover = engine::GameObject::Create("far");
    farCover->transform().SetPosition({-4, 0, 2});
    // The screen spans x -3.5 to -1.5 at z 5. The line from the aggressor to the far cover passes
    // there at x -2.5 and is blocked; the line to the near cover passes at about 0.6 and stays
    // open.
    nav_test::Solid("screen", {-2.5f, 1, 5}, {2, 2, 0.2f});
    engine::Physics::SyncTransforms();
    auto* t = Node<ai::GetClosestCover>("GetClosestCover", R"({"lineOfSightBlockers": ["Default"]})", self);
    t->aggressor.SetValue(engine::Ref<engine::GameObject>(aggressor));
    t->nearbyCover.SetValue({engine::Ref<engine::GameObject>(nearCover), engine::Ref<engine::GameObject>(farCover)});
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(t->coverPosition.Value(), (Vector3{1, 0, 2})) << "the nearest";
    // The aggressor's view counts only from here on. Before this, the near cover wins on distance
    // alone, 1.4 against 4.1.
    t->beingShotAt = true;
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(t->coverPosition.Value(), (Vector3{-4, 0, 2})) << "the near cover is in the aggressor's sight";
    // At the origin this cover is 1 unit from self and so closer than the near one at 1.4. The
    // second screen hides it from the aggressor, yet the update fails and does not fall back to
    // the other cover.
    farCover->transform().SetPosition({0, 0, 0});
    nav_test::Solid("screen2", {0, 1, 5}, {2, 2, 0.2f});
    engine::Physics::SyncTransforms();
    // A marker showing that a failed search leaves the earlier cover position untouched.
    t->coverPosition.SetValue({7, 7, 7});
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure) << "a cover at the origin counts as none";
    EXPECT_EQ(t->coverPosition.Value(), (Vector3{7, 7, 7}));
    t->nearbyCover.SetValue({});
    EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
}

TEST_F(CoverTest, HideWalksToACellTheThreatCannotSeeAndSucceedsOnArrival) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-2, 0, 0});
    const Vector3 threat{-5, 1, 6};
    auto* t = Node<ai::Hide>("Hide", R"({"visibilityMask": ["Default"]})", bot.go);
    t->owner.SetValue(bot.entity);
    t->targetPosition.SetValue(threat);
    t->OnStart();
    EXPECT_EQ(t->tree()->HandlerCount(ai::kImpactEvent), 1) << "the distraction handler";
    TaskStatus s = TaskStatus::Running;
    int frames = 0;
    // At most 1200 steps, or 20 s of world time, for the search, the path and the walk together.
    for (; frames < 1200 && s == TaskStatus::Running; ++frames) s = Step(t);
    EXPECT_EQ(s, TaskStatus::Success);
    EXPECT_GT(frames, 4) << "the search, the path and the walk take their ticks";
    const Vector3 hide = t->hidePosition.Value();
    // Linecast returns true when something lies between the two points, so true here means hidden.
    EXPECT_TRUE(engine::Physics::Linecast(hide, threat, kWalls)) << "the threat cannot see the spot";
    EXPECT_LT(Vector3::Distance(bot.go->transform().position(), hide), 1.5f);
    // The handler added by OnStart outlives the task's success and is removed when the behaviour
    // completes; otherwise it would stay registered on the tree.
    t->OnBehaviorComplete();
    EXPECT_EQ(t->tree()->HandlerCount(ai::kImpactEvent), 0);
}

// The grid's cells are shared: two bots searching at once each find a hidden spot.
TEST_F(CoverTest, TwoBotsHidingAtOnceFromOneThreatEachReachAHiddenCell) {
    TwoRooms();
    const Vector3 threat{-5, 1, 6};
    Bot a = Walker("a", match->players[0], {-2, 0, 0});
    Bot b = Walker("b", match->players[1], {-3, 0, -2});
    ai::Hide* hide[2];
    Bot* bots[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        hide[i] = Node<ai::Hide>("Hide", R"({"visibilityMask": ["Default"], "losBatchAmount": 5})", bots[i]->go);
        hide[i]->owner.SetValue(bots[i]->entity);
        hide[i]->targetPosition.SetValue(threat);
        // Both tasks are started before either is updated, so their searches overlap on the shared
        // cells.
        hide[i]->OnStart();
    }
    TaskStatus s[2] = {TaskStatus::Running, TaskStatus::Running};
    for (int frame = 0; frame < 1200 && (s[0] == TaskStatus::Running || s[1] == TaskStatus::Running); ++frame) {
        // One frame serves both bots. Step would advance the world once for each of them, giving
        // two frames per round.
        Frames(1);
        // A task that has finished is not updated again, so its final status is kept while the
        // other goes on.
        for (int i = 0; i < 2; ++i)
            if (s[i] == TaskStatus::Running) s[i] = hide[i]->OnUpdate();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i], TaskStatus::Success);
        EXPECT_TRUE(engine::Physics::Linecast(hide[i]->hidePosition.Value(), threat, kWalls));
    }
}

TEST_F(CoverTest, CampWithTheCooldownAimsFiresAndSucceedsAtOnceCrouchingOnlyOnTheFirstActivation) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-2, 0, 0});
    auto* t = Node<ai::Campv2>("Campv2", R"({"useCooldown": true, "sightBlockerMask": ["Default"]})", bot.go);
    t->owner.SetValue(bot.entity);
    EXPECT_EQ(Step(t), TaskStatus::Success);
    EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Crouch);
    // Ending the task makes the bot stand and restarts crouchTimer. The next activation follows at
    // once, while that timer is above zero, so it succeeds without crouching.
    t->OnEnd();
    EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Stand);
    EXPECT_EQ(Step(t), TaskStatus::Success);
    EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Stand) << "the end reset the timer";
    EXPECT_GT(t->crouchTimer, 0);
}

TEST_F(CoverTest, TheEventSequenceMakesItsEventOnceAndAnAbortResumesAtTheChild) {
    auto tree = ai::bt::LoadTree(R"({"root": "s", "nodes": [
        {"id": "s", "type": "SequenceWithEvent", "children": ["a", "b"]},
        {"id": "a", "type": "Wait", "fields": {"waitTime": 0}},
        {"id": "b", "type": "Wait", "fields": {"waitTime": 10}}]})",
                                 "sequence");
    ASSERT_NE(tree, nullptr);
    auto* s = dynamic_cast<ai::SequenceWithEvent*>(tree->root());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->onAbortEvent, nullptr);
    // A tick of zero seconds is enough to finish the first wait of 0 and enter the second of 10.
    // The index therefore stands at 1, with the first child's Success as the latest status.
    tree->Tick(0);
    ASSERT_NE(s->onAbortEvent, nullptr);
    // Kept only to compare addresses later. A restart must reuse this object, or anyone subscribed
    // to the event would be left holding the old one.
    const ai::OnAbortEvent* made = s->onAbortEvent.get();
    EXPECT_EQ(s->currentChildIndex, 1) << "the first child ran";
    EXPECT_EQ(s->executionStatus, TaskStatus::Success);
    // The argument is the index of the child to resume at. The status goes back to Inactive so
    // that the old Success does not count for the child about to run again.
    s->OnConditionalAbort(0);
    EXPECT_EQ(s->currentChildIndex, 0);
    EXPECT_EQ(s->executionStatus, TaskStatus::Inactive);
    s->OnEnd();
    s->OnStart();
    EXPECT_EQ(s->onAbortEvent.get(), made) << "made once";
    EXPECT_EQ(s->currentChildIndex, 0);
}

TEST_F(CoverTest, SmallActionsSetTheirOneThing) {
    Bot bot = Walker("bot", match->players[0], {-2, 0, 0});
    {
        auto* t = Node<ai::GetPositionEntity>("GetPositionEntity");
        // The capture lives in this block, so messages from the later actions do not reach it.
        testing_support::LogCapture log;
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
        EXPECT_TRUE(log.Contains("Transform is null"));
        t->targetEntity.SetValue(bot.entity);
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(t->storeValue.Value(), (Vector3{-2, 0, 0}));
    }
    {
        auto* t = Node<ai::HandleRestart>("HandleRestart");
        t->destination.SetValue({1, 2, 3});
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(t->destination.Value(), (Vector3{1, 2, 3})) << "reset false changes nothing";
        // The flag works once: the update clears it together with the destination and its type, so
        // the next update would change nothing.
        t->reset.SetValue(true);
        t->destinationType.SetValue(ai::DestinationType::Ping);
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(t->destination.Value(), Vector3{});
        EXPECT_FALSE(t->reset.Value());
        EXPECT_EQ(t->destinationType.Value(), ai::DestinationType::None);
    }
    {
        auto* t = Node<ai::ChangeStance>("ChangeStance");
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Failure);
        t->playerEntity.SetValue(bot.entity);
        t->OnStart();
        t->stance.SetValue(StanceState::Prone);
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        // The refusal does not show in the returned status, which is still Success; only the
        // unchanged stance reveals it.
        EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Stand) << "prone is refused";
        t->stance.SetValue(StanceState::Crouch);
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Crouch);
    }
    {
        auto* t = Node<ai::SetRunning>("SetRunning", R"({"isRunning": true})");
        t->playerEntity.SetValue(bot.entity);
        // The entity is set before OnStart, the same order as for the stance change above.
        t->OnStart();
        EXPECT_EQ(t->OnUpdate(), TaskStatus::Success);
        EXPECT_TRUE(bot.entity->aiMovementController->isRunning());
    }
}

}  // namespace
