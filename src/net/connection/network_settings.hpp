#pragma once
// The network settings asset, loaded by the address "NetworkSettings". Only tickRate (stream
// sends per second) is read by the client.

#include <cstdint>
#include <memory>

namespace quelmark {

class NetworkSettings {
public:
    static constexpr const char* kAddress = "NetworkSettings";

    bool isOffline = false;
    int32_t tickRate = 16;
    bool isInDevelopment = false;
    bool inDebuggingMode = false;

    int32_t currentTickRate() const { return tickRate; }
    bool development() const { return isInDevelopment; }

    // Loads the asset now. A missing or broken asset is logged once and gives the defaults;
    // a tick rate below 1 is logged and replaced by the default.
    static std::shared_ptr<NetworkSettings> Load();
};

}  // namespace quelmark
