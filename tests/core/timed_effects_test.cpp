// Timed effects: random candidates that return to the pool, deactivation timers, billboards.

#include "engine/services.hpp"
#include "core/core_types.hpp"
#include "core/timed_effects.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

class TimedEffectsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        // A fixed seed makes the random picks, and so the counts below, the same on every run.
        CycleSprites::SeedRandom(7);
    }
    void TearDown() override {
        // Withdraws the camera provider before the engine goes down, so it does not reach into the
        // next test.
        cameraService.Release();
        EngineTest::TearDown();
    }
    // Builds an effect whose candidates are inactive children. The entity member follows the
    // latest call, so a second call in one test makes it point to the new object.
    CycleSprites* MakeCycle(int candidates, float time) {
        auto* go = engine::GameObject::Create("Impact");
        entity = go->AddComponent<Entity>();
        auto* c = go->AddComponent<CycleSprites>();
        c->entity = entity;
        c->time = time;
        for (int i = 0; i < candidates; ++i) {
            auto* s = engine::GameObject::Create("Sprite" + std::to_string(i));
            s->transform().SetParent(&go->transform());
            s->SetActive(false);
            c->sprites.emplace_back(s);
        }
        return c;
    }
    Entity* entity = nullptr;
    engine::ServiceToken cameraService;
};

TEST_F(TimedEffectsTest, CycleSpritesPicksEachCandidateAboutEvenly) {
    CycleSprites* c = MakeCycle(3, 100);
    int counts[3] = {};
    for (int i = 0; i < 3000; ++i) {
        c->DisplaySpriteRandomly();
        for (int k = 0; k < 3; ++k)
            if (c->sprite == c->sprites[size_t(k)]) ++counts[k];
        EXPECT_EQ(c->sprite->activeSelf(), true);
    }
    // With an even choice each count has a standard deviation of about 26 (the root of 3000 * 1/3
    // * 2/3), so 120 allows more than four of them.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(counts[k], 1000, 120) << k;
    // Only the shown one is active.
    int active = 0;
    for (auto& s : c->sprites) active += s->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1);

    CycleSprites* single = MakeCycle(1, 1);
    single->DisplaySpriteRandomly();
    EXPECT_EQ(single->sprite, single->sprites[0]);
}

TEST_F(TimedEffectsTest, CycleSpritesFreesItsEntityOnceAfterTheLastCall) {
    CycleSprites* c = MakeCycle(2, 1.0f);
    // The holder is there to show that freeing the entity also detaches it from its parent.
    auto* parent = engine::GameObject::Create("Holder");
    c->transform().SetParent(&parent->transform());
    c->DisplaySpriteRandomly();
    // At 60 frames a second the first timer would end at frame 60. The second call at frame 30
    // moves the end to frame 90, so the effect is alive at frame 70 and gone at 95.
    Frames(30);
    c->DisplaySpriteRandomly();  // a new cycle: the first timer must not free the entity
    Frames(40);                  // 70 frames after the first call
    EXPECT_TRUE(c->gameObject().activeSelf());
    EXPECT_FALSE(entity->allowPooling());
    Frames(25);
    EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_TRUE(entity->allowPooling());
    EXPECT_EQ(c->transform().parent(), nullptr);
    EXPECT_FALSE(c->sprite->activeSelf());
}

TEST_F(TimedEffectsTest, DisableObjectOnTimerCountsFromTheLastEnable) {
    auto* go = engine::GameObject::Create("Flash");
    auto* e = go->AddComponent<Entity>();
    auto* t = go->AddComponent<DisableObjectOnTimer>();
    t->time = 1.0f;
    int plays = 0;
    t->playEvent.AddListener(engine::Delegate<>([&] { ++plays; }));
    // The component was already enabled when it was added, before time and listener were set.
    // Switching it off and on starts a cycle that uses both.
    t->SetEnabled(false);
    t->SetEnabled(true);
    EXPECT_EQ(plays, 1);
    Frames(30);
    t->SetEnabled(false);
    t->SetEnabled(true);
    EXPECT_EQ(plays, 2);
    // The second enable came at frame 30, so the end moves from frame 60 to 90: still active at
    // 70, inactive at 95.
    Frames(40);
    EXPECT_TRUE(go->activeSelf());
    Frames(25);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_TRUE(e->allowPooling());

    auto* idle = engine::GameObject::Create("Idle");
    idle->SetActive(false);  // configured before its first enable, as data would be
    auto* manual = idle->AddComponent<DisableObjectOnTimer>();
    manual->playOnEnable = false;
    idle->SetActive(true);
    Frames(10);
    EXPECT_TRUE(idle->activeSelf());
    EXPECT_FALSE(manual->timerRunning());
    manual->InitiateTimer();
    // The time was left at its default, which runs out within these two frames.
    Frames(2);
    EXPECT_FALSE(idle->activeSelf());
}

TEST_F(TimedEffectsTest, BillboardFacesTheCamera) {
    auto* go = engine::GameObject::Create("Marker");
    go->AddComponent<BillboardScript>();
    go->transform().SetLocalRotation(engine::Quaternion::Euler(10, 20, 30));
    const auto before = go->transform().localRotation();
    Frames(1);
    EXPECT_EQ(go->transform().localRotation(), before);  // no controller: unchanged
    auto* cam = engine::GameObject::Create("Camera");
    cam->transform().SetPosition({10, 0, 0});
    // Captured by value in the provider, so each call gives the same camera transform.
    engine::Ref<engine::Transform> camera = &cam->transform();
    cameraService = engine::RegisterService<BillboardScript::CameraProviderService>([camera] { return camera; });
    Frames(1);
    auto fwd = go->transform().forward();
    // The marker sits at the origin and the camera at (10, 0, 0), so the direction towards it is
    // the x axis.
    EXPECT_NEAR(fwd.x, 1, 1e-5f);
    // Camera and marker now share one position, which leaves no direction to face; the rotation
    // becomes identity.
    cam->transform().SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(go->transform().localRotation(), engine::Quaternion::identity());
}

}  // namespace
