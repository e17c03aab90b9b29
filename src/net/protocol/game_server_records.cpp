#include "net/protocol/game_server_records.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

#include <stdexcept>

#include "engine/log.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

namespace {

std::vector<MatchPlayerPtr> ReadPlayers(MessageReader& r) {
    int32_t n = r.ReadCount(kMatchPlayerMinBytes);
    std::vector<MatchPlayerPtr> out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_shared<MatchPlayer>();
        p->Deserialize(r);
        out.push_back(std::move(p));
    }
    return out;
}

void WritePlayers(MessageWriter& w, const std::vector<MatchPlayerPtr>& players) {
    w.Write(static_cast<int32_t>(players.size()));
    for (auto& p : players) {
        if (p) p->Serialize(w);
        else MatchPlayer().Serialize(w);
    }
}

// A mode as a signed 32-bit value, refused outside the mode types.
MatchGameModeType ReadMode(MessageReader& r, const char* record) {
    int32_t raw = r.ReadInt32();
    if (raw < static_cast<int32_t>(MatchGameModeType::FreeForAll) || raw > static_cast<int32_t>(MatchGameModeType::Tutorial))
        throw FieldError(record, "gamemode", "value " + std::to_string(raw) + " out of range");
    return static_cast<MatchGameModeType>(raw);
}

std::shared_ptr<NetworkedValue> ReadValue(MessageReader& r) {
    auto v = std::make_shared<NetworkedValue>();
    v->Deserialize(r);
    return v;
}

void WriteValue(MessageWriter& w, const NetworkedValue* v) {
    if (v && v->Value.has_value()) v->Serialize(w);
    else NetworkedValue(std::string()).Serialize(w);  // an empty value could not be read back
}

}  // namespace

// ---- match stream ----

void WriteMatchStream(MessageWriter& w, float timeLeft, MatchState state, const NetworkHashtable* stateData) {
    w.Write(timeLeft);
    w.Write(static_cast<uint16_t>(state));
    if (stateData) stateData->Serialize(w);
}

MatchStreamHead ReadMatchStreamHead(MessageReader& r) {
    MatchStreamHead h;
    h.timeLeft = r.ReadSingle();
    h.state = static_cast<MatchState>(r.ReadUInt16());
    return h;
}

std::optional<NetworkHashtable> ReadMatchStreamStateData(MessageReader& r) {
    if (r.remaining() == 0) return std::nullopt;
    NetworkHashtable table;
    table.Deserialize(r);
    return table;
}

// ---- object stream ----

void WriteObjectStreamHeader(MessageWriter& w, const Guid& objectID, const std::string& senderId) {
    objectID.WriteBytes(w);
    w.Write(senderId);
}

ObjectStreamHeader ReadObjectStreamHeader(MessageReader& r) {
    ObjectStreamHeader h;
    FieldReader v(r);
    try {
        h.Fields(v);
    } catch (const WireError&) {
        fields::RethrowNamed("ObjectStream", v.current);
    }
    return h;
}

// ---- synchronised value ----

void WriteSyncValue(MessageWriter& w, const std::string& senderId, const Guid& objectID, const std::string& propertyName,
                    const NetworkedValue& value) {
    w.Write(senderId);
    objectID.WriteBytes(w);
    w.Write(propertyName);
    WriteValue(w, &value);
}

SyncValueHeader ReadSyncValueHeader(MessageReader& r) {
    SyncValueHeader h;
    h.senderId = r.ReadString();
    h.objectID = Guid::ReadBytes(r);
    return h;
}

SyncValueBody ReadSyncValueBody(MessageReader& r) {
    SyncValueBody b;
    b.propertyName = r.ReadString();
    b.value.Deserialize(r);
    return b;
}

// ---- disconnection reason ----

void WriteDisconnectionReason(MessageWriter& w, DisconnectionReason reason) { w.Write(static_cast<uint16_t>(reason)); }

DisconnectionReason ReadDisconnectionReason(MessageReader& r) { return static_cast<DisconnectionReason>(r.ReadUInt16()); }

// ---- records ----

QM_WIRE_FIELDS(PlayerTeamUpdate)

QM_WIRE_FIELDS(MatchResult)

