// The gadget base, placed objects and their debris burst, status effects and the electrical
// canister, the smoke grenade and the amp grenade, in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/placeable.hpp"
#include "gadgets/status_effects.hpp"
#include "net/net_types.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_entity.hpp"
#include "support/engine_fixture.hpp"
#include "gadgets/held_gadgets.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// Runs the gadgets against a started network whose local player is "me". Objects are made as owned
// by that player or by "someone-else", since many gadget rules depend on whose object it is, and
// time moves on just by the frames a test asks for.
class GadgetObjects : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        net = replication_world::StartNetwork();
        // The id is set before objects are made: Networked and Operator copy it into the views of
        // the local player's objects, and LocalSide names its match player the same.
        StormvaleNetwork::SetPlayfabId("me");
        RegisterGadgetTypes();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the network stops while the engine world is
        // still there.
        replication_world::StopNetwork();
        EngineTest::TearDown();
    }
    // A match of the local player on that side.
    void LocalSide(PlayerSide side) {
        // Each call replaces the current match with one that holds just the local player, so a
        // test can change sides between passes of a loop.
        auto match = std::make_shared<Match>();
        match->matchID = "m";
        auto me = std::make_shared<MatchPlayer>("me", "me", false);
        me->side = side;
        match->players.push_back(me);
        net->SetCurrentMatch(match);
    }
    // A networked object of the local player (or another one), components added before it
    // comes alive as a template's are.
    template <class T>
    T* Networked(const char* name, bool mine) {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = mine ? StormvaleNetwork::playfabId() : "someone-else";
        v->playerIDHash = mine ? 1 : 2;
        // A fresh id for every object, so two objects of one owner stay distinct.
        v->objectID = Guid::NewGuid();
        T* t = go->AddComponent<T>();
        go->SetActive(true);
        return t;
    }
    // Unlike Networked, this object is active from the start and gets no object id; the view is
    // linked to the entity by hand after both exist.
    player::PlayerEntity* Operator(engine::Vector3 at, bool mine = true) {
        auto* go = engine::GameObject::Create("operator");
        go->transform().SetPosition(at);
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = mine ? StormvaleNetwork::playfabId() : "someone-else";
        v->playerIDHash = mine ? 1 : 2;
        auto* e = go->AddComponent<player::PlayerEntity>();
        e->view = engine::Ref<NetworkView>(v);
        return e;
    }
    static int Count(player::PlayerEntity* e, player::DebuffStates d) {
        // Looks the debuff up with find, so that asking for one that was never applied gives 0 and
        // doesn't add an entry to the map.
        auto it = e->debuffs.find(d);
        return it == e->debuffs.end() ? 0 : it->second;
    }
    StormvaleNetwork* net = nullptr;
};

// ---------------------------------------------------------------- gadget base

TEST_F(GadgetObjects, AGadgetReportsItsClampedTotalOnlyForTheLocalHolderAndRefillsWhenPooled) {
    auto* g = engine::GameObject::Create("gadget")->AddComponent<gadgets::Gadget>();
    EXPECT_TRUE(g->allowCancellation);
    g->SetMaxAmmoInClip(2);
    g->SetMaxAmmoInTotal(3);
    std::vector<float> told;
    g->onAmmoChanged.AddListener(engine::Delegate<float>([&](float v) { told.push_back(v); }));
    g->SetCurrentAmmo(2);
    EXPECT_TRUE(told.empty()) << "no holder";
    g->playerEntity = engine::Ref<player::PlayerEntity>(Operator({}, false));
    g->SetCurrentAmmo(1);
    EXPECT_TRUE(told.empty()) << "a remote holder";
    g->playerEntity = engine::Ref<player::PlayerEntity>(Operator({}, true));
    // With a total of 3, a request for 9 is reported as 3 and one for -4 as 0. The two values set
    // before, with no holder and with a remote one, left no report.
    g->SetCurrentAmmo(9);
    g->SetCurrentAmmo(-4);
    EXPECT_EQ(told, (std::vector<float>{3, 0}));
    g->Cancel();
    g->OnBindingButtonSetup();
    EXPECT_EQ(told.back(), 0);
    g->isReloading = true;
    // Pooling starts from an empty gadget in the middle of a reload: the total returns to 3, the
    // clip to 2, the reload ends and the holder is told 3.
    g->SetAllowPooling(true);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 3);
    EXPECT_FLOAT_EQ(g->currentAmmoInClip(), 2);
    EXPECT_FALSE(g->isReloading);
    EXPECT_TRUE(g->allowPooling());
    EXPECT_EQ(told.back(), 3);
}

