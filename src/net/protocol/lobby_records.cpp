#include "net/protocol/lobby_records.hpp"

#include "net/protocol/game_server_records.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

namespace quelmark {

// ---- players ----

QM_WIRE_FIELDS(PlayerBase)

QM_WIRE_FIELDS(LobbyPlayer)

QM_WIRE_FIELDS(MatchPlayer)

// ---- matches ----

QM_WIRE_FIELDS(LobbyMatch)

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

QM_WIRE_FIELDS(Match)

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

QM_WIRE_FIELDS(SearchMatchRequest)

QM_WIRE_FIELDS(MatchFoundResponse)

QM_WIRE_FIELDS(MatchUpdate)

QM_WIRE_FIELDS(CustomMatchCodeResponse)

QM_WIRE_FIELDS(Invite)

bool Party::IsPartyMember(const std::string& id) const {
    for (auto& p : players)
        if (p && p->playerID == id) return true;
    return false;
}

QM_WIRE_FIELDS(Party)

QM_WIRE_FIELDS(ChatMessage)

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

QM_WIRE_FIELDS(SvlFriendInfo)

QM_WIRE_FIELDS(UpdateCustomProperties)

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kLobbyRecords[] = {
    DescribeRecord<LobbyPlayer>("LobbyPlayer", "Quelmark.Match.LobbyPlayer"),
    DescribeRecord<MatchPlayer>("MatchPlayer"),
    DescribeRecord<LobbyMatch>("LobbyMatch", "Quelmark.Match.LobbyMatch"),
    DescribeRecord<Match>("Match"),
    DescribeRecord<CustomLobby>("CustomLobby"),
    DescribeRecord<SearchMatchRequest>("SearchMatchRequest", "Quelmark.Net.SearchMatchRequest"),
    DescribeRecord<MatchFoundResponse>("MatchFoundResponse", "Quelmark.Net.MatchFoundResponse"),
    DescribeRecord<MatchUpdate>("MatchUpdate", "Quelmark.Net.MatchUpdate"),
    DescribeRecord<MatchID>("MatchID", "Quelmark.Net.MatchID"),
    DescribeRecord<CustomMatchCodeRequest>("CustomMatchCodeRequest", "Quelmark.Net.CustomMatchCodeRequest"),
    DescribeRecord<CustomMatchCodeResponse>("CustomMatchCodeResponse", "Quelmark.Net.CustomMatchCodeResponse"),
    DescribeRecord<Invite>("Invite", "Quelmark.Net.Invite"),
    DescribeRecord<KickMember>("KickMember", "Quelmark.Net.KickMember"),
    DescribeRecord<PlayerJoinedParty>("PlayerJoinedParty", "Quelmark.Net.PlayerJoinedParty"),
    DescribeRecord<PartyCreated>("PartyCreated", "Quelmark.Net.PartyCreated"),
    DescribeRecord<TransferLeadershipRequest>("TransferLeadershipRequest", "Quelmark.Net.TransferLeadershipRequest"),
    DescribeRecord<Party>("Party", "Quelmark.Net.Party"),
    DescribeRecord<ChatMessage>("ChatMessage", "Quelmark.Net.ChatMessage"),
    DescribeRecord<SvlFriendInfo>("SvlFriendInfo", "Quelmark.Net.SvlFriendInfo"),
    DescribeRecord<UpdateCustomProperties>("UpdateCustomProperties", "Quelmark.Net.UpdateCustomProperties"),
};

void RegisterLobbyRecordClasses() {
    DeriveRecords(kLobbyRecords);
}

}  // namespace quelmark

QM_REFLECT(QmLobbyRecordsNames) { quelmark::ReflectRecords(quelmark::kLobbyRecords); }
