/*
 * Keeps settings as text lines in one file, reading the file anew for each load and save, so no
 * copy of its values is held in memory. Start prepares the file, then LoadVersionNumber compares
 * the stored version and either raises the preload event or goes through Reset. Reset and
 * DeleteSaveFile call back into the version check, and the missing file is what ends that loop.
 * Two members steer the rest: currentFileSavedPath names the file that is reset or deleted, and
 * unwritable_, once set, stops writes to the default file. The static functions forward to the
 * instance and do nothing or return nothing without one.
 */
#include "core/save_load_manager.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/dynamic_settings.hpp"
#include "engine/application.hpp"
#include "engine/files.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace fs = std::filesystem;

namespace {

// Made on first use and shared by every write here. It holds an empty function until a test sets
// one.
std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

// A folder of that name, or a path that cannot be queried, counts as absent. The error code
// overload keeps the query from throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Every line of the file, without its terminator ("\n" or "\r\n"). Nothing when the file
// cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    // Inserting an empty file sets the fail state of buf, not of the input stream, so an empty
    // file yields an empty list rather than nothing.
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    const std::string text = buf.str();
    std::vector<std::string> lines;
    size_t start = 0;
    // The text "a\r\n\nb" gives "a", "" and "b". A final line break adds no empty line, because
    // start then equals the size and the loop ends.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The key of a line: the text before its first "~"; nothing for a line without one.
std::optional<std::string_view> KeyOf(std::string_view line) {
    size_t p = line.find('~');
    // A line starting with "~" would have an empty key, which SaveData refuses, so it counts as
    // keyless. For "a~b~c" the key is "a". The result is a view into the caller's line and must
    // not outlive it.
    if (p == std::string_view::npos || p == 0) return std::nullopt;
    return line.substr(0, p);
}

// Replaces the file with the given content atomically; the old file stays whole until the
// new one is complete.
bool ReplaceFile(const std::string& path, const std::string& content) {
    std::string error;
    if (engine::files::ReplaceAtomically(path, content, error, BeforeReplaceHook())) return true;
    engine::Debug::LogError("Save file: " + error);
    return false;
}

// Creates the file empty (discarding what it holds). False, with the reason, when it cannot.
bool CreateEmpty(const std::string& path, std::string& error) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent, so there is no folder to make.
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        // On success this clears ec, so an error left by the is_directory query for a missing
        // folder is not mistaken for a failure here.
        fs::create_directories(parent, ec);
        if (ec) {
            error = "the folder " + parent.string() + " cannot be made: " + ec.message();
            return false;
        }
    }
    return engine::files::ReplaceAtomically(path, std::string(), error, BeforeReplaceHook());
}

}  // namespace

// Passing an empty function restores the initial state. The hook also runs when an empty file is
// created, since CreateEmpty writes the same way.
void SaveLoadManager::SetBeforeReplaceHookForTests(std::function<void()> hook) {
    BeforeReplaceHook() = std::move(hook);
}

// A custom path is used exactly as given, without folder or extension, and leaves the members
// alone. Otherwise folder, name and extension are joined, and the result is also stored in
// currentFileSavedPath, on which Reset and DeleteSaveFile act.
std::string SaveLoadManager::ResolvePath(std::string_view file, std::string_view customSaveFile) {
    if (!customSaveFile.empty()) return std::string(customSaveFile);
    if (fileSavePath.empty()) fileSavePath = engine::Application::persistentDataPath();
    std::string path = fileSavePath + "/" + std::string(file) + fileExtension;
    currentFileSavedPath = path;
    return path;
}

// The count lets Start see whether the version check already raised the event somewhere down its
// call chain.
void SaveLoadManager::RaisePreload() {
    ++preloadRaises_;
    triggerPreloadEvent.Invoke();
}

