// The pool's free index: an entity a get passed over as in use is handed out again once
// something frees it, and never while it stays in use.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/transform.hpp"
#include "support/test_gun.hpp"
#include "pooling_fixture.hpp"

using namespace quelmark;

namespace {

// An IPoolable added to an object next to its entity.
// A destructible surface in its least form: the pool sees its usage flags only.
class TestSurface : public IShardexSurface {
public:
    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    void InitializeMesh() override {}
    void RefreshMesh() override {}
};

class LatePoolable : public engine::Component, public IPoolable {
public:
    bool used = false;
    Entity* entity() override { return GetComponent<Entity>(); }
    bool isUsed() const override { return used; }
    void SetIsUsed(bool v) override { used = v; }
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }
};

class PoolFreeIndexTest : public pooling_test::PoolTest {
protected:
    // A pool filed without a template: a get with nothing free gives nullptr.
    IdentityPtr id = Identity("index/crate");

    Entity* Make(const std::string& name) {
        auto* e = engine::GameObject::Create(name)->AddComponent<Entity>();
        e->identityType = id;
        e->SetAllowPooling(true);
        PoolingManager::AddToPool(id, e, nullptr, false);
        return e;
    }
    Entity* Get() { return PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr); }
    // Whether a get still looks at the entity (its free-index bit).
    static bool Looked(const Entity* e) {
        for (const auto& entry : PoolingManager::pools())
            for (size_t i = 0; i < entry.entities.size(); ++i)
                if (entry.entities[i].get() == e) return entry.mayBeFree[i / 64] >> (i % 64) & 1;
        ADD_FAILURE() << "entity not pooled";
        return false;
    }
};

TEST_F(PoolFreeIndexTest, EntityPassedOverAsUsedIsHandedOutOnceFreed) {
    using Step = std::function<void(Entity&, engine::GameObject& parent)>;
    struct Case {
        const char* name;
        Step before;  // leaves the entity in use
        Step change;
        bool freed;
    };
    const Step nothing = [](Entity&, engine::GameObject&) {};
    const Case cases[] = {
        {"own object deactivated", nothing, [](Entity& e, engine::GameObject&) { e.gameObject().SetActive(false); },
         true},
        {"parent deactivated",
         [](Entity& e, engine::GameObject& p) { e.transform().SetParent(&p.transform()); },
         [](Entity&, engine::GameObject& p) { p.SetActive(false); }, true},
        {"moved under an inactive parent", [](Entity&, engine::GameObject& p) { p.SetActive(false); },
         [](Entity& e, engine::GameObject& p) { e.transform().SetParent(&p.transform()); }, true},
        {"pooling allowed again",
         [](Entity& e, engine::GameObject&) {
             e.SetAllowPooling(false);
             e.gameObject().SetActive(false);
         },
         [](Entity& e, engine::GameObject&) { e.SetAllowPooling(true); }, true},
        {"IPoolable added later", nothing,
         [](Entity& e, engine::GameObject&) { e.gameObject().AddComponent<LatePoolable>(); }, true},
        {"IPoolable no longer used",
         [](Entity& e, engine::GameObject&) { e.gameObject().AddComponent<LatePoolable>()->used = true; },
         [](Entity& e, engine::GameObject&) { e.GetComponent<LatePoolable>()->used = false; }, true},
        // Still in use: never handed out.
        {"nothing changed", nothing, nothing, false},
        {"pooling forbidden while active", nothing, [](Entity& e, engine::GameObject&) { e.SetAllowPooling(false); },
         false},
        {"inactive but pooling forbidden",
         [](Entity& e, engine::GameObject&) { e.SetAllowPooling(false); },
         [](Entity& e, engine::GameObject&) { e.gameObject().SetActive(false); }, false},
        {"parent reactivated",
         [](Entity& e, engine::GameObject& p) {
             p.SetActive(false);
             e.SetAllowPooling(false);
             e.transform().SetParent(&p.transform());
         },
         [](Entity&, engine::GameObject& p) { p.SetActive(true); }, false},
    };
    for (const Case& c : cases) {
        PoolingManager::ResetForTests();
        Entity* e = Make(std::string("Crate ") + c.name);
        auto* parent = engine::GameObject::Create("Parent");
        c.before(*e, *parent);
        EXPECT_EQ(Get(), nullptr) << c.name;  // passes the entity over
        c.change(*e, *parent);
        EXPECT_EQ(Get(), c.freed ? e : nullptr) << c.name;
        // Taken, it is active again, but under an inactive parent it still is free.
        const bool stillFree = c.freed && !e->gameObject().activeInHierarchy();
        EXPECT_EQ(Get(), stillFree ? e : nullptr) << c.name << ": after it was taken";
    }
}

