/*
 * Implements the file side of the local mirror that the backend implementations share. Records
 * live in cachedData and reach the disk through Save, which serialises one and swaps it in for the
 * old file. Changes noted with MarkChanged wait in marked_ until a save takes them or OnDestroy
 * flushes them. Damaged files are kept under another name, so a new record does not destroy what
 * was there.
 */
#include "backend/network_api.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/services/authentication.hpp"
#include "engine/application.hpp"
#include "engine/files.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"

namespace quelmark::backend {

namespace fs = std::filesystem;

namespace {
// Empty unless a test sets it. Being a local static, it is constructed on first use, whatever the
// start-up order.
std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}
fs::path MirrorFolder() { return fs::path(engine::Application::persistentDataPath()) / NetworkAPI::kMirrorFolder; }
}  // namespace

// The name is used as it stands: "Stats" gives "Offline/Stats.json" under the data folder.
std::string NetworkAPI::MirrorPath(const std::string& name) { return (MirrorFolder() / (name + ".json")).string(); }

// Turns the exception of Save into a callback and a result. Only MirrorSaveError is caught;
// anything else passes through to the caller.
bool NetworkAPI::SaveOrReport(const std::string& name, const ErrorCallback& error) {
    try {
        Save(name);
        return true;
    } catch (const MirrorSaveError& e) {
        engine::Debug::LogError(e.what());
        PlayFabError report;
        report.ErrorMessage = e.what();
        if (error) error(report);
        return false;
    }
}

void NetworkAPI::SaveOrLog(const std::string& name) { SaveOrReport(name, nullptr); }

// The success callback is dropped, so a caller gets its answer through error alone.
void NetworkAPI::ReportPlayer(const ReportPlayerClientRequest& /*request*/,
                              SuccessCallback<ReportPlayerClientResult> /*success*/, ErrorCallback error) {
    PlayFabError refused;
    refused.ErrorMessage = "(ReportPlayer) This backend takes no player reports";
    if (error) error(refused);
}

void NetworkAPI::StoreOfflineMarker() {
    engine::PlayerPrefs::SetString(kOfflineMarkerKey,
                                   AuthenticationInfo{AuthenticationPlatform::Offline, "Offline"}.ToJson());
    engine::PlayerPrefs::Save();
}

void NetworkAPI::SetBeforeReplaceHookForTests(std::function<void()> hook) { BeforeReplaceHook() = std::move(hook); }

// The error_code overloads keep file system failures from throwing. The reason is kept in
// unwritableFolder_ for the message in Save.
bool NetworkAPI::PrepareFolder() {
    const std::string folder = MirrorFolder().string();
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    unwritableFolder_ = folder + ": " + ec.message();
    return false;
}

// A failed lookup counts as absent, because exists returns false when it sets the error code.
bool NetworkAPI::FileExists(const std::string& name) {
    std::error_code ec;
    return fs::exists(MirrorPath(name), ec);
}

bool NetworkAPI::ReadMirrorFile(const std::string& name, std::string& text) {
    const std::string path = MirrorPath(name);
    // Collects the first reason for refusing the file; an empty reason means the text is good.
    std::string why;
    {
        // The inner block closes the stream before the file is moved, as Windows may refuse to
        // rename an open file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        if (in) buffer << in.rdbuf();
        if (!in || in.bad()) why = "it cannot be read";
        else text = buffer.str();
    }
    if (why.empty() && !engine::JsonUtility::IsObjectText(text)) why = "it is not a JSON object";
    if (why.empty()) return true;

    // Keep the damaged file for inspection and start from an empty record. Without the
    // offline marker the next offline start sets the player up again.
    std::string error;
    const std::string aside = engine::files::MoveAside(path, error);
    engine::Debug::LogErrorf("(NetworkAPI) The mirror file {} is damaged ({}); {} and an empty record is used", path,
                             why, aside.empty() ? error : "moved aside to " + aside);
    if (engine::PlayerPrefs::HasKey(kOfflineMarkerKey)) {
        engine::PlayerPrefs::DeleteKey(kOfflineMarkerKey);
        engine::PlayerPrefs::Save();
    }
    text.clear();
    return false;
}

// Copies where ReadMirrorFile moves, because the record was partly read and its file stays in
// place until the save that follows.
void NetworkAPI::KeepDamagedCopy(const std::string& name) {
    const std::string path = MirrorPath(name);
    std::string error;
    const std::string aside = engine::files::MoveAside(path, error, /*copy=*/true);
    engine::Debug::LogErrorf("(NetworkAPI) The mirror file {} holds values of the wrong type (kept at their defaults); {}",
                             path, aside.empty() ? error : "a copy is kept as " + aside);
}

// Save writes from the cache, so a name without a cached record would have nothing to write.
void NetworkAPI::MarkChanged(const std::string& name) {
    if (cachedData.count(name)) marked_.insert(name);
}

void NetworkAPI::OnDestroy() {
    // Ends because Save unmarks the name before anything in it can fail or return. The name is
    // copied, since that erase destroys the set's own element.
    while (!marked_.empty()) {
        const std::string name = *marked_.begin();  // the save unmarks it
        SaveOrLog(name);
    }
    engine::Component::OnDestroy();
}

void NetworkAPI::Save(const std::string& name) {
    // A write takes the record's marked changes with it, also when it fails (the error then
    // reaches the operation that saved).
    marked_.erase(name);
    auto it = cachedData.find(name);
    // Leaving quietly lets callers save a name that was never loaded.
    if (it == cachedData.end() || !it->second.serialize) return;
    // Without a folder (its path names a file, or it cannot be made) the records live in
    // memory for the run: said once, and saves succeed without writing.
    if (!PrepareFolder()) {
        if (!saidUnwritable_)
            engine::Debug::LogErrorf("(NetworkAPI) Couldnt save {}: the folder {} cannot be made; the offline records "
                                     "are kept in memory for this run and nothing will be saved",
                                     name, unwritableFolder_);
        saidUnwritable_ = true;
        return;
    }
    const std::string text = it->second.serialize(it->second.object.get());
    std::string error;
    // The new text replaces the file in one step, so a failure leaves the old file in place and
    // surfaces as an exception.
    if (!engine::files::ReplaceAtomically(MirrorPath(name), text, error, BeforeReplaceHook()))
        throw MirrorSaveError("(NetworkAPI) Couldnt save " + name + ": " + error);
}

}  // namespace quelmark::backend