void SaveLoadManager::Start() {
    fileSavePath = engine::Application::persistentDataPath();
    currentFileSavedPath = fileSavePath + "/" + fileName + fileExtension;
    // Taken before the version check and compared after it, so the event is neither missed nor
    // raised a second time.
    const int raisedBefore = preloadRaises_;
    std::error_code ec;
    // Something exists under the name but is not a regular file, such as a folder. This is tested
    // first because the next branch would otherwise try to create a file over it.
    if (fs::exists(currentFileSavedPath, ec) && !Exists(currentFileSavedPath)) {
        unwritable_ = "its name is taken by something that is not a file";
    } else if (!Exists(currentFileSavedPath)) {
        std::string error;
        if (!CreateEmpty(currentFileSavedPath, error)) unwritable_ = error;
    } else if (auto lines = ReadLines(currentFileSavedPath)) {
        // Lines without a key are never read: each is named once, the file is kept aside as it
        // was and written back without them.
        std::string kept;
        size_t skipped = 0;
        for (size_t i = 0; i < lines->size(); ++i) {
            if (KeyOf((*lines)[i])) {
                kept += (*lines)[i] + '\n';
                continue;
            }
            ++skipped;
            engine::Debug::LogErrorf("Save file {}: line {} has no key and is skipped", currentFileSavedPath, i + 1);
        }
        // The rewrite runs only if the copy succeeded. Without a copy the damaged file stays
        // untouched. It is copied rather than moved so that the original stays in place until its
        // replacement is complete.
        if (skipped > 0) KeepAside(currentFileSavedPath, /*copy=*/true) && ReplaceFile(currentFileSavedPath, kept);
    } else {
        engine::Debug::LogErrorf("Could not read the save file {}", currentFileSavedPath);
    }
    if (!unwritable_.empty())
        engine::Debug::LogErrorf("The save file {} cannot be written ({}): settings are kept in memory for this run "
                                 "and nothing will be saved",
                                 currentFileSavedPath, unwritable_);
    // Must come before LoadVersionNumber, which may raise the preload event that the settings
    // listen for.
    if (DynamicSettings* settings = DynamicSettings::instance()) settings->ManualInstance();
    LoadVersionNumber();
    // Start-up waits for this event: it is raised on every path, whatever the file's state.
    if (preloadRaises_ == raisedBefore) RaisePreload();
    engine::Debug::Log("DEBUG SAVE PATH: " + currentFileSavedPath);
    if (!gameObject().GetComponent<ILocalLeaderboardCache>())
        if (const auto* make = engine::FindService<LocalLeaderboardCacheFactory>()) (*make)(gameObject());
}

// Looks again after calling the factory, because the factory may not have added a cache. Later
// calls find the component at the first lookup.
ILocalLeaderboardCache* SaveLoadManager::LeaderboardCache() {
    if (auto* cache = gameObject().GetComponent<ILocalLeaderboardCache>()) return cache;
    if (const auto* make = engine::FindService<LocalLeaderboardCacheFactory>()) (*make)(gameObject());
    auto* cache = gameObject().GetComponent<ILocalLeaderboardCache>();
    if (!cache) engine::Debug::LogError("The save store has no LocalLeaderboardCache");
    return cache;
}

// Without a cache the match is not stored; LeaderboardCache has then logged the error.
void SaveLoadManager::SaveMatchCache(const std::shared_ptr<Match>& match, const std::shared_ptr<MatchPlayer>& localPlayer) {
    if (ILocalLeaderboardCache* cache = LeaderboardCache()) cache->SaveMatchCache(match, localPlayer);
}

void SaveLoadManager::SaveCQBScores(int32_t resistanceScore, int32_t lastOrderScore) {
    if (ILocalLeaderboardCache* cache = LeaderboardCache()) cache->SaveMatchScores(resistanceScore, lastOrderScore);
}

match::LocalMatchResult* SaveLoadManager::LoadMatchCache() {
    ILocalLeaderboardCache* cache = LeaderboardCache();
    return cache ? cache->LoadMatchCache() : nullptr;
}

