// The lobby connection sequence against the in-process offline lobby and the scripted online
// lobby, with a scripted backend, in virtual time (real pauses only where a socket is used).

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/word_lookup.hpp"
#include "support/match_server_stub.hpp"
#include "backend/combined_info_parts.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/server_selection.hpp"
#include "backend_fixture.hpp"
#include "discovery_endpoint.hpp"
#include "core/pooling.hpp"
#include "core/services/authentication.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "support/recording_popup_windows.hpp"
#include "support/recording_sign_in_windows.hpp"
#include "engine/application.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "net/support/scripted_lobby.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::backend;

// The backend of these tests: the combined info from the fields below, names and user data
// stored as asked, every cloud function answered with an empty payload after replyFrames.
class SequenceAPI : public backend_testing::ScriptedAPI {
public:
    // Reported as the player's display name; an empty one stands for a player who has not picked a
    // name yet.
    std::string displayName;
    std::map<std::string, std::string> userData;
    // Makes GetPlayerCombinedInfo call its error callback instead of answering.
    bool combinedFails = false;
    int combinedCalls = 0;
    // How many frames each cloud function waits before it answers. At 0 the reply needs no frame;
    // tests raise it to keep the sequence busy while they step in.
    int replyFrames = 0;
    std::vector<std::string> functions;

    std::vector<GetPlayerCombinedInfoRequest> combinedRequests;
    // Answers inside the call, so the caller's callback has run before this returns. The call is
    // counted and its request kept before the failure branch, so refused calls show up in both.
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request, SuccessCallback<GetPlayerCombinedInfoResult> success,
                               ErrorCallback error) override {
        ++combinedCalls;
        combinedRequests.push_back(request);
        if (combinedFails) {
            PlayFabError e;
            e.ErrorMessage = "combined info refused";
            if (error) error(e);
            return;
        }
        GetPlayerCombinedInfoResult r;
        r.PlayFabId = "P1";
        r.InfoResultPayload.PlayerProfile = PlayerProfileModel{"P1", displayName, ""};
        // Copies what is stored now, so a name or flag saved through the methods below appears in
        // the next answer.
        for (const auto& [k, v] : userData) r.InfoResultPayload.UserData[k].Value = v;
        if (success) success(r);
    }
    void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                             SuccessCallback<UpdateUserTitleDisplayNameResult> success, ErrorCallback) override {
        displayName = request.DisplayName;
        if (success) success({request.DisplayName});
    }
    void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                        ErrorCallback) override {
        // Merges the request into the stored data; keys it does not name keep their values.
        for (const auto& [k, v] : request.Data) userData[k] = v;
        if (success) success({1});
    }
    // Notes the name at the time of the call and replies later, so Calls counts requests made and
    // not replies received.
    void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                         ErrorCallback) override {
        functions.push_back(request.FunctionName);
        // These functions answer with a list and the rest with an object, so the empty payload
        // keeps the right shape: GetPlayerMissions gets {"success":[]}, GetCosmeticData gets
        // {"success":{}}.
        static const std::vector<std::string> lists = {"GetPlayerWeaponInfo", "GetPlayerCosmeticsInfo",
                                                       "GetPlayerAttachmentsInfo", "GetPlayerMissions",
                                                       "GetEventsForPlayer"};
        const bool list = std::find(lists.begin(), lists.end(), request.FunctionName) != lists.end();
        ExecuteFunctionResult r;
        r.FunctionName = request.FunctionName;
        r.FunctionResult = list ? R"({"success":[]})" : R"({"success":{}})";
        // Reply and callback are moved into the routine's parameters, because they have to outlive
        // this call when replyFrames is above 0.
        StartRoutine([](int frames, ExecuteFunctionResult reply, SuccessCallback<ExecuteFunctionResult> cb) -> engine::Routine {
            for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
            if (cb) cb(reply);
        }(replyFrames, std::move(r), std::move(success)));
    }
    int Calls(const std::string& name) const { return int(std::count(functions.begin(), functions.end(), name)); }
};

// An in-process match server that remembers the map it was authenticated for.
struct RecordingServer : engine::Component, testing_support::MatchServerStub {
    // "?" marks a server that was never authenticated, which an empty map name could not.
    std::string map = "?";
    void MessageReceived(OfflineMessageReceivedEventsArgs&) override {}
    void Authenticate(const std::string& m) override { map = m; }
    void SetGamemodeData(std::shared_ptr<IGamemodeData>) override {}
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
    void SetPlayers(std::vector<MatchPlayerPtr>) override {}
    MatchState matchState() const override { return state; }
    void SetMatchState(MatchState s) override { state = s; }
    MatchState state{};
};

