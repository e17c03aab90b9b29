#pragma once
// What the settings screen needs of the in-match pause menu and the HUD layout editor, which
// live above the front end: hiding the pause menu (also when it is inactive) and opening the
// layout editor under a parent. Until the HUD registers ISettingsHudHooks the editor request
// only logs that no editor is available, and there is never a pause menu to hide.

#include "core/event_manager.hpp"

namespace engine {
class Transform;
}

namespace quelmark {

// Raised by an in-match settings tab when it is selected or deselected (always with true).
class PauseMenuSettingsToggledEvent : public EventManager<PauseMenuSettingsToggledEvent, bool> {};

class ISettingsHudHooks {
public:
    virtual ~ISettingsHudHooks() = default;
    // Deactivates the pause menu's object; false when there is no pause menu in the scene.
    virtual bool HidePauseMenu() = 0;
    // Creates the HUD layout editor under the parent and starts it in editor mode; false
    // when it cannot.
    virtual bool OpenHudEditor(engine::Transform* parent) = 0;
};

// The registered hooks, or the stand-in (no pause menu, no editor).
ISettingsHudHooks& SettingsHudHooks();

}  // namespace quelmark