// ---------------------------------------------------------------- placeables and debris

TEST_F(GadgetObjects, PlacingAndRemovingSwitchTheLayersOfTheLivePartsAndRaiseTheEvents) {
    auto* p = Networked<gadgets::Placeable>("placed", true);
    p->defaultLayer = 6;
    auto* part = engine::GameObject::Create("part");
    auto* gone = engine::GameObject::Create("gone");
    // One live part, one empty reference and one whose object is about to be destroyed: the layer
    // switch must step over the last two and still reach the first.
    p->layerChange = {engine::Ref<engine::Transform>(&part->transform()), {}, engine::Ref<engine::Transform>(&gone->transform())};
    engine::Destroy(gone);
    // Destroy takes effect at the end of the frame, so a frame has to pass before the reference is
    // really dead.
    Frames(1);
    int placed = 0, removed = 0;
    p->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    p->onRemove.AddListener(engine::Delegate<>([&] { ++removed; }));
    p->Place();
    EXPECT_EQ(part->layer(), 6);
    EXPECT_EQ(placed, 1);
    p->ObjectInstantiated({});
    EXPECT_EQ(placed, 1) << "the owner's copy is placed by its gadget";
    EXPECT_TRUE(p->CanDisplayGrabPopup());
    p->Remove();
    EXPECT_EQ(part->layer(), gadgets::Placeable::kRemovedLayer);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(p->allowPooling());
    EXPECT_FALSE(p->gameObject().activeSelf());

    auto* remote = Networked<gadgets::Placeable>("remote", false);
    int remotePlaced = 0;
    remote->onPlace.AddListener(engine::Delegate<>([&] { ++remotePlaced; }));
    EXPECT_FALSE(remote->CanDisplayGrabPopup());
    remote->showPopupAlways = true;
    EXPECT_TRUE(remote->CanDisplayGrabPopup());
    // For a copy owned by someone else, arriving over the network is what places it, so here the
    // event is raised, unlike for the owner's copy above.
    remote->ObjectInstantiated({});
    EXPECT_EQ(remotePlaced, 1);
    remote->DisposeObject();
    EXPECT_FALSE(remote->gameObject().activeSelf());
}

