// The lobby connection sequence of NetworkAPIManager: player info (terms, name, item data),
// lobby-address discovery, connection attempts, the lobby's authentication, then the tutorial
// search or the hand-over; the connecting overlay, the failure screen and lobby disconnects.

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/application.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "core/services/match_services.hpp"
#include "engine/reflect.hpp"
#include "engine/ui_controls.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/url.hpp"

namespace quelmark::backend {

namespace {

// Both are looked up in the player's user data by OnCombinedInfo. For the terms the mere presence
// of the key counts, whatever its value; the tutorial key must also hold the text "true".
constexpr const char* kTermsKey = "ToS20242708";
constexpr const char* kTutorialKey = "TutorialPlayed";

// Null while no StormvaleNetwork exists, so callers test the result. Routines call it again after
// a wait instead of keeping the pointer.
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

// Start and OnDestroy both build their delegate here, so the listener removed is bound to the same
// method and object as the one added.
engine::Delegate<DisconnectionReason> DisconnectListener(NetworkAPIManager* m) {
    return engine::Delegate<DisconnectionReason>::Bind<&NetworkAPIManager::DisconnectedFromLobbyServer>(m);
}

}  // namespace

// ---------------------------------------------------------------- life

void NetworkAPIManager::Start() {
    engine::DontDestroyOnLoad(&gameObject());
    LobbyServerDisconnect::AddGlobalListener(DisconnectListener(this));
    if (connectOnStart) cachedRoutine = StartRoutine(DelayedConnection(true, nullptr));
}

void NetworkAPIManager::OnDestroy() {
    SingletonMonoBehaviour<NetworkAPIManager>::OnDestroy();
    LobbyServerDisconnect::RemoveGlobalListener(DisconnectListener(this));
    lobbyFrontendService_.Release();
}

// Clearing the handle matters as much as stopping: LoadIntoMatch starts a sequence of its own only
// while cachedRoutine is empty.
void NetworkAPIManager::StopSequence() {
    if (cachedRoutine) StopRoutine(cachedRoutine);
    cachedRoutine = {};
}

// ---------------------------------------------------------------- waiting window

void NetworkAPIManager::WaitingWindowOwnership::Show() {
    // A repeated Show changes nothing, so a single Close undoes any number of them.
    if (ownsWaitingWindow) return;
    if (IPopupWindows* popups = PopupWindows()) popups->ShowWaitingWindow({});
    ownsWaitingWindow = true;
}

void NetworkAPIManager::WaitingWindowOwnership::Close() {
    if (!ownsWaitingWindow) return;
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
    ownsWaitingWindow = false;
}

// ---------------------------------------------------------------- the sequence

void NetworkAPIManager::ConnectToLobbyServer(bool showInfo, std::function<void()> authenticated) {
    // Without a manager the call does nothing and the authenticated callback never runs. Otherwise
    // the running sequence is stopped first, so that two of them don't count attempts and drive
    // the overlay at once.
    NetworkAPIManager* m = instance();
    if (!m) return;
    m->StopSequence();
    m->cachedRoutine = m->StartRoutine(m->DelayedConnection(showInfo, std::move(authenticated)));
}

// The sequence can end early: attempts used up, a rejected account, a requested start match or the
// tutorial. The authenticated callback runs only when none of these happens. showInfo decides only
// whether the overlay fades out at the end; it fades in either way.
engine::Routine NetworkAPIManager::DelayedConnection(bool showInfo, std::function<void()> authenticated) {
    // Set when the lobby rejected the account. The flag is cleared before the wait, so a rejection
    // that arrives during these ten seconds is kept for WaitForAuthentication.
    if (titlePlayerError_) {
        titlePlayerError_ = false;
        co_await engine::WaitSecondsRealtime{10.0f};
    }
    if (NetworkAPI* api = networkAPI.get()) co_await api->OnEnteringGame();

    auto loadIntoTutorial = std::make_shared<ValueHolder<bool>>();
    // Arguments are named before the await (g++ 12 destroys temporaries in it twice).
    std::function<void(bool)> onInfo = loadIntoTutorial->Setter();
    co_await DisplayPlayerInfo(std::move(onInfo));

    UpdateLoadingText(Localization::QuickFetch(112));
    co_await engine::WaitEndOfFrame{};
    if (engine::GameObject* overlay = NetworkConfirmationUI.get()) FrontendFx::FadeIn(overlay, nullptr, nullptr, 1.0f);

    // CheckConnections returns no result; success shows only in IsConnected. An attempt that ends
    // early, for example on a failed discovery, simply leads to the next round. If the client is
    // connected already, no attempt is made.
    while (!IsConnected()) {
        ++currentConnectAttempts;
        // The count goes up before the test, so maxConnectAttempts is the number of attempts
        // really made: with 3, rounds 1, 2 and 3 connect, and the fourth round sees 4 > 3 and
        // shows the failure screen.
        if (currentConnectAttempts > maxConnectAttempts) {
            FailedConnectingToServer(Localization::QuickFetch(140));
            co_return;
        }
        std::string attempt = "Connecting to the lobby server, attempt " + std::to_string(currentConnectAttempts);
        co_await CheckConnections(std::move(attempt));
    }

    // The counter is a member and outlives this routine, so a successful connection resets it to
    // give the next sequence its full number of attempts.
    currentConnectAttempts = 0;
    UpdateLoadingText(Localization::QuickFetch(39));
    co_await WaitForAuthentication();
    co_await engine::WaitSeconds{1.0f};

    // Copied, not bound by reference: startMatchAfterSignIn returns a reference to the shared
    // slot, which the next statement empties while start is still needed. This test comes before
    // the tutorial, so a requested match wins even for a player who hasn't played the tutorial.
    if (const std::optional<StartMatch> start = startMatchAfterSignIn()) {
        SetStartMatchAfterSignIn(std::nullopt);  // once: later sequences go on as usual
        engine::Debug::Logf("Searching for the offline match {} on {} after the sign-in",
                            MatchGameModeTypeName(start->mode), start->map);
        UpdateLoadingText("Searching for match...");
        gameMode = start->mode;
        matchType = MatchType::Custom;
        if (StormvaleNetwork* network = Network()) network->SearchForMatch(MatchType::Custom, start->mode, start->map);
        co_return;
    }
    // Filled in by DisplayPlayerInfo through the setter. The search takes over from here, so
    // neither the callback nor the cosmetic and bundle data is handled on this path.
    if (loadIntoTutorial->Value) {
        UpdateLoadingText(Localization::QuickFetch(341));
        if (StormvaleNetwork* network = Network()) network->SearchForMatch(matchType, MatchGameModeType::Tutorial, "Tutorial");
        co_return;
    }
    if (authenticated) authenticated();
    ItemDatabaseManager::InititalizeCosmeticData();
    ItemDatabaseManager::InititalizeBundleData();
    co_await engine::WaitSeconds{1.0f};
    // LoadIntoMatch passes false, which keeps the overlay up for the search text it sets next.
    if (showInfo) FadeOutNetworkUI();
    // An empty handle marks the sequence as finished, so a later LoadIntoMatch may start a new
    // one.
    cachedRoutine = {};
}

// ---------------------------------------------------------------- player info

engine::Routine NetworkAPIManager::DisplayPlayerInfo(std::function<void(bool)> completeCb) {
    // Shared by this routine, the request callbacks and the window callbacks, each of which holds
    // a reference. A late reply therefore still finds a live context after the routine has been
    // stopped.
    auto context = std::make_shared<DisplayPlayerInfoContext>();
    context->owner = this;
    context->ShowSyncSpinner();

    GetPlayerCombinedInfoRequest request;
    request.PlayFabId = playerID;
    GetPlayerCombinedInfoRequestParams& p = request.InfoRequestParameters;
    p.GetPlayerProfile = p.GetPlayerStatistics = p.GetTitleData = p.GetUserAccountInfo = p.GetUserData =
        p.GetUserInventory = p.GetUserReadOnlyData = p.GetUserVirtualCurrency = p.GetCharacterInventories = true;
    // The reply may come after the manager is gone, so the callback goes through a Ref and checks
    // it rather than capturing this directly.
    engine::Ref<NetworkAPIManager> self(this);
    GetPlayerCombinedInfo(
        request,
        [self, context](const GetPlayerCombinedInfoResult& info) {
            if (NetworkAPIManager* m = self.get()) m->OnCombinedInfo(context, info);
        },
        [context](const PlayFabError& error) {
            DisplayError(error);
            context->CloseSyncSpinner();
            context->IsError = true;
        });

    // Three independent steps must finish, in whatever order: the item data (Authenticated), the
    // terms and the user name. The windows and the item download run side by side, so a slow
    // download doesn't hold up the terms window. An error in one step ends the wait at once.
    while (!context->IsError && !(context->Authenticated && context->TosAccepted && context->UsernameAccepted))
        co_await engine::NextFrame{};
    context->CloseSyncSpinner();
    if (completeCb) completeCb(context->LoadIntoTutorial);
}

// Sorts the player by two facts, terms stored and name present. With both, no window opens. With
// terms but no name, only the name window opens. Without terms, the terms window opens first and
// its closing leads to the name window if needed. The item download starts in all these cases.
void NetworkAPIManager::OnCombinedInfo(std::shared_ptr<DisplayPlayerInfoContext> context,
                                       const GetPlayerCombinedInfoResult& info) {
    const std::optional<PlayerProfileModel>& profile = info.InfoResultPayload.PlayerProfile;
    // The id from the reply replaces the one used for the request, and OnUsernameWindowClosed uses
    // it for its own request. A reply without a profile leaves it empty.
    playerID = profile ? profile->PlayerId : std::string();
    if (StormvaleNetwork* network = Network()) network->SetPlayFabId(playerID);

    const std::string displayName = profile ? profile->DisplayName : std::string();
    // Remembered in the context because OnTermsWindowClosed needs it later, when this reply is no
    // longer at hand.
    context->needsUsername = displayName.empty();
    if (!context->needsUsername) {
        if (StormvaleNetwork* network = Network()) network->ChangeUsername(displayName);
        context->UsernameAccepted = true;
    }

    const auto& userData = info.InfoResultPayload.UserData;
    const bool termsStored = userData.count(kTermsKey) > 0;
    if (termsStored && !context->needsUsername) {
        context->TosAccepted = true;
    } else {
        // The spinner gives way to the window. The window's closing callback brings it back if the
        // item data is still on its way.
        context->CloseSyncSpinner();
        if (termsStored) {
            context->TosAccepted = true;
            OpenUsernameWindow(context);
        } else {
            OpenTermsWindow(context);
        }
    }

    auto tutorial = userData.find(kTutorialKey);
    // The tutorial is skipped only for the exact value "true". A missing key, "false" or "True"
    // all lead into it.
    context->LoadIntoTutorial = !(tutorial != userData.end() && tutorial->second.Value == "true");
    playerInfo = info;

    ItemDatabase* database = ItemDatabaseManager::GetDatabase();
    // Without a database Authenticated could never become true, so the error flag is raised to let
    // DisplayPlayerInfo leave its wait.
    if (!database) {
        engine::Debug::LogError("(NetworkAPIManager - DisplayPlayerInfo) No item database to load the player's items into");
        context->CloseSyncSpinner();
        context->IsError = true;
        return;
    }
    database->GetDataFromServer(
        [context] {
            context->CloseSyncSpinner();
            context->Authenticated = true;
        },
        [context](const std::string&) {
            context->CloseSyncSpinner();
            context->IsError = true;
        });
}

namespace {
// Opens a sign-in window and calls onClosed once it closes; false when no window could be made.
bool OpenChainWindow(SignInWindowKind window, std::function<void()> onClosed) {
    ISignInWindows* windows = SignInWindows();
    return windows && windows->Open(window, std::move(onClosed));
}
}  // namespace

void NetworkAPIManager::OpenTermsWindow(std::shared_ptr<DisplayPlayerInfoContext> context) {
    engine::Ref<NetworkAPIManager> self(this);
    // If no window can be opened, its closing callback will not come and TosAccepted would stay
    // false; IsError ends the wait in its place.
    if (!OpenChainWindow(SignInWindowKind::TermsAndAgreements, [self, context] {
            if (NetworkAPIManager* m = self.get()) m->OnTermsWindowClosed(context);
        })) {
        context->IsError = true;
    }
}

void NetworkAPIManager::OpenUsernameWindow(std::shared_ptr<DisplayPlayerInfoContext> context) {
    engine::Ref<NetworkAPIManager> self(this);
    if (!OpenChainWindow(SignInWindowKind::Username, [self, context] {
            if (NetworkAPIManager* m = self.get()) m->OnUsernameWindowClosed(context);
        })) {
        context->IsError = true;
    }
}

void NetworkAPIManager::OnTermsWindowClosed(std::shared_ptr<DisplayPlayerInfoContext> context) {
    context->TosAccepted = true;
    // The spinner returns only while the item data is outstanding. Once it has arrived or failed,
    // its callback has already closed the spinner, and nothing would be left there to close it.
    if (context->needsUsername) OpenUsernameWindow(context);
    else if (!context->Authenticated && !context->IsError) context->ShowSyncSpinner();
}

// The closing callback carries no name, so the profile is requested again to learn the one now
// stored. UsernameAccepted is set by that reply, not by the closing itself, so the sequence
// connects with the new name.
void NetworkAPIManager::OnUsernameWindowClosed(std::shared_ptr<DisplayPlayerInfoContext> context) {
    if (!context->Authenticated && !context->IsError) context->ShowSyncSpinner();
    GetPlayerCombinedInfoRequest request;
    request.PlayFabId = playerID;
    request.InfoRequestParameters.GetPlayerProfile = true;
    GetPlayerCombinedInfo(
        request,
        [context](const GetPlayerCombinedInfoResult& info) {
            const auto& profile = info.InfoResultPayload.PlayerProfile;
            if (StormvaleNetwork* network = Network()) network->ChangeUsername(profile ? profile->DisplayName : "");
            context->UsernameAccepted = true;
        },
        [context](const PlayFabError& error) {
            DisplayError(error);
            context->CloseSyncSpinner();
            context->IsError = true;
        });
}

// ---------------------------------------------------------------- one attempt

engine::Routine NetworkAPIManager::CheckConnections(std::string connectionType) {
    NetworkAPIManager* m = instance();
    if (!m || m->IsConnected()) co_return;
    engine::Debug::Log(connectionType);

    auto fetched = std::make_shared<ValueHolder<LobbyFetchResult>>();
    auto error = std::make_shared<ValueHolder<std::string>>();
    std::function<void(const LobbyFetchResult&)> onFetched = fetched->Setter();
    std::function<void(const std::string&)> onError = error->Setter();
    co_await RetrieveLobbyServerFromAPI(std::move(onFetched), std::move(onError));
    // An empty error doesn't prove that a lobby was fetched: with no chosen entry neither callback
    // runs and both holders keep their defaults. The code below then takes the client's own
    // endpoint.
    if (!error->Value.empty()) {
        engine::Debug::LogError("Couldnt retrieve lobby info: " + error->Value);
        co_return;
    }

    StormvaleNetwork* network = Network();
    IUnityClient* client = network ? network->localClient() : nullptr;
    if (!client) co_return;
    const PlayerProfile profile = PlayerProfile::Generate(StormvaleNetwork::playerName(), StormvaleNetwork::playfabId(),
                                                          network->party.get(), engine::Application::version(), false);

    std::string host;
    int tcpPort = 0;
    int udpPort = 0;
    const bool chosen = ServerSelectionHandler::hasInstance() && ServerSelectionHandler::instance()->currentSelectedData;
    if (chosen) {
        // The fetched ports are outside input: a bad one fails the attempt.
        const LobbyFetchResult& r = fetched->Value;
        std::optional<uint16_t> tcp = ParsePort(r.tcpPort);
        std::optional<uint16_t> udp = ParsePort(r.udpPort);
        if (!tcp || !udp) {
            engine::Debug::LogErrorf("Couldnt retrieve lobby info: the lobby's ports are not valid (tcpPort '{}', udpPort '{}')",
                                     r.tcpPort, r.udpPort);
            co_return;
        }
        host = r.ipAddress;
        tcpPort = *tcp;
        udpPort = *udp;
    } else {
        // With no server chosen, the host and ports already set on the client are used.
        host = client->hostName();
        tcpPort = client->port();
        udpPort = client->udpPort();
    }

    // Shared with the completion callback, which may run after this routine has been stopped.
    auto flag = std::make_shared<ConnectCompleteFlag>();
    client->ConnectInBackground(profile, host, tcpPort, udpPort, false,
                                [flag](const std::string& failure) { flag->OnConnectComplete(failure); });
    while (true) {
        // The instance is looked up anew each frame, since the manager can disappear between
        // frames. The wait also ends on a connection or a reported failure.
        NetworkAPIManager* now = instance();
        if (!now || now->IsConnected() || flag->HasFailed) break;
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- discovery

engine::Routine NetworkAPIManager::RetrieveLobbyServerFromAPI(std::function<void(const LobbyFetchResult&)> result,
                                                              std::function<void(const std::string&)> onError) {
    if (!ServerSelectionHandler::hasInstance()) co_return;
    // A copy, because the player's choice can change during the awaits below; both fetches then
    // work on the same entry.
    const std::optional<ServerDataSet> entry = ServerSelectionHandler::instance()->currentSelectedData;
    // No chosen entry: nothing is fetched and neither callback runs.
    if (!entry) co_return;

    auto fetch = std::make_shared<FetchResult>();
    std::string url = entry->fetchApi;
    co_await FetchLobbyServer(std::move(url), fetch);
    if (fetch->Success) {
        if (result) result(fetch->Data);
        co_return;
    }
    // Without an address there is nothing to fall back to, so the first error is final. With one,
    // the caller hears only the outcome of the second fetch.
    if (entry->address.empty()) {
        if (onError) onError(fetch->Error);
        co_return;
    }
    // Used for entries that aren't https. FetchLobbyServer checks this URL like the first one, so
    // a plain http fallback is fetched only if the entry's address is itself a loopback host.
    const std::string fallback = BuildFallbackUrl(entry->fetchApi, entry->address);
    // The same result object serves both fetches; without the reset the first error would still be
    // in it during the second.
    fetch->Reset();
    // Over HTTPS the fallback keeps the original name for the certificate check and connects
    // to the entry's address instead.
    std::optional<platform::UrlParts> parts = platform::ParseUrl(entry->fetchApi);
    std::string again = parts && parts->scheme == "https" ? entry->fetchApi : fallback;
    std::string pinned = parts && parts->scheme == "https" ? entry->address : std::string();
    co_await FetchLobbyServer(std::move(again), fetch, std::move(pinned));
    if (fetch->Success) {
        if (result) result(fetch->Data);
    } else if (onError) {
        onError(fetch->Error);
    }
}

namespace {
// Why a discovery URL may not be fetched (empty when it may): HTTPS anywhere, plain HTTP only
// to a loopback host.
std::string RefusedDiscoveryUrl(const std::string& url) {
    std::string parseError;
    std::optional<platform::UrlParts> parts = platform::ParseUrl(url, &parseError);
    if (!parts) return "the discovery URL '" + url + "' cannot be parsed: " + parseError;
    if (parts->scheme == "https") return {};
    if (parts->scheme == "http" && platform::IsLoopbackHost(parts->host)) return {};
    return "the discovery URL '" + url + "' is refused: discovery runs over https (plain http only to this device)";
}
}  // namespace

// Reports through outResult alone: Success with Data, or Error with a logged text. The strings are
// taken by value so that they live in the coroutine's frame across the awaits.
engine::Routine NetworkAPIManager::FetchLobbyServer(std::string url, std::shared_ptr<FetchResult> outResult,
                                                    std::string pinnedAddress) {
    // Leaves Success untouched, so the caller must pass in a new or reset result.
    auto fail = [&outResult](const std::string& text) {
        engine::Debug::LogError("(NetworkAPIManager - FetchLobbyServer) Error: " + text);
        outResult->Error = text;
    };
    NetworkAPIManager* m = instance();
    if (!m) co_return;
    if (std::string refused = RefusedDiscoveryUrl(url); !refused.empty()) {
        fail(refused);
        co_return;
    }
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    // 64 << 10 is 65536 bytes, far more than an object with an address and two ports needs.
    request.maxBodyBytes = 64u << 10;
    request.caFile = m->discoveryCaFile;
    if (!pinnedAddress.empty() && !platform::IsIpAddress(pinnedAddress)) {
        // The connection can be pinned to a numeric address only: a host name is not resolved
        // here, so the fallback goes to the original host.
        engine::Debug::LogWarning("(NetworkAPIManager - FetchLobbyServer) The fallback address '" + pinnedAddress +
                                  "' is no IP address; the fallback goes to the original host of " + url);
        pinnedAddress.clear();
    }
    if (!pinnedAddress.empty()) {
        std::optional<platform::UrlParts> parts = platform::ParseUrl(url);
        // A colon marks an IPv6 address. The brackets keep its colons apart from those that
        // separate host, port and address in the resolve entry.
        const std::string address =
            pinnedAddress.find(':') != std::string::npos ? "[" + pinnedAddress + "]" : pinnedAddress;
        if (parts) request.resolve.push_back(parts->host + ":" + std::to_string(parts->port) + ":" + address);
    }
    struct Pending {
        bool done = false;
        platform::HttpResponse response;
    };
    // Owned jointly with the HTTP callback, so a reply that arrives after this routine was stopped
    // still writes into live memory.
    auto pending = std::make_shared<Pending>();
    m->http_.Send(std::move(request), [pending](platform::HttpResponse r) {
        pending->response = std::move(r);
        // Set last, so the response is complete when the waiting loop sees it.
        pending->done = true;
    });
    while (!pending->done) co_await engine::NextFrame{};

    const platform::HttpResponse& r = pending->response;
    // Tested before the status, which says something only when a reply came in.
    if (r.error != platform::HttpError::None) {
        fail(r.errorText);
        co_return;
    }
    // Any 2xx status passes: 200 and 204 go on, 302 and 404 fail. The "HTTP/1.1" in the text is
    // fixed, not read from the reply.
    if (r.status < 200 || r.status >= 300) {
        fail("HTTP/1.1 " + std::to_string(r.status));
        co_return;
    }
    // A reply that is no JSON object or lacks a key fails the attempt.
    std::string parseError;
    if (!engine::JsonUtility::IsObjectText(r.body, &parseError)) {
        fail("the discovery reply is not a JSON object: " + parseError);
        co_return;
    }
    // Checked before the conversion, because overwriting leaves a field without a key at its
    // default and the gap would go unnoticed here. A reply without udpPort fails with that key
    // named in the error.
    for (const char* key : {"ipAddress", "tcpPort", "udpPort"})
        if (!engine::JsonUtility::HasMember(r.body, key)) {
            fail(std::string("the discovery reply has no \"") + key + "\"");
            co_return;
        }
    RegisterServerSelectionRecords();
    LobbyFetchResult data;
    engine::JsonUtility::FromJsonOverwrite(r.body, data, "(NetworkAPIManager - FetchLobbyServer) reply",
                                           {.ignoreMaps = true, .ignoreUnknownFields = true, .nullKeepsValue = true});
    outResult->Data = std::move(data);
    outResult->Success = true;
}

// Puts the given address in place of the URL's host. If that fails, the original URL comes back,
// so the caller has a string to fetch in either case.
std::string NetworkAPIManager::BuildFallbackUrl(const std::string& originalUrl, const std::string& ipAddress) {
    std::string error;
    std::optional<std::string> built = platform::ReplaceUrlHost(originalUrl, ipAddress, &error);
    if (!built) {
        engine::Debug::LogError("(NetworkAPIManager - BuildFallbackUrl) Failed to parse URL: " + originalUrl + ". " + error);
        return originalUrl;
    }
    return *built;
}

// ---------------------------------------------------------------- authentication

engine::Routine NetworkAPIManager::WaitForAuthentication() {
    while (true) {
        StormvaleNetwork* network = Network();
        if ((network && network->authenticated) || titlePlayerError_) break;
        co_await engine::NextFrame{};
    }
    if (!titlePlayerError_) co_return;
    UpdateLoadingText("Recreating account, since player wasn't deleted properly...");
    // titlePlayerError_ stays set here on purpose of the next DelayedConnection, which clears it
    // and waits another ten seconds before it begins.
    co_await engine::WaitSecondsRealtime{10.0f};
    // Otherwise the next sequence would take the old sign-in for its own and pass this wait at
    // once.
    if (StormvaleNetwork* network = Network()) network->authenticated = false;
    // The sequence this runs in ends here; the sign-in starts again from the beginning.
    StopSequence();
    // Must follow StopSequence: a listener may start a new sequence, whose handle goes into
    // cachedRoutine, and stopping afterwards would end that new one.
    requestLogin.Invoke();
}

// ---------------------------------------------------------------- match search

namespace {
// A function-local static rather than a member, so the match can be set before a NetworkAPIManager
// exists.
std::optional<NetworkAPIManager::StartMatch>& StartMatchSlot() {
    static std::optional<NetworkAPIManager::StartMatch> slot;
    return slot;
}
}  // namespace

void NetworkAPIManager::SetStartMatchAfterSignIn(std::optional<StartMatch> match) { StartMatchSlot() = std::move(match); }

const std::optional<NetworkAPIManager::StartMatch>& NetworkAPIManager::startMatchAfterSignIn() { return StartMatchSlot(); }

// Runs a full connection sequence first if asked to and none is stored, then searches. With a
// handle already in cachedRoutine it goes straight to the search. The strings are taken by value
// because the routine outlives the call that created it.
engine::Routine NetworkAPIManager::LoadIntoMatch(MatchType matchType, MatchGameModeType gamemode, bool connectToServer,
                                                 std::string preferredMap, std::string customText) {
    NetworkAPIManager* m = instance();
    if (!m) co_return;
    if (connectToServer && !m->cachedRoutine) {
        auto flag = std::make_shared<BoolFlag>();
        m->cachedRoutine = m->StartRoutine(m->DelayedConnection(false, [flag] { flag->SetTrue(); }));
        while (!flag->Value) co_await engine::NextFrame{};
    }
    // Looked up again because the manager may have gone during the wait.
    m = instance();
    if (!m) co_return;
    m->UpdateLoadingText(customText.empty() ? std::string("Searching for match...") : customText);
    m->gameMode = gamemode;
    m->matchType = matchType;
    if (StormvaleNetwork* network = Network()) network->SearchForMatch(matchType, gamemode, preferredMap);
}

// ---------------------------------------------------------------- overlay, failure, disconnects

void NetworkAPIManager::UpdateLoadingText(const std::string& txt) {
    if (engine::Text* t = loadingStateText.get()) t->text = txt;
}

void NetworkAPIManager::FadeOutNetworkUI() {
    if (engine::GameObject* overlay = NetworkConfirmationUI.get()) FrontendFx::FadeOut(overlay, nullptr, nullptr, 1.0f);
}

// Serves both used-up attempts and an outdated build. The overlay is switched off at once instead
// of faded, and the sequence is stopped so that it can't change the texts or connect behind the
// failure screen.
void NetworkAPIManager::FailedConnectingToServer(const std::string& text) {
    if (engine::GameObject* screen = NetworkFailedUI.get()) screen->SetActive(true);
    if (engine::GameObject* overlay = NetworkConfirmationUI.get()) overlay->SetActive(false);
    if (engine::Text* t = NetworkFailedText.get()) t->text = text;
    if (engine::Button* button = NetworkFailedUIButton.get())
        button->onClick.AddListener(engine::Delegate<>::Bind<&NetworkAPIManager::OnNetworkFailedUIButtonClicked>(this));
    StopSequence();
}

void NetworkAPIManager::OnNetworkFailedUIButtonClicked() {
    if (engine::Button* button = NetworkFailedUIButton.get()) button->onClick.RemoveAllListeners();
    engine::Application::Quit();
}

// An old build ends in the failure screen and shows no panel. An invalid account only raises the
// flag, which WaitForAuthentication or the next sequence acts on, and then goes on to the panel
// lookup like the other reasons. A reason without a panel shows nothing.
void NetworkAPIManager::DisconnectedFromLobbyServer(DisconnectionReason reason) {
    if (reason == DisconnectionReason::OnOldBuild) {
        FailedConnectingToServer("Your App version is not the latest, please update your game!");
        return;
    }
    if (reason == DisconnectionReason::InvalidAccount) {
        engine::Debug::Log("Your account was invalid, recreating...");
        titlePlayerError_ = true;
    }
    auto panel = panelsForDisconnect.find(reason);
    if (panel == panelsForDisconnect.end() || !panel->second) return;
    Entity* entity = PoolingManager::GetFromPool<Entity>(panel->second);
    if (!entity) return;
    engine::GameObject& go = entity->gameObject();
    go.SetActive(true);
    engine::GameObject* parent = parentForSubPanels.get();
    // A pooled panel may still sit under the right parent from earlier use, so it is moved only if
    // needed. The false keeps its local placement instead of its world position.
    if (parent && go.transform().parent() != &parent->transform()) go.transform().SetParent(&parent->transform(), false);
    ResizePanel(go);
}

// Called after the parent is set, since scale and offsets are relative to it. Zero offsets put the
// panel's corners exactly on its anchors, so a panel with stretched anchors fills the parent.
void NetworkAPIManager::ResizePanel(engine::GameObject& uiElement) {
    uiElement.transform().SetLocalScale(engine::Vector3{1, 1, 1});
    if (auto* rect = uiElement.GetComponent<engine::RectTransform>()) {
        rect->SetOffsetMin(engine::Vector2{0, 0});
        rect->SetOffsetMax(engine::Vector2{0, 0});
    }
}

}  // namespace quelmark::backend

using QmNetworkAPIManager = quelmark::backend::NetworkAPIManager;
// The reflected names are plain strings: renaming a member in C++ doesn't change them, and each
// string must be adjusted by hand if it is to follow.
QM_REFLECT(QmNetworkAPIManager) {
    using M = quelmark::backend::NetworkAPIManager;
    engine::reflect::Type<M>("NetworkAPIManager")
        .Base<engine::Component>()
        .Field("connectOnStart", &M::connectOnStart)
        .Field("maxConnectAttempts", &M::maxConnectAttempts)
        .Field("NetworkConfirmationUI", &M::NetworkConfirmationUI)
        .Field("loadingStateText", &M::loadingStateText)
        .Field("NetworkFailedUI", &M::NetworkFailedUI)
        .Field("NetworkFailedText", &M::NetworkFailedText)
        .Field("NetworkFailedUIButton", &M::NetworkFailedUIButton)
        .Field("parentForSubPanels", &M::parentForSubPanels)
        .Method("OnNetworkFailedUIButtonClicked", &M::OnNetworkFailedUIButtonClicked);
}
