#pragma once
// What a gun needs of the HUD side until its owner lands: the crosshair switch, counting what
// it was asked (the fire-sound player is core/audio's).

#include <optional>
#include <string>

#include "core/audio/useable_audio_handler.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

// The HUD crosshair: the enabled logic's object (or its `crosshair`) is shown and hidden.
class CrosshairLogic : public engine::Component {
public:
    // The object switched; the logic's own object when unset.
    engine::Ref<engine::GameObject> crosshair;

    static void ShowCrosshair();
    static void HideCrosshair();
    // The last state asked for (none before either call) and the calls since the last Reset.
    static std::optional<bool> shown();
    static int showCalls();
    static int hideCalls();
    static void Reset();

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "CrosshairLogic"; }
};

}  // namespace quelmark