class SequenceTest : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // Takes the place of the factory for in-process match servers. Each requested mode is
        // noted, and the server is added as a component of the given game object, so the fixture's
        // pointer does not own it.
        offlineServerFactory = engine::RegisterService<StormvaleNetwork::OfflineServerFactoryService>(
            [this](engine::GameObject& go, MatchGameModeType mode) -> IMatchServer* {
                modes.push_back(mode);
                server = go.AddComponent<RecordingServer>();
                return server;
            });
        accountWindows = RegisterAccountWindowBackend();
        testing_support::RecordingPopupWindows::instance();
        testing_support::RecordingSignInWindows::instance();
        // The listener holds a plain pointer to this fixture, so TearDown has to remove it again.
        RequestLogin::AddGlobalListener(engine::Delegate<>::Bind<&SequenceTest::OnRequestLogin>(this));
        manager = NetworkAPIManager::instance();
        api = manager->Initialize<SequenceAPI>({});
        // The default player has a name, accepted terms and a played tutorial, so the sequence
        // runs through without a window. A test removes one of these to reach the branch it is
        // about.
        api->displayName = "Neo";
        api->userData = {{"ToS20242708", "true"}, {"TutorialPlayed", "true"}};
        ASSERT_TRUE(ItemDatabaseManager::instance()->GameInfo());

        // The overlay and the failure screen live below the manager, as in the managers scene.
        auto child = [this](const char* name) {
            engine::GameObject* go = engine::GameObject::Create(name);
            go->transform().SetParent(&manager->gameObject().transform(), false);
            return go;
        };
        overlay = child("NetworkConfirmationUI");
        // Overlay and failure screen start inactive, so a test that finds one active knows the
        // sequence turned it on.
        overlay->SetActive(false);
        manager->NetworkConfirmationUI = overlay;
        manager->loadingStateText = child("LoadingState")->AddComponent<engine::Text>();
        failure = child("NetworkFailedUI");
        failure->SetActive(false);
        manager->NetworkFailedUI = failure;
        manager->NetworkFailedText = child("NetworkFailedText")->AddComponent<engine::Text>();
        manager->NetworkFailedUIButton = child("Quit")->AddComponent<engine::Button>();
        // Drops the fades recorded so far, so a test sees those of its own sequence.
        ResetFx();
        engine::Application::ClearQuitRequest();
    }
    void TearDown() override {
        // The start match is static and would otherwise carry over into the next test if this one
        // did not use it up.
        NetworkAPIManager::SetStartMatchAfterSignIn(std::nullopt);
        RequestLogin::RemoveGlobalListener(engine::Delegate<>::Bind<&SequenceTest::OnRequestLogin>(this));
        FrontendFx::Reset();
        testing_support::ResetWords();  // the word hook points at this test
        engine::Application::ClearQuitRequest();
        LobbyTest::TearDown();
    }
    void OnRequestLogin() { ++loginRequests; }
    // Word texts read "K<key>"; every key asked for is noted.
    void ResetFx() {
        // Clears the fades and the word hook but not keys; a test that runs several rounds clears
        // keys itself.
        FrontendFx::Reset();
        testing_support::ResetWords();
        // Key 39 becomes "K39", so a status text shows which word was asked for without loading
        // real texts.
        testing_support::SetWords([this](int32_t key) {
            keys.push_back(key);
            return "K" + std::to_string(key);
        });
    }

    void Offline() { net->InitializeLobbyClient<OfflineUnityClient>(); }
    // Starts the sequence with a callback that counts and remembers its frame.
    void Start(bool showInfo = true) {
        NetworkAPIManager::ConnectToLobbyServer(showInfo, [this] {
            ++authenticatedCalls;
            authenticatedFrame = frame;
            // Taken inside the callback, so a test can tell whether the cosmetic load began before
            // or after the hand-over.
            cosmeticCallsAtCallback = api->Calls("GetCosmeticData");
        });
    }
    // Steps frames (real pauses when sockets are used), noting each new status text.
    void Step(int n, bool realPause = false) {
        // Advances one frame at a time so that each change of the status text between frames is
        // noted. A text set and replaced within one frame does not show up.
        for (int i = 0; i < n; ++i) {
            if (realPause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frames(1);
            ++frame;
            const std::string& t = manager->loadingStateText->text;
            // Repeats in a row are dropped: a text that stands for 50 frames is one entry, but one
            // that comes back later is noted again.
            if (texts.empty() || texts.back() != t) texts.push_back(t);
        }
    }
    bool StepUntil(const std::function<bool()>& pred, int maxFrames, bool realPause = false) {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame. With realPause each frame also waits 2 ms, which makes
        // 1500 frames at least three seconds of real time.
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step(1, realPause);
        }
        return pred();
    }
    // The waiting window's shows and closes, as "Show" and "Close" in order.
    static std::vector<std::string> WaitingActions() {
        std::vector<std::string> out;
        for (const std::string& call : testing_support::RecordingPopupWindows::instance()->calls()) {
            // Matched by its beginning because a recorded show can carry more text after the name;
            // a close is matched whole.
            if (call.starts_with("ShowWaitingWindow")) out.emplace_back("Show");
            if (call == "CloseWaitingWindow") out.emplace_back("Close");
        }
        return out;
    }
    // The sign-in windows opened, in order.
    static std::vector<std::string> WindowsSetUp() {
        std::vector<std::string> out;
        for (SignInWindowKind kind : testing_support::RecordingSignInWindows::instance()->opened())
            out.emplace_back(SignInWindowName(kind));
        return out;
    }
    // Gives null when no such window is there, so tests assert on the pointer before they use it.
    static testing_support::RecordedSignInWindow* OpenWindow(SignInWindowKind kind) {
        return testing_support::RecordingSignInWindows::instance()->Find(kind);
    }
    static std::string Key(int key) { return "K" + std::to_string(key); }
    std::vector<std::string> Fades() const {
        // One entry per fade request in order, such as "in NetworkConfirmationUI"; a request
        // without a live object reads "?".
        std::vector<std::string> out;
        for (const FadeRequest& f : FrontendFx::fadeRequests())
            out.push_back(std::string(f.fadeIn ? "in " : "out ") + (f.object ? f.object->GetName() : std::string("?")));
        return out;
    }

    // Held as a member so that the registration lasts as long as the fixture.
    engine::ServiceToken accountWindows;
    NetworkAPIManager* manager = nullptr;
    SequenceAPI* api = nullptr;
    engine::GameObject* overlay = nullptr;
    engine::GameObject* failure = nullptr;
    // Modes the offline server factory was asked for. Empty means that no in-process match was
    // created.
    std::vector<MatchGameModeType> modes;
    RecordingServer* server = nullptr;
    std::vector<std::string> texts;
    // Word keys in the order they were asked for, repeats included.
    std::vector<int32_t> keys;
    int frame = 0;
    int authenticatedCalls = 0;
    int authenticatedFrame = -1;
    // Stays -1 until the callback has run, so "no calls yet" (0) differs from "no callback yet".
    int cosmeticCallsAtCallback = -1;
    int loginRequests = 0;
};

