#pragma once
// What the after-match tests stand on: the window manager with the common windows, a backend
// answering cloud functions from a table (menus_test::TableBackend), the item database with
// a level profile, a network manager whose local player is "me" with a stand-in lobby front
// end, the recording audio, the authored after-match package's scene (its container opens
// the summary page), and hand-built match results, with or without progression.
//
// The rewards window of the progression page is spawned by its class name
// "ProgressClaimItemWindow"; UseRewardsWindow() files its authored template (without it the
// page has no window to open). The menu's own page container is not built: the package's
// scene brings the after-match container (BuildContainer() makes the menu's once it is gone).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "frontend/page_container.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_types.hpp"
#include "menus/after_match.hpp"
#include "menus/claim_windows.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio_studio.hpp"

namespace menus_test {

class AfterMatchTest : public MenuPagesTest {
protected:
    static constexpr const char* kLocal = "me";

    void SetUp() override {
        SetUpWithoutContainer();
        quelmark::DarkRiftManager::Initialize();
        cacheFactory = quelmark::match::RegisterLocalLeaderboardCache();
        quelmark::RegisterCoreRecordClasses();
        quelmark::RegisterGameServerRecordClasses();
        quelmark::match::RegisterMatchTypes();
        quelmark::menus::RegisterAfterMatchTypes();
        quelmark::menus::RegisterClaimWindowTypes();
        engine::scene_file::Install();
        audio = &platform::UseRecordingAudio();
        quelmark::backend::PlayerLevelProfile profile;
        for (int32_t level = 1; level <= 6; ++level) {
            quelmark::backend::PlayerLevelStage stage;
            stage.level = level;
            stage.minXP = (level - 1) * 1000;  // level n spans (n-1)*1000 .. n*1000
            profile.levels.push_back(stage);
        }
        db->levelProfile = profile;
        frontendService = engine::RegisterService<quelmark::ILobbyFrontend>(&lobbyUi);
        net = quelmark::StormvaleNetwork::instance();
        quelmark::StormvaleNetwork::localPlayer().playerID = kLocal;
        onLoad = engine::Delegate<quelmark::PackagedLevel*>(
            [this](quelmark::PackagedLevel* const& level) { loads.push_back(level); });
        quelmark::StartLoadingScenesEvent::AddGlobalListener(onLoad);
    }
    void TearDown() override {
        quelmark::StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
        engine::SceneManager::SetDefaultSceneBuilder(nullptr, nullptr);
        frontendService.Release();
        cacheFactory.Release();
        MenuPagesTest::TearDown();
        quelmark::DarkRiftManager::Dispose();
    }

    // Files the rewards window's authored template under its class name.
    void UseRewardsWindow() { FileAuthoredWindow(manager, quelmark::menus::ProgressClaimItemWindow::kWindowName); }
    // The rewards window in view, or none.
    quelmark::menus::ProgressClaimItemWindow* RewardsWindow() const {
        return dynamic_cast<quelmark::menus::ProgressClaimItemWindow*>(manager->activeWindow());
    }

    // The package's scene, as the loader adds it; the container opens the summary page.
    void LoadAfterMatchScene() {
        engine::SceneManager::LoadScene("AfterMatch", engine::LoadSceneMode::Additive);
        Frames(40);
    }
    void UnloadAfterMatchScene() {
        engine::SceneManager::UnloadSceneAsync("AfterMatch");
        Frames(3);
    }
    quelmark::menus::AftermatchPageContainer* Container() const {
        return dynamic_cast<quelmark::menus::AftermatchPageContainer*>(
            quelmark::frontend::PageContainer::hasInstance() ? quelmark::frontend::PageContainer::instance() : nullptr);
    }
    template <class T>
    T* Page() const {
        auto* c = Container();
        if (!c || !c->spawnPageTransform) return nullptr;
        engine::Transform& area = c->spawnPageTransform->transform();
        for (size_t i = 0; i < area.childCount(); ++i)
            if (auto* p = area.GetChild(i)->gameObject().GetComponent<T>()) return p;
        return nullptr;
    }

