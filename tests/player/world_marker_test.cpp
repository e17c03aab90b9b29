// World markers over operators and drones through the loopback: the spawn rules, the team and
// enemy looks with health, knock-out icons for teammates only, server-managed operators,
// selection of one's own operator, an enemy's detection, a bad detection call, and the ping
// record on the wire.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.hpp"
#include "core/services/marker_manager.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/rpc.hpp"
#include "player/controller_marker_maintainer.hpp"
#include "player/health_component.hpp"
#include "player/player_markers.hpp"
#include "player_world.hpp"

namespace {

using namespace player_world;

// Drives marker maintainers with spawns, hover requests, health events and delivered remote calls,
// then checks the marker that results. Spawned operators arrive with a maintainer, which the tests
// look up on the entity. Other objects are assembled by hand: owner and spawn data go on the
// network view, and the marker identity must be on the maintainer before a marker is requested. A
// marker held by a maintainer is read through it, while a free one is found in the manager's list.
// The ping test stands apart and checks a record's bytes.
IdentityPtr MarkerIdentity(const char* name) {
    return LoadAuthoredIdentity(engine::AssetReference{std::string("identities/markers/") + name}, "test", "marker");
}

class WorldMarkerTest : public PlayerWorldTest {
protected:
    // The base set-up runs first because the manager is added to the world it prepares. The
    // fixture keeps a plain pointer and does not delete the manager itself.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        display = engine::GameObject::Create("hud")->AddComponent<MarkerManager>();
    }
    static ControllerMarkerMaintainer* MaintainerOf(PlayerEntity* e) {
        return e ? e->GetComponent<ControllerMarkerMaintainer>() : nullptr;
    }
    // Null covers four cases: no entity, no maintainer, no marker at the moment, or a marker of
    // another type. Tests that expect a null marker therefore assert the entity or the maintainer
    // first, so that a failed spawn cannot pass as a hidden marker.
    static PlayerMarker* PlayerMarkerOf(PlayerEntity* e) {
        ControllerMarkerMaintainer* m = MaintainerOf(e);
        return m ? dynamic_cast<PlayerMarker*>(m->marker()) : nullptr;
    }
    // Asks for the state in the hierarchy, so an element that is itself switched on still counts
    // as hidden when the layout above it is off.
    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    // The bar is switched through its parent object, and only that parent's own flag is read,
    // whatever the layout above it does. The image must have a parent, since just the image itself
    // is checked for null.
    static bool BarShown(const engine::Image* bar) { return bar && bar->transform().parent()->gameObject().activeSelf(); }
    // Delivers a remote call from the server to the object.
    void DeliverRPC(const Guid& id, const std::string& method, std::vector<std::shared_ptr<NetworkedValue>> values = {}) {
        // The call is handed to the client as a finished record through its receive event, so no
        // bytes are serialized here. The object id picks the target, and an empty value list
        // stands for a call without arguments.
        auto call = std::make_shared<RPCEvent>();
        call->playerID = "p2";
        call->gameobjectID = id;
        call->methodName = method;
        call->itemValues = std::move(values);
        OfflineMessageReceivedEventsArgs args(static_cast<uint16_t>(RS::RPC), RecordPtr(call));
        client->InvokeMessageReceived(args);
    }

    MarkerManager* display = nullptr;
};

