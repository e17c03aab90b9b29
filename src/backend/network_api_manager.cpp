/*
 * Keeps one NetworkAPI component as the active backend and passes calls on to it, answering with
 * an error when there is none. Awake registers the JSON record types and copies the backend
 * settings that the image and ping code later reads. Static entry points find the manager through
 * its singleton, then use its networkAPI or start a routine on it. Image loads and pings run as
 * such routines, checking once a frame whether an answer is in, while Update polls the HTTP client
 * and the backend service so that answers get delivered. Replacing the implementation clears the
 * shared reference first, which is how calls still waiting on the old one find out.
 */
#include "backend/network_api_manager.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "backend/backend_service.hpp"
#include "core/json_manager.hpp"
#include "engine/reflect.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/connection/unity_client.hpp"
#include "platform/ping.hpp"

namespace quelmark::backend {

// The text becomes the "Category" header of an image request, so a changed spelling changes what
// the image server is asked for. A value outside the enum, for example one cast from the number 7,
// falls out of the switch and is named "None".
const char* ImageCategoryName(ImageCategory category) {
    switch (category) {
        case ImageCategory::None: return "None";
        case ImageCategory::Events: return "Events";
        case ImageCategory::BattlePass: return "BattlePass";
        case ImageCategory::News: return "News";
    }
    return "None";
}

}  // namespace quelmark::backend

using QmLevelEXPInfo = quelmark::backend::LevelEXPInfo;
// The alias gives the macro a plain name without "::", and that name reappears in
// QmReflect_QmLevelEXPInfo, which RegisterBackendFacadeRecords calls. The field names given here
// are independent strings: renaming a C++ member does not rename its field.
QM_REFLECT(QmLevelEXPInfo) {
    using L = quelmark::backend::LevelEXPInfo;
    engine::reflect::Type<L>("LevelEXPInfo")
        .Field("level", &L::level)
        .Field("minXP", &L::minXP)
        .Field("currentXP", &L::currentXP);
}

