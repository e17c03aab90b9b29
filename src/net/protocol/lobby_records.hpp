#pragma once
// Records of the lobby protocol: players, match listings, the party, chat, friends and the
// request and answer records. Each writes exactly its fields, in order, with nothing around
// them; arrays are an int32 count then the elements. Counts read from the wire are checked
// against the bytes that remain.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/object.hpp"
#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/protocol/match_records.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace engine {
class Component;
}

namespace quelmark {

class NetworkedObject;  // spawn record of a networked object (replication_records.hpp)

// The local player's backend id (the network manager's playfabId).
const std::string& LocalPlayerId();

// ---------------------------------------------------------------- players

// Least wire sizes, used to refuse counts that cannot fit in what remains.
inline constexpr size_t kLobbyPlayerMinBytes = kPlayerBaseMinBytes + 8 + 8;  // + empty table + two strings
inline constexpr size_t kLobbyMatchMinBytes = 2 + 4 + 4 + 2 + 4;

class PlayerBase : public ISerializable {
public:
    std::string playerName;
    uint16_t cachedLevel = 0;
    std::string cachedRank;
    std::string matchID = kEmptyGuidText;
    std::string partyID = kEmptyGuidText;
    std::string playerID;
    int32_t playerIDHash = 0;  // not on the wire

    PlayerBase() = default;
    // A copy of the seven fields of another player; a missing one gives the defaults.
    explicit PlayerBase(const PlayerBase* other) {
        if (!other) return;
        playerName = other->playerName;
        cachedLevel = other->cachedLevel;
        cachedRank = other->cachedRank;
        matchID = other->matchID;
        partyID = other->partyID;
        playerID = other->playerID;
        playerIDHash = other->playerIDHash;
    }

    const std::string& name() const { return playerName; }
    uint32_t level() const { return cachedLevel; }
    const std::string& rank() const { return cachedRank; }
    const std::string& currentMatchID() const { return matchID; }
    const std::string& currentPartyID() const { return partyID; }
    const std::string& id() const { return playerID; }

    void SetPlayerID(std::string v) { playerID = std::move(v); }
    void SetPlayerName(std::string v) { playerName = std::move(v); }
    void SetPartyID(std::string v) { partyID = std::move(v); }
    void SetMatchID(std::string v) { matchID = std::move(v); }

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerName", playerName);
        s("cachedLevel", cachedLevel);
        s("cachedRank", cachedRank);
        s("matchID", matchID);
        s("partyID", partyID);
        s("playerID", playerID);
    }
};

class LobbyPlayer : public PlayerBase {
public:
    std::shared_ptr<NetworkHashtable> customPartyProperties;  // none until read
    std::string avatarId;
    std::string bannerId;

    // An absent table is written as an empty one.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        PlayerBase::Fields(s);
        s.Shared("customPartyProperties", customPartyProperties);
        s("avatarId", avatarId);
        s("bannerId", bannerId);
    }
};
using LobbyPlayerPtr = std::shared_ptr<LobbyPlayer>;

class MatchPlayer;

// A player's own events: ready for the match (the player id), and a loadout picked (the
// player id and the pick).
class PlayerReadyForMatch : public EventManager<PlayerReadyForMatch, std::string> {};
class PlayerSelectedLoadout
    : public EventManager<PlayerSelectedLoadout, std::string, std::shared_ptr<SelectionResult>> {};

// Damage one other player has done to the owner of the list.
class Assist {
public:
    std::string playerID;
    float damageApplied = 0;

    // Adds dmg to pId's entry, or appends an entry with dmg.
    static void AddToAssits(std::vector<Assist>& assists, const std::string& pId, float dmg);
};

// The in-process server's private record of a participant; made with the player, owned by it.
class OfflinePlayerData {
public:
    explicit OfflinePlayerData(MatchPlayer* owner) : player(owner) {}
    OfflinePlayerData(const OfflinePlayerData&) = delete;
    OfflinePlayerData& operator=(const OfflinePlayerData&) = delete;

    std::vector<std::shared_ptr<NetworkedObject>> attachedObjects;
    bool isDead = false;
    bool isBot = false;
    bool isOutsideBuilding = false;
    std::string partyId;
    std::vector<Assist> assists;
    bool isSpectating = false;
    std::shared_ptr<SelectionResult> selectionResult = std::make_shared<SelectionResult>();
    MatchPlayer* const player;  // the owner, which holds this record

    bool selectedLoadout() const { return selectionResult && !selectionResult->IsEmpty(); }
    // The object's owner id is the player's id (any record with a playerID: a NetworkedObject).
    template <class O>
    bool OwnsObject(const O& nObj) const;
};

