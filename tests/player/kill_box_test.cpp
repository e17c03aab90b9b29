/*
 * Feeds colliders straight into the kill box's trigger callback and checks what becomes of the
 * object behind each one: the local operator, operators played elsewhere, a throwable, a drone and
 * things with no active view. Each test starts from a fresh world with a scene camera and a kill
 * box, and builds networked objects that can be entered through their body or through a child hit
 * box. The local operator's death hangs on a controller switch that takes frames, so the tests let
 * that switch settle before they read the server's request counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/recording_detonation.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"
#include "player/body_parts.hpp"
#include "player/controller_handler.hpp"
#include "player/kill_box.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/watchable_controller.hpp"

using namespace quelmark;
using namespace quelmark::player;
using RQ = GameServerClientRequestTags;

namespace {

class TestSceneCamera : public SceneCameraController {};

class KillBoxTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        registry = ControllerHandler::instance();
        sceneCamera = engine::GameObject::Create("scene camera")->AddComponent<TestSceneCamera>();
        box = engine::GameObject::Create("kill box")->AddComponent<KillBox>();
    }
    // A networked object of the player with a collider on its own object and a hit box child
    // whose networked collider names the view.
    template <class View = NetworkView>
    View* Object(const std::string& owner, StreamObjectType type) {
        // Two colliders lead to the same view by different routes: the body collider shares the
        // view's object, while the hit box reaches it through associatedNetworkView. Entering both
        // stands for one body falling in part by part.
        auto* go = engine::GameObject::Create(owner + " object");
        go->AddComponent<engine::CapsuleCollider>();
        auto* view = go->AddComponent<View>();
        view->playerID = owner;
        view->objectType = type;
        view->objectID = Guid::NewGuid();
        auto* hitBox = engine::GameObject::Create("hit box");
        hitBox->transform().SetParent(&go->transform(), false);
        hitBox->AddComponent<engine::BoxCollider>();
        hitBox->AddComponent<NetworkedCollider>()->associatedNetworkView = view;
        return view;
    }
    static engine::Collider* BodyCollider(NetworkView* v) { return v->GetComponent<engine::Collider>(); }
    static engine::Collider* HitBox(NetworkView* v) {
        // Relies on the hit box being the first child; a child attached before it in Object would
        // be returned instead.
        return v->transform().GetChild(0)->gameObject().GetComponent<engine::Collider>();
    }
    // Waits for the controller switch to end, then gives one more frame. Tests in which no switch
    // starts can call it too, because the condition already holds for them.
    void Settle() {
        runtime().RunUntil([&] { return !registry->changeControllerRoutine.running(); }, 60);
        Frames(1);
    }

    ControllerHandler* registry = nullptr;
    TestSceneCamera* sceneCamera = nullptr;
    KillBox* box = nullptr;
};

TEST_F(KillBoxTest, ItsVolumeIsATriggerEvenWhenAuthoredSolid) {
    // A scene file names a plain box collider beside the kill box.
    auto* go = engine::GameObject::Create("authored kill box");
    // The collider goes on before the kill box and is checked to be solid, so the trigger flag
    // seen afterwards can only come from adding the kill box.
    auto* volume = go->AddComponent<engine::BoxCollider>();
    ASSERT_FALSE(volume->isTrigger());
    go->AddComponent<KillBox>();
    EXPECT_TRUE(volume->isTrigger());
}

TEST_F(KillBoxTest, TheLocalOperatorGoesToTheSceneCameraAndAsksForOneSuicide) {
    NetworkView* own = Object("me", StreamObjectType::Operator);
    box->OnTriggerEnter(BodyCollider(own));
    box->OnTriggerEnter(HitBox(own));  // the hit box follows the body in
    // Nothing is sent at the moment of entry: the request waits for the switch to the scene camera
    // to finish. The second entry arrives while that switch is pending and must not add a second
    // request.
    EXPECT_EQ(server->Count(RQ::Suicide), 0);
    Settle();
    EXPECT_EQ(ControllerHandler::currentController(), static_cast<IController*>(sceneCamera));
    EXPECT_EQ(server->Count(RQ::Suicide), 1);
    EXPECT_EQ(own->activeState, ActiveState::Inactive);
    EXPECT_FALSE(own->gameObject().activeSelf());
}

TEST_F(KillBoxTest, AFallCutOffByAnotherSwitchIsAskedAgainOnTheNextEntry) {
    NetworkView* own = Object("me", StreamObjectType::Operator);
    auto* other = quelmark::testing::AttachWatchable(*match->players[1], "p2 operator");
    box->OnTriggerEnter(BodyCollider(own));
    // Another switch stops the kill box's own under way: its callback never runs.
    ASSERT_TRUE(ControllerHandler::TrySwitchController(other, true, false));
    Settle();
    ASSERT_EQ(ControllerHandler::currentController(), static_cast<IController*>(other));
    // The interrupted fall sent nothing and left the operator switched on. If the kill box still
    // counted this view as handled, the next entry would be ignored and the operator would live on
    // below the level.
    EXPECT_EQ(server->Count(RQ::Suicide), 0);
    EXPECT_TRUE(own->gameObject().activeSelf());
    // The operator falls in again: this time it goes.
    box->OnTriggerEnter(HitBox(own));
    Settle();
    EXPECT_EQ(ControllerHandler::currentController(), static_cast<IController*>(sceneCamera));
    EXPECT_EQ(server->Count(RQ::Suicide), 1);
    EXPECT_FALSE(own->gameObject().activeSelf());
}

TEST_F(KillBoxTest, WithoutASceneCameraTheFallenOperatorStillDiesWithAWarning) {
    // Destroyed at once rather than at the end of a frame, so the entries below already find no
    // scene camera. The pointer is cleared because it would dangle.
    engine::DestroyImmediate(&sceneCamera->gameObject());
    sceneCamera = nullptr;
    NetworkView* own = Object("me", StreamObjectType::Operator);
    log.Clear();
    box->OnTriggerEnter(BodyCollider(own));
    box->OnTriggerEnter(HitBox(own));
    Settle();
    EXPECT_EQ(ControllerHandler::currentController(), nullptr);
    EXPECT_EQ(server->Count(RQ::Suicide), 1);
    // Two colliders entered, yet there is one warning and one request: the missing camera does not
    // make the second entry repeat the death.
    EXPECT_EQ(log.CountSubstring("No scene camera to switch to"), 1);
    EXPECT_EQ(own->activeState, ActiveState::Inactive);
    EXPECT_FALSE(own->gameObject().activeSelf());
}

TEST_F(KillBoxTest, OperatorsThisClientDoesNotPlayAreLeftToTheirClients) {
    NetworkView* remote = Object("p2", StreamObjectType::Operator);
    auto* bot = Object<AINetworkView>("bot", StreamObjectType::Operator);
    // This client owns the bot, but the bot's playerID is not the local player's. Ownership alone
    // must not send a suicide request or move the local player to the scene camera.
    bot->currentOwner = "me";
    for (NetworkView* v : {remote, static_cast<NetworkView*>(bot)}) {
        box->OnTriggerEnter(BodyCollider(v));
        box->OnTriggerEnter(HitBox(v));
    }
    Settle();
    EXPECT_EQ(ControllerHandler::currentController(), nullptr);
    EXPECT_EQ(server->Count(RQ::Suicide), 0);
    EXPECT_TRUE(remote->gameObject().activeSelf());
    EXPECT_TRUE(bot->gameObject().activeSelf());
}

TEST_F(KillBoxTest, AThrowableDetonatesAndIsSwitchedOff) {
    NetworkView* grenade = Object("me", StreamObjectType::Throwable);
    // The detonation sits on the throwable's root while the entry comes through the child hit box,
    // so it has to be found by way of the view and not on the collider's own object.
    auto* detonation = grenade->gameObject().AddComponent<testing_support::RecordingDetonation>();
    box->OnTriggerEnter(HitBox(grenade));
    EXPECT_EQ(detonation->detonationCount, 1);
    EXPECT_EQ(grenade->activeState, ActiveState::Inactive);
}

TEST_F(KillBoxTest, ADroneIsDestroyedThroughTheNetwork) {
    NetworkView* drone = Object("me", StreamObjectType::Drone);
    box->OnTriggerEnter(BodyCollider(drone));
    // No controller switch is involved here, so a single frame is enough before the request count
    // is read.
    Frames(1);
    EXPECT_EQ(server->Count(RQ::DespawnNetworkedObject), 1);
    EXPECT_EQ(drone->activeState, ActiveState::Inactive);
}

TEST_F(KillBoxTest, ObjectsWithoutAnActiveViewAreSwitchedOffACorpsesPartTakesTheBody) {
    // A corpse: the body model's holder with a hit box that names no view.
    auto* corpse = engine::GameObject::Create("corpse");
    corpse->AddComponent<BodyPartHolder>();
    auto* arm = engine::GameObject::Create("arm");
    arm->transform().SetParent(&corpse->transform(), false);
    auto* armCollider = arm->AddComponent<engine::BoxCollider>();
    // A crate, and an operator whose view is already inactive.
    auto* crate = engine::GameObject::Create("crate");
    auto* crateCollider = crate->AddComponent<engine::BoxCollider>();
    NetworkView* gone = Object("me", StreamObjectType::Operator);
    // Only the view is marked inactive; its object is still switched on. The kill box must then
    // switch the object off without asking for another suicide.
    gone->activeState = ActiveState::Inactive;

    box->OnTriggerEnter(armCollider);
    box->OnTriggerEnter(crateCollider);
    box->OnTriggerEnter(BodyCollider(gone));
    Settle();
    EXPECT_FALSE(corpse->activeSelf());
    // activeSelf is the object's own flag, so the arm keeps true under a switched-off parent. This
    // shows that the whole body was taken and not just the part that entered.
    EXPECT_TRUE(arm->activeSelf());
    EXPECT_FALSE(crate->activeSelf());
    EXPECT_FALSE(gone->gameObject().activeSelf());
    EXPECT_EQ(server->Count(RQ::Suicide), 0);
    // A null collider has to be tolerated; there is nothing to compare, so returning normally is
    // the whole check.
    box->OnTriggerEnter(nullptr);
}

}  // namespace
