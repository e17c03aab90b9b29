#pragma once
// The save store: every local setting and small record of the player, one line per key in
// "<persistent data folder>/svldata.saveloadmanager":
//
//     key~{"savedData":5}
//
// The value is the record's JSON as engine::JsonUtility writes it. A line is split at its
// first "~", so values may contain "~"; keys may not (nor line breaks). Lines keep the order
// in which their keys were first written. Every write rewrites the whole file atomically (a
// temporary file in the same folder, flushed and synced, renamed over the old one), so a
// crash during a save leaves the earlier file whole.
//
// On its first frame the manager opens (or creates) the file, makes the device settings
// listen for TriggerPreloadEvent, and checks the stored save version: a different or
// missing version resets the file (and deletes the HUD layout file). Either way
// TriggerPreloadEvent is raised exactly once, also when the file cannot be made or written
// (then the settings live in memory for the run and one error says that nothing is saved).
// A damaged file (lines without a key, or lines without the version) is kept as ".bad"
// (engine::files::MoveAside) before it is rewritten; lines without a key are not written back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_manager.hpp"
#include "core/save_data.hpp"
#include "core/services/leaderboard_cache_services.hpp"
#include "core/singleton.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"

namespace quelmark {

class CallForSaveAllEvent : public EventManager<CallForSaveAllEvent> {};
class CallForLoadAllEvent : public EventManager<CallForLoadAllEvent> {};
// Raised after the version check at start-up and after a save deletion.
class TriggerPreloadEvent : public EventManager<TriggerPreloadEvent> {};

class SaveLoadManager : public SingletonMonoBehaviour<SaveLoadManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Core.SaveLoadManager";
    static constexpr const char* kVersionKey = "SaveVersion";
    static constexpr const char* kHudProfileFile = "defaultProfileHUDData.hudProfile";
    const char* typeName() const override { return "SaveLoadManager"; }

    std::string fileName = "svldata";
    std::string fileExtension = ".saveloadmanager";
    std::string fileSavePath;
    std::string currentFileSavedPath;
    std::string gameVersion = "0.8.0a081022";
    CallForSaveAllEvent callForSaveAllEvent;
    CallForLoadAllEvent callForLoadAllEvent;
    TriggerPreloadEvent triggerPreloadEvent;

    // ---- static access through the instance

    // The stored text of the key, or nothing.
    static std::optional<std::string> LoadStatic(std::string_view key, std::string_view customSaveFile = {});
    // The stored record; nothing (after an error) when the key is missing, empty, "{}" or
    // not a readable record.
    template <class T>
    static std::optional<T> LoadStatic(std::string_view key, std::string_view customSaveFile = {}) {
        std::optional<std::string> text = LoadStatic(key, customSaveFile);
        if (!IsPresent(text)) {
            engine::Debug::LogError("We didn't find any data to load! " + std::string(key));
            return std::nullopt;
        }
        return engine::JsonUtility::FromJson<T>(*text, "save data '" + std::string(key) + "'");
    }
    // Stores the record's JSON under the key; nothing while there is no instance.
    template <class T>
    static void SaveStatic(std::string_view key, const T& record, std::string_view customSaveFile = {}) {
        if (SaveLoadManager* m = instance()) m->Save(key, record, customSaveFile);
    }
    // Loads the key's text into `data`; true when it is present, not empty and not "{}".
    static bool ValidateSaveData(std::string_view key, std::string& data);
    static bool ValidateSaveData(std::string_view key);
    // The stored text when present; otherwise a warning and "{}".
    static std::string ReturnSaveData(std::string_view key);
    static void DeleteSaveFileStatic();
    static void CallForSaveAll();
    static void CallForLoadAll();
    // A stored value counts as present when its text is present, not empty and not "{}".
    static bool IsPresent(const std::optional<std::string>& text) {
        return text && !text->empty() && *text != "{}";
    }

    // ---- instance

    template <class T>
    void Save(std::string_view key, const T& record, std::string_view customSaveFile = {}) {
        SaveData(key, engine::JsonUtility::ToJson(record), customSaveFile);
    }
    // Writes or replaces the key's line with the value text. A key that is empty or holds
    // "~" or a line break is refused with an error. False when nothing was written.
    bool SaveData(std::string_view keyName, std::string_view valueJson, std::string_view customSaveFile = {});
    // The key's text when found and not empty; otherwise a warning and nothing.
    std::optional<std::string> Load(std::string_view key, std::string_view customSaveFile = {});
    // The value of the first line of the key, or nothing.
    std::optional<std::string> LoadData(std::string_view key, std::string_view file,
                                        std::string_view customSaveFile = {});
    void LoadVersionNumber();
    void DeleteSaveFile();

    void Start() override;

    // ---- the local result cache of the last match (a component on this object)

    // The cache on this object; made through LocalLeaderboardCacheFactory when there is none.
    // Without either: one error, none.
    ILocalLeaderboardCache* LeaderboardCache();
    void SaveMatchCache(const std::shared_ptr<Match>& match, const std::shared_ptr<MatchPlayer>& localPlayer);
    void SaveCQBScores(int32_t resistanceScore, int32_t lastOrderScore);
    // None without a cache.
    match::LocalMatchResult* LoadMatchCache();

    // Called after the temporary file of a save is complete and before it replaces the save
    // file (lets tests stop the process at the worst moment).
    static void SetBeforeReplaceHookForTests(std::function<void()> hook);

    // Why the save file cannot be written this run (empty when it can): its folder cannot be
    // made or written, or its name is taken by a folder.
    const std::string& unwritableReason() const { return unwritable_; }

private:
    std::string ResolvePath(std::string_view file, std::string_view customSaveFile);
    void Reset();
    void RaisePreload();
    // Keeps a damaged save file aside as ".bad" (moved, or copied when it is rewritten next).
    static bool KeepAside(const std::string& path, bool copy);

    std::string unwritable_;
    int preloadRaises_ = 0;
};

// Registers the save store's and the device settings' types with the type registry, so
// that scene files can create them. Idempotent.
void RegisterSaveAndSettingsTypes();

}  // namespace quelmark
