/*
 * Checks how a networked collider turns a hit into a request, gathers the colliders that belong
 * with it, and passes damage on. The fixture builds a root view with an owner and an object id,
 * then hangs colliders on child objects, which find that view through their parents. Small helper
 * components play the holders and the damageable part a collider works with, and record what
 * reaches them. The order of creation matters, because lookups run when a collider comes to life.
 */
#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using engine::GameObject;
using engine::Vector3;

namespace {

// Returns a copy of the list, so a test can empty or refill it between calls and the next
// GetHitables sees the change.
struct Holder : engine::Component, INetworkedColliderHolder {
    std::vector<NetworkedCollider*> list;
    std::vector<NetworkedCollider*> networkedColliders() const override { return list; }
};

// A body-part holder that names every hit box a head and counts the hit reactions.
struct HeadHolder : engine::Component, IBodyPartHolder {
    int reactions = 0;
    bool FindBodyPart(const NetworkedCollider&, BodyPartTypes& kind) const override {
        kind = BodyPartTypes::Head;
        return true;
    }
    void ReactToHit() override { ++reactions; }
};

struct Damageable : engine::Component, IHitable {
    float taken = 0;
    void DecreaseHealth(const DecreaseHealthEvent&) override {}
    void AddHealth(const AddHealthEvent&) override {}
    // Only this overload adds up damage, so a change in taken shows that the collider called the
    // one with a plain amount.
    void DecreaseHealth(float baseDamage, TypeOfHit) override { taken += baseDamage; }
};

class NetworkedColliderTest : public testing_support::EngineTest {
protected:
    // A networked object with a view at the root and colliders on children.
    NetworkView* MakeView() {
        auto* root = GameObject::Create("operator");
        auto* view = root->AddComponent<NetworkView>();
        view->playerID = "player-7";
        view->objectID = Guid::NewGuid();
        return view;
    }
    NetworkedCollider* ChildCollider(NetworkView* view, Vector3 at) {
        auto* go = GameObject::Create("part");
        go->transform().SetParent(&view->transform());
        go->transform().SetPosition(at);
        // The collider is added last, after the object has its parent, because it looks for its
        // view as soon as it is created.
        return go->AddComponent<NetworkedCollider>();
    }
};

}  // namespace

TEST_F(NetworkedColliderTest, HitRequestsNameTheViewsOwnerAndObject) {
    auto* view = MakeView();
    auto* part = ChildCollider(view, {0, 1, 0});
    EXPECT_EQ(part->associatedView(), view);  // found on the parent at creation
    auto request = part->CreateHitRequest({0, 0, -5}, {0, 1, 0}, {0, 0, -1}, "rifle", TypeOfHit::Shot);
    EXPECT_EQ(request->hitType(), HitRequestType::Default);
    EXPECT_EQ(request->hitPlayerID, "player-7");
    EXPECT_EQ(request->gameobjectID, view->objectID);

    // A body part takes its kind from the holder in its parents (Body when none names it) and
    // plays the holder's hit reaction.
    auto* holder = view->gameObject().AddComponent<HeadHolder>();
    auto* go = GameObject::Create("head");
    go->transform().SetParent(&view->transform());
    auto* head = go->AddComponent<NetworkedBodyPartCollider>();
    auto headHit = std::dynamic_pointer_cast<HitBodyPartRequest>(
        head->CreateHitRequest({0, 0, -5}, {0, 1.7f, 0}, {0, 0, -1}, "rifle", TypeOfHit::Shot));
    ASSERT_TRUE(headHit);
    EXPECT_EQ(headHit->bodyPart, BodyPartTypes::Head);
    EXPECT_EQ(headHit->gameobjectID, view->objectID);
    EXPECT_EQ(holder->reactions, 1);

    auto* loose = GameObject::Create("loose part")->AddComponent<NetworkedBodyPartCollider>();
    EXPECT_EQ(loose->bodyPart, BodyPartTypes::Body);
}

