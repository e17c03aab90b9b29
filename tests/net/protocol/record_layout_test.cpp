// Byte layouts of lobby, replication, interpolation and hit records, written out by hand.

#include <gtest/gtest.h>

#include <initializer_list>

#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/replication_records.hpp"

using namespace quelmark;
using Bytes = std::vector<uint8_t>;

namespace {

// A wire string: int32 byte count, then UTF-16LE (ASCII text only).
Bytes S(const std::string& ascii) {
    // Example: "ak" has 2 letters, so n is 4 and the result is 0 0 0 4, then 'a' 0 'k' 0. The
    // count is high byte first, unlike the letters.
    uint32_t n = static_cast<uint32_t>(ascii.size() * 2);
    Bytes b{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (char c : ascii) b.insert(b.end(), {uint8_t(c), 0});
    return b;
}
// A braced part such as {1} becomes a list holding that one byte, since the initializer-list
// constructor of vector wins over the one taking a size.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Written(const ISerializable& r) {
    MessageWriter w;
    r.Serialize(w);
    return w.bytes();
}
// Reads into a default-constructed record. Leftover bytes are reported with the record's type
// name, which shows which of several reads in a test went wrong; the check does not stop the test.
template <class T>
T Read(const Bytes& bytes) {
    MessageReader r(bytes.data(), bytes.size());
    T t;
    t.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u) << t.TypeName();
    return t;
}

// Floats as their big-endian IEEE-754 bytes.
const Bytes kOne{0x3F, 0x80, 0, 0}, kTwo{0x40, 0, 0, 0}, kThree{0x40, 0x40, 0, 0}, kMinusOne{0xBF, 0x80, 0, 0},
    kZero{0, 0, 0, 0}, kTwoAndAHalf{0x40, 0x20, 0, 0}, kFourAndAHalf{0x40, 0x90, 0, 0};

// The parse result is dereferenced during static initialization, before any test runs, so the
// literal must be a valid guid. Its digit pairs differ from each other, which makes a misplaced
// byte show up.
const Guid kId = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
// The Guid as a byte array: count 16, then the first three groups little-endian and the rest
// in text order.
const Bytes kIdBytes{0, 0, 0, 16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Each call builds a new player. Every string field has its own letter, so two swapped fields
// change the bytes, and the level 0x0102 does the same for its two bytes.
std::shared_ptr<LobbyPlayer> Member() {
    auto p = std::make_shared<LobbyPlayer>();
    p->playerName = "a";
    p->cachedLevel = 0x0102;
    p->cachedRank = "r";
    p->matchID = "m";
    p->partyID = "p";
    p->playerID = "i";
    p->avatarId = "v";
    p->bannerId = "b";
    return p;
}
// name, level (uint16), rank, match, party, player, an empty table (two zero counts), avatar, banner.
const Bytes kMember = Cat({S("a"), {0x01, 0x02}, S("r"), S("m"), S("p"), S("i"), {0, 0, 0, 0, 0, 0, 0, 0}, S("v"), S("b")});

}  // namespace

TEST(RecordLayout, LobbyPlayerAndParty) {
    EXPECT_EQ(Written(*Member()), kMember);
    LobbyPlayer member = Read<LobbyPlayer>(kMember);
    EXPECT_EQ(member.cachedLevel, 0x0102);
    EXPECT_EQ(member.cachedRank, "r");
    EXPECT_EQ(member.matchID, "m");
    EXPECT_EQ(member.partyID, "p");
    EXPECT_EQ(member.playerID, "i");
    EXPECT_EQ(member.bannerId, "b");

    Party party;
    party.partyID = "q";
    party.maxPlayers = 4;
    party.players = {Member()};
    party.host = "h";
    // The player limit and the player count are both int32. The members follow in line, without a
    // type name or length of their own, and the host comes last.
    const Bytes wire = Cat({S("q"), {0, 0, 0, 4}, {0, 0, 0, 1}, kMember, S("h")});
    EXPECT_EQ(Written(party), wire);
    Party back = Read<Party>(wire);
    EXPECT_EQ(back.maxPlayers, 4u);
    ASSERT_EQ(back.players.size(), 1u);
    EXPECT_EQ(back.players[0]->avatarId, "v");
    EXPECT_EQ(back.host, std::optional<std::string>("h"));
}