TEST_F(WorldMarkerTest, ATeammatesOperatorShowsTheTeamLookWithNameHealthAndKnockOut) {
    // The second player defends by default, so the side is changed before the spawn to make the
    // operator a teammate of the attacking local player.
    match->players[1]->SetSide(PlayerSide::Attacker);
    PlayerEntity* mate = SpawnRemoteReady();
    ASSERT_NE(mate, nullptr);
    PlayerMarker* marker = PlayerMarkerOf(mate);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(display->IsRegistered(marker));
    EXPECT_TRUE(marker->teammateLook());
    EXPECT_EQ(marker->playerNameText->text, "Second");
    EXPECT_TRUE(Shown(marker->markerParentDefault.get()));
    EXPECT_FALSE(Shown(marker->markerParentForInSight.get()));
    EXPECT_EQ(marker->healthSliderDefault->color, marker->teamColor);
    EXPECT_FLOAT_EQ(marker->healthSliderDefault->fillAmount(), 1.0f);
    EXPECT_EQ(marker->position(), MaintainerOf(mate)->markerTransform->position());

    HealthComponent* health = mate->GetHealthComponent();
    ASSERT_NE(health, nullptr);
    // The fill is the third number over the second: 40 / 100 gives 0.4. Both layouts must take it,
    // including the one hidden at this moment, so that a later switch shows no stale value.
    health->onForeignObjectReceivedDamage->Invoke("p2", std::make_shared<Stats>(0, 100, 40));
    EXPECT_FLOAT_EQ(marker->healthSliderDefault->fillAmount(), 0.4f);
    EXPECT_FLOAT_EQ(marker->healthSliderInSight->fillAmount(), 0.4f);
    // A record with a maximum of 0 fills 0, not a value that is not a number.
    health->onForeignObjectReceivedDamage->Invoke("p2", std::make_shared<Stats>(0, 0, 0));
    EXPECT_EQ(marker->healthSliderDefault->fillAmount(), 0.0f);

    // The icon and the bar trade places: a knock-out shows one and hides the other, and a revival
    // reverses both.
    health->onKnockedOut.Invoke();
    EXPECT_TRUE(Shown(marker->knockOutDefault.get()));
    EXPECT_FALSE(BarShown(marker->healthSliderDefault.get()));
    health->onRevived.Invoke();
    EXPECT_FALSE(Shown(marker->knockOutDefault.get()));
    EXPECT_TRUE(BarShown(marker->healthSliderDefault.get()));

    // Hovering switches to the in-sight layout; a teammate keeps the marker after looking away.
    display->HoverRequest(MaintainerOf(mate), nullptr);
    EXPECT_TRUE(Shown(marker->markerParentForInSight.get()));
    display->HoverRequest(nullptr, nullptr);
    EXPECT_TRUE(Shown(marker->markerParentDefault.get()));
    // Comparing the pointer shows that the same marker survived the hover, not that a new one took
    // its place.
    EXPECT_EQ(PlayerMarkerOf(mate), marker);
}

TEST_F(WorldMarkerTest, AnEnemysOperatorHasNoMarkerUntilHoveredThenOnlyTheEnemyBar) {
    PlayerEntity* enemy = SpawnRemoteReady();  // p2 defends, the local player attacks
    ASSERT_NE(enemy, nullptr);
    ControllerMarkerMaintainer* maintainer = MaintainerOf(enemy);
    ASSERT_NE(maintainer, nullptr);
    EXPECT_EQ(maintainer->marker(), nullptr);

    // The hover is what creates an enemy's marker, so it has to be fetched after this request.
    display->HoverRequest(maintainer, nullptr);
    PlayerMarker* marker = PlayerMarkerOf(enemy);
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->teammateLook());
    EXPECT_EQ(marker->healthSliderInSight->color, marker->enemyColor);
    EXPECT_FALSE(Shown(marker->playerAvatarImage.get()));
    EXPECT_FALSE(Shown(marker->playerNameText.get()));
    // Knock-out events never reach an enemy's marker.
    enemy->GetHealthComponent()->onKnockedOut.Invoke();
    EXPECT_FALSE(Shown(marker->knockOutInSight.get()));
    EXPECT_TRUE(BarShown(marker->healthSliderInSight.get()));

    display->HoverRequest(nullptr, nullptr);
    EXPECT_EQ(maintainer->marker(), nullptr);  // enemies lose it when looked away from
}

