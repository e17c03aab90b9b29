// The operator's camera object: the virtual camera, the brain and the post-processing volume
// set up for the owner and menu cameras only, from the saved post-processing switch.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/save_load_manager.hpp"
#include "engine/post_process.hpp"
#include "engine/virtual_camera.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

class CameraBridgeTest : public PlayerWorldTest {
protected:
    static void Save(const std::string& key, const std::string& text) {
        ASSERT_TRUE(SaveLoadManager::instance()->SaveData(key, text));
    }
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
    EXPECT_EQ(own->cm_Brain->updateMethod, engine::BrainUpdateMethod::LateUpdate);
    EXPECT_NE(own->cm_VCam.get(), nullptr);
    EXPECT_EQ(own->cm_PostProcessingVolume.get(), nullptr);  // not saved: off

    EXPECT_EQ(remote->GetComponent<engine::CameraBrain>(), nullptr);
    EXPECT_EQ(remote->GetComponents<engine::VirtualCamera>().size(), 1u);  // the authored one only
    EXPECT_EQ(remote->GetComponent<engine::PostProcessVolume>(), nullptr);
}

}  // namespace