TEST_F(SequenceTest, AReturningPlayerGoesThroughWithoutWindowsAndTheOverlayFadesOutASecondLater) {
    Offline();
    Start();
    // Virtual time runs at 60 frames a second, so this allows ten seconds without really waiting.
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
    // Both words are looked up, but only the text of 39 reaches the status line, as the next check
    // shows.
    EXPECT_EQ(keys, (std::vector<int32_t>{112, 39}));
    EXPECT_EQ(texts, (std::vector<std::string>{Key(39)}));
    EXPECT_TRUE(WindowsSetUp().empty());
    EXPECT_EQ(StormvaleNetwork::playerName(), "Neo");
    EXPECT_EQ(StormvaleNetwork::playfabId(), "P1");
    EXPECT_EQ(cosmeticCallsAtCallback, 0);  // the cosmetic and bundle loads follow the callback
    EXPECT_EQ(Fades(), (std::vector<std::string>{"in NetworkConfirmationUI"}));
    // 55 frames after the callback the second is not over and there is still one fade; at 65
    // frames the fade-out has been requested.
    Step(55);
    EXPECT_EQ(Fades().size(), 1u);
    Step(10);
    EXPECT_EQ(Fades(), (std::vector<std::string>{"in NetworkConfirmationUI", "out NetworkConfirmationUI"}));
    EXPECT_EQ(api->Calls("GetCosmeticData"), 1);
    EXPECT_EQ(api->Calls("GetBundleData"), 1);
    EXPECT_EQ(authenticatedCalls, 1);
    // An empty cachedRoutine means that no sequence is running; other tests and LoadIntoMatch go
    // by the same state.
    EXPECT_FALSE(manager->cachedRoutine);
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(manager->currentConnectAttempts, 0);
    // The waiting window of the player-info step closed again.
    const auto waiting = WaitingActions();
    ASSERT_FALSE(waiting.empty());
    EXPECT_EQ(waiting.back(), "Close");
    // The player-info step asked for every part of the player's data, character inventories too.
    ASSERT_FALSE(api->combinedRequests.empty());
    const GetPlayerCombinedInfoRequestParams& p = api->combinedRequests[0].InfoRequestParameters;
    for (const auto& [name, asked] : backend_testing::CombinedInfoParts(p)) EXPECT_TRUE(asked) << name;
}

