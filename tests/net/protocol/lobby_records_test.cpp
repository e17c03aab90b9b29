/*
 * Checks the lobby records by writing them and reading them back. Bytes returns the raw output for
 * comparison with literal byte lists, while RoundTrip reads that output into a default-constructed
 * record and expects no byte to be left. The tests cover string encoding, ids replaced during
 * writing, a field sent only in one status, nested player and match lists, and counts that the
 * remaining bytes cannot hold.
 */
#include <gtest/gtest.h>

#include "net/protocol/lobby_records.hpp"

using namespace quelmark;

namespace {
std::vector<uint8_t> Bytes(const ISerializable& r) {
    MessageWriter w;
    r.Serialize(w);
    return w.bytes();
}
template <class T>
T RoundTrip(const T& in) {
    MessageWriter w;
    in.Serialize(w);
    MessageReader r(w.bytes());
    T out;
    out.Deserialize(r);
    // A leftover byte means that Serialize and Deserialize disagree about the fields. The check is
    // non-fatal, so the record is still returned and the caller's expectations run too.
    EXPECT_EQ(r.remaining(), 0u);
    return out;
}
}  // namespace

TEST(LobbyRecords, StringsAndTheSearchRequestAreByteExact) {
    MatchID ab("ab");
    // The prefix counts bytes, not characters: two letters at two bytes each give 4. The count
    // goes high byte first, the letters low byte first.
    EXPECT_EQ(Bytes(ab), (std::vector<uint8_t>{0, 0, 0, 4, 0x61, 0, 0x62, 0}));
    EXPECT_EQ(Bytes(MatchID("")), (std::vector<uint8_t>{0, 0, 0, 0}));
    SearchMatchRequest unranked(MatchType::UnRanked, MatchGameModeType::BombDefuse, std::nullopt);
    // Two 16-bit enum values come first; an absent optional string then goes as a bare zero count.
    EXPECT_EQ(Bytes(unranked), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0}));
    SearchMatchRequest tutorial(MatchType::Custom, MatchGameModeType::Tutorial, std::string("x"));
    EXPECT_EQ(Bytes(tutorial), (std::vector<uint8_t>{0, 0, 0, 6, 0, 0, 0, 2, 'x', 0}));
}

TEST(LobbyRecords, EmptyIdsAreReplacedInTheRecordItself) {
    Party party;
    party.partyID = "";
    auto bytes = Bytes(party);
    // Serialize is reached through a const reference, yet the member itself has changed
    // afterwards. IsEmpty still treats the replacement text as empty.
    EXPECT_EQ(party.partyID, kEmptyGuidText);
    EXPECT_TRUE(party.IsEmpty());
    Party read = RoundTrip(party);
    EXPECT_EQ(read.partyID, kEmptyGuidText);
    EXPECT_EQ(read.host, std::optional<std::string>(""));  // an absent host goes as the empty string

    // An absent and an empty party id both end as a present empty string, so writing removes the
    // difference between them.
    for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>("")}) {
        Invite invite;
        invite.senderID = "s";
        invite.partyID = id;
        Bytes(invite);
        EXPECT_EQ(invite.partyID, std::optional<std::string>(""));
    }
}

TEST(LobbyRecords, FriendRoomIdTravelsOnlyWhilePlaying) {
    for (FriendStatus status : {FriendStatus::Playing, FriendStatus::Online, FriendStatus::None}) {
        SvlFriendInfo f;
        f.username = "u";
        f.id = "i";
        f.status = status;
        f.roomId = "room";
        f.avatarId = "av";
        f.bannerId = "bn";
        auto bytes = Bytes(f);
        // username(4+2) id(4+2) status(1), then the room id (4+8) or directly the avatar id.
        MessageReader r(bytes);
        r.ReadString();
        r.ReadString();
        r.ReadByte();
        // The room id is left out, not blanked, so the fourth field shifts: a reader must know the
        // status before it can tell which string comes next.
        EXPECT_EQ(r.ReadString(), status == FriendStatus::Playing ? "room" : "av");
        SvlFriendInfo back = RoundTrip(f);
        EXPECT_EQ(back.roomId, status == FriendStatus::Playing ? "room" : "");
        EXPECT_EQ(back.avatarId, "av");
        EXPECT_EQ(back.bannerId, "bn");
    }
}

TEST(LobbyRecords, PlayersPartiesAndListingsRoundTrip) {
    auto member = std::make_shared<LobbyPlayer>();
    member->playerName = "Ana";
    member->cachedLevel = 12;
    member->playerID = "acc-1";
    member->avatarId = "PR0001";
    Party party;
    party.partyID = "p-1";
    party.maxPlayers = 4;
    party.players = {member};
    party.host = "acc-1";
    Party back = RoundTrip(party);
    ASSERT_EQ(back.players.size(), 1u);
    EXPECT_EQ(back.players[0]->playerName, "Ana");
    EXPECT_EQ(back.players[0]->cachedLevel, 12);
    EXPECT_EQ(back.players[0]->matchID, kEmptyGuidText);
    EXPECT_TRUE(back.IsHost("acc-1"));
    EXPECT_TRUE(back.IsPartyMember("acc-1"));
    EXPECT_FALSE(Party().IsHost(""));  // no host set

    MatchUpdate update;
    update.lastUpdateTime = "t";
    auto listing = std::make_shared<LobbyMatch>();
    listing->gamemode = MatchGameModeType::SecureTheArea;
    listing->matchType = MatchType::Featured;
    listing->matchID = "m";
    listing->playerIDs = {"a", "b"};
    update.matches = {listing};
    auto bytes = Bytes(*listing);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 3);  // mode first, 16-bit
    MatchUpdate u = RoundTrip(update);
    ASSERT_EQ(u.matches.size(), 1u);
    EXPECT_EQ(u.matches[0]->playerIDs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(u.matches[0]->matchType, MatchType::Featured);
}

TEST(LobbyRecords, ImpossibleCountsAreRefused) {
    MessageWriter w;
    w.Write(std::string("t"));
    w.Write(int32_t(1000000));  // a million listings in a few bytes
    MessageReader r(w.bytes());
    MatchUpdate u;
    EXPECT_THROW(u.Deserialize(r), WireError);
    // A negative count raises the same error and is not taken as an empty list.
    MessageWriter neg;
    neg.Write(int32_t(-1));
    MessageReader nr(neg.bytes());
    EXPECT_THROW(ReadRecordArray<LobbyPlayer>(nr, 8), WireError);
}
