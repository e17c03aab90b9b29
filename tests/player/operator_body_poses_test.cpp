// The shipped bodies: every operator, arm and held item has one; the third-person body moves
// with its animator: the walk swings the legs in turn,
// crouching lowers the hips, prone lays the body down, aiming raises the arms and a reload
// works the left arm, then the arms come back down.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/core_types.hpp"
#include "engine/animator.hpp"
#include "engine/prefab.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"
#include "weapons/knife_weapon.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using engine::Transform;

// Signed angle in degrees, -180..180.
float Signed(float a) { return std::remainder(a, 360.0f); }

// Loads one authored body and keeps pointers to its animator and to the joints that the poses are
// judged by. The scene owns these objects; the pointers are only borrowed for the length of a
// test. A failed ASSERT in SetUp keeps the test body from running, so the tests use the pointers
// without checking them again.
class OperatorBodyPoses : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        // The component types are registered before the prefab is instantiated, because its
        // PlayerModelEntity is fetched right afterwards.
        quelmark::RegisterCoreTypes();
        quelmark::player::RegisterPlayerTypes();
        body = engine::Instantiate("prefabs/items/rookie_defender", {0, 0.9f, 0}, engine::Quaternion::identity());
        ASSERT_NE(body, nullptr);
        auto* model = body->GetComponent<quelmark::player::PlayerModelEntity>();
        ASSERT_NE(model, nullptr);
        animator = model->controller.get();
        ASSERT_NE(animator, nullptr);
        Transform& rig = animator->transform();
        // The joints are found by their path of names below the animator's object. Legs hang from
        // the hips and arms from the spine, so the local angles read later are relative to those
        // parents. Renaming or moving a joint in the prefab fails the check below.
        hips = rig.Find("Hips");
        rightLeg = rig.Find("Hips/RightLegPivot");
        leftLeg = rig.Find("Hips/LeftLegPivot");
        rightArm = rig.Find("Hips/Spine/RightUpperArm");
        leftArm = rig.Find("Hips/Spine/LeftUpperArm");
        ASSERT_TRUE(hips && rightLeg && leftLeg && rightArm && leftArm);
        // Lets the animator put the body into its idle pose before a test takes a starting value
        // such as the standing hip height.
        Frames(3);
    }
    engine::GameObject* body = nullptr;
    engine::Animator* animator = nullptr;
    Transform *hips = nullptr, *rightLeg = nullptr, *leftLeg = nullptr, *rightArm = nullptr, *leftArm = nullptr;
};

TEST_F(OperatorBodyPoses, TheWalkSwingsTheLegsInTurn) {
    // Signed folds the angle into -180..180, so 350 reads as -10 and a small swing backwards stays
    // near zero instead of looking like almost a full turn.
    EXPECT_NEAR(Signed(rightLeg->localEulerAngles().x), 0, 1);
    animator->SetFloat("Forward", 1);
    float widest = 0;
    bool opposite = true;
    // Sampled frame by frame, since a single reading could fall on the moment the legs pass each
    // other.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const float r = Signed(rightLeg->localEulerAngles().x), l = Signed(leftLeg->localEulerAngles().x);
        widest = std::max(widest, std::abs(r));
        // The signs are compared only while the right leg is more than 5 degrees out. At 20 and
        // -20 the product is -400 and the legs are opposed; near the crossing both angles are
        // about zero and their signs say nothing.
        if (std::abs(r) > 5) opposite = opposite && r * l < 0;
    }
    // Also keeps the next check from passing idly: if the leg never left the 5 degree band,
    // "opposite" would still hold its starting value.
    EXPECT_GT(widest, 20);
    EXPECT_TRUE(opposite) << "the legs swing against each other";
    animator->SetFloat("Forward", 0);
    Frames(30);
    EXPECT_NEAR(Signed(rightLeg->localEulerAngles().x), 0, 1) << "standing still again";
}

TEST_F(OperatorBodyPoses, CrouchAndProneChangeTheStance) {
    // Measured on this body instead of written as a number, so the test holds for a rig of another
    // height.
    const float standingHips = hips->localPosition().y;
    animator->SetBool("IsCrouching", true);
    Frames(30);
    EXPECT_LT(hips->localPosition().y, standingHips - 0.3f);
    EXPECT_LT(Signed(rightLeg->localEulerAngles().x), -45);
    // One flag is cleared as the other is set, so the body goes from crouching straight to prone
    // without standing up in between.
    animator->SetBool("IsCrouching", false);
    animator->SetBool("IsProning", true);
    Frames(40);
    // Prone turns the whole rig at the animator's object, not the hips: anything from 86 to 90
    // degrees passes.
    EXPECT_NEAR(Signed(animator->transform().localEulerAngles().x), 88, 2) << "lying on the front";
    animator->SetBool("IsProning", false);
    Frames(40);
    EXPECT_NEAR(Signed(animator->transform().localEulerAngles().x), 0, 2);
    // Back at the standing height after both stances, so neither leaves an offset behind.
    EXPECT_NEAR(hips->localPosition().y, standingHips, 0.01f);
}

