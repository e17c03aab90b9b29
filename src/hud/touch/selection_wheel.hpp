#pragma once
// The ping wheel: a button that opens a radial menu under the finger. Sliding from the
// button's centre toward a sector selects it (a 2D line cast from the centre to the finger
// against the sectors' boxes); lifting the finger sends the kind as event data, then false,
// under the button's input, and closes the wheel. Off every sector the choice is cancelled.
// The selection is kept after a release: a tap without a drag sends the last kind again.
// The wheel's objects are built once from the entry list when the button starts.

#include <memory>
#include <vector>

#include "hud/touch/on_screen_button.hpp"

namespace quelmark::touch {

enum class WheelEntryType : int32_t { Cancel = -1, DefaultPing = 0, Danger = 1, Defend = 2, Plant = 3, Push = 4, CheckHere = 5 };

struct SelectionWheelEntry {
    std::shared_ptr<engine::Sprite> Icon;
    engine::Vector2 size{64, 64};
    WheelEntryType type = WheelEntryType::DefaultPing;
    // In templates: the icon's texture (used when Icon is unset).
    engine::AssetReference iconTexture;
};

class FixedSelectionWheelButton;

class WheelEntry : public engine::Component {
public:
    static constexpr float kSelectedScale = 1.25f;
    engine::Ref<FixedSelectionWheelButton> wheel;
    WheelEntryType type = WheelEntryType::Cancel;
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Ref<engine::RectTransform> rectTransformMask;
    void Awake() override;
    void OnSelect();
    void OnDeselect();
    void OnDisable() override;
    const char* typeName() const override { return "WheelEntry"; }
};

class FixedSelectionWheelButton : public FixedOnScreenButton {
public:
    std::shared_ptr<engine::Sprite> WheelBackground;
    std::shared_ptr<engine::Sprite> CancelBackground;
    std::shared_ptr<engine::Sprite> MaskBackground;
    // In templates: the textures of the three sprites above (used when one is unset).
    engine::AssetReference wheelBackgroundTexture;
    engine::AssetReference cancelBackgroundTexture;
    engine::AssetReference maskBackgroundTexture;
    float radiusInPixels = 400;
    float offsetY = 0;
    bool createBorders = true;
    float borderThickness = 4;
    engine::Color defaultBorderColor{0, 0, 0, 1};
    engine::Color defaultWheelColor{0, 0, 0, 1};
    std::vector<SelectionWheelEntry> entries;
    std::vector<engine::Ref<WheelEntry>> cachedEntries;
    WheelEntryType currentSessionSelection = WheelEntryType::Cancel;
    engine::Ref<engine::GameObject> wheel;
    engine::Ref<WheelEntry> currentSelectedOption;
    engine::Ref<WheelEntry> cancelOption;

    // Builds the wheel's objects from `entries` (angles counter-clockwise from up).
    void GenerateWheel();
    void PointerFocusChanged(WheelEntryType type) { currentSessionSelection = type; }

    void Start() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnDisable() override;
    const char* typeName() const override { return "FixedSelectionWheelButton"; }

private:
    engine::Image* CreateImage(engine::Transform& parent, std::shared_ptr<engine::Sprite> sprite, engine::Vector2 size,
                               const char* name, engine::Vector2 position, const engine::Color* color);
    engine::Image* CreateMaskedImage(engine::Transform& parent, std::shared_ptr<engine::Sprite> sprite,
                                     engine::Vector2 size, engine::Image*& maskImg, const char* name,
                                     engine::Vector2 position, bool showColor, const engine::Color* color);
    static void RotateImage(engine::Image& img, engine::Vector2 pivot, float rotation);
    WheelEntry* ListenToEntry(engine::Image& img, WheelEntryType type, engine::RectTransform* reference);
};

}  // namespace quelmark::touch
