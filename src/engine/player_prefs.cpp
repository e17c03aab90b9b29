/*
 * Keeps text preferences in a map in memory and moves them to and from a JSON file. The public
 * calls reach the map through Current, which loads the file on first use and again when the
 * persistent data folder changes; values not saved by then are dropped. Load and Save also meet
 * directly: after moving a damaged file aside, Load calls Save to write back the readable values.
 */
#include "engine/player_prefs.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/application.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

// Larger preference files are refused rather than read into memory.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

struct Store {
    std::string folder;  // the persistent data folder the values belong to
    bool loaded = false;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
};

std::string FilePath(const std::string& folder) {
    return (std::filesystem::path(folder) / PlayerPrefs::kFileName).string();
}

void Load(Store& s) {
    s.values.clear();
    const std::string path = FilePath(s.folder);
    std::error_code ec;
    // A missing file is the normal first run: the store stays empty and nothing is logged.
    if (!std::filesystem::exists(path, ec)) return;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string why;
    nlohmann::json j;
    if (ec || size > kMaxFileBytes) {
        why = "too large or unreadable";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, malformed text comes back as a discarded value, which the
        // next line tests. An empty file ends up there too.
        j = nlohmann::json::parse(text.str(), nullptr, false);
        if (!in || j.is_discarded() || !j.is_object()) why = "not a JSON object";
    }
    if (why.empty()) {
        // Every value is text; one of another type is dropped, and the file kept aside first.
        size_t wrongTypes = 0;
        for (auto& [k, v] : j.items()) {
            if (v.is_string()) s.values.emplace(k, v.get<std::string>());
            else ++wrongTypes;
        }
        // A clean file ends here; everything below deals with a damaged one.
        if (wrongTypes == 0) return;
        why = fmt::format("{} values are not text and are dropped", wrongTypes);
    } else {
        s.values.clear();
    }
    // A damaged file is kept aside once; what could be read from it is written back at once.
    std::string error;
    const std::string aside = files::MoveAside(path, error);
    Debug::LogErrorf("Preferences file {} is damaged ({}); {}", path, why,
                     aside.empty() ? error : "it was moved aside to " + aside);
    // Skipped when the move failed, so the damaged file is not overwritten by this partial copy,
    // and when no value could be read.
    if (!aside.empty() && !s.values.empty()) PlayerPrefs::Save();
}

Store& Current() {
    static Store s;
    const std::string folder = Application::persistentDataPath();
    if (!s.loaded || s.folder != folder) {
        s.folder = folder;
        // Folder and flag must be set before Load runs: Load may call Save, which enters Current
        // again and would otherwise start another load without end.
        s.loaded = true;
        Load(s);
    }
    return s;
}

}  // namespace

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = Current();
    return s.values.find(key) != s.values.end();
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view fallback) {
    Store& s = Current();
    auto it = s.values.find(key);
    return it == s.values.end() ? std::string(fallback) : it->second;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store& s = Current();
    auto it = s.values.find(key);
    // The key is copied into a new string just when it is not in the map yet.
    if (it == s.values.end()) s.values.emplace(std::string(key), std::string(value));
    else it->second = std::string(value);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = Current();
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
}

void PlayerPrefs::DeleteAll() { Current().values.clear(); }

bool PlayerPrefs::Save() {
    Store& s = Current();
    nlohmann::json j = nlohmann::json::object();
    // The whole map is written each time, so a deleted key disappears from the file at the next
    // save.
    for (auto& [k, v] : s.values) j[k] = v;
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    std::string error;
    // Invalid UTF-8 in a value is replaced rather than failing the whole save.
    const std::string text = j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    if (!files::ReplaceAtomically(FilePath(s.folder), text, error)) {
        Debug::LogErrorf("Saving preferences failed: {}", error);
        return false;
    }
    return true;
}

}  // namespace engine
