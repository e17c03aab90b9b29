#pragma once
// The one place through which the client talks to the game backend. NetworkAPIManager owns
// the active backend implementation (a NetworkAPI component on its own object), forwards the
// plain operations to it, and runs named cloud functions: a waiting window while the call
// runs, the reply parsed as Result<T>, follow-up routines, then the payload to the caller or
// the failure in the backend error window (3 s of real time) and to the error callback. No
// call is retried. It also loads item images from the image server and times pings.
//
// Replies whose payload type carries IExtendedJson are read by JsonManager; all others by the
// engine's JSON utility, which passes dictionaries, unknown members and nulls over. A reply that is not a JSON object
// fails the call with the parse error. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "backend/backend_settings.hpp"
#include "backend/lobby_frontend.hpp"
#include "backend/network_api.hpp"
#include "backend/playfab_records.hpp"
#include "backend/result.hpp"
#include "backend/server_selection.hpp"
#include "core/identity_type.hpp"
#include "core/services/authentication.hpp"
#include "core/services/windows.hpp"
#include "core/singleton.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "engine/texture.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "core/services/match_services.hpp"
#include "platform/http_client.hpp"

namespace quelmark::backend {

// Kinds of item image on the image server; the member's name is sent as the "Category" header.
enum class ImageCategory : int32_t { None = 0, Events = 1, BattlePass = 2, News = 3 };
const char* ImageCategoryName(ImageCategory category);

// The payload of "GetPlayerLevel".
struct LevelEXPInfo {
    int32_t level = 0;
    int32_t minXP = 0;
    int32_t currentXP = 0;
};
void RegisterBackendFacadeRecords();

// Routines to run once a reply is in, each made when its turn comes.
using RoutineFactory = std::function<engine::Routine()>;

// One cloud-function call.
template <class T>
struct ExecutePlayfabRequest {
    std::string FunctionName;
    quelmark::backend::FunctionParameter Parameter;
    std::function<void(const T&)> SuccessCallback;
    std::function<void(const std::string&)> ErrorCallback;
    bool ShowWindow = true;
    bool ShowErrorWindow = true;
    std::string LoadingText;
    std::vector<RoutineFactory> RoutinesAfterRequest;
};

// Makes the backend implementation of a kind (offline or online) on the manager's object;
// the executable registers the implementations it ships.
struct NetworkAPIFactory {
    using ServiceValue = std::function<NetworkAPI*(engine::GameObject& owner, bool isOffline)>;
};

class NetworkAPIManager : public SingletonMonoBehaviour<NetworkAPIManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Backend.NetworkAPIManager";
    const char* typeName() const override { return "NetworkAPIManager"; }

    // Receives a callback's value inside a routine: pass SetValue, read Value after resuming.
    template <class V>
    struct ValueHolder {
        V Value{};
        bool hasValue = false;
        void SetValue(const V& value) {
            Value = value;
            hasValue = true;
        }
        std::function<void(const V&)> Setter() {
            return [this](const V& v) { SetValue(v); };
        }
    };

    // The state of one running call.
    template <class T>
    struct ExecutePlayFabRequestContext {
        ExecutePlayfabRequest<T> request;
        T SuccessResult{};
        bool hasSuccessResult = false;
        std::string ErrorMessage;
        bool IsServerError = false;
        bool IsSuccess = false;

        void OnSuccess(const ExecuteFunctionResult& reply);
        void OnError(const PlayFabError& error) {
            ErrorMessage = "(" + request.FunctionName + ") " + error.GenerateErrorReport();
            IsServerError = true;
        }
        bool finished() const { return IsSuccess || !ErrorMessage.empty(); }
    };

    // The error of a call whose implementation was replaced (or went) before it answered.
    static constexpr const char* kImplementationGoneMessage = "The backend implementation was replaced during the call";