// A player of the current match: the PlayerBase part, then the match part.
class MatchPlayer : public PlayerBase, public MatchPlayerFields {
public:
    PlayerReadyForMatch playerReadyForMatch;
    PlayerSelectedLoadout playerSelectedLoadout;
    // Local only: spawn records of the objects this player owns, and its operator body here.
    std::vector<std::shared_ptr<NetworkedObject>> attachedObjects;
    engine::Ref<engine::Component> currentOperator;
    // Local only: the carrier mark as this client last took it from the player's properties. The
    // in-process server writes the table it shares with the client before its properties message
    // arrives, so the message handler compares with this, not with the table.
    bool objectiveUtilitySeen = false;
    const std::unique_ptr<OfflinePlayerData> offlinePlayerData;

    MatchPlayer();
    // A new participant: id and name, the running numbers at 0 ("IntelScore", "Assists",
    // "Score", "Deaths", "Kills", in that order), avatar "PR0001", banner "PR0003", then
    // "Ping" 25. A bot is also loaded, gets a random playerIDHash and is marked a bot.
    MatchPlayer(std::string playerId, std::string name, bool isBot);
    // A copy has its own table and pick (copies of the other's), fresh events and a fresh
    // private record: those belong to one player.
    MatchPlayer(const MatchPlayer& other);
    MatchPlayer& operator=(const MatchPlayer&) = delete;

    // A bot named "Bot" with a new random Guid text as its id.
    static std::shared_ptr<MatchPlayer> CreateBot();
    // The id parses as a Guid (backend ids do not; bot ids do).
    bool isBot() const;

    // ---- custom properties (an absent key reads as the default named)
    float ping() const;  // "Ping", -1
    void SetPing(float v);
    int32_t score() const;  // "Score", -1
    void SetScore(int32_t v);
    int32_t kills() const;  // "Kills", -1
    void SetKills(int32_t v);
    int32_t deaths() const;  // "Deaths", -1
    void SetDeaths(int32_t v);
    int32_t assists() const;  // "Assists", -1
    void SetAssists(int32_t v);
    int32_t intelScore() const;  // "IntelScore", 0
    void SetIntelScore(int32_t v);
    bool hasBeenSpotted() const;  // "spotted", false
    void SetHasBeenSpotted(bool v);
    bool hasObjectiveUtility() const;  // "hasObjectiveUtility", false

    void SetTeam(PlayerTeam t) { team = t; }
    void SetSide(PlayerSide s) { side = s; }
    // Stores the pick, sets selectedLoadout and raises playerSelectedLoadout.
    void SelectedLoadout(std::shared_ptr<SelectionResult> result);
    // No pick at all.
    void ResetLoadout();
    // Stores the flag; raises playerReadyForMatch when it is set.
    void IsReadyForMatch(bool select);
    // The given table becomes the player's table (the same object).
    void OverrideCustomProperties(std::shared_ptr<NetworkHashtable> table);
    // Between rounds: no loadout, not spectating, alive, inside, not spotted, an empty pick.
    void Reset();
    // Stores the flag. When the local player stops spectating, the controller handler's
    // spectated networked controller is deselected (with the fade).
    void UpdateSpectating(bool value);

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        PlayerBase::Fields(s);
        PlayerPartFields(s, playerIDHash);
    }

private:
    int32_t IntProperty(const char* key, int32_t absent) const;
};
using MatchPlayerPtr = std::shared_ptr<MatchPlayer>;

template <class O>
bool OfflinePlayerData::OwnsObject(const O& nObj) const {
    return player && nObj.playerID == player->playerID;
}

// ---------------------------------------------------------------- matches

// A match as the lobby lists it.
class LobbyMatch : public ISerializable {
public:
    std::string matchID;
    MatchSettingsPtr settings;  // none in a listing; not part of the listing's wire form
    std::string matchName;
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    MatchType matchType = MatchType::Custom;
    std::vector<std::string> playerIDs;

    LobbyMatch() = default;
    // An empty listing with the other's mode, type and map name (in fresh settings); an
    // absent other leaves it empty.
    explicit LobbyMatch(const LobbyMatch* other);
    // The in-process server's listing: a new Guid text as id, "<id>-offline" as name.
    LobbyMatch(MatchGameModeType mode, MatchType type, const std::string& map, MatchSettingsPtr matchSettings);
    LobbyMatch(const LobbyMatch&) = default;
    LobbyMatch& operator=(const LobbyMatch&) = default;

