/*
 * Drives the sign-in providers with scripted outside clients and a recording fake backend. A
 * provider is put on its own object and started; it asks its outside client, sends a request to
 * the backend, and a success reaches the fixture's global listener as a completion, by which time
 * the waiting window must have closed. The scripted sign-in clients answer inside the call, so few
 * frames are needed. Tests register the clients they want, and a client left unregistered counts
 * as unavailable. Further tests cover failures, late answers, the stored device id, push
 * registration, the buttons and the login scene.
 */
#include "backend/sign_in_providers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/backend_service.hpp"
#include "backend/http_backend_service.hpp"
#include "backend_stand_in.hpp"
#include "fake_backend_service.hpp"
#include "backend/device_identity.hpp"
#include "backend/discord_manager.hpp"
#include "core/core_types.hpp"
#include "support/recording_popup_windows.hpp"
#include "engine/application.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "net/wire/records.hpp"
#include "engine/reflect.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "net/net_types.hpp"
#include "support/asset_fixture.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::backend;
using backend_testing::FakeBackend;

namespace {

// The phone platform's account sign-in, scripted.
struct AccountScript {
    // The defaults describe a full success: a proper account credential whose token bytes spell
    // "id-tok", the text the backend request is later checked for.
    platform::AccountCredential credential{true, "apple-user-1", {'i', 'd', '-', 't', 'o', 'k'}};
    // When set, a login reports this code and the credential is not delivered at all.
    std::optional<int32_t> loginError;
    // An empty value makes the state query take its error callback, which is a different path from
    // the NotFound state.
    std::optional<platform::AccountCredentialState> state = platform::AccountCredentialState::Authorized;
    std::vector<std::string> calls;
};
// Answers from a script that belongs to the test. The factory makes a new client per request, so
// the settings and the call record live outside it and can be read after the client is gone.
class FakeAccountClient : public platform::IAccountSignInClient {
public:
    explicit FakeAccountClient(AccountScript& s) : s_(s) {}
    void Update() override {}
    void LoginWithAccount(platform::AccountLoginOptions options, const std::string&, const std::string&,
                          std::function<void(const platform::AccountCredential&)> ok,
                          std::function<void(int32_t)> error) override {
        // The options are recorded as a number, so a full login shows up as "Login 3" and can be
        // told apart from "QuickLogin".
        s_.calls.push_back("Login " + std::to_string(static_cast<int>(options)));
        Reply(ok, error);
    }
    void QuickLogin(const std::string&, const std::string&, std::function<void(const platform::AccountCredential&)> ok,
                    std::function<void(int32_t)> error) override {
        s_.calls.push_back("QuickLogin");
        Reply(ok, error);
    }
    void GetCredentialState(const std::string& user, std::function<void(platform::AccountCredentialState)> ok,
                            std::function<void(const std::string&)> error) override {
        s_.calls.push_back("State " + user);
        if (s_.state) ok(*s_.state);
        else error("no such user");
    }

private:
    // Calls exactly one of the two callbacks, before the login call returns. Both kinds of login
    // share it, so they succeed or fail alike.
    void Reply(const std::function<void(const platform::AccountCredential&)>& ok,
               const std::function<void(int32_t)>& error) {
        if (s_.loginError) error(*s_.loginError);
        else ok(s_.credential);
    }
    // A reference, not a copy: the script must outlive the client, and changes a test makes
    // between sign-ins take effect at once.
    AccountScript& s_;
};

// Records the calls in order, because the test checks the whole sequence from the debug setting to
// the access request.
class FakeGames : public platform::IGamesSignInClient {
public:
    platform::GamesSignInStatus status = platform::GamesSignInStatus::Success;
    std::vector<std::string> calls;
    void SetDebugLogEnabled(bool on) override { calls.push_back(on ? "Debug on" : "Debug off"); }
    void Activate() override { calls.push_back("Activate"); }
    void Authenticate(std::function<void(platform::GamesSignInStatus)> done) override {
        calls.push_back("Authenticate");
        done(status);
    }
    void RequestServerSideAccess(bool force, std::function<void(const std::string&)> done) override {
        // Forced and ordinary requests are recorded differently, so a provider that began to force
        // the access would fail the comparison.
        calls.push_back(force ? "Access forced" : "Access");
        done("auth-code-9");
    }
};

// Keeps the handlers it is given so that a test can deliver a token or a message whenever it
// likes.
class FakePush : public platform::IPushMessaging {
public:
    TokenHandler onToken;
    MessageHandler onMessage;
    int Subscribe(TokenHandler t, MessageHandler m) override {
        onToken = std::move(t);
        onMessage = std::move(m);
        return 3;
    }
    // Clearing the token handler is the visible sign of an unsubscribe; the message handler stays
    // and the number passed in is not checked.
    void Unsubscribe(int) override { onToken = nullptr; }
};

// A presence client whose authorisation succeeds at once for one user.
class ReadyPresence : public platform::IPresenceService {
public:
    // Connect calls this directly, so it must be set first; calling an empty std::function throws.
    StatusChanged changed;
    void AddLogCallback(std::function<void(const std::string&, platform::PresenceLogSeverity)>,
                        platform::PresenceLogSeverity) override {}
    void SetStatusChangedCallback(StatusChanged cb) override { changed = std::move(cb); }
    platform::PresenceCodeVerifier CreateAuthorizationCodeVerifier() override { return {"v", "c"}; }
    std::string DefaultPresenceScopes() override { return "s"; }
    void Authorize(const platform::PresenceAuthorizeArgs&,
                   std::function<void(const platform::PresenceResult&, const std::string&, const std::string&)> done) override {
        done({true, ""}, "code", "uri");
    }
    void GetToken(uint64_t, const std::string&, const std::string&, const std::string&,
                  std::function<void(const platform::PresenceResult&, const std::string&)> done) override {
        done({true, ""}, "token");
    }
    void UpdateToken(platform::PresenceTokenType, const std::string&,
                     std::function<void(const platform::PresenceResult&)> done) override {
        done({true, ""});
    }
    // Reports Ready from inside the call, so a provider has to cope with the status change
    // arriving before Connect returns.
    void Connect() override { changed(platform::PresenceStatus::Ready, platform::PresenceClientError::None, 0); }
    void Disconnect() override {}
    platform::PresenceStatus GetStatus() override { return platform::PresenceStatus::Ready; }
    // The id is larger than a double can hold exactly: passed through one, 90071992547409930 would
    // become 90071992547409936. The custom id check further down would notice that.
    platform::PresenceUser GetCurrentUser() override { return {90071992547409930ull, "rook"}; }
    void UpdateRichPresence(const platform::PresenceActivity&, std::function<void(const platform::PresenceResult&)> done) override {
        done({true, ""});
    }
};

struct Completion {
    AuthenticationInfo info;
    LoginResult result;
};

// Collects the completions that reach the global listener and offers helpers for adding providers
// and reading the waiting window. The fake backend is registered for each test; the outside
// clients are not.
class SignInProvidersTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        testing_support::RecordingPopupWindows::instance();
        RegisterCoreTypes();
        RegisterSignInTypes();
        backend_ = engine::RegisterService<IBackendService>(&backend);
        // Fixed device details, so the model and system text in the guest request can be compared
        // exactly.
        engine::SystemInfo::SetFakeDevice("Framework Laptop 13", "Linux 6.1.0 Debian GNU/Linux 12 64bit");
        TempAuthenticateComplete::AddGlobalListener(GlobalListener());
    }
    void TearDown() override {
        // The listener is bound to this fixture object, so it has to go before the object does, or
        // a later completion would call into a dead test.
        TempAuthenticateComplete::RemoveGlobalListener(GlobalListener());
        engine::SystemInfo::ClearFakes();
        EngineTest::TearDown();
    }
    // Built afresh on each call. Removal relies on two delegates with the same method and object
    // counting as the same listener.
    engine::Delegate<AuthenticationInfo, LoginResult> GlobalListener() {
        return engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&SignInProvidersTest::OnGlobal>(this);
    }
    void OnGlobal(const AuthenticationInfo& info, const LoginResult& result) { completions.push_back({info, result}); }

    template <class P>
    P* Add() {
        // A separate object for each provider lets a test destroy one without touching another.
        return engine::GameObject::Create("Provider")->AddComponent<P>();
    }
    static bool WaitingWindowOpen() { return testing_support::RecordingPopupWindows::instance()->waitingShown(); }
    static int WaitingShows() { return testing_support::RecordingPopupWindows::instance()->waitingWindowsShown(); }
    // Without this call no account client is registered here, which is the situation the test for
    // unavailable providers relies on.
    void UseAccountClient() {
        accountFactory_ = engine::RegisterService<platform::AccountSignInFactory>(
            [this] { return std::make_unique<FakeAccountClient>(account); });
    }

    FakeBackend backend;
    AccountScript account;
    std::vector<Completion> completions;
    // Declared after the backend and the script, so those two are still alive when the tokens are
    // destroyed.
    engine::ServiceToken backend_, accountFactory_, games_, push_, presence_;
};

