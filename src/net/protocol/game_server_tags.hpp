/*
 * Describes the protocol as constant tables, so that code which sends or receives can look up a
 * message's form instead of switching on its tag. A request tag goes straight to its row through
 * RequestInfo. A number off the wire first passes ToGameServerResponseTag, and the enum value that
 * comes out is what ResponseInfo takes. IsReliable, IsSentByClient and IsPayloadRead are questions
 * put to those same rows, so editing a row changes their answers too. Rows are found by position,
 * and the assertions at the end stop the build when the tables and the tag numbers drift apart.
 */
#pragma once
// Message tags of the game-server protocol, with what each carries, its delivery and the
// owner id a request puts into the message header.

#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/net/message.hpp"

namespace quelmark {

// Client to game server. Values 0 to 39 are consecutive; the ones this client never sends
// are reserved for the server.
enum class GameServerClientRequestTags : uint16_t {
    // Keeps its number and its table row although no message is sent with it, because the row's
    // position is what gives the later tags their places.
    Authenticate = 0,  // not a message: the connection's authentication record (PlayerProfile)
    SpawnNetworkedObject = 1,
    SpawnNetworkedObjectusingSpawnpoint = 2,  // not sent
    UpdateRoomSettings = 3,                   // not sent
    DespawnNetworkedObject = 4,
    // Tags are numbered separately for the two directions: this is 5 going out but 10 coming in,
    // and an incoming 5 is NewPlayerJoined. A number means nothing until the direction is known.
    SyncCustomValues = 5,
    SendMatchChatMessage = 6,
    SelectedLoadout = 7,
    ToggleBeingReadyForTheMatch = 8,
    UpdatePlayerCustomProperties = 9,  // not sent
    // One of the two requests sent unreliably, so a batch of hits can be lost; 10 coming in is
    // SyncCustomValues, not the reply to this.
    HitObject = 10,
    DetectedObjects = 11,
    LoadedIntoScene = 12,
    DetonateThrowable = 13,  // not sent
    VerifiedThrowable = 14,
    DefuserPlanted = 15,
    DefuserDefused = 16,
    PickupDefuser = 17,
    DefenderMapStatusUpdate = 18,
    ConstructFortification = 19,  // not sent
    RPC = 20,
    PingPosition = 21,
    LeaveMatch = 22,
    PingRequest = 23,  // not sent
    // Sent unreliably, so a lost queue is not made up for by the transport.
    SendPositionQueue = 24,
    SendSnycValue = 25,
    Suicide = 26,
    RequestRespawn = 27,
    SelectOperator = 28,
    PlayerPausedUpdate = 29,
    DeselectOperator = 30,
    EditMapName = 31,
    EditGamemode = 32,
    EditGamemodePlugin = 33,
    EditGamemodeData = 34,
    ConfirmCustomMatch = 35,
    LeaveCustomMatch = 36,
    ChangeTeamCustomMatch = 37,
    KickFromCustomMatch = 38,
    ResyncMatchObjects = 39,
};

// Game server to client. Values 0 to 53 are consecutive, 65535 stands apart; any other tag
// is ignored.
enum class GameServerResponseTags : uint16_t {
    // Known to the protocol yet dropped unread, as are 18, 25, 27, 31, 32 and 35; their numbers
    // stay in the table so that the rows after them keep their index.
    PINGResponse = 0,
    SpawnedNetworkedObject = 1,
    InitializeMatch = 2,
    CancelInitializeMatch = 3,
    StartMatch = 4,
    NewPlayerJoined = 5,
    OldPlayerLeft = 6,
    MatchSettingsUpdate = 7,
    ObjectDestroyed = 8,
    MasterClientChanged = 9,
    SyncCustomValues = 10,
    ReceivedMatchChatMessage = 11,
    PlayerCustomPropertiesChanged = 12,
    PlayerRespawned = 13,
    HitObject = 14,
    DecreaseHealth = 15,
    AddHealth = 16,
    PlayerDied = 17,
    ObjectDestroyedOld = 18,
    DetectedObjects = 19,
    RPC = 20,
    PlayerChangedTeam = 21,
    DefuserPlanted = 22,
    ShowScoreFeed = 23,
    ShowCustomPopupMessage = 24,
    ConstructedFortification = 25,
    PingPosition = 26,
    ReceivedChatMessage = 27,
    SendMatchStream = 28,
    PlayerSelectedLoadout = 29,
    PlayerIsReadyForMatch = 30,
    MatchStateChanged = 31,
    Error = 32,
    Authenticated = 33,
    RequestPlayerQueue = 34,
    SendMatchDataToSync = 35,
    ReceivedSyncValue = 36,
    DefuserHasBeenDropped = 37,
    SpawnMultipleNetworkedObjects = 38,
    DestroyMultipleNetworkedObjects = 39,
    MatchResult = 40,
    DefuserDefused = 41,
    AuthenticatedForCustomMatch = 42,
    OnPlayerJoinedCustomMatch = 43,
    OnPlayerLeftCustomMatch = 44,
    EditMapName = 45,
    EditGamemode = 46,
    EditGamemodePlugin = 47,
    EditGamemodeData = 48,
    ChangeCreatorCustomMatch = 49,
    StartCustomMatch = 50,
    ChangeTeamCustomMatch = 51,
    KickFromCustomMatch = 52,
    // The one response whose row has sentOffline false: the in-process server does not hand it
    // over.
    UpdateProfile = 53,
    // The largest uint16 value. It is kept out of the response table, which would otherwise need
    // 65536 rows to reach it.
    DisconnectionReason = 65535,
};

// The shape of a payload.
enum class GamePayload : uint8_t {
    // Differs from None: a None request does go out, as a bare tag, while this one does not go out
    // at all.
    NotSent,        // request tag this client never produces
    // Says that the bytes are ignored, not that there are none; a response that has nothing after
    // its tag is None.
    NotRead,        // response dropped without reading its payload
    None,           // tag only
    Record,         // one record in place (recordName)
    // Used for hits in both directions and for spawning or destroying several objects at once.
    RecordArray,    // int32 count, then the records (recordName)
    String,         // one string
    Table,          // one NetworkHashtable
    NetworkedValue, // one networked value (type name, then the value)
    MatchStream,    // float32 time left, uint16 state, [NetworkHashtable state data]
    // Guid first, then the sender. SyncValue has these two the other way round, so one header
    // reader cannot serve both forms.
    ObjectStream,   // Guid bytes, sender id string, then the object's stream sections
    SyncValue,      // sender id string, Guid bytes, property name, networked value
    // Stands in a single row, the one kept apart from the response table.
    UInt16,         // a DisconnectionReason
};

// Who the owner id in a request's header names.
enum class RequestOwner : uint8_t {
    // Goes together with GamePayload::NotSent: the rows that have the one have the other.
    NotSent,
    Zero,     // no owner is set
    Subject,  // the player id hash of the player the request is made for (0: the local player)
};

// Rows are filled by position, so a field added or moved here must be added or moved in the whole
// table. Swapping two fields of the same type, such as name and recordName, would still compile
// and give wrong answers.
struct GameServerRequestInfo {
    GameServerClientRequestTags tag;
    const char* name;
    GamePayload payload;
    // Decide by payload, not by whether this is null: the Authenticate row names PlayerProfile
    // although its payload is NotSent.
    const char* recordName;  // for Record and RecordArray, else nullptr
    // Rows of unsent requests also hold a value here (Reliable), which has no meaning for them.
    platform::net::SendMode delivery;
    RequestOwner owner;
    // Written by hand and sent with the flag that holds it while the connection reconnects
    // silently (every other form is always held).
    bool heldWhileReconnecting;
};

// Three of the fields are plain C strings, so the compiler does not notice if they change places
// in a row. The strings are literals and live as long as the program; nobody frees them.
struct GameServerResponseInfo {
    GameServerResponseTags tag;
    const char* name;
    GamePayload payload;
    const char* recordName;
    // Offline, the in-process server hands over this object instead (nullptr: the same
    // object as the online payload describes).
    const char* offlinePayload;
    // Concerns the in-process server alone; a false here does not stop the tag from being accepted
    // off the wire.
    bool sentOffline;
};

namespace detail {
using SM = platform::net::SendMode;
using GP = GamePayload;
using RO = RequestOwner;
using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;
// Short names that keep a table row on one line. They are visible in quelmark::detail wherever
// this header is included, so another R or U declared at that scope would clash.
constexpr SM R = SM::Reliable;
constexpr SM U = SM::Unreliable;

// Row i describes tag i. RequestInfo(HitObject) reads kRequests[10] and finds a RecordArray of
// HitObjectRequest, unreliable, owned by the subject. Taking out an unsent row would shift the
// rest: without row 2, DespawnNetworkedObject (4) would sit at index 3. A new request needs an
// enum value, a row at the end and a higher kLastGameServerRequestTag.
inline constexpr GameServerRequestInfo kRequests[] = {
    {RQ::Authenticate, "Authenticate", GP::NotSent, "PlayerProfile", R, RO::NotSent, false},
    {RQ::SpawnNetworkedObject, "SpawnNetworkedObject", GP::Record, "NetworkedObject", R, RO::Subject, true},
    {RQ::SpawnNetworkedObjectusingSpawnpoint, "SpawnNetworkedObjectusingSpawnpoint", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::UpdateRoomSettings, "UpdateRoomSettings", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::DespawnNetworkedObject, "DespawnNetworkedObject", GP::Record, "NetworkBaseClass", R, RO::Zero, true},
    {RQ::SyncCustomValues, "SyncCustomValues", GP::ObjectStream, nullptr, R, RO::Subject, true},
    {RQ::SendMatchChatMessage, "SendMatchChatMessage", GP::Record, "ChatMessage", R, RO::Zero, true},
    {RQ::SelectedLoadout, "SelectedLoadout", GP::Record, "SelectionResult", R, RO::Zero, true},
    {RQ::ToggleBeingReadyForTheMatch, "ToggleBeingReadyForTheMatch", GP::None, nullptr, R, RO::Zero, true},
    {RQ::UpdatePlayerCustomProperties, "UpdatePlayerCustomProperties", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::HitObject, "HitObject", GP::RecordArray, "HitObjectRequest", U, RO::Subject, true},
    {RQ::DetectedObjects, "DetectedObjects", GP::Record, "ScanObjectsResult", R, RO::Subject, true},
    {RQ::LoadedIntoScene, "LoadedIntoScene", GP::None, nullptr, R, RO::Zero, true},
    {RQ::DetonateThrowable, "DetonateThrowable", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::VerifiedThrowable, "VerifiedThrowable", GP::Record, "VerifiedDetonationResult", R, RO::Zero, true},
    {RQ::DefuserPlanted, "DefuserPlanted", GP::None, nullptr, R, RO::Subject, true},
    {RQ::DefuserDefused, "DefuserDefused", GP::None, nullptr, R, RO::Subject, true},
    {RQ::PickupDefuser, "PickupDefuser", GP::None, nullptr, R, RO::Zero, true},
    {RQ::DefenderMapStatusUpdate, "DefenderMapStatusUpdate", GP::NetworkedValue, nullptr, R, RO::Subject, true},
    {RQ::ConstructFortification, "ConstructFortification", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::RPC, "RPC", GP::Record, "RPCEvent", R, RO::Subject, true},
    {RQ::PingPosition, "PingPosition", GP::Record, "PingRequest", R, RO::Zero, true},
    {RQ::LeaveMatch, "LeaveMatch", GP::None, nullptr, R, RO::Zero, true},
    {RQ::PingRequest, "PingRequest", GP::NotSent, nullptr, R, RO::NotSent, false},
    {RQ::SendPositionQueue, "SendPositionQueue", GP::Record, "InterpolationResponse", U, RO::Subject, true},
    {RQ::SendSnycValue, "SendSnycValue", GP::SyncValue, nullptr, R, RO::Subject, true},
    {RQ::Suicide, "Suicide", GP::None, nullptr, R, RO::Zero, true},
    {RQ::RequestRespawn, "RequestRespawn", GP::None, nullptr, R, RO::Zero, true},
    {RQ::SelectOperator, "SelectOperator", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::PlayerPausedUpdate, "PlayerPausedUpdate", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::DeselectOperator, "DeselectOperator", GP::None, nullptr, R, RO::Zero, true},
    {RQ::EditMapName, "EditMapName", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::EditGamemode, "EditGamemode", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::EditGamemodePlugin, "EditGamemodePlugin", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::EditGamemodeData, "EditGamemodeData", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::ConfirmCustomMatch, "ConfirmCustomMatch", GP::None, nullptr, R, RO::Zero, true},
    {RQ::LeaveCustomMatch, "LeaveCustomMatch", GP::None, nullptr, R, RO::Zero, true},
    {RQ::ChangeTeamCustomMatch, "ChangeTeamCustomMatch", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::KickFromCustomMatch, "KickFromCustomMatch", GP::NetworkedValue, nullptr, R, RO::Zero, true},
    {RQ::ResyncMatchObjects, "ResyncMatchObjects", GP::None, nullptr, R, RO::Zero, true},
};

// Indexed by tag in the same way. Tag 42, for example, gives a CustomLobby record online, while
// offline the handler gets the room object itself. Where offlinePayload is not null, a handler has
// to accept two kinds of object for the one tag.
inline constexpr GameServerResponseInfo kResponses[] = {
    {RS::PINGResponse, "PINGResponse", GP::NotRead, nullptr, nullptr, true},
    {RS::SpawnedNetworkedObject, "SpawnedNetworkedObject", GP::Record, "NetworkedObject", nullptr, true},
    {RS::InitializeMatch, "InitializeMatch", GP::None, nullptr, nullptr, true},
    {RS::CancelInitializeMatch, "CancelInitializeMatch", GP::None, nullptr, nullptr, true},
    {RS::StartMatch, "StartMatch", GP::None, nullptr, nullptr, true},
    {RS::NewPlayerJoined, "NewPlayerJoined", GP::Record, "MatchPlayer", nullptr, true},
    {RS::OldPlayerLeft, "OldPlayerLeft", GP::String, nullptr, nullptr, true},
    {RS::MatchSettingsUpdate, "MatchSettingsUpdate", GP::Table, nullptr, nullptr, true},
    {RS::ObjectDestroyed, "ObjectDestroyed", GP::Record, "NetworkBaseClass", nullptr, true},
    {RS::MasterClientChanged, "MasterClientChanged", GP::String, nullptr, nullptr, true},
    {RS::SyncCustomValues, "SyncCustomValues", GP::ObjectStream, nullptr, "the stream as a reader", true},
    {RS::ReceivedMatchChatMessage, "ReceivedMatchChatMessage", GP::Record, "ChatMessage", nullptr, true},
    {RS::PlayerCustomPropertiesChanged, "PlayerCustomPropertiesChanged", GP::Record, "UpdateCustomProperties", nullptr, true},
    {RS::PlayerRespawned, "PlayerRespawned", GP::None, nullptr, nullptr, true},
    {RS::HitObject, "HitObject", GP::RecordArray, "HitObjectReponse", "a list of HitObjectReponse", true},
    {RS::DecreaseHealth, "DecreaseHealth", GP::Record, "DecreaseHealthEvent", nullptr, true},
    {RS::AddHealth, "AddHealth", GP::Record, "AddHealthEvent", nullptr, true},
    {RS::PlayerDied, "PlayerDied", GP::Record, "PlayerDiedEvent", nullptr, true},
    {RS::ObjectDestroyedOld, "ObjectDestroyedOld", GP::NotRead, nullptr, nullptr, true},
    {RS::DetectedObjects, "DetectedObjects", GP::Table, nullptr, nullptr, true},
    {RS::RPC, "RPC", GP::Record, "RPCEvent", nullptr, true},
    {RS::PlayerChangedTeam, "PlayerChangedTeam", GP::Record, "PlayerTeamUpdate", nullptr, true},
    {RS::DefuserPlanted, "DefuserPlanted", GP::None, nullptr, nullptr, true},
    {RS::ShowScoreFeed, "ShowScoreFeed", GP::String, nullptr, nullptr, true},
    {RS::ShowCustomPopupMessage, "ShowCustomPopupMessage", GP::String, nullptr, nullptr, true},
    {RS::ConstructedFortification, "ConstructedFortification", GP::NotRead, nullptr, nullptr, true},
    {RS::PingPosition, "PingPosition", GP::Record, "PingPositionResponse", nullptr, true},
    {RS::ReceivedChatMessage, "ReceivedChatMessage", GP::NotRead, nullptr, nullptr, true},
    {RS::SendMatchStream, "SendMatchStream", GP::MatchStream, nullptr, "the stream as a reader", true},
    {RS::PlayerSelectedLoadout, "PlayerSelectedLoadout", GP::Record, "SelectionResult", nullptr, true},
    {RS::PlayerIsReadyForMatch, "PlayerIsReadyForMatch", GP::Record, "MatchPlayer", nullptr, true},
    {RS::MatchStateChanged, "MatchStateChanged", GP::NotRead, nullptr, nullptr, true},
    {RS::Error, "Error", GP::NotRead, nullptr, nullptr, true},
    {RS::Authenticated, "Authenticated", GP::Record, "Match", nullptr, true},
    {RS::RequestPlayerQueue, "RequestPlayerQueue", GP::Record, "InterpolationRequest", nullptr, true},
    {RS::SendMatchDataToSync, "SendMatchDataToSync", GP::NotRead, nullptr, nullptr, true},
    {RS::ReceivedSyncValue, "ReceivedSyncValue", GP::SyncValue, nullptr, "a SyncVar record", true},
    {RS::DefuserHasBeenDropped, "DefuserHasBeenDropped", GP::None, nullptr, nullptr, true},
    {RS::SpawnMultipleNetworkedObjects, "SpawnMultipleNetworkedObjects", GP::RecordArray, "NetworkedObject", "a list of NetworkedObject", true},
    {RS::DestroyMultipleNetworkedObjects, "DestroyMultipleNetworkedObjects", GP::RecordArray, "NetworkBaseClass", "a list of NetworkBaseClass", true},
    {RS::MatchResult, "MatchResult", GP::Record, "MatchResult", nullptr, true},
    {RS::DefuserDefused, "DefuserDefused", GP::None, nullptr, nullptr, true},
    {RS::AuthenticatedForCustomMatch, "AuthenticatedForCustomMatch", GP::Record, "CustomLobby", "the room as an ICustomLobby", true},
    {RS::OnPlayerJoinedCustomMatch, "OnPlayerJoinedCustomMatch", GP::Record, "MatchPlayer", nullptr, true},
    {RS::OnPlayerLeftCustomMatch, "OnPlayerLeftCustomMatch", GP::Record, "MatchPlayer", nullptr, true},
    {RS::EditMapName, "EditMapName", GP::NetworkedValue, nullptr, "the string itself", true},
    {RS::EditGamemode, "EditGamemode", GP::Record, "UpdateGamemodeDataEvent", nullptr, true},
    {RS::EditGamemodePlugin, "EditGamemodePlugin", GP::NetworkedValue, nullptr, "the GamemodeSettings itself", true},
    {RS::EditGamemodeData, "EditGamemodeData", GP::NetworkedValue, nullptr, "the IGamemodeData itself", true},
    {RS::ChangeCreatorCustomMatch, "ChangeCreatorCustomMatch", GP::String, nullptr, nullptr, true},
    {RS::StartCustomMatch, "StartCustomMatch", GP::None, nullptr, nullptr, true},
    {RS::ChangeTeamCustomMatch, "ChangeTeamCustomMatch", GP::Record, "MatchPlayer", nullptr, true},
    {RS::KickFromCustomMatch, "KickFromCustomMatch", GP::None, nullptr, nullptr, true},
    {RS::UpdateProfile, "UpdateProfile", GP::Record, "ProfileChangeEvent", nullptr, false},
};
// Outside the array because its tag cannot serve as an index; ResponseInfo picks it by name.
inline constexpr GameServerResponseInfo kDisconnectionReason{RS::DisconnectionReason, "DisconnectionReason", GP::UInt16,
                                                             nullptr, "a DisconnectionReason value", true};
}  // namespace detail

// The highest index, not the count: 39 means 40 rows.
inline constexpr uint16_t kLastGameServerRequestTag = 39;
// Also the limit for accepting incoming tags, so it has to rise with the enum and the table when a
// response is added.
inline constexpr uint16_t kLastGameServerResponseTag = 53;

// The reference points into a constant table, so callers may keep it for as long as they like.
constexpr const GameServerRequestInfo& RequestInfo(GameServerClientRequestTags tag) {
    // The tag must be one of the enumerators. It becomes the index without a range check, so a
    // number from elsewhere must not be cast to the enum and passed in.
    return detail::kRequests[static_cast<uint16_t>(tag)];
}

// The tag when it is one of the protocol's (0 to 53, 65535), else nothing.
constexpr std::optional<GameServerResponseTags> ToGameServerResponseTag(uint16_t tag) {
    // The range has to be tested before the cast, because an enum with a uint16 base takes any
    // 16-bit number without complaint. So 40 gives MatchResult, 54 gives nothing and 65535 gives
    // DisconnectionReason.
    if (tag <= kLastGameServerResponseTag || tag == 65535) return static_cast<GameServerResponseTags>(tag);
    return std::nullopt;
}

// Expects a tag that came through ToGameServerResponseTag, or an enumerator written in code.
constexpr const GameServerResponseInfo& ResponseInfo(GameServerResponseTags tag) {
    // Must stand before the lookup: 65535 as an index would be far past the 54 rows.
    if (tag == GameServerResponseTags::DisconnectionReason) return detail::kDisconnectionReason;
    return detail::kResponses[static_cast<uint16_t>(tag)];
}

// Reliable except HitObject (10) and SendPositionQueue (24).
constexpr bool IsReliable(GameServerClientRequestTags tag) {
    // Reads the row, so it is also true for requests that are not sent, such as PingRequest (23);
    // ask IsSentByClient first where that matters.
    return RequestInfo(tag).delivery == platform::net::SendMode::Reliable;
}
// False for 0, 2, 3, 9, 13, 19 and 23.
constexpr bool IsSentByClient(GameServerClientRequestTags tag) {
    return RequestInfo(tag).payload != GamePayload::NotSent;
}
// False for tags outside the protocol and for those whose payload is dropped unread.
constexpr bool IsPayloadRead(uint16_t tag) {
    // Takes the raw number, so it can be asked about a tag straight from the wire, before anything
    // has checked it.
    auto t = ToGameServerResponseTag(tag);
    // The left side guards the right: ResponseInfo is not reached for an unknown tag. StartMatch
    // (4) gives true although it has nothing after the tag, ReceivedChatMessage (27) gives false
    // because it is dropped, and 54 gives false because it is unknown.
    return t && ResponseInfo(*t).payload != GamePayload::NotRead;
}

namespace detail {
// Evaluated at compile time by the assertion below. It compares tags with positions and nothing
// more; a wrong name, payload or record name in a row passes.
constexpr bool TablesInTagOrder() {
    for (size_t i = 0; i < std::size(kRequests); ++i)
        if (static_cast<size_t>(kRequests[i].tag) != i) return false;
    for (size_t i = 0; i < std::size(kResponses); ++i)
        if (static_cast<size_t>(kResponses[i].tag) != i) return false;
    return true;
}
}  // namespace detail
// Needed beside the order check, which would still pass if the last row were missing, since the
// rows before it would be in place. A lookup of the last tag would then run past the end.
static_assert(std::size(detail::kRequests) == kLastGameServerRequestTag + 1);
static_assert(std::size(detail::kResponses) == kLastGameServerResponseTag + 1);
// Two rows swapped or one tag repeated leave the sizes right, so this is the check that catches
// them.
static_assert(detail::TablesInTagOrder());

}  // namespace quelmark
