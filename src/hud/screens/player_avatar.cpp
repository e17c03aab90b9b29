/*
 * Binds a card to a player by id and finds that player again in the current match on each lookup,
 * so no player pointer is kept between draws.
 */
#include "hud/screens/player_avatar.hpp"

#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

MatchPlayerPtr PlayerAvatar::associatedPlayer() const {
    if (associatedPlayerID.empty() || !StormvaleNetwork::hasInstance()) return nullptr;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    if (!net || !net->isInMatch() || !net->currentMatch()) return nullptr;
    for (const MatchPlayerPtr& p : net->currentMatch()->players)
        if (p && p->playerID == associatedPlayerID) return p;
    return nullptr;
}

void PlayerAvatar::Render(const MatchPlayerPtr& player) {
    if (!player) {
        // The call is virtual, so a null player runs the derived card's own reset, not just the
        // clearing of the id here.
        Disable();
        return;
    }
    associatedPlayerID = player->playerID;
}

void PlayerAvatar::Render() {}
void PlayerAvatar::UpdatePlayerAvatar() {}
void PlayerAvatar::Spotted() {}
void PlayerAvatar::Disable() { associatedPlayerID.clear(); }

void PlayerAvatar::OnDisable() { Entity::OnDisable(); }

}  // namespace quelmark::hud
