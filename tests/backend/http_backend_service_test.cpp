// The backend service over HTTP against the stand-in service on 127.0.0.1: what each call
// sends (method, path, headers, body), what comes back, and how failures and replies against
// the contract are reported. The engine steps virtual frames; every wait is bounded.

#include "backend/http_backend_service.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backend/backend_settings.hpp"
#include "backend_stand_in.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "support/asset_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::backend;
using backend_testing::BackendStandIn;
using nlohmann::json;

class HttpBackendTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(standIn.Start(), 0);
        service = MakeService(standIn.address());
        ASSERT_TRUE(service);
    }
    // The default timeout of 3000 ms lies below the 5 s bound in Until, so a silent server shows
    // up as a reported timeout and not as a wait that ran out. The failure test passes tighter
    // limits of its own.
    static std::unique_ptr<HttpBackendService> MakeService(const std::string& address, int64_t timeoutMs = 3000,
                                                           size_t cap = 64 * 1024) {
        HttpBackendOptions o;
        o.baseAddress = address;
        o.titleId = "T-9";
        o.timeoutMs = timeoutMs;
        o.maxReplyBytes = cap;
        return HttpBackendService::Create(o);
    }
    // Steps frames (polling the service) until pred holds; at most 5 s of real time.
    bool Until(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is checked before the clock, so one that already holds costs no frame, and
        // one met by the last step still counts even if the deadline has just passed.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // The reply travels in real time while the engine's frames are virtual; without the
            // short sleep the loop would spin through frames before the network had a chance to
            // answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            service->Poll();
            Frames(1);
        }
        return true;
    }
    // Runs a call; its result, or nothing with `failure` set. Fails the test unless exactly
    // one callback ran.
    template <class R, class Call>
    std::optional<R> Run(Call call) {
        int callbacks = 0;
        std::optional<R> result;
        // Clears the failure of an earlier call, so that whatever is found here afterwards belongs
        // to this one.
        failure.reset();
        // Both callbacks raise the same counter, so a call that reports success and failure
        // together is caught as well as one that reports twice the same way.
        call([&](const R& r) { ++callbacks, result = r; }, [&](const PlayFabError& e) { ++callbacks, failure = e; });
        EXPECT_TRUE(Until([&] { return callbacks > 0; }));
        // Waiting stops at the first callback. The extra frames and the poll give a wrong second
        // one time to arrive before the count is checked.
        Frames(2);
        service->Poll();
        EXPECT_EQ(callbacks, 1);
        return result;
    }
    // The four values are the device id, the model, the operating system and the create-account
    // flag, in the order the first test finds them in the request body.
    std::optional<SignInResult> SignIn() {
        return Run<SignInResult>([&](auto ok, auto err) {
            service->SignInWithDevice({"dev-1", "Model X", "Linux 6.1", true}, ok, err);
        });
    }
    // Comparing parsed JSON makes key order and spacing irrelevant. A body that is not JSON throws
    // here, which fails the test.
    static json Body(const BackendStandIn::Seen& s) { return json::parse(s.body); }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    BackendStandIn standIn;
    std::unique_ptr<HttpBackendService> service;
    std::optional<PlayFabError> failure;
};

TEST_F(HttpBackendTest, TheDeviceSignInSendsTheContractsBodyAndHeadersAndKeepsTheSession) {
    auto r = SignIn();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->PlayFabId, "P-100");
    EXPECT_TRUE(r->NewlyCreated);
    EXPECT_EQ(r->Entity.Id, "E-100");
    EXPECT_EQ(r->Entity.Type, "title_player_account");
    auto seen = standIn.seen("/v1/auth/device");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].contentType, "application/json");
    EXPECT_EQ(seen[0].titleId, "T-9");
    // The sign-in is what yields the ticket, so the request itself must go out without one.
    EXPECT_FALSE(seen[0].hasTicket);
    EXPECT_EQ(Body(seen[0]), json::parse(R"({"deviceId":"dev-1","deviceModel":"Model X","os":"Linux 6.1","createAccount":true})"));
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_EQ(service->SignedInPlayerId(), "P-100");
    EXPECT_EQ(service->SignedInEntity().Id, "E-100");

    // Every later call carries the ticket; nothing secret reached the log.
    Run<GetFriendsListResult>([&](auto ok, auto err) { service->GetFriendsList({}, ok, err); });
    auto friends = standIn.seen("/v1/friends");
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].method, "GET");
    EXPECT_EQ(friends[0].ticket, BackendStandIn::kTicket);
    EXPECT_EQ(friends[0].titleId, "T-9");
    EXPECT_FALSE(log.ContainsSubstring(BackendStandIn::kTicket));
}