namespace quelmark::backend {

namespace {
// What the runner gets for a call made before any implementation exists.
PlayFabError NoImplementationError() {
    // Only the message is filled in; the other fields keep the defaults of PlayFabError.
    PlayFabError e;
    e.ErrorMessage = "No backend implementation is initialised";
    return e;
}
}  // namespace

// The work sits in the initialiser of a function-local static, so repeated calls cost nothing and
// register nothing twice. Should a registration throw, the static counts as uninitialised and the
// next call runs the whole block again.
void RegisterBackendFacadeRecords() {
    static const bool once = [] {
        RegisterPlayFabRecords();
        QmReflect_QmLevelEXPInfo();
        JsonManager::RegisterValueTypes<LevelEXPInfo>();
        // These names repeat those of ImageCategoryName. A new category has to be added in both
        // places, or its JSON name and its header name drift apart.
        JsonManager::RegisterEnumNames<ImageCategory>({{"None", ImageCategory::None},
                                                       {"Events", ImageCategory::Events},
                                                       {"BattlePass", ImageCategory::BattlePass},
                                                       {"News", ImageCategory::News}});
        return true;
    }();
    (void)once;
}

void NetworkAPIManager::Awake() {
    RegisterBackendFacadeRecords();
    std::shared_ptr<BackendSettings> settings = BackendSettings::Load();
    imageServerAddress = settings->imageServerAddress;
    pingPort = static_cast<uint16_t>(settings->pingPort);
    // Seconds become whole milliseconds and any remainder is cut off: 1.5 gives 1500, and 0.0015
    // gives 1.
    pingTimeoutMs = static_cast<int32_t>(settings->pingTimeoutSeconds * 1000.0f);
    discoveryCaFile = settings->discoveryCaFile;
    lobbyFrontend_ = std::make_unique<BackendLobbyFrontend>();
    // The service is registered with a raw pointer, so the frontend has to outlive the
    // registration. The class declares the token after the frontend, and members are destroyed in
    // reverse order, so the token goes first.
    lobbyFrontendService_ = engine::RegisterService<ILobbyFrontend>(lobbyFrontend_.get());
}

void NetworkAPIManager::Update() {
    http_.Poll();
    // The backend service's answers reach their callbacks here, on the main thread.
    Backend().Poll();
}

// ---------------------------------------------------------------- implementation

void NetworkAPIManager::InitalizeServerAndApi(bool isOffline, std::function<void()> onComplete) {
    // The lobby client is set up before the backend implementation. Without a network object that
    // step is skipped and the backend is still created.
    StormvaleNetwork* network = StormvaleNetwork::instance();
    if (isOffline) {
        if (IPopupWindows* popups = PopupWindows()) popups->ShowWaitingWindow({});
        if (network) network->InitializeLobbyClient<OfflineUnityClient>();
    } else if (network) {
        network->InitializeLobbyClient<UnityClient>();
    }
    const NetworkAPIFactory::ServiceValue* factory = engine::FindService<NetworkAPIFactory>();
    // The old implementation goes before the factory is asked for a new one. If the factory is
    // missing or returns null, networkAPI therefore stays empty, onComplete is not called, and
    // later forwarded calls get NoImplementationError.
    DropImplementation();
    NetworkAPI* api = factory ? (*factory)(gameObject(), isOffline) : nullptr;
    if (!api) {
        engine::Debug::LogErrorf("(NetworkAPIManager) No {} backend implementation is available",
                                 isOffline ? "offline" : "online");
        return;
    }
    // Set before the initialisation starts, so that code running inside Initialize already finds
    // this implementation through Active().
    networkAPI = api;
    StartImplementation(api, std::move(onComplete));
}

// Resetting the reference makes Active() return null at once. A waiting
// ExecutePlayFabRequestRoutine compares Active() with the implementation that took its call, sees
// the difference on its next check and fails with kImplementationGoneMessage. With nothing active
// this does no harm.
void NetworkAPIManager::DropImplementation() {
    if (NetworkAPI* old = networkAPI.get()) engine::Destroy(old);
    networkAPI.reset();
}

// Shared by InitalizeServerAndApi and the Initialize template. The routine is started on the
// manager, not on the implementation's component.
void NetworkAPIManager::StartImplementation(NetworkAPI* api, std::function<void()> onComplete) {
    StartRoutine(api->Initialize(std::move(onComplete)));
}

// Null covers both a missing manager and a manager without an implementation; callers treat the
// two alike.
NetworkAPI* NetworkAPIManager::Active() {
    NetworkAPIManager* m = instance();
    return m ? m->networkAPI.get() : nullptr;
}

namespace {
// Passes a plain operation to the implementation, or fails it when there is none.
template <class Request, class Reply>
void Forward(NetworkAPI* api, void (NetworkAPI::*operation)(const Request&, SuccessCallback<Reply>, ErrorCallback),
             const Request& request, SuccessCallback<Reply> success, ErrorCallback error) {
    // Without an implementation the error callback runs right here, before the forwarding method
    // returns, so a caller must have its own state ready before calling. An empty error callback
    // is tolerated.
    if (api) (api->*operation)(request, std::move(success), std::move(error));
    else if (error) error(NoImplementationError());
}
}  // namespace

void NetworkAPIManager::GetFriendsList(const GetFriendsListRequest& request,
                                       SuccessCallback<GetFriendsListResult> success, ErrorCallback error) {
    Forward(Active(), &NetworkAPI::GetFriendsList, request, std::move(success), std::move(error));
}

void NetworkAPIManager::ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                                            SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                            ErrorCallback error) {
    Forward(Active(), &NetworkAPI::ChangeTitleUsername, request, std::move(success), std::move(error));
}

void NetworkAPIManager::UpdateUserData(const UpdateUserDataRequest& request,
                                       SuccessCallback<UpdateUserDataResult> success, ErrorCallback error) {
    Forward(Active(), &NetworkAPI::UpdateUserData, request, std::move(success), std::move(error));
}

void NetworkAPIManager::GetUserReadOnlyData(const GetUserDataRequest& request,
                                            SuccessCallback<GetUserDataResult> success, ErrorCallback error) {
    Forward(Active(), &NetworkAPI::GetUserReadOnlyData, request, std::move(success), std::move(error));
}

void NetworkAPIManager::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                              SuccessCallback<GetPlayerCombinedInfoResult> success,
                                              ErrorCallback error) {
    // Uses this manager's own reference instead of Active(), since this forward is a member call
    // and needs no singleton lookup.
    Forward(networkAPI.get(), &NetworkAPI::GetPlayerCombinedInfo, request, std::move(success), std::move(error));
}

void NetworkAPIManager::ReportPlayer(const ReportPlayerClientRequest& request,
                                     SuccessCallback<ReportPlayerClientResult> success, ErrorCallback error) {
    Forward(Active(), &NetworkAPI::ReportPlayer, request, std::move(success), std::move(error));
}

// A missing network and a missing client both end in the exception, so false has one meaning: a
// client exists and its state is something other than Connected.
bool NetworkAPIManager::IsConnected() const {
    StormvaleNetwork* network = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    IUnityClient* client = network ? network->localClient() : nullptr;
    if (!client) throw std::runtime_error("There was no local client created yet, cant check connection status");
    return client->connectionState() == ConnectionState::Connected;
}

// ---------------------------------------------------------------- cloud functions

