#pragma once
// The tabs of a tabbed menu page (social, profile): each tab names the window it opens inside
// the page and the icons it tints when selected. Opening a tab closes (destroying) the window
// shown before, moves the selection and shows the tab's window in place under the page's
// window area, never in the window manager's one slot.

#include <map>
#include <vector>

#include "engine/assets.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"

namespace quelmark::menus {

// One tab as authored: the window it opens and its icons.
struct PageTab {
    engine::AssetReference window;
    std::vector<engine::Ref<engine::Image>> alphaChange, colorChange;
    engine::Color defaultColor = engine::Color::white(), selectedColor = engine::Color::white();
    float defaultAlpha = 0.01f, selectedAlpha = 1.0f;
};

// The tab with its window identity loaded (a logged error naming the owner when it is missing).
frontend::SimpleIconHandler TabIcons(const PageTab& tab, const char* owner);

// The authored tabs read into the page's tab map (tabs already given in code are kept).
template <class Key>
void ReadPageTabs(const std::map<Key, PageTab>& authored, std::map<Key, frontend::SimpleIconHandler>& tabs,
                  const char* owner) {
    for (const auto& [type, tab] : authored)
        if (!tabs.count(type)) tabs.emplace(type, TabIcons(tab, owner));
}

// Closes and destroys the window shown, deselects the current tab, selects `tab` and shows its
// window without blocking under `parent`, at local z 0 and filling the area. Gives the window
// (none when it could not be set up).
frontend::WindowEntityBase* SwitchPageTab(engine::Ref<frontend::WindowEntityBase>& currentWindow,
                                          frontend::SimpleIconHandler*& currentTab, frontend::SimpleIconHandler& tab,
                                          engine::RectTransform* parent);

void RegisterPageTabType();

}  // namespace quelmark::menus