TEST_F(HttpBackendTest, TheOtherSignInsSendTheirBodies) {
    // Each row pairs a call with the path it must reach and the body it must send. The call is
    // stored as a function taking both callbacks, so one loop can hand every row to Run.
    struct Case {
        const char* path;
        std::function<void(SuccessCallback<SignInResult>, ErrorCallback)> call;
        const char* body;
    };
    const Case cases[] = {
        {"/v1/auth/custom-id",
         [&](auto ok, auto err) { service->SignInWithCustomId({"discord_42", {{"Provider", "Discord"}}, true}, ok, err); },
         R"({"customId":"discord_42","customTags":{"Provider":"Discord"},"createAccount":true})"},
        {"/v1/auth/identity-token",
         [&](auto ok, auto err) { service->SignInWithIdentityToken({"id-token-secret", true}, ok, err); },
         R"({"identityToken":"id-token-secret","createAccount":true})"},
        {"/v1/auth/server-auth-code",
         [&](auto ok, auto err) { service->SignInWithServerAuthCode({"auth-code-secret", false}, ok, err); },
         R"({"serverAuthCode":"auth-code-secret","createAccount":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(Run<SignInResult>(c.call));
        auto seen = standIn.seen(c.path);
        // Exactly one request per path: a repeated sign-in would show up here even though Run sees
        // a single callback.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(Body(seen[0]), json::parse(c.body));
    }
    // The identity token and the auth code both contain the word "secret", so one search covers
    // them both.
    EXPECT_FALSE(log.ContainsSubstring("secret"));
}

TEST_F(HttpBackendTest, ACloudFunctionSendsEntityAndParameterAndGivesTheResultAsCompactText) {
    // The reply has uneven spacing and "success" before "error". The expected text below has no
    // spaces and has "error" first, so the result is the parsed value written out again, with keys
    // sorted, and not a slice of the reply.
    standIn.Set("POST /v1/functions/GetPlayerLevel",
                {200, R"({"functionName":"GetPlayerLevel", "functionResult": { "success" : {"level": 3}, "error": null }})"});
    ExecuteFunctionRequest request;
    request.Entity = {"E-1", "title_player_account"};
    request.FunctionName = "GetPlayerLevel";
    request.FunctionParameter = std::string("season 2");
    auto r = Run<ExecuteFunctionResult>([&](auto ok, auto err) { service->ExecuteFunction(request, ok, err); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FunctionName, "GetPlayerLevel");
    ASSERT_TRUE(r->FunctionResult);
    EXPECT_EQ(*r->FunctionResult, R"({"error":null,"success":{"level":3}})");
    auto seen = standIn.seen("/v1/functions/GetPlayerLevel");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Body(seen[0]), json::parse(R"({"entity":{"id":"E-1","type":"title_player_account"},"parameter":"season 2"})"));

    // No parameter travels as null; no function result gives none; the name stays one segment.
    standIn.Set("POST /v1/functions/A%2FB%20C", {200, R"({"functionName":"A/B C"})"});
    // The slash must travel as %2F and the space as %20. An unescaped slash would split the name
    // into two path segments and reach a different route.
    request.FunctionName = "A/B C";
    // Assigning empty braces drops the earlier "season 2", so the same request object now has no
    // parameter.
    request.FunctionParameter = {};
    r = Run<ExecuteFunctionResult>([&](auto ok, auto err) { service->ExecuteFunction(request, ok, err); });
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->FunctionResult);
    seen = standIn.seen("/v1/functions/A%2FB%20C");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Body(seen[0])["parameter"].is_null());
}

