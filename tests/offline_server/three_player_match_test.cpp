// A scripted three-player match on the in-process match server and its authority components,
// headless in virtual time: A is the local player (the real client with its free-for-all mode),
// B is A's teammate and C the enemy; B's and C's requests are scripted as their clients would
// send them. A's shot at C goes out as one hit message and C's copy loses the authority's
// damage, and only A's own simulation shows the impact; C knocks A out, B revives A, C kills A
// and A's death camera looks back toward C; A then watches B until C kills B.
// Without the revive, A bleeds out 25 s after the knock-out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/curve.hpp"
#include "engine/physics.hpp"
#include "engine/scene_file.hpp"
#include "loopback_harness.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/gamemode_data.hpp"
#include "match/match_types.hpp"
#include "match/mode_test_support.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/rpc.hpp"
#include "offline_server/offline_components.hpp"
#include "core/impact_entity.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "player/body_parts.hpp"
#include "player/death_camera.hpp"
#include "player/health_component.hpp"
#include "player/hit_sphere.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"
#include "weapons/projectile_simulation.hpp"

using namespace offline_test;

namespace {

using RQ = GameServerClientRequestTags;
constexpr const char* kRifle = "MatchRifle";
constexpr const char* kOperator = "TestOpMedium";  // 130 health
constexpr float kDamage = 40;                       // a rifle hit on the body

class ThreePlayerMatch : public LoopbackHarness {
protected:
    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        engine::scene_file::Install();
        UseAuthoredAssets();
        backend::RegisterItemModel();
        for (int layer : {15, 17, 23, 30})
            engine::Physics::IgnoreLayerCollision(player::MovementController::kOperatorLayer, layer);

