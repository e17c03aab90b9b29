#include "core/startup.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "core/platform_handler.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "platform/services.hpp"

namespace quelmark {

namespace {
// Completion of a start-up service call; shared with its callback, which may outlive the routine
// and may run on another thread.
struct Completion {
    std::atomic<bool> done{false};
};
}  // namespace

void StartUp::Start() { StartRoutine(StartUpRoutine()); }

engine::Routine StartUp::StartUpRoutine() {
    using engine::Debug::LogCurrentException;

    // Online-services core: a failure is logged and start-up goes on.
    {
        auto core = std::make_shared<Completion>();
        try {
            platform::ServicesOptions options;
            options.environmentName = "production";
            platform::OnlineServicesCore().InitializeAsync(options, [core](std::string error) {
                if (!error.empty()) engine::Debug::Write(engine::LogType::Exception, error);
                core->done = true;
            });
        } catch (...) {
            LogCurrentException();
            core->done = true;
        }
        while (!core->done) co_await engine::NextFrame{};
    }

    // App-platform dependency check. A check that throws is guarded like the core, so the
    // managers scene is loaded in every case.
    {
        auto check = std::make_shared<Completion>();
        try {
            platform::AppPlatform().CheckAndFixDependenciesAsync([check](platform::DependencyStatus status) {
                try {
                    if (status == platform::DependencyStatus::Available)
                        platform::AppPlatform().ReadDefaultInstance();
                    else
                        engine::Debug::LogErrorf("Could not resolve all app platform dependencies: {}",
                                                 platform::DependencyStatusName(status));
                } catch (...) {
                    LogCurrentException();
                }
                check->done = true;
            });
        } catch (...) {
            LogCurrentException();
            check->done = true;
        }
        while (!check->done) co_await engine::NextFrame{};
    }

    engine::Screen::SetResolution(1280, 720, true);
    engine::Application::SetTargetFrameRate(60);
    engine::Debug::Log("Current Platform: " + engine::RuntimePlatformName(engine::Application::platform()));
    PlatformHandler::RefreshCurrentPlatform();
    engine::SceneManager::LoadSceneAsync(kManagersScene, engine::LoadSceneMode::Single);
}

}  // namespace quelmark

#include "engine/reflect.hpp"

QM_REFLECT(QmStartUp) { engine::reflect::Type<quelmark::StartUp>("StartUp").Base<engine::Component>(); }
