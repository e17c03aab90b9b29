// The login screen's windows over their authored templates: the account windows' backend calls
// behind the common waiting window, the sign-in window's events, the logout, the server list,
// and the face the backend opens them through (its windows' close and the driver's presses).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/server_selection.hpp"
#include "backend/sign_in_providers.hpp"
#include "engine/application.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "platform/ping.hpp"
#include "window_fixture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using frontend::WindowManager;

// The backend as the account windows see it: answers are held until the test releases them.
struct HeldBackend : IAccountWindowBackend {
    // One recorded request. `done` is kept unanswered, so a test can look at the window while the
    // request is out and then answer with success or failure. `what` tells the two operations
    // apart.
    struct Call {
        std::string what, key, value;
        Done done;
    };
    std::vector<Call> calls;
    // Only records the request and never answers it. `done` is moved into the record, so the
    // answer runs only when a test calls `calls[i].done(...)`.
    void UpdateUserData(const std::string& key, const std::string& value, Done done) override {
        calls.push_back({"UpdateUserData", key, value, std::move(done)});
    }
    // The name goes into `value` and `key` stays empty, so tests read the sent text from the same
    // field for both operations.
    void ChangeTitleUsername(const std::string& name, Done done) override {
        calls.push_back({"ChangeTitleUsername", "", name, std::move(done)});
    }
};

// Every test starts with five window identities in the manager and three services registered: the
// held backend, the popup windows and the sign-in windows. A test opens a window through `Open`,
// drives it directly or with `Press`, and answers requests through `backend.calls`.
class SignInWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterSignInWindowTypes();
        // The authentication window is not in this list: it is opened from an identity handed over
        // by the caller, so the tests that need it load that identity themselves.
        for (SignInWindowKind kind : {SignInWindowKind::TestingAgreement, SignInWindowKind::TermsAndAgreements,
                                      SignInWindowKind::Username, SignInWindowKind::ServerSelection,
                                      SignInWindowKind::Logout}) {
            const std::string name = SignInWindowName(kind);
            // The window's name serves twice, as the key in the manager's map and as the last part
            // of the asset address, so the asset must be named as `SignInWindowName` gives it.
            manager->windows[name] = LoadAuthoredIdentity(engine::AssetReference{"identities/windows/" + name},
                                                          "SignInWindowTest", name.c_str());
        }
        // This token has to stay the first one pushed: the test without a backend withdraws the
        // account backend by erasing `tokens.begin()`.
        tokens.push_back(engine::RegisterService<IAccountWindowBackend>(&backend));
        tokens.push_back(RegisterPopupWindows());
        tokens.push_back(RegisterSignInWindows());
    }
    void TearDown() override {
        // The quit request is static state, not part of the fixture. Without this, the test that
        // declines the terms would leave it set for the tests after it.
        engine::Application::ClearQuitRequest();
        // Services are withdrawn before the base fixture is torn down, and while `backend`, which
        // is registered by address, still exists.
        tokens.clear();
        WindowTest::TearDown();
    }
    // Usable only between `SetUp` and `TearDown`, while the token from `RegisterSignInWindows` is
    // held, because the result is dereferenced unchecked.
    static ISignInWindows& Windows() { return *SignInWindows(); }
    template <class W>
    static W* Opened(SignInWindowKind kind) {
        // Null has two causes here: no window of this kind is shown, or the one shown is not a
        // `W`. Callers therefore assert the pointer before using it.
        return dynamic_cast<W*>(Windows().Shown(kind));
    }
    // Opens a window through the face, counting its closes.
    template <class W>
    W* Open(SignInWindowKind kind, int* closed) {
        // The lambda copies the pointer, not the count, so the caller's counter must live as long
        // as the window can still close. `EXPECT_TRUE` is used because gtest's `ASSERT_` macros
        // return void and cannot stand in a function that returns a value.
        EXPECT_TRUE(Windows().Open(kind, [closed] { ++*closed; }));
        return Opened<W>(kind);
    }
    // A closed waiting window can stay in the cache as an inactive object, so being cached is not
    // enough and `activeSelf` decides.
    static bool WaitingShown() {
        for (auto* w : WindowManager::CachedWindows<WaitingWindowEntity>())
            if (w->gameObject().activeSelf()) return true;
        return false;
    }
    // An identity with a name and nothing else. That is enough where only names are compared, and
    // it also serves as an identity that has no template.
    static IdentityPtr Id(const char* name) {
        auto p = std::make_shared<IdentityType>();
        p->name = name;
        return p;
    }

    // Declared before `tokens`, so it is destroyed after them: members go in reverse order, and
    // the registered address stays valid until its token is gone.
    HeldBackend backend;
    std::vector<engine::ServiceToken> tokens;
};