    // "map" in the settings' custom properties; nothing without settings or such a string.
    std::optional<std::string> mapName() const;
    // Makes empty settings when there are none, then adds or replaces "map".
    void SetMapName(const std::string& map);
    virtual uint32_t currentPlayerCount() const { return static_cast<uint32_t>(playerIDs.size()); }
    // From the settings (0 and false without them).
    int32_t minPlayers() const { return settings ? settings->minPlayers : 0; }
    bool isFriendlyFire() const { return settings && settings->isFriendlyFire; }
    // The match's custom properties (none without settings).
    NetworkHashtable* matchCustomProperties() { return settings ? &settings->matchCustomProperties : nullptr; }

    // gamemode uint16, matchID, matchName, matchType uint16, playerIDs string array.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Enum("gamemode", gamemode, kU16, MatchGameModeType::FreeForAll, MatchGameModeType::Tutorial);
        s("matchID", matchID);
        s("matchName", matchName);
        s.Enum("matchType", matchType, kU16, MatchType::Custom, MatchType::PlayerCreated);
        s("playerIDs", playerIDs);
    }
};
using LobbyMatchPtr = std::shared_ptr<LobbyMatch>;

// The current match: the listing, then the match part and its players.
class Match : public LobbyMatch, public MatchFields {
public:
    std::vector<MatchPlayerPtr> players;
    // Local only: spawn records of the objects that belong to the match itself.
    std::vector<std::shared_ptr<NetworkedObject>> serverObjects;

    Match() = default;
    // The in-process server's match: default settings, the offline listing, isOffline, and
    // isRoundBased for the round-based modes.
    Match(MatchGameModeType mode, MatchType type, const std::string& map);

    uint32_t currentPlayerCount() const override { return static_cast<uint32_t>(players.size()); }
    int32_t maxPlayers() const { return settings ? settings->maxPlayers : 0; }
    // Past the lobby and initialising states.
    bool canJoinImmediately() const;
    // A new list of the spectating players, in list order.
    std::vector<MatchPlayerPtr> spectators() const;
    // Every player spectates or has a loadout (true for no players).
    bool arePlayersReady() const;
    // Every player is ready for the match (true for no players).
    bool arePlayersReadyToInitalizeMatch() const;
    // A new list: the server objects, then every player's attached objects, players in order.
    std::vector<std::shared_ptr<NetworkedObject>> GetAllObjectsInMatch() const;

    // Listing, head, players array, tail.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        LobbyMatch::Fields(s);
        HeadFields(s, settings);
        s.List("players", players, kMatchPlayerMinBytes);
        TailFields(s);
    }
};
using MatchPtr = std::shared_ptr<Match>;

class ICustomLobby {
public:
    virtual ~ICustomLobby() = default;
    virtual std::string matchID() const = 0;
    virtual std::string matchName() const = 0;
    virtual std::string mapName() const = 0;
    virtual void SetMapName(const std::string& v) = 0;
    virtual MatchGameModeType gamemode() const = 0;
    virtual void SetGamemode(MatchGameModeType v) = 0;
    virtual std::shared_ptr<GamemodeSettings> gamemodePlugin() const = 0;
    virtual void SetGamemodePlugin(std::shared_ptr<GamemodeSettings> v) = 0;
    virtual std::shared_ptr<IGamemodeData> gamemodeData() const = 0;
    virtual void SetGamemodeData(std::shared_ptr<IGamemodeData> v) = 0;
    virtual std::string creatorId() const = 0;
    virtual void SetCreatorId(const std::string& v) = 0;
    virtual std::vector<MatchPlayerPtr>& players() = 0;
    virtual bool IsLocalPlayerCreator() const = 0;
};

// A custom match room before it starts, as the game server describes it.
class CustomLobby : public ISerializable, public ICustomLobby {
public:
    std::string matchID_, matchName_, mapName_;
    MatchGameModeType gamemode_ = MatchGameModeType::FreeForAll;
    std::shared_ptr<GamemodeSettings> gamemodePlugin_;
    std::shared_ptr<IGamemodeData> gamemodeData_;
    std::string creatorId_;
    std::vector<MatchPlayerPtr> players_;

