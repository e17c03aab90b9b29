#pragma once
// Reading one of the player's saved settings: a one-field JSON record in the save store under
// its upper-case key.

#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

#include "core/save_load_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"

namespace quelmark::player {

// One saved setting: its one-field record's value, or nothing when the key is missing, empty,
// "{}", or holds another record, or while there is no save store. A text that is not a JSON
// object, or a value of the wrong type, logs one error naming the key.
template <class Record, class V>
std::optional<V> ReadSavedSetting(const char* key, const char* field, V Record::* member) {
    if (!SaveLoadManager::hasInstance()) return std::nullopt;
    std::optional<std::string> text = SaveLoadManager::LoadStatic(key);
    if (!SaveLoadManager::IsPresent(text)) return std::nullopt;
    if (!engine::JsonUtility::IsObjectText(*text)) {
        engine::Debug::LogError(std::string("Saved setting '") + key + "' could not be read; using its default");
        return std::nullopt;
    }
    if (!engine::JsonUtility::HasMember(*text, field)) return std::nullopt;
    Record record{};
    engine::JsonReadOptions options;
    options.ignoreUnknownFields = true;
    // A value of the wrong type is logged by the reader, naming the key.
    if (!engine::JsonUtility::FromJsonOverwrite(*text, record, std::string("saved setting '") + key + "'", options))
        return std::nullopt;
    V value = record.*member;
    if constexpr (std::is_floating_point_v<V>) {
        if (!std::isfinite(value)) {
            engine::Debug::LogError(std::string("Saved setting '") + key + "' is not a finite number; using its default");
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace quelmark::player
