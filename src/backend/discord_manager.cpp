/*
 * Signs the player in to the presence service and switches the rich presence between lobby and
 * match. Awake creates the client and hooks up the listeners, so it has to run before the methods
 * that use client_. Sign-in is a chain of callbacks: Authenticate, the authorisation code, the
 * token, Connect, and last the Ready status, which sets the lobby presence and hands over the
 * user. A failed step before Connect ends the chain through Fail.
 */
#include "backend/discord_manager.hpp"

#include "core/core_events.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/records.hpp"

namespace quelmark::backend {

namespace {
struct MapImage {
    std::string_view map;
    std::string_view key;
};
// Maps may share an image: OasisBasement uses that of Oasis, and Tutorial that of Subway.
constexpr MapImage kMapImages[] = {
    {"Mansion", "mansiontempcapture"}, {"Oasis", "oasistempcapture"},     {"OasisBasement", "oasistempcapture"},
    {"Subway", "subwaytempcapture"},   {"Tutorial", "subwaytempcapture"},
};

// Adding and removing both build their delegate here, so the two name the same method and object.
engine::Delegate<PackagedLevel*> SceneLoadedListener(DiscordManager* m) {
    return engine::Delegate<PackagedLevel*>::Bind<&DiscordManager::OnSceneLoaded>(m);
}
}  // namespace

// The match is exact, case included. An unknown or empty name gives an empty view; other results
// point into the constant table and stay valid.
std::string_view MapImageKey(std::string_view mapName) {
    for (const MapImage& m : kMapImages)
        if (m.map == mapName) return m.key;
    return {};
}

platform::PresenceActivity LobbyPresence() {
    platform::PresenceActivity a;
    a.type = platform::PresenceActivityType::Playing;
    a.state = "In Lobby";
    a.supportedPlatforms = DiscordManager::GetPlatform();
    a.hasParty = true;
    a.party.maxSize = 5;
    a.party.currentSize = 1;
    a.party.privacy = platform::PresencePartyPrivacy::Public;
    // Each lobby update carries a freshly made party id.
    a.party.id = Guid::NewGuid().ToString();
    return a;
}

platform::PresenceActivity MatchPresence(const std::string& mapName) {
    platform::PresenceActivity a;
    a.type = platform::PresenceActivityType::Playing;
    a.state = "In Match";
    a.supportedPlatforms = DiscordManager::GetPlatform();
    a.hasAssets = true;
    // For "Subway" both images are "subwaytempcapture"; a map that is not in the table still shows
    // its name, with empty image keys.
    const std::string key(MapImageKey(mapName));
    a.assets.smallImage = key;
    a.assets.largeImage = key;
    a.assets.smallText = mapName;
    a.assets.largeText = mapName;
    return a;
}

// dynamic_cast of a null pointer gives null, so a null package resets the presence too; a
// GlobalMapsPackage leaves it as it is.
bool LoadResetsPresence(const PackagedLevel* package) { return dynamic_cast<const GlobalMapsPackage*>(package) == nullptr; }

// ---------------------------------------------------------------- life

void DiscordManager::Awake() {
    client_ = platform::CreatePresenceService();
    client_->AddLogCallback(&DiscordManager::OnLog, platform::PresenceLogSeverity::Error);
    // The callback holds a Ref instead of a bare this and checks it before use, so a status that
    // finds no manager is dropped.
    engine::Ref<DiscordManager> self(this);
    client_->SetStatusChangedCallback(
        [self](platform::PresenceStatus status, platform::PresenceClientError error, int32_t code) {
            if (DiscordManager* m = self.get()) m->OnStatusChanged(status, error, code);
        });
    networkListener_ = StormvaleNetwork::Listen(static_cast<IMenuMessageListener*>(this));
    StartLoadingScenesEvent::AddGlobalListener(SceneLoadedListener(this));
}

void DiscordManager::OnDestroy() {
    SingletonMonoBehaviour<DiscordManager>::OnDestroy();
    StartLoadingScenesEvent::RemoveGlobalListener(SceneLoadedListener(this));
    if (client_ && client_->GetStatus() == platform::PresenceStatus::Connected) client_->Disconnect();
    networkListener_ = ListenerToken();
}

// ---------------------------------------------------------------- authorisation

void DiscordManager::Authenticate(UserCallback cb, FailureCallback failed) {
    callback = std::move(cb);
    failedCallback_ = std::move(failed);
    platform::PresenceCodeVerifier verifier = client_->CreateAuthorizationCodeVerifier();
    // The verifier is kept until the code is traded for a token. Authorize gets only the challenge
    // made with it, which lets the service tie the two requests together.
    codeVerifier = verifier.verifier;
    platform::PresenceAuthorizeArgs args;
    args.clientId = clientId;
    args.scopes = client_->DefaultPresenceScopes();
    args.codeChallenge = verifier.challenge;
    engine::Ref<DiscordManager> self(this);
    client_->Authorize(args, [self](const platform::PresenceResult& result, const std::string& code,
                                    const std::string& redirectUri) {
        if (DiscordManager* m = self.get()) m->OnAuthorizeResult(result, code, redirectUri);
    });
}

void DiscordManager::OnAuthorizeResult(const platform::PresenceResult& result, const std::string& code,
                                       const std::string& redirectUri) {
    // The authorisation code is a credential: only the result's error text is logged.
    engine::Debug::Log(result.error);
    if (!result.successful) {
        Fail(result.error);
        return;
    }
    GetTokenFromCode(code, redirectUri);
}

void DiscordManager::GetTokenFromCode(const std::string& code, const std::string& redirectUri) {
    engine::Ref<DiscordManager> self(this);
    client_->GetToken(clientId, code, codeVerifier, redirectUri,
                      [self](const platform::PresenceResult& result, const std::string& accessToken) {
                          DiscordManager* m = self.get();
                          if (!m) return;
                          // An empty token, not the result's flag, decides that this step failed.
                          if (accessToken.empty())
                              m->OnRetrieveTokenFailed(result.error);
                          else
                              m->OnReceivedToken(accessToken);
                      });
}

void DiscordManager::OnReceivedToken(const std::string& token) {
    // The access token is never logged.
    engine::Ref<DiscordManager> self(this);
    client_->UpdateToken(platform::PresenceTokenType::Bearer, token, [self](const platform::PresenceResult& result) {
        DiscordManager* m = self.get();
        if (!m) return;
        if (!result.successful) {
            engine::Debug::LogError("Failed to use token, " + result.error);
            m->Fail(result.error);
            return;
        }
        // Nothing is reported to the caller yet; the sign-in finishes when OnStatusChanged sees
        // Ready.
        m->client_->Connect();
    });
}

void DiscordManager::OnRetrieveTokenFailed(const std::string& reason) {
    engine::Debug::LogError("Failed to retrieve token");
    Fail(reason);
}

// The success callback is dropped so that a later Ready does not report to it. The failure
// callback is moved out and its member cleared before the call, so a handler may start
// Authenticate again without its new callbacks being wiped.
void DiscordManager::Fail(const std::string& reason) {
    callback = nullptr;
    FailureCallback failed = std::move(failedCallback_);
    failedCallback_ = nullptr;
    if (failed) failed(reason);
}

void DiscordManager::OnStatusChanged(platform::PresenceStatus status, platform::PresenceClientError error,
                                     int32_t code) {
    engine::Debug::Logf("Status changed: {}", static_cast<int32_t>(status));
    if (error != platform::PresenceClientError::None)
        engine::Debug::LogErrorf("Error: {}, code: {}", static_cast<int32_t>(error), code);
    if (status == platform::PresenceStatus::Ready) ClientReady();
}

void DiscordManager::ClientReady() {
    SetLobbyStatus();
    // Both members are cleared before the call, so that the callback may start a new sign-in. On a
    // Ready with no sign-in waiting, cb is empty and just the lobby presence is set.
    UserCallback cb = std::move(callback);
    callback = nullptr;
    failedCallback_ = nullptr;
    if (cb) cb(client_->GetCurrentUser());
}

void DiscordManager::OnLog(const std::string& message, platform::PresenceLogSeverity severity) {
    engine::Debug::Logf("Log: {} - {}", static_cast<int32_t>(severity), message);
}

// ---------------------------------------------------------------- presence

void DiscordManager::SetLobbyStatus() { SendPresence(LobbyPresence()); }

void DiscordManager::SetGameStatus() {
    const std::optional<CurrentMatchInfo> match = CurrentMatchSource().CurrentMatch();
    // With no current match the name is empty, and the presence says "In Match" without a map.
    SendPresence(MatchPresence(match ? match->mapName : std::string()));
}

void DiscordManager::SendPresence(const platform::PresenceActivity& activity) {
    // The callback captures nothing, so it does not need the manager to be alive.
    client_->UpdateRichPresence(activity, [](const platform::PresenceResult& result) {
        if (result.successful)
            engine::Debug::Log("Rich presence updated!");
        else
            engine::Debug::LogError("Failed to update rich presence, " + result.error);
    });
}

void DiscordManager::OnFoundMatch() { SetGameStatus(); }

void DiscordManager::OnSceneLoaded(PackagedLevel* scene) {
    if (LoadResetsPresence(scene)) SetLobbyStatus();
}

}  // namespace quelmark::backend

using QmDiscordManager = quelmark::backend::DiscordManager;
QM_REFLECT(QmDiscordManager) {
    using D = quelmark::backend::DiscordManager;
    engine::reflect::Type<D>("DiscordManager").Base<engine::Component>().Field("clientId", &D::clientId);
}

namespace quelmark::backend {
// Calls the function that QM_REFLECT above defines from the alias, so that other code can register
// the type.
void RegisterDiscordTypes() { QmReflect_QmDiscordManager(); }
}  // namespace quelmark::backend