TEST_F(HttpBackendTest, TheCombinedInfoAsksForThePartsAndReadsTheFourItKnows) {
    // The reply holds more than was asked for: read-only data, which is still read although its
    // flag is not set below, and title data, which was requested but has no matching check in the
    // result.
    standIn.Set("POST /v1/player/combined-info",
                {200, R"({"playerId":"P-1","payload":{"profile":{"playerId":"P-1","displayName":"Rook","avatarUrl":"a.png"},
                  "virtualCurrency":{"SC":150,"SG":7},"userData":{"TutorialPlayed":{"value":"true"}},
                  "userReadOnlyData":{"Rank":{"value":"9"}},"titleData":{"ignored":1}}})"});
    GetPlayerCombinedInfoRequest request;
    request.InfoRequestParameters.GetPlayerProfile = true;
    request.InfoRequestParameters.GetUserVirtualCurrency = true;
    request.InfoRequestParameters.GetUserData = true;
    request.InfoRequestParameters.GetTitleData = true;
    // Only the avatar constraint is set here, yet the expected body also has showDisplayName as
    // true, so that one is on by default.
    request.InfoRequestParameters.ProfileConstraints.ShowAvatarUrl = true;
    auto r = Run<GetPlayerCombinedInfoResult>([&](auto ok, auto err) { service->GetPlayerCombinedInfo(request, ok, err); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->PlayFabId, "P-1");
    const auto& p = r->InfoResultPayload;
    ASSERT_TRUE(p.PlayerProfile);
    EXPECT_EQ(p.PlayerProfile->DisplayName, "Rook");
    EXPECT_EQ(p.PlayerProfile->AvatarUrl, "a.png");
    EXPECT_EQ(p.UserVirtualCurrency, (std::map<std::string, int32_t>{{"SC", 150}, {"SG", 7}}));
    EXPECT_EQ(p.UserData.at("TutorialPlayed").Value, "true");
    EXPECT_EQ(p.UserReadOnlyData.at("Rank").Value, "9");
    auto seen = standIn.seen("/v1/player/combined-info");
    ASSERT_EQ(seen.size(), 1u);
    // JSON arrays compare in order, so the parts must be sent in exactly this sequence. It is
    // alphabetical and differs from the order in which the flags were set.
    EXPECT_EQ(Body(seen[0]), json::parse(R"({"parts":["PlayerProfile","TitleData","UserData","VirtualCurrency"],
                                            "showDisplayName":true,"showAvatarUrl":true})"));
}

TEST_F(HttpBackendTest, NameDataReadOnlyDataFriendsAndPushFollowTheContract) {
    standIn.Set("POST /v1/player/display-name", {200, R"({"displayName":"Rook"})"});
    standIn.Set("POST /v1/player/read-only-data", {200, R"({"data":{"Rank":{"value":"9"}}})"});
    // The second friend has no display name. The entry must still be kept, with an empty name, and
    // must not make the whole reply fail.
    standIn.Set("GET /v1/friends", {200, R"({"friends":[{"playerId":"F1","displayName":"Ash"},{"playerId":"F2"}]})"});

    auto name = Run<UpdateUserTitleDisplayNameResult>(
        [&](auto ok, auto err) { service->UpdateUserTitleDisplayName({"Rook"}, ok, err); });
    ASSERT_TRUE(name);
    EXPECT_EQ(name->DisplayName, "Rook");
    UpdateUserDataRequest data;
    data.Data = {{"ToS20242708", "true"}};
    EXPECT_TRUE(Run<UpdateUserDataResult>([&](auto ok, auto err) { service->UpdateUserData(data, ok, err); }));
    GetUserDataRequest readOnly;
    readOnly.Keys = {"Rank"};
    auto ro = Run<GetUserDataResult>([&](auto ok, auto err) { service->GetUserReadOnlyData(readOnly, ok, err); });
    ASSERT_TRUE(ro);
    EXPECT_EQ(ro->Data.at("Rank").Value, "9");
    auto friends = Run<GetFriendsListResult>([&](auto ok, auto err) { service->GetFriendsList({}, ok, err); });
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->Friends.size(), 2u);
    EXPECT_EQ(friends->Friends[0].FriendPlayFabId, "F1");
    EXPECT_EQ(friends->Friends[0].TitleDisplayName, "Ash");
    EXPECT_EQ(friends->Friends[1].TitleDisplayName, "");
    EXPECT_TRUE(Run<EmptyResponse>([&](auto ok, auto err) {
        service->RegisterForPush({"push-token-secret", true, "Push notifications registered successfully"}, ok, err);
    }));

    // at(0) throws if the request never arrived, so a missing call fails the test instead of
    // reading past the end of the list.
    EXPECT_EQ(Body(standIn.seen("/v1/player/display-name").at(0)), json::parse(R"({"displayName":"Rook"})"));
    EXPECT_EQ(Body(standIn.seen("/v1/player/user-data").at(0)), json::parse(R"({"data":{"ToS20242708":"true"}})"));
    EXPECT_EQ(Body(standIn.seen("/v1/player/read-only-data").at(0)), json::parse(R"({"keys":["Rank"]})"));
    EXPECT_EQ(Body(standIn.seen("/v1/push/register").at(0)),
              json::parse(R"({"deviceToken":"push-token-secret","sendConfirmation":true,
                              "confirmationMessage":"Push notifications registered successfully"})"));
    // The device token contains "secret", so this shows that push registration keeps it out of the
    // log.
    EXPECT_FALSE(log.ContainsSubstring("secret"));
}

