// A scripted three-player match on the in-process match server and its authority components,
// headless in virtual time: A is the local player (the real client with its free-for-all mode),
// B is A's teammate and C the enemy; B's and C's requests are scripted as their clients would
// send them. A's shot at C goes out as one hit message and C's copy loses the authority's
// damage; C knocks A out, B revives A, C kills A and A's death camera looks back toward C.
// Without the revive, A bleeds out 25 s after the knock-out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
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
#include "player/controller_handler.hpp"
#include "player/death_camera.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "weapons/projectile_simulation.hpp"

using namespace offline_test;

namespace {

using RQ = GameServerClientRequestTags;
constexpr const char* kRifle = "MatchRifle";
constexpr const char* kOperator = "TestOpMedium";  // 130 health
constexpr float kDamage = 40;                       // a rifle hit on the body

// Between the client and the server: every request the client sends, then passed on.
class RequestTap : public IServer {
public:
    IServer* inner = nullptr;
    struct Got {
        uint16_t tag;
        int owner;
        std::any data;
    };
    std::vector<Got> got;
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override {
        got.push_back({args.Tag, args.customPlayerId, args.data});
        if (inner) inner->MessageReceived(args);
    }
    void Authenticate(const std::string& map) override {
        if (inner) inner->Authenticate(map);
    }
};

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

        StandInCatalogue().items.clear();
        for (const char* id : {"1998", kOperator, "TestArms"})
            StandInCatalogue().items.push_back(backend::LoadItemAsset(std::string("items/") + id));
        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId(kRifle);
        rifle->damageCurve = engine::AnimationCurve::Constant(0, 200, kDamage);
        rifle->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}, {BodyPartTypes::ArmsLegs, 1.0f}};
        StandInCatalogue().items.push_back(rifle);

        player::ControllerHandler::instance();
        GUIControllerManager::instance();
        engine::GameObject::Create("HUD")->AddComponent<GameplayUIManager>();
        engine::GameObject::Create("sceneView")->AddComponent<mode_test::TestSceneCamera>();
        weapons::SimulationHandler::Current();

        a = std::make_shared<MatchPlayer>("me", "A", false);
        b = std::make_shared<MatchPlayer>("mate", "B", false);
        c = std::make_shared<MatchPlayer>("enemy", "C", false);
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
        tap.inner = loopback()->server;
        loopback()->server = &tap;
        mode = mode_test::MakeModeObject<match::FFAGamemode>(std::make_shared<PackagedLevel>(), waitingText);
        RunSeconds(1.5);
        ASSERT_EQ(server->matchState(), MatchState::GamePhase);

        // A spawns through its client; B's and C's operators as the server spawns them for
        // their clients, at their places.
        SelectionResult pick;
        pick.SetOperator(kOperator);
        engine::GameObject* own =
            net->InstantiateOperator(StandInCatalogue().items[0], pick, {0, 0, 0}, engine::Quaternion::identity(), 0);
        ASSERT_TRUE(own);
        opA = own->GetComponent<player::PlayerEntity>();
        opB = SpawnFor(b, {3, 0, 0});
        opC = SpawnFor(c, {0, 0, 12});
        for (int i = 0; i < 60 && !(Ready(opA) && Ready(opB) && Ready(opC)); ++i) Frames(1);
        ASSERT_TRUE(Ready(opA) && Ready(opB) && Ready(opC));
        engine::Physics::SyncTransforms();
    }
    void TearDown() override {
        if (OfflineUnityClient* l = loopback(); l && l->server == &tap) l->server = tap.inner;
        StandInCatalogue().items.clear();
        LoopbackHarness::TearDown();
    }

    static bool Ready(const engine::Ref<player::PlayerEntity>& e) { return e && e->playerModelEntity && e->playerArmsEntity(); }

    engine::Ref<player::PlayerEntity> SpawnFor(const MatchPlayerPtr& owner, engine::Vector3 at) {
        auto data = std::make_shared<NetworkHashtable>();
        auto selection = std::make_shared<SelectionResult>();
        selection->SetOperator(kOperator);
        data->Add("selection", RecordPtr(selection));
        auto record = std::make_shared<NetworkedObject>("1998", at, engine::Vector3{}, engine::Vector3{1, 1, 1}, data, nullptr);
        server->InstantiateObject(server->match->players.at(owner == b ? 1 : 2), record);
        Frames(1);
        NetworkView* v = net->allNetworkedObjects().Find(record->gameobjectID);
        return engine::Ref<player::PlayerEntity>(v ? v->GetComponent<player::PlayerEntity>() : nullptr);
    }
    static player::HealthComponent& Health(player::PlayerEntity& e) { return *e.GetComponent<player::HealthComponent>(); }
    static NetworkView& View(player::PlayerEntity& e) { return *e.GetComponent<NetworkView>(); }

    // A scripted request of another player's client.
    void RequestAs(const MatchPlayerPtr& sender, RQ tag, OutgoingPayload payload) {
        tap.got.clear();
        loopback()->SendPayload(static_cast<uint16_t>(tag), std::move(payload), true, false, sender->playerIDHash);
    }
    // C's client reports a rifle hit on A's body.
    void CShootsA() {
        NetworkView& target = View(*opA);
        auto hit = std::make_shared<HitBodyPartRequest>(a->playerID, target.objectID, BodyPartTypes::Body,
                                                        engine::Vector3{0, 1, 12}, engine::Vector3{0, 1, 0},
                                                        engine::Vector3{0, 0, 1}, kRifle, TypeOfHit::Shot);
        std::vector<RecordPtr> list{hit};
        RequestAs(c, RQ::HitObject, list);
        Frames(1);
    }
    std::vector<std::shared_ptr<HitObjectRequest>> SentHits() const {
        std::vector<std::shared_ptr<HitObjectRequest>> out;
        for (const auto& g : tap.got)
            if (g.tag == static_cast<uint16_t>(RQ::HitObject))
                for (auto& r : HitObjectRequest::ReadRequests(g.data)) out.push_back(r);
        return out;
    }
    int SentCount(RQ tag) const {
        int n = 0;
        for (const auto& g : tap.got) n += g.tag == static_cast<uint16_t>(tag);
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
    RequestTap tap;
    match::FFAGamemode* mode = nullptr;
    engine::Ref<engine::GameObject> waitingText;
    engine::Ref<player::PlayerEntity> opA, opB, opC;
};

