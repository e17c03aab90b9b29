#pragma once
// Message tags of the lobby protocol and the small enumerations its records carry.

#include <cstdint>

#include "core/services/match_services.hpp"

namespace quelmark {

// Client to lobby.
enum class ClientLobbyRequestTags : uint16_t {
    Authenticate = 0,  // not a message: the connection's authentication record
    CreateLobby = 1,   // not sent by this client
    SearchForMatch = 2,
    CancelSearch = 3,
    ChangeUsername = 4,
    InviteToParty = 5,
    LeaveParty = 6,
    TransferPartyLeadership = 7,
    KickMember = 8,
    JoinParty = 9,
    CreateMatch = 10,
    JoinMatch = 11,
    LeaveMatch = 12,
    SendChatMessage = 13,
    RefreshFriends = 14,
    UpdateAvatar = 15,
    UpdateBanner = 16,
    RequestCustomMatchCode = 17,
};

// Lobby to client.
enum class LobbyServerResponseTags : uint16_t {
    PINGResponse = 0,
    SERVERMAINTNANCE = 1,
    SERVERFULL = 2,
    BannedPlayer = 3,
    MatchListUpdate = 4,
    FoundMatch = 5,
    MatchMakerInitialized = 6,
    MatchMakerPlayerAdded = 7,
    MatchMakerPlayerRemoved = 8,
    InvitedToParty = 9,
    LeftParty = 10,
    PlayerJoinedParty = 11,
    CreatedParty = 12,
    TransferedPartyLeadership = 13,
    KickedMember = 14,
    JoinedParty = 15,
    PartyJoinedRoom = 16,
    PlayerChangedUsername = 17,
    ChatConnected = 18,
    ReceivedChatMessage = 19,
    Error = 20,
    Authenticated = 21,
    TitlePlayerWrong = 22,
    FriendListUpdate = 23,
    Notification = 24,
    UpdateProfile = 25,
    CustomMatchCode = 26,
    DisconnectionReason = 65535,
};

// Sent by a server (as tag 65535) before it closes a connection.
enum class DisconnectionReason : uint16_t {
    DefaultDisconnect = 0,
    InvalidAccount = 1,
    AnotherDeviceAuthenticatedWithThisAccount = 2,
    ReconnectPlayer = 3,
    OnOldBuild = 4,
};

// 32-bit in memory, 16-bit on the wire.
enum class MatchType : int32_t { Custom = 0, UnRanked = 1, Featured = 2, PlayerCreated = 3 };

enum class ChatType : uint16_t { GlobalChat = 0, LobbyChat = 1, CoalitionChat = 2, MatchChat = 3 };

enum class FriendStatus : uint8_t { Offline = 0, Online = 1, Playing = 2, None = 255 };

// The match phases (16-bit on the wire).
enum class MatchState : uint16_t {
    WaitingForMorePlayersInLobbyPhase = 0,
    InitializingMatchPhase = 1,
    WaitingForPlayersToLoadIntoTheScenePhase = 2,
    MatchCinematicsPhase = 3,
    WaitingForPlayersToBeReadyInMatchPhase = 4,
    PreparationPhase = 5,
    GamePhase = 6,
    RoundEndedPhase = 7,
    MatchEndedPhase = 8,
    Countdown = 9,
    CustomMatch = 10,
};

// The empty Guid's text: the id of a party that has none.
inline constexpr const char* kEmptyGuidText = "00000000-0000-0000-0000-000000000000";

}  // namespace quelmark