    // The package's scene with its container on the progression page.
    quelmark::menus::ProgressionAfterMatchPageSummary* OpenProgression() {
        LoadAfterMatchScene();
        quelmark::menus::AftermatchPageContainer* c = Container();
        if (!c) return nullptr;
        c->OpenProgressionPage();
        Frames(30);
        return Page<quelmark::menus::ProgressionAfterMatchPageSummary>();
    }
    void RunUntilMissionsDone(quelmark::menus::ProgressionAfterMatchPageSummary* p) {
        for (int i = 0; i < 600 && !p->missionsDone(); ++i) Frames(1);
    }
    int NewObjectiveSounds() const {
        int n = 0;
        for (const auto& s : audio->oneShots())
            if (s.eventPath == "event:/UIFX/NewObjective") ++n;
        return n;
    }
    // The reward items of the window's tiles, in order.
    static std::vector<std::string> TileItems(const quelmark::menus::ProgressClaimItemWindow& w) {
        std::vector<std::string> items;
        for (const auto& tile : w.rewards)
            if (tile) items.push_back(tile->rewardObjectCache.itemID);
        return items;
    }

    // A match that took the player from 1950 XP (level 2) by 100 XP into level 3, advanced
    // five missions' M2 (completed) and M4 (and an unknown one), on a battle pass of three
    // stages, and brought rewards of these items. On the progression page: the bar reaches the
    // result's XP with its level-up, the rows of the two missions follow, the rewards window
    // opens with a tile per reward, and the completed mission's row feeds the battle-pass
    // bars. Returns the rewards window (in view), or none after a failure.
    quelmark::menus::ProgressClaimItemWindow* PlayTheProgressionToTheRewardsWindow(
        const std::vector<std::string>& rewardItems) {
        using namespace quelmark::menus;
        UseRewardsWindow();
        AddFiveMissions();
        AddBattlePass();
        auto r = FreeForAllResult(kLocal);
        AddProgression(*r, 1950, 100, {2, 3}, {{"M2", 10}, {"M4", 3}, {"MX", 1}}, rewardItems);
        net->lastMatchResult = r;
        ProgressionAfterMatchPageSummary* p = OpenProgression();
        if (!p) {
            ADD_FAILURE() << "no progression page";
            return nullptr;
        }
        EXPECT_TRUE(p->progressionParent->activeSelf());
        EXPECT_FALSE(p->fallbackParent->activeSelf());
        EXPECT_EQ(Container()->HeaderText->text, "Progression");
        EXPECT_TRUE(Container()->showedProgressionPage);
        AftermatchPlayerProgressionEntity* bar = p->levelProgressionSlider.get();
        if (!bar) {
            ADD_FAILURE() << "no level bar";
            return nullptr;
        }
        for (int i = 0; i < 600 && bar->ticking(); ++i) Frames(1);
        EXPECT_EQ(bar->currentLevel, 3) << "2050 XP: level 3";
        EXPECT_EQ(bar->currentExp, 49);
        EXPECT_EQ(bar->currentLevelText->text, "lv. 3");

        // The missions, when the page's animation asks for them: only those of the result.
        AftermatchBPProgressionEntity* pass = p->battlepassMainStageSlider.get();
        EXPECT_EQ(pass->currentBattlePassTierText->text, "Season One");
        EXPECT_EQ(pass->maxSliderExp, 400);
        EXPECT_EQ(pass->currentExp, 50);
        EXPECT_EQ(p->battlepassActiveStageSlider->currentBattlePassTierText->text, "S2");
        audio->Clear();
        p->InitializeMissionList();
        RunUntilMissionsDone(p);
        if (p->missionRows().size() != 2u) {
            ADD_FAILURE() << "mission rows: " << p->missionRows().size();
            return nullptr;
        }
        // Rows may arrive in any order; each shows its own mission.
        MissionEntity* done = p->missionRows()[0].get();
        MissionEntity* open = p->missionRows()[1].get();
        EXPECT_NE(done, open) << "two rows";
        if (done->currentNameText->text != "Mission 2") std::swap(done, open);
        EXPECT_EQ(done->currentNameText->text, "Mission 2");
        EXPECT_EQ(done->currentLevelText->text, "10 / 10");
        EXPECT_EQ(open->currentNameText->text, "Mission 4");
        EXPECT_EQ(open->currentLevelText->text, "3 / 10");
        // The window in view, opened once, with one tile per reward.
        ProgressClaimItemWindow* window = RewardsWindow();
        EXPECT_NE(window, nullptr) << "the rewards window is not in view";
        if (window) {
            EXPECT_EQ(TileItems(*window), rewardItems);
        }
        EXPECT_EQ(NewObjectiveSounds(), 1);
        // The completed mission's row, once in place, fed the battle-pass bars.
        Frames(60);
        EXPECT_TRUE(done->completedIcon->activeSelf());
        EXPECT_FALSE(open->completedIcon->activeSelf());
        EXPECT_EQ(pass->currentExp, 65) << "one completed mission: 15 XP";
        EXPECT_EQ(p->battlepassActiveStageSlider->currentExp, 15 + 20);
        return window;
    }

