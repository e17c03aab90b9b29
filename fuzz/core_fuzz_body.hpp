#pragma once
// Feeds one input to the framework's readers: JsonManager (a record with every kind of field,
// read by the scanner and by the counting reader, which must agree, then written and read
// again) and the save store (the input is the save file, read for its keys as text and as
// typed records). Bad input must only be logged and skipped.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.hpp"
#include "core/json_manager.hpp"
#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/reflect.hpp"

namespace core_fuzz {

enum class Mode : int32_t { None = 0, Fast = 2 };

struct Leaf {
    int32_t a = 0;
    std::string b;
    double c = 0;
    bool d = false;
};

struct Tree {
    std::string name;
    Mode mode = Mode::None;
    uint64_t big = 0;
    float ratio = 0;
    std::vector<Leaf> leaves;
    std::vector<int32_t> numbers;
    std::map<std::string, int32_t> counts;
    std::map<int32_t, bool> flags;
    std::optional<std::string> note;
    quelmark::DateTime when{};
    std::vector<Tree> children;
};

inline void Register() {
    static const bool done = [] {
        engine::reflect::Type<Leaf>("CoreFuzzLeaf")
            .Field("a", &Leaf::a)
            .Field("b", &Leaf::b)
            .Field("c", &Leaf::c)
            .Field("d", &Leaf::d);
        engine::reflect::Type<Tree>("CoreFuzzTree")
            .Field("name", &Tree::name)
            .Field("mode", &Tree::mode)
            .Field("big", &Tree::big)
            .Field("ratio", &Tree::ratio)
            .Field("leaves", &Tree::leaves)
            .Field("numbers", &Tree::numbers)
            .Field("counts", &Tree::counts)
            .Field("flags", &Tree::flags)
            .Field("note", &Tree::note)
            .Field("when", &Tree::when)
            .Field("children", &Tree::children);
        quelmark::JsonManager::RegisterEnumNames<Mode>({{"None", Mode::None}, {"Fast", Mode::Fast}});
        quelmark::RegisterSaveAndSettingsTypes();
        return true;
    }();
    (void)done;
}

inline void FeedJsonManager(const uint8_t* data, size_t size) {
    Register();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tree t = quelmark::JsonManager::Deserialize<Tree>(text);
    const std::string again = quelmark::JsonManager::Serialize(t);
    // The one-pass scanner reads what the counting reader reads.
    quelmark::json_manager_detail::useScanner = false;
    const std::string counted = quelmark::JsonManager::Serialize(quelmark::JsonManager::Deserialize<Tree>(text));
    quelmark::json_manager_detail::useScanner = true;
    if (counted != again) __builtin_trap();
    (void)quelmark::JsonManager::Deserialize<Tree>(again);
}

// Needs a running SaveLoadManager; the input is written to `path`.
inline void FeedSaveFile(const uint8_t* data, size_t size, const std::string& path) {
    Register();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary) << text;
    using quelmark::SaveLoadManager;
    // The first line's key, so that the search reaches the values it finds.
    const std::string firstKey = text.substr(0, std::min(text.find_first_of("~\n"), text.size()));
    for (const std::string& key : {firstKey, std::string("SaveVersion"), std::string("Good")}) {
        (void)SaveLoadManager::LoadStatic(key, path);
        (void)SaveLoadManager::LoadStatic<quelmark::IntSaveData>(key, path);
        (void)SaveLoadManager::LoadStatic<quelmark::StringSaveData>(key, path);
    }
}

}  // namespace core_fuzz
