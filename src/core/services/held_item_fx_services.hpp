#pragma once
// What a gun needs of the HUD side: the crosshair face (the fire-sound player is core/audio's).
// The HUD's crosshair logic (hud/touch) implements it.

#include <optional>
#include <string>

#include "core/audio/useable_audio_handler.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

// The HUD crosshair as the guns reach it: ShowCrosshair / HideCrosshair switch the enabled
// crosshair logic (the last one enabled); the calls are counted whether or not one is enabled.
class CrosshairLogic : public engine::Component {
public:
    static void ShowCrosshair();
    static void HideCrosshair();
    // The last state asked for (none before either call) and the calls since the last Reset.
    static std::optional<bool> shown();
    static int showCalls();
    static int hideCalls();
    static void Reset();

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shows or hides the crosshair.
    virtual void SetCrosshairVisible(bool visible) { (void)visible; }

private:
    static void Switch(bool visible);
};

}  // namespace quelmark
