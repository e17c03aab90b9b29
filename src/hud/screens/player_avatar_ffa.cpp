/*
 * Draws the free-for-all card in a single pass when a player is bound: plate colour, kills and
 * rank badge. The badge comes from avatarState, so SetState() has to run before Render(player) to
 * show a new rank. Render() without a player is not overridden and draws nothing, so fresh kills
 * need another Render(player).
 */
#include "hud/screens/player_avatar_ffa.hpp"

#include <fmt/format.h>

#include "hud/screens/item_icons.hpp"
#include "hud/screens/player_properties.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

void PlayerAvatarFFA::Awake() {
    PlayerAvatar::Awake();
    for (const auto& [state, asset] : rankIconAssets) {
        // A sprite already set for a rank wins over its asset.
        if (rankIcons.count(state)) continue;
        if (std::shared_ptr<engine::Sprite> sprite = LoadSprite(asset)) rankIcons[state] = std::move(sprite);
    }
}

void PlayerAvatarFFA::Render(const MatchPlayerPtr& player) {
    PlayerAvatar::Render(player);
    if (!player) return;
    if (engine::Image* plate = statsImage.get()) {
        plate->color = player->playerID == StormvaleNetwork::playfabId() ? colorOfLocalClient : colorOfEnemy;
        plate->SetAllDirty();
    }
    if (engine::Text* text = statsText.get()) {
        // A player without kills (or with kills of another type) shows 0.
        const int32_t kills = PlayerIntProperty(*player, "Kills").value_or(0);
        // Pads to two digits without cutting longer numbers: 7 gives "07", 12 gives "12" and 123
        // gives "123".
        text->text = fmt::format("{:02}", kills);
        text->SetAllDirty();
        text->gameObject().SetActive(true);
    }
    if (engine::Image* badge = rankDisplayImage.get()) {
        auto it = rankIcons.find(avatarState);
        if (it != rankIcons.end() && it->second) {
            badge->sprite = it->second;
            badge->SetAllDirty();
            badge->gameObject().SetActive(true);
        } else {
            // A rank without a sprite hides the badge, so the previous rank's picture does not
            // linger.
            badge->gameObject().SetActive(false);
        }
    }
}

void PlayerAvatarFFA::Disable() {
    if (engine::Text* text = statsText.get()) text->gameObject().SetActive(false);
    if (engine::Image* badge = rankDisplayImage.get()) badge->gameObject().SetActive(false);
    if (engine::Image* plate = statsImage.get()) {
        plate->color = disabledColor;
        plate->SetAllDirty();
    }
}

}  // namespace quelmark::hud
