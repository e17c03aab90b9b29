// The replication code's tags decode their payload whole before anything is applied: a copy
// one byte short is refused at the one catch of the game-server handling, with one error naming
// the tag and the record's field, and changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol/game_server_tags.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/support/replication_world.hpp"
#include "net/wire/fields.hpp"

using namespace quelmark;

namespace {

using RS = GameServerResponseTags;

class ReplicationRoutesTest : public replication_world::WorldTest {
protected:
    // Hands the message straight to the manager's handler with no connection in between, so the
    // log and the match can be checked as soon as this returns.
    void SendOnline(RS tag, const std::vector<uint8_t>& payload) {
        MessageWriter w;
        if (!payload.empty()) w.WriteRaw(payload.data(), payload.size());
        MessageReceivedEventArgs args{platform::net::Message::Create(TagOf(tag), w)};
        net->OnGameServerMessageReceived(*client, args);
    }
};

// The bytes of a record and the name of its last field.
template <class R>
std::pair<std::vector<uint8_t>, std::string> BytesAndLastField(R& record) {
    MessageWriter w;
    record.Serialize(w);
    // The dump has one line per field, its name first and then a space. From "a 1\nb 2\n" the code
    // below takes "b 2" and then "b". If the final break stayed, rfind would stop at it and the
    // name would be empty. The record needs at least one field, as pop_back on an empty string is
    // undefined.
    std::string dump = DumpFields(record);
    dump.pop_back();  // the last line's break
    std::string last = dump.substr(dump.rfind('\n') + 1);
    return {w.bytes(), last.substr(0, last.find(' '))};
}

TEST_F(ReplicationRoutesTest, AShortCopyOfEachRecordTagIsRefusedNamingTheTagAndTheField) {
    NetworkView* view = MakeObject("Target");
    // The view gets a real owner and Guid so that most records below name an object that exists: a
    // short copy applied by mistake would then have something to change.
    view->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    const Guid id = view->objectID;
    const size_t viewsBefore = net->allNetworkedObjects().size();

    NetworkedObject spawned;
    spawned.objectID = "crate";
    // "p2" is the owner whose attachedObjects are checked at the end, where a spawn applied by
    // mistake would show.
    spawned.playerID = "p2";
    spawned.gameobjectID = Guid::NewGuid();
    NetworkBaseClass destroyed;
    destroyed.playerID = "me";
    destroyed.gameobjectID = id;
    DecreaseHealthEvent decrease;
    decrease.gameobjectID = id;
    AddHealthEvent add;
    add.gameobjectID = id;
    RPCEvent rpc;
    rpc.gameobjectID = id;
    rpc.playerID = "me";
    InterpolationRequest queue;
    queue.gameobjectID = id;
    SyncVar value("p2", id, "health", std::make_shared<NetworkedValue>(5.0f));

    struct Case {
        RS tag;
        std::pair<std::vector<uint8_t>, std::string> bytes;
        const char* record;
    };
    const std::vector<Case> cases = {
        {RS::SpawnedNetworkedObject, BytesAndLastField(spawned), "NetworkedObject"},
        {RS::ObjectDestroyed, BytesAndLastField(destroyed), "NetworkBaseClass"},
        {RS::DecreaseHealth, BytesAndLastField(decrease), "DecreaseHealthEvent"},
        {RS::AddHealth, BytesAndLastField(add), "AddHealthEvent"},
        {RS::RPC, BytesAndLastField(rpc), "RPCEvent"},
        {RS::RequestPlayerQueue, BytesAndLastField(queue), "InterpolationRequest"},
        {RS::ReceivedSyncValue, BytesAndLastField(value), "SyncVar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ResponseInfo(c.tag).name);
        // Dropping the final byte cuts into the last field and leaves the earlier ones whole,
        // which is why the error must name the field that BytesAndLastField found.
        std::vector<uint8_t> shorter(c.bytes.first.begin(), c.bytes.first.end() - 1);
        // Cleared for each case so that the counts below belong to this tag alone.
        log.Clear();
        SendOnline(c.tag, shorter);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_EQ(log.CountSubstring(std::string(ResponseInfo(c.tag).name) + " (" + std::to_string(TagOf(c.tag)) + ")"), 1);
        EXPECT_EQ(log.CountSubstring(std::string(c.record) + "." + c.bytes.second + ":"), 1) << c.bytes.second;
    }
    // Checked once after all the cases, so a change made by any of them would be seen here.
    EXPECT_EQ(net->allNetworkedObjects().size(), viewsBefore);
    EXPECT_EQ(view->activeState, ActiveState::Active) << "the short removal was not applied";
    EXPECT_TRUE(match->players[1]->attachedObjects.empty()) << "the short spawn was not applied";
}

TEST_F(ReplicationRoutesTest, AShortObjectStreamHeaderIsRefusedNamingItsField) {
    MessageWriter w;
    Guid::NewGuid().WriteBytes(w);
    std::vector<uint8_t> bytes = w.bytes();
    // Leaves 15 of the Guid's 16 bytes, so reading fails on the first field, before the sender or
    // any partner's data is reached.
    bytes.pop_back();
    log.Clear();
    SendOnline(RS::SyncCustomValues, bytes);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(log.CountSubstring("SyncCustomValues (10)"), 1);
    EXPECT_EQ(log.CountSubstring("ObjectStream.gameobjectID:"), 1);
}

TEST_F(ReplicationRoutesTest, AValueForAnObjectNotSpawnedOfflineIsNotKept) {
    // The player holds a spawn record for this Guid, but no view is made for it, which is the
    // state the test is about.
    auto record = std::make_shared<NetworkedObject>();
    record->playerID = "p2";
    record->gameobjectID = Guid::NewGuid();
    match->players[1]->attachedObjects.push_back(record);
    OfflineMessageReceivedEventsArgs args;
    args.Tag = TagOf(RS::ReceivedSyncValue);
    // The offline route carries the record object itself and no bytes, so nothing is decoded here.
    args.data = RecordPtr(std::make_shared<SyncVar>("p2", record->gameobjectID, "health",
                                                    std::make_shared<NetworkedValue>(3.0f)));
    net->OnGameServerMessageReceived(*client, args);
    // Passes with no table at all or with a table that lacks the key; both mean that the value was
    // not kept.
    EXPECT_FALSE(record->instantiationData && record->instantiationData->HasKey("health"));
}

}  // namespace