        // The catalogue the server and the client read: the test operators and a rifle.
        auto db = std::make_shared<backend::ItemDatabase>();
        for (const char* id : {"1998", kOperator, "TestArms"})
            db->globalClientDatabase.push_back(backend::LoadItemAsset(std::string("items/") + id));
        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId(kRifle);
        rifle->damageCurve = engine::AnimationCurve::Constant(0, 200, kDamage);
        rifle->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}, {BodyPartTypes::ArmsLegs, 1.0f}};
        rifle->hitSphereRadius = {{TypeOfHit::Shot, 0.08f}};
        db->globalClientDatabase.push_back(rifle);
        backend::ItemDatabaseManager::instance()->SetDatabase(db);

        player::ControllerHandler::instance();
        testing_support::RecordingScreenFades::instance();
        engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
        engine::GameObject::Create("sceneView")->AddComponent<mode_test::TestSceneCamera>();
        // The scene's shot mask as a match scene authors it: not the operators' capsules, not
        // the local player's own body and hit boxes.
        weapons::SimulationHandler::Current()->bulletCollisionMask =
            engine::Physics::AllLayers & ~(1u << player::MovementController::kOperatorLayer) & ~(1u << 17) & ~(1u << 23);

        a = std::make_shared<MatchPlayer>("me", "A", false);
        b = std::make_shared<MatchPlayer>("mate", "B", false);
        c = std::make_shared<MatchPlayer>("enemy", "C", false);
        a->playerIDHash = 1;
        b->playerIDHash = 2;
        c->playerIDHash = 3;
        a->side = b->side = PlayerSide::Attacker;
        c->side = PlayerSide::Defender;
        auto data = std::make_shared<match::FreeForAllGamemodeData>();
        data->spawnProtectionTime = 0;
        data->AddToCustomData("AllowKnockedOut", true);
        configure = [](TestGamemode& s) {
            s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                        {MatchState::GamePhase, 600},
                        {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
        };
        Start("TestMap", data, nullptr, std::vector<MatchPlayerPtr>{a, b, c});
        RunSeconds(0.2);
        ASSERT_TRUE(server && loopback());
        mode = mode_test::MakeModeObject<match::FFAGamemode>(std::make_shared<PackagedLevel>(), waitingText);
        // The hit presentation as the mode scenes author it.
        mode->hitSphereID = Identity("identities/match/HitSphere");
        mode->bulletImpactID[ImpactMaterial::CONCRETE] = Identity("identities/match/Impact_CONCRETE");
        mode->bulletImpactID[ImpactMaterial::MEAT] = Identity("identities/match/Impact_MEAT");
        for (const MatchPlayerPtr& p : {a, b, c}) RequestAs(p, RQ::LoadedIntoScene, {});
        RunSeconds(1.5);
        if (server->matchState() != MatchState::GamePhase) server->SetMatchState(MatchState::GamePhase);
        RunSeconds(0.5);
        ASSERT_EQ(server->matchState(), MatchState::GamePhase);

        // A spawns through its client; B's and C's operators as the server spawns them for
        // their clients, at their places.
        SelectionResult pick;
        pick.SetOperator(kOperator);
        engine::GameObject* own =
            net->InstantiateOperator(ItemCatalogue().GetItemFromIDSync("1998"), pick, engine::Vector3{0, 0, 0}, engine::Quaternion::identity(), 0);
        ASSERT_TRUE(own);
        opA = own->GetComponent<player::PlayerEntity>();
        const Guid idB = SpawnFor(b, {3, 0, 0});
        const Guid idC = SpawnFor(c, {0, 0, 12});
        for (int i = 0; i < 60 && !(Ready(opA) && Ready(opB) && Ready(opC)); ++i) {
            Frames(1);
            opB = EntityOf(idB);
            opC = EntityOf(idC);
        }
        ASSERT_TRUE(Ready(opA) && Ready(opB) && Ready(opC))
            << "A " << bool(opA) << ", B " << bool(opB) << ", C " << bool(opC);
        engine::Physics::SyncTransforms();
    }
    void TearDown() override {
        LoopbackHarness::TearDown();
    }

    static IdentityPtr Identity(const std::string& address) {
        IdentityPtr id = engine::LoadAssetNow<IdentityType>(address);
        if (id) id->OnValidate();
        return id;
    }
    // Impacts shown so far (each plays its sound once when it is placed).
    static int ImpactsShown() {
        int n = 0;
        for (ImpactEntity* e : engine::FindObjectsOfType<ImpactEntity>(true)) n += e->playSoundCalls;
        return n;
    }
    static bool Ready(const engine::Ref<player::PlayerEntity>& e) { return e && e->playerModelEntity && e->playerArmsEntity(); }

    Guid SpawnFor(const MatchPlayerPtr& owner, engine::Vector3 at) {
        auto data = std::make_shared<NetworkHashtable>();
        auto selection = std::make_shared<SelectionResult>();
        selection->SetOperator(kOperator);
        data->Add("selection", RecordPtr(selection));
        auto record = std::make_shared<NetworkedObject>("1998", at, engine::Vector3{}, engine::Vector3{1, 1, 1}, data, nullptr);
        server->InstantiateObject(owner, record);
        return record->gameobjectID;
    }
    engine::Ref<player::PlayerEntity> EntityOf(const Guid& id) {
        NetworkView* v = net->allNetworkedObjects().Find(id);
        return engine::Ref<player::PlayerEntity>(v ? v->GetComponent<player::PlayerEntity>() : nullptr);
    }
    static player::HealthComponent& Health(player::PlayerEntity& e) { return *e.GetComponent<player::HealthComponent>(); }
    static NetworkView& View(player::PlayerEntity& e) { return *e.GetComponent<NetworkView>(); }

    // A scripted request of another player's client.
    void RequestAs(const MatchPlayerPtr& sender, RQ tag, OutgoingPayload payload) {
        loopback()->SendPayload(static_cast<uint16_t>(tag), std::move(payload), true, false, sender->playerIDHash);
    }
    // C's client reports a rifle hit on the body of a player of the other side.
    void CShoots(const MatchPlayerPtr& victim, player::PlayerEntity& victimsOperator, engine::Vector3 at) {
        NetworkView& target = View(victimsOperator);
        auto hit = std::make_shared<HitBodyPartRequest>(victim->playerID, target.objectID, BodyPartTypes::Body,
                                                        engine::Vector3{0, 1, 12}, at,
                                                        engine::Vector3{0, 0, 1}, kRifle, TypeOfHit::Shot);
        std::vector<RecordPtr> list{hit};
        RequestAs(c, RQ::HitObject, list);
        Frames(1);
    }
    void CShootsA() { CShoots(a, *opA, engine::Vector3{0, 1, 0}); }
    void CShootsB() { CShoots(b, *opB, engine::Vector3{3, 1, 0}); }
    std::vector<std::shared_ptr<HitObjectRequest>> SentHits() const {
        std::vector<std::shared_ptr<HitObjectRequest>> out;
        for (const auto& g : server->requests)
            if (g.tag == static_cast<uint16_t>(RQ::HitObject) && g.sender == "me")
                for (auto& r : HitObjectRequest::ReadRequests(g.data)) out.push_back(r);
        return out;
    }
    int SentCount(RQ tag) const {
        int n = 0;
        for (const auto& g : server->requests) n += g.tag == static_cast<uint16_t>(tag) && g.sender == "me";
        return n;
    }
    // The death cameras running now.
    static std::vector<player::BasicDeathCamLogic*> RunningDeathCams() {
        std::vector<player::BasicDeathCamLogic*> out;
        for (auto* cam : engine::FindObjectsOfType<player::BasicDeathCamLogic>(false))
            if (cam->zoom().running() || cam->fading()) out.push_back(cam);
        return out;
    }
    void KnockOutA() {
        for (int i = 0; i < 4; ++i) CShootsA();  // 130 - 4 x 40 is below 0
    }

    MatchPlayerPtr a, b, c;
    match::FFAGamemode* mode = nullptr;
    engine::Ref<engine::GameObject> waitingText;
    engine::Ref<player::PlayerEntity> opA, opB, opC;
};