TEST_F(GadgetObjects, AnExplodedPlaceableBurstsAndIsWholeAgainWhenEnabledAgain) {
    auto* p = Networked<gadgets::Placeable>("placed", true);
    auto* model = engine::GameObject::Create("model");
    model->transform().SetParent(&p->transform(), false);
    p->fbx = engine::Ref<engine::GameObject>(model);
    auto* debrisObject = engine::GameObject::Create("debris");
    debrisObject->transform().SetParent(&p->transform(), false);
    auto* debris = debrisObject->AddComponent<IndestructibleExplosion>();
    // The burst hides its own object when its timer runs out.
    debris->disableObject = engine::Ref<engine::GameObject>(debrisObject);
    for (float x : {0.5f, -0.5f}) {
        auto* piece = engine::GameObject::Create("piece");
        piece->transform().SetParent(&debrisObject->transform(), false);
        piece->transform().SetLocalPosition({x, 2, 0});
        piece->AddComponent<engine::BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
        // Without gravity, any upward speed measured later comes from the blast alone.
        piece->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    }
    // The bodies are gathered while the debris object is still active; it is hidden afterwards, as
    // it is on a whole object.
    debris->CollectRigidBodies();
    ASSERT_EQ(debris->rigidBodies.size(), 2u);
    debrisObject->SetActive(false);
    p->SetIndestructible(debris);
    engine::Physics::SyncTransforms();

    // The blast lies below the pieces. The model gives way to the debris, and the pieces, which
    // were set at height 2, are put back at the local origin before they are pushed.
    p->IExplode({0, -1, 0});
    EXPECT_FALSE(model->activeSelf());
    EXPECT_TRUE(debrisObject->activeSelf());
    EXPECT_TRUE(p->exploded);
    EXPECT_TRUE(p->allowPooling());
    for (const auto& body : debris->rigidBodies)
        EXPECT_EQ(body->transform().localPosition(), engine::Vector3{}) << "back at the local origin";
    Frames(3);  // the forces act in the next fixed step
    for (const auto& body : debris->rigidBodies) EXPECT_GT(body->velocity().y, 0) << "pushed away from the blast below";
    Frames(60 * 4);
    // The next check comes 363 frames, about 6 s, after the first burst but just 2 s after this
    // one. The debris has to be hidden by 305 frames, about 5 s, after this burst.
    debris->Explode({0, -1, 0});  // a second burst restarts the hide timer
    Frames(60 * 2);
    EXPECT_TRUE(debrisObject->activeSelf());
    Frames(60 * 3 + 5);
    EXPECT_FALSE(debrisObject->activeSelf());

    p->gameObject().SetActive(false);
    // Enabling the object again is what undoes the explosion, so a pooled object comes back with
    // its model shown and its debris hidden.
    p->gameObject().SetActive(true);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_FALSE(debrisObject->activeSelf());
    EXPECT_FALSE(p->exploded);
}

// ---------------------------------------------------------------- status effects

class CountingEmitter : public StatusEffectEmitter {
public:
    int checkIns = 0;
    void ObjectCheckIn(ObjectStatusEffects* object) override {
        ++checkIns;
        StatusEffectEmitter::ObjectCheckIn(object);
    }
};

TEST_F(GadgetObjects, AnObjectChecksInOnceAndADestroyedOneIsSkipped) {
    auto* emitter = engine::GameObject::Create("emitter")->AddComponent<CountingEmitter>();
    // Placing makes the emitter known to the manager, which from then on passes check-ins to it;
    // without this the count would stay 0.
    emitter->OnPlace();
    auto* object = engine::GameObject::Create("wall")->AddComponent<ObjectStatusEffects>();
    auto* doomed = engine::GameObject::Create("doomed")->AddComponent<ObjectStatusEffects>();
    StatusEffectsManager* m = StatusEffectsManager::instance();
    m->ObjectCheckIn(object);
    m->ObjectCheckIn(object);
    m->ObjectCheckIn(doomed);
    // Three calls, two check-ins: the second call for the same object is not passed on.
    EXPECT_EQ(emitter->checkIns, 2);
    EXPECT_EQ(m->RetrieveObjects().size(), 2u);
    // Puts the doomed object into the emitter's own list as well, with no effect, so that the
    // emitter's removal also has to walk past a dead entry.
    emitter->CacheStatusEffect(doomed, nullptr);
    engine::Destroy(&doomed->gameObject());
    Frames(1);
    // The lists still hold the destroyed object's entry: every walk skips it.
    m->ObjectCheckIn(engine::GameObject::Create("late")->AddComponent<ObjectStatusEffects>());
    emitter->OnRemove();
    EXPECT_TRUE(m->statusEffectEmitters.empty());
    m->LoadingScene();
    EXPECT_TRUE(m->RetrieveObjects().empty());
}

