// The online backend interface over the HTTP backend service and the stand-in service: the
// caller's requests and the service's results pass unchanged, the mirror copies and when they
// reach the file, the cloud-function runner over the real transport, and the client's online
// start from the guest sign-in to the scripted lobby.

#include "backend/online_network_api.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backend/backend_service.hpp"
#include "backend/http_backend_service.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/login_handler.hpp"
#include "backend/inventory_records.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/server_selection.hpp"
#include "backend_stand_in.hpp"
#include "core/json_manager.hpp"
#include "core/services/authentication.hpp"
#include "support/recording_popup_windows.hpp"
#include "discovery_endpoint.hpp"
#include "engine/player_prefs.hpp"
#include "net/connection/unity_client.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/scripted_lobby.hpp"
#include "test_files.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::backend;
using backend_testing::BackendStandIn;

// The HTTP exchange is real, so replies need wall-clock time and reach their callbacks while
// frames are stepped. A test therefore scripts its routes on standIn first, makes the call, and
// then pumps until the callback has run.
class OnlineBackendTest : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        testing_support::RecordingPopupWindows::instance();
        ASSERT_GT(standIn.Start(), 0);
        HttpBackendOptions o;
        o.baseAddress = standIn.address();
        o.titleId = "T-9";
        o.timeoutMs = 3000;
        service = HttpBackendService::Create(o);
        ASSERT_TRUE(service);
        // The registration gets a raw pointer while the unique_ptr keeps ownership, so the token
        // must be released before the service is destroyed.
        serviceToken = engine::RegisterService<IBackendService>(service.get());
        apis = RegisterNetworkAPIs();
        accountWindows = RegisterAccountWindowBackend();
        manager = NetworkAPIManager::instance();
    }
    // The base fixture shuts down first, while the service is still registered; the service object
    // itself lives on until the members are destroyed.
    void TearDown() override {
        LobbyTest::TearDown();
        serviceToken.Release();
    }
    // Installs the online implementation with an empty ready callback and steps two frames instead
    // of waiting for one. The manager holds the component, so the returned pointer is good only
    // until another implementation replaces it.
    OnlineNetworkAPI* Online() {
        OnlineNetworkAPI* api = manager->Initialize<OnlineNetworkAPI>({});
        Frames(2);
        return api;
    }
    // Steps frames (the manager polls the service) until pred holds; at most 10 s real time.
    bool Pump(const std::function<bool()>& pred) {
        // The limit is real time and not a frame count, because replies depend on sockets and
        // other threads; the short sleep gives those threads room to work. The predicate is tested
        // before the clock, so a condition that already holds costs no frame.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
        return true;
    }
    // One function call through the implementation; its result, or nothing after a failure.
    std::optional<ExecuteFunctionResult> Call(OnlineNetworkAPI* api, const std::string& name) {
        // The done flag separates "finished" from "succeeded": the error callback sets it and
        // leaves the result empty. A reply whose payload carries an error still counts as a result
        // here, which the "no inventory" step below relies on.
        std::optional<ExecuteFunctionResult> result;
        bool done = false;
        ExecuteFunctionRequest request;
        request.FunctionName = name;
        api->ExecuteFunction(
            request,
            [&](const ExecuteFunctionResult& r) {
                result = r;
                done = true;
            },
            [&](const PlayFabError&) { done = true; });
        EXPECT_TRUE(Pump([&] { return done; }));
        return result;
    }
    // The raw text serves the checks that nothing was written, where every byte has to match.
    // FileRecord parses the same file, so it shows what was saved, whereas PlayerData() shows the
    // record in memory.
    static std::string MirrorFile() { return backend_testing::ReadFile(NetworkAPI::MirrorPath("playerdata")); }
    static OfflinePlayerAPIData FileRecord() { return JsonManager::Deserialize<OfflinePlayerAPIData>(MirrorFile()); }
    // The returned pointer points into the given record, so callers keep the record in a local
    // instead of passing a temporary. The first match wins, and an absent id gives nullptr.
    static const InventoryItemAPIData* Entry(const OfflinePlayerAPIData& data, const std::string& id) {
        for (const InventoryItemAPIData& e : data.Inventory)
            if (e.CatalogItemId == id) return &e;
        return nullptr;
    }

    BackendStandIn standIn;
    std::unique_ptr<HttpBackendService> service;
    engine::ServiceToken serviceToken, apis, accountWindows;
    NetworkAPIManager* manager = nullptr;
};