// Rewrites the whole file with one line changed or added. With lines "a~1" and "b~2", saving 3
// under "a" gives "a~3", "b~2"; saving 4 under "c" then appends "c~4".
bool SaveLoadManager::SaveData(std::string_view keyName, std::string_view valueJson,
                               std::string_view customSaveFile) {
    // A key "a~b" with the value 5 would be stored as "a~b~5" and read back as key "a" with the
    // value "b~5".
    if (keyName.empty() || keyName.find_first_of("~\r\n") != std::string_view::npos) {
        engine::Debug::LogError("Save key refused: a key must not be empty nor hold '~' or a line break: " +
                                std::string(keyName));
        return false;
    }
    // A line break would cut the value in two, and its second half would be read as a line of its
    // own.
    if (valueJson.find_first_of("\r\n") != std::string_view::npos) {
        engine::Debug::LogError("Save value refused: it holds a line break. Key: " + std::string(keyName));
        return false;
    }
    const std::string path = ResolvePath(fileName, customSaveFile);
    // A store that could not be made at start-up stays in memory (said once then).
    if (customSaveFile.empty() && !unwritable_.empty()) return false;
    // The file can vanish after start-up, and a custom file may never have existed, so it is
    // created here with its folder.
    if (!Exists(path)) {
        std::string error;
        if (!CreateEmpty(path, error)) {
            engine::Debug::LogError("Save file: " + error);
            return false;
        }
        engine::Debug::LogWarning("SAVE FILE DOESN'T EXIST. NEW ONE HAS BEEN CREATED. PATH: " + path);
    }
    auto lines = ReadLines(path);
    if (!lines) {
        // Never replace a file that could not be read: that would lose its other keys.
        engine::Debug::LogErrorf("Could not read the save file {}; nothing was saved", path);
        return false;
    }
    std::string newLine = std::string(keyName) + "~" + std::string(valueJson);
    std::string content;
    bool written = false;
    for (const std::string& line : *lines) {
        auto key = KeyOf(line);
        // A line without a key is never read; it is not written back either.
        if (!key) continue;
        // If a key occurs more than once, every one of its lines gets the new value, so the first
        // match that LoadData returns is current.
        if (*key == keyName) {
            content += newLine;
            written = true;
        } else {
            content += line;
        }
        content += '\n';
    }
    if (!written) content += newLine + '\n';
    return ReplaceFile(path, content);
}

// A missing file, an unreadable file and an unknown key all give nothing, without a log entry;
// Load adds the warning.
std::optional<std::string> SaveLoadManager::LoadData(std::string_view key, std::string_view file,
                                                     std::string_view customSaveFile) {
    const std::string path = ResolvePath(file, customSaveFile);
    if (!Exists(path)) return std::nullopt;
    auto lines = ReadLines(path);
    if (!lines) return std::nullopt;
    for (const std::string& line : *lines) {
        auto k = KeyOf(line);
        // The extra 1 skips the "~": for "key~5" the key has 3 characters, so the value starts at
        // index 4.
        if (k && *k == key) return line.substr(k->size() + 1);
    }
    return std::nullopt;
}

// An empty value is treated like a missing key. The text "{}" does pass here; callers that must
// reject it use IsPresent.
std::optional<std::string> SaveLoadManager::Load(std::string_view key, std::string_view customSaveFile) {
    auto text = LoadData(key, fileName, customSaveFile);
    if (text && !text->empty()) return text;
    engine::Debug::LogWarning("The item you're trying to load data for does not exists. Key: " + std::string(key));
    return std::nullopt;
}

// A matching version raises the preload event here. In the other cases Reset rebuilds the file,
// and the event comes from DeleteSaveFile or, failing that, from Start.
void SaveLoadManager::LoadVersionNumber() {
    auto text = Load(kVersionKey);
    if (!IsPresent(text)) {
        // A file with lines but no version is damaged: it is kept aside before the reset.
        if (unwritable_.empty() && Exists(currentFileSavedPath)) {
            std::error_code ec;
            // A size of 0 is a newly created file, not damage, so nothing is kept. On error
            // file_size returns the largest possible value, which would pass the first test, hence
            // the check of ec.
            if (fs::file_size(currentFileSavedPath, ec) > 0 && !ec) KeepAside(currentFileSavedPath, /*copy=*/true);
        }
        Reset();
        engine::Debug::LogError("Save Version not verified, resetting settings and saving version");
        return;
    }
    auto stored = engine::JsonUtility::FromJson<StringSaveData>(*text, "save data 'SaveVersion'");
    // The texts must be equal. There is no ordering of versions, so a stored version newer than
    // gameVersion also leads to a reset.
    if (stored && stored->savedData == gameVersion) {
        RaisePreload();
        return;
    }
    // A version line that cannot be read is damage, not an older version: kept aside first.
    if (!stored || stored->savedData.empty()) KeepAside(currentFileSavedPath, /*copy=*/true);
    Reset();
    engine::Debug::Log("Deleted old save data");
}

