/*
 * Checks the presence records as plain functions first, then DiscordManager driving a whole
 * authorisation against a fake client. The fixture holds the script and the recorded lists, and
 * each fake made by the registered factory points back to them, so a test can steer and inspect a
 * client it never holds. Because the fake runs its callbacks inside the request, the chain from
 * Authorize to Connect has finished by the time Authenticate returns, and results are checked
 * without running frames.
 */
#include "backend/discord_manager.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/services/match_services.hpp"
#include "engine/services.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::backend;
using platform::PresenceActivity;

namespace {

// Lookup is exact: a different case or a trailing space gives an empty key, as does an unknown
// map. Several maps may share one picture, as OasisBasement does with Oasis.
TEST(PresenceRecords, MapNamesGiveTheirImageKeysExactly) {
    struct Case {
        const char* map;
        const char* key;
    } cases[] = {
        {"Mansion", "mansiontempcapture"}, {"Oasis", "oasistempcapture"},   {"OasisBasement", "oasistempcapture"},
        {"Subway", "subwaytempcapture"},   {"Tutorial", "subwaytempcapture"}, {"oasisbasement", ""},
        {"Oasis ", ""},                    {"", ""},                           {"Harbour", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MapImageKey(c.map), c.key) << c.map;
}

TEST(PresenceRecords, MatchPresenceShowsTheMapPictureAndNameWithoutParty) {
    const PresenceActivity a = MatchPresence("OasisBasement");
    EXPECT_EQ(a.type, platform::PresenceActivityType::Playing);
    EXPECT_EQ(a.state, "In Match");
    EXPECT_EQ(a.supportedPlatforms, platform::PresencePlatforms::Android);
    EXPECT_FALSE(a.hasParty);
    ASSERT_TRUE(a.hasAssets);
    EXPECT_EQ(a.assets, (platform::PresenceAssets{"oasistempcapture", "OasisBasement", "oasistempcapture", "OasisBasement"}));

    // A map with no picture still shows its name; only the image keys are empty.
    const PresenceActivity unknown = MatchPresence("Harbour");
    EXPECT_EQ(unknown.assets, (platform::PresenceAssets{"", "Harbour", "", "Harbour"}));
}

// Builds the presence repeatedly because one sample could not show that the party id changes.
TEST(PresenceRecords, EachLobbyPresenceCarriesAFreshOpenPartyOfOne) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        const PresenceActivity a = LobbyPresence();
        EXPECT_EQ(a.state, "In Lobby");
        EXPECT_EQ(a.type, platform::PresenceActivityType::Playing);
        EXPECT_EQ(a.supportedPlatforms, platform::PresencePlatforms::Android);
        EXPECT_FALSE(a.hasAssets);
        ASSERT_TRUE(a.hasParty);
        EXPECT_EQ(a.party.maxSize, 5);
        EXPECT_EQ(a.party.currentSize, 1);
        EXPECT_EQ(a.party.privacy, platform::PresencePartyPrivacy::Public);
        EXPECT_EQ(a.party.id.size(), 36u);
        ids.insert(a.party.id);
    }
    // The set drops duplicates, so a single repeated id would leave 19.
    EXPECT_EQ(ids.size(), 20u);
}

// A null package counts as leaving the match, so the presence is reset for it too.
TEST(PresenceRecords, OnlyTheMatchPackageKeepsThePresence) {
    GlobalMapsPackage maps;
    PackagedLevel menu;
    EXPECT_FALSE(LoadResetsPresence(&maps));
    EXPECT_TRUE(LoadResetsPresence(&menu));
    EXPECT_TRUE(LoadResetsPresence(nullptr));
}

// A scripted chat-and-presence client: every request is answered at once as set up.
class FakePresence : public platform::IPresenceService {
public:
    // The defaults describe a run where every step succeeds. The user id is the largest 64-bit
    // value, so an id narrowed to 32 bits on its way to the callback would no longer compare
    // equal.
    struct Script {
        bool authorizeOk = true;
        std::string accessToken = "access-token-1";
        bool updateTokenOk = true;
        uint64_t userId = 18446744073709551615ull;
    };
    // These three pointers are borrowed from the fixture and set by its factory; the methods use
    // them without a null check.
    Script* script = nullptr;
    std::vector<PresenceActivity>* sent = nullptr;
    std::vector<std::string>* calls = nullptr;
    StatusChanged statusChanged;
    platform::PresenceStatus status = platform::PresenceStatus::Disconnected;