    std::string matchID() const override { return matchID_; }
    std::string matchName() const override { return matchName_; }
    std::string mapName() const override { return mapName_; }
    void SetMapName(const std::string& v) override { mapName_ = v; }
    MatchGameModeType gamemode() const override { return gamemode_; }
    void SetGamemode(MatchGameModeType v) override { gamemode_ = v; }
    std::shared_ptr<GamemodeSettings> gamemodePlugin() const override { return gamemodePlugin_; }
    void SetGamemodePlugin(std::shared_ptr<GamemodeSettings> v) override { gamemodePlugin_ = std::move(v); }
    std::shared_ptr<IGamemodeData> gamemodeData() const override { return gamemodeData_; }
    void SetGamemodeData(std::shared_ptr<IGamemodeData> v) override { gamemodeData_ = std::move(v); }
    std::string creatorId() const override { return creatorId_; }
    void SetCreatorId(const std::string& v) override { creatorId_ = v; }
    std::vector<MatchPlayerPtr>& players() override { return players_; }
    bool IsLocalPlayerCreator() const override { return creatorId_ == LocalPlayerId(); }

    // The room only travels from server to client: writing produces nothing.
    void Serialize(MessageWriter&) const override {}
    // The room as the game server sends it; a mode value of the wrong kind leaves its field.
    void Deserialize(MessageReader& r) override;
};

// ---------------------------------------------------------------- requests and answers

class SearchMatchRequest : public ISerializable {
public:
    MatchType matchType = MatchType::Custom;
    MatchGameModeType gameModeType = MatchGameModeType::FreeForAll;
    std::string preferredMap;

    SearchMatchRequest() = default;
    SearchMatchRequest(MatchType type, MatchGameModeType mode, std::optional<std::string> map)
        : matchType(type), gameModeType(mode), preferredMap(map.value_or(std::string())) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Enum("matchType", matchType, kU16, MatchType::Custom, MatchType::PlayerCreated);
        s.Enum("gameModeType", gameModeType, kU16, MatchGameModeType::FreeForAll,
               MatchGameModeType::Tutorial);
        s("preferredMap", preferredMap);
    }
};

class MatchFoundResponse : public ISerializable {
public:
    std::string ipAddress;
    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
    // Filled only by the in-process lobby; not on the wire.
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    std::string preferredMap;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("ipAddress", ipAddress);
        s("tcpPort", tcpPort);
        s("udpPort", udpPort);
    }
};

class MatchUpdate : public ISerializable {
public:
    std::string lastUpdateTime;
    std::vector<LobbyMatchPtr> matches;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("lastUpdateTime", lastUpdateTime);
        s.List("matches", matches, kLobbyMatchMinBytes);
    }
};

// One string field; the classes below differ only in name and meaning.
template <class Self>
class OneStringRecord : public ISerializable {
public:
    void Serialize(MessageWriter& w) const override { WriteFields(w, *this); }
    void Deserialize(MessageReader& r) override { ReadFields(r, *this); }
    template <class S>
    void Fields(S& s) {
        s(Self::kField, static_cast<Self*>(this)->field());
    }
};

class MatchID : public OneStringRecord<MatchID> {
public:
    static constexpr const char* kField = "matchID";
    std::string matchID;
    MatchID() = default;
    explicit MatchID(std::string id) : matchID(std::move(id)) {}
    const std::string& field() const { return matchID; }
    std::string& field() { return matchID; }
};

class CustomMatchCodeRequest : public OneStringRecord<CustomMatchCodeRequest> {
public:
    static constexpr const char* kField = "matchID";
    std::string matchID;
    CustomMatchCodeRequest() = default;
    explicit CustomMatchCodeRequest(std::string id) : matchID(std::move(id)) {}
    const std::string& field() const { return matchID; }
    std::string& field() { return matchID; }
};

class CustomMatchCodeResponse : public ISerializable {
public:
    std::string matchID;
    std::string code;
    CustomMatchCodeResponse() = default;
    CustomMatchCodeResponse(std::string id, std::string c) : matchID(std::move(id)), code(std::move(c)) {}
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("matchID", matchID);
        s("code", code);
    }
};

class Invite : public ISerializable {
public:
    std::string senderID, senderName, receiverID;
    std::optional<std::string> partyID;

    // An absent party id becomes the empty string in the record itself before writing.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("senderID", senderID);
        s("senderName", senderName);
        s("receiverID", receiverID);
        // The record itself keeps the replacement, as a written invite carries it.
        if constexpr (S::kWriting)
            if (!partyID || partyID->empty()) partyID = std::string();
        s("partyID", partyID);
    }
};

class KickMember : public OneStringRecord<KickMember> {
public:
    static constexpr const char* kField = "playerToKickID";
    std::string playerToKickID;
    const std::string& field() const { return playerToKickID; }
    std::string& field() { return playerToKickID; }
};

// The party to join (payload of the JoinParty request).
class PlayerJoinedParty : public OneStringRecord<PlayerJoinedParty> {
public:
    static constexpr const char* kField = "partyID";
    std::string partyID;
    const std::string& field() const { return partyID; }
    std::string& field() { return partyID; }
};