TEST_F(OnlineBackendTest, OperationsSendTheCallersRequestAndGiveBackTheServicesResult) {
    OnlineNetworkAPI* api = Online();
    standIn.Set("POST /v1/functions/GetPlayerLevel",
                {200, BackendStandIn::FunctionReply("GetPlayerLevel", R"({"success":{"level":4},"error":""})")});
    standIn.Set("POST /v1/player/read-only-data", {200, R"({"data":{"Rank":{"value":"9"}}})"});
    ExecuteFunctionRequest request;
    request.Entity = {"E-7", "title_player_account"};
    request.FunctionName = "GetPlayerLevel";
    request.FunctionParameter = std::string("p");
    std::optional<ExecuteFunctionResult> function;
    // Without an error callback a failure has no report of its own; it would show as Pump running
    // into its time limit.
    api->ExecuteFunction(request, [&](const ExecuteFunctionResult& r) { function = r; }, nullptr);
    std::optional<GetUserDataResult> readOnly;
    GetUserDataRequest keys;
    keys.Keys = {"Rank"};
    api->GetUserReadOnlyData(keys, [&](const GetUserDataResult& r) { readOnly = r; }, nullptr);
    ASSERT_TRUE(Pump([&] { return function && readOnly; }));
    // The payload was scripted with "success" first and comes back with "error" first: it has been
    // parsed and written again with sorted keys, so only its JSON content is kept, not its text.
    EXPECT_EQ(function->FunctionResult.value_or(""), R"({"error":"","success":{"level":4}})");
    EXPECT_EQ(readOnly->Data.at("Rank").Value, "9");
    auto sent = standIn.seen("/v1/functions/GetPlayerLevel");
    ASSERT_EQ(sent.size(), 1u);
    // Parsed bodies are compared, so key order and spacing don't matter, but a missing or
    // additional field fails. The function's name travels in the path and not in the body.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body),
              nlohmann::json::parse(R"({"entity":{"id":"E-7","type":"title_player_account"},"parameter":"p"})"));
    EXPECT_EQ(nlohmann::json::parse(standIn.seen("/v1/player/read-only-data").at(0).body),
              nlohmann::json::parse(R"({"keys":["Rank"]})"));
}

TEST_F(OnlineBackendTest, TheInventoryIsCopiedIntoTheMirrorAndSaved) {
    OnlineNetworkAPI* api = Online();
    // OP2 is put only into the record in memory, locked and with a key of its own. The reply then
    // has to merge into this entry: IsPurchased turns from "False" to "True" while "Keep"
    // survives.
    api->PlayerData()->Inventory.push_back({"", "OP2", "IGI", "", "Operator", 0, {{"IsPurchased", "False"}, {"Keep", "x"}}});
    standIn.SetFunction("GetPlayerInventory", R"({"success":{"operators":[
        {"operatorID":"OP1","isUnlocked":true,"redeemedUntil":638500000000000000},
        {"operatorID":"OP2","isUnlocked":true,"redeemedUntil":0}],
        "inventory":[{"itemId":"TK1","itemName":"Ticket","amount":3}]}})");
    // The one reply covers three paths: OP1 is new, OP2 exists already, and TK1 comes from the
    // separate item list, where its amount of 3 becomes RemainingUses.
    ASSERT_TRUE(Call(api, "GetPlayerInventory"));
    const OfflinePlayerAPIData file = FileRecord();
    const InventoryItemAPIData* op1 = Entry(file, "OP1");
    ASSERT_TRUE(op1);
    EXPECT_EQ(op1->CatalogVersion, "IGI");
    EXPECT_EQ(op1->ClassName, "Operator");
    EXPECT_EQ(op1->InstanceId, "");
    // A new operator gets an empty loadout, and its values are stored as strings: the boolean
    // becomes "True" and the tick count its decimal digits.
    EXPECT_EQ(op1->CustomData, (std::map<std::string, std::string>{
                                   {"IsPurchased", "True"}, {"Loadout", "[]"}, {"useableUntil", "638500000000000000"}}));
    const InventoryItemAPIData* op2 = Entry(file, "OP2");
    ASSERT_TRUE(op2);
    EXPECT_EQ(op2->CustomData.at("IsPurchased"), "True");
    EXPECT_EQ(op2->CustomData.at("Keep"), "x");
    const InventoryItemAPIData* ticket = Entry(file, "TK1");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->DisplayName, "Ticket");
    EXPECT_EQ(ticket->RemainingUses, 3);
    // Three entries, not four: OP2 was updated in place instead of being appended a second time.
    EXPECT_EQ(file.Inventory.size(), 3u);
}

