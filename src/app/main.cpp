// The client executable: boots the engine headless and runs frames until quit.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

int main(int argc, char** argv) {
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::strtol(argv[++i], nullptr, 10);
    }
    auto& rt = engine::Runtime::Get();
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (long f = 0; frames < 0 || f < frames; ++f) {
        auto now = clock::now();
        rt.Step(std::chrono::duration<double>(now - last).count());
        last = now;
        if (engine::Application::quitRequested()) break;
        int fps = engine::Application::targetFrameRate();
        auto frameTime = std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60));
        std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frameTime));
    }
    rt.SendApplicationQuit();
    return 0;
}
