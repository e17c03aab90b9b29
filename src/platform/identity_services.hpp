#pragma once
// Outside identity and messaging clients the sign-in providers and the presence manager talk
// to: the phone platform's account sign-in, the game-services sign-in, push messaging and the
// chat-and-presence service. This desktop build has none of them: the installed defaults are
// unavailable clients that answer every request with a failure at once (push messaging never
// yields a token). Tests register their own clients as services (engine::RegisterService).
// Main thread only; every callback runs on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- account sign-in (phone platform)

// Credential states of an account user id.
enum class AccountCredentialState : int32_t { Revoked = 0, Authorized = 1, NotFound = 2, Transferred = 3 };

// Login options (flags).
enum class AccountLoginOptions : int32_t { None = 0, IncludeFullName = 1, IncludeEmail = 2 };

struct AccountCredential {
    // False for other credential kinds (a password credential, ...).
    bool isAccountCredential = false;
    std::string user;
    std::vector<uint8_t> identityToken;
};

class IAccountSignInClient {
public:
    virtual ~IAccountSignInClient() = default;
    // Lets the client deliver its pending callbacks (called every frame).
    virtual void Update() = 0;
    virtual void LoginWithAccount(AccountLoginOptions options, const std::string& nonce, const std::string& state,
                                  std::function<void(const AccountCredential&)> success,
                                  std::function<void(int32_t errorCode)> error) = 0;
    virtual void QuickLogin(const std::string& nonce, const std::string& state,
                            std::function<void(const AccountCredential&)> success,
                            std::function<void(int32_t errorCode)> error) = 0;
    virtual void GetCredentialState(const std::string& userId, std::function<void(AccountCredentialState)> success,
                                    std::function<void(const std::string& reason)> error) = 0;
};

// A new client of the registered factory, or nothing where the sign-in is not supported
// (always here).
std::unique_ptr<IAccountSignInClient> CreateAccountSignInClient();
struct AccountSignInFactory {
    using ServiceValue = std::function<std::unique_ptr<IAccountSignInClient>()>;
};

// ---------------------------------------------------------------- game-services sign-in

enum class GamesSignInStatus : int32_t { Success = 0, InternalError = 1, Canceled = 2 };

class IGamesSignInClient {
public:
    virtual ~IGamesSignInClient() = default;
    virtual void SetDebugLogEnabled(bool on) = 0;
    virtual void Activate() = 0;
    virtual void Authenticate(std::function<void(GamesSignInStatus)> done) = 0;
    // The server auth code for the backend; empty when there is none.
    virtual void RequestServerSideAccess(bool forceRefreshToken, std::function<void(const std::string& code)> done) = 0;
};

// The registered client, else the unavailable one (every sign-in ends InternalError).
IGamesSignInClient& GamesSignIn();

// ---------------------------------------------------------------- push messaging

struct PushMessage {
    std::string from;
    std::map<std::string, std::string> data;
};

class IPushMessaging {
public:
    virtual ~IPushMessaging() = default;
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage&)>;
    // Subscribes to registration tokens and messages until Unsubscribe with the id returned.
    virtual int Subscribe(TokenHandler onToken, MessageHandler onMessage) = 0;
    virtual void Unsubscribe(int id) = 0;
};

// The registered service, else the unavailable one (never yields a token or a message).
IPushMessaging& PushMessaging();

// ---------------------------------------------------------------- chat-and-presence service

// Client status; Ready (3) once the connection can be used.
enum class PresenceStatus : int32_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Ready = 3,
    Reconnecting = 4,
    Disconnecting = 5,
    HttpWait = 6,
};
enum class PresenceLogSeverity : int32_t { Verbose = 1, Info = 2, Warning = 3, Error = 4, None = 5 };
enum class PresenceActivityType : int32_t { Playing = 0, Streaming = 1, Listening = 2, Watching = 3 };
enum class PresencePlatforms : int32_t { Desktop = 1, Xbox = 2, Samsung = 4, IOS = 8, Android = 16 };
enum class PresencePartyPrivacy : int32_t { Private = 0, Public = 1 };
enum class PresenceTokenType : int32_t { User = 0, Bearer = 1 };
// A client error; None (0) when there is no error.
enum class PresenceClientError : int32_t { None = 0, ConnectionFailed = 1, UnexpectedClose = 2, ConnectionCanceled = 3 };

struct PresenceResult {
    bool successful = false;
    std::string error;
};

struct PresenceCodeVerifier {
    std::string verifier;
    std::string challenge;
};

struct PresenceAuthorizeArgs {
    uint64_t clientId = 0;
    std::string scopes;
    std::string codeChallenge;
};

struct PresenceUser {
    uint64_t id = 0;
    std::string username;
};

struct PresenceParty {
    std::string id;
    int32_t currentSize = 0;
    int32_t maxSize = 0;
    PresencePartyPrivacy privacy = PresencePartyPrivacy::Private;
    bool operator==(const PresenceParty&) const = default;
};

struct PresenceAssets {
    std::string largeImage;
    std::string largeText;
    std::string smallImage;
    std::string smallText;
    bool operator==(const PresenceAssets&) const = default;
};

// The rich presence record (an activity).
struct PresenceActivity {
    PresenceActivityType type = PresenceActivityType::Playing;
    std::string state;
    PresencePlatforms supportedPlatforms = PresencePlatforms::Desktop;
    bool hasParty = false;
    PresenceParty party;
    bool hasAssets = false;
    PresenceAssets assets;
    bool operator==(const PresenceActivity&) const = default;
};

class IPresenceService {
public:
    virtual ~IPresenceService() = default;
    using StatusChanged = std::function<void(PresenceStatus, PresenceClientError, int32_t errorCode)>;

    virtual void AddLogCallback(std::function<void(const std::string& message, PresenceLogSeverity)> log,
                                PresenceLogSeverity minimum) = 0;
    virtual void SetStatusChangedCallback(StatusChanged callback) = 0;
    virtual PresenceCodeVerifier CreateAuthorizationCodeVerifier() = 0;
    // The SDK's default presence scopes.
    virtual std::string DefaultPresenceScopes() = 0;
    // result, authorisation code, redirect address.
    virtual void Authorize(const PresenceAuthorizeArgs& args,
                           std::function<void(const PresenceResult&, const std::string& code,
                                              const std::string& redirectUri)> done) = 0;
    // result, access token.
    virtual void GetToken(uint64_t applicationId, const std::string& code, const std::string& codeVerifier,
                          const std::string& redirectUri,
                          std::function<void(const PresenceResult&, const std::string& accessToken)> done) = 0;
    virtual void UpdateToken(PresenceTokenType type, const std::string& token,
                             std::function<void(const PresenceResult&)> done) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual PresenceStatus GetStatus() = 0;
    virtual PresenceUser GetCurrentUser() = 0;
    virtual void UpdateRichPresence(const PresenceActivity& activity, std::function<void(const PresenceResult&)> done) = 0;
};

// The text every unavailable client reports.
inline constexpr const char* kServiceUnavailable = "Service not available on this platform";

// A new client of the registered factory, else an unavailable one (authorisation and presence
// updates fail at once; the status stays Disconnected).
std::unique_ptr<IPresenceService> CreatePresenceService();
struct PresenceServiceFactory {
    using ServiceValue = std::function<std::unique_ptr<IPresenceService>()>;
};

}  // namespace platform
