// The operator's camera object: the virtual camera, the brain and the post-processing volume
// set up for the owner and menu cameras only, from the saved post-processing switch.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/save_load_manager.hpp"
#include "engine/post_process.hpp"
#include "engine/virtual_camera.hpp"
#include "platform/audio_components.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

class CameraBridgeTest : public PlayerWorldTest {
protected:
    // The bridge reads the switch while it sets itself up, so a test has to save before it spawns
    // or activates the camera. A failed ASSERT here leaves only this helper.
    static void Save(const std::string& key, const std::string& text) {
        ASSERT_TRUE(SaveLoadManager::instance()->SaveData(key, text));
    }
    // Gives null when the entity or its movement controller is missing, so tests assert on the
    // result before using it.
    static CameraBridge* BridgeOf(PlayerEntity* e) {
        return e && e->movementController ? e->movementController->cameraBridge.get() : nullptr;
    }
};

TEST_F(CameraBridgeTest, TheOwnersCopyGetsABrainAfterTheUpdatesAndARemoteCopyNothing) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* theirs = SpawnRemoteReady();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    CameraBridge* own = BridgeOf(mine);
    CameraBridge* remote = BridgeOf(theirs);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(remote, nullptr);

    ASSERT_NE(own->cm_Brain.get(), nullptr);
    // LateUpdate places the camera after the frame's ordinary updates, so it follows where the
    // operator has moved to in that same frame.
    EXPECT_EQ(own->cm_Brain->updateMethod, engine::BrainUpdateMethod::LateUpdate);
    EXPECT_NE(own->cm_VCam.get(), nullptr);
    EXPECT_EQ(own->cm_PostProcessingVolume.get(), nullptr);  // not saved: off

    // The remote operator has a bridge too, but it must add nothing: a second brain would compete
    // with the owner's for the view.
    EXPECT_EQ(remote->GetComponent<engine::CameraBrain>(), nullptr);
    EXPECT_EQ(remote->GetComponents<engine::VirtualCamera>().size(), 1u);  // the authored one only
    EXPECT_EQ(remote->GetComponent<engine::PostProcessVolume>(), nullptr);
}

TEST_F(CameraBridgeTest, TheSavedSwitchIsOffUnlessSavedTrue) {
    struct Case {
        const char* text;  // nullptr: never saved
        bool on;
        int errors;
    };
    // A missing key or a missing field quietly means off. Text that cannot be read also means off,
    // but logs one error.
    const Case cases[] = {
        {nullptr, false, 0},
        {"{}", false, 0},
        {"", false, 0},
        {R"({"postProcessingState":true})", true, 0},
        {R"({"postProcessingState":false})", false, 0},
        {"not a record", false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(not saved)");
        // Each case gets its own key, POSTPROCESSINGSTATE0 onwards, so nothing saved by one case
        // is read by the next.
        const std::string key = "POSTPROCESSINGSTATE" + std::to_string(n++);
        if (c.text) Save(key, c.text);
        // Cleared after saving, so the count below covers only what reading the key logs.
        log.Clear();
        // Despite its name, this returns the post-processing switch stored under the given key.
        EXPECT_EQ(CameraBridge::ResolutionPRELOAD(key), c.on);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
    }
}

TEST_F(CameraBridgeTest, WithTheSwitchOnTheOwnerGetsAVolumeWithTheProfileAndDisablingRemovesAllThree) {
    // Saved before the spawn, under the key the bridge reads during its set up.
    Save("POSTPROCESSINGSTATE", R"({"postProcessingState":true})");
    PlayerEntity* mine = SpawnLocalReady();
    ASSERT_NE(mine, nullptr);
    CameraBridge* own = BridgeOf(mine);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->cm_PostProcessingVolume.get(), nullptr);
    EXPECT_EQ(own->cm_PostProcessingVolume->profile, own->currentProfile);

    // Separate references are kept because the bridge's own fields are filled anew later. A Ref
    // tests false once its component is destroyed.
    engine::Ref<engine::VirtualCamera> vcam = own->cm_VCam;
    engine::Ref<engine::CameraBrain> brain = own->cm_Brain;
    engine::Ref<engine::PostProcessVolume> volume = own->cm_PostProcessingVolume;
    own->SetEnabled(false);
    // The removal is given one frame to take effect before the references are tested.
    Frames(1);
    EXPECT_FALSE(vcam);
    EXPECT_FALSE(brain);
    EXPECT_FALSE(volume);
    // Enabled again it sets up fresh ones.
    own->SetEnabled(true);
    // No frame is run here, so enabling must set up all three at once.
    EXPECT_NE(own->cm_VCam.get(), nullptr);
    EXPECT_NE(own->cm_Brain.get(), nullptr);
    EXPECT_NE(own->cm_PostProcessingVolume.get(), nullptr);
}

