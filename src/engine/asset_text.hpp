#pragma once
// Helpers of asset types read from JSON text (clips, override controllers, timelines).

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets.hpp"

namespace engine::asset_text {

// A file's name without its folders and everything from its first dot: an asset's default name.
std::string FileStem(const std::string& path);

// Parses the text; false after logging "<source>: malformed JSON: ...".
bool Parse(const std::string& text, const std::string& source, nlohmann::json& out);

// Registers (once) the loader of T for the type label: T::FromText(text, path), whose
// nullptr fails the load with "<path>: not <what>".
template <class T>
void RegisterLoaderOnce(const char* typeName, const char* what) {
    static const bool once = [&] {
        std::string w = what;
        Assets::RegisterLoader<T>(typeName, [w](const std::string& path, const std::string& text,
                                                std::string& error) -> std::shared_ptr<void> {
            auto v = T::FromText(text, path);
            if (!v) error = path + ": not " + w;
            return v;
        });
        return true;
    }();
    (void)once;
}

}  // namespace engine::asset_text
