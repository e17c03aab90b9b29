/*
 * Turns a tap into a filled message box. The tap handler only forwards to a virtual method, so a
 * subclass can replace the action and keep the tap handling. That method creates the window,
 * chooses texts and picture, and shows the window last, once its content is set.
 */
#include "menus/info_button.hpp"

#include "engine/assets.hpp"
#include "engine/reflect.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

void SimpleInfoNavigationButton::Awake() {
    // A sprite assigned beforehand wins; the address is loaded only when there is none.
    if (!icon && !iconAsset.empty()) icon = engine::LoadAssetNow<engine::Sprite>(iconAsset.address);
}

void SimpleInfoNavigationButton::OnPointerClick(engine::PointerEventData&) { TriggerActionButton(); }

void SimpleInfoNavigationButton::TriggerActionButton() {
    auto* window = frontend::WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    if (!window) return;
    using frontend::LocalizationManager;
    window->SetTitle(debugText ? debugTitle : LocalizationManager::QuickFetch(localizedTitleID));
    const std::string description = debugText ? debugDescription : LocalizationManager::QuickFetch(localizedDescriptionID);
    // The fallback is chosen afresh on each tap and kept in a local, so `icon` stays unset and a
    // later change of the image's sprite appears at the next tap.
    std::shared_ptr<engine::Sprite> shown = icon;
    if (!shown)
        if (engine::Image* i = imageIcon.get()) shown = i->sprite;
    // With a picture the description becomes its caption; the plain description is then left
    // unset.
    if (shown) {
        window->SetIcon(shown);
        window->SetIconDescription(description);
    } else {
        window->SetDescription(description);
    }
    window->Show(false);
}

}  // namespace quelmark::menus

using QmSimpleInfoNavigationButton = quelmark::menus::SimpleInfoNavigationButton;
QM_REFLECT(QmSimpleInfoNavigationButton) {
    using D = quelmark::menus::SimpleInfoNavigationButton;
    engine::reflect::Type<D>("SimpleInfoNavigationButton")
        .Base<engine::Component>()
        .Field("debugText", &D::debugText)
        .Field("imageIcon", &D::imageIcon)
        .Field("icon", &D::iconAsset)
        .Field("debugTitle", &D::debugTitle)
        .Field("debugDescription", &D::debugDescription)
        .Field("localizedTitleID", &D::localizedTitleID)
        .Field("localizedDescriptionID", &D::localizedDescriptionID);
}

namespace quelmark::menus {
void RegisterInfoButtonTypes() { QmReflect_QmSimpleInfoNavigationButton(); }
}  // namespace quelmark::menus