TEST_F(SequenceTest, WithoutShowInfoTheOverlayStays) {
    Offline();
    Start(false);
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
    // Two seconds, twice the delay after which the overlay fades out when the info is shown.
    Step(120);
    EXPECT_EQ(Fades(), (std::vector<std::string>{"in NetworkConfirmationUI"}));
}

TEST_F(SequenceTest, APlayerWhoHasNotPlayedTheTutorialIsSentIntoItAndTheMenuIsNotLoaded) {
    struct Case {
        const char* what;
        std::optional<std::string> value;
    };
    // "TRUE" is among the cases because the stored value is compared by exact case: it counts as
    // not played.
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"false", "false"}, Case{"upper case", "TRUE"}}) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so whatever the previous round recorded is cleared before
        // the next.
        modes.clear();
        texts.clear();
        server = nullptr;
        keys.clear();
        ResetFx();
        api->userData.erase("TutorialPlayed");
        if (c.value) api->userData["TutorialPlayed"] = *c.value;
        Offline();
        Start();
        Step(200);
        // 341 is the extra word of the tutorial branch; a returning player's sequence stops after
        // 112 and 39.
        EXPECT_EQ(keys, (std::vector<int32_t>{112, 39, 341}));
        EXPECT_TRUE(manager->loadingStateText.alive());
        EXPECT_EQ(texts.back(), Key(341)) << ::testing::PrintToString(texts);
        EXPECT_EQ(modes, (std::vector<MatchGameModeType>{MatchGameModeType::Tutorial}));
        ASSERT_TRUE(server);  // the tutorial runs on the in-process match server
        // The callback is the hand-over to the menu, so it must not run while the player is on the
        // way into a match.
        EXPECT_EQ(authenticatedCalls, 0);
        EXPECT_EQ(api->Calls("GetCosmeticData"), 0);
        EXPECT_EQ(Fades(), (std::vector<std::string>{"in NetworkConfirmationUI"}));  // no fade-out here
        // Leaves the match so that the next case begins without one.
        net->LeaveMatch(true, true);
    }
}

// The developer start: once signed in, the sequence searches the given offline match, for a
// new player and for a returning one alike, instead of the tutorial or the hand-over to the
// menu, and only once.
TEST_F(SequenceTest, AStartMatchIsSearchedOnceInsteadOfTheTutorialOrTheMenu) {
    struct Case {
        const char* what;
        std::optional<std::string> tutorialPlayed;
    };
    for (const Case& c : {Case{"a new player", std::nullopt}, Case{"a returning player", "true"}}) {
        SCOPED_TRACE(c.what);
        modes.clear();
        keys.clear();
        server = nullptr;
        authenticatedCalls = 0;
        api->userData.erase("TutorialPlayed");
        if (c.tutorialPlayed) api->userData["TutorialPlayed"] = *c.tutorialPlayed;
        // Set before the sequence starts, since it is read and used up once the player is signed
        // in.
        NetworkAPIManager::SetStartMatchAfterSignIn(NetworkAPIManager::StartMatch{MatchGameModeType::FreeForAll, "Subway"});
        Offline();
        Start();
        ASSERT_TRUE(StepUntil([&] { return server != nullptr; }, 600));
        // The new player's case would lead to Tutorial without a start match, so this shows that
        // the start match takes precedence.
        EXPECT_EQ(modes, (std::vector<MatchGameModeType>{MatchGameModeType::FreeForAll}));
        EXPECT_EQ(StormvaleNetwork::instance()->lastSelectGamemode, MatchGameModeType::FreeForAll);
        EXPECT_EQ(manager->gameMode, MatchGameModeType::FreeForAll);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), 341), 0) << "no tutorial search";
        EXPECT_EQ(authenticatedCalls, 0) << "no hand-over to the menu";
        EXPECT_TRUE(log.ContainsSubstring("Searching for the offline match FreeForAll on Subway after the sign-in"));
        // Reset when it is used, which is what lets the plain sequence at the end reach the menu
        // again.
        EXPECT_FALSE(NetworkAPIManager::startMatchAfterSignIn()) << "used once";
        net->LeaveMatch(true, true);
    }
    // The next sequence goes on as usual.
    modes.clear();
    Offline();
    Start();
    // The last case left TutorialPlayed at "true", so this run takes the returning player's path.
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
    EXPECT_TRUE(modes.empty());
}

