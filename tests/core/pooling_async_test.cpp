/*
 * Covers the gets that answer through a callback, and the pre-pooling of whole identity lists. A
 * request that a free entity can serve, or that has an empty identity, is answered inside the
 * call; one that has to load is answered while the runtime runs. Requests for the same identity
 * share one running load, tracked in the manager's runningAsyncIDs, which must be empty again once
 * all callbacks have run. The tests therefore check some results straight after the call and
 * others only after RunUntil.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pooling.hpp"
#include "pooling_fixture.hpp"

using namespace quelmark;

namespace {

class PoolingAsyncTest : public pooling_test::PoolTest {
protected:
    // Counts entities that are alive, allowed to be pooled and inactive in the hierarchy, so one
    // under an inactive parent counts as free too. An identity without a pool gives 0.
    static int FreeCount(const IdentityType& id) {
        int n = 0;
        if (auto* list = PoolingManager::EntitiesOf(id))
            for (const auto& ref : *list)
                if (Entity* e = ref.get(); e && e->allowPooling() && !e->gameObject().activeInHierarchy()) ++n;
        return n;
    }
};

TEST_F(PoolingAsyncTest, SameFrameRequestsShareOneLoadAndKeepTheirOwnParent) {
    auto id = Identity("pool/crate");
    auto* parent = engine::GameObject::Create("Holder");
    std::vector<Entity*> got;
    PoolingManager::GetFromPoolAsync([&](Entity* e) { got.push_back(e); }, id, true, false, std::nullopt, false,
                                     nullptr);
    PoolingManager::GetFromPoolAsync([&](Entity* e) { got.push_back(e); }, id, true, false, std::nullopt, false,
                                     &parent->transform());
    // Checked before the runtime is run: two requests are open, yet only one load was started.
    EXPECT_EQ(RefCount("pool/crate"), 1);
    ASSERT_TRUE(runtime().RunUntil([&] { return got.size() == 2; }, 20));
    ASSERT_NE(got[0], nullptr);
    ASSERT_NE(got[1], nullptr);
    // The load is shared, the entities are not: each request gets its own copy.
    EXPECT_NE(got[0], got[1]);
    // Relies on callbacks arriving in request order, so that got[1] belongs to the request that
    // named a parent.
    EXPECT_EQ(got[1]->transform().parent(), &parent->transform());
    EXPECT_EQ(RefCount("pool/crate"), 1);
    EXPECT_TRUE(PoolingManager::instance()->runningAsyncIDs.empty());
}

TEST_F(PoolingAsyncTest, WaitersRetryAfterAFailedLoad) {
    auto id = Identity("pool/missing");
    int calls = 0, failures = 0;
    auto cb = [&](Entity* e) {
        ++calls;
        // The comparison adds 1 for a null entity and 0 otherwise.
        failures += e == nullptr;
    };
    PoolingManager::GetFromPoolAsync(cb, id, true, false, std::nullopt, false, nullptr);
    PoolingManager::GetFromPoolAsync(cb, id, true, false, std::nullopt, false, nullptr);
    ASSERT_TRUE(runtime().RunUntil([&] { return calls == 2; }, 20));
    EXPECT_EQ(failures, 2);
    // The waiter loaded again itself: one error per load, with the loader's reason.
    EXPECT_EQ(log.CountMessage("Object is Null: pool/missing because Asset 'pool/missing': file "
                               "'tests/data/pooling/prefabs/does_not_exist.prefab.json' not found"),
              2);
    // A failed load has to leave the running list just as a good one does.
    EXPECT_TRUE(PoolingManager::instance()->runningAsyncIDs.empty());
}

TEST_F(PoolingAsyncTest, FreeEntityIsDeliveredBeforeTheCallReturns) {
    auto id = Identity("pool/crate");
    Entity* e = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
    // Switching the object off is what makes it free for the next get.
    e->gameObject().SetActive(false);
    Entity* got = nullptr;
    PoolingManager::GetFromPoolAsync([&](Entity* x) { got = x; }, id, true, false, std::nullopt, false, nullptr);
    // The runtime is not run in between, so this holds only if the callback ran inside the call.
    EXPECT_EQ(got, e);
    EXPECT_TRUE(e->gameObject().activeSelf());
}

TEST_F(PoolingAsyncTest, EmptyIdentityReportsNoneAtOnceWithWarning) {
    auto zero = std::make_shared<IdentityType>();
    zero->name = "Nothing";
    bool called = false;
    // The 7 is a caller's value that the pool passes through to the callback; the lambda accepts
    // only a null entity together with that same 7.
    PoolingManager::GetFromPoolAsync<int>([&](Entity* e, int p) { called = !e && p == 7; }, 7, zero, true, false,
                                          std::nullopt, false, nullptr);
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains("You attempted to spawn an empty identity type in async spawn: Nothing"));
}

TEST_F(PoolingAsyncTest, PrePoolClampCountsFreeEntities) {
    // With the clamp, expected is a target for the free total: 1 free and 3 expected ends at 3, 3
    // free stays at 3, and 4 free stays at 4 because nothing is removed. Without it, 0 free and 2
    // expected ends at 3.
    struct Case {
        int freeBefore;
        bool clamp;
        int expected;
        int freeAfter;
    } cases[] = {{1, true, 3, 3}, {3, true, 3, 3}, {4, true, 3, 4}, {0, false, 2, 3}};
    for (const Case& c : cases) {
        PoolingManager::ResetForTests();
        auto id = Identity("pool/crate");
        for (int i = 0; i < c.freeBefore; ++i) {
            Entity* e = PoolingManager::GetFromPool(id, false, false, std::nullopt, false, nullptr);
            ASSERT_NE(e, nullptr);
            // Kept in use until all are made, so the next get makes a new one.
            e->gameObject().SetActive(true);
        }
        // With freeBefore 0 nothing was filed, so there may be no list to walk.
        if (auto* list = PoolingManager::EntitiesOf(*id))
            for (const auto& ref : *list) ref->gameObject().SetActive(false);
        IdentityCounts counts;
        counts[id] = c.expected;
        bool done = false;
        PoolingManager::CreatePoolAsyncFromDictionary(counts, [&] { done = true; }, c.clamp);
        ASSERT_TRUE(runtime().RunUntil([&] { return done; }, 50));
        EXPECT_EQ(FreeCount(*id), c.freeAfter) << c.freeBefore << " free, clamp " << c.clamp;
    }
}

TEST_F(PoolingAsyncTest, PrePoolSkipsIdentitiesWithoutAddress) {
    auto noAddress = std::make_shared<IdentityType>();
    noAddress->name = "Blank";
    // A number other than zero, so the identity is not an empty one and fails for its lack of an
    // address alone.
    noAddress->addressableHashTableID = 5;
    IdentityCounts counts;
    counts[noAddress] = 2;
    bool done = false;
    PoolingManager::CreatePoolAsyncFromDictionary(counts, [&] { done = true; }, true);
    // With every entry skipped there is nothing to wait for, so the done callback runs inside the
    // call.
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.Contains("No addressable path for identity: Blank"));
}

TEST_F(PoolingAsyncTest, ThirdPersonRequestTakesOnlyThirdPersonWeapons) {
    auto item = Identity<ItemObject>("pool/rifle", PoolingType::Weapon);
    item->TpAddressablePath = "pool/rifle_tp";
    // Left inactive, so a free main copy is in the pool while the third-person request runs and
    // has to be passed over.
    Entity* main = PoolingManager::GetFromPool(item, false, false, std::nullopt, false, nullptr);
    ASSERT_NE(main, nullptr);
    Entity* tp = nullptr;
    PoolingManager::GetTPPrefabFromPoolAsync([&](Entity* e) { tp = e; }, item, false, false, false, nullptr);
    ASSERT_TRUE(runtime().RunUntil([&] { return tp != nullptr; }, 20));
    EXPECT_TRUE(IsThirdPersonWeapon(tp));
    // Both free now: a third-person request hands out the third-person copy at once.
    Entity* again = nullptr;
    PoolingManager::GetTPPrefabFromPoolAsync([&](Entity* e) { again = e; }, item, true, false, false, nullptr);
    EXPECT_EQ(again, tp);
    // One main and one third-person copy: the second request reused its entity and made no third.
    EXPECT_EQ(PoolSize(*item), 2u);
}

TEST_F(PoolingAsyncTest, AsyncAssetGetsShareOneLoad) {
    auto id = Identity("text/b");
    std::vector<std::shared_ptr<engine::TextAsset>> got;
    auto cb = [&](std::shared_ptr<engine::TextAsset> a) { got.push_back(a); };
    PoolingManager::GetAssetFromPoolAsync<engine::TextAsset>(cb, id);
    PoolingManager::GetAssetFromPoolAsync<engine::TextAsset>(cb, id);
    ASSERT_TRUE(runtime().RunUntil([&] { return got.size() == 2; }, 20));
    // Both callers get the same asset object, and the pool keeps one reference for it.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(RefCount("text/b"), 1);
}

}  // namespace