TEST_F(GadgetObjects, TheOverlayIsRemovedAtItsIndexOrTheLastWhenTheListShrank) {
    auto a = std::make_shared<engine::Material>(), b = std::make_shared<engine::Material>();
    auto overlay = std::make_shared<engine::Material>(), extra = std::make_shared<engine::Material>();
    for (bool shrank : {false, true}) {
        auto* go = engine::GameObject::Create("wall");
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        renderer->SetMaterials({a, b});
        auto* object = go->AddComponent<ObjectStatusEffects>();
        object->affectedMeshRenderer = engine::Ref<engine::Renderer>(renderer);
        auto* effect = object->AddStatusEffect<ReverseStatusEffect>(overlay);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(object->environmentStatusEffect, EnvironmentStatusEffect::ELECTRIFIED);
        // The wall has two materials, a at 0 and b at 1, so the overlay is added at index 2 and
        // the effect remembers that index.
        EXPECT_EQ(effect->arrayElement, 2);
        EXPECT_EQ(renderer->materials().back(), overlay);
        if (shrank) renderer->SetMaterials({a});
        else renderer->SetMaterials({a, b, overlay, extra});
        // Removal goes by the remembered index. In {a, b, overlay, extra} index 2 is the overlay,
        // and {a, b, extra} remains. In {a} there is no index 2, so the last entry goes instead
        // and the list ends up empty.
        object->RemoveStatusEffect(effect);
        using List = std::vector<std::shared_ptr<engine::Material>>;
        EXPECT_EQ(renderer->materials(), shrank ? List{} : (List{a, b, extra}));
        EXPECT_TRUE(object->currentStatusEffects.empty());
    }
}

TEST_F(GadgetObjects, TheCanisterElectrifiesTwoFramesAfterPlacingAndShocksAttackersNotDefenders) {
    for (PlayerSide side : {PlayerSide::Attacker, PlayerSide::Defender}) {
        SCOPED_TRACE(static_cast<int>(side));
        LocalSide(side);
        auto* wall = engine::GameObject::Create("wall")->AddComponent<ObjectStatusEffects>();
        // The wall is known to the manager before the canister is placed, so the canister has to
        // find it among the objects already checked in.
        StatusEffectsManager::instance()->ObjectCheckIn(wall);
        auto* canister = engine::GameObject::Create("canister")->AddComponent<ReverseElectricalEmitter>();
        canister->electricalRadius = 3;
        canister->OnPlace();
        player::PlayerEntity* me = Operator({1, 0, 0});
        canister->client = engine::Ref<player::PlayerEntity>(me);
        // One frame after placing the wall is still plain; two frames more and it carries the
        // effect. The operator stands 1 from the canister, within the radius of 3, for all three
        // frames.
        Frames(1);
        EXPECT_EQ(wall->GetComponent<ReverseStatusEffect>(), nullptr);
        Frames(2);
        EXPECT_NE(wall->GetComponent<ReverseStatusEffect>(), nullptr);
        EXPECT_EQ(canister->affected.size(), 1u);
        const int inRange = Count(me, player::DebuffStates::ELECTROCUTED);
        if (side == PlayerSide::Defender) {
            EXPECT_EQ(inRange, 0);
        } else {
            EXPECT_EQ(inRange, 3) << "one application per frame in range";
            me->transform().SetPosition({10, 0, 0});
            // Out of range no new shocks begin, and after 120 frames the repeats are not yet due.
            // The 40 frames that follow carry the time past 2.5 s, or 150 frames, for all three
            // earlier shocks: 3 + 3 = 6.
            Frames(60 * 2);
            EXPECT_EQ(Count(me, player::DebuffStates::ELECTROCUTED), 3);
            Frames(40);
            EXPECT_GE(Count(me, player::DebuffStates::ELECTROCUTED), 6) << "repeated once per listed frame 2.5 s later";
        }
        canister->OnRemove();
        // The effect is a component, and its removal shows after a frame has passed.
        Frames(1);
        EXPECT_EQ(wall->GetComponent<ReverseStatusEffect>(), nullptr);
        // The manager is shared by both passes, so its list is emptied here and the attacker's
        // wall is not met again in the defender's pass.
        StatusEffectsManager::instance()->LoadingScene();
    }
}