// Every provider with a sign-in: the platform and identifier its completion carries.
TEST_F(SignInProvidersTest, EachProviderReportsItsPlatformAndIdentifier) {
    FakeGames games;
    games_ = engine::RegisterService<platform::IGamesSignInClient>(&games);
    presence_ = engine::RegisterService<platform::PresenceServiceFactory>([] { return std::make_unique<ReadyPresence>(); });
    UseAccountClient();
    // The identifier is what the completion reports, which need not be what the backend was sent:
    // the chat service sends a custom id but reports an empty identifier.
    struct Case {
        const char* name;
        std::function<IAuthenticationComponent*()> start;
        AuthenticationPlatform platform;
        std::string identifier;
    } cases[] = {
        {"guest", [this] { auto* p = Add<GuestAuthentication>(); p->StartManualAuthenticating(); return p; },
         AuthenticationPlatform::Guest, ""},
        {"guest automatic", [this] { auto* p = Add<GuestAuthentication>(); p->StartAutomaticAuthenticating(); return p; },
         AuthenticationPlatform::Guest, ""},
        {"game services",
         [this] { auto* p = Add<GooglePlayGamesAuthentication>(); p->StartManualAuthenticating(); return p; },
         AuthenticationPlatform::GooglePlayGames, ""},
        {"account", [this] { auto* p = Add<AppleAuthentication>(); p->StartManualAuthenticating(); return p; },
         AuthenticationPlatform::Apple, "apple-user-1"},
        {"chat service",
         [this] { auto* p = Add<DiscordAuthenticationComponent>(); p->StartManualAuthenticating(); return p; },
         AuthenticationPlatform::Discord, ""},
#ifdef QM_DEVELOPER_BUILD
        {"debug manual",
         [this] {
             auto* p = Add<DebugAuthentication>();
             DebugAuthSetup setup;
             setup.username = "tester";
             p->StartManualAuthenticating(setup);
             return p;
         },
         AuthenticationPlatform::Editor, "tester"},
        {"debug automatic",
         [this] {
             // The automatic start has no typed name, so the name comes from this stored record.
             // It is sent as the custom id, while the completion still carries an empty
             // identifier.
             engine::PlayerPrefs::SetString("Authentication", R"({"signInPlatform":4,"identifier":"tester"})");
             auto* p = Add<DebugAuthentication>();
             p->StartAutomaticAuthenticating();
             return p;
         },
         AuthenticationPlatform::Editor, ""},
#endif
    };
    for (const Case& c : cases) {
        completions.clear();
        std::vector<Completion> own;
        // The recorder's counter runs on through the whole table, so each case compares with the
        // count before it: exactly one more window shown, and none left open.
        const int showsBefore = WaitingShows();
        // The own listener is added once the provider exists, as the login screen does.
        IAuthenticationComponent* provider = nullptr;
        struct Hook {
            std::vector<Completion>* own;
            void On(const AuthenticationInfo& i, const LoginResult& r) { own->push_back({i, r}); }
        } hook{&own};
        provider = c.start();
        provider->GetAuthenticationCompleteEvent().AddListener(
            engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&Hook::On>(&hook));  // after the fact: not called
        Frames(2);
        // Stops the test here when the count is wrong, because the lines below index the first
        // completion.
        ASSERT_EQ(completions.size(), 1u) << c.name;
        EXPECT_EQ(completions[0].info.signInPlatform, c.platform) << c.name;
        EXPECT_EQ(completions[0].info.identifier, c.identifier) << c.name;
        EXPECT_EQ(completions[0].result.PlayFabId, "P-7") << c.name;
        EXPECT_TRUE(completions[0].result.NewlyCreated) << c.name;
        EXPECT_EQ(WaitingShows(), showsBefore + 1) << c.name;
        EXPECT_FALSE(WaitingWindowOpen()) << c.name;
        // The interface pointer is cross-cast to the component to reach its object. The frame that
        // follows lets the destruction take effect before the next case.
        engine::Destroy(&dynamic_cast<engine::Component*>(provider)->gameObject());
        Frames(1);
        // Nothing stored during one case may reach the next, least of all a remembered sign-in.
        engine::PlayerPrefs::DeleteAll();
    }
    // What each sign-in sent.
    ASSERT_EQ(backend.devices.size(), 2u);
    EXPECT_EQ(backend.devices[0].DeviceModel, "Framework Laptop 13");
    EXPECT_EQ(backend.devices[0].OS, "Linux 6.1.0 Debian GNU/Linux 12 64bit");
    EXPECT_TRUE(backend.devices[0].CreateAccount);
    ASSERT_EQ(backend.authCodes.size(), 1u);
    EXPECT_EQ(backend.authCodes[0].ServerAuthCode, "auth-code-9");
    // The order is part of the check: the client is set up and activated, then authenticated, and
    // only after that asked for the access code, without force.
    EXPECT_EQ(games.calls, (std::vector<std::string>{"Debug on", "Activate", "Authenticate", "Access"}));
    ASSERT_EQ(backend.identityTokens.size(), 1u);
    EXPECT_EQ(backend.identityTokens[0].IdentityToken, "id-tok");
    // A manual start goes straight to the full login, with no state query before it.
    EXPECT_EQ(account.calls, (std::vector<std::string>{"Login 3"}));
    // The count is a lower bound here because developer builds add two more requests. The chat
    // service case runs before those, so its request is at index 0 in either build.
    ASSERT_GE(backend.customIds.size(), 1u);
    EXPECT_EQ(backend.customIds[0].CustomId, "discord_90071992547409930");
    EXPECT_EQ(backend.customIds[0].CustomTags, (std::map<std::string, std::string>{{"Provider", "Discord"}}));
#ifdef QM_DEVELOPER_BUILD
    ASSERT_EQ(backend.customIds.size(), 3u);
    EXPECT_EQ(backend.customIds[1].CustomId, "tester");
    EXPECT_EQ(backend.customIds[2].CustomId, "tester");
#endif
    // No credential reached the log.
    EXPECT_FALSE(log.ContainsSubstring("id-tok"));
    EXPECT_FALSE(log.ContainsSubstring("auth-code-9"));
    EXPECT_TRUE(log.Contains("Apple login succeeded"));
    EXPECT_TRUE(log.Contains("Google Login succeeded"));
    EXPECT_TRUE(log.Contains("Discord Login succeeded"));
}