TEST_F(SequenceTest, TermsStoredWithoutANameOpensOnlyTheNameWindowAndReadsTheNameAgain) {
    api->displayName = "";
    Offline();
    Start();
    // A few frames are enough, as the scripted backend answers the combined info within the call.
    Step(5);
    EXPECT_EQ(WindowsSetUp(), (std::vector<std::string>{"UsernameWindow"}));
    auto* name = OpenWindow(SignInWindowKind::Username);
    ASSERT_TRUE(name);
    EXPECT_EQ(authenticatedCalls, 0);
    EXPECT_EQ(api->combinedCalls, 1);
    // Confirming stores the name in the scripted backend. The sequence then asks for the combined
    // info again and takes the name from that answer, which accounts for the second call checked
    // below.
    name->Confirm("Trinity");
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
    EXPECT_EQ(api->combinedCalls, 2);
    EXPECT_EQ(StormvaleNetwork::playerName(), "Trinity");
    EXPECT_EQ(WindowsSetUp(), (std::vector<std::string>{"UsernameWindow"}));
}

TEST_F(SequenceTest, NoTermsWithANameOpensTheTermsWindowAndTheWaitingWindowComesBackUntilTheItemsLoad) {
    api->userData.erase("ToS20242708");
    api->replyFrames = 20;  // the item data takes a while
    Offline();
    Start();
    // The terms window opens before any slow item reply is needed, so two frames do.
    Step(2);
    EXPECT_EQ(WindowsSetUp(), (std::vector<std::string>{"TermsAndAgreementsWindow"}));
    auto* terms = OpenWindow(SignInWindowKind::TermsAndAgreements);
    ASSERT_TRUE(terms);
    // Remembers how many shows and closes there were before accepting, so that only later ones are
    // looked at.
    const size_t before = WaitingActions().size();
    terms->Accept();
    Step(2);
    // The acceptance is saved under the same key whose absence opened the window.
    EXPECT_EQ(api->userData["ToS20242708"], "true");
    // After the terms window closed, the sequence's waiting window is shown again.
    std::vector<std::string> after = WaitingActions();
    after.erase(after.begin(), after.begin() + std::ptrdiff_t(before));
    EXPECT_NE(std::find(after.begin(), after.end(), "Show"), after.end());
    EXPECT_EQ(authenticatedCalls, 0);
    // More frames than elsewhere, since each cloud function now takes 20 frames to reply.
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 2000));
    EXPECT_EQ(WaitingActions().back(), "Close");
    EXPECT_EQ(WindowsSetUp(), (std::vector<std::string>{"TermsAndAgreementsWindow"}));
}

TEST_F(SequenceTest, AFailedCombinedInfoEndsThePlayerInfoStepAndTheSequenceGoesOn) {
    api->combinedFails = true;
    Offline();
    Start();
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
    EXPECT_TRUE(log.ContainsSubstring("ERROR WAS ENCOUNTERED: "));
    // With the request refused, neither name nor terms are known, yet that must not be taken for
    // missing ones: no window opens.
    EXPECT_TRUE(WindowsSetUp().empty());
}

