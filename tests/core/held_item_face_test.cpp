/*
 * Checks how a gun's attachment table is filled from prefab text and when a held item counts as a
 * third-person weapon. The first test goes the whole way from JSON through Prefab::FromText and
 * Instantiate to the live component, then follows its references back to object names. The second
 * builds items directly and varies only their type and the isATPWeapon flag.
 */
#include <gtest/gtest.h>

#include "core/entity.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/prefab.hpp"
#include "support/engine_fixture.hpp"
#include "support/test_gun.hpp"

namespace {

using namespace quelmark;

class HeldItemFaceTest : public testing_support::EngineTest {};

// The attachment points of an item file are a table by attachment type whose entries name
// objects of the same file; every reference lands in its own entry.
TEST_F(HeldItemFaceTest, AttachmentPointsReadFromDataKeepTheirObjectReferences) {
    // The prefab text names the type "TestGun", so the type has to be registered before the text
    // is read.
    quelmark::testing::RegisterTestGun();
    auto prefab = engine::Prefab::FromText(R"({"objects": [
        {"id": 1, "name": "Gun", "components": [{"type": "TestGun", "fields": {"isATPWeapon": true,
            "weaponAttachments": {"Scope": {"attachmentPosition": {"ref": 2}},
                                  "Muzzle": {"attachmentPosition": {"ref": 3}, "attachment": {"ref": 40}},
                                  "Barrel": {"attachmentPosition": {"ref": 2}}}}}]},
        {"id": 2, "name": "ScopePoint", "parent": 1},
        {"id": 3, "name": "MuzzlePoint", "parent": 1,
         "components": [{"type": "AttachmentEntity", "id": 40}]}]})",
                                           "gun.prefab.json");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* go = engine::Instantiate(*prefab);
    ASSERT_NE(go, nullptr);
    auto* gun = go->GetComponent<quelmark::testing::TestGun>();
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->isATPWeapon);
    EXPECT_TRUE(IsThirdPersonWeapon(gun));
    // A bad key costs only its own entry: Scope and Muzzle still load, although Barrel points at
    // the same object as Scope.
    ASSERT_EQ(gun->weaponAttachments.size(), 2u);  // the unknown "Barrel" is reported and left out
    EXPECT_TRUE(log.ContainsSubstring("unknown AttachmentType member 'Barrel'"));
    ASSERT_NE(gun->weaponAttachments[AttachmentType::Scope].attachmentPosition.get(), nullptr);
    EXPECT_EQ(gun->weaponAttachments[AttachmentType::Scope].attachmentPosition->gameObject().GetName(), "ScopePoint");
    const AttachmentPoint& muzzle = gun->weaponAttachments[AttachmentType::Muzzle];
    ASSERT_NE(muzzle.attachmentPosition.get(), nullptr);
    EXPECT_EQ(muzzle.attachmentPosition->gameObject().GetName(), "MuzzlePoint");
    ASSERT_NE(muzzle.attachment.get(), nullptr);
    // Reference 3 names an object and 40 a component on it; both must lead to the same
    // instantiated object.
    EXPECT_EQ(&muzzle.attachment->gameObject(), &muzzle.attachmentPosition->gameObject());
}

TEST_F(HeldItemFaceTest, OnlyAThirdPersonGunCountsAsThirdPerson) {
    auto* plain = engine::GameObject::Create("item")->AddComponent<HeldItem>();
    plain->isATPWeapon = true;  // not a gun
    EXPECT_FALSE(IsThirdPersonWeapon(plain));
    auto* gun = engine::GameObject::Create("gun")->AddComponent<quelmark::testing::TestGun>();
    // The type alone is not enough: the flag starts out false.
    EXPECT_FALSE(IsThirdPersonWeapon(gun));
    gun->isATPWeapon = true;
    EXPECT_TRUE(IsThirdPersonWeapon(gun));
    // Null is an accepted argument and answers false.
    EXPECT_FALSE(IsThirdPersonWeapon(nullptr));
}

}  // namespace