// The largest value shows that the id is written as unsigned; read as signed it would come out as
// -1.
TEST_F(SignInProvidersTest, TheChatServiceIdIsPrefixedDecimalDigits) {
    EXPECT_EQ(DiscordAuthenticationComponent::CustomId(0), "discord_0");
    EXPECT_EQ(DiscordAuthenticationComponent::CustomId(7), "discord_7");
    EXPECT_EQ(DiscordAuthenticationComponent::CustomId(18446744073709551615ull), "discord_18446744073709551615");
}

// The providers whose outside client is unavailable here, and the two without a sign-in.
TEST_F(SignInProvidersTest, UnavailableProvidersCloseTheWaitingWindowAndRaiseNothing) {
    // No account, games or presence client is registered in this test, so the first three
    // providers meet a missing client. Five providers with two kinds of start make ten runs.
    struct Case {
        const char* name;
        std::function<engine::Component*(bool automatic)> add;
    } cases[] = {
        {"account", [this](bool) { return Add<AppleAuthentication>(); }},
        {"game services", [this](bool) { return Add<GooglePlayGamesAuthentication>(); }},
        {"chat service", [this](bool) { return Add<DiscordAuthenticationComponent>(); }},
        {"facebook", [this](bool) { return Add<FacebookAuthentication>(); }},
        {"yarrowin", [this](bool) { return Add<ChYarrowinAuthentication>(); }},
    };
    for (const Case& c : cases)
        for (bool automatic : {false, true}) {
            engine::Component* component = c.add(automatic);
            auto* provider = dynamic_cast<IAuthenticationComponent*>(component);
            ASSERT_NE(provider, nullptr) << c.name;
            // A missing client must end quietly, since an exception from here would reach whatever
            // started the sign-in.
            EXPECT_NO_THROW(automatic ? provider->StartAutomaticAuthenticating() : provider->StartManualAuthenticating())
                << c.name;
            Frames(2);
            EXPECT_FALSE(WaitingWindowOpen()) << c.name << " automatic " << automatic;
            EXPECT_TRUE(completions.empty()) << c.name;
            engine::Destroy(&component->gameObject());
            Frames(1);
        }
    // None of the ten runs may get as far as a request to the backend.
    EXPECT_TRUE(backend.devices.empty() && backend.customIds.empty() && backend.identityTokens.empty() &&
                backend.authCodes.empty());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    // Two lines, one for the manual and one for the automatic start; more would mean that a
    // failure is logged twice.
    EXPECT_EQ(log.CountSubstring("Discord Login failure due: "), 2);
    EXPECT_EQ(log.CountSubstring("(FacebookAuthentication) This sign-in is not available"), 2);
}