    void AddLogCallback(std::function<void(const std::string&, platform::PresenceLogSeverity)>,
                        platform::PresenceLogSeverity) override {}
    void SetStatusChangedCallback(StatusChanged cb) override { statusChanged = std::move(cb); }
    platform::PresenceCodeVerifier CreateAuthorizationCodeVerifier() override { return {"verifier-1", "challenge-1"}; }
    std::string DefaultPresenceScopes() override { return "openid sdk.social_layer_presence"; }
    void Authorize(const platform::PresenceAuthorizeArgs& args,
                   std::function<void(const platform::PresenceResult&, const std::string&, const std::string&)> done) override {
        calls->push_back("Authorize " + args.codeChallenge + " " + args.scopes);
        // The code and redirect are passed even when the user declines, so the manager has to go
        // by the result and not by whether a code arrived.
        done({script->authorizeOk, script->authorizeOk ? "" : "user declined"}, "code-1", "http://127.0.0.1/cb");
    }
    void GetToken(uint64_t, const std::string& code, const std::string& verifier, const std::string& redirect,
                  std::function<void(const platform::PresenceResult&, const std::string&)> done) override {
        calls->push_back("GetToken " + code + " " + verifier + " " + redirect);
        // An empty scripted token makes the result itself a failure.
        done({!script->accessToken.empty(), ""}, script->accessToken);
    }
    void UpdateToken(platform::PresenceTokenType type, const std::string& token,
                     std::function<void(const platform::PresenceResult&)> done) override {
        calls->push_back("UpdateToken " + std::to_string(static_cast<int>(type)) + " " + token);
        done({script->updateTokenOk, script->updateTokenOk ? "" : "bad token"});
    }
    // Needs a status callback registered beforehand, since it is called without a check. The
    // status is stored first, so a handler that asks GetStatus already sees Ready.
    void Connect() override {
        calls->push_back("Connect");
        status = platform::PresenceStatus::Ready;
        statusChanged(platform::PresenceStatus::Ready, platform::PresenceClientError::None, 0);
    }
    // Only recorded: the status keeps its value and no status change is reported.
    void Disconnect() override { calls->push_back("Disconnect"); }
    platform::PresenceStatus GetStatus() override { return status; }
    platform::PresenceUser GetCurrentUser() override { return {script->userId, "rook"}; }
    void UpdateRichPresence(const PresenceActivity& a, std::function<void(const platform::PresenceResult&)> done) override {
        sent->push_back(a);
        done({true, ""});
    }
};

// Members are destroyed in reverse order, so factory_ goes before the script and lists that its
// lambda reaches through this.
class DiscordManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterDiscordTypes();
    }
    void UseFake() {
        // Every manager's client shares one script and one pair of lists, so records from several
        // managers add up unless a test clears them.
        factory_ = engine::RegisterService<platform::PresenceServiceFactory>([this] {
            auto fake = std::make_unique<FakePresence>();
            fake->script = &script;
            fake->sent = &sent;
            fake->calls = &calls;
            return fake;
        });
    }
    DiscordManager* Make() { return engine::GameObject::Create("Presence")->AddComponent<DiscordManager>(); }

    FakePresence::Script script;
    std::vector<PresenceActivity> sent;
    std::vector<std::string> calls;
    engine::ServiceToken factory_;
};

TEST_F(DiscordManagerTest, AuthorisationExchangesTheCodeConnectsAndHandsOverTheUserOnceReady) {
    UseFake();
    DiscordManager* m = Make();
    m->clientId = 42;
    std::vector<uint64_t> users;
    int failures = 0;
    m->Authenticate([&](const platform::PresenceUser& u) { users.push_back(u.id); },
                    [&](const std::string&) { ++failures; });
    // The whole list is compared, so a missing, extra or reordered call fails. It also shows the
    // values being handed on: the challenge goes to Authorize, while its verifier is held back for
    // GetToken together with the returned code.
    EXPECT_EQ(calls, (std::vector<std::string>{"Authorize challenge-1 openid sdk.social_layer_presence",
                                               "GetToken code-1 verifier-1 http://127.0.0.1/cb",
                                               "UpdateToken 1 access-token-1", "Connect"}));
    EXPECT_EQ(users, (std::vector<uint64_t>{18446744073709551615ull}));
    EXPECT_EQ(failures, 0);
    // Reaching Ready sends the lobby presence without a request from the test; the assertion also
    // guards the index below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].state, "In Lobby");
    // The fake reports no status but Ready, so this is the line logged for it.
    EXPECT_TRUE(log.Contains("Status changed: 3"));
    // Neither the code nor the token reaches the log.
    EXPECT_FALSE(log.ContainsSubstring("code-1"));
    EXPECT_FALSE(log.ContainsSubstring("access-token-1"));
}

