/*
 * Exercises the pool's immediate gets and the life of its entries: which entity a get picks, when
 * a load is taken and given back, and how entries are removed. Entities enter the table either
 * through a get, which loads a prefab and files it as template, or through AddToPool, which here
 * files scene objects without one. An entity counts as used while it is active, so tests free it
 * by switching its object off. Destroying a pooled object takes effect a frame later, while keys
 * and references go at once; that is why some checks come before Frames(1) and others after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/services.hpp"
#include "core/pooling.hpp"
#include "engine/reflect.hpp"
#include "pooling_fixture.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

// A data asset that runs a test's code when it is freed (while the pool releases its loads).
struct ReentrantAsset {
    int32_t marker = 0;
    // Static because the loader creates the instance, so a test has no object to set it on. A test
    // that sets it must clear it again before the locals it captured go out of scope.
    static inline std::function<void()> onFree;
    ~ReentrantAsset() {
        if (onFree) onFree();
    }
};

}  // namespace

QM_REFLECT(PoolingSyncTestTypes) {
    engine::reflect::Type<ReentrantAsset>("PoolingReentrantAsset").Field("marker", &ReentrantAsset::marker);
}

namespace {

// An entity that is its own poolable, with each answer the pool asks for open to the test. By
// default it may be handed out while active, until it is marked as used.
class ScenePoolable : public Entity, public IPoolable {
public:
    bool reusable = true;
    bool inactiveAtRoundEnd = false;
    bool used = false;
    Entity* entity() override { return this; }
    bool isUsed() const override { return used; }
    void SetIsUsed(bool v) override { used = v; }
    bool setObjectInactiveAfterRoundEnds() const override { return inactiveAtRoundEnd; }
    bool reuseEvenWhenActive() const override { return reusable; }
};

class PoolingSyncTest : public pooling_test::PoolTest {
protected:
    // Free entities of the pool at the given positions, in registration order.
    std::vector<Entity*> FreeCrates(const IdentityPtr& id, std::vector<Vector3> at) {
        std::vector<Entity*> made;
        for (const Vector3& p : at) {
            // Each entity stays active while the others are made; otherwise the next get would
            // hand the same one out again.
            made.push_back(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr));
            made.back()->transform().SetPosition(p);
        }
        // Freed together only now, which leaves all of them free in the order they were made.
        for (Entity* e : made) e->gameObject().SetActive(false);
        return made;
    }
};

TEST_F(PoolingSyncTest, PositionMatchWinsOverRegistrationOrder) {
    auto id = Identity("pool/crate");
    auto made = FreeCrates(id, {{0, 0, 0}, {5, 0, 0}});
    Entity* first = made[0];
    Entity* second = made[1];
    ASSERT_NE(first, second);
    // The second entity wins although the first is free and was registered earlier.
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, Vector3{5, 0, 0}, false, nullptr), second);
    second->gameObject().SetActive(false);
    // No entity at the position: the earliest registered free one.
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, Vector3{9, 9, 9}, false, nullptr), first);
    // Both entities were made from one loaded prefab, so the count does not grow with them.
    EXPECT_EQ(RefCount("pool/crate"), 1);
}

TEST_F(PoolingSyncTest, ClaimRulesForInactiveHierarchyAndOwnFlag) {
    // By default an entity under an inactive parent counts as free. With onlyRequireActiveSelf
    // only its own flag counts, and that is still on, so it is in use.
    struct Case {
        bool onlyRequireActiveSelf;
        bool expectClaimed;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        PoolingManager::ResetForTests();
        auto id = Identity("pool/crate");
        Entity* e = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
        auto* parent = engine::GameObject::Create("Parent");
        e->transform().SetParent(&parent->transform());
        parent->SetActive(false);  // own flag on, inactive in the hierarchy
        Entity* got = PoolingManager::GetFromPool(id, true, c.onlyRequireActiveSelf, std::nullopt, false, nullptr);
        // Compares with e and not with null, because a refused get may still make a new entity
        // from the filed template.
        EXPECT_EQ(got == e, c.expectClaimed) << "onlyRequireActiveSelf=" << c.onlyRequireActiveSelf;
    }
}

TEST_F(PoolingSyncTest, EntityBeingPooledIsRefusedAndSearchGoesOn) {
    auto id = Identity("pool/crate");
    auto made = FreeCrates(id, {{}, {}});
    Entity* busy = made[0];
    Entity* free = made[1];
    // Set by hand to stand for an entity that is in the middle of being handed out.
    busy->SetIsBeingPooled(true);
    log.Clear();
    // The busy entity comes first in the order, so the search has to meet it, log it once and go
    // on to the next.
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), free);
    EXPECT_EQ(log.CountMessage("Tried pooling an entity that was getting pooled already"), 1);
}

TEST_F(PoolingSyncTest, ThirdPersonWeaponIsNeverHandedOutByMainGet) {
    auto id = Identity("pool/rifle", PoolingType::Weapon);
    Entity* inUse = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);  // files the template
    ASSERT_NE(inUse, nullptr);
    auto* go = engine::GameObject::Create("TP");
    auto* tp = go->AddComponent<quelmark::testing::TestGun>();
    tp->isATPWeapon = true;
    tp->SetAllowPooling(true);
    // Inactive and allowed to be pooled: being a third-person weapon is the one thing that can
    // keep the main get from taking it.
    go->SetActive(false);
    PoolingManager::AddToPool(id, tp, nullptr, true);
    Entity* got = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, tp);
    EXPECT_NE(got, inUse);
    EXPECT_FALSE(IsThirdPersonWeapon(got));
    // The one in use, the third-person one and a newly made one.
    EXPECT_EQ(PoolSize(*id), 3u);
}

TEST_F(PoolingSyncTest, ReusableSceneEntityIsHandedOutWhileActiveUntilUsed) {
    auto id = Identity("pool/crate");
    auto* a = engine::GameObject::Create("A")->AddComponent<ScenePoolable>();
    auto* b = engine::GameObject::Create("B")->AddComponent<ScenePoolable>();
    // Filed without a template, so the pool cannot make a new entity here and has to choose
    // between a and b.
    PoolingManager::AddToPool(id, a, nullptr, false);
    PoolingManager::AddToPool(id, b, nullptr, false);
    // Handing it out marks it as used, which is why the next get goes on to b although both stay
    // active.
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), a);
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), b);
    // Clears the used marks without switching anything off, so a is first in line again.
    PoolingManager::ResetUsageOfAllReusableActiveObjects();
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), a);
}

TEST_F(PoolingSyncTest, RoundEndDeactivatesAndPrunesDeadEntries) {
    auto id = Identity("pool/crate");
    auto* a = engine::GameObject::Create("A")->AddComponent<ScenePoolable>();
    a->inactiveAtRoundEnd = true;
    auto* dead = engine::GameObject::Create("Dead")->AddComponent<Entity>();
    PoolingManager::AddToPool(id, a, nullptr, false);
    PoolingManager::AddToPool(id, dead, nullptr, false);
    // Destroyed behind the pool's back: the table still holds an entry whose entity is gone.
    engine::DestroyImmediate(&dead->gameObject());
    PoolingManager::AddAllActiveObjectsToPool();
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_TRUE(a->allowPooling());
    // Two were filed; the dead entry is dropped and the deactivated one stays.
    EXPECT_EQ(PoolSize(*id), 1u);
}

TEST_F(PoolingSyncTest, NoIdentityGivesNothingSilentlyAndAKeylessOneLogsOneError) {
    log.Clear();
    EXPECT_EQ(PoolingManager::GetFromPool(nullptr, true, false, std::nullopt, false, nullptr), nullptr);
    // A null identity is a quiet no-op, unlike the keyless one below, which must log exactly one
    // line.
    EXPECT_TRUE(log.lines().empty());
    auto zero = std::make_shared<IdentityType>();
    zero->name = "Keyless";
    EXPECT_EQ(PoolingManager::GetFromPool(zero, true, false, std::nullopt, false, nullptr), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("The identity Keyless has no pool key"));
}

TEST_F(PoolingSyncTest, DestroyingLastEntityReleasesLoadAndNextGetReloads) {
    auto id = Identity("pool/crate");
    Entity* e = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
    ASSERT_EQ(RefCount("pool/crate"), 1);
    PoolingManager::DestroyPooledObject(e);
    // This was the key's only entity, so the key goes with it, and its load is given back before
    // any frame runs.
    EXPECT_EQ(PoolingManager::FindPoolKey(*id), nullptr);
    EXPECT_EQ(RefCount("pool/crate"), 0);
    // Lets the delayed destruction finish before the identity is loaded anew.
    Frames(1);
    ASSERT_NE(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), nullptr);
    EXPECT_EQ(RefCount("pool/crate"), 1);
}

TEST_F(PoolingSyncTest, EntityWithoutKeyIsLeftAliveWithWarning) {
    // A Ref can be asked whether its object is still alive; a raw pointer would dangle if the
    // object were destroyed.
    engine::Ref<Entity> e = engine::GameObject::Create("Loose")->AddComponent<Entity>();
    // The identity alone does not make it pooled: it was never filed, so it has no key.
    e->identityType = Identity("pool/crate");
    PoolingManager::DestroyPooledObject(e.get());
    // Without this frame a delayed destruction would not have happened yet, and the alive check
    // would prove nothing.
    Frames(1);
    EXPECT_TRUE(e.alive());
    EXPECT_TRUE(log.Contains("PoolKey is null"));
}

TEST_F(PoolingSyncTest, EmptyTypeFromPoolRemovesSharedBitsOnly) {
    auto weapon = Identity("pool/rifle", PoolingType::Weapon);
    // Carries two type bits. Emptying Weapon removes it as well, since one shared bit is enough.
    auto showcase = Identity("pool/rifle_tp", PoolingType::Weapon | PoolingType::Showcase);
    auto op = Identity("pool/crate", PoolingType::Operator);
    for (auto& id : {weapon, showcase, op})
        ASSERT_NE(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), nullptr);
    PoolingManager::instance()->EmptyTypeFromPool(PoolingType::Weapon);
    EXPECT_EQ(PoolingManager::FindPoolKey(*weapon), nullptr);
    EXPECT_EQ(PoolingManager::FindPoolKey(*showcase), nullptr);
    EXPECT_NE(PoolingManager::FindPoolKey(*op), nullptr);
}

TEST_F(PoolingSyncTest, BadPrefabsFailWithOneErrorNamingTheAddressAndRetry) {
    for (const char* address : {"pool/missing", "pool/broken", "pool/noentity", "pool/unknown"}) {
        auto id = Identity(address);
        for (int attempt = 0; attempt < 2; ++attempt) {
            log.Clear();
            EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), nullptr) << address;
            // The pool's own error names the address once (the loader may add its own line).
            int naming = 0;
            // Counts an error only if it holds both the address and one of the pool's own phrases.
            for (const auto& m : log.messages(engine::LogType::Error))
                if (m.find(address) != std::string::npos &&
                    (m.find("PoolingManager") != std::string::npos || m.find("The prefab of") != std::string::npos))
                    ++naming;
            EXPECT_EQ(naming, 1) << address;
            // No key may stay behind after a failure, so the second attempt starts from nothing
            // and must log its error again.
            EXPECT_EQ(PoolingManager::FindPoolKey(*id), nullptr);
        }
    }
}

TEST_F(PoolingSyncTest, KeysCompareByIdentityNumberAcrossKinds) {
    auto a = Identity("text/a");
    // A copy: another object with the same identity number.
    auto sameNumber = std::make_shared<IdentityType>(*a);
    ASSERT_NE(PoolingManager::GetAssetFromPool<engine::TextAsset>(a), nullptr);
    EntityPoolKey entityKey;
    entityKey.SetIdentity(sameNumber);
    auto assetKey = PoolingManager::FindPoolKey(*a);
    EXPECT_TRUE(entityKey.Equals(*assetKey));
    // Equal keys must hash alike across kinds, or a hashed lookup could miss a key that Equals
    // would accept.
    EXPECT_EQ(entityKey.Hash(), assetKey->Hash());
    // The identity is pooled as an asset, so it cannot hold entities too.
    auto* e = engine::GameObject::Create("E")->AddComponent<Entity>();
    // Gives null instead of filing the entity under a key that holds an asset.
    EXPECT_EQ(PoolingManager::AddToPool(sameNumber, e, nullptr, false), nullptr);
    // The second get shares the first load.
    EXPECT_EQ(PoolingManager::GetAssetFromPool<engine::TextAsset>(sameNumber)->text, "alpha\n");
    EXPECT_EQ(RefCount("text/a"), 1);
}

TEST_F(PoolingSyncTest, ClearAllOperationsReleasesEachHandleOnce) {
    AssetPoolKey<engine::TextAsset> key;
    key.SetIdentity(Identity("text/a"));
    key.SetOperation(engine::AssetHandle<engine::TextAsset>());  // an empty handle is ignored
    EXPECT_EQ(key.operation(), nullptr);
    // Keeps its own reference, so text/a is held twice once the key has its handle as well.
    auto extra = engine::LoadAsset<engine::TextAsset>("text/a");  // another holder of the asset
    key.SetOperation(engine::LoadAsset<engine::TextAsset>("text/a"));
    key.SetOperation(engine::LoadAsset<engine::TextAsset>("text/b"));
    // The first handle set stays the main one; the second is kept beside it.
    EXPECT_EQ(key.operation()->address(), "text/a");
    key.ClearAllOperations();
    // The second call must find nothing left. If it released text/a again, the count would go from
    // 2 past 1 to 0 and take the asset from its other holder.
    key.ClearAllOperations();
    EXPECT_EQ(RefCount("text/a"), 1);
    EXPECT_EQ(RefCount("text/b"), 0);
    extra.Release();
}

TEST_F(PoolingSyncTest, ScenePoolablesAreFiledUnderTheirCatalogueItem) {
    testing_support::TestItemCatalogue catalogue;
    auto item = Identity<ItemObject>("pool/crate");
    // The null entry and the item that does not match come first, so the search has to get past
    // both.
    catalogue.items = {nullptr, Identity<ItemObject>("pool/rifle"), item};
    auto* reusable = engine::GameObject::Create("Reusable")->AddComponent<ScenePoolable>();
    auto* oneShot = engine::GameObject::Create("OneShot")->AddComponent<ScenePoolable>();
    oneShot->reusable = false;
    auto* unlisted = engine::GameObject::Create("Unlisted")->AddComponent<ScenePoolable>();
    // Has no identity at all, which leads to the warning checked below.
    engine::GameObject::Create("Bare")->AddComponent<ScenePoolable>();
    auto* plain = engine::GameObject::Create("Plain")->AddComponent<Entity>();  // not poolable
    reusable->identityType = item;
    oneShot->identityType = std::make_shared<IdentityType>(*item);  // another object, same number
    unlisted->identityType = Identity("pool/noentity");
    plain->identityType = item;
    log.Clear();
    std::vector<Entity*> reported, customised;
    PoolingManager::GetIPoolables([&](const std::vector<Entity*>& all) { reported = all; },
                                  [&](Entity* e) { customised.push_back(e); });
    // Done before the checks, because a failing ASSERT would leave the test early with the
    // catalogue still registered.
    catalogue.Unregister();

    // Reusable, OneShot, Unlisted and Bare. Plain is no poolable and is not reported.
    EXPECT_EQ(reported.size(), 4u);
    // The second callback runs just for entities that were matched to a catalogue item; oneShot
    // matches by number although its identity is another object.
    EXPECT_EQ(customised, (std::vector<Entity*>{reusable, oneShot}));
    ASSERT_EQ(PoolSize(*item), 2u);
    EXPECT_EQ(PoolingManager::FindPoolKey(*item)->identity(), item);
    EXPECT_EQ(PoolingManager::FindPoolKey(*unlisted->identityType), nullptr);
    auto* manager = &PoolingManager::instance()->transform();
    EXPECT_EQ(reusable->transform().parent(), manager);
    EXPECT_TRUE(reusable->gameObject().activeSelf());
    // It cannot be reused while active, so it is switched off on filing to be free for a get. The
    // reusable one may stay visible.
    EXPECT_FALSE(oneShot->gameObject().activeSelf());
    EXPECT_EQ(unlisted->transform().parent(), nullptr);
    EXPECT_TRUE(log.Contains("Bare has no identity item set! Please set one, if it shall be pre pooled!"));
    // Filed entities are handed out by the pool like spawned ones.
    EXPECT_EQ(PoolingManager::GetFromPool(item, true, false, std::nullopt, false, nullptr), reusable);
    // The reusable entity is now marked as used, so the get moves on to the inactive one.
    EXPECT_EQ(PoolingManager::GetFromPool(item, true, false, std::nullopt, false, nullptr), oneShot);
}

TEST_F(PoolingSyncTest, EmptyPoolDestroysEntitiesAndReleasesLoads) {
    auto id = Identity("pool/crate");
    engine::Ref<Entity> e(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr));
    ASSERT_TRUE(e.alive());
    PoolingManager::EmptyPool();
    EXPECT_TRUE(PoolingManager::pools().empty());
    EXPECT_EQ(RefCount("pool/crate"), 0);
    // The table is empty at once, but the object itself goes only when a frame has run.
    Frames(1);
    EXPECT_FALSE(e.alive());
}

TEST_F(PoolingSyncTest, KeyWithoutTemplateGivesNothingOnceItsEntitiesAreInUse) {
    auto id = Identity("pool/crate");
    auto* placed = engine::GameObject::Create("Placed")->AddComponent<Entity>();
    placed->identityType = id;
    // The null template means this key can hand out what was filed, but cannot make more.
    PoolingManager::AddToPool(id, placed, nullptr, false);
    log.Clear();
    // The address is valid and would load, yet the existing key decides: its only entity is
    // active, so the get fails.
    EXPECT_EQ(PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr), nullptr);
    EXPECT_EQ(log.messages(engine::LogType::Error),
              (std::vector<std::string>{"The identity: pool/crate prefab you wanted to instantiate is null!"}));
    EXPECT_EQ(RefCount("pool/crate"), 0);  // nothing was loaded from the address
    EXPECT_EQ(PoolSize(*id), 1u);
}

TEST_F(PoolingSyncTest, NestedEmptyPoolReturnsAtOnceAndGetsGiveNothing) {
    auto crate = Identity("pool/crate");
    auto data = Identity("data/reentrant");
    engine::Ref<Entity> e(PoolingManager::GetFromPool(crate, true, false, std::nullopt, false, nullptr));
    ASSERT_TRUE(e.alive());
    // The returned pointer is not kept, so no owner in the test delays the destructor; it can run
    // while the pool lets go of its loads.
    ASSERT_NE(PoolingManager::GetAssetFromPool<ReentrantAsset>(data), nullptr);
    int freed = 0;
    bool cleaning = false;
    // Starts as a live entity, so the null expected below proves that the get inside the hook
    // really ran and gave nothing.
    Entity* got = e.get();
    std::shared_ptr<ReentrantAsset> asset;
    // Runs from the asset's destructor, in the middle of the outer EmptyPool, and calls back into
    // the pool in three ways. It captures locals by reference.
    ReentrantAsset::onFree = [&] {
        ++freed;
        cleaning = PoolingManager::isCleaningPool();
        PoolingManager::EmptyPool();
        got = PoolingManager::GetFromPool(crate, true, false, std::nullopt, false, nullptr);
        asset = PoolingManager::GetAssetFromPool<ReentrantAsset>(data);
    };
    PoolingManager::EmptyPool();
    // Reset before the captured locals end; an asset freed later would otherwise call a hook with
    // dangling references.
    ReentrantAsset::onFree = nullptr;
    // The nested EmptyPool did not free the asset a second time.
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(cleaning);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(asset, nullptr);
    EXPECT_FALSE(PoolingManager::isCleaningPool());
    // Neither get inside the hook may have filed a new key while the table was being emptied.
    EXPECT_TRUE(PoolingManager::pools().empty());
    EXPECT_EQ(RefCount("pool/crate"), 0);
    Frames(1);
    EXPECT_FALSE(e.alive());
}

TEST_F(PoolingSyncTest, ManagerPrecreatesOnStartAndEmptiesOnDestroyAndQuit) {
    engine::Ref<PoolingManager> old(PoolingManager::instance());
    // Removes the manager that instance() returned, so that the one built below is the only one.
    engine::DestroyImmediate(&old->gameObject());
    auto crate = Identity("pool/crate");
    auto rifle = Identity("pool/rifle");
    engine::GameObject* go = engine::GameObject::Create("Pools");
    // Keeps the new component from starting before its poolSizeOnStart list is filled.
    go->SetActive(false);
    auto* manager = go->AddComponent<PoolingManager>();
    manager->poolSizeOnStart.Set(crate, 3);
    manager->poolSizeOnStart.Set(rifle, 1);
    // Activation starts the manager, which makes its entities inside this call: no frame runs
    // before the checks.
    go->SetActive(true);
    // One entity per listed identity, active, under the manager.
    ASSERT_EQ(PoolSize(*crate), 1u);
    ASSERT_EQ(PoolSize(*rifle), 1u);
    Entity* first = (*PoolingManager::EntitiesOf(*crate))[0].get();
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(first->transform().parent(), &manager->transform());
    EXPECT_EQ(RefCount("pool/crate"), 1);

    // Quitting empties the table.
    runtime().SendApplicationQuit();
    EXPECT_TRUE(PoolingManager::pools().empty());
    EXPECT_EQ(RefCount("pool/crate"), 0);
    // Takes back the quitting state, which is static and would outlive this step, so the gets that
    // follow work normally.
    PoolingManager::SetQuitting(false);

    // Destroying the manager empties it too.
    ASSERT_NE(PoolingManager::GetFromPool(crate, true, false, std::nullopt, false, nullptr), nullptr);
    ASSERT_FALSE(PoolingManager::pools().empty());
    // Delayed, unlike DestroyImmediate above, so a frame has to run before the table and the
    // instance are checked.
    engine::Destroy(go);
    Frames(1);
    EXPECT_TRUE(PoolingManager::pools().empty());
    EXPECT_EQ(RefCount("pool/crate"), 0);
    EXPECT_FALSE(PoolingManager::hasInstance());
}

}  // namespace
