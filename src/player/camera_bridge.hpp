#pragma once
// The operator's camera object (also on menu cameras): its camera, the virtual camera whose
// lens the movement controller zooms, the brain and post-processing volume, and the audio
// listener. Setting the virtual camera up for the owner is the controllables' part.

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/post_process.hpp"
#include "engine/virtual_camera.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::player {

class CameraBridge : public engine::Component {
public:
    engine::Ref<NetworkView> playerNetworkView;
    bool inMenu = false;
    bool onlyCamera = false;
    engine::Ref<engine::VirtualCamera> cm_VCam;
    engine::Ref<engine::CameraBrain> cm_Brain;
    engine::Ref<engine::PostProcessVolume> cm_PostProcessingVolume;
    engine::Ref<engine::Component> audioListener;
    // The camera that draws the view; the one on this object when not set.
    engine::Ref<engine::Camera> cameraRef;

    engine::Camera* camera() const {
        if (engine::Camera* c = cameraRef.get()) return c;
        return GetComponent<engine::Camera>();
    }
    const char* typeName() const override { return "CameraBridge"; }
};

}  // namespace quelmark::player
