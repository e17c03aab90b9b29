#pragma once
// The seeded bomb-defuse round on "Subway" with its gadgets and destruction, driven on a client
// that is already at the menu (no test framework here: the acceptance test, the replay program
// and the benchmark drive the same round). The player's actions are injected as the client
// sends them:
//  - the selection screen's answer each time the round asks (the side's operator and a gun);
//  - in the preparation stage, the defenders' reinforcement of the east wall at its build's
//    placed call ("UpdateFortificationManually" true to every client);
//  - in the game stage, a frag against the west wall's middle (its fuse runs out on the
//    server, the server answers "ExplosionImpact", this client evaluates the blast and sends
//    its verified result), then shots around a square of 2 × 2 shards in the same wall's lower
//    corner (the square falls as a chunk), then a blast on the reinforced wall;
//  - the defuser planted by the attacker and disabled by a defender bot, which ends the round.
// Without the gadgets' actions the round is the selection, the plant and the defusal alone.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "backend/network_api_manager.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/thrown_frag.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/hit_sphere.hpp"
#include "presentation/effects/debris_manager.hpp"

#include "offline_start.hpp"

namespace breach_round {

using namespace quelmark;

inline constexpr double kFrame = 0.05;  // virtual seconds a frame
inline constexpr int kWallLayer = 16;
inline constexpr size_t kColumns = 16;  // the test wall's cells a row

// Runs the menu's match request as the play button does.
class MatchRequestHost : public engine::Component {};

// What one run saw.
struct Report {
    int walls = 0, wallShards = 0, zones = 0;
    bool zoneBuiltAtStart = true, zoneBuiltOnClient = false, zoneBuiltOnServer = false;
    bool sightBlockedBefore = false, sightPassesAfter = false;
    int brokenShards = 0, serverShards = 0, rebuildsInAFrame = 0, blastChunks = 0, islandChunks = 0;
    float chunkFell = 0;
    bool zoneDownOnClient = false, zoneDownOnServer = false;
    int debrisAfterTheBuild = -1, debrisOfTheTakeDown = 0;
    bool trapped = false, sprintBlocked = false;
    float speedInTrap = 1, healthBeforeShot = 0, healthAfterShot = 0;
    PlayerTeam winner = PlayerTeam::None, myTeam = PlayerTeam::None;
};

// Where a run stops.
enum class Stop { AfterTheBreach, AtTheScore };

class Driver {
public:
    // `frame` steps one frame of kFrame virtual seconds; `gadgets` false leaves out the
    // reinforcement, the blasts and the shots.
    Driver(std::function<void()> frame, bool gadgets) : frame_(std::move(frame)), gadgets_(gadgets) {}

    // Plays the round from the menu; false with the reason when a step did not come.
    bool Play(Report& report, std::string& why, Stop stop = Stop::AtTheScore) {
        selected_ = false;
        if (gadgets_ && !AddTheBreachExplosive(why)) return false;
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<MatchRequestHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::BombDefuse, true,
                                                                     "Subway", "Loading into Subway..."));
        if (!RunUntil([] { return Mode() && engine::SceneManager::GetSceneByName("Subway_BombDefuse"); }, 6000))
            return Fail(why, "no bomb-defuse match on Subway");

        // ---- the map's objects, built on the client from the map data
        if (!RunUntil([] { return State() == MatchState::PreparationPhase && Walls().size() == 2; }, 6000, Selecting()))
            return Fail(why, "no preparation stage with both walls built; state " + std::to_string(static_cast<int>(State())));
        const std::vector<destruction::ShardexCustomMesh*> walls = Walls();
        report.walls = static_cast<int>(walls.size());
        report.wallShards = static_cast<int>(walls[0]->cachedShards.size());
        gadgets::FortificationZone* wallZone = Zone(Fortifications::WALLBARRICADE);
        gadgets::FortificationZone* doorZone = Zone(Fortifications::DOORBARRICADE);
        report.zones = (wallZone ? 1 : 0) + (doorZone ? 1 : 0);
        if (!wallZone || !doorZone) return Fail(why, "the reinforcement or the door barricade place is missing");
        report.zoneBuiltAtStart = wallZone->isConstructed() || doorZone->isConstructed();
        auto* serverZone = wallZone->GetComponent<offline_server::OfflineFortification>();
        if (!serverZone) return Fail(why, "the reinforcement has no server part");
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        if (!me) return Fail(why, "no local player");
        report.myTeam = me->team;

