#pragma once
// The operator's camera object (also on menu cameras): its camera, the virtual camera whose
// lens the movement controller zooms, the brain and post-processing volume, and the audio
// listener.
//
// On the owner's copy (the player's view is owned here) and on menu cameras, enabling sets up
// the virtual camera and a brain that runs after the frame's updates, and the post-processing
// volume when the saved switch ("POSTPROCESSINGSTATE") is on; a camera-only bridge switches the
// object's own volume by that switch instead. Disabling destroys what it holds of the three.

#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/post_process.hpp"
#include "engine/virtual_camera.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::player {

class CameraBridge : public engine::Component {
public:
    static constexpr const char* kPostProcessingKey = "POSTPROCESSINGSTATE";

    engine::Ref<NetworkView> playerNetworkView;
    // The profile handed to the volume; authored by address, loaded when the bridge wakes.
    std::shared_ptr<engine::PostProcessProfile> currentProfile;
    engine::AssetReference currentProfileAsset;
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

    // The virtual camera and brain (added when missing, the brain after the frame's updates)
    // and, while none is held and the saved switch is on, a volume with the current profile.
    void AddCameras();
    // The same, with the volume whatever the saved switch says.
    void AddCamerasDEBUG();
    // The saved post-processing switch under the key: false when it is not saved.
    static bool ResolutionPRELOAD(const std::string& save_key);
    // The authoring tool's check: takes the object's listener (adding one) when none is held,
    // and disables it.
    void OnValidate();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "CameraBridge"; }

private:
    void AddCamerasWithVolume(bool volume);
};

}  // namespace quelmark::player
