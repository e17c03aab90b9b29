#pragma once
// The settings screen. SettingHandler turns the settings asset into a side bar of category tabs
// and, for the chosen category, rows built one top-level entry per frame (a sub-category block
// with its rows is one entry; a hidden sub-category costs no frame, a skipped direct row costs
// one). A row is a copy of its kind's template; row and setting point at each other while the
// row lives, the setting fills and drives the row, and every control change is saved at once.
// In the menu the first tab is selected and the information panel shows descriptions; in game
// (the pause menu) nothing is selected until a tab is pressed and there is no panel.
//
// SettingsGeneratorPageModule shows one category asset as a menu page: no side bar, panel,
// resize, scroll reset or Delayed call; rows inside sub-categories marked disableInGame are left
// out wherever the page is used.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/services/settings_hooks.hpp"
#include "core/singleton.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_input_field.hpp"
#include "frontend/page_container.hpp"
#include "frontend/settings/setting_data.hpp"

namespace quelmark::frontend {


inline const engine::Color kSettingWhite{1, 1, 1, 1};
inline const engine::Color kSettingGrey{0.5f, 0.5f, 0.5f, 1};

// A row of the screen.
class SettingTypeTemplate : public engine::Component {
public:
    const char* typeName() const override { return "SettingTypeTemplate"; }
    static constexpr float kFadeSeconds = 1.0f;

    engine::Ref<engine::Text> typeNameText;  // the row's title
    SettingType* typeComparison = nullptr;  // the setting shown (owned by the asset)
    SettingTypeHandler* typeHandler = nullptr;
    engine::Ref<engine::Button> infoDescriptionButton;
    SettingTypeEnum settingTypeEnum = SettingTypeEnum::None;
    std::vector<engine::Ref<engine::Graphic>> imageList;
    engine::Ref<engine::RectTransform> contentImageTier;
    ObjectTemplate templateImageTier;
    engine::Ref<engine::Button> offButton, onButton;
    engine::Ref<engine::Image> offButtonImage, onButtonImage;
    engine::Ref<engine::Text> offButtonText, onButtonText;
    engine::Color unSelectedColorOnOff = kSettingGrey;
    engine::Color selectedColorOnOff = kSettingWhite;
    engine::Color unSelectedTabOnOff{0.15f, 0.15f, 0.18f, 1};
    engine::Color selectedTabOnOff{0.2f, 0.45f, 0.85f, 1};
    engine::Ref<engine::Slider> sliderValues;
    engine::Ref<engine::Text> valueText;
    engine::Ref<engine::Dropdown> dropDownValue;
    engine::Ref<engine::Button> buttonSpawn;
    engine::Ref<engine::Text> buttonSpawnText;
    engine::Ref<engine::InputField> inputFieldSolo;
    engine::Ref<engine::InputField> inputFieldButton;
    engine::Ref<engine::Button> inputButton;
    std::unique_ptr<DisplayInfoEvent> displayInfoEvent = std::make_unique<DisplayInfoEvent>();
    std::unique_ptr<DisplayInfoStateEvent> displayInfoStateEvent = std::make_unique<DisplayInfoStateEvent>();

    // The on/off pair's looks: the chosen button selected, the other not.
    void ShowOnOff(bool state);
    // Hides the panel, then saves the setting (every control change).
    void HandleOnEnable_STATE();
    // Shows the description, then saves the setting.
    void HandleOnEnable_GENERIC();
    void HandleSliderState(float) { HandleOnEnable_STATE(); }
    void HandleDropdownState(int) { HandleOnEnable_STATE(); }
    void HandleTextState(std::string) { HandleOnEnable_STATE(); }

    static engine::GameObject* Creator(const ObjectTemplate& original, engine::Transform* parent);

    // The row's own handlers, added after the setting's; then the graphics fade in.
    void Start() override;
    // Removes every handler of the controls, then the setting's Clear.
    void OnDestroy() override;

private:
    bool started_ = false;
};

// A sub-category block.
class SettingSubCategoryTemplate : public engine::Component {
public:
    const char* typeName() const override { return "SettingSubCategoryTemplate"; }
    engine::Ref<engine::Text> categoryNameText, categoryDescriptionText;
};

// A category tab of the side bar.
class SettingCategoryTemplate : public engine::Component {
public:
    const char* typeName() const override { return "SettingCategoryTemplate"; }
    engine::Ref<engine::Text> categoryText;
    engine::Ref<engine::Image> categoryImage;
    SettingCategoryHandler* CategoryComparison = nullptr;
    engine::Color unSelectedColor{0.12f, 0.12f, 0.15f, 1};
    engine::Color selectedColor{0.2f, 0.45f, 0.85f, 1};
    engine::Ref<engine::GameObject> SelectedTab;
    bool isSelected = false;
    engine::Ref<engine::Button> currentButton;
    std::unique_ptr<ButtonTappedEvent> buttontappedEvent;
    std::unique_ptr<SwitchCategorySettingEvent> switchCategorySettingEvent =
        std::make_unique<SwitchCategorySettingEvent>();
    std::unique_ptr<PauseMenuSettingsToggledEvent> pauseMenuSettingsToggledEvent;

