// The fortification zones: what a built or unbuilt window and wall show, debris only for a
// change that came through the synchronised value, the return to rest of a door, the prompt
// after the covered surface regenerates and explosions of zones with and without debris parts.

#include <gtest/gtest.h>

#include <vector>

#include "core/services/debris_services.hpp"
#include "engine/services.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/placement_fixture.hpp"
#include "support/recording_debris.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// The bursts of a zone's debris part (it asks for them with its own transform).
inline int TriggerBursts(const testing_support::RecordingDebris& debris, const quelmark::TriggerDebrisComponent& part) {
    return static_cast<int>(debris.BurstsOf(part.transform()));
}

class FortificationZones : public gadget_test::GadgetWorld {
protected:
    // The base set-up comes first because the recorder is itself a scene object and needs the
    // engine world to exist. It stands in the scene before a test makes its first zone, so no
    // burst goes uncounted.
    void SetUp() override {
        GadgetWorld::SetUp();
        debris = engine::GameObject::Create("Debris")->AddComponent<testing_support::RecordingDebris>();
    }
    testing_support::RecordingDebris* debris = nullptr;
    // The barricade and the surface are separate objects with no parent, so the local positions
    // and angles the tests set are world values too. No NetworkView is added: the tests call the
    // zone's update methods directly. Z lets a test ask for a derived zone, such as the wall's.
    template <class Z>
    Z* Zone(Fortifications kind) {
        engine::GameObject* go = engine::GameObject::Create("zone");
        auto* z = go->AddComponent<Z>();
        z->fortification = kind;
        engine::GameObject* object = engine::GameObject::Create("fortification object");
        engine::GameObject* surface = engine::GameObject::Create("destruction object");
        z->fortificationObject = engine::Ref<engine::GameObject>(object);
        z->destructionObject = engine::Ref<engine::GameObject>(surface);
        // The debris part sits on the zone's own object, so its transform is the zone's, and that
        // is the key TriggerBursts counts by.
        z->triggerDebris = engine::Ref<TriggerDebrisComponent>(go->AddComponent<TriggerDebrisComponent>());
        return z;
    }
};

TEST_F(FortificationZones, ABuiltWindowShowsOnlyItsSurfaceAndABuiltWallShowsBoth) {
    struct Case {
        Fortifications kind;
        // Whether the barricade object stays visible beside the surface once the zone is built.
        bool objectShown;
    };
    for (const Case c : {Case{Fortifications::WINDOWBARRICADE, false}, Case{Fortifications::DOORBARRICADE, false},
                         Case{Fortifications::WALLBARRICADE, true}, Case{Fortifications::HATCHBARRICADE, true}}) {
        // A new zone for each kind, so what one kind shows or hides can't carry over to the next.
        auto* z = Zone<gadgets::FortificationZone>(c.kind);
        z->UpdateFortificationManually(true);
        EXPECT_TRUE(z->constructed);
        EXPECT_EQ(z->fortificationObject->activeSelf(), c.objectShown);
        EXPECT_TRUE(z->destructionObject->activeSelf());
        // Unbuilding hides both objects for all four kinds, even where building had shown just the
        // surface.
        z->UpdateFortificationManually(false);
        EXPECT_FALSE(z->fortificationObject->activeSelf());
        EXPECT_FALSE(z->destructionObject->activeSelf());
    }
}

TEST_F(FortificationZones, AReceivedFalseThrowsDebrisAndAManualFalseDoesNot) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WINDOWBARRICADE);
    z->UpdateFortificationManually(true);
    z->UpdateFortificationManually(false);
    EXPECT_EQ(debris->bursts.size(), 0u);
    // The zone is built again so that the received change really goes from built to unbuilt. Of
    // the two arguments that follow, the second is the new value: constructed ends up false.
    z->UpdateFortificationManually(true);
    z->UpdateConstructionStateFromNetwork(true, false);
    EXPECT_EQ(debris->bursts.size(), 1u);
    EXPECT_FALSE(z->constructed);
}

