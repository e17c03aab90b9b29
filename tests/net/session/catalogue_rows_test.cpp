// Every record row of the game-server catalogues against bytes written by hand: the
// record decodes from them using every byte, writes them back unchanged, and a copy one byte
// short is refused naming the record and its last field; where the session reads the message
// itself, that refusal is one logged error naming the tag and the field.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/rpc.hpp"
#include "net/support/game_server_fixture.hpp"

using namespace quelmark;
using testing_support::GameServerTest;
using RS = GameServerResponseTags;
using Bytes = std::vector<uint8_t>;

namespace {

// ---- the wire by hand ----

struct B {
    Bytes b;
    // Returning the builder lets calls chain in wire order. The `.b` at the end of a chain copies
    // the bytes out before the temporary builder dies with its statement.
    B& u8(uint8_t v) { return b.push_back(v), *this; }
    // High byte first, and the wider integers are built from this one, so they are big-endian too:
    // u32(30) gives 00 00 00 1E.
    B& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    B& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    B& i32(int32_t v) { return u32(uint32_t(v)); }
    B& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    B& f32(float f) {
        uint32_t v;
        // Copies the bit pattern instead of converting the value, so 1.0f gives 3F 80 00 00, and
        // NaN and the infinities reach the reader as such.
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    B& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    // ASCII text as its UTF-16LE byte count and bytes.
    B& str(const std::string& s) {
        // The count is in bytes, not characters, and big-endian, while each character has its low
        // byte first: "hi" gives 00 00 00 04 68 00 69 00. One byte per character is assumed, so
        // other than ASCII text would come out wrong.
        i32(int32_t(s.size() * 2));
        for (char c : s) u8(uint8_t(c)).u8(0);
        return *this;
    }
    B& guid16() {  // 16 bytes 0x01..0x10
        i32(16);
        for (int i = 1; i <= 16; ++i) u8(uint8_t(i));
        return *this;
    }
    // The same identifier as guid16, as text. The first three groups print their bytes in reverse
    // (01 02 03 04 becomes 04030201), the rest in order. Its 36 characters take 72 bytes after the
    // count, so the two forms can't be swapped in a record.
    B& guidText() { return str("04030201-0605-0807-090a-0b0c0d0e0f10"); }
    B& emptyTable() { return i32(0).i32(0); }
    B& strings(std::initializer_list<std::string> list) {
        i32(int32_t(list.size()));
        for (auto& s : list) str(s);
        return *this;
    }
    B& playerBase(const std::string& id) { return str("Ana").u16(7).str("gold").str("m").str("p").str(id); }
    // Used by the SelectionResult row and inside matchPlayer, so a change of its layout shows in
    // the SelectionResult, MatchPlayer and Match rows together.
    B& selection() { return str("op").strings({"w1"}).str("me").i32(1).strings({"a"}).i32(3).i32(0); }
    B& matchPlayer(const std::string& id) {
        return playerBase(id).emptyTable().u8(1).u8(0).u8(1).u16(1).u16(2).selection().i32(99).str("av").str("bn");
    }
};

// One record with its expected bytes. `make` gives a new object per call because reading may
// append to lists a record already holds. `golden` can't be empty and has to end inside
// `lastField`, as the tests cut off its last byte and expect that field to be named.
struct RecordCase {
    std::function<std::shared_ptr<ISerializable>()> make;
    Bytes golden;
    std::string lastField;  // "<Record>.<field>" of the refusal of the short copy
};

// Turns a type into a factory behind the common base, so records of different types fit in one
// map. T needs a default constructor.
template <class T>
std::function<std::shared_ptr<ISerializable>()> Make() {
    return [] { return std::make_shared<T>(); };
}

// The keys must equal the recordName of the table rows, since both table tests look their bytes up
// here. A new record in either table fails its test until it has an entry here or is put in that
// test's set of exceptions.
std::map<std::string, RecordCase> Cases() {
    std::map<std::string, RecordCase> c;
    c["NetworkedObject"] = {Make<NetworkedObject>(),
                            B().str("crate").vec(1, 2, 3).vec(0, 90, 0).vec(1, 1, 1).emptyTable().str("p1").guid16().u8(0).str("").b,
                            "NetworkedObject.reservedText"};
    c["MatchPlayer"] = {Make<MatchPlayer>(), B().matchPlayer("p2").b, "MatchPlayer.bannerId"};
    c["NetworkBaseClass"] = {Make<NetworkBaseClass>(), B().str("p1").guid16().b, "NetworkBaseClass.gameobjectID"};
    // The cut copy announces 4 bytes of content and has 3, so the refusal falls on the content and
    // not on its count.
    c["ChatMessage"] = {Make<ChatMessage>(), B().u16(3).str("p2").str("").str("Bo").u8(0).str("hi").b,
                        "ChatMessage.content"};
    c["UpdateCustomProperties"] = {Make<UpdateCustomProperties>(), B().str("p2").emptyTable().b,
                                   "UpdateCustomProperties.customProperties"};
    // The missing byte belongs to the z of a nested vector, yet the refusal names the field of the
    // outer record. The same goes for the lists and tables that end other rows.
    c["DecreaseHealthEvent"] = {Make<DecreaseHealthEvent>(), B().f32(12.5f).str("p3").guidText().vec(4, 5, 6).b,
                                "DecreaseHealthEvent.offenderPosition"};
    c["AddHealthEvent"] = {Make<AddHealthEvent>(), B().f32(5).str("p2").guidText().b, "AddHealthEvent.gameobjectID"};
    c["PlayerDiedEvent"] = {Make<PlayerDiedEvent>(),
                            B().str("p3").str("p2").str("rifle").guidText().guidText().vec(1, 0, 1).u8(1).b,
                            "PlayerDiedEvent.headshot"};
    c["RPCEvent"] = {Make<RPCEvent>(), B().str("p1").guid16().str("Open").i32(1).str("Int32").i32(7).u16(1).b,
                     "RPCEvent.rpc"};
    c["PlayerTeamUpdate"] = {Make<PlayerTeamUpdate>(), B().str("p2").u16(2).u16(1).b, "PlayerTeamUpdate.playerTeam"};
    c["PingPositionResponse"] = {Make<PingPositionResponse>(), B().vec(1, 2, 3).str("p2").i32(2).vec(0, 1, 0).i32(5).b,
                                 "PingPositionResponse.physicsLayer"};
    c["SelectionResult"] = {Make<SelectionResult>(), B().selection().b, "SelectionResult.selectedCosmetics"};
    // The i32(1) before matchPlayer is the number of players that follow; adding a player here
    // means raising it, or the tail would be read from the wrong place.
    c["Match"] = {Make<Match>(),
                  B().u16(1)
                      .str("m")
                      .str("Match")
                      .u16(1)
                      .strings({"me"})
                      .i32(10)  // settings: maxPlayers, table, minPlayers, friendly fire, respawn, operators, bots
                      .emptyTable()
                      .i32(2)
                      .u8(0)
                      .f32(3)
                      .strings({})
                      .u8(1)
                      .f32(60)  // timeLeft, state, master client, timer
                      .u16(6)
                      .str("me")
                      .u32(30)
                      .i32(1)
                      .matchPlayer("me")
                      .u32(10)  // tail
                      .u8(1)
                      .u8(1)
                      .u64(12345)
                      .b,
                  "Match.serverFrame"};
    c["InterpolationRequest"] = {Make<InterpolationRequest>(), B().str("p1").guid16().vec(1, 2, 3).f32(4).u64(77).b,
                                 "InterpolationRequest.lastFrame"};
    c["MatchResult"] = {Make<MatchResult>(),
                        B().i32(0)
                            .i32(1)
                            .i32(4)
                            .f32(10)  // progression: level progress, missions, battle pass, rewards
                            .f32(20)
                            .i32(1)
                            .i32(2)
                            .i32(0)
                            .i32(0)
                            .f32(0.5f)
                            .f32(0.25f)
                            .i32(0)
                            .emptyTable()
                            .b,
                        "MatchResult.customData"};
    // Requests the client writes.
    c["ScanObjectsResult"] = {Make<ScanObjectsResult>(), B().u16(1).guid16().b, "ScanObjectsResult.scannedObjects"};
    c["PingRequest"] = {Make<PingRequest>(), B().i32(3).vec(1, 2, 3).vec(0, 1, 0).i32(9).b, "PingRequest.physicsLayer"};
    // One queued snapshot of 21 bytes follows the count: position 12, speed 4, state 1 and tick 4.
    c["InterpolationResponse"] = {Make<InterpolationResponse>(),
                                  B().str("p1").guid16().i32(1).vec(1, 2, 3).f32(2).u8(4).u32(8).b,
                                  "InterpolationResponse.queue"};
    c["ProfileChangeEvent"] = {Make<ProfileChangeEvent>(), B().str("PR0001").str("PR0003").str("p2").b,
                               "ProfileChangeEvent.playerId"};
    return c;
}

// Records the server only sends and the client only reads, with readers of their own: they
// decode in the handling tests and are left out here.
const std::set<std::string> kReadOnly = {"CustomLobby", "UpdateGamemodeDataEvent"};

// Request records of subsystems that are not built yet.
const std::set<std::string> kNotBuilt = {"VerifiedDetonationResult"};

// Rows whose record the session reads itself (the others go on to the replication code).
const std::set<RS> kSessionReads = {RS::NewPlayerJoined,
                                    RS::ReceivedMatchChatMessage,
                                    RS::PlayerCustomPropertiesChanged,
                                    RS::PlayerChangedTeam,
                                    RS::PlayerSelectedLoadout,
                                    RS::PlayerIsReadyForMatch,
                                    RS::Authenticated,
                                    RS::MatchResult,
                                    RS::OnPlayerJoinedCustomMatch,
                                    RS::OnPlayerLeftCustomMatch,
                                    RS::ChangeTeamCustomMatch,
                                    RS::UpdateProfile};

class CatalogueRowsTest : public GameServerTest {
protected:
    // The base fixture comes first because it provides `net`. The match client is created here so
    // that SendOnline has a sender to pass to the message handler.
    void SetUp() override {
        GameServerTest::SetUp();
        DarkRiftManager::Initialize();
        client = net->InitializeMatchClient<OfflineUnityClient>();
    }
    // Replaces the match and the lobby before a row is sent, so that what one message changed
    // can't affect the next. The three players carry the ids used in the hand-written bytes; the
    // lobby holds the same player objects as the match, not copies of them.
    void FreshMatch() {
        auto match = std::make_shared<Match>();
        match->matchID = "m";
        for (const char* id : {"me", "p2", "p3"}) {
            auto p = std::make_shared<MatchPlayer>();
            p->playerID = id;
            match->players.push_back(p);
        }
        match->hasBeenInitialized = true;
        net->SetCurrentMatch(match);
        auto room = std::make_shared<CustomLobby>();
        room->players_ = match->players;
        net->currentCustomLobby = room;
    }
    // Wraps the payload in a real message and calls the handler directly, so the session has to
    // decode the bytes itself and its log can be checked without running a frame.
    void SendOnline(RS tag, const Bytes& payload) {
        MessageWriter w;
        w.WriteRaw(payload.data(), payload.size());
        MessageReceivedEventArgs args{platform::net::Message::Create(TagOf(tag), w)};
        net->OnGameServerMessageReceived(*client, args);
    }
    OfflineUnityClient* client = nullptr;
};

// Walks the response table itself instead of a list of its own, so a newly added record row is
// covered without touching this test.
TEST_F(CatalogueRowsTest, EveryRecordRowDecodesReencodesAndRefusesAShortCopyNamingItsField) {
    auto cases = Cases();
    int rows = 0;
    for (const auto& row : detail::kResponses) {
        if (row.payload != GamePayload::Record) continue;
        SCOPED_TRACE(row.name);
        // Has to stop the test on null: the set lookup that follows builds a std::string from this
        // pointer.
        ASSERT_NE(row.recordName, nullptr);
        if (kReadOnly.count(row.recordName)) continue;
        auto found = cases.find(row.recordName);
        ASSERT_NE(found, cases.end()) << "no golden bytes for the record " << row.recordName;
        const RecordCase& c = found->second;
        ++rows;

        auto record = c.make();
        // Ties the table to the type: a row that names one record while its entry builds another
        // fails here.
        EXPECT_STREQ(record->TypeName(), row.recordName);
        MessageReader r(c.golden.data(), c.golden.size());
        ASSERT_NO_THROW(record->Deserialize(r));
        // Nothing left over shows that the reader takes the whole record; writing it back then
        // shows that no value was lost or changed on the way.
        EXPECT_EQ(r.remaining(), 0u);
        MessageWriter w;
        record->Serialize(w);
        EXPECT_EQ(w.bytes(), c.golden);

        Bytes shorter(c.golden.begin(), c.golden.end() - 1);
        MessageReader s(shorter.data(), shorter.size());
        try {
            // Decodes into a new record, so that values from the full copy can't hide the missing
            // byte. Getting past this line is the failure; an exception other than FieldError
            // isn't caught and fails the test as well.
            c.make()->Deserialize(s);
            ADD_FAILURE() << "a copy one byte short was taken";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.record() + "." + e.field(), c.lastField);
        }

        if (kSessionReads.count(row.tag)) {
            FreshMatch();
            // Cleared after the match is set up and before the message is sent, so the counts
            // below cover this one message.
            log.Clear();
            SendOnline(row.tag, shorter);
            EXPECT_EQ(log.Count(engine::LogType::Error), 1);
            EXPECT_EQ(log.CountSubstring(std::string(row.name) + " (" + std::to_string(TagOf(row.tag)) + ")"), 1);
            // The colon closes the field name, so a longer name starting the same way doesn't
            // match.
            EXPECT_EQ(log.CountSubstring(c.lastField + ":"), 1);
        }
    }
    // Keeps the test from passing on an empty or mostly skipped table. Rows are counted, not
    // records: two rows that share a record count as two.
    EXPECT_GE(rows, 20);
}

// The same round trip and cut for the request table. There is no session part, since these records
// are ones the client sends.
TEST_F(CatalogueRowsTest, EveryRecordRowOfTheRequestsDecodesReencodesAndRefusesAShortCopy) {
    auto cases = Cases();
    int rows = 0;
    for (const auto& row : detail::kRequests) {
        if (row.payload != GamePayload::Record) continue;
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.recordName, nullptr);
        if (kNotBuilt.count(row.recordName)) continue;
        auto found = cases.find(row.recordName);
        ASSERT_NE(found, cases.end()) << "no golden bytes for the record " << row.recordName;
        const RecordCase& c = found->second;
        ++rows;
        auto record = c.make();
        MessageReader r(c.golden.data(), c.golden.size());
        ASSERT_NO_THROW(record->Deserialize(r));
        EXPECT_EQ(r.remaining(), 0u);
        MessageWriter w;
        record->Serialize(w);
        EXPECT_EQ(w.bytes(), c.golden);
        Bytes shorter(c.golden.begin(), c.golden.end() - 1);
        MessageReader s(shorter.data(), shorter.size());
        try {
            c.make()->Deserialize(s);
            ADD_FAILURE() << "a copy one byte short was taken";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.record() + "." + e.field(), c.lastField);
        }
    }
    EXPECT_GE(rows, 8);
}

