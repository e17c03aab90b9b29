/*
 * Checks how a runtime platform maps to an operating system and a device class, and how a refresh
 * makes the result known. The first test calls the two resolve functions directly with a table of
 * platforms. The second sets the platform by hand, refreshes, and then compares the log, the
 * global event and the stored values.
 */
#include "core/platform_handler.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/log_capture.hpp"

namespace quelmark {
namespace {

using engine::RuntimePlatform;

TEST(PlatformHandler, Classification) {
    struct Case {
        RuntimePlatform platform;
        OperatingSystemType os;
        PlatformType type;
    };
    // The two answers are independent: WebGL and PS4 both have an Unknown system, yet one is a PC
    // and the other a Console. The value 99 is no named platform and falls back to Unknown and PC.
    Case cases[] = {
        {RuntimePlatform::OSXEditor, OperatingSystemType::Mac, PlatformType::PC},
        {RuntimePlatform::OSXPlayer, OperatingSystemType::Mac, PlatformType::PC},
        {RuntimePlatform::WindowsPlayer, OperatingSystemType::Windows, PlatformType::PC},
        {RuntimePlatform::WindowsEditor, OperatingSystemType::Windows, PlatformType::PC},
        {RuntimePlatform::IPhonePlayer, OperatingSystemType::iOS, PlatformType::Mobile},
        {RuntimePlatform::Android, OperatingSystemType::Android, PlatformType::Mobile},
        {RuntimePlatform::LinuxPlayer, OperatingSystemType::Linux, PlatformType::PC},
        {RuntimePlatform::LinuxEditor, OperatingSystemType::Linux, PlatformType::PC},
        {RuntimePlatform::WebGLPlayer, OperatingSystemType::Unknown, PlatformType::PC},
        {RuntimePlatform::PS4, OperatingSystemType::Unknown, PlatformType::Console},
        {RuntimePlatform::XboxOne, OperatingSystemType::Unknown, PlatformType::Console},
        {RuntimePlatform::Switch, OperatingSystemType::Switch, PlatformType::Console},
        {static_cast<RuntimePlatform>(99), OperatingSystemType::Unknown, PlatformType::PC},
    };
    for (auto& c : cases) {
        // The number is printed on failure, since the loop would otherwise not say which row was
        // wrong.
        EXPECT_EQ(PlatformHandler::ResolveOperatingSystemType(c.platform), c.os) << int(c.platform);
        EXPECT_EQ(PlatformHandler::ResolvePlatformType(c.platform), c.type) << int(c.platform);
    }
}

TEST(PlatformHandler, RefreshLogsAndRaisesEveryTime) {
    testing_support::LogCapture log;
    std::vector<PlatformType> raised;
    // Kept in a variable because the same delegate is needed for removal. It captures raised by
    // reference, so it has to be removed before this function returns.
    auto l = engine::Delegate<PlatformType>([&](PlatformType t) { raised.push_back(t); });
    PlatformTypeChangedEvent::AddGlobalListener(l);
    engine::Application::SetPlatformForTests(RuntimePlatform::Android);
    PlatformHandler::RefreshCurrentPlatform();
    // Nothing has changed since the first call, yet it logs and raises again; there is no check
    // for an equal value.
    PlatformHandler::RefreshCurrentPlatform();
    engine::Application::SetPlatformForTests(RuntimePlatform::LinuxPlayer);
    // Initialize does the same work as a refresh, so it adds the last two log lines and the third
    // event.
    PlatformHandler::Initialize();
    PlatformTypeChangedEvent::RemoveGlobalListener(l);

    // Three calls give two lines each, the operating system before the platform type.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Changed operating system type to Android",
                                  "Changed platform type to Mobile",
                                  "Changed operating system type to Android",
                                  "Changed platform type to Mobile",
                                  "Changed operating system type to Linux",
                                  "Changed platform type to PC",
                              }));
    EXPECT_EQ(raised, (std::vector<PlatformType>{PlatformType::Mobile, PlatformType::Mobile, PlatformType::PC}));
    // The stored values are those of the last call, so the Android results have been replaced.
    EXPECT_EQ(PlatformHandler::platformType(), PlatformType::PC);
    EXPECT_EQ(PlatformHandler::operatingSystemType(), OperatingSystemType::Linux);
}

}  // namespace
}  // namespace quelmark
