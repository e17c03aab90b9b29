/*
 * Gives callers a client for each outside identity or messaging service, found through the
 * engine's service registry at the time of the call. Where nothing is registered, games sign-in,
 * push messaging and presence fall back to clients that hold no state, so callers need no null
 * check. Account sign-in differs: it yields null, which the caller must handle.
 */
#include "platform/identity_services.hpp"

#include "engine/services.hpp"

namespace platform {

std::unique_ptr<IAccountSignInClient> CreateAccountSignInClient() {
    // The factory can be unregistered, or registered as an empty function whose call would throw;
    // both cases end in null.
    if (const AccountSignInFactory::ServiceValue* factory = engine::FindService<AccountSignInFactory>())
        if (*factory) return (*factory)();
    return nullptr;
}

namespace {

class UnavailableGamesSignIn : public IGamesSignInClient {
public:
    void SetDebugLogEnabled(bool) override {}
    void Activate() override {}
    // The callback runs before this returns, so the caller must have its own state ready
    // beforehand; an empty callback is skipped.
    void Authenticate(std::function<void(GamesSignInStatus)> done) override {
        if (done) done(GamesSignInStatus::InternalError);
    }
    void RequestServerSideAccess(bool, std::function<void(const std::string&)> done) override {
        if (done) done({});
    }
};

class UnavailablePushMessaging : public IPushMessaging {
public:
    // Both handlers are dropped, and each subscriber gets the same id 0, which Unsubscribe
    // ignores.
    int Subscribe(TokenHandler, MessageHandler) override { return 0; }
    void Unsubscribe(int) override {}
};

class UnavailablePresence : public IPresenceService {
public:
    void AddLogCallback(std::function<void(const std::string&, PresenceLogSeverity)>, PresenceLogSeverity) override {}
    void SetStatusChangedCallback(StatusChanged) override {}
    PresenceCodeVerifier CreateAuthorizationCodeVerifier() override { return {}; }
    std::string DefaultPresenceScopes() override { return {}; }
    void Authorize(const PresenceAuthorizeArgs&,
                   std::function<void(const PresenceResult&, const std::string&, const std::string&)> done) override {
        if (done) done(Failed(), {}, {});
    }
    void GetToken(uint64_t, const std::string&, const std::string&, const std::string&,
                  std::function<void(const PresenceResult&, const std::string&)> done) override {
        if (done) done(Failed(), {});
    }
    void UpdateToken(PresenceTokenType, const std::string&, std::function<void(const PresenceResult&)> done) override {
        if (done) done(Failed());
    }
    void Connect() override {}
    void Disconnect() override {}
    PresenceStatus GetStatus() override { return PresenceStatus::Disconnected; }
    PresenceUser GetCurrentUser() override { return {}; }
    void UpdateRichPresence(const PresenceActivity&, std::function<void(const PresenceResult&)> done) override {
        if (done) done(Failed());
    }

private:
    static PresenceResult Failed() { return PresenceResult{false, kServiceUnavailable}; }
};

}  // namespace

IGamesSignInClient& GamesSignIn() {
    // Looked up on each call, so a client registered later replaces the fallback from the next
    // call on.
    if (IGamesSignInClient* client = engine::GetService<IGamesSignInClient>()) return *client;
    static UnavailableGamesSignIn unavailable;
    return unavailable;
}

IPushMessaging& PushMessaging() {
    if (IPushMessaging* service = engine::GetService<IPushMessaging>()) return *service;
    static UnavailablePushMessaging unavailable;
    return unavailable;
}

std::unique_ptr<IPresenceService> CreatePresenceService() {
    // A factory that returns null is treated like a missing one. The caller owns the result, so
    // the fallback is a new object each time rather than a shared static.
    if (const PresenceServiceFactory::ServiceValue* factory = engine::FindService<PresenceServiceFactory>())
        if (*factory)
            if (std::unique_ptr<IPresenceService> made = (*factory)()) return made;
    return std::make_unique<UnavailablePresence>();
}

}  // namespace platform