TEST_F(HttpBackendTest, TheRewardedAdCallsFollowTheContract) {
    // The two placements differ in viewsRemaining: 0 in the first, absent in the second. These are
    // separate states, no views left and no limit given, and the client must not merge them.
    standIn.Set("POST /v1/ads/placements",
                {200, R"({"placements":[{"placementName":"MenuReward","placementId":"PL-1","rewardId":"RW-1",
                                          "viewsRemaining":0},{"placementName":"Other","placementId":"PL-2",
                                          "rewardId":"RW-2"}]})"});
    standIn.Set("POST /v1/ads/activity", {200, "{}"});
    standIn.Set("POST /v1/ads/reward", {200, "{}"});
    auto placements =
        Run<GetAdPlacementsResult>([&](auto ok, auto err) { service->GetAdPlacements({"app-1"}, ok, err); });
    ASSERT_TRUE(placements);
    ASSERT_EQ(placements->AdPlacements.size(), 2u);
    EXPECT_EQ(placements->AdPlacements[0].PlacementId, "PL-1");
    // An empty optional does not equal 0, so this passes only if the reply's zero was really
    // stored.
    EXPECT_EQ(placements->AdPlacements[0].PlacementViewsRemaining, 0);
    EXPECT_FALSE(placements->AdPlacements[1].PlacementViewsRemaining) << "no limit given";
    // The activity is sent as a number: End becomes 3 in the body checked below. Reordering the
    // enum's values would change what goes over the wire.
    EXPECT_TRUE(Run<EmptyResponse>(
        [&](auto ok, auto err) { service->ReportAdActivity({"PL-1", "RW-1", AdActivity::End}, ok, err); }));
    EXPECT_TRUE(Run<EmptyResponse>([&](auto ok, auto err) { service->RewardAdActivity({"PL-1", "RW-1"}, ok, err); }));
    EXPECT_EQ(Body(standIn.seen("/v1/ads/placements").at(0)), json::parse(R"({"appId":"app-1"})"));
    EXPECT_EQ(Body(standIn.seen("/v1/ads/activity").at(0)),
              json::parse(R"({"placementId":"PL-1","rewardId":"RW-1","activity":3})"));
    EXPECT_EQ(Body(standIn.seen("/v1/ads/reward").at(0)), json::parse(R"({"placementId":"PL-1","rewardId":"RW-1"})"));
}