void NetworkAPIManager::SendFunction(const std::string& functionName, const FunctionParameter& parameter,
                                     SuccessCallback<ExecuteFunctionResult> success, ErrorCallback error) {
    NetworkAPIManager* m = instance();
    NetworkAPI* api = m ? m->networkAPI.get() : nullptr;
    if (!api) {
        // The callback is called unchecked, so it must not be empty; the request routine passes
        // its context's OnError. That sets the error message at once, so the routine's wait loop
        // ends before its first frame.
        error(NoImplementationError());
        return;
    }
    ExecuteFunctionRequest call;
    // The entity as the backend service holds it after the sign-in; the manager's own when
    // no sign-in went through the service (offline).
    IBackendService& service = Backend();
    // The manager is known to exist here, because a non-null api was read from it.
    call.Entity = service.IsSignedIn() ? service.SignedInEntity() : m->playerEntity;
    call.FunctionName = functionName;
    call.FunctionParameter = parameter;
    api->ExecuteFunction(call, std::move(success), std::move(error));
}

void NetworkAPIManager::ShowWaitingWindow(const std::string& text) {
    if (IPopupWindows* popups = PopupWindows()) popups->ShowWaitingWindow({text});
}

// The flag is true for errors that came through OnError, and false when a reply arrived but could
// not be read or carried its own "error" text.
void NetworkAPIManager::ShowErrorWindow(const std::string& message, bool isServerError) {
    if (IPopupWindows* popups = PopupWindows()) popups->ShowErrorWindow(message, isServerError);
}

namespace {
// The "success" member of a reply, as raw text; nothing when absent or null.
struct SuccessProbe {
    std::optional<std::string> success;
};
}  // namespace

}  // namespace quelmark::backend

using QmSuccessProbe = quelmark::backend::SuccessProbe;
QM_REFLECT(QmSuccessProbe) {
    engine::reflect::Type<quelmark::backend::SuccessProbe>("NetworkAPIManager.SuccessProbe")
        .Ignore("success", &quelmark::backend::SuccessProbe::success);
}

