// The floor gadget's preview (the snap to an unbuilt door on layer 22 beating a blocked box)
// and its placement at the floor's height; the trap gadget laying a trap flat; the magnetic
// trap and the healing zone counting their debuffs, and disposal clearing what this client runs.

#include <gtest/gtest.h>

#include "core/animation_events.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "gadgets/placement/floor_gadget.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/placement_fixture.hpp"
#include "player/debuff_component.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "support/recording_gameplay_ui.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// These are layer indices, not masks. The gadget fields take bit masks, so each use shifts: layer
// 0 becomes 1 and layer 3 becomes 8.
constexpr int kFloorLayer = 0;
constexpr int kBlockLayer = 3;
constexpr int kDoorLayer = PlaceableFloorGadget::kDoorZoneLayer;

// Every test starts with the holder one unit above a floor. The helpers build gadgets, door zones,
// player copies and traps, and the trap tests call the trigger methods by hand instead of moving
// bodies through a volume.
class FloorAndTraps : public gadget_test::GadgetWorld {
protected:
    void SetUp() override {
        GadgetWorld::SetUp();
        // The height of 1 matters to the ray lengths used below: a raycastDistance of 2 reaches
        // the floor, 0.5 does not.
        op->transform().SetPosition({0, 1, 0});
        // The box is 0.1 thick and centred at -0.05, so its top face lies at exactly y = 0, the
        // floor height the placement checks expect.
        Box("floor", {0, -0.05f, 0}, {20, 0.1f, 20}, kFloorLayer);
    }
    PlaceableFloorGadget* Floor() {
        auto item = PoolItem("floor_object");
        // Two pooled copies match the two rounds of the gadget. Each carries GadgetEvents because
        // the snap test calls Hide() on the placed object to bring it to its final height.
        for (int i = 0; i < 2; ++i)
            Pooled<gadgets::Placeable>(item, [](engine::GameObject& go) { go.AddComponent<GadgetEvents>(); });
        auto* g = HeldGadget<PlaceableFloorGadget>("floor gadget", 2);
        g->spawn = item;
        // Floor hits are allowed through mask 1 and crate hits are refused through mask 8; the two
        // masks must not share a bit, or a surface would be both.
        g->validAreas = 1u << kFloorLayer;
        g->invalidAreas = 1u << kBlockLayer;
        g->raycastDistance = 2;
        g->snapToLayers = 1u << kDoorLayer;
        auto* preview = engine::GameObject::Create("preview");
        g->placeablePreview = engine::Ref<engine::GameObject>(preview);
        // Masks, reach and preview are all set before the gadget is activated and initialized, so
        // neither step sees a half-configured gadget.
        g->gameObject().SetActive(true);
        g->Initialize();
        return g;
    }
    // The defaults describe the one zone that snaps: unbuilt, a door, on the door layer. A test
    // changes a single argument to get a zone that must be ignored.
    FortificationZone* Door(engine::Vector3 at, bool constructed = false, int layer = kDoorLayer,
                            Fortifications kind = Fortifications::DOORBARRICADE) {
        auto* box = Box("door zone", at, {1, 2, 0.2f}, layer);
        box->SetIsTrigger(true);
        auto* zone = box->gameObject().AddComponent<FortificationZone>();
        zone->fortification = kind;
        zone->constructed = constructed;
        return zone;
    }
    // A player copy in a trap's volume: its collider tagged as players' are.
    player::PlayerEntity* Player(const std::string& id, PlayerSide side, bool bot = false, bool simulatedHere = false) {
        auto* go = engine::GameObject::Create(id);
        // The copy stays inactive until its view, side and collider are wired, so nothing that
        // runs on activation sees it incomplete.
        go->SetActive(false);
        go->SetTag("PlayerController");
        NetworkView* v = bot ? go->AddComponent<AINetworkView>() : go->AddComponent<NetworkView>();
        // The cast holds because the same flag chose AINetworkView just above. The owner "me"
        // makes this client the one that runs the bot; "p2" leaves it to the other client.
        if (bot) static_cast<AINetworkView*>(v)->currentOwner = simulatedHere ? "me" : "p2";
        v->playerID = id;
        auto mp = std::make_shared<MatchPlayer>();
        mp->playerID = id;
        mp->side = side;
        v->_currentPlayerCached = mp;
        auto* e = go->AddComponent<player::PlayerEntity>();
        e->view = engine::Ref<NetworkView>(v);
        go->AddComponent<engine::BoxCollider>();
        go->SetActive(true);
        return e;
    }
    // Each call makes a fresh owner record and overwrites the fixture's owner member, so after two
    // calls the member refers to the second trap's owner only. Two traps share one owner record
    // only if a test links them.
    template <class T>
    T* Trap(PlayerSide ownerSide) {
        auto* go = engine::GameObject::Create("trap");
        go->SetActive(false);
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = "owner";
        v->objectID = Guid::NewGuid();
        owner = std::make_shared<MatchPlayer>();
        owner->playerID = "owner";
        owner->side = ownerSide;
        v->_currentPlayerCached = owner;
        T* t = go->AddComponent<T>();
        go->SetActive(true);
        return t;
    }
    static int Count(player::PlayerEntity* e, player::DebuffStates d) {
        // Uses find rather than the index operator, so asking about an absent debuff gives 0
        // without adding an entry to the map under test.
        auto it = e->debuffs.find(d);
        return it == e->debuffs.end() ? 0 : it->second;
    }
    static engine::Collider* Body(player::PlayerEntity* e) { return e->GetComponent<engine::Collider>(); }
    MatchPlayerPtr owner;
};

// ---------------------------------------------------------------- floor gadget

TEST_F(FloorAndTraps, AnUnbuiltDoorOnLayer22BeatsABlockedBoxAndOtherZonesDoNot) {
    auto* g = Floor();
    // The crate spans z 0.95 to 1.45 and y 0.25 to 0.75, in front of the holder, and sits on the
    // layer named in invalidAreas.
    Box("crate", {0, 0.5f, 1.2f}, {0.5f, 0.5f, 0.5f}, kBlockLayer);
    Frames(1);
    EXPECT_EQ(g->previewAllowance, PreviewAllowance::Invalid) << "the box is blocked";
    EXPECT_FALSE(g->isSnapped);

    g->allowFortificationSnapTo = true;
    // All three zones share one position, so distance cannot explain a missing snap. Each breaks
    // exactly one condition: built, wrong kind, wrong layer.
    auto* built = Door({0.5f, 1, 1.5f}, true);
    auto* window = Door({0.5f, 1, 1.5f}, false, kDoorLayer, Fortifications::WINDOWBARRICADE);
    auto* elsewhere = Door({0.5f, 1, 1.5f}, false, 4);
    Frames(1);
    EXPECT_FALSE(g->isSnapped) << "a built door, a window zone and a door off layer 22 do not snap";
    engine::Destroy(&built->gameObject());
    engine::Destroy(&window->gameObject());
    engine::Destroy(&elsewhere->gameObject());
    // A frame passes with the rejected zones destroyed before the good door takes the same spot,
    // so none of them can stand in its way.
    Frames(1);

    Door({0.5f, 1, 1.5f});
    // Earlier frames may already have painted the preview, so the check compares against this
    // reading: two more frames must add exactly two.
    const int paintedBefore = g->paintCount();
    Frames(2);
    EXPECT_TRUE(g->isSnapped);
    EXPECT_EQ(g->previewAllowance, PreviewAllowance::Valid);
    EXPECT_EQ(g->paintCount(), paintedBefore + 2) << "a snapped preview is repainted every frame";
    const engine::Vector3 at = g->placeablePreview->transform().position();
    EXPECT_NEAR(at.x, 0.5f, 1e-4f);
    EXPECT_NEAR(at.y, 1, 1e-4f) << "at the holder's height";
    EXPECT_NEAR(at.z, 1.5f, 1e-4f);
    // For a unit vector, a z above 0.99 means the preview faces within about 8 degrees of straight
    // ahead.
    EXPECT_GT(g->placeablePreview->transform().forward().z, 0.99f) << "looking away from the holder";

    // Placing a snapped preview: the holder walks to the stand point and the object lands at
    // the floor's height.
    g->Fire();
    ASSERT_TRUE(g->placedown);
    Frames(30);
    // The stand point keeps the door's x and stops one unit short of it: 1.5 - 1 = 0.5.
    EXPECT_NEAR(op->transform().position().z, 0.5f, 1e-3f);
    EXPECT_NEAR(op->transform().position().x, 0.5f, 1e-3f);
    gadgets::Placeable* object = g->placeable.get();
    // The object is lifted to 1.4 first, so that its return to 0 can only come from the Hide event
    // that follows.
    object->transform().SetPosition({0.5f, 1.4f, 1.5f});
    object->GetComponent<GadgetEvents>()->Hide();
    EXPECT_NEAR(object->transform().position().y, 0, 1e-3f);
    EXPECT_EQ(Spawns(), 1);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
    EXPECT_TRUE(wc->placedUseableGadgets.empty()) << "floor objects are not listed";
}

TEST_F(FloorAndTraps, NoFloorShowsTheInvalidPreviewAtTheHoldersHeightAndRefusesThePlacement) {
    auto* g = Floor();
    // The floor is one unit below the holder, so a ray of 0.5 ends in the air and finds no
    // surface.
    g->raycastDistance = 0.5f;
    Frames(1);
    EXPECT_EQ(g->previewAllowance, PreviewAllowance::Invalid);
    EXPECT_NEAR(g->placeablePreview->transform().position().y, 1, 1e-4f);
    g->Fire();
    EXPECT_FALSE(g->placedown);
    // A refused placement must not leave the holder frozen, since no placement would follow to
    // release them.
    EXPECT_FALSE(mc->_frozen());
}

// ---------------------------------------------------------------- trap gadget

TEST_F(FloorAndTraps, TheTrapGadgetLaysANewTrapFlatOffTheFloorAndIsPutAway) {
    auto item = PoolItem("mag_trap");
    auto* pooled = Pooled<MagTrapPlaceable>(item, [](engine::GameObject&) {});
    auto* g = HeldGadget<MagneticTrapGadget>("trap gadget", 2);
    g->spawn = item;
    g->validAreas = 1u << kFloorLayer;
    g->raycastDistance = 2;
    g->gameObject().SetActive(true);
    g->Initialize();
    g->Fire();
    ASSERT_TRUE(g->placedown);
    EXPECT_TRUE(mc->_frozen());
    // The two waits bracket the delay: nothing is spawned by frame 30, and the trap is down by
    // frame 70.
    Frames(30);
    EXPECT_EQ(Spawns(), 0) << "laid after placementLength";
    Frames(40);
    EXPECT_EQ(Spawns(), 1);
    EXPECT_TRUE(pooled->gameObject().activeSelf());
    const engine::Vector3 at = pooled->transform().position();
    EXPECT_NEAR(at.y, 0.01f, 1e-4f) << "normalMultiplier off the floor";
    EXPECT_NEAR(at.z, 1, 1e-4f);
    EXPECT_NEAR(pooled->transform().up().y, 1, 1e-4f) << "flat, its up along the normal";
    EXPECT_FLOAT_EQ(g->currentAmmo(), 1);
    EXPECT_FALSE(g->placedown);
    g->Deinitialize();
    EXPECT_FALSE(mc->_frozen());
}

// A bot's held item stays hidden (inactive) on a client that does not watch it: the bot's
// trap is laid all the same, by a placement that runs on its entity, with no notice on this
// client's screen when the floor is missing.
TEST_F(FloorAndTraps, AHiddenBotsTrapGadgetLaysItsTrapThroughItsEntity) {
    entity->isAI = true;
    auto item = PoolItem("mag_trap");
    auto* pooled = Pooled<MagTrapPlaceable>(item, [](engine::GameObject&) {});
    // Three rounds leave two after the first trap, so the later refusal comes from the missing
    // floor and not from an empty gadget.
    auto* g = HeldGadget<MagneticTrapGadget>("trap gadget", 3);
    g->spawn = item;
    g->validAreas = 1u << kFloorLayer;
    g->raycastDistance = 2;
    g->gameObject().SetActive(true);
    // The item is hidden before Initialize and Fire, so the 70 frames of placement cannot depend
    // on the item itself being active.
    g->gameObject().SetActive(false);
    g->Initialize();
    g->Fire();
    ASSERT_TRUE(g->placedown);
    EXPECT_TRUE(mc->_frozen());
    Frames(70);
    EXPECT_EQ(Spawns(), 1);
    EXPECT_TRUE(pooled->gameObject().activeSelf());
    EXPECT_NEAR(pooled->transform().position().z, 1, 1e-4f);
    EXPECT_FLOAT_EQ(g->currentAmmo(), 2);
    EXPECT_FALSE(g->placedown);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // The recorder is created after the successful placement, so its banner list covers only the
    // refused one.
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    g->raycastDistance = 0.5f;
    g->Fire();
    EXPECT_FALSE(g->placedown);
    EXPECT_TRUE(hud->banners().empty()) << "no notice for a bot";
}

// ---------------------------------------------------------------- trap volumes

TEST_F(FloorAndTraps, OverlappingMagneticTrapsAddUpOnEnemiesAndSpareTheOwnersSide) {
    auto* first = Trap<MagTrapPlaceable>(PlayerSide::Attacker);
    auto* second = Trap<MagTrapPlaceable>(PlayerSide::Attacker);
    // Sharing one record makes both traps belong to the same player, and a later change of side
    // reaches both.
    second->view->_currentPlayerCached = first->view->_currentPlayerCached;
    auto* enemy = Player("enemy", PlayerSide::Defender);
    auto* mate = Player("mate", PlayerSide::Attacker);
    first->OnTriggerEnter(Body(enemy));
    second->OnTriggerEnter(Body(enemy));
    first->OnTriggerEnter(Body(mate));
    EXPECT_EQ(Count(enemy, player::DebuffStates::MAGNETICTRAP), 2);
    EXPECT_EQ(Count(mate, player::DebuffStates::MAGNETICTRAP), 0);
    // Leaving one trap takes back only that trap's count, 2 to 1, so the enemy stays affected by
    // the other.
    second->OnTriggerExit(Body(enemy));
    EXPECT_EQ(Count(enemy, player::DebuffStates::MAGNETICTRAP), 1);
    EXPECT_EQ(second->playersInsideMagTrap.size(), 0u);
    EXPECT_EQ(first->playersInsideMagTrap, std::vector<std::string>{"enemy"});
    // The owner's own copy is never slowed; with side None everyone else is.
    first->view->_currentPlayerCached->side = PlayerSide::None;
    // The mate entered this trap earlier and was not counted, being on the owner's side. With that
    // side now None, the same call raises the count from 0 to 1.
    first->OnTriggerEnter(Body(mate));
    EXPECT_EQ(Count(mate, player::DebuffStates::MAGNETICTRAP), 1);
    // Untagged colliders are no players.
    enemy->gameObject().SetTag("Untagged");
    first->OnTriggerEnter(Body(enemy));
    EXPECT_EQ(Count(enemy, player::DebuffStates::MAGNETICTRAP), 1);
}

TEST_F(FloorAndTraps, DisposalClearsTheCountsOfTheBotsThisClientRunsOnly) {
    auto* first = Trap<MagTrapPlaceable>(PlayerSide::Attacker);
    auto* second = Trap<MagTrapPlaceable>(PlayerSide::Attacker);
    auto* ours = Player("bot-ours", PlayerSide::Defender, true, true);
    auto* theirs = Player("bot-theirs", PlayerSide::Defender, true, false);
    for (auto* t : {first, second}) {
        t->OnTriggerEnter(Body(ours));
        t->OnTriggerEnter(Body(theirs));
    }
    ASSERT_EQ(Count(ours, player::DebuffStates::MAGNETICTRAP), 2);
    // No exit call is made, so disposal itself must take back what this trap added. The bot run
    // here goes from 2 to 1, and the last count goes with the second trap.
    first->DisposeObject();
    EXPECT_EQ(Count(ours, player::DebuffStates::MAGNETICTRAP), 1);
    EXPECT_EQ(Count(theirs, player::DebuffStates::MAGNETICTRAP), 2) << "its own client clears it";
    EXPECT_TRUE(first->playersInsideMagTrap.empty());
    EXPECT_FALSE(first->gameObject().activeSelf());
    second->DisposeObject();
    EXPECT_EQ(Count(ours, player::DebuffStates::MAGNETICTRAP), 0);
}

TEST_F(FloorAndTraps, TheHealingZoneHealsEveryoneAndPlacesEveryCopy) {
    auto* zone = Trap<MahirPlaceable>(PlayerSide::Attacker);
    int placed = 0, removed = 0;
    zone->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    zone->onRemove.AddListener(engine::Delegate<>([&] { ++removed; }));
    zone->view->playerID = "me";  // the owner's copy too
    zone->ObjectInstantiated({});
    EXPECT_EQ(placed, 1);
    auto* enemy = Player("enemy", PlayerSide::Defender);
    auto* mate = Player("mate", PlayerSide::Attacker);
    // Both sides enter a zone owned by an attacker; unlike the magnetic trap, it compares no
    // sides, so each count becomes 1.
    zone->OnTriggerEnter(Body(enemy));
    zone->OnTriggerEnter(Body(mate));
    EXPECT_EQ(Count(enemy, player::DebuffStates::HEALING), 1);
    EXPECT_EQ(Count(mate, player::DebuffStates::HEALING), 1);
    zone->OnTriggerExit(Body(mate));
    EXPECT_EQ(Count(mate, player::DebuffStates::HEALING), 0);
    // The enemy is still inside when the zone is removed; the object must nevertheless end up
    // inactive and ready for the pool.
    zone->Remove();
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(zone->allowPooling());
    EXPECT_FALSE(zone->gameObject().activeSelf());
}

TEST_F(FloorAndTraps, ADefendersTrapSlowsAnAttackerToFourTenthsUntilItIsDisposed) {
    auto* trap = Trap<MagTrapPlaceable>(PlayerSide::Defender);
    // The bot is run by this client, which disposal requires: a bot run elsewhere would keep its
    // count, and so its slowdown.
    auto* attacker = Player("bot-attacker", PlayerSide::Attacker, true, true);
    auto* moverObject = engine::GameObject::Create("attacker mover");
    moverObject->SetActive(false);
    auto* movement = moverObject->AddComponent<player::MovementController>();
    attacker->movementController = engine::Ref<player::MovementController>(movement);
    // Added only after movementController is assigned, because the attacker is already active and
    // the component needs the mover it acts on. The other tests go without it and check counts
    // alone.
    attacker->gameObject().AddComponent<player::DebuffComponent>();
    trap->OnTriggerEnter(Body(attacker));
    // No frame runs between entering and this check, so the slowdown has to apply within the
    // trigger call; the same holds for its removal on disposal.
    EXPECT_FLOAT_EQ(movement->speedMultiplier, 0.4f);
    EXPECT_TRUE(movement->disableSprint);
    trap->DisposeObject();
    EXPECT_FLOAT_EQ(movement->speedMultiplier, 1);
    EXPECT_FALSE(movement->disableSprint);
}

}  // namespace
