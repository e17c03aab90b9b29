// A frag grenade in an offline match behind the loopback, as a throw spawns it: a networked
// object with "remainingTime". Its fuse runs out, the in-process server answers "ExplosionImpact",
// the client evaluates the blast in its scene and sends its verified result, and the server's
// authority takes health from the operator in reach and none from the one behind the wall.

#include <gtest/gtest.h>

#include <memory>

#include "backend/item_model.hpp"
#include "core/animation_events.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/physics.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/grenades.hpp"
#include "gadgets/shields/sentinel_shield.hpp"
#include "gadgets/utilities/titan_gadget.hpp"
#include "match/match_types.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/rpc.hpp"
#include "offline_server/loopback_harness.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/operator_scene.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "player/rhino_drone.hpp"
#include "support/test_item_catalogue.hpp"
#include "thrown_frag.hpp"
#include "core/core_events.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"
#include "core/animation_events.hpp"
#include "weapons/held_items_fixture.hpp"
#include "gadgets/networked_holder_fixture.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "player/debuff_component.hpp"
#include "player/movement_controller.hpp"

using namespace offline_test;
using namespace quelmark::gadgets;

namespace {

constexpr int kPlayers = 8;

// The operators of the match as the client's scene holds them, and the server's remote calls
// handed to the views they name.
class ExplosionScene : public OperatorScene {
public:
    ExplosionScene() : OperatorScene({"OfflinePlayerHitable"}, OfflineGamemodeBase::playerControllerID) {}
    void OnRPC(GameMessagePayload& payload) override {
        auto* record = payload.offline ? std::any_cast<RecordPtr>(&payload.offline->data) : nullptr;
        auto call = record ? std::dynamic_pointer_cast<RPCEvent>(*record) : nullptr;
        if (!call) return;
        for (NetworkView* v : engine::FindObjectsOfType<NetworkView>())
            if (v->objectID == call->gameobjectID) v->OnRPC(*call, true);
    }
};

class ExplosionLoopback : public LoopbackHarness {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        RegisterGadgetTypes();
        sceneToken = engine::RegisterService<IReplicationHandler>(&scene);
        frag = std::make_shared<backend::ExplosiveObject>();
        frag->SetItemId("frag_test");
        frag->damageCurve.keys = {{0, 1, -0.2f, -0.2f}, {5, 0, -0.2f, -0.2f}};
        frag->maxDamage = 100;
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId("opLow");
        op->tier.healthTier = Tier::Level::LOW;
        catalogue.items = {frag, op};
        configure = [](TestGamemode& s) {
            s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                        {MatchState::GamePhase, 60},
                        {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
            // The game starts: the local player's operator far off, and two more operators.
            s.onStateChanged = [](TestGamemode& g, MatchState, MatchState now) {
                if (now != MatchState::GamePhase || g.players().empty()) return;
                const MatchPlayerPtr me = g.players().front();
                for (engine::Vector3 at : {engine::Vector3{40, 1, 0}, engine::Vector3{2, 1, 0}, engine::Vector3{-3, 1, 0}}) {
                    auto table = std::make_shared<NetworkHashtable>();
                    auto selection = std::make_shared<SelectionResult>();
                    selection->selectedOperator = "opLow";
                    table->Add("selection", RecordPtr(selection));
                    g.InstantiateObject(me, std::make_shared<NetworkedObject>(OfflineGamemodeBase::playerControllerID, at,
                                                                              engine::Vector3{}, engine::Vector3{1, 1, 1}, table));
                }
            };
        };
    }
    void TearDown() override {
        scene.Clear();
        Frames(1);
        sceneToken.Release();
        catalogue.items.clear();
        LoopbackHarness::TearDown();
    }
    // The operator the server spawned at x, with a body the blast can reach.
    NetworkView* OperatorAt(float x) {
        for (auto& ref : scene.views)
            if (NetworkView* v = ref.get(); v && std::abs(v->transform().position().x - x) < 0.01f) return v;
        return nullptr;
    }
    void GiveBodies() {
        for (auto& ref : scene.views)
            if (NetworkView* v = ref.get()) {
                v->gameObject().SetLayer(kPlayers);
                v->gameObject().AddComponent<engine::BoxCollider>()->SetSize({0.5f, 1.8f, 0.5f});
                v->gameObject().AddComponent<NetworkedCollider>();
            }
        auto* wall = engine::GameObject::Create("wall");
        wall->transform().SetPosition({-1.5f, 1, 0});
        wall->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 4, 4});
        engine::Physics::SyncTransforms();
    }
    static float Health(NetworkView* v) { return v->GetComponent<offline_server::OfflinePlayerHitable>()->health().currentAmount(); }
    void Configure(DetonationComponent& d) {
        d.explosiveID = frag;
        d.validLayers = 1u << kPlayers;
        d.blockerLayerMask = 1u << 0;
    }

    // The tree's authored templates, read once the match's own texts are loaded.
    static void UseTreeTemplates() {
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
    }
    // An operator of this client at the origin holding its items, with a point `height` up as
    // the entity's `point` (its throwing hand or its head camera).
    static held_items::OperatorParts Holder(engine::Ref<engine::Transform> player::PlayerEntity::*point, float height) {
        held_items::OperatorParts parts = held_items::MakeOperator();
        parts.op->transform().SetPosition({0, 0, 0});
        auto* at = engine::GameObject::Create("holder point");
        at->transform().SetParent(&parts.op->transform(), false);
        at->transform().SetLocalPosition({0, height, 0});
        parts.entity->*point = engine::Ref<engine::Transform>(&at->transform());
        parts.entity->weaponController = engine::Ref<weapons::WeaponController>(parts.wc);
        return parts;
    }
    // The breach charge's test wall, on the charges' layer.
    static void BreachWall() {
        auto* wall = engine::GameObject::Create("breach wall");
        wall->SetLayer(PlaceWallAndFloorGadget::kWallChargeLayer);
        wall->transform().SetPosition({0, 1, 0.8f});
        wall->AddComponent<engine::BoxCollider>()->SetSize({3, 3, 0.2f});
        engine::Physics::SyncTransforms();
    }
    // An authored held item, still inactive: its T gets a catalogue entry and the holder.
    template <class T>
    static T* AuthoredItem(const char* address, const std::string& id, const held_items::OperatorParts& holder) {
        engine::GameObject* item = engine::Instantiate(address);
        T* gadget = item ? item->GetComponent<T>() : nullptr;
        if (!gadget) return nullptr;
        item->SetActive(false);
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId(id);
        gadget->identityType = entry;
        gadget->playerEntity = engine::Ref<player::PlayerEntity>(holder.entity);
        return gadget;
    }
    // The item taken out and set up; with `ownClips` its own animator is the holder's weapon
    // animator, so the holder's triggers play its clips.
    static void TakeOut(Useable& gadget, const held_items::OperatorParts& holder, bool ownClips) {
        gadget.gameObject().SetActive(true);
        gadget.Initialize();
        if (ownClips) holder.entity->playerAnimators[AnimatorType::WEAPON_ANIMATOR] = gadget.wepAnimator;
    }
    // A match of this client's player and a second player, whose objects the server hands to
    // this client as to every client but their owner's; this client's own replication makes
    // what the server spawns.
    void StartWithSecondClient(PlayerSide mine, PlayerSide theirs) {
        sceneToken.Release();
        configure = [](TestGamemode& s) {
            s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                        {MatchState::GamePhase, 60},
                        {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
        };
        me = std::make_shared<MatchPlayer>("me", "Me", false);
        other = std::make_shared<MatchPlayer>("other", "Other", false);
        me->playerIDHash = 1;
        other->playerIDHash = 2;
        me->side = mine;
        other->side = theirs;
        Start("TestMap", nullptr, nullptr, std::vector<MatchPlayerPtr>{me, other});
        RunSeconds(1.6);
        UseTreeTemplates();
    }
    // A catalogue entry whose networked objects are made from an authored template.
    std::shared_ptr<ItemObject> TemplateItem(const std::string& id, const std::string& address) {
        auto item = std::make_shared<ItemObject>();
        item->SetItemId(id);
        item->addressablePath = address;
        item->OnValidate();
        catalogue.items.push_back(item);
        return item;
    }
    // The requests this client sent with the tag.
    std::vector<std::any> SentByMe(GameServerClientRequestTags tag) const {
        std::vector<std::any> out;
        for (const auto& g : server->requests)
            if (g.tag == static_cast<uint16_t>(tag) && g.sender == "me") out.push_back(g.data);
        return out;
    }
    template <class T>
    static T* CopyOf(const Guid& id) {
        for (T* c : engine::FindObjectsOfType<T>())
            if (const NetworkView* v = c->template GetComponent<NetworkView>(); v && v->objectID == id) return c;
        return nullptr;
    }

    MatchPlayerPtr me, other;
    ExplosionScene scene;
    engine::ServiceToken sceneToken;
    std::shared_ptr<backend::ExplosiveObject> frag;
};

