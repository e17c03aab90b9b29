// The knife in the local operator's hand, stabbing at walls, breakable surfaces and the hit
// boxes of another operator placed in front of its head camera; its requests read where the
// loopback's game server receives them, its impacts where the running mode would show them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/recording_audio.hpp"
#include "support/recording_hitable.hpp"
#include "backend/item_model.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/services.hpp"
#include "held_items_fixture.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/body_parts.hpp"
#include "weapons/knife_weapon.hpp"

namespace {

using namespace quelmark;
using engine::Vector3;
using quelmark::weapons::KnifeWeapon;
using RQ = GameServerClientRequestTags;

// Stabs a KnifeWeapon at colliders set along +z from the head camera and checks what comes out:
// HitObject messages in server->got, impacts recorded by the registered spawner, and one-shot
// sounds. The fixture builds the operator, its view and the knife, then clears the received
// traffic so that a test counts its own. Targets come from Box, Breakable or HitBox, which sync
// physics before they return, so a stab in the same frame can meet them. Stab fires and waits out
// the interval; Messages and Played then read the results. Tests that run several cases on one
// knife must reset the recorders themselves.
class RecordingImpacts : public IBulletImpactSpawner {
public:
    struct Impact {
        TypeOfHit type;
        Vector3 point;
        Vector3 normal;
        ImpactMaterial material;
        bool breakable;
    };
    // Kept in call order, so a test must check the size before it reads an index.
    std::vector<Impact> impacts;
    void SpawnBulletImpact(TypeOfHit type, Vector3 hitPosition, Vector3 normal, ImpactMaterial material,
                           bool isBreakable) override {
        impacts.push_back({type, hitPosition, normal, material, isBreakable});
    }
};

// The damage receiver behind a hit box.
class Receiver : public engine::Component, public IHitable {
public:
    // Health changes are ignored. The tests judge a blow by its message and impact, so this type
    // only has to be present on the struck object.
    void DecreaseHealth(const DecreaseHealthEvent&) override {}
    void AddHealth(const AddHealthEvent&) override {}
    const char* typeName() const override { return "Receiver"; }
};

// Camera and targets share this height, so a target at the default y lies straight ahead and its
// near face is met at a right angle.
constexpr float kEyeHeight = 1.6f;

class KnifeWeaponTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        audio = &platform::UseRecordingAudio();
        // The service is the fixture's own member, registered by address. The token must therefore
        // be released before the fixture goes away.
        impactToken = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(&impacts));
        const held_items::OperatorParts parts = held_items::MakeOperator();
        entity = parts.entity;
        mc = parts.mc;
        // The head camera at eye height, looking along +z.
        auto* head = engine::GameObject::Create("Head");
        head->transform().SetPosition({0, kEyeHeight, 0});
        entity->headCamera = &head->transform();
        NetworkView* view = MakeObject("Operator view", false);
        // The view is given the match's first player as its owner, before the entity receives the
        // view.
        view->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        entity->view = view;

        auto* go = engine::GameObject::Create("TestKnife");
        knife = go->AddComponent<KnifeWeapon>();
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId("TestKnife");
        knife->identityType = entry;
        knife->playerEntity = entity;
        knife->knifeHit.eventPath = "event:/KnifeHit";
        knife->fireReference = "event:/Stab";
        // One frame runs before the clear, so anything sent while the operator and knife come up
        // is not counted as a stab.
        Frames(1);
        server->got.clear();
    }
    void TearDown() override {
        // Ends the registration while impacts still exists and before the world it was registered
        // in is torn down.
        impactToken.Release();
        WorldTest::TearDown();
        platform::UseRecordingAudio();
    }

    // A box collider at z ahead of the eye, of the given depth (half), 2 wide and high.
    engine::GameObject* Box(const std::string& name, float z, float halfDepth = 0.05f, int layer = 0) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition({0, kEyeHeight, z});
        // SetSize takes full extents, hence the doubling. With the default half depth of 0.05, a
        // box at z 1.0 has its near face at 0.95.
        go->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2 * halfDepth});
        engine::Physics::SyncTransforms();
        return go;
    }
    // A breakable surface; destructible ones carry the shard damage entry.
    engine::GameObject* Breakable(float z, bool destructible, ImpactMaterial material = ImpactMaterial::CONCRETE) {
        engine::GameObject* go = Box("Breakable", z);
        // The tag is set in both cases and the hitable part only for a destructible surface.
        // Without that part a stab still shows an impact but sends no request.
        go->SetTag("Breakable");
        if (destructible) go->AddComponent<testing_support::RecordingHitable>()->material = material;
        return go;
    }
    // A small hit box of another operator (layer 15) at z.
    // centre: the shape's offset from the object's position.
    engine::GameObject* HitBox(const std::string& name, float z, float y = kEyeHeight, Vector3 centre = {}) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(weapons::kHitBoxLayer);
        go->transform().SetPosition({0, y, z});
        auto* shape = go->AddComponent<engine::BoxCollider>();
        // A cube reaching 0.1 to each side, so a hit box at z 0.8 has its near face at 0.7, the
        // value the tests expect.
        shape->SetSize({0.2f, 0.2f, 0.2f});
        // Moves only the shape. The transform stays at z, which lets a test separate the object's
        // position from the place where a ray would meet it.
        shape->SetCenter(centre);
        go->AddComponent<Receiver>();
        go->AddComponent<NetworkedCollider>()->material = ImpactMaterial::MEAT;
        engine::Physics::SyncTransforms();
        return go;
    }
    // The requests of each HitObjects message the server received, in order.
    std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> Messages() const {
        // The nesting keeps message borders: the outer size counts messages, the inner size counts
        // the requests packed into one of them. Received data with another tag is skipped.
        std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> out;
        for (const auto& g : server->got)
            if (g.tag == static_cast<uint16_t>(RQ::HitObject)) out.push_back(HitObjectRequest::ReadRequests(g.data));
        return out;
    }
    int Played(const std::string& path) const {
        int n = 0;
        // The comparison adds 0 or 1. The recorder keeps its shots until Clear, so the count
        // covers all stabs since then.
        for (const auto& shot : audio->oneShots()) n += shot.eventPath == path;
        return n;
    }
    // Stabs once and lets the fire interval pass.
    void Stab() {
        knife->Fire();
        // These frames outlast the fire interval, so stabs made through this helper never refuse
        // each other. To test the refusal, call knife->Fire directly.
        Frames(40);
    }

    platform::RecordingAudioService* audio = nullptr;
    RecordingImpacts impacts;
    engine::ServiceToken impactToken;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
    KnifeWeapon* knife = nullptr;
};

// The variant runs from 0 to maxAltFires - 1 and wraps. With 4, six stabs play 0, 1, 2, 3, 0, 1;
// with 1 it stays at 0.
TEST_F(KnifeWeaponTest, AttackVariantsCycle) {
    // The arms play the variants through "AltFire".
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {{"AltFire", engine::Animator::StringToHash("AltFire"),
                               engine::AnimatorControllerParameterType::Int},
                              {"Shoot", engine::Animator::StringToHash("Shoot"),
                               engine::AnimatorControllerParameterType::Trigger}};
    auto* arms = engine::GameObject::Create("Arms")->AddComponent<engine::Animator>();
    arms->SetController(controller);
    entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;

    struct Case {
        int32_t maxAltFires;
        std::vector<int32_t> played;
    };
    const Case cases[] = {{4, {0, 1, 2, 3, 0, 1}}, {1, {0, 0, 0}}, {2, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxAltFires);
        knife->maxAltFires = c.maxAltFires;
        // The same knife serves all the cases. Without this reset the second case would start from
        // the 2 left by six stabs over four variants.
        knife->altFireNumber = 0;
        std::vector<int32_t> played;
        for (size_t i = 0; i < c.played.size(); ++i) {
            Stab();
            // Reading after the frames works because an Int parameter keeps its value until it is
            // set again, unlike a trigger.
            played.push_back(arms->GetInteger("AltFire"));
        }
        EXPECT_EQ(played, c.played);
    }
    knife->Deinitialize();
    EXPECT_EQ(arms->GetInteger("AltFire"), 0);
}

TEST_F(KnifeWeaponTest, NoStabDuringTheIntervalOrAMelee) {
    HitBox("Head", 0.8f);
    knife->Fire();
    knife->Fire();  // within the interval
    Frames(1);
    EXPECT_EQ(Messages().size(), 1u);
    // The counter moved once for two calls, so a refused stab does not use up a variant.
    EXPECT_EQ(knife->altFireNumber, 1);
    EXPECT_EQ(Played("event:/Stab"), 1);
    // Lets the interval pass first, so that isMeleeing alone is left to refuse the next stab.
    Frames(40);
    knife->isMeleeing = true;
    knife->Fire();
    EXPECT_EQ(Messages().size(), 1u);
    knife->isMeleeing = false;
    // No frame is stepped before the count is read: the message is already with the server when
    // Fire returns. That is also why the refusal above can be checked at once.
    knife->Fire();
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(KnifeWeaponTest, EachReachedHitBoxSendsItsOwnKnifeRequest) {
    HitBox("Head", 0.8f);
    // The line from the eye drops 0.4 over 0.8, so at z 0.7 it is at height 1.25. The box spans
    // 1.1 to 1.3 there, so the line enters through the near face and not the top.
    HitBox("Body", 0.8f, kEyeHeight - 0.4f);
    Stab();
    const auto messages = Messages();
    // Two hit boxes give two messages of one request each, not one message with two requests.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) {
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0]->typeOfHit, TypeOfHit::Knife);
        EXPECT_EQ(m[0]->weaponID, "TestKnife");
        // The line of sight meets the hit box's own near face.
        EXPECT_NEAR(m[0]->position->GetVector3().z, 0.7f, 0.02f);
        // The normal points back along -z, towards the attacker.
        EXPECT_NEAR(m[0]->normalPosition->GetVector3().z, -1.0f, 0.01f);
    }
    ASSERT_EQ(impacts.impacts.size(), 2u);
    EXPECT_EQ(impacts.impacts[0].material, ImpactMaterial::MEAT);
    EXPECT_EQ(impacts.impacts[0].type, TypeOfHit::Knife);
    EXPECT_TRUE(impacts.impacts[0].breakable);
    EXPECT_EQ(Played("event:/KnifeHit"), 0);  // no knife sound on an operator
}

TEST_F(KnifeWeaponTest, AClearLineStrikesTheHitBoxAtItsPosition) {
    // The shape sits 0.3 behind the object's position, so the line to the position meets nothing.
    HitBox("Head", 0.8f, kEyeHeight, {0, 0, 0.3f});
    Stab();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 1u);
    // The shape spans z 1.0 to 1.2, beyond the end of the line at 0.8. With nothing in between,
    // the request carries the object's own position; a ray carried on to the shape would have
    // given 1.0.
    EXPECT_LT(Vector3::Distance(messages[0][0]->position->GetVector3(), {0, kEyeHeight, 0.8f}), 1e-4f);
    EXPECT_LT(Vector3::Distance(messages[0][0]->normalPosition->GetVector3(), {0, 0, -1}), 1e-4f);
    ASSERT_EQ(impacts.impacts.size(), 1u);
    EXPECT_EQ(impacts.impacts[0].material, ImpactMaterial::MEAT);
    EXPECT_LT(Vector3::Distance(impacts.impacts[0].point, {0, kEyeHeight, 0.8f}), 1e-4f);
    EXPECT_LT(Vector3::Distance(impacts.impacts[0].normal, {0, 0, -1}), 1e-4f);
}

TEST_F(KnifeWeaponTest, AnOperatorBehindAWoodenDestructibleWall) {
    // The near face is at 0.5 - 0.05 = 0.45, the depth that both messages and both impacts must
    // report.
    Breakable(0.5f, true, ImpactMaterial::WOOD);
    HitBox("Head", 0.9f);
    Stab();
    // The wall takes both blows: its own ray's and the hit box's blocked line.
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) EXPECT_NEAR(m.at(0)->position->GetVector3().z, 0.45f, 0.01f);
    // Checked before the loop, which would pass on an empty list. WOOD on both entries also shows
    // that no MEAT impact was made for the operator behind.
    ASSERT_EQ(impacts.impacts.size(), 2u);
    for (const auto& impact : impacts.impacts) {
        EXPECT_EQ(impact.material, ImpactMaterial::WOOD);
        EXPECT_NEAR(impact.point.z, 0.45f, 0.01f);
    }
}

TEST_F(KnifeWeaponTest, AThinWallInTheLineTakesTheBlow) {
    Box("Thin wall", 0.5f, 0.02f);
    HitBox("Head", 0.9f);
    Stab();
    const auto messages = Messages();
    // The plain wall has no tag and no hitable part, so this single message comes from the hit
    // box's blocked line. It reports the wall's face at 0.5 - 0.02 = 0.48.
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 1u);
    EXPECT_NEAR(messages[0][0]->position->GetVector3().z, 0.48f, 0.01f);  // the wall's near face
    EXPECT_TRUE(impacts.impacts.empty());  // the wall is no damage receiver
}

