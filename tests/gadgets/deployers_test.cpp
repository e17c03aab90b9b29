// The aimed deployers (the hologram and the canister), the hologram's fitting over frames, the
// sticky scanner's marking and the structure despawn check; and a trap's disposal clearing the
// local player's own operator.

#include <gtest/gtest.h>

#include "core/services/destruction_services.hpp"
#include "engine/render_data.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "gadgets/placement/scanner_and_despawn.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/grenades.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/placement_fixture.hpp"
#include "player/camera_bridge.hpp"
#include "player/operator_controller.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// Stub surface with no shards and empty mesh calls. What the deployer can learn from it is its
// meshUseCase, which the test sets to Wall and later to Floor.
class FloorSurface : public IShardexSurface {
public:
    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    void InitializeMesh() override {}
    void RefreshMesh() override {}
    const char* typeName() const override { return "FloorSurface"; }
};

// Fixture for the deployers, the scanner and the despawn check. It adds a camera bridge to the
// gadget world and helpers to build a held hologram gadget and to read a player's debuff count.
class Deployers : public gadget_test::GadgetWorld {
protected:
    void SetUp() override {
        GadgetWorld::SetUp();
        auto* bridgeObject = engine::GameObject::Create("bridge");
        // The aiming tests put their boxes at height 1.5 and z 3, straight ahead of this point, so
        // moving the bridge would make them miss.
        bridgeObject->transform().SetPosition({0, 1.5f, 0});
        mc->cameraBridge = engine::Ref<player::CameraBridge>(bridgeObject->AddComponent<player::CameraBridge>());
    }
    // Puts the given number of copies in the pool under one item, then builds the held gadget
    // whose cartridge is that item. The gadget's fields are set before it is activated and
    // initialized.
    NopGadget* Hologram(float ammo, int copies) {
        auto item = PoolItem("hologram");
        for (int i = 0; i < copies; ++i)
            Pooled<NopPlaceable>(item, [](engine::GameObject& go) {
                auto* r = go.AddComponent<engine::MeshRenderer>();
                // Each copy gets a material of its own, so an _Alpha written for one hologram
                // cannot show up on another.
                r->SetSharedMaterial(std::make_shared<engine::Material>());
                go.GetComponent<NopPlaceable>()->hologramRenderer = engine::Ref<engine::Renderer>(r);
            });
        auto* g = HeldGadget<NopGadget>("nop", ammo);
        g->cartridgeID = item;
        g->validLayers = 1u;
        g->deployTime = 0.5f;
        g->gameObject().SetActive(true);
        g->Initialize();
        return g;
    }
    // A debuff that was never applied has no entry and counts as 0. The lookup uses find because
    // operator[] would insert an entry into the player's map.
    static int Count(player::PlayerEntity* e, player::DebuffStates d) {
        auto it = e->debuffs.find(d);
        return it == e->debuffs.end() ? 0 : it->second;
    }
};

// ---------------------------------------------------------------- aimed deployers

TEST_F(Deployers, AHologramGoesUprightAMetreOffAFloorOrPlainGeometryButNotOnADestructibleWall) {
    auto* g = Hologram(2, 2);
    auto* wall = Box("destructible wall", {0, 1.5f, 3}, {4, 4, 0.2f});
    // The use case is what makes the first shot fail. A refused shot must leave no deploy
    // coroutine and no frozen player behind, or the second Fire below could not go through.
    wall->gameObject().AddComponent<FloorSurface>()->meshUseCase = MeshUseCaseEnum::Wall;
    g->Fire();
    EXPECT_EQ(Spawns(), 0);
    EXPECT_FALSE(g->deployCoroutine) << "ready again";
    EXPECT_FALSE(mc->_frozen());

    // The same box is kept and just its use case changes, so position and size cannot explain why
    // this shot is accepted.
    wall->gameObject().GetComponent<FloorSurface>()->meshUseCase = MeshUseCaseEnum::Floor;
    // The yaw is given to the operator to show that the hologram takes its heading from there: 30
    // degrees about y, while its up axis stays vertical.
    op->transform().SetRotation(engine::Quaternion::Euler(0, 30, 0));
    g->Fire();
    ASSERT_EQ(Spawns(), 1);
    EXPECT_TRUE(mc->_frozen());
    NopPlaceable* placed = nullptr;
    // The pool holds two copies and one shot was accepted, so the active one is the copy that was
    // placed.
    for (auto* p : engine::FindObjectsOfType<NopPlaceable>())
        if (p->gameObject().activeSelf()) placed = p;
    ASSERT_TRUE(placed);
    // The box is 0.2 deep around z 3, so its near face is at 2.9; one metre off that face gives
    // 1.9.
    EXPECT_NEAR(placed->transform().position().z, 3 - 0.1f - 1, 1e-3f);
    EXPECT_NEAR(placed->transform().rotation().eulerAngles().y, 30, 1e-2f);
    EXPECT_NEAR(placed->transform().up().y, 1, 1e-4f);
    ASSERT_EQ(g->placeableMaterials.size(), 1u);
    EXPECT_FLOAT_EQ(g->placeableMaterials[0]->GetFloat("_Alpha"), 1) << "an attacker sees it opaque";
    // Long enough for the deploy time of 0.5 set in Hologram to run out, after which the player is
    // released and the coroutine handle is empty. Ammunition went from 2 to 1, so the refused shot
    // cost nothing.
    Frames(40);
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(g->deployCoroutine);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
}