// ---- constraints ----

TEST(FieldConstraints, AnEnumOutsideItsValuesIsRefusedNamingTheField) {
    struct Case {
        std::function<std::shared_ptr<ISerializable>()> make;
        Bytes bytes;
        std::string field;
    };
    // Several values sit just past ones accepted elsewhere: chat type 3 and side 2 occur in the
    // golden rows, while 4 and 3 are refused. The fields after the bad one are complete, so a
    // refusal can't come from running out of bytes.
    const std::vector<Case> cases = {
        {Make<ChatMessage>(), B().u16(4).str("").str("").str("").u8(0).str("").b, "ChatMessage.chatType"},
        {Make<PlayerTeamUpdate>(), B().str("p").u16(3).u16(0).b, "PlayerTeamUpdate.playerSide"},
        {Make<PingPositionResponse>(), B().vec(0, 0, 0).str("p").i32(7).vec(0, 0, 0).i32(0).b,
         "PingPositionResponse.pingType"},
        {Make<InterpolationData>(), B().vec(0, 0, 0).f32(0).u8(12).u32(0).b, "InterpolationData.state"},
        {Make<SvlFriendInfo>(), B().str("u").str("i").u8(3).str("a").str("b").b, "SvlFriendInfo.status"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        MessageReader r(c.bytes.data(), c.bytes.size());
        try {
            c.make()->Deserialize(r);
            ADD_FAILURE() << "out-of-range value taken";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.record() + "." + e.field(), c.field);
            // The field name alone would also fit a short read; the text shows that the value
            // itself was refused.
            EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
        }
    }
    // The listed values of a sparse enum pass (None is 255).
    Bytes none = B().str("u").str("i").u8(255).str("a").str("b").b;
    MessageReader r(none.data(), none.size());
    SvlFriendInfo f;
    EXPECT_NO_THROW(f.Deserialize(r));
    // 3 was refused above and 255 passes, so the check goes by the listed values and not by an
    // upper bound.
    EXPECT_EQ(f.status, FriendStatus::None);
}