TEST_F(WorldMarkerTest, AnEnemysDetectionShowsAFreeSpottingMarkerAndABadCallIsRefused) {
    PlayerEntity* enemy = SpawnRemoteReady();
    ASSERT_NE(enemy, nullptr);
    ControllerMarkerMaintainer* maintainer = MaintainerOf(enemy);
    const Guid id = enemy->GetComponent<NetworkView>()->objectID;

    DeliverRPC(id, "OnDetection");
    EXPECT_EQ(maintainer->marker(), nullptr);
    EXPECT_FALSE(maintainer->isDetected);
    // Detection leaves the enemy's own maintainer without a marker and its flag unset. The one
    // marker in the list has no maintainer and stands where the operator's marker point is.
    ASSERT_EQ(display->markers().size(), 1u);
    MarkerBase* spotted = display->markers()[0].get();
    EXPECT_EQ(spotted->maintainer(), nullptr);
    EXPECT_EQ(spotted->position(), maintainer->markerTransform->position());

    log.Clear();
    // The same method with one integer is refused, since the accepted form above carries no
    // arguments. The count of 1 below is still the marker from that first call.
    DeliverRPC(id, "OnDetection", {std::make_shared<NetworkedValue>(int32_t{3})});
    EXPECT_EQ(log.CountSubstring("Parameters parsed to the rpc OnDetection aren't valid!"), 1);
    EXPECT_EQ(display->markers().size(), 1u);
}

TEST_F(WorldMarkerTest, OnesOwnOperatorShowsItsMarkerOnlyWhileLookingThroughAnother) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    ControllerMarkerMaintainer* maintainer = MaintainerOf(own);
    ASSERT_NE(maintainer, nullptr);
    IController* controller = maintainer->controller.get();
    ASSERT_NE(controller, nullptr);
    // Deselecting the controller stands for looking through another one, which brings up the
    // marker on one's own operator. Selecting it again removes the marker.
    controller->controllerUnselectedEvent().Invoke();
    PlayerMarker* marker = PlayerMarkerOf(own);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->teammateLook());
    EXPECT_FALSE(maintainer->CanHoverOverPlayer(controller));  // not from itself
    controller->controllerSelectedEvent().Invoke();
    EXPECT_EQ(maintainer->marker(), nullptr);
}

TEST_F(WorldMarkerTest, AServerManagedOperatorIsAlwaysInTheEnemyLook) {
    // With the local side at None and no owner on the object, neither has a side, yet the result
    // must still be the enemy look.
    match->players[0]->SetSide(PlayerSide::None);
    NetworkView* view = MakeObject("server operator", false);
    view->SetPlayerValues(nullptr, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    auto* maintainer = view->gameObject().AddComponent<MarkerMaintainer>();
    maintainer->markerIdentity = MarkerIdentity("PlayerMarker");
    maintainer->InstantiateMarker();
    auto* marker = dynamic_cast<PlayerMarker*>(maintainer->marker());
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->teammateLook());
    EXPECT_EQ(marker->healthSliderDefault->color, marker->enemyColor);
}

TEST_F(WorldMarkerTest, DroneMarkerTakesTheDronesHealthAndItsOwnersLook) {
    struct Case {
        const char* name;
        PlayerSide ownerSide;
        bool team;
    };
    for (const Case& c : {Case{"teammate's drone", PlayerSide::Attacker, true}, Case{"enemy's drone", PlayerSide::Defender, false}}) {
        SCOPED_TRACE(c.name);
        match->players[1]->SetSide(c.ownerSide);
        NetworkView* view = MakeObject("drone", false);
        view->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        auto* health = view->gameObject().AddComponent<DroneHealthComponent>();
        // Health is set before the maintainer exists, so the marker has to read the current 20 /
        // 50 = 0.4 when it appears, without a damage event. The event further down then moves it
        // to 10 / 50 = 0.2.
        health->SetHealthStat(std::make_shared<Stats>(0, 50, 20));
        auto* maintainer = view->gameObject().AddComponent<MarkerMaintainer>();
        maintainer->markerIdentity = MarkerIdentity("DroneMarker");
        maintainer->InstantiateMarker();
        auto* marker = dynamic_cast<DroneMarker*>(maintainer->marker());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->teammateLook(), c.team);
        EXPECT_EQ(marker->healthSlider->color, c.team ? marker->teamColor : marker->enemyColor);
        EXPECT_FLOAT_EQ(marker->healthSlider->fillAmount(), 0.4f);
        health->onForeignObjectReceivedDamage->Invoke("p2", std::make_shared<Stats>(0, 50, 10));
        EXPECT_FLOAT_EQ(marker->healthSlider->fillAmount(), 0.2f);
        // Clearing the marker returns it to the pool without destroying it, so the pointer can
        // still be read. The fill must not stay at 0.2, or the next user of the marker would start
        // with it.
        maintainer->SetMarker(nullptr);
        EXPECT_FLOAT_EQ(marker->healthSlider->fillAmount(), 1.0f);  // back to full in the pool
        engine::DestroyImmediate(&view->gameObject());
    }
}

