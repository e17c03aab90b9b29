// The wall and floor charge gadget: the surface test, a charge placed on a wall (published,
// placed, listed with the holder and set off by the detonator), damage cancelling the deploy,
// the camera's turn taken the short way round, bots' reach and direct placement, and the
// ability form's list.

#include <gtest/gtest.h>

#include "core/animation_events.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"
#include "gadgets/placement_fixture.hpp"
#include "player/health_component.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// A destructible surface as the gadgets see it.
class TestSurface : public IShardexSurface {
public:
    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    void InitializeMesh() override {}
    void RefreshMesh() override {}
    const char* typeName() const override { return "TestSurface"; }
};

// Holds a world with six pooled charges and an operator whose health component is linked to the
// entity. Tests take a gadget from Gadget(), put a surface ahead of the head camera with Wall(),
// and drive the deploy with Fire() and Frames().
class WallAndFloor : public gadget_test::GadgetWorld {
protected:
    void SetUp() override {
        GadgetWorld::SetUp();
        chargeItem = PoolItem("breach_charge");
        for (int i = 0; i < 6; ++i)
            Pooled<gadgets::Placeable>(chargeItem, [](engine::GameObject& go) {
                // GadgetEvents carries the Hide() call with which the tests end a deploy by hand,
                // and DetonationComponent carries the event they count. The tests fetch both from
                // the charge and use them without a null check.
                go.AddComponent<GadgetEvents>();
                auto* d = go.AddComponent<DetonationComponent>();
                d->disableAfterDetonation = false;
            });
        health = op->AddComponent<player::HealthComponent>();
        entity->healthComponent = engine::Ref<player::HealthComponent>(health);
    }
    template <class T = PlaceWallAndFloorGadget>
    T* Gadget(float ammo = 2) {
        // The order counts: spawn has to be set before SetActive(true), because enabling is when
        // the gadget takes a charge into placeable. Initialize() comes last, on an active gadget
        // whose fields are filled in.
        T* g = HeldGadget<T>("breach", ammo);
        g->spawn = chargeItem;
        g->validAreas = ~0u;
        g->trackPlaceable = true;
        g->gameObject().SetActive(true);
        g->Initialize();
        return g;
    }
    // A wall on layer 6 right ahead of the head camera.
    engine::BoxCollider* Wall(float z = 0.8f) { return Box("wall", {0, 1, z}, {4, 4, 0.2f}, 6); }
    // Fills in just the collider, so isValid is judged on the object that was hit and not on a
    // point, normal or distance.
    engine::RaycastHit HitOn(engine::Collider* c) {
        engine::RaycastHit hit;
        hit.collider = c;
        return hit;
    }
    player::HealthComponent* health = nullptr;
    std::shared_ptr<ItemObject> chargeItem;
};

// Expected results are 2 for a wall, 1 for a floor and 0 for a refusal. The rows set the sources
// against each other: an object mesh in a wall zone on layer 6 gives 0, though that zone or that
// layer alone gives 2, and a hatch zone on layer 6 gives 1.
TEST_F(WallAndFloor, TheSurfaceTestReadsTheMeshUseCaseThenTheZoneKindThenLayerSix) {
    struct Case {
        const char* what;
        int layer;
        int useCase;  // -1: no destructible mesh
        int zone;     // -1: no zone
        int expected;
    };
    const Case cases[] = {
        {"mesh wall", 0, 1, -1, 2},        {"mesh floor", 0, 2, -1, 1},
        {"mesh none on layer 6", 6, 0, -1, 0}, {"mesh object in a zone on layer 6", 6, 3, 1, 0},
        {"window zone", 0, -1, 0, 2},      {"wall zone", 0, -1, 1, 2},
        {"door zone", 0, -1, 2, 2},        {"hatch zone", 6, -1, 3, 1},
        {"unknown zone kind on layer 6", 6, -1, 9, 2}, {"layer 6", 6, -1, -1, 2},
        {"other layer", 3, -1, -1, 0},
    };
    for (const Case& c : cases) {
        auto* collider = Box(c.what, {0, -50, 0}, {1, 1, 1}, c.layer);
        // The -1 marker decides whether the component exists at all. A use case of 0 still adds a
        // mesh, which is why that row gives 0 on layer 6 while the row without a mesh there gives
        // 2.
        if (c.useCase >= 0) collider->gameObject().AddComponent<TestSurface>()->meshUseCase = static_cast<MeshUseCaseEnum>(c.useCase);
        if (c.zone >= 0) collider->gameObject().AddComponent<FortificationZone>()->fortification = static_cast<Fortifications>(c.zone);
        EXPECT_EQ(PlaceWallAndFloorGadget::isValid(HitOn(collider)), c.expected) << c.what;
    }
    // A zone on a parent counts; the collider's own comes first.
    auto* parent = engine::GameObject::Create("zone parent");
    parent->AddComponent<FortificationZone>()->fortification = Fortifications::HATCHBARRICADE;
    // Starts with no zone of its own, so the parent's hatch gives 1. Adding a door zone to the
    // child then changes the answer to 2.
    auto* child = Box("zone child", {0, -60, 0}, {1, 1, 1});
    child->transform().SetParent(&parent->transform(), true);
    EXPECT_EQ(PlaceWallAndFloorGadget::isValid(HitOn(child)), 1);
    child->gameObject().AddComponent<FortificationZone>()->fortification = Fortifications::DOORBARRICADE;
    EXPECT_EQ(PlaceWallAndFloorGadget::isValid(HitOn(child)), 2);
}

