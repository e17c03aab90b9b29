/*
 * Sets up the view's virtual camera, brain and post-processing volume on enable and destroys them
 * on disable. Awake loads the profile first, since OnEnable may hand it to a volume. A camera-only
 * bridge then adjusts the volume found on its own object, while a menu or owned bridge goes
 * through AddCameras. The three cm_ references decide what is still to be set up: a step whose
 * reference is held is skipped.
 */
#include "player/camera_bridge.hpp"

#include "core/save_data.hpp"
#include "engine/reflect.hpp"
#include "platform/audio_components.hpp"
#include "player/saved_setting.hpp"

namespace quelmark::player {

void CameraBridge::Awake() {
    // A profile set beforehand wins over the asset, and an empty asset reference leaves the
    // profile null.
    if (!currentProfile && !currentProfileAsset.empty())
        currentProfile = engine::LoadAssetNow<engine::PostProcessProfile>(currentProfileAsset.address);
}

void CameraBridge::OnValidate() {
    // A listener already held is left as it is, including whether it is enabled.
    if (audioListener) return;
    engine::Component* listener = GetComponent<platform::StudioListener>();
    if (!listener) listener = gameObject().AddComponent<platform::StudioListener>();
    listener->SetEnabled(false);
    audioListener = listener;
}

bool CameraBridge::ResolutionPRELOAD(const std::string& save_key) {
    return ReadSavedSetting(save_key.c_str(), "postProcessingState", &PostProcessingSaveData::postProcessingState)
        .value_or(false);
}

void CameraBridge::OnEnable() {
    if (onlyCamera) {
        if (!cm_PostProcessingVolume) {
            cm_PostProcessingVolume = GetComponent<engine::PostProcessVolume>();
            if (engine::PostProcessVolume* v = cm_PostProcessingVolume.get()) {
                v->SetEnabled(ResolutionPRELOAD(kPostProcessingKey));
                v->profile = currentProfile;
            }
        }
        return;
    }
    // Without a view the bridge counts as not owned, so only `inMenu` can add the cameras.
    const NetworkView* view = playerNetworkView.get();
    if (inMenu || (view && view->isMine())) AddCameras();
}

void CameraBridge::AddCameras() { AddCamerasWithVolume(ResolutionPRELOAD(kPostProcessingKey)); }

void CameraBridge::AddCamerasDEBUG() { AddCamerasWithVolume(true); }

void CameraBridge::AddCamerasWithVolume(bool volume) {
    if (!cm_VCam) {
        // A component already on the object is adopted before one is added; OnDisable destroys an
        // adopted one just the same.
        cm_VCam = GetComponent<engine::VirtualCamera>();
        if (!cm_VCam) cm_VCam = gameObject().AddComponent<engine::VirtualCamera>();
    }
    if (!cm_Brain) {
        cm_Brain = GetComponent<engine::CameraBrain>();
        if (!cm_Brain) cm_Brain = gameObject().AddComponent<engine::CameraBrain>();
    }
    cm_Brain->updateMethod = engine::BrainUpdateMethod::LateUpdate;
    // With `volume` false none is added, but one already held is not removed or switched off.
    if (!cm_PostProcessingVolume && volume) {
        engine::PostProcessVolume* v = gameObject().AddComponent<engine::PostProcessVolume>();
        v->profile = currentProfile;
        cm_PostProcessingVolume = v;
    }
}

void CameraBridge::OnDisable() {
    // Cleared too, so enabling again sets up fresh ones.
    if (engine::VirtualCamera* v = cm_VCam.get()) engine::Destroy(v);
    if (engine::CameraBrain* b = cm_Brain.get()) engine::Destroy(b);
    if (engine::PostProcessVolume* p = cm_PostProcessingVolume.get()) engine::Destroy(p);
    cm_VCam.reset();
    cm_Brain.reset();
    cm_PostProcessingVolume.reset();
}

}  // namespace quelmark::player

using QmCameraBridge = quelmark::player::CameraBridge;
QM_REFLECT(QmCameraBridge) {
    using T = quelmark::player::CameraBridge;
    // The authored name "currentProfile" is bound to the asset reference, not to the loaded
    // profile; Awake turns the one into the other.
    engine::reflect::Type<T>("CameraBridge")
        .Base<engine::Component>()
        .Field("playerNetworkView", &T::playerNetworkView)
        .Field("currentProfile", &T::currentProfileAsset)
        .Field("inMenu", &T::inMenu)
        .Field("onlyCamera", &T::onlyCamera)
        .Field("cm_VCam", &T::cm_VCam)
        .Field("cm_Brain", &T::cm_Brain)
        .Field("cm_PostProcessingVolume", &T::cm_PostProcessingVolume)
        .Field("audioListener", &T::audioListener)
        .Field("cameraRef", &T::cameraRef);
}
