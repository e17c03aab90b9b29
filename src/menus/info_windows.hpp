#pragma once
// The 3D info window (a title and a description beside a menu preview of a catalogue item,
// with an info panel that can be toggled; the turntable is moved by spawnOffset 0.2 s after the
// preview is placed) and the small info button that opens a message box with fixed texts or
// word-key texts, and an icon with a caption or a plain text.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/item_object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/window_manager.hpp"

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

class SimpleInfoNavigationButton : public engine::Component, public engine::IPointerClickHandler {
public:
    bool debugText = true;
    engine::Ref<engine::Image> imageIcon;
    std::shared_ptr<engine::Sprite> icon;
    engine::AssetReference iconAsset;
    std::string debugTitle, debugDescription;
    int32_t localizedTitleID = 0, localizedDescriptionID = 0;

    void Awake() override;
    void OnPointerClick(engine::PointerEventData& e) override;
    virtual void TriggerActionButton();
    const char* typeName() const override { return "SimpleInfoNavigationButton"; }
};

void RegisterInfoWindowTypes();

}  // namespace quelmark::menus
