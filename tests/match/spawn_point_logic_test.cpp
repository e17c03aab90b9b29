/*
 * Checks the flags and events of spawn points, the trigger boxes and marker of spawn areas, and
 * the list of points a game mode collects. Tests set state through the setters or invoke the
 * global match events directly, then read back flags, active objects and recorded events. The
 * maintainer cannot create a marker in this setup, so the number of log messages about its missing
 * identity stands for the number of times one was requested. Some tests end by destroying an area
 * and raising the events again, to show that it has stopped listening.
 */
#include <gtest/gtest.h>

#include <vector>

#include "match/match_types.hpp"
#include "match/game_mode.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

// Does not implement IRoundBasedMode, so an area that looks for a round-based mode finds none.
class PlainMode : public GameMode {
public:
    bool HandleSpectating() override { return false; }
};
// A round-based mode as the spawn areas ask it.
class RoundBasedMode : public PlainMode, public IRoundBasedMode {
public:
    // Stands for an objective found earlier in the round; a test sets it before the area asks.
    bool detected = false;
    bool isMainObjectiveDetected() const override { return detected; }
};

// The maintainer has no marker identity here, so asking it for a marker logs this.
constexpr const char* kMarkerAsked = "has no marker identity";

class SpawnPointLogicTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        ShowSpawnPointInSelectionEvent::AddGlobalListener(
            engine::Delegate<SpawnPointLogic*>::Bind<&SpawnPointLogicTest::Shown>(this));
    }
    // Binds the same method and object as SetUp instead of keeping the delegate, so the two Bind
    // calls must stay alike for the removal to find its listener.
    void TearDown() override {
        ShowSpawnPointInSelectionEvent::RemoveGlobalListener(
            engine::Delegate<SpawnPointLogic*>::Bind<&SpawnPointLogicTest::Shown>(this));
        WorldTest::TearDown();
    }
    // Keeps each raise of the global event, repeats included, so tests can check how often a point
    // was shown.
    void Shown(SpawnPointLogic* p) { shown.push_back(p); }
    // The object is active from the start, so the view is added first and is already there when
    // the point is created.
    template <class T>
    T* Point(const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<NetworkView>();
        return go->AddComponent<T>();
    }
    // A defenders' area built inactive, as a scene builds it, with a maintainer on its object;
    // `configure` runs before its creation steps.
    template <class F>
    CQBDefenderSpawnPointLogic* DefenderArea(F configure) {
        auto* go = engine::GameObject::Create("defenders");
        go->SetActive(false);
        go->AddComponent<NetworkView>();
        // Added before the area, which takes the maintainer on its own object as its own.
        go->AddComponent<MarkerMaintainer>();
        auto* area = go->AddComponent<CQBDefenderSpawnPointLogic>();
        configure(*area);
        go->SetActive(true);
        return area;
    }
    // Each box gets a child object of its own, so it can be switched off without disabling the
    // area.
    engine::BoxCollider* Box(engine::Component* owner, const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&owner->transform(), false);
        return go->AddComponent<engine::BoxCollider>();
    }
    // The first player of the match is the local one, whose side decides whether the marker is
    // due.
    void SetLocalSide(PlayerSide side) { match->players[0]->side = side; }
    std::vector<SpawnPointLogic*> shown;
};

}  // namespace

// The two flags are linked in one direction only: clearing used also hides the point, while
// setting it leaves the shown flag as it was.
TEST_F(SpawnPointLogicTest, UsedFalseHidesThePointAndUsedTrueLeavesItShown) {
    auto* p = Point<SpawnPointLogic>("p");
    p->SetShowInSelection(true);
    p->SetIsUsed(true);
    EXPECT_TRUE(p->showInSelection());
    EXPECT_TRUE(p->isUsed());
    p->SetIsUsed(false);
    EXPECT_FALSE(p->showInSelection());
    EXPECT_FALSE(p->isUsed());
    EXPECT_EQ(shown.size(), 1u);  // hiding raises nothing
}

// The setter does not compare with the old value. Each call with true raises both the point's own
// event and the global one, and a call with false raises neither.
TEST_F(SpawnPointLogicTest, ShowingTwiceRaisesTheShowEventTwice) {
    auto* p = Point<SpawnPointLogic>("p");
    int own = 0;
    p->showSpawnPointInSelectionEvent.AddListener([&](SpawnPointLogic*) { ++own; });
    p->SetShowInSelection(true);
    p->SetShowInSelection(true);
    p->SetShowInSelection(false);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(shown, (std::vector<SpawnPointLogic*>{p, p}));
}

