#pragma once
// Set-up shared by the fuzz entry points: quiet logs, a fresh runtime and a private folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

namespace fuzz_support {

// The folder is removed when the process ends normally.
inline const std::filesystem::path& Prepare() {
    static const std::filesystem::path dir = [] {
        engine::Debug::SetWriteToStderr(false);
        auto d = std::filesystem::temp_directory_path() / ("quelmark-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        engine::Runtime::Reset();
        engine::Application::SetPersistentDataPath(d.string());
        engine::Application::SetPlaying(true);
        static const std::filesystem::path keep = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return d;
    }();
    return dir;
}

}  // namespace fuzz_support
