/*
 * Feeds hit messages to a live game mode and checks the damage, effects and reports that follow.
 * OnHitObject takes a whole message; its hits are evaluated one per frame, and the gun sound,
 * tracer, muzzle flash and near-hit reports come once per message. The doubles below only record,
 * so tests run enough frames and then read their lists. Impacts, holes and entities are counted
 * over the whole scene and add up within a test. Surfaces and operators are placed along the z
 * axis, with shooters at negative z firing towards positive z.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/bot_doubles.hpp"
#include "support/test_gun.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "match/game_mode.hpp"
#include "player/hit_sphere.hpp"
#include "match/match_types.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"
#include "player/controller_handler.hpp"
#include "player/hitable.hpp"
#include "support/controller_stubs.hpp"
#include "support/test_item_catalogue.hpp"
#include "support/recording_hitable.hpp"

using namespace quelmark;
using namespace quelmark::match;
using engine::Vector3;

namespace {

// Operator bodies are put on this layer and the mode's near-hit mask is built from it, so the two
// must change together.
constexpr int kPlayerLayer = 15;
// Surfaces sit here, outside the near-hit mask.
constexpr int kWorldLayer = 0;

// The game mode of a test scene.
class TestMode : public GameMode {
public:
    bool HandleSpectating() override { return false; }
};

// A damageable part that counts its local decreases.
class CountingHitable : public engine::Component, public IHitable {
public:
    std::vector<TypeOfHit> decreases;
    float lastDamage = 0;
    // The event overloads record nothing. A hit counts only when it arrives through the overload
    // that takes a damage number and a hit type.
    void DecreaseHealth(const DecreaseHealthEvent&) override {}
    void AddHealth(const AddHealthEvent&) override {}
    void DecreaseHealth(float baseDamage, TypeOfHit typeOfHit) override {
        decreases.push_back(typeOfHit);
        lastDamage = baseDamage;
    }
};

// The held items the hit presentation reads, with the gun sounds recorded.
class TestHolder : public engine::Component, public IHeldItemHolder {
public:
    engine::Ref<HeldItem> currentUseable;
    engine::Ref<HeldItem> m_currentThirdPersonWeapon;
    engine::Ref<engine::Transform> weaponTracerExitPos;
    struct GunSound {
        std::string name;
        bool thirdPerson = false;
    };
    // First- and third-person sounds share one list, so its size is the total and the flag tells
    // which way the gun was heard.
    std::vector<GunSound> gunSounds;
    HeldItem* heldItem() const override { return currentUseable.get(); }
    HeldItem* thirdPersonHeldItem() const override { return m_currentThirdPersonWeapon.get(); }
    engine::Transform* thirdPersonMuzzle() const override { return weaponTracerExitPos.get(); }
    void PlayTPGunSound(const std::string& name) override { gunSounds.push_back({name, true}); }
    void PlayFPGunSound(const std::string& name) override { gunSounds.push_back({name, false}); }
};

// An operator body as the hit presentation sees it.
class TestOperator : public engine::Component, public IOperatorEntity {
public:
    engine::Ref<TestHolder> weapons;
    std::vector<std::pair<Vector3, Vector3>> nearHits;
    // The operator's root serves as its head camera.
    engine::Transform* headCameraTransform() const override { return &transform(); }
    engine::Component* weaponControllerComponent() const override { return weapons.get(); }
    void OnNearHit(Vector3 source, Vector3 hit) override { nearHits.emplace_back(source, hit); }
};

// A networked controllable on an operator's object.
class TestController : public engine::Component, public quelmark::testing::StubNetworkedController {
public:
    // The same answer for every operator; what the tests vary is which controller is the current
    // one.
    bool isCurrentlyUsed() const override { return true; }
    bool spectatingObject() const override { return false; }
    engine::Transform* transformRef() const override { return &transform(); }
    engine::Routine Deselect(bool) override { return {}; }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>&) const override { return false; }
    void SetCurrentlyActive(bool) override {}
    NetworkView* view() const override { return GetComponent<NetworkView>(); }
};

// Plain pointers into the scene objects that MakeOperator creates; they hold only as long as those
// objects live.
struct Operator {
    NetworkView* view = nullptr;
    TestOperator* entity = nullptr;
    TestHolder* weapons = nullptr;
    engine::Transform* tpMuzzle = nullptr;
    engine::Transform* fpMuzzle = nullptr;
};

class GameModeHits : public replication_world::WorldTest {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        WorldTest::SetUp();
        RegisterCoreTypes();
        RegisterMatchTypes();
        engine::Assets::ResetForTests();
        // The root is set before the manifest is reloaded, so that the entries come from the test
        // data.
        engine::Assets::SetRoot("tests/data/hits");
        engine::Assets::ReloadManifest();
        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId("rifle");
        // The shotgun's 0.2 comes back as the shard distance in the breakable surface test.
        rifle->hitSphereRadius = {{TypeOfHit::Shot, 0.2f},
                                  {TypeOfHit::Shotgun, 0.2f},
                                  {TypeOfHit::Knife, 0.3f},
                                  {TypeOfHit::Melee, 0.3f}};
        auto pistol = std::make_shared<backend::WeaponObject>();
        pistol->SetItemId("pistol");  // no radius for anything
        catalogue.items = {rifle, pistol};

        auto* go = engine::GameObject::Create("mode");
        // The object stays inactive until its fields are filled, so the mode wakes with its
        // identities, mask and radius in place.
        go->SetActive(false);
        mode = go->AddComponent<TestMode>();
        mode->hitSphereID = Identity("hits/HitSphere");
        mode->projectileTracerID = Identity("hits/ProjectileTracer");
        mode->muzzleFlashID = Identity("hits/MuzzleFlash");
        mode->bulletHoleIdentity = Identity("hits/BulletHole");
        mode->tempShotgunImpact = Identity("hits/ShotgunImpact");
        // METAL is left out so that the material table can test the fallback to CONCRETE.
        mode->bulletImpactID = {{ImpactMaterial::CONCRETE, Identity("hits/Impact_CONCRETE")},
                                {ImpactMaterial::MEAT, Identity("hits/Impact_MEAT")},
                                {ImpactMaterial::WOOD, Identity("hits/Impact_WOOD")}};
        mode->nearHitLayerCheck = 1u << kPlayerLayer;
        // Operators one unit off the line of fire are within this radius; the one placed 30 units
        // away is not.
        mode->nearHitRadius = 2;
        go->SetActive(true);
    }
    void TearDown() override {
        // Undone in the reverse order of the set-up: catalogue, assets, then the base world.
        catalogue.items.clear();
        engine::Assets::ResetForTests();
        WorldTest::TearDown();
    }

    static IdentityPtr Identity(const std::string& address) {
        auto id = std::make_shared<IdentityType>();
        id->name = address;
        id->addressablePath = address;
        // Comes last, so that anything it works out sees the final name and address.
        id->OnValidate();
        return id;
    }

    // A static box surface; with a material it carries a damageable part.
    CountingHitable* Surface(Vector3 at, std::optional<ImpactMaterial> material, bool breakable = false) {
        // Gives one of three surfaces: breakable, which ignores any material; bare; or damageable
        // with a networked collider. Only the last returns a pointer, so callers must not use the
        // result of the other two.
        auto* go = engine::GameObject::Create("surface");
        go->SetLayer(kWorldLayer);
        go->transform().SetPosition(at);
        // A unit box reaches half a unit from its centre, so a surface at z 5 is hit on its front
        // face at z 4.5.
        go->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
        if (breakable) {
            go->SetTag("Breakable");
            go->AddComponent<testing_support::RecordingHitable>();
            return nullptr;
        }
        if (!material) return nullptr;
        auto* hitable = go->AddComponent<CountingHitable>();
        auto* part = go->AddComponent<NetworkedCollider>();
        part->isLocal = true;
        part->material = *material;
        return hitable;
    }

    // An operator of the player with a body collider, its item holder and both muzzles.
    template <class View = NetworkView>
    Operator MakeOperator(const MatchPlayerPtr& owner, Vector3 at, bool thirdPersonWeapon = true) {
        Operator op;
        auto* go = engine::GameObject::Create("operator " + owner->playerID);
        go->transform().SetPosition(at);
        // The view type is a parameter so that a bot's operator can carry an AINetworkView, whose
        // currentOwner names the client that runs it.
        View* view = go->AddComponent<View>();
        view->playerID = owner->playerID;
        // A fresh ID per operator keeps two operators of the same player apart.
        view->objectID = Guid::NewGuid();
        view->objectType = StreamObjectType::Operator;
        view->playerIDHash = owner->playerIDHash;
        op.view = view;
        auto* body = engine::GameObject::Create("body");
        body->SetLayer(kPlayerLayer);
        // Parented without keeping the world position, so the body lands on the operator instead
        // of staying at the origin.
        body->transform().SetParent(&go->transform(), false);
        body->AddComponent<engine::CapsuleCollider>();
        op.weapons = go->AddComponent<TestHolder>();
        op.entity = go->AddComponent<TestOperator>();
        op.entity->weapons = op.weapons;
        go->AddComponent<TestController>();
        auto* tp = engine::GameObject::Create("tp muzzle");
        tp->transform().SetParent(&go->transform(), false);
        // For a shooter at z -10 this puts the muzzle at (0, 1.5, -9.5).
        tp->transform().SetLocalPosition({0, 1.5f, 0.5f});
        op.tpMuzzle = &tp->transform();
        op.weapons->weaponTracerExitPos = op.tpMuzzle;
        // Without the weapon the muzzle transform is still set, so a test can take away the weapon
        // alone.
        if (thirdPersonWeapon) op.weapons->m_currentThirdPersonWeapon = tp->AddComponent<HeldItem>();
        auto* fp = engine::GameObject::Create("fp gun");
        fp->transform().SetParent(&go->transform(), false);
        auto* weapon = fp->AddComponent<quelmark::testing::TestGun>();
        auto* fpMuzzle = engine::GameObject::Create("fp muzzle");
        fpMuzzle->transform().SetParent(&fp->transform(), false);
        // Differs from the third-person offset, so the two muzzles never share a position.
        fpMuzzle->transform().SetLocalPosition({0, 1.4f, 0.7f});
        weapon->tracerExitPosition = &fpMuzzle->transform();
        op.fpMuzzle = &fpMuzzle->transform();
        op.weapons->currentUseable = weapon;
        // The operator is entered twice: in the network list by its view, and among its owner's
        // attached objects. Dropping either entry would leave it half registered.
        net->PutInNetworkedList(view);
        auto record = std::make_shared<NetworkedObject>();
        record->SetAssociatedView(view);
        owner->attachedObjects.push_back(record);
        return op;
    }

    // Builds one hit of a message. The defaults give a rifle hit that names no particular object,
    // so what is struck depends on the position.
    static HitObjectReponsePtr Hit(const std::string& sender, TypeOfHit type, Vector3 position,
                                   Vector3 root = {}, const std::string& weapon = "rifle", Guid object = {}) {
        auto h = std::make_shared<HitObjectReponse>();
        h->senderID = sender;
        h->typeOfHit = type;
        // Positions travel in a packed short form, which is why the tests compare hit points with
        // a tolerance of 0.01.
        h->position = std::make_shared<Vector3Short>(position);
        h->rootPosition = std::make_shared<Vector3Short>(root);
        // Points back towards negative z, where the shooters stand.
        h->normalPosition = std::make_shared<Vector3Short>(Vector3{0, 0, -1});
        h->weaponID = weapon;
        h->gameobjectID = object;
        // Seen again as lastDamage 20 and as the crate's health of 80.
        h->damage = 20;
        return h;
    }

    // Impacts taken from the pool so far, by entity name.
    static std::vector<std::string> Impacts() {
        std::vector<std::string> out;
        // An entry stands for a played sound, not for a spawned effect: a silent impact adds
        // nothing, and one that sounded twice adds two. Inactive objects are searched too, so
        // impacts that have been switched off still count.
        for (auto* impact : engine::FindObjectsOfType<ImpactEntity>(true))
            for (int i = 0; i < impact->playSoundCalls; ++i) out.push_back(impact->entityName);
        return out;
    }
    static int Holes() {
        int n = 0;
        for (auto* impact : engine::FindObjectsOfType<ImpactEntity>(true)) n += impact->bulletHoleCalls;
        return n;
    }
    static int Taken(const char* entityPrefabName) {
        int n = 0;
        // Matches part of the object's name, so anything added around the prefab's name does no
        // harm. Each match adds one, inactive entities included.
        for (auto* e : engine::FindObjectsOfType<Entity>(true))
            n += e->gameObject().GetName().find(entityPrefabName) != std::string::npos;
        return n;
    }

    // Messages name these two players by the IDs "me" and "p2".
    MatchPlayerPtr Me() const { return match->players[0]; }
    MatchPlayerPtr P2() const { return match->players[1]; }

    TestMode* mode = nullptr;
};

}  // namespace

TEST_F(GameModeHits, TheHundredAndFirstHoleIsTheFirst) {
    std::vector<BulletHoleEntity*> holes;
    // The ring holds 100 holes, so call 101 (index 100) wraps round to slot 0.
    for (int i = 0; i < 101; ++i) holes.push_back(mode->GetBulletHole());
    ASSERT_NE(holes[0], nullptr);
    EXPECT_EQ(holes[0], mode->bulletHoles[0].get());
    EXPECT_EQ(holes[99], mode->bulletHoles[99].get());
    EXPECT_EQ(holes[100], holes[0]);
    // Stops before the last entry, which repeats the first and would hide nothing but the wrap.
    std::set<BulletHoleEntity*> distinct(holes.begin(), holes.begin() + 100);
    EXPECT_EQ(distinct.size(), 100u);

    mode->RemoveAllBulletholes();
    // Slot 0 was handed out twice, yet it too is disabled just once, since the removal goes by
    // slot and not by use.
    for (auto& hole : mode->bulletHoles) EXPECT_EQ(hole->disableCalls, 1);
}

TEST_F(GameModeHits, HitsAreEvaluatedOnePerFrame) {
    CountingHitable* wood = Surface({0, 0, 5}, ImpactMaterial::WOOD);
    mode->OnHitObject({Hit("p2", TypeOfHit::Shot, {0, 0, 4.5f}), Hit("p2", TypeOfHit::Shot, {0, 0, 4.5f})});
    EXPECT_TRUE(wood->decreases.empty());  // the first waits a frame
    Frames(1);
    EXPECT_EQ(wood->decreases.size(), 1u);
    EXPECT_EQ(wood->decreases[0], TypeOfHit::Shot);
    EXPECT_EQ(wood->lastDamage, 20);
    Frames(1);
    EXPECT_EQ(wood->decreases.size(), 2u);
    // Spare frames for the work that follows the last hit; only then must no job be left running.
    Frames(5);
    EXPECT_EQ(mode->hitState.runningJobs(), 0u);
    EXPECT_EQ(Impacts(), (std::vector<std::string>{"WOOD", "WOOD"}));
    EXPECT_EQ(Holes(), 2);
    // Each impact shows its own bullet hole where it sits; the mode's ring is left to the
    // destructible surfaces.
    for (auto* impact : engine::FindObjectsOfType<ImpactEntity>(true)) {
        ASSERT_TRUE(impact->bulletHole);
        EXPECT_TRUE(impact->bulletHole->activeSelf());
        EXPECT_LT(Vector3::Distance(impact->bulletHole->transform().position(), {0, 0, 4.5f}), 0.01f);
    }
    EXPECT_EQ(mode->bulletHoles[0]->placeCalls, 0);
}

TEST_F(GameModeHits, KnifeBlowsAfterTheFirstAreSilentAndNoTracerFollows) {
    // The shooter has a gun and both muzzles, so the missing sound, tracer and flash are due to
    // the knife and not to a bare operator.
    Operator shooter = MakeOperator(P2(), {0, 0, -3});
    CountingHitable* flesh = Surface({0, 0, 5}, ImpactMaterial::MEAT);
    const Vector3 at{0, 0, 4.5f};
    mode->OnHitObject(
        {Hit("p2", TypeOfHit::Knife, at), Hit("p2", TypeOfHit::Knife, at), Hit("p2", TypeOfHit::Knife, at)});
    Frames(8);
    // Silence doesn't mean no damage: each of the three blows lowers the health, while one sound
    // is heard.
    EXPECT_EQ(flesh->decreases.size(), 3u);  // three hit spheres
    EXPECT_EQ(Impacts(), (std::vector<std::string>{"MEAT"}));
    EXPECT_TRUE(shooter.weapons->gunSounds.empty());
    EXPECT_EQ(Taken("ProjectileTracer"), 0);
    EXPECT_EQ(Taken("MuzzleFlash"), 0);
    EXPECT_EQ(mode->hitState.runningJobs(), 0u);
}

TEST_F(GameModeHits, TheLocalPlayersHitsPlayNoSoundExceptAMeleeMessagesFirstBlow) {
    Operator own = MakeOperator(Me(), {0, 0, -3});
    // Makes the local operator the one in use, the condition under which its own shots draw no
    // tracer.
    player::ControllerHandler::SetCurrentController(own.entity->GetComponent<TestController>());
    CountingHitable* wood = Surface({0, 0, 5}, ImpactMaterial::WOOD);
    const Vector3 at{0, 0, 4.5f};
    mode->OnHitObject({Hit("me", TypeOfHit::Shot, at), Hit("me", TypeOfHit::Shot, at)});
    Frames(8);
    EXPECT_EQ(wood->decreases.size(), 2u);
    // Both shots did their damage; an empty list here means that their impacts made no sound.
    EXPECT_TRUE(Impacts().empty());
    // The local player's own operator in use draws no third-person tracer.
    EXPECT_EQ(Taken("ProjectileTracer"), 0);
    EXPECT_TRUE(own.weapons->gunSounds.empty());

    mode->OnHitObject({Hit("me", TypeOfHit::Melee, at), Hit("me", TypeOfHit::Melee, at)});
    Frames(8);
    // Two shots before plus two blows now. The sound list was empty, so its single entry comes
    // from the first blow.
    EXPECT_EQ(wood->decreases.size(), 4u);
    EXPECT_EQ(Impacts(), (std::vector<std::string>{"WOOD"}));
}

TEST_F(GameModeHits, ImpactEffectByHitTypeAndMaterial) {
    struct Case {
        const char* name;
        TypeOfHit type;
        std::optional<ImpactMaterial> material;
        bool breakable;
        std::vector<std::string> impacts;
        int holes;
    };
    // Flesh takes no hole. Shotgun pellets use their own impact except on flesh, and a material
    // without an entry, or no material at all, falls back to CONCRETE. A breakable surface shows
    // the impact but no hole.
    const std::vector<Case> cases = {
        {"shotgun on flesh", TypeOfHit::Shotgun, ImpactMaterial::MEAT, false, {"MEAT"}, 0},
        {"shotgun on wood", TypeOfHit::Shotgun, ImpactMaterial::WOOD, false, {"Shotgun"}, 1},
        {"shot on wood", TypeOfHit::Shot, ImpactMaterial::WOOD, false, {"WOOD"}, 1},
        {"metal has no entry", TypeOfHit::Shot, ImpactMaterial::METAL, false, {"CONCRETE"}, 1},
        {"bare surface", TypeOfHit::Shot, std::nullopt, false, {"CONCRETE"}, 1},
        {"breakable surface", TypeOfHit::Shot, std::nullopt, true, {"CONCRETE"}, 0},
    };
    float z = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sounds and holes are counted over the whole scene, so the impacts of the case before
        // must go first.
        for (auto* impact : engine::FindObjectsOfType<ImpactEntity>(true))
            engine::DestroyImmediate(&impact->gameObject());
        // Old surfaces stay in the scene. Each new one stands 10 further along z (5, 15, 25 and so
        // on), and the hit is placed on its own front face.
        Surface({0, 100, z}, c.material, c.breakable);
        mode->OnHitObject({Hit("p2", c.type, {0, 100, z - 0.5f})});
        Frames(4);
        EXPECT_EQ(Impacts(), c.impacts);
        EXPECT_EQ(Holes(), c.holes);
        z += 10;
    }
}

// The shooter's own shots reach the running mode through the impact service.
TEST_F(GameModeHits, TheLiveModeServesTheShotsImpacts) {
    IBulletImpactSpawner* spawner = engine::GetService<IBulletImpactSpawner>();
    ASSERT_EQ(spawner, static_cast<IBulletImpactSpawner*>(mode));
    // There is no surface at this point: the effect comes from the arguments alone, and at once,
    // without a frame passing.
    spawner->SpawnBulletImpact(TypeOfHit::Shot, {0, 100, 5}, {0, 0, -1}, ImpactMaterial::WOOD, false);
    EXPECT_EQ(Impacts(), std::vector<std::string>{"WOOD"});
    EXPECT_EQ(Holes(), 1);
    engine::Destroy(&mode->gameObject());
    // Destroy is deferred, unlike DestroyImmediate, so a frame must pass before the service is
    // gone.
    Frames(1);
    EXPECT_EQ(engine::GetService<IBulletImpactSpawner>(), nullptr);
}

TEST_F(GameModeHits, ADamageablePartWithoutANetworkedColliderIsHitDirectly) {
    auto* go = engine::GameObject::Create("crate");
    go->transform().SetPosition({0, 0, 5});
    go->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
    // With no NetworkedCollider beside it, the part itself supplies both the health and the impact
    // material.
    auto* crate = go->AddComponent<player::Hitable>();
    crate->material = ImpactMaterial::WOOD;
    mode->OnHitObject({Hit("p2", TypeOfHit::Shot, {0, 0, 4.5f})});
    Frames(3);
    EXPECT_EQ(crate->GetHealth(), 80);
    EXPECT_EQ(Impacts(), (std::vector<std::string>{"WOOD"}));
}

TEST_F(GameModeHits, ABreakableSurfaceTakesShardsByHitType) {
    Surface({0, 0, 5}, std::nullopt, true);
    auto* surface = engine::FindObjectOfType<testing_support::RecordingHitable>();
    mode->OnHitObject({Hit("p2", TypeOfHit::Shot, {0, 0, 4.5f})});
    Frames(3);
    mode->OnHitObject({Hit("p2", TypeOfHit::Shotgun, {0, 0, 4.5f})});
    Frames(3);
    // Despite its name, the flag also limits a shotgun hit to the nearest shard.
    surface->disableExtraMelee = true;
    mode->OnHitObject({Hit("p2", TypeOfHit::Shotgun, {0, 0, 4.5f})});
    Frames(3);
    // A shot: the nearest shard; a shotgun: the shards in the weapon's radius, then the
    // nearest; a surface without extra shards: the nearest only.
    ASSERT_EQ(surface->impacts.size(), 4u);
    EXPECT_FALSE(surface->impacts[0].multiShard);
    EXPECT_TRUE(surface->impacts[1].multiShard);
    EXPECT_FLOAT_EQ(surface->impacts[1].distance, 0.2f);
    EXPECT_FALSE(surface->impacts[2].multiShard);
    EXPECT_FALSE(surface->impacts[3].multiShard);
}

TEST_F(GameModeHits, AShooterSeenFromOutsideDrawsTracerFlashAndReachesOnlyOwnedPlayersAndBots) {
    auto* bots = engine::GameObject::Create("bots")->AddComponent<testing_support::RecordingBotDirectory>();
    auto localBot = MatchPlayer::CreateBot();
    auto remoteBot = MatchPlayer::CreateBot();
    match->players.push_back(localBot);
    match->players.push_back(remoteBot);

    Operator shooter = MakeOperator(P2(), {0, 0, -10});
    // The shooter's operator entity with its identity: the bots hear of the identity's number.
    auto shooterIdentity = std::make_shared<IdentityType>();
    // An arbitrary number that must differ from the player's hash, so the report shows which of
    // the two was sent.
    shooterIdentity->addressableHashTableID = 0x5150;
    shooter.entity->gameObject().AddComponent<Entity>()->identityType = shooterIdentity;
    // The line from the muzzle to the last hit passes (0, 0.75, 0), which is 1.25 from this
    // operator's origin and so within the near-hit radius of 2.
    Operator me = MakeOperator(Me(), {1, 0, 0});
    auto* arm = engine::GameObject::Create("arm");  // a second collider of the same player
    arm->SetLayer(kPlayerLayer);
    arm->transform().SetParent(&me.entity->transform(), false);
    arm->AddComponent<engine::SphereCollider>();
    Operator mine = MakeOperator<AINetworkView>(localBot, {-1, 0, 0});
    // This client owns the bot, so its behaviour tree is told of the near hit.
    static_cast<AINetworkView*>(mine.view)->currentOwner = "me";
    auto* mineTree = mine.entity->gameObject().AddComponent<testing_support::RecordingTree>();
    mine.entity->gameObject().AddComponent<testing_support::RecordingBot>()->tree = mineTree;
    // Closer to the line of fire than the other two, yet it must hear nothing: what decides is the
    // owner, not the distance.
    Operator theirs = MakeOperator<AINetworkView>(remoteBot, {0, 1, 0});
    static_cast<AINetworkView*>(theirs.view)->currentOwner = "p2";
    auto* theirTree = theirs.entity->gameObject().AddComponent<testing_support::RecordingTree>();
    theirs.entity->gameObject().AddComponent<testing_support::RecordingBot>()->tree = theirTree;
    Operator far = MakeOperator(P2(), {30, 0, 0});  // outside the capsule

    Surface({0, 0, 10}, ImpactMaterial::WOOD);
    const Vector3 last{0, 0, 9.5f};
    // Two hits in one message, with different consequences: damage for each, but a single gun
    // sound, tracer and flash, taken from the last hit.
    mode->OnHitObject({Hit("p2", TypeOfHit::Shot, {0, 0, 9.5f}), Hit("p2", TypeOfHit::Shot, last)});
    Frames(10);

    const Vector3 muzzle = shooter.tpMuzzle->position();
    ASSERT_EQ(shooter.weapons->gunSounds.size(), 1u);
    EXPECT_EQ(shooter.weapons->gunSounds[0].name, "Fire");
    EXPECT_TRUE(shooter.weapons->gunSounds[0].thirdPerson);
    auto* tracer = engine::FindObjectOfType<engine::LineRenderer>();
    ASSERT_NE(tracer, nullptr);
    ASSERT_EQ(tracer->positionCount(), 2);
    // The muzzle never goes through the packed form, so it is compared exactly; the hit point is
    // not.
    EXPECT_EQ(Vector3::Distance(tracer->GetPosition(0), muzzle), 0);
    EXPECT_LT(Vector3::Distance(tracer->GetPosition(1), last), 0.01f);
    EXPECT_EQ(Taken("MuzzleFlash"), 1);

    // Both the body and the arm lie near the line, but the operator is told once.
    ASSERT_EQ(me.entity->nearHits.size(), 1u);
    EXPECT_EQ(me.entity->nearHits[0].first, muzzle);
    ASSERT_EQ(mineTree->events.size(), 1u);
    EXPECT_EQ(mineTree->events[0].name, "Impact");
    EXPECT_EQ(mineTree->events[0].position, muzzle);
    // A bot hears through its tree's Impact event instead of OnNearHit.
    EXPECT_TRUE(mine.entity->nearHits.empty());
    EXPECT_TRUE(theirTree->events.empty());
    EXPECT_TRUE(shooter.entity->nearHits.empty());
    EXPECT_TRUE(far.entity->nearHits.empty());

    // The bots hear of the shot from the muzzle to the last hit, with the shooter's identity
    // number (not the player's hash).
    ASSERT_EQ(bots->impactTriggers.size(), 1u);
    EXPECT_EQ(bots->impactTriggers[0].senderPosition, muzzle);
    EXPECT_EQ(bots->impactTriggers[0].senderID, 0x5150);
    EXPECT_NE(bots->impactTriggers[0].senderID, P2()->playerIDHash);
    EXPECT_FALSE(bots->impactTriggers[0].controller);
    EXPECT_TRUE(bots->callouts.empty());  // a human shooter calls nothing out
}

TEST_F(GameModeHits, ASpectatedShooterFlashesItsFirstPersonGun) {
    Operator shooter = MakeOperator(P2(), {0, 0, -10});
    // Spectating the shooter turns its effects to first person: the first-person sound, no tracer,
    // and the flash on the first-person muzzle.
    player::ControllerHandler::SetCurrentController(shooter.entity->GetComponent<TestController>());
    Surface({0, 0, 10}, ImpactMaterial::WOOD);
    mode->OnHitObject({Hit("p2", TypeOfHit::Shot, {0, 0, 9.5f})});
    Frames(8);
    ASSERT_EQ(shooter.weapons->gunSounds.size(), 1u);
    EXPECT_FALSE(shooter.weapons->gunSounds[0].thirdPerson);
    EXPECT_EQ(Taken("ProjectileTracer"), 0);
    ASSERT_EQ(Taken("MuzzleFlash"), 1);
    auto* flash = engine::FindObjectOfType<Entity>();
    // Several entities are in the scene, so the flash is picked by name and not taken as the first
    // one found.
    for (auto* e : engine::FindObjectsOfType<Entity>(true))
        if (e->gameObject().GetName().find("MuzzleFlash") != std::string::npos) flash = e;
    EXPECT_EQ(flash->transform().parent(), shooter.fpMuzzle);

    // Another shooter, seen without a third-person weapon, leaves the spectated gun dark.
    auto p3 = Player("p3", 3);
    match->players.push_back(p3);
    MakeOperator(p3, {5, 0, -10}, false);
    mode->OnHitObject({Hit("p3", TypeOfHit::Shot, {0, 0, 9.5f})});
    Frames(8);
    // The counts run on from the first shot, so an unchanged 1 means that this one added no flash.
    EXPECT_EQ(Taken("MuzzleFlash"), 1);
    EXPECT_EQ(shooter.weapons->gunSounds.size(), 1u);
}

TEST_F(GameModeHits, ABlowOnWhatTheLocalPlayerControlsTellsTheBotsABotShooterCallsOut) {
    auto* bots = engine::GameObject::Create("bots")->AddComponent<testing_support::RecordingBotDirectory>();
    auto bot = MatchPlayer::CreateBot();
    match->players.push_back(bot);
    Operator own = MakeOperator(Me(), {0, 0, 0});
    player::ControllerHandler::SetCurrentController(own.entity->GetComponent<TestController>());
    mode->OnHitObject(
        {Hit(bot->playerID, TypeOfHit::Melee, {0, 1, 0}, {0, 1, -1}, "rifle", own.view->objectID)});
    Frames(6);
    ASSERT_EQ(bots->impactTriggers.size(), 1u);
    EXPECT_TRUE(bots->impactTriggers[0].controller);
    // The bot has no operator yet, and so no identity to take a number from.
    EXPECT_EQ(bots->impactTriggers[0].senderID, 0);
    EXPECT_TRUE(bots->callouts.empty());  // a blow is not a shot
    // The first blow of a melee message always sounds, even a bot's.
    EXPECT_EQ(Impacts(), (std::vector<std::string>{"CONCRETE"}));

    // From here on the bot has a body: a callout needs an agent, and this operator becomes it.
    Operator botBody = MakeOperator<AINetworkView>(bot, {0, 0, -10});
    bots->locallyControlledBots = {bot->playerID};
    Surface({0, 0, 10}, ImpactMaterial::WOOD);
    mode->OnHitObject({Hit(bot->playerID, TypeOfHit::Shot, {0, 0, 9.5f})});
    Frames(8);
    ASSERT_EQ(bots->callouts.size(), 1u);
    EXPECT_EQ(bots->callouts[0].agent.get(), botBody.entity);
    // The local player's operator still stands at the origin, close to the line of fire.
    EXPECT_EQ(bots->callouts[0].player, Me());
    // A bot this client runs makes no impact sound.
    EXPECT_EQ(Impacts().size(), 1u);
}

TEST_F(GameModeHits, FailureRules) {
    CountingHitable* wood = Surface({0, 0, 5}, ImpactMaterial::WOOD);
    const Vector3 at{0, 0, 4.5f};
    // A null hit is logged and passed over; the one after it is still evaluated.
    mode->OnHitObject({nullptr, Hit("p2", TypeOfHit::Shot, at)});
    Frames(4);
    EXPECT_TRUE(log.Contains("hit object is null in frame delay on gamemode"));
    EXPECT_EQ(wood->decreases.size(), 1u);

    // An unknown weapon, or one without a radius for the hit type, ends the message.
    for (const char* weapon : {"unknown", "pistol"}) {
        SCOPED_TRACE(weapon);
        // The surface and the log serve both weapons, so each round starts by emptying them.
        wood->decreases.clear();
        log.Clear();
        // The second hit is valid by itself. Since it does no damage either, the bad weapon stops
        // the whole message and not just its own hit.
        mode->OnHitObject({Hit("p2", TypeOfHit::Shot, at, {}, weapon), Hit("p2", TypeOfHit::Shot, at)});
        Frames(6);
        EXPECT_TRUE(wood->decreases.empty());
        // Exactly one: the hit that was dropped with the message adds no error of its own.
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_EQ(mode->hitState.runningJobs(), 0u);
    }
}
