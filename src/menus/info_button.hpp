#pragma once
// A small tappable info mark anywhere in the menus: a tap opens the message box with a
// title and either a text or an icon with a caption, from fixed texts (debugText) or from
// word keys.

#include <memory>
#include <string>

#include "engine/ui.hpp"

namespace quelmark::menus {

class SimpleInfoNavigationButton : public engine::Component, public engine::IPointerClickHandler {
public:
    const char* typeName() const override { return "SimpleInfoNavigationButton"; }

    // Fixed texts instead of word keys (set on a button made from code).
    bool debugText = true;
    engine::Ref<engine::Image> imageIcon;  // its sprite serves when `icon` is not set
    std::shared_ptr<engine::Sprite> icon;
    engine::AssetReference iconAsset;  // in data files the icon is named by address
    std::string debugTitle;
    std::string debugDescription;
    int32_t localizedTitleID = 0;
    int32_t localizedDescriptionID = 0;

    void Awake() override;
    void OnPointerClick(engine::PointerEventData& e) override;
    // Opens the message box (no caching, no duplicate check) and shows it.
    virtual void TriggerActionButton();
};

void RegisterInfoButtonTypes();

}  // namespace quelmark::menus
