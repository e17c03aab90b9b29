// Writes the spawn-point members of every authored map's per-mode "gamemode.json" from the
// map's scene, keeping the files' other members.
//
//   gamemode_data_gen [--assets DIR] [--check] [MAP ...]
//
// --check writes nothing and fails when a file differs from what its scene gives.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_types.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/runtime.hpp"
#include "match/gamemode_data_generator.hpp"

int main(int argc, char** argv) {
    std::string assets;
    bool check = false;
    std::vector<std::string> maps;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--check") {
            check = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: gamemode_data_gen [--assets DIR] [--check] [MAP ...]\n");
            return 2;
        } else {
            maps.push_back(a);
        }
    }
    if (assets.empty() && !std::getenv("QM_ASSETS_DIR")) assets = QM_DEFAULT_ASSETS_DIR;
    if (!assets.empty()) engine::Assets::SetRoot(assets);
    if (maps.empty())
        for (const auto& m : quelmark::match::AuthoredMapModes()) maps.emplace_back(m.map);

    engine::Application::SetPlaying(true);
    engine::Runtime::Get();
    quelmark::RegisterProgramTypes();
    int failures = 0;
    for (const std::string& map : maps) {
        auto result = quelmark::match::RegenerateMapGamemodeFiles(map, engine::Assets::root(), !check);
        for (const auto& e : result.errors) std::fprintf(stderr, "error: %s\n", e.c_str()), ++failures;
        for (const auto& c : result.changed) {
            std::printf("%s %s\n", check ? "differs:" : "written:", c.c_str());
            if (check) ++failures;
        }
    }
    engine::Runtime::Shutdown();
    return failures ? 1 : 0;
}