TEST_F(OnlineBackendTest, WeaponsCosmeticsAndStatisticsReachTheFileOnlyWithTheNextSave) {
    OnlineNetworkAPI* api = Online();
    api->PlayerData();  // the file exists, empty
    // The file's text is taken before any call, so one comparison after all three shows that none
    // of them changed it.
    const std::string before = MirrorFile();
    standIn.SetFunction("GetPlayerWeaponInfo",
                        R"({"success":[{"weaponID":"AR07","assignedAttachments":{"OP1":["SC01","SK002"]}}]})");
    standIn.SetFunction("GetPlayerCosmeticsInfo",
                        R"({"success":[{"cosmeticID":"PR01","isUnlocked":true},{"cosmeticID":"PR02","isUnlocked":false}]})");
    standIn.SetFunction("GetPlayerStatistics", R"({"success":{"statistics":{"Kills":"4"}}})");
    for (const char* name : {"GetPlayerWeaponInfo", "GetPlayerCosmeticsInfo", "GetPlayerStatistics"}) ASSERT_TRUE(Call(api, name));
    EXPECT_EQ(MirrorFile(), before);
    const OfflinePlayerAPIData& cached = *api->PlayerData();
    ASSERT_TRUE(Entry(cached, "AR07"));
    // The attachments are kept as JSON text under the operator's id, inside the weapon's own
    // entry.
    EXPECT_EQ(Entry(cached, "AR07")->CustomData.at("OP1"), R"(["SC01","SK002"])");
    EXPECT_TRUE(Entry(cached, "PR01"));
    // A locked cosmetic gets no entry at all, so for cosmetics it is the presence of an entry that
    // records ownership.
    EXPECT_FALSE(Entry(cached, "PR02"));
    EXPECT_EQ(cached.CustomData.at("Statistics"), R"({"Kills":"4"})");

    // The display name is saved as soon as the service confirms it, and the copies with it.
    standIn.Set("POST /v1/player/display-name", {200, R"({"displayName":"Rook"})"});
    bool named = false;
    api->ChangeTitleUsername({"Rook"}, [&](const UpdateUserTitleDisplayNameResult&) { named = true; }, nullptr);
    ASSERT_TRUE(Pump([&] { return named; }));
    // A save writes the whole record and not just the changed name, so the copies left in memory
    // by the three earlier calls arrive in the file now.
    const OfflinePlayerAPIData file = FileRecord();
    EXPECT_EQ(file.DisplayName, "Rook");
    ASSERT_TRUE(Entry(file, "AR07"));
    EXPECT_EQ(Entry(file, "AR07")->CustomData.at("OP1"), R"(["SC01","SK002"])");
    EXPECT_TRUE(Entry(file, "PR01"));
    EXPECT_EQ(file.CustomData.at("Statistics"), R"({"Kills":"4"})");
}