namespace quelmark::backend {

// Parsing runs with exceptions off, so malformed text yields a discarded value, which is not an
// object, and gives nothing. Examples: an "error" of "Too low" returns Too low, while null or an
// empty text returns nothing.
std::optional<std::string> ReplyFailureText(std::string_view text) {
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    const auto it = reply.find("error");
    if (it == reply.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) {
        std::string message = it->get<std::string>();
        if (message.empty()) return std::nullopt;
        return message;
    }
    // Any other type counts as a failure, even false or 0: an "error" of 5 returns the text 5, and
    // false returns the text false.
    return it->dump();
}

// Lets the request routine tell a payload that was sent from one that merely kept its default
// values. Arithmetic and enum payloads are delivered without this test.
bool NetworkAPIManager::HasSuccessMember(std::string_view text) {
    QmReflect_QmSuccessProbe();
    JsonManager::RegisterValueTypes<std::optional<std::string>>();
    return JsonManager::Deserialize<SuccessProbe>(text).success.has_value();
}

engine::Routine NetworkAPIManager::ClosePlayfabPanel() {
    co_await engine::WaitSecondsRealtime{3.0f};
    // The popup service is looked up after the wait, since it may have gone during the three
    // seconds. The request routine awaits this before its error callback, so that callback comes
    // after the window has closed.
    if (IPopupWindows* popups = PopupWindows()) popups->CloseErrorWindow();
}

void NetworkAPIManager::DisplayError(const PlayFabError& error) {
    engine::Debug::LogError("ERROR WAS ENCOUNTERED: " + error.GenerateErrorReport());
}

void NetworkAPIManager::OnErrorDefault(const std::string& error) {
    engine::Debug::LogWarning("(NETWORK ERROR) " + error);
}

void NetworkAPIManager::OnErrorDefault(const PlayFabError& error) {
    engine::Debug::LogWarning("[PlayFab] " + error.ErrorMessage);
}

// ---------------------------------------------------------------- images and ping

std::string NetworkAPIManager::ImageServerUrl() {
    NetworkAPIManager* m = instance();
    // Plain concatenation: no slash is inserted, so the configured address has to end in one.
    // Without a manager the result is just "images/", but StartImageLoad then starts nothing.
    return (m ? m->imageServerAddress : std::string()) + "images/";
}

// The image is chosen by these headers alone; each asset-server request goes to the same URL.
NetworkAPIManager::Headers NetworkAPIManager::ImageHeaders(ImageCategory category, const std::string& imageKey) {
    return {{"Category", ImageCategoryName(category)}, {"Key", imageKey}};
}

void NetworkAPIManager::LoadImageFromAssetServer(ImageCategory category, const std::string& imageKey,
                                                 SpriteCallback onImageLoaded) {
    if (imageKey.empty()) {
        engine::Debug::LogError("ImageKey is null or empty");
        return;
    }
    if (!ImageKeyFitsAHeader(imageKey)) return;
    StartImageLoad(ImageServerUrl(), ImageHeaders(category, imageKey), std::move(onImageLoaded));
}

// The unsigned type matters: byte 0xC3 of a UTF-8 key is 195 and passes, whereas as a signed char
// it would be -61, fall below 0x20 and be refused. A line feed (0x0A) is refused and a space
// (0x20) passes. An empty key also passes, so callers test for that first.
bool NetworkAPIManager::ImageKeyFitsAHeader(const std::string& imageKey) {
    for (unsigned char c : imageKey)
        if (c < 0x20 || c == 0x7F) {
            engine::Debug::LogError(
                "(NetworkAPIManager - LoadImageFromAssetServer) The image key holds control characters; nothing is requested");
            return false;
        }
    return true;
}

void NetworkAPIManager::LoadImageFromURL(const std::string& url, SpriteCallback onImageLoaded, Headers headers) {
    if (url.empty()) {
        engine::Debug::LogError("(NetworkAPIManager - LoadImageFromURL) URL is null or empty");
        return;
    }
    StartImageLoad(url, std::move(headers), std::move(onImageLoaded));
}

void NetworkAPIManager::StartImageLoad(std::string url, Headers headers, SpriteCallback onImageLoaded) {
    // The arguments are moved into parameters that LoadImage takes by value, so they live in the
    // routine's own frame after the caller's strings are gone.
    if (NetworkAPIManager* m = instance())
        m->StartRoutine(m->LoadImage(std::move(url), std::move(headers), std::move(onImageLoaded)));
}

engine::Routine NetworkAPIManager::LoadImage(std::string url, Headers headers, SpriteCallback onImageLoaded) {
    struct Pending {
        bool done = false;
        platform::HttpResponse response;
    };
    // Shared between this routine and the HTTP callback. If the routine is stopped before the
    // answer comes, the callback still writes to live memory.
    auto pending = std::make_shared<Pending>();
    platform::HttpRequest request;
    request.url = std::move(url);
    request.headers.assign(headers.begin(), headers.end());
    request.maxBodyBytes = maxImageBytes;
    http_.Send(std::move(request), [pending](platform::HttpResponse r) {
        pending->response = std::move(r);
        pending->done = true;
    });
    while (!pending->done) co_await engine::NextFrame{};

    platform::HttpResponse& r = pending->response;
    // A request can fail in transport or with a status outside 200 to 299. The log then shows the
    // client's error text in the first case and, for example, "HTTP 404" in the second.
    if (r.error != platform::HttpError::None || r.status < 200 || r.status >= 300) {
        std::string why = r.error != platform::HttpError::None ? r.errorText : "HTTP " + std::to_string(r.status);
        engine::Debug::LogError("(NetworkAPIManager - LoadImage) Error loading image from URL: " + why);
        co_return;
    }
    auto texture = std::make_shared<engine::Texture2D>();
    // A body the decoder refuses (not an image, over its size limits) is logged there.
    if (!texture->LoadImage(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size())) co_return;
    // The rectangle spans the whole texture: an image of 256 by 128 gives {0, 0, 256, 128}.
    auto sprite = engine::Sprite::Create(texture, engine::Rect{0, 0, float(texture->width), float(texture->height)},
                                         engine::Vector2{0.5f, 0.5f});
    if (sprite && onImageLoaded) onImageLoaded(std::move(sprite));
}

void NetworkAPIManager::GetPing(std::function<void(int32_t)> pingMSCallback, const std::string& ip) {
    if (ip.empty()) return;
    NetworkAPIManager* m = instance();
    if (!m) return;
    platform::PingSettings settings;
    // Port and timeout are copied when the ping starts, so later changes to the manager's fields
    // affect later pings.
    settings.port = m->pingPort;
    settings.timeoutMs = m->pingTimeoutMs;
    std::shared_ptr<platform::IPing> ping = platform::StartPing(ip, settings);
    if (!ping) return;
    // The lambda captures nothing and takes its state as parameters on purpose. Parameters are
    // kept in the coroutine's frame, while captures would belong to the temporary lambda, which is
    // destroyed at the end of this statement, before the routine resumes. A time of 0 ms counts as
    // an answer; a negative one does not.
    m->StartRoutine([](std::shared_ptr<platform::IPing> p, std::function<void(int32_t)> cb) -> engine::Routine {
        while (!p->isDone()) co_await engine::NextFrame{};
        // No answer within the timeout: pings fail silently.
        if (p->time() >= 0 && cb) cb(p->time());
    }(std::move(ping), std::move(pingMSCallback)));
}

}  // namespace quelmark::backend
