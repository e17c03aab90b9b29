// Two clients through the relaying game server: the manager's client on a real connection,
// and the peer, the raw second connection on the server's side of the relay.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/support/game_server_fixture.hpp"
#include "net/support/relay_fixture.hpp"
#include "net/support/relay_game_server.hpp"
#include "net/support/replication_world.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"

using namespace quelmark;
using replication_world::CounterPartner;
using testing_support::RelayGameServer;

namespace {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

// A remote method and a synchronised value with a hook.
class Beacon : public engine::Component {
public:
    std::vector<std::string> journal;
    float charge = 0;
    void Flash(int32_t n) { journal.push_back("Flash " + std::to_string(n)); }
    void OnChargeChanged(float oldValue, float newValue) {
        // Values are scaled to hundredths and cut to int so that the journal holds exact text: a
        // change from 0 to 0.25 is recorded as "charge 0->25".
        journal.push_back("charge " + std::to_string(int(oldValue * 100)) + "->" + std::to_string(int(newValue * 100)));
    }
};

// The strings registered here are the ones Object and the tests look up, so a rename has to be
// made in both places. SyncValue repeats the hook's name, which ties OnChargeChanged to the field.
QM_REFLECT(RelayTestBeacon) {
    Replicated<Beacon>(engine::reflect::Type<Beacon>("RelayTestBeacon"))
        .RemoteMethod("Flash", &Beacon::Flash)
        .Hook("OnChargeChanged", &Beacon::OnChargeChanged)
        .SyncValue("charge", &Beacon::charge, "OnChargeChanged");
}

class RelayTest : public testing_support::RelayMatchTest {
protected:
    // An object with a view, a stream partner and a beacon, filed as `owner`'s (mine for "me").
    NetworkView* Object(const std::string& owner, Guid id = Guid::NewGuid()) {
        auto* go = engine::GameObject::Create(owner + "'s beacon");
        go->AddComponent<Entity>();
        auto* view = go->AddComponent<NetworkView>();
        auto* partner = go->AddComponent<CounterPartner>();
        auto* beacon = go->AddComponent<Beacon>();
        view->toSynchronizeViews.push_back(partner);
        // Both lists are filled from names registered for Beacon and bound to this one component;
        // the ValidateAll calls below come after the filling so that they cover the new entries.
        view->rpcs.entries.push_back(DRPC::For(*beacon, "Flash"));
        view->syncValueInfos.entries.push_back(SyncValueAttribute::For(view, *beacon, "charge"));
        view->rpcs.ValidateAll(*view);
        view->syncValueInfos.ValidateAll(*view);
        MatchPlayerPtr player;
        // The owner stays null when no player of the current match has this ID, and the view is
        // then set up without one, so pass an ID that is in the match.
        for (auto& p : net->currentMatch()->players)
            if (p->playerID == owner) player = p;
        // This gives the view its owner and its Guid. The default argument makes a new Guid for
        // each call, so two objects in one test can be told apart by objectID.
        view->SetPlayerValues(player, id, std::make_shared<NetworkHashtable>(), nullptr);
        view->EnableView();
        net->PutInNetworkedList(view);
        return view;
    }
    // The component pointer is dereferenced unchecked, so this helper and the next one are only
    // for views made by Object, which adds both components.
    static Beacon& BeaconOf(NetworkView* v) { return *v->GetComponent<Beacon>(); }
    static CounterPartner& PartnerOf(NetworkView* v) { return *v->GetComponent<CounterPartner>(); }

};

struct PeerStream {
    Guid id;
    std::string sender;
    int32_t value;
};

// Reads in wire order: the Guid as raw bytes, then the sender, then the partner's number. The
// peer's own streams are written by hand in the same order further down.
PeerStream ReadStream(const RelayGameServer::Relayed& r) {
    MessageReader reader = r.reader();
    PeerStream s;
    s.id = Guid::ReadBytes(reader);
    reader.ReadString(s.sender);
    s.value = reader.ReadInt32();
    return s;
}

TEST_F(RelayTest, StreamsGoBothWaysAndOnlyTheOwnerStreams) {
    NetworkView* mine = Object("me");
    NetworkView* copy = Object("p2");
    // Set before the first RelayUntil, so that the loop below can expect 7 in each stream.
    PartnerOf(mine).value = 7;
    // Waiting for three streams with an ASSERT keeps the loop below from passing on an empty list.
    ASSERT_TRUE(RelayUntil([&] { return relay.PeerReceived(RS::SyncCustomValues).size() >= 3; }));
    for (const auto& r : relay.PeerReceived(RS::SyncCustomValues)) {
        PeerStream s = ReadStream(r);
        // Both views are enabled and have a stream partner, so a client that also streamed the
        // copy would show up here with the copy's Guid.
        EXPECT_EQ(s.id, mine->objectID) << "only the local client's view streams";
        EXPECT_EQ(s.sender, "me");
        EXPECT_EQ(s.value, 7);
    }

    // The peer streams its object: the client's copy reads it.
    MessageWriter w;
    copy->objectID.WriteBytes(w);
    w.Write(std::string("p2"));
    w.Write(int32_t{99});
    ASSERT_TRUE(relay.PeerSends(RQ::SyncCustomValues, w));
    // The wait is on the count of reads, not on the value, so a stream that arrived with a wrong
    // number would fail the next check instead of timing out here.
    ASSERT_TRUE(RelayUntil([&] { return PartnerOf(copy).reads > 0; }));
    EXPECT_EQ(PartnerOf(copy).value, 99);
    EXPECT_EQ(PartnerOf(mine).value, 7) << "a stream reaches only the view of its Guid";

    // A stream for an object the client does not know is dropped without harm.
    MessageWriter unknown;
    Guid::NewGuid().WriteBytes(unknown);
    unknown.Write(std::string("p2"));
    unknown.Write(int32_t{5});
    ASSERT_TRUE(relay.PeerSends(RQ::SyncCustomValues, unknown));
    // The condition is never met, so the call runs until its second argument ends it, and its
    // result is deliberately not asserted. The count of reads must then still be 1, from the 99
    // sent earlier.
    RelayUntil([] { return false; }, 20);
    EXPECT_EQ(PartnerOf(copy).reads, 1);
}

TEST_F(RelayTest, RemoteCallsRunLocallyFirstAndReachTheOtherSide) {
    NetworkView* mine = Object("me");
    NetworkView* copy = Object("p2");
    EXPECT_TRUE(mine->RPC("Flash", RPCTypes::ToAll, {int32_t{3}}));
    // Checked before any RelayUntil, so this run cannot be one that came back through the server.
    EXPECT_EQ(BeaconOf(mine).journal, std::vector<std::string>{"Flash 3"}) << "ToAll runs locally at once";
    ASSERT_TRUE(RelayUntil([&] { return !relay.PeerReceived(RS::RPC).empty(); }));
    RPCEvent sent;
    const auto calls = relay.PeerReceived(RS::RPC);
    MessageReader reader = calls[0].reader();
    sent.Deserialize(reader);
    EXPECT_EQ(sent.methodName, "Flash");
    EXPECT_EQ(sent.gameobjectID, mine->objectID);
    EXPECT_EQ(sent.playerID, "me");
    ASSERT_EQ(sent.itemValues.size(), 1u);

    // The peer calls its object's method, once rightly and once with a wrongly typed argument.
    auto call = [&](std::any arg) {
        RPCEvent e;
        e.playerID = "p2";
        e.gameobjectID = copy->objectID;
        e.methodName = "Flash";
        // The type held in the std::any decides what is put in the record. An int32_t and a
        // std::string can both be sent, so the mismatch with Flash(int32_t) is only found on the
        // receiving side.
        e.InjectParameter(arg);
        MessageWriter w;
        e.Serialize(w);
        return relay.PeerSends(RQ::RPC, w);
    };
    ASSERT_TRUE(call(int32_t{5}));
    ASSERT_TRUE(RelayUntil([&] { return !BeaconOf(copy).journal.empty(); }));
    EXPECT_EQ(BeaconOf(copy).journal, std::vector<std::string>{"Flash 5"});
    ASSERT_TRUE(call(std::string("five")));
    // A refused call leaves no trace in the journal, so the logged message is the sign that it has
    // arrived and been handled.
    ASSERT_TRUE(RelayUntil([&] { return log.ContainsSubstring("Parameters parsed to the rpc Flash aren't valid!"); }));
    EXPECT_EQ(BeaconOf(copy).journal, std::vector<std::string>{"Flash 5"}) << "a wrongly typed call never runs";
    // A single entry also shows that the ToAll call, once relayed, was not run here a second time.
    EXPECT_EQ(BeaconOf(mine).journal, std::vector<std::string>{"Flash 3"});
}

TEST_F(RelayTest, SynchronisedValuesGoBothWaysAndRefusedOnesStayLocal) {
    NetworkView* mine = Object("me");
    NetworkView* copy = Object("p2");
    EXPECT_TRUE(mine->SyncValue("charge", 0.5f));
    // The owner's change is applied locally at once, before the relay has run.
    EXPECT_FLOAT_EQ(BeaconOf(mine).charge, 0.5f);
    ASSERT_TRUE(RelayUntil([&] { return !relay.PeerReceived(RS::ReceivedSyncValue).empty(); }));
    const auto values = relay.PeerReceived(RS::ReceivedSyncValue);
    MessageReader reader = values[0].reader();
    // Header and body share one reader, so the header has to be read first to leave the reader at
    // the start of the body.
    SyncValueHeader header = ReadSyncValueHeader(reader);
    EXPECT_EQ(header.objectID, mine->objectID);
    SyncValueBody body = ReadSyncValueBody(reader);
    EXPECT_EQ(body.propertyName, "charge");

    // Not the owner of the copy: refused, nothing sent, the local value unchanged.
    size_t sentBefore = gs.Requests(RQ::SendSnycValue).size();
    EXPECT_FALSE(copy->SyncValue("charge", 0.9f));
    EXPECT_FLOAT_EQ(BeaconOf(copy).charge, 0.0f);

    // The owner (the peer) changes it: the copy takes it and runs the hook.
    MessageWriter w;
    WriteSyncValue(w, "p2", copy->objectID, "charge", NetworkedValue(0.25f));
    ASSERT_TRUE(relay.PeerSends(RQ::SendSnycValue, w));
    // The copy's charge is still 0 after the refused change, so any other value means that the
    // peer's message was applied.
    ASSERT_TRUE(RelayUntil([&] { return BeaconOf(copy).charge != 0.0f; }));
    EXPECT_FLOAT_EQ(BeaconOf(copy).charge, 0.25f);
    EXPECT_EQ(BeaconOf(copy).journal, std::vector<std::string>{"charge 0->25"});
    // Compared only after the relay has run again: neither the refused 0.9 nor the 0.25 taken from
    // the peer made the client send a value of its own.
    EXPECT_EQ(gs.Requests(RQ::SendSnycValue).size(), sentBefore);
}

}  // namespace
