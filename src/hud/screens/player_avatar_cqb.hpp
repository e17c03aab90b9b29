#pragma once
// The team modes' card: the operator preview (eliminated, unknown for an unspotted enemy,
// loading before a pick, the picked operator's icon), the health bar (filled from the damage
// events of the own side's or spotted players) and the border that marks the local player.
// From its start until it is destroyed it listens to OnForeignObjectReceivedDamage,
// LocalHealthUpdate and PlayerSelectedLoadout.

#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/player_avatar.hpp"
#include "player/stats.hpp"

namespace quelmark::hud {

class PlayerAvatarCQB : public PlayerAvatar {
public:
    engine::Ref<engine::Image> operatorPreview;
    // Designer sprites (data names them by address; loaded when the card is created).
    std::shared_ptr<engine::Sprite> unknownOperator;
    std::shared_ptr<engine::Sprite> loading;
    std::shared_ptr<engine::Sprite> eliminated;
    std::shared_ptr<engine::Sprite> unavailable;
    engine::AssetReference unknownOperatorAsset;
    engine::AssetReference loadingAsset;
    engine::AssetReference eliminatedAsset;
    engine::AssetReference unavailableAsset;
    // A filled image (fill 0 to 1); its object is shown and hidden with the bar.
    engine::Ref<engine::Image> healthFiller;
    engine::Ref<engine::Image> borderImage;
    std::shared_ptr<engine::Sprite> borderMe;
    std::shared_ptr<engine::Sprite> borderOthers;
    engine::AssetReference borderMeAsset;
    engine::AssetReference borderOthersAsset;

    using PlayerAvatar::Render;
    void Render(const MatchPlayerPtr& player) override;
    void Render() override;
    void UpdatePlayerAvatar() override;
    void Spotted() override;
    void Disable() override;

    // Subscribes the three listeners (once).
    virtual void StartListening();

    // The preview for the player: loading before a pick, the picked operator's catalogue
    // icon (the card's own preview picture, a plain portrait, for an operator without one),
    // or unknownOperator for an operator the catalogue lacks.
    void ShowOperatorIcon(const MatchPlayerPtr& player);
    // A damage event: the bar follows it for the bound player when on the local side or spotted.
    void UpdateHealthBar(std::string playerID, player::StatsPtr health);
    // The local player's own health: the same for a card bound to the local player.
    void UpdateHealthBarLocal(player::StatsPtr health);
    // A pick: the card bound to that player redraws.
    void PlayerSelectedLoadoutEvent(std::string playerID, std::shared_ptr<SelectionResult> selection);

    // Whether the health bar shows (its object's own active flag).
    bool healthBarShown() const;
    // Whether the three listeners are subscribed.
    bool listening() const { return listening_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "PlayerAvatarCQB"; }

protected:
    void SetPreview(const std::shared_ptr<engine::Sprite>& sprite);
    void SetBorder(const std::shared_ptr<engine::Sprite>& sprite);
    void ShowHealthBar(bool shown);
    void SetHealthFill(float fill);
    void StopListening();

private:
    bool listening_ = false;
    // The player whose health the bar's fill shows (empty: none, the fill is the reset full bar).
    std::string fillPlayerID_;
    // The preview image's sprite as the template drew it, taken when the card is created.
    std::shared_ptr<engine::Sprite> portrait_;
};

}  // namespace quelmark::hud
