#pragma once
// The map's fixed camera: the controllable the local player looks through when nothing else can
// be controlled or watched (between rounds, at the end of the match, after a fall into a kill
// volume, as the spectating fallback). It has no input of its own and stays enabled for the
// whole scene; disabling it is reported.

#include "hud/input/input_controls.hpp"
#include "player/controller.hpp"

namespace quelmark::player {

class SceneCameraController : public SimpleController<InputControlComponent> {
public:
    static constexpr const char* kControllerTypeName = "SceneCameraController";

    void OnDisable() override;
    const char* typeName() const override { return "SceneCameraController"; }

protected:
    void ListenToInputs(InputControlComponent* /*input*/) override {}
    void UnlistenFromInputs(InputControlComponent* /*input*/) override {}
};

}  // namespace quelmark::player