class PartyCreated : public OneStringRecord<PartyCreated> {
public:
    static constexpr const char* kField = "partyID";
    std::string partyID;
    const std::string& field() const { return partyID; }
    std::string& field() { return partyID; }
};

class TransferLeadershipRequest : public OneStringRecord<TransferLeadershipRequest> {
public:
    static constexpr const char* kField = "newOwnerID";
    std::string newOwnerID;
    const std::string& field() const { return newOwnerID; }
    std::string& field() { return newOwnerID; }
};

class Party : public ISerializable, public PartyReference {
public:
    // partyID (from PartyReference): the empty Guid text in a new party.
    uint32_t maxPlayers = 0;
    std::vector<LobbyPlayerPtr> players;
    std::optional<std::string> host;  // absent in a new party

    Party() { partyID = kEmptyGuidText; }

    const std::string& id() const { return partyID; }
    uint32_t maximalPlayers() const { return maxPlayers; }
    std::vector<LobbyPlayerPtr>& availablePlayers() { return players; }
    const std::vector<LobbyPlayerPtr>& availablePlayers() const { return players; }
    std::optional<std::string> currentHost() const { return host; }

    bool IsEmpty() const { return partyID.empty() || partyID == kEmptyGuidText; }
    bool IsHost(const LobbyPlayer& player) const { return IsHost(player.playerID); }
    bool IsHost(const std::string& playerId) const { return host.has_value() && *host == playerId; }
    bool IsHost() const { return IsHost(LocalPlayerId()); }
    bool IsPartyMember(const std::string& id) const;
    void SetPartyID(std::string id) { partyID = std::move(id); }
    void UpdateHost(std::string id) { host = std::move(id); }

    // An empty party id becomes the empty Guid text in the record itself before writing;
    // an absent host is written as the empty string.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        if constexpr (S::kWriting)
            if (partyID.empty()) partyID = kEmptyGuidText;
        s("partyID", partyID);
        s("maxPlayers", maxPlayers);
        s.List("players", players, kLobbyPlayerMinBytes);
        s("host", host);
    }
};
using PartyPtr = std::shared_ptr<Party>;

class ChatMessage : public ISerializable {
public:
    ChatType chatType = ChatType::GlobalChat;
    std::string senderId;
    std::string receiverID;
    std::string playerName;
    bool isSystemMessage = false;
    std::string content;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Enum("chatType", chatType, kU16, ChatType::GlobalChat, ChatType::MatchChat);
        s("senderId", senderId);
        s("receiverID", receiverID);
        s("playerName", playerName);
        s("isSystemMessage", isSystemMessage);
        s("content", content);
    }
};

class SvlFriendInfo : public ISerializable {
public:
    std::string username;
    std::string id;
    FriendStatus status = FriendStatus::None;
    std::string roomId;  // on the wire only while Playing
    std::string avatarId;
    std::string bannerId;

    SvlFriendInfo() = default;
    // From a backend friend entry and the friend's player data.
    static SvlFriendInfo FromBackend(const std::string& displayName, const std::string& friendId,
                                     const std::function<std::optional<std::string>(const std::string&)>& data);

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("username", username);
        s("id", id);
        s.EnumOf("status", status, kU8,
                 {FriendStatus::Offline, FriendStatus::Online, FriendStatus::Playing, FriendStatus::None});
        if (status == FriendStatus::Playing)
            s("roomId", roomId);
        else if constexpr (S::kReading)
            roomId.clear();
        s("avatarId", avatarId);
        s("bannerId", bannerId);
    }
};
using SvlFriendInfoPtr = std::shared_ptr<SvlFriendInfo>;

// A player's custom-property change (game-server protocol).
class UpdateCustomProperties : public ISerializable {
public:
    std::string playerID;
    // The player's table itself when the in-process server sends it; never null.
    std::shared_ptr<NetworkHashtable> customProperties = std::make_shared<NetworkHashtable>();

    UpdateCustomProperties() = default;
    UpdateCustomProperties(std::string id, std::shared_ptr<NetworkHashtable> table)
        : playerID(std::move(id)), customProperties(std::move(table)) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerID", playerID);
        // Read in place, so the keys before a value of an unknown type stay (see NetworkHashtable).
        if (!customProperties) customProperties = std::make_shared<NetworkHashtable>();
        s("customProperties", *customProperties);
    }
};

// Declares the lobby record classes to the record catalog. Safe to call more than once.
void RegisterLobbyRecordClasses();

}  // namespace quelmark