TEST(FieldConstraints, ANonFinitePositionOrNumberIsRefusedNamingTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::function<std::shared_ptr<ISerializable>()> make;
        Bytes bytes;
        std::string field;
    };
    // NaN and both infinities, in plain numbers and inside vectors. A bad component is reported
    // under the vector's field in the outer record, and as z when the vector is read by itself.
    const std::vector<Case> cases = {
        {Make<NetworkedObject>(), B().str("c").vec(0, nan, 0).vec(0, 0, 0).vec(1, 1, 1).emptyTable().str("p").guid16().u8(0).str("").b,
         "NetworkedObject.position"},
        {Make<PlayerDiedEvent>(), B().str("").str("").str("").guidText().guidText().vec(inf, 0, 0).u8(0).b,
         "PlayerDiedEvent.position"},
        {Make<DecreaseHealthEvent>(), B().f32(nan).str("").guidText().vec(0, 0, 0).b, "DecreaseHealthEvent.damage"},
        {Make<Vector3Short>(), B().vec(0, 0, -inf).b, "Vector3Short.z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        MessageReader r(c.bytes.data(), c.bytes.size());
        try {
            c.make()->Deserialize(r);
            ADD_FAILURE() << "non-finite value taken";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.record() + "." + e.field(), c.field);
        }
    }
}

