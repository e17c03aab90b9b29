/*
 * Checks the game server protocol at byte level: tag tables, the payloads that are not records,
 * and the records themselves. Expected messages are assembled by small big-endian helpers,
 * compared with what the writers produce, then fed to the readers, which must consume them to the
 * last byte. Tests that use the GameServerRecords fixture get the record classes registered and
 * DarkRiftManager initialised first, and the manager disposed afterwards. Truncated or oversized
 * input is expected to throw, not to yield a partial record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/support/scripted_game_server.hpp"

using namespace quelmark;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the callback a new MessageWriter and returns a copy of its bytes, so a test can compare
// one write call, or one base class's part of a record, in isolation.
template <class F>
Bytes Written(F&& write) {
    MessageWriter w;
    write(w);
    return w.bytes();
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// int32 byte count, then UTF-16LE (ASCII only here).
Bytes Str(const std::string& s) {
    // The prefix counts bytes, so "p1" has a prefix of 4. It is big-endian, while each character
    // is written low byte first.
    auto n = static_cast<uint32_t>(s.size() * 2);
    Bytes b{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (char c : s) b.insert(b.end(), {uint8_t(c), 0});
    return b;
}
Bytes I32(int32_t v) {
    // Shifting the unsigned copy gives the two's complement pattern for negative values: -5
    // becomes FF FF FF FB.
    auto u = static_cast<uint32_t>(v);
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}
Bytes U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
// The bytes an empty NetworkHashtable is expected to write. They still take up eight bytes, so an
// empty table is not the same as an absent one.
const Bytes kEmptyTable = {0, 0, 0, 0, 0, 0, 0, 0};

// Decodes into a default-constructed T. Leftover bytes are reported with the record's type name,
// but EXPECT_EQ does not stop the test, so the caller still receives the value and can check its
// fields.
template <class T>
T ReadBack(const Bytes& b) {
    MessageReader r(b.data(), b.size());
    T t;
    t.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u) << t.TypeName();
    return t;
}

// Shows only that Serialize and Deserialize agree with each other. A field order changed in both
// would still pass, so layouts that matter are also compared with literal bytes.
template <class T>
T RoundTrip(const T& rec) {
    MessageWriter w;
    rec.Serialize(w);
    return ReadBack<T>(w.bytes());
}

class GameServerRecords : public ::testing::Test {
protected:
    // GoogleTest runs SetUp before each fixture test, so both registration calls can run many
    // times in one process. Registration comes before Initialize here; keep that order.
    void SetUp() override {
        RegisterCoreRecordClasses();
        RegisterGameServerRecordClasses();
        DarkRiftManager::Initialize();
    }
    void TearDown() override { DarkRiftManager::Dispose(); }
};

}  // namespace

// ---------------------------------------------------------------- tags

TEST(GameServerTags, RequestDeliveryOwnersAndReservedTags) {
    // Each set collects every tag with one trait and is compared whole, so a tag that gains or
    // loses the trait fails the test just as a missing entry does.
    std::set<uint16_t> unreliable, notSent, subject, handWritten;
    for (uint16_t t = 0; t <= kLastGameServerRequestTag; ++t) {
        auto tag = static_cast<GameServerClientRequestTags>(t);
        const auto& info = RequestInfo(tag);
        if (!IsReliable(tag)) unreliable.insert(t);
        if (!IsSentByClient(tag)) notSent.insert(t);
        if (info.owner == RequestOwner::Subject) subject.insert(t);
        if (info.payload == GamePayload::ObjectStream || info.payload == GamePayload::SyncValue) handWritten.insert(t);
        // Ownership and sendability are queried separately and must agree: a tag has the NotSent
        // owner exactly when IsSentByClient is false.
        EXPECT_EQ(info.owner == RequestOwner::NotSent, !IsSentByClient(tag)) << info.name;
    }
    EXPECT_EQ(unreliable, (std::set<uint16_t>{10, 24}));
    EXPECT_EQ(notSent, (std::set<uint16_t>{0, 2, 3, 9, 13, 19, 23}));
    EXPECT_EQ(subject, (std::set<uint16_t>{1, 5, 10, 11, 15, 16, 18, 20, 24, 25}));
    EXPECT_EQ(handWritten, (std::set<uint16_t>{5, 25}));
    EXPECT_STREQ(RequestInfo(GameServerClientRequestTags::ResyncMatchObjects).name, "ResyncMatchObjects");
    EXPECT_EQ(RequestInfo(GameServerClientRequestTags::ResyncMatchObjects).payload, GamePayload::None);
    EXPECT_STREQ(RequestInfo(GameServerClientRequestTags::HitObject).recordName, "HitObjectRequest");
    EXPECT_EQ(RequestInfo(GameServerClientRequestTags::HitObject).payload, GamePayload::RecordArray);
}

TEST(GameServerTags, ResponseRangeUnreadPayloadsAndOfflineForms) {
    struct Case {
        uint16_t tag;
        bool known;
    };
    // Known tags run from 0 to 53, with 65535 as a separate known value. 54 and 65534 test the
    // edges next to those ranges, so a plain upper limit check would not be enough.
    for (Case c : {Case{0, true}, Case{53, true}, Case{54, false}, Case{1000, false}, Case{65534, false},
                   Case{65535, true}})
        EXPECT_EQ(ToGameServerResponseTag(c.tag).has_value(), c.known) << c.tag;

    // The loop stops at kLastGameServerResponseTag and so does not reach 65535, which is checked
    // on its own below.
    std::set<uint16_t> unread, offlineDiffers;
    for (uint16_t t = 0; t <= kLastGameServerResponseTag; ++t) {
        const auto& info = ResponseInfo(static_cast<GameServerResponseTags>(t));
        if (!IsPayloadRead(t)) unread.insert(t);
        if (info.offlinePayload) offlineDiffers.insert(t);
    }
    EXPECT_EQ(unread, (std::set<uint16_t>{0, 18, 25, 27, 31, 32, 35}));
    EXPECT_EQ(offlineDiffers, (std::set<uint16_t>{10, 14, 28, 36, 38, 39, 42, 45, 47, 48}));
    // IsPayloadRead takes the raw number, so it must also answer for a tag outside the table:
    // false for 54, and true for the special 65535.
    EXPECT_FALSE(IsPayloadRead(54));
    EXPECT_TRUE(IsPayloadRead(65535));
    EXPECT_EQ(ResponseInfo(GameServerResponseTags::DisconnectionReason).payload, GamePayload::UInt16);
    EXPECT_FALSE(ResponseInfo(GameServerResponseTags::UpdateProfile).sentOffline);
    EXPECT_STREQ(ResponseInfo(GameServerResponseTags::Authenticated).recordName, "Match");
}

// ---------------------------------------------------------------- non-record payloads

TEST(GameServerPayloads, MatchStreamIsSixBytesWithoutAStateChange) {
    NetworkHashtable table;
    // 42.5f is 0x422A0000, sent high byte first, and the state follows as a two-byte 6. Four plus
    // two bytes give kMatchStreamHeadBytes.
    const Bytes head = {0x42, 0x2A, 0, 0, 0, 6};  // 42.5 s, GamePhase
    EXPECT_EQ(Written([](auto& w) { WriteMatchStream(w, 42.5f, MatchState::GamePhase, nullptr); }), head);
    EXPECT_EQ(head.size(), kMatchStreamHeadBytes);
    // The pointer decides whether a table is written. An empty table still adds its eight bytes,
    // whereas nullptr adds nothing.
    EXPECT_EQ(Written([&](auto& w) { WriteMatchStream(w, 42.5f, MatchState::GamePhase, &table); }),
              Cat({head, kEmptyTable}));

    MessageReader plain(head.data(), head.size());
    auto h = ReadMatchStreamHead(plain);
    EXPECT_FLOAT_EQ(h.timeLeft, 42.5f);
    EXPECT_EQ(h.state, MatchState::GamePhase);
    // The head used up all six bytes, so there is no state data to read. The reader reports that
    // as an empty optional and does not throw.
    EXPECT_FALSE(ReadMatchStreamStateData(plain).has_value());

    Bytes withTable = Cat({head, kEmptyTable});
    MessageReader full(withTable.data(), withTable.size());
    // The head must be consumed first, because the state data has no marker of its own and is
    // simply whatever follows in the same reader.
    ReadMatchStreamHead(full);
    auto data = ReadMatchStreamStateData(full);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 0u);

    // Five bytes hold the whole float but only half of the state, so the read must throw instead
    // of returning a time with an invented state.
    MessageReader cut(head.data(), 5);
    EXPECT_THROW(ReadMatchStreamHead(cut), WireError);
}

TEST_F(GameServerRecords, ObjectStreamSyncValueAndDisconnectionReasonLayouts) {
    auto guid = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    // A length of 16 comes first. The first three GUID groups are stored byte-reversed, so
    // 00112233 becomes 33 22 11 00, while the last eight bytes keep their printed order.
    const Bytes guidBytes = {0, 0, 0, 16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

    Bytes stream = Written([&](auto& w) { WriteObjectStreamHeader(w, guid, "p1"); });
    EXPECT_EQ(stream, Cat({guidBytes, Str("p1")}));
    MessageReader sr(stream.data(), stream.size());
    auto sh = ReadObjectStreamHeader(sr);
    EXPECT_EQ(sh.objectID, guid);
    EXPECT_EQ(sh.senderId, "p1");

    NetworkedValue value(int32_t{7});
    Bytes sync = Written([&](auto& w) { WriteSyncValue(w, "p1", guid, "health", value); });
    // The sender comes before the object ID here, the reverse of the object stream header above.
    // The value carries its type name in front, which tells the reader how to decode the four
    // bytes of 7.
    EXPECT_EQ(sync, Cat({Str("p1"), guidBytes, Str("health"), Str(value.NameOfType), I32(7)}));
    MessageReader yr(sync.data(), sync.size());
    auto yh = ReadSyncValueHeader(yr);
    EXPECT_EQ(yh.senderId, "p1");
    EXPECT_EQ(yh.objectID, guid);
    // Continues on the same reader as the header, since the property name starts where the object
    // ID ended.
    auto body = ReadSyncValueBody(yr);
    EXPECT_EQ(body.propertyName, "health");
    int32_t v = 0;
    EXPECT_TRUE(body.value.TryGetValue(v));
    EXPECT_EQ(v, 7);

    EXPECT_EQ(Written([](auto& w) {
                  WriteDisconnectionReason(w, DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount);
              }),
              (Bytes{0, 2}));
    Bytes reason = {0, 4};
    MessageReader rr(reason.data(), reason.size());
    EXPECT_EQ(ReadDisconnectionReason(rr), DisconnectionReason::OnOldBuild);
}

// ---------------------------------------------------------------- records

TEST_F(GameServerRecords, SelectionResultWireFormAndListKeying) {
    SelectionResult fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    // The default spawn point is -1, not 0, so a new selection is not all zeros on the wire. The
    // remaining fields are empty strings and zero counts.
    EXPECT_EQ(Written([&](auto& w) { fresh.Serialize(w); }),
              Cat({Str(""), I32(0), Str(""), I32(0), I32(-1), I32(0)}));

    SelectionResult pick;
    pick.SetOperator("op").SetWeapons(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A", "B"}));
    pick.SetAttachments({{"A", {"a1"}}, {"B", {}}});
    pick.SetCosmetics({{"A", {"c1", "c2"}}});
    pick.spawnPointID = 3;
    pick.selectionOfPlayerID = "acc-1";
    Bytes b = Written([&](auto& w) { pick.Serialize(w); });
    // Attachment and cosmetic lists travel without weapon names. The reader pairs each list with a
    // weapon by position, so the lists must be in the same order as the weapons. B has no
    // attachments but still sends a count of 0 to hold its place.
    EXPECT_EQ(b, Cat({Str("op"), I32(2), Str("A"), Str("B"), Str("acc-1"), I32(2), I32(1), Str("a1"), I32(0), I32(3),
                      I32(1), I32(2), Str("c1"), Str("c2")}));
    auto back = ReadBack<SelectionResult>(b);
    EXPECT_EQ(back.selectedAttachments, pick.selectedAttachments);
    EXPECT_EQ(back.selectedCosmetics, pick.selectedCosmetics);
    EXPECT_EQ(back.spawnPointID, 3);
    EXPECT_EQ(back.selectionOfPlayerID, "acc-1");

    // Three attachment lists for two weapons: the third is read and dropped; one list keys
    // only the first weapon.
    Bytes extra = Cat({Str("op"), I32(2), Str("A"), Str("B"), Str(""), I32(3), I32(1), Str("x"), I32(0), I32(1),
                       Str("z"), I32(-1), I32(1), I32(1), Str("c")});
    auto e = ReadBack<SelectionResult>(extra);
    // Were the surplus list not consumed, its count and "z" would be taken for the spawn point and
    // cosmetics, and ReadBack would report leftover bytes.
    ASSERT_EQ(e.selectedAttachments.size(), 2u);
    EXPECT_EQ(e.selectedAttachments[0], (std::pair<std::string, std::vector<std::string>>{"A", {"x"}}));
    ASSERT_EQ(e.selectedCosmetics.size(), 1u);
    EXPECT_EQ(e.selectedCosmetics[0].first, "A");

    auto weapons = back.selectedWeapons;
    // Reset sets the spawn point back to -1 but leaves the player ID and the weapons member as
    // they were. IsEmpty must still return true, so a remaining player ID does not make a
    // selection count as filled.
    back.Reset();
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(back.selectedWeapons, weapons);
    EXPECT_EQ(back.selectionOfPlayerID, "acc-1");
    EXPECT_EQ(back.spawnPointID, -1);
}

TEST_F(GameServerRecords, MatchSettingsWireForm) {
    MatchSettings s;
    // Default settings are not all zeros: the integers 10 and 1, the float 5.0 (0x40A00000) and a
    // final byte of 1 are all part of the expected form.
    EXPECT_EQ(Written([&](auto& w) { s.Serialize(w); }),
              Cat({I32(10), kEmptyTable, I32(1), {0}, {0x40, 0xA0, 0, 0}, I32(0), {1}}));
    s.respawnTime = 2.5f;
    s.notAllowedOperators = {"OP1"};
    s.operatorsNotSelectableByAI = {"OP2"};
    s.matchCustomProperties.Add("map", std::string("Harbour"));
    auto back = RoundTrip(s);
    EXPECT_FLOAT_EQ(back.respawnTime, 2.5f);
    EXPECT_EQ(back.notAllowedOperators, s.notAllowedOperators);
    // operatorsNotSelectableByAI was set before writing but is not sent, so the receiver keeps its
    // own empty default.
    EXPECT_TRUE(back.operatorsNotSelectableByAI.empty());
    std::string map;
    EXPECT_TRUE(back.matchCustomProperties.TryGetValue("map", map));
    EXPECT_EQ(map, "Harbour");
}

TEST_F(GameServerRecords, MatchPlayerAndMatchWholeWireForms) {
    using testing_support::WireMatch;
    using testing_support::WireMatchPlayer;
    auto p = std::make_shared<WireMatchPlayer>();
    p->playerName = "Ana";
    p->cachedLevel = 12;
    p->playerID = "acc-1";
    p->playerIDHash = -5;
    p->avatarId = "PR0001";
    p->bannerId = "PR0003";
    p->selectedLoadout = true;
    p->spectating = true;
    p->team = PlayerTeam::LastOrder;
    p->side = PlayerSide::Defender;
    p->killedByHeadshot = true;  // local only
    p->customProperties->Add("Ping", 25.0f);

    // The qualified call bypasses virtual dispatch and writes only the PlayerBase part. Its length
    // marks where the MatchPlayer fields start in the full record, which lets the tail be compared
    // on its own.
    Bytes base = Written([&](auto& w) { p->PlayerBase::Serialize(w); });
    Bytes whole = Written([&](auto& w) { p->Serialize(w); });
    Bytes tail(whole.begin() + static_cast<long>(base.size()), whole.end());
    Bytes table = Written([&](auto& w) { p->customProperties->Serialize(w); });
    Bytes selection = Written([&](auto& w) { SelectionResult().Serialize(w); });
    // The tail is the property table, three one-byte flags, team and side as two bytes each, a
    // nested default selection, then the ID hash, avatar and banner. No byte stands for
    // killedByHeadshot.
    EXPECT_EQ(tail, Cat({table, {1, 0, 1}, U16(2), U16(2), selection, I32(-5), Str("PR0001"), Str("PR0003")}));

    auto pb = ReadBack<WireMatchPlayer>(whole);
    EXPECT_EQ(pb.playerID, "acc-1");
    EXPECT_EQ(pb.cachedLevel, 12);
    EXPECT_EQ(pb.playerIDHash, -5);
    EXPECT_EQ(pb.team, PlayerTeam::LastOrder);
    EXPECT_EQ(pb.side, PlayerSide::Defender);
    EXPECT_TRUE(pb.selectedLoadout && pb.spectating && !pb.readyForMatch);
    EXPECT_FALSE(pb.killedByHeadshot);
    // Decodes bytes written by WireMatchPlayer with MatchPlayer itself, so both types must share
    // one layout. The ping of 25 arrives through the "Ping" custom property.
    MatchPlayer real;
    MessageReader realReader(whole.data(), whole.size());
    real.Deserialize(realReader);
    EXPECT_FLOAT_EQ(real.ping(), 25.0f);
    EXPECT_FALSE(real.hasObjectiveUtility());

    WireMatch m;
    m.matchID = "m1";
    m.gamemode = MatchGameModeType::SecureTheArea;
    m.matchType = MatchType::Featured;
    m.playerIDs = {"acc-1"};
    m.settings = std::make_shared<MatchSettings>();
    m.timeLeft = 12.5f;
    m.matchState = MatchState::PreparationPhase;
    m.masterClientID = "acc-1";
    m.matchTimer = 40;
    m.players = {p};
    m.defaultStartMatchTime = 9;
    m.hasBeenInitialized = true;
    // Eight different bytes make the order visible: the frame must appear as 1 to 8, high byte
    // first.
    m.serverFrame = 0x0102030405060708ULL;
    m.isOffline = true;  // never on the wire
    Bytes mb = Written([&](auto& w) { m.Serialize(w); });
    Bytes listing = Written([&](auto& w) { m.LobbyMatch::Serialize(w); });
    Bytes settings = Written([&](auto& w) { m.settings->Serialize(w); });
    // 12.5f is 0x41480000 and PreparationPhase is 5. The player array is a count of 1 followed by
    // the complete player record, with no length of its own, so a change to the player layout also
    // moves every match field after it.
    EXPECT_EQ(mb, Cat({listing, settings, {0x41, 0x48, 0, 0}, U16(5), Str("acc-1"), I32(40), I32(1), whole, I32(9),
                       {1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}}));
    auto mback = ReadBack<WireMatch>(mb);
    EXPECT_EQ(mback.matchState, MatchState::PreparationPhase);
    EXPECT_EQ(mback.matchTimer, 40u);
    ASSERT_EQ(mback.players.size(), 1u);
    EXPECT_EQ(mback.players[0]->playerID, "acc-1");
    EXPECT_TRUE(mback.settings != nullptr);
    EXPECT_FALSE(mback.isOffline);
    EXPECT_EQ(mback.serverFrame, m.serverFrame);

    // Fewer bytes than a player needs: refused before anything is made.
    Bytes cut(mb.begin(), mb.begin() + static_cast<long>(listing.size() + settings.size() + 4 + 2 + 14 + 4 + 4 + 10));
    // After the listing and settings come 4 bytes of time, 2 of state, 14 for "acc-1" (4 plus 5
    // times 2), 4 of timer and 4 of player count. The count promises one player, but only 10 bytes
    // of it are left.
    MessageReader r(cut.data(), cut.size());
    WireMatch broken;
    EXPECT_THROW(broken.Deserialize(r), WireError);

    MatchFields timer;
    // The fraction is cut off, not rounded, so 27.9 gives 27.
    timer.UpdateTimer(27.9f);
    EXPECT_EQ(timer.matchTimer, 27u);
}

TEST(MatchTimer, ATimeBeyondWhatA64BitIntegerHoldsGivesZeroAndOthersKeepTheir32BitPattern) {
    struct Case {
        float seconds;
        uint32_t timer;
    };
    for (const Case& c : {Case{27.9f, 27u}, Case{-1.5f, 0xFFFFFFFFu}, Case{4294967296.0f + 4096.0f, 4096u},
                          Case{2.97649e+29f, 0u}, Case{-2.97649e+29f, 0u}, Case{0x1p63f, 0u},
                          Case{std::numeric_limits<float>::infinity(), 0u}, Case{std::nanf(""), 0u}}) {
        MatchFields timer;
        // Starting from 7 shows that the zero cases really store 0 and do not merely leave the
        // timer untouched.
        timer.matchTimer = 7;
        timer.UpdateTimer(c.seconds);
        EXPECT_EQ(timer.matchTimer, c.timer) << c.seconds;
    }
}

TEST_F(GameServerRecords, TeamUpdateMatchResultAndCustomRoom) {
    PlayerTeamUpdate t;
    t.playerID = "p";
    t.playerSide = PlayerSide::Defender;
    t.playerTeam = PlayerTeam::Resistance;
    Bytes tb = Written([&](auto& w) { t.Serialize(w); });
    // Side is sent before team. Defender is 2 and Resistance is 1, so swapping the two fields
    // would change the bytes.
    EXPECT_EQ(tb, Cat({Str("p"), U16(2), U16(1)}));
    EXPECT_EQ(ReadBack<PlayerTeamUpdate>(tb).playerTeam, PlayerTeam::Resistance);

    MatchResult result;
    result.type = MatchType::UnRanked;
    result.gamemode = MatchGameModeType::BombDefuse;
    // An empty progression is 36 bytes: 8, four int32 values of 4, 8 and 4. It has no presence
    // flag, so a match result without progress still carries all of them.
    const Bytes emptyProgression = Cat({{0, 0, 0, 0, 0, 0, 0, 0}, I32(0), I32(0), I32(0), I32(0), {0, 0, 0, 0, 0, 0, 0, 0},
                                        I32(0)});
    EXPECT_EQ(Written([&](auto& w) { result.Serialize(w); }), Cat({I32(0), I32(1), I32(1), emptyProgression, kEmptyTable}));
    auto reward = std::make_shared<ProgressReward>();
    reward->rewardID = "r";
    reward->amount = 50;
    reward->rewardType = RewardType::Item;
    reward->origin = OriginObject::Rank;
    result.progression.rewards = {reward};
    result.progression.levelProgress.newLevel = 4;
    result.customData.Add("resistanceScore", int32_t{2});
    auto back = RoundTrip(result);
    // ASSERT_EQ stops the test here if the array is empty, since the next lines index its first
    // element.
    ASSERT_EQ(back.progression.rewards.size(), 1u);
    EXPECT_EQ(back.progression.rewards[0]->rewardType, RewardType::Item);
    EXPECT_EQ(back.progression.rewards[0]->origin, OriginObject::Rank);
    EXPECT_EQ(back.progression.levelProgress.newLevel, 4);
    int32_t score = 0;
    EXPECT_TRUE(back.customData.TryGetValue("resistanceScore", score));
    EXPECT_EQ(score, 2);
    EXPECT_EQ(Written([&](auto& w) { reward->Serialize(w); }),
              Cat({Str("r"), Str(""), I32(50), Str(""), U16(2), U16(4)}));

    CustomLobby room;
    room.matchID_ = "room";
    room.matchName_ = "name";
    room.gamemode_ = MatchGameModeType::Practice;
    room.creatorId_ = "acc-1";
    room.mapName_ = "Harbour";
    NetworkedValue plugin(int32_t{3});
    // A null value pointer still produces an entry: the type name of a string followed by a zero
    // length. The reader can therefore expect two typed values in every room.
    Bytes rb = Written([&](auto& w) { WriteCustomLobby(w, room, &plugin, nullptr); });
    EXPECT_EQ(rb, Cat({Str("room"), Str("name"), I32(2), Str("acc-1"), I32(0), Str("Harbour"), Str(plugin.NameOfType),
                       I32(3), Str(NetworkedValue(std::string()).NameOfType), I32(0)}));
    MessageReader rr(rb.data(), rb.size());
    CustomLobby got;
    // ReadCustomLobby fills the room passed in and returns the typed values separately, because
    // their types are known only from the names in the message.
    auto values = ReadCustomLobby(rr, got);
    EXPECT_EQ(rr.remaining(), 0u);
    EXPECT_EQ(got.mapName(), "Harbour");
    EXPECT_EQ(got.gamemode(), MatchGameModeType::Practice);
    EXPECT_EQ(got.creatorId(), "acc-1");
    int32_t pv = 0;
    EXPECT_TRUE(values.gamemodePlugin->TryGetValue(pv));
    EXPECT_EQ(pv, 3);

    // The mode change reads like the room's tail; writing it is refused.
    Bytes ev = Cat({I32(5), I32(0), Str(plugin.NameOfType), I32(3), Str(plugin.NameOfType), I32(4)});
    // Uses ReadBack on hand-made bytes, because RoundTrip would have to call Serialize, which
    // throws for this event.
    auto change = ReadBack<UpdateGamemodeDataEvent>(ev);
    EXPECT_EQ(change.gamemode, MatchGameModeType::IntelGather);
    EXPECT_TRUE(change.players.empty());
    MessageWriter w;
    EXPECT_THROW(change.Serialize(w), std::logic_error);
}

namespace {

TEST_F(GameServerRecords, ProgressionAndSimplifiedMissionWireForms) {
    const Bytes half = {0x3F, 0, 0, 0}, two = {0x40, 0, 0, 0};
    // Two missions and no rewards: level progress, a mission array of two, battle pass, empty rewards.
    PlayerProgressionResponse progression;
    progression.levelProgress.newLevel = 2;
    for (auto [id, p] : {std::pair{"m1", 0.5f}, std::pair{"m2", 2.0f}}) {
        auto m = std::make_shared<MissionProgress>();
        m->missionID = id;
        m->currentProgress = p;
        progression.missionProgresses.push_back(m);
    }
    progression.battlepassProgress.currentMainProgress = 2.0f;
    // newLevel is the fourth level progress value, followed by a level count of 0 and the mission
    // count of 2. Each mission is its ID and a float, 0.5 being 3F000000 and 2.0 being 40000000.
    // The battle pass puts currentMainProgress first.
    const Bytes pb = Cat({{0, 0, 0, 0, 0, 0, 0, 0}, I32(0), I32(2), I32(0), I32(2), Str("m1"), half, Str("m2"), two, two,
                          {0, 0, 0, 0}, I32(0)});
    EXPECT_EQ(Written([&](auto& w) { progression.Serialize(w); }), pb);
    auto back = ReadBack<PlayerProgressionResponse>(pb);
    ASSERT_EQ(back.missionProgresses.size(), 2u);
    EXPECT_EQ(back.missionProgresses[1]->missionID, "m2");
    EXPECT_EQ(back.missionProgresses[1]->currentProgress, 2.0f);
    EXPECT_TRUE(back.rewards.empty());

    SimplifiedBattlePassPlayerObject pass;
    pass.id = "bp";
    auto stage = std::make_shared<SimplifiedBattlePassPlayerStage>();
    stage->stageID = 3;
    for (auto [id, p] : {std::pair{"g1", 0.5f}, std::pair{"g2", 2.0f}}) {
        auto m = std::make_shared<SimplifiedGenericMissionPlayer>();
        m->missionGUID = id;
        m->missionProgress = p;
        stage->missions.push_back(m);
    }
    pass.stages = {stage};
    const Bytes missions = Cat({I32(2), Str("g1"), half, Str("g2"), two});
    // Arrays nest by count alone: one stage, its ID 3, then its own mission count and entries. No
    // lengths in bytes are stored, so the reader can find the next stage only by decoding each
    // mission completely.
    const Bytes bb = Cat({Str("bp"), I32(1), I32(3), missions});
    EXPECT_EQ(Written([&](auto& w) { pass.Serialize(w); }), bb);
    auto passBack = ReadBack<SimplifiedBattlePassPlayerObject>(bb);
    ASSERT_EQ(passBack.stages.size(), 1u);
    EXPECT_EQ(passBack.stages[0]->stageID, 3);
    ASSERT_EQ(passBack.stages[0]->missions.size(), 2u);
    EXPECT_EQ(passBack.stages[0]->missions[1]->missionGUID, "g2");
    EXPECT_EQ(passBack.stages[0]->missions[0]->missionProgress, 0.5f);

    PlayerMissionResultContainer container;
    container.missions = stage->missions;
    // The container adds nothing around the array, so its bytes equal the mission part of a stage.
    EXPECT_EQ(Written([&](auto& w) { container.Serialize(w); }), missions);
    EXPECT_EQ(ReadBack<PlayerMissionResultContainer>(missions).missions.size(), 2u);
}

// A count larger than the bytes left is refused before anything is allocated.
TEST_F(GameServerRecords, SimplifiedMissionCountBeyondTheMessageIsRefused) {
    // After the count only the 8 bytes of "g1" remain. Even a mission with an empty ID needs 8
    // bytes, 4 for the string length and 4 for the float, so at most one could fit.
    const Bytes bad = Cat({I32(100000000), Str("g1")});
    MessageReader r(bad.data(), bad.size());
    PlayerMissionResultContainer c;
    EXPECT_ANY_THROW(c.Deserialize(r));
}

TEST(ProgressionRecords, RewardCarriesTypeAndOriginAsShortsAndOnlyItsWireFields) {
    ProgressReward reward;
    reward.rewardID = "r";
    reward.referenceID = "m1";
    reward.amount = 300;
    reward.itemID = "SC";
    reward.rewardType = RewardType::Currency;
    reward.origin = OriginObject::Mission;
    reward.isPremiumReward = true;  // does not travel
    reward.rewardName = "Credits";
    reward.rewardParentID = "parent";
    // 0x012C is 300, and the type and origin take two bytes each. The premium flag, name and
    // parent ID have no bytes here, which is why they come back as defaults below.
    const Bytes wire = Cat({Str("r"), Str("m1"), {0, 0, 0x01, 0x2C}, Str("SC"), {0, 1}, {0, 1}});
    MessageWriter w;
    reward.Serialize(w);
    EXPECT_EQ(w.bytes(), wire);

    MessageReader r(wire.data(), wire.size());
    ProgressReward back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.rewardID, "r");
    EXPECT_EQ(back.referenceID, "m1");
    EXPECT_EQ(back.amount, 300);
    EXPECT_EQ(back.itemID, "SC");
    EXPECT_EQ(back.rewardType, RewardType::Currency);
    EXPECT_EQ(back.origin, OriginObject::Mission);
    EXPECT_FALSE(back.isPremiumReward);
    EXPECT_EQ(back.rewardName, "");
    EXPECT_EQ(back.rewardParentID, "");
}

TEST(ProgressionRecords, ResponseReadsARewardArrayOfEmptyRewardsToTheLastByte) {
    // Empty level progress, no missions, empty battle pass, one reward with empty strings:
    // the reward is 20 bytes, the least a reward can be, and must still be accepted.
    const Bytes empty = {0, 0, 0, 0};
    // The first eight zero words are five for level progress, one mission count and two battle
    // pass floats. A minimum-size check above 20 bytes per reward would wrongly refuse this
    // message.
    const Bytes wire = Cat({empty, empty, empty, empty, empty, empty, empty, empty, {0, 0, 0, 1},
                            empty, empty, {0, 0, 0, 7}, empty, {0, 2}, {0, 4}});
    MessageReader r(wire.data(), wire.size());
    PlayerProgressionResponse back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    ASSERT_EQ(back.rewards.size(), 1u);
    EXPECT_EQ(back.rewards[0]->amount, 7);
    EXPECT_EQ(back.rewards[0]->rewardType, RewardType::Item);
    EXPECT_EQ(back.rewards[0]->origin, OriginObject::Rank);
}

TEST(ProgressionRecords, ANewResponseIsEmptyAndASynchronisedValueWhoseUpdateChangesNothing) {
    PlayerProgressionResponse p;
    EXPECT_TRUE(p.levelProgress.levelInfos.empty());
    EXPECT_TRUE(p.missionProgresses.empty());
    EXPECT_TRUE(p.rewards.empty());
    // Calling through the base reference proves the response can be handled as a
    // SyncValueSerializable, while UpdateValue must not copy the 5 from the other object.
    SyncValueSerializable& asValue = p;
    PlayerProgressionResponse other;
    other.levelProgress.newLevel = 5;
    asValue.UpdateValue(&other);
    EXPECT_EQ(p.levelProgress.newLevel, 0);
    // Wire: 4 floats/ints of level progress + level count, mission count, two floats, reward count.
    MessageWriter w;
    p.Serialize(w);
    // The sum is 36 zero bytes, the same empty progression that a default MatchResult embeds.
    EXPECT_EQ(w.bytes(), Bytes(4 * 5 + 4 + 8 + 4, 0));
}

}  // namespace