TEST_F(OnlineBackendTest, AnOfflineStartAfterwardsReportsWhatTheServiceHadSaid) {
    OnlineNetworkAPI* api = Online();
    standIn.SetFunction("GetPlayerWeaponInfo",
                        R"({"success":[{"weaponID":"AR07","assignedAttachments":{"rookie_attacker":["SC01"]}}]})");
    standIn.SetFunction("GetPlayerInventory",
                        R"({"success":{"operators":[{"operatorID":"OP10","isUnlocked":true,"redeemedUntil":0}]}})");
    ASSERT_TRUE(Call(api, "GetPlayerWeaponInfo"));
    ASSERT_TRUE(Call(api, "GetPlayerInventory"));  // saves, the weapon copy with it

    bool ready = false;
    // This replaces the online implementation, so the rest of the test works through offline and
    // no longer touches api.
    OfflineNetworkAPI* offline = manager->Initialize<OfflineNetworkAPI>([&] { ready = true; });
    ASSERT_TRUE(Pump([&] { return ready; }));
    // A call that never answers is reported by the expectation and becomes an empty result, so the
    // steps after it see no entries instead of reading an empty optional.
    auto run = [&](const char* name) {
        std::optional<ExecuteFunctionResult> result;
        ExecuteFunctionRequest request;
        request.FunctionName = name;
        offline->ExecuteFunction(request, [&](const ExecuteFunctionResult& r) { result = r; }, nullptr);
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        return result.value_or(ExecuteFunctionResult{});
    };
    // The static reader of the online class is used on offline results as well: both
    // implementations wrap their payload in the same way.
    const auto inventory = OnlineNetworkAPI::FetchFromJsonResponse<PlayerInvData>(run("GetPlayerInventory"));
    const auto op = std::find_if(inventory.operators.begin(), inventory.operators.end(),
                                 [](const OperatorInvData& o) { return o.operatorID == "OP10"; });
    // This has to be a fatal assertion, because the next step dereferences the iterator.
    ASSERT_NE(op, inventory.operators.end());
    EXPECT_TRUE(op->isUnlocked);
    const auto weapons = OnlineNetworkAPI::FetchFromJsonResponse<ComplexList<WeaponInvData>>(run("GetPlayerWeaponInfo"));
    const auto ar07 = std::find_if(weapons.begin(), weapons.end(), [](const WeaponInvData& w) { return w.weaponID == "AR07"; });
    ASSERT_NE(ar07, weapons.end());
    // The service sent just SC01, yet the offline answer has SK000 after it: the list is completed
    // on the way, so it is not an exact copy.
    EXPECT_EQ(ar07->assignedAttachments.at("rookie_attacker"), (std::vector<std::string>{"SC01", "SK000"}));
}

TEST_F(OnlineBackendTest, TheCombinedInfoKeepsAStoredTutorialFlagAndIsNotSaved) {
    OnlineNetworkAPI* api = Online();
    // The stored value is the opposite of what both later requests carry; with equal values an
    // overwrite could not be seen. It is saved before the snapshot, so the file holds it too.
    api->PlayerData()->CustomData["TutorialPlayed"] = "false";
    api->Save("playerdata");
    const std::string before = MirrorFile();
    standIn.Set("POST /v1/player/combined-info",
                {200, R"({"playerId":"P-1","payload":{"profile":{"playerId":"P-1","displayName":"Rook"},
                  "virtualCurrency":{"SC":150,"SG":7},
                  "userData":{"TutorialPlayed":{"value":"true"},"ToS20242708":{"value":"true"}}}})"});
    bool done = false;
    api->GetPlayerCombinedInfo({}, [&](const GetPlayerCombinedInfoResult&) { done = true; }, nullptr);
    ASSERT_TRUE(Pump([&] { return done; }));
    const OfflinePlayerAPIData& cached = *api->PlayerData();
    // The two kinds of data follow different rules: a custom data key that exists keeps its value
    // and a new one is added, while name, id and balances take the service's values.
    EXPECT_EQ(cached.CustomData.at("TutorialPlayed"), "false");
    EXPECT_EQ(cached.CustomData.at("ToS20242708"), "true");
    EXPECT_EQ(cached.DisplayName, "Rook");
    EXPECT_EQ(cached.Id, "P-1");
    EXPECT_EQ(cached.VirtualCurrencyBalances, (std::map<std::string, int32_t>{{"SC", 150}, {"SG", 7}}));
    // The combined info has changed the record in memory by now, but the file must still have its
    // old text.
    EXPECT_EQ(MirrorFile(), before);

    // User data adds only new keys, and is saved.
    standIn.Set("POST /v1/player/user-data", {200, "{}"});
    UpdateUserDataRequest data;
    data.Data = {{"TutorialPlayed", "true"}, {"Lang", "en"}};
    // The flag is still true from the request before; without this reset Pump would return at once
    // and the file would be read too early.
    done = false;
    api->UpdateUserData(data, [&](const UpdateUserDataResult&) { done = true; }, nullptr);
    ASSERT_TRUE(Pump([&] { return done; }));
    const OfflinePlayerAPIData file = FileRecord();
    // Reading the file proves two things: this update was saved, and the flag kept its stored
    // value although the request carried "true".
    EXPECT_EQ(file.CustomData.at("TutorialPlayed"), "false");
    EXPECT_EQ(file.CustomData.at("Lang"), "en");
}