TEST_F(WallAndFloor, AChargeOnTheWallIsPublishedPlacedListedAndSetOffByTheDetonator) {
    auto* g = Gadget();
    Wall();
    auto* charge = g->placeable.get();
    ASSERT_TRUE(charge);
    EXPECT_EQ(&*charge->transform().parent(), &g->transform()) << "held in hand";
    EXPECT_FALSE(charge->allowPooling());
    EXPECT_EQ(charge->WepGadgetId(), g->identityType);
    int placed = 0;
    charge->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));

    g->Fire();
    EXPECT_TRUE(g->placedown);
    EXPECT_TRUE(mc->_frozen());
    EXPECT_TRUE(wc->isFortifying);
    EXPECT_EQ(g->shardexVersion, PlaceWallAndFloorGadget::kWall);
    // The deploy goes on over frames, so the progress bar is checked after some have run, while
    // the freeze and the flags above are already set when Fire() returns.
    Frames(2);
    EXPECT_TRUE(TimedActionHandler::instance()->IsRunning(placement::kProgressBar));
    // The deploy animation lets go of the charge.
    charge->GetComponent<GadgetEvents>()->Hide();
    EXPECT_EQ(placed, 1);
    EXPECT_FALSE(g->placeable);
    EXPECT_EQ(charge->transform().parent(), nullptr);
    // Hide() is the commit point of a deploy: the spawn has reached the server, ammo has gone from
    // 2 to 1, and the charge has left the hand for the holder's list.
    EXPECT_EQ(Spawns(), 1);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
    ASSERT_EQ(wc->placedUseableGadgets.size(), 1u);
    EXPECT_EQ(wc->placedUseableGadgets[0].get(), charge);
    charge->GetComponent<GadgetEvents>()->Hide();
    EXPECT_EQ(placed, 1) << "a second hide does nothing";

    Frames(70);
    EXPECT_FALSE(g->placedown) << "put away after the wait";
    EXPECT_FALSE(wc->isFortifying);

    int detonated = 0;
    charge->GetComponent<DetonationComponent>()->detonateEvent.AddListener(engine::Delegate<>([&] { ++detonated; }));
    // Placing may already have sent messages, so the count is taken first and the check is for
    // exactly one more.
    const int rpcsBefore = server->Count(GameServerClientRequestTags::RPC);
    wc->DetonatePlaceable(true);
    EXPECT_EQ(detonated, 1);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::RPC), rpcsBefore + 1) << "ExplosionImpact asked of the server";
    EXPECT_EQ(wc->playerSoundCounts[3], 1) << "the detonator click";
}

// The pool enables a new gadget before it hands over its catalogue entry: the charge taken then is
// marked with the entry at the next enabling, so the detonator finds it once placed.
TEST_F(WallAndFloor, AChargeTakenBeforeTheGadgetKnewItsEntryIsMarkedWithItAtTheNextEnabling) {
    auto* g = HeldGadget<PlaceWallAndFloorGadget>("breach", 2);
    // Kept aside because the field is cleared next. Enabling with a null entry still takes a
    // charge, which then has no WepGadgetId.
    const IdentityPtr entry = g->identityType;
    g->identityType = nullptr;
    g->spawn = chargeItem;
    g->gameObject().SetActive(true);
    auto* charge = g->placeable.get();
    ASSERT_TRUE(charge);
    EXPECT_FALSE(charge->WepGadgetId());
    g->gameObject().SetActive(false);
    g->identityType = entry;
    g->gameObject().SetActive(true);
    EXPECT_EQ(g->placeable.get(), charge) << "the same charge stays in hand";
    EXPECT_EQ(charge->WepGadgetId(), entry);
}

TEST_F(WallAndFloor, DamageDuringTheDeployCancelsItAndTheChargeStaysInHand) {
    auto* g = Gadget();
    Wall();
    auto* charge = g->placeable.get();
    g->Fire();
    Frames(2);
    ASSERT_TRUE(g->placedown);
    // Raised straight on the health component linked in SetUp, two frames into the deploy, when
    // the player is frozen and the deploy is under way.
    health->onLocalObjectReceivedDamage->Invoke("me", nullptr);
    EXPECT_FALSE(g->placedown);
    EXPECT_FALSE(g->allowCancellation);
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning(placement::kProgressBar));
    // Cancelling must also disarm the release. Otherwise a late Hide() from the animation would
    // place the charge of a cancelled deploy, spending ammo and publishing a spawn.
    charge->GetComponent<GadgetEvents>()->Hide();
    EXPECT_EQ(g->placeable.get(), charge) << "a listener left behind does nothing";
    EXPECT_EQ(Spawns(), 0);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 2);
}

