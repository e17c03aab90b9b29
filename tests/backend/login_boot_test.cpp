// The client's own start on a fresh data folder: the managers scene hands over to the login
// screen, the stand-in player goes through the offline sign-in into the tutorial search, and a
// second start with the tutorial played signs in without windows and loads the menu.

#include <gtest/gtest.h>

#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/core_types.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/json_manager.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "net/net_types.hpp"
#include "support/asset_fixture.hpp"
#include "support/least_scene_loader.hpp"
#include "support/recording_popup_windows.hpp"
#include "support/recording_sign_in_windows.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

class LoginBootTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        FrontendFx::Reset();  // the stand-in word texts and fades
    }
    // The executable's start, with the stand-in player.
    LoginAutoPlayer* Boot() {
        RegisterCoreTypes();
        RegisterNetTypes();
        RegisterSignInTypes();
        engine::scene_file::Install();
        offline_ = RegisterOfflineBackend();
        accountWindows_ = RegisterAccountWindowBackend();
        // The front end's loader is above this layer: the least one carries the requests out.
        testing_support::LeastSceneLoader::instance();
        // The windows are above this layer too: their doubles stand in.
        testing_support::RecordingPopupWindows::instance();
        testing_support::RecordingSignInWindows::instance();
        engine::SceneManager::LoadScene("StartUp");
        auto* player = engine::GameObject::Create("Player")->AddComponent<LoginAutoPlayer>();
        player->userName = "Rook";
        return player;
    }
    void RunUntil(const std::function<bool()>& reached) {
        for (int i = 0; i < 3000 && !reached(); ++i) {
            Frames(1);
            if (i % 30 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static int Shown(SignInWindowKind window) { return testing_support::RecordingSignInWindows::instance()->Opened(window); }
    engine::ServiceToken offline_, accountWindows_;
};

TEST_F(LoginBootTest, AFreshStartSignsInOfflineIntoTheTutorialAndTheNextStartLoadsTheMenu) {
    LoginAutoPlayer* player = Boot();
    RunUntil([&] { return engine::SceneManager::GetSceneByName("Login") != nullptr; });
    ASSERT_TRUE(engine::SceneManager::GetSceneByName("Login"));
    RunUntil([&] { return player->reachedTutorialSearch(); });
    ASSERT_TRUE(player->reachedTutorialSearch());
    EXPECT_EQ(Shown(SignInWindowKind::TermsAndAgreements), 1);
    EXPECT_EQ(Shown(SignInWindowKind::Username), 1);
    EXPECT_FALSE(player->reachedMenu());
    EXPECT_TRUE(log.Contains(LoginAutoPlayer::kTutorialSearchLine));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);

    // The tutorial was played: the mirror says so.
    const std::string path = NetworkAPI::MirrorPath(OfflineNetworkAPI::kPlayerDataName);
    auto data = JsonManager::Deserialize<OfflinePlayerAPIData>(backend_testing::ReadFile(path));
    EXPECT_EQ(data.DisplayName, "Rook");
    EXPECT_EQ(data.CustomData["ToS20242708"], "true");
    data.CustomData["TutorialPlayed"] = "true";
    backend_testing::WriteFile(path, JsonManager::Serialize(data));

    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    log.Clear();
    player = Boot();
    RunUntil([&] { return player->reachedMenu(); });
    EXPECT_TRUE(player->reachedMenu());
    EXPECT_FALSE(player->reachedTutorialSearch());
    EXPECT_EQ(Shown(SignInWindowKind::TermsAndAgreements), 0);
    EXPECT_EQ(Shown(SignInWindowKind::Username), 0);
    EXPECT_TRUE(log.Contains("Entered Game and loading menu"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

}  // namespace
