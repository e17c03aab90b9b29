#pragma once
// The phone HUD: shows the on-screen controls of one HUD category at a time (the kind of
// controllable the local player uses), rebuilt from the layout at every controllable change,
// one control per frame, and raises ControllerUICompletedEvent once every control of the
// category is set up. Gameplay addresses its buttons by input name through the button
// events. A second instance spawned from the settings screen is the layout editor.
//
// Only on the Mobile platform type; elsewhere the rebuild, the popups and hide-all do nothing.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/services/hud_services.hpp"
#include "core/services/mobile_hud_services.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "hud/touch/hud_layout.hpp"
#include "hud/touch/on_screen_button.hpp"

namespace quelmark {
namespace weapons {
class WeaponController;
}

namespace touch {

class MobileHUDHandle : public quelmark::MobileHUDHandle, public HUDControlOwner {
public:
    MobileHUDHandle();
    ~MobileHUDHandle() override;

    // The layout data asset's address, and the asset (shared by every user of that address).
    std::string loadedHUDProfileAddress;
    std::shared_ptr<CustomHUDProfileScriptableObject> loadedHUDProfile;
    StreamObjectType currentHUD = StreamObjectType::NotBuildIn;
    PlayerSide currentSide = PlayerSide::None;
    StreamObjectType shownCategory() const override { return currentHUD; }
    PlayerSide shownSide() const override { return currentSide; }
    engine::Ref<engine::Transform> mobileHUDList;
    std::vector<engine::Ref<engine::GameObject>> cachedPlaymodeOnlyObjects;
    std::vector<engine::Ref<engine::GameObject>> cachedHUDObjects;
    std::vector<engine::Ref<FixedHUDBase>> cachedHUDButtons;
    std::vector<StreamObjectType> HUDSAllowed{StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV};
    ControllerUICompletedEvent controllerUIcompleted;

    // ---- the editor's widgets
    engine::Ref<engine::Text> nameSelectedText;
    engine::Ref<engine::Text> nameHUDSelectedText;
    engine::Ref<engine::Transform> headerInfo;
    engine::Ref<engine::Transform> headerInfoParent;
    engine::Ref<engine::GameObject> editorBackground;
    engine::Ref<engine::Text> saveText;
    engine::Ref<engine::Button> saveButton;
    engine::Ref<engine::Text> resetText;
    engine::Ref<engine::Button> resetAllButton;
    engine::Ref<engine::Button> openButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> exitButton;
    engine::Ref<engine::Button> rightButton;
    engine::Ref<engine::Button> leftButton;
    engine::Ref<engine::Text> tranText;
    engine::Ref<engine::Slider> tranSlider;
    engine::Ref<engine::Text> scaleText;
    engine::Ref<engine::Slider> scaleSlider;
    engine::Ref<engine::Transform> sideInfo;
    engine::Ref<engine::Button> resetButton;
    // The pause menu the editor returns to (set by the settings screen that opens the editor).
    engine::Ref<engine::GameObject> pauseMenu;
    FixedHUDBase* currentInputEditing() const { return currentInputEditing_.get(); }
    int currentIndex = 0;
    static engine::Vector2 currentResolution;
    // Whether the save button shines (unsaved changes).
    bool saveShining = false;

    // ---- play mode
    void UpdateHUDCategory(StreamObjectType type, PlayerSide side, ButtonMode mode, IController* controller);
    void UpdateHUDCategory(StreamObjectType type, PlayerSide side, HudButtonMode mode, IController* controller) override {
        UpdateHUDCategory(type, side, ButtonMode(int32_t(mode)), controller);
    }
    void ChangeController(IController* newController);
    void ShowUIDebug() { UpdateHUDCategory(currentHUD, currentSide, ButtonMode::Play, nullptr); }
    void EnableButton(std::string name);
    void DisableButton(std::string name);
    void ApplyButtonState(std::string name, ButtonGlobalState state, float timer);
    void HideAll(bool onlyPopups);
    void ShowPopup(ShowPopupOnTrigger* trigger, PopupType type, bool show);
    void WeaponsMounted(weapons::WeaponController* weaponController);
    void ClearCache();
    void AnotherUIElementInstantiated(engine::GameObject* object);
    void UpdateHUDCategoryComplete(std::vector<engine::Ref<engine::GameObject>> objects, StreamObjectType category,
                                   ButtonMode mode);
    // A category build runs.
    bool building() const { return bool(spawnInputsCoroutine_); }

    // ---- the editor
    void InitializeInEditorMode();
    void SetAsCurrent(FixedHUDBase* control) override;
    void UpdateHingePosition() override;
    void SetState(float r, float g, float b, float a, bool interactable) override;
    void HingeReset(FixedHUDBase* control);
    void ResetSelectedItem();
    void ResetAll();
    void Save();
    void Exit();
    void SwitchHUD(int direction);
    void ShiftUpDown(float value);
    void ShiftLeftRight(float value);
    void DisableInEditorMode();
    void OnScaleChanged(float v);
    void OnTransparencyChanged(float v);

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "MobileHUDHandle"; }

private:
    void OpenHeader();
    void CloseHeader();
    void Right() { SwitchHUD(1); }
    void Left() { SwitchHUD(0); }
    void StopBuild();
    void EnsureProfile();
    engine::Ref<FixedHUDBase> currentInputEditing_;
    engine::RoutineHandle spawnInputsCoroutine_;
    bool editor_ = false;
    bool answering_ = false;
    void SetAnswering(bool on);
};

// The address of the layout editor's template.
inline constexpr const char* kHUDEditorTemplate = "hud/HUDEditor";
// Spawns the layout editor from its template under parent (the scene root without one) and
// starts it in editor mode; nullptr after one logged error.
MobileHUDHandle* OpenLayoutEditor(engine::Transform* parent);

// The settings screen's HUD hooks: the editor from its template; no pause menu to hide yet.
class TouchSettingsHudHooks : public ISettingsHudHooks {
public:
    bool HidePauseMenu() override { return false; }
    bool OpenHudEditor(engine::Transform* parent) override { return OpenLayoutEditor(parent) != nullptr; }
};

}  // namespace touch
}  // namespace quelmark
