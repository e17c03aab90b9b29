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
std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}
fs::path MirrorFolder() { return fs::path(engine::Application::persistentDataPath()) / NetworkAPI::kMirrorFolder; }
}  // namespace

std::string NetworkAPI::MirrorPath(const std::string& name) { return (MirrorFolder() / (name + ".json")).string(); }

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

void NetworkAPI::StoreOfflineMarker() {
    engine::PlayerPrefs::SetString(kOfflineMarkerKey,
                                   AuthenticationInfo{AuthenticationPlatform::Offline, "Offline"}.ToJson());
    engine::PlayerPrefs::Save();
}

void NetworkAPI::SetBeforeReplaceHookForTests(std::function<void()> hook) { BeforeReplaceHook() = std::move(hook); }

void NetworkAPI::PrepareFolder() {
    std::error_code ec;
    fs::create_directories(MirrorFolder(), ec);
    if (ec) engine::Debug::LogErrorf("(NetworkAPI) Couldnt create the folder {}: {}", MirrorFolder().string(), ec.message());
}

bool NetworkAPI::FileExists(const std::string& name) {
    std::error_code ec;
    return fs::exists(MirrorPath(name), ec);
}

bool NetworkAPI::ReadMirrorFile(const std::string& name, std::string& text) {
    const std::string path = MirrorPath(name);
    std::string why;
    {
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
    std::error_code ec;
    fs::rename(path, path + ".bad", ec);
    engine::Debug::LogErrorf("(NetworkAPI) The mirror file {} is damaged ({}); {} and an empty record is used", path,
                             why, ec ? "it could not be moved aside: " + ec.message() : "moved aside to " + path + ".bad");
    if (engine::PlayerPrefs::HasKey(kOfflineMarkerKey)) {
        engine::PlayerPrefs::DeleteKey(kOfflineMarkerKey);
        engine::PlayerPrefs::Save();
    }
    text.clear();
    return false;
}

void NetworkAPI::Save(const std::string& name) {
    auto it = cachedData.find(name);
    if (it == cachedData.end() || !it->second.serialize) return;
    const std::string text = it->second.serialize(it->second.object.get());
    PrepareFolder();
    std::string error;
    if (!engine::files::ReplaceAtomically(MirrorPath(name), text, error, BeforeReplaceHook()))
        throw MirrorSaveError("(NetworkAPI) Couldnt save " + name + ": " + error);
}

}  // namespace quelmark::backend