// Takes the terms window through press, repeated press, refusal, new press and success. The close
// callback may run only on the last of these.
TEST_F(SignInWindowTest, AcceptingTheTermsStoresTheKeyBehindAWaitingWindowAndClosesOnSuccess) {
    int closed = 0;
    auto* terms = Open<TermsAndAgreementsWindow>(SignInWindowKind::TermsAndAgreements, &closed);
    ASSERT_TRUE(terms);
    EXPECT_EQ(manager->activeWindow(), terms);
    terms->Accept();
    terms->Accept();  // a second press while the answer is out sends nothing
    // Still one call after two presses: the window ignores `Accept` until the first request is
    // answered.
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].what, "UpdateUserData");
    EXPECT_EQ(backend.calls[0].key, "ToS20242708");
    EXPECT_EQ(backend.calls[0].value, "true");
    EXPECT_TRUE(WaitingShown());
    EXPECT_EQ(closed, 0);

    // A failure keeps the window open for another try.
    backend.calls[0].done(false, "refused");
    EXPECT_FALSE(WaitingShown());
    EXPECT_TRUE(terms->shown());
    // The refusal is logged exactly once, and the ignored second press has logged nothing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    terms->Accept();
    // The count rises to two, which shows that a refusal also lifts the block on further presses.
    ASSERT_EQ(backend.calls.size(), 2u);
    backend.calls[1].done(true, "");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(terms->shown());
    EXPECT_EQ(Windows().Shown(SignInWindowKind::TermsAndAgreements), nullptr);
}

TEST_F(SignInWindowTest, DecliningTheTermsForgetsTheSignInAndQuits) {
    // The content does not matter to this test; the key only has to exist so that its removal can
    // be seen.
    engine::PlayerPrefs::SetString("Authentication", R"({"signInPlatform":5,"identifier":""})");
    int closed = 0;
    auto* terms = Open<TermsAndAgreementsWindow>(SignInWindowKind::TermsAndAgreements, &closed);
    ASSERT_TRUE(terms);
    terms->Decline();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Authentication"));
    EXPECT_TRUE(engine::Application::quitRequested());
    // Declining is handled on the device alone: no request goes to the backend, so there is no
    // answer to wait for.
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_EQ(closed, 0);  // the chain does not go on
}

// The window does no checking of its own: empty and padded names are sent too, and only the
// backend's answer decides between the error line and closing.
TEST_F(SignInWindowTest, TheNameWindowSendsTheNameAsTypedAndARejectionShowsTheErrorLine) {
    int closed = 0;
    auto* name = Open<UsernameWindow>(SignInWindowKind::Username, &closed);
    ASSERT_TRUE(name);
    ASSERT_TRUE(name->usernameErrorMessage) << "the template's error line";
    EXPECT_FALSE(name->errorShown());
    // Empty or padded, the backend decides.
    for (const char* typed : {"", "  Rook "}) {
        SCOPED_TRACE(typed);
        name->Confirm(typed);
        ASSERT_FALSE(backend.calls.empty());
        EXPECT_EQ(backend.calls.back().what, "ChangeTitleUsername");
        // The comparison is exact, so the two leading spaces and the trailing one in "  Rook "
        // must survive. Trimming in the window would fail here.
        EXPECT_EQ(backend.calls.back().value, typed);
        backend.calls.back().done(false, "The display name is not available");
        EXPECT_FALSE(WaitingShown());
        EXPECT_TRUE(name->errorShown());
        EXPECT_TRUE(name->shown());
        EXPECT_EQ(closed, 0);
    }
    name->Confirm("Rook");
    // Two calls come from the loop and one from the last `Confirm`, so the accepted one is at
    // index 2.
    ASSERT_EQ(backend.calls.size(), 3u);
    EXPECT_EQ(backend.calls[2].value, "Rook");
    backend.calls[2].done(true, "");
    EXPECT_FALSE(WaitingShown());
    // The error line was still showing from the last rejection; a successful answer has to hide
    // it.
    EXPECT_FALSE(name->errorShown());
    EXPECT_EQ(closed, 1);
}

