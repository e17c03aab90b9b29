/*
 * Gives each test a clean engine and its own empty data folder, and removes both afterwards.
 */
#include "support/engine_fixture.hpp"

#include <atomic>
#include <unistd.h>

#include "engine/application.hpp"
#include "engine/random.hpp"

namespace testing_support {

void EngineTest::SetUp() {
    // The process id separates test processes running side by side, the counter separates tests
    // within one process.
    static std::atomic<int> counter{0};
    dataDir_ = std::filesystem::temp_directory_path() /
               ("quelmark-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A folder left by an earlier process with the same id would otherwise leak its files into
    // this test.
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    engine::Runtime::Reset();
    // Every run of a test draws the same numbers.
    engine::Random::InitState(engine::Random::kDefaultSeed);
    engine::Application::SetPersistentDataPath(dataDir_.string());
    engine::Application::SetPlaying(true);
    engine::Application::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
    engine::SystemInfo::ClearFakes();
}

void EngineTest::TearDown() {
    engine::Runtime::Reset();
    // With an error code, a failed delete does not throw out of the tear-down.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

}  // namespace testing_support