// Leaves a file whose only line is the current version, so that the next start passes the check.
// Does nothing when the file cannot be written this run.
void SaveLoadManager::Reset() {
    if (!unwritable_.empty()) return;
    DeleteSaveFile();
    std::string error;
    // DeleteSaveFile may already have rebuilt the file through the version check. This empties it
    // again, or creates it if it is gone, before the version is written.
    if (!CreateEmpty(currentFileSavedPath, error)) {
        engine::Debug::LogError("Save file: " + error);
        return;
    }
    Save(kVersionKey, StringSaveData{gameVersion});
}

// MoveAside returns the new name, and an empty name means failure, with the reason in error.
bool SaveLoadManager::KeepAside(const std::string& path, bool copy) {
    std::string error;
    const std::string aside = engine::files::MoveAside(path, error, copy);
    if (aside.empty())
        engine::Debug::LogErrorf("The damaged save file {} is left as it is: {}", path, error);
    else
        engine::Debug::LogWarningf("The damaged save file {} is kept as {}", path, aside);
    return !aside.empty();
}

void SaveLoadManager::DeleteSaveFile() {
    // The path is still empty if deletion is requested before Start or any load or save has set
    // it.
    if (currentFileSavedPath.empty()) ResolvePath(fileName, {});
    std::error_code ec;
    // The HUD layout goes with the save file, also when the save file itself is missing.
    fs::remove(fs::path(engine::Application::persistentDataPath()) / kHudProfileFile, ec);
    // This return also ends the recursion: the version check below calls Reset, which comes back
    // here, finds no file and goes on to create one.
    if (!Exists(currentFileSavedPath)) return;
    fs::remove(currentFileSavedPath, ec);
    if (ec) {
        engine::Debug::LogErrorf("Could not delete the save file {}: {}", currentFileSavedPath, ec.message());
        return;
    }
    engine::Debug::Log("DELETING SAVE FILE: " + currentFileSavedPath);
    // Finds no version in the deleted file and so rebuilds it with the version line. The event is
    // raised after that, when listeners can read the new file.
    LoadVersionNumber();
    RaisePreload();
}

// ---- static access

std::optional<std::string> SaveLoadManager::LoadStatic(std::string_view key, std::string_view customSaveFile) {
    SaveLoadManager* m = instance();
    return m ? m->Load(key, customSaveFile) : std::nullopt;
}

// Overwrites data in every case: it becomes empty when the key is missing, but receives "{}" when
// that is stored, although the result is then false.
bool SaveLoadManager::ValidateSaveData(std::string_view key, std::string& data) {
    auto text = LoadStatic(key);
    data = text.value_or(std::string());
    return IsPresent(text);
}

bool SaveLoadManager::ValidateSaveData(std::string_view key) {
    std::string ignored;
    return ValidateSaveData(key, ignored);
}

// The fallback is an empty JSON object rather than an empty text, so a caller that parses the
// result still gets an object.
std::string SaveLoadManager::ReturnSaveData(std::string_view key) {
    std::string data;
    if (ValidateSaveData(key, data)) return data;
    const std::string k(key);
    engine::Debug::LogWarning("Direct load of " + k + " attempted. " + k + " DOES NOT EXIST - RETURNED EMPTY JSON OBJECT");
    return "{}";
}

void SaveLoadManager::DeleteSaveFileStatic() {
    if (SaveLoadManager* m = instance()) m->DeleteSaveFile();
}

// The event belongs to the instance, so nothing is raised when there is none.
void SaveLoadManager::CallForSaveAll() {
    if (SaveLoadManager* m = instance()) m->callForSaveAllEvent.Invoke();
}

void SaveLoadManager::CallForLoadAll() {
    if (SaveLoadManager* m = instance()) m->callForLoadAllEvent.Invoke();
}

}  // namespace quelmark

// ---- type registrations