    // The active implementation; none until the first Initialize.
    engine::Ref<NetworkAPI> networkAPI;
    // The combined player info of the last connection sequence.
    GetPlayerCombinedInfoResult playerInfo;
    // The backend id and the entity of the signed-in player, set by the sign-in.
    std::string playerID;
    EntityKey playerEntity;
    // The image server's base address (from the backend settings asset).
    std::string imageServerAddress;
    // Ping port and timeout (from the backend settings asset).
    uint16_t pingPort = 443;
    int32_t pingTimeoutMs = 2000;
    // Image downloads larger than this fail (logged, no callback).
    size_t maxImageBytes = 16u << 20;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- lobby connection sequence ----

    // Run the sequence when the manager starts. Off unless the scene turns it on: the login
    // screen starts the sequence once the player is signed in.
    bool connectOnStart = false;
    int32_t maxConnectAttempts = 5;
    int32_t currentConnectAttempts = 0;
    // The running sequence (at most one).
    engine::RoutineHandle cachedRoutine;
    // The lobby refused the account as invalid; the sign-in is to be redone.
    bool titlePlayerError() const { return titlePlayerError_; }
    void SetTitlePlayerError(bool value) { titlePlayerError_ = value; }
    RequestLogin requestLogin;
    // A developer start: at the next sign-in the sequence searches this offline match (a
    // custom match of the mode on the map, with its settings' bots) instead of the tutorial
    // search or the hand-over to the menu, and forgets it. Set before the sign-in.
    struct StartMatch {
        MatchGameModeType mode = MatchGameModeType::FreeForAll;
        std::string map;
    };
    static void SetStartMatchAfterSignIn(std::optional<StartMatch> match);
    static const std::optional<StartMatch>& startMatchAfterSignIn();
    // The last match kind asked for through LoadIntoMatch.
    MatchType matchType = MatchType::Custom;
    MatchGameModeType gameMode = MatchGameModeType::FreeForAll;
    // Scene objects (designer data): the connecting overlay and its status text, the failure
    // screen, the canvas for disconnect panels and the panels per disconnect reason.
    engine::Ref<engine::GameObject> NetworkConfirmationUI;
    engine::Ref<engine::Text> loadingStateText;
    engine::Ref<engine::GameObject> NetworkFailedUI;
    engine::Ref<engine::Text> NetworkFailedText;
    engine::Ref<engine::Button> NetworkFailedUIButton;
    engine::Ref<engine::GameObject> parentForSubPanels;
    std::map<DisconnectionReason, IdentityPtr> panelsForDisconnect;
    std::map<DisconnectionReason, IdentityPtr> panelsForGameServerDisconnect;
    // Discovery over HTTPS checks certificates against this CA file when set (backend setting
    // "discoveryCaFile"), else against the system store.
    std::string discoveryCaFile;

    struct BoolFlag {
        bool Value = false;
        void SetTrue() { Value = true; }
    };
    struct ConnectCompleteFlag {
        bool HasFailed = false;
        // An empty failure text is success.
        void OnConnectComplete(const std::string& failure) {
            if (!failure.empty()) HasFailed = true;
        }
    };
    // Shows the waiting window only when not owning it yet, closes it only when owning it.
    struct WaitingWindowOwnership {
        bool ownsWaitingWindow = false;
        void Show();
        void Close();
    };
    struct DisplayPlayerInfoContext {
        engine::Ref<NetworkAPIManager> owner;
        WaitingWindowOwnership waitingWindowOwnership;
        bool needsUsername = false;
        bool Authenticated = false;
        bool IsError = false;
        bool TosAccepted = false;
        bool UsernameAccepted = false;
        bool LoadIntoTutorial = false;
        void ShowSyncSpinner() { waitingWindowOwnership.Show(); }
        void CloseSyncSpinner() { waitingWindowOwnership.Close(); }
    };
    struct FetchResult {
        bool Success = false;
        LobbyFetchResult Data;
        std::string Error;
        void Reset() { *this = FetchResult{}; }
    };

