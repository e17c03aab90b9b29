#pragma once
// Start-up services of the platform: the online-services core and the app-platform
// dependency check. The defaults succeed at once; tests install failing ones.

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Initialisation options of the online-services core.
struct ServicesOptions {
    std::string environmentName;
};

class IOnlineServicesCore {
public:
    virtual ~IOnlineServicesCore() = default;
    // Starts initialisation; `done` is called on the main thread when it ends, with an
    // error text (empty on success). May throw instead of reporting.
    virtual void InitializeAsync(const ServicesOptions& options, std::function<void(std::string error)> done) = 0;
};

// Status of the app-platform dependency check; Available (0) means every dependency resolved.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdaterequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
const char* DependencyStatusName(DependencyStatus s);

class IAppPlatform {
public:
    virtual ~IAppPlatform() = default;
    // Checks (and fixes where it can) the SDK's dependencies; `done` gets the status.
    // May throw instead of reporting.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    // The SDK's default application instance (created on first read).
    virtual void ReadDefaultInstance() = 0;
};

// The installed implementations (defaults that succeed at once).
IOnlineServicesCore& OnlineServicesCore();
IAppPlatform& AppPlatform();
void SetOnlineServicesCore(std::unique_ptr<IOnlineServicesCore> core);
void SetAppPlatform(std::unique_ptr<IAppPlatform> sdk);
void RestoreDefaultServices();

}  // namespace platform