TEST_F(ThreePlayerMatch, AShootsCIsKnockedOutRevivedKilledAndWatchesTheKillerFromTheDeathCamera) {
    // A's shot at C: the simulation steps it into C's body and sends one hit message.
    engine::Physics::SyncTransforms();
    weapons::ProjectileBody shot;
    shot.projectileStart = {0, 1.2f, 1.0f};
    shot.projectileFrom = (opC->transform().position() + engine::Vector3{0, 1.2f, 0}) - shot.projectileStart;
    shot.weaponID = kRifle;
    const float cBefore = Health(*opC).GetHealth();
    tap.got.clear();
    weapons::SimulationHandler::Current()->Execute(&View(*opA), shot, false, false, 0);
    Frames(10);
    ASSERT_EQ(SentCount(RQ::HitObject), 1) << "one message for the shot";
    auto hits = SentHits();
    ASSERT_FALSE(hits.empty());
    auto* bodyHit = dynamic_cast<HitBodyPartRequest*>(hits[0].get());
    ASSERT_TRUE(bodyHit) << "the shot reached C's hit box";
    EXPECT_EQ(bodyHit->hitPlayerID, c->playerID);
    EXPECT_LT(Health(*opC).GetHealth(), cBefore) << "C's copy took the authority's damage";

    // C knocks A out: 25 health, the knocked-out stance.
    KnockOutA();
    EXPECT_TRUE(Health(*opA).isKnockedOut());
    EXPECT_FLOAT_EQ(Health(*opA).GetHealth(), 25.0f);
    EXPECT_TRUE(opA->movementController->isKnockedOut());
    EXPECT_EQ(opA->movementController->stanceState(), player::StanceState::KnockedOut);

    // B's client revives A.
    RPCEvent revive(*View(*opA).networkedObjectReference, "Revive", {}, RPCTypes::ToAll);
    RequestAs(b, RQ::RPC, RecordPtr(std::make_shared<RPCEvent>(revive)));
    Frames(2);
    EXPECT_FALSE(Health(*opA).isKnockedOut());
    EXPECT_FALSE(opA->movementController->isKnockedOut());
    EXPECT_EQ(opA->movementController->stanceState(), player::StanceState::Stand);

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