// The backend's record holds the `Done` callback and outlives the window, so the callback must
// cope with a window that no longer exists.
TEST_F(SignInWindowTest, AnAnswerAfterTheWindowWentIsDropped) {
    int closed = 0;
    auto* name = Open<UsernameWindow>(SignInWindowKind::Username, &closed);
    ASSERT_TRUE(name);
    name->Confirm("Rook");
    engine::Destroy(&name->gameObject());
    // The frame lets the destruction complete, so the answer below really arrives after the window
    // is gone.
    Frames(1);
    ASSERT_EQ(backend.calls.size(), 1u);
    backend.calls[0].done(true, "");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // Even a successful answer does not run the close callback once the window is destroyed, so
    // the sign-in chain is not moved on by it.
    EXPECT_EQ(closed, 0);
}

TEST_F(SignInWindowTest, WithoutABackendTheAccountWindowsSendNothingAndStayOpen) {
    // Dropping the token withdraws the service, so the window finds no `IAccountWindowBackend`
    // when it looks for one.
    tokens.erase(tokens.begin());  // the account backend
    int closed = 0;
    auto* terms = Open<TermsAndAgreementsWindow>(SignInWindowKind::TermsAndAgreements, &closed);
    ASSERT_TRUE(terms);
    terms->Accept();
    EXPECT_TRUE(log.Contains("(TermsAndAgreementsWindow) No backend to send the answer to"));
    // The waiting window must not come up in this case: with no request sent, no answer would ever
    // close it.
    EXPECT_FALSE(WaitingShown());
    EXPECT_TRUE(terms->shown());
    EXPECT_EQ(closed, 0);
}

// Each pass of the loop uses a new window and one value of the flag. The part after it switches
// systems to check the button lists.
TEST_F(SignInWindowTest, TheSignInWindowOffersTheCurrentSystemsButtonsAndPicksTheEventByTheNewAccountFlag) {
    const std::map<OperatingSystemType, std::vector<IdentityPtr>> buttons{
        {OperatingSystemType::Android, {Id("Google"), Id("Guest")}}, {OperatingSystemType::Windows, {Id("Discord")}}};
    const IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{"identities/signin/AuthenticationWindow"},
                                                      "SignInWindowTest", "AuthenticationWindow");
    ASSERT_TRUE(identity);
    for (bool newlyCreated : {true, false}) {
        SCOPED_TRACE(newlyCreated);
        PlatformHandler::SetOperatingSystemType(OperatingSystemType::Android);
        // Set-up alone does not show the window; `Show` comes further down. The gap between the
        // two is used to check that an early completion event is ignored.
        auto* w = WindowManager::SetupWindow<AuthenticationWindowEntity>(identity);
        ASSERT_TRUE(w);
        w->SpawnPlatformButtons(buttons);
        ASSERT_EQ(w->spawnedButtons().size(), 2u);
        EXPECT_EQ(w->spawnedButtons()[0]->name, "Google");
        EXPECT_EQ(w->spawnedButtons()[1]->name, "Guest");
        int created = 0, existing = 0;
        w->onCloseWindowEventWithNewAccount.AddListener(engine::Delegate<>([&] { ++created; }));
        w->onCloseWindowEventAlreadyCreatedAccount.AddListener(engine::Delegate<>([&] { ++existing; }));
        // Opened beforehand so that the later check can see the completed sign-in close it.
        PopupWindows()->ShowWaitingWindow({.text = {}, .duplicateCheck = true, .blocking = true});
        ASSERT_TRUE(WaitingShown());
        // Not listening before it is shown.
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});
        // The event was raised once while the window was hidden, and neither counter may move.
        EXPECT_EQ(created + existing, 0);
        w->Show(false);
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});
        TempAuthenticateComplete().Invoke({}, LoginResult{"P", newlyCreated});  // closed: no second raise
        // The event was raised twice after `Show`, yet the counters add up to one, because the
        // first raise closes the window and ends its listening. With the flag true the result is 1
        // and 0, with it false 0 and 1.
        EXPECT_EQ(created, newlyCreated ? 1 : 0);
        EXPECT_EQ(existing, newlyCreated ? 0 : 1);
        EXPECT_FALSE(w->shown());
        EXPECT_FALSE(WaitingShown());
        Frames(1);
        // No listener is left behind, so the window of the next pass is the only one that hears
        // the event.
        EXPECT_EQ(TempAuthenticateComplete::listenerCount(), 0);
    }
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Windows);
    auto* w = WindowManager::SetupWindow<AuthenticationWindowEntity>(identity);
    ASSERT_TRUE(w);
    w->SpawnPlatformButtons(buttons);
    ASSERT_EQ(w->spawnedButtons().size(), 1u);
    EXPECT_EQ(w->spawnedButtons()[0]->name, "Discord");
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Mac);
    // The same window is filled a second time. Mac has no entry in the map, so the list goes from
    // one button to none: old buttons are removed, and a missing system is not an error.
    w->SpawnPlatformButtons(buttons);
    EXPECT_TRUE(w->spawnedButtons().empty());
    // The operating system type is static and was overridden above, so it is worked out again
    // before other tests run.
    PlatformHandler::RefreshCurrentPlatform();
}

