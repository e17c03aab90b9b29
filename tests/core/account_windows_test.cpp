/*
 * Drives the terms, name, sign-in and logout windows against a backend that records each request
 * together with its callback. A test presses a button, checks what was recorded, then calls the
 * stored callback with success or failure and looks at the window, its close event and the waiting
 * window. The fixture registers the backend as a service around each test, so the windows are not
 * handed it directly. The sign-in and logout tests do not look at the recorded calls; they work
 * through the login event, the platform type and the stored preferences.
 */
#include <gtest/gtest.h>

#include "core/services/windows.hpp"
#include "engine/application.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

// The backend as the account windows see it: answers are held until the test releases them.
struct HeldBackend : IAccountWindowBackend {
    struct Call {
        std::string what, key, value;
        Done done;
    };
    // Kept in order of arrival and not cleared within a test, so a retry appears at index 1 while
    // the answered request stays at 0.
    std::vector<Call> calls;
    void UpdateUserData(const std::string& key, const std::string& value, Done done) override {
        calls.push_back({"UpdateUserData", key, value, std::move(done)});
    }
    void ChangeTitleUsername(const std::string& name, Done done) override {
        calls.push_back({"ChangeTitleUsername", "", name, std::move(done)});
    }
};

class AccountWindowTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The service points at a member of the fixture, so the token is released in TearDown
        // while the backend still exists.
        token = engine::RegisterService<IAccountWindowBackend>(&backend);
    }
    void TearDown() override {
        // The quit request is static state; left set by the declining test, it would still be seen
        // by the next one.
        engine::Application::ClearQuitRequest();
        token.Release();
        EngineTest::TearDown();
    }
    // True as soon as one waiting window is shown, whichever window asked for it.
    static bool WaitingShown() {
        for (auto* w : WindowManager::Windows<WaitingWindowEntity>())
            if (w->shown()) return true;
        return false;
    }
    HeldBackend backend;
    engine::ServiceToken token;
};

TEST_F(AccountWindowTest, AcceptingTheTermsStoresTheKeyBehindAWaitingWindowAndClosesOnSuccess) {
    auto* terms = WindowManager::SetupWindow<TermsAndAgreementsWindow>();
    int closed = 0;
    terms->onCloseWindowEvent.AddListener(engine::Delegate<>([&] { ++closed; }));
    terms->Show();
    terms->Accept();
    terms->Accept();  // a second press while the answer is out sends nothing
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].what, "UpdateUserData");
    EXPECT_EQ(backend.calls[0].key, "ToS20242708");
    EXPECT_EQ(backend.calls[0].value, "true");
    EXPECT_TRUE(WaitingShown());
    EXPECT_EQ(closed, 0);

    // A failure keeps the window open for another try.
    backend.calls[0].done(false, "refused");
    // The failed answer takes the waiting window away and logs one error, but raises no close
    // event.
    EXPECT_FALSE(WaitingShown());
    EXPECT_TRUE(terms->shown());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    terms->Accept();
    // Two calls after three presses: the second press was swallowed, and the failure made the
    // button work again.
    ASSERT_EQ(backend.calls.size(), 2u);
    backend.calls[1].done(true, "");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(terms->shown());
}

TEST_F(AccountWindowTest, DecliningTheTermsForgetsTheSignInAndQuits) {
    // Stored first, so that the missing key afterwards proves that declining removed it.
    engine::PlayerPrefs::SetString("Authentication", R"({"signInPlatform":5,"identifier":""})");
    auto* terms = WindowManager::SetupWindow<TermsAndAgreementsWindow>();
    int closed = 0;
    terms->onCloseWindowEvent.AddListener(engine::Delegate<>([&] { ++closed; }));
    terms->Show();
    terms->Decline();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Authentication"));
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_EQ(closed, 0);  // the chain does not go on
}

TEST_F(AccountWindowTest, TheNameWindowSendsTheTypedNameAndRefusesAnEmptyOne) {
    auto* name = WindowManager::SetupWindow<UsernameWindow>();
    int closed = 0;
    name->onCloseWindowEvent.AddListener(engine::Delegate<>([&] { ++closed; }));
    name->Show();
    name->Confirm("");
    // Nothing was recorded for the empty name, which is why the next request is found at index 0.
    EXPECT_TRUE(backend.calls.empty());
    name->Confirm("Rook");
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].what, "ChangeTitleUsername");
    EXPECT_EQ(backend.calls[0].value, "Rook");
    EXPECT_TRUE(WaitingShown());
    backend.calls[0].done(true, "");
    EXPECT_FALSE(WaitingShown());
    EXPECT_EQ(closed, 1);
}