TEST_F(SequenceTest, LoadIntoMatchDuringARunningSequenceSearchesAtOnce) {
    // Slow replies keep the first sequence running when LoadIntoMatch is called two frames in.
    api->replyFrames = 30;
    Offline();
    Start();
    Step(2);
    ASSERT_TRUE(manager->cachedRoutine);
    manager->StartRoutine(NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::Tutorial, true,
                                                           "Tutorial", "Loading into Tutorial..."));
    // Checked without stepping a frame: with a sequence already under way, the search starts
    // inside the StartRoutine call.
    EXPECT_EQ(modes, (std::vector<MatchGameModeType>{MatchGameModeType::Tutorial}));
    EXPECT_EQ(manager->loadingStateText->text, "Loading into Tutorial...");
    EXPECT_EQ(manager->gameMode, MatchGameModeType::Tutorial);
    // The sequence was still waiting for its data, so its callback has not run.
    EXPECT_EQ(authenticatedCalls, 0);
}

TEST_F(SequenceTest, LoadIntoMatchWithoutASequenceRunsOneFirstAndSearchesAfterIt) {
    Offline();
    manager->StartRoutine(NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::Tutorial, true,
                                                           "Tutorial", ""));
    // LoadIntoMatch has started the sequence by itself, and the search waits until that is
    // through.
    ASSERT_TRUE(manager->cachedRoutine);
    EXPECT_TRUE(modes.empty());
    ASSERT_TRUE(StepUntil([&] { return !modes.empty(); }, 600));
    // An empty loading text is replaced by this default.
    EXPECT_EQ(manager->loadingStateText->text, "Searching for match...");
    EXPECT_EQ(keys, (std::vector<int32_t>{112, 39}));
}

TEST_F(SequenceTest, WithNoChosenEntryTheLobbyClientsOwnAddressIsUsed) {
    // This client uses real sockets against the scripted lobby, so the steps below take real
    // pauses.
    auto* client = net->InitializeLobbyClient<UnityClient>();
    // Short timeouts keep a failed attempt from holding up the test.
    client->clientSettings.greetingTimeoutMs = 500;
    client->clientSettings.clientIdTimeoutMs = 500;
    client->SetAddress("127.0.0.1");
    client->SetPort(lobby.tcpPort());
    client->SetUdpPort(lobby.udpPort());
    client->InitClient();
    // Without a chosen entry there is no discovery request, so the address and ports set above are
    // what is connected to.
    ServerSelectionHandler::instance()->currentSelectedData.reset();
    Start();
    ASSERT_TRUE(StepUntil([&] { return client->connectionState() == ConnectionState::Connected; }, 1500, true));
    Step(3, true);
    EXPECT_EQ(texts.back(), Key(39));
    // Being connected is not enough: the sequence goes on only after the lobby has authenticated
    // the client.
    EXPECT_EQ(authenticatedCalls, 0);  // waiting for the lobby's authentication
    lobby.Authenticate();
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 1500, true));
    EXPECT_EQ(manager->currentConnectAttempts, 0);
    // Exactly one first attempt: the wait for the authentication must not be taken for a failure
    // and retried.
    EXPECT_EQ(log.CountSubstring("Connecting to the lobby server, attempt 1"), 1);
}

