#pragma once
// What the after-match tests stand on: the window manager with the common windows, a backend
// answering cloud functions from a table (menus_test::TableBackend), the item database with
// a level profile, a network manager whose local player is "me" with a stand-in lobby front
// end, the recording audio, the authored after-match package's scene (its container opens
// the summary page), and hand-built match results, with or without progression.
//
// The rewards window of the progression page is spawned by its class name
// "ProgressClaimItemWindow"; UseRewardsWindowDouble() files a recording double under that
// name. A suite with the real window fills the windows table itself instead.

#include <memory>
#include <string>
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
#include "menus/menu_pages_fixture.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio_studio.hpp"

namespace menus_test {

// A rewards window that records what it was filled with.
class RewardsWindowDouble : public quelmark::frontend::WindowEntity<quelmark::frontend::WindowInfo>,
                            public quelmark::menus::IProgressRewardsWindow {
public:
    static constexpr const char* kWindowName = "ProgressClaimItemWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return "RewardsWindowDouble"; }
    std::vector<std::string> rewardItems;
    int fills = 0;
    quelmark::frontend::IWindow* InitializeRewardsProgression(
        const std::vector<std::shared_ptr<quelmark::ProgressReward>>& rewards) override {
        ++fills;
        rewardItems.clear();
        for (const auto& r : rewards)
            if (r) rewardItems.push_back(r->itemID);
        return this;
    }
    quelmark::frontend::IWindow* UsePopupInfo(const quelmark::frontend::WindowInfo&) override { return nullptr; }
};

class AfterMatchTest : public WindowTest {
protected:
    static constexpr const char* kLocal = "me";

    void SetUp() override {
        WindowTest::SetUp();
        quelmark::DarkRiftManager::Initialize();
        cacheFactory = quelmark::match::RegisterLocalLeaderboardCache();
        quelmark::RegisterCoreRecordClasses();
        quelmark::RegisterGameServerRecordClasses();
        quelmark::backend::RegisterBackendRecords();
        quelmark::frontend::RegisterPageContainerTypes();
        quelmark::match::RegisterMatchTypes();
        quelmark::menus::RegisterAfterMatchTypes();
        engine::scene_file::Install();
        popups = testing_support::RecordingPopupWindows::instance();
        studio = &platform::UseRecordingAudio();
        api = quelmark::backend::NetworkAPIManager::instance()->Initialize<TableBackend>(nullptr);
        db = std::make_shared<quelmark::backend::ItemDatabase>();
        quelmark::backend::PlayerLevelProfile profile;
        for (int32_t level = 1; level <= 6; ++level) {
            quelmark::backend::PlayerLevelStage stage;
            stage.level = level;
            stage.minXP = (level - 1) * 1000;  // level n spans (n-1)*1000 .. n*1000
            profile.levels.push_back(stage);
        }
        db->levelProfile = profile;
        quelmark::backend::ItemDatabaseManager::instance()->SetDatabase(db);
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
        WindowTest::TearDown();
        quelmark::DarkRiftManager::Dispose();
    }

    // Files the recording rewards window under its class name.
    RewardsWindowDouble* UseRewardsWindowDouble() {
        auto identity = std::make_shared<quelmark::IdentityType>();
        identity->name = "RewardsWindowDouble";
        identity->addressableHashTableID = 848484;
        engine::GameObject* go = Widget("RewardsWindow", nullptr);
        go->SetActive(false);
        auto* w = go->AddComponent<RewardsWindowDouble>();
        w->identityType = identity;
        w->SetAllowPooling(true);
        quelmark::PoolingManager::AddToPool(identity, w, nullptr, false);
        manager->windows[RewardsWindowDouble::kWindowName] = identity;
        return w;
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

    testing_support::RecordingPopupWindows* popups = nullptr;
    platform::RecordingAudioService* studio = nullptr;
    TableBackend* api = nullptr;
    std::shared_ptr<quelmark::backend::ItemDatabase> db;
    quelmark::StandInLobbyFrontend lobbyUi;
    engine::ServiceToken frontendService;
    engine::ServiceToken cacheFactory;
    quelmark::StormvaleNetwork* net = nullptr;
    std::vector<quelmark::PackagedLevel*> loads;
    engine::Delegate<quelmark::PackagedLevel*> onLoad;
};

}  // namespace menus_test
