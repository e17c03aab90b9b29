#pragma once
// The free-for-all card: the stats plate coloured for the local player or an enemy, the kills
// (at least two digits) and the rank badge of avatarState.

#include <map>
#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/player_avatar.hpp"

namespace quelmark::hud {

class PlayerAvatarFFA : public PlayerAvatar {
public:
    engine::Color colorOfLocalClient = engine::Color::white();
    engine::Color colorOfEnemy = engine::Color::white();
    engine::Color disabledColor = engine::Color::white();
    engine::Ref<engine::Image> statsImage;
    engine::Ref<engine::Text> statsText;
    engine::Ref<engine::Image> rankDisplayImage;
    // The badge per rank; data names them by address, keyed by the rank's number ("0" First,
    // "1" Second, "2" Third, "-1" None), loaded when the card is created.
    std::map<PlayerFFAState, std::shared_ptr<engine::Sprite>> rankIcons;
    std::map<PlayerFFAState, engine::AssetReference> rankIconAssets;
    PlayerFFAState avatarState = PlayerFFAState::None;

    void SetState(PlayerFFAState state) { avatarState = state; }

    using PlayerAvatar::Render;
    void Render(const MatchPlayerPtr& player) override;
    // Hides the kills and the badge and greys the plate; the bound id stays.
    void Disable() override;

    void Awake() override;
    const char* typeName() const override { return "PlayerAvatarFFA"; }
};

}  // namespace quelmark::hud
