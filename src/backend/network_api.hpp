#pragma once
// The backend interface: everything the client asks of the game backend, apart from signing
// in, goes through these eight operations (in this order): initialisation, entering the game,
// the friends list, the display-name change, named cloud functions, the combined player info,
// the player's key/value data and its read-only data. OnlineNetworkAPI passes them to the
// backend service; OfflineNetworkAPI answers them on the device.
//
// The base also keeps the local mirror: named records cached in memory and written as JSON
// (JsonManager) to "<persistent data folder>/Offline/<name>.json". Once a record is cached the
// file is never read again by that component; changes reach the file only through Save.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>

#include "backend/playfab_records.hpp"
#include "core/json_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"

namespace quelmark::backend {

template <class R>
using SuccessCallback = std::function<void(const R&)>;
using ErrorCallback = std::function<void(const PlayFabError&)>;

// A mirror record that could not be written; the file is left as it was.
class MirrorSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The player report of the scoreboard rows: the reportee's backend id and the typed comment.
struct ReportPlayerClientRequest {
    std::string ReporteeId;
    std::string Comment;
};
struct ReportPlayerClientResult {
    int32_t SubmissionsRemaining = 0;
};

class NetworkAPI : public engine::Component {
public:
    // Item classes of the backend catalogue; compared exactly (case-sensitive).
    static constexpr const char* OperatorClassName = "Operator";
    static constexpr const char* WeaponClassName = "Weapon";
    static constexpr const char* CosmeticClassName = "cosmetic";
    static constexpr const char* AttachmentClassName = "Attachment";
    static constexpr const char* TicketClassName = "Ticket";
    static constexpr const char* BundleClassName = "bundle";
    static constexpr const char* InventoryClassName = "inventory";
    static constexpr const char* CaseClassName = "case";

    // The folder under the persistent data folder and the offline sign-in marker that a
    // damaged mirror clears (so that the next offline start sets the player up again).
    static constexpr const char* kMirrorFolder = "Offline";
    static constexpr const char* kOfflineMarkerKey = "AuthenticationOffline";

    NetworkAPI() { RegisterPlayFabRecords(); }

    // 1. A routine the facade runs; calls onComplete when the implementation is ready.
    virtual engine::Routine Initialize(std::function<void()> onComplete) = 0;
    // 2. A routine the connection sequence runs to its end each time the player enters the game.
    virtual engine::Routine OnEnteringGame() = 0;
    // 3.
    virtual void GetFriendsList(const GetFriendsListRequest& request, SuccessCallback<GetFriendsListResult> success,
                                ErrorCallback error) = 0;
    // 4.
    virtual void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                                     SuccessCallback<UpdateUserTitleDisplayNameResult> success, ErrorCallback error) = 0;
    // 5. The result's FunctionResult is the reply's JSON text.
    virtual void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                                 ErrorCallback error) = 0;
    // 6.
    virtual void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                       SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error) = 0;
    // 7.
    virtual void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                                ErrorCallback error) = 0;
    // 8.
    virtual void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                                     ErrorCallback error) = 0;

    // 9. A player report; a backend without reports refuses it with an error.
    virtual void ReportPlayer(const ReportPlayerClientRequest& request, SuccessCallback<ReportPlayerClientResult> success,
                              ErrorCallback error);

    // The mirror record stored under `name`, loaded or created. A new record's file exists
    // before it is returned. A file that cannot be read or is not a JSON object is moved
    // aside as "<name>.json.bad" (one error logged), an empty record takes its place and the
    // offline marker is deleted. Nothing when the cached record is of another type. A new
    // record whose file cannot be written is returned all the same (the error logged).
    template <class T>
    std::shared_ptr<T> GetSaveData(const std::string& name) {
        JsonManager::RegisterValueTypes<T>();
        // Without a folder the records live in memory: the cached one is the record.
        const bool inMemory = !PrepareFolder();
        if (!FileExists(name) && !(inMemory && cachedData.count(name))) {
            auto created = std::make_shared<T>();
            Store(name, created, true);
            SaveOrLog(name);
            return created;
        }
        if (auto it = cachedData.find(name); it != cachedData.end())
            return it->second.type == typeid(T) ? std::static_pointer_cast<T>(it->second.object) : nullptr;
        std::string text;
        if (!ReadMirrorFile(name, text)) {
            auto fresh = std::make_shared<T>();
            Store(name, fresh, true);
            SaveOrLog(name);
            return fresh;
        }
        const int64_t problemsBefore = JsonManager::ReadProblems();
        auto read = std::make_shared<T>(JsonManager::Deserialize<T>(text));
        // Fields of the wrong type keep their defaults; the file as it was is kept aside
        // before the record, with what could be read, is saved over it.
        const bool damaged = JsonManager::ReadProblems() != problemsBefore;
        if (damaged) KeepDamagedCopy(name);
        Store(name, read, false);
        if (damaged) SaveOrLog(name);
        return read;
    }

    // Writes the cached record stored under `name` to its file (nothing when there is none):
    // a temporary file is written, synced and renamed over the old one, so a failed or
    // interrupted save leaves the earlier file whole. Throws MirrorSaveError when it fails;
    // without a folder at all the records stay in memory (one error for the run).
    void Save(const std::string& name);

    // The file of a store name: "<persistent data folder>/Offline/<name>.json".
    static std::string MirrorPath(const std::string& name);
    // Tests: runs once the temporary file is complete, before it replaces the old one.
    static void SetBeforeReplaceHookForTests(std::function<void()> hook);

