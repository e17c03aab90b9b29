/*
 * Checks the pool kinds that hold assets instead of entities: a material bundle with named extra
 * lists, a single text asset, and a pair of animation assets. Each test builds an identity from an
 * address, asks PoolingManager for it through a sync or async get, and compares the result with
 * the loader's reference counts, so a leaked or doubled load shows up as a wrong number. Async
 * tests run the runtime until their callback has stored a value. The pool table is shared static
 * state, which is why a test that loops over variants resets it first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pooling.hpp"
#include "pooling_fixture.hpp"

using namespace quelmark;

namespace {

// The two item kinds the asset pools read, as the item model shapes them.
class SkinObject : public ItemObjectBase, public IAssetBundleIdentity {
public:
    ExtraAssetAddresses materialsForAttachments;
    const ExtraAssetAddresses& extraAssets() const override { return materialsForAttachments; }
};
class WepAnimObject : public ItemObjectBase {
public:
    // Address of the second asset of the pair; the first one comes from the identity's own
    // addressablePath.
    std::string weaponAnimPath;
    ItemLink<IdentityType> weaponID;
};

class PoolingAssetsTest : public pooling_test::PoolTest {
protected:
    // A skin whose main material is mat/a, with one good and one missing attachment material.
    std::shared_ptr<SkinObject> Skin() {
        auto skin = Identity<SkinObject>("mat/a");
        // The bad address shares a list with a good one, while "grip" has a list of its own. That
        // shows a failed load costs neither its neighbour nor the other list.
        skin->materialsForAttachments = {{"scope", {"mat/b", "mat/missing"}}, {"grip", {"mat/c"}}};
        return skin;
    }
    // A null entry becomes "<null>", so a lost asset shows up as a readable mismatch instead of a
    // crash.
    static std::vector<std::string> Texts(const std::vector<std::shared_ptr<engine::TextAsset>>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a ? a->text : "<null>");
        return out;
    }
    static std::vector<std::string> Names(const std::vector<std::shared_ptr<SkinMaterialAsset>>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a ? a->name : "<null>");
        return out;
    }
    // An ASSERT in here ends only this helper, not the test that called it, so the caller's later
    // checks still run after a failure.
    static void ExpectSkinBundle(const std::shared_ptr<AssetBundle<SkinMaterialAsset>>& bundle) {
        ASSERT_NE(bundle, nullptr);
        ASSERT_NE(bundle->mainAsset(), nullptr);
        EXPECT_EQ(bundle->mainAsset()->name, "alpha");
        EXPECT_EQ(bundle->mainAsset()->shader, "Quelmark/WeaponSkin");
        EXPECT_EQ(bundle->mainAsset()->GetColor("_BaseColor"), engine::Color::red());
        // Counts the lists, not the materials: "scope" and "grip" make 2, although three
        // attachment addresses were given.
        ASSERT_EQ(bundle->customAssets().size(), 2u);
        // The missing material is left out of its list.
        EXPECT_EQ(Names(bundle->customAssets().at("scope")), std::vector<std::string>{"beta"});
        EXPECT_EQ(Names(bundle->customAssets().at("grip")), std::vector<std::string>{"gamma"});
    }
};

TEST_F(PoolingAssetsTest, BundleLoadsMainAndExtrasOnceSyncAndAsync) {
    for (bool async : {false, true}) {
        // Without this the async round would find the bundle of the sync round and load nothing.
        PoolingManager::ResetForTests();
        auto skin = Skin();
        std::vector<std::shared_ptr<AssetBundle<SkinMaterialAsset>>> got;
        if (async) {
            auto cb = [&](std::shared_ptr<AssetBundle<SkinMaterialAsset>> b) { got.push_back(b); };
            // Both requests go out before the runtime is run, so the second one arrives while the
            // first is not yet delivered.
            PoolingManager::GetAssetBundleFromPoolAsync<SkinMaterialAsset>(cb, skin);
            PoolingManager::GetAssetBundleFromPoolAsync<SkinMaterialAsset>(cb, skin);
            // Has to be an ASSERT: got[0] and got[1] are read below and do not exist until both
            // callbacks have run.
            ASSERT_TRUE(runtime().RunUntil([&] { return got.size() == 2; }, 30));
        } else {
            got.push_back(PoolingManager::GetAssetBundleFromPool<SkinMaterialAsset>(skin));
            got.push_back(PoolingManager::GetAssetBundleFromPool<SkinMaterialAsset>(skin));
        }
        ExpectSkinBundle(got[0]);
        EXPECT_EQ(got[0], got[1]) << "async " << async;
        // Two gets still leave a count of 1, because the reference belongs to the pool and not to
        // each caller.
        for (const char* address : {"mat/a", "mat/b", "mat/c"}) EXPECT_EQ(RefCount(address), 1) << address;
        // Emptying the pool releases every load of the bundle.
        PoolingManager::EmptyPool();
        // The vector still holds both bundle pointers here, so the counts drop because the pool
        // gives its loads back, not because the last pointer went away.
        for (const char* address : {"mat/a", "mat/b", "mat/c"}) EXPECT_EQ(RefCount(address), 0) << address;
    }
}

TEST_F(PoolingAssetsTest, AsyncLoadFinishingAfterASyncGetKeepsOneKeyAndOneReference) {
    auto id = Identity("text/b");
    std::shared_ptr<engine::TextAsset> asyncGot;
    PoolingManager::GetAssetFromPoolAsync<engine::TextAsset>([&](auto a) { asyncGot = a; }, id);
    // Overtakes the async load started above, which has had no chance to finish, and files the key
    // first.
    auto syncGot = PoolingManager::GetAssetFromPool<engine::TextAsset>(id);
    ASSERT_NE(syncGot, nullptr);
    // Cleared after the sync get, so the error check at the end covers just the late finish of the
    // async load.
    log.Clear();
    ASSERT_TRUE(runtime().RunUntil([&] { return asyncGot != nullptr; }, 20));
    EXPECT_EQ(asyncGot, syncGot);
    EXPECT_EQ(PoolingManager::pools().size(), 1u);
    // Two loads were started for one address. The late one must give its reference back, or the
    // count would stay at 2.
    EXPECT_EQ(RefCount("text/b"), 1);
    EXPECT_TRUE(log.messages(engine::LogType::Error).empty());
}

TEST_F(PoolingAssetsTest, AnimationPairLoadsBothOrNeither) {
    auto anim = Identity<WepAnimObject>("text/a");
    anim->weaponAnimPath = "text/b";
    auto pair = PoolingManager::GetAnimObjectFromPool<engine::TextAsset>(anim);
    // The order is fixed: the identity's own address first, weaponAnimPath second.
    EXPECT_EQ(Texts(pair), (std::vector<std::string>{"alpha\n", "beta\n"}));
    EXPECT_EQ(PoolingManager::GetAnimObjectFromPool<engine::TextAsset>(anim), pair);
    EXPECT_EQ(RefCount("text/a"), 1);

    // A missing second asset: nothing pooled, the first load released, the next get retries.
    auto broken = Identity<WepAnimObject>("text/c");
    broken->weaponAnimPath = "text/missing";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Cleared per attempt; otherwise the message of attempt 0 would satisfy the check of
        // attempt 1.
        log.Clear();
        EXPECT_TRUE(PoolingManager::GetAnimObjectFromPool<engine::TextAsset>(broken).empty());
        EXPECT_TRUE(log.Contains("Object is Null: text/missing because Asset 'text/missing': file "
                                 "'tests/data/pooling/text/does_not_exist.txt' not found"))
            << attempt;
        EXPECT_EQ(PoolingManager::FindPoolKey(*broken), nullptr);
        EXPECT_EQ(RefCount("text/c"), 0);
    }
}

TEST_F(PoolingAssetsTest, IdentityPooledAsOneKindIsRefusedAsAnother) {
    auto id = Identity<WepAnimObject>("text/a");
    id->weaponAnimPath = "text/b";
    // Files the identity as a single asset, which makes the pair request below a clash of kinds.
    ASSERT_NE(PoolingManager::GetAssetFromPool<engine::TextAsset>(id), nullptr);
    log.Clear();
    EXPECT_TRUE(PoolingManager::GetAnimObjectFromPool<engine::TextAsset>(id).empty());
    EXPECT_EQ(log.CountMessage("The identity text/a is already pooled as another kind"), 1);
    // The refused request must leave no load of the second asset behind.
    EXPECT_EQ(RefCount("text/b"), 0);
}

TEST_F(PoolingAssetsTest, PrePoolLoadsASkinAsABundleWithoutEntities) {
    auto skin = Skin();
    auto crate = Identity("pool/crate");
    IdentityCounts counts;
    counts[skin] = 3;
    counts[crate] = 1;
    bool done = false;
    PoolingManager::CreatePoolAsyncFromDictionary(counts, [&] { done = true; }, true);
    ASSERT_TRUE(runtime().RunUntil([&] { return done; }, 60));
    auto key = PoolingManager::FindPoolKey(*skin);
    // The cast gives null for a key of another kind, so it proves that the skin was filed as a
    // material bundle.
    auto* bundleKey = dynamic_cast<AssetBundlePoolKey<SkinMaterialAsset>*>(key.get());
    ASSERT_NE(bundleKey, nullptr);
    ExpectSkinBundle(bundleKey->assetBundle);
    // The count of 3 asked for above has no meaning for a bundle: no entity is made.
    EXPECT_EQ(PoolSize(*skin), 0u);
    // The identity after the skin is pre-pooled too.
    EXPECT_GE(PoolSize(*crate), 1u);
    // A second pre-pool of the skin finds it pooled and loads nothing again.
    done = false;
    PoolingManager::CreatePoolAsyncFromDictionary(counts, [&] { done = true; }, true);
    ASSERT_TRUE(runtime().RunUntil([&] { return done; }, 60));
    // Compares pointers: the same key object has to survive the second run, not an equal new one.
    EXPECT_EQ(PoolingManager::FindPoolKey(*skin), key);
    EXPECT_EQ(RefCount("mat/a"), 1);
}

}  // namespace
