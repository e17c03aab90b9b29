#pragma once
// Small helpers of the backend tests: whole files as text, frames run in real time until
// work on a worker thread has answered, and a cloud function called with its frames counted.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "backend/network_api.hpp"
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

// Calls the function and runs frames of 1/60 s until its reply (at most maxFrames); fails the
// test when the backend calls its error callback.
struct FunctionReply {
    int frames = -1;  // frames run before the reply; -1: none came
    quelmark::backend::ExecuteFunctionResult result;
    std::string text() const { return result.FunctionResult.value_or("<none>"); }
};
inline FunctionReply ExecuteCountingFrames(quelmark::backend::NetworkAPI& api, const std::string& name,
                                           int maxFrames = 100) {
    FunctionReply reply;
    bool got = false;
    quelmark::backend::ExecuteFunctionRequest request;
    request.FunctionName = name;
    api.ExecuteFunction(
        request, [&](const quelmark::backend::ExecuteFunctionResult& r) { reply.result = r, got = true; },
        [](const quelmark::backend::PlayFabError&) { ADD_FAILURE() << "the backend reported an error"; });
    int frames = 0;
    while (!got && frames < maxFrames) {
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
        ++frames;
    }
    if (got) reply.frames = frames;
    return reply;
}

}  // namespace backend_testing