protected:
    // Writes the records changed without a save yet (failures logged).
    void OnDestroy() override;
    // Notes that the cached record changed without a save: an operation that changes it in
    // several steps marks each and saves once at its end. A record still marked when the
    // component goes (an operation stopped half-way) is written then.
    void MarkChanged(const std::string& name);
    // Saves the record; true, or false after the save's error went to `error` (and the log).
    bool SaveOrReport(const std::string& name, const ErrorCallback& error);
    // Saves the record; a failure is logged and the call goes on.
    void SaveOrLog(const std::string& name);
    // Saves the record, then answers: the result to `success`, or the save's error to `error`.
    template <class R>
    void SaveThenAnswer(const std::string& name, const SuccessCallback<R>& success, const ErrorCallback& error,
                        const R& result) {
        if (SaveOrReport(name, error) && success) success(result);
    }
    // Stores the offline sign-in marker "AuthenticationOffline" (platform Offline, identifier
    // "Offline") and saves the preferences.
    static void StoreOfflineMarker();

    struct CachedRecord {
        std::shared_ptr<void> object;
        std::type_index type = typeid(void);
        std::string (*serialize)(const void*) = nullptr;
    };
    // The mirror records loaded or created so far, by store name.
    std::map<std::string, CachedRecord> cachedData;

private:
    template <class T>
    void Store(const std::string& name, const std::shared_ptr<T>& object, bool replace) {
        CachedRecord r;
        r.object = object;
        r.type = typeid(T);
        r.serialize = [](const void* p) { return JsonManager::Serialize(*static_cast<const T*>(p)); };
        if (replace) cachedData.insert_or_assign(name, std::move(r));
        else cachedData.try_emplace(name, std::move(r));
    }
    std::set<std::string> marked_;  // records changed and not written since
    // Makes the mirror folder; false when it cannot be made (the records then live in memory
    // for the run, and the first save says so).
    bool PrepareFolder();
    static bool FileExists(const std::string& name);
    std::string unwritableFolder_;  // the folder and why it cannot be made
    bool saidUnwritable_ = false;
    // The file's text, or false after moving a damaged file aside (logged, marker deleted).
    bool ReadMirrorFile(const std::string& name, std::string& text);
    // Copies a mirror file that was read only in part to "<file>.bad" (one error).
    static void KeepDamagedCopy(const std::string& name);
};

}  // namespace quelmark::backend
