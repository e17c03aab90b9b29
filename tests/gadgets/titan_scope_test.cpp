// The Titan strike on the operator's item holder and the scope render-rate limiter, in
// virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_events.hpp"
#include "core/services/hit_services.hpp"
#include "engine/camera.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/networked_holder_fixture.hpp"
#include "gadgets/scope/scope_effect_acog.hpp"
#include "gadgets/utilities/titan_gadget.hpp"
#include "net/replication/networked_collider.hpp"
#include "support/recording_hitable.hpp"

namespace {

using namespace gadget_holder;
using namespace quelmark::gadgets;

// Takes a gadget through its strike by raising global events by hand, and counts a scope camera's
// renders frame by frame. In the strike tests control runs from Fire through ReadyToThrow and
// OnRelease to MiscTrigger, where the contact happens. A release that comes before ReadyToThrow is
// remembered and carried out when that event arrives. After the contact the gadget stays reloading
// until Reloaded is called. The scope tests use a fixture of their own: they set a limit in
// cameraFPS, advance frames of a chosen length and compare the frames on which renderCount rose.
constexpr int kPlayers = 8;
constexpr int kBreakables = 16;

// The gadget and its detonation point to the same damage box, a separate object, so the place the
// gadget gives the box holds for the detonation too.
class TitanTest : public NetworkedHolderTest {
protected:
    void SetUp() override {
        NetworkedHolderTest::SetUp();
        titan = Item<TitanGadget>("titan", 1);
        titan->playerEntity = entity;
        titan->damageColliderOffset = 1.5f;
        auto* strike = engine::GameObject::Create("strike");
        strike->transform().SetParent(&titan->transform(), false);
        detonation = strike->AddComponent<DetonationComponent>();
        auto entry = std::make_shared<backend::ExplosiveObject>();
        entry->SetItemId("titan_test");
        // The curve is flat at 1 between its two keys, so distance plays no part in the damage
        // here.
        entry->damageCurve.keys = {{0, 1, 0, 0}, {1, 1, 0, 0}};
        entry->maxDamage = 100;
        detonation->explosiveID = entry;
        detonation->damageProfile = DamageProfile::Box;
        detonation->SetHalfExtents({0.5f, 0.5f, 0.5f});
        // Lets through the two layers the tests put boxes on: bit 8 for players and bit 16 for
        // breakables.
        detonation->validLayers = (1u << kPlayers) | (1u << kBreakables);
        detonation->disableAfterDetonation = false;
        titan->detonationComponent = engine::Ref<DetonationComponent>(detonation);
        auto* box = engine::GameObject::Create("damage box");
        // Starts switched off, so finding it active after the contact shows that the strike turned
        // it on.
        box->SetActive(false);
        damageBox = box->AddComponent<engine::BoxCollider>();
        damageBox->SetIsTrigger(true);
        titan->damageCollider = engine::Ref<engine::BoxCollider>(damageBox);
        detonation->damageCollider = engine::Ref<engine::BoxCollider>(damageBox);
        titan->fireUseable.AddListener(engine::Delegate<Useable*>([this](Useable*) { ++fired; }));
        titan->onRelease.AddListener(engine::Delegate<>([this] { ++released; }));
        Hold(titan);
    }