TEST_F(CameraBridgeTest, AMenuCameraSetsUpWithoutAViewAndTheDebugSetUpIgnoresTheSwitch) {
    auto profile = std::make_shared<engine::PostProcessProfile>();
    engine::GameObject* go = engine::GameObject::Create("MenuCamera");
    // Kept inactive while the fields are filled in. The set up runs on activation and reads inMenu
    // then, so setting it on an active object would come too late.
    go->SetActive(false);
    go->AddComponent<engine::Camera>();
    auto* menu = go->AddComponent<CameraBridge>();
    menu->inMenu = true;
    menu->currentProfile = profile;
    go->SetActive(true);
    EXPECT_NE(menu->cm_VCam.get(), nullptr);
    EXPECT_NE(menu->cm_Brain.get(), nullptr);
    EXPECT_EQ(menu->cm_PostProcessingVolume.get(), nullptr);
    // Nothing was saved, so the switch is off, yet this call still adds the volume. The camera and
    // the brain must not be doubled by the second set up, hence the counts of one.
    menu->AddCamerasDEBUG();
    ASSERT_NE(menu->cm_PostProcessingVolume.get(), nullptr);
    EXPECT_EQ(menu->cm_PostProcessingVolume->profile, profile);
    EXPECT_EQ(go->GetComponents<engine::VirtualCamera>().size(), 1u);
    EXPECT_EQ(go->GetComponents<engine::CameraBrain>().size(), 1u);

    // Without a view and outside a menu nothing is added.
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    // This object is already active, so the bridge starts with inMenu at its default and without a
    // view to own.
    auto* none = bare->AddComponent<CameraBridge>();
    EXPECT_EQ(none->cm_VCam.get(), nullptr);
    EXPECT_EQ(bare->GetComponent<engine::CameraBrain>(), nullptr);
}

TEST_F(CameraBridgeTest, ACameraOnlyBridgeSwitchesTheObjectsOwnVolumeBySavedState) {
    auto profile = std::make_shared<engine::PostProcessProfile>();
    // The same key is overwritten on each pass, and a new object is made because the state is
    // taken up on activation.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Save("POSTPROCESSINGSTATE", on ? R"({"postProcessingState":true})" : R"({"postProcessingState":false})");
        engine::GameObject* go = engine::GameObject::Create("SceneCamera");
        go->SetActive(false);
        auto* volume = go->AddComponent<engine::PostProcessVolume>();
        auto* bridge = go->AddComponent<CameraBridge>();
        bridge->onlyCamera = true;
        bridge->currentProfile = profile;
        go->SetActive(true);
        // The bridge adopts the volume already on the object instead of adding its own. The switch
        // only enables or disables it; the profile is assigned either way.
        EXPECT_EQ(bridge->cm_PostProcessingVolume.get(), volume);
        EXPECT_EQ(volume->enabled(), on);
        EXPECT_EQ(volume->profile, profile);
        EXPECT_EQ(go->GetComponent<engine::CameraBrain>(), nullptr);
    }
}

TEST_F(CameraBridgeTest, TheAuthoringCheckTakesOrAddsADisabledListener) {
    engine::GameObject* go = engine::GameObject::Create("Camera");
    auto* bridge = go->AddComponent<CameraBridge>();
    // The first call finds no listener and adds one, disabled. The second must take that same one,
    // so repeated checks never pile up listeners.
    bridge->OnValidate();
    auto* listener = go->GetComponent<platform::StudioListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(bridge->audioListener.get(), listener);
    EXPECT_FALSE(listener->enabled());
    bridge->OnValidate();
    EXPECT_EQ(go->GetComponents<platform::StudioListener>().size(), 1u);
}

}  // namespace