TEST_F(SignInProvidersTest, ABackendFailureIsLoggedClosesTheWindowAndRaisesNothing) {
    PlayFabError e;
    e.HttpCode = 400;
    e.ErrorName = "InvalidRequest";
    e.ErrorMessage = "device id refused";
    // From here on the fake answers with this error instead of a success.
    backend.failure = e;
    auto* guest = Add<GuestAuthentication>();
    guest->StartManualAuthenticating();
    Frames(1);
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(WaitingWindowOpen());
    // Both the provider's own prefix and the backend's message have to be in the log, so that the
    // reason for a failure can be found there.
    EXPECT_TRUE(log.ContainsSubstring("Guest sign-in failed: "));
    EXPECT_TRUE(log.ContainsSubstring("device id refused"));
}

TEST_F(SignInProvidersTest, AnAnswerAfterTheProviderWentAwayStillEndsTheWait) {
    // While holding, the fake keeps its answer as a callable in a list, so the test decides when
    // it arrives.
    backend.hold = true;
    for (bool fails : {false, true}) {
        backend.failure = fails ? std::optional<PlayFabError>(PlayFabError{}) : std::nullopt;
        auto* guest = Add<GuestAuthentication>();
        guest->StartManualAuthenticating();
        EXPECT_TRUE(WaitingWindowOpen());
        // The provider is gone when the answer runs. The answer may therefore not rely on it, yet
        // must still close the window, or the player would be stuck behind it.
        engine::Destroy(&guest->gameObject());
        Frames(1);
        ASSERT_EQ(backend.held.size(), 1u);
        backend.held[0]();
        // Emptied so that the second round again finds exactly one held answer.
        backend.held.clear();
        EXPECT_FALSE(WaitingWindowOpen()) << fails;
        // Even the successful answer raises no completion once its provider is gone.
        EXPECT_TRUE(completions.empty());
    }
}

