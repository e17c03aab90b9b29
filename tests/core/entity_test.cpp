/*
 * Checks how identities are compared and numbered, how an entity reads its active flag and resets
 * its transform, and when a pooled component raises its events. Equality rests on the number that
 * OnValidate derives from the path, so the rules for deriving it decide which identities count as
 * the same.
 */
#include <gtest/gtest.h>

#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "engine/hash.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;

namespace {

class EntityTest : public testing_support::EngineTest {};

TEST_F(EntityTest, IdentityEqualityByNumberAndNull) {
    IdentityType a, b, c;
    a.addressableHashTableID = 7;
    b.addressableHashTableID = 7;
    c.addressableHashTableID = 8;
    struct Case {
        const IdentityType* x;
        const IdentityType* y;
        bool equal;
    } cases[] = {{&a, &b, true}, {&a, &c, false}, {nullptr, nullptr, true}, {&a, nullptr, false}, {nullptr, &a, false}};
    // Separate objects with the number 7 are equal. Two nulls are equal as well, while a null
    // never equals an identity, whichever side it is on.
    for (const Case& k : cases) EXPECT_EQ(IdentityEquals(k.x, k.y), k.equal);
}

TEST_F(EntityTest, ValidationDerivesNumberOnce) {
    IdentityType empty;
    empty.name = "Empty";
    empty.addressablePath = "";
    empty.addressableHashTableID = 12;
    empty.OnValidate();
    // An empty path clears even a number that was set before, here 12, and does so without a log
    // line.
    EXPECT_EQ(empty.addressableHashTableID, 0);
    EXPECT_TRUE(log.lines().empty());

    IdentityType missing;
    // The path is left unset here, which is not the same as the empty one above: the number is 0
    // in both cases, but the unset path is reported.
    missing.name = "Gone";
    missing.OnValidate();
    EXPECT_EQ(missing.addressableHashTableID, 0);
    EXPECT_TRUE(log.Contains("Gone is Missing Addressable path"));

    IdentityType set;
    set.addressablePath = "a/b";
    set.OnValidate();
    EXPECT_EQ(set.addressableHashTableID, engine::StringToHash("a/b"));
    set.addressablePath = "c/d";
    set.OnValidate();
    // A number that is already there is kept, so changing the path later leaves the identity with
    // the number of the old path.
    EXPECT_EQ(set.addressableHashTableID, engine::StringToHash("a/b"));
}

TEST_F(EntityTest, IsActiveReadsOwnFlagAndMissingIdentityWarns) {
    auto* parent = engine::GameObject::Create("P");
    auto* child = engine::GameObject::Create("C");
    child->transform().SetParent(&parent->transform());
    auto* e = child->AddComponent<Entity>();
    // The warning is logged while the component is being added, before any frame runs.
    EXPECT_TRUE(log.Contains("Entity has no IdentityType assigned: C"));
    parent->SetActive(false);
    // The child is inactive in the scene through its parent, but its own flag is still set, and
    // that flag is what IsActive returns.
    EXPECT_TRUE(e->IsActive());
    e->transform().SetLocalPosition({1, 2, 3});
    e->transform().SetLocalScale({2, 2, 2});
    e->ResetAllLocals();
    EXPECT_EQ(e->transform().localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(e->transform().localScale(), (engine::Vector3{1, 1, 1}));
}

TEST_F(EntityTest, ResetAllLocalsZeroesBothCornerOffsetsOfTheRectangle) {
    auto* canvas = engine::GameObject::Create("Canvas");
    engine::EnsureRectTransform(*canvas).SetSizeDelta({400, 300});
    auto* widget = engine::GameObject::Create("Widget");
    widget->transform().SetParent(&canvas->transform());
    auto& rect = engine::EnsureRectTransform(*widget);
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    // With the anchors at 0 and 1 the offsets act as margins: before the reset the widget is 400 -
    // 10 - 30 = 360 wide and 300 - 20 - 40 = 240 high.
    rect.SetOffsetMin({10, 20});
    rect.SetOffsetMax({-30, -40});
    auto* e = widget->AddComponent<Entity>();
    e->transform().SetLocalScale({2, 2, 2});
    e->ResetAllLocals();
    EXPECT_EQ(rect.offsetMin(), (engine::Vector2{0, 0}));
    EXPECT_EQ(rect.offsetMax(), (engine::Vector2{0, 0}));
    // Stretched over its parent: the rectangle now fills it.
    EXPECT_FLOAT_EQ(rect.rect().width, 400);
    EXPECT_FLOAT_EQ(rect.rect().height, 300);
    EXPECT_EQ(e->transform().localScale(), (engine::Vector3{1, 1, 1}));
}

TEST_F(EntityTest, PooledComponentRaisesSpawnedOnEveryEnableAndDespawnWhileActive) {
    auto* go = engine::GameObject::Create("Fx");
    int spawned = 0;
    bool activeAtDespawn = false;
    // The object is off while the listeners are added, so they are in place for the first enable
    // and it is counted too.
    go->SetActive(false);
    auto* pc = go->AddComponent<PooledComponent>();
    pc->spawnedEvent.AddListener(engine::Delegate<>([&] { ++spawned; }));
    // The flag is read inside the listener because it is already false once Despawn returns.
    // Listeners can therefore still work with an active object.
    pc->despawnedEvent.AddListener(engine::Delegate<>([&] { activeAtDespawn = go->activeSelf(); }));
    go->SetActive(true);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(spawned, 2);
    pc->Despawn();
    EXPECT_TRUE(activeAtDespawn);
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
