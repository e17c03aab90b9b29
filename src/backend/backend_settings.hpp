#pragma once
// The backend settings asset, loaded by the address "BackendSettings": the image server's base
// address (requests go to its path "images/"; empty until a server is configured) and the
// port and timeout of pings, and the game-backend service's address.

#include <cstdint>
#include <memory>
#include <string>

namespace quelmark::backend {

class BackendSettings {
public:
    static constexpr const char* kAddress = "BackendSettings";

    std::string imageServerAddress;
    int32_t pingPort = 443;
    float pingTimeoutSeconds = 2.0f;
    // The game-backend service's address; empty (the shipped default): no service is
    // configured and the login screen starts in offline mode.
    std::string backendAddress;
    // The backend title this client signs in to (sent as "X-Title-Id").
    std::string titleId;
    // Each backend call fails after this long without a complete answer (no retries).
    float backendTimeoutSeconds = 10.0f;
    // A backend reply larger than this fails the call.
    int32_t backendMaxReplyBytes = 4 << 20;
    // A CA file (PEM) that the backend service over HTTPS trusts instead of the system store.
    std::string backendCaFile;
    // The lobby-address discovery URL of the shipped server entry; empty: none configured.
    std::string lobbyDiscoveryUrl;
    // A CA file (PEM) that discovery over HTTPS trusts instead of the system store; empty:
    // the system store.
    std::string discoveryCaFile;
    // The pages the sign-in windows open in the system browser: the terms, the privacy
    // policy and the players' chat-server invitation; empty (the default): the buttons do
    // nothing.
    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    std::string chatInvitationUrl;

    // Loads the asset now. A missing or broken asset is logged once and gives the defaults; a
    // port outside 1..65535, a timeout or reply cap not above 0 is logged and replaced by its
    // default.
    static std::shared_ptr<BackendSettings> Load();
};

}  // namespace quelmark::backend