// A covered surface of two shards, one broken.
class TwoShards : public IShardexSurface {
public:
    // Neither shard is broken until a test sets isDestroyed. The debris test breaks one; the
    // nearest-surface test uses the class as a plain surface and doesn't look at its shards.
    Shard intact, broken;
    // The interface wants mutable pointers from a const method, hence the casts. They point at
    // members, so they hold just as long as the component lives.
    std::vector<Shard*> cachedBaseShards() const override {
        return {const_cast<Shard*>(&intact), const_cast<Shard*>(&broken)};
    }
    void InitializeMesh() override {}
    void RefreshMesh() override {}
    const char* typeName() const override { return "TwoShards"; }
};
// Stands in for the debris service. It checks the arguments within the call itself, so a wrong
// material or flag fails at the burst that carried it, and it keeps the number of positions, which
// tells how many shards gave debris.
class CountingDebris : public IDebrisSpawner {
public:
    std::vector<size_t> bursts;  // positions per burst
    void SpawnParticles(DebrisMaterial material, const std::vector<engine::Vector3>& positions, engine::Vector3,
                        engine::Transform*, bool explosion, bool sound) override {
        EXPECT_EQ(material, DebrisMaterial::METAL);
        EXPECT_TRUE(explosion);
        EXPECT_FALSE(sound);
        bursts.push_back(positions.size());
    }
};

TEST_F(FortificationZones, MetalDebrisFliesOnlyWhenABuiltBarricadeIsSetUnbuilt) {
    // Hides the fixture's recorder of the same name; the bursts checked below are those that reach
    // the registered service.
    CountingDebris debris;
    engine::ServiceToken token = engine::RegisterService<IDebrisSpawner>(&debris);
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WALLBARRICADE);
    auto* surface = z->destructionObject->AddComponent<TwoShards>();
    surface->broken.isDestroyed = true;
    z->shardex = engine::Ref<IShardexSurface>(surface);
    // Four calls and one burst: unbuilt to unbuilt, unbuilt to built and built to built give
    // nothing, and just the last call, built to unbuilt, throws debris.
    z->SetConstructed(false);  // at spawn
    z->SetConstructed(true);   // a build
    z->SetConstructed(true);
    EXPECT_TRUE(debris.bursts.empty());
    z->SetConstructed(false);  // broken
    ASSERT_EQ(debris.bursts.size(), 1u);
    EXPECT_EQ(debris.bursts[0], 1u) << "from the intact shard only";
    // The registered service is a local of this test, so the registration is given up before that
    // local goes out of scope.
    token.Release();
}

TEST_F(FortificationZones, AReceivedChangeAtTheRoundsEndShowsNothing) {
    match->matchState = MatchState::RoundEndedPhase;
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WINDOWBARRICADE);
    z->UpdateFortificationManually(true);
    z->UpdateConstructionStateFromNetwork(true, false);
    EXPECT_TRUE(z->destructionObject->activeSelf());
    EXPECT_EQ(TriggerBursts(*debris, *z->triggerDebris), 0);
    match->matchState = MatchState::GamePhase;
    // The same arguments as in the ended round, so the phase alone makes the difference: there the
    // change was dropped with the surface still shown, here it hides the surface and bursts once.
    z->UpdateConstructionStateFromNetwork(true, false);
    EXPECT_FALSE(z->destructionObject->activeSelf());
    EXPECT_EQ(TriggerBursts(*debris, *z->triggerDebris), 1);
}

TEST_F(FortificationZones, TheNearestSurfaceOnTheDestructibleLayerIsTakenWhileNoneIsSet) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WALLBARRICADE);
    // With an empty mask the zone has to fill in the layer itself; the search leaves it at bit 16.
    z->shardexLayerTest = 0;
    auto surfaceAt = [](float x, int layer) {
        auto* go = engine::GameObject::Create("surface");
        go->transform().SetPosition({x, 0, 0});
        go->SetLayer(layer);
        go->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
        return go->AddComponent<TwoShards>();
    };
    // The farther surface is made first, so taking the first one found would fail. The one at 0.2
    // is nearer than both but lies on layer 0 and must be passed over.
    surfaceAt(1.5f, 16);
    TwoShards* near = surfaceAt(0.5f, 16);
    surfaceAt(0.2f, 0);  // another layer
    // Colliders moved through their transforms are not seen at their new places by a physics query
    // until the transforms are synchronised.
    engine::Physics::SyncTransforms();
    z->GrabNearestDestructable();
    EXPECT_EQ(z->shardexLayerTest, 1u << 16);
    EXPECT_EQ(z->destructibleObject.get(), near);
    TwoShards* nearer = surfaceAt(0.1f, 16);
    engine::Physics::SyncTransforms();
    z->GrabNearestDestructable();
    EXPECT_EQ(z->destructibleObject.get(), near) << "a set surface stays";
    (void)nearer;
}

