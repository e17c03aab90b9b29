/*
 * Gives the caller a private copy of the settings asset, so correcting a bad tick rate leaves the
 * loaded object untouched, and registers its fields by name for reflection.
 */
#include "net/connection/network_settings.hpp"

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

std::shared_ptr<NetworkSettings> NetworkSettings::Load() {
    auto handle = engine::LoadAsset<NetworkSettings>(kAddress);
    handle.WaitForCompletion();
    // Taken before Release, so this pointer keeps the object alive until it has been copied.
    std::shared_ptr<NetworkSettings> loaded = handle.shared();
    handle.Release();
    if (!loaded) return std::make_shared<NetworkSettings>();  // the failure was logged by the loader
    auto copy = std::make_shared<NetworkSettings>(*loaded);
    // Zero and negative rates are replaced: 0 becomes 16, while 1 is kept as it is.
    if (copy->tickRate < 1) {
        engine::Debug::LogError("NetworkSettings: tickRate " + std::to_string(copy->tickRate) +
                                " is below 1, using 16");
        copy->tickRate = 16;
    }
    return copy;
}

}  // namespace quelmark

using QmNetworkSettings = quelmark::NetworkSettings;
QM_REFLECT(QmNetworkSettings) {
    engine::reflect::Type<quelmark::NetworkSettings>("NetworkSettings")
        .Field("isOffline", &quelmark::NetworkSettings::isOffline)
        .Field("tickRate", &quelmark::NetworkSettings::tickRate)
        .Field("isInDevelopment", &quelmark::NetworkSettings::isInDevelopment)
        .Field("inDebuggingMode", &quelmark::NetworkSettings::inDebuggingMode);
}