TEST_F(Deployers, ADefenderSeesTheirHologramsFaint) {
    // The side has to be set before Fire, since the opacity is read right after the shot: 0.1 here
    // against 1 for the attacker in the test above.
    match->players[0]->side = PlayerSide::Defender;
    auto* g = Hologram(1, 1);
    // This box has no surface component at all, which is the plain geometry case: the hologram is
    // still accepted.
    Box("ground", {0, 1.5f, 3}, {4, 4, 0.2f});
    g->Fire();
    ASSERT_EQ(g->placeableMaterials.size(), 1u);
    EXPECT_FLOAT_EQ(g->placeableMaterials[0]->GetFloat("_Alpha"), 0.1f);
}

TEST_F(Deployers, TheCanisterNeedsMetalAndFacesAlongTheNormal) {
    auto item = PoolItem("canister");
    auto* canister = Pooled<ReverseCanisterPlaceable>(item, [](engine::GameObject&) {});
    auto* g = HeldGadget<ReverseGadget>("reverse", 2);
    g->cartridgeID = item;
    g->validLayers = 1u;
    g->gameObject().SetActive(true);
    g->Initialize();
    auto* plate = Box("plate", {0, 1.5f, 3}, {4, 4, 0.2f});
    g->Fire();
    EXPECT_EQ(Spawns(), 0) << "not metal";
    // The first shot at this very plate spawned nothing; with the tag added the second one does,
    // so the tag alone decides.
    plate->gameObject().SetTag("Metal");
    g->Fire();
    ASSERT_EQ(Spawns(), 1);
    // The plate's near face looks back toward the camera, with normal (0, 0, -1), and the
    // canister's forward axis follows it.
    EXPECT_NEAR(canister->transform().forward().z, -1, 1e-4f);
    int placed = 0;
    // The listener is added after the shot, so the count starts at zero and measures just the
    // direct ObjectInstantiated call, which places the copy even with an empty spawn table.
    canister->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    canister->ObjectInstantiated({});
    EXPECT_EQ(placed, 1) << "every copy places itself";
}

// ---------------------------------------------------------------- the hologram's fitting

class HologramFit : public gadget_test::GadgetWorld {
protected:
    // Builds a hologram at the origin that may grow to 2 wide, 2.5 high and 0.3 deep. It stays
    // inactive until its references and limits are set, because activation already checks the
    // authored values.
    NopPlaceable* Hologram() {
        auto* go = engine::GameObject::Create("hologram");
        go->SetActive(false);
        // Layer 9 is outside blockingLayers, whose single bit is layer 0, so the hologram's own
        // box does not count as an obstacle to itself.
        go->SetLayer(9);
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = "p2";
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize({0.1f, 0.1f, 0.1f});
        auto* scaled = engine::GameObject::Create("scaled");
        scaled->transform().SetParent(&go->transform(), false);
        auto* h = go->AddComponent<NopPlaceable>();
        h->scaledObject = engine::Ref<engine::Transform>(&scaled->transform());
        h->gadgetCollider = engine::Ref<engine::BoxCollider>(box);
        h->maxSize = {2, 2.5f, 0.3f};
        h->blockingLayers = 1u;
        go->SetActive(true);
        // Makes the physics scene take up the poses set so far, so that the fitting rays meet the
        // obstacles where the test put them.
        engine::Physics::SyncTransforms();
        return h;
    }
};