TEST_F(OnlineBackendTest, AFailureOrABadReplyLeavesTheMirrorUntouched) {
    OnlineNetworkAPI* api = Online();
    // Called for its effect: it brings the mirror file into being, so the snapshot below has
    // something to hold.
    api->PlayerData();
    const std::string before = MirrorFile();
    struct Case {
        const char* what;
        BackendStandIn::Route route;
    };
    // The cases fail at different depths: an error status, a body that isn't JSON, and valid JSON
    // with a number where the name's text belongs. The last two arrive with status 200, so the
    // status alone can't decide the outcome.
    for (const Case& c : {Case{"service error", {500, R"({"errorCode":1,"error":"Internal","errorMessage":"boom"})"}},
                          Case{"not JSON", {200, "nope"}},
                          Case{"wrong type", {200, R"({"functionName":7})"}}}) {
        SCOPED_TRACE(c.what);
        standIn.Set("POST /v1/functions/GetPlayerInventory", c.route);
        std::optional<PlayFabError> failure;
        ExecuteFunctionRequest request;
        request.FunctionName = "GetPlayerInventory";
        bool succeeded = false;
        api->ExecuteFunction(request, [&](const ExecuteFunctionResult&) { succeeded = true; },
                             [&](const PlayFabError& e) { failure = e; });
        // Waiting for either callback lets a wrong success end the wait at once, so it fails on
        // the expectation below and not by running out of time.
        ASSERT_TRUE(Pump([&] { return failure || succeeded; }));
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(api->PlayerData()->Inventory.empty());
        EXPECT_EQ(MirrorFile(), before);
    }
    // A reply whose result carries an error copies nothing; the record is still saved.
    standIn.SetFunction("GetPlayerInventory", R"({"error":"no inventory"})");
    // Call gives a result because the exchange itself succeeded; the error sits one level deeper,
    // inside the function's payload.
    ASSERT_TRUE(Call(api, "GetPlayerInventory"));
    EXPECT_TRUE(api->PlayerData()->Inventory.empty());
    EXPECT_EQ(FileRecord().Inventory.size(), 0u);
}

TEST_F(OnlineBackendTest, AMirrorThatCannotBeWrittenLosesTheCopyButNotTheServicesAnswer) {
    OnlineNetworkAPI* api = Online();
    // The record is loaded while its folder is still intact, so only the later save meets the
    // obstacle.
    api->PlayerData();
    std::filesystem::remove_all(dataDir() / "Offline");
    backend_testing::WriteFile(dataDir() / "Offline", "in the way");  // a file where the folder was
    standIn.Set("POST /v1/player/display-name", {200, R"({"displayName":"Rook"})"});
    std::optional<std::string> confirmed;
    api->ChangeTitleUsername(
        {"Rook"}, [&](const UpdateUserTitleDisplayNameResult& r) { confirmed = r.DisplayName; }, nullptr);
    ASSERT_TRUE(Pump([&] { return confirmed.has_value(); }));
    // The success callback still runs with the confirmed name; the lost copy shows up in the log.
    EXPECT_EQ(*confirmed, "Rook");
    EXPECT_TRUE(log.ContainsSubstring("Couldnt save playerdata"));
}

TEST_F(OnlineBackendTest, FetchFromJsonResponseGivesThePayloadOnlyWithoutAnError) {
    ExecuteFunctionResult r;
    r.FunctionName = "GetPlayerLevel";
    EXPECT_EQ(OnlineNetworkAPI::FetchFromJsonResponse<LevelEXPInfo>(r).level, 0);  // no function result
    r.FunctionResult = R"({"success":{"level":5}})";
    // The call above has no payload to read, so the records are registered here, ahead of the
    // first payload that must be parsed.
    RegisterBackendFacadeRecords();
    EXPECT_EQ(OnlineNetworkAPI::FetchFromJsonResponse<LevelEXPInfo>(r).level, 5);
    // An error outranks a payload beside it: the level reads 0, the default, and not 5.
    r.FunctionResult = R"({"success":{"level":5},"error":"late"})";
    EXPECT_EQ(OnlineNetworkAPI::FetchFromJsonResponse<LevelEXPInfo>(r).level, 0);
    // Valid JSON that is not an object gives the default as well, so callers can't tell a missing
    // payload from a level that really is 0.
    r.FunctionResult = "[1]";
    EXPECT_EQ(OnlineNetworkAPI::FetchFromJsonResponse<LevelEXPInfo>(r).level, 0);
}

