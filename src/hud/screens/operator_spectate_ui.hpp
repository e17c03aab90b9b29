#pragma once
// The watched operator's panel: operator icon and name ("Undefined" for an operator the
// catalogue lacks), side icon, health ("000"), kills and assists ("00"; a missing one shows 00)
// and the four weapon slots (primary, secondary, gadget, operator gadget: name, ammunition
// "{0}/{1}" in the mag and in total, icon; a slot the record lacks shows "None", "0/0" and no
// icon). Updated from the followed player's operator state records only.

#include <memory>
#include <string>

#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/controller_spectate_ui.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"

namespace quelmark::hud {

class OperatorSpectateUI : public ControllerSpectateUI<player::OperatorStateData, player::OperatorController> {
public:
    static constexpr const char* kUndefinedOperator = "Undefined";
    static constexpr const char* kNoWeapon = "None";

    engine::Ref<engine::Image> playerSideImage;
    engine::Ref<engine::Image> operatorPreviewImage;
    std::shared_ptr<engine::Sprite> attackerSprite;
    std::shared_ptr<engine::Sprite> defenderSprite;
    engine::AssetReference attackerSpriteAsset;
    engine::AssetReference defenderSpriteAsset;
    engine::Ref<engine::Text> operatorName;
    engine::Ref<engine::Text> healthText;
    engine::Ref<engine::Text> assistsText;
    engine::Ref<engine::Text> killsText;
    engine::Ref<engine::Text> primaryWeaponText;
    engine::Ref<engine::Text> primaryAmmoText;
    engine::Ref<engine::Image> primaryIconImage;
    engine::Ref<engine::Text> secondaryWeaponText;
    engine::Ref<engine::Text> secondaryAmmoText;
    engine::Ref<engine::Image> secondaryIconImage;
    engine::Ref<engine::Text> gadgetWeaponText;
    engine::Ref<engine::Text> gadgetAmmoText;
    engine::Ref<engine::Image> gadgetIconImage;
    engine::Ref<engine::Text> operatorGadgetWeaponText;
    engine::Ref<engine::Text> operatorGadgetAmmoText;
    engine::Ref<engine::Image> operatorGadgetIconImage;

    void ReceivedControllerStateUpdate(const player::OperatorStateData& state) override;
    // The followed player (the current controller's view's player when the panel was enabled).
    const MatchPlayerPtr& followedPlayer() const { return followed_; }

    void Awake() override;
    const char* typeName() const override { return "OperatorSpectateUI"; }

protected:
    void PanelEnabled() override;

private:
    void FillSlot(const player::WeaponInfoData* data, engine::Text* name, engine::Text* ammo, engine::Image* icon);
    MatchPlayerPtr followed_;
    std::string scratch_;
};

}  // namespace quelmark::hud
