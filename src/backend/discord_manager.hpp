#pragma once
// The chat-and-presence service: authorises the player's account there (for the sign-in
// provider that signs in with the account's user id) and publishes the rich presence, "In
// Lobby" with an open party while in the menus and "In Match" with the map's picture once a
// match has been found. This desktop build has no such service: the client is the platform's
// unavailable one, so an authorisation fails at once and every presence update logs its failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/packaged_level.hpp"
#include "core/singleton.hpp"
#include "net/session/network_listeners.hpp"
#include "platform/identity_services.hpp"

namespace quelmark::backend {

// The presence picture of a map (exact map names; empty for any other map).
std::string_view MapImageKey(std::string_view mapName);
// The lobby presence: an open party of one (at most five) with a new random id each time.
platform::PresenceActivity LobbyPresence();
// The match presence: the map's picture and name, no party.
platform::PresenceActivity MatchPresence(const std::string& mapName);
// Whether loading this package sets the lobby presence (every package but the match package).
bool LoadResetsPresence(const PackagedLevel* package);

class DiscordManager : public SingletonMonoBehaviour<DiscordManager>, public IMenuMessageListener {
public:
    static constexpr const char* kTypeName = "Quelmark.Backend.DiscordManager";
    const char* typeName() const override { return "DiscordManager"; }

    using UserCallback = std::function<void(const platform::PresenceUser&)>;
    using FailureCallback = std::function<void(const std::string& reason)>;

    // Designer data: the application id registered with the service.
    uint64_t clientId = 0;

    void Awake() override;
    void OnDestroy() override;

    // Authorises the account; once the client is ready calls `cb` with the current user. A
    // failed authorisation, token exchange or token hand-over calls `failed` with the reason.
    void Authenticate(UserCallback cb, FailureCallback failed = {});
    void SetLobbyStatus();
    void SetGameStatus();
    void OnFoundMatch() override;
    void OnSceneLoaded(PackagedLevel* scene);
    static platform::PresencePlatforms GetPlatform() { return platform::PresencePlatforms::Android; }

    // Tests: the client in use.
    platform::IPresenceService* client() const { return client_.get(); }

private:
    void OnAuthorizeResult(const platform::PresenceResult& result, const std::string& code,
                           const std::string& redirectUri);
    void GetTokenFromCode(const std::string& code, const std::string& redirectUri);
    void OnReceivedToken(const std::string& token);
    void OnRetrieveTokenFailed(const std::string& reason);
    void OnStatusChanged(platform::PresenceStatus status, platform::PresenceClientError error, int32_t code);
    void ClientReady();
    static void OnLog(const std::string& message, platform::PresenceLogSeverity severity);
    void SendPresence(const platform::PresenceActivity& activity);
    void Fail(const std::string& reason);

    std::unique_ptr<platform::IPresenceService> client_;
    std::string codeVerifier;
    UserCallback callback;
    FailureCallback failedCallback_;
    ListenerToken networkListener_;
};

void RegisterDiscordTypes();

}  // namespace quelmark::backend
