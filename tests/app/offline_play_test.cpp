// The whole client offline, in virtual time: a start on a fresh data folder signs in as a
// guest, plays the tutorial to its end (its three bots shot down by hit requests sent as the
// client sends them from the player's operator), shows the after-match screen without a
// result and goes back to the menu; from the menu a free-for-all match on "Subway" is played
// with a loadout chosen and shots sent to its end and back to the menu; a second start with
// the same folder goes straight to the menu and grants nothing again.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program_types.hpp"

#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "match/match_result_handler.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_state_data.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;

namespace {

constexpr double kFrame = 0.05;

// Runs the menu's match request as the play button does.
class RoutineHost : public engine::Component {};  // coarse virtual frames keep the run short under the sanitizers

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OfflinePlay : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(QM_APP_TEST_ASSETS_DIR);
        FrontendFx::Reset();
        RegisterProgramTypes();
        engine::scene_file::Install();
        platform::UseRecordingAudio();
    }
    void TearDown() override {
        tokens_.clear();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }

    // The executable's start (offline: no backend address), with the stand-in player.
    backend::LoginAutoPlayer* Boot() {
        tokens_.clear();
        tokens_.push_back(backend::RegisterOfflineBackend());
        tokens_.push_back(backend::RegisterAccountWindowBackend());
        tokens_.push_back(match::RegisterLocalLeaderboardCache());
        tokens_.push_back(offline_server::RegisterOfflineServers(offline_server::BuiltInModeServers()));
        tokens_.push_back(offline_server::RegisterOfflineCustomMatch());
        tokens_.push_back(player::RegisterOperatorStateDataFactory());
        tokens_.push_back(engine::RegisterService<offline_server::IStageClock>(&stageClock_));
        engine::SceneManager::LoadScene("StartUp");
        match::CreateMatchFlow();
        auto* player = engine::GameObject::Create("LoginAutoPlayer")->AddComponent<backend::LoginAutoPlayer>();
        player->userName = "Rook";
        return player;
    }

    // Steps coarse frames until the condition holds (false after the frame budget).
    bool RunUntil(const std::function<bool()>& reached, int budget = 6000, const std::function<void()>& each = {}) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            if (each) each();
            Frames(1, kFrame);
            // Worker tasks (the catalogue parse) finish in real time.
            if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return reached();
    }

    // The last lines of the log, for a failure's message.
    std::string Tail(size_t n = 40) const {
        const std::vector<std::string> all = log.messages();
        std::string out;
        for (size_t i = all.size() > n ? all.size() - n : 0; i < all.size(); ++i) out += "\n  " + all[i];
        return out;
    }

    static bool SceneLoaded(const std::string& name) { return engine::SceneManager::GetSceneByName(name) != nullptr; }

    static StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

    static match::GameMode* Mode(const char* type) {
        match::GameMode* mode = match::GameMode::instance();
        return mode && std::string(mode->typeName()) == type ? mode : nullptr;
    }

    // The local player's active operator view, if spawned.
    static NetworkView* MyOperator() {
        StormvaleNetwork* net = Network();
        if (!net) return nullptr;
        for (NetworkView* v : net->allNetworkedObjects().Views())
            if (v && v->isMine() && v->objectType == StreamObjectType::Operator && v->activeState == ActiveState::Active)
                return v;
        return nullptr;
    }

    // The operators of bots that are alive now.
    static std::vector<NetworkView*> BotOperators() {
        std::vector<NetworkView*> out;
        StormvaleNetwork* net = Network();
        if (!net) return out;
        for (NetworkView* v : net->allNetworkedObjects().Views())
            if (v && v->isBotView() && v->objectType == StreamObjectType::Operator && v->activeState == ActiveState::Active)
                out.push_back(v);
        return out;
    }

    // Shots from the player's operator on each living bot, sent as the client sends its hits.
    static int ShootBots(const std::string& weapon) {
        NetworkView* me = MyOperator();
        StormvaleNetwork* net = Network();
        if (!me || !net) return 0;
        int shots = 0;
        for (NetworkView* bot : BotOperators()) {
            const engine::Vector3 from = me->transform().position();
            const engine::Vector3 at = bot->transform().position() + engine::Vector3{0, 1, 0};
            std::vector<std::shared_ptr<HitObjectRequest>> hits;
            for (int i = 0; i < 4; ++i)
                hits.push_back(std::make_shared<HitObjectRequest>(from, at, engine::Vector3{0, 0, -1}, weapon, bot->playerID,
                                                                  bot->objectID, TypeOfHit::Shot));
            net->HitObjects(me, hits);
            shots += 4;
        }
        return shots;
    }

    static std::shared_ptr<backend::OfflinePlayerAPIData> Mirror() {
        const std::string path = backend::NetworkAPI::MirrorPath(backend::OfflineNetworkAPI::kPlayerDataName);
        return std::make_shared<backend::OfflinePlayerAPIData>(
            JsonManager::Deserialize<backend::OfflinePlayerAPIData>(ReadText(path)));
    }

    // From the menu: free-for-all on "Subway" with a loadout confirmed at each spawn and shots on
    // the bots until the match ends; the after-match screen shows the result; back to the menu.
    void PlayFreeForAllOnSubway() {
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<RoutineHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::FreeForAll,
                                                                     true, "Subway", "Loading into Subway..."));
        ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("Subway_FreeForAll"); }))
            << "no free-for-all match on Subway" << Tail();
        bool selected = false;
        ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 6000, [&] {
            if (!Mode("FFAGamemode")) return;
            if (!MyOperator()) {
                // The loadout the selection screen confirms, once per spawn.
                if (!selected && Network() && Network()->currentMatch() &&
                    Network()->currentMatch()->matchState == MatchState::GamePhase) {
                    auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
                    pick->SetOperator("1998").SetWeapons(
                        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
                    match::OnSelectionResult().Invoke(pick);
                    selected = true;
                }
                return;
            }
            selected = false;
            ShootBots("AR04");
        })) << "the free-for-all match did not end" << Tail();
        ASSERT_TRUE(RunUntil([&] { return !engine::FindObjectsOfType<match::MatchResultHandler>().empty(); }));
        match::MatchResultHandler* screen = engine::FindObjectsOfType<match::MatchResultHandler>()[0];
        ASSERT_NE(screen->lastMatchData, nullptr);
        // Ended by the kill limit, the player the winner.
        EXPECT_EQ(screen->lastMatchData->gamemode, MatchGameModeType::FreeForAll);
        std::string winner;
        int32_t score = 0;
        screen->lastMatchData->GetFeaturedScore(winner, score);
        ASSERT_TRUE(screen->lastMatchData->GetLocalPlayer());
        EXPECT_EQ(winner, screen->lastMatchData->GetLocalPlayer()->playerID);
        EXPECT_EQ(score, 15);
        screen->GetBackToMenu();
        ASSERT_TRUE(RunUntil([&] { return SceneLoaded("Menu"); })) << "no menu after the free-for-all match" << Tail();
    }

    offline_server::EngineRealTimeStageClock stageClock_;
    std::vector<engine::ServiceToken> tokens_;
};