TEST_F(WorldMarkerTest, SpawnDataDetectionShowsTheMarkerByTheRules) {
    struct Case {
        const char* name;
        bool showOnEnable;
        bool showOnDetection;
        PlayerSide startSide;
        bool shown;
    };
    // The local player attacks. With showOnDetection off, the start side decides: Attacker matches
    // and shows, Defender does not. In the last row showOnEnable takes over, so the Defender start
    // side keeps the marker hidden and the detected flag stays false.
    const Case cases[] = {
        {"detected, shown on detection", false, true, PlayerSide::Defender, true},
        {"detected, not shown on detection, other start side", false, false, PlayerSide::Defender, false},
        {"detected, not shown on detection, own start side", false, false, PlayerSide::Attacker, true},
        {"shown on enable ignores the spawn data", true, true, PlayerSide::Defender, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkView* view = MakeObject("objective", false);
        // The object stays inactive while the maintainer is configured, so enabling it sees these
        // fields and not their defaults.
        view->gameObject().SetActive(false);
        auto* maintainer = view->gameObject().AddComponent<MarkerMaintainer>();
        maintainer->markerIdentity = MarkerIdentity("SpottedMarker");
        maintainer->showOnEnable = c.showOnEnable;
        maintainer->showOnDetection = c.showOnDetection;
        maintainer->showForSideOnStart = c.startSide;
        view->gameObject().SetActive(true);
        auto table = std::make_shared<NetworkHashtable>();
        table->Add("isDetected", true);
        view->SetPlayerValues(nullptr, Guid::NewGuid(), table, nullptr);
        // The view is enabled after the table is attached, so the detection entry is there to be
        // read.
        view->EnableView();
        EXPECT_EQ(maintainer->marker() != nullptr, c.shown);
        EXPECT_EQ(maintainer->isDetected, !c.showOnEnable);
        engine::DestroyImmediate(&view->gameObject());
    }
}

TEST_F(WorldMarkerTest, ThePingRecordTravelsAsTwoIntegersAroundTwoVectors) {
    PingRequest ping(PingType::CheckHere, {1.5f, -2, 3}, {0, 1, 0}, 24);
    MessageWriter w;
    ping.Serialize(w);
    // Big-endian: CheckHere (5); 1.5, -2, 3; 0, 1, 0; layer 24.
    const std::vector<uint8_t> golden{0, 0, 0, 5,                                          //
                                      0x3F, 0xC0, 0, 0, 0xC0, 0, 0, 0, 0x40, 0x40, 0, 0,  //
                                      0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0,           //
                                      0, 0, 0, 24};
    // Fixed bytes are compared before the round trip, because a writer and reader that swapped two
    // fields in the same way would still agree with each other. The record takes 4 + 12 + 12 + 4 =
    // 32 bytes, and 1.5 is 3F C0 00 00 as a 32-bit float.
    EXPECT_EQ(w.bytes(), golden);
    PingRequest back;
    MessageReader r(w.bytes().data(), w.bytes().size());
    back.Deserialize(r);
    EXPECT_EQ(back.pingType, PingType::CheckHere);
    EXPECT_EQ(back.position, (engine::Vector3{1.5f, -2, 3}));
    EXPECT_EQ(back.normal, (engine::Vector3{0, 1, 0}));
    EXPECT_EQ(back.physicsLayer, 24);
}

}  // namespace
