// The reinforced wall in an offline match behind the loopback. The in-process server spawns the
// authored WallBarricadeZone from the map's fortification places; a defender's build gadget
// (the authored BuildWallTest) reinforces it, committed when the reinforcement's animation
// raises its placed event: the client shows it at once and the server keeps "constructed", so
// a zone spawned from the server's record later comes built. A blast that takes out more than a
// third of the cut mesh's cells unbuilds it: the client throws the debris and sets
// "constructed" false, and the server takes it and publishes it.

#include <gtest/gtest.h>

#include <memory>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "core/services/debris_services.hpp"
#include "support/recording_debris.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "destruction/shardex_object.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/physics_layers.hpp"
#include "core/animation_events.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/gadget_types.hpp"
#include "match/match_types.hpp"
#include "offline_server/loopback_harness.hpp"
#include "offline_server/offline_components.hpp"
#include "player/player_types.hpp"
#include "support/test_item_catalogue.hpp"
#include "support/log_capture.hpp"
#include "weapons/held_items_fixture.hpp"

using namespace offline_test;
using quelmark::destruction::MeshDestructionHitable;
using quelmark::destruction::ShardexCutMesh;
using BuildGadget = quelmark::gadgets::FortificationUseable;
using quelmark::gadgets::WallFortificationZone;

namespace {

// The bursts of a zone's debris part (it asks for them with its own transform).
inline int TriggerBursts(const testing_support::RecordingDebris& debris, const quelmark::TriggerDebrisComponent& part) {
    return static_cast<int>(debris.BurstsOf(part.transform()));
}

// The zone stands 2 m ahead of the operator, facing it.
constexpr const char* kWallPlace = R"({"destructibleObjects": [], "fortificationSpawns": [
    {"fortificationID": "WallBarricadeZone", "fortifications": 1, "enableOnStartup": false,
     "position": {"x": 0, "y": 1.25, "z": 2}, "rotation": {"x": 0, "y": 180, "z": 0},
     "scale": {"x": 1, "y": 1, "z": 1},
     "boundScaleX": 2, "boundScaleY": 2.5, "internalScaleX": 4, "internalScaleY": 4, "totalShards": 18}]})";

// Prepares a match with one wall fortification place, the items it needs and a recorder for
// debris, but leaves Start to the test, so a test can also use the authored prefabs without a
// server. The helpers look at both sides: ServerZone and ServerConstructed read the record the
// in-process server keeps, while Defender makes the client's operator with a build gadget in its
// hands.
class FortificationLoopback : public LoopbackHarness {
protected:
    testing_support::TestItemCatalogue catalogue;

    // The harness comes first. Types, map, assets and stages must all be set before a test calls
    // Start. The authored assets are switched on before the zone's item is loaded from them.
    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        gadgets::RegisterGadgetTypes();
        destruction::RegisterDestructionTypes();
        engine::scene_file::Install();
        PutMap("TestMap", std::string(kWallPlace));
        UseAuthoredAssets();
        engine::GameObject::Create("Pool")->AddComponent<PoolingManager>();
        debris = engine::GameObject::Create("Debris")->AddComponent<testing_support::RecordingDebris>();
        // The cast gives null when the asset is missing or of another type. A fatal failure in
        // SetUp keeps the test body from running, so the tests need not check the item again.
        zoneItem = std::dynamic_pointer_cast<ItemObject>(engine::LoadAssetNow<ItemObjectBase>("items/WallBarricadeZone"));
        ASSERT_TRUE(zoneItem);
        frag = std::make_shared<backend::ExplosiveObject>();
        frag->SetItemId("frag_test");
        // Damage falls in a straight line from 1 at distance 0 to 0 at 4, so it is 0.5 at 2. The
        // curve for destructibles is flat at 1 instead, so distance does not weaken what it
        // contributes against the wall.
        frag->damageCurve = engine::AnimationCurve::Linear(0, 1, 4, 0);
        frag->destructableDamageCurve = engine::AnimationCurve::Constant(0, 100, 1);
        frag->maxDamage = 100;
        frag->destructableDamageMult = 1;
        catalogue.items = {zoneItem, frag};
        // The catalogue the client's spawns read.
        auto db = std::make_shared<backend::ItemDatabase>();
        // The same two objects as in the catalogue above. The explosive is also listed as a
        // throwable, under the id that the blast in the wall test passes.
        db->globalClientDatabase = {zoneItem, frag};
        db->throwableClientDatabase = {frag};
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        // Only stored here, to be applied to the gamemode later. The first stage lasts 1 and
        // GamePhase 60, so the wall test, which runs a little over 4 seconds in all, reaches
        // GamePhase and stays in it.
        configure = [](TestGamemode& s) {
            s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                        {MatchState::GamePhase, 60},
                        {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
        };
    }
    void TearDown() override {
        // Emptied before the harness is taken down, so the catalogue no longer holds the items
        // during the teardown.
        catalogue.items.clear();
        LoopbackHarness::TearDown();
    }

