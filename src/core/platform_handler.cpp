/*
 * Sorts the running platform into a platform type and an operating system and keeps both in one
 * process-wide state. A refresh reads the runtime platform, resolves both values and passes them
 * to the setters, which store and log them; the platform setter then notifies listeners. An
 * optional override, kept apart from that state, takes the place of the resolved platform type at
 * each refresh, while the operating system always follows the runtime.
 */
#include "core/platform_handler.hpp"
#include "core/platform_type_override.hpp"

#include "engine/log.hpp"

namespace quelmark {

namespace {
struct PlatformState {
    // Until the first refresh or setter call, readers get these defaults, Mobile with Windows.
    PlatformType platform = PlatformType::Mobile;
    OperatingSystemType os = OperatingSystemType::Windows;
};
PlatformState& State() {
    static PlatformState s;
    return s;
}
}  // namespace

const char* PlatformTypeName(PlatformType t) {
    switch (t) {
        case PlatformType::Mobile: return "Mobile";
        case PlatformType::Console: return "Console";
        case PlatformType::PC: return "PC";
    }
    // Reached only by a value outside the enumerators, so callers still get a printable name.
    return "Unknown";
}

const char* OperatingSystemTypeName(OperatingSystemType t) {
    switch (t) {
        case OperatingSystemType::Windows: return "Windows";
        case OperatingSystemType::Mac: return "Mac";
        case OperatingSystemType::Linux: return "Linux";
        case OperatingSystemType::iOS: return "iOS";
        case OperatingSystemType::Android: return "Android";
        case OperatingSystemType::Switch: return "Switch";
        case OperatingSystemType::Unknown: return "Unknown";
    }
    return "Unknown";
}

PlatformTypeChangedEvent& PlatformHandler::platformTypeChangedEvent() {
    static PlatformTypeChangedEvent ev;
    return ev;
}

namespace {
std::optional<PlatformType>& PlatformOverride() {
    static std::optional<PlatformType> value;
    return value;
}
}  // namespace

void SetPlatformTypeOverride(std::optional<PlatformType> type) {
    PlatformOverride() = type;
    // Setting a type applies it at once; clearing it leaves the stored type as it is until the
    // next refresh.
    if (type) PlatformHandler::SetPlatformType(*type);
}

void PlatformHandler::RefreshCurrentPlatform() {
    auto p = engine::Application::platform();
    OperatingSystemType os = ResolveOperatingSystemType(p);
    PlatformType type = PlatformOverride().value_or(ResolvePlatformType(p));
    // Goes first because the platform setter raises the event, and its listeners may read the
    // operating system.
    SetOperatingSystemType(os);
    SetPlatformType(type);
}

OperatingSystemType PlatformHandler::ResolveOperatingSystemType(engine::RuntimePlatform p) {
    using RP = engine::RuntimePlatform;
    switch (p) {
        case RP::OSXEditor:
        case RP::OSXPlayer: return OperatingSystemType::Mac;
        case RP::WindowsPlayer:
        case RP::WindowsEditor: return OperatingSystemType::Windows;
        case RP::IPhonePlayer: return OperatingSystemType::iOS;
        case RP::Android: return OperatingSystemType::Android;
        case RP::LinuxPlayer:
        case RP::LinuxEditor: return OperatingSystemType::Linux;
        case RP::Switch: return OperatingSystemType::Switch;
        // PS4 and XboxOne end here, so a console can be Console with Unknown.
        default: return OperatingSystemType::Unknown;
    }
}

PlatformType PlatformHandler::ResolvePlatformType(engine::RuntimePlatform p) {
    using RP = engine::RuntimePlatform;
    switch (p) {
        case RP::IPhonePlayer:
        case RP::Android: return PlatformType::Mobile;
        case RP::PS4:
        case RP::XboxOne:
        case RP::Switch: return PlatformType::Console;
        // Desktop players, editors and unlisted platforms all count as PC.
        default: return PlatformType::PC;
    }
}

void PlatformHandler::SetOperatingSystemType(OperatingSystemType type) {
    State().os = type;
    engine::Debug::Logf("Changed operating system type to {0}", OperatingSystemTypeName(type));
}

void PlatformHandler::SetPlatformType(PlatformType type) {
    State().platform = type;
    engine::Debug::Logf("Changed platform type to {0}", PlatformTypeName(type));
    // Raised after the store, so a listener calling platformType() gets the new value.
    platformTypeChangedEvent().Invoke(type);
}

PlatformType PlatformHandler::platformType() { return State().platform; }
OperatingSystemType PlatformHandler::operatingSystemType() { return State().os; }

}  // namespace quelmark
