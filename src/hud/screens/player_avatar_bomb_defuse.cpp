/*
 * Extends the team card's redraw with an icon that shows only when both the bound and the local
 * player are attackers and the bound one has the "hasObjectiveUtility" property.
 */
#include "hud/screens/player_avatar_bomb_defuse.hpp"

#include "hud/screens/player_properties.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

void PlayerAvatarBombDefuse::Render() {
    // Must come first: it may reset a card whose player left, and the lookup below then finds
    // nobody and hides the icon.
    PlayerAvatarCQB::Render();
    const MatchPlayerPtr p = associatedPlayer();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    const bool shown = p && local && p->side == PlayerSide::Attacker && local->side == PlayerSide::Attacker &&
                       PlayerBoolProperty(*p, "hasObjectiveUtility");
    if (engine::Image* icon = hasDefuser.get()) icon->gameObject().SetActive(shown);
}

bool PlayerAvatarBombDefuse::defuserShown() const {
    const engine::Image* icon = hasDefuser.get();
    return icon && icon->gameObject().activeSelf();
}

}  // namespace quelmark::hud