        // ---- the preparation: the defenders reinforce the wall (the build's placed call)
        if (gadgets_) {
            wallZone->view->RPC("UpdateFortificationManually", RPCTypes::ToAll, {true}, 0);
            if (!RunUntil([&] { return wallZone->isConstructed() && serverZone->constructed(); }, 100))
                return Fail(why, "the reinforcement did not go up");
            RunUntil([] { return false; }, 5);
            report.zoneBuiltOnClient = wallZone->isConstructed();
            report.zoneBuiltOnServer = serverZone->constructed();
            report.debrisAfterTheBuild = static_cast<int>(DebrisPieces());
        }
        if (!RunUntil([] { return State() == MatchState::GamePhase && MyOperator(); }, 6000))
            return Fail(why, "no game stage with the local operator");

        if (gadgets_) {
            if (!BreakTheWestWall(*walls[0], report, why)) return false;
            if (stop == Stop::AfterTheBreach) return true;
            if (!BringTheReinforcementDown(*wallZone, *serverZone, report, why)) return false;
            if (!WalkIntoTheTrapAndTakeAShot(*walls[0], report, why)) return false;
        }

        // ---- the defuser planted at the site and disabled by a defender bot
        const int32_t before = Score(PlayerTeam::Resistance) + Score(PlayerTeam::LastOrder);
        bool planted = false, defused = false;
        const bool scored = RunUntil([&] { return Score(PlayerTeam::Resistance) + Score(PlayerTeam::LastOrder) > before; },
                                     8000, [&] {
                                         StormvaleNetwork* net = Network();
                                         const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
                                         NetworkView* mine = MyOperator();
                                         if (!net || !local || !mine || State() != MatchState::GamePhase) return;
                                         if (!planted && local->side == PlayerSide::Attacker && local->hasObjectiveUtility()) {
                                             net->DefuserDeployed(mine->transform().position(), mine);
                                             planted = true;
                                             return;
                                         }
                                         if (planted && !defused) {
                                             const std::vector<NetworkView*> defenders = BotsOn(PlayerSide::Defender);
                                             if (defenders.empty()) return;
                                             net->DefusedDefuser(defenders.front());
                                             defused = true;
                                         }
                                     });
        if (!scored) return Fail(why, "the round was not scored");
        report.winner = Score(PlayerTeam::Resistance) > before ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
        return true;
    }

    // ---- what the round is read by

    static StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
    static match::GameMode* Mode() {
        match::GameMode* mode = match::GameMode::instance();
        return mode && std::string(mode->typeName()) == "BombDefuseGamemode" ? mode : nullptr;
    }
    static MatchState State() { return app_testing::ClientMatchState(); }
    static NetworkView* MyOperator() { return app_testing::LocalOperatorView(); }
    static std::vector<NetworkView*> BotsOn(PlayerSide side) {
        std::vector<NetworkView*> out;
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return out;
        for (NetworkView* v : net->allNetworkedObjects().Views()) {
            if (!v || !v->isBotView() || v->objectType != StreamObjectType::Operator || v->activeState != ActiveState::Active)
                continue;
            for (const MatchPlayerPtr& p : net->currentMatch()->players)
                if (p && p->playerID == v->playerID && p->side == side) out.push_back(v);
        }
        return out;
    }
    static int32_t Score(PlayerTeam team) {
        StormvaleNetwork* net = Network();
        int32_t value = 0;
        if (net && net->currentMatch() && net->currentMatch()->settings)
            net->currentMatch()->settings->matchCustomProperties.TryGetValue(
                team == PlayerTeam::Resistance ? "Resistance" : "LastOrder", value);
        return value;
    }
    // The walls made from the map data once built, west first.
    static std::vector<destruction::ShardexCustomMesh*> Walls() {
        std::vector<destruction::ShardexCustomMesh*> out;
        for (auto* wall : engine::FindObjectsOfType<destruction::ShardexCustomMesh>())
            if (wall->built() && wall->GetComponent<offline_server::OfflineWallDestruction>()) out.push_back(wall);
        std::sort(out.begin(), out.end(),
                  [](auto* a, auto* b) { return a->transform().position().x < b->transform().position().x; });
        return out;
    }
    // The round's places are the ones the breach builds on: the bots' south-door barricade, which
    // stands from the start, is not one of them (the round's door place is the north one).
    static gadgets::FortificationZone* Zone(Fortifications kind) {
        for (auto* zone : engine::FindObjectsOfType<gadgets::FortificationZone>())
            if (zone->fortificationKind() == kind && zone->view &&
                (kind != Fortifications::DOORBARRICADE || zone->transform().position().z > 0))
                return zone;
        return nullptr;
    }
    static int Broken(const destruction::ShardexCustomMesh& wall) {
        int n = 0;
        for (const auto& s : wall.cachedShards) n += s.isDestroyed ? 1 : 0;
        return n;
    }
    static std::vector<engine::Rigidbody*> Chunks() {
        std::vector<engine::Rigidbody*> out;
        for (auto* body : engine::FindObjectsOfType<engine::Rigidbody>())
            if (body->gameObject().GetName().find("_Chunk") != std::string::npos) out.push_back(body);
        return out;
    }
    // The debris pieces flying or lying now (a burst wakes them from the debris set's pools).
    static size_t DebrisPieces() { return engine::FindObjectsOfType<presentation::TurnOffRigidbody>().size(); }
    // A line through the wall's plane at the point meets a wall.
    static bool Blocked(engine::Vector3 at) {
        return engine::Physics::Linecast(at + engine::Vector3{0, 0, -1}, at + engine::Vector3{0, 0, 1}, 1u << kWallLayer);
    }

