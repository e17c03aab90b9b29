// The authored mode scenes: every map and mode the servers play has one entered in the
// every-map package, and it loads with the map into the mode's client component with its
// authored settings, without an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/identity_type.hpp"
#include "core/item_object.hpp"
#include "core/services/hud_services.hpp"
#include "core/packaged_level.hpp"
#include "core/pooling.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/ui.hpp"
#include "engine/services.hpp"
#include "match/game_mode.hpp"
#include "match/gamemode_data_generator.hpp"
#include "match/match_types.hpp"
#include "match/selection_entries.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/net_types.hpp"
#include "player/hit_sphere.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class ModeScenesTest : public testing_support::EngineTest {
protected:
    // The one selection screen of a mode scene, its stage parent and header on its canvas, with
    // a stage list for the mode; null (with the failure recorded) otherwise.
    static SelectionUIManager* SelectionScreenOf(const engine::Scene* modeScene, MatchGameModeType mode) {
        std::vector<SelectionUIManager*> screens;
        for (SelectionUIManager* s : engine::FindObjectsOfType<SelectionUIManager>(true))
            if (s->gameObject().scene() == modeScene) screens.push_back(s);
        EXPECT_EQ(screens.size(), 1u);
        if (screens.size() != 1) return nullptr;
        SelectionUIManager* screen = screens[0];
        EXPECT_TRUE(screen->gameObject().activeInHierarchy());
        EXPECT_TRUE(screen->stageParent && screen->stageParent->GetComponentInParent<engine::Canvas>(true))
            << "the stages are placed where no canvas draws them";
        EXPECT_TRUE(screen->headerText && screen->headerText->GetComponentInParent<engine::Canvas>(true))
            << "the header is where no canvas draws it";
        auto stages = screen->stagesPerMode.find(mode);
        EXPECT_TRUE(stages != screen->stagesPerMode.end() && !stages->second.empty()) << "no stage list for the mode";
        return stages == screen->stagesPerMode.end() ? nullptr : screen;
    }
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        player::RegisterPlayerTypes();
        RegisterMatchTypes();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

struct Expected {
    const char* component;
    bool roundBased;
    std::map<std::string, int> prePool;
};

const std::map<MatchGameModeType, Expected>& ExpectedModes() {
    static const std::map<MatchGameModeType, Expected> modes = {
        {MatchGameModeType::FreeForAll, {"FFAGamemode", false, {}}},
        {MatchGameModeType::Practice, {"TrainingGamemode", false, {}}},
        {MatchGameModeType::BombDefuse, {"BombDefuseGamemode", true, {{"bomb", 2}, {"defuser", 1}}}},
        {MatchGameModeType::SecureTheArea, {"SecureTheAreaGamemode", true, {{"areaToCapture", 1}}}},
        {MatchGameModeType::IntelGather, {"IntelGatherGamemode", true, {{"laptopPlaceable", 1}}}},
    };
    return modes;
}

std::set<std::string> AuthoredAudioEvents() {
    const char* env = std::getenv("QM_ASSETS_DIR");
    std::ifstream in(std::string(env ? env : "assets") + "/audio/bank.json");
    const nlohmann::json bank = nlohmann::json::parse(in, nullptr, false);
    std::set<std::string> paths;
    if (bank.is_object() && bank.contains("events"))
        for (const auto& e : bank["events"]) paths.insert(e.value("path", ""));
    return paths;
}

}  // namespace