    TitanGadget* titan = nullptr;
    DetonationComponent* detonation = nullptr;
    engine::BoxCollider* damageBox = nullptr;
    // Raised by the listeners added in SetUp. They start from 0 in each test because the test
    // framework builds a new fixture object for each one.
    int fired = 0, released = 0;
};

TEST_F(TitanTest, AnEarlyReleaseStrikesAsSoonAsTheWindUpCompletes) {
    titan->Fire();
    EXPECT_TRUE(titan->isHolding);
    titan->OnRelease();
    EXPECT_EQ(released, 0) << "not wound up yet";
    EXPECT_TRUE(titan->hasReleasedBeforeReadyState);
    // No second OnRelease follows, so the release counted below can only come from the remembered
    // one.
    ReadyToThrow().Invoke();
    EXPECT_TRUE(titan->isReadyToThrow);
    EXPECT_EQ(released, 1);
}

TEST_F(TitanTest, HeldThroughTheWindUpItStrikesOnTheRelease) {
    titan->Fire();
    ReadyToThrow().Invoke();
    // The ready event alone must not strike while the control is still held.
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(titan->hasReleasedBeforeReadyState);
    titan->OnRelease();
    EXPECT_EQ(released, 1);
}

TEST_F(TitanTest, TheWindUpOfAnotherPlayersGadgetIsIgnored) {
    // ReadyToThrow is raised without naming a gadget, so whether it concerns this one hangs on the
    // controller's ownership.
    controller->mine = false;
    titan->Fire();
    ReadyToThrow().Invoke();
    EXPECT_FALSE(titan->isReadyToThrow);
}

TEST_F(TitanTest, WithoutAmmunitionOrWhileReloadingFiringDoesNothing) {
    titan->isReloading = true;
    titan->Fire();
    // Reloading is cleared before the ammunition is emptied, so each of the two Fire calls is
    // stopped by one condition alone.
    titan->isReloading = false;
    titan->SetCurrentAmmo(0);
    titan->Fire();
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(titan->isHolding);
}

TEST_F(TitanTest, TheContactBreaksTheSurfaceAheadListsAPlayerInTheBoxAndSendsUnderTheHoldersView) {
    auto* wall = Box("wall", kBreakables, {0, 1.6f, 1.8f}, {1, 1, 0.2f});
    wall->SetTag("Breakable");
    auto* hitable = wall->AddComponent<testing_support::RecordingHitable>();
    auto* wallView = engine::GameObject::Create("wall parent")->AddComponent<NetworkView>();
    wallView->objectID = Guid::NewGuid();
    // The impact is recorded on the wall itself, while the network identity sits on a separate
    // object that the wall only refers to.
    hitable->destructibleObject = engine::Ref<engine::GameObject>(&wallView->gameObject());
    auto* enemy = Box("enemy", kPlayers, {0.2f, 1.6f, 1.4f}, {0.4f, 0.4f, 0.4f});
    auto* enemyView = enemy->AddComponent<NetworkView>();
    enemyView->objectID = Guid::NewGuid();
    enemy->AddComponent<NetworkedCollider>();
    // The damage box is centred 1.5 ahead with half extents of 0.5, so it covers 1.0 to 2.0 in
    // depth. The enemy's centre at 1.4 lies inside it and this one's at 6 lies far beyond.
    Box("far", kPlayers, {0, 1.6f, 6}, {0.4f, 0.4f, 0.4f})->AddComponent<NetworkedCollider>();
    // The boxes were only just placed, so their positions are pushed to the physics before the
    // strike queries it.
    engine::Physics::SyncTransforms();

    titan->Fire();
    ReadyToThrow().Invoke();
    titan->OnRelease();
    // The contact is an event of its own after the release. The box position, the impact and the
    // result checked below are read once it has been raised.
    MiscTrigger().Invoke();
    EXPECT_TRUE(damageBox->gameObject().activeSelf());
    EXPECT_NEAR(damageBox->transform().position().z, 1.5f, 1e-4) << "damageColliderOffset ahead of the head camera";
    EXPECT_NEAR(damageBox->transform().position().y, 1.6f, 1e-4);
    ASSERT_EQ(hitable->throwableImpacts.size(), 1u);
    EXPECT_EQ(hitable->throwableImpacts[0].damageProfile, 1) << "the box form";
    EXPECT_EQ(hitable->throwableImpacts[0].damageCollider.get(), damageBox);
    std::vector<Guid> listed;
    for (const auto& r : detonation->lastResult().explosiveHitableResults) listed.push_back(r->objectID);
    EXPECT_NE(std::find(listed.begin(), listed.end(), enemyView->objectID), listed.end());
    EXPECT_EQ(detonation->lastResult().objectID, view->objectID) << "under the holder's view";
    EXPECT_EQ(Sent(14), 1);
    EXPECT_FALSE(titan->isHolding);
    EXPECT_TRUE(titan->isReloading);
    titan->Fire();
    EXPECT_EQ(fired, 1) << "reloading";
    // Ends the reload by hand; without it the next Fire would be refused like the one above.
    titan->Reloaded();
    EXPECT_FALSE(titan->isReloading);
    titan->Fire();
    EXPECT_EQ(fired, 2);
}

TEST_F(TitanTest, PutAwayItHearsNoMoreWindUps) {
    titan->Deinitialize();
    titan->Fire();
    ReadyToThrow().Invoke();
    EXPECT_FALSE(titan->isReadyToThrow);
}

// ---------------------------------------------------------------- scope

class ScopeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* go = engine::GameObject::Create("scope");
        camera = go->AddComponent<engine::Camera>();
        scope = go->AddComponent<ScopeEffectAcog>();
        scope->scopeCamera = engine::Ref<engine::Camera>(camera);
        scope->allowScopeEffect = true;
    }
    // The frames (1-based) among n on which the scope rendered by request.
    std::vector<int> RenderedFrames(int n, double dt) {
        std::vector<int> frames;
        for (int i = 1; i <= n; ++i) {
            // The count is compared around each single frame, so a frame is listed once even if
            // the camera rendered more than once in it.
            const int before = camera->renderCount();
            Frames(1, dt);
            if (camera->renderCount() > before) frames.push_back(i);
        }
        return frames;
    }
    engine::Camera* camera = nullptr;
    ScopeEffectAcog* scope = nullptr;
};