TEST_F(SignInProvidersTest, AccountPlatformFailuresEndTheWaitWithTheirLogLines) {
    UseAccountClient();
    // The login itself succeeds but returns another kind of credential, which has to be treated as
    // a failure.
    account.credential.isAccountCredential = false;
    Add<AppleAuthentication>()->StartManualAuthenticating();
    EXPECT_TRUE(log.Contains("Couldn't get Apple Credentials"));
    EXPECT_FALSE(WaitingWindowOpen());

    // Made valid again so that the error code is the sole cause of the second failure.
    account.credential.isAccountCredential = true;
    account.loginError = 1001;
    Add<AppleAuthentication>()->StartManualAuthenticating();
    EXPECT_TRUE(log.Contains("1001 - authorizationErrorCode"));
    EXPECT_FALSE(WaitingWindowOpen());
    EXPECT_TRUE(completions.empty());
    // Both failures happen before the backend is involved, so no token was sent.
    EXPECT_TRUE(backend.identityTokens.empty());
}

TEST_F(SignInProvidersTest, AutomaticAccountSignInIsQuickOnlyForAnAuthorisedRememberedUser) {
    UseAccountClient();
    // The quick login needs a stored identifier and the answer Authorized. Any other state, or a
    // failed query, leads to the full login, and an empty identifier skips the query: that row
    // expects "Login 3" alone, though the scripted state is Authorized.
    struct Case {
        const char* stored;
        std::optional<platform::AccountCredentialState> state;
        std::vector<std::string> calls;
        const char* line;
    } cases[] = {
        {R"({"signInPlatform":1,"identifier":"apple-user-1"})", platform::AccountCredentialState::Authorized,
         {"State apple-user-1", "QuickLogin"}, "Using Quick Login for Apple Sign in"},
        {R"({"signInPlatform":1,"identifier":"apple-user-1"})", platform::AccountCredentialState::Revoked,
         {"State apple-user-1", "Login 3"}, "Using NOT QUICK Login for Apple Sign in"},
        {R"({"signInPlatform":1,"identifier":"apple-user-1"})", platform::AccountCredentialState::NotFound,
         {"State apple-user-1", "Login 3"}, "Using NOT QUICK Login for Apple Sign in"},
        {R"({"signInPlatform":1,"identifier":"apple-user-1"})", platform::AccountCredentialState::Transferred,
         {"State apple-user-1", "Login 3"}, "Using NOT QUICK Login for Apple Sign in"},
        {R"({"signInPlatform":1,"identifier":"apple-user-1"})", std::nullopt, {"State apple-user-1", "Login 3"},
         "Using NOT QUICK Login for Apple Sign in"},
        {R"({"signInPlatform":1,"identifier":""})", platform::AccountCredentialState::Authorized, {"Login 3"},
         "Using NOT QUICK Login for Apple Sign in"},
    };
    for (const Case& c : cases) {
        // The script and the log are shared by the rows, so both are cleared before each;
        // otherwise an earlier row's calls would break the exact comparison.
        account.calls.clear();
        account.state = c.state;
        log.Clear();
        completions.clear();
        engine::PlayerPrefs::SetString("Authentication", c.stored);
        auto* p = Add<AppleAuthentication>();
        p->StartAutomaticAuthenticating();
        Frames(2);
        EXPECT_EQ(account.calls, c.calls) << c.stored;
        EXPECT_TRUE(log.Contains(c.line)) << c.stored;
        ASSERT_EQ(completions.size(), 1u) << c.stored;
        // The identifier comes from the credential, not from the stored record: the row that
        // stores an empty one reports the same user.
        EXPECT_EQ(completions[0].info.identifier, "apple-user-1");
        // The text after the line break is what the client handed to its error callback.
        if (!c.state) {
            EXPECT_TRUE(log.Contains("Couldnt find a user status for Apple Login\nno such user"));
        }
        engine::Destroy(&p->gameObject());
        Frames(1);
    }
}