TEST_F(SignInWindowTest, TheBackendOpensTheSignInWindowFromItsIdentityAndHearsWhichAccountSignedIn) {
    const IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{"identities/signin/AuthenticationWindow"},
                                                      "SignInWindowTest", "AuthenticationWindow");
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Linux);
    int created = 0, existing = 0;
    // The first callback is for a new account and the second for an existing one. The result below
    // carries `false`, so only `existing` goes up.
    ASSERT_TRUE(Windows().OpenSignIn(identity, {{OperatingSystemType::Linux, {Id("Guest")}}}, [&] { ++created; },
                                     [&] { ++existing; }));
    auto* w = Opened<AuthenticationWindowEntity>(SignInWindowKind::Authentication);
    ASSERT_TRUE(w);
    EXPECT_EQ(manager->activeWindow(), w);
    ASSERT_EQ(w->spawnedButtons().size(), 1u);
    TempAuthenticateComplete().Invoke({}, LoginResult{"P", false});
    EXPECT_EQ(existing, 1);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(Windows().Shown(SignInWindowKind::Authentication), nullptr);
    // No template for an unknown identity: one error, no window.
    EXPECT_FALSE(Windows().OpenSignIn(Id("Nothing"), {}, nullptr, nullptr));
    // Only a lower bound is checked, so further error lines from the failed opening do not break
    // the test.
    EXPECT_GE(log.Count(engine::LogType::Error), 1);
    PlatformHandler::RefreshCurrentPlatform();
}

// With a saved sign-in, confirming swaps the buttons for the restart content and leaves the window
// open. The close callback does not run.
TEST_F(SignInWindowTest, ConfirmingTheLogoutForgetsTheSignInAndShowsTheRestartObjects) {
    engine::PlayerPrefs::SetString("Authentication", "{}");
    auto* restart = engine::GameObject::Create("Restart");
    restart->SetActive(false);
    int closed = 0;
    auto* w = Open<LogoutWindowEntity>(SignInWindowKind::Logout, &closed);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->theButtons) << "the template's button group";
    ASSERT_EQ(w->restartObjects.size(), 1u) << "the template's restart content";
    engine::GameObject* authored = w->restartObjects[0].get();
    ASSERT_TRUE(authored);
    EXPECT_FALSE(authored->activeSelf());
    // Added beside the template's own object, so the checks below prove that every entry of the
    // list is shown and not just the first.
    w->restartObjects.emplace_back(restart);
    // The logout window takes no text, so the value is empty. `Press` does what `Confirm` does in
    // the next test.
    EXPECT_TRUE(Windows().Press(SignInWindowKind::Logout, {}));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Authentication"));
    EXPECT_TRUE(restart->activeSelf());
    EXPECT_TRUE(authored->activeSelf());
    EXPECT_FALSE(w->theButtons->activeSelf());
    EXPECT_TRUE(w->restartShown());
    EXPECT_EQ(closed, 0);  // the window stays, asking for the restart
}

// The other branch of the same operation: with nothing saved there is nothing to forget, so no
// restart is asked for and the window closes at once.
TEST_F(SignInWindowTest, ConfirmingTheLogoutWithoutASavedSignInOnlyCloses) {
    // Saved preferences are shared between tests, so the key is removed here rather than assumed
    // absent.
    engine::PlayerPrefs::DeleteKey("Authentication");
    int closed = 0;
    auto* w = Open<LogoutWindowEntity>(SignInWindowKind::Logout, &closed);
    ASSERT_TRUE(w);
    w->Confirm();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w->restartShown());
    EXPECT_FALSE(w->restartObjects[0]->activeSelf());
}