    // Stops a running sequence and starts a new one on the manager.
    static void ConnectToLobbyServer(bool showInfo, std::function<void()> authenticated);
    // The sequence: player info, connection attempts, the lobby's authentication, then the
    // tutorial search or the hand-over to the caller.
    engine::Routine DelayedConnection(bool showInfo, std::function<void()> authenticated);
    // Reads the combined info and settles terms, name and item data; completeCb gets whether
    // the player is to load into the tutorial.
    engine::Routine DisplayPlayerInfo(std::function<void(bool)> completeCb);
    // One connection attempt.
    static engine::Routine CheckConnections(std::string connectionType);
    // Lobby-address discovery of the chosen server entry, with one fallback request.
    static engine::Routine RetrieveLobbyServerFromAPI(std::function<void(const LobbyFetchResult&)> result,
                                                      std::function<void(const std::string&)> onError);
    // GET of url with "Content-Type: application/json"; the reply parsed into outResult.
    // pinnedHost: connect to that address while keeping the URL's host name for the Host
    // header, SNI and the certificate check (the fallback request).
    static engine::Routine FetchLobbyServer(std::string url, std::shared_ptr<FetchResult> outResult,
                                            std::string pinnedAddress = {});
    // originalUrl with its host replaced by ipAddress; originalUrl itself when unparseable.
    static std::string BuildFallbackUrl(const std::string& originalUrl, const std::string& ipAddress);
    // Waits for the lobby's authentication; redoes the sign-in after an invalid account.
    engine::Routine WaitForAuthentication();
    // Searches for a match, first running the sequence when asked and none runs.
    static engine::Routine LoadIntoMatch(MatchType matchType, MatchGameModeType gamemode, bool connectToServer,
                                         std::string preferredMap, std::string customText);
    void FailedConnectingToServer(const std::string& text);
    void DisconnectedFromLobbyServer(DisconnectionReason reason);
    static void ResizePanel(engine::GameObject& uiElement);
    void OnNetworkFailedUIButtonClicked();
    void UpdateLoadingText(const std::string& txt);
    void FadeOutNetworkUI();

    // ---- choice of implementation and plain forwards ----

    // Creates the lobby connection and the backend implementation for offline or online play.
    // Offline also shows the waiting window, which stays until the caller closes it.
    void InitalizeServerAndApi(bool isOffline, std::function<void()> onComplete);
    // Replaces the active implementation by a new T and starts its initialisation.
    template <class T>
    T* Initialize(std::function<void()> onComplete) {
        T* api = ReplaceImplementation<T>();
        StartImplementation(api, std::move(onComplete));
        return api;
    }
    // The active implementation if it is a T, else nothing.
    template <class T>
    T* GetNetworkAPI() const {
        return dynamic_cast<T*>(networkAPI.get());
    }