// Two providers in one run, one manual and one automatic, must send the same id. It has to parse
// as a Guid, be kept in a file in the data folder and stay out of the log.
TEST_F(SignInProvidersTest, GuestSignInSendsTheSameDeviceIdOnTwoRuns) {
    Add<GuestAuthentication>()->StartManualAuthenticating();
    Add<GuestAuthentication>()->StartAutomaticAuthenticating();
    ASSERT_EQ(backend.devices.size(), 2u);
    const std::string id = backend.devices[0].DeviceId;
    EXPECT_TRUE(Guid::Parse(id).has_value()) << id;
    EXPECT_EQ(backend.devices[1].DeviceId, id);
    const std::filesystem::path file = std::filesystem::path(engine::Application::persistentDataPath()) / kDeviceIdFile;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(log.ContainsSubstring(id));
}

// Over the real transport: two runs of the client on this device sign in as the same guest.
TEST_F(SignInProvidersTest, GuestSignInOverTheContractSendsTheSameDeviceIdOnTwoRuns) {
    backend_testing::BackendStandIn standIn;
    ASSERT_GT(standIn.Start(), 0);
    // The fake's registration ends here so that the HTTP service can take its place for both runs.
    backend_.Release();
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            engine::Runtime::Reset();  // a new run on the same data folder
            // The later check for exactly one completion holds only if the reset dropped the
            // earlier listener; were it still there, the second run would count two.
            TempAuthenticateComplete::AddGlobalListener(GlobalListener());
        }
        HttpBackendOptions options;
        options.baseAddress = standIn.address();
        options.titleId = "T1";
        options.timeoutMs = 3000;
        std::unique_ptr<HttpBackendService> service = HttpBackendService::Create(options);
        ASSERT_TRUE(service);
        // Declared after the service, so the token is destroyed first at the end of each run and
        // the service outlives its registration.
        engine::ServiceToken token = engine::RegisterService<IBackendService>(service.get());
        completions.clear();
        Add<GuestAuthentication>()->StartManualAuthenticating();
        // The answer comes over a real connection and is picked up by polling. The loop ends at
        // the first completion or after 3000 rounds with at least a millisecond of sleep in each,
        // which is no shorter than the request timeout of 3000 ms.
        for (int i = 0; i < 3000 && completions.empty(); ++i) {
            service->Poll();
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(completions.size(), 1u) << run;
        EXPECT_EQ(completions[0].info.signInPlatform, AuthenticationPlatform::Guest);
        EXPECT_EQ(completions[0].result.PlayFabId, "P-100");
        EXPECT_FALSE(WaitingWindowOpen());
    }
    const auto sent = standIn.seen("/v1/auth/device");
    // One request per run. Comparing their bodies shows that the id survived the reset, which it
    // can do only through the data folder.
    ASSERT_EQ(sent.size(), 2u);
    const nlohmann::json first = nlohmann::json::parse(sent[0].body), second = nlohmann::json::parse(sent[1].body);
    EXPECT_TRUE(Guid::Parse(first.at("deviceId").get<std::string>()).has_value());
    EXPECT_EQ(first.at("deviceId"), second.at("deviceId"));
    EXPECT_EQ(first.at("deviceModel"), "Framework Laptop 13");
    EXPECT_EQ(first.at("os"), "Linux 6.1.0 Debian GNU/Linux 12 64bit");
    EXPECT_EQ(first.at("createAccount"), true);
    EXPECT_FALSE(log.ContainsSubstring(backend_testing::BackendStandIn::kTicket));
}

