// A fortification zone on two clients through the relaying game server: this client's build
// gadget commits a build at the barricade's placed event and the other client receives the
// remote call; the other client's blast report ("constructed" false) unbuilds the zone here with
// its debris, once, and a repeated report throws nothing more.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/animation_events.hpp"
#include "core/entity.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/gadget_types.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/support/relay_fixture.hpp"
#include "support/recording_debris.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "player/player_types.hpp"

using namespace quelmark;

namespace {

// The bursts of a zone's debris part (it asks for them with its own transform).
inline int TriggerBursts(const testing_support::RecordingDebris& debris, const quelmark::TriggerDebrisComponent& part) {
    return static_cast<int>(debris.BurstsOf(part.transform()));
}

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

class FortificationRelay : public testing_support::RelayMatchTest {
protected:
    void SetUp() override {
        RelayMatchTest::SetUp();
        player::RegisterPlayerTypes();
        gadgets::RegisterGadgetTypes();
        debris = engine::GameObject::Create("Debris")->AddComponent<testing_support::RecordingDebris>();
    }
    testing_support::RecordingDebris* debris = nullptr;
    // The map's zone as this client spawned it: a window barricade with its relay and surface.
    gadgets::FortificationZone* Zone() {
        auto* go = engine::GameObject::Create("zone");
        go->SetActive(false);
        go->AddComponent<Entity>();
        auto* view = go->AddComponent<NetworkView>();
        go->AddComponent<engine::BoxCollider>();
        auto* barricade = engine::GameObject::Create("barricade");
        barricade->transform().SetParent(&go->transform(), false);
        barricade->AddComponent<FortificationAnimEventListeners>();
        auto* surface = engine::GameObject::Create("surface");
        surface->transform().SetParent(&go->transform(), false);
        auto* zone = go->AddComponent<gadgets::FortificationZone>();
        zone->fortificationObject = barricade;
        zone->destructionObject = surface;
        zone->triggerDebris = go->AddComponent<TriggerDebrisComponent>();
        go->SetActive(true);
        auto data = std::make_shared<NetworkHashtable>();
        data->Add("constructed", false);
        view->SetPlayerValues(net->currentMatch()->players[0], Guid::NewGuid(), data, nullptr);
        view->EnableView();
        net->PutInNetworkedList(view);
        return zone;
    }

};

TEST_F(FortificationRelay, ABuildReachesTheOtherClientAndItsBlastReportUnbuildsTheZoneHereOnce) {
    gadgets::FortificationZone* zone = Zone();
    ASSERT_TRUE(zone->view);
    EXPECT_TRUE(net->fortificationObjects().Find(zone->view->objectID, false)) << "filed among the fortifications";
    auto* item = engine::GameObject::Create("build");
    auto* build = item->AddComponent<gadgets::FortificationUseable>();
    engine::RaycastHit hit;
    hit.collider = zone->GetComponent<engine::Collider>();
    build->InteractFortification(hit);
    zone->fortificationObject->GetComponent<FortificationAnimEventListeners>()->FortificationPlaced();
    EXPECT_TRUE(zone->constructed) << "this client at once";
    ASSERT_TRUE(RelayUntil([&] {
        for (const auto& r : relay.PeerReceived(RS::RPC)) {
            RPCEvent e;
            MessageReader reader = r.reader();
            e.Deserialize(reader);
            if (e.methodName == "UpdateFortificationManually") return true;
        }
        return false;
    }));
    RPCEvent sent;
    for (const auto& r : relay.PeerReceived(RS::RPC)) {
        MessageReader reader = r.reader();
        RPCEvent e;
        e.Deserialize(reader);
        if (e.methodName == "UpdateFortificationManually") sent = e;
    }
    EXPECT_EQ(sent.gameobjectID, zone->view->objectID);
    ASSERT_EQ(sent.itemValues.size(), 1u);
    bool state = false;
    EXPECT_TRUE(sent.itemValues[0]->TryGetValue(state));
    EXPECT_TRUE(state) << "the other client is told the zone is built";

    // The other client's blast brought the barricade down: its "constructed" false arrives.
    auto report = [&] {
        MessageWriter w;
        WriteSyncValue(w, "p2", zone->view->objectID, "constructed", NetworkedValue(false));
        return relay.PeerSends(RQ::SendSnycValue, w);
    };
    ASSERT_TRUE(report());
    ASSERT_TRUE(RelayUntil([&] { return !zone->constructed; }));
    EXPECT_FALSE(zone->destructionObject->activeSelf());
    EXPECT_EQ(TriggerBursts(*debris, *zone->triggerDebris), 1);
    ASSERT_TRUE(report());
    RelayUntil([] { return false; }, 20);
    EXPECT_EQ(TriggerBursts(*debris, *zone->triggerDebris), 1) << "a barricade breaks once";
}

}  // namespace
