// The round-based server's round flow.
#include "offline_server/offline_classic.hpp"

#include "net/protocol/game_server_tags.hpp"

namespace quelmark::offline_server {

template <class TSettings, class TData>
std::vector<std::string> OfflineClassicGamemode<TSettings, TData>::claimedOperators() const {
    std::vector<std::string> out;
    if (auto settings = this->GetGamemodeSettings()) settings->matchCustomProperties.TryGetValue("claimedOperators", out);
    return out;
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetClaimedOperators(std::vector<std::string> list) {
    if (auto settings = this->GetGamemodeSettings())
        settings->matchCustomProperties.UpdateKeyValue("claimedOperators", std::move(list));
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UpdateMatchSettings() {
    if (auto settings = this->GetGamemodeSettings())
        this->Send(GameServerResponseTags::MatchSettingsUpdate, settings->matchCustomProperties);
}

template <class TSettings, class TData>
std::vector<MatchPlayerPtr> OfflineClassicGamemode<TSettings, TData>::GetPlayersFromSide(PlayerSide side) const {
    std::vector<MatchPlayerPtr> out;
    for (const auto& p : this->players())
        if (p && p->side == side) out.push_back(p);
    return out;
}

template class OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData>;
template class OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData>;
template class OfflineClassicGamemode<IntelGatherGamemodeSettings, match::IntelGatherGamemodeData>;

}  // namespace quelmark::offline_server