TEST_F(OnlineBackendTest, EnteringTheGameOnlineStoresTheOfflineMarker) {
    OnlineNetworkAPI* api = Online();
    // The key is removed first, so the value found afterwards must have been written during this
    // test by the routine.
    engine::PlayerPrefs::DeleteKey(AuthenticationInfo::kOfflinePreferenceKey);
    manager->StartRoutine(api->OnEnteringGame());
    Frames(2);
    // The stored text is compared as a whole, so field order and spacing belong to the expected
    // format.
    EXPECT_EQ(engine::PlayerPrefs::GetString(AuthenticationInfo::kOfflinePreferenceKey),
              R"({"signInPlatform":2147483647,"identifier":"Offline"})");
}

TEST_F(OnlineBackendTest, TheRunnerOverTheTransportReportsServerErrorsAndAMissingFunctionResult) {
    // Only the installed implementation matters here, so the returned pointer is dropped; the
    // requests go through the manager's static runner.
    Online();
    standIn.Set("POST /v1/functions/OpenCase", {503, R"({"errorCode":2,"error":"Busy","errorMessage":"Try later"})"});
    // This reply is a success for the transport but carries no function result, so the runner
    // itself has to report the failure, unlike the 503 above.
    standIn.Set("POST /v1/functions/ReadMail", {200, R"({"functionName":"ReadMail"})"});
    std::optional<std::string> caseError, mailError;
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(
        "OpenCase", nullptr, [&](const std::string& e) { caseError = e; }, false);
    ExecutePlayfabRequest<EmptyResponse> mail;
    mail.FunctionName = "ReadMail";
    mail.ShowErrorWindow = false;
    mail.ErrorCallback = [&](const std::string& e) { mailError = e; };
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(mail);
    auto* popups = testing_support::RecordingPopupWindows::instance();
    // The OpenCase callback is left out of this wait and awaited on its own below, because an
    // error callback may come later than its window.
    ASSERT_TRUE(Pump([&] { return !popups->errorWindows().empty() && mailError; }));
    EXPECT_EQ(*mailError, "(ReadMail) Couldnt parse FunctionResult");
    // One window for two failures: the ReadMail request had turned its window off.
    ASSERT_EQ(popups->errorWindows().size(), 1u);
    const auto& window = popups->errorWindows().front();
    EXPECT_TRUE(window.isServerError);  // IsServerError: the transport's failure
    EXPECT_EQ(window.description, "(OpenCase) Try later");
    // Each Pump call has its own ten seconds, so the delay before this callback doesn't use up the
    // limit of the wait before.
    ASSERT_TRUE(Pump([&] { return caseError.has_value(); }));
    EXPECT_EQ(*caseError, "(OpenCase) Try later");
}

// The client's online start: a guest sign-in through the contract, the new player's functions,
// then the connection sequence (combined info, item data, discovery) into the scripted lobby.
TEST_F(OnlineBackendTest, AGuestSignsInRunsTheNewPlayerFunctionsAndConnectsToTheScriptedLobby) {
    standIn.Set("POST /v1/player/combined-info",
                {200, R"({"playerId":"P-100","payload":{"profile":{"playerId":"P-100","displayName":"Rook"},
                  "virtualCurrency":{"SC":150,"SG":7},
                  "userData":{"ToS20242708":{"value":"true"},"TutorialPlayed":{"value":"true"}}}})"});
    standIn.SetFunction("GetPlayerInventory",
                        R"({"success":{"operators":[{"operatorID":"OP1","isUnlocked":true,"inProduction":true,"redeemedUntil":5}]}})");
    // The discovery reply is put together at run time because it has to name the scripted lobby's
    // actual ports, which it carries as strings. Its own port goes into the server entry's address
    // further down.
    backend_testing::Endpoint discovery(std::make_unique<httplib::Server>());
    discovery.body = R"({"ipAddress":"127.0.0.1","tcpPort":")" + std::to_string(lobby.tcpPort()) + R"(","udpPort":")" +
                     std::to_string(lobby.udpPort()) + R"("})";
    const int discoveryPort = discovery.Start("127.0.0.1", 0);
    ASSERT_GT(discoveryPort, 0);
    ASSERT_TRUE(ItemDatabaseManager::instance()->GameInfo());

    // The online implementation and the real lobby connection.
    bool ready = false;
    // The false argument selects the online implementation, which the type check after the wait
    // confirms.
    manager->InitalizeServerAndApi(false, [&] { ready = true; });
    ASSERT_TRUE(Pump([&] { return ready; }));
    ASSERT_TRUE(manager->GetNetworkAPI<OnlineNetworkAPI>());
    // The cast confirms that the real client is in place; its settings are reached only through
    // this type.
    auto* client = dynamic_cast<UnityClient*>(net->localClient());
    ASSERT_TRUE(client);
    // Both timeouts are cut to half a second, so that they stay well below Pump's limit of ten
    // seconds.
    client->clientSettings.greetingTimeoutMs = 500;
    client->clientSettings.clientIdTimeoutMs = 500;
    client->SetAddress("192.0.2.1");  // not used: the discovered address is
    client->InitClient();

    // The guest sign-in, as the guest provider makes it.
    std::optional<SignInResult> signedIn;
    Backend().SignInWithDevice({"3f1c0d9e-guest", "Stand-in PC", "Linux", true},
                               [&](const SignInResult& r) { signedIn = r; }, nullptr);
    ASSERT_TRUE(Pump([&] { return signedIn.has_value(); }));
    auto* login = engine::GameObject::Create("Login")->AddComponent<LoginHandler>();
    // The sign-in was made directly on the service, so its result is handed to the login handler
    // by hand before the routine that reads it starts.
    login->loginResult = LoginResult{signedIn->PlayFabId, signedIn->NewlyCreated};
    engine::RoutineHandle created = login->StartRoutine(login->HandleAuthenticationPlayFab());
    ASSERT_TRUE(Pump([&] { return !created.running(); }));
    // The whole list is compared: the creation function runs first, the login function second, and
    // no other function has been called up to this point.
    EXPECT_EQ(standIn.functions(), (std::vector<std::string>{"OnPlayerCreated", "OnPlayerLoggedIn"}));
    auto calls = standIn.seen("/v1/functions/OnPlayerCreated");
    ASSERT_EQ(calls.size(), 1u);
    // The ticket and the entity were not set by this test; they show that the sign-in's session is
    // carried into later calls.
    EXPECT_EQ(calls[0].ticket, BackendStandIn::kTicket);
    EXPECT_EQ(nlohmann::json::parse(calls[0].body)["entity"],
              nlohmann::json::parse(R"({"id":"E-100","type":"title_player_account"})"));

    // The connection sequence into the lobby the server entry's discovery names.
    ServerSelectionHandler::instance()->currentSelectedData =
        ServerDataSet{"Main", "", "http://127.0.0.1:" + std::to_string(discoveryPort) + "/lobby", false};
    bool authenticated = false;
    NetworkAPIManager::ConnectToLobbyServer(false, [&] { authenticated = true; });
    // The wait has two stages because the scripted lobby answers only when told to: the client
    // must be connected before Authenticate is called, and the callback is awaited after it.
    ASSERT_TRUE(Pump([&] { return client->connectionState() == ConnectionState::Connected; }));
    lobby.Authenticate();
    ASSERT_TRUE(Pump([&] { return authenticated; }));
    EXPECT_EQ(standIn.seen("/v1/player/combined-info").size(), 1u);
    EXPECT_EQ(StormvaleNetwork::playfabId(), "P-100");
    EXPECT_EQ(StormvaleNetwork::playerName(), "Rook");
    const auto functions = standIn.functions();
    // The functions are looked up singly, so neither their order nor further calls are fixed, in
    // contrast to the exact list checked after the login.
    EXPECT_NE(std::find(functions.begin(), functions.end(), "GetPlayerInventory"), functions.end());
    EXPECT_NE(std::find(functions.begin(), functions.end(), "GetPlayerWeaponInfo"), functions.end());

    // The mirror holds the online copies: the saved inventory, the combined info in memory.
    const OfflinePlayerAPIData file = FileRecord();
    ASSERT_TRUE(Entry(file, "OP1"));
    EXPECT_EQ(Entry(file, "OP1")->CustomData.at("IsPurchased"), "True");
    // The name and the balance are read from memory, because the combined info alone does not
    // cause a save.
    const OfflinePlayerAPIData& cached = *manager->GetNetworkAPI<OnlineNetworkAPI>()->PlayerData();
    EXPECT_EQ(cached.DisplayName, "Rook");
    EXPECT_EQ(cached.VirtualCurrencyBalances.at("SC"), 150);
    // Checked last, so that it covers the log of the whole run: neither the session ticket nor the
    // device id may appear in it.
    EXPECT_FALSE(log.ContainsSubstring(BackendStandIn::kTicket));
    EXPECT_FALSE(log.ContainsSubstring("3f1c0d9e-guest"));
}

}  // namespace