// The ObjectInstantiated call counts as frame 1, the loop covers frames 2 to 5, and the single
// frame after it is the sixth. Until then the scale must still be (1, 1, 1), so no partial fit is
// ever visible in it.
TEST_F(HologramFit, TheScaleLandsInExactlyTheSixthFrameAndStopsAtAnObstacle) {
    // The pillar is 0.1 wide around x -0.45, so its near face is at -0.4. The hologram stays
    // centred, so the nearer side sets both halves: 2 * 0.4 = 0.8, below the maximum of 2.
    Box("pillar", {-0.45f, 0, 0}, {0.1f, 1, 1});
    auto* h = Hologram();
    h->showDebugVisuals = true;
    h->ObjectInstantiated({});
    EXPECT_TRUE(h->isCheckingBounds);
    for (int frame = 2; frame <= 5; ++frame) {
        Frames(1);
        EXPECT_TRUE(h->isCheckingBounds) << "frame " << frame;
    }
    EXPECT_EQ(h->scaledObject->localScale(), (engine::Vector3{1, 1, 1}));
    Frames(1);
    EXPECT_FALSE(h->isCheckingBounds);
    const engine::Vector3 scale = h->scaledObject->localScale();
    EXPECT_NEAR(scale.x, 0.8f, 1e-3f) << "twice the 0.4 m to the pillar";
    // The depth is the z of maxSize, unaffected by the pillar.
    EXPECT_FLOAT_EQ(scale.z, 0.3f);
    // One entry, for the pillar on the left; nothing stands on the right.
    EXPECT_EQ(h->horizontalHits.size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("Left horizontal hit: pillar"));
    EXPECT_TRUE(log.ContainsSubstring("Final bounds: Width="));
}

TEST_F(HologramFit, TheHeightIsTheLowestCeilingOverAnyCheckPoint) {
    // The beam is 0.1 high around y 1.95, so its underside is at 1.9, and it covers x from 0.6 to
    // 0.8. That is inside the full width, which runs from -1 to 1, but off centre, so a single ray
    // up the middle would miss it. The width stays 2.
    Box("beam", {0.7f, 1.95f, 0}, {0.2f, 0.1f, 1});
    auto* h = Hologram();
    h->ObjectInstantiated({});
    Frames(6);
    const engine::Vector3 scale = h->scaledObject->localScale();
    EXPECT_FLOAT_EQ(scale.x, 2);
    EXPECT_NEAR(scale.y, 1.9f, 1e-3f) << "the beam is over the fifth check point only";
}

