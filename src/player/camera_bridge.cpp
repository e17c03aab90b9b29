#include "player/camera_bridge.hpp"

#include "engine/reflect.hpp"

using QmCameraBridge = quelmark::player::CameraBridge;
QM_REFLECT(QmCameraBridge) {
    using T = quelmark::player::CameraBridge;
    engine::reflect::Type<T>("CameraBridge")
        .Base<engine::Component>()
        .Field("playerNetworkView", &T::playerNetworkView)
        .Field("inMenu", &T::inMenu)
        .Field("onlyCamera", &T::onlyCamera)
        .Field("cm_VCam", &T::cm_VCam)
        .Field("cm_Brain", &T::cm_Brain)
        .Field("cm_PostProcessingVolume", &T::cm_PostProcessingVolume)
        .Field("audioListener", &T::audioListener)
        .Field("cameraRef", &T::cameraRef);
}
