// The authored test templates of the shields, the ammunition box, the item spawner, the Titan
// strike and the scoped gun: they load, and their parts are wired as the items need.

#include <gtest/gtest.h>

#include "backend/item_model.hpp"
#include "core/animation_events.hpp"
#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/pickups/pickups.hpp"
#include "gadgets/scope/scope_effect_acog.hpp"
#include "gadgets/shields/riot_shield.hpp"
#include "gadgets/shields/sentinel_shield.hpp"
#include "gadgets/utilities/titan_gadget.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// Fixture for prefabs loaded by address. SetUp reloads the manifest and registers the record types
// before a test body runs, and Load then instantiates a prefab and hands back the one component
// the test reads. The runtime frames and the captured log come from the base fixture.
class AuthoredItems : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterNetTypes();
        backend::RegisterItemModel();
        match::RegisterMatchTypes();
        player::RegisterPlayerTypes();
        RegisterGadgetTypes();
    }
    // Gives null in two cases: the address yields no object, or the object holds no T. Just the
    // first is recorded as a failure here, and EXPECT_NE does not return, so each caller must
    // assert the pointer before using it.
    template <class T>
    T* Load(const char* address) {
        engine::GameObject* go = engine::Instantiate(address);
        EXPECT_NE(go, nullptr) << address;
        return go ? go->GetComponentInChildren<T>(true) : nullptr;
    }
};

TEST_F(AuthoredItems, TheShieldsCarryTheirBounceAndTheSentinelItsPlaceable) {
    auto* sentinel = Load<SentinelShieldGadget>("prefabs/gadgets/SentinelShieldTest");
    ASSERT_NE(sentinel, nullptr);
    // A fatal assertion, because the next line reads through the reference and would dereference
    // null.
    ASSERT_TRUE(sentinel->spawn);
    EXPECT_EQ(sentinel->spawn->addressableHashTableID, 7702);
    EXPECT_NE(sentinel->hitResponse.get(), nullptr);
    EXPECT_EQ(sentinel->areaCheckSize, (engine::Vector3{2, 2, 1}));
    auto* placed = Load<SentinelShieldPlaceable>("prefabs/gadgets/SentinelShieldPlaceableTest");
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(placed->GetComponent<GadgetEvents>(), nullptr);
    EXPECT_NE(placed->fbx.get(), nullptr);
    EXPECT_NE(placed->view.get(), nullptr);
    auto* riot = Load<RiotShieldGadget>("prefabs/gadgets/RiotShieldTest");
    ASSERT_NE(riot, nullptr);
    ASSERT_NE(riot->hitResponse.get(), nullptr);
    EXPECT_NE(riot->hitResponse->goHitResponse.get(), nullptr);
    EXPECT_FLOAT_EQ(riot->hitResponse->bounceLength, 0.5f);
    // Checked last so that it covers the three loads above as well as the field reads; on failure
    // the logged messages themselves are printed.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredItems, TheBoxTheSpawnerTheStrikeAndTheScopeAreWired) {
    auto* box = Load<AmmoPickup>("prefabs/gadgets/AmmoBoxTest");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->view.get(), nullptr);
    EXPECT_FLOAT_EQ(box->cooldown, 5);
    // An empty spawn table is enough to start the box. It is available straight away, so the
    // authored cooldown of 5 does not hold back the first use.
    box->ObjectInstantiated(NetworkHashtable());
    EXPECT_TRUE(box->available());
    auto* spawner = Load<ItemObjectSpawner>("prefabs/gadgets/ItemSpawnerTest");
    ASSERT_NE(spawner, nullptr);
    ASSERT_TRUE(spawner->Item);
    EXPECT_EQ(spawner->rotationOffset, (engine::Vector3{0, 90, 0}));
    auto* titan = Load<TitanGadget>("prefabs/gadgets/TitanStrikeTest");
    ASSERT_NE(titan, nullptr);
    ASSERT_NE(titan->detonationComponent.get(), nullptr);
    EXPECT_EQ(titan->detonationComponent->damageProfile, DamageProfile::Box);
    ASSERT_TRUE(titan->detonationComponent->explosiveID);
    EXPECT_EQ(titan->detonationComponent->explosiveID->itemId(), "titan_test");
    EXPECT_NE(titan->damageCollider.get(), nullptr);
    EXPECT_FLOAT_EQ(titan->damageColliderOffset, 1.5f);
    auto* scope = Load<ScopeEffectAcog>("prefabs/gadgets/ScopedGunTest");
    ASSERT_NE(scope, nullptr);
    EXPECT_NE(scope->scopeCamera.get(), nullptr);
    EXPECT_EQ(scope->cameraFPS.limit, ScopeRenderLimit::Half);
    EXPECT_FLOAT_EQ(scope->cameraFPS.fixedFPS, 30);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredItems, TheSpawnerPlacesTheItemsModelAtItsPoseTurnedByTheOffset) {
    // The pool is static and outlives a test. The reset at the end is skipped when an ASSERT
    // returns early, so this one is needed to start from an empty pool.
    PoolingManager::ResetForTests();
    auto* spawner = Load<ItemObjectSpawner>("prefabs/gadgets/ItemSpawnerTest");
    ASSERT_NE(spawner, nullptr);
    spawner->transform().SetPosition({1, 2, 3});
    spawner->SpawnItem();
    Entity* spawned = nullptr;
    // The model may arrive some frames after SpawnItem, so the loop polls the pool for up to 30
    // frames of 1/60 s, half a second, and stops at the first copy. The list can be null as well
    // as empty.
    for (int i = 0; i < 30 && !spawned; ++i) {
        runtime().RunFrames(1, 1.0 / 60);
        const auto* pooled = PoolingManager::EntitiesOf(*spawner->Item);
        if (pooled && !pooled->empty()) spawned = (*pooled)[0].get();
    }
    ASSERT_NE(spawned, nullptr);
    EXPECT_LT(engine::Vector3::Distance(spawned->transform().position(), {1, 2, 3}), 1e-4f);
    // The spawner itself is not rotated, so the turn is the authored offset {0, 90, 0}: forward
    // (0, 0, 1) becomes (1, 0, 0).
    EXPECT_LT(engine::Vector3::Distance(spawned->transform().forward(), {1, 0, 0}), 1e-4f) << "turned 90 degrees about y";
    EXPECT_EQ(spawner->spawnedEntity.get(), nullptr) << "the model path does not keep it";
    PoolingManager::ResetForTests();
}

}  // namespace
