/*
 * Runs the StartUp component against fake online services and a fake app platform, and checks that
 * it reaches the ManagerStartUp scene whether those services succeed, fail or answer late. Install
 * puts the fakes in place and has to come before Boot, which creates the component and runs a few
 * frames. The fakes write what they see through pointers into the fixture, and the tests read it
 * back together with the engine log.
 */
#include "core/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/scene.hpp"
#include "platform/services.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark {
namespace {

using platform::DependencyStatus;

enum class CoreMode { Succeed, ReportError, Throw, Later };
enum class CheckMode { Available, Missing, Throw, ThrowOnDefaultInstance };

// The pointers lead into the fixture, so the fake must be gone before the fixture is. Install
// fills them in.
struct FakeCore : platform::IOnlineServicesCore {
    CoreMode mode;
    std::string* environment;
    std::function<void(std::string)>* pending;
    void InitializeAsync(const platform::ServicesOptions& o, std::function<void(std::string)> done) override {
        *environment = o.environmentName;
        switch (mode) {
            case CoreMode::Succeed: done({}); break;
            case CoreMode::ReportError: done("services core failed"); break;
            case CoreMode::Throw: throw std::runtime_error("services core threw");
            // The callback is parked in the fixture, so a test decides when the services core
            // answers.
            case CoreMode::Later: *pending = std::move(done); break;
        }
    }
};

struct FakeSdk : platform::IAppPlatform {
    CheckMode mode;
    int* defaultReads;
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        switch (mode) {
            case CheckMode::Available:
            // Both modes pass the dependency check; the second one fails later, in
            // ReadDefaultInstance.
            case CheckMode::ThrowOnDefaultInstance: done(DependencyStatus::Available); break;
            case CheckMode::Missing: done(DependencyStatus::UnavailableMissing); break;
            case CheckMode::Throw: throw std::runtime_error("dependency check threw");
        }
    }
    void ReadDefaultInstance() override {
        // Counted before the throw, so a read that fails still counts as one.
        ++*defaultReads;
        if (mode == CheckMode::ThrowOnDefaultInstance) throw std::runtime_error("default instance threw");
    }
};

class StartUpTest : public testing_support::EngineTest {
protected:
    std::string environment;
    std::function<void(std::string)> pending;
    int defaultReads = 0;
    int managersBuilt = 0;

    void SetUp() override {
        EngineTest::SetUp();
        engine::SceneManager::RegisterSceneBuilder("ManagerStartUp", [this](engine::Scene&) {
            ++managersBuilt;
            return true;
        });
    }
    void TearDown() override {
        // Drops the fakes while the fixture members they point to still exist.
        platform::RestoreDefaultServices();
        EngineTest::TearDown();
    }
    void Install(CoreMode core, CheckMode check) {
        auto c = std::make_unique<FakeCore>();
        c->mode = core;
        c->environment = &environment;
        c->pending = &pending;
        platform::SetOnlineServicesCore(std::move(c));
        auto s = std::make_unique<FakeSdk>();
        s->mode = check;
        s->defaultReads = &defaultReads;
        platform::SetAppPlatform(std::move(s));
    }
    void Boot() {
        engine::GameObject::Create("StartUp")->AddComponent<StartUp>();
        Frames(4);
    }
    // The build count has to be exactly one, so a start-up that loads the scene twice fails as
    // well.
    bool ManagersLoaded() const {
        auto* s = engine::SceneManager::GetSceneByName("ManagerStartUp");
        return s && s->isLoaded() && managersBuilt == 1;
    }
    // The start-up lines, in the order they were logged.
    std::vector<std::string> BootLines() const {
        // rfind with position 0 tests for a prefix: it gives 0 for "Changed platform type to PC"
        // and npos for a line that merely contains the word further on.
        std::vector<std::string> out;
        for (auto& m : log.messages(engine::LogType::Log))
            if (m.rfind("Current Platform: ", 0) == 0 || m.rfind("Changed ", 0) == 0) out.push_back(m);
        return out;
    }
};

const std::vector<std::string> kLinuxLines = {
    "Current Platform: LinuxPlayer",
    "Changed operating system type to Linux",
    "Changed platform type to PC",
};

TEST_F(StartUpTest, BootsIntoTheManagersScene) {
    // No Install here, so this boot runs with the default services.
    Boot();
    EXPECT_TRUE(ManagersLoaded());
    EXPECT_EQ(BootLines(), kLinuxLines);
    EXPECT_EQ(log.Count(engine::LogType::Error) + log.Count(engine::LogType::Exception), 0);
    EXPECT_EQ(engine::Screen::width(), 1280);
    EXPECT_EQ(engine::Screen::height(), 720);
    EXPECT_TRUE(engine::Screen::fullScreen());
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

TEST_F(StartUpTest, FailingServicesAreLoggedAndStartUpGoesOn) {
    // One way for a service to fail: the text that must appear somewhere in a log entry of the
    // given type, and how often the default instance is read.
    struct Case {
        const char* name;
        CoreMode core;
        CheckMode check;
        std::string logged;
        engine::LogType type;
        int defaultReads;
    };
    // The default instance is read only once the dependencies are available, hence 0 in the two
    // rows where the check fails. A failing core does not prevent the read. In the row where both
    // services throw, the second message proves that the check still ran after the first failure.
    Case cases[] = {
        {"core reports an error", CoreMode::ReportError, CheckMode::Available, "services core failed",
         engine::LogType::Exception, 1},
        {"core throws", CoreMode::Throw, CheckMode::Available, "services core threw", engine::LogType::Exception, 1},
        {"dependencies missing", CoreMode::Succeed, CheckMode::Missing,
         "Could not resolve all app platform dependencies: UnavailableMissing", engine::LogType::Error, 0},
        {"dependency check throws", CoreMode::Throw, CheckMode::Throw, "dependency check threw",
         engine::LogType::Exception, 0},
        {"default instance throws", CoreMode::Succeed, CheckMode::ThrowOnDefaultInstance, "default instance threw",
         engine::LogType::Exception, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh engine. The framework has already called SetUp once and calls
        // TearDown once more at the end, so the pairs stay balanced when the loop tears down
        // first.
        TearDown();
        SetUp();
        log.Clear();
        // These counters are fixture members that SetUp leaves alone, so the previous case would
        // leak into this one.
        defaultReads = 0;
        managersBuilt = 0;
        Install(c.core, c.check);
        Boot();
        EXPECT_TRUE(ManagersLoaded());
        EXPECT_EQ(environment, "production");
        EXPECT_EQ(BootLines(), kLinuxLines);
        EXPECT_EQ(defaultReads, c.defaultReads);
        auto msgs = log.messages(c.type);
        EXPECT_TRUE(std::any_of(msgs.begin(), msgs.end(),
                                [&](const std::string& m) { return m.find(c.logged) != std::string::npos; }));
    }
}

TEST_F(StartUpTest, WaitsForTheServicesCore) {
    Install(CoreMode::Later, CheckMode::Available);
    Boot();
    EXPECT_FALSE(ManagersLoaded());
    // Not even the platform lines are logged before the core has answered, so platform detection
    // comes after the services.
    EXPECT_TRUE(BootLines().empty());
    // Calling an unset std::function would throw, so the test stops here if the core was never
    // asked.
    ASSERT_TRUE(pending);
    pending({});
    Frames(4);
    EXPECT_TRUE(ManagersLoaded());
    EXPECT_EQ(BootLines(), kLinuxLines);
}

}  // namespace
}  // namespace quelmark