// Half and Quarter give the same frames whatever the frame length, while Fixed depends on it. At
// 20 renders a second one is due every 0.05 s, which is 3 frames of 1/60 s, so frames 3 and 6 fall
// among the 8 and the next would be frame 9.
TEST_F(ScopeTest, HalfQuarterAndFixedRenderOnEveryNthFrameOfASteadyRate) {
    struct Case {
        ScopeRenderLimit limit;
        float fixed;
        double dt;
        std::vector<int> frames;
    } cases[] = {
        {ScopeRenderLimit::Half, 30, 1.0 / 60, {2, 4, 6, 8}},
        {ScopeRenderLimit::Half, 30, 1.0 / 30, {2, 4, 6, 8}},
        {ScopeRenderLimit::Quarter, 30, 1.0 / 60, {4, 8}},
        {ScopeRenderLimit::Quarter, 30, 1.0 / 45, {4, 8}},
        {ScopeRenderLimit::Fixed, 30, 1.0 / 60, {2, 4, 6, 8}},
        {ScopeRenderLimit::Fixed, 20, 1.0 / 60, {3, 6}},
    };
    for (const Case& c : cases) {
        // The cases share one scope, so the timer goes back to zero; time left over from the case
        // before would shift the first render.
        scope->fpsTimer = 0;
        scope->cameraFPS = {c.limit, c.fixed};
        EXPECT_EQ(RenderedFrames(8, c.dt), c.frames) << "limit " << int(c.limit) << " fixed " << c.fixed << " dt " << c.dt;
        EXPECT_FALSE(camera->enabled()) << "a limited camera renders only when asked";
    }
}

TEST_F(ScopeTest, NoLimitReEnablesTheCameraAndANotAllowedEffectLeavesItAlone) {
    scope->cameraFPS = {ScopeRenderLimit::Half, 30};
    Frames(1);
    ASSERT_FALSE(camera->enabled());
    scope->cameraFPS.limit = ScopeRenderLimit::None;
    Frames(1);
    EXPECT_TRUE(camera->enabled());
    scope->ToggleScopeEffect(false);
    // Switched off by hand: with no limit set an allowed effect would turn the camera on again, so
    // its staying off shows that the effect keeps its hands off.
    camera->SetEnabled(false);
    scope->cameraFPS.limit = ScopeRenderLimit::None;
    Frames(3);
    EXPECT_FALSE(camera->enabled());
    // Allowed again first, so the false read below can only come from disabling the component.
    scope->ToggleScopeEffect(true);
    scope->SetEnabled(false);
    EXPECT_FALSE(scope->allowScopeEffect) << "disabling disallows";
}

// A rate of zero has no interval between renders, so the scope falls back to every second frame.
// Six frames run with the bad rate, yet the message appears once.
TEST_F(ScopeTest, AFixedRateOfZeroIsLoggedOnceAndRendersAtHalfRate) {
    scope->cameraFPS = {ScopeRenderLimit::Fixed, 0};
    EXPECT_EQ(RenderedFrames(6, 1.0 / 60), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(log.CountSubstring("fixed render rate 0 is not above 0"), 1);
}

}  // namespace
