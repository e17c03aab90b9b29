/*
 * Turns asset text into JSON, with parser exceptions becoming a logged error and false, and
 * derives names from paths.
 */
#include "engine/asset_text.hpp"

#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace engine::asset_text {

bool Parse(const std::string& text, const std::string& source, nlohmann::json& out) {
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        Debug::LogErrorf("{}: malformed JSON: {}", source, e.what());
        return false;
    }
}

// Both slash kinds count: "ui\menu/intro.clip.json" gives "intro". A name starting with a dot
// gives an empty string.
std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

}  // namespace engine::asset_text