TEST_F(HttpBackendTest, FailuresAndRepliesAgainstTheContractGiveOneReport) {
    // Replaces the fixture's client with one that has a 300 ms timeout and a 1024 byte cap, so
    // that the slow and the oversized reply below hit their limits quickly.
    service = MakeService(standIn.address(), 300, 1024);
    struct Case {
        const char* what;
        BackendStandIn::Route route;
        // The HTTP status expected in the report. It is 0 where the client gave up before it had a
        // complete reply: too large, timed out or closed.
        int32_t status;
        const char* name;
        const char* message;  // a prefix of the report's message
    };
    // Some rows rest on numbers. The oversized body is 1100 spaces plus two braces, 1102 bytes
    // against 1024. The slow one waits 800 ms against 300. The nested arrays are well-formed and
    // just 400 bytes long, so their depth is what gets them refused. The ticket's \r\n is a JSON
    // escape that turns into a real line break when parsed; sent on in a header, it would begin a
    // new header line.
    const Case cases[] = {
        {"service error", {400, R"({"errorCode":1001,"error":"AccountNotFound","errorMessage":"No such account"})"},
         400, "AccountNotFound", "No such account"},
        {"status without a body", {503, ""}, 503, "", "HTTP 503"},
        {"not JSON", {200, "<html>"}, 200, "InvalidReply", "The backend's reply is not JSON"},
        {"not an object", {200, "[1,2]"}, 200, "InvalidReply", "The backend's reply is not a JSON object"},
        {"missing field", {200, R"({"playerId":"P","newlyCreated":true,"entity":{"id":"E","type":"t"}})"}, 200,
         "InvalidReply", "The backend's reply does not fit: 'sessionTicket' is missing"},
        {"wrong type",
         {200, R"({"playerId":"P","sessionTicket":"S","newlyCreated":"yes","entity":{"id":"E","type":"t"}})"}, 200,
         "InvalidReply", "The backend's reply does not fit: 'newlyCreated' is a string, not a boolean"},
        {"ticket with a line break",
         {200, R"({"playerId":"P","sessionTicket":"S\r\nX-Evil: 1","newlyCreated":true,"entity":{"id":"E","type":"t"}})"},
         200, "InvalidReply", "The backend's reply does not fit: 'sessionTicket' holds a control character"},
        {"too large", {200, std::string(1100, ' ') + "{}"}, 0, "ReplyTooLarge",
         "The backend's reply is larger than 1024 bytes"},
        {"too deep", {200, std::string(200, '[') + std::string(200, ']')}, 200, "InvalidReply",
         "The backend's reply is not JSON"},
        {"past the timeout", {200, BackendStandIn::kSignIn, 800}, 0, "Timeout", ""},
        {"closed connection", {200, "", 0, true}, 0, "TransportError", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the same route again replaces the previous row's reply, so each sign-in meets
        // exactly one kind of failure.
        standIn.Set("POST /v1/auth/device", c.route);
        EXPECT_FALSE(SignIn());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->HttpCode, c.status);
        EXPECT_EQ(failure->ErrorName, c.name);
        // rfind with position 0 tests for a prefix. The empty message in the last two rows matches
        // anything, which is why the next check asks for some text at all.
        EXPECT_EQ(failure->ErrorMessage.rfind(c.message, 0), 0u) << failure->ErrorMessage;
        EXPECT_FALSE(failure->ErrorMessage.empty());
        // A refused reply must not leave half a session behind, even where it carried a player id
        // and a ticket, as in the wrong-type row.
        EXPECT_FALSE(service->IsSignedIn());
    }
    EXPECT_EQ(standIn.seen("/v1/auth/device").size(), std::size(cases));  // no retries
}

TEST_F(HttpBackendTest, OnlyHttpsOrLoopbackHttpAddressesAreTaken) {
    struct Case {
        const char* address;
        bool taken;
    };
    for (const Case& c : {Case{"https://backend.example/api/", true}, Case{"http://127.0.0.1:9", true},
                          Case{"http://localhost:9", true}, Case{"http://[::1]:9", true},
                          Case{"http://backend.example", false}, Case{"http://10.0.0.1", false},
                          Case{"ftp://backend.example", false}, Case{"not a url", false},
                          Case{"https://backend.example/?q=1", false}}) {
        SCOPED_TRACE(c.address);
        std::string why;
        HttpBackendOptions o;
        o.baseAddress = c.address;
        // Nothing answers at most of these addresses, so creating the client must depend on the
        // address text and not on a connection.
        EXPECT_EQ(HttpBackendService::Create(o, &why) != nullptr, c.taken);
        // The reason is filled in exactly when the address is refused, so callers can log it
        // without a further check.
        EXPECT_EQ(why.empty(), c.taken);
    }
}

