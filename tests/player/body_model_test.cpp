/*
 * Spawns operators in a test world and checks the body that hangs from each one: ragdoll, renderer
 * layers, materials, hit boxes and health. Tests reach the body through the entity's
 * playerModelEntity, and its hit boxes through the bodyPartHolder list. Effects are triggered by
 * direct calls, rays or messages handed to the client, and timed ones are then played out by
 * running frames. Time is relative to the last trigger, so the order of calls and waits within a
 * test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/session/stormvale_network.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;
using engine::Vector3;

class BodyModelTest : public PlayerWorldTest {
protected:
    // Returns a pointer into the holder's own list, so callers may compare it with the address of
    // a loop element. It is null when no hit box object has that name, which is why most callers
    // assert on it first.
    static BodyPart* Part(PlayerModelEntity& model, const std::string& name) {
        for (auto& p : model.bodyPartHolder->bodyParts)
            if (p.networkedCollider->gameObject().GetName() == name) return &p;
        return nullptr;
    }
    // Turns seconds into whole frames at 60 per second. Adding 0.5 rounds to the nearest frame, so
    // a product that lands just below a whole number is not cut short: 3.1 s is 186 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    static int MeshLayer(PlayerModelEntity& model) { return model.renderers[0]->gameObject().layer(); }
};

TEST_F(BodyModelTest, DeathPushFromTheFrontWithALegNearest) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    BodyPart* leg = Part(model, "LegLeft");
    ASSERT_NE(leg, nullptr);
    // Half a unit from the left leg makes it the nearest part. On an unrotated body the right leg,
    // 0.3 to the side, is about 0.58 away.
    model.physicsAffectorPos = leg->rigidbody->transform().position() + Vector3{0, 0, 0.5f};
    // One direction serves every part. It runs from the affector to the model's own position, not
    // to each part.
    const Vector3 dir = (model.transform().position() - model.physicsAffectorPos).normalized();
    // False hands the body to physics: the controller goes off and the parts stop being kinematic,
    // which lets them carry a velocity.
    model.TogglePhysics(false);
    EXPECT_FALSE(model.controller->enabled());
    for (auto& p : model.bodyPartHolder->bodyParts) {
        SCOPED_TRACE(p.networkedCollider->gameObject().GetName());
        EXPECT_FALSE(p.rigidbody->isKinematic());
        // With a force of 10 the nearest part leaves at 10, and each other part at 10 * 0.5 + 0.1
        // = 5.1.
        const Vector3 expected = &p == leg ? dir * model.deathForce : dir * (model.deathForce * 0.5f + 0.1f);
        EXPECT_LT(Vector3::Distance(p.rigidbody->velocity(), expected), 1e-3f);
    }
    // The halving for the farther parts must not be written back to the field, or the next death
    // would push more weakly.
    EXPECT_FLOAT_EQ(model.deathForce, 10.0f);
}

TEST_F(BodyModelTest, DeathPushFromTheModelsOwnPositionMovesNothing) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    // The offset is zero here, so there is no direction to push in. Velocities must come out as
    // exact zeros, not as the result of dividing by a zero length.
    model.physicsAffectorPos = model.transform().position();
    model.TogglePhysics(false);
    for (auto& p : model.bodyPartHolder->bodyParts) EXPECT_EQ(p.rigidbody->velocity(), Vector3::zero());
    model.TogglePhysics(true);
    for (auto& p : model.bodyPartHolder->bodyParts) EXPECT_TRUE(p.rigidbody->isKinematic());
    EXPECT_TRUE(model.controller->enabled());
}

// The hit boxes stand where the body authors them when it spawns, and again when a ragdoll
// (which scatters them) goes back to the animated state, as a pooled body does for reuse.
TEST_F(BodyModelTest, HitBoxesStandWhereAuthoredAtSpawnAndAfterARagdoll) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    struct Box {
        const char* name;
        Vector3 local;
    };
    // Positions are local to each part's parent. Head has to stay first, because the ragdoll check
    // below reads boxes[0].
    const Box boxes[] = {{"Head", {0, 0.75f, 0}},         {"Torso", {0, 0.25f, 0}},
                         {"ArmLeft", {-0.35f, 0.3f, 0}},  {"ArmRight", {0.35f, 0.3f, 0}},
                         {"LegLeft", {-0.15f, -0.45f, 0}}, {"LegRight", {0.15f, -0.45f, 0}}};
    // A failed ASSERT inside this lambda leaves only the lambda, so the test itself carries on.
    auto expectAuthored = [&](const char* when) {
        for (const Box& b : boxes) {
            SCOPED_TRACE(std::string(when) + " " + b.name);
            BodyPart* part = Part(model, b.name);
            ASSERT_NE(part, nullptr);
            EXPECT_LT(Vector3::Distance(part->rigidbody->transform().localPosition(), b.local), 1e-4f);
            EXPECT_LT(engine::Quaternion::Angle(part->rigidbody->transform().localRotation(), engine::Quaternion::identity()),
                      0.01f);
            EXPECT_TRUE(part->rigidbody->isKinematic());
        }
    };
    expectAuthored("at spawn");
    // The affector must differ from the model's position, otherwise the parts would get no push.
    model.physicsAffectorPos = model.transform().position() + Vector3{0, 0, 1};
    model.TogglePhysics(false);
    Seconds(1);
    BodyPart* head = Part(model, "Head");
    ASSERT_NE(head, nullptr);
    // Guards the last check: if the head had not moved, finding it in its authored place would
    // prove nothing.
    EXPECT_GT(Vector3::Distance(head->rigidbody->transform().localPosition(), boxes[0].local), 0.1f) << "the ragdoll moved";
    model.TogglePhysics(true);
    // No frame runs after the switch back, so TogglePhysics(true) itself has to restore positions,
    // rotations and the kinematic state.
    expectAuthored("back from the ragdoll");
}

// The side layer (attacker 14, defender 13) and spotting (30) each fall back 3 s after the
// last change.
TEST_F(BodyModelTest, RendererLayersFallBackThreeSecondsAfterTheLastChange) {
    PlayerEntity* own = SpawnLocal();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(own && copy);
    PlayerModelEntity& attacker = *own->playerModelEntity;
    PlayerModelEntity& defender = *copy->playerModelEntity;
    EXPECT_EQ(MeshLayer(attacker), 14);
    EXPECT_EQ(MeshLayer(defender), 13);
    Seconds(3.1f);
    // Despite its name, OriginalRendererLayerMask is compared with a plain layer number, not a bit
    // mask.
    EXPECT_EQ(MeshLayer(attacker), attacker.OriginalRendererLayerMask);
    EXPECT_EQ(MeshLayer(defender), 15);

    // Spotted at 0 s and again at 2 s. At 4.5 s a wait counted from the first spot would have
    // ended at 3 s, but the one from the second runs to 5 s, so the layer is still 30. At 5.1 s it
    // has fallen back.
    defender.ChangeRendererLayer(30);
    Seconds(2);
    defender.ChangeRendererLayer(30);
    Seconds(2.5f);
    EXPECT_EQ(MeshLayer(defender), 30) << "the second spot restarted the wait";
    Seconds(0.6f);
    EXPECT_EQ(MeshLayer(defender), defender.OriginalRendererLayerMask);
}

TEST_F(BodyModelTest, DissolveReachesOneAfterOneSecondAndKeepsIt) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    ASSERT_FALSE(model.materials.empty());
    model.DissolveMaterial(true);
    Seconds(0.5f);
    // The amount rises evenly with time. The tolerance of 0.05 allows about three frames of 1/60 s
    // either way.
    EXPECT_NEAR(model.materials[0]->GetFloat("_DissolveAmount"), 0.5f, 0.05f);
    Seconds(0.6f);
    // 1.1 s have passed, so the ramp must stop at exactly 1 and not run on to 1.1.
    EXPECT_FLOAT_EQ(model.materials[0]->GetFloat("_DissolveAmount"), 1.0f);
    Seconds(1);
    EXPECT_FLOAT_EQ(model.materials[0]->GetFloat("_DissolveAmount"), 1.0f);
    model.ResetPlayerModelFully();
    // Read without running a frame: the reset clears the amount at once.
    EXPECT_FLOAT_EQ(model.materials[0]->GetFloat("_DissolveAmount"), 0.0f);
}

TEST_F(BodyModelTest, HighlightAppendsAndOneResetRemovesEveryCopy) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    // A copy of the list, not a reference, so it still holds the original materials after the
    // highlights are added.
    const auto before = model.renderers[0]->sharedMaterials;
    auto glow = std::make_shared<engine::Material>();
    model.ChangeHighlight(glow);
    // The same material again is appended again, not merged, so the list grows by two. The single
    // reset must then remove both entries and leave the rest in order.
    model.ChangeHighlight(glow);
    EXPECT_EQ(model.renderers[0]->sharedMaterials.size(), before.size() + 2);
    model.ResetHighlight();
    EXPECT_EQ(model.renderers[0]->sharedMaterials, before);
}

// ---------------------------------------------------------------- hit boxes

// A ray at the remote copy's head: a body-part request naming its owner and object, and the
// hit reaction on the copy; after the views are removed a plain request, and the corpse goes
// 3 s later.
TEST_F(BodyModelTest, RayAtTheHeadThenAtTheCorpse) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    Frames(2);
    PlayerModelEntity& model = *copy->playerModelEntity;
    const Vector3 head = Part(model, "Head")->networkedCollider->transform().position();
    // Starts 5 units from the head along negative z and looks along positive z, so the range of 20
    // is ample. The mask 1u << 15 lets the ray meet layer 15 alone.
    const Vector3 start = head + Vector3{0, 0, -5};
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(start, Vector3{0, 0, 1}, hit, 20, 1u << 15)) << "hit boxes of other operators";
    ASSERT_EQ(hit.gameObject()->GetName(), "Head");

    // Building the request also has a side effect: it sets OnHit on the body animator of the
    // operator that was hit.
    auto request = StormvaleNetwork::CreateHitObject(start, hit.point, hit.normal, "AR00", TypeOfHit::Shot, hit.collider);
    auto part = std::dynamic_pointer_cast<HitBodyPartRequest>(request);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->bodyPart, BodyPartTypes::Head);
    EXPECT_EQ(part->hitPlayerID, "p2");
    EXPECT_EQ(part->gameobjectID, copy->view->objectID);
    EXPECT_EQ(part->weaponID, "AR00");
    EXPECT_TRUE(copy->GetAnimator(AnimatorType::BODY_ANIMATOR)->GetBool("OnHit")) << "the hit reaction plays";

    // The earlier hit is reused on purpose. The collider is the same, so only the removal of the
    // views can turn the request into a plain one without a player ID.
    model.bodyPartHolder->RemoveViews();
    auto plain = StormvaleNetwork::CreateHitObject(start, hit.point, hit.normal, "AR00", TypeOfHit::Shot, hit.collider);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<HitBodyPartRequest>(plain), nullptr);
    EXPECT_TRUE(plain->hitPlayerID.empty());

    // Brackets the 3 s wait: at 2.9 s the corpse is still shown, at 3.1 s it is hidden and may be
    // pooled.
    Seconds(2.9f);
    EXPECT_TRUE(model.gameObject().activeSelf());
    EXPECT_TRUE(model.renderers[0]->enabled());
    Seconds(0.2f);
    EXPECT_FALSE(model.gameObject().activeSelf());
    EXPECT_FALSE(model.renderers[0]->enabled());
    EXPECT_TRUE(model.allowPooling());
}

TEST_F(BodyModelTest, RemovingTheViewsAgainRestartsTheWaitAndAnInactiveHolderGoesAtOnce) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    BodyPartHolder& holder = *copy->playerModelEntity->bodyPartHolder;
    holder.RemoveViews();
    Seconds(2);
    // Called again at 2 s, so the wait now ends at 5 s instead of 3 s. The holder is still active
    // at 4.5 s and gone at 5.2 s.
    holder.RemoveViews();
    Seconds(2.5f);
    EXPECT_TRUE(holder.gameObject().activeSelf());
    Seconds(0.7f);
    EXPECT_FALSE(holder.gameObject().activeSelf());

    PlayerEntity* other = SpawnRemoteReady("TestOpLow");
    ASSERT_NE(other, nullptr);
    BodyPartHolder& idle = *other->playerModelEntity->bodyPartHolder;
    // With the holder already inactive there is nothing to wait for: RemoveViews must leave no
    // routine running.
    idle.gameObject().SetActive(false);
    idle.RemoveViews();
    EXPECT_FALSE(idle.gameObject().activeSelf());
    EXPECT_FALSE(idle.disappearRoutine.running());
}

TEST_F(BodyModelTest, HitBoxMissingFromTheHoldersListReportsBody) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    auto* go = engine::GameObject::Create("Stray");
    // The stray box sits under the model, so it can find the holder, but it is never added to
    // bodyParts. Its type therefore falls back to Body.
    go->transform().SetParent(&copy->playerModelEntity->transform());
    auto* stray = go->AddComponent<NetworkedBodyPartCollider>();
    EXPECT_EQ(stray->holder(), static_cast<IBodyPartHolder*>(copy->playerModelEntity->bodyPartHolder.get()));
    EXPECT_EQ(stray->bodyPart, BodyPartTypes::Body);
    EXPECT_EQ(stray->material, ImpactMaterial::MEAT);
    EXPECT_EQ(Part(*copy->playerModelEntity, "Head")->networkedCollider->bodyPart, BodyPartTypes::Head);
    // Arms and legs share one type, so a leg reports ArmsLegs.
    EXPECT_EQ(Part(*copy->playerModelEntity, "LegRight")->networkedCollider->bodyPart, BodyPartTypes::ArmsLegs);
}

// The holder link is set as the body is built, so an explosion reaching one hit box reports the
// operator at the part nearest the throwable, and plays the hit reaction.
TEST_F(BodyModelTest, ExplosionThroughTheHolderPicksTheNearestPart) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    PlayerModelEntity& model = *copy->playerModelEntity;
    NetworkedCollider* torso = Part(model, "Torso")->networkedCollider.get();
    EXPECT_EQ(torso->networkedColliderHolder, static_cast<INetworkedColliderHolder*>(model.bodyPartHolder.get()));
    // Half a unit above the head. By the authored heights the head is 0.5 away, the torso 1.0 and
    // the arms about 1.01.
    const Vector3 nearHead = Part(model, "Head")->networkedCollider->transform().position() + Vector3{0, 0.5f, 0};
    std::vector<NetworkedCollider*> reached;
    // Asked of the torso, yet the answer comes from the whole holder: all six boxes are listed and
    // the head, being nearest, is first.
    ExplosiveHitableResult r = torso->GetHitables(torso->transform().position(), nearHead, 3, reached);
    EXPECT_EQ(reached.size(), 6u);
    EXPECT_EQ(r.objectID, copy->view->objectID);
    EXPECT_EQ(reached.front(), Part(model, "Head")->networkedCollider.get());
    EXPECT_TRUE(copy->GetAnimator(AnimatorType::BODY_ANIMATOR)->GetBool("OnHit"));
}

// A DecreaseHealth (15) message lowers the remote copy's health without the owner's events;
// on the local player's operator it raises them.
TEST_F(BodyModelTest, DecreaseHealthMessageReachesTheRemoteCopyWithoutOwnerEvents) {
    PlayerEntity* own = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(own && copy);
    int ownerEvents = 0;
    // Both delegates raise the same counter through the captured reference, so the remote copy
    // must leave it at 0 for the final count of 1 to hold.
    auto count = [&](const std::string&, const StatsPtr&) { ++ownerEvents; };
    copy->healthComponent->onLocalObjectReceivedDamage->AddListener(engine::Delegate<std::string, StatsPtr>(count));
    own->healthComponent->onLocalObjectReceivedDamage->AddListener(engine::Delegate<std::string, StatsPtr>(count));
    int emptied = 0;
    copy->healthComponent->noHealthEvent->AddListener(engine::Delegate<>([&] { ++emptied; }));

    // Hands the message straight to the client's receive event. The object ID decides which
    // operator loses health.
    auto send = [&](float damage, const Guid& id) {
        OfflineMessageReceivedEventsArgs m(static_cast<uint16_t>(RS::DecreaseHealth),
                                           RecordPtr(std::make_shared<DecreaseHealthEvent>(damage, "me", Vector3{}, id)));
        client->InvokeMessageReceived(m);
    };
    send(25, copy->view->objectID);
    EXPECT_FLOAT_EQ(copy->healthComponent->GetHealth(), 75);
    EXPECT_FLOAT_EQ(copy->health(), 75) << "the entity reads its health component's stat";
    // 500 from 75 stops at 0 instead of going negative, and on a remote copy even that does not
    // raise noHealthEvent.
    send(500, copy->view->objectID);
    EXPECT_FLOAT_EQ(copy->healthComponent->GetHealth(), 0);
    EXPECT_EQ(ownerEvents, 0);
    EXPECT_EQ(emptied, 0);

    send(10, own->view->objectID);
    EXPECT_FLOAT_EQ(own->healthComponent->GetHealth(), 90);
    EXPECT_FLOAT_EQ(own->health(), 90);
    EXPECT_EQ(ownerEvents, 1);
}

}  // namespace