TEST_F(ThreePlayerMatch, AShootsCIsKnockedOutRevivedKilledWatchesTheKillerThenSpectatesB) {
    // A's shot at C: the simulation steps it into C's body and sends one hit message.
    engine::Physics::SyncTransforms();
    weapons::ProjectileBody shot;
    shot.projectileStart = {0, 1.2f, 1.0f};
    engine::Vector3 torso = opC->transform().position();
    for (const player::BodyPart& part : opC->playerModelEntity->bodyPartHolder->bodyParts)
        if (part.bodyPart == BodyPartTypes::Body && part.networkedCollider)
            torso = part.networkedCollider->transform().position();
    shot.projectileFrom = torso - shot.projectileStart;
    shot.weaponID = kRifle;
    OfflinePlayerHitable* authorityOfC = View(*opC).GetOfflineComponent<OfflinePlayerHitable>();
    ASSERT_TRUE(authorityOfC);
    const float cBefore = authorityOfC->health().currentAmount();
    EXPECT_FLOAT_EQ(cBefore, 130.0f) << "the medium tier's health";
    EXPECT_FLOAT_EQ(Health(*opC).GetMaxHealth(), 130.0f) << "the copy spawned with the authority's health";
    EXPECT_FLOAT_EQ(Health(*opA).GetHealth(), 130.0f);
    server->requests.clear();
    weapons::SimulationHandler::Current()->Execute(&View(*opA), shot, false, false, 0);
    Frames(10);
    ASSERT_EQ(SentCount(RQ::HitObject), 1) << "one message for the shot from A";
    auto hits = SentHits();
    ASSERT_FALSE(hits.empty());
    auto* bodyHit = dynamic_cast<HitBodyPartRequest*>(hits[0].get());
    ASSERT_TRUE(bodyHit) << "the shot reached C's hit box";
    EXPECT_EQ(bodyHit->hitPlayerID, c->playerID);
    EXPECT_FLOAT_EQ(authorityOfC->health().currentAmount(), cBefore - kDamage);
    EXPECT_FLOAT_EQ(Health(*opC).GetHealth(), cBefore - kDamage) << "C's copy took the authority's damage";
    // A's own simulation shows the impact of its new hit; A's replay of the returned hit
    // (its own) runs through a hit sphere and shows none.
    EXPECT_FALSE(engine::FindObjectsOfType<player::HitSphere>(true).empty())
        << "A's client replayed the returned hit through a pooled hit sphere";
    EXPECT_EQ(ImpactsShown(), 1);

    // C knocks A out: 25 health, the knocked-out stance.
    KnockOutA();
    EXPECT_TRUE(Health(*opA).isKnockedOut());
    EXPECT_FLOAT_EQ(Health(*opA).GetHealth(), 25.0f);
    EXPECT_TRUE(opA->movementController->isKnockedOut());
    EXPECT_EQ(opA->movementController->stanceState(), StanceState::KnockedOut);

    // B's client revives A.
    RPCEvent revive(*View(*opA).networkedObjectReference, "Revive", {}, RPCTypes::ToAll);
    RequestAs(b, RQ::RPC, RecordPtr(std::make_shared<RPCEvent>(revive)));
    Frames(2);
    EXPECT_FALSE(Health(*opA).isKnockedOut());
    EXPECT_FALSE(opA->movementController->isKnockedOut());
    EXPECT_EQ(opA->movementController->stanceState(), StanceState::Stand);

    // C's next lethal hit kills A: the death camera looks back toward C.
    CShootsA();
    EXPECT_FALSE(opA->isAlive);
    std::vector<player::BasicDeathCamLogic*> cams;
    for (int i = 0; i < 180 && cams.empty(); ++i) {
        Frames(1);
        cams = RunningDeathCams();
    }
    ASSERT_EQ(cams.size(), 1u);
    engine::Transform& lens = cams[0]->activeCamera()->transform();
    const engine::Vector3 toKiller = (engine::Vector3{0, 0, 12} - lens.position()).normalized();
    EXPECT_GT(engine::Vector3::Dot(lens.forward(), toKiller), 0.9f) << "looking toward C";
    EXPECT_LT(lens.position().z, 0.0f) << "behind A's body, away from C";

    // A spectates B; when B dies the mode moves A on (no one else of A's side: the scene camera).
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local);
    local->UpdateSpectating(true);
    View(*opB).OnSyncValueChange("isCurrentlyUsed", std::any(true));  // B's client uses its operator
    mode->HandleSpectating();
    IController* watching = nullptr;
    for (int i = 0; i < 180 && watching != static_cast<IController*>(opB->operatorNetwork.get()); ++i) {
        Frames(1);
        watching = player::ControllerHandler::currentController();
    }
    ASSERT_EQ(watching, static_cast<IController*>(opB->operatorNetwork.get())) << "A watches B";
    for (int i = 0; i < 4 && opB && opB->isAlive; ++i) CShootsB();
    ASSERT_FALSE(opB && opB->isAlive) << "C killed B";
    bool movedOn = false;
    for (int i = 0; i < 5 * 60 && !movedOn; ++i) {
        Frames(1);
        movedOn = dynamic_cast<player::SceneCameraController*>(player::ControllerHandler::currentController()) != nullptr;
    }
    EXPECT_TRUE(movedOn) << "the mode moved A on to the scene camera";
}

TEST_F(ThreePlayerMatch, WithoutTheReviveAKnockedOutBleedsOutAfter25Seconds) {
    KnockOutA();
    ASSERT_TRUE(Health(*opA).isKnockedOut());
    const double knockedOutAt = engine::Time::time();
    bool dead = false;
    double diedAt = 0;
    for (int i = 0; i < 30 * 60 && !dead; ++i) {
        Frames(1);
        if (!opA->isAlive) {
            dead = true;
            diedAt = engine::Time::time();
        }
    }
    ASSERT_TRUE(dead);
    EXPECT_NEAR(diedAt - knockedOutAt, 25.0, 0.1);
    EXPECT_TRUE(server->HasDied(a->playerID));
}

}  // namespace