TEST_F(ModeScenesTest, EveryModeSceneLoadsThroughThePackageIntoItsModeWithItsSettings) {
    auto package = engine::LoadAssetNow<GlobalMapsPackage>("levels/GlobalMapsPackage");
    ASSERT_TRUE(package);
    const std::set<std::string> events = AuthoredAudioEvents();
    StandInCurrentMatch current;
    int loaded = 0;
    for (const MapModes& map : AuthoredMapModes()) {
        for (MatchGameModeType mode : map.modes) {
            const std::string name = std::string(map.map) + "_" + MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            const Expected& want = ExpectedModes().at(mode);
            current.match = CurrentMatchInfo{map.map, mode};
            // Above the network manager's answer (a mode scene's listener brings the manager up).
            auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
            std::string reason;
            ASSERT_TRUE(package->IsValid(reason)) << reason;
            const std::vector<SceneField> scenes = package->GetScenes();
            ASSERT_GE(scenes.size(), 2u);
            EXPECT_EQ(scenes.front().SceneName(), map.map);
            EXPECT_EQ(scenes.back().SceneName(), name);

            log.Clear();
            for (size_t i = 0; i < scenes.size(); ++i)
                engine::SceneManager::LoadScene(scenes[i].SceneName(),
                                                i == 0 ? engine::LoadSceneMode::Single : engine::LoadSceneMode::Additive);
            Frames(1);
            ASSERT_NE(engine::SceneManager::GetSceneByName(name), nullptr);
            auto modes = engine::FindObjectsOfType<GameMode>(true);
            ASSERT_EQ(modes.size(), 1u);
            GameMode* gm = modes[0];
            EXPECT_STREQ(gm->typeName(), want.component);
            EXPECT_EQ(gm->mapName, map.map);
            ASSERT_TRUE(gm->MenuScene);
            EXPECT_EQ(gm->MenuScene->name, "Menu");
            ASSERT_TRUE(gm->afterMatchScene);
            EXPECT_EQ(gm->afterMatchScene->name, "AfterMatch");
            EXPECT_TRUE(gm->playableDirector);
            // Every side has its cut scene, each with a length to wait for.
            for (PlayerSide side : {PlayerSide::None, PlayerSide::Attacker, PlayerSide::Defender}) {
                auto it = gm->timelines.find(side);
                ASSERT_NE(it, gm->timelines.end()) << int(side);
                ASSERT_TRUE(it->second);
                EXPECT_GT(it->second->duration(), 0.0);
            }
            std::map<std::string, int> pool;
            for (const auto& [identity, count] : gm->preloadPool.preloadAsyncIds) pool[identity->name] = count;
            EXPECT_EQ(pool, want.prePool);
            EXPECT_EQ(gm->allowedSidesForFortifying,
                      want.roundBased ? std::vector<PlayerSide>{PlayerSide::Defender} : std::vector<PlayerSide>{});
            for (const GlobalFmodEvent* e : {&gm->endMatchMusic, &gm->endPreparationSFX, &gm->roundEndingTension}) {
                if (!e->eventPath.empty()) {
                    EXPECT_TRUE(events.count(e->eventPath)) << e->eventPath;
                }
            }
            EXPECT_EQ(gm->roundEndingTension.eventPath.empty(), !want.roundBased);
            EXPECT_EQ(gm->GetComponent<FortificationPopupBinder>() != nullptr, want.roundBased);
            // The hit presentation's identities carry their pool keys, and every surface the
            // scenes are built of has its impact effect.
            for (const IdentityPtr* id : {&gm->hitSphereID, &gm->projectileTracerID, &gm->muzzleFlashID,
                                          &gm->bulletHoleIdentity, &gm->tempShotgunImpact}) {
                ASSERT_TRUE(*id);
                EXPECT_NE((*id)->addressableHashTableID, 0) << (*id)->name;
            }
            std::map<ImpactMaterial, std::string> impacts;
            for (const auto& [material, identity] : gm->bulletImpactID) {
                ASSERT_TRUE(identity);
                EXPECT_NE(identity->addressableHashTableID, 0) << identity->name;
                impacts[material] = identity->name;
            }
            EXPECT_EQ(impacts, (std::map<ImpactMaterial, std::string>{{ImpactMaterial::CONCRETE, "Impact_CONCRETE"},
                                                                      {ImpactMaterial::MEAT, "Impact_MEAT"},
                                                                      {ImpactMaterial::WOOD, "Impact_WOOD"}}));
            // A returned hit's sphere comes from the pool.
            Entity* sphere = PoolingManager::GetFromPool(gm->hitSphereID, false, false, std::nullopt, false, nullptr);
            ASSERT_NE(sphere, nullptr);
            EXPECT_NE(dynamic_cast<player::HitSphere*>(sphere), nullptr);
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
            ++loaded;
        }
    }
    EXPECT_EQ(loaded, 18);
}