TEST_F(PoolFreeIndexTest, DeadEntityPassedOverIsStillRemovedWithItsWarning) {
    Entity* a = Make("A");
    Entity* b = Make("B");
    EXPECT_EQ(Get(), nullptr);
    engine::DestroyImmediate(&a->gameObject());
    log.Clear();
    b->gameObject().SetActive(false);
    EXPECT_EQ(Get(), b);
    EXPECT_EQ(log.CountMessage("Entity in pool is null, removing it"), 1);
    EXPECT_EQ(PoolSize(*id), 1u);
}

// Across several words of the index, with entries removed in between: the free ones come
// out in registration order, each once, and a used one never.
TEST_F(PoolFreeIndexTest, FreeEntitiesComeOutInOrderAcrossRemovals) {
    std::vector<Entity*> all;
    for (int i = 0; i < 200; ++i) all.push_back(Make("Crate " + std::to_string(i)));
    EXPECT_EQ(Get(), nullptr);
    for (int dead : {0, 63, 64, 127})
        engine::DestroyImmediate(&all[size_t(dead)]->gameObject());
    const std::vector<int> freed = {5, 65, 128, 129, 199};
    for (int i : freed) all[size_t(i)]->gameObject().SetActive(false);
    // Removing dead entries shifts the later ones; a bit must stay with its entity.
    EXPECT_EQ(Get(), all[5]);
    std::vector<Entity*> got;
    while (Entity* e = Get()) got.push_back(e);
    EXPECT_EQ(got, (std::vector<Entity*>{all[65], all[128], all[129], all[199]}));
    EXPECT_EQ(PoolSize(*id), 196u);
    all[130]->gameObject().SetActive(false);
    EXPECT_EQ(Get(), all[130]);
    EXPECT_EQ(Get(), nullptr);
}

// A surface's usage is told to the pool when it ends: a used one is passed over without being
// looked at again, and handed out once it is no longer used (directly or by the round's reset).
TEST_F(PoolFreeIndexTest, ReportingPoolableInUseIsLookedAtAgainOnceFreed) {
    for (const bool byRoundReset : {false, true}) {
        PoolingManager::ResetForTests();
        Entity* e = Make(byRoundReset ? "Surface reset" : "Surface freed");
        auto* surface = e->gameObject().AddComponent<TestSurface>();
        EXPECT_EQ(Get(), e);  // unused: taken while active
        EXPECT_TRUE(surface->isUsed());
        EXPECT_EQ(Get(), nullptr);
        EXPECT_FALSE(Looked(e));
        if (byRoundReset) PoolingManager::ResetUsageOfAllReusableActiveObjects();
        else surface->SetIsUsed(false);
        EXPECT_TRUE(Looked(e));
        EXPECT_EQ(Get(), e) << byRoundReset;
    }
}

// What changes unseen keeps the entity looked at: a poolable that does not report, two
// poolables, a third-person weapon. A first-person weapon in use follows the entity's rules.
TEST_F(PoolFreeIndexTest, UnseenChangesKeepTheEntityLookedAt) {
    Entity* late = Make("Late");
    late->gameObject().AddComponent<LatePoolable>()->used = true;
    Entity* two = Make("Two");
    two->gameObject().AddComponent<TestSurface>()->SetIsUsed(true);
    two->gameObject().AddComponent<TestSurface>()->SetIsUsed(true);
    auto* tp = engine::GameObject::Create("TP")->AddComponent<quelmark::testing::TestGun>();
    tp->isATPWeapon = true;
    tp->SetAllowPooling(true);
    tp->gameObject().SetActive(false);
    PoolingManager::AddToPool(id, tp, nullptr, true);
    auto* fp = engine::GameObject::Create("FP")->AddComponent<quelmark::testing::TestGun>();
    fp->SetAllowPooling(true);
    PoolingManager::AddToPool(id, fp, nullptr, false);
    EXPECT_EQ(Get(), nullptr);
    EXPECT_TRUE(Looked(late));
    EXPECT_TRUE(Looked(two));
    EXPECT_TRUE(Looked(tp));
    EXPECT_FALSE(Looked(fp));
    tp->isATPWeapon = false;  // written directly: still found
    EXPECT_EQ(Get(), tp);
    fp->gameObject().SetActive(false);
    EXPECT_EQ(Get(), fp);
}

}  // namespace
