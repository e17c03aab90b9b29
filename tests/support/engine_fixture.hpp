#pragma once
// Fresh runtime per test, stepped in virtual time, with a private persistent data folder
// and the log captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime.hpp"
#include "support/log_capture.hpp"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n frames of 1/60 s.
    void Frames(int n, double dt = 1.0 / 60.0) { engine::Runtime::Get().RunFrames(n, dt); }
    engine::Runtime& runtime() { return engine::Runtime::Get(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    LogCapture log;

private:
    std::filesystem::path dataDir_;
};

}  // namespace testing_support