// Uses the authored button template instead of a bare name, so it covers the spawned entity, its
// place in the hierarchy and its press.
TEST_F(SignInWindowTest, OnLinuxTheSignInWindowSpawnsTheGuestButtonWhichStartsTheGuestSignIn) {
    backend::RegisterSignInTypes();
    const IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{"identities/signin/AuthenticationWindow"},
                                                      "SignInWindowTest", "AuthenticationWindow");
    const IdentityPtr guest = LoadAuthoredIdentity(engine::AssetReference{"identities/signin/GuestSignInButton"},
                                                   "SignInWindowTest", "GuestSignInButton");
    ASSERT_TRUE(identity && guest);
    PlatformHandler::SetOperatingSystemType(OperatingSystemType::Linux);
    ASSERT_TRUE(Windows().OpenSignIn(identity, {{OperatingSystemType::Linux, {guest}}}, nullptr, nullptr));
    auto* w = Opened<AuthenticationWindowEntity>(SignInWindowKind::Authentication);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->authenticationPlatformsList);
    // `authenticationOptions` holds the spawned entities, whereas `spawnedButtons()` in the tests
    // above gives their identities.
    ASSERT_EQ(w->authenticationOptions.size(), 1u);
    Entity* button = w->authenticationOptions[0].get();
    ASSERT_TRUE(button);
    EXPECT_STREQ(button->typeName(), "GuestSignInButton");
    EXPECT_TRUE(button->gameObject().activeInHierarchy());
    EXPECT_EQ(button->gameObject().transform().parent(), &w->authenticationPlatformsList->gameObject().transform());
    Frames(1);  // the button adds its provider when it starts
    EXPECT_TRUE(button->gameObject().GetComponent<backend::GuestAuthentication>());
    // Its press starts the guest sign-in (here without a backend service, so it fails at once).
    auto* press = button->gameObject().GetComponent<engine::Button>();
    ASSERT_TRUE(press);
    // Emptied so that the failure line found below can only come from this press.
    log.Clear();
    press->Press();
    EXPECT_TRUE(log.ContainsSubstring("Guest sign-in failed: ")) << testing::PrintToString(log.messages());
    PlatformHandler::RefreshCurrentPlatform();
}