TEST_F(WallAndFloor, NothingInReachIsRefusedWithThePopupForPlayersOnly) {
    auto* g = Gadget();
    // Centred 3 units out instead of 0.8, the wall is past a player's reach but within three times
    // that reach, so the same Fire() fails first and succeeds once isAI is set.
    Wall(3);
    g->Fire();
    EXPECT_FALSE(g->placedown);
    EXPECT_FALSE(mc->_frozen());
    // A bot reaches three times as far and its routine runs on its entity.
    entity->isAI = true;
    g->Fire();
    EXPECT_TRUE(g->placedown);
    g->Cancel();
    g->Deinitialize();
    EXPECT_FALSE(g->placedown) << "the gadget forgets it";
}

TEST_F(WallAndFloor, TheCameraTurnsTheShortWayToATargetBeyondAHalfTurn) {
    auto* g = Gadget();
    // The operator faces yaw 170; the wall point lies at yaw 190 (= -170).
    op->transform().SetRotation(engine::Quaternion::Euler(0, 170, 0));
    mc->xCachedRotation = 170;
    const engine::Vector3 aim = engine::Quaternion::Euler(0, 190, 0) * engine::Vector3::forward();
    head->transform().SetRotation(engine::Quaternion::Euler(0, 190, 0));
    // Square to the aim, so the stand point faces it along the same yaw.
    Box("wall", engine::Vector3{0, 1, 0} + aim * 0.8f, {2, 4, 0.2f}, 6)->transform().SetRotation(engine::Quaternion::Euler(0, 190, 0));
    // The box was rotated after it was made. Syncing gives the physics queries its new pose before
    // Fire() looks for a surface.
    engine::Physics::SyncTransforms();
    g->Fire();
    ASSERT_TRUE(g->placedown);
    int frames = 0;
    float furthest = 0;
    // The progress bar marks the end of the turn. The cap of 200 frames ends the loop if the bar
    // does not start, and the frame check below then fails instead of the test hanging.
    while (!TimedActionHandler::instance()->IsRunning(placement::kProgressBar) && frames < 200) {
        Frames(1);
        ++frames;
        // Measured from the starting yaw. The short way runs from 170 to 190, at most 20 degrees
        // off; the long way is 340 degrees and passes yaw 0, which is 170 from the start and would
        // show up here.
        furthest = std::max(furthest, std::fabs(placement::ShortestTurn(170, mc->xCachedRotation)));
    }
    EXPECT_LT(frames, 20) << "a 20 degree turn at 200 degrees a second";
    EXPECT_LE(furthest, 20.5f) << "never the long way round";
    EXPECT_NEAR(placement::ShortestTurn(mc->xCachedRotation, -170), 0, 0.5f);
}

TEST_F(WallAndFloor, ABotPlacesDirectlyAndTheAbilityFormListsItsChargeApart) {
    auto* g = Gadget();
    g->AIPlace({1, 2, 3}, engine::Quaternion::identity());
    EXPECT_EQ(Spawns(), 0) << "only bots";
    entity->isAI = true;
    g->AIPlace({1, 2, 3}, engine::Quaternion::identity());
    EXPECT_EQ(Spawns(), 1);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
    ASSERT_EQ(wc->placedUseableGadgets.size(), 1u);
    EXPECT_EQ(wc->placedUseableGadgets[0]->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_TRUE(g->placeable) << "the held charge stays";

    auto* breacher = Gadget<BreacherGadget>();
    breacher->AIPlace({0, 0, 0}, engine::Quaternion::identity());
    EXPECT_EQ(wc->placedUseableAbilityGadgets.size(), 1u);
    EXPECT_EQ(wc->placedUseableGadgets.size(), 1u);
    // With tracking off the second ability charge is left out of the list, so the count stays at
    // 1.
    breacher->trackPlaceable = false;
    breacher->AIPlace({0, 0, 0}, engine::Quaternion::identity());
    EXPECT_EQ(wc->placedUseableAbilityGadgets.size(), 1u);
}

// A bot's charge is published under the bot (its match player), not this client's player.
TEST_F(WallAndFloor, ABotsChargeIsPublishedUnderTheBot) {
    auto* g = Gadget();
    entity->isAI = true;
    // ID, hash and cached match player change together, so whichever of them the gadget reads
    // leads to the bot and not to the local player.
    opView->playerID = "p2";
    opView->playerIDHash = 2;
    opView->_currentPlayerCached = match->players[1];
    g->AIPlace({1, 2, 3}, engine::Quaternion::identity());
    ASSERT_EQ(Spawns(), 1);
    std::string owner;
    for (auto& got : server->got) {
        if (got.tag != static_cast<uint16_t>(GameServerClientRequestTags::SpawnNetworkedObject)) continue;
        // The pointer form of any_cast gives null for another payload type instead of throwing,
        // and the dynamic cast does the same for another record class, so such messages are
        // skipped.
        auto* record = std::any_cast<RecordPtr>(&got.data);
        auto object = record ? std::dynamic_pointer_cast<NetworkedObject>(*record) : nullptr;
        if (object) owner = object->playerID;
    }
    EXPECT_EQ(owner, "p2");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace
