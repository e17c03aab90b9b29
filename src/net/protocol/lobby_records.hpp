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

// A player of the current match: the PlayerBase part, then the match part.
class MatchPlayer : public PlayerBase, public MatchPlayerFields {
public:
    // Local only: spawn records of the objects this player owns, and its operator body here.
    std::vector<std::shared_ptr<NetworkedObject>> attachedObjects;
    engine::Ref<engine::Component> currentOperator;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        PlayerBase::Fields(s);
        PlayerPartFields(s, playerIDHash);
    }
};
using MatchPlayerPtr = std::shared_ptr<MatchPlayer>;

// ---------------------------------------------------------------- matches

// A match as the lobby lists it.
class LobbyMatch : public ISerializable {
public:
    std::string matchID;
    std::string matchName;
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    MatchType matchType = MatchType::Custom;
    std::vector<std::string> playerIDs;

    // The map of the match ("map" in the match settings' custom properties of a match); a
    // listing keeps it beside its fields, since it carries no settings on the wire.
    virtual std::optional<std::string> mapName() const { return mapName_; }
    virtual void SetMapName(const std::string& map) { mapName_ = map; }
    virtual uint32_t currentPlayerCount() const { return static_cast<uint32_t>(playerIDs.size()); }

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

private:
    std::optional<std::string> mapName_;
};
using LobbyMatchPtr = std::shared_ptr<LobbyMatch>;

// The current match: the listing, then the match part and its players.
class Match : public LobbyMatch, public MatchFields {
public:
    std::vector<MatchPlayerPtr> players;
    // Local only: spawn records of the objects that belong to the match itself.
    std::vector<std::shared_ptr<NetworkedObject>> serverObjects;

    uint32_t currentPlayerCount() const override { return static_cast<uint32_t>(players.size()); }
    // "map" in the settings' custom properties; writing makes settings when there are none.
    std::optional<std::string> mapName() const override;
    void SetMapName(const std::string& map) override;

    // Listing, head, players array, tail.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        LobbyMatch::Fields(s);
        HeadFields(s);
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
    NetworkHashtable customProperties;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerID", playerID);
        s("customProperties", customProperties);
    }
};

// Declares the lobby record classes to the record catalog. Safe to call more than once.
void RegisterLobbyRecordClasses();

}  // namespace quelmark