    static void GetFriendsList(const GetFriendsListRequest& request, SuccessCallback<GetFriendsListResult> success,
                               ErrorCallback error);
    static void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                                    SuccessCallback<UpdateUserTitleDisplayNameResult> success, ErrorCallback error);
    static void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                               ErrorCallback error);
    static void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                                    ErrorCallback error);
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                               SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error);
    const GetPlayerCombinedInfoResult& GetPlayerInfo() const { return playerInfo; }
    // The active implementation's player report (an error without one).
    static void ReportPlayer(const ReportPlayerClientRequest& request, SuccessCallback<ReportPlayerClientResult> success,
                             ErrorCallback error);
    // Whether the lobby connection is connected; throws std::runtime_error before one exists.
    bool IsConnected() const;

    // ---- cloud functions ----

    // Starts the request routine on the manager and returns at once.
    template <class T>
    static void ExecutePlayFabRequest(ExecutePlayfabRequest<T> request) {
        if (NetworkAPIManager* m = instance()) m->StartRoutine(ExecutePlayFabRequestRoutine<T>(std::move(request)));
    }
    template <class T>
    static void ExecutePlayFabRequest(std::string functionName, std::function<void(const T&)> successCallback,
                                      std::function<void(const std::string&)> errorCallback, bool showWindow = true,
                                      std::string loadingText = {}, std::vector<RoutineFactory> routinesAfterRequest = {}) {
        ExecutePlayFabRequest<T>(MakeRequest<T>(std::move(functionName), {}, std::move(successCallback),
                                                std::move(errorCallback), showWindow, std::move(loadingText),
                                                std::move(routinesAfterRequest)));
    }
    template <class T>
    static void ExecutePlayFabRequest(std::string functionName, FunctionParameter parameter,
                                      std::function<void(const T&)> successCallback,
                                      std::function<void(const std::string&)> errorCallback, bool showWindow = true,
                                      std::string loadingText = {}, std::vector<RoutineFactory> routinesAfterRequest = {}) {
        ExecutePlayFabRequest<T>(MakeRequest<T>(std::move(functionName), std::move(parameter),
                                                std::move(successCallback), std::move(errorCallback), showWindow,
                                                std::move(loadingText), std::move(routinesAfterRequest)));
    }
    // The same request routine, to await inside the caller's routine.
    template <class T>
    static engine::Routine ExecutePlayFabRequestIEnumerator(ExecutePlayfabRequest<T> request) {
        return ExecutePlayFabRequestRoutine<T>(std::move(request));
    }
    template <class T>
    static engine::Routine ExecutePlayFabRequestIEnumerator(std::string functionName,
                                                            std::function<void(const T&)> successCallback,
                                                            std::function<void(const std::string&)> errorCallback,
                                                            bool showWindow = true, std::string loadingText = {},
                                                            std::vector<RoutineFactory> routinesAfterRequest = {}) {
        return ExecutePlayFabRequestRoutine<T>(MakeRequest<T>(std::move(functionName), {}, std::move(successCallback),
                                                              std::move(errorCallback), showWindow,
                                                              std::move(loadingText), std::move(routinesAfterRequest)));
    }
    template <class T>
    static engine::Routine ExecutePlayFabRequestIEnumerator(std::string functionName, FunctionParameter parameter,
                                                            std::function<void(const T&)> successCallback,
                                                            std::function<void(const std::string&)> errorCallback,
                                                            bool showWindow = true, std::string loadingText = {},
                                                            std::vector<RoutineFactory> routinesAfterRequest = {}) {
        return ExecutePlayFabRequestRoutine<T>(MakeRequest<T>(std::move(functionName), std::move(parameter),
                                                              std::move(successCallback), std::move(errorCallback),
                                                              showWindow, std::move(loadingText),
                                                              std::move(routinesAfterRequest)));
    }
    // The request routine itself.
    template <class T>
    static engine::Routine ExecutePlayFabRequestRoutine(ExecutePlayfabRequest<T> request);
    // Waits 3 seconds of real time, then closes the backend error window.
    static engine::Routine ClosePlayfabPanel();

    // ---- error helpers (default callbacks) ----

    // "ERROR WAS ENCOUNTERED: " and the error report, as an error.
    static void DisplayError(const PlayFabError& error);
    // "(NETWORK ERROR) " and the text, as a warning.
    static void OnErrorDefault(const std::string& error);
    // The error's message behind "[PlayFab] ", as a warning.
    static void OnErrorDefault(const PlayFabError& error);

    // ---- images and ping (each starts a routine on the manager; failures give no callback) ----

    using Headers = std::map<std::string, std::string>;
    using SpriteCallback = std::function<void(std::shared_ptr<engine::Sprite>)>;

    // The key goes in the request's "Key" header: a key holding control characters (CR and LF
    // among them, which would start another header) is refused with one error, and nothing is
    // requested.
    static void LoadImageFromAssetServer(ImageCategory category, const std::string& imageKey,
                                         SpriteCallback onImageLoaded);
    static bool ImageKeyFitsAHeader(const std::string& imageKey);
    template <class P>
    static void LoadImageFromAssetServer(ImageCategory category, const std::string& imageKey,
                                         std::function<void(std::shared_ptr<engine::Sprite>, P)> onImageLoaded,
                                         P parameter) {
        if (imageKey.empty()) {
            engine::Debug::LogError("(NetworkAPIManager - LoadImageFromAssetServer) ImageKey is null or empty");
            return;
        }
        if (!ImageKeyFitsAHeader(imageKey)) return;
        StartImageLoad(ImageServerUrl(), ImageHeaders(category, imageKey), BindParameter(std::move(onImageLoaded), std::move(parameter)));
    }
    static void LoadImageFromURL(const std::string& url, SpriteCallback onImageLoaded, Headers headers = {});
    template <class P>
    static void LoadImageFromURL(const std::string& url,
                                 std::function<void(std::shared_ptr<engine::Sprite>, P)> onImageLoaded, P parameter,
                                 Headers headers = {}) {
        if (url.empty()) {
            engine::Debug::LogError("(NetworkAPIManager - LoadImageFromURL) URL is null or empty");
            return;
        }
        StartImageLoad(url, std::move(headers), BindParameter(std::move(onImageLoaded), std::move(parameter)));
    }
    // Calls back with the round-trip time in milliseconds; never for an empty address or when
    // no answer comes within the ping timeout.
    static void GetPing(std::function<void(int32_t)> pingMSCallback, const std::string& ip);

    // The image loading routine: GET with every header, then a sprite of the whole texture.
    engine::Routine LoadImage(std::string url, Headers headers, SpriteCallback onImageLoaded);
    // HTTP requests of this manager (image loads); polled once per frame in Update.
    platform::HttpClient& http() { return http_; }