TEST(RecordLayout, InviteAndChatMessage) {
    Invite invite;
    invite.senderID = "s";
    invite.senderName = "n";
    invite.receiverID = "r";
    invite.partyID = "p";
    const Bytes inviteWire = Cat({S("s"), S("n"), S("r"), S("p")});
    EXPECT_EQ(Written(invite), inviteWire);
    EXPECT_EQ(Read<Invite>(inviteWire).receiverID, "r");

    ChatMessage chat;
    chat.chatType = ChatType::CoalitionChat;
    chat.senderId = "s";
    chat.receiverID = "r";
    chat.playerName = "n";
    chat.isSystemMessage = true;
    chat.content = "c";
    // The chat type takes 16 bits, while the system flag is a single byte placed between the
    // player name and the content.
    const Bytes chatWire = Cat({{0, 2}, S("s"), S("r"), S("n"), {1}, S("c")});
    EXPECT_EQ(Written(chat), chatWire);
    ChatMessage back = Read<ChatMessage>(chatWire);
    EXPECT_EQ(back.chatType, ChatType::CoalitionChat);
    EXPECT_EQ(back.playerName, "n");
    EXPECT_TRUE(back.isSystemMessage);
    EXPECT_EQ(back.content, "c");
}

TEST(RecordLayout, InterpolationRecords) {
    // position (12), velocity, state (1 byte), tick: 21 bytes.
    const Bytes snapshot = Cat({kOne, kTwo, kThree, kFourAndAHalf, {1}, {0, 0, 0, 7}});
    InterpolationData data({1, 2, 3}, 4.5f, ModifyTransformState::Vault, 7);
    // The state takes one byte here, unlike the 16-bit enums in the chat and hit records, so
    // widening it would move the tick.
    EXPECT_EQ(Written(data), snapshot);
    InterpolationData d = Read<InterpolationData>(snapshot);
    EXPECT_EQ(d.position, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(d.velocity, 4.5f);
    EXPECT_EQ(d.state, ModifyTransformState::Vault);
    EXPECT_EQ(d.currentInterpolationTick, 7u);

    InterpolationRequest request;
    request.playerID = "p";
    request.gameobjectID = kId;
    request.lastFramePosition = {1, 0, -1};
    request.lastFrameVelocity = 2.5f;
    request.lastFrame = 99;
    // The frame number takes eight bytes, whereas the tick in a snapshot takes four. The object id
    // goes as a counted byte array.
    const Bytes requestWire = Cat({S("p"), kIdBytes, kOne, kZero, kMinusOne, kTwoAndAHalf, {0, 0, 0, 0, 0, 0, 0, 99}});
    EXPECT_EQ(Written(request), requestWire);
    InterpolationRequest r = Read<InterpolationRequest>(requestWire);
    EXPECT_EQ(r.gameobjectID, kId);
    EXPECT_EQ(r.lastFramePosition, (engine::Vector3{1, 0, -1}));
    EXPECT_EQ(r.lastFrameVelocity, 2.5f);
    EXPECT_EQ(r.lastFrame, 99u);

    // The second snapshot is zero apart from its tick, so the two entries differ and their order
    // can be checked.
    std::deque<InterpolationData> queue{data, InterpolationData({0, 0, 0}, 0, ModifyTransformState::None, 8)};
    InterpolationResponse response(queue, "p", kId);
    // After the ids come a count of 2 and the snapshots in queue order, 21 bytes each. The second
    // is four zero floats, state 0 and tick 8.
    const Bytes responseWire =
        Cat({S("p"), kIdBytes, {0, 0, 0, 2}, snapshot, kZero, kZero, kZero, kZero, {0}, {0, 0, 0, 8}});
    EXPECT_EQ(Written(response), responseWire);
    InterpolationResponse back = Read<InterpolationResponse>(responseWire);
    ASSERT_EQ(back.data().size(), 2u);
    EXPECT_EQ(back.data().front().currentInterpolationTick, 7u);  // oldest first
    EXPECT_EQ(back.data().back().currentInterpolationTick, 8u);
}

TEST(RecordLayout, DeathAndHealing) {
    PlayerDiedEvent died("o", "v", "w", kId, Guid(), {0, 0, 1}, true);
    // These events send object ids as text, not as the byte array used by the interpolation and
    // hit records: 36 characters make 72 bytes plus the count, against 20 bytes in the other form.
    // Mixing the two forms would shift whatever follows.
    const Bytes diedWire = Cat({S("o"), S("v"), S("w"), S("00112233-4455-6677-8899-aabbccddeeff"),
                                S("00000000-0000-0000-0000-000000000000"), kZero, kZero, kOne, {1}});
    EXPECT_EQ(Written(died), diedWire);
    PlayerDiedEvent back = Read<PlayerDiedEvent>(diedWire);
    EXPECT_EQ(back.offenderID, "o");
    EXPECT_EQ(back.playerWhoDiedID, "v");
    EXPECT_EQ(back.weaponID, "w");
    EXPECT_EQ(back.gameobjectIDOfPlayerWhoDied, kId);
    // The all-zero text reads back as an empty Guid, so a missing offender object survives the
    // trip.
    EXPECT_TRUE(back.gameobjectIDOfOffender.empty());
    EXPECT_EQ(back.position, (engine::Vector3{0, 0, 1}));
    EXPECT_TRUE(back.headshot);

    AddHealthEvent healed;
    healed.amount = 2.5f;
    healed.playerID = "p";
    healed.gameobjectID = kId;
    // The amount comes first here, ahead of both ids.
    const Bytes healedWire = Cat({kTwoAndAHalf, S("p"), S("00112233-4455-6677-8899-aabbccddeeff")});
    EXPECT_EQ(Written(healed), healedWire);
    AddHealthEvent h = Read<AddHealthEvent>(healedWire);
    EXPECT_EQ(h.amount, 2.5f);
    EXPECT_EQ(h.playerID, "p");
    EXPECT_EQ(h.gameobjectID, kId);
}

// The hit point goes first; the shot's start and the surface normal follow the ids.
TEST(RecordLayout, HitObjectRequestVectorOrder) {
    // The constructor takes the shot's start, the hit point and the normal, in that order. Filling
    // them with 1, 2 and 3 makes the different order on the wire easy to see.
    HitObjectRequest hit({1, 1, 1}, {2, 2, 2}, {3, 3, 3}, "ak", "pl", kId, TypeOfHit::Melee);
    // The single zero byte in front is written by Serialize itself and consumed by ReadTagged. The
    // hit type closes the record as 16 bits, with Melee as 1.
    const Bytes wire = Cat({{0}, kTwo, kTwo, kTwo, S("ak"), S("pl"), kIdBytes, kOne, kOne, kOne, kThree, kThree, kThree,
                            {0, 1}});
    EXPECT_EQ(Written(hit), wire);
    MessageReader r(wire.data(), wire.size());
    // ReadTagged is a static function that returns a pointer, so the Read helper, which fills a
    // default-constructed record, is not used here.
    auto read = HitObjectRequest::ReadTagged(r);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(r.remaining(), 0u);
    // The three vectors are held through pointers. The fatal check ends the test before a null one
    // would be dereferenced below.
    ASSERT_TRUE(read->position && read->rootPosition && read->normalPosition);
    EXPECT_EQ(read->position->GetVector3(), (engine::Vector3{2, 2, 2}));
    EXPECT_EQ(read->rootPosition->GetVector3(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(read->normalPosition->GetVector3(), (engine::Vector3{3, 3, 3}));
    EXPECT_EQ(read->typeOfHit, TypeOfHit::Melee);
}