TEST_F(SequenceTest, FiveUnreachableAttemptsEndOnTheFailureScreen) {
    // A port nobody listens on: bound, read and closed again.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0 by the zero initialisation, so the system picks a free one, which
    // getsockname then reads back.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // Socket addresses hold the port in network byte order.
    const int closedPort = ntohs(a.sin_port);
    auto* client = net->InitializeLobbyClient<UnityClient>();
    client->clientSettings.greetingTimeoutMs = 500;
    client->clientSettings.clientIdTimeoutMs = 500;
    client->SetAddress("127.0.0.1");
    client->SetPort(uint16_t(closedPort));
    client->SetUdpPort(uint16_t(closedPort));
    client->InitClient();
    ServerSelectionHandler::instance()->currentSelectedData.reset();
    Start();
    // The failure screen becoming active is the sign that the attempts are used up; the log is
    // printed if that never happens.
    ASSERT_TRUE(StepUntil([&] { return failure->activeSelf(); }, 3000, true)) << ::testing::PrintToString(log.messages());
    // Each attempt is logged once under its own number, and there must be no sixth.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(log.CountSubstring("Connecting to the lobby server, attempt " + std::to_string(i)), 1) << i;
    EXPECT_EQ(log.CountSubstring("Connecting to the lobby server, attempt 6"), 0);
    EXPECT_EQ(manager->NetworkFailedText->text, Key(140));
    EXPECT_FALSE(overlay->activeSelf());
    // The sequence has ended here and is not waiting for another try.
    EXPECT_FALSE(manager->cachedRoutine);
    EXPECT_EQ(authenticatedCalls, 0);
    // Its only button quits.
    manager->NetworkFailedUIButton->onClick.Invoke();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(SequenceTest, BadLobbyPortsFailTheAttemptWithOneErrorAndCountAsAnAttempt) {
    backend_testing::Endpoint discovery(std::make_unique<httplib::Server>());
    // 70000 is above 65535, the highest port number, so the reply parses as JSON but its ports
    // cannot be used.
    discovery.body = R"({"ipAddress":"127.0.0.1","tcpPort":"70000","udpPort":"4297"})";
    const int port = discovery.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    auto* client = net->InitializeLobbyClient<UnityClient>();
    client->InitClient();
    ServerSelectionHandler::instance()->currentSelectedData =
        ServerDataSet{"Main", "", "http://127.0.0.1:" + std::to_string(port) + "/lobby", false};
    // Fewer attempts than the five of the test above, which keeps the run short.
    manager->maxConnectAttempts = 2;
    Start();
    ASSERT_TRUE(StepUntil([&] { return failure->activeSelf(); }, 3000, true));
    // Two attempts and one message from each: a bad reply uses up an attempt just as a failed
    // connection does.
    EXPECT_EQ(log.CountSubstring("the lobby's ports are not valid (tcpPort '70000', udpPort '4297')"), 2);
}

TEST_F(SequenceTest, AnOutdatedBuildShowsTheUpdateTextAndStopsTheSequence) {
    // The sequence has to be still running when the disconnect arrives, otherwise there would be
    // nothing to stop.
    api->replyFrames = 30;
    Offline();
    Start();
    Step(2);
    ASSERT_TRUE(manager->cachedRoutine);
    // The event is raised directly, without a connection. Its effects are checked before the next
    // frame, so the handler has to act at once.
    StormvaleNetwork::lobbyServerDisconnect().Invoke(DisconnectionReason::OnOldBuild);
    EXPECT_TRUE(failure->activeSelf());
    EXPECT_EQ(manager->NetworkFailedText->text, "Your App version is not the latest, please update your game!");
    EXPECT_FALSE(manager->cachedRoutine);
    // The outstanding replies arrive during these frames and must not bring the stopped sequence
    // back to life.
    Step(200);
    EXPECT_EQ(authenticatedCalls, 0);
    // This flag belongs to the invalid-account path, which an old build must not enter.
    EXPECT_FALSE(manager->titlePlayerError());
}

TEST_F(SequenceTest, AnInvalidAccountWaitsTenSecondsAndSignsInAgain) {
    Offline();
    // Holds the sequence at the waiting text of word 39, so the disconnect hits it in the middle
    // of its wait.
    net->authenticated = false;  // the lobby has not authenticated the account yet
    Start();
    Step(30);
    EXPECT_EQ(texts.back(), Key(39));
    StormvaleNetwork::lobbyServerDisconnect().Invoke(DisconnectionReason::InvalidAccount);
    EXPECT_TRUE(log.Contains("Your account was invalid, recreating..."));
    EXPECT_TRUE(manager->titlePlayerError());
    Step(2);
    EXPECT_EQ(texts.back(), "Recreating account, since player wasn't deleted properly...");
    // With the 2 frames above this makes 542, short of the 600 that ten seconds take; 70 more pass
    // that mark and bring one login request.
    Step(9 * 60);
    EXPECT_EQ(loginRequests, 0);
    Step(70);
    EXPECT_EQ(loginRequests, 1);
    EXPECT_FALSE(manager->cachedRoutine);
    EXPECT_EQ(authenticatedCalls, 0);
    EXPECT_TRUE(manager->titlePlayerError());  // the next sequence begins with its own wait

    // The sign-in runs the sequence again: it waits 10 s first, then goes through.
    net->authenticated = true;
    // Noted so that the wait can be proven: no new combined info may be asked for while it lasts.
    const int combinedBefore = api->combinedCalls;
    Start();
    // The flag is cleared as soon as the sequence starts, so the wait happens once and not in each
    // later sequence.
    EXPECT_FALSE(manager->titlePlayerError());
    Step(9 * 60);
    EXPECT_EQ(api->combinedCalls, combinedBefore);
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 600));
}

}  // namespace