TEST_F(ModeScenesTest, BadTimelineAndPrePoolEntriesAreSkippedWithOneErrorEach) {
    auto* go = engine::GameObject::Create("Gamemode");
    go->SetActive(false);
    struct Plain : GameMode {
        bool HandleSpectating() override { return false; }
    };
    auto* gm = go->AddComponent<Plain>();
    gm->timelineAssets = {{"Spectator", {"timelines/intro_neutral"}},
                          {"Attacker", {"timelines/no_such_cut_scene"}},
                          {"Defender", {"timelines/intro_defender"}}};
    gm->preloadPoolAssets = {{"items/bomb", 0}, {"items/no_such_item", 1}, {"items/defuser", 3}};
    gm->bulletImpactIDAssets = {{"GLASS", {"identities/match/Impact_WOOD"}},
                                {"METAL", {"identities/match/no_such_impact"}},
                                {"WOOD", {"identities/match/Impact_WOOD"}}};
    log.Clear();
    go->SetActive(true);
    EXPECT_TRUE(log.ContainsSubstring("timelines: no side named 'Spectator'"));
    EXPECT_TRUE(log.ContainsSubstring("Asset 'timelines/no_such_cut_scene': no such address in the manifest"));
    EXPECT_TRUE(log.ContainsSubstring("preloadPool: the count of 'items/bomb' is not above 0"));
    EXPECT_TRUE(log.ContainsSubstring("Asset 'items/no_such_item': no such address in the manifest"));
    EXPECT_TRUE(log.ContainsSubstring("bulletImpactID: no surface material named 'GLASS'"));
    EXPECT_TRUE(log.ContainsSubstring("Asset 'identities/match/no_such_impact': no such address in the manifest"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 6) << testing::PrintToString(log.messages(engine::LogType::Error));
    ASSERT_EQ(gm->bulletImpactID.size(), 1u);
    ASSERT_TRUE(gm->bulletImpactID.count(ImpactMaterial::WOOD));
    EXPECT_NE(gm->bulletImpactID.at(ImpactMaterial::WOOD)->addressableHashTableID, 0);
    ASSERT_EQ(gm->timelines.size(), 1u);
    EXPECT_TRUE(gm->timelines.count(PlayerSide::Defender));
    ASSERT_EQ(gm->preloadPool.preloadAsyncIds.size(), 1u);
    for (const auto& [identity, count] : gm->preloadPool.preloadAsyncIds) {
        EXPECT_EQ(identity->name, "defuser");
        EXPECT_EQ(count, 3);
    }
}

// Every identity file loads with a pool key of its own: the keys written in files and those
// taken from addresses never meet.
TEST_F(ModeScenesTest, EveryAuthoredIdentityHasItsOwnPoolKey) {
    const char* env = std::getenv("QM_ASSETS_DIR");
    const std::filesystem::path root = std::filesystem::path(env ? env : "assets");
    std::map<int32_t, std::string> keys;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root / "identities")) {
        if (!file.is_regular_file() || file.path().extension() != ".json") continue;
        std::filesystem::path address = std::filesystem::relative(file.path(), root);
        address.replace_extension();
        SCOPED_TRACE(address.generic_string());
        IdentityPtr identity =
            LoadAuthoredIdentity(engine::AssetReference{address.generic_string()}, "ModeScenesTest", "identity");
        ASSERT_TRUE(identity);
        // Scene-only identities (no address, no key) are told apart by their objects, not the pool.
        if (!identity->addressablePath && identity->addressableHashTableID == 0) continue;
        EXPECT_NE(identity->addressableHashTableID, 0);
        auto [it, fresh] = keys.emplace(identity->addressableHashTableID, address.generic_string());
        EXPECT_TRUE(fresh) << "the key of " << it->second;
    }
    EXPECT_GE(keys.size(), 15u);
}

// The tracer every mode draws for a shot it learns of from a hit message (a bot's, another
// player's) is a thin streak that narrows and fades toward its far end, and goes back to the
// pool a moment after the shot, so the next shot reuses it and no stale bar stays in the view.
TEST_F(ModeScenesTest, ThePooledShotTracerIsAThinStreakBackInThePoolAMomentAfterTheShot) {
    IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{"identities/match/ProjectileTracer"},
                                                "ModeScenesTest", "identity");
    ASSERT_TRUE(identity);
    Entity* first = PoolingManager::GetFromPool(identity, true, false, std::nullopt, true, nullptr);
    ASSERT_NE(first, nullptr);
    auto* line = first->GetComponentInChildren<engine::LineRenderer>(true);
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->WidthAt(0), 0.1f) << "a bar, not a streak";
    EXPECT_LE(line->WidthAt(1), line->WidthAt(0));
    EXPECT_LT(line->endColor.a, line->startColor.a) << "it fades toward its far end";
    Frames(3);
    EXPECT_TRUE(first->gameObject().activeInHierarchy()) << "gone before it was seen";
    Frames(6);
    EXPECT_FALSE(first->gameObject().activeInHierarchy()) << "the tracer stays in the view after the shot";
    Entity* second = PoolingManager::GetFromPool(identity, true, false, std::nullopt, true, nullptr);
    EXPECT_EQ(second, first) << "each shot leaves one more tracer behind";
}

