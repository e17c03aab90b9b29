// The spectating overlay's component types for scenes and templates.

#include "engine/reflect.hpp"
#include "hud/screens/controller_spectate_ui.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/operator_spectate_ui.hpp"
#include "hud/screens/player_spectation_avatar.hpp"
#include "hud/screens/spectating_manager.hpp"

using QmHudControllerSpectateUI = quelmark::hud::ControllerSpectateUI<>;
// The alias gives QM_REFLECT one plain identifier for a template type. RegisterSpectatingTypes
// calls the block by that name with QmReflect_ in front, so renaming the alias means changing the
// call too.
QM_REFLECT(QmHudControllerSpectateUI) {
    engine::reflect::Type<quelmark::hud::ControllerSpectateUI<>>("ControllerSpectateUI").Base<engine::Component>();
}
using QmHudDroneSpectateUI = quelmark::hud::DroneSpectateUI;
// Registers no fields of its own, only the type's name and the link to its base; the security
// camera panel below does the same.
QM_REFLECT(QmHudDroneSpectateUI) {
    engine::reflect::Type<quelmark::hud::DroneSpectateUI>("DroneSpectateUI").Base<quelmark::hud::ControllerSpectateUI<>>();
}
using QmHudSecurityCameraSpectateUI = quelmark::hud::SecurityCameraSpectateUI;
QM_REFLECT(QmHudSecurityCameraSpectateUI) {
    engine::reflect::Type<quelmark::hud::SecurityCameraSpectateUI>("SecurityCameraSpectateUI")
        .Base<quelmark::hud::ControllerSpectateUI<>>();
}
using QmHudOperatorSpectateUI = quelmark::hud::OperatorSpectateUI;
QM_REFLECT(QmHudOperatorSpectateUI) {
    using P = quelmark::hud::OperatorSpectateUI;
    // The strings are the names for authored data, separate from the member names:
    // "attackerSprite" and "defenderSprite" fill asset references. Renaming a member leaves those
    // names as they are, while changing a string breaks the tie to data that uses it.
    engine::reflect::Type<P>("OperatorSpectateUI")
        .Base<quelmark::hud::ControllerSpectateUI<>>()
        .Field("playerSideImage", &P::playerSideImage)
        .Field("operatorPreviewImage", &P::operatorPreviewImage)
        .Field("attackerSprite", &P::attackerSpriteAsset)
        .Field("defenderSprite", &P::defenderSpriteAsset)
        .Field("operatorName", &P::operatorName)
        .Field("healthText", &P::healthText)
        .Field("assistsText", &P::assistsText)
        .Field("killsText", &P::killsText)
        .Field("primaryWeaponText", &P::primaryWeaponText)
        .Field("primaryAmmoText", &P::primaryAmmoText)
        .Field("primaryIconImage", &P::primaryIconImage)
        .Field("secondaryWeaponText", &P::secondaryWeaponText)
        .Field("secondaryAmmoText", &P::secondaryAmmoText)
        .Field("secondaryIconImage", &P::secondaryIconImage)
        .Field("gadgetWeaponText", &P::gadgetWeaponText)
        .Field("gadgetAmmoText", &P::gadgetAmmoText)
        .Field("gadgetIconImage", &P::gadgetIconImage)
        .Field("operatorGadgetWeaponText", &P::operatorGadgetWeaponText)
        .Field("operatorGadgetAmmoText", &P::operatorGadgetAmmoText)
        .Field("operatorGadgetIconImage", &P::operatorGadgetIconImage);
}
using QmHudPlayerSpectationAvatar = quelmark::hud::PlayerSpectationAvatar;
QM_REFLECT(QmHudPlayerSpectationAvatar) {
    using A = quelmark::hud::PlayerSpectationAvatar;
    // The base is Entity, unlike the panels above; SpectatingManager gets these entries from the
    // pool through an identity. The two border sprites are again bound to their asset members.
    engine::reflect::Type<A>("PlayerSpectationAvatar")
        .Base<quelmark::Entity>()
        .Field("operatorImage", &A::operatorImage)
        .Field("crossedImage", &A::crossedImage)
        .Field("borderImage", &A::borderImage)
        .Field("borderSelectedSprite", &A::borderSelectedSpriteAsset)
        .Field("borderDefaultSprite", &A::borderDefaultSpriteAsset)
        .Field("defaultSize", &A::defaultSize)
        .Field("selectedSize", &A::selectedSize);
}
using QmHudSpectatingManager = quelmark::hud::SpectatingManager;
QM_REFLECT(QmHudSpectatingManager) {
    using M = quelmark::hud::SpectatingManager;
    // "playerItem" and "iconsForEnvironmentController" are bound to the members ending in Asset
    // and Assets, from which TakeAuthoredData loads the identity and the sprites. These values
    // must be in place before Awake or Initialize, whichever runs first, because the loading isn't
    // repeated. The entry list and the state flags are runtime data and aren't registered.
    engine::reflect::Type<M>("SpectatingManager")
        .Base<quelmark::NetworkStaticBehaviour>()
        .Field("playerNameText", &M::playerNameText)
        .Field("controllerPanels", &M::controllerPanels)
        .Field("playerContent", &M::playerContent)
        .Field("playerItem", &M::playerItemAsset)
        .Field("iconsForEnvironmentController", &M::iconsForEnvironmentControllerAssets)
        .Field("switchToEnvironmentControllerButton", &M::switchToEnvironmentControllerButton)
        .Field("switchToEnvironmentControllerImage", &M::switchToEnvironmentControllerImage);
}

namespace quelmark::hud {
// Runs the six blocks above, the panels' common base ahead of the three panels that name it. A
// type added to this file is registered by this function only when its call is added here too.
void RegisterSpectatingTypes() {
    QmReflect_QmHudControllerSpectateUI();
    QmReflect_QmHudDroneSpectateUI();
    QmReflect_QmHudSecurityCameraSpectateUI();
    QmReflect_QmHudOperatorSpectateUI();
    QmReflect_QmHudPlayerSpectationAvatar();
    QmReflect_QmHudSpectatingManager();
}
}  // namespace quelmark::hud
