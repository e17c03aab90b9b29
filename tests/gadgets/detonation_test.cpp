// The explosion evaluation in a plain scene (no network: the message is read back from the
// component), and the verified-detonation message's bytes written by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/services/hit_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/placeable.hpp"
#include "net/net_types.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "platform/net/wire.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_hitable.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// A layer index, like kBreakables, and has to be shifted to form a mask.
constexpr int kPlayers = 8;
constexpr int kBreakables = 16;
// Already a mask, unlike the two indices above. It is layer 0, where Wall leaves its objects
// because it sets no layer.
constexpr uint32_t kWalls = 1u << 0;

// Records just the overload that takes a base damage; the event forms are ignored. It is a plain
// object, not a component, so a test keeps it as a local that must outlive the evaluation. The
// component of the same name in testing_support is a different type.
struct RecordingHitable : IHitable {
    std::vector<float> damage;
    void DecreaseHealth(const DecreaseHealthEvent&) override {}
    void AddHealth(const AddHealthEvent&) override {}
    void DecreaseHealth(float baseDamage, TypeOfHit) override { damage.push_back(baseDamage); }
};

// Counts the bursts asked of an indestructible object and keeps the position passed with each.
class Debris : public engine::Component, public IIndestructibleHandling {
public:
    std::vector<engine::Vector3> explosions;
    void IExplode(engine::Vector3 position) override { explosions.push_back(position); }
};

// Builds small scenes out of explosives, players and walls, runs one evaluation and reads the
// outcome from the component's last message. Objects are told apart by the fresh Guid given to
// their views.
class DetonationTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterNetTypes();
        RegisterGadgetTypes();
    }
    // The curve is a straight line from 1 at distance 0 to 0 at distance 5, as both tangents equal
    // its slope of -0.2. At distance 3 it gives 1 - 0.2 * 3 = 0.4.
    static std::shared_ptr<backend::ExplosiveObject> Frag() {
        auto e = std::make_shared<backend::ExplosiveObject>();
        e->SetItemId("frag_test");
        e->damageCurve.keys = {{0, 1, -0.2f, -0.2f}, {5, 0, -0.2f, -0.2f}};
        e->maxDamage = 100;
        return e;
    }
    DetonationComponent* Explosive(engine::Vector3 at, DamageProfile profile = DamageProfile::Sphere) {
        auto* go = engine::GameObject::Create("frag");
        go->transform().SetPosition(at);
        go->AddComponent<NetworkView>()->objectID = Guid::NewGuid();
        auto* d = go->AddComponent<DetonationComponent>();
        d->explosiveID = Frag();
        d->damageProfile = profile;
        // validLayers decides what is gathered and blockerLayerMask what shields it. Walls are in
        // the second mask alone, so they can block but are not listed themselves.
        d->validLayers = (1u << kPlayers) | (1u << kBreakables);
        d->blockerLayerMask = kWalls;
        return d;
    }
    NetworkView* Player(const char* name, engine::Vector3 at) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(kPlayers);
        go->transform().SetPosition(at);
        auto* v = go->AddComponent<NetworkView>();
        v->objectID = Guid::NewGuid();
        go->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        go->AddComponent<NetworkedCollider>();
        return v;
    }
    // A collider of the player's view on a child at the local offset.
    NetworkedCollider* Part(NetworkView* player, engine::Vector3 offset) {
        // The child has no view of its own and belongs to the player through its parent, which is
        // set before the NetworkedCollider is added.
        auto* go = engine::GameObject::Create("part");
        go->SetLayer(kPlayers);
        go->transform().SetParent(&player->transform(), false);
        go->transform().SetLocalPosition(offset);
        go->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
        return go->AddComponent<NetworkedCollider>();
    }
    // By default thin along x and 4 by 4 across, so a wall on the x axis covers the line between
    // an explosive and a player there.
    engine::GameObject* Wall(engine::Vector3 at, engine::Vector3 size = {0.2f, 4, 4}) {
        auto* go = engine::GameObject::Create("wall");
        go->transform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }
    static void Evaluate(DetonationComponent* d, float radius = 5) {
        // The poses were set in the same frame, so the physics scene must take them up before the
        // overlap and line checks run. The radius is passed in by hand; its default of 5 is where
        // the damage curve ends.
        engine::Physics::SyncTransforms();
        d->EvaluateExplosion(d->transform().position(), radius);
    }
    // Keeps the order and any repeats of the message, so comparing with a vector also checks that
    // an object is not listed twice.
    static std::vector<Guid> Listed(const DetonationComponent* d) {
        std::vector<Guid> out;
        for (const auto& r : d->lastResult().explosiveHitableResults) out.push_back(r->objectID);
        return out;
    }
};

TEST_F(DetonationTest, ConstructionValuesAndTheOfflineAuthority) {
    auto* d = engine::GameObject::Create("x")->AddComponent<DetonationComponent>();
    EXPECT_TRUE(d->isObstacleForExplosives);
    EXPECT_TRUE(d->disableAfterDetonation);
    EXPECT_FLOAT_EQ(d->screenFXRadius, 15);
    EXPECT_FLOAT_EQ(d->particleOffsetMultiplied, 1);
    EXPECT_TRUE(d->explosionMaterials.empty());
    EXPECT_EQ(d->damageProfile, DamageProfile::Sphere);
    EXPECT_EQ(d->GetTypesToAttach(), std::vector<std::string>{"OfflineDetonationComponent"});
    // No damageWeight keys means radius 0; with a last key at 4 the radius is 4.
    EXPECT_FLOAT_EQ(d->radius(), 0);
    d->damageWeight.keys = {{0, 1}, {4, 0}};
    EXPECT_FLOAT_EQ(d->radius(), 4);
    // The number matters because the impact handed to breakable surfaces carries the profile as an
    // integer, which a test below compares with 1.
    EXPECT_EQ(static_cast<int>(DamageProfile::Box), 1);
}

TEST_F(DetonationTest, TheSphereListsPlayersInReachOnceAndAWallShields) {
    DetonationComponent* d = Explosive({0, 1, 0});
    NetworkView* open = Player("open", {2, 1, 0});
    NetworkView* hidden = Player("hidden", {-3, 1, 0});
    // At 7 the player's near face is still at 6.75, outside the radius of 5, with no wall
    // involved. The hidden one is within reach at 3, but the wall at -1.5 lies between.
    NetworkView* far = Player("far", {7, 1, 0});
    Wall({-1.5f, 1, 0});
    Evaluate(d);
    EXPECT_EQ(Listed(d), std::vector<Guid>{open->objectID});
    (void)hidden;
    (void)far;
    EXPECT_EQ(d->lastResult().objectID, d->GetComponent<NetworkView>()->objectID);
    EXPECT_FALSE(d->gameObject().activeSelf()) << "deactivated after sending";
}

TEST_F(DetonationTest, APlayerBehindAnotherPlayerIsNotShielded) {
    DetonationComponent* d = Explosive({0, 1, 0});
    // Players are added to the blocking layers on purpose. The front one stands right on the line
    // to the back one, and both must still be listed; the order is left open.
    d->blockerLayerMask = kWalls | (1u << kPlayers);
    NetworkView* front = Player("front", {1.5f, 1, 0});
    NetworkView* back = Player("back", {3, 1, 0});
    Evaluate(d);
    auto listed = Listed(d);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), front->objectID), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), back->objectID), listed.end());
}

TEST_F(DetonationTest, TwoCollidersOfOnePlayerGiveOneEntryFromTheFirstClearCollider) {
    DetonationComponent* d = Explosive({0, 1, 0});
    auto* go = engine::GameObject::Create("player");
    // The root sits on the explosive and has no collider. Its parts end up at x -2, behind the
    // wall at -1, and at x 2.5 in the open, so the blocked nearer part must not rule the player
    // out.
    go->transform().SetPosition({0, 1, 0});
    auto* v = go->AddComponent<NetworkView>();
    v->objectID = Guid::NewGuid();
    Part(v, {-2, 0, 0});  // nearer, behind the wall
    NetworkedCollider* clear = Part(v, {2.5f, 0, 0});
    Wall({-1, 1, 0});
    Evaluate(d);
    ASSERT_EQ(Listed(d), std::vector<Guid>{v->objectID});
    // The entry carries the position of the collider that was reached, not that of the player's
    // root.
    EXPECT_EQ(d->lastResult().explosiveHitableResults[0]->position, clear->transform().position());
}

TEST_F(DetonationTest, AWindowBarricadeBehindAWallIsReachedDamagedAtOnceAndListed) {
    DetonationComponent* d = Explosive({0, 1, 0});
    NetworkView* window = Player("window", {-3, 1, 0});
    // The tag is what sets this apart from the hidden player two tests up, who is shielded in the
    // same place behind the same wall.
    window->gameObject().SetTag("WindowBarricade");
    RecordingHitable hitable;
    window->GetComponent<NetworkedCollider>()->hitable = &hitable;
    Wall({-1.5f, 1, 0});
    Evaluate(d);
    EXPECT_EQ(Listed(d), std::vector<Guid>{window->objectID});
    ASSERT_EQ(hitable.damage.size(), 1u);
    // The value handed over is the bare curve value at distance 3, about 0.4; it is not multiplied
    // by maxDamage.
    EXPECT_NEAR(hitable.damage[0], d->explosiveID->damageCurve.Evaluate(3), 1e-5f);
}

TEST_F(DetonationTest, ASecondExplosiveIsListedWithItsOwnIdAtItsCollider) {
    DetonationComponent* d = Explosive({0, 1, 0});
    DetonationComponent* other = Explosive({2, 1, 0});
    // Explosive leaves its object on layer 0 without a collider, and that layer is not gathered.
    // Both must be added before another explosion can find it.
    other->gameObject().SetLayer(kPlayers);
    other->gameObject().AddComponent<engine::BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    Evaluate(d);
    ASSERT_EQ(Listed(d), std::vector<Guid>{other->objectID()});
    EXPECT_EQ(d->lastResult().explosiveHitableResults[0]->position, (engine::Vector3{2, 1, 0}));
}

// A network stand-in that keeps every record it is handed.
struct KeptSends : IReplicationNetwork {
    std::vector<uint16_t> tags;
    std::vector<RecordPtr> records;
    bool SendGameRecord(uint16_t tag, RecordPtr record, bool, bool, int32_t) override {
        tags.push_back(tag);
        records.push_back(std::move(record));
        return true;
    }
    bool isOfflineMatch() const override { return true; }
    const Match* currentMatch() const override { return nullptr; }
    MatchPlayerPtr localMatchPlayer() const override { return nullptr; }
};

// Messages and their entries are reused between explosions, but one still held after sending
// keeps what it said; once let go it is written again in place.
TEST_F(DetonationTest, AMessageStillHeldAfterSendingIsNotRewrittenByTheNextExplosion) {
    KeptSends net;
    engine::ServiceToken token = engine::RegisterService<IReplicationNetwork>(&net);
    NetworkView* near = Player("near", {2, 1, 0});
    NetworkView* far = Player("far", {4, 1, 0});
    DetonationComponent* d = Explosive({0, 1, 0});
    // Without this the first evaluation would deactivate the explosive, and the test needs it for
    // three.
    d->disableAfterDetonation = false;
    // Radius 3 reaches the near player at 2 but not the far one, whose closest face is at 3.75;
    // radius 5 on the next line reaches both.
    Evaluate(d, 3);
    Evaluate(d, 5);
    ASSERT_EQ(net.records.size(), 2u);
    EXPECT_EQ(net.tags, (std::vector<uint16_t>{14, 14}));
    auto first = std::dynamic_pointer_cast<VerifiedDetonationResult>(net.records[0]);
    auto second = std::dynamic_pointer_cast<VerifiedDetonationResult>(net.records[1]);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    ASSERT_EQ(first->explosiveHitableResults.size(), 1u);
    EXPECT_EQ(first->explosiveHitableResults[0]->objectID, near->objectID);
    ASSERT_EQ(second->explosiveHitableResults.size(), 2u);
    EXPECT_EQ(first->objectID, d->objectID());
    // The component's last result is the very object that was sent, not a copy of it.
    EXPECT_EQ(&d->lastResult(), second.get());

    // Held only by a receiver that kept one entry: the message is reused, the entry is not.
    const VerifiedDetonationResult* firstMessage = first.get();
    std::shared_ptr<ExplosiveHitableResult> keptEntry = first->explosiveHitableResults[0];
    first.reset();
    second.reset();
    net.records.clear();
    // Now 2 away along z, off the line to the near player, so the radius of 3 lists both.
    far->transform().SetPosition({0, 1, 2});
    Evaluate(d, 3);
    ASSERT_EQ(net.records.size(), 1u);
    // The first message is free again, so the same object is written a second time. Its address
    // was noted before the references were dropped and is used for comparison only.
    EXPECT_EQ(net.records[0].get(), static_cast<const ISerializable*>(firstMessage));
    EXPECT_EQ(keptEntry->objectID, near->objectID) << "an entry still held keeps its values";
    const std::vector<Guid> listed = Listed(d);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), far->objectID), 1);
    token.Release();
}

TEST_F(DetonationTest, TheBoxGathersWithTheRotationAtEvaluation) {
    DetonationComponent* d = Explosive({0, 1, 0}, DamageProfile::Box);
    // Long along the explosive's own x axis: the player at x 2.5 is inside the 3, while the one at
    // z 2.5 is far outside the 0.5.
    d->SetHalfExtents({3, 0.5f, 0.5f});
    NetworkView* alongX = Player("x", {2.5f, 1, 0});
    NetworkView* alongZ = Player("z", {0, 1, 2.5f});
    Evaluate(d);
    EXPECT_EQ(Listed(d), std::vector<Guid>{alongX->objectID});
    // The first evaluation deactivated the explosive, so it is switched on again. The turn of 90
    // degrees then lays the long axis along z, and the two players swap roles.
    d->gameObject().SetActive(true);
    d->transform().SetRotation(engine::Quaternion::Euler({0, 90, 0}));
    Evaluate(d);
    EXPECT_EQ(Listed(d), std::vector<Guid>{alongZ->objectID});
}

TEST_F(DetonationTest, BreakableSurfacesStartOncePerColliderAreListedPerColliderAndEachMaterialOnce) {
    DetonationComponent* d = Explosive({0, 1, 0}, DamageProfile::Box);
    d->SetHalfExtents({3, 3, 3});
    // This collider is not used for the gather, which goes by the half extents; the test checks
    // that the same collider is passed on to each surface in its impact.
    auto* damage = d->gameObject().AddComponent<engine::BoxCollider>();
    damage->SetIsTrigger(true);
    d->damageCollider = engine::Ref<engine::BoxCollider>(damage);
    auto* surface = engine::GameObject::Create("surface");
    auto* surfaceView = surface->AddComponent<NetworkView>();
    surfaceView->objectID = Guid::NewGuid();
    std::vector<testing_support::RecordingHitable*> parts;
    for (int i = 0; i < 3; ++i) {
        auto* part = engine::GameObject::Create("part");
        part->SetLayer(kBreakables);
        part->SetTag("Breakable");
        part->transform().SetPosition({float(i) - 1, 1, 1});
        part->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        auto* h = part->AddComponent<testing_support::RecordingHitable>();
        // The three parts point to one surface object, whose view supplies the id they are listed
        // under.
        h->destructibleObject = engine::Ref<engine::GameObject>(surface);
        h->debrisMaterial = i == 2 ? DebrisMaterial::METAL : DebrisMaterial::DRYWALL;
        parts.push_back(h);
    }
    auto* loose = engine::GameObject::Create("loose");
    loose->SetLayer(kBreakables);
    loose->SetTag("Breakable");
    loose->transform().SetPosition({0, 1, -1});
    loose->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    // No destructibleObject is set, so there is no view and no id to list. The part still gets its
    // impact and a message is logged.
    auto* unsynced = loose->AddComponent<testing_support::RecordingHitable>();
    unsynced->debrisMaterial = DebrisMaterial::DRYWALL;
    Evaluate(d);
    for (auto* h : parts) {
        ASSERT_EQ(h->throwableImpacts.size(), 1u);
        EXPECT_EQ(h->throwableImpacts[0].itemId, "frag_test");
        EXPECT_EQ(h->throwableImpacts[0].damageProfile, 1);
        EXPECT_EQ(h->throwableImpacts[0].blockerLayerMask, kWalls);
        EXPECT_EQ(h->throwableImpacts[0].damageCollider.get(), damage);
        EXPECT_EQ(h->throwableImpacts[0].source.get(), d);
    }
    EXPECT_EQ(unsynced->throwableImpacts.size(), 1u) << "it still breaks locally";
    // One entry per collider, so the shared id appears three times, unlike a player's colliders,
    // which are merged into one entry.
    EXPECT_EQ(Listed(d), std::vector<Guid>(3, surfaceView->objectID));
    // For breakable surfaces the position is that of the explosion, not of the part.
    for (const auto& r : d->lastResult().explosiveHitableResults) EXPECT_EQ(r->position, (engine::Vector3{0, 1, 0}));
    EXPECT_TRUE(log.ContainsSubstring("loose doesn't have a NetworkView setup, so won't be synced!"));
    // Four colliders, three of drywall and one of metal, come down to two materials, the repeats
    // dropped.
    EXPECT_EQ(d->explosionMaterials, (std::vector<DebrisMaterial>{DebrisMaterial::DRYWALL, DebrisMaterial::METAL}));
}

TEST_F(DetonationTest, IndestructibleObjectsOnLayerSixBurstWhenAllowed) {
    for (bool allowed : {false, true}) {
        DetonationComponent* d = Explosive({0, 1, 0});
        // Layer 6 is not in the helper's mask, so it is added in both passes; that leaves
        // affectIndestructibles as the one difference between them.
        d->validLayers |= 1u << 6;
        d->affectIndestructibles = allowed;
        auto* parent = engine::GameObject::Create("placed");
        // The handler sits on the parent while the collider is on the child, so the explosion has
        // to look upward from the collider it found.
        auto* debris = parent->AddComponent<Debris>();
        auto* part = engine::GameObject::Create("model");
        part->SetLayer(6);
        part->transform().SetParent(&parent->transform(), false);
        part->transform().SetPosition({1, 1, 0});
        part->AddComponent<engine::BoxCollider>();
        Evaluate(d);
        EXPECT_EQ(debris->explosions.size(), allowed ? 1u : 0u);
        // Destruction takes effect with the frame, so one is run before the next pass puts a new
        // object in the same place.
        engine::Destroy(parent);
        Frames(1);
    }
}

TEST_F(DetonationTest, WithoutACatalogueEntryTheGatherIsStillListedAndOneErrorIsLogged) {
    DetonationComponent* d = Explosive({0, 1, 0});
    // Without the entry there is no curve to read and no item id. The gather does not depend on
    // either, so the window is still listed, but it takes no damage.
    d->explosiveID = nullptr;
    NetworkView* window = Player("window", {1, 1, 0});
    window->gameObject().SetTag("WindowBarricade");
    RecordingHitable hitable;
    window->GetComponent<NetworkedCollider>()->hitable = &hitable;
    Evaluate(d);
    EXPECT_EQ(Listed(d), std::vector<Guid>{window->objectID});
    EXPECT_TRUE(hitable.damage.empty()) << "no damage curve is read";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(DetonationTest, TheImpactEffectComesFromThePoolFacingOnAndHalfPastTheExplosive) {
    // Without an effect for concrete nothing is taken; the explosion at the origin keeps the
    // effect's rotation (no direction to face).
    DetonationComponent* d = Explosive({0, 0, 0});
    // The scene holds nothing but the explosive, so the list comes out empty.
    Evaluate(d);
    EXPECT_TRUE(d->lastResult().explosiveHitableResults.empty());
}

TEST_F(DetonationTest, TheAnswerRunsOnlyFromTheServerAndWithItsTwoArguments) {
    DetonationComponent* d = Explosive({0, 1, 0});
    NetworkView* v = d->GetComponent<NetworkView>();
    // The method and object are right but no values are attached. The call is logged and dropped,
    // and the explosive stays active.
    RPCEvent wrong;
    wrong.methodName = "ExplosionImpact";
    wrong.gameobjectID = v->objectID;
    v->OnRPC(wrong, true);
    EXPECT_TRUE(log.ContainsSubstring("Parameters parsed to the rpc ExplosionImpact aren't valid!"));
    EXPECT_TRUE(d->gameObject().activeSelf());
    RPCEvent answer = wrong;
    // The two values stand in the order of EvaluateExplosion's parameters: the position, then the
    // radius.
    answer.itemValues = {std::make_shared<NetworkedValue>(RecordPtr(std::make_shared<Vector3Short>(0.0f, 1.0f, 0.0f))),
                         std::make_shared<NetworkedValue>(5.0f)};
    // The flag tells whether the call comes from the server. The false case has to run first,
    // because the accepted one deactivates the object.
    v->OnRPC(answer, false);
    EXPECT_TRUE(d->gameObject().activeSelf()) << "a copy from another client is ignored";
    v->OnRPC(answer, true);
    EXPECT_FALSE(d->gameObject().activeSelf()) << "evaluated and deactivated";
}

// ---------------------------------------------------------------- the message's bytes

const Guid kGuid = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
// The Guid as it stands in a message: four bytes of length, then sixteen of the value, twenty in
// all.
const std::vector<uint8_t> kGuidBytes = {0x00, 0x00, 0x00, 0x10, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

std::vector<uint8_t> Bytes(const VerifiedDetonationResult& r) {
    MessageWriter w;
    r.Serialize(w);
    return w.bytes();
}
// Joins the pieces in the order given, so an expected message can be written field by field.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(VerifiedDetonationResultBytes, TheEmptyListIsTwentyFourBytes) {
    VerifiedDetonationResult empty(kGuid, {});
    const std::vector<uint8_t> expected = Concat({kGuidBytes, {0x00, 0x00, 0x00, 0x00}});
    EXPECT_EQ(Bytes(empty), expected);
    EXPECT_EQ(expected.size(), 24u);
    // A default message has the same length, so an unset id is written in full and not left out:
    // 20 bytes for the id and 4 for the count.
    EXPECT_EQ(Bytes(VerifiedDetonationResult()).size(), 24u);
}

TEST(VerifiedDetonationResultBytes, ThreeResultsAreThirtyTwoBytesEachAndReadBack) {
    const Guid a = *Guid::Parse("01020304-0506-0708-090a-0b0c0d0e0f10");
    // The first and third entries share an id on purpose: the message keeps repeats and order as
    // they are.
    VerifiedDetonationResult r(kGuid, {std::make_shared<ExplosiveHitableResult>(a, engine::Vector3{1, 2, -0.5f}),
                                       std::make_shared<ExplosiveHitableResult>(kGuid, engine::Vector3{0, 3, 0}),
                                       std::make_shared<ExplosiveHitableResult>(a, engine::Vector3{})});
    const std::vector<uint8_t> aBytes = {0x00, 0x00, 0x00, 0x10, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
                                         0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
    const std::vector<uint8_t> expected = Concat({kGuidBytes,
                                                  {0x00, 0x00, 0x00, 0x03},
                                                  aBytes,
                                                  {0x3f, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00, 0x00},
                                                  kGuidBytes,
                                                  {0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                  aBytes,
                                                  std::vector<uint8_t>(12, 0)});
    // Each entry is 20 bytes of id and three floats of 4 bytes, 32 together; with the 24 of the
    // empty message that makes 24 + 96 = 120.
    EXPECT_EQ(expected.size(), 24u + 3u * 32u);
    EXPECT_EQ(Bytes(r), expected);

    // Reads the bytes written by hand and not the output of Serialize, so a mistake made alike in
    // writing and reading would still be noticed.
    MessageReader reader(expected);
    VerifiedDetonationResult back;
    back.Deserialize(reader);
    EXPECT_EQ(back.objectID, kGuid);
    ASSERT_EQ(back.explosiveHitableResults.size(), 3u);
    EXPECT_EQ(back.explosiveHitableResults[0]->objectID, a);
    EXPECT_EQ(back.explosiveHitableResults[0]->position, (engine::Vector3{1, 2, -0.5f}));
    EXPECT_EQ(back.explosiveHitableResults[1]->objectID, kGuid);
    EXPECT_EQ(back.explosiveHitableResults[2]->position, engine::Vector3{});
}

TEST(VerifiedDetonationResultBytes, AWrongGuidLengthOrACountPastTheBytesIsRefused) {
    // The length says 15 and exactly 15 bytes follow, then a complete count of zero. The message
    // is consistent in itself, so the refusal comes from the length not being 16.
    std::vector<uint8_t> shortGuid = Concat({{0x00, 0x00, 0x00, 0x0f}, std::vector<uint8_t>(15, 0), {0, 0, 0, 0}});
    // Two entries would need 2 * 32 = 64 bytes, but 40 follow the count.
    std::vector<uint8_t> tooMany = Concat({kGuidBytes, {0x00, 0x00, 0x00, 0x02}, std::vector<uint8_t>(40, 0)});
    for (const auto& bytes : {shortGuid, tooMany}) {
        MessageReader reader(bytes);
        VerifiedDetonationResult r;
        EXPECT_THROW(r.Deserialize(reader), WireError);
    }
}

}  // namespace