    SettingCategoryTemplate();
    ~SettingCategoryTemplate() override;
    void OnEnable() override;
    void OnDisable() override { Clear(); }
    void OnDestroy() override { Clear(); }
    void OnPress();
    // Another tab's (or any other button's) tap deselects this tab.
    void OnButtonTapped(int32_t instanceId);
    void SelectedTier(bool selected);
    void Clear();
    int32_t instanceId() const;

private:
    bool listening_ = false;
};

// One graphics-tier tile.
class ImageTier : public engine::Component {
public:
    const char* typeName() const override { return "ImageTier"; }
    uint32_t tierPlacement = 0;
    engine::Ref<engine::Text> nameTier;
    engine::Ref<engine::Image> borderTier;
    engine::Ref<engine::Image> selectedTier;
    engine::Ref<SettingTypeTemplate> settingTypeTemplate;
    engine::Ref<engine::Button> currentButton;

    void SelectedTier(bool selected);
    void OnPress();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }
};

class SettingHandler : public SingletonMonoBehaviour<SettingHandler> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.SettingHandler";
    const char* typeName() const override { return "SettingHandler"; }
    static constexpr float kExtraHeightShare = 0.27f;

    bool inGame = false;
    engine::Ref<engine::RectTransform> infoDisplay;
    engine::Ref<engine::Text> infoDisplayText;
    engine::Ref<engine::RectTransform> categorySideBarContent;
    engine::Ref<engine::RectTransform> typeMiddleBarContent;
    engine::Ref<engine::Transform> transformObjectsPlacement;
    engine::Ref<engine::ScrollRect> scrollRectRef;
    // The settings asset (the shared one when not set).
    SettingData* settingsData = nullptr;
    std::vector<engine::Ref<engine::GameObject>> cachedCategoryObjects;
    std::vector<engine::Ref<engine::GameObject>> cachedTypeObjects;
    engine::RoutineHandle spawningSettingTemplates;
    bool spawning = false;
    float addedY = 0;

    void GenerateSettingsBlock();
    void HandleSettingUpdate(SettingCategoryHandler* category);
    engine::Routine HandleTypeSetting(SettingCategoryHandler* category);
    engine::Routine ReloadScrollRef();
    float CreateSettingTemplates(SettingTypeHandler& entry, engine::Transform* parent);
    void DoDelay();
    void DisplayInfo(SettingTypeTemplate* row);
    void DisplayInfoState(bool state);
    void ClearCategory();
    void ClearType();
    void ClearAll();
    // The pause menu's scoreboard button: every tab deselected (in game), every row removed.
    static void ClearTypeInstance();

    // The content height for a view of height h and rows of total height added.
    static float ContentHeight(float h, float added, float screenHeight);

    SettingData& data() const;
    SettingData& dataForRows() const { return data(); }

protected:
    void OnSingletonEnabled() override;
    void OnDisable() override;

private:
    void HideInfoOnScroll(float) { DisplayInfoState(false); }
    void RedrawInLanguage();
    engine::RoutineHandle reload_;
    bool listening_ = false;
};

class SettingsGeneratorPageModule : public PageModule {
public:
    const char* typeName() const override { return "SettingsGeneratorPageModule"; }
    engine::Ref<engine::RectTransform> typeMiddleBarContent;
    SettingData* settingData = nullptr;
    // The category shown; the module owns the one it read from categoryAddress.
    SettingCategoryHandler* settingCategoryScriptableObject = nullptr;
    std::string categoryAddress;
    std::vector<engine::Ref<engine::GameObject>> cachedTypeObjects;
    engine::RoutineHandle spawningSettingTemplates;
    bool spawning = false;
    float addedY = 0;

    void Initialize() override;
    void Clear() override {}
    SettingData& dataForRows() const { return settingData ? *settingData : SharedSettingData(); }
    void GenerateSettingItems();
    engine::Routine HandleTypeSetting();
    float CreateSettingTemplates(SettingTypeHandler& entry, engine::Transform* parent);

private:
    std::unique_ptr<SettingCategoryScriptableObject> owned_;
};

// The default tab, block, row and tile templates, built from the engine's widgets.
void UseDefaultTemplates(SettingData& data);

// Registers the screen and the page module with the type registry (scene and prefab files
// place them). Idempotent.
void RegisterSettingsTypes();

}  // namespace quelmark::frontend
