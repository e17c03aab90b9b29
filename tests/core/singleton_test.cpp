/*
 * Checks the life cycle of a singleton manager: creation on first access, adoption of one that
 * already sits in a scene, removal of a second copy, and the effect of quitting and of scene
 * loads. TestManager counts its hook calls, and the tests hold those counts against what
 * instance() and hasInstance() report. The quitting flag and the LoadingSceneEvent listeners
 * belong to no single object, so the fixture resets the first and checks the second after each
 * test.
 */
#include "core/singleton.hpp"

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark {
namespace {

class TestManager : public SingletonMonoBehaviour<TestManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Tests.TestManager";
    int loadingScenes = 0;
    int enabledHooks = 0;
    int quitHooks = 0;

protected:
    void LoadingScene() override { ++loadingScenes; }
    void OnSingletonEnabled() override {
        ++enabledHooks;
        EXPECT_EQ(instance(), this);  // the accessor may be read from the manager's own hooks
    }
    void OnQuit() override { ++quitHooks; }
};

class UnnamedManager : public SingletonMonoBehaviour<UnnamedManager> {};

class SingletonTest : public testing_support::EngineTest {
protected:
    // The listener count is read only after the base class has taken the engine down, because a
    // manager still alive at the end of a test keeps its listener until then.
    void TearDown() override {
        TestManager::SetQuitting(false);
        EngineTest::TearDown();
        EXPECT_EQ(LoadingSceneEvent::listenerCount(), 0);
    }
    static engine::Scene* Persistent() { return engine::Runtime::Get().PersistentScene(); }
};

TEST_F(SingletonTest, AccessorCreatesANamedPersistentManager) {
    EXPECT_FALSE(TestManager::hasInstance());
    TestManager* m = TestManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(TestManager::hasInstance());
    EXPECT_EQ(m->gameObject().GetName(), "Quelmark.Tests.TestManager");
    EXPECT_EQ(m->gameObject().scene(), Persistent());
    EXPECT_EQ(m->enabledHooks, 1);
    EXPECT_EQ(TestManager::instance(), m);
    // Without a declared name the compiler's full name is used.
    EXPECT_EQ(UnnamedManager::instance()->gameObject().GetName(), "quelmark.(anonymous namespace).UnnamedManager");
}

TEST_F(SingletonTest, AccessorFindsAnInactiveManager) {
    auto* go = engine::GameObject::Create("holder");
    // Deactivated before the component is added, so the enable step that registers a manager has
    // not run. hasInstance() is therefore false, and instance() has to search inactive objects too
    // instead of building a new one.
    go->SetActive(false);
    auto* m = go->AddComponent<TestManager>();
    EXPECT_FALSE(TestManager::hasInstance());
    EXPECT_EQ(TestManager::instance(), m);
    EXPECT_EQ(engine::FindObjectsOfType<TestManager>(true).size(), 1u);
    EXPECT_NE(go->scene(), Persistent());  // only its own enable step marks it
}

TEST_F(SingletonTest, SecondCopyDestroysItself) {
    auto* first = engine::GameObject::Create("first")->AddComponent<TestManager>();
    auto* secondObject = engine::GameObject::Create("second");
    // The Ref can still be asked whether its object lives after the destruction, which the raw
    // pointer cannot.
    engine::Ref<engine::GameObject> second(secondObject);
    secondObject->AddComponent<TestManager>();
    EXPECT_EQ(log.CountMessage("More than one object of this kind found, destroying it..."), 1);
    Frames(1);
    EXPECT_FALSE(second.alive());
    EXPECT_TRUE(TestManager::hasInstance());
    EXPECT_EQ(TestManager::instance(), first);
    EXPECT_EQ(first->enabledHooks, 1);
    // One listener means that the rejected copy left none of its own behind.
    EXPECT_EQ(LoadingSceneEvent::listenerCount(), 1);
}

TEST_F(SingletonTest, DestroyingTheManagerClearsTheRegistration) {
    TestManager* m = TestManager::instance();
    engine::Destroy(&m->gameObject());
    Frames(1);
    EXPECT_FALSE(TestManager::hasInstance());
    EXPECT_EQ(LoadingSceneEvent::listenerCount(), 0);
    TestManager* again = TestManager::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->alive());
}

TEST_F(SingletonTest, QuittingHidesTheInstanceWhilePlaying) {
    TestManager* m = TestManager::instance();
    runtime().SendApplicationQuit();
    EXPECT_TRUE(TestManager::Quitting());
    EXPECT_EQ(m->quitHooks, 1);
    EXPECT_EQ(TestManager::instance(), nullptr);
    // hasInstance() reports the registration alone, so it stays true while instance() gives null.
    EXPECT_TRUE(TestManager::hasInstance());
    // Quitting hides the manager only while playing. The playing state is switched back on below
    // for the teardown.
    engine::Application::SetPlaying(false);
    EXPECT_EQ(TestManager::instance(), m);
    engine::Application::SetPlaying(true);
}

TEST_F(SingletonTest, LoadingSceneHookAndDestroyableManagers) {
    engine::SceneManager::RegisterSceneBuilder("Level", [](engine::Scene&) { return true; });
    engine::SceneManager::RegisterSceneBuilder("Holder", [](engine::Scene& s) {
        auto* go = engine::GameObject::Create("holder", &s);
        auto* m = go->AddComponent<TestManager>();
        // Set inside the builder, and the manager is later found outside the persistent scene, so
        // the next load takes it away with its own scene.
        m->destroyable = true;
        return true;
    });
    engine::SceneManager::LoadScene("Holder");
    Frames(1);
    TestManager* m = TestManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().GetName(), "holder");
    EXPECT_NE(m->gameObject().scene(), Persistent());
    LoadingSceneEvent().Invoke();
    EXPECT_EQ(m->loadingScenes, 1);

    // This builder creates nothing. The load serves to replace the holder's scene, after which the
    // accessor has to build a named, persistent manager.
    engine::SceneManager::LoadScene("Level");
    Frames(1);
    EXPECT_FALSE(TestManager::hasInstance());
    TestManager* fresh = TestManager::instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gameObject().GetName(), "Quelmark.Tests.TestManager");
    EXPECT_EQ(fresh->gameObject().scene(), Persistent());
    // A persistent manager survives the next load.
    engine::SceneManager::LoadScene("Level");
    Frames(1);
    EXPECT_EQ(TestManager::instance(), fresh);
}

}  // namespace
}  // namespace quelmark
