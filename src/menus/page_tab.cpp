/*
 * Swaps the window shown inside a tabbed page and keeps one tab marked as selected. TabIcons turns
 * an authored tab into its run-time handler, and SwitchPageTab works on that handler and on two
 * variables the caller passes in by reference: the window shown and the current tab. The
 * reflection block at the end exposes the authored fields by name.
 */
#include "menus/page_tab.hpp"

#include "core/identity_type.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::menus {

frontend::SimpleIconHandler TabIcons(const PageTab& tab, const char* owner) {
    frontend::SimpleIconHandler h;
    h.identityType = LoadAuthoredIdentity(tab.window, owner, "tab window");
    h.alphaChange = tab.alphaChange;
    h.colorChange = tab.colorChange;
    h.defaultColor = tab.defaultColor;
    h.selectedColor = tab.selectedColor;
    h.defaultAlpha = tab.defaultAlpha;
    h.selectedAlpha = tab.selectedAlpha;
    return h;
}

// `currentTab` keeps the address of `tab`, so the handler must outlive the selection; ReadPageTabs
// puts them in a std::map, whose elements stay put when others are added.
frontend::WindowEntityBase* SwitchPageTab(engine::Ref<frontend::WindowEntityBase>& currentWindow,
                                          frontend::SimpleIconHandler*& currentTab, frontend::SimpleIconHandler& tab,
                                          engine::RectTransform* parent) {
    if (frontend::WindowEntityBase* shown = currentWindow.get()) shown->Close(true);
    // Emptied before the new window is set up, so a failed setup leaves no window here while `tab`
    // stays selected.
    currentWindow = {};
    if (currentTab) currentTab->SetSelected(false);
    currentTab = &tab;
    currentTab->SetSelected(true);
    auto* window = frontend::WindowManager::SetupWindow<frontend::WindowEntityBase>(tab.identityType, parent);
    if (!window) return nullptr;
    // The tab's window lives inside the page: shown in place, never in the manager's one slot,
    // so the waiting and error windows it opens still come into view.
    window->hostedInPage = true;
    window->Show(false);
    currentWindow = engine::Ref<frontend::WindowEntityBase>(window);
    engine::Transform& t = window->gameObject().transform();
    const engine::Vector3 p = t.localPosition();
    // Only the depth is reset: (12, -4, 30) becomes (12, -4, 0).
    t.SetLocalPosition({p.x, p.y, 0});
    if (auto* rect = window->gameObject().GetComponent<engine::RectTransform>()) {
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, 0});
    }
    return window;
}

}  // namespace quelmark::menus

using QmPageTab = quelmark::menus::PageTab;
QM_REFLECT(QmPageTab) {
    using T = quelmark::menus::PageTab;
    engine::reflect::Type<T>("PageTab")
        .Field("window", &T::window)
        .Field("alphaChange", &T::alphaChange)
        .Field("colorChange", &T::colorChange)
        .Field("defaultColor", &T::defaultColor)
        .Field("selectedColor", &T::selectedColor)
        .Field("defaultAlpha", &T::defaultAlpha)
        .Field("selectedAlpha", &T::selectedAlpha);
}

namespace quelmark::menus {
void RegisterPageTabType() { QmReflect_QmPageTab(); }
}  // namespace quelmark::menus
