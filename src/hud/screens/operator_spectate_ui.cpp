/*
 * Fills the spectator panel for a watched operator from two sources at two moments. When the panel
 * is enabled it finds the followed player and draws side and operator once; after that, each state
 * record refreshes weapons, health, kills and assists. The followed player is kept between the
 * two, so the counters depend on the enabling step having run. Text goes through helpers that skip
 * unchanged values, which keeps frequent records cheap.
 */
#include "hud/screens/operator_spectate_ui.hpp"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <fmt/format.h>

#include "hud/screens/item_icons.hpp"
#include "hud/screens/player_properties.hpp"
#include "net/replication/modifiers.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::hud {
namespace {

// An unchanged value returns before the label is marked dirty, so repeated records do not trigger
// a redraw. Null labels are accepted, which lets callers pass unassigned references.
void SetText(engine::Text* text, const std::string& value) {
    if (!text || text->text == value) return;
    text->text = value;
    text->SetAllDirty();
}

// Unlike SetText, this always marks the image dirty. A null sprite is valid and clears the
// picture.
void SetSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (!image) return;
    image->sprite = sprite;
    image->SetAllDirty();
}

// Formats into the scratch text (its storage kept, so a steady update allocates nothing) and
// writes it into the label when it changed.
template <class... A>
void SetFormatted(engine::Text* text, std::string& scratch, fmt::format_string<A...> f, A&&... a) {
    scratch.clear();
    fmt::format_to(std::back_inserter(scratch), f, std::forward<A>(a)...);
    SetText(text, scratch);
}

}  // namespace

void OperatorSpectateUI::Awake() {
    ControllerSpectateUI::Awake();
    // Sprites already assigned are kept; the asset references are only a fallback.
    if (!attackerSprite) attackerSprite = LoadSprite(attackerSpriteAsset);
    if (!defenderSprite) defenderSprite = LoadSprite(defenderSpriteAsset);
}

void OperatorSpectateUI::PanelEnabled() {
    // Drop the previous player first, so a controller without a network view cannot leave someone
    // else's kills and assists on the panel.
    followed_.reset();
    IController* current = player::ControllerHandler::currentController();
    auto* networked = dynamic_cast<INetworkedController*>(current);
    if (NetworkView* view = networked ? networked->view() : nullptr) followed_ = view->currentPlayer();
    const MatchPlayerPtr& p = followed_;
    // The player stays followed even without a selection result, so the counters still work.
    if (!p || !p->selectionResult) return;
    SetSprite(playerSideImage.get(), p->side == PlayerSide::Attacker ? attackerSprite : defenderSprite);
    const std::shared_ptr<backend::OperatorObject> op = FindOperator(p->selectionResult->selectedOperator);
    if (op) {
        Modifiers::ResizeImageAndAssignSprite(operatorPreviewImage.get(), ItemIconSprite(*op));
        SetText(operatorName.get(), op->itemName());
    } else {
        SetSprite(operatorPreviewImage.get(), nullptr);
        SetText(operatorName.get(), kUndefinedOperator);
    }
}

// An empty slot and a weapon ID the catalogue lacks take the same path and show the same
// placeholders.
void OperatorSpectateUI::FillSlot(const player::WeaponInfoData* data, engine::Text* name, engine::Text* ammo,
                                  engine::Image* icon) {
    const std::shared_ptr<backend::WeaponObject> weapon = data ? FindWeapon(data->weaponID) : nullptr;
    if (!weapon) {
        SetText(name, kNoWeapon);
        SetText(ammo, "0/0");
        if (icon) {
            SetSprite(icon, nullptr);
            // Zero alpha hides the image, as one without a sprite could still draw a plain
            // rectangle. The branch for a known weapon must set alpha back to 1, since the same
            // image is reused.
            icon->color.a = 0;
        }
        return;
    }
    SetText(name, weapon->itemName());
    // A magazine of 30 with 90 in currentAmmo reads "30/90".
    SetFormatted(ammo, scratch_, "{}/{}", data->currentAmmoInMag, data->currentAmmo);
    if (icon) {
        icon->color.a = 1;
        Modifiers::ResizeImageAndAssignSprite(icon, ItemIconSprite(*weapon));
        icon->SetAllDirty();
    }
}

void OperatorSpectateUI::ReceivedControllerStateUpdate(const player::OperatorStateData& state) {
    const std::vector<player::WeaponInfoData>* weapons = state.weapons.get();
    // The position in the record decides the slot. A null list or a short one yields null for the
    // rest: with 2 entries, both gadget slots show the placeholders.
    auto slot = [&](size_t i) -> const player::WeaponInfoData* {
        return weapons && i < weapons->size() ? &(*weapons)[i] : nullptr;
    };
    FillSlot(slot(0), primaryWeaponText.get(), primaryAmmoText.get(), primaryIconImage.get());
    FillSlot(slot(1), secondaryWeaponText.get(), secondaryAmmoText.get(), secondaryIconImage.get());
    FillSlot(slot(2), gadgetWeaponText.get(), gadgetAmmoText.get(), gadgetIconImage.get());
    FillSlot(slot(3), operatorGadgetWeaponText.get(), operatorGadgetAmmoText.get(), operatorGadgetIconImage.get());
    // Health comes from the live controller, not from the record, and is rounded: 87.4 shows as
    // "087". Without a controller or a hitable the label keeps its last text.
    if (player::OperatorController* c = controller())
        if (player::Hitable* hitable = c->hitable.get())
            SetFormatted(healthText.get(), scratch_, "{:03}", std::lround(hitable->GetHealth()));
    // Counters are read from the player's properties on every record, so a change shows with the
    // next one. 7 appears as "07", and 120 is not cut.
    const int32_t kills = followed_ ? PlayerIntProperty(*followed_, "Kills").value_or(0) : 0;
    const int32_t assists = followed_ ? PlayerIntProperty(*followed_, "Assists").value_or(0) : 0;
    SetFormatted(killsText.get(), scratch_, "{:02}", kills);
    SetFormatted(assistsText.get(), scratch_, "{:02}", assists);
}

}  // namespace quelmark::hud