    // The server's record of the zone and the "constructed" it keeps.
    std::shared_ptr<NetworkedObject> ServerZone() const {
        // The record carries the place's fortificationID as its objectID, and the map has just one
        // such place, so the first match is the zone. The result is null until the server has
        // spawned it.
        for (const auto& o : server->serverNetworkedObjects)
            if (o && o->objectID == "WallBarricadeZone") return o;
        return nullptr;
    }
    bool ServerConstructed() const {
        // Starts as false, so a missing record and a stored false look alike. The wall test
        // therefore asserts that ServerZone gives a record before it relies on a false from here.
        bool value = false;
        auto record = ServerZone();
        if (record) record->instantiationData->TryGetValue("constructed", value);
        return value;
    }
    // The defender: an operator 2 m before the zone with the authored wall build gadget.
    BuildGadget* Defender() {
        const held_items::OperatorParts parts = held_items::MakeOperator();
        // At the same height as the zone's place and 2 m before it, so that a level ray along +z
        // meets the zone.
        parts.op->transform().SetPosition({0, 1.25f, 0});
        auto* view = parts.op->AddComponent<NetworkView>();
        // The view carries the local player's id, which makes the operator this client's own, and
        // a fresh object id of its own.
        view->playerID = StormvaleNetwork::playfabId();
        view->playerIDHash = 1;
        view->objectID = Guid::NewGuid();
        parts.entity->view = engine::Ref<NetworkView>(view);
        auto* item = engine::Instantiate("prefabs/items/BuildWallTest");
        // Null when the prefab cannot be made or carries no build gadget; the test asserts the
        // result before using it.
        if (!item) return nullptr;
        auto* build = item->GetComponent<BuildGadget>();
        // No holder equips the gadget here, so its link to the operator is set by hand.
        if (build) build->playerEntity = parts.entity;
        return build;
    }

    testing_support::RecordingDebris* debris = nullptr;
    std::shared_ptr<ItemObject> zoneItem;
    std::shared_ptr<backend::ExplosiveObject> frag;
};

// Follows one zone through its whole life: spawned unbuilt, built by the gadget, copied as a late
// joiner would see it, then broken by a blast. After each change both the client's zone and the
// server's record are checked, since the change starts on the client and has to arrive in the
// record.
TEST_F(FortificationLoopback, ADefenderBuildsTheWallAtThePlacedEventAndABlastPastAThirdUnbuildsIt) {
    testing_support::LogCapture log;
    Start();
    // Long enough to pass the waiting stage of 1 and for the spawn to reach the client.
    RunSeconds(1.6);
    ASSERT_TRUE(server && server->match);
    auto* zone = engine::FindObjectOfType<WallFortificationZone>();
    ASSERT_TRUE(zone) << "the server's fortification place is spawned on the client";
    ASSERT_TRUE(ServerZone());
    EXPECT_FALSE(zone->constructed);
    EXPECT_FALSE(zone->destructionObject->activeSelf());
    // The true includes inactive objects. It is needed because the destruction object is still
    // switched off while the zone is unbuilt.
    auto* cut = zone->destructionObject->GetComponentInChildren<ShardexCutMesh>(true);
    ASSERT_TRUE(cut);
    // The same 18 that the place gives as totalShards. The surface is already cut while hidden, so
    // building only has to show it.
    EXPECT_EQ(cut->cachedBaseShards().size(), 18u) << "built from the spawn's sizes";

    // The build: the gadget turns and holds the defender; the reinforcement's animation commits it.
    BuildGadget* build = Defender();
    ASSERT_TRUE(build);
    EXPECT_EQ(build->fortificationKind(), Fortifications::WALLBARRICADE);
    // Objects were moved since the last physics step; without this the ray could test their old
    // positions.
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({0, 1.25f, 0}, {0, 0, 1}, hit, 3));
    // The ray must have met this very zone, because the gadget works on whatever the hit belongs
    // to.
    ASSERT_EQ(hit.collider->GetComponentInParent<WallFortificationZone>(true), zone);
    build->InteractFortification(hit);
    ASSERT_TRUE(build->isBuilding);
    // Stops short of the placed event. The event falls between 0.4 and 0.9 seconds after the
    // interaction, and the whole build ends by 2.4, so a change to the animation's timing or the
    // gadget's speed can move these checks.
    RunSeconds(0.4);
    EXPECT_FALSE(zone->constructed) << "not before the placed event";
    EXPECT_FALSE(ServerConstructed());
    RunSeconds(0.5);
    EXPECT_TRUE(zone->constructed) << "built at the placed event";
    EXPECT_TRUE(zone->destructionObject->activeSelf());
    EXPECT_TRUE(zone->fortificationObject->activeSelf()) << "a wall shows its reinforcement";
    EXPECT_TRUE(ServerConstructed()) << "the server keeps the build";
    // Once the placed event has committed the build it can no longer be cancelled, although the
    // defender is still held.
    EXPECT_FALSE(build->allowCancellation);
    EXPECT_TRUE(build->isBuilding) << "the defender is held until the build time passes";
    RunSeconds(1.5);
    EXPECT_FALSE(build->isBuilding);

    // A zone spawned from the server's record now (a player joining late) comes built.
    {
        engine::GameObject* late = engine::Instantiate("prefabs/gadgets/WallBarricadeZone");
        ASSERT_TRUE(late);
        auto* copy = late->GetComponent<WallFortificationZone>();
        // The server's stored data is handed to a new copy directly, as a spawn would do. The copy
        // comes built from the data alone, with no gadget or animation involved.
        copy->ObjectInstantiated(*ServerZone()->instantiationData);
        EXPECT_TRUE(copy->constructed);
        EXPECT_TRUE(copy->destructionObject->activeSelf());
        // Removed at once, so that only the match's own zone stands when the blast goes off.
        engine::DestroyImmediate(late);
    }

    // The blast on the cut mesh: more than a third of its cells go, so the wall comes down.
    auto* hitable = cut->GetComponent<MeshDestructionHitable>();
    ASSERT_TRUE(hitable);
    // Taken as a baseline, so the later check proves that the blast itself caused exactly one
    // burst.
    const int burstsBefore = TriggerBursts(*debris, *zone->triggerDebris);
    // Stays at -1 if the zone never comes down, and the count check below then fails instead of
    // passing on an empty result.
    int brokenCells = -1;
    // Counted when the zone comes down (the hidden surface's running count is cleared by then).
    engine::Delegate<> onRemoved([&] {
        // Only the first removal is counted. A repeat would find the surface already reset and
        // replace the count with zero.
        if (brokenCells >= 0) return;
        brokenCells = 0;
        for (Shard* cell : cut->cachedBaseShards()) brokenCells += cell->isDestroyed;
    });
    zone->fortificationRemoved.AddListener(onRemoved);
    // Set off half a metre in front of the wall, on the operator's side: the zone stands at z 2,
    // so the blast is at 1.5.
    hitable->OnThrowableImpactLocal("frag_test", zone->transform().position() + engine::Vector3{0, 0, -0.5f}, 0, 0,
                                    nullptr);
    RunSeconds(0.2);
    // A third of 18 is 6, and the rule asks for more than a third, so at least 7 cells must have
    // gone.
    EXPECT_GT(brokenCells, 6) << "more than a third of the 18 cells broke";
    EXPECT_FALSE(zone->constructed);
    EXPECT_FALSE(zone->destructionObject->activeSelf());
    EXPECT_FALSE(zone->fortificationObject->activeSelf());
    EXPECT_EQ(TriggerBursts(*debris, *zone->triggerDebris), burstsBefore + 1) << "the broken reinforcement's debris, once";
    EXPECT_FALSE(ServerConstructed()) << "the server takes the client's \"constructed\" false";
    EXPECT_EQ(cut->totalDestroyedShards, 0) << "the server's reset of the surface goes with it";
    // The listener refers to locals of this test, so it must not outlive them.
    zone->fortificationRemoved.RemoveListener(onRemoved);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// A built door barricade is taken down at its removed event, which its own animation raises.
TEST_F(FortificationLoopback, ABuiltDoorIsTakenDownAtItsBarricadesRemovedEvent) {
    // No match is started here: the door is made from its prefab, placed by hand where the wall
    // stands in the other test, and turned to face the operator.
    engine::GameObject* door = engine::Instantiate("prefabs/gadgets/DoorBarricadeZone");
    ASSERT_TRUE(door);
    door->transform().SetPosition({0, 1.25f, 2});
    door->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
    auto* zone = door->GetComponent<gadgets::FortificationZone>();
    // Spawn data with "constructed" true brings the zone up already built, which skips the build
    // and leaves only the removal to test.
    NetworkHashtable built;
    built.Add("constructed", true);
    zone->ObjectInstantiated(built);
    ASSERT_TRUE(zone->constructed);
    const held_items::OperatorParts parts = held_items::MakeOperator();
    parts.op->transform().SetPosition({0, 1.25f, 0});
    auto* view = parts.op->AddComponent<NetworkView>();
    parts.entity->view = engine::Ref<NetworkView>(view);
    auto* build = engine::Instantiate("prefabs/items/BuildDoorTest")->GetComponent<BuildGadget>();
    build->playerEntity = parts.entity;
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({0, 1.25f, 0}, {0, 0, 1}, hit, 3));
    // The same call as for building. As the zone is already constructed, it takes the barricade
    // down instead.
    build->InteractFortification(hit);
    RunSeconds(0.5);
    EXPECT_TRUE(zone->constructed) << "not before the removed event";
    // The removed event falls between 0.5 and 1 second after the interaction. The gadget stays
    // busy past it and is free again by 2 seconds.
    RunSeconds(0.5);
    EXPECT_FALSE(zone->constructed) << "taken down at the removed event";
    EXPECT_FALSE(zone->destructionObject->activeSelf());
    EXPECT_EQ(TriggerBursts(*debris, *zone->triggerDebris), 0) << "a barricade taken down by its builder throws no debris";
    RunSeconds(1.0);
    EXPECT_FALSE(build->isBuilding);
}

