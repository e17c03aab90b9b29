#include "net/protocol/lobby_records.hpp"

#include "net/protocol/game_server_records.hpp"

namespace quelmark {

namespace {
// Least wire sizes, used to refuse counts that cannot fit in what remains.
constexpr size_t kPlayerBaseMin = kPlayerBaseMinBytes;
constexpr size_t kLobbyPlayerMin = kPlayerBaseMin + 8 + 8;  // + empty table + two strings
constexpr size_t kLobbyMatchMin = 2 + 4 + 4 + 2 + 4;

template <class E>
uint16_t U16(E e) {
    return static_cast<uint16_t>(e);
}
}  // namespace

// ---- players ----

void PlayerBase::Serialize(MessageWriter& w) const {
    w.Write(playerName);
    w.Write(cachedLevel);
    w.Write(cachedRank);
    w.Write(matchID);
    w.Write(partyID);
    w.Write(playerID);
}

void PlayerBase::Deserialize(MessageReader& r) {
    playerName = r.ReadString();
    cachedLevel = r.ReadUInt16();
    cachedRank = r.ReadString();
    matchID = r.ReadString();
    partyID = r.ReadString();
    playerID = r.ReadString();
}

void LobbyPlayer::Serialize(MessageWriter& w) const {
    PlayerBase::Serialize(w);
    if (customPartyProperties) customPartyProperties->Serialize(w);
    else NetworkHashtable().Serialize(w);
    w.Write(avatarId);
    w.Write(bannerId);
}

void LobbyPlayer::Deserialize(MessageReader& r) {
    PlayerBase::Deserialize(r);
    auto table = std::make_shared<NetworkHashtable>();
    table->Deserialize(r);
    customPartyProperties = std::move(table);
    avatarId = r.ReadString();
    bannerId = r.ReadString();
}

void MatchPlayer::Serialize(MessageWriter& w) const {
    PlayerBase::Serialize(w);
    WritePlayerPart(w, playerIDHash);
}
void MatchPlayer::Deserialize(MessageReader& r) {
    PlayerBase::Deserialize(r);
    ReadPlayerPart(r, playerIDHash);
}

// ---- matches ----

void LobbyMatch::Serialize(MessageWriter& w) const {
    w.Write(static_cast<uint16_t>(gamemode));
    w.Write(matchID);
    w.Write(matchName);
    w.Write(static_cast<uint16_t>(matchType));
    w.Write(playerIDs);
}

void LobbyMatch::Deserialize(MessageReader& r) {
    gamemode = static_cast<MatchGameModeType>(r.ReadUInt16());
    matchID = r.ReadString();
    matchName = r.ReadString();
    matchType = static_cast<MatchType>(r.ReadUInt16());
    playerIDs = r.ReadStrings();
}

std::optional<std::string> Match::mapName() const {
    if (!settings) return std::nullopt;
    std::string map;
    if (!settings->matchCustomProperties.TryGetValue("map", map)) return std::nullopt;
    return map;
}
void Match::SetMapName(const std::string& map) {
    if (!settings) settings = std::make_shared<MatchSettings>();
    settings->matchCustomProperties.UpdateKeyValue("map", map);
}

void Match::Serialize(MessageWriter& w) const {
    LobbyMatch::Serialize(w);
    WriteHead(w);
    WriteRecordArray(w, players);
    WriteTail(w);
}
void Match::Deserialize(MessageReader& r) {
    LobbyMatch::Deserialize(r);
    ReadHead(r);
    players = ReadRecordArray<MatchPlayer>(r, kMatchPlayerMinBytes);
    ReadTail(r);
}

void CustomLobby::Deserialize(MessageReader& r) {
    CustomLobbyModeValues values = ReadCustomLobby(r, *this);
    if (values.gamemodePlugin) {
        std::shared_ptr<GamemodeSettings> plugin;
        if (values.gamemodePlugin->TryGetValue(plugin) && plugin) gamemodePlugin_ = plugin;
    }
    if (values.gamemodeData) {
        RecordPtr record;
        if (values.gamemodeData->TryGetValue(record))
            if (auto data = std::dynamic_pointer_cast<IGamemodeData>(record)) gamemodeData_ = data;
    }
}

// ---- requests and answers ----

void SearchMatchRequest::Serialize(MessageWriter& w) const {
    w.Write(U16(matchType));
    w.Write(U16(gameModeType));
    w.Write(preferredMap);
}
void SearchMatchRequest::Deserialize(MessageReader& r) {
    matchType = static_cast<MatchType>(r.ReadUInt16());
    gameModeType = static_cast<MatchGameModeType>(r.ReadUInt16());
    preferredMap = r.ReadString();
}

void MatchFoundResponse::Serialize(MessageWriter& w) const {
    w.Write(ipAddress);
    w.Write(tcpPort);
    w.Write(udpPort);
}
void MatchFoundResponse::Deserialize(MessageReader& r) {
    ipAddress = r.ReadString();
    tcpPort = r.ReadUInt16();
    udpPort = r.ReadUInt16();
}

void MatchUpdate::Serialize(MessageWriter& w) const {
    w.Write(lastUpdateTime);
    WriteRecordArray(w, matches);
}
void MatchUpdate::Deserialize(MessageReader& r) {
    lastUpdateTime = r.ReadString();
    matches = ReadRecordArray<LobbyMatch>(r, kLobbyMatchMin);
}

void CustomMatchCodeResponse::Serialize(MessageWriter& w) const {
    w.Write(matchID);
    w.Write(code);
}
void CustomMatchCodeResponse::Deserialize(MessageReader& r) {
    matchID = r.ReadString();
    code = r.ReadString();
}

void Invite::Serialize(MessageWriter& w) const {
    // The record itself keeps the replacement, as a written invite carries it.
    auto& self = const_cast<Invite&>(*this);
    if (!self.partyID || self.partyID->empty()) self.partyID = std::string();
    w.Write(senderID);
    w.Write(senderName);
    w.Write(receiverID);
    w.Write(*partyID);
}
void Invite::Deserialize(MessageReader& r) {
    senderID = r.ReadString();
    senderName = r.ReadString();
    receiverID = r.ReadString();
    partyID = r.ReadString();
}

bool Party::IsPartyMember(const std::string& id) const {
    for (auto& p : players)
        if (p && p->playerID == id) return true;
    return false;
}

void Party::Serialize(MessageWriter& w) const {
    auto& self = const_cast<Party&>(*this);
    if (self.partyID.empty()) self.partyID = kEmptyGuidText;
    w.Write(partyID);
    w.Write(maxPlayers);
    WriteRecordArray(w, players);
    w.Write(host.value_or(std::string()));
}
void Party::Deserialize(MessageReader& r) {
    partyID = r.ReadString();
    maxPlayers = r.ReadUInt32();
    players = ReadRecordArray<LobbyPlayer>(r, kLobbyPlayerMin);
    host = r.ReadString();
}

void ChatMessage::Serialize(MessageWriter& w) const {
    w.Write(U16(chatType));
    w.Write(senderId);
    w.Write(receiverID);
    w.Write(playerName);
    w.Write(isSystemMessage);
    w.Write(content);
}
void ChatMessage::Deserialize(MessageReader& r) {
    chatType = static_cast<ChatType>(r.ReadUInt16());
    senderId = r.ReadString();
    receiverID = r.ReadString();
    playerName = r.ReadString();
    isSystemMessage = r.ReadBoolean();
    content = r.ReadString();
}

SvlFriendInfo SvlFriendInfo::FromBackend(const std::string& displayName, const std::string& friendId,
                                         const std::function<std::optional<std::string>(const std::string&)>& data) {
    SvlFriendInfo f;
    f.username = displayName;
    f.id = friendId;
    f.status = FriendStatus::None;
    auto avatar = data ? data("PlayerAvatar") : std::nullopt;
    auto banner = data ? data("PlayerBanner") : std::nullopt;
    f.avatarId = avatar.value_or("PR0001");
    f.bannerId = banner.value_or("PR0003");
    return f;
}

void SvlFriendInfo::Serialize(MessageWriter& w) const {
    w.Write(username);
    w.Write(id);
    w.Write(static_cast<uint8_t>(status));
    if (status == FriendStatus::Playing) w.Write(roomId);
    w.Write(avatarId);
    w.Write(bannerId);
}
void SvlFriendInfo::Deserialize(MessageReader& r) {
    username = r.ReadString();
    id = r.ReadString();
    status = static_cast<FriendStatus>(r.ReadByte());
    roomId = status == FriendStatus::Playing ? r.ReadString() : std::string();
    avatarId = r.ReadString();
    bannerId = r.ReadString();
}

void UpdateCustomProperties::Serialize(MessageWriter& w) const {
    w.Write(playerID);
    customProperties.Serialize(w);
}
void UpdateCustomProperties::Deserialize(MessageReader& r) {
    playerID = r.ReadString();
    customProperties.Deserialize(r);
}

void RegisterLobbyRecordClasses() {
    RecordClassCatalog::Add<LobbyPlayer>("Quelmark.Match.LobbyPlayer");
    RecordClassCatalog::Add<LobbyMatch>("Quelmark.Match.LobbyMatch");
    RecordClassCatalog::Add<SearchMatchRequest>("Quelmark.Net.SearchMatchRequest");
    RecordClassCatalog::Add<MatchFoundResponse>("Quelmark.Net.MatchFoundResponse");
    RecordClassCatalog::Add<MatchUpdate>("Quelmark.Net.MatchUpdate");
    RecordClassCatalog::Add<MatchID>("Quelmark.Net.MatchID");
    RecordClassCatalog::Add<CustomMatchCodeRequest>("Quelmark.Net.CustomMatchCodeRequest");
    RecordClassCatalog::Add<CustomMatchCodeResponse>("Quelmark.Net.CustomMatchCodeResponse");
    RecordClassCatalog::Add<Invite>("Quelmark.Net.Invite");
    RecordClassCatalog::Add<KickMember>("Quelmark.Net.KickMember");
    RecordClassCatalog::Add<PlayerJoinedParty>("Quelmark.Net.PlayerJoinedParty");
    RecordClassCatalog::Add<PartyCreated>("Quelmark.Net.PartyCreated");
    RecordClassCatalog::Add<TransferLeadershipRequest>("Quelmark.Net.TransferLeadershipRequest");
    RecordClassCatalog::Add<Party>("Quelmark.Net.Party");
    RecordClassCatalog::Add<ChatMessage>("Quelmark.Net.ChatMessage");
    RecordClassCatalog::Add<SvlFriendInfo>("Quelmark.Net.SvlFriendInfo");
    RecordClassCatalog::Add<UpdateCustomProperties>("Quelmark.Net.UpdateCustomProperties");
}

}  // namespace quelmark
