/*
 * Drives the scene loading manager by raising its start events and then running frames until it is
 * idle. Scene builders, custom loaders, the grid and the actions write to one shared journal, and
 * comparing it as a whole proves the order: scenes built, custom loaders one after another,
 * influence grid, actions. The loader keeps a pointer to the requested package, so tests that
 * build one hold it in a local that outlives the load. SetUp clears the journal and the match,
 * which would otherwise leak from one test into the next.
 */
#include "core/scene_loading_manager.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/dynamic_settings.hpp"
#include "core/services/influence_grid_services.hpp"
#include "engine/scene.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// A custom loader that takes a few frames and notes when it runs.
class SlowLoader : public engine::Component, public ICustomSceneLoader {
public:
    std::string text;
    int frames = 0;
    std::string loadingText() const override { return text; }
    engine::Routine OnSceneLoad() override {
        Journal().push_back("start " + text);
        // Each await hands control back to the engine until the next frame, so a count of 3 puts
        // three frames between the two notes; with 0 both are written in one go.
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
        Journal().push_back("end " + text);
    }
};

engine::SceneBuilder Holder(std::string name, std::vector<std::pair<std::string, int>> loaders = {}) {
    // name and loaders are captured by value because the builder is kept at registration and
    // called later, when the arguments are gone.
    return [name, loaders](engine::Scene&) {
        Journal().push_back("built " + name);
        auto* go = engine::GameObject::Create(name);
        for (const auto& [text, frames] : loaders) {
            auto* l = go->AddComponent<SlowLoader>();
            l->text = text;
            l->frames = frames;
        }
        return true;
    };
}

class SceneLoaderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Journal().clear();
        StandInMatch().match.reset();
        for (const char* n : {"A", "B", "C", "Map", "Common", "Mode"}) engine::SceneManager::RegisterSceneBuilder(n, Holder(n));
        loader = SceneLoadingManager::instance();
    }
    void TearDown() override {
        for (const char* n : {"A", "B", "C", "Map", "Common", "Mode"}) engine::SceneManager::UnregisterSceneBuilder(n);
        StandInMatch().match.reset();
        EngineTest::TearDown();
    }
    static PackagedLevel Package(std::string name, std::vector<std::string> scenes) {
        PackagedLevel p;
        p.name = name;
        p.mapName = name;
        for (auto& s : scenes) p.scenesPack.emplace_back(s);
        return p;
    }
    static std::vector<std::string> LoadedScenes() {
        std::vector<std::string> out;
        for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
            out.push_back(engine::SceneManager::GetSceneAt(i)->name());
        return out;
    }
    void RunUntilIdle() {
        // The limit of 200 frames makes a stuck load fail the test's checks instead of hanging the
        // run.
        for (int i = 0; i < 200 && loader->isLoading(); ++i) Frames(1);
    }
    SceneLoadingManager* loader = nullptr;
};

TEST_F(SceneLoaderTest, ARequestRaisesTheLoadingEventLoadsEveryScenePassesTheCustomLoadersThenRunsTheActions) {
    // Registering B again replaces the plain builder from SetUp with one that holds two loaders.
    engine::SceneManager::RegisterSceneBuilder("B", Holder("B", {{"first", 3}, {"second", 2}}));
    int loadingEvents = 0;
    // The delegate is kept in a variable because it is passed again to RemoveGlobalListener; it
    // captures a local counter and must not stay registered after the test.
    engine::Delegate<> onLoading([&] { ++loadingEvents; });
    LoadingSceneEvent::AddGlobalListener(onLoading);
    PackagedLevel level = Package("Level", {"A", "B", "C"});
    // The second action throws: its message is logged and the third still runs. The first finds
    // loadingText at "second", the text of the last custom loader.
    StartLoadingScenesWithActionsEvent().Invoke(
        &level, {[&] { Journal().push_back("action 1 " + loader->loadingText()); },
                 [] { throw std::runtime_error("boom"); }, [] { Journal().push_back("action 3"); }});
    // No frame has run yet, so the event and the loading state come from the request itself.
    EXPECT_EQ(loadingEvents, 1);
    EXPECT_TRUE(loader->isLoading());
    RunUntilIdle();
    LoadingSceneEvent::RemoveGlobalListener(onLoading);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"built A", "built B", "built C", "start first", "end first",
                                                   "start second", "end second", "action 1 second", "action 3"}));
    EXPECT_TRUE(log.Contains("Custom action after scene loaded failed!\nboom"));
    EXPECT_TRUE(loader->actionsToExecuteAfterSceneLoaded.empty());
    EXPECT_EQ(loader->currentLevel(), &level);
}

// Stands for the loaded map's influence grid.
class JournalGrid : public IMapInfluenceGrid {
public:
    void StartLoadedMapInfluenceGrid() override { Journal().push_back("grid"); }
};

TEST_F(SceneLoaderTest, TheLoadedMapsInfluenceGridStartsAfterTheCustomLoadersBeforeTheActions) {
    engine::SceneManager::RegisterSceneBuilder("B", Holder("B", {{"first", 2}}));
    JournalGrid grid;
    // The grid is found as a service while this token is held; releasing it below takes the grid
    // away, and the next load writes just "built C".
    engine::ServiceToken token = engine::RegisterService<IMapInfluenceGrid>(&grid);
    PackagedLevel level = Package("Level", {"A", "B"});
    StartLoadingScenesWithActionsEvent().Invoke(&level, {[] { Journal().push_back("action"); }});
    RunUntilIdle();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"built A", "built B", "start first", "end first", "grid", "action"}));
    // Without a grid a load goes on as before.
    token.Release();
    Journal().clear();
    PackagedLevel other = Package("Other", {"C"});
    StartLoadingScenesEvent().Invoke(&other);
    RunUntilIdle();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"built C"}));
}

TEST_F(SceneLoaderTest, TheFirstSceneReplacesWhatWasLoaded) {
    // C is loaded without the manager; its absence at the end shows that A replaces what is there,
    // while B is added to A.
    engine::SceneManager::LoadScene("C");
    Frames(1);
    PackagedLevel level = Package("Level", {"A", "B"});
    StartLoadingScenesEvent().Invoke(&level);
    RunUntilIdle();
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(SceneLoadingManager::hasInstance());  // the loader outlives the scenes
}

TEST_F(SceneLoaderTest, TheMatchPackageLoadsTheMatchsMapAndModeScenes) {
    GlobalMapsPackage maps;
    maps.name = "Maps";
    maps.scenesPack = {SceneField("Common")};
    PackagedMap map;
    map.mapScenes = {SceneField("Map")};
    map.gamemodeScenes[MatchGameModeType::BombDefuse].gamemodeScenes = {SceneField("Mode")};
    maps.maps["Harbour"] = map;

    StartLoadingScenesEvent().Invoke(&maps);  // no match: refused with the reason
    EXPECT_FALSE(loader->isLoading());
    EXPECT_TRUE(log.Contains("Maps isnt setup properly: You arent in any match"));

    // The package itself lists just Common. The match supplies the rest: Harbour gives Map and
    // BombDefuse gives Mode, loaded in the order Map, Common, Mode.
    StandInMatch().match = CurrentMatchInfo{"Harbour", MatchGameModeType::BombDefuse};
    StartLoadingScenesEvent().Invoke(&maps);
    RunUntilIdle();
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Map", "Common", "Mode"}));
}

TEST_F(SceneLoaderTest, RequestsForNothingTheSamePackageOrAnotherOne) {
    PackagedLevel first = Package("First", {"A", "B"});
    PackagedLevel second = Package("Second", {"C"});
    StartLoadingScenesEvent().Invoke(nullptr);
    EXPECT_TRUE(log.Contains("Scene to load is null!"));

    StartLoadingScenesEvent().Invoke(&first);
    int ran = 0;
    StartLoadingScenesWithActionsEvent().Invoke(&first, {[&] { ++ran; }});  // refused, actions dropped
    EXPECT_TRUE(log.Contains("Tried to load same scene"));
    EXPECT_TRUE(loader->actionsToExecuteAfterSceneLoaded.empty());

    StartLoadingScenesEvent().Invoke(&second);  // overrides the running load
    EXPECT_TRUE(log.Contains("Overriding the current scene that is being loaded with a new one"));
    EXPECT_EQ(loader->previousSceneName, "First");
    RunUntilIdle();
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(ran, 0);
    // Of the four requests, null and the repeated First start nothing, so First and Second make 2.
    EXPECT_EQ(loader->loadsStarted(), 2);
}

TEST_F(SceneLoaderTest, TheBootAsksForTheLoginPackageOnceTheDeviceSettingsAreApplied) {
    engine::SceneManager::RegisterSceneBuilder("Login", Holder("Login"));
    auto* boot = engine::GameObject::Create("LoginBoot")->AddComponent<LoginBoot>();
    boot->loginPackage.address = "levels/Login";
    // A frame passes so that the boot can start; this alone must not begin a load, which waits for
    // the settings event.
    Frames(1);
    EXPECT_FALSE(loader->isLoading());
    DeviceSettingsAppliedEvent().Invoke();
    DeviceSettingsAppliedEvent().Invoke();  // asked once
    RunUntilIdle();
    // Login is not in TearDown's list, so its builder is removed here.
    engine::SceneManager::UnregisterSceneBuilder("Login");
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Login"}));
    EXPECT_EQ(loader->loadsStarted(), 1);
    EXPECT_EQ(loader->previousSceneName, "");
}

}  // namespace