TEST_F(KnifeWeaponTest, BreakableSurfaces) {
    struct Case {
        const char* name;
        float z;
        bool destructible;
        bool grappling;
        size_t messages;
        size_t impacts;
        ImpactMaterial material = ImpactMaterial::CONCRETE;
    };
    // Near faces lie at 0.95 and 1.85. The standing ray reaches the first but not the second, and
    // the doubled ray of the grapple reaches the second.
    const Case cases[] = {
        {"destructible in reach", 1.0f, true, false, 1, 1},
        {"wooden destructible in reach", 1.0f, true, false, 1, 1, ImpactMaterial::WOOD},
        {"breakable without its destructible part", 1.0f, false, false, 0, 1},
        {"destructible out of the ray's reach", 1.9f, true, false, 0, 0},
        {"out of reach, grappling doubles the ray", 1.9f, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->got.clear();
        impacts.impacts.clear();
        audio->Clear();
        engine::GameObject* surface = Breakable(c.z, c.destructible, c.material);
        // Set in each case, also back to Stand, so a grapple from an earlier row cannot lengthen a
        // later ray.
        mc->SetStanceState(c.grappling ? StanceState::Grapple : StanceState::Stand);
        Stab();
        EXPECT_EQ(Messages().size(), c.messages);
        // Stops the test on a wrong count, because impacts[0] is read next.
        ASSERT_EQ(impacts.impacts.size(), c.impacts);
        if (c.impacts) {
            EXPECT_EQ(impacts.impacts[0].type, TypeOfHit::Knife);
            EXPECT_EQ(impacts.impacts[0].material, c.material);
            EXPECT_TRUE(impacts.impacts[0].breakable);
            EXPECT_EQ(Played("event:/KnifeHit"), 1);
        }
        // A surface left standing would be struck in the next case. The sync takes its collider
        // out of the queries as well.
        engine::DestroyImmediate(surface);
        engine::Physics::SyncTransforms();
    }
}

TEST_F(KnifeWeaponTest, ABreakableOutOfReachStillLetsTheOtherCollidersCount) {
    Breakable(1.9f, true);
    HitBox("Head", 0.8f);
    Stab();
    const auto messages = Messages();
    // The breakable at 1.9 adds no message, and finding it does not end the search: the one
    // message is the hit box's, at its near face of 0.7.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NEAR(messages[0][0]->position->GetVector3().z, 0.7f, 0.02f);
}

TEST_F(KnifeWeaponTest, EmptyAirNearAWallScrapesTheWall) {
    engine::GameObject* wall = Box("Wall", 1.0f);
    wall->AddComponent<Receiver>();
    // The wall's material is read from this component. The untagged wall gives an impact and the
    // knife sound, but no request to the server.
    wall->AddComponent<NetworkedCollider>()->material = ImpactMaterial::WOOD;
    Stab();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(impacts.impacts.size(), 1u);
    EXPECT_EQ(impacts.impacts[0].material, ImpactMaterial::WOOD);
    EXPECT_NEAR(impacts.impacts[0].point.z, 0.95f, 0.01f);
    EXPECT_NEAR(impacts.impacts[0].normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(Played("event:/KnifeHit"), 1);
}

TEST_F(KnifeWeaponTest, NothingInTheBoxIsNothing) {
    // The swing itself is heard even when nothing is struck; only the hit sound depends on a
    // target.
    Box("Far wall", 5.0f);
    Stab();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(impacts.impacts.empty());
    EXPECT_EQ(Played("event:/KnifeHit"), 0);
    EXPECT_EQ(Played("event:/Stab"), 1);
}

TEST_F(KnifeWeaponTest, ReloadInspects) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {{"Inspect", engine::Animator::StringToHash("Inspect"),
                               engine::AnimatorControllerParameterType::Trigger}};
    auto* arms = engine::GameObject::Create("Arms")->AddComponent<engine::Animator>();
    arms->SetController(controller);
    entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;
    ASSERT_TRUE(audio->LoadBankText(R"({"events": [{"path": "event:/Inspect", "lengthMs": 500, "3d": true,
        "parameters": [{"name": "Room", "min": 0, "max": 3}]}]})",
                                    "inspect.json"));
    // Medium holds only while Reload runs and is replaced right after it. A Room value of Medium
    // therefore shows that the surroundings were read during the call.
    testsupport::AudioRecorder().SetSurroundings(EnvironmentSizeType::Medium, 0);
    knife->genericInspectReference = "event:/Inspect";
    knife->Reload();
    testsupport::AudioRecorder().SetSurroundings(EnvironmentSizeType::Outdoors, 0);
    // No frame has run since Reload, so the trigger is still set and can be read as a bool.
    EXPECT_TRUE(arms->GetBool("Inspect"));
    const auto played = audio->callsOf("PlayOneShotAttached");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, "event:/Inspect");
    const auto parameters = audio->callsOf("SetParameterByID");
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].id, 0u);
    EXPECT_FLOAT_EQ(parameters[0].value, static_cast<float>(EnvironmentSizeType::Medium));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KnifeWeaponTest, TheTestKnifeLeavesTheAttackersOwnHitBoxesOutOfItsBox) {
    engine::GameObject* go = engine::Instantiate("prefabs/items/TestKnife");
    ASSERT_NE(go, nullptr);
    const auto* shipped = go->GetComponent<KnifeWeapon>();
    ASSERT_NE(shipped, nullptr);
    // meleeLayers holds one bit per layer. The attacker's own layer must be clear, or a stab could
    // find the attacker's own hit boxes; the bits of other operators' hit boxes and of layer 0
    // must be set.
    EXPECT_EQ(shipped->meleeLayers & (1u << player::BodyPartHolder::kOwnLayer), 0u);
    EXPECT_NE(shipped->meleeLayers & (1u << weapons::kHitBoxLayer), 0u);
    EXPECT_NE(shipped->meleeLayers & 1u, 0u);  // plain walls
}

}  // namespace