TEST_F(FortificationZones, ADoorSnapsItsRotationInTheFirstStepWhileItsPositionStillMoves) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::DOORBARRICADE);
    z->lerpSpeed = 1;
    engine::Transform& t = z->fortificationObject->transform();
    t.SetLocalPosition({10, 0, 0});
    t.SetLocalEulerAngles({0, 90, 0});
    bool pos = false;
    bool rot = false;
    // The position goes 1 * 0.5 = 0.5 towards rest, from 10 to 9.5, so the step reports that it is
    // not finished. The 90 degree turn is gone at once: w is 1, where it was about 0.71.
    EXPECT_FALSE(z->LerpStep({}, {}, 0.5f, pos, rot));
    EXPECT_NEAR(t.localPosition().x, 9.5f, 1e-5f);
    EXPECT_NEAR(t.localRotation().w, 1.0f, 1e-5f);
}

TEST_F(FortificationZones, AWindowTurnsTowardsItsRestAtTheSpeed) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WINDOWBARRICADE);
    z->lerpSpeed = 10;
    engine::Transform& t = z->fortificationObject->transform();
    t.SetLocalEulerAngles({0, 90, 0});
    bool pos = false;
    bool rot = false;
    // A window turns by speed times time: 10 * 1 = 10 degrees, from 90 to 80. A door would already
    // be at 0 after this call.
    z->LerpStep({}, {}, 1.0f, pos, rot);
    EXPECT_NEAR(t.localEulerAngles().y, 80.0f, 1e-2f);
}

TEST_F(FortificationZones, TheDefaultAllowanceNeverHidesThePrompt) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WALLBARRICADE);
    z->OnDestructibleRegen();
    EXPECT_TRUE(z->popupShown);
}

TEST_F(FortificationZones, AnExplosionWithoutDebrisPartsLeavesAZoneAndStillMarksAWallDestroyed) {
    auto* plain = Zone<gadgets::FortificationZone>(Fortifications::WINDOWBARRICADE);
    plain->UpdateFortificationManually(true);
    // Without debris parts the blast changes nothing on a plain zone: it stays built with its
    // surface shown.
    plain->IExplode({});
    EXPECT_TRUE(plain->constructed);
    EXPECT_TRUE(plain->destructionObject->activeSelf());
    auto* wall = Zone<WallFortificationZone>(Fortifications::WALLBARRICADE);
    wall->UpdateFortificationManually(true);
    // The wall marks itself destroyed and hides its prompt, yet its barricade stays visible.
    // Disposing is what clears the mark, brings the prompt back and leaves the wall unbuilt.
    wall->IExplode({});
    EXPECT_TRUE(wall->isDestroyed);
    EXPECT_FALSE(wall->popupShown);
    EXPECT_TRUE(wall->fortificationObject->activeSelf());
    wall->DisposeObject();
    EXPECT_FALSE(wall->isDestroyed);
    EXPECT_TRUE(wall->popupShown);
    EXPECT_FALSE(wall->constructed);
}

TEST_F(FortificationZones, PoolingReenablesADisabledAnimatorAndCentresTheObject) {
    auto* z = Zone<gadgets::FortificationZone>(Fortifications::WALLBARRICADE);
    auto* a = z->fortificationObject->AddComponent<engine::Animator>();
    a->SetEnabled(false);
    z->fortificationAnimator = engine::Ref<engine::Animator>(a);
    z->fortificationObject->transform().SetLocalPosition({3, 2, 1});
    // Taking the zone into use moves the barricade's local x from 3 to 0 but keeps its height of
    // 2.
    z->SetIsUsed(true);
    EXPECT_TRUE(z->isUsed());
    EXPECT_TRUE(a->enabled());
    EXPECT_NEAR(z->fortificationObject->transform().localPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(z->fortificationObject->transform().localPosition().y, 2.0f, 1e-6f);
}

}  // namespace
