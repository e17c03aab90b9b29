#include "backend/login_handler.hpp"

#include <gtest/gtest.h>

#include "backend/backend_settings.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/login_driver.hpp"
#include "backend_fixture.hpp"
#include "fake_backend_service.hpp"
#include "core/core_types.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/player_prefs.hpp"
#include "engine/reflect.hpp"
#include "engine/ui.hpp"
#include "net/net_types.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/asset_fixture.hpp"
#include "support/recording_popup_windows.hpp"
#include "support/recording_sign_in_windows.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;
using Kind = quelmark::SignInWindowKind;
using testing_support::RecordedSignInWindow;
using testing_support::RecordingPopupWindows;
using testing_support::RecordingSignInWindows;

namespace {

// A sign-in provider for the automatic sign-in: completes when the test says so.
class TestGuestProvider : public engine::Component, public IAuthenticationProvider {
public:
    // Invoked by the test itself, so the moment of completion is under its control and the state
    // between start and completion can be checked.
    TempAuthenticateComplete complete;
    int started = 0;
    TempAuthenticateComplete& authenticateComplete() override { return complete; }
    void StartAutomaticAuthenticating() override { ++started; }
    const char* typeName() const override { return "TestGuestProvider"; }
};

// Counts the push-token registrations.
class TestPushRegistrar : public engine::Component, public IPushNotificationRegistrar {
public:
    // Ends at 1 for a new account and stays at 0 for an existing one.
    int registered = 0;
    void AddPushNotificationToPlayerAccount() override { ++registered; }
};

}  // namespace

using QmTestGuestProvider = TestGuestProvider;
// The macro builds a function name from its argument, which is why a plain alias at global scope
// is used. The string registered here is the one platformComponentTypes refers to, so the two must
// stay equal.
QM_REFLECT(QmTestGuestProvider) {
    engine::reflect::Type<TestGuestProvider>("TestGuestProvider").Base<engine::Component>();
}

namespace {

class LoginFlowTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        FrontendFx::Reset();  // the stand-in word texts and fades
        RegisterCoreTypes();
        RegisterNetTypes();
        RegisterSignInTypes();
        // The function QM_REFLECT generated above. Without this registration the handler could not
        // turn the name "TestGuestProvider" into a component.
        QmReflect_QmTestGuestProvider();
        PlatformHandler::RefreshCurrentPlatform();
        accountWindows_ = RegisterAccountWindowBackend();
        // Online starts get the scripted backend, offline ones the device's.
        factory_ = engine::RegisterService<NetworkAPIFactory>([this](engine::GameObject& owner, bool offline) -> NetworkAPI* {
            if (offline) return owner.AddComponent<OfflineNetworkAPI>();
            scripted = owner.AddComponent<backend_testing::ScriptedAPI>();
            scripted->next.text = R"({"success":{}})";
            return scripted;
        });
        // ConfigureBackend edits the loaded asset in place through this handle, so the load has to
        // be complete before a test body runs.
        settings_ = engine::LoadAsset<BackendSettings>(BackendSettings::kAddress);
        settings_.WaitForCompletion();
    }
    void TearDown() override {
        settings_.Release();
        AuthoredAssetsTest::TearDown();
    }
    // A configured backend address: the screen behaves as an online client.
    void ConfigureBackend() { settings_.result()->backendAddress = "https://backend.example"; }

    static IdentityPtr Id(const char* name) {
        auto p = std::make_shared<IdentityType>();
        p->name = name;
        return p;
    }
    // The login scene's objects, made in code; started.
    LoginHandler* MakeHandler() {
        // The windows' doubles (again after a reset of the runtime).
        RecordingPopupWindows::instance();
        RecordingSignInWindows::instance();
        auto* root = engine::GameObject::Create("Login");
        // The root stays inactive while its components are added and its references filled in, so
        // the handler does not start on half-set fields. SetActive(true) further down comes after
        // the last of them.
        root->SetActive(false);
        handler = root->AddComponent<LoginHandler>();
        pushRegistrar = root->AddComponent<TestPushRegistrar>();
        auto* start = engine::GameObject::Create("Start");
        startButton = start->AddComponent<engine::Button>();
        handler->startGameobject = engine::Ref<engine::GameObject>(start);
        handler->offlineContainer = engine::Ref<engine::GameObject>(engine::GameObject::Create("Offline"));
        auto* text = engine::GameObject::Create("StartText");
        // Starts hidden so that a test can tell that the handler was what showed it.
        text->SetActive(false);
        handler->startText = engine::Ref<engine::GameObject>(text);
        // Apple is mapped on purpose to a component that exists but is no sign-in provider, and
        // other platforms such as 3 have no entry. The test of unusable stored sign-ins relies on
        // both.
        handler->platformComponentTypes = {{AuthenticationPlatform::Guest, "TestGuestProvider"},
                                           {AuthenticationPlatform::Apple, "Text"}};
        // Two systems with lists of different lengths show that the handler picks by the running
        // system: two buttons on Linux, where Android would give one.
        handler->authenticationLoginIdentities = {{OperatingSystemType::Linux, {Id("Discord"), Id("Guest")}},
                                                  {OperatingSystemType::Android, {Id("Google")}}};
        handler->scenes = std::make_shared<PackagedLevel>();
        handler->scenes->name = "Menu";
        root->SetActive(true);
        handler->loginFinished.AddListener(engine::Delegate<>([this] { ++loginsFinished; }));
        // One frame lets the handler start, so callers can read isOffline and the shown objects as
        // soon as this method returns.
        Frames(1);
        return handler;
    }
    // The condition is tested before each frame, so nothing runs if it is already met. Reaching
    // the limit is silent, so callers must check the result afterwards. The short sleep at frames
    // 0, 30, 60 and so on gives work on other threads real time to finish, which simulated frames
    // alone would not.
    void RunFramesWhile(const std::function<bool()>& busy, int limit = 2000) {
        for (int i = 0; i < limit && busy(); ++i) {
            Frames(1);
            if (i % 30 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static RecordedSignInWindow* Open(Kind kind) { return RecordingSignInWindows::instance()->Find(kind); }
    // Gives null when the window has not appeared within the frame limit, hence the ASSERT_TRUE on
    // the result in the tests.
    RecordedSignInWindow* WaitFor(Kind kind) {
        RunFramesWhile([kind] { return Open(kind) == nullptr; });
        return Open(kind);
    }
    // Counts openings over time, whereas Open looks up a window: a second opening of the same kind
    // raises this to 2.
    static int Opened(Kind kind) { return RecordingSignInWindows::instance()->Opened(kind); }

    // The sign-in's own cloud functions sent so far, in order (the connection sequence that
    // follows sends others).
    std::vector<std::string> SignInCalls() const {
        std::vector<std::string> out;
        // Needs an online implementation to exist, since scripted is null until the factory makes
        // one. The tests ask only after the server selection has opened, which comes later than
        // that.
        for (const auto& c : scripted->calls)
            if (c.FunctionName == "OnPlayerCreated" || c.FunctionName == "OnPlayerLoggedIn") out.push_back(c.FunctionName);
        return out;
    }

    LoginHandler* handler = nullptr;
    TestPushRegistrar* pushRegistrar = nullptr;
    engine::Button* startButton = nullptr;
    // Not owned: the component belongs to its game object. Each online creation replaces the
    // pointer, so its counters and calls describe the newest implementation only.
    backend_testing::ScriptedAPI* scripted = nullptr;
    // Not reset by MakeHandler, so it adds up over several handlers made in one test.
    int loginsFinished = 0;
    engine::AssetHandle<BackendSettings> settings_;
    // Kept as members so that the registrations stay in place for the whole test.
    engine::ServiceToken accountWindows_, factory_;
};

TEST_F(LoginFlowTest, TheScreenShowsTheTestingNoticeAndWithoutABackendStartsOfflineWithTheOfflineOption) {
    MakeHandler();
    EXPECT_EQ(Opened(Kind::TestingAgreement), 1);
    EXPECT_EQ(RecordingSignInWindows::instance()->canvasUpdates(), 1);
    EXPECT_TRUE(handler->isOffline);
    EXPECT_TRUE(handler->offlineContainer.get()->activeSelf());  // no marker, shown all the same
    EXPECT_TRUE(handler->startText.get()->activeSelf());
}

TEST_F(LoginFlowTest, SigningOutShowsTheLogoutWindowWhichForgetsTheSignIn) {
    // Platform 5 is the guest sign-in, the same value the guest test below finds stored.
    engine::PlayerPrefs::SetString("Authentication", R"({"signInPlatform":5,"identifier":""})");
    MakeHandler();
    handler->SignOut();
    auto* logout = Open(Kind::Logout);
    ASSERT_TRUE(logout);
    logout->Confirm();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Authentication"));
}

TEST_F(LoginFlowTest, WithABackendTheOfflineOptionNeedsTheMarker) {
    ConfigureBackend();
    MakeHandler();
    EXPECT_FALSE(handler->isOffline);
    EXPECT_FALSE(handler->offlineContainer.get()->activeSelf());
    // The marker is looked at when the screen starts, so a second start is needed. The backend
    // address is still set, which leaves the marker as the only difference between the two halves.
    engine::Runtime::Reset();
    // The offline marker has its own key, apart from "Authentication", which holds the remembered
    // sign-in.
    engine::PlayerPrefs::SetString("AuthenticationOffline", R"({"signInPlatform":2147483647,"identifier":"Offline"})");
    MakeHandler();
    EXPECT_TRUE(handler->offlineContainer.get()->activeSelf());
}

TEST_F(LoginFlowTest, AnAddressTheServiceRefusedStartsOfflineLikeNoAddress) {
    // The address is set, but the service made from it refused it and is the unavailable one.
    ConfigureBackend();
    UnavailableBackendService refused;
    // Declared after the service it points to, so it is destroyed first and the registration does
    // not outlive the object.
    auto registration = engine::RegisterService<IBackendService>(&refused);
    MakeHandler();
    EXPECT_TRUE(handler->isOffline);
}

TEST_F(LoginFlowTest, AFirstOnlineStartShowsTheSignInWindowWithTheSystemsButtonsAndRunsTheNewAccountChain) {
    ConfigureBackend();
    MakeHandler();
    startButton->Press();
    auto* signIn = WaitFor(Kind::Authentication);
    ASSERT_TRUE(signIn);
    ASSERT_EQ(signIn->spawnedButtons().size(), 2u);  // Linux's, not Android's
    EXPECT_EQ(signIn->spawnedButtons()[0]->name, "Discord");
    EXPECT_EQ(signIn->spawnedButtons()[1]->name, "Guest");

    // A provider completes with a new account: terms, name, server list.
    TempAuthenticateComplete().Invoke(AuthenticationInfo{AuthenticationPlatform::Discord, "d-42"},
                                      LoginResult{"P1", true});
    // Looked up without waiting, because the terms window opens within the Invoke call. That call
    // was made on a temporary object, so completions reach the handler through shared state and
    // not through one particular instance.
    auto* terms = Open(Kind::TermsAndAgreements);
    ASSERT_TRUE(terms);
    EXPECT_EQ(pushRegistrar->registered, 1);  // the new account gets the device's push token
    terms->Accept();
    auto* name = WaitFor(Kind::Username);
    ASSERT_TRUE(name);
    name->Confirm("Rook");
    auto* servers = WaitFor(Kind::ServerSelection);
    ASSERT_TRUE(servers);
    servers->Close();
    // Closing the server list lets the chain go on over several frames, so both calls have to be
    // awaited before their order is compared.
    RunFramesWhile([&] { return SignInCalls().size() < 2; });
    // Platform and identifier come straight from the completion: Discord is stored as 6, with
    // "d-42" beside it.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Authentication"), R"({"signInPlatform":6,"identifier":"d-42"})");
    EXPECT_EQ(SignInCalls(), (std::vector<std::string>{"OnPlayerCreated", "OnPlayerLoggedIn"}));
    EXPECT_EQ(loginsFinished, 1);
}

TEST_F(LoginFlowTest, TheStandInPlayerSignsInAsAGuestInTheSignInWindow) {
    ConfigureBackend();
    backend_testing::FakeBackend backend;
    engine::ServiceToken service = engine::RegisterService<IBackendService>(&backend);
    // Nothing presses the button in this test: the player does that, then picks the guest sign-in
    // and answers the windows up to the server list.
    engine::GameObject::Create("Player")->AddComponent<LoginAutoPlayer>()->userName = "Rook";
    MakeHandler();
    auto* servers = WaitFor(Kind::ServerSelection);
    ASSERT_TRUE(servers);
    ASSERT_EQ(backend.devices.size(), 1u);
    EXPECT_FALSE(backend.devices[0].DeviceId.empty());
    servers->Close();  // no server entries here for the player to pick
    RunFramesWhile([&] { return SignInCalls().size() < 2; });
    EXPECT_EQ(SignInCalls(), (std::vector<std::string>{"OnPlayerCreated", "OnPlayerLoggedIn"}));
    EXPECT_EQ(engine::PlayerPrefs::GetString("Authentication"), R"({"signInPlatform":5,"identifier":""})");
    // Counted again after the whole chain, to show that the later steps did not sign the device in
    // a second time.
    EXPECT_EQ(backend.devices.size(), 1u);
}

TEST_F(LoginFlowTest, AnExistingAccountSkipsTheNameAndOnlyLogsIn) {
    ConfigureBackend();
    MakeHandler();
    startButton->Press();
    ASSERT_TRUE(WaitFor(Kind::Authentication));
    // The false marks an account that already exists. With true, as in the first online start, the
    // name window, the push-token registration and OnPlayerCreated would be added.
    TempAuthenticateComplete().Invoke(AuthenticationInfo{AuthenticationPlatform::Guest, ""}, LoginResult{"P1", false});
    Open(Kind::TermsAndAgreements)->Accept();
    auto* servers = WaitFor(Kind::ServerSelection);
    ASSERT_TRUE(servers);
    EXPECT_EQ(Opened(Kind::Username), 0);
    EXPECT_EQ(pushRegistrar->registered, 0);
    servers->Close();
    RunFramesWhile([&] { return SignInCalls().empty(); });
    // The wait above ends at the first call, so these extra frames give an unwanted
    // OnPlayerCreated the chance to show up before the list is compared.
    Frames(10);
    EXPECT_EQ(SignInCalls(), (std::vector<std::string>{"OnPlayerLoggedIn"}));
}

TEST_F(LoginFlowTest, TwoPressesStartOneSignIn) {
    ConfigureBackend();
    MakeHandler();
    // Calling the method directly goes past the button, so its interactable flag cannot be what
    // stops the second request; the handler's own lock has to.
    handler->OnSignInClicked();
    handler->OnSignInClicked();
    startButton->Press();
    EXPECT_TRUE(handler->isLocked);
    EXPECT_FALSE(startButton->interactable());
    ASSERT_TRUE(WaitFor(Kind::Authentication));
    // A second sign-in would need a few frames to show in the counters, so they are read only
    // after these.
    Frames(5);
    EXPECT_EQ(scripted->initializeCount, 1);
    EXPECT_EQ(Opened(Kind::Authentication), 1);
}

TEST_F(LoginFlowTest, ARequestToSignInAgainRestartsTheSignInWithTheButtonStillLocked) {
    ConfigureBackend();
    MakeHandler();
    startButton->Press();
    ASSERT_TRUE(WaitFor(Kind::Authentication));
    // Stands for a request from outside the screen. It has to get through although isLocked is
    // still set from the first press.
    NetworkAPIManager::instance()->requestLogin.Invoke();
    Frames(5);
    EXPECT_EQ(scripted->initializeCount, 1);  // a new implementation, initialised once
    EXPECT_EQ(Opened(Kind::Authentication), 2);
    EXPECT_TRUE(handler->isLocked);
    // Gone with the screen: no further sign-in.
    engine::Destroy(&handler->gameObject());
    // Lets the destruction take effect before the event is raised again; the count staying at 2
    // then shows that the handler no longer listens.
    Frames(1);
    NetworkAPIManager::instance()->requestLogin.Invoke();
    Frames(5);
    EXPECT_EQ(Opened(Kind::Authentication), 2);
}

TEST_F(LoginFlowTest, ARememberedSignInStartsTheProviderByTypeNameAndItsCompletionStartsTheGame) {
    ConfigureBackend();
    engine::PlayerPrefs::SetString("Authentication", R"({"signInPlatform":5,"identifier":"g-1"})");
    MakeHandler();
    startButton->Press();
    // The provider is added to the handler's own object, from the type name mapped to platform 5,
    // so its appearance there is the sign to wait for.
    RunFramesWhile([&] { return handler->GetComponent<TestGuestProvider>() == nullptr; }, 50);
    auto* provider = handler->GetComponent<TestGuestProvider>();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->started, 1);
    EXPECT_EQ(Opened(Kind::Authentication), 0);
    EXPECT_EQ(loginsFinished, 0);
    // The game start follows inside this call, so loginsFinished goes from 0 to 1 without another
    // frame.
    provider->complete.Invoke(AuthenticationInfo{AuthenticationPlatform::Guest, "g-1"}, LoginResult{"P1", false});
    EXPECT_EQ(loginsFinished, 1);
    EXPECT_TRUE(NetworkAPIManager::instance()->cachedRoutine);  // the connection sequence runs
}

TEST_F(LoginFlowTest, AStoredSignInThatDoesNotReadOrHasNoProviderIsLogged) {
    ConfigureBackend();
    // window tells whether the sign-in window is expected as the fallback, and error is a message
    // to look for, or null where the text is not compared. Each case must log exactly one error:
    // unreadable text falls back to the window, while a readable platform without a usable
    // provider does not.
    struct Case {
        const char* stored;
        bool window;
        const char* error;
    } cases[] = {
        {"not json", true, nullptr},
        {R"({"signInPlatform":1,"identifier":""})", false, "(LoginHandler) 'Text' is no sign-in provider component"},
        {R"({"signInPlatform":3,"identifier":""})", false, "(LoginHandler) No sign-in provider is set up for the platform 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Drops the previous case's handler, and the cleared log makes the count of one error
        // belong to this case alone.
        engine::Runtime::Reset();
        log.Clear();
        engine::PlayerPrefs::SetString("Authentication", c.stored);
        MakeHandler();
        startButton->Press();
        Frames(5);
        EXPECT_EQ(Open(Kind::Authentication) != nullptr, c.window);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << (log.messages().empty() ? "" : log.messages()[0]);
        if (c.error) {
            EXPECT_TRUE(log.Contains(c.error));
        }
    }
}

TEST_F(LoginFlowTest, ARememberedOfflineSignInOpensTheSignInWindowOnceABackendIsConfigured) {
    // An earlier offline start remembered its sign-in; this start has a backend.
    engine::PlayerPrefs::SetString("Authentication",
                                   R"({"signInPlatform":)" +
                                       std::to_string(static_cast<int32_t>(AuthenticationPlatform::Offline)) +
                                       R"(,"identifier":""})");
    ConfigureBackend();
    MakeHandler();
    ASSERT_FALSE(handler->isOffline);
    startButton->Press();
    ASSERT_TRUE(WaitFor(Kind::Authentication)) << "no sign-in window";
    // The offline platform has no entry in platformComponentTypes either, but unlike platform 3
    // above it must lead to the window and not to the error.
    EXPECT_FALSE(log.ContainsSubstring("No sign-in provider is set up"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(LoginFlowTest, OfflineWithTheMarkerStartsTheGameAtOnce) {
    engine::PlayerPrefs::SetString("AuthenticationOffline", R"({"signInPlatform":2147483647,"identifier":"Offline"})");
    MakeHandler();
    startButton->Press();
    // With the marker present no window has to be answered between the press and loginFinished, so
    // waiting on the counter is enough.
    RunFramesWhile([&] { return loginsFinished == 0; });
    EXPECT_EQ(loginsFinished, 1);
    EXPECT_TRUE(NetworkAPIManager::instance()->cachedRoutine);
    EXPECT_EQ(Opened(Kind::TermsAndAgreements), 0);
    EXPECT_EQ(Opened(Kind::Authentication), 0);
}

TEST_F(LoginFlowTest, AnOfflineFirstStartRunsTermsNameAndTheNewPlayerBeforeTheTutorial) {
    MakeHandler();
    startButton->Press();
    auto* terms = WaitFor(Kind::TermsAndAgreements);
    ASSERT_TRUE(terms);
    EXPECT_EQ(Opened(Kind::Authentication), 0);
    terms->Accept();
    auto* name = WaitFor(Kind::Username);
    ASSERT_TRUE(name);
    name->Confirm("Rook");
    StormvaleNetwork* network = StormvaleNetwork::instance();
    // The selected game mode is the last visible effect of the chain, so once it is Tutorial the
    // earlier steps have left their log lines.
    RunFramesWhile([&] { return network->lastSelectGamemode != MatchGameModeType::Tutorial; });
    EXPECT_EQ(network->lastSelectGamemode, MatchGameModeType::Tutorial);
    EXPECT_EQ(Opened(Kind::ServerSelection), 0);
    // The offline marker record, with the largest 32-bit platform value.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Authentication"), R"({"signInPlatform":2147483647,"identifier":""})");
    const auto& m = log.messages();
    // Gives the index of the first message containing the text, or the message count if there is
    // none. With 10 messages, a missing OnPlayerCreated gives 10, and 10 is below no other result,
    // so the first comparison below fails; a missing OnPlayerLoggedIn fails the second in the same
    // way.
    auto at = [&](const std::string& part) {
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i].find(part) != std::string::npos) return i;
        return m.size();
    };
    const size_t created = at("JSON Response for OnPlayerCreated"), loggedIn = at("JSON Response for OnPlayerLoggedIn");
    EXPECT_LT(created, loggedIn);
    EXPECT_LT(loggedIn, at("Loading into Tutorial..."));
    EXPECT_EQ(loginsFinished, 1);
}

}  // namespace