TEST_F(OfflinePlay, TheTutorialThenAFreeForAllMatchThenASecondStartStraightToTheMenu) {
    backend::LoginAutoPlayer* player = Boot();

    // ---- a fresh folder: signed in as a guest, into the tutorial
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); }));
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    EXPECT_EQ(Mirror()->CustomData["TutorialPlayed"], "true");
    ASSERT_TRUE(RunUntil([&] { return MyOperator() && BotOperators().size() == 3; }))
        << "operator " << (MyOperator() != nullptr) << ", bots " << BotOperators().size() << Tail();
    EXPECT_FALSE(player->reachedMenu());

    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local);
    const std::string me = local->playerID;

    // ---- the three bots shot down; the tutorial ends into the after-match screen
    ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 2000, [&] {
        if (Mode("TutorialGamemode")) ShootBots("AR04");
    })) << "the tutorial did not end" << Tail();
    // Ended by the third bot death, each by the player's shots.
    EXPECT_EQ(log.CountSubstring(" killed "), 3) << Tail();
    EXPECT_EQ(log.CountSubstring("Player " + me + " killed "), 3);
    ASSERT_TRUE(RunUntil([&] { return !engine::FindObjectsOfType<match::MatchResultHandler>().empty(); }));
    match::MatchResultHandler* screen = engine::FindObjectsOfType<match::MatchResultHandler>()[0];
    EXPECT_EQ(screen->lastMatchData, nullptr);  // the tutorial produces no match result
    screen->GetBackToMenu();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << "no menu after the tutorial" << Tail();

    // ---- from the menu: a free-for-all match on "Subway" to its end and back
    PlayFreeForAllOnSubway();
    if (HasFatalFailure()) return;
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));

    // ---- a second start with the same folder: straight to the menu, nothing granted again
    const auto before = Mirror();
    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(QM_APP_TEST_ASSETS_DIR);
    log.Clear();
    player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    EXPECT_FALSE(player->reachedTutorialSearch());
    const auto after = Mirror();
    EXPECT_EQ(after->Id, before->Id);
    EXPECT_EQ(after->VirtualCurrencyBalances, before->VirtualCurrencyBalances);
    EXPECT_EQ(after->Inventory.size(), before->Inventory.size());
    EXPECT_EQ(after->CustomData, before->CustomData);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace
