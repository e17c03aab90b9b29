#pragma once
// The whole client started offline as the executable starts it (no backend address), in coarse
// virtual frames, with the shipped in-process servers seeded alike in every run; what the
// whole-client tests read of it (scenes, the mode, the local player's views, the match state)
// and how they drive the menu's match request and the selection screen's answer.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "offline_start.hpp"
#include "program_types.hpp"

#include "backend/login_driver.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "core/platform_handler.hpp"
#include "core/platform_type_override.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/scene_loading_services.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/files.hpp"
#include "engine/random.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "match/selection_auto_player.hpp"
#include "menus/after_match.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "presentation/presentation_types.hpp"
#include "support/engine_fixture.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace app_testing {

// The after-match package's summary page once it has filled itself (its title set), or none.
inline quelmark::menus::SummaryAfterMatchPageSummary* AfterMatchSummary() {
    for (auto* page : engine::FindObjectsOfType<quelmark::menus::SummaryAfterMatchPageSummary>())
        if (page->titleTextText && !page->titleTextText->text.empty()) return page;
    return nullptr;
}
// The after-match package's return to the menu (its menu button).
inline void BackToTheMenuFromTheAfterMatch() {
    if (auto* c = engine::FindObjectOfType<quelmark::menus::AftermatchPageContainer>()) c->GetBackToMenu();
}

using namespace quelmark;

inline constexpr double kFrame = 0.05;  // coarse virtual frames keep the runs short under the sanitizers
inline constexpr double kPlayFrame = 1.0 / 30.0;  // frames while the player acts
inline constexpr double kSettleMark = 120.0;  // virtual seconds a start settles at (SettleAt)

