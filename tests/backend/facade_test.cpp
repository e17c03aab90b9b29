/*
 * Starts the network manager through a registered factory with a scripted implementation, and
 * checks what a start creates, what it replaces and what it logs when no implementation is
 * available. The offline test follows the whole path: the manager calls the factory, the component
 * lands on the manager's own object, and the waiting window stays up for the caller. Two further
 * tests cover small helpers: a holder filled through a callback, and the JSON keys of a level
 * record.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/network_api_manager.hpp"
#include "backend_fixture.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_popup_windows.hpp"

namespace {

using backend_testing::ScriptedAPI;
using testing_support::RecordingPopupWindows;
using namespace quelmark::backend;

class FacadeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        testing_support::RecordingPopupWindows::instance();
    }
};

TEST_F(FacadeTest, OfflineStartMakesTheLoopbackLobbyAndTheOfflineImplementation) {
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    EXPECT_THROW(
        {
            try {
                (void)manager->IsConnected();
            } catch (const std::runtime_error& e) {
                // EXPECT_THROW looks at the type alone, so the text is compared here and the
                // exception rethrown for the outer check.
                EXPECT_STREQ(e.what(), "There was no local client created yet, cant check connection status");
                throw;
            }
        },
        std::runtime_error);

    std::vector<bool> asked;
    // The factory notes the offline flag and adds the component to the owner it is given, which is
    // why the two game objects compared below are the same.
    engine::ServiceToken token = engine::RegisterService<NetworkAPIFactory>([&](engine::GameObject& owner, bool offline) {
        asked.push_back(offline);
        return static_cast<NetworkAPI*>(owner.AddComponent<ScriptedAPI>());
    });
    int completed = 0;
    manager->InitalizeServerAndApi(true, [&] { ++completed; });
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    EXPECT_EQ(completed, 1);
    ScriptedAPI* api = manager->GetNetworkAPI<ScriptedAPI>();
    ASSERT_TRUE(api);
    EXPECT_EQ(&api->gameObject(), &manager->gameObject());
    EXPECT_TRUE(dynamic_cast<quelmark::OfflineUnityClient*>(quelmark::StormvaleNetwork::instance()->localClient()));
    // The waiting window stays open (non-blocking) for the caller to close.
    RecordingPopupWindows* popups = RecordingPopupWindows::instance();
    EXPECT_EQ(popups->waitingWindowsShown(), 1);
    EXPECT_TRUE(popups->waitingShown());
    EXPECT_FALSE(popups->waitingBlocking());
    Frames(2);
    EXPECT_TRUE(popups->waitingShown());
    // The same call threw at the top of the test; it passes now because the offline start has made
    // a local client.
    EXPECT_NO_THROW((void)manager->IsConnected());

    // Starting again replaces the implementation.
    manager->InitalizeServerAndApi(true, nullptr);
    // The old pointer is compared by address and not dereferenced. The component count is read one
    // frame later, so the old component may leave after the call has returned.
    EXPECT_NE(manager->GetNetworkAPI<ScriptedAPI>(), api);
    Frames(1);
    EXPECT_EQ(manager->gameObject().GetComponents<ScriptedAPI>().size(), 1u);
}

TEST_F(FacadeTest, AKindWithoutAnImplementationIsLogged) {
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    bool completed = false;
    // No factory is registered in this test, so the online start has nothing to create: the
    // completion callback stays unrun and the getter gives null.
    manager->InitalizeServerAndApi(false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(manager->GetNetworkAPI<NetworkAPI>(), nullptr);
    EXPECT_TRUE(log.Contains("(NetworkAPIManager) No online backend implementation is available"));
}

TEST_F(FacadeTest, AValueHolderKeepsWhatTheCallbackGave) {
    NetworkAPIManager::ValueHolder<std::string> holder;
    // The setter writes into the holder it came from, so the holder must outlive the function.
    std::function<void(const std::string&)> set = holder.Setter();
    EXPECT_FALSE(holder.hasValue);
    set("ready");
    EXPECT_TRUE(holder.hasValue);
    EXPECT_EQ(holder.Value, "ready");
    NetworkAPIManager::ValueHolder<bool> flag;
    flag.SetValue(true);
    EXPECT_TRUE(flag.Value);
}

TEST_F(FacadeTest, TheLevelRecordReadsItsKeys) {
    RegisterBackendFacadeRecords();
    Result<LevelEXPInfo>::Register();
    // The text has no "error" key, and the record must still parse.
    auto r = engine::JsonUtility::FromJson<Result<LevelEXPInfo>>(R"({"success":{"level":3,"minXP":200,"currentXP":250}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->success.level, 3);
    EXPECT_EQ(r->success.minXP, 200);
    EXPECT_EQ(r->success.currentXP, 250);
    EXPECT_STREQ(ImageCategoryName(ImageCategory::BattlePass), "BattlePass");
}

}  // namespace
