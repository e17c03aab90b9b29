#pragma once
// The 3D info window (a title and a description beside a menu preview of a catalogue item,
// with an info panel that can be toggled; the turntable is moved by spawnOffset 0.2 s after the
// preview is placed). The small info mark beside it is info_button.hpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/item_object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/window_manager.hpp"
#include "menus/info_button.hpp"

namespace quelmark::menus {

struct Simple3DWindowInfo : frontend::WindowInfo {
    std::string title;
    std::string description;
    std::shared_ptr<ItemObject> prefabID;
    std::function<void()> confirmCallback;  // not used by the window
};

class Simple3DWindowEntity : public frontend::WindowEntity<Simple3DWindowInfo> {
public:
    static constexpr const char* kWindowName = "Simple3DWindowEntity";
    static constexpr float kTurntableDelay = 0.2f;
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> titleText, infoDescription;
    engine::Ref<engine::GameObject> infoObject;
    engine::Vector3 spawnOffset{0, 0, 0};
    engine::Ref<Entity> entityCache;

    // Texts, then the item's preview asked of the page container (offset "Default").
    frontend::IWindow* UsePopupInfo(const Simple3DWindowInfo& info) override;
    void EntityCallback(Entity* entity);
    void SetTitle(const std::string& text);
    void OnInfoClick();
    void Close(bool destroy) override;

private:
    engine::Routine Turntable();
};

void RegisterInfoWindowTypes();

}  // namespace quelmark::menus
