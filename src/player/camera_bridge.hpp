#pragma once
// The operator's camera object: the camera that draws the view and the virtual camera whose
// lens carries the field of view. The controllables complete it.

#include "engine/camera.hpp"
#include "engine/object.hpp"
#include "engine/virtual_camera.hpp"

namespace quelmark::player {

class CameraBridge : public engine::Component {
public:
    engine::Ref<engine::VirtualCamera> cm_VCam;
    engine::Ref<engine::Camera> cameraRef;
    const char* typeName() const override { return "CameraBridge"; }
};

}  // namespace quelmark::player