// Runs the menu's match request as the play button does.
class RoutineHost : public engine::Component {};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OfflineClientTest : public testing_support::EngineTest {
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
        // A test's watcher of the in-process server's messages goes with the test.
        if (StormvaleNetwork* net = Network()) net->gameServerHandlers.offline = nullptr;
        tokens_.clear();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }

    // The executable's start (offline: no backend address), with the stand-in player.
    backend::LoginAutoPlayer* Boot() { return BootOffline(tokens_, stageClock_); }

    // A new start of the program on the same data folder (its generator drawing afresh).
    void Restart() {
        settled_ = false;
        engine::Runtime::Reset();
        engine::Random::InitState(engine::Random::kDefaultSeed);
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(QM_APP_TEST_ASSETS_DIR);
        log.Clear();
    }

    // A guest who has played the tutorial before: the first start signs in and creates the
    // player; the saved player then carries the tutorial's mark, and the next start of the same
    // folder goes straight to the menu.
    void BootReturningPlayerToTheMenu() {
        backend::LoginAutoPlayer* player = Boot();
        ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
        Restart();
        const std::string path = backend::NetworkAPI::MirrorPath(backend::OfflineNetworkAPI::kPlayerDataName);
        backend::OfflinePlayerAPIData saved = JsonManager::Deserialize<backend::OfflinePlayerAPIData>(ReadText(path));
        ASSERT_FALSE(saved.Id.empty());
        saved.CustomData["TutorialPlayed"] = "true";
        std::string error;
        ASSERT_TRUE(engine::files::ReplaceAtomically(path, JsonManager::Serialize(saved), error)) << error;
        player = Boot();
        ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
        EXPECT_FALSE(player->reachedTutorialSearch());
        settled_ = true;
    }

    // A start's frames end at different virtual times (the catalogue parse finishes in real
    // time): every start goes on from the same virtual mark, so what follows runs alike, and
    // nothing waits on real time any more.
    void SettleAt(double mark = kSettleMark) {
        ASSERT_LT(engine::Time::realtimeSinceStartup(), mark) << "the start took longer than its mark";
        while (engine::Time::realtimeSinceStartup() + kFrame / 2 < mark) Frames(1, kFrame);
        settled_ = true;
    }


    // Moves the mouse onto the widget and clicks it, a frame for each step.
    void ClickOn(const engine::Component& widget) {
        const std::optional<engine::Vector2> at = match::ScreenMiddleOf(widget);
        ASSERT_TRUE(at) << widget.GetName() << " is not on the screen";
        engine::InputInjector::MouseMove(engine::InputInjector::WindowPointOf(*at));
        Frames(1, kPlayFrame);
        engine::InputInjector::MouseButtonDown(0);
        Frames(1, kPlayFrame);
        engine::InputInjector::MouseButtonUp(0);
        Frames(1, kPlayFrame);
    }

    // Steps coarse frames until the condition holds (false after the frame budget).
    bool RunUntil(const std::function<bool()>& reached, int budget = 6000, const std::function<void()>& each = {}) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            if (each) each();
            Frames(1, kFrame);
            // Worker tasks (the catalogue parse at sign-in) finish in real time; once the start
            // has settled on its fixed virtual mark nothing waits on real time any more.
            if (!settled_ && i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

    // The menu is in place and the loader done: until then the loader's base scene is the
    // active one, and what is made in it goes with it.
    static bool MenuReady() {
        ISceneLoader* loader = SceneLoader();
        return SceneLoaded("Menu") && !(loader && loader->loadingPackage());
    }

    static StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

    static match::GameMode* Mode(const char* type) {
        match::GameMode* mode = match::GameMode::instance();
        return mode && std::string(mode->typeName()) == type ? mode : nullptr;
    }

    static MatchState ClientState() { return ClientMatchState(); }

    // The local player's active operator view, if spawned.
    static NetworkView* MyOperator() { return LocalOperatorView(); }

    // The local player's operator entity, when spawned and active.
    static player::PlayerEntity* Me() {
        NetworkView* view = MyOperator();
        return view ? view->GetComponent<player::PlayerEntity>() : nullptr;
    }
    // The gun in the local operator's hands, if any.
    static Weapon* Gun() {
        player::PlayerEntity* me = Me();
        weapons::WeaponController* hands = me ? me->weaponController.get() : nullptr;
        return hands ? dynamic_cast<Weapon*>(hands->currentUseable.get()) : nullptr;
    }

    // Steps play frames (the keys held down stay down) until the condition holds.
    bool PlayUntil(const std::function<bool()>& reached, double seconds) {
        const int budget = static_cast<int>(seconds / kPlayFrame) + 1;
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            Frames(1, kPlayFrame);
        }
        return reached();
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

    // Shots from the view on each target, sent as the client sends its hits.
    static int ShootAt(NetworkView* me, const std::vector<NetworkView*>& targets, const std::string& weapon) {
        StormvaleNetwork* net = Network();
        if (!me || !net) return 0;
        int shots = 0;
        for (NetworkView* bot : targets) {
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
    // Shots from the player's operator on each living bot.
    static int ShootBots(const std::string& weapon) { return ShootAt(MyOperator(), BotOperators(), weapon); }

    // The menu's play button: a custom match of the mode on the map.
    static void LoadIntoMatch(MatchGameModeType mode, const std::string& map) {
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<RoutineHost>()
            ->StartRoutine(
                backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, mode, true, map, "Loading into " + map + "..."));
    }

    // The loadout the selection screen confirms.
    static void ConfirmLoadout(const std::string& op, const std::vector<std::string>& weapons) {
        app_testing::ConfirmLoadout(op, weapons);
    }

    offline_server::EngineRealTimeStageClock stageClock_;
    std::vector<engine::ServiceToken> tokens_;
    bool settled_ = false;
};

// The same client with a phone's controls: the platform is Mobile for the test and PC again after.
class PhoneClientTest : public OfflineClientTest {
protected:
    void SetUp() override {
        OfflineClientTest::SetUp();
        SetPlatformTypeOverride(PlatformType::Mobile);
    }
    void TearDown() override {
        SetPlatformTypeOverride(std::nullopt);
        PlatformHandler::SetPlatformType(PlatformType::PC);
        OfflineClientTest::TearDown();
    }
};

}  // namespace app_testing