// Checks the authored content rather than behaviour: whether the prefabs, items and level carry
// the components, links and values that the code looks up. A failure here points to an asset that
// has lost a part, which would otherwise show only as a build or blast that does nothing.
TEST_F(FortificationLoopback, TheAuthoredZonesBuildGadgetsAndTestLevelCarryTheirParts) {
    testing_support::LogCapture log;
    engine::GameObject* door = engine::Instantiate("prefabs/gadgets/DoorBarricadeZone");
    ASSERT_TRUE(door);
    auto* doorZone = door->GetComponent<gadgets::FortificationZone>();
    ASSERT_TRUE(doorZone);
    EXPECT_EQ(doorZone->fortification, Fortifications::DOORBARRICADE);
    EXPECT_EQ(door->layer(), engine::PhysicsLayers::Barricade);
    EXPECT_TRUE(door->GetComponent<engine::BoxCollider>()) << "the barricade layer's collider";
    ASSERT_TRUE(doorZone->fortificationAnimator);
    EXPECT_TRUE(doorZone->fortificationAnimator->GetComponent<FortificationAnimEventListeners>());
    EXPECT_TRUE(doorZone->triggerDebris);
    ASSERT_TRUE(doorZone->destructionObject);
    EXPECT_TRUE(doorZone->destructionObject->GetComponent<destruction::ShardexCustomMesh>());
    EXPECT_TRUE(doorZone->destructionObject->GetComponent<MeshDestructionHitable>());
    // The zone's link must name the surface on its own destruction object, not another one, since
    // that is the surface the zone shows and hides.
    EXPECT_EQ(doorZone->shardex.get(), doorZone->destructionObject->GetComponent<destruction::ShardexCustomMesh>());
    bool interactable = false;
    // Only direct children are searched. A box collider on a layer other than the door's own is
    // what counts; the loop does not check which layer it is.
    for (engine::Transform* t : door->transform().children())
        if (t->gameObject().GetComponent<engine::BoxCollider>() && t->gameObject().layer() != door->layer()) interactable = true;
    EXPECT_TRUE(interactable) << "a collider on the interaction layer";

    engine::GameObject* wall = engine::Instantiate("prefabs/gadgets/WallBarricadeZone");
    ASSERT_TRUE(wall);
    auto* wallZone = wall->GetComponent<WallFortificationZone>();
    ASSERT_TRUE(wallZone);
    EXPECT_EQ(wallZone->fortification, Fortifications::WALLBARRICADE);
    EXPECT_TRUE(wallZone->indestructible) << "the reinforcement's debris";
    auto* cut = wallZone->destructionObject->GetComponent<ShardexCutMesh>();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->internalScaleX, 4);
    EXPECT_EQ(cut->internalScaleY, 4);
    EXPECT_FLOAT_EQ(cut->boundScaleZ, 0.1f);
    EXPECT_EQ(cut->uvScale, 5);

    // The test catalogue's build gadgets and the shipped build items, each of its kind.
    struct Build {
        const char* item;
        Fortifications kind;
        bool hatch;
    };
    // Each row gives a prefab, the kind it must build and whether it must be the hatch class. The
    // class is tested apart from the kind because a plain build gadget could carry the hatch kind
    // and still pass the first check.
    for (const Build& b : {Build{"BuildDoorTest", Fortifications::DOORBARRICADE, false},
                           Build{"BuildWallTest", Fortifications::WALLBARRICADE, false},
                           Build{"windowBarricadeWeapon", Fortifications::WINDOWBARRICADE, false},
                           Build{"wallBarricadeWep", Fortifications::WALLBARRICADE, false},
                           Build{"doorBarricadeWeapon", Fortifications::DOORBARRICADE, false},
                           Build{"hatchBarricadeWep", Fortifications::HATCHBARRICADE, true}}) {
        // Adds the item's name to each failure in this pass, as the checks below would otherwise
        // not tell which prefab failed.
        SCOPED_TRACE(b.item);
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/items/") + b.item);
        ASSERT_TRUE(go);
        auto* build = go->GetComponent<BuildGadget>();
        ASSERT_TRUE(build);
        EXPECT_EQ(build->fortificationKind(), b.kind);
        EXPECT_EQ(dynamic_cast<gadgets::HatchUseable*>(build) != nullptr, b.hatch);
        EXPECT_FLOAT_EQ(build->deploySpeed, 1);
        EXPECT_GT(build->maxAmmoInClip(), 0) << "the holder may switch to it";
    }
    for (const char* id : {"BuildDoorTest", "BuildWallTest"}) {
        auto item = engine::LoadAssetNow<ItemObjectBase>(std::string("items/") + id);
        ASSERT_TRUE(item) << id;
        EXPECT_EQ(std::dynamic_pointer_cast<ItemObject>(item)->itemType, ItemType::Fortification);
    }

    // The destruction test level holds an unbuilt zone of each.
    engine::SceneManager::LoadScene("DestructionTestLevel", engine::LoadSceneMode::Additive);
    Frames(1);
    int doors = 0, walls = 0;
    for (auto* z : engine::FindObjectsOfType<gadgets::FortificationZone>(true)) {
        // The two zones made at the top of the test are still in the scene, since the level was
        // loaded beside them. They are skipped by address, so the counts cover the level's own
        // zones.
        if (&z->gameObject() == door || &z->gameObject() == wall) continue;
        doors += z->fortification == Fortifications::DOORBARRICADE;
        // A wall counts only when both the kind and the class are right; the wall kind on a plain
        // zone would leave the count at 0.
        walls += z->fortification == Fortifications::WALLBARRICADE && dynamic_cast<WallFortificationZone*>(z);
        EXPECT_FALSE(z->constructed);
    }
    EXPECT_EQ(doors, 1);
    EXPECT_EQ(walls, 1);
    // The capture has run since the start of the test, so an error logged while making a prefab or
    // loading the level fails it here, with the messages printed.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
