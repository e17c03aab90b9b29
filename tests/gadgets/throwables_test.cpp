// Gadgets thrown from the hand: the arc and its end at the first hit, the throw at the ready
// point (once, with a fresh cook after an early release), the charge's preview and normal,
// the grenade going off in the hand, and a failed spawn spending nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "backend/item_model.hpp"
#include "core/core_events.hpp"
#include "core/services/hud_services.hpp"
#include "engine/time.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/placement_fixture.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

class Throwables : public gadget_test::GadgetWorld {
protected:
    void SetUp() override {
        GadgetWorld::SetUp();
        fragItem = PoolItem("frag_thrown");
        // Two copies of the thrown object in the pool, each with a body.
        for (int i = 0; i < 2; ++i)
            Pooled(fragItem, [](engine::GameObject& go) { go.AddComponent<engine::Rigidbody>(); });
    }
    static void Ready() {
        quelmark::ReadyToThrow ready;
        ready.Invoke();
    }
    template <class T>
    T* Throwable(float ammo = 2) {
        T* g = HeldGadget<T>("frag", ammo);
        g->throwableID = fragItem;
        g->gameObject().SetActive(true);
        g->Initialize();
        return g;
    }
    // The spawn data of the n-th spawned object (the request carries its record).
    std::shared_ptr<NetworkHashtable> SpawnData(int n) {
        int seen = 0;
        for (auto& got : server->got) {
            if (got.tag != static_cast<uint16_t>(GameServerClientRequestTags::SpawnNetworkedObject)) continue;
            if (seen++ != n) continue;
            auto* record = std::any_cast<RecordPtr>(&got.data);
            auto object = record ? std::dynamic_pointer_cast<NetworkedObject>(*record) : nullptr;
            return object ? object->instantiationData : nullptr;
        }
        return nullptr;
    }
    std::shared_ptr<ItemObject> fragItem;
};

TEST_F(Throwables, TheArcHasStepsPlusOnePointsAndEndsAtTheFirstHit) {
    auto* g = Throwable<gadgets::ThrowableGadget>();
    g->throwStrength = 10;
    ASSERT_EQ(g->stepSize, 5);
    const float g0 = g->fixedGravity;
    EXPECT_FLOAT_EQ(g0, std::fabs(engine::Physics::gravity().y));
    // Nothing in the way: the origin, the origin again, then the start of every later step.
    EXPECT_EQ(g->CalculateLineArray(g->stepSize + 1), 7);
    const auto& open = g->arcPoints();
    EXPECT_EQ(open[0], open[1]);
    const float dt = engine::Time::fixedDeltaTime();
    EXPECT_NEAR(open[6].z, 10 * 5 * dt, 1e-4f);
    EXPECT_NEAR(open[6].y, 1 - 0.5f * g0 * (5 * dt) * (5 * dt), 1e-4f);
    // A body's mass divides the speed.
    auto* body = g->gameObject().AddComponent<engine::Rigidbody>();
    body->SetMass(2);
    g->rigidBody = engine::Ref<engine::Rigidbody>(body);
    g->CalculateLineArray(6);
    EXPECT_NEAR(g->arcPoints()[6].z, 5 * 5 * dt, 1e-4f);
    g->rigidBody = {};

    // A wall across the third step ends the arc on its face.
    Box("wall", {0, 1, 10 * 2 * dt + 0.15f}, {4, 4, 0.1f});
    g->layerMask = 1u;
    EXPECT_EQ(g->CalculateLineArray(6), 4);
    EXPECT_NEAR(g->arcPoints().back().z, 10 * 2 * dt + 0.1f, 1e-3f);
    // Drawn: the line holds the points while the gadget is held.
    g->Fire();
    Frames(1);
    EXPECT_EQ(line->positionCount(), 4);
}

TEST_F(Throwables, AReleaseBeforeTheReadyPointThrowsOnceThereWithAFreshCook) {
    auto* g = Throwable<ThrowableExplodeInHandGadget>();
    g->timer = 3;
    g->remainingTime = 3;
    // A cooked throw: ready, held for a second, released.
    g->Fire();
    EXPECT_EQ(wc->playerSoundCounts[gadgets::ThrowableGadget::kPinPullSound], 1);
    Ready();
    ASSERT_TRUE(g->isReadyToThrow);
    EXPECT_TRUE(TimedActionHandler::instance()->IsRunning("Detonation"));
    Frames(60);
    g->OnRelease();
    ASSERT_EQ(Spawns(), 1);
    float cooked = 0;
    ASSERT_TRUE(SpawnData(0)->TryGetValue("remainingTime", cooked));
    EXPECT_NEAR(cooked, 2, 0.05f);
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning("Detonation"));
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
    EXPECT_TRUE(g->isReloading);
    g->Reloaded();
    EXPECT_FALSE(g->isReloading);

    // The next one let go before the arms are ready: nothing yet, one throw at the ready point,
    // with the full cook time, never what the earlier throw left.
    g->Fire();
    g->OnRelease();
    EXPECT_EQ(Spawns(), 1);
    EXPECT_TRUE(g->hasReleasedBeforeReadyState);
    Ready();
    ASSERT_EQ(Spawns(), 2);
    float fresh = 0;
    ASSERT_TRUE(SpawnData(1)->TryGetValue("remainingTime", fresh));
    EXPECT_FLOAT_EQ(fresh, 3);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 0);
    Ready();
    EXPECT_EQ(Spawns(), 2) << "one throw per release";
    // The last one gone: Reloaded puts the gadget away.
    g->Reloaded();
    EXPECT_FLOAT_EQ(g->currentAmmoInClip(), 1);
}