// ---------------------------------------------------------------- smoke and amp

TEST_F(GadgetObjects, SmokeStartsAfterTheGraceAtRestAgainFromZeroAfterAKickAndEndsTheGrenade) {
    auto* smoke = Networked<SmokeGrenade>("smoke", true);
    auto* body = smoke->gameObject().AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    // A kinematic body without speed counts as at rest, so the grace runs from the start.
    body->SetIsKinematic(true);
    smoke->rb = engine::Ref<engine::Rigidbody>(body);
    auto* cloud = engine::GameObject::Create("cloud");
    cloud->SetActive(false);
    smoke->smokeParticle = engine::Ref<engine::GameObject>(cloud);
    Frames(50);
    EXPECT_FALSE(smoke->dispensingSmoke);
    // The body must leave the kinematic state before it is given a speed, as a kinematic body is
    // not moved by its velocity. Coming to rest takes the opposite order below.
    body->SetIsKinematic(false);
    body->SetVelocity({0, 0, 3});  // kicked
    Frames(1);
    body->SetVelocity({});
    body->SetIsKinematic(true);
    // 50 frames before the kick and 58 after it make 108, far more than the grace, and still no
    // smoke: the wait began again from zero. With 4 more, 62 since the kick, the smoke is out.
    Frames(58);
    EXPECT_FALSE(cloud->activeSelf()) << "the grace restarted after the kick";
    Frames(4);
    EXPECT_TRUE(smoke->dispensingSmoke);
    EXPECT_TRUE(cloud->activeSelf());
    // A little over 10 s later the cloud is hidden and the grenade itself is switched off.
    Frames(60 * 10 + 5);
    EXPECT_FALSE(cloud->activeSelf());
    EXPECT_FALSE(smoke->gameObject().activeSelf());
}

TEST_F(GadgetObjects, OnlyTheOwnersClientAsksForTheSmoke) {
    auto* smoke = Networked<SmokeGrenade>("smoke", false);
    auto* body = smoke->gameObject().AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);
    smoke->rb = engine::Ref<engine::Rigidbody>(body);
    // Twice as long at rest as the grenade above needed, so ownership alone keeps this one from
    // smoking.
    Frames(120);
    EXPECT_FALSE(smoke->dispensingSmoke);
}

TEST_F(GadgetObjects, TheAmpGrenadeSticksOnItsLayersAndItsDisposalPlaysTheElectronicHit) {
    auto& audio = platform::UseRecordingAudio();
    auto* amp = Networked<AmpGrenadeGadget>("amp", false);
    auto* body = amp->gameObject().AddComponent<engine::Rigidbody>();
    amp->rigidBody = engine::Ref<engine::Rigidbody>(body);
    amp->collisionLayers = 1u << 0;
    NetworkHashtable data;
    // The surface normal travels with the spawn data in a compact vector record; the grenade keeps
    // it for the moment it sticks.
    data.Add("normals", RecordPtr(std::make_shared<Vector3Short>(1.0f, 0.0f, 0.0f)));
    amp->ObjectInstantiated(data);
    EXPECT_EQ(amp->cachedNormals, (engine::Vector3{1, 0, 0}));
    engine::Collision hit;
    hit.layer = 4;
    // Layer 4 is not in the mask, so the grenade flies on. The same collision on layer 0 stops the
    // body and turns the grenade's up axis to the normal it was spawned with, here +x.
    amp->OnCollisionEnter(hit);
    EXPECT_FALSE(body->isKinematic());
    hit.layer = 0;
    amp->OnCollisionEnter(hit);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_NEAR(amp->transform().up().x, 1.0f, 1e-5f);
    amp->transform().SetPosition({1, 2, 3});
    amp->DisposeObject();
    ASSERT_FALSE(audio.oneShots().empty());
    EXPECT_EQ(audio.oneShots().back().eventPath, "event:/ImpactSounds/HitElectronic");
    EXPECT_EQ(audio.oneShots().back().position, (engine::Vector3{1, 2, 3}));
    EXPECT_TRUE(amp->allowPooling());
}

}  // namespace

