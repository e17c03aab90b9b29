/*
 * Checks how a stored lighting switch is applied to a scene: an object is shown or hidden, and the
 * sun's shadows become Soft or None. Tests start the managers, save a value under REALTIMELIGHTS,
 * build the scene and run a frame, in which the applier takes the value up. A global load event
 * makes it read the value again. The scene starts with Hard shadows, which neither stored value
 * gives, so an untouched sun can be told from a switched one.
 */
#include <gtest/gtest.h>

#include "core/lighting_load_data.hpp"
#include "engine/reflect.hpp"
#include "save_test_support.hpp"

using namespace quelmark;

namespace {

class LightingLoadDataTest : public save_test::SaveTest {
protected:
    struct Scene {
        engine::GameObject* lights;
        engine::Light* sun;
        RealtimeLightingLoadData* applier;
    };
    // The sun is created even when withSun is false and is merely left unlinked, so a test can
    // still check that its shadows did not change.
    Scene Build(bool withSun) {
        Scene s;
        s.lights = engine::GameObject::Create("RealtimeLights");
        s.sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
        s.sun->type = engine::LightType::Directional;
        s.sun->shadows = engine::LightShadows::Hard;
        s.applier = engine::GameObject::Create("Applier")->AddComponent<RealtimeLightingLoadData>();
        s.applier->toggleGameobject = s.lights;
        if (withSun) s.applier->realtimeSun = s.sun;
        return s;
    }
};

TEST_F(LightingLoadDataTest, StoredSwitchShowsTheObjectAndSetsTheSunsShadows) {
    StartManagers(1);
    struct Case {
        bool stored;
        bool active;
        engine::LightShadows shadows;
    } cases[] = {{true, true, engine::LightShadows::Soft}, {false, false, engine::LightShadows::None}};
    for (const Case& c : cases) {
        SaveLoadManager::SaveStatic("REALTIMELIGHTS", BoolSaveData{c.stored});
        Scene s = Build(true);
        // Starts the object in the opposite state, so the check after the frame passes only if the
        // applier switched it.
        s.lights->SetActive(!c.active);
        Frames(1);
        EXPECT_EQ(s.lights->activeSelf(), c.active) << c.stored;
        EXPECT_EQ(s.sun->shadows, c.shadows) << c.stored;
        EXPECT_EQ(s.applier->SAVE_KEY, "REALTIMELIGHTS");
    }
    EXPECT_FALSE(log.ContainsSubstring("Realtime Sun not set"));
}

TEST_F(LightingLoadDataTest, NothingStoredChangesNothing) {
    StartManagers(1);
    Scene s = Build(false);
    Frames(1);
    EXPECT_TRUE(s.lights->activeSelf());
    EXPECT_EQ(s.sun->shadows, engine::LightShadows::Hard);
    // No sun is linked here, yet there is no error: a missing sun matters only once there is a
    // stored value to apply.
    EXPECT_FALSE(log.ContainsSubstring("Realtime Sun not set"));
}

TEST_F(LightingLoadDataTest, MissingSunIsAnErrorAfterTheObjectIsSwitched) {
    StartManagers(1);
    SaveLoadManager::SaveStatic("REALTIMELIGHTS", BoolSaveData{false});
    Scene s = Build(false);
    Frames(1);
    // The object is hidden although the sun is missing, so the error does not stop the first half
    // of the work.
    EXPECT_FALSE(s.lights->activeSelf());
    EXPECT_EQ(log.CountMessage("Realtime Sun not set in RealtimeLightingLoadData"), 1);
    EXPECT_EQ(s.sun->shadows, engine::LightShadows::Hard);
}

TEST_F(LightingLoadDataTest, GlobalTriggerLoadReappliesUntilDestroyed) {
    StartManagers(1);
    SaveLoadManager::SaveStatic("REALTIMELIGHTS", BoolSaveData{true});
    Scene s = Build(true);
    Frames(1);
    ASSERT_EQ(s.sun->shadows, engine::LightShadows::Soft);
    SaveLoadManager::SaveStatic("REALTIMELIGHTS", BoolSaveData{false});
    auto* trigger = engine::GameObject::Create("Trigger")->AddComponent<GlobalTriggerLoad>();
    // The event works at once; the new state is checked with no frame in between.
    trigger->TriggerGlobalLoadEvent();
    EXPECT_FALSE(s.lights->activeSelf());
    EXPECT_EQ(s.sun->shadows, engine::LightShadows::None);

    engine::Destroy(&s.applier->gameObject());
    // Lets the destruction go through before the next trigger. The stored value is now true, so an
    // applier that still listened would show the lights again.
    Frames(1);
    SaveLoadManager::SaveStatic("REALTIMELIGHTS", BoolSaveData{true});
    trigger->TriggerGlobalLoadEvent();
    EXPECT_FALSE(s.lights->activeSelf());
}

TEST_F(LightingLoadDataTest, GraphicsDataComponentsAreRegistered) {
    RegisterLightingLoadDataTypes();
    auto* g = engine::GameObject::Create("G")->AddComponent<ApplyGraphicsSettings>();
    EXPECT_TRUE(g->doNotAutoValidate);
    EXPECT_NE(engine::reflect::Find("ApplyGraphicsSettings"), nullptr);
    EXPECT_NE(engine::reflect::Find("RegenerateLights"), nullptr);
    EXPECT_NE(engine::reflect::Find("UpdateLightmaprResolution"), nullptr);
    EXPECT_NE(engine::reflect::Find("RealtimeLightingLoadData"), nullptr);
}

}  // namespace