// The listener reads the count from the point it is given, so the new value must be stored before
// the event is raised.
TEST_F(SpawnPointLogicTest, VotesRaiseTheCountEventWithThePoint) {
    auto* p = Point<SpawnPointLogic>("p");
    std::vector<int> counts;
    OnSpawnPointSelectionCountChangedEvent::Listener l = [&](SpawnPointLogic* s) { counts.push_back(s->votes()); };
    p->onSelectionCountChanged.AddListener(l);
    p->SetVotes(2);
    p->SetVotes(0);
    EXPECT_EQ(counts, (std::vector<int>{2, 0}));
}

// The flags are set again after the disposal, so that disabling the object is tested on its own
// and not on flags already cleared.
TEST_F(SpawnPointLogicTest, DisposingOrDisablingClearsUsedAndShown) {
    auto* p = Point<SpawnPointLogic>("p");
    p->SetIsUsed(true);
    p->SetShowInSelection(true);
    p->DisposeObject();
    EXPECT_FALSE(p->isUsed());
    EXPECT_FALSE(p->showInSelection());
    p->SetIsUsed(true);
    p->SetShowInSelection(true);
    p->gameObject().SetActive(false);
    EXPECT_FALSE(p->isUsed());
    EXPECT_FALSE(p->showInSelection());
}

TEST_F(SpawnPointLogicTest, TriggerBoxesGoOffWhileWaitingForReadyPlayersAndOnWithTheCollider) {
    auto* go = engine::GameObject::Create("area");
    // Built inactive so that the boxes are assigned before activation, the step that turns them
    // into triggers.
    go->SetActive(false);
    auto* area = go->AddComponent<CQBAttackerSpawnPointLogic>();
    engine::BoxCollider* a = Box(area, "a");
    engine::BoxCollider* b = Box(area, "b");
    area->triggerBoxes = {engine::Ref<engine::BoxCollider>(a), engine::Ref<engine::BoxCollider>(b)};
    go->SetActive(true);  // the designer's boxes are triggers
    EXPECT_TRUE(a->isTrigger());
    std::vector<CQBSpawnPointLogic*> registered;
    ObjectiveRegisteredColliderEvent::Listener l = [&](CQBSpawnPointLogic* s) { registered.push_back(s); };
    area->objectiveRegisteredColliderEvent.AddListener(l);

    WaitingForPlayersToBeReadyInMatch().Invoke(NetworkHashtable{});
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(b->gameObject().activeSelf());

    area->SetIsActiveCollider(false);  // off: nothing
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_TRUE(registered.empty());
    area->SetIsActiveCollider(true);
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_TRUE(b->gameObject().activeSelf());
    // Two boxes came on, but the event is raised once, for the area as a whole.
    EXPECT_EQ(registered, (std::vector<CQBSpawnPointLogic*>{area}));

    // A destroyed area no longer listens.
    engine::DestroyImmediate(&area->gameObject());
    // No check follows because the call is the test: a listener left behind would run on a
    // destroyed area.
    WaitingForPlayersToBeReadyInMatch().Invoke(NetworkHashtable{});
}

