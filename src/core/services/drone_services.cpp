#include "core/services/drone_services.hpp"

#include <initializer_list>

#include "engine/reflect.hpp"

namespace quelmark {

DroneInputsComponent::DroneInputsComponent() {
    for (InputControl* c : std::initializer_list<InputControl*>{&droneZoom, &droneJump, &droneScan,
                                                                &switchDroneToOperator, &leftArrow, &rightArrow,
                                                                &droneMove})
        AddControl(*c);
}

void GlobalFmodSnapshot::PlayAudio() {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance_) || snapshotPath.empty()) return;
    instance_ = audio.CreateInstance(snapshotPath);
    if (audio.IsValid(instance_)) audio.Start(instance_);
}

void GlobalFmodSnapshot::StopAudio() {
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance_)) {
        audio.Stop(instance_, platform::StopMode::AllowFadeout);
        audio.Release(instance_);
    }
    instance_ = {};
}

bool GlobalFmodSnapshot::isPlaying() const { return platform::Audio().IsValid(instance_); }

}  // namespace quelmark

using QmDroneInputsComponent = quelmark::DroneInputsComponent;
QM_REFLECT(QmDroneInputsComponent) {
    engine::reflect::Type<quelmark::DroneInputsComponent>("DroneInputsComponent").Base<engine::Component>();
}
using QmGlobalFmodSnapshot = quelmark::GlobalFmodSnapshot;
QM_REFLECT(QmGlobalFmodSnapshot) {
    engine::reflect::Type<quelmark::GlobalFmodSnapshot>("GlobalFmodSnapshot")
        .Field("snapshotPath", &quelmark::GlobalFmodSnapshot::snapshotPath);
}

void quelmark::RegisterDroneServiceTypes() {
    QmReflect_QmDroneInputsComponent();
    QmReflect_QmGlobalFmodSnapshot();
}
