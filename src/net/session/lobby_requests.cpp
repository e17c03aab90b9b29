// The manager's lobby requests: matchmaking, custom matches and their rooms, the party,
// chat, friends and the player's name. Each checks its preconditions, drops the request with
// a fixed log text when they fail, and sends one message (reliable, player id 0).

#include "net/session/lobby_requests.hpp"

#include "net/session/stormvale_network.hpp"

namespace quelmark {

using Req = ClientLobbyRequestTags;

namespace {
constexpr const char* kNotConnected = "You aren't connected to the server!";
constexpr const char* kNotInMatch = "You aren't in any match!";
constexpr const char* kNotPartyOwner = "You aren't the party owner";
constexpr const char* kNotCreator = "You arent the creator of this match";
constexpr const char* kNotInCustomMatch = "You aren't in a custom match!";
constexpr const char* kOnlyInLobby = "You can only change your name in the lobby!";
}  // namespace

// ---- matchmaking ----

void StormvaleNetwork::SearchForMatch(MatchType matchType, MatchGameModeType mode, std::optional<std::string> preferredMap) {
    // Outside the lobby the call is dropped without a log line, and the last selection and the
    // queue flag keep their old values.
    if (!isInLobby()) return;
    // A routine left over from an earlier search is stopped and its handle emptied, so it can't
    // run on beside the new search.
    if (connectToGameServer.running()) StopRoutine(connectToGameServer);
    connectToGameServer = {};
    lastSelectGamemode = mode;
    lastSelectMatchType = matchType;
    // Set when the player asks, not when the server answers; CancelSearchForMatch and LeaveMatch
    // take it back.
    isInQueue = true;
    if (mode == MatchGameModeType::Tutorial) {
        // The tutorial runs on the offline client, so the method returns before any search message
        // goes out. The selection above has been recorded for it all the same.
        SetupOfflineClient(MatchGameModeType::Tutorial, std::string(), nullptr, nullptr, std::nullopt);
        return;
    }
    localClient_->SendMessage(Req::SearchForMatch, SearchMatchRequest(matchType, mode, std::move(preferredMap)), true, 0);
}

// Undoes the local side of a search first (routine, queue flag, queued players, current match,
// server details) and then tells the lobby, without waiting for an answer. With no manager or no
// lobby connection nothing is changed at all.
void StormvaleNetwork::CancelSearchForMatch() {
    auto* self = instance();
    if (!self || !self->isInLobby()) return;
    if (self->connectToGameServer.running()) self->StopRoutine(self->connectToGameServer);
    self->connectToGameServer = {};
    self->isInQueue = false;
    self->lobby_.playersInQueue.clear();
    self->SetCurrentMatch(nullptr);
    self->gameServerDetails = nullptr;
    self->localClient_->SendMessage(Req::CancelSearch, true, 0);
}

// Clears the local match state, then takes leave of both servers. With leaveLocally the lobby
// connection isn't required and nothing is sent or disconnected; without it, a missing lobby
// connection stops the call before any state is touched.
void StormvaleNetwork::LeaveMatch(bool leaveLocally, bool resetGameServerDetails) {
    auto* self = instance();
    if (!self) return;
    if (!self->isInLobby() && !leaveLocally) {
        engine::Debug::LogError(kNotConnected);
        return;
    }
    localPlayer().matchID.clear();
    self->SetCurrentMatch(nullptr);
    self->isInQueue = false;
    self->wasQueuedAndInMatch = false;
    // Passing false keeps the details of the game server available after the match state itself is
    // gone.
    if (resetGameServerDetails) self->gameServerDetails = nullptr;
    self->loadedIntoMatchScene = false;
    self->ClearViewLists();
    // Only a UnityClient has a handler to remove here, and an id of 0 means none is registered. It
    // must go before the Disconnect below, or leaving on purpose would be reported to it as a
    // disconnect. Zeroing the id makes a second call skip this step.
    if (auto* online = dynamic_cast<UnityClient*>(self->localMatchClient_); online && self->matchDisconnectHandlerId_) {
        online->RemoveDisconnected(self->matchDisconnectHandlerId_);
        self->matchDisconnectHandlerId_ = 0;
    }
    if (leaveLocally) return;
    if (self->localClient_ && self->localClient_->connectionState() == ConnectionState::Connected)
        self->localClient_->SendMessage(Req::LeaveMatch, true, 0);
    if (IUnityClient* match = self->localMatchClient_) {
        // The leave message has to precede Disconnect, since it travels over the connection that
        // is about to close.
        if (match->connectionState() == ConnectionState::Connected) match->SendMessage(GameRequest::LeaveMatch, true, 0);
        // Our own close is no lost connection: the loopback client still has its disconnect
        // handler, which must not hear of it.
        const bool wasHandling = self->match_.handlingGameServerLoss;
        self->match_.handlingGameServerLoss = true;
        try {
            match->Disconnect();
        } catch (const std::exception& e) {
            // A failed disconnect is only logged, so the flag below is still restored and callers
            // such as LeaveCustomMatch can finish their own cleanup.
            engine::Debug::LogWarning(std::string("Leaving the match server failed: ") + e.what());
        }
        // Puts back the earlier value instead of false: if this runs while a loss is already being
        // handled, the flag was true and must stay true until that handling ends.
        self->match_.handlingGameServerLoss = wasHandling;
    }
}

void StormvaleNetwork::LeaveCustomMatch(bool leaveLocally) {
    // Sent before LeaveMatch because that call may close this connection. It goes out for a local
    // leave too, when LeaveMatch itself sends nothing.
    if (localMatchClient_) localMatchClient_->SendMessage(GameRequest::LeaveCustomMatch, true, 0);
    LeaveMatch(leaveLocally, true);
    // The room left is no room any more: kept, it would count as a match and refuse the next one.
    currentCustomLobby = nullptr;
}

// ---- custom matches ----

bool StormvaleNetwork::CreateMatch() {
    // Refused without a log line when outside the lobby or already in a match. True only means the
    // request was sent, not that a match exists; JoinMatch answers the same way.
    if (!isInLobby() || isInMatch()) return false;
    localClient_->SendMessage(Req::CreateMatch, true, 0);
    return true;
}

bool StormvaleNetwork::JoinMatch(const std::string& roomID) {
    if (!isInLobby() || isInMatch()) return false;
    localClient_->SendMessage(Req::JoinMatch, MatchID(roomID), true, 0);
    return true;
}

bool StormvaleNetwork::RequestCustomMatchCode(const std::string& matchID,
                                              std::function<void(const std::string&)> onCodeReceived) {
    if (!isInLobby() || matchID.empty()) return false;
    // Stored before sending, so the callback is in place whenever the answer comes. There is one
    // entry per match id: asking twice for the same id sends two requests but keeps only the
    // second callback.
    lobby_.customMatchCodeCallbacks[matchID] = std::move(onCodeReceived);
    localClient_->SendMessage(Req::RequestCustomMatchCode, CustomMatchCodeRequest(matchID), true, 0);
    return true;
}

namespace {
// In the lobby, in a match and in a custom room; and, when asked, its creator.
bool CustomRoomAllows(StormvaleNetwork& n, bool creatorOnly) {
    // The room pointer is tested here, before the creator check reads through it. All three
    // failures log the same text, so the log doesn't tell which one applied.
    if (!n.isInLobby() || !n.isInMatch() || !n.currentCustomLobby) {
        engine::Debug::LogError(kNotInCustomMatch);
        return false;
    }
    if (creatorOnly && n.currentCustomLobby->creatorId() != StormvaleNetwork::localPlayer().playerID) {
        engine::Debug::LogError(kNotCreator);
        return false;
    }
    return true;
}
}  // namespace

void StormvaleNetwork::StartCustomMatch() {
    if (!CustomRoomAllows(*this, true)) return;
    // Custom-room requests go to the game server over the match client, not to the lobby.
    localMatchClient_->SendMessage(GameRequest::ConfirmCustomMatch, true, 0);
}

void StormvaleNetwork::EditMapName(const std::string& mapName) {
    if (!CustomRoomAllows(*this, true)) return;
    localMatchClient_->SendMessage(GameRequest::EditMapName, NetworkedValue(mapName), true, 0);
}

void StormvaleNetwork::EditGamemode(MatchGameModeType mode) {
    if (!CustomRoomAllows(*this, true)) return;
    // The mode travels as its 32-bit integer value.
    localMatchClient_->SendMessage(GameRequest::EditGamemode, NetworkedValue(static_cast<int32_t>(mode)), true, 0);
}

void StormvaleNetwork::EditGamemodeSettings(std::shared_ptr<GamemodeSettings> settings) {
    if (!CustomRoomAllows(*this, true)) return;
    NetworkedValue v;
    // Null settings are still sent, as a default-constructed value.
    if (settings) v.UpdateValue(RecordPtr(settings));
    localMatchClient_->SendMessage(GameRequest::EditGamemodePlugin, std::move(v), true, 0);
}

void StormvaleNetwork::EditGamemodeData(std::shared_ptr<IGamemodeData> data) {
    if (!CustomRoomAllows(*this, true)) return;
    NetworkedValue v;
    // The data interface isn't itself the serialisable type, so it is cast across. Null data, or
    // data that isn't ISerializable, leaves the value at its default and the message is sent
    // anyway.
    if (auto record = std::dynamic_pointer_cast<ISerializable>(data)) v.UpdateValue(RecordPtr(record));
    localMatchClient_->SendMessage(GameRequest::EditGamemodeData, std::move(v), true, 0);
}

void StormvaleNetwork::KickFromCustomMatch(const MatchPlayer& player) {
    if (!CustomRoomAllows(*this, true)) return;
    localMatchClient_->SendMessage(GameRequest::KickFromCustomMatch, NetworkedValue(player.playerID), true, 0);
}

void StormvaleNetwork::ChangeTeam(const MatchPlayer& player) {
    // The one room request here that doesn't require the creator.
    if (!CustomRoomAllows(*this, false)) return;
    localMatchClient_->SendMessage(GameRequest::ChangeTeamCustomMatch, NetworkedValue(player.playerID), true, 0);
}

// ---- party ----

void StormvaleNetwork::Invite(const std::string& receiverID) {
    if (!isInLobby()) return;
    // Qualified because inside the class the plain name Invite finds this method, not the message
    // type. KickMember below needs the same.
    quelmark::Invite invite;
    invite.partyID = party->partyID;
    invite.receiverID = receiverID;
    invite.senderID = playfabId();
    invite.senderName = playerName();
    localClient_->SendMessage(Req::InviteToParty, invite, true, 0);
}

void StormvaleNetwork::JoinParty(const std::string& partyID, std::shared_ptr<NetworkHashtable>) {
    if (!isInLobby()) return;
    PlayerJoinedParty request;
    request.partyID = partyID;
    localClient_->SendMessage(Req::JoinParty, request, true, 0);
}

void StormvaleNetwork::LeaveParty() {
    if (!isInLobby()) {
        engine::Debug::LogError(kNotConnected);
        return;
    }
    localClient_->SendMessage(Req::LeaveParty, true, 0);
}

void StormvaleNetwork::TransferPartyLeadership(const std::string& newOwner) {
    if (!isInLobby()) {
        engine::Debug::LogError(kNotConnected);
        return;
    }
    // Leadership is checked against the local copy of the party, after the connection check, so a
    // disconnected non-owner gets only the connection error.
    if (!party->IsHost(localPlayer())) {
        engine::Debug::Log(kNotPartyOwner);
        return;
    }
    TransferLeadershipRequest request;
    request.newOwnerID = newOwner;
    localClient_->SendMessage(Req::TransferPartyLeadership, request, true, 0);
}

void StormvaleNetwork::KickMember(const std::string& toBeKickedID) {
    if (!isInLobby()) {
        engine::Debug::LogError(kNotConnected);
        return;
    }
    if (!party->IsHost(localPlayer())) {
        engine::Debug::Log(kNotPartyOwner);
        return;
    }
    quelmark::KickMember request;
    request.playerToKickID = toBeKickedID;
    localClient_->SendMessage(Req::KickMember, request, true, 0);
}

// ---- chat, friends, name ----

void StormvaleNetwork::SendChatMessage(const std::string& content, ChatType chatType, const std::string& receiverID) {
    // The lobby connection is required for match chat as well, although that message goes to the
    // game server.
    if (!isInLobby()) return;
    ChatMessage chat;
    chat.chatType = chatType;
    chat.content = content;
    chat.receiverID = receiverID;
    chat.senderId = playfabId();
    chat.playerName = playerName();
    chat.isSystemMessage = false;
    if (chatType == ChatType::MatchChat) {
        if (!match_.currentMatch || !localMatchClient_) {
            engine::Debug::LogError(kNotInMatch);
            return;
        }
        localMatchClient_->SendMessage(GameRequest::SendMatchChatMessage, chat, true, 0);
        // Match chat ends here, so one message never reaches both servers.
        return;
    }
    localClient_->SendMessage(Req::SendChatMessage, chat, true, 0);
}

void StormvaleNetwork::RequestFriendList() {
    if (isInLobby()) localClient_->SendMessage(Req::RefreshFriends, true, 0);
}

void StormvaleNetwork::ChangeUsername(const std::string& username) {
    if (isInMatch()) {
        engine::Debug::LogError(kOnlyInLobby);
        return;
    }
    // The server is asked only for an authenticated player with an id and a non-empty name. The
    // local name below is set either way, so a player who isn't connected still gets the new name
    // locally, while a call made during a match changes neither.
    if (isInLobby() && authenticated && !playfabId().empty() && !username.empty())
        localClient_->SendMessage(Req::ChangeUsername, PlayerProfile(username, playfabId()), true, 0);
    SetPlayerName(username);
}

}  // namespace quelmark