TEST_F(ExplosionLoopback, AThrownFragDetonatesOnItsTimerAndTheServerDamagesTheOperatorInReachOnly) {
    Start();
    RunSeconds(1.6);
    ASSERT_TRUE(server && server->match);
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* open = OperatorAt(2);
    NetworkView* hidden = OperatorAt(-3);
    ASSERT_TRUE(open && hidden);
    ASSERT_FLOAT_EQ(Health(open), 100);

    FragGrenade* grenade = gadget_test::SpawnThrownFrag(*net, {0, 1, 0}, frag, 0.5f, [this](DetonationComponent& d) { Configure(d); });
    ASSERT_TRUE(grenade);
    engine::GameObject* go = &grenade->gameObject();
    EXPECT_TRUE(grenade->fuseRunning());
    RunSeconds(0.4);
    EXPECT_FLOAT_EQ(Health(open), 100) << "the fuse still runs";
    RunSeconds(0.3);
    // 2 m from the blast: the curve's value there times the maximum damage.
    EXPECT_NEAR(Health(open), 100 - frag->damageCurve.Evaluate(2) * 100, 0.5f);
    EXPECT_FLOAT_EQ(Health(hidden), 100);
    EXPECT_FALSE(go->activeSelf()) << "the explosive is deactivated after sending";
}

TEST_F(ExplosionLoopback, TheDashingDronesExplosionIsEvaluatedAndVerifiedTheSameWay) {
    Start();
    RunSeconds(1.6);
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* open = OperatorAt(2);
    auto* go = engine::GameObject::Create("rhino");
    go->SetActive(false);
    go->transform().SetPosition({0, 1, 0});
    go->AddComponent<Entity>();
    go->AddComponent<NetworkView>()->objectType = StreamObjectType::Throwable;
    auto* detonation = go->AddComponent<DetonationComponent>();
    Configure(*detonation);
    detonation->disableAfterDetonation = false;
    auto* drone = go->AddComponent<player::RhinoDrone>();
    go->SetActive(true);
    ASSERT_TRUE(net->InstantiateObject(go->GetComponent<Entity>(), frag, std::make_shared<NetworkHashtable>()));
    ASSERT_EQ(drone->detonation(), static_cast<IDetonation*>(detonation));
    // As the dash does at the probe's end (here with a reach that takes in the operator at 2 m).
    drone->detonation()->EvaluateExplosion({0, 1, 0}, 3);
    Frames(1);
    ASSERT_EQ(detonation->lastResult().explosiveHitableResults.size(), 1u);
    EXPECT_LT(Health(open), 100);
}

// A grenade going off in its holder's hand: its detonation component speaks under the holder's
// own view, so the verified result names the operator. The offline server finds the explosive
// the holder was handed in its selection and damages with it; the message stays what a game
// server receives (24 + 32 bytes per entry, the holder's Guid first).
TEST_F(ExplosionLoopback, AnExplosionUnderTheHoldersOwnViewStillDamagesOffline) {
    Start();
    RunSeconds(1.6);
    ASSERT_TRUE(server && server->match && !server->match->players.empty());
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* holder = OperatorAt(40);
    NetworkView* open = OperatorAt(2);
    NetworkView* hidden = OperatorAt(-3);
    ASSERT_TRUE(holder && open && hidden);
    // The holder stands 3 m from the open operator; the wall lies between it and the hidden one.
    holder->transform().SetPosition({0, 1, 3});
    engine::DestroyImmediate(holder->GetComponent<NetworkedCollider>());
    engine::Physics::SyncTransforms();
    auto selection = std::make_shared<SelectionResult>();
    selection->selectedWeapons = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"frag_test"});
    server->match->players.front()->offlinePlayerData->selectionResult = selection;

    // The held gadget's explosive, speaking under the holder's view.
    auto* go = engine::GameObject::Create("held frag");
    go->transform().SetParent(&holder->transform(), false);
    auto* inHand = go->AddComponent<DetonationComponent>();
    Configure(*inHand);
    inHand->disableAfterDetonation = false;
    inHand->_view = engine::Ref<NetworkView>(holder);
    inHand->EvaluateExplosion({0, 1, 3}, 5);
    Frames(1);

    const VerifiedDetonationResult& sent = inHand->lastResult();
    EXPECT_EQ(sent.objectID, holder->objectID);
    ASSERT_EQ(sent.explosiveHitableResults.size(), 1u);
    MessageWriter bytes;
    sent.Serialize(bytes);
    ASSERT_EQ(bytes.length(), 24u + 32u);
    MessageWriter holderGuid;
    holder->objectID.WriteBytes(holderGuid);
    EXPECT_EQ(std::vector<uint8_t>(bytes.data(), bytes.data() + 20), holderGuid.bytes());

    const float distance = engine::Vector3::Distance({0, 1, 3}, open->transform().position());
    EXPECT_NEAR(Health(open), 100 - frag->damageCurve.Evaluate(distance) * 100, 0.5f);
    EXPECT_LT(Health(open), 100);
    EXPECT_FLOAT_EQ(Health(hidden), 100);
    EXPECT_TRUE(holder->gameObject().activeSelf()) << "the holder is not removed";
}

// The Titan strike: at the contact its damage box stands in front of the holder's view and is
// evaluated on this client; the verified result, under the holder's view, reaches the offline
// server, which damages the operator in the box with the strike's explosive.
TEST_F(ExplosionLoopback, ATitanStrikesResultUnderTheHoldersViewDamagesTheOperatorInItsBoxOffline) {
    auto strike = std::make_shared<backend::ExplosiveObject>();
    strike->SetItemId("titan_test");
    strike->damageCurve.keys = {{0, 1}, {3, 0.4f}};
    strike->maxDamage = 60;
    auto gadget = std::make_shared<backend::WeaponObject>();
    gadget->SetItemId("titan");
    gadget->itemObjectReference = ItemLink<ItemObject>(strike);
    catalogue.items.push_back(strike);
    catalogue.items.push_back(gadget);
    Start();
    RunSeconds(1.6);
    ASSERT_TRUE(server && server->match && !server->match->players.empty());
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* holder = OperatorAt(40);
    NetworkView* open = OperatorAt(2);
    NetworkView* hidden = OperatorAt(-3);
    ASSERT_TRUE(holder && open && hidden);
    holder->transform().SetPosition({2, 1, -1.5f});
    engine::DestroyImmediate(holder->GetComponent<NetworkedCollider>());
    engine::Physics::SyncTransforms();
    auto selection = std::make_shared<SelectionResult>();
    selection->selectedWeapons = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"titan"});
    server->match->players.front()->offlinePlayerData->selectionResult = selection;

    // The holder's entity with its view camera looking along +z, and the held strike.
    auto* body = engine::GameObject::Create("titan holder");
    auto* entity = body->AddComponent<player::PlayerEntity>();
    entity->view = engine::Ref<NetworkView>(holder);
    auto* head = engine::GameObject::Create("head");
    head->transform().SetPosition({2, 1, -1.5f});
    entity->headCamera = engine::Ref<engine::Transform>(&head->transform());
    auto* item = engine::GameObject::Create("titan");
    auto* titan = item->AddComponent<TitanGadget>();
    titan->playerEntity = engine::Ref<player::PlayerEntity>(entity);
    titan->damageColliderOffset = 1.5f;
    auto* strikeObject = engine::GameObject::Create("strike");
    strikeObject->transform().SetParent(&item->transform(), false);
    auto* detonation = strikeObject->AddComponent<DetonationComponent>();
    Configure(*detonation);
    detonation->explosiveID = strike;
    detonation->damageProfile = DamageProfile::Box;
    detonation->SetHalfExtents({0.75f, 1, 0.75f});
    detonation->disableAfterDetonation = false;
    detonation->_view = engine::Ref<NetworkView>(holder);
    titan->detonationComponent = engine::Ref<DetonationComponent>(detonation);
    auto* box = engine::GameObject::Create("damage box");
    box->SetActive(false);
    titan->damageCollider = engine::Ref<engine::BoxCollider>(box->AddComponent<engine::BoxCollider>());

    titan->OnContact();
    Frames(1);
    const VerifiedDetonationResult& sent = detonation->lastResult();
    EXPECT_EQ(sent.objectID, holder->objectID);
    ASSERT_EQ(sent.explosiveHitableResults.size(), 1u) << "only the operator in the box";
    const float distance = engine::Vector3::Distance(holder->transform().position(), sent.explosiveHitableResults[0]->position);
    EXPECT_NEAR(Health(open), 100 - strike->damageCurve.Evaluate(distance) * 60, 0.5f);
    EXPECT_LT(Health(open), 100);
    EXPECT_FLOAT_EQ(Health(hidden), 100);
}

// The sentinel shield's hide event in an offline match: the held shield is placed and becomes
// a networked object of the local player that the server records; another client's copy of it
// places itself when it is set up there.
TEST_F(ExplosionLoopback, APlacedSentinelShieldIsPublishedToTheServerAndACopyPlacesItself) {
    auto shieldItem = std::make_shared<ItemObject>();
    shieldItem->SetItemId("sentinel_test");
    shieldItem->addressableHashTableID = 7702;
    catalogue.items.push_back(shieldItem);
    Start();
    RunSeconds(1.6);
    ASSERT_TRUE(server && server->match);
    NetworkView* holder = OperatorAt(40);
    ASSERT_NE(holder, nullptr);
    auto* body = engine::GameObject::Create("sentinel holder");
    auto* entity = body->AddComponent<player::PlayerEntity>();
    entity->view = engine::Ref<NetworkView>(holder);
    auto* gadget = engine::GameObject::Create("sentinel")->AddComponent<SentinelShieldGadget>();
    gadget->playerEntity = engine::Ref<player::PlayerEntity>(entity);
    gadget->SetMaxAmmoInClip(1);
    gadget->SetMaxAmmoInTotal(1);
    gadget->spawn = shieldItem;
    auto shield = [](const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        go->AddComponent<NetworkView>();
        go->AddComponent<GadgetEvents>();
        auto* placeable = go->AddComponent<SentinelShieldPlaceable>();
        go->SetActive(true);
        return placeable;
    };
    SentinelShieldPlaceable* held = shield("held shield");
    held->transform().SetPosition({1, 0, 2});
    gadget->SetPlaceable(held);
    int placed = 0;
    held->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    gadget->allowCancellation = true;
    gadget->Place();
    RunSeconds(0.2);
    EXPECT_EQ(placed, 1);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 0);
    const Guid id = held->GetComponent<NetworkView>()->objectID;
    ASSERT_NE(id, Guid());
    std::shared_ptr<NetworkedObject> record = server->FindObject(id);
    ASSERT_TRUE(record) << "the server holds the shield";
    EXPECT_EQ(record->objectID, "sentinel_test");
    EXPECT_LT(engine::Vector3::Distance(record->position, {1, 0, 2}), 1e-3f);

    SentinelShieldPlaceable* copy = shield("their shield");
    copy->GetComponent<NetworkView>()->playerID = "someone-else";
    int copies = 0;
    copy->onPlace.AddListener(engine::Delegate<>([&] { ++copies; }));
    copy->ObjectInstantiated(NetworkHashtable());
    EXPECT_EQ(copies, 1);
}

// A cooked frag thrown from the hand in the loopback match: the thrower's gadget spawns the
// authored frag template with the seconds left on its fuse, the fuse runs out on the client,
// and the in-process server damages the operator in reach and not the one behind the wall.
TEST_F(ExplosionLoopback, AFragThrownFromTheHandIsDamagedByTheOfflineServer) {
    Start();
    RunSeconds(1.6);
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* open = OperatorAt(2);
    NetworkView* hidden = OperatorAt(-3);
    ASSERT_TRUE(open && hidden);
    // The frag's catalogue entry names the authored template.
    frag->addressablePath = "prefabs/gadgets/FragTest";
    frag->OnValidate();
    ASSERT_NE(frag->addressableHashTableID, 0);
    UseTreeTemplates();
    const held_items::OperatorParts thrower = Holder(&player::PlayerEntity::throwableTransform, 1);
    auto* go = engine::GameObject::Create("frag gadget");
    go->SetActive(false);
    auto* gadget = go->AddComponent<ThrowableExplodeInHandGadget>();
    auto entry = std::make_shared<backend::WeaponObject>();
    entry->SetItemId("frag_gadget");
    gadget->identityType = entry;
    gadget->SetMaxAmmoInClip(1);
    gadget->SetMaxAmmoInTotal(1);
    gadget->playerEntity = engine::Ref<player::PlayerEntity>(thrower.entity);
    gadget->throwableID = frag;
    gadget->throwStrength = 0.1f;
    gadget->timer = 0.5f;
    go->SetActive(true);
    gadget->Initialize();
    gadget->Fire();
    ReadyToThrow ready;
    ready.Invoke();
    ASSERT_TRUE(gadget->isReadyToThrow);
    gadget->OnRelease();
    ASSERT_FLOAT_EQ(gadget->currentAmmo(), 0) << "thrown";
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(Health(open), 100) << "the fuse still runs";
    RunSeconds(0.6);
    EXPECT_LT(Health(open), 100);
    EXPECT_FLOAT_EQ(Health(hidden), 100);
}

// The authored breach gadget in the loopback match: the charge held from the pool is placed on
// a wall of layer 6, published, and set off by the detonator; the in-process server damages the
// operator in reach.
TEST_F(ExplosionLoopback, ABreachChargePlacedOnTheWallIsSetOffByTheDetonator) {
    Start();
    RunSeconds(1.6);
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* open = OperatorAt(2);
    ASSERT_TRUE(open);
    UseTreeTemplates();
    const held_items::OperatorParts placer = Holder(&player::PlayerEntity::headCamera, 1);
    BreachWall();
    auto* gadget = AuthoredItem<PlaceWallAndFloorGadget>("prefabs/items/BreachGadgetTest", "BreachGadgetTest", placer);
    ASSERT_TRUE(gadget && gadget->spawn);
    // The server damages with the charge's catalogue entry.
    auto chargeEntry = std::dynamic_pointer_cast<backend::ExplosiveObject>(gadget->spawn);
    ASSERT_TRUE(chargeEntry);
    catalogue.items.push_back(chargeEntry);
    TakeOut(*gadget, placer, false);
    gadgets::Placeable* charge = gadget->placeable.get();
    ASSERT_TRUE(charge) << "held from the pool";
    gadget->Fire();
    Frames(3);
    // The deploy animation holds the charge against the wall when it lets go.
    charge->transform().SetPosition({0, 1, 0.68f});
    charge->GetComponent<GadgetEvents>()->Hide();
    ASSERT_EQ(placer.wc->placedUseableGadgets.size(), 1u);
    EXPECT_EQ(charge->transform().parent(), nullptr);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Health(open), 100);
    ASSERT_TRUE(charge->gameObject().activeInHierarchy()) << "the wall holds it";
    placer.wc->DetonatePlaceable(true);
    RunSeconds(0.5);
    EXPECT_LT(Health(open), 100);
}

// A defender's magnetic trap in the loopback match: it reaches this client through the server
// as the authored template (its volume a trigger), the attacker this client runs is slowed to
// 0.4 without sprint once it walks in, and freed when the server removes the trap.
TEST_F(ExplosionLoopback, ADefendersTrapSlowsAnAttackerToFourTenthsUntilTheServerRemovesIt) {
    TemplateItem("magtrap_test", "prefabs/gadgets/MagTrapTest");
    StartWithSecondClient(PlayerSide::Attacker, PlayerSide::Defender);
    ASSERT_TRUE(server && server->match);

    auto* bot = engine::GameObject::Create("attacker");
    bot->SetActive(false);
    bot->SetTag("PlayerController");
    auto* view = bot->AddComponent<AINetworkView>();
    view->currentOwner = "me";
    view->playerID = "bot-attacker";
    auto attacker = std::make_shared<MatchPlayer>();
    attacker->playerID = "bot-attacker";
    attacker->side = PlayerSide::Attacker;
    view->_currentPlayerCached = attacker;
    auto* entity = bot->AddComponent<player::PlayerEntity>();
    entity->view = engine::Ref<NetworkView>(view);
    bot->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 1.8f, 0.5f});
    bot->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto* moverObject = engine::GameObject::Create("attacker mover");
    moverObject->SetActive(false);
    auto* movement = moverObject->AddComponent<player::MovementController>();
    entity->movementController = engine::Ref<player::MovementController>(movement);
    bot->transform().SetPosition({6, 0.9f, 0});
    bot->SetActive(true);
    bot->AddComponent<player::DebuffComponent>();

    auto record = std::make_shared<NetworkedObject>("magtrap_test", engine::Vector3{0, 0, 0}, engine::Vector3{},
                                                    engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    server->InstantiateObject(other, record);
    RunSeconds(0.3);
    auto* trap = CopyOf<MagTrapPlaceable>(record->gameobjectID);
    ASSERT_NE(trap, nullptr) << "the defender's trap is made on this client";
    ASSERT_TRUE(trap->GetComponent<engine::BoxCollider>()->isTrigger());
    EXPECT_FALSE(trap->GetComponent<NetworkView>()->isMine());
    EXPECT_FLOAT_EQ(movement->speedMultiplier, 1);

    bot->transform().SetPosition({0, 0.9f, 0});
    RunSeconds(0.1);
    EXPECT_EQ(trap->playersInsideMagTrap, std::vector<std::string>{"bot-attacker"});
    EXPECT_FLOAT_EQ(movement->speedMultiplier, 0.4f);
    EXPECT_TRUE(movement->disableSprint);

    server->Destroy(*record);
    RunSeconds(0.1);
    EXPECT_FALSE(trap->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(movement->speedMultiplier, 1);
    EXPECT_FALSE(movement->disableSprint);
}

// Two clients' shields: the one this client's gadget sets down is published to the server
// under this player; the same record as the other client's reaches this client from the
// server, which makes the authored shield and places it (its parts on the placed layer).
// The defuser's state goes out to every client under the holder's id and runs here at once.
TEST_F(ExplosionLoopback, AShieldDeployedByOneClientIsPlacedOnTheOtherAndTheDefuseStateGoesToAll) {
    auto shieldItem = TemplateItem("sentinel_test", "prefabs/gadgets/SentinelShieldPlaceableTest");
    StartWithSecondClient(PlayerSide::Defender, PlayerSide::Defender);
    ASSERT_TRUE(server && server->match);

    // This client's gadget places its held shield.
    const held_items::OperatorParts placer = held_items::MakeOperator();
    auto* gadget = engine::GameObject::Create("sentinel")->AddComponent<SentinelShieldGadget>();
    gadget->playerEntity = engine::Ref<player::PlayerEntity>(placer.entity);
    gadget->SetMaxAmmoInClip(1);
    gadget->SetMaxAmmoInTotal(1);
    gadget->spawn = shieldItem;
    engine::GameObject* heldObject = engine::Instantiate("prefabs/gadgets/SentinelShieldPlaceableTest");
    ASSERT_TRUE(heldObject);
    auto* held = heldObject->GetComponent<SentinelShieldPlaceable>();
    held->transform().SetPosition({1, 0, 2});
    gadget->SetPlaceable(held);
    gadget->allowCancellation = true;
    gadget->Place();
    RunSeconds(0.2);
    const auto sent = SentByMe(GameServerClientRequestTags::SpawnNetworkedObject);
    ASSERT_EQ(sent.size(), 1u);
    auto* sentRecord = std::any_cast<RecordPtr>(&sent[0]);
    auto mine = sentRecord ? std::dynamic_pointer_cast<NetworkedObject>(*sentRecord) : nullptr;
    ASSERT_TRUE(mine);
    std::shared_ptr<NetworkedObject> onServer = server->FindObject(mine->gameobjectID);
    ASSERT_TRUE(onServer) << "the server holds this client's shield";
    EXPECT_EQ(onServer->playerID, "me");
    EXPECT_EQ(onServer->objectID, "sentinel_test");

    // The other client's shield, made from the record this client sent: the server hands it
    // to the clients that do not own it (offline, this one).
    auto theirs = std::make_shared<NetworkedObject>(mine->objectID, engine::Vector3{4, 0, 2}, engine::Vector3{},
                                                    engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    theirs->gameobjectID = Guid::NewGuid();
    theirs->playerID = "other";
    server->InstantiateObject(other, theirs);
    RunSeconds(0.3);
    auto* copy = CopyOf<SentinelShieldPlaceable>(theirs->gameobjectID);
    ASSERT_NE(copy, nullptr) << "the other client's shield is made here";
    EXPECT_NE(copy, held);
    EXPECT_FALSE(copy->GetComponent<NetworkView>()->isMine());
    EXPECT_TRUE(copy->gameObject().activeInHierarchy());
    EXPECT_LT(engine::Vector3::Distance(copy->transform().position(), {4, 0, 2}), 1e-3f);
    EXPECT_EQ(copy->gameObject().layer(), 6) << "placed";

    // The defuser's state: the holder's operator sends it to every client. This client's
    // operator and its copy of the other client's.
    std::vector<std::pair<bool, std::string>> seen;
    auto operatorOf = [&](const MatchPlayerPtr& owner) {
        auto* go = engine::GameObject::Create(owner->playerID + "'s operator");
        go->SetActive(false);
        auto* v = go->AddComponent<NetworkView>();
        auto* e = go->AddComponent<player::PlayerEntity>();
        e->view = engine::Ref<NetworkView>(v);
        go->SetActive(true);
        v->SetPlayerValues(owner, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        e->onEmpBombDefusingStateChanged->AddListener(
            engine::Delegate<bool, std::string>([&](bool on, std::string who) { seen.emplace_back(on, who); }));
        v->EnableView();
        net->PutInNetworkedList(v);
        return v;
    };
    NetworkView* mineOperator = operatorOf(me);
    NetworkView* theirOperator = operatorOf(other);
    EXPECT_TRUE(mineOperator->RPC("DefusingStateChanged", RPCTypes::ToAll, {true, std::string("me")}));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{true, "me"}})) << "this client at once";
    RunSeconds(0.1);
    const auto calls = SentByMe(GameServerClientRequestTags::RPC);
    ASSERT_EQ(calls.size(), 1u) << "sent on for the other clients";
    auto* callRecord = std::any_cast<RecordPtr>(&calls.back());
    auto call = callRecord ? std::dynamic_pointer_cast<RPCEvent>(*callRecord) : nullptr;
    ASSERT_TRUE(call);
    EXPECT_EQ(call->methodName, "DefusingStateChanged");
    EXPECT_EQ(call->gameobjectID, mineOperator->objectID);
    EXPECT_EQ(call->playerID, "me");

    // The other client's defuser stops: its call, as the server passes it on, reaches the copy
    // of its operator here.
    RPCEvent theirCall;
    theirCall.playerID = "other";
    theirCall.gameobjectID = theirOperator->objectID;
    theirCall.methodName = "DefusingStateChanged";
    theirCall.InjectParameter(false).InjectParameter(std::string("other"));
    server->Send(GameServerResponseTags::RPC, RecordPtr(std::make_shared<RPCEvent>(theirCall)));
    RunSeconds(0.1);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{true, "me"}, {false, "other"}}));
}

// The authored frag's own clips drive its flow: pulling the pin raises the ready point, and
// the throw's clip raises the reload that brings the next grenade up.
TEST_F(ExplosionLoopback, TheAuthoredFragsClipsRaiseTheReadyPointAndTheReload) {
    Start();
    RunSeconds(1.6);
    UseTreeTemplates();
    const held_items::OperatorParts thrower = Holder(&player::PlayerEntity::throwableTransform, 1);
    auto* gadget = AuthoredItem<ThrowableExplodeInHandGadget>("prefabs/items/FragGadgetTest", "frag_gadget", thrower);
    ASSERT_TRUE(gadget && gadget->wepAnimator);
    TakeOut(*gadget, thrower, true);
    const float ammo = gadget->currentAmmo();
    ASSERT_GE(ammo, 2);

    gadget->Fire();
    gadget->OnRelease();  // let go before the pin is out: thrown at the ready point
    RunSeconds(0.3);
    EXPECT_FALSE(gadget->isReadyToThrow);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), ammo) << "the pin is still being pulled";
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), ammo - 1) << "thrown once the clip's ready point passed";
    EXPECT_TRUE(gadget->isReloading);
    RunSeconds(0.7);
    EXPECT_FALSE(gadget->isReloading) << "the throw's clip raised the reload";
    EXPECT_FLOAT_EQ(gadget->currentAmmoInClip(), 1);
}

// The authored breach charge's deploy clip lets go of the charge: the placement runs off the
// clip's hide event, not off a call of the test.
TEST_F(ExplosionLoopback, TheBreachChargesDeployClipPlacesItOnTheWall) {
    Start();
    RunSeconds(1.6);
    UseTreeTemplates();
    const held_items::OperatorParts placer = Holder(&player::PlayerEntity::headCamera, 1);
    BreachWall();
    auto* gadget = AuthoredItem<PlaceWallAndFloorGadget>("prefabs/items/BreachGadgetTest", "BreachGadgetTest", placer);
    ASSERT_TRUE(gadget && gadget->spawn);
    TakeOut(*gadget, placer, true);
    gadgets::Placeable* charge = gadget->placeable.get();
    ASSERT_TRUE(charge);
    ASSERT_TRUE(gadget->wepAnimator) << "the held charge's animator";
    gadget->Fire();
    Frames(3);
    charge->transform().SetPosition({0, 1, 0.68f});
    RunSeconds(0.5);
    EXPECT_TRUE(placer.wc->placedUseableGadgets.empty()) << "the clip still runs";
    RunSeconds(0.6);
    ASSERT_EQ(placer.wc->placedUseableGadgets.size(), 1u) << "the clip's hide event placed it";
    EXPECT_EQ(charge->transform().parent(), nullptr);
}

// The shipped breach charge: the held "breachChargeGadget" holds a "PL04" from the pool, its
// deploy clip lets go of it on the wall, the charge shows on the charges' layer, and the
// detonator's event sets it off; the in-process server damages the operator in reach with the
// "PL04" catalogue entry.
TEST_F(ExplosionLoopback, TheShippedBreachChargeIsPlacedByItsClipAndSetOffByTheDetonator) {
    Start();
    RunSeconds(1.6);
    ASSERT_EQ(scene.views.size(), 3u);
    GiveBodies();
    NetworkView* open = OperatorAt(2);
    ASSERT_TRUE(open);
    UseTreeTemplates();
    const held_items::OperatorParts placer = Holder(&player::PlayerEntity::headCamera, 1);
    BreachWall();
    auto* gadget = AuthoredItem<PlaceWallAndFloorGadget>("prefabs/items/breachChargeGadget", "breachChargeGadget", placer);
    ASSERT_TRUE(gadget && gadget->spawn);
    auto chargeEntry = std::dynamic_pointer_cast<backend::ExplosiveObject>(gadget->spawn);
    ASSERT_TRUE(chargeEntry);
    EXPECT_EQ(chargeEntry->itemId(), "PL04");
    catalogue.items.push_back(chargeEntry);
    TakeOut(*gadget, placer, true);
    gadgets::Placeable* charge = gadget->placeable.get();
    ASSERT_TRUE(charge) << "held from the pool";
    const float ammo = gadget->currentAmmo();
    gadget->Fire();
    Frames(3);
    charge->transform().SetPosition({0, 1, 0.68f});
    RunSeconds(1.1);
    ASSERT_EQ(placer.wc->placedUseableGadgets.size(), 1u) << "the clip's hide event placed it";
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), ammo - 1);
    EXPECT_EQ(charge->transform().parent(), nullptr);
    for (auto* r : charge->GetComponentsInChildren<engine::MeshRenderer>(true))
        EXPECT_EQ(r->gameObject().layer(), PlaceWallAndFloorGadget::kWallChargeLayer) << "seen by the world's camera";
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Health(open), 100);
    ASSERT_TRUE(charge->gameObject().activeInHierarchy()) << "the wall holds it";
    placer.wc->LeftHandDetonate();
    EXPECT_TRUE(placer.wc->placedUseableGadgets.empty()) << "the detonator forgets what it set off";
    RunSeconds(0.5);
    EXPECT_LT(Health(open), 100);
}

// The authored Titan strike's clips: the wind-up raises the ready point, the strike's contact
// raises the contact event that evaluates the damage box, and the reload's end clears the reload.
TEST_F(ExplosionLoopback, TheAuthoredTitansClipsWindUpStrikeAndReload) {
    Start();
    RunSeconds(1.6);
    UseTreeTemplates();
    const held_items::OperatorParts holder = Holder(&player::PlayerEntity::headCamera, 1.6f);
    // The holder's operator is this client's current controllable.
    auto* controllerObject = engine::GameObject::Create("operator controller");
    controllerObject->SetActive(false);
    holder.entity->operatorNetwork =
        engine::Ref<player::OperatorController>(controllerObject->AddComponent<gadget_holder::LocalOperator>());
    auto* titan = AuthoredItem<TitanGadget>("prefabs/gadgets/TitanStrikeTest", "titan", holder);
    ASSERT_TRUE(titan && titan->wepAnimator && titan->damageCollider);
    TakeOut(*titan, holder, true);

    titan->Fire();
    ASSERT_TRUE(titan->isHolding);
    titan->OnRelease();  // before the wind-up is complete
    RunSeconds(0.2);
    EXPECT_FALSE(titan->isReadyToThrow);
    EXPECT_FALSE(titan->isReloading);
    RunSeconds(0.5);
    EXPECT_TRUE(titan->isReloading) << "the strike's contact came from its clip";
    EXPECT_FALSE(titan->isHolding);
    EXPECT_TRUE(titan->damageCollider->gameObject().activeSelf()) << "the damage box stands in front of the view";
    RunSeconds(1.0);
    EXPECT_FALSE(titan->isReloading) << "the reload clip's end";
}

// The other client's breach charge on the test wall: the server hands it to this client as
// the authored template, which places its copy there (its parts on the charge's layer) and
// leaves it standing while the wall holds it.
TEST_F(ExplosionLoopback, TheOtherClientsBreachChargeIsPlacedHereOnTheWall) {
    TemplateItem("breach_charge_test", "prefabs/gadgets/BreachChargeTest");
    StartWithSecondClient(PlayerSide::Defender, PlayerSide::Attacker);
    ASSERT_TRUE(server && server->match);
    BreachWall();
    auto data = std::make_shared<NetworkHashtable>();
    data->Add("normals", Vector3Short(engine::Vector3{0, 0, -1}));
    auto record = std::make_shared<NetworkedObject>("breach_charge_test", engine::Vector3{0, 1, 0.68f}, engine::Vector3{},
                                                    engine::Vector3{1, 1, 1}, data);
    server->InstantiateObject(other, record);
    RunSeconds(0.3);
    auto* charge = CopyOf<C4Placeable>(record->gameobjectID);
    ASSERT_NE(charge, nullptr) << "the other client's charge is made here";
    EXPECT_FALSE(charge->GetComponent<NetworkView>()->isMine());
    EXPECT_EQ(charge->gameObject().layer(), PlaceWallAndFloorGadget::kWallChargeLayer) << "placed";
    EXPECT_LT(engine::Vector3::Distance(charge->transform().position(), {0, 1, 0.68f}), 1e-3f);
    RunSeconds(1.5);
    EXPECT_TRUE(charge->gameObject().activeInHierarchy()) << "the wall holds it";
    EXPECT_NE(charge->indestructible(), nullptr);
}

}  // namespace
