/*
 * Turns the loaded settings asset into a copy whose numbers are within range. Load fetches the
 * asset, copies it, then tests one number after another and puts the class's own default in place
 * of a bad one, so one bad value does not cost the others. The address, file and URL texts are
 * passed on as they were loaded. The reflection block at the end ties the field names to the
 * members.
 */
#include "backend/backend_settings.hpp"

#include <cmath>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::backend {

std::shared_ptr<BackendSettings> BackendSettings::Load() {
    std::shared_ptr<BackendSettings> loaded = engine::LoadAssetNow<BackendSettings>(kAddress);
    if (!loaded) return std::make_shared<BackendSettings>();  // the failure was logged by the loader
    // Corrections go into a copy, so the object the loader handed out keeps its values as loaded.
    auto copy = std::make_shared<BackendSettings>(*loaded);
    const BackendSettings defaults;
    if (copy->pingPort < 1 || copy->pingPort > 65535) {
        engine::Debug::LogErrorf("BackendSettings: pingPort {} is outside 1..65535, using {}", copy->pingPort,
                                 defaults.pingPort);
        copy->pingPort = defaults.pingPort;
    }
    // Written as !(x > 0) because a NaN fails every ordered comparison: a test for x <= 0 would
    // let it through. Infinity passes the first test and is caught by isfinite.
    if (!(copy->pingTimeoutSeconds > 0) || !std::isfinite(copy->pingTimeoutSeconds)) {
        engine::Debug::LogErrorf("BackendSettings: pingTimeoutSeconds {} is not above 0, using {}",
                                 copy->pingTimeoutSeconds, defaults.pingTimeoutSeconds);
        copy->pingTimeoutSeconds = defaults.pingTimeoutSeconds;
    }
    if (!(copy->backendTimeoutSeconds > 0) || !std::isfinite(copy->backendTimeoutSeconds)) {
        engine::Debug::LogErrorf("BackendSettings: backendTimeoutSeconds {} is not above 0, using {}",
                                 copy->backendTimeoutSeconds, defaults.backendTimeoutSeconds);
        copy->backendTimeoutSeconds = defaults.backendTimeoutSeconds;
    }
    if (copy->backendMaxReplyBytes <= 0) {
        engine::Debug::LogErrorf("BackendSettings: backendMaxReplyBytes {} is not above 0, using {}",
                                 copy->backendMaxReplyBytes, defaults.backendMaxReplyBytes);
        copy->backendMaxReplyBytes = defaults.backendMaxReplyBytes;
    }
    return copy;
}

}  // namespace quelmark::backend

using QmBackendSettings = quelmark::backend::BackendSettings;
// The alias gives the macro a name without colons, since a function name is formed from it.
QM_REFLECT(QmBackendSettings) {
    using S = quelmark::backend::BackendSettings;
    engine::reflect::Type<S>("BackendSettings")
        .Field("imageServerAddress", &S::imageServerAddress)
        .Field("pingPort", &S::pingPort)
        .Field("pingTimeoutSeconds", &S::pingTimeoutSeconds)
        .Field("backendAddress", &S::backendAddress)
        .Field("titleId", &S::titleId)
        .Field("backendTimeoutSeconds", &S::backendTimeoutSeconds)
        .Field("backendMaxReplyBytes", &S::backendMaxReplyBytes)
        .Field("backendCaFile", &S::backendCaFile)
        .Field("lobbyDiscoveryUrl", &S::lobbyDiscoveryUrl)
        .Field("discoveryCaFile", &S::discoveryCaFile)
        .Field("termsOfServiceUrl", &S::termsOfServiceUrl)
        .Field("privacyPolicyUrl", &S::privacyPolicyUrl)
        .Field("chatInvitationUrl", &S::chatInvitationUrl);
}