    // ---- results

    static quelmark::MatchPlayerPtr Player(const std::string& id, const std::string& name, quelmark::PlayerTeam team,
                                           int32_t score) {
        auto p = std::make_shared<quelmark::MatchPlayer>();
        p->playerID = id;
        p->playerName = name;
        p->team = team;
        p->SetScore(score);
        return p;
    }
    // A free-for-all result of three players; "winner" names the winner's id when not empty.
    static quelmark::MatchResultPtr FreeForAllResult(const std::string& winner) {
        auto r = std::make_shared<quelmark::MatchResult>();
        r->gamemode = quelmark::MatchGameModeType::FreeForAll;
        r->players = {Player("bot1", "Bot One", quelmark::PlayerTeam::None, 9),
                      Player(kLocal, "Me", quelmark::PlayerTeam::None, 15),
                      Player("bot2", "<b>Bot</b> Two", quelmark::PlayerTeam::None, 3)};
        if (!winner.empty()) r->AddData("winner", winner).AddData("score", int32_t{15});
        return r;
    }
    // A progression: total XP `currentXP` before the match, `gainedXP` from it, the level
    // entries of the levels crossed (each level n from (n-1)*1000), missions and rewards.
    static void AddProgression(quelmark::MatchResult& r, float currentXP, float gainedXP, std::vector<int32_t> levels,
                               std::vector<std::pair<std::string, float>> missions = {},
                               std::vector<std::string> rewardItems = {}) {
        auto& lp = r.progression.levelProgress;
        lp.currentXP = currentXP;
        lp.gainedXP = gainedXP;
        lp.previousLevel = levels.empty() ? 0 : levels.front();
        lp.newLevel = levels.empty() ? 0 : levels.back();
        for (int32_t level : levels) {
            auto info = std::make_shared<quelmark::LevelInfo>();
            info->level = level;
            info->minXP = (level - 1) * 1000;
            lp.levelInfos.push_back(info);
        }
        for (const auto& [id, progress] : missions) {
            auto m = std::make_shared<quelmark::MissionProgress>();
            m->missionID = id;
            m->currentProgress = progress;
            r.progression.missionProgresses.push_back(m);
        }
        for (const std::string& item : rewardItems) {
            auto reward = std::make_shared<quelmark::ProgressReward>();
            reward->itemID = item;
            reward->amount = 100;
            reward->rewardType = quelmark::RewardType::Currency;
            reward->origin = quelmark::OriginObject::Level;
            r.progression.rewards.push_back(reward);
        }
    }
    // Five missions of the player, as "GetPlayerMissions" gives them.
    void AddFiveMissions() {
        for (int i = 1; i <= 5; ++i) {
            quelmark::backend::PlayerMissionObject m;
            m.missionGUID = "M" + std::to_string(i);
            m.missionName = "Mission " + std::to_string(i);
            m.missionProgressMax = 10;
            m.missionLength = quelmark::backend::MissionLength::Daily;
            db->playerMissionsListCache.push_back(m);
        }
    }

    // A battle pass of three stages (100 / 200 / 400), the second active with two reward
    // thresholds (25 / 50).
    void AddBattlePass() {
        quelmark::backend::BattlePassPlayerObject& pass = db->playerBattlePassCache;
        pass.id = "BP1";
        pass.name = "Season One";
        pass.progress = 50;
        const int32_t thresholds[] = {100, 200, 400};
        for (int i = 0; i < 3; ++i) {
            quelmark::backend::BattlepassPlayerStage stage;
            stage.stageID = "S" + std::to_string(i + 1);
            stage.threshold = thresholds[i];
            stage.isActive = i == 1;
            stage.progress = i == 1 ? 20.0f : 0.0f;
            for (int32_t t : {25, 50}) {
                quelmark::backend::BattlePassPlayerStageReward reward;
                reward.threshold = t;
                stage.rewardThresholds.push_back(reward);
            }
            pass.stages.push_back(stage);
        }
    }

    quelmark::StandInLobbyFrontend lobbyUi;
    engine::ServiceToken frontendService;
    engine::ServiceToken cacheFactory;
    quelmark::StormvaleNetwork* net = nullptr;
    std::vector<quelmark::PackagedLevel*> loads;
    engine::Delegate<quelmark::PackagedLevel*> onLoad;
};

}  // namespace menus_test