TEST_F(HologramFit, NoObstacleGivesTheMaximumAndOneVerticalRayIsTakenAsTwo) {
    auto* h = Hologram();
    h->ObjectInstantiated({});
    Frames(6);
    EXPECT_EQ(h->scaledObject->localScale(), (engine::Vector3{2, 2.5f, 0.3f}));

    auto* go = engine::GameObject::Create("bad hologram");
    go->SetActive(false);
    auto* bad = go->AddComponent<NopPlaceable>();
    // One ray is below the minimum of 2. The value is corrected when the object is activated, with
    // one error logged; the log is cleared just before so that the count belongs to this object.
    bad->verticalRayCount = 1;
    log.Clear();
    go->SetActive(true);
    EXPECT_EQ(bad->verticalRayCount, 2);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// ---------------------------------------------------------------- the sticky scanner

TEST_F(Deployers, TheScannerMarksAttackersInSightButNeverDefendersOrItsOwner) {
    auto* go = engine::GameObject::Create("scanner");
    go->SetActive(false);
    auto* v = go->AddComponent<NetworkView>();
    v->playerID = "p2";
    v->objectID = Guid::NewGuid();
    // The scanner's owner is players[1]. The owner's copy further down is given the same match
    // player, which is how it can be told from other players.
    v->_currentPlayerCached = match->players[1];
    auto* scanner = go->AddComponent<DevilPlaceableGadget>();
    scanner->scanRadius = 5;
    scanner->blockingLayers = 1u;
    scanner->glowTime = 1;
    auto* light = engine::GameObject::Create("light");
    light->SetActive(false);
    scanner->detectLight = engine::Ref<engine::GameObject>(light);
    go->SetActive(true);
    // Builds a player with just what the scan reads: a position, a view with its match player
    // already cached, and the entity that holds the debuff counts.
    const auto player = [&](const char* id, MatchPlayerPtr mp, engine::Vector3 at) {
        auto* o = engine::GameObject::Create(id);
        o->transform().SetPosition(at);
        auto* pv = o->AddComponent<NetworkView>();
        pv->_currentPlayerCached = mp;
        auto* e = o->AddComponent<player::PlayerEntity>();
        e->view = engine::Ref<NetworkView>(pv);
        return e;
    };
    auto defenderPlayer = std::make_shared<MatchPlayer>();
    defenderPlayer->side = PlayerSide::Defender;
    auto attackerPlayer = std::make_shared<MatchPlayer>();
    attackerPlayer->side = PlayerSide::Attacker;
    attackerPlayer->playerIDHash = 7;
    auto* defender = player("defender", defenderPlayer, {2, 0, 0});
    auto* ownerCopy = player("owner", match->players[1], {2, 0, 0});
    auto* attacker = player("attacker", attackerPlayer, {3, 0, 0});
    // Shares its match player with the attacker that does get marked, so distance is the one
    // difference: 8 against a scan radius of 5. The other three stand at 2 or 3, well inside it.
    auto* far = player("far", attackerPlayer, {8, 0, 0});
    for (auto* p : {defender, ownerCopy, attacker, far}) scanner->CheckIfOperatorInRange(p);
    EXPECT_EQ(Count(defender, player::DebuffStates::DEVIL), 0);
    EXPECT_EQ(Count(ownerCopy, player::DebuffStates::DEVIL), 0);
    EXPECT_EQ(Count(far, player::DebuffStates::DEVIL), 0);
    EXPECT_EQ(Count(attacker, player::DebuffStates::DEVIL), 1);
    EXPECT_TRUE(log.ContainsSubstring("Applying devil debuff to: "));
    EXPECT_TRUE(light->activeSelf()) << "PlayerSpotted runs here at once";
    // The debuff is a count, so a repeated mark would raise it to 2 and a single removal would not
    // clear it.
    scanner->CheckIfOperatorInRange(attacker);
    EXPECT_EQ(Count(attacker, player::DebuffStates::DEVIL), 1) << "not again while marked";

    auto* hidden = player("hidden", attackerPlayer, {0, 0, 3});
    // The wall fills z 1.4 to 1.6, between the scanner at the origin and the player at z 3. The
    // player is inside the radius of 5, so the blocked line of sight is what prevents the mark.
    Box("wall", {0, 0.5f, 1.5f}, {4, 4, 0.2f});
    log.Clear();
    scanner->CheckIfOperatorInRange(hidden);
    EXPECT_EQ(Count(hidden, player::DebuffStates::DEVIL), 0);
    EXPECT_TRUE(log.Contains("Player is in range but behind object"));
    // Runs past the glowTime of 1, after which the light lit by the first mark is switched off
    // again.
    Frames(70);
    EXPECT_FALSE(light->activeSelf()) << "off after glowTime";
}

TEST_F(Deployers, TheScannerTakesItsNormalFromTheSpawnDataAndFallsBackToUpOnBadData) {
    auto* go = engine::GameObject::Create("scanner");
    auto* scanner = go->AddComponent<DevilPlaceableGadget>();
    NetworkHashtable good;
    good.Add("normals", RecordPtr(std::make_shared<Vector3Short>(1.0f, 0.0f, 0.0f)));
    scanner->ObjectInstantiated(good);
    EXPECT_EQ(scanner->cachedNormals, (engine::Vector3{1, 0, 0}));
    NetworkHashtable bad;
    // A float under the key where a vector record is expected. The scanner still holds (1, 0, 0)
    // from the good data, so reading up afterwards shows that a bad value resets the normal
    // instead of keeping the old one.
    bad.Add("normals", 3.0f);
    log.Clear();
    scanner->ObjectInstantiated(bad);
    EXPECT_EQ(scanner->cachedNormals, engine::Vector3::up());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // The thrown charge the same way.
    auto* charge = engine::GameObject::Create("charge")->AddComponent<C4Grenade>();
    charge->ObjectInstantiated(bad);
    EXPECT_EQ(charge->cachedNormals, engine::Vector3::up());
    // The log was not cleared in between: one error from the scanner and one from the charge.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST_F(Deployers, BadAuthoredCountsAreLoggedAndClampedWhenTheObjectsAreMade) {
    auto* go = engine::GameObject::Create("bad data");
    // Inactive while the zeros are written, because the check runs on activation. Each component
    // raises its 0 to 1 and logs one error, hence two in total.
    go->SetActive(false);
    auto* check = go->AddComponent<CheckForLayerDespawn>();
    check->checkInterval = 0;
    auto* throwable = go->AddComponent<gadgets::ThrowableGadget>();
    throwable->stepSize = 0;
    log.Clear();
    go->SetActive(true);
    EXPECT_FLOAT_EQ(check->checkInterval, 1);
    EXPECT_EQ(throwable->stepSize, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

// ---------------------------------------------------------------- structure despawn

TEST_F(Deployers, AnObjectIsDespawnedOnceItsStructureIsGoneAndPlacingTwiceStartsOneLoop) {
    // The top of this box is at y 0.5. The object is placed at 0.6 with a check sphere of radius
    // 0.5, so the sphere reaches down to 0.1 and overlaps the structure on layer 6.
    auto* structure = Box("wall", {0, 0, 0}, {1, 1, 1}, 6);
    auto item = PoolItem("charge_on_wall");
    auto* placed = Pooled<gadgets::Placeable>(item, [](engine::GameObject& go) {
        auto* check = go.AddComponent<CheckForLayerDespawn>();
        check->checkLayerMask = 1u << 6;
        check->sphereRadius = 0.5f;
    });
    placed->transform().SetPosition({0, 0.6f, 0});
    auto* entity = PoolingManager::GetFromPool(item, true, false, std::nullopt, true, nullptr);
    ASSERT_EQ(entity, placed);
    ASSERT_TRUE(net->InstantiateObject(placed, item, nullptr));
    auto* check = placed->GetComponent<CheckForLayerDespawn>();
    placed->Place();
    EXPECT_TRUE(check->checkForStructureCoroutine);
    // Kept so that the second OnPlace can be told from a restart: if it had begun another loop,
    // the component's handle would refer to that one and still be running after the first is
    // stopped.
    const engine::RoutineHandle first = check->checkForStructureCoroutine;
    check->OnPlace();
    // The handle kept is still the first loop's: stopping it leaves none running.
    check->StopRoutine(first);
    EXPECT_FALSE(check->checkForStructureCoroutine.running()) << "one loop";
    // Once the loop has been stopped, OnPlace starts one again; the guard is against a loop that
    // is running, not against a second placing.
    check->OnPlace();
    EXPECT_TRUE(check->checkForStructureCoroutine.running());
    Frames(130);
    EXPECT_TRUE(placed->gameObject().activeSelf()) << "the structure holds it";
    // Everything else stays as it was, so the despawn that follows comes from the missing
    // structure. Exactly one request reaches the server, even though the object had been placed
    // several times.
    engine::Destroy(&structure->gameObject());
    Frames(70);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::DespawnNetworkedObject), 1);
    EXPECT_FALSE(placed->gameObject().activeSelf());
}

// ---------------------------------------------------------------- the own operator's count

TEST_F(Deployers, ATrapsDisposalClearsTheLocalPlayersOwnOperator) {
    auto* own = engine::GameObject::Create("own operator");
    own->SetActive(false);
    own->AddComponent<Entity>();
    auto* ov = own->AddComponent<NetworkView>();
    ov->objectType = StreamObjectType::Operator;
    auto* controller = own->AddComponent<player::OperatorController>();
    auto* e = own->AddComponent<player::PlayerEntity>();
    controller->playerEntity = engine::Ref<player::PlayerEntity>(e);
    own->SetActive(true);
    // The operator has to be instantiated through the network layer, so that it is known as the
    // local player's own object when the trap looks for it.
    ASSERT_TRUE(net->InstantiateObject(own->GetComponent<Entity>(), Item("op"), nullptr));
    e->ApplyDebuff(player::DebuffStates::MAGNETICTRAP);

    auto* trapObject = engine::GameObject::Create("trap");
    auto* trap = trapObject->AddComponent<MagTrapPlaceable>();
    // The list is filled by hand and the debuff was applied directly, so the trap never saw the
    // player enter. Disposal goes by this list alone to decide whose debuff to take off.
    trap->playersInsideMagTrap = {"me"};
    trap->DisposeObject();
    EXPECT_EQ(Count(e, player::DebuffStates::MAGNETICTRAP), 0);
}

}  // namespace
