/*
 * Checks how match objectives (bombs, capture areas, defusers) enter and leave the mode's list,
 * become detected, feed their markers and are taken away. The fixture builds an objective on a
 * switched-off object and enables it once its parts are in place, so the enabling code finds them.
 * The tests then drive it directly, through its network view, through its marker maintainer or
 * through a match event, and read the outcome from the mode or the objective. Tests that check the
 * link between a defuser and its mode make the mode first, because the defuser registers itself
 * when it is enabled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/services/player_character_services.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode.hpp"
#include "match/match_types.hpp"
#include "match/objective_entity.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_registry.hpp"
#include "match/mode_test_support.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

// A mode without rules of its own, so the tests see only what GameMode itself does with
// objectives.
class PlainMode : public GameMode {
public:
    bool HandleSpectating() override { return false; }
};

class ObjectiveEntityTest : public mode_test::ModeTest {
protected:
    template <class Mode = PlainMode>
    Mode* MakeMode() {
        // The qualification is needed: this template hides the base one, and an unqualified
        // MakeMode<Mode>() would call itself without end.
        return ModeTest::MakeMode<Mode>();
    }
    template <class T = ObjectiveEntity>
    T* MakeObjective(const char* name, bool withMaintainer = false) {
        auto* go = engine::GameObject::Create(name);
        // Switched off while the components are added, so that enabling happens once, on the
        // finished object.
        go->SetActive(false);
        // Added ahead of the objective, which picks the maintainer up from its own object; the
        // marker tests rely on that link.
        if (withMaintainer) go->AddComponent<MarkerMaintainer>();
        T* objective = go->AddComponent<T>();
        go->SetActive(true);
        return objective;
    }
    // Compares by address, so another objective of the same type or name does not count as held.
    static bool Holds(GameMode& mode, Entity* e) {
        for (auto& o : mode.objectives)
            if (o.get() == e) return true;
        return false;
    }
};

// A marker on its own object: a plain one, or the area marker with its progress circle.
MarkerBase* MakeMarker(bool area) {
    auto* go = engine::GameObject::Create("marker");
    if (!area) return go->AddComponent<MarkerBase>();
    auto* marker = go->AddComponent<AreaToCaptureMarker>();
    // The circle lives on the marker's own object and is set by hand, as the marker is built in
    // code.
    marker->statusOfCircleImg = engine::Ref<engine::Image>(go->AddComponent<engine::Image>());
    return marker;
}

}  // namespace

TEST_F(ObjectiveEntityTest, SpawnJoinsTheObjectivesOnceAndDisposeLeavesThemAndForgetsTheDetection) {
    GameMode* mode = MakeMode();
    auto* bomb = MakeObjective<Bomb>("bomb");
    int detections = 0;
    bomb->onObjectiveDetected.AddListener(engine::Delegate<>([&] { ++detections; }));

    bomb->ObjectInstantiated(NetworkHashtable{});
    // Instantiated twice on purpose: the list must still hold one entry, so joining has to guard
    // against duplicates.
    bomb->ObjectInstantiated(NetworkHashtable{});
    EXPECT_TRUE(bomb->isUsed());
    ASSERT_EQ(mode->objectives.size(), 1u);
    EXPECT_TRUE(Holds(*mode, bomb));

    bomb->SetIsDetected(false);
    EXPECT_EQ(detections, 0);
    bomb->SetIsDetected(true);
    // The event is raised for each true that is set, not for each change: false gives 0, then true
    // twice gives 2.
    bomb->SetIsDetected(true);
    EXPECT_EQ(detections, 2);

    // Disposal clears the flag without raising the event, so the count stays at 2, and it also
    // takes the bomb off the mode's list.
    bomb->DisposeObject();
    EXPECT_FALSE(bomb->isDetected());
    EXPECT_EQ(detections, 2);
    EXPECT_TRUE(mode->objectives.empty());

    // The constant answers of a scene-placed pooled objective.
    EXPECT_EQ(bomb->entity(), bomb);
    EXPECT_FALSE(bomb->setObjectInactiveAfterRoundEnds());
    EXPECT_TRUE(bomb->reuseEvenWhenActive());
}

TEST_F(ObjectiveEntityTest, ObjectivesVanishWhenANewRoundsSelectionStarts) {
    MakeMode();
    auto* bomb = MakeObjective<Bomb>("bomb");
    auto* area = MakeObjective<AreaToCapture>("area");
    // Nothing is passed about the objectives: they listen to this event themselves and switch
    // their objects off.
    WaitingForPlayersToBeReadyInMatch{}.Invoke(NetworkHashtable{});
    EXPECT_FALSE(bomb->gameObject().activeSelf());
    EXPECT_FALSE(area->gameObject().activeSelf());

    // A destroyed objective no longer listens.
    engine::DestroyImmediate(&bomb->gameObject());
    // Switched on again so that the second event has something visible to do; it also has to get
    // past the destroyed bomb's former registration.
    area->gameObject().SetActive(true);
    WaitingForPlayersToBeReadyInMatch{}.Invoke(NetworkHashtable{});
    EXPECT_FALSE(area->gameObject().activeSelf());
}

// The return value tells whether a marker is there, and the pointer whether it has the type asked
// for. No maintainer or an empty one gives false; a plain marker gives true with a null pointer;
// an area marker gives true with the pointer set.
TEST_F(ObjectiveEntityTest, TryGetMarkerTellsMissingMaintainerMissingMarkerAndOtherType) {
    auto* bare = MakeObjective("bare");
    AreaToCaptureMarker* marker = nullptr;
    EXPECT_FALSE(bare->TryGetMarker(marker));

    auto* held = MakeObjective("held", true);
    ASSERT_NE(held->markerMaintainer.get(), nullptr);  // taken from its own object
    EXPECT_FALSE(held->TryGetMarker(marker));

    held->markerMaintainer->SetMarker(MakeMarker(false));
    EXPECT_TRUE(held->TryGetMarker(marker));
    // True together with null is a valid answer, so a caller has to check the pointer as well
    // before using it.
    EXPECT_EQ(marker, nullptr);

    MarkerBase* areaMarker = MakeMarker(true);
    held->markerMaintainer->SetMarker(areaMarker);
    EXPECT_TRUE(held->TryGetMarker(marker));
    EXPECT_EQ(marker, areaMarker->GetComponent<AreaToCaptureMarker>());
}

TEST_F(ObjectiveEntityTest, AreaPassesItsWeightToItsAreaMarkerAndAsksForTheAreasAuthority) {
    auto* area = MakeObjective<AreaToCapture>("area", true);
    area->SetCurrentWeight(0.25f);  // no marker yet: only stored
    EXPECT_FLOAT_EQ(area->currentWeight(), 0.25f);
    // The downcast holds because MakeMarker(true) returns the marker it has just created as an
    // AreaToCaptureMarker.
    auto* marker = static_cast<AreaToCaptureMarker*>(MakeMarker(true));
    area->markerMaintainer->SetMarker(marker);
    area->SetCurrentWeight(0.5f);
    EXPECT_FLOAT_EQ(marker->status(), 0.5f);
    area->SetCurrentWeight(1.0f);
    EXPECT_FLOAT_EQ(marker->status(), 1.0f);

    // The server's synchronised "currentWeight" takes the same way; a value of another type
    // reaches neither the weight nor the marker.
    auto property = replication::FindSyncProperty(*area, "currentWeight");
    ASSERT_TRUE(property.has_value());
    // std::any keeps the exact type, so the f suffix matters: 0.75 would arrive as a double. The
    // string that follows is refused with false, and both weight and marker keep 0.75.
    EXPECT_TRUE(replication::Set(*property, *area, std::any(0.75f)));
    EXPECT_FALSE(replication::Set(*property, *area, std::any(std::string("full"))));
    EXPECT_FLOAT_EQ(area->currentWeight(), 0.75f);
    EXPECT_FLOAT_EQ(marker->status(), 0.75f);

    EXPECT_EQ(MakeObjective<Bomb>("bomb")->GetTypesToAttach(),
              (std::vector<std::string>{"OfflineObjectivePlaceable", "OfflineMarkerComponent"}));
    // The area's list is the bomb's two names plus one of its own at the end; comparing vectors
    // makes the order part of the check.
    EXPECT_EQ(area->GetTypesToAttach(),
              (std::vector<std::string>{"OfflineObjectivePlaceable", "OfflineMarkerComponent", "OfflineAreaToCapture"}));
}

TEST_F(ObjectiveEntityTest, DefuserRespawnedStaysOutOfTheObjectivesAndRegistersWithTheBombMode) {
    auto* mode = MakeMode<BombDefuseGamemode>();
    auto* particles = engine::GameObject::Create("particles");
    auto* go = engine::GameObject::Create("defuser");
    go->SetActive(false);
    auto* defuser = go->AddComponent<DefuserObject>();
    // Set before the object is enabled, because enabling is what switches the particles off.
    defuser->particleGO = particles;
    go->SetActive(true);
    EXPECT_FALSE(particles->activeSelf());
    EXPECT_EQ(mode->empBombDefuser.get(), defuser);
    EXPECT_EQ(defuser->bombDefuseGamemode(), mode);

    defuser->ObjectInstantiated(NetworkHashtable{});
    defuser->DisposeObject();
    // Instantiated, disposed and instantiated again, as a reused object would be: neither spawn
    // may put the defuser among the objectives, unlike a bomb.
    defuser->ObjectInstantiated(NetworkHashtable{});
    EXPECT_TRUE(mode->objectives.empty());
    EXPECT_TRUE(defuser->CanDisplayGrabPopup());

    // Re-enabled: the particles go off again.
    particles->SetActive(true);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(particles->activeSelf());
}

TEST_F(ObjectiveEntityTest, GrabbingTakesTheDefuserAwayUnlessItIsPlanted) {
    auto* mode = MakeMode<BombDefuseGamemode>();
    auto* defuser = MakeObjective<DefuserObject>("defuser");
    mode->isDefuserPlanted = true;
    log.Clear();
    // While the mode says the defuser is planted, Remove refuses: the object stays active and one
    // error is logged. The refused case runs first because the successful one switches the object
    // off.
    defuser->Remove();
    EXPECT_TRUE(defuser->gameObject().activeSelf());
    EXPECT_EQ(log.CountMessage(DefuserObject::kPlantedGrabError), 1);

    mode->isDefuserPlanted = false;
    defuser->Remove();
    EXPECT_FALSE(defuser->gameObject().activeSelf());
}

TEST_F(ObjectiveEntityTest, DefuserOutsideTheBombModeHasNoModeAndIsRemovedWhenGrabbed) {
    MakeMode();
    auto* defuser = MakeObjective<DefuserObject>("defuser");
    // In another mode the defuser has no bomb mode to ask about planting, so Remove below has
    // nothing to hold it back.
    EXPECT_EQ(defuser->bombDefuseGamemode(), nullptr);
    int explosions = 0;
    defuser->empBombExplodeEvent.AddListener(engine::Delegate<>([&] { ++explosions; }));
    defuser->Explode();
    EXPECT_EQ(explosions, 1);
    defuser->Remove();
    EXPECT_FALSE(defuser->gameObject().activeSelf());
}

TEST_F(ObjectiveEntityTest, DefuserGivesItsAuthoredGadgetItemAndABadAddressGivesNoneWithOneError) {
    struct Case {
        const char* address;
        bool loaded;
        int errors;
    };
    for (const Case& c : {Case{"items/EMPDefuser", true, 0}, Case{"items/NoSuchGadget", false, 1}}) {
        // A new defuser for each case, because the outcome of the first lookup is remembered on
        // the object.
        auto* defuser = engine::GameObject::Create("defuser")->AddComponent<DefuserObject>();
        defuser->weaponGadgetID.asset = c.address;
        log.Clear();
        EXPECT_EQ(defuser->WepGadgetId() != nullptr, c.loaded) << c.address;
        defuser->WepGadgetId();  // asked again: loaded (or refused) once
        // For the bad address the first operand already ends this test. The getter has then run
        // twice and must still have logged a single error.
        if (c.loaded && defuser->WepGadgetId()) {
            EXPECT_EQ(defuser->WepGadgetId()->name, "EMPDefuser");
        }
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors) << c.address;
    }
}

// Its grab handle takes the defuser up through the remote call "Remove" on its view: the call
// is listed there, and run (here or from the server) it takes the defuser away.
TEST_F(ObjectiveEntityTest, TheDefusersViewCarriesItsRemoveCallWhichTakesItAway) {
    MakeMode<BombDefuseGamemode>();
    auto* go = engine::GameObject::Create("defuser");
    go->SetActive(false);
    // View and defuser are both in place before the object is enabled, and the defuser's call is
    // then found on the view without being attached by hand.
    auto* view = go->AddComponent<NetworkView>();
    auto* defuser = go->AddComponent<DefuserObject>();
    go->SetActive(true);
    int listed = 0;
    // An entry counts only if it is resolved and points at this very defuser; the expected 1 also
    // rules out a double listing.
    for (const auto& e : view->rpcs.entries)
        if (e && e->resolved() && e->methodName == "Remove" && e->component.get() == defuser) ++listed;
    EXPECT_EQ(listed, 1);
    RPCEvent call;
    call.methodName = "Remove";
    view->OnRPC(call, true);
    EXPECT_FALSE(go->activeSelf());
}

// The objective hears its own view: the view's instantiation puts it in the mode's objectives
// and its disposal takes it out (the shipped objective templates list no disposable parts).
TEST_F(ObjectiveEntityTest, AnObjectiveJoinsTheObjectivesWhenItsViewIsInstantiatedAndLeavesThemWhenItIsDisposed) {
    GameMode* mode = MakeMode();
    auto* go = engine::GameObject::Create("bomb");
    go->SetActive(false);
    // Here the objective is added before the view, so their link must not depend on the view being
    // there first.
    auto* bomb = go->AddComponent<Bomb>();
    auto* view = go->AddComponent<NetworkView>();
    go->SetActive(true);
    // The bomb has entered itself in the view's list on activation; nothing in the test adds it.
    ASSERT_EQ(view->toDisposeableObjects.size(), 1u);
    view->SetPlayerValues(nullptr, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    EXPECT_TRUE(Holds(*mode, bomb));
    view->ForceDisableObject();
    EXPECT_TRUE(mode->objectives.empty());
    // Destroys the component only, so the view lives on and can be asked. Destruction is deferred,
    // hence the frame that follows.
    engine::Destroy(bomb);
    Frames(1);
    EXPECT_TRUE(view->toDisposeableObjects.empty()) << "a destroyed objective leaves its view's list";
}

// Of two defusers (the pool's and the one put into play), the one enabled last is the mode's.
TEST_F(ObjectiveEntityTest, TheDefuserPutIntoPlayIsTheModesDefuserNotTheLastOneMade) {
    auto* mode = MakeMode<BombDefuseGamemode>();
    auto* dropped = MakeObjective<DefuserObject>("dropped defuser");
    dropped->gameObject().SetActive(false);
    auto* pooled = MakeObjective<DefuserObject>("pooled defuser");
    pooled->gameObject().SetActive(false);
    // Disabling does not give up the registration: both defusers are off here, and the mode still
    // points at the one enabled last.
    EXPECT_EQ(mode->empBombDefuser.get(), pooled);
    dropped->gameObject().SetActive(true);
    EXPECT_EQ(mode->empBombDefuser.get(), dropped);
}

// The server's "OnDetection" reaches the objective through its marker maintainer: the objective
// becomes detected and says so once per detection; an objective without a maintainer stays as it was.
TEST_F(ObjectiveEntityTest, TheMaintainersDetectionMakesTheObjectiveDetectedAndRaisesItsEvent) {
    MakeMode();
    auto* bomb = MakeObjective<Bomb>("bomb", true);
    auto* maintainer = bomb->GetComponent<MarkerMaintainer>();
    ASSERT_NE(maintainer, nullptr);
    // The maintainer holds no marker in this test, so showing one is switched off and only the
    // notice to the objective is left to check.
    maintainer->showOnDetection = false;
    int detections = 0;
    bomb->onObjectiveDetected.AddListener(engine::Delegate<>([&] { ++detections; }));
    EXPECT_FALSE(bomb->isDetected());
    maintainer->OnDetection();
    EXPECT_TRUE(bomb->isDetected());
    EXPECT_EQ(detections, 1);

    auto* bare = MakeObjective<Bomb>("bare bomb");
    EXPECT_EQ(bare->markerMaintainer.get(), nullptr);
    // A second detection raises the event again although the bomb is already detected, which
    // brings the count to 2. The bare bomb hears nothing, as it has no maintainer.
    maintainer->OnDetection();
    EXPECT_FALSE(bare->isDetected());
    EXPECT_EQ(detections, 2);

    // A destroyed objective no longer hears its maintainer.
    engine::Destroy(bomb);
    Frames(1);
    maintainer->OnDetection();
    EXPECT_EQ(detections, 2);
}

// The dropped defuser, put into play by the server before its drop answer, is known once dropped.
TEST_F(ObjectiveEntityTest, TheDefuserDroppedIsDetectedWhenTheDropIsAnnounced) {
    auto* mode = MakeMode<BombDefuseGamemode>();
    auto* dropped = MakeObjective<DefuserObject>("dropped defuser");
    ASSERT_EQ(mode->empBombDefuser.get(), dropped);
    int detections = 0;
    dropped->onObjectiveDetected.AddListener(engine::Delegate<>([&] { ++detections; }));
    EXPECT_FALSE(dropped->isDetected());
    // The call names no defuser, so the mode applies it to the registered one; the assertion above
    // makes sure that this is `dropped`.
    mode->OnDefuserHasBeenDropped();
    EXPECT_TRUE(dropped->isDetected());
    EXPECT_EQ(detections, 1);
}
