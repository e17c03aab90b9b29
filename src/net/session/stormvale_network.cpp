#include "net/session/stormvale_network.hpp"

#include "core/services/windows.hpp"
#include "engine/application.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/session/lobby_requests.hpp"

namespace quelmark {

namespace {
// Built on first use and kept for the rest of the process, so the reference frontend() hands out
// stays valid even though no service owns it.
StandInLobbyFrontend& StandInFrontend() {
    static StandInLobbyFrontend f;
    return f;
}
NoGameModeFrontend& NoGameModeUi() {
    static NoGameModeFrontend f;
    return f;
}
DroppingReplicationHandler& DroppingReplication() {
    static DroppingReplicationHandler h;
    return h;
}
}  // namespace

DisconnectionReason StormvaleNetwork::lobbyserverDisconnectReason = DisconnectionReason::DefaultDisconnect;
DisconnectionReason StormvaleNetwork::gameserverDisconnectReason = DisconnectionReason::DefaultDisconnect;

// Returns a reference to the live string in localPlayer(): a later SetPlayfabId changes what the
// holder sees. Copy it to remember an earlier identity.
const std::string& LocalPlayerId() { return StormvaleNetwork::playfabId(); }

// A function-local static, not a manager member, so the identity exists before the first manager
// and outlasts any one instance.
LobbyPlayer& StormvaleNetwork::localPlayer() {
    static LobbyPlayer p;
    return p;
}
GameServerDisconnect& StormvaleNetwork::gameServerDisconnect() {
    static GameServerDisconnect e;
    return e;
}
LobbyServerDisconnect& StormvaleNetwork::lobbyServerDisconnect() {
    static LobbyServerDisconnect e;
    return e;
}
FailedToConnectToGameServerEvent& StormvaleNetwork::failedToConnectToGameServer() {
    static FailedToConnectToGameServerEvent e;
    return e;
}
MatchPlayerPtr& StormvaleNetwork::localMatchPlayerCache() {
    static MatchPlayerPtr p;
    return p;
}

ILobbyFrontend& StormvaleNetwork::frontend() {
    ILobbyFrontend* f = engine::GetService<ILobbyFrontend>();
    return f ? *f : StandInFrontend();
}
ILobbyItemDatabase& StormvaleNetwork::itemDatabase() {
    static StandInLobbyItemDatabase standIn;
    ILobbyItemDatabase* d = engine::GetService<ILobbyItemDatabase>();
    return d ? *d : standIn;
}
IMatchFrontend& StormvaleNetwork::matchFrontend() {
    IMatchFrontend* f = engine::GetService<IMatchFrontend>();
    return f ? *f : NoGameModeUi();
}
IReplicationHandler& StormvaleNetwork::replication() {
    IReplicationHandler* h = engine::GetService<IReplicationHandler>();
    return h ? *h : DroppingReplication();
}

void NoGameModeFrontend::ShowCustomInfo(const std::string&, std::function<void()> completed, float, int) {
    // Nothing is displayed, so completed runs at once, before this call returns. Dropping it would
    // leave a caller that continues from the callback stuck.
    if (completed) completed();
}

void NoGameModeFrontend::ShowSimpleModal(const SimpleModal& modal) {
    if (IPopupWindows* popups = PopupWindows())
        popups->ShowModal(ModalWindowRequest{modal.title, modal.text, nullptr, modal.caching, modal.duplicateCheck,
                                             modal.blocking});
    else engine::Debug::Log(modal.title + ": " + modal.text);
}

// ---- state ----

const std::vector<LobbyMatchPtr>* StormvaleNetwork::matches() {
    // nullptr means no update has arrived; an update without listings gives a pointer to an empty
    // vector. The pointer reaches into latestMatches, so don't keep it past the next update.
    if (!hasInstance()) return nullptr;
    auto* self = instance();
    return self && self->latestMatches ? &self->latestMatches->matches : nullptr;
}

std::optional<std::string> StormvaleNetwork::lastMatchUpdate() {
    if (!hasInstance()) return std::nullopt;
    auto* self = instance();
    if (!self || !self->latestMatches) return std::nullopt;
    return self->latestMatches->lastUpdateTime;
}

// Setting the match that is already current changes nothing: the player cache and the carrier
// marks are touched only when the match differs or is cleared.
void StormvaleNetwork::SetCurrentMatch(MatchPtr m) {
    // The cached local match player belongs to the match it was found in.
    if (!m || m != match_.currentMatch) localMatchPlayerCache().reset();
    // A match taken up here starts from the carrier marks its players arrive with.
    if (m && m != match_.currentMatch)
        for (const MatchPlayerPtr& p : m->players)
            if (p) p->objectiveUtilitySeen = p->hasObjectiveUtility();
    // Must come last: the tests above compare m with the previous match, and the move leaves m
    // empty.
    match_.currentMatch = std::move(m);
}

// A silent reconnect still counts as being in the lobby, so a short drop doesn't look like leaving
// it.
bool StormvaleNetwork::isInLobby() const {
    return localClient_ &&
           (localClient_->isInSilentReconnect() || localClient_->connectionState() == ConnectionState::Connected);
}

// A connection alone is not enough: there must also be a current match or a custom lobby. With
// only a custom lobby this is true while currentMatch is null, so callers must test the match
// before using it.
bool StormvaleNetwork::isInMatch() const {
    return (match_.currentMatch || currentCustomLobby) && localMatchClient_ &&
           (localMatchClient_->isInSilentReconnect() ||
            localMatchClient_->connectionState() == ConnectionState::Connected);
}

bool StormvaleNetwork::isMasterClient() {
    if (!hasInstance()) return false;
    auto* self = instance();
    // currentMatch is tested besides isInMatch(), which a custom lobby alone can satisfy; without
    // that test the masterClientID read could go through a null pointer.
    return self && self->isInMatch() && self->match_.currentMatch && playfabId() == self->match_.currentMatch->masterClientID;
}

// Scans the players once and then answers from the cache until SetCurrentMatch clears it. A failed
// search is not remembered, so a local player who joins the list later is found by the next call.
MatchPlayerPtr StormvaleNetwork::localMatchPlayer() {
    if (!hasInstance()) return nullptr;
    auto* self = instance();
    if (!self || !self->match_.currentMatch) return nullptr;
    auto& cache = localMatchPlayerCache();
    if (!cache) {
        for (auto& p : self->match_.currentMatch->players)
            if (p && p->playerID == playfabId()) {
                cache = p;
                break;
            }
    }
    return cache;
}

const NetworkSettings& StormvaleNetwork::networkSettings() {
    if (!cachedSettings_) cachedSettings_ = NetworkSettings::Load();
    return *cachedSettings_;
}

std::optional<CurrentMatchInfo> StormvaleNetwork::CurrentMatch() const {
    if (!match_.currentMatch) return std::nullopt;
    return CurrentMatchInfo{match_.currentMatch->mapName().value_or(std::string()), match_.currentMatch->gamemode};
}

// Reads name, id and party at the moment of the call. The connect routines and the reconnect hooks
// call it per attempt, so a retry carries the present party and not the one from the first try.
PlayerProfile StormvaleNetwork::GenerateProfile() const {
    return PlayerProfile::Generate(playerName(), playfabId(), party.get(), engine::Application::version(), false);
}

// ---- lifecycle ----

void StormvaleNetwork::Awake() {
    LoadNetworkSettings();
    // The token keeps this manager registered as the current-match source. The service refers to
    // this object, so OnDestroy has to release it.
    currentMatchService_ = engine::RegisterService<const ICurrentMatchSource>(this);
    replicationBridge_ = MakeReplicationBridge(*this);
    replicationBridge_->Install();
}

// Empties the view lists and logs; the settings asset itself is read by networkSettings() when
// first asked for.
void StormvaleNetwork::LoadNetworkSettings() {
    ClearViewLists();
    engine::Debug::Log("Network had been initialized!");
}

void StormvaleNetwork::OnDestroy() {
    SingletonMonoBehaviour::OnDestroy();
    if (replicationBridge_) replicationBridge_->Uninstall();
    cachedBehaviours_.Clear();
    currentMatchService_.Release();
}

// ---- listener registry ----

ListenerToken StormvaleNetwork::Listen(INetworkMessageListener* listener) {
    // The caller must store the token, since discarding it ends the registration immediately. A
    // null listener or a missing manager gives an empty token, and nothing here registers the
    // listener later.
    if (!listener) return {};
    auto* self = instance();
    return self ? self->cachedBehaviours_.staticBehaviours.Register(listener) : ListenerToken();
}
ListenerToken StormvaleNetwork::Listen(ChatBase* listener) {
    if (!listener) return {};
    auto* self = instance();
    return self ? self->cachedBehaviours_.chats.Register(listener) : ListenerToken();
}
// No token guards this registration: the registry keeps the bare pointer, so the listener must be
// removed before it is destroyed.
void StormvaleNetwork::AddNetworkListener(INetworkMessageListener* listener) {
    if (!listener) return;
    if (auto* self = instance()) self->cachedBehaviours_.staticBehaviours.Add(listener);
}
void StormvaleNetwork::AddNetworkListener(ChatBase* listener) {
    if (!listener) return;
    if (auto* self = instance()) self->cachedBehaviours_.chats.Add(listener);
}
void StormvaleNetwork::RemoveNetworkListener(INetworkMessageListener* listener) {
    auto* self = instance();
    if (!self) return;
    self->cachedBehaviours_.staticBehaviours.Remove(listener);
}
void StormvaleNetwork::RemoveNetworkListener(ChatBase* listener) {
    auto* self = instance();
    if (!self) return;
    self->cachedBehaviours_.chats.Remove(listener);
}

void StormvaleNetwork::ExecuteOnChats(const std::function<void(ChatBase&)>& callback) {
    cachedBehaviours_.chats.ForEach([&](ChatBase& chat) {
        // Guarded per chat: an exception from one is logged and the remaining chats still get the
        // call.
        try {
            callback(chat);
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    });
}

// The chat is registered from Awake to OnDestroy. A derived class that replaces either one must
// call the base version, or it receives nothing or stays registered too long.
void ChatBase::Awake() { listening_ = StormvaleNetwork::Listen(this); }
void ChatBase::OnDestroy() { listening_.Release(); }

// ---- connections ----

void StormvaleNetwork::DestroyConnection(IUnityClient*& slot) {
    // slot is a reference to the owner's pointer, so nulling it is visible to the connect
    // routines, whose waits end when they find it empty. The cast is needed because the client
    // interface is not itself a component type.
    if (!slot) return;
    if (auto* component = dynamic_cast<engine::Component*>(slot)) engine::Destroy(component);
    slot = nullptr;
}

// The lambdas keep a bare this, so the client must not outlive the manager; InitializeLobbyClient
// adds it to the manager's own object.
void StormvaleNetwork::HookOnlineLobby(UnityClient* client) {
    client->AddMessageReceived([this](IUnityClient& sender, MessageReceivedEventArgs& args) { OnLobbyMessage(sender, args); });
    client->AddDisconnected([this](IUnityClient&, DisconnectedEventArgs&) { OnLobbyDisconnected(); });
    // A silent reconnection authenticates with a fresh profile of the current identity.
    client->reconnectProfileSource = [this] { return GenerateProfile(); };
}

void StormvaleNetwork::HookOfflineLobby(OfflineUnityClient* client) {
    auto* lobby = gameObject().AddComponent<OfflineLobby>();
    lobby->client = client;
    client->server = lobby;
    client->AddMessageReceived(
        [this](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) { OnOfflineLobbyMessage(sender, args); });
    client->AddDisconnected([this](IUnityClient&, OfflineDisconnectEventArgs&) { OnLobbyDisconnected(); });
    // Has to stay last: the loopback calls handlers directly, so an answer can arrive inside this
    // call, when both links and both subscriptions must already be in place.
    lobby->Authenticate(std::string());
}

// The replacement handlers are tested when a message or disconnect arrives, not while hooking, so
// they can be set or cleared on a live connection. A client of neither type gets no handlers.
void StormvaleNetwork::HookMatchClient(IUnityClient* client) {
    if (auto* online = dynamic_cast<UnityClient*>(client)) {
        online->AddMessageReceived([this](IUnityClient& sender, MessageReceivedEventArgs& args) {
            if (gameServerHandlers.online) gameServerHandlers.online(sender, args);
            else OnGameServerMessageReceived(sender, args);
        });
        // Only the online subscription's id is stored; with an offline client the field keeps the
        // 0 that CreateMatchClient wrote.
        matchDisconnectHandlerId_ = online->AddDisconnected([this](IUnityClient&, DisconnectedEventArgs&) {
            if (gameServerHandlers.disconnected) gameServerHandlers.disconnected(false);
            else OnGameServerDisconnected(false);
        });
        online->reconnectProfileSource = [this] { return GenerateProfile(); };
    } else if (auto* offline = dynamic_cast<OfflineUnityClient*>(client)) {
        offline->AddMessageReceived([this](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            if (gameServerHandlers.offline) gameServerHandlers.offline(sender, args);
            else OnGameServerMessageReceived(sender, args);
        });
        offline->AddDisconnected([this](IUnityClient&, OfflineDisconnectEventArgs&) {
            if (gameServerHandlers.disconnected) gameServerHandlers.disconnected(true);
            else OnGameServerDisconnected(true);
        });
    }
}

IMatchServer* StormvaleNetwork::CreateOfflineServer(MatchGameModeType mode) {
    const auto* factory = engine::FindService<OfflineServerFactoryService>();
    // Covers both a missing service and a registered but empty function, which would throw when
    // called. Callers must expect the null result.
    if (!factory || !*factory) {
        engine::Debug::LogError("No in-process match server is available for mode " + MatchGameModeTypeName(mode));
        return nullptr;
    }
    return (*factory)(gameObject(), mode);
}

void StormvaleNetwork::SetupOfflineClient(MatchGameModeType mode, const std::string& mapName,
                                          std::shared_ptr<IGamemodeData> data,
                                          std::shared_ptr<GamemodeSettings> settings,
                                          std::optional<std::vector<MatchPlayerPtr>> players) {
    // Replaces any existing match client, an online one included, and hooks the handlers before
    // the server can send anything.
    auto* client = InitializeMatchClient<OfflineUnityClient>();
    IMatchServer* server = CreateOfflineServer(mode);
    client->server = server;
    MatchFoundResponse empty;
    // Listeners are told even when no server could be created; setup stops only afterwards.
    ExecuteOnNetworkMessageListeners<IMenuMessageListener>([&](IMenuMessageListener& l) { l.OnMatchServerFound(empty); });
    if (!server) return;
    server->SetGamemodeData(std::move(data));
    server->SetGamemodeSettings(std::move(settings));
    server->SetPlayers(players.value_or(std::vector<MatchPlayerPtr>{}));
    // Comes after data, settings and players, so the server has them when it handles the
    // authentication and starts to answer.
    server->Authenticate(mapName);
}

// ---- connecting to a game server ----

void StormvaleNetwork::ConnectToGameServer(const std::string& ip, uint16_t tcp, uint16_t udp,
                                           std::function<void(const std::string&)> callback, bool /*authenticate*/) {
    // A newer request replaces a running one. The stopped routine goes no further, so its callback
    // is not called.
    if (connectToGameServer.running()) StopRoutine(connectToGameServer);
    connectToGameServer = StartRoutine(ConnectRoutine(ip, tcp, udp, std::move(callback)));
}

// The text and callback are taken by value because the coroutine outlives the caller's arguments;
// references would dangle after the first suspension.
engine::Routine StormvaleNetwork::ConnectRoutine(std::string ip, uint16_t tcp, uint16_t udp,
                                                 std::function<void(const std::string&)> callback) {
    int attempt = 0;
    // The loop below takes Connected as success, so a connection still up from before must be
    // dropped first, or the old server would be reported as the new one.
    if (localMatchClient_ && localMatchClient_->connectionState() == ConnectionState::Connected)
        localMatchClient_->ResetConnection();
    while (true) {
        // The client may have been destroyed during the wait at the end of the previous round.
        // Failures go to both the callback and the event; success goes to the callback only.
        if (!localMatchClient_) {
            if (callback) callback("Failed to connect");
            failedToConnectToGameServer().Invoke("Failed to connect to gameserver");
            co_return;
        }
        if (localMatchClient_->connectionState() == ConnectionState::Connected) {
            if (callback) callback(std::string());
            co_return;
        }
        ++attempt;
        // With the defaults of 5 attempts and 1 second, attempt 1 starts at once and attempts 2 to
        // 5 each wait a second. Count 6 waits once more and then gives up, so the failure is
        // reported a second after the fifth try fails.
        if (attempt >= 2) co_await engine::WaitSecondsRealtime{matchDelayForReconnectInSeconds};
        if (attempt > maxReconnectAttempts) {
            if (callback) callback("Failed to connect");
            failedToConnectToGameServer().Invoke("Failed to connect to gameserver");
            co_return;
        }
        // Each attempt has its own shared flag: a late callback finds it still allocated and can't
        // mark the following attempt as failed.
        auto failed = std::make_shared<bool>(false);
        localMatchClient_->ConnectInBackground(GenerateProfile(), ip, tcp, udp, true,
                                               [failed](const std::string& failure) {
                                                   if (!failure.empty()) *failed = true;
                                               });
        engine::WaitUntil settled{[this, failed] {
            return *failed || !localMatchClient_ || localMatchClient_->connectionState() == ConnectionState::Connected;
        }};
        co_await settled;
    }
}

engine::RoutineHandle StormvaleNetwork::ConnectToServerSync(IUnityClient* client, bool /*authenticate*/,
                                                            std::function<void(bool)> done) {
    return StartRoutine(ConnectSyncRoutine(client, std::move(done)));
}

engine::Routine StormvaleNetwork::ConnectSyncRoutine(IUnityClient* client, std::function<void(bool)> done) {
    // The connection may be replaced while this runs: follow it through its owner slot.
    bool isLobby = client == localClient_;
    // A lobby connection is followed to its replacement, but a replaced match client yields null,
    // which ends the loop and reports false. A client held in neither slot does the same at once.
    auto current = [this, isLobby, client]() -> IUnityClient* {
        if (isLobby) return localClient_;
        return client == localMatchClient_ ? client : nullptr;
    };
    int tries = 0;
    while (current() && current()->connectionState() != ConnectionState::Connected) {
        // With a limit of 5, tries 1 to 5 connect and the sixth count leaves the loop. There is no
        // delay between tries here, unlike ConnectRoutine. A client already connected skips the
        // loop and reports true.
        if (++tries > maxReconnectAttempts) break;
        IUnityClient* c = current();
        // Any answer sets this flag, success or failure; the connection state decides whether the
        // loop goes round again.
        auto settledFlag = std::make_shared<bool>(false);
        c->ConnectInBackground(GenerateProfile(), c->hostName(), c->port(), c->udpPort(), true,
                               [settledFlag](const std::string&) { *settledFlag = true; });
        engine::WaitUntil settled{[settledFlag, current] {
            return *settledFlag || !current() || current()->connectionState() == ConnectionState::Connected;
        }};
        co_await settled;
    }
    bool ok = current() && current()->connectionState() == ConnectionState::Connected;
    if (done) done(ok);
}

// ---- pause and focus ----

void StormvaleNetwork::OnApplicationPause(bool pause) {
    if (localMatchClient_) localMatchClient_->SendMessage(GameRequest::PlayerPausedUpdate, NetworkedValue(pause), true, 0);
    if (pause) timeOfAppPauseRealtime = engine::Time::realtimeSinceStartup();
    else Resume();
}

void StormvaleNetwork::OnApplicationFocus(bool focused) {
    if (!focused) timeOfAppPauseRealtime = engine::Time::realtimeSinceStartup();
    else Resume();
}

void StormvaleNetwork::Resume() {
    // Read before the catch-up, which resets the stamp to -1. Regaining focus and unpausing may
    // both call Resume; the second finds no stamp, so the time away is deducted once and no second
    // resync is asked for.
    bool pending = timeOfAppPauseRealtime >= 0;
    CatchUpMatchTimerAfterResume();
    if (pending && loadedIntoMatchScene && isInMatch()) TrySendMatchResyncRequest();
}

void StormvaleNetwork::CatchUpMatchTimerAfterResume() {
    if (timeOfAppPauseRealtime < 0) return;
    double elapsed = engine::Time::realtimeSinceStartup() - timeOfAppPauseRealtime;
    // Cleared before the early return below, so a pause spent without a match can't be deducted
    // from a later one.
    timeOfAppPauseRealtime = -1;
    if (elapsed <= 0 || !match_.currentMatch) return;
    // Paused at 100 and resumed at 130 with 90 on the timer leaves 60; with 20 on the timer the
    // result is -10, which is raised to 0.
    double left = static_cast<double>(match_.currentMatch->matchTimer) - elapsed;
    match_.currentMatch->UpdateTimer(static_cast<float>(left < 0 ? 0 : left));
    IMatchFrontend& ui = matchFrontend();
    if (ui.gameModeExists() && ui.hudExists()) ui.SetHudTime(static_cast<float>(match_.currentMatch->matchTimer));
}

void StormvaleNetwork::TrySendMatchResyncRequest() {
    double now = engine::Time::realtimeSinceStartup();
    // After a request at 50.0, one at 50.4 is dropped, not queued, while one at 51.0 passes
    // because exactly one second is not below the limit.
    if (now - lastResyncRequestRealtime < MIN_RESYNC_REQUEST_INTERVAL_SECONDS) return;
    // Stamped even when no match client exists, so such a call also starts the one-second
    // interval.
    lastResyncRequestRealtime = now;
    if (localMatchClient_) localMatchClient_->SendMessage(GameRequest::ResyncMatchObjects, true, 0);
}

}  // namespace quelmark

using QmStormvaleNetwork = quelmark::StormvaleNetwork;
// The field names are plain strings: renaming a member does not rename its reflected field, so
// both must be kept in step by hand.
QM_REFLECT(QmStormvaleNetwork) {
    engine::reflect::Type<quelmark::StormvaleNetwork>("StormvaleNetwork")
        .Base<engine::Component>()
        .Field("maxReconnectAttempts", &quelmark::StormvaleNetwork::maxReconnectAttempts)
        .Field("matchDelayForReconnectInSeconds", &quelmark::StormvaleNetwork::matchDelayForReconnectInSeconds);
}

using QmChatBase = quelmark::ChatBase;
QM_REFLECT(QmChatBase) { engine::reflect::Type<quelmark::ChatBase>("ChatBase").Base<engine::Component>(); }