using QmIntSaveData = quelmark::IntSaveData;
// The registered name is the one that appears in a stored line such as key~{"savedData":5}.
QM_REFLECT(QmIntSaveData) {
    engine::reflect::Type<quelmark::IntSaveData>("IntSaveData").Field("savedData", &quelmark::IntSaveData::savedData);
}
using QmFloatSaveData = quelmark::FloatSaveData;
QM_REFLECT(QmFloatSaveData) {
    engine::reflect::Type<quelmark::FloatSaveData>("FloatSaveData")
        .Field("savedData", &quelmark::FloatSaveData::savedData);
}
using QmInputSaveData = quelmark::InputSaveData;
QM_REFLECT(QmInputSaveData) {
    engine::reflect::Type<quelmark::InputSaveData>("InputSaveData").Field("inputValue", &quelmark::InputSaveData::inputValue);
}
using QmFOVSaveData = quelmark::FOVSaveData;
QM_REFLECT(QmFOVSaveData) {
    engine::reflect::Type<quelmark::FOVSaveData>("FOVSaveData").Field("savedData", &quelmark::FOVSaveData::savedData);
}
using QmInputSmoothnessSaveData = quelmark::InputSmoothnessSaveData;
QM_REFLECT(QmInputSmoothnessSaveData) {
    engine::reflect::Type<quelmark::InputSmoothnessSaveData>("InputSmoothnessSaveData")
        .Field("smoothnessValue", &quelmark::InputSmoothnessSaveData::smoothnessValue);
}
using QmPostProcessingSaveData = quelmark::PostProcessingSaveData;
QM_REFLECT(QmPostProcessingSaveData) {
    engine::reflect::Type<quelmark::PostProcessingSaveData>("PostProcessingSaveData")
        .Field("postProcessingState", &quelmark::PostProcessingSaveData::postProcessingState);
}

using QmSettingRecords = quelmark::InputTouchThreshold;
// The alias names only the first record; the block registers four types.
QM_REFLECT(QmSettingRecords) {
    namespace r = engine::reflect;
    using namespace quelmark;
    r::Type<InputTouchThreshold>("InputTouchThreshold").Field("thresholdValue", &InputTouchThreshold::thresholdValue);
    r::Type<AntiAliasingSaveData>("AntiAliasingSaveData")
        .Field("aAliasingIndex", &AntiAliasingSaveData::aAliasingIndex)
        .Field("aAliasingStatus", &AntiAliasingSaveData::aAliasingStatus);
    r::Type<DynamicAmbientOcclusionSaveData>("DynamicAmbientOcclusionSaveData")
        .Field("dynamicAmbientOcclusionState", &DynamicAmbientOcclusionSaveData::dynamicAmbientOcclusionState);
    r::Type<VSyncSaveData>("VSyncSaveData").Field("vSyncStatus", &VSyncSaveData::vSyncStatus);
}

using QmBoolSaveData = quelmark::BoolSaveData;
QM_REFLECT(QmBoolSaveData) {
    engine::reflect::Type<quelmark::BoolSaveData>("BoolSaveData").Field("savedData", &quelmark::BoolSaveData::savedData);
}
using QmStringSaveData = quelmark::StringSaveData;
QM_REFLECT(QmStringSaveData) {
    engine::reflect::Type<quelmark::StringSaveData>("StringSaveData")
        .Field("savedData", &quelmark::StringSaveData::savedData);
}
using QmSaveLoadManager = quelmark::SaveLoadManager;
// The two paths are marked as ignored because they are worked out at run time from the persistent
// data folder.
QM_REFLECT(QmSaveLoadManager) {
    using M = quelmark::SaveLoadManager;
    engine::reflect::Type<M>("SaveLoadManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("fileName", &M::fileName)
        .Field("fileExtension", &M::fileExtension)
        .Field("gameVersion", &M::gameVersion)
        .Ignore("fileSavePath", &M::fileSavePath)
        .Ignore("currentFileSavedPath", &M::currentFileSavedPath);
}

// Declared here so that the function below can call these two registrations by name.
QM_REFLECT_DECLARE(QmDynamicSettings);
QM_REFLECT_DECLARE(QmDynamicSettingsRecords);

// Each QM_REFLECT(X) block is callable as QmReflect_X, so a record added to this list needs its
// block and a call.
void quelmark::RegisterSaveAndSettingsTypes() {
    QmReflect_QmIntSaveData();
    QmReflect_QmFloatSaveData();
    QmReflect_QmBoolSaveData();
    QmReflect_QmInputSaveData();
    QmReflect_QmFOVSaveData();
    QmReflect_QmInputSmoothnessSaveData();
    QmReflect_QmPostProcessingSaveData();
    QmReflect_QmStringSaveData();
    QmReflect_QmSaveLoadManager();
    QmReflect_QmDynamicSettingsRecords();
    QmReflect_QmDynamicSettings();
}