namespace {

TEST_F(SequenceTest, AChosenEntryConnectsToTheDiscoveredLobby) {
    backend_testing::Endpoint discovery(std::make_unique<httplib::Server>());
    // The ports are sent as strings, the form the discovery reply uses, and carry the scripted
    // lobby's real port numbers.
    discovery.body = R"({"isInMaintenance":true,"ipAddress":"127.0.0.1","tcpPort":")" + std::to_string(lobby.tcpPort()) +
                     R"(","udpPort":")" + std::to_string(lobby.udpPort()) + R"("})";
    const int port = discovery.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    auto* client = net->InitializeLobbyClient<UnityClient>();
    client->clientSettings.greetingTimeoutMs = 500;
    client->clientSettings.clientIdTimeoutMs = 500;
    client->SetAddress("192.0.2.1");  // not used: the discovered address is
    client->InitClient();
    ServerSelectionHandler::instance()->currentSelectedData =
        ServerDataSet{"Main", "", "http://127.0.0.1:" + std::to_string(port) + "/lobby", false};
    Start();
    ASSERT_TRUE(StepUntil([&] { return client->connectionState() == ConnectionState::Connected; }, 1500, true));
    lobby.Authenticate();
    // The maintenance flag plays no part.
    ASSERT_TRUE(StepUntil([&] { return authenticatedCalls > 0; }, 1500, true));
    // Left without a number so that every attempt counts: one in total.
    EXPECT_EQ(log.CountSubstring("Connecting to the lobby server, attempt"), 1);
}

// The smallest concrete Entity, as the pool stores entities and the test needs nothing more of the
// panel.
class PanelEntity : public Entity {};

TEST_F(SequenceTest, AConfiguredDisconnectPanelIsTakenFromThePoolAndStretchedUnderTheCanvas) {
    auto identity = std::make_shared<IdentityType>();
    identity->name = "KickedPanel";
    identity->addressableHashTableID = 4242;
    engine::GameObject* go = engine::GameObject::Create("KickedPanel");
    auto* panel = go->AddComponent<PanelEntity>();
    panel->SetAllowPooling(true);
    // Pooled while inactive, so finding it active later shows that this very object was taken out
    // and no new one was made.
    go->SetActive(false);
    // A scale other than 1, so that the check for 1.0 proves the panel was reset under the canvas.
    go->transform().SetLocalScale(engine::Vector3{2, 2, 2});
    PoolingManager::AddToPool(identity, panel, nullptr, false);
    engine::GameObject* canvas = engine::GameObject::Create("Panels");
    manager->parentForSubPanels = canvas;
    manager->panelsForDisconnect[DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount] = identity;
    // No frame is stepped in this test, so the manager's Start is called by hand, after the panels
    // and their parent are set.
    manager->Start();

    // A reason without an entry in panelsForDisconnect leaves the pooled panel alone.
    StormvaleNetwork::lobbyServerDisconnect().Invoke(DisconnectionReason::DefaultDisconnect);  // none configured
    EXPECT_FALSE(go->activeSelf());
    StormvaleNetwork::lobbyServerDisconnect().Invoke(DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform().parent(), &canvas->transform());
    EXPECT_EQ(go->transform().localScale().x, 1.0f);
    // A configured panel takes care of this reason by itself: neither the failure screen nor the
    // account error comes with it.
    EXPECT_FALSE(failure->activeSelf());
    EXPECT_FALSE(manager->titlePlayerError());
}

}  // namespace

namespace {

TEST_F(SequenceTest, ConnectOnStartIsOffByDefaultAndRunsTheSequenceWhenTheManagerStarts) {
    EXPECT_FALSE(manager->connectOnStart);  // the login screen starts the sequence itself
    manager->connectOnStart = true;
    Offline();
    // The first frame runs the manager's Start, which begins the sequence without a call from the
    // test.
    Step(1);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 112);
    EXPECT_TRUE(manager->cachedRoutine);
    // Long enough for the sequence and the one-second delay after it, so the overlay's fade-out is
    // recorded too.
    Step(200);
    EXPECT_FALSE(manager->cachedRoutine);
    EXPECT_EQ(Fades(), (std::vector<std::string>{"in NetworkConfirmationUI", "out NetworkConfirmationUI"}));
}

}  // namespace
