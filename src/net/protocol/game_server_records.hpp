#pragma once
// Payloads of the game-server protocol that are not records of their own Parts: the match
// stream, the object-stream and synchronised-value headers and the disconnection reason;
// and the game-server records of the match flow: the team update, the match result, the
// custom room's mode change and the custom room's wire form.

#include <cstdint>
#include <memory>
#include <optional>
#include <any>
#include <type_traits>
#include <string>
#include <vector>

#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// ---------------------------------------------------------------- match stream (tag 28)

// float32 seconds left, uint16 state; then the new state's table, sent only in the first
// stream of a state. A stream of an unchanged state is exactly 6 bytes.
inline constexpr size_t kMatchStreamHeadBytes = 6;

struct MatchStreamHead {
    float timeLeft = 0;
    MatchState state = MatchState::WaitingForMorePlayersInLobbyPhase;
};

// The table is written when one is given.
void WriteMatchStream(MessageWriter& w, float timeLeft, MatchState state, const NetworkHashtable* stateData);
MatchStreamHead ReadMatchStreamHead(MessageReader& r);
// The state data when bytes remain after the head, else nothing. Whether it is there is
// told by the bytes, not by the state the client holds, so a client whose state differs
// from the server's still reads every stream in step.
std::optional<NetworkHashtable> ReadMatchStreamStateData(MessageReader& r);

// ---------------------------------------------------------------- object stream (tag 5 / 10)

struct ObjectStreamHeader {
    Guid objectID;
    std::string senderId;  // read, not used
    template <class S>
    void Fields(S& s) {
        s.Guid16("gameobjectID", objectID);
        s("playerID", senderId);
    }
};
// Guid as a 16-byte array, then the sender's id; the object's sections follow.
void WriteObjectStreamHeader(MessageWriter& w, const Guid& objectID, const std::string& senderId);
// A wire error names "ObjectStream" and the field.
ObjectStreamHeader ReadObjectStreamHeader(MessageReader& r);

// ---------------------------------------------------------------- synchronised value (tag 25 / 36)

struct SyncValueHeader {
    std::string senderId;  // read, not used
    Guid objectID;
};
struct SyncValueBody {
    std::string propertyName;
    NetworkedValue value;
};
// Sender id, Guid bytes, then the property name and the value.
void WriteSyncValue(MessageWriter& w, const std::string& senderId, const Guid& objectID, const std::string& propertyName,
                    const NetworkedValue& value);
SyncValueHeader ReadSyncValueHeader(MessageReader& r);
SyncValueBody ReadSyncValueBody(MessageReader& r);

// ---------------------------------------------------------------- disconnection reason (65535)

void WriteDisconnectionReason(MessageWriter& w, DisconnectionReason reason);
DisconnectionReason ReadDisconnectionReason(MessageReader& r);

// ---------------------------------------------------------------- records

// A player's new side and team (tag 21): playerID, side u16, team u16.
class PlayerTeamUpdate : public ISerializable {
public:
    std::string playerID;
    PlayerSide playerSide = PlayerSide::None;
    PlayerTeam playerTeam = PlayerTeam::None;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerID", playerID);
        s.Enum("playerSide", playerSide, kU16, PlayerSide::None, PlayerSide::Defender);
        s.Enum("playerTeam", playerTeam, kU16, PlayerTeam::None, PlayerTeam::LastOrder);
    }
};

// A value that stands for none: an empty box, a null pointer, an empty optional.
template <class T>
bool IsNone(const T& value);

// The end of a match (tag 40): players, type i32, gamemode i32, progression, custom data.
class MatchResult : public ISerializable {
public:
    std::vector<MatchPlayerPtr> players;
    PlayerProgressionResponse progression;
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    MatchType type = MatchType::Custom;
    NetworkHashtable customData;  // "rankUpdate" after a ranked match; the mode's results

    // Adds the pair unless the value is none or the key is present (the first value wins).
    template <class T>
    MatchResult& AddData(const std::string& key, T value) {
        if (customData.HasKey(key) || IsNone(value)) return *this;
        customData.Add(key, std::move(value));
        return *this;
    }
    // The first player whose id is the local account's, or none.
    MatchPlayerPtr GetLocalPlayer() const;
    // Free-for-all and training: "winner" (a player id) and "score", else "" and 0.
    void GetFeaturedScore(std::string& winnerID, int32_t& score) const;
    // Round-based: "winner" (u16 team), "resistanceScore", "lastOrderScore", else 0. A winner
    // outside the teams is logged and read as None.
    void GetCQBOrTeamBasedFeaturedScore(PlayerTeam& winnerTeam, int32_t& resistanceScore,
                                        int32_t& lastOrderScore) const;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.List("players", players, kMatchPlayerMinBytes);
        s.Enum("type", type, kI32, MatchType::Custom, MatchType::PlayerCreated);
        s.Enum("gamemode", gamemode, kI32, MatchGameModeType::FreeForAll, MatchGameModeType::Tutorial);
        if constexpr (S::kReading) progression = PlayerProgressionResponse();
        s("progression", progression);
        s("customData", customData);
    }
};
using MatchResultPtr = std::shared_ptr<MatchResult>;

template <class T>
bool IsNone(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>)
        return true;
    else if constexpr (requires { value == nullptr; })
        return value == nullptr;
    else if constexpr (requires { value.has_value(); })  // std::any, std::optional
        return !value.has_value();
    else
        return false;
}

// The custom room's change of mode (tag 46): gamemode i32, players, then the mode settings
// and the mode data, each as a networked value. The two values are kept as read; a value
// that holds nothing of the expected kind changes nothing where it is applied.
class UpdateGamemodeDataEvent : public ISerializable {
public:
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    std::vector<MatchPlayerPtr> players;
    std::shared_ptr<NetworkedValue> gamemodePlugin;
    std::shared_ptr<NetworkedValue> gamemodeData;

    UpdateGamemodeDataEvent() = default;
    // The in-process custom room's event: the two records boxed as the wire would carry them.
    UpdateGamemodeDataEvent(MatchGameModeType mode, std::vector<MatchPlayerPtr> players,
                            std::shared_ptr<IGamemodeData> data, std::shared_ptr<GamemodeSettings> plugin);

    // Only servers send it: writing throws std::logic_error.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

// The custom room as the game server sends it (tag 42): matchID, matchName, gamemode i32,
// creatorId, players, mapName, then the mode settings and mode data as networked values,
// which are given back as read for the caller to apply.
struct CustomLobbyModeValues {
    std::shared_ptr<NetworkedValue> gamemodePlugin;
    std::shared_ptr<NetworkedValue> gamemodeData;
};
CustomLobbyModeValues ReadCustomLobby(MessageReader& r, CustomLobby& room);
// The server side of the same form (test servers); a value without content is written as
// an empty string value.
void WriteCustomLobby(MessageWriter& w, const CustomLobby& room, const NetworkedValue* gamemodePlugin,
                      const NetworkedValue* gamemodeData);

// Declares this file's record classes to the record catalog. Safe to call more than once.
void RegisterGameServerRecordClasses();

}  // namespace quelmark
