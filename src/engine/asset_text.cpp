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

}  // namespace engine::asset_text