// The first window comes into view and the other two wait behind it. Each close brings up the next
// in the order they were opened: notice, terms, name.
TEST_F(SignInWindowTest, TheLoginWindowsQueueOneAfterTheOtherAndThePressesCloseThemInTurn) {
    int notice = 0, terms = 0, name = 0;
    auto* first = Open<TestingAgreementWindow>(SignInWindowKind::TestingAgreement, &notice);
    ASSERT_TRUE(Windows().Open(SignInWindowKind::TermsAndAgreements, [&] { ++terms; }));
    ASSERT_TRUE(Windows().Open(SignInWindowKind::Username, [&] { ++name; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(manager->activeWindow(), first);
    EXPECT_EQ(manager->queuedWindows().size(), 2u);
    // A press for a kind that is not open returns false and leaves the queue as it is.
    EXPECT_FALSE(Windows().Press(SignInWindowKind::ServerSelection, {}));  // none open

    EXPECT_TRUE(Windows().Press(SignInWindowKind::TestingAgreement, {}));
    EXPECT_EQ(notice, 1);
    EXPECT_EQ(manager->activeWindow(), Windows().Shown(SignInWindowKind::TermsAndAgreements));
    // The press only sends the request. The terms window closes, and the name window follows, when
    // the answer is given two lines below.
    EXPECT_TRUE(Windows().Press(SignInWindowKind::TermsAndAgreements, {}));
    ASSERT_EQ(backend.calls.size(), 1u);
    backend.calls[0].done(true, "");
    EXPECT_EQ(terms, 1);
    EXPECT_EQ(manager->activeWindow(), Windows().Shown(SignInWindowKind::Username));
    EXPECT_TRUE(Windows().Press(SignInWindowKind::Username, "Rook"));
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[1].value, "Rook");
    backend.calls[1].done(true, "");
    EXPECT_EQ(name, 1);
    EXPECT_EQ(manager->activeWindow(), nullptr);
}

// Runs the same operations through the templates' own buttons, so a button that is not wired up,
// or a changed label, fails here although the direct calls above still pass.
TEST_F(SignInWindowTest, TheTemplatesButtonsRunTheWindowsOperations) {
    // The button of a window's template with this label.
    auto button = [](engine::Component* window, const std::string& label) -> engine::Button* {
        // Lets a failed `Open` be passed straight in: a null window gives a null button, which the
        // caller's assertion reports.
        if (!window) return nullptr;
        for (engine::Button* b : window->GetComponentsInChildren<engine::Button>(true))
            for (engine::Text* t : b->GetComponentsInChildren<engine::Text>(true))
                if (t->text == label) return b;
        return nullptr;
    };
    int notice = 0, name = 0, servers = 0, logout = 0;
    engine::Button* understand = button(Open<TestingAgreementWindow>(SignInWindowKind::TestingAgreement, &notice),
                                        "I UNDERSTAND");
    ASSERT_TRUE(understand);
    understand->Press();
    EXPECT_EQ(notice, 1);

    auto* nameWindow = Open<UsernameWindow>(SignInWindowKind::Username, &name);
    ASSERT_TRUE(nameWindow);
    ASSERT_TRUE(nameWindow->usernameInput);
    // The press carries no text, so the name that reaches the backend must have been read from
    // this field.
    nameWindow->usernameInput->SetText("Rook");
    ASSERT_TRUE(button(nameWindow, "CONFIRM"));
    button(nameWindow, "CONFIRM")->Press();
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].value, "Rook");
    backend.calls[0].done(true, "");
    EXPECT_EQ(name, 1);

    int terms = 0;
    auto* termsWindow = Open<TermsAndAgreementsWindow>(SignInWindowKind::TermsAndAgreements, &terms);
    ASSERT_TRUE(button(termsWindow, "ACCEPT"));
    ASSERT_TRUE(button(termsWindow, "DECLINE"));
    button(termsWindow, "ACCEPT")->Press();
    // The calls are not cleared between windows: index 0 belongs to the name window and index 1 to
    // the terms.
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[1].key, "ToS20242708");
    backend.calls[1].done(true, "");
    EXPECT_EQ(terms, 1);

    // Before any server answered, continuing keeps the current choice and goes on.
    engine::Button* next = button(Open<ServerSelectionWindow>(SignInWindowKind::ServerSelection, &servers), "CONTINUE");
    ASSERT_TRUE(next);
    next->Press();
    EXPECT_EQ(servers, 1);

    engine::Button* cancel = button(Open<LogoutWindowEntity>(SignInWindowKind::Logout, &logout), "CANCEL");
    ASSERT_TRUE(cancel);
    cancel->Press();
    // Cancelling also runs the close callback, so the callback tells that the window closed and
    // not that the logout was confirmed.
    EXPECT_EQ(logout, 1);
}

// ---------------------------------------------------------------- server list

struct ScriptedPing : platform::IPing {
    bool done = false;
    int32_t ms = -1;
    bool isDone() const override { return done; }
    // Gives -1 until `done` is set, whatever `ms` holds. Tests therefore set `ms` first and `done`
    // after it.
    int32_t time() const override { return done ? ms : -1; }
};

// Pings answered by the test: each address asked is kept with its ping.
engine::ServiceToken ScriptPings(std::map<std::string, ScriptedPing*>& pings, std::vector<std::string>& asked) {
    // Both containers are captured by reference, so they must outlive every ping asked for while
    // the returned token is held.
    return engine::RegisterService<platform::PingFactory>([&pings, &asked](const std::string& address) {
        auto p = std::make_unique<ScriptedPing>();
        // The map keeps a plain pointer while ownership goes to the caller, so an entry can be
        // used only as long as the caller keeps that ping.
        pings[address] = p.get();
        asked.push_back(address);
        // The conversion is spelled out so that the lambda's return type is the interface pointer
        // and not `unique_ptr<ScriptedPing>`.
        return std::unique_ptr<platform::IPing>(std::move(p));
    });
}