TEST_F(Throwables, AFailedSpawnSpendsNothingAndStaysReady) {
    auto* g = Throwable<gadgets::ThrowableGadget>();
    g->throwableID = Item("nothing_pooled");  // identity number 0: the pool hands out nothing
    g->Fire();
    Ready();
    g->OnRelease();
    EXPECT_EQ(Spawns(), 0);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 2);
    EXPECT_TRUE(g->isReadyToThrow);
    EXPECT_FALSE(g->isReloading);
    EXPECT_EQ(wc->playerSoundCounts[gadgets::ThrowableGadget::kThrowSound], 0);
}

TEST_F(Throwables, AThrowOfARemoteHoldersGadgetWaitsForNothing) {
    auto* g = Throwable<gadgets::ThrowableGadget>();
    wc->mine = false;
    g->Fire();
    g->OnRelease();
    Ready();
    EXPECT_FALSE(g->isReadyToThrow) << "the ready event is the local operator's";
    EXPECT_EQ(Spawns(), 0);
}

TEST_F(Throwables, AThrownBodyGetsTheHandsImpulseAndASavedChargeIsListedWithTheHolder) {
    auto charge = PoolItem("charge_thrown");
    Pooled<C4Placeable>(charge, [](engine::GameObject& go) { go.AddComponent<engine::Rigidbody>(); });
    auto* g = Throwable<C4Gadget>();
    g->throwableID = charge;
    g->saveGadget = true;
    g->throwStrength = 6;
    g->Fire();
    Ready();
    g->OnRelease();
    ASSERT_EQ(Spawns(), 1);
    ASSERT_EQ(wc->placedUseableGadgets.size(), 1u);
    auto* placed = dynamic_cast<gadgets::Placeable*>(wc->placedUseableGadgets[0].get());
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->WepGadgetId(), g->identityType);
    auto* body = placed->GetComponent<engine::Rigidbody>();
    EXPECT_NEAR(body->velocity().z, 6, 1e-3f) << "impulse of forward x strength on a unit mass";
    // Nothing within 25 units: the normal thrown is the one cached (none yet).
    std::shared_ptr<Vector3Short> normal;
    ASSERT_TRUE(SpawnData(0)->TryGetValue("normals", normal));
    EXPECT_EQ(normal->GetVector3(), engine::Vector3{});
}

TEST_F(Throwables, TheChargePreviewsTheSurfaceItsArcMeetsAndSendsThatNormal) {
    auto* g = Throwable<C4Gadget>();
    auto* preview = engine::GameObject::Create("preview");
    preview->SetActive(false);
    g->placePreview = engine::Ref<engine::GameObject>(preview);
    g->layerMask = 1u;
    Box("wall", {0, 1, 0.3f}, {4, 4, 0.1f});
    g->Fire();
    Ready();
    ASSERT_TRUE(g->isHolding);
    Frames(1);
    EXPECT_TRUE(preview->activeSelf());
    EXPECT_NEAR(g->cachedLatestNormals.z, -1, 1e-4f);
    EXPECT_NEAR(preview->transform().up().z, -1, 1e-4f);
    EXPECT_EQ(line->positionCount(), 0) << "the charge draws no arc";
    g->OnRelease();
    EXPECT_FALSE(preview->activeSelf());
    ASSERT_EQ(Spawns(), 1);
    std::shared_ptr<Vector3Short> normal;
    ASSERT_TRUE(SpawnData(0)->TryGetValue("normals", normal));
    EXPECT_NEAR(normal->GetVector3().z, -1, 1e-4f);
}

TEST_F(Throwables, HeldForTheCookTimeItGoesOffInTheHandUnderTheHoldersView) {
    auto entry = std::make_shared<backend::WeaponObject>();
    entry->SetItemId("frag");
    entry->damageCurve.keys = {{0, 1, 0, 0}, {4, 0, 0, 0}};
    auto* g = HeldGadget<ThrowableExplodeInHandGadget>("frag", 2, entry);
    g->throwableID = fragItem;
    auto* inHand = engine::GameObject::Create("in hand");
    inHand->transform().SetParent(&g->transform(), false);
    auto* detonation = inHand->AddComponent<DetonationComponent>();
    detonation->disableAfterDetonation = false;
    g->detonationComponent = engine::Ref<DetonationComponent>(detonation);
    g->timer = 1;
    g->gameObject().SetActive(true);
    g->Initialize();
    op->transform().SetPosition({3, 0, 4});
    g->Fire();
    Ready();
    Frames(30);
    EXPECT_FALSE(log.Contains("Exploded in hand!"));
    Frames(40);
    EXPECT_TRUE(log.Contains("Exploded in hand!"));
    EXPECT_EQ(detonation->lastResult().objectID, opView->objectID) << "the result speaks for the holder";
    EXPECT_FLOAT_EQ(g->currentAmmo(), 2) << "nothing spent";
    EXPECT_FLOAT_EQ(g->remainingTime, 1);
    EXPECT_EQ(Spawns(), 0);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::VerifiedThrowable), 1);
}

TEST_F(Throwables, TheLinePointFollowerLandsOnItsSecondPoint) {
    auto* follower = engine::GameObject::Create("follower")->AddComponent<MoveLineRendererPoint>();
    follower->lineRenderer = engine::Ref<engine::LineRenderer>(line);
    EXPECT_FLOAT_EQ(follower->lerpSpeed, 10);
    line->SetPositions(std::vector<engine::Vector3>{{0, 0, 0}, {1, 0, 0}});
    Frames(1);
    EXPECT_NEAR(line->GetPosition(0).x, 10.0f / 60.0f, 1e-4f);
    Frames(10);
    EXPECT_EQ(line->GetPosition(0), (engine::Vector3{1, 0, 0}));
}

}  // namespace