TEST_F(AccountWindowTest, AnAnswerAfterTheWindowWentIsDropped) {
    auto* name = WindowManager::SetupWindow<UsernameWindow>();
    name->Show();
    name->Confirm("Rook");
    engine::Destroy(&name->gameObject());
    // Destruction takes effect with the frame, so the window is gone before the answer is given.
    // The backend still owns the callback, which must cope without its window.
    Frames(1);
    ASSERT_EQ(backend.calls.size(), 1u);
    backend.calls[0].done(true, "");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(AccountWindowTest, TheSignInWindowOffersTheCurrentSystemsButtonsAndPicksTheEventByTheNewAccountFlag) {
    // Builds an identity with just a name, which is all the button checks compare.
    auto id = [](const char* n) {
        auto p = std::make_shared<IdentityType>();
        p->name = n;
        return p;
    };
    const std::map<OperatingSystemType, std::vector<IdentityPtr>> buttons{
        {OperatingSystemType::Android, {id("Google"), id("Guest")}},
        {OperatingSystemType::Windows, {id("Discord")}}};
    // Both passes raise the same login event; the flag in its result decides which of the two
    // close events fires.
    for (bool newlyCreated : {true, false}) {
        SCOPED_TRACE(newlyCreated);
        PlatformHandler::SetOperatingSystemType(OperatingSystemType::Android);
        auto* w = WindowManager::SetupWindow<AuthenticationWindowEntity>(id("AuthenticationWindow"));
        w->SpawnPlatformButtons(buttons);
        ASSERT_EQ(w->spawnedButtons().size(), 2u);
        EXPECT_EQ(w->spawnedButtons()[0]->name, "Google");
        EXPECT_EQ(w->spawnedButtons()[1]->name, "Guest");
        int created = 0, existing = 0;
        w->onCloseWindowEventWithNewAccount.AddListener(engine::Delegate<>([&] { ++created; }));
        w->onCloseWindowEventAlreadyCreatedAccount.AddListener(engine::Delegate<>([&] { ++existing; }));
        auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
        waiting->Show(true);
        // Not listening before it is shown.
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});
        // The window exists but was not shown yet, so the login event must pass it by.
        EXPECT_EQ(created + existing, 0);
        w->Show();
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});  // closed: no second raise
        // With the flag true the counts are 1 and 0, with false 0 and 1; the repeated login adds
        // to neither.
        EXPECT_EQ(created, newlyCreated ? 1 : 0);
        EXPECT_EQ(existing, newlyCreated ? 0 : 1);
        EXPECT_FALSE(w->shown());
        EXPECT_FALSE(waiting->shown());
        Frames(1);
        // The listener list is shared by all windows, so a leftover from the first pass would also
        // react in the second.
        EXPECT_EQ(TempAuthenticateComplete::listenerCount(), 0);
    }
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Windows);
    auto* w = WindowManager::SetupWindow<AuthenticationWindowEntity>(nullptr);
    w->SpawnPlatformButtons(buttons);
    ASSERT_EQ(w->spawnedButtons().size(), 1u);
    EXPECT_EQ(w->spawnedButtons()[0]->name, "Discord");
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Mac);
    w->SpawnPlatformButtons(buttons);
    // The map has no entry for Mac. The list ends up empty, so spawning again also drops the
    // Discord button of the call before.
    EXPECT_TRUE(w->spawnedButtons().empty());
    // The type was set through a static call and would carry over into later tests.
    PlatformHandler::RefreshCurrentPlatform();
}

TEST_F(AccountWindowTest, ConfirmingTheLogoutForgetsTheSignInAndShowsTheRestartObjects) {
    engine::PlayerPrefs::SetString("Authentication", "{}");
    auto* restart = engine::GameObject::Create("Restart");
    // Starts inactive, so being active at the end can be put down to the confirmation.
    restart->SetActive(false);
    auto* w = WindowManager::SetupWindow<LogoutWindowEntity>();
    w->restartObjects.emplace_back(restart);
    w->Show();
    w->Confirm();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Authentication"));
    EXPECT_TRUE(restart->activeSelf());
    EXPECT_TRUE(w->restartShown());
}

}  // namespace