TEST_F(SignInWindowTest, TheServerListPingsChoosesAutomaticallyAndARowClickChoosesStoresAndCloses) {
    std::map<std::string, ScriptedPing*> pings;
    std::vector<std::string> asked;
    tokens.push_back(ScriptPings(pings, asked));
    backend::ServerSelectionHandler* handler = backend::ServerSelectionHandler::instance();
    Frames(2);  // the shipped list has loaded
    handler->currentSelectedData.reset();
    auto entry = [](const std::string& name, const std::string& address, bool test = false) {
        return backend::ServerDataSet{name, address, "https://" + name + ".example/lobby", test};
    };
    auto data = std::make_shared<backend::ServerSelectionData>();
    data->serversListData = {entry("Test", "10.0.6.9", true), entry("Slow", "10.0.6.1"), entry("Fast", "10.0.6.2")};
    // Replaces the shipped list, so it must come after the frames in which that list loads;
    // otherwise the load could overwrite it.
    handler->serverSelectionData = data;
    auto answer = [&](const std::string& address, int32_t ms) {
        // `at` throws for an address that was never pinged, so answering the wrong server stops
        // the test instead of passing unnoticed.
        ScriptedPing* p = pings.at(address);
        p->ms = ms;
        p->done = true;
        // The window notices a finished ping on a frame, so each answer gets its own frame. That
        // also fixes the order of the rows.
        Frames(1);
    };
    auto chosen = [&] {
        return handler->currentSelectedData ? handler->currentSelectedData->ServerName : std::string("<none>");
    };

    int closed = 0;
    auto* w = Open<ServerSelectionWindow>(SignInWindowKind::ServerSelection, &closed);
    ASSERT_TRUE(w);
    // Addresses are asked in list order, and the entry marked as a test server is left out
    // although it comes first in the list.
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.6.1", "10.0.6.2"}));
    answer("10.0.6.1", 400);
    EXPECT_EQ(chosen(), "<none>");  // above the bound: not chosen
    answer("10.0.6.2", 90);
    EXPECT_EQ(chosen(), "Fast");
    ASSERT_EQ(w->rows().size(), 2u);
    // Rows follow the order of the answers, not the speed: Slow answered first and stays on top,
    // although Fast took 90 ms.
    EXPECT_EQ(w->rows()[0]->text, "400ms - Slow");
    EXPECT_EQ(w->rows()[1]->text, "90ms - Fast");
    // The rows are the template's, under its content, with the name and the time.
    ASSERT_TRUE(w->content);
    EXPECT_EQ(w->rows()[1]->gameObject().transform().parent(), &w->content->gameObject().transform());
    ASSERT_TRUE(w->rows()[1]->nameText && w->rows()[1]->pingText);
    EXPECT_EQ(w->rows()[1]->nameText->text, "Fast");
    EXPECT_EQ(w->rows()[1]->pingText->text, "90ms");

    // An empty value stands for the first row, which is Slow. This replaces the automatic choice
    // of Fast, and a server above the bound can still be picked by hand.
    ASSERT_TRUE(Windows().Press(SignInWindowKind::ServerSelection, {}));  // the first row
    EXPECT_EQ(chosen(), "Slow");
    // The choice is saved under the server's name, not its address.
    EXPECT_EQ(engine::PlayerPrefs::GetString("ServerSelection"), "Slow");
    EXPECT_EQ(closed, 1);
}