TEST_F(NetworkedColliderTest, WithoutAViewOrWhenLocalTheRequestIsAnonymous) {
    auto* plain = GameObject::Create("crate")->AddComponent<NetworkedCollider>();
    auto request = plain->CreateHitRequest({}, {1, 0, 0}, {}, "rifle", TypeOfHit::Melee);
    EXPECT_TRUE(request->hitPlayerID.empty());
    EXPECT_EQ(request->gameobjectID, Guid{});
    EXPECT_EQ(plain->objectID(), Guid{});

    auto* view = MakeView();
    auto* go = GameObject::Create("local");
    // Adding the component to an active object would run the lookup before isLocal could be set,
    // so the object stays inactive until the flag is in place.
    go->SetActive(false);
    go->transform().SetParent(&view->transform());
    auto* local = go->AddComponent<NetworkedCollider>();
    local->isLocal = true;
    go->SetActive(true);
    EXPECT_EQ(local->associatedView(), nullptr);  // a local collider looks nothing up
}

TEST_F(NetworkedColliderTest, GetHitablesPutsTheClosestColliderFirst) {
    auto* view = MakeView();
    auto* holder = view->gameObject().AddComponent<Holder>();
    auto* at5 = ChildCollider(view, {5, 0, 0});
    auto* at3 = ChildCollider(view, {3, 0, 0});
    auto* at4 = ChildCollider(view, {4, 0, 0});
    holder->list = {at5, at3, at4};
    for (auto* c : holder->list) c->networkedColliderHolder = holder;

    std::vector<NetworkedCollider*> hitables;
    // Measured from the origin, the listed colliders lie at 5, 3 and 4. The nearest comes to the
    // front and the other two stay in list order, giving 3, 5, 4 rather than the 3, 4, 5 of a full
    // sort. The collider that was asked, at4, gets no special place.
    auto result = at4->GetHitables({4, 0, 0}, {0, 0, 0}, 10.0f, hitables);
    EXPECT_EQ(hitables, (std::vector<NetworkedCollider*>{at3, at5, at4}));
    // The result gives the nearest collider's position, not the hit point (4, 0, 0) that was
    // passed in.
    EXPECT_TRUE(result.position == Vector3(3, 0, 0));
    EXPECT_EQ(result.objectID, view->objectID);

    // Without a holder the collider stands alone at the hit point; an empty holder reports the hit point too.
    auto* loose = ChildCollider(view, {9, 0, 0});
    // hitables still holds three entries from the call before; this call replaces them instead of
    // appending.
    result = loose->GetHitables({8, 0, 0}, {0, 0, 0}, 10.0f, hitables);
    EXPECT_EQ(hitables, (std::vector<NetworkedCollider*>{loose}));
    EXPECT_TRUE(result.position == Vector3(8, 0, 0));
    holder->list.clear();
    result = at3->GetHitables({2, 0, 0}, {0, 0, 0}, 10.0f, hitables);
    EXPECT_TRUE(hitables.empty());
    EXPECT_TRUE(result.position == Vector3(2, 0, 0));
}

TEST_F(NetworkedColliderTest, DamageGoesToTheObjectsDamageablePartWhenThereIsOne) {
    auto* go = GameObject::Create("wall");
    // The object is activated only after both components are on it, so the collider starts up with
    // the damageable part already beside it.
    go->SetActive(false);
    auto* damage = go->AddComponent<Damageable>();
    auto* collider = go->AddComponent<NetworkedCollider>();
    go->SetActive(true);
    collider->DecreaseHealth(25, TypeOfHit::Shot);
    EXPECT_FLOAT_EQ(damage->taken, 25);
    auto* bare = GameObject::Create("bare")->AddComponent<NetworkedCollider>();
    bare->DecreaseHealth(25, TypeOfHit::Shot);  // nothing to damage: no effect, no crash
}
