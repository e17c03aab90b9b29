/*
 * Holds one replaceable instance of each start-up service. Core and Sdk own the instances, the
 * public accessors hand out references to them, and the setters swap them, with local
 * implementations standing in by default.
 */
#include "platform/services.hpp"

namespace platform {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enum, such as an integer cast to it.
    return "Unknown";
}

namespace {
class LocalServicesCore final : public IOnlineServicesCore {
public:
    // Calls `done` before returning, with an empty error text for success, so whatever the
    // callback uses must be ready before the call.
    void InitializeAsync(const ServicesOptions&, std::function<void(std::string)> done) override { done({}); }
};

class LocalAppPlatform final : public IAppPlatform {
public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        done(DependencyStatus::Available);
    }
    void ReadDefaultInstance() override {}
};

// The slot is a function-local static, built on first use, so it is ready even when called during
// another file's static initialisation. Returning the pointer by reference lets the setters
// replace its content.
std::unique_ptr<IOnlineServicesCore>& Core() {
    static std::unique_ptr<IOnlineServicesCore> c = std::make_unique<LocalServicesCore>();
    return c;
}
std::unique_ptr<IAppPlatform>& Sdk() {
    static std::unique_ptr<IAppPlatform> s = std::make_unique<LocalAppPlatform>();
    return s;
}
}  // namespace

IOnlineServicesCore& OnlineServicesCore() { return *Core(); }
IAppPlatform& AppPlatform() { return *Sdk(); }
void SetOnlineServicesCore(std::unique_ptr<IOnlineServicesCore> c) {
    // Null reinstalls the default, so the slot is not left empty by a setter and the accessors can
    // dereference it. The replaced object is destroyed here, and references taken earlier from
    // OnlineServicesCore dangle.
    Core() = c ? std::move(c) : std::make_unique<LocalServicesCore>();
}
void SetAppPlatform(std::unique_ptr<IAppPlatform> s) { Sdk() = s ? std::move(s) : std::make_unique<LocalAppPlatform>(); }
void RestoreDefaultServices() {
    Core() = std::make_unique<LocalServicesCore>();
    Sdk() = std::make_unique<LocalAppPlatform>();
}

}  // namespace platform