// The preselection by the answers' times, in both orders and alone; a silent server's row.
TEST_F(SignInWindowTest, TheFastestAnswerWithin150MsIsPreselectedAndASilentServerGetsADashRowAfterTwoSeconds) {
    std::map<std::string, ScriptedPing*> pings;
    std::vector<std::string> asked;
    tokens.push_back(ScriptPings(pings, asked));
    backend::ServerSelectionHandler* handler = backend::ServerSelectionHandler::instance();
    Frames(2);
    auto entry = [](const std::string& name, const std::string& address, bool test = false) {
        return backend::ServerDataSet{name, address, "https://" + name + ".example/lobby", test};
    };
    auto chosen = [&] {
        return handler->currentSelectedData ? handler->currentSelectedData->ServerName : std::string("<none>");
    };
    struct Case {
        std::vector<std::pair<std::string, int32_t>> answers;  // address, ms, in answer order
        std::string chosen;
    };
    // Case one: A at 90 is chosen and B at 120 does not replace it. Case two: B at 120 is chosen
    // first, then A at 90 takes over. Case three: 151 is one above the limit of 150, so nothing is
    // chosen.
    const Case cases[] = {{{{"10.0.7.1", 90}, {"10.0.7.2", 120}}, "A"},
                          {{{"10.0.7.2", 120}, {"10.0.7.1", 90}}, "A"},
                          {{{"10.0.7.2", 151}}, "<none>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front().first + " first");
        // The pointers belong to the previous case's pings, so they are dropped before the new
        // window asks again.
        pings.clear();
        asked.clear();
        handler->currentSelectedData.reset();
        auto data = std::make_shared<backend::ServerSelectionData>();
        data->serversListData = {entry("A", "10.0.7.1"), entry("T", "10.0.7.9", true), entry("B", "10.0.7.2")};
        handler->serverSelectionData = data;
        int closed = 0;
        auto* w = Open<ServerSelectionWindow>(SignInWindowKind::ServerSelection, &closed);
        ASSERT_TRUE(w);
        EXPECT_EQ(asked, (std::vector<std::string>{"10.0.7.1", "10.0.7.2"})) << "test servers are never pinged";
        for (const auto& [address, ms] : c.answers) {
            pings.at(address)->ms = ms;
            pings.at(address)->done = true;
            Frames(1);
        }
        EXPECT_EQ(chosen(), c.chosen);
        // A row appears only for a server that has answered, so the third case has one row at this
        // point.
        EXPECT_EQ(w->rows().size(), c.answers.size());
        Frames(100);  // 1.7 s: nothing yet for the silent one
        EXPECT_EQ(w->rows().size(), c.answers.size());
        Frames(24);  // past 2 s: a server that never answered gets its row with a dash
        std::vector<std::string> texts;
        for (const auto& row : w->rows()) texts.push_back(row->text);
        if (c.answers.size() == 1)
            EXPECT_EQ(texts, (std::vector<std::string>{"151ms - B", "\u2014 - A"}));
        else
            EXPECT_EQ(texts.size(), 2u);
        EXPECT_EQ(chosen(), c.chosen) << "a silent server is never preselected";
        // Closes in the third case too, where no server is chosen: continuing does not depend on a
        // choice.
        w->Continue();
        EXPECT_EQ(closed, 1);
    }
}

// ---------------------------------------------------------------- join room

TEST_F(SignInWindowTest, AJoinWithNoRoomShowsCouldntFindMatchAfterThreeSecondsAndTheFieldIsEmptiedOnClose) {
    // The join window is not one of the sign-in kinds registered in `SetUp`, so its identity is
    // added here.
    manager->windows["JoinRoomWindow"] = LoadAuthoredIdentity(engine::AssetReference{"identities/windows/JoinRoomWindow"},
                                                              "SignInWindowTest", "JoinRoomWindow");
    // Covers both ways the join window can go: closed by the player, where the waiting window
    // times out by itself, and closed by a found match, where it is closed from outside.
    for (bool found : {false, true}) {
        SCOPED_TRACE(found ? "found" : "closed by the player");
        auto* w = WindowManager::SetupWindow<JoinRoomWindow>(false, false);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->roomIDInput);
        EXPECT_FALSE(w->listening());
        w->Show(false);
        EXPECT_TRUE(w->listening()) << "a network listener while shown";
        w->roomIDInput->SetText(" 12 34 ");
        w->JoinRoom();
        auto waiting = WindowManager::CachedWindows<WaitingWindowEntity>();
        // Exactly one in the second pass as well, so waiting windows do not pile up in the cache
        // from one join to the next.
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0]->shownText(), "Joining match...");
        // The waiting window waits behind the join window (one window in view); its count
        // starts when it comes into view.
        EXPECT_TRUE(waiting[0]->hasPendingAutoClose());
        if (found)
            w->OnFoundCustomMatch();
        else
            w->Close(false);
        EXPECT_FALSE(w->gameObject().activeSelf());
        // Listening ends with the window on both routes, so a hidden join window does not react to
        // later network events.
        EXPECT_FALSE(w->listening());
        EXPECT_EQ(w->roomIDInput->text(), "") << "the field is emptied on close";
        if (found) {
            // The custom lobby's page closes the waiting window when it opens.
            WindowManager::CloseWindow<WaitingWindowEntity>();
            EXPECT_FALSE(waiting[0]->gameObject().activeSelf());
            continue;
        }
        // Closing the join window has just brought this one into view, so the frame counts below
        // start here, at 60 frames to the second: 174 frames are 2.9 s.
        EXPECT_EQ(manager->activeWindow(), waiting[0]);
        Frames(174);  // 2.9 s
        EXPECT_EQ(waiting[0]->shownText(), "Joining match...");
        Frames(12);  // 3.1 s
        EXPECT_EQ(waiting[0]->shownText(), "Couldn't find match");
        Frames(78);  // 4.4 s
        EXPECT_TRUE(waiting[0]->gameObject().activeSelf());
        Frames(12);  // 4.6 s: 1.5 s after the close text
        EXPECT_FALSE(waiting[0]->gameObject().activeSelf());
    }
}

}  // namespace menus_test