private:
    template <class T>
    static ExecutePlayfabRequest<T> MakeRequest(std::string functionName, FunctionParameter parameter,
                                                std::function<void(const T&)> success,
                                                std::function<void(const std::string&)> error, bool showWindow,
                                                std::string loadingText, std::vector<RoutineFactory> routines) {
        ExecutePlayfabRequest<T> r;
        r.FunctionName = std::move(functionName);
        r.Parameter = std::move(parameter);
        r.SuccessCallback = std::move(success);
        r.ErrorCallback = std::move(error);
        r.ShowWindow = showWindow;
        r.LoadingText = std::move(loadingText);
        r.RoutinesAfterRequest = std::move(routines);
        return r;
    }
    template <class P>
    static SpriteCallback BindParameter(std::function<void(std::shared_ptr<engine::Sprite>, P)> cb, P parameter) {
        return [cb = std::move(cb), parameter = std::move(parameter)](std::shared_ptr<engine::Sprite> sprite) {
            if (cb) cb(std::move(sprite), parameter);
        };
    }
    template <class T>
    T* ReplaceImplementation() {
        DropImplementation();
        T* api = gameObject().AddComponent<T>();
        networkAPI = api;
        return api;
    }
    void DropImplementation();
    void StartImplementation(NetworkAPI* api, std::function<void()> onComplete);
    static std::string ImageServerUrl();
    static Headers ImageHeaders(ImageCategory category, const std::string& imageKey);
    static void StartImageLoad(std::string url, Headers headers, SpriteCallback onImageLoaded);
    // The function call of a request, sent to the active implementation; false (the context
    // then holds the failure) when there is none.
    static void SendFunction(const std::string& functionName, const FunctionParameter& parameter,
                             SuccessCallback<ExecuteFunctionResult> success, ErrorCallback error);
    static void ShowWaitingWindow(const std::string& text);
    static void ShowErrorWindow(const std::string& message, bool isServerError);
    // Whether the reply object has a "success" member that is not null.
    static bool HasSuccessMember(std::string_view text);
    static NetworkAPI* Active();

    void StopSequence();
    void OnCombinedInfo(std::shared_ptr<DisplayPlayerInfoContext> context, const GetPlayerCombinedInfoResult& info);
    void OpenUsernameWindow(std::shared_ptr<DisplayPlayerInfoContext> context);
    void OpenTermsWindow(std::shared_ptr<DisplayPlayerInfoContext> context);
    void OnTermsWindowClosed(std::shared_ptr<DisplayPlayerInfoContext> context);
    void OnUsernameWindowClosed(std::shared_ptr<DisplayPlayerInfoContext> context);

    platform::HttpClient http_;
    bool titlePlayerError_ = false;
    std::unique_ptr<BackendLobbyFrontend> lobbyFrontend_;
    engine::ServiceToken lobbyFrontendService_;
};

// ---------------------------------------------------------------- the request routine

// The reply object's "error" member when it marks a failure (present, not null and not the
// empty text): a text as it stands, any other value as its JSON text; nothing otherwise.
std::optional<std::string> ReplyFailureText(std::string_view text);