// The round-based mode scenes carry the pre-round selection: the selection screen on its
// canvas with its stage parent and header and the mode's stage list (the spawn stage among
// them), the place of the operator preview in front of the selection camera, and the two spawn
// cameras the spawn stage uses, in the mode's own scene where the mode's references reach them:
// the selection camera where the map scene's camera of that name looks from, the top-view
// camera off until the spawn stage opens.
TEST_F(ModeScenesTest, EveryRoundBasedModeSceneCarriesTheSelectionScreenAndTheSpawnCameras) {
    auto package = engine::LoadAssetNow<GlobalMapsPackage>("levels/GlobalMapsPackage");
    ASSERT_TRUE(package);
    StandInCurrentMatch current;
    auto identity = [](const char* address) {
        return LoadSelectionIdentity(engine::AssetReference{address}, "ModeScenesTest", "selection stage");
    };
    const IdentityPtr spawnStage = identity("identities/selection/SpawnSelectionStage");
    ASSERT_TRUE(spawnStage);
    int checked = 0;
    for (const MapModes& map : AuthoredMapModes()) {
        for (MatchGameModeType mode : map.modes) {
            if (!ExpectedModes().at(mode).roundBased) continue;
            const std::string name = std::string(map.map) + "_" + MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            current.match = CurrentMatchInfo{map.map, mode};
            auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
            log.Clear();
            engine::SceneManager::LoadScene(map.map, engine::LoadSceneMode::Single);
            engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
            Frames(1);
            const engine::Scene* modeScene = engine::SceneManager::GetSceneByName(name);
            ASSERT_NE(modeScene, nullptr);
            auto modes = engine::FindObjectsOfType<GameMode>(true);
            ASSERT_EQ(modes.size(), 1u);
            GameMode* gm = modes[0];

            // ---- the spawn cameras
            engine::Camera* selectionCam = gm->spawnPointSelectionCam.get();
            engine::Camera* topCam = gm->spawnPointTOPRenderCam.get();
            ASSERT_NE(selectionCam, nullptr);
            ASSERT_NE(topCam, nullptr);
            EXPECT_NE(selectionCam, topCam);
            EXPECT_EQ(selectionCam->gameObject().scene(), modeScene);
            EXPECT_EQ(topCam->gameObject().scene(), modeScene);
            EXPECT_TRUE(selectionCam->gameObject().activeInHierarchy());
            EXPECT_FALSE(topCam->gameObject().activeSelf()) << "the top view is off until the spawn stage opens";
            EXPECT_TRUE(topCam->orthographic);
            for (engine::Camera* c : engine::FindObjectsOfType<engine::Camera>(true)) {
                if (c->gameObject().scene() == modeScene) continue;
                const std::string& cam = c->gameObject().GetName();
                engine::Camera* ours = cam == "spawnPointSelectionCam" ? selectionCam
                                       : cam == "spawnPointTOPRenderCam" ? topCam
                                                                         : nullptr;
                if (!ours) continue;
                SCOPED_TRACE(cam);
                const engine::Vector3 a = c->transform().position(), b = ours->transform().position();
                EXPECT_NEAR(a.x, b.x, 1e-4f);
                EXPECT_NEAR(a.y, b.y, 1e-4f);
                EXPECT_NEAR(a.z, b.z, 1e-4f);
                EXPECT_NEAR(engine::Quaternion::Angle(c->transform().rotation(), ours->transform().rotation()), 0, 0.01f);
            }
            // ---- the operator preview's place: ahead of the selection camera, in its view
            engine::Transform* showcase = gm->operatorShowcasePosTrans.get();
            ASSERT_NE(showcase, nullptr);
            EXPECT_EQ(showcase->gameObject().scene(), modeScene);
            const engine::Vector3 toShowcase = showcase->position() - selectionCam->transform().position();
            EXPECT_GT(engine::Vector3::Dot(toShowcase, selectionCam->transform().forward()), 1.0f);

            // ---- the selection screen
            SelectionUIManager* screen = SelectionScreenOf(modeScene, mode);
            ASSERT_NE(screen, nullptr);
            auto stages = screen->stagesPerMode.find(mode);
            bool hasSpawnStage = false;
            for (const SelectionStageHUD& stage : stages->second)
                hasSpawnStage |= stage.selectionStageIdentity &&
                                 stage.selectionStageIdentity->addressableHashTableID == spawnStage->addressableHashTableID;
            EXPECT_TRUE(hasSpawnStage);
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 9);
}

// The modes without rounds open the selection screen for every loadout pick (free for all
// and the practice range have no other way to a spawn): their mode scenes carry the screen on
// its canvas, with its stage parent and header and a stage list for the mode.
TEST_F(ModeScenesTest, EveryModeSceneWithoutRoundsCarriesTheSelectionScreenForTheLoadoutPick) {
    auto package = engine::LoadAssetNow<GlobalMapsPackage>("levels/GlobalMapsPackage");
    ASSERT_TRUE(package);
    StandInCurrentMatch current;
    int checked = 0;
    for (const MapModes& map : AuthoredMapModes()) {
        for (MatchGameModeType mode : map.modes) {
            if (ExpectedModes().at(mode).roundBased || mode == MatchGameModeType::Tutorial) continue;
            const std::string name = std::string(map.map) + "_" + MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            current.match = CurrentMatchInfo{map.map, mode};
            auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
            log.Clear();
            engine::SceneManager::LoadScene(map.map, engine::LoadSceneMode::Single);
            engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
            Frames(1);
            const engine::Scene* modeScene = engine::SceneManager::GetSceneByName(name);
            ASSERT_NE(modeScene, nullptr);
            EXPECT_NE(SelectionScreenOf(modeScene, mode), nullptr);
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 9);
}

// The operator stage locks in only with the operator's preview loaded: every operator the
// catalogue offers names a showcase, and the pool gives it as a preview the selection screen
// can hand on.
TEST_F(ModeScenesTest, EveryCatalogueOperatorHasAShowcaseThePoolGivesAsAPreview) {
    backend::RegisterItemModel();
    const char* env = std::getenv("QM_ASSETS_DIR");
    std::ifstream in(std::string(env ? env : "assets") + "/item_database.json");
    const nlohmann::json database = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(database.is_object() && database.contains("operatorClientDatabase"));
    int checked = 0;
    for (const nlohmann::json& entry : database["operatorClientDatabase"]) {
        const std::string address = entry.value("asset", "");
        SCOPED_TRACE(address);
        auto item = std::dynamic_pointer_cast<ItemObject>(engine::LoadAssetNow<ItemObjectBase>(address));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->showcaseID) << "no showcase named";
        IdentityPtr showcase = item->showcaseID.get();
        ASSERT_TRUE(showcase);
        Entity* preview = PoolingManager::GetFromPool(showcase, false, false, std::nullopt, false, nullptr);
        ASSERT_NE(preview, nullptr);
        EXPECT_NE(preview->GetComponent<OperatorShowcaseEntity>(), nullptr);
        ++checked;
    }
    EXPECT_EQ(checked, 6);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}
