#pragma once
// The key-value preference store: text values under text keys, kept in one file in the
// persistent data folder ("playerprefs.json", a JSON object). Changes live in memory until
// Save, which replaces the file atomically. The file is read when the store is first used for
// a persistent data folder; a file that cannot be read or parsed is logged once and the store
// starts empty. Main thread only.

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "playerprefs.json";

    static bool HasKey(std::string_view key);
    // The value under key, or `fallback` when there is none.
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the store to its file; false (logged) when the write failed.
    static bool Save();
};

}  // namespace engine
