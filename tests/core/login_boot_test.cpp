// The boot component of the managers scene asks for the login package once the device
// settings are applied.

#include "core/login_boot.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/dynamic_settings.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

// Records the requests for a package. The listener is global and captures this fixture, so
// TearDown has to remove it before the fixture is destroyed.
class LoginBootTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartLoadingScenesEvent::AddGlobalListener(onRequest);
    }
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onRequest);
        EngineTest::TearDown();
    }
    std::vector<std::string> requests;
    // A null package is recorded as text and not followed, so a wrong request shows up as a failed
    // comparison and not as a crash.
    engine::Delegate<PackagedLevel*> onRequest{
        [this](PackagedLevel* const& p) { requests.push_back(p ? p->name : std::string("null")); }};
};

TEST_F(LoginBootTest, TheBootAsksForTheLoginPackageOnceTheDeviceSettingsAreApplied) {
    auto* boot = engine::GameObject::Create("LoginBoot")->AddComponent<LoginBoot>();
    boot->loginPackage.address = "levels/Login";
    Frames(1);
    // A frame has passed and nothing was asked for, so the boot waits for the event and does not
    // act on start.
    EXPECT_TRUE(requests.empty());
    DeviceSettingsAppliedEvent().Invoke();
    DeviceSettingsAppliedEvent().Invoke();  // asked once
    EXPECT_EQ(requests, (std::vector<std::string>{"Login"}));
}

TEST_F(LoginBootTest, AMissingLoginPackageIsOneErrorAndNoRequest) {
    auto* boot = engine::GameObject::Create("LoginBoot")->AddComponent<LoginBoot>();
    boot->loginPackage.address = "levels/NoSuchPackage";
    DeviceSettingsAppliedEvent().Invoke();
    EXPECT_TRUE(requests.empty());
    // The event is raised with no frame after the component was added, and the error is there
    // straight after it.
    EXPECT_EQ(log.CountMessage("(LoginBoot) No login package to load"), 1);
}

}  // namespace