// The marker is due only if four things hold together: the local player attacks, the mode is
// round-based, its objective is undetected, and the instantiation table does not report a
// detection.
TEST_F(SpawnPointLogicTest, DefendersMarkerShowsOnlyToAttackersBeforeDetection) {
    struct Case {
        const char* name;
        bool tableDetected;
        PlayerSide side;
        bool roundBased;
        bool objectiveDetected;
        bool marker;
    };
    // The first row meets every condition and each other row breaks exactly one, so a failing row
    // points to the condition at fault.
    const Case cases[] = {
        {"attacker before detection", false, PlayerSide::Attacker, true, false, true},
        {"table says isDetected", true, PlayerSide::Attacker, true, false, false},
        {"defender", false, PlayerSide::Defender, true, false, false},
        {"objective already detected", false, PlayerSide::Attacker, true, true, false},
        {"not a round-based mode", false, PlayerSide::Attacker, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLocalSide(c.side);
        auto* modeObject = engine::GameObject::Create("mode");
        if (c.roundBased)
            modeObject->AddComponent<RoundBasedMode>()->detected = c.objectiveDetected;
        else
            modeObject->AddComponent<PlainMode>();
        auto* area = DefenderArea([](CQBDefenderSpawnPointLogic&) {});
        auto* maintainer = area->maintainer.get();  // the one of its object
        ASSERT_EQ(maintainer, area->GetComponent<MarkerMaintainer>());
        auto table = std::make_shared<NetworkHashtable>();
        // The key is left out instead of being set to false, so a missing entry has to count as
        // not detected.
        if (c.tableDetected) table->Add("isDetected", true);
        area->view()->instantiationData = table;
        // An old marker is taken down where none is due.
        auto* old = engine::GameObject::Create("old marker")->AddComponent<MarkerBase>();
        maintainer->SetMarker(old);
        // Cleared here so that only requests made by ObjectInstantiated are counted, not any from
        // building the area.
        log.Clear();
        area->ObjectInstantiated(*table);
        EXPECT_EQ(log.CountSubstring(kMarkerAsked), c.marker ? 1 : 0);
        if (!c.marker) {
            EXPECT_EQ(maintainer->marker(), nullptr);
            EXPECT_FALSE(old->gameObject().activeSelf());
        }
        // Removed at the end of each case so that the next area does not find the mode of the
        // previous one.
        engine::DestroyImmediate(modeObject);
    }
}

TEST_F(SpawnPointLogicTest, DefendersMarkerFollowsPreparationAndDetection) {
    engine::GameObject::Create("mode")->AddComponent<RoundBasedMode>();
    SetLocalSide(PlayerSide::Attacker);
    auto* custom = engine::GameObject::Create("custom");
    auto* area = DefenderArea([&](CQBDefenderSpawnPointLogic& a) {
        a.useCustomObjectiveSpawn = true;
        a.customObjectiveSpawn = engine::Ref<engine::Transform>(&custom->transform());
    });
    auto* maintainer = area->maintainer.get();
    // The custom spawn is set before the area's creation steps, which pass it on to the maintainer
    // as the place for the marker.
    EXPECT_EQ(maintainer->markerTransform.get(), &custom->transform());

    log.Clear();
    PreparationPhaseStarted().Invoke(NetworkHashtable{});
    EXPECT_EQ(log.CountSubstring(kMarkerAsked), 1);
    auto* marker = engine::GameObject::Create("marker")->AddComponent<MarkerBase>();
    // Set by hand, since the request above could only log; without a marker the removal below
    // would prove nothing.
    maintainer->SetMarker(marker);
    ObjectiveDetectedEvent().Invoke();
    EXPECT_EQ(maintainer->marker(), nullptr);
    // The same marker goes back in to test the second way to remove it: the maintainer's own
    // detection event, apart from the global one.
    maintainer->SetMarker(marker);
    maintainer->onDetection.Invoke();
    EXPECT_EQ(maintainer->marker(), nullptr);

    area->SetIsUsed(true);
    area->triggerBoxes = {engine::Ref<engine::BoxCollider>(Box(area, "box"))};
    // Disposing a defenders' area clears the used flag and also switches off its trigger boxes.
    area->DisposeObject();
    EXPECT_FALSE(area->isUsed());
    EXPECT_FALSE(area->triggerBoxes[0]->gameObject().activeSelf());

    // Destroyed, it listens to nothing.
    engine::DestroyImmediate(&area->gameObject());
    log.Clear();
    PreparationPhaseStarted().Invoke(NetworkHashtable{});
    ObjectiveDetectedEvent().Invoke();
    EXPECT_EQ(log.CountSubstring(kMarkerAsked), 0);
}

// Points on inactive objects and points of derived types count too. The first call to spawnPoints
// fixes the list, so a point created later is not in it; all points must exist before a mode is
// first asked.
TEST_F(SpawnPointLogicTest, TheModeFindsEverySpawnPointOfTheSceneOnce) {
    auto* a = Point<SpawnPointLogic>("a");
    auto* b = Point<CQBAttackerSpawnPointLogic>("b");
    b->gameObject().SetActive(false);
    auto* mode = engine::GameObject::Create("mode")->AddComponent<PlainMode>();
    const auto& points = mode->spawnPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].get(), a);
    EXPECT_EQ(points[1].get(), b);
    Point<SpawnPointLogic>("late");
    EXPECT_EQ(mode->spawnPoints().size(), 2u);  // cached
}