private:
    bool RunUntil(const std::function<bool()>& reached, int budget, const std::function<void()>& each = {}) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            if (each) each();
            frame_();
        }
        return reached();
    }
    static bool Fail(std::string& why, std::string text) {
        why = std::move(text);
        return false;
    }

    // The breach's explosive: reaches 1.2 m and breaks every shard within a metre. The server
    // and the client read it from the catalogue.
    bool AddTheBreachExplosive(std::string& why) {
        frag_ = std::make_shared<backend::ExplosiveObject>();
        frag_->SetItemId("breach_round_frag");
        frag_->damageCurve = engine::AnimationCurve::Linear(0, 1, 1.2f, 0);
        frag_->destructableDamageCurve = engine::AnimationCurve::Constant(0, 10, 1);
        frag_->maxDamage = 1000;
        frag_->destructableDamageMult = 1;
        backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase();
        if (!db) return Fail(why, "no item catalogue");
        db->globalClientDatabase.push_back(frag_);
        return true;
    }

    // The selection screen's answer whenever the round asks for it.
    std::function<void()> Selecting() {
        return [this] {
            const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
            StormvaleNetwork* net = Network();
            if (!me || !net || State() != MatchState::WaitingForPlayersToBeReadyInMatchPhase || selected_) return;
            const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
            net->ClaimOperator(op);
            auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
            pick->SetOperator(op).SetWeapons(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
            match::OnSelectionResult().Invoke(pick);
            selected_ = true;
        };
    }

    // A shot's hit on the wall as a gun's hit sphere evaluates it.
    void Shoot(engine::Vector3 at, float damage) {
        if (!sphere_) {
            auto* go = engine::GameObject::Create("HitSphere");
            sphere_ = engine::Ref<player::HitSphere>(go->AddComponent<player::HitSphere>());
            sphere_->hitLayer = 1u << kWallLayer;
            sphere_->radius = 0.2f;
        }
        sphere_->gameObject().SetActive(true);
        sphere_->SetPosition(at + engine::Vector3{0, 0, 0.05f});
        engine::Physics::SyncTransforms();
        ImpactMaterial material{};
        sphere_->Evaluate(damage, {0, 0, 1}, material, TypeOfHit::Shot, false);
    }

    bool BreakTheWestWall(destruction::ShardexCustomMesh& west, Report& report, std::string& why) {
        const engine::Vector3 middle = west.transform().position();
        report.sightBlockedBefore = Blocked(middle);
        const size_t chunksBefore = Chunks().size();
        const auto wallsOnly = [](gadgets::DetonationComponent& d) {
            d.validLayers = 1u << kWallLayer;
            d.blockerLayerMask = 1u << 0;
        };
        if (!gadget_test::SpawnThrownFrag(*Network(), middle + engine::Vector3{0, 0, -0.4f}, frag_, 0.3f, wallsOnly))
            return Fail(why, "the frag was not spawned");
        int last = west.rebuildCount();
        const auto count = [&] {
            report.rebuildsInAFrame = std::max(report.rebuildsInAFrame, west.rebuildCount() - last);
            last = west.rebuildCount();
        };
        if (!RunUntil([&] { return Broken(west) > 0; }, 200, count)) return Fail(why, "the frag broke nothing");
        RunUntil([] { return false; }, 40, count);
        report.brokenShards = Broken(west);
        if (auto* copy = west.GetComponent<offline_server::OfflineWallDestruction>(); copy && copy->shardIndexer)
            report.serverShards = static_cast<int>(copy->shardIndexer->GetIndexes().size());
        engine::Physics::SyncTransforms();
        report.sightPassesAfter = !Blocked(middle);
        report.blastChunks = static_cast<int>(Chunks().size() - chunksBefore);

        // Shots around a square of 2 × 2 shards in the lower corner cut it loose.
        const size_t chunksBeforeShots = Chunks().size();
        for (size_t y = 1; y <= 4; ++y)
            for (size_t x = 1; x <= 4; ++x)
                if (x == 1 || x == 4 || y == 1 || y == 4) Shoot(west.cachedShards[y * kColumns + x].worldPosition(), 120);
        const std::vector<engine::Rigidbody*> chunks = Chunks();
        report.islandChunks = static_cast<int>(chunks.size() - chunksBeforeShots);
        if (report.islandChunks == 1) {
            engine::Ref<engine::Rigidbody> chunk(chunks.back());
            const float startY = chunk->transform().position().y;
            // Squeezed out of its hole, the piece may first ride up on the edge below it; within
            // 40 frames it has dropped to the floor.
            RunUntil([] { return false; }, 40);
            report.chunkFell = chunk ? startY - chunk->transform().position().y : 0;
        }
        return true;
    }

    bool BringTheReinforcementDown(gadgets::FortificationZone& zone, offline_server::OfflineFortification& server, Report& report,
                                   std::string& why) {
        const auto everything = [](gadgets::DetonationComponent& d) {
            d.validLayers = ~0u;
            d.blockerLayerMask = 0;
        };
        const engine::Vector3 at = zone.transform().position() + engine::Vector3{0, 0, 0.3f};
        if (!gadget_test::SpawnThrownFrag(*Network(), at, frag_, 0.3f, everything))
            return Fail(why, "the second frag was not spawned");
        const size_t before = DebrisPieces();
        RunUntil([&] { return !zone.isConstructed() && !server.constructed(); }, 200);
        report.zoneDownOnClient = !zone.isConstructed();
        report.zoneDownOnServer = !server.constructed();
        report.debrisOfTheTakeDown = static_cast<int>(DebrisPieces()) - static_cast<int>(before);
        return true;
    }

    // A defender bot's magnetic trap just inside the west breach, made by the server for that
    // bot; the attacker walks through the breach into it (slowed to 0.4, no sprint), and the
    // defender's shot, sent as this client sends its bots' hits, is applied by the server.
    bool WalkIntoTheTrapAndTakeAShot(destruction::ShardexCustomMesh& west, Report& report, std::string& why) {
        auto trapItem = std::make_shared<ItemObject>();
        trapItem->SetItemId("breach_round_trap");
        trapItem->addressablePath = "prefabs/gadgets/MagTrapTest";
        trapItem->OnValidate();
        backend::ItemDatabaseManager::GetDatabase()->globalClientDatabase.push_back(trapItem);
        const std::vector<NetworkView*> defenders = BotsOn(PlayerSide::Defender);
        const std::vector<offline_server::OfflineGamemodeBase*> servers =
            engine::FindObjectsOfType<offline_server::OfflineGamemodeBase>();
        StormvaleNetwork* net = Network();
        NetworkView* mine = MyOperator();
        if (defenders.empty() || servers.size() != 1 || !net || !mine) return Fail(why, "no defender bot or no server");
        MatchPlayerPtr defender;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == defenders.front()->playerID) defender = p;
        const engine::Vector3 at = west.transform().position() + engine::Vector3{0, -1.5f, 1.2f};
        auto record = std::make_shared<NetworkedObject>("breach_round_trap", at, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                        std::make_shared<NetworkHashtable>());
        servers[0]->InstantiateObject(defender, record);
        if (!RunUntil([] { return !engine::FindObjectsOfType<gadgets::MagTrapPlaceable>().empty(); }, 40))
            return Fail(why, "the trap was not made on this client");
        gadgets::MagTrapPlaceable* trap = engine::FindObjectsOfType<gadgets::MagTrapPlaceable>()[0];
        auto* me = mine->GetComponent<player::PlayerEntity>();
        player::MovementController* movement = me ? me->movementController.get() : nullptr;
        if (!movement) return Fail(why, "the local operator has no movement");
        // Through the breach: from outside the wall to the trap.
        mine->transform().SetPosition(at + engine::Vector3{0, 0.1f, -2.5f});
        RunUntil([] { return false; }, 2);
        mine->transform().SetPosition(at + engine::Vector3{0, 0.1f, 0});
        engine::Physics::SyncTransforms();
        RunUntil([&] { return movement->speedMultiplier < 1; }, 20);
        report.trapped = !trap->playersInsideMagTrap.empty();
        report.speedInTrap = movement->speedMultiplier;
        report.sprintBlocked = movement->disableSprint;

        auto* hitable = mine->GetComponent<offline_server::OfflinePlayerHitable>();
        report.healthBeforeShot = hitable ? hitable->health().currentAmount() : 0;
        std::vector<std::shared_ptr<HitObjectRequest>> hits;
        const engine::Vector3 from = defenders.front()->transform().position();
        hits.push_back(std::make_shared<HitObjectRequest>(from, mine->transform().position() + engine::Vector3{0, 1, 0},
                                                          engine::Vector3{0, 0, -1}, "AR04", mine->playerID, mine->objectID,
                                                          TypeOfHit::Shot));
        net->HitObjects(defenders.front(), hits);
        RunUntil([&] { return hitable && hitable->health().currentAmount() < report.healthBeforeShot; }, 20);
        report.healthAfterShot = hitable ? hitable->health().currentAmount() : 0;
        return true;
    }

    std::function<void()> frame_;
    bool gadgets_ = true;
    bool selected_ = false;
    std::shared_ptr<backend::ExplosiveObject> frag_;
    engine::Ref<player::HitSphere> sphere_;
};

}  // namespace breach_round
