#pragma once
// Small helpers of the backend tests: whole files as text, and frames run in real time until
// work on a worker thread has answered.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/runtime.hpp"

namespace backend_testing {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Runs frames of 1/60 s until the flag is set, for at most ten seconds of real time.
inline void RunFramesUntil(const bool& flag) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag && std::chrono::steady_clock::now() < end) {
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace backend_testing