MatchPlayerPtr MatchResult::GetLocalPlayer() const {
    for (const MatchPlayerPtr& p : players)
        if (p && p->playerID == LocalPlayerId()) return p;
    return nullptr;
}

void MatchResult::GetFeaturedScore(std::string& winnerID, int32_t& score) const {
    winnerID.clear();
    score = 0;
    std::string winner;
    if (customData.TryGetValue("winner", winner)) winnerID = winner;
    int32_t s = 0;
    if (customData.TryGetValue("score", s)) score = s;
}

void MatchResult::GetCQBOrTeamBasedFeaturedScore(PlayerTeam& winnerTeam, int32_t& resistanceScore,
                                                 int32_t& lastOrderScore) const {
    winnerTeam = PlayerTeam::None;
    resistanceScore = 0;
    lastOrderScore = 0;
    int32_t v = 0;
    if (customData.TryGetValue("resistanceScore", v)) resistanceScore = v;
    if (customData.TryGetValue("lastOrderScore", v)) lastOrderScore = v;
    uint16_t winner = 0;
    if (customData.TryGetValue("winner", winner)) {
        if (winner <= static_cast<uint16_t>(PlayerTeam::LastOrder))
            winnerTeam = static_cast<PlayerTeam>(winner);
        else
            engine::Debug::LogError("MatchResult.customData: winner " + std::to_string(winner) + " is no team");
    }
}

UpdateGamemodeDataEvent::UpdateGamemodeDataEvent(MatchGameModeType mode, std::vector<MatchPlayerPtr> players_,
                                                 std::shared_ptr<IGamemodeData> data,
                                                 std::shared_ptr<GamemodeSettings> plugin)
    : gamemode(mode),
      players(std::move(players_)),
      gamemodePlugin(std::make_shared<NetworkedValue>()),
      gamemodeData(std::make_shared<NetworkedValue>()) {
    gamemodePlugin->Value = Box(std::move(plugin));
    gamemodeData->Value = Box(std::move(data));
}

void UpdateGamemodeDataEvent::Serialize(MessageWriter&) const {
    throw std::logic_error("UpdateGamemodeDataEvent is only sent by servers");
}

void UpdateGamemodeDataEvent::Deserialize(MessageReader& r) {
    gamemode = ReadMode(r, "UpdateGamemodeDataEvent");
    players = ReadPlayers(r);
    gamemodePlugin = ReadValue(r);
    gamemodeData = ReadValue(r);
}

CustomLobbyModeValues ReadCustomLobby(MessageReader& r, CustomLobby& room) {
    room.matchID_ = r.ReadString();
    room.matchName_ = r.ReadString();
    room.gamemode_ = ReadMode(r, "CustomLobby");
    room.creatorId_ = r.ReadString();
    room.players_ = ReadPlayers(r);
    room.mapName_ = r.ReadString();
    CustomLobbyModeValues values;
    values.gamemodePlugin = ReadValue(r);
    values.gamemodeData = ReadValue(r);
    return values;
}

void WriteCustomLobby(MessageWriter& w, const CustomLobby& room, const NetworkedValue* gamemodePlugin,
                      const NetworkedValue* gamemodeData) {
    w.Write(room.matchID_);
    w.Write(room.matchName_);
    w.Write(static_cast<int32_t>(room.gamemode_));
    w.Write(room.creatorId_);
    WritePlayers(w, room.players_);
    w.Write(room.mapName_);
    WriteValue(w, gamemodePlugin);
    WriteValue(w, gamemodeData);
}

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kGameServerRecords[] = {
    DescribeRecord<PlayerTeamUpdate>("PlayerTeamUpdate", "Quelmark.Match.PlayerTeamUpdate"),
    DescribeRecord<MatchResult>("MatchResult", "Quelmark.Match.MatchResult"),
    DescribeRecord<UpdateGamemodeDataEvent>("UpdateGamemodeDataEvent"),
};

void RegisterGameServerRecordClasses() {
    RegisterMatchRecordClasses();
    DeriveRecords(kGameServerRecords);
}

}  // namespace quelmark

QM_REFLECT(QmGameServerRecordsNames) { quelmark::ReflectRecords(quelmark::kGameServerRecords); }
