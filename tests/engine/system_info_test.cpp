/*
 * Checks that the device and system texts describe the running Linux machine until SetFakeDevice
 * replaces them, and that ClearFakes restores the real system text.
 */
#include <gtest/gtest.h>

#include "engine/application.hpp"

namespace {

TEST(SystemInfo, DeviceTextsComeFromTheSystemUnlessFaked) {
    // Drops any fake set earlier, so os holds the real text.
    engine::SystemInfo::ClearFakes();
    const std::string os = engine::SystemInfo::operatingSystem();
    EXPECT_EQ(os.rfind("Linux ", 0), 0u) << os;
    EXPECT_EQ(os.substr(os.size() - 5), "64bit") << os;
    EXPECT_FALSE(engine::SystemInfo::deviceModel().empty());

    engine::SystemInfo::SetFakeDevice("Model X", "OS Y");
    EXPECT_EQ(engine::SystemInfo::deviceModel(), "Model X");
    EXPECT_EQ(engine::SystemInfo::operatingSystem(), "OS Y");
    engine::SystemInfo::ClearFakes();
    EXPECT_EQ(engine::SystemInfo::operatingSystem(), os);
}

}  // namespace
