#include "net/protocol/lobby_records.hpp"

#include "net/protocol/game_server_records.hpp"
#include "engine/reflect.hpp"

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

// The records of this file in the type registry: their names, as carried on the wire.
QM_REFLECT(QmLobbyRecordsNames) {
    engine::reflect::Type<quelmark::LobbyPlayer>("LobbyPlayer");
    engine::reflect::Type<quelmark::MatchPlayer>("MatchPlayer");
    engine::reflect::Type<quelmark::LobbyMatch>("LobbyMatch");
    engine::reflect::Type<quelmark::Match>("Match");
    engine::reflect::Type<quelmark::CustomLobby>("CustomLobby");
    engine::reflect::Type<quelmark::SearchMatchRequest>("SearchMatchRequest");
    engine::reflect::Type<quelmark::MatchFoundResponse>("MatchFoundResponse");
    engine::reflect::Type<quelmark::MatchUpdate>("MatchUpdate");
    engine::reflect::Type<quelmark::MatchID>("MatchID");
    engine::reflect::Type<quelmark::CustomMatchCodeRequest>("CustomMatchCodeRequest");
    engine::reflect::Type<quelmark::CustomMatchCodeResponse>("CustomMatchCodeResponse");
    engine::reflect::Type<quelmark::Invite>("Invite");
    engine::reflect::Type<quelmark::KickMember>("KickMember");
    engine::reflect::Type<quelmark::PlayerJoinedParty>("PlayerJoinedParty");
    engine::reflect::Type<quelmark::PartyCreated>("PartyCreated");
    engine::reflect::Type<quelmark::TransferLeadershipRequest>("TransferLeadershipRequest");
    engine::reflect::Type<quelmark::Party>("Party");
    engine::reflect::Type<quelmark::ChatMessage>("ChatMessage");
    engine::reflect::Type<quelmark::SvlFriendInfo>("SvlFriendInfo");
    engine::reflect::Type<quelmark::UpdateCustomProperties>("UpdateCustomProperties");
}
