// The shipped debris set: three materials with three visible piece templates each and their
// burst components, loaded from the tree's assets; an explosion in the debris test scene uses
// them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/services/debris_services.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "presentation/effects/debris_manager.hpp"
#include "presentation/presentation_types.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

// Loads the shipped debris prefab and scene and checks them through the live manager rather than
// by reading the asset files. SetUp refreshes the asset manifest and registers the component types
// before a test instantiates anything. From there the prefab yields a DebrisManager, whose
// templates fill a pool per material, and SpawnDebrisParticles switches pooled pieces on over the
// following frames. Each test ends by requiring a log without errors.
class AuthoredDebris : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterPresentationTypes();
        engine::scene_file::Install();
    }
};

TEST_F(AuthoredDebris, EachMaterialHasThreeVisibleTemplatesAndItsBurst) {
    engine::GameObject* go = engine::Instantiate("prefabs/effects/DebrisManager");
    ASSERT_NE(go, nullptr);
    DebrisManager* manager = go->GetComponent<DebrisManager>();
    ASSERT_NE(manager, nullptr);
    // No frame has run yet: the manager has to register itself, and fill the pools checked further
    // down, during Instantiate.
    EXPECT_EQ(DebrisManager::instance(), manager);
    for (DebrisMaterial material : {DebrisMaterial::WOOD, DebrisMaterial::METAL, DebrisMaterial::DRYWALL}) {
        const int m = static_cast<int>(material);
        ASSERT_EQ(manager->objectsToInstantiate[material].size(), 3u) << m;
        for (const auto& t : manager->objectsToInstantiate[material]) {
            ASSERT_TRUE(t) << m;
            EXPECT_FALSE(t->activeSelf()) << t->GetName();
            auto* renderer = t->GetComponent<engine::MeshRenderer>();
            ASSERT_NE(renderer, nullptr) << t->GetName();
            // The templates sleep; what their clones will load must exist.
            auto* filter = t->GetComponent<engine::MeshFilter>();
            ASSERT_NE(filter, nullptr) << t->GetName();
            // Loads by address at once, so a wrong address in a template fails here instead of
            // when a clone first needs the mesh.
            EXPECT_NE(engine::LoadAssetNow<engine::Mesh>(filter->mesh.address), nullptr) << t->GetName();
            ASSERT_EQ(renderer->materialAssets.size(), 1u) << t->GetName();
            EXPECT_NE(engine::LoadAssetNow<engine::Material>(renderer->materialAssets[0].address), nullptr)
                << t->GetName();
            EXPECT_NE(t->GetComponent<engine::BoxCollider>(), nullptr) << t->GetName();
            auto* piece = t->GetComponent<TurnOffRigidbody>();
            ASSERT_NE(piece, nullptr) << t->GetName();
            EXPECT_NE(piece->rb.get(), nullptr) << t->GetName();
        }
        ASSERT_TRUE(manager->particles[material]) << m;
        // The map key and the burst's own field both name the material, and authoring could let
        // them drift apart.
        EXPECT_EQ(manager->particles[material]->debrisMaterial, material);
        EXPECT_EQ(manager->debris[material].debrisRigidBodies.size(), 100u) << m;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredDebris, AnExplosionInTheTestSceneThrowsTheShippedPieces) {
    // The scene is loaded before the manager is made, so this test does not depend on the set
    // surviving a level load; the last test covers that.
    engine::SceneManager::LoadScene("ExplosionDebrisTest");
    Frames(1);
    engine::GameObject* go = engine::Instantiate("prefabs/effects/DebrisManager");
    ASSERT_NE(go, nullptr);
    DebrisManager* manager = go->GetComponent<DebrisManager>();
    ASSERT_NE(manager, nullptr);
    std::vector<engine::Vector3> positions;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            positions.push_back({static_cast<float>(column) * 0.4f, 1, static_cast<float>(row) * 0.4f});
    // With the explosion flag each of the 25 positions gets its own piece, ten at a time: 10 in
    // the call, then 10 and 5 over two frames. The three frames below leave one spare.
    SpawnDebrisParticles(DebrisMaterial::METAL, positions, {0, 1, 0}, nullptr, true, false);
    Frames(3);
    int active = 0;
    for (const auto& p : manager->debris[DebrisMaterial::METAL].debrisRigidBodies) {
        // 75 of the 100 pooled pieces stay asleep; only the ones thrown have to show their
        // material.
        if (!p->gameObject().activeSelf()) continue;
        ++active;
        auto* renderer = p->gameObject().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->sharedMaterial(), nullptr);
        EXPECT_EQ(renderer->sharedMaterial()->name, "Metal");
    }
    EXPECT_EQ(active, 25);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace

namespace {

TEST_F(AuthoredDebris, TheClientsDebrisSetIsMadeOnceAndOutlivesALevelLoad) {
    CreateDebrisSet();
    DebrisManager* manager = DebrisManager::instance();
    ASSERT_NE(manager, nullptr);
    // The second call has to find the existing set and leave it, so that one manager remains.
    CreateDebrisSet();
    EXPECT_EQ(engine::FindObjectsOfType<DebrisManager>(true).size(), 1u);
    engine::SceneManager::LoadScene("ExplosionDebrisTest");
    Frames(2);
    ASSERT_EQ(DebrisManager::instance(), manager) << "kept across the level load";
    SpawnDebrisParticles(DebrisMaterial::WOOD, {{0, 1, 0}}, {0, 1, 0}, nullptr, false, false);
    Frames(1);
    int active = 0;
    // A single position without the explosion flag gives 4 pieces. Null entries are skipped, so
    // pieces lost in the level load would show as too low a count.
    for (const auto& p : manager->debris[DebrisMaterial::WOOD].debrisRigidBodies)
        if (p && p->gameObject().activeSelf()) ++active;
    EXPECT_EQ(active, 4);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
