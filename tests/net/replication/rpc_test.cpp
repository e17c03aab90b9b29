/*
 * Exercises a view's list of remote methods: which calls run locally, what is sent, how a received
 * call is matched to its methods, and the call record's wire form. Charge and Marker sit on one
 * object and write to one journal, so its order is the order of the runs. Outgoing calls go
 * through RPC and are collected in net.sent, while incoming ones are passed to OnRPC directly.
 * SetUp lists Charge's methods only; a test that needs Marker's appends them and validates the
 * list again.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/services.hpp"
#include "net/support/replication_fakes.hpp"

using namespace quelmark;
using namespace replication_test;

namespace {

class Charge : public engine::Component {
public:
    // Points at the fixture's vector and does not own it. The methods use it unchecked, so SetUp
    // must set it before any call can run.
    std::vector<std::string>* journal = nullptr;
    std::string tag = "charge";

    void Remove() { journal->push_back(tag + ".Remove"); }
    void GadgetEffect(const std::string& playerID) { journal->push_back(tag + ".GadgetEffect " + playerID); }
    void ExplosionImpact(const Vector3Short& p, float radius) {
        journal->push_back(tag + ".ExplosionImpact " + std::to_string(int(p.x)) + " " + std::to_string(int(radius)));
    }
    // Writes to the journal before throwing, so a test can see that the method was entered.
    void Throws() {
        journal->push_back(tag + ".Throws");
        throw std::runtime_error("boom");
    }
    void Count(int32_t a, int32_t b) { journal->push_back(tag + ".Count " + std::to_string(a + b)); }
    // Registered with the engine's type registry, but not as a remote method.
    void Detonate() { journal->push_back(tag + ".Detonate"); }
};

// A second class with a method of the same name and another signature.
class Marker : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    void Count(int32_t a) { journal->push_back("marker.Count " + std::to_string(a)); }
    void Throws() { journal->push_back("marker.Throws"); }
};

// The `true` on ExplosionImpact marks it as a method that runs only when the call comes from the
// server. After .type() the chain is back at the engine's plain registration, so Detonate is known
// to the engine but is no remote method.
QM_REFLECT(RpcTestCharge) {
    Replicated<Charge>(engine::reflect::Type<Charge>("RpcTestCharge"))
        .RemoteMethod("Remove", &Charge::Remove)
        .RemoteMethod("GadgetEffect", &Charge::GadgetEffect)
        .RemoteMethod("ExplosionImpact", &Charge::ExplosionImpact, true)
        .RemoteMethod("Throws", &Charge::Throws)
        .RemoteMethod("Count", &Charge::Count)
        .type()
        .Method("Detonate", &Charge::Detonate);
}

// Both names also exist on Charge, which lets the tests put two entries of one name in a single
// list.
QM_REFLECT(RpcTestMarker) {
    Replicated<Marker>(engine::reflect::Type<Marker>("RpcTestMarker"))
        .RemoteMethod("Count", &Marker::Count)
        .RemoteMethod("Throws", &Marker::Throws);
}

class RpcTest : public ReplicationTest {
protected:
    void SetUp() override {
        // The base comes first: the code below uses the object and the view it provides.
        ReplicationTest::SetUp();
        charge = object->AddComponent<Charge>();
        charge->journal = &journal;
        marker = object->AddComponent<Marker>();
        marker->journal = &journal;
        // Charge's entries go in first, so a Marker entry appended by a test comes after the
        // Charge entry of the same name. That order decides the results of the walk tests.
        for (const char* name : {"Remove", "GadgetEffect", "ExplosionImpact", "Throws", "Count"})
            view->rpcs.entries.push_back(DRPC::For(*charge, name));
        view->rpcs.ValidateAll(*view);
    }
    // Only the name and parameters are filled in. The IDs can stay at their defaults because the
    // tests pass the view to OnRPC themselves.
    RPCEvent Received(const std::string& method, std::vector<std::any> params) {
        RPCEvent e;
        e.methodName = method;
        for (auto& p : params) e.InjectParameter(p);
        return e;
    }

    std::vector<std::string> journal;
    Charge* charge = nullptr;
    Marker* marker = nullptr;
};

}  // namespace

TEST_F(RpcTest, TargetSetDecidesTheLocalRunAndEveryCallIsSent) {
    struct Case {
        RPCTypes to;
        bool runsHere;
    };
    // The target set affects only the local run: ToAll and ToTeam include this client, the other
    // two do not. All four must still send exactly one record.
    for (Case c : {Case{RPCTypes::ToAll, true}, Case{RPCTypes::ToTeam, true}, Case{RPCTypes::ToMasterClient, false},
                   Case{RPCTypes::ToSpecifiedPlayer, false}}) {
        journal.clear();
        net.sent.clear();
        EXPECT_TRUE(view->rpcs.RPC(*view, "GadgetEffect", c.to, {std::string("p2")}, 42));
        EXPECT_EQ(journal.size(), c.runsHere ? 1u : 0u) << int(c.to);
        ASSERT_EQ(net.sent.size(), 1u);
        const auto& s = net.sent[0];
        EXPECT_EQ(s.tag, 20);
        EXPECT_TRUE(s.reliable);
        EXPECT_EQ(s.owner, 42);
        auto e = std::dynamic_pointer_cast<RPCEvent>(s.record);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->methodName, "GadgetEffect");
        // The player ID and the Guid are filled in from the view; the caller passed neither, and
        // "p2" is only the method's argument.
        EXPECT_EQ(e->playerID, "owner-1");
        EXPECT_EQ(e->gameobjectID, view->objectID);
        EXPECT_EQ(e->rpc, c.to);
        ASSERT_EQ(e->itemValues.size(), 1u);
    }
}

TEST_F(RpcTest, LocalRunPrecedesTheSend) {
    struct OrderNet : RecordingNetwork {
        std::vector<std::string>* journal = nullptr;
        // Notes the send in the same journal that Charge writes to, then forwards to the base, so
        // the two events can be compared in order.
        bool SendGameRecord(uint16_t t, RecordPtr r, bool rel, bool c, int32_t o) override {
            journal->push_back("sent");
            return RecordingNetwork::SendGameRecord(t, std::move(r), rel, c, o);
        }
    } order;
    order.journal = &journal;
    // The token is declared after `order` and is therefore destroyed first, so the registration
    // ends while the object it refers to still exists.
    engine::ServiceToken orderService = engine::RegisterService<IReplicationNetwork>(&order);
    EXPECT_TRUE(view->rpcs.RPC(*view, "Remove", RPCTypes::ToAll));
    EXPECT_EQ(journal, (std::vector<std::string>{"charge.Remove", "sent"}));
}

TEST_F(RpcTest, ServerParsedMethodRunsOnlyFromTheServer) {
    // The call succeeds and ToAll would normally run it here, but a server-only method has to wait
    // for the server.
    EXPECT_TRUE(view->rpcs.RPC(*view, "ExplosionImpact", RPCTypes::ToAll, {Box(Vector3Short(3, 0, 0)), 2.0f}));
    EXPECT_TRUE(journal.empty());
    auto e = Received("ExplosionImpact", {Box(Vector3Short(3, 0, 0)), 2.0f});
    // The last argument says whether the call came from the server. The same record is refused
    // with false and run with true, so nothing else can explain the difference.
    view->rpcs.OnRPC(*view, e, false);
    EXPECT_TRUE(journal.empty());
    view->rpcs.OnRPC(*view, e, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"charge.ExplosionImpact 3 2"}));
}

TEST_F(RpcTest, EveryEntryOfTheNameRunsInOrderAndAThrowDoesNotStopTheWalk) {
    view->rpcs.entries.push_back(DRPC::For(*marker, "Throws"));
    view->rpcs.ValidateAll(*view);
    view->rpcs.OnRPC(*view, Received("Throws", {}), true);
    EXPECT_EQ(journal, (std::vector<std::string>{"charge.Throws", "marker.Throws"}));
    // The exception from Charge's method leaves no error in the log, so a method that throws
    // cannot be noticed there.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(RpcTest, ParametersThatDoNotFitEndTheWalk) {
    // The charge's Count takes two ints, the marker's one: a one-int record stops at the charge.
    view->rpcs.entries.push_back(DRPC::For(*marker, "Count"));
    view->rpcs.ValidateAll(*view);
    struct Case {
        const char* what;
        std::vector<std::any> params;
        std::vector<std::string> ran;
    };
    // The argument types must match exactly. Neither the text "3" nor the float 3.0f is converted
    // to the int that Count expects.
    const Case cases[] = {
        // The charge's entry runs; the marker's, which takes one, then ends the walk.
        {"count fits the first", {int32_t{2}, int32_t{3}}, {"charge.Count 5"}},
        {"count fits only a later entry", {int32_t{2}}, {}},
        {"wrong type", {int32_t{2}, std::string("3")}, {}},
        {"float for int", {int32_t{2}, 3.0f}, {}},
    };
    for (const auto& c : cases) {
        journal.clear();
        log.Clear();
        view->rpcs.OnRPC(*view, Received("Count", c.params), true);
        EXPECT_EQ(journal, c.ran) << c.what;
        // The message is due once in each case, even in the first one, where a method had already
        // run: the walk ends at the first entry that does not fit, so a second mismatch is never
        // reported.
        EXPECT_EQ(log.CountMessage("Parameters parsed to the rpc Count aren't valid!"), 1) << c.what;
    }
}

TEST_F(RpcTest, UnknownNamesAreNeitherRunNorSent) {
    EXPECT_FALSE(view->rpcs.RPC(*view, "SelfDestruct", RPCTypes::ToAll));
    // Registered with the engine but not as a remote method: not selectable.
    EXPECT_EQ(DRPC::For(*charge, "Detonate"), nullptr);
    // Built by hand, this entry bypasses the lookup in DRPC::For, so it is Validate that has to
    // leave it unresolved.
    DRPC manual(*charge, "Detonate");
    manual.Validate(view);
    EXPECT_FALSE(manual.resolved());
    EXPECT_TRUE(net.sent.empty());

    // Even a call from the server cannot reach a method that is not registered as remote; it ends
    // with a log message.
    view->rpcs.OnRPC(*view, Received("Detonate", {}), true);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(log.ContainsSubstring("Received the rpc Detonate for Crate, which has no such remote method"));
}

TEST_F(RpcTest, WithoutAConnectionTheCallRunsHereAndReportsNothingSent) {
    // The network service is still registered but has no connection: the local half of the call
    // runs, and the result of false says only that nothing was sent.
    net.connected = false;
    EXPECT_FALSE(view->rpcs.RPC(*view, "Remove", RPCTypes::ToAll));
    EXPECT_EQ(journal, (std::vector<std::string>{"charge.Remove"}));
    // Now there is no network service at all. The call must cope with that too, and as
    // ToMasterClient does not run here, the journal keeps its single entry.
    netService.Release();
    EXPECT_FALSE(view->rpcs.RPC(*view, "Remove", RPCTypes::ToMasterClient));
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(RpcTest, UnsupportedParameterIsLoggedAndNothingHappens) {
    struct Opaque {};
    EXPECT_FALSE(view->rpcs.RPC(*view, "GadgetEffect", RPCTypes::ToAll, {std::any(Opaque{})}));
    // The parameter is checked before anything else happens, so a bad one stops the local run as
    // well as the send.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);

    log.Clear();
    RPCEvent e;
    e.InjectParameter(std::any(Opaque{})).InjectParameter(int32_t{1});
    // Only the unsupported value is dropped and the chain goes on. The int that was injected
    // second is now the first parameter.
    EXPECT_EQ(e.itemValues.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(RpcTest, RecordWireFormAndRoundTrip) {
    RPCEvent e;
    e.playerID = "a";
    e.gameobjectID = view->objectID;
    e.methodName = "Remove";
    e.rpc = RPCTypes::ToTeam;
    MessageWriter guid;
    e.gameobjectID.WriteBytes(guid);
    // In order: player ID, raw Guid, method name, a four-byte count of values (0 here) and the
    // target set in two bytes, where ToTeam is 3.
    EXPECT_EQ(Written(e), Cat({Str("a"), guid.bytes(), Str("Remove"), {0, 0, 0, 0}, {0, 3}}));

    e.InjectParameter(int32_t{5}).InjectParameter(Box(Vector3Short(1, 2, 3)));
    auto bytes = Written(e);
    MessageReader r(bytes.data(), bytes.size());
    RPCEvent back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.methodName, "Remove");
    EXPECT_EQ(back.rpc, RPCTypes::ToTeam);
    ASSERT_EQ(back.itemValues.size(), 2u);
    int32_t i = 0;
    EXPECT_TRUE(back.itemValues[0]->TryGetValue(i));
    EXPECT_EQ(i, 5);
    // A struct value comes back through a shared_ptr, unlike the int above, so the pointer is
    // asserted before it is used.
    std::shared_ptr<Vector3Short> v;
    EXPECT_TRUE(back.itemValues[1]->TryGetValue(v));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->z, 3);

    // A received call with no parameters passes none.
    view->rpcs.OnRPC(*view, back, true);  // Remove takes none: two values do not fit
    EXPECT_TRUE(journal.empty());
    // With the two values removed the same record fits Remove, which shows that the parameters
    // alone caused the refusal.
    back.itemValues.clear();
    view->rpcs.OnRPC(*view, back, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"charge.Remove"}));
}

// A null or empty parameter writes nothing and is not counted: the count says how many
// values follow, so the receiver reads the rest of the call where it was written.
TEST_F(RpcTest, NullAndEmptyParametersAreNeitherWrittenNorCounted) {
    RPCEvent e;
    e.playerID = "a";
    e.gameobjectID = view->objectID;
    e.methodName = "Open";
    e.rpc = RPCTypes::ToTeam;
    // Of the three slots only the middle one holds a value, so the count written is 1 and not 3.
    e.itemValues = {nullptr, std::make_shared<NetworkedValue>(int32_t{7}), std::make_shared<NetworkedValue>()};
    MessageWriter guid;
    e.gameobjectID.WriteBytes(guid);
    // A string's length counts bytes at two per character, so "Open" has length 8. Characters are
    // stored low byte first, while the integers are stored high byte first.
    const std::vector<uint8_t> expected = Cat({
        {0, 0, 0, 2, 'a', 0},                                   // playerID
        guid.bytes(),                                           // gameobjectID
        {0, 0, 0, 8, 'O', 0, 'p', 0, 'e', 0, 'n', 0},           // methodName
        {0, 0, 0, 1},                                           // one value follows
        {0, 0, 0, 10, 'I', 0, 'n', 0, 't', 0, '3', 0, '2', 0},  // its type name
        {0, 0, 0, 7},                                           // its value
        {0, 3},                                                 // rpc: to the team
    });
    EXPECT_EQ(Written(e), expected);

    // Reads the bytes spelled out above and not the writer's output, so the reader is tested
    // independently of Serialize.
    MessageReader r(expected.data(), expected.size());
    RPCEvent back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    ASSERT_EQ(back.itemValues.size(), 1u);
    int32_t i = 0;
    EXPECT_TRUE(back.itemValues[0]->TryGetValue(i));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(back.rpc, RPCTypes::ToTeam);
}

TEST_F(RpcTest, ACountBeyondTheMessageIsRefused) {
    MessageWriter w;
    w.Write(std::string("a"));
    view->objectID.WriteBytes(w);
    w.Write(std::string("Remove"));
    // The count claims a million values and the message ends right after it. The read must fail
    // with WireError and not trust the number.
    w.Write(int32_t{1000000});
    MessageReader r(w.bytes().data(), w.length());
    RPCEvent e;
    EXPECT_THROW(e.Deserialize(r), WireError);
}