TEST(FieldConstraints, TheValidatorAndTheDumperWalkTheSameList) {
    PlayerTeamUpdate u;
    u.playerID = "p";
    u.playerSide = static_cast<PlayerSide>(9);
    // The validator works on a record in memory and gives the first problem as field and reason,
    // without the record name that FieldError carries.
    EXPECT_EQ(ValidateFields(u), std::optional<std::string>("playerSide: out of range"));
    u.playerSide = PlayerSide::Attacker;
    EXPECT_EQ(ValidateFields(u), std::nullopt);
    // The dump shows the bytes as they go on the wire: "p" is a count of 2 and then 70 00, and the
    // side set above is 00 01. Fields appear in wire order, so reordering them breaks this text.
    EXPECT_EQ(DumpFields(u), "playerID 00 00 00 02 70 00\nplayerSide 00 01\nplayerTeam 00 00\n");

    DecreaseHealthEvent d;
    d.offenderPosition.y = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ValidateFields(d), std::optional<std::string>("offenderPosition: not finite"));
}

TEST(FieldConstraints, ListsCountedNarrowerThanInt32AreHeldToWhatTheirCountCarries) {
    // The validator refuses what the writer could not send whole.
    ScanObjectsResult scan(std::vector<Guid>(ScanObjectsResult::kMaxObjects + 1));
    // One entry over the limit is refused, and removing one makes the list exactly as long as
    // allowed, which passes. The limit itself is therefore a valid length.
    EXPECT_EQ(ValidateFields(scan), std::optional<std::string>("scannedObjects: longer than its limit"));
    scan.scannedObjects.pop_back();
    EXPECT_EQ(ValidateFields(scan), std::nullopt);
    AnimationUpdate update(std::vector<Parameter>(AnimationUpdate::kMaxParameters + 1));
    EXPECT_EQ(ValidateFields(update), std::optional<std::string>("parameters: longer than its limit"));

    // The reader holds what one message carries to the limit (reading appends to what the
    // record held before).
    MessageWriter w;
    AnimationUpdate(std::vector<Parameter>(AnimationUpdate::kMaxParameters)).Serialize(w);
    AnimationUpdate some(std::vector<Parameter>(3));
    MessageReader r(w.bytes().data(), w.bytes().size());
    EXPECT_NO_THROW(some.Deserialize(r));
    // The limit applies to the list in one message and not to the resulting total: a full message
    // on top of the 3 entries already held is accepted.
    EXPECT_EQ(some.parameters.size(), AnimationUpdate::kMaxParameters + 3);
}

}  // namespace