namespace {

// The local operator as the grenade sees it, set by the test.
class TestAmp : public AmpGrenadeGadget {
public:
    // Empty until the test sets it, and client() then returns null.
    engine::Ref<player::PlayerEntity> local;
    player::PlayerEntity* client() const override { return local.get(); }
};

TEST_F(GadgetObjects, AnotherPlayersAmpGrenadeAmpsTheLocalOperatorInReachAndInSightOnceAFrame) {
    LocalSide(PlayerSide::Defender);
    auto* amp = Networked<TestAmp>("amp", false);
    amp->empDistance = 5;
    amp->blockingLayers = 1u << 0;
    player::PlayerEntity* me = Operator({3, 0, 0});
    amp->local = engine::Ref<player::PlayerEntity>(me);
    // The operator stands 3 away, within the reach of 5, with nothing between: one application for
    // each of the three frames.
    Frames(3);
    EXPECT_EQ(Count(me, player::DebuffStates::AMP), 3);
    // Behind a wall: the log line every frame instead.
    auto* wall = engine::GameObject::Create("wall");
    wall->transform().SetPosition({1.5f, 0.5f, 0});
    // The box spans x from 1.4 to 1.6, between the grenade at 0 and the operator at 3, on layer 0,
    // which is in the blocking mask.
    wall->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 4, 4});
    engine::Physics::SyncTransforms();
    // Cleared so that the two messages counted below can come from these two frames alone.
    log.Clear();
    Frames(2);
    EXPECT_EQ(Count(me, player::DebuffStates::AMP), 3);
    int behind = 0;
    for (const auto& m : log.messages(engine::LogType::Log)) behind += m == "Player is in range but behind object";
    EXPECT_EQ(behind, 2);
    engine::Destroy(wall);
    // With the wall gone this frame may amp the operator again, so the count to compare with is
    // read after it.
    Frames(1);
    // Out of reach, or electrocuted: nothing.
    const int before = Count(me, player::DebuffStates::AMP);
    // In reach and in plain sight, so the electrocution alone holds the amp back. It is then set
    // to zero before the operator moves to 8, beyond the reach of 5, so that distance is tested by
    // itself.
    me->ApplyDebuff(player::DebuffStates::ELECTROCUTED);
    Frames(2);
    EXPECT_EQ(Count(me, player::DebuffStates::AMP), before);
    me->debuffs[player::DebuffStates::ELECTROCUTED] = 0;
    me->transform().SetPosition({8, 0, 0});
    Frames(2);
    EXPECT_EQ(Count(me, player::DebuffStates::AMP), before);
}

TEST_F(GadgetObjects, AnAttackerAndTheGrenadesOwnClientAreNeverAmped) {
    for (bool ownGrenade : {true, false}) {
        // Each pass breaks one condition. A defender would be amped but for the grenade being
        // their own; the other grenade is someone else's, but the local player is an attacker. In
        // both the operator stands well within reach.
        LocalSide(ownGrenade ? PlayerSide::Defender : PlayerSide::Attacker);
        auto* amp = Networked<TestAmp>("amp", ownGrenade);
        amp->empDistance = 5;
        player::PlayerEntity* me = Operator({1, 0, 0});
        amp->local = engine::Ref<player::PlayerEntity>(me);
        Frames(3);
        EXPECT_EQ(Count(me, player::DebuffStates::AMP), 0);
    }
}

}  // namespace
