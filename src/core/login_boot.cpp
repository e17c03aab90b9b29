/*
 * Waits for the device settings event, loads the login package by address and passes it on through
 * an event, at most once per component. The file also registers the reflected types which that
 * load relies on.
 */
#include "core/login_boot.hpp"

#include "core/dynamic_settings.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void LoginBoot::Awake() {
    DeviceSettingsAppliedEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&LoginBoot::OnDeviceSettingsApplied>(this));
}

void LoginBoot::OnDestroy() {
    DeviceSettingsAppliedEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&LoginBoot::OnDeviceSettingsApplied>(this));
}

void LoginBoot::OnDeviceSettingsApplied() {
    if (requested_) return;
    // Set before the load, so a later settings event does not retry even when this attempt fails.
    requested_ = true;
    if (!loginPackage.empty()) {
        // The types are registered first, so the package record is known by the time the asset is
        // read.
        RegisterSceneLoadingTypes();
        package_ = engine::LoadAssetNow<PackagedLevel>(loginPackage.address);
    }
    if (!package_) {
        engine::Debug::LogError("(LoginBoot) No login package to load");
        return;
    }
    // The event carries a bare pointer; the package_ member keeps the package alive after this
    // call returns.
    startLoadingScenesEvent_.Invoke(package_.get());
}

}  // namespace quelmark

using QmPackagedLevel = quelmark::PackagedLevel;
QM_REFLECT(QmPackagedLevel) {
    using P = quelmark::PackagedLevel;
    engine::reflect::Type<P>("PackagedLevel")
        .Field("name", &P::name)
        .Field("scenesPack", &P::scenesPack)
        .Field("loadingtypes", &P::loadingtypes)
        .Field("mapName", &P::mapName)
        .Field("mapBackground", &P::mapBackground);
}
using QmLoginBoot = quelmark::LoginBoot;
QM_REFLECT(QmLoginBoot) {
    engine::reflect::Type<quelmark::LoginBoot>("LoginBoot")
        .Base<engine::Component>()
        .Field("loginPackage", &quelmark::LoginBoot::loginPackage);
}

QM_REFLECT_DECLARE(QmSceneField);

namespace quelmark {
void RegisterSceneLoadingTypes() {
    QmReflect_QmSceneField();
    QmReflect_QmPackagedLevel();
    QmReflect_QmLoginBoot();
}
}  // namespace quelmark