TEST_F(HttpBackendTest, NoAddressOrARefusedOneGivesTheUnavailableServiceWhoseCallsFailAtOnce) {
    BackendSettings settings;
    std::unique_ptr<IBackendService> none = MakeBackendService(settings);
    ASSERT_TRUE(dynamic_cast<UnavailableBackendService*>(none.get()));
    // Having no address is an ordinary setup and logs no error, while the refused address below
    // must leave its reason in the log.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    settings.backendAddress = "http://backend.example";
    // The service is a temporary that dies at the end of this statement, so the cast is tested for
    // null and the pointer is not kept.
    ASSERT_TRUE(dynamic_cast<UnavailableBackendService*>(MakeBackendService(settings).get()));
    EXPECT_TRUE(log.ContainsSubstring("plain http to a host that is not loopback"));
    settings.backendAddress = standIn.address();
    EXPECT_TRUE(dynamic_cast<HttpBackendService*>(MakeBackendService(settings).get()));

    int failures = 0;
    auto fail = [&](const PlayFabError& e) {
        ++failures;
        EXPECT_EQ(e.ErrorMessage, "Backend unavailable");
    };
    // The success callback is null in all of these calls, as failure is the one permitted outcome.
    none->SignInWithDevice({}, nullptr, fail);
    none->SignInWithCustomId({}, nullptr, fail);
    none->SignInWithIdentityToken({}, nullptr, fail);
    none->SignInWithServerAuthCode({}, nullptr, fail);
    none->ExecuteFunction({}, nullptr, fail);
    none->GetPlayerCombinedInfo({}, nullptr, fail);
    none->UpdateUserTitleDisplayName({}, nullptr, fail);
    none->UpdateUserData({}, nullptr, fail);
    none->GetUserReadOnlyData({}, nullptr, fail);
    none->GetFriendsList({}, nullptr, fail);
    none->RegisterForPush({}, nullptr, fail);
    none->GetAdPlacements({}, nullptr, fail);
    none->ReportAdActivity({}, nullptr, fail);
    none->RewardAdActivity({}, nullptr, fail);
    // There is no poll or frame between the calls and this count, so each of the fourteen must
    // have failed before it returned. A call newly added to the interface needs a line above and a
    // higher number here.
    EXPECT_EQ(failures, 14);
    EXPECT_FALSE(none->IsSignedIn());

    // With nothing registered, Backend() is the unavailable service; a registration serves.
    EXPECT_FALSE(Backend().IsSignedIn());
    // Registration takes a plain pointer, and the fixture goes on owning the service. The token is
    // a local, so it is gone before the fixture's service is destroyed.
    engine::ServiceToken token = engine::RegisterService<IBackendService>(service.get());
    EXPECT_EQ(&Backend(), service.get());
}

using ShippedBackendSettingsTest = testing_support::AuthoredAssetsTest;

TEST_F(ShippedBackendSettingsTest, NoAddressShipsSoTheClientGetsTheUnavailableServiceAndBadLimitsAreReplaced) {
    // This first load reads the asset as it ships, so it has to come before the values are edited
    // below.
    std::shared_ptr<BackendSettings> shipped = BackendSettings::Load();
    EXPECT_EQ(shipped->backendAddress, "");
    EXPECT_EQ(shipped->titleId, "");
    EXPECT_FLOAT_EQ(shipped->backendTimeoutSeconds, 10.0f);
    // 4 << 20 is 4194304 bytes, or 4 MiB.
    EXPECT_EQ(shipped->backendMaxReplyBytes, 4 << 20);
    EXPECT_TRUE(dynamic_cast<UnavailableBackendService*>(MakeBackendService(*shipped).get()));

    auto asset = engine::LoadAsset<BackendSettings>(BackendSettings::kAddress);
    asset.WaitForCompletion();
    ASSERT_TRUE(asset.result());
    // The loaded asset is edited in place, and the next Load sees the edits, as the logged -1 and
    // 0 prove. Both values break the rule that a limit must be above 0; zero is refused just like
    // a negative number.
    asset.result()->backendTimeoutSeconds = -1.0f;
    asset.result()->backendMaxReplyBytes = 0;
    std::shared_ptr<BackendSettings> fixed = BackendSettings::Load();
    // The replacements equal the shipped values, so a bad limit falls back to 10 seconds and 4 MiB
    // instead of making the load fail.
    EXPECT_FLOAT_EQ(fixed->backendTimeoutSeconds, 10.0f);
    EXPECT_EQ(fixed->backendMaxReplyBytes, 4 << 20);
    EXPECT_TRUE(log.ContainsSubstring("backendTimeoutSeconds -1 is not above 0"));
    EXPECT_TRUE(log.ContainsSubstring("backendMaxReplyBytes 0 is not above 0"));
    // Released last, so the handle keeps the edited asset loaded while the second Load reads it.
    asset.Release();
}

}  // namespace