TEST_F(OperatorBodyPoses, AimingRaisesTheArmsAndAReloadWorksTheLeftArm) {
    animator->SetBool("Aiming", true);
    Frames(20);
    // Negative x raises an arm forwards. The left arm must come up further than the right, hence
    // the two limits.
    EXPECT_LT(Signed(rightArm->localEulerAngles().x), -45);
    EXPECT_LT(Signed(leftArm->localEulerAngles().x), -60);
    animator->SetBool("Aiming", false);
    Frames(20);
    EXPECT_NEAR(Signed(rightArm->localEulerAngles().x), 0, 1);
    // A trigger, unlike the Aiming flag, is not set back by the test: the reload has to end and
    // lower the arm by itself.
    animator->SetTrigger("Reload");
    float lowest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // Positive x is the way down and back, opposite to aiming, so the lowest point of the hand
        // is the largest angle: readings of 10, 25 and 18 give 25.
        lowest = std::max(lowest, Signed(leftArm->localEulerAngles().x));
    }
    EXPECT_GT(lowest, 15) << "the left hand goes down to the magazine";
    Frames(60);
    EXPECT_NEAR(Signed(leftArm->localEulerAngles().x), 0, 1) << "back down after the reload";
}

}  // namespace

// Every shipped operator has a third-person body of its side from the pool's prefab (none
// is an empty placeholder any more), and every shipped held item has a shape in first person
// and, where the item has one, in third person.
namespace {

// Registers the useable, weapon and knife types on top of the core and player ones, since the
// prefabs checked here include held items as well as bodies.
class ShippedBodies : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        quelmark::RegisterCoreTypes();
        quelmark::player::RegisterPlayerTypes();
        quelmark::RegisterUseableTypes();
        quelmark::weapons::RegisterWeaponTypes();
        quelmark::weapons::RegisterKnifeWeaponType();
    }
    // Counts the renderers that have something to draw: a mesh filter with a mesh on the same
    // object and a first material that is set. Inactive children count too, so parts that start
    // hidden are included. An empty placeholder gives 0.
    static int Solids(engine::GameObject& go) {
        int n = 0;
        for (engine::MeshRenderer* r : go.GetComponentsInChildren<engine::MeshRenderer>(true))
            n += r->GetComponent<engine::MeshFilter>() && r->GetComponent<engine::MeshFilter>()->sharedMesh &&
                         !r->sharedMaterials.empty() && r->sharedMaterials[0]
                     ? 1
                     : 0;
        return n;
    }
};

TEST_F(ShippedBodies, EveryOperatorHasABodyModelAndEveryItemAShape) {
    for (const char* op : {"rookie_attacker", "rookie_defender", "OP10", "OP11", "OP20", "OP21"}) {
        engine::GameObject* body = engine::Instantiate(std::string("prefabs/items/") + op);
        // ASSERT ends the test at the first prefab that cannot be loaded, as the lines below would
        // use a null pointer. The EXPECT checks go on, so one run can report several thin bodies.
        ASSERT_NE(body, nullptr) << op;
        auto* model = body->GetComponent<quelmark::player::PlayerModelEntity>();
        ASSERT_NE(model, nullptr) << op << " has no body model";
        EXPECT_GE(Solids(*body), 15) << op;
        // A separate check from the one above: Solids walks the object's children, while this is
        // the list the model itself keeps, and that list could be left unfilled on a complete
        // body.
        EXPECT_GE(model->renderers.size(), 15u) << op;
    }
    for (const char* arms : {"items/FPArms_attacker", "items/FPArms_defender"}) {
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/") + arms);
        ASSERT_NE(go, nullptr) << arms;
        EXPECT_GE(Solids(*go), 4) << arms;
        EXPECT_EQ(go->layer(), 7) << "first-person arms are drawn by the gun camera only";
    }
    for (const char* item : {"AR00", "AR04", "AR07", "PS00", "PS03", "ME01", "grappleGun", "doorBarricadeWeapon",
                             "hatchBarricadeWep", "wallBarricadeWep", "windowBarricadeWeapon", "EMPBomb", "EMPDefuser",
                             "droneUtility", "laptopGadget", "PL01", "PL04"}) {
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/items/") + item);
        ASSERT_NE(go, nullptr) << item;
        EXPECT_GE(Solids(*go), 2) << item;
    }
    // The third-person twins are prefabs of their own, with the suffix _TP. Only these six items
    // are checked for one.
    for (const char* item : {"AR00_TP", "AR04_TP", "AR07_TP", "PS00_TP", "PS03_TP", "ME01_TP"}) {
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/items/") + item);
        ASSERT_NE(go, nullptr) << item;
        EXPECT_GE(Solids(*go), 2) << item;
    }
}

}  // namespace