// A function result's text read as Result<T>, as every reader of cloud-function replies reads
// it: by JsonManager when T carries IExtendedJson, else by the engine's JSON utility (maps,
// unknown members and nulls passed over; a list item that does not read logged and left out).
// Its `error` is the reply's failure text for both readers (empty on success), whatever the
// member's type. False, with the parse error, when the text is not a JSON object.
template <class T>
bool ReadFunctionResult(const std::string& functionName, const std::string& text, Result<T>& parsed,
                        std::string& parseError) {
    if (!engine::JsonUtility::IsObjectText(text, &parseError)) return false;
    Result<T>::Register();
    if constexpr (kIsExtendedJson<T>) {
        parsed = JsonManager::Deserialize<Result<T>>(text);
    } else {
        engine::JsonUtility::FromJsonOverwrite(text, parsed, "(" + functionName + ") reply",
                                               {.ignoreMaps = true, .ignoreUnknownFields = true, .nullKeepsValue = true,
                                                .skipBadListItems = true});
    }
    parsed.error = ReplyFailureText(text).value_or(std::string());
    return true;
}

template <class T>
void NetworkAPIManager::ExecutePlayFabRequestContext<T>::OnSuccess(const ExecuteFunctionResult& reply) {
    const std::string& name = request.FunctionName;
    if (!reply.FunctionResult) {
        ErrorMessage = "(" + name + ") Couldnt parse FunctionResult";
        return;
    }
    const std::string& text = *reply.FunctionResult;
    engine::Debug::Log("[NetworkAPIManager] JSON Response for " + name + ": " + text);
    std::string parseError;
    Result<T> parsed;
    if (!ReadFunctionResult(name, text, parsed, parseError)) {
        ErrorMessage = "(" + name + ") " + parseError;
        return;
    }
    if (parsed.error.empty()) {
        SuccessResult = std::move(parsed.success);
        hasSuccessResult = HasSuccessMember(text);
        IsSuccess = true;
    } else {
        ErrorMessage = "(" + name + ") " + parsed.error;
    }
}

template <class T>
engine::Routine NetworkAPIManager::ExecutePlayFabRequestRoutine(ExecutePlayfabRequest<T> request) {
    auto context = std::make_shared<ExecutePlayFabRequestContext<T>>();
    context->request = std::move(request);
    const ExecutePlayfabRequest<T>& r = context->request;
    if (r.ShowWindow) ShowWaitingWindow(r.LoadingText);

    // The implementation that takes the call; should it be replaced or go before it answers,
    // the call fails (its answer would never come).
    const engine::Ref<NetworkAPI> taker(Active());
    const bool taken = taker.alive();
    SendFunction(
        r.FunctionName, r.Parameter, [context](const ExecuteFunctionResult& reply) { context->OnSuccess(reply); },
        [context](const PlayFabError& error) { context->OnError(error); });
    while (!context->finished()) {
        if (taken && (!taker.alive() || Active() != taker.get())) {
            PlayFabError gone;
            gone.ErrorMessage = kImplementationGoneMessage;
            context->OnError(gone);
            break;
        }
        co_await engine::NextFrame{};
    }

    // Follow-up routines run after failures too, before the window closes and any callback.
    for (const RoutineFactory& make : r.RoutinesAfterRequest)
        if (make) co_await make();
    if (r.ShowWindow)
        if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();

    constexpr bool kValuePayload = std::is_arithmetic_v<T> || std::is_enum_v<T>;
    if (context->IsSuccess && (kValuePayload || context->hasSuccessResult)) {
        if (r.SuccessCallback) r.SuccessCallback(context->SuccessResult);
        co_return;
    }
    if (!r.ShowErrorWindow) {
        if (r.ErrorCallback) r.ErrorCallback(context->ErrorMessage);
        co_return;
    }
    ShowErrorWindow(context->ErrorMessage, context->IsServerError);
    co_await ClosePlayfabPanel();
    if (r.ErrorCallback) r.ErrorCallback(context->ErrorMessage);
}

}  // namespace quelmark::backend
