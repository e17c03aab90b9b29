#pragma once
// Classification of the running platform into a platform type (touch or pointer controls)
// and an operating system. Input, HUD and sign-in code read the stored values.

#include <cstdint>
#include <string>

#include "core/event_manager.hpp"
#include "engine/application.hpp"

namespace quelmark {

enum class PlatformType : uint32_t { Mobile = 0, Console = 1, PC = 2 };
enum class OperatingSystemType : uint32_t { Windows = 0, Mac = 1, Linux = 2, iOS = 3, Android = 4, Switch = 5, Unknown = 6 };

const char* PlatformTypeName(PlatformType t);
const char* OperatingSystemTypeName(OperatingSystemType t);

// Raised on every refresh with the platform type, changed or not. Used from code only.
class PlatformTypeChangedEvent : public EventManager<PlatformTypeChangedEvent, PlatformType> {
public:
    static constexpr bool serializable = false;
};

class PlatformHandler {
public:
    PlatformHandler() = delete;

    static PlatformTypeChangedEvent& platformTypeChangedEvent();

    static void Initialize() { RefreshCurrentPlatform(); }
    // Reads the runtime platform, then sets the operating system type and the platform type.
    static void RefreshCurrentPlatform();
    static OperatingSystemType ResolveOperatingSystemType(engine::RuntimePlatform platform);
    static PlatformType ResolvePlatformType(engine::RuntimePlatform platform);
    // Store the value and log it (the platform setter also raises the event), even when unchanged.
    static void SetOperatingSystemType(OperatingSystemType type);
    static void SetPlatformType(PlatformType type);

    static PlatformType platformType();
    static OperatingSystemType operatingSystemType();
};

}  // namespace quelmark