TEST_F(SignInProvidersTest, ADamagedDeviceIdFileIsReplacedOnce) {
    const std::filesystem::path file = std::filesystem::path(engine::Application::persistentDataPath()) / kDeviceIdFile;
    std::filesystem::create_directories(file.parent_path());
    // Three kinds of damage: text that is no id, a file far longer than an id, and an empty file.
    for (const std::string& text : {std::string("not an id"), std::string(4096, 'a'), std::string()}) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the id is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        log.Clear();
        const std::string first = DeviceUniqueIdentifier();
        EXPECT_TRUE(Guid::Parse(first).has_value());
        // One error for the damaged file. The second call returns the same id and the count stays
        // at 1, so the replacement was stored and not just returned.
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << text.size();
        EXPECT_EQ(DeviceUniqueIdentifier(), first);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    }
    // A hand-written id with surrounding blanks is read as it stands.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "  0f8fad5b-d9cb-469f-a165-70867728950e\n";
    EXPECT_EQ(DeviceUniqueIdentifier(), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

// Follows the receiver from having no token, through a delivered token and a refused registration,
// to its removal.
TEST_F(SignInProvidersTest, PushRegistrationNeedsAToken) {
    FakePush push;
    push_ = engine::RegisterService<platform::IPushMessaging>(&push);
    auto* receiver = engine::GameObject::Create("Push")->AddComponent<FirebaseTokenReceiver>();
    // Gives the receiver a frame to subscribe. No token has arrived yet, so the request below must
    // be dropped with a log line.
    Frames(1);
    receiver->AddPushNotificationToPlayerAccount();
    EXPECT_TRUE(backend.pushes.empty());
    EXPECT_TRUE(log.Contains("Push token is null: "));

    // Stops the test if the receiver never subscribed, since calling an empty handler would throw.
    ASSERT_TRUE(push.onToken);
    push.onToken("push-token-5");
    EXPECT_EQ(receiver->pushToken, "push-token-5");
    push.onMessage({"sender-1", {{"k", "v"}}});
    EXPECT_TRUE(log.ContainsSubstring("sender-1"));
    EXPECT_TRUE(log.Contains("k: v"));

    PlayFabError e;
    e.ErrorMessage = "push refused";
    // A refusal is scripted for the registration, so one call shows both the contents of the
    // request and the way an error is logged.
    backend.failure = e;
    receiver->AddPushNotificationToPlayerAccount();
    ASSERT_EQ(backend.pushes.size(), 1u);
    EXPECT_EQ(backend.pushes[0].DeviceToken, "push-token-5");
    EXPECT_TRUE(backend.pushes[0].SendPushNotificationConfirmation);
    EXPECT_EQ(backend.pushes[0].ConfirmationMessage, "Push notifications registered successfully");
    EXPECT_TRUE(log.ContainsSubstring("ERROR WAS ENCOUNTERED: "));
    // The token was sent and the call failed, yet the failure text must not contain it.
    EXPECT_FALSE(log.ContainsSubstring("push-token-5"));

    // Gone: it no longer listens.
    engine::Destroy(&receiver->gameObject());
    Frames(1);
    EXPECT_FALSE(push.onToken);
    // The fake is a local of this test, so its registration is ended before it goes out of scope.
    push_.Release();
}

// No fake is registered here, so the receiver works with the platform's own push service. Asking
// for a registration must then be harmless and logged once.
TEST_F(SignInProvidersTest, ThePushServiceOfThisPlatformNeverGivesAToken) {
    auto* receiver = engine::GameObject::Create("Push")->AddComponent<FirebaseTokenReceiver>();
    Frames(3);
    EXPECT_NO_THROW(receiver->AddPushNotificationToPlayerAccount());
    EXPECT_TRUE(receiver->pushToken.empty());
    EXPECT_TRUE(backend.pushes.empty());
    EXPECT_EQ(log.CountMessage("Push token is null: "), 1);
}

TEST_F(SignInProvidersTest, AButtonDestroysItsProviderAfterTheFirstSuccess) {
    auto* go = engine::GameObject::Create("GuestButton");
    auto* button = go->AddComponent<GuestSignInButton>();
    Frames(1);
    // The button made this provider itself and put it on its own object. The raw pointer is kept
    // to show later that repeated presses reuse it.
    GuestAuthentication* provider = button->authenticationComponent.get();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(go->GetComponent<GuestAuthentication>(), provider);

    // Twice pressed before the answer: a second listener on the same provider.
    backend.failure = PlayFabError{};
    button->StartAuthenticating();
    button->StartAuthenticating();
    EXPECT_EQ(button->authenticationComponent.get(), provider);
    backend.failure.reset();
    button->StartAuthenticating();
    Frames(1);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_FALSE(button->authenticationComponent);
    EXPECT_EQ(go->GetComponent<GuestAuthentication>(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

#ifdef QM_DEVELOPER_BUILD
TEST_F(SignInProvidersTest, TheDebugButtonSignsInWithTheTypedNameAndKeepsItsProvider) {
    auto* go = engine::GameObject::Create("DebugButton");
    auto* button = go->AddComponent<DebugSignInButton>();
    auto* field = engine::GameObject::Create("Name")->AddComponent<engine::InputField>();
    // The typed name is read when the button is pressed; it becomes both the custom id sent and
    // the identifier reported.
    field->SetText("dev-7");
    button->usernameField = engine::Ref<engine::InputField>(field);
    Frames(1);
    button->StartAuthenticating();
    Frames(1);
    ASSERT_EQ(backend.customIds.size(), 1u);
    EXPECT_EQ(backend.customIds[0].CustomId, "dev-7");
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].info.signInPlatform, AuthenticationPlatform::Editor);
    EXPECT_EQ(completions[0].info.identifier, "dev-7");
    // Unlike the guest button, this one still has its provider after a success, so it can be
    // pressed again with another name.
    EXPECT_TRUE(button->authenticationComponent);
}
#endif

class LoginSceneTest : public testing_support::AuthoredAssetsTest {};

// The shipped login screen: on this desktop the guest button, and the development button in
// developer builds only; every platform that can be remembered names a provider of this build.
TEST_F(LoginSceneTest, TheLinuxButtonsAreGuestAndInDeveloperBuildsDebug) {
    // The types are registered before the scene is loaded, because the scene file can create only
    // components whose types are known by then.
    RegisterCoreTypes();
    RegisterNetTypes();
    RegisterSignInTypes();
    engine::scene_file::Install();
    engine::SceneManager::LoadScene("Login");
    Frames(1);
    auto* handler = engine::FindObjectOfType<LoginHandler>(true);
    ASSERT_NE(handler, nullptr);
    std::vector<std::string> onLinux;
    for (const IdentityPtr& id : handler->authenticationLoginIdentities[OperatingSystemType::Linux])
        onLinux.push_back(id->name);
#ifdef QM_DEVELOPER_BUILD
    // Compared as a list, so the order of the buttons counts as well as their names.
    EXPECT_EQ(onLinux, (std::vector<std::string>{"GuestSignInButton", "DebugSignInButton"}));
#else
    EXPECT_EQ(onLinux, (std::vector<std::string>{"GuestSignInButton"}));
#endif
    // No button offers the chat-service sign-in.
    for (const auto& [os, ids] : handler->authenticationLoginIdentities)
        for (const IdentityPtr& id : ids) EXPECT_NE(id->name, "DiscordSignInButton");
    for (const auto& [platform, typeName] : handler->platformComponentTypes) {
#ifndef QM_DEVELOPER_BUILD
        // The development provider is not part of this build, so its type name could not be found.
        if (platform == AuthenticationPlatform::Editor) continue;
#endif
        // The handler stores its providers as type names. Each is looked up, added to a probe
        // object and cast to the sign-in interface, so a renamed or unregistered type fails here
        // and not when a remembered player starts the game.
        const engine::reflect::TypeInfo* type = engine::reflect::Find(typeName);
        ASSERT_TRUE(type && type->isComponent()) << typeName;
        engine::Component* c = type->AddTo(*engine::GameObject::Create("Probe"));
        EXPECT_NE(dynamic_cast<IAuthenticationComponent*>(c), nullptr) << typeName;
    }
    EXPECT_NE(handler->GetComponent<FirebaseTokenReceiver>(), nullptr);
    // Loading the scene and adding the probes must not log an error, which would also reveal a
    // problem that the checks above do not name.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace
