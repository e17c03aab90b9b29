#pragma once
// The compact HUD panel of the local player: health and armour (texts "00" and sliders of
// 100), the stance sprite and the two gun slots (icon, clip and reserve "00", clip slider),
// listening to the global events from the HUD's set-up (FinishedSetup) until it is destroyed.

#include <memory>

#include "engine/object.hpp"
#include "engine/texture.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "net/replication/streams.hpp"
#include "player/stats.hpp"

namespace quelmark {
class Useable;
class Weapon;
namespace weapons {
class WeaponController;
}  // namespace weapons
}  // namespace quelmark

namespace quelmark::presentation {

class WeaponDisplay : public engine::Component {
public:
    struct Slot {
        engine::Ref<engine::Image> weaponIcon;
        engine::Ref<engine::Text> currentAmmoText;
        engine::Ref<engine::Text> reserveText;
        engine::Ref<engine::Image> background;
        engine::Ref<engine::Slider> ammoSlider;
    };

    engine::Ref<engine::Text> healthText;
    engine::Ref<engine::Text> amorText;
    engine::Ref<engine::Slider> healthSlider;
    engine::Ref<engine::Slider> amorSlider;
    std::shared_ptr<engine::Sprite> selectedBackground;
    std::shared_ptr<engine::Sprite> unSelectedBackground;
    Slot primary;
    Slot secondary;
    engine::Ref<engine::Image> playerStanceImage;
    std::shared_ptr<engine::Sprite> playerStandStanceSprite;
    std::shared_ptr<engine::Sprite> playerCrouchedStanceSprite;
    std::shared_ptr<engine::Sprite> playerProneStanceSprite;
    std::shared_ptr<engine::Sprite> playerKnockedDownStanceSprite;
    std::shared_ptr<engine::Sprite> playerGrappleDownStanceSprite;
    // The primary icon's size at set-up (kept, not used).
    engine::Vector2 cachedSize{};

    // Registers the five global listeners (the HUD's authored set-up calls it).
    void FinishedSetup();

    void WeaponsInitialized(weapons::WeaponController* weaponController);
    void UpdateStatsText(Weapon* weapon);
    void ShowCurrentSelectedWeapon(Useable* useable);
    void UpdateHealth(player::StatsPtr healthStats);
    void StanceStateResult(StanceState stance);

    // The "00" form of a count: rounded half to even, at least two digits.
    static std::string TwoDigits(float value);

    void OnEnable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "WeaponDisplay"; }

private:
    Slot* SlotOf(Useable* useable);
    void FillSlot(Slot& slot, Useable* useable);
    void FillAmmo(Slot& slot, Useable* useable);
    void RemoveListeners();
    bool listening_ = false;
};

}  // namespace quelmark::presentation