// Each case breaks the chain one step later than the one before: at Authorize, at GetToken, then
// at UpdateToken.
TEST_F(DiscordManagerTest, EveryFailedStepOfTheAuthorisationIsReportedBack) {
    struct Case {
        const char* name;
        FakePresence::Script script;
        const char* logged;
    } cases[] = {
        {"declined", {false, "t", true, 1}, nullptr},
        {"no token", {true, "", true, 1}, "Failed to retrieve token"},
        {"token refused", {true, "t", false, 1}, "Failed to use token, bad token"},
    };
    UseFake();
    for (const Case& c : cases) {
        // The fake reads the script through its pointer at each request, so replacing the contents
        // is enough and the factory stays registered.
        script = c.script;
        calls.clear();
        log.Clear();
        DiscordManager* m = Make();
        int users = 0;
        std::vector<std::string> failures;
        m->Authenticate([&](const platform::PresenceUser&) { ++users; },
                        [&](const std::string& reason) { failures.push_back(reason); });
        EXPECT_EQ(users, 0) << c.name;
        // Exactly one report is expected: zero would leave the caller waiting, and two would mean
        // a later step ran on after the failure.
        EXPECT_EQ(failures.size(), 1u) << c.name;
        // The declined case names no log text, so only its callback is checked.
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        }
        // Connecting has to wait for an accepted token, so even the last case, which gets as far
        // as UpdateToken, must not reach it.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Connect"), 0) << c.name;
        // The manager is destroyed and a frame run before the next case makes its own, so two do
        // not listen side by side.
        engine::Destroy(&m->gameObject());
        Frames(1);
    }
}

TEST_F(DiscordManagerTest, TheUnavailableServiceFailsTheAuthorisationAtOnceAndLogsPresenceFailures) {
    DiscordManager* m = Make();  // no factory: the platform's unavailable client
    std::vector<std::string> failures;
    int users = 0;
    m->Authenticate([&](const platform::PresenceUser&) { ++users; },
                    [&](const std::string& reason) { failures.push_back(reason); });
    EXPECT_EQ(users, 0);
    EXPECT_EQ(failures, (std::vector<std::string>{platform::kServiceUnavailable}));
    // This call takes no failure callback, so the log is where the refusal shows.
    m->SetLobbyStatus();
    EXPECT_TRUE(log.Contains(std::string("Failed to update rich presence, ") + platform::kServiceUnavailable));
}

TEST_F(DiscordManagerTest, AFoundMatchShowsTheMapAndOnlyANonMatchPackageGoesBackToTheLobby) {
    UseFake();
    DiscordManager* m = Make();
    StandInCurrentMatch match;
    match.match = CurrentMatchInfo{"OasisBasement", MatchGameModeType::FreeForAll};
    // The registration holds the address of a local; match is declared first so that it outlives
    // the token.
    engine::ServiceToken source = engine::RegisterService<const ICurrentMatchSource>(&match);
    m->OnFoundMatch();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], MatchPresence("OasisBasement"));
    EXPECT_TRUE(log.Contains("Rich presence updated!"));

    GlobalMapsPackage maps;
    // The match package is the one load that must send nothing, so the count stays at 1.
    StartLoadingScenesEvent().Invoke(&maps);
    EXPECT_EQ(sent.size(), 1u);  // the match presence stays

    PackagedLevel menu;
    StartLoadingScenesEvent().Invoke(&menu);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].state, "In Lobby");

    // Destroyed: loads no longer reach it.
    engine::Destroy(&m->gameObject());
    Frames(1);
    // The menu package is used because it would send a third presence if the manager were still
    // subscribed; the match package would prove nothing.
    StartLoadingScenesEvent().Invoke(&menu);
    EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
