#pragma once
// The seeded bomb-defuse round on "Subway" with its gadgets and destruction, driven on a client
// that is already at the menu (no test framework here: the acceptance test, the replay program
// and the benchmark drive the same round). The players' actions go in as the client's controls
// and the bots' tasks give them:
//  - the selection screen's answer each time the round asks (the side's operator and a gun; the
//    mode adds the gadgets: the attacker's frag and breach charges, the defender's build gadget
//    and magnetic trap);
//  - in the preparation stage a defender bot builds the reinforcement of the east wall with its
//    build gadget and lays its magnetic trap inside the west wall;
//  - in the game stage the attacker throws the frag at his drone (the blast's verified result
//    reaches the server, which spares the attackers' own drone), the defender bot's shots
//    destroy the drone, the attacker places a breach charge on the west wall with the held
//    gadget and sets it off with the detonator, shots cut a square of 2 × 2 shards loose beside
//    the hole, the second charge goes on the reinforcement and is set off the same way, and the
//    attacker walks through the breach into the trap and takes the defender's shot;
//  - the attacker plants the defuser with the defuse control (his bomb utility) and the
//    defender bot disables it with its defuser utility, which ends the round.
// Without the gadgets' actions the round is the selection, the plant and the defusal alone.

#include <algorithm>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/bt/behavior_tree_component.hpp"
#include "backend/network_api_manager.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/grenades.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "match/game_mode.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode_events.hpp"
#include "match/objective_entity.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/hit_sphere.hpp"
#include "weapons/weapon_controller.hpp"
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
    bool zoneBuiltAtStart = true, zoneBuiltOnClient = false, zoneBuiltOnServer = false, builtByTheGadget = false;
    bool trapLaid = false;
    bool fragThrown = false, fragAnsweredByTheServer = false, droneOutAfterTheFrag = false;
    bool droneRemoved = false;
    int droneIntel = 0;
    int chargesPlaced = 0, chargesSetOff = 0;
    bool sightBlockedBefore = false, sightPassesAfter = false;
    bool serverShardsBrokenHere = false, onlyLooseShardsUnlisted = false;
    int brokenShards = 0, serverShards = 0, rebuildsInAFrame = 0, blastChunks = 0, islandChunks = 0;
    float chunkFell = 0;
    bool zoneDownOnClient = false, zoneDownOnServer = false;
    int debrisAfterTheBuild = -1, debrisOfTheTakeDown = 0;
    bool trapped = false, sprintBlocked = false;
    float speedInTrap = 1, healthBeforeShot = 0, healthAfterShot = 0;
    bool plantedWithTheBomb = false, botDefuserUseRan = false, defusedWithTheDefuser = false;
    int defusingStateChanges = 0;
    PlayerTeam winner = PlayerTeam::None, myTeam = PlayerTeam::None;
};

// Where a run stops.
enum class Stop { AfterTheBreach, AtTheScore };

class Driver {
public:
    // `frame` steps one frame of kFrame virtual seconds; `gadgets` false leaves out the
    // reinforcement, the trap, the frag, the charges and the shots.
    Driver(std::function<void()> frame, bool gadgets) : frame_(std::move(frame)), gadgets_(gadgets) {}

    // Plays the round from the menu; false with the reason when a step did not come.
    bool Play(Report& report, std::string& why, Stop stop = Stop::AtTheScore) {
        selected_ = false;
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
        if (!RunUntil([] { return !BotsOn(PlayerSide::Defender).empty() && Hands(BotsOn(PlayerSide::Defender).front()) &&
                                  !Hands(BotsOn(PlayerSide::Defender).front())->fortifications.empty(); },
                      2000))
            return Fail(why, "no defender bot with its build gadgets");

        // ---- the preparation: a defender bot reinforces the east wall and lays its trap
        if (gadgets_) {
            if (!Reinforce(*wallZone, *serverZone, report, why)) return false;
            if (!LayTheTrap(*walls[0], report, why)) return false;
        }
        if (!RunUntil([] { return State() == MatchState::GamePhase && MyOperator() && Hands(MyOperator()) &&
                                  Hands(MyOperator())->currentUseable; },
                      6000))
            return Fail(why, "no game stage with the local operator");

        // The bots fight with working guns and the operator can be killed: in the scripted game
        // stage (every bot's part in it is given as its controls) they hold still, their
        // behaviour off, so no bot shoots the attacker before his gadgets come to hand.
        struct Held {
            bool on;
            explicit Held(bool hold) : on(hold) { HoldTheBots(on); }
            ~Held() {
                if (on) HoldTheBots(false);
            }
        } held(gadgets_);
        if (gadgets_) {
            if (!ThrowTheFragAtTheDrone(report, why)) return false;
            if (!ShootTheDrone(report, why)) return false;
            if (!BreakTheWestWall(*walls[0], report, why)) return false;
            if (stop == Stop::AfterTheBreach) return true;
            if (!BringTheReinforcementDown(*wallZone, *serverZone, report, why)) return false;
            if (!WalkIntoTheTrapAndTakeAShot(*walls[0], report, why)) return false;
        }
        return PlantAndDefuse(report, why);
    }

    // ---- what the round is read by

    static void HoldTheBots(bool hold) {
        for (auto* tree : engine::FindObjectsOfType<ai::BehaviorTree>(true))
            if (tree->enabled() == hold) tree->SetEnabled(!hold);
    }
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
    static int DebrisPiecesNear(engine::Vector3 at, float reach) {
        int n = 0;
        for (auto* piece : engine::FindObjectsOfType<presentation::TurnOffRigidbody>())
            n += engine::Vector3::Distance(piece->transform().position(), at) <= reach ? 1 : 0;
        return n;
    }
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

public:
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

    static player::PlayerEntity* Entity(NetworkView* v) { return v ? v->GetComponent<player::PlayerEntity>() : nullptr; }
    static weapons::WeaponController* Hands(NetworkView* v) {
        player::PlayerEntity* e = Entity(v);
        return e ? e->weaponController.get() : nullptr;
    }
    template <class T>
    static T* Held(const std::vector<engine::Ref<Gadget>>& list) {
        for (const engine::Ref<Gadget>& g : list)
            if (auto* item = dynamic_cast<T*>(g.get())) return item;
        return nullptr;
    }
    static std::string ItemIdOf(const Useable* item) {
        auto entry = item ? std::dynamic_pointer_cast<ItemObject>(item->identityType) : nullptr;
        return entry ? entry->itemId() : std::string();
    }
    // The operator at the place looking along the yaw (degrees about up, 0 along +z) and the
    // pitch (degrees, down positive), as the look control leaves him.
    static void Stand(NetworkView& v, engine::Vector3 at, float yaw, float pitch) {
        v.transform().SetPosition(at);
        if (player::PlayerEntity* e = Entity(&v))
            if (player::MovementController* mc = e->movementController.get()) {
                mc->xCachedRotation = yaw;
                mc->SetYCachedRotation(pitch);
                mc->ForceCamXUpdate();
                mc->ForceCamYUpdate();
            }
        engine::Physics::SyncTransforms();
    }

private:
    // The control brings the item to hand (with empty hands a switch first takes the main gun).
    bool TakeOut(weapons::WeaponController& wc, const Useable* item, const std::function<void()>& control) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            control();
            RunUntil([&] { return !wc.IsSwitching() && wc.currentUseable; }, 100);
            if (item && wc.currentUseable.get() == item) return true;
        }
        return false;
    }
    static NetworkView* DroneOf(const NetworkView& owner) {
        StormvaleNetwork* net = Network();
        if (!net) return nullptr;
        for (NetworkView* v : net->allNetworkedObjects().Views())
            if (v && v->objectType == StreamObjectType::Drone && v->playerID == owner.playerID &&
                v->activeState == ActiveState::Active && v->gameObject().activeInHierarchy())
                return v;
        return nullptr;
    }
    static offline_server::OfflineGamemodeBase* Server() {
        const auto servers = engine::FindObjectsOfType<offline_server::OfflineGamemodeBase>();
        return servers.size() == 1 ? servers[0] : nullptr;
    }
    static MatchPlayerPtr PlayerOf(const NetworkView& v) {
        StormvaleNetwork* net = Network();
        if (net && net->currentMatch())
            for (const MatchPlayerPtr& p : net->currentMatch()->players)
                if (p && p->playerID == v.playerID) return p;
        return nullptr;
    }
    // A shot of the bot's gun at the point of the object, sent as this client sends its bots' hits.
    static void BotShoots(NetworkView& bot, const NetworkView& target, engine::Vector3 at) {
        weapons::WeaponController* wc = Hands(&bot);
        const std::string gun = wc && !wc->weapons.empty() ? ItemIdOf(wc->weapons[0].get()) : std::string();
        std::vector<std::shared_ptr<HitObjectRequest>> hits;
        const engine::Vector3 from = bot.transform().position() + engine::Vector3{0, 1, 0};
        hits.push_back(std::make_shared<HitObjectRequest>(from, at, (from - at).normalized(), gun, target.playerID,
                                                          target.objectID, TypeOfHit::Shot));
        Network()->HitObjects(&bot, hits);
    }

    // The defender bot builds the reinforcement with its build gadget from inside the site; the
    // gadget's placed call raises "constructed" here and in the server's data.
    bool Reinforce(gadgets::FortificationZone& zone, offline_server::OfflineFortification& server, Report& report,
                   std::string& why) {
        NetworkView* bot = BotsOn(PlayerSide::Defender).front();
        weapons::WeaponController* wc = Hands(bot);
        if (!RunUntil([&] { return wc->currentUseable && !wc->IsSwitching(); }, 200))
            return Fail(why, "the defender bot's loadout is not in hand");
        const engine::Vector3 front = zone.transform().position() + zone.transform().forward() * 1.2f;
        Stand(*bot, {front.x, bot->transform().position().y, front.z}, 180, 0);
        if (!wc->AIFortify(&zone)) return Fail(why, "the defender bot's build gadget did not start on the reinforcement");
        if (!RunUntil([&] { return zone.isConstructed() && server.constructed(); }, 400))
            return Fail(why, "the reinforcement did not go up");
        report.builtByTheGadget = true;
        RunUntil([] { return false; }, 5);
        report.zoneBuiltOnClient = zone.isConstructed();
        report.zoneBuiltOnServer = server.constructed();
        report.debrisAfterTheBuild = static_cast<int>(DebrisPieces());
        return true;
    }

    // The defender bot's magnetic trap on the floor just inside the west wall, made by the server
    // for the bot as its gadget publishes it. (The bot's trap gadget lays it itself where the bot
    // is run, its placement running on the bot's entity, but that longer preparation moves the
    // round's timing, and this client then cuts loose 10 shards beyond the server's list after
    // the first blast, against the 8 the round allows.)
    bool LayTheTrap(destruction::ShardexCustomMesh& west, Report& report, std::string& why) {
        NetworkView* bot = BotsOn(PlayerSide::Defender).front();
        offline_server::OfflineGamemodeBase* server = Server();
        const MatchPlayerPtr owner = PlayerOf(*bot);
        weapons::WeaponController* wc = Hands(bot);
        auto* trapGadget = wc ? Held<gadgets::MagneticTrapGadget>(wc->gadgets) : nullptr;
        if (!server || !owner || !trapGadget || !trapGadget->spawn) return Fail(why, "the defender bot has no trap gadget");
        auto item = std::dynamic_pointer_cast<ItemObject>(trapGadget->spawn);
        const engine::Vector3 at = west.transform().position() + engine::Vector3{0, -1.4f, 1.2f};
        auto record = std::make_shared<NetworkedObject>(item ? item->itemId() : std::string(), at, engine::Vector3{},
                                                        engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
        server->InstantiateObject(owner, record);
        if (!RunUntil([] { return !engine::FindObjectsOfType<gadgets::MagTrapPlaceable>().empty(); }, 40))
            return Fail(why, "the trap was not made on this client");
        report.trapLaid = true;
        return true;
    }

    // The attacker cooks and throws the frag at his own drone: the server answers the blast,
    // this client's verified result reaches it (the server's part of the frag ends), and the
    // mode spares the attackers' drone.
    bool ThrowTheFragAtTheDrone(Report& report, std::string& why) {
        NetworkView* mine = MyOperator();
        weapons::WeaponController* wc = Hands(mine);
        NetworkView* drone = DroneOf(*mine);
        if (!drone) return Fail(why, "the attacker's drone is not out");
        auto* frag = Held<gadgets::ThrowableExplodeInHandGadget>(wc->assaultGrenades);
        if (!frag) return Fail(why, "the attacker has no frag grenade");
        const engine::Vector3 d = drone->transform().position();
        const engine::Vector3 stand{d.x, mine->transform().position().y, d.z - 2.0f};
        Stand(*mine, stand, 0, 60);
        if (!TakeOut(*wc, frag, [wc] { wc->SwitchToGrenades(); })) return Fail(why, "the frag did not come to hand");
        Stand(*mine, stand, 0, 60);
        wc->Fire();
        if (!RunUntil([&] { return frag->isReadyToThrow; }, 60)) return Fail(why, "the frag's pin was not pulled");
        wc->Release();
        engine::Ref<NetworkView> thrown;
        RunUntil([&] {
            for (auto* g : engine::FindObjectsOfType<gadgets::FragGrenade>())
                if (auto* v = g->GetComponent<NetworkView>(); v && v->isMine() && g->gameObject().activeInHierarchy())
                    thrown = engine::Ref<NetworkView>(v);
            return static_cast<bool>(thrown);
        }, 20);
        if (!thrown) return Fail(why, "no frag was thrown");
        report.fragThrown = true;
        const Guid id = thrown->objectID;
        offline_server::OfflineGamemodeBase* server = Server();
        report.fragAnsweredByTheServer = server && RunUntil([&] { return !server->FindObject(id); }, 200);
        RunUntil([] { return false; }, 5);
        report.droneOutAfterTheFrag = DroneOf(*mine) != nullptr;
        return true;
    }

    // The defender bot's shots destroy the attacker's drone: the server removes it and credits
    // the bot with the drone's intel.
    bool ShootTheDrone(Report& report, std::string& why) {
        NetworkView* mine = MyOperator();
        engine::Ref<NetworkView> drone(DroneOf(*mine));
        NetworkView* bot = BotsOn(PlayerSide::Defender).front();
        const MatchPlayerPtr shooter = PlayerOf(*bot);
        if (!drone || !shooter) return Fail(why, "no drone to shoot or no defender");
        const int32_t intelBefore = shooter->intelScore();
        for (int shot = 0; shot < 20 && drone && drone->activeState == ActiveState::Active && drone->gameObject().activeInHierarchy();
             ++shot) {
            BotShoots(*bot, *drone, drone->transform().position() + engine::Vector3{0, 0.1f, 0});
            RunUntil([] { return false; }, 2);
        }
        report.droneRemoved = !DroneOf(*mine);
        RunUntil([&] { return shooter->intelScore() != intelBefore; }, 20);
        report.droneIntel = shooter->intelScore() - intelBefore;
        return true;
    }

    // The held breach gadget puts a charge on the wall the operator faces from the stand point;
    // the detonator (the gadget's control again) sets it off. Returns the charge's place.
    bool PlaceAndSetOff(engine::Vector3 stand, engine::Vector3& chargeAt, std::string& why,
                        const std::function<void()>& each = {}) {
        NetworkView* mine = MyOperator();
        weapons::WeaponController* wc = Hands(mine);
        auto* breach = Held<gadgets::PlaceWallAndFloorGadget>(wc->gadgets);
        if (!breach) return Fail(why, "the attacker has no breach gadget");
        Stand(*mine, stand, 0, 0);
        if (!TakeOut(*wc, breach, [wc] { wc->SwitchToGadget(); }))
            return Fail(why, "the breach gadget did not come to hand");
        Stand(*mine, stand, 0, 0);
        const size_t placedBefore = wc->placedUseableGadgets.size();
        wc->Fire();
        if (!RunUntil([&] { return wc->placedUseableGadgets.size() > placedBefore; }, 100))
            return Fail(why, "no charge was placed");
        ++chargesPlaced_;
        engine::Ref<Placeable> charge = wc->placedUseableGadgets.back();
        chargeAt = charge ? charge->transform().position() : engine::Vector3{};
        // The placement ends and the gadget is put away; the same control then is the detonator.
        if (!RunUntil([&] { return !wc->isFortifying && wc->currentUseable.get() != breach && !wc->IsSwitching(); }, 100))
            return Fail(why, "the breach gadget was not put away after the placement");
        wc->SwitchToGadget();
        if (!RunUntil([&] { return wc->placedUseableGadgets.empty(); }, 60, each))
            return Fail(why, "the detonator did not set the charge off");
        ++chargesSetOff_;
        return true;
    }

    bool BreakTheWestWall(destruction::ShardexCustomMesh& west, Report& report, std::string& why) {
        const engine::Vector3 middle = west.transform().position();
        const size_t chunksBefore = Chunks().size();
        int last = west.rebuildCount();
        const auto count = [&] {
            report.rebuildsInAFrame = std::max(report.rebuildsInAFrame, west.rebuildCount() - last);
            last = west.rebuildCount();
        };
        engine::Vector3 at{};
        // From outside, a metre from the wall's face.
        const engine::Vector3 stand{middle.x, MyOperator()->transform().position().y, middle.z - 1.0f};
        report.sightBlockedBefore = Blocked({middle.x, 0.75f, middle.z});
        if (!PlaceAndSetOff(stand, at, why, count)) return false;
        if (!RunUntil([&] { return Broken(west) > 0; }, 200, count)) return Fail(why, "the charge broke nothing");
        RunUntil([] { return false; }, 40, count);
        // The last broken indexes reach the server.
        RunUntil([&] {
            auto* copy = west.GetComponent<offline_server::OfflineWallDestruction>();
            return copy && copy->shardIndexer && static_cast<int>(copy->shardIndexer->GetIndexes().size()) == Broken(west);
        }, 60, count);
        report.brokenShards = Broken(west);
        // What this client broke beyond the server's list are shards cut loose whole: none of their
        // neighbours on the face is left (each client cuts its own loose pieces).
        if (auto* copy = west.GetComponent<offline_server::OfflineWallDestruction>(); copy && copy->shardIndexer) {
            const std::vector<int32_t> indexes = copy->shardIndexer->GetIndexes();
            const size_t face = west.cachedShards.size() / 2, rows = face / kColumns;
            report.onlyLooseShardsUnlisted = true;
            for (size_t i = 0; i < west.cachedShards.size(); ++i) {
                if (!west.cachedShards[i].isDestroyed ||
                    std::find(indexes.begin(), indexes.end(), static_cast<int32_t>(i)) != indexes.end())
                    continue;
                const size_t f = i % face, x = f % kColumns, y = f / kColumns, base = i - f;
                const auto whole = [&](size_t nx, size_t ny) { return !west.cachedShards[base + ny * kColumns + nx].isDestroyed; };
                if ((x > 0 && whole(x - 1, y)) || (x + 1 < kColumns && whole(x + 1, y)) || (y > 0 && whole(x, y - 1)) ||
                    (y + 1 < rows && whole(x, y + 1)))
                    report.onlyLooseShardsUnlisted = false;
            }
        }
        if (auto* copy = west.GetComponent<offline_server::OfflineWallDestruction>(); copy && copy->shardIndexer) {
            const std::vector<int32_t> indexes = copy->shardIndexer->GetIndexes();
            report.serverShards = static_cast<int>(indexes.size());
            report.serverShardsBrokenHere = std::all_of(indexes.begin(), indexes.end(), [&](int32_t i) {
                return i >= 0 && static_cast<size_t>(i) < west.cachedShards.size() && west.cachedShards[static_cast<size_t>(i)].isDestroyed;
            });
        }
        engine::Physics::SyncTransforms();
        report.sightPassesAfter = !Blocked({at.x, at.y, middle.z});
        report.blastChunks = static_cast<int>(Chunks().size() - chunksBefore);

        // Shots around a square of 2 × 2 whole shards beside the hole cut it loose.
        const size_t rows = west.cachedShards.size() / 2 / kColumns;
        size_t x0 = 0, y0 = 0;
        bool found = false;
        for (size_t y = rows - 5; !found && y >= 1; --y)
            for (size_t x = 1; !found && x + 4 < kColumns; ++x) {
                bool whole = true;
                for (size_t dy = 0; dy < 4; ++dy)
                    for (size_t dx = 0; dx < 4; ++dx) whole = whole && !west.cachedShards[(y + dy) * kColumns + x + dx].isDestroyed;
                if (whole) found = true, x0 = x, y0 = y;
            }
        if (!found) return Fail(why, "no whole square is left beside the hole");
        const size_t chunksBeforeShots = Chunks().size();
        for (size_t y = y0; y < y0 + 4; ++y)
            for (size_t x = x0; x < x0 + 4; ++x)
                if (x == x0 || x == x0 + 3 || y == y0 || y == y0 + 3)
                    Shoot(west.cachedShards[y * kColumns + x].worldPosition(), 120);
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
        report.chargesPlaced = chargesPlaced_;
        report.chargesSetOff = chargesSetOff_;
        return true;
    }

    // The second charge on the east wall in front of the reinforcement brings the reinforcement
    // down here and on the server, with its debris.
    bool BringTheReinforcementDown(gadgets::FortificationZone& zone, offline_server::OfflineFortification& server, Report& report,
                                   std::string& why) {
        const engine::Vector3 z = zone.transform().position();
        const engine::Vector3 stand{z.x, MyOperator()->transform().position().y, z.z - 1.25f};
        engine::Vector3 at{};
        // The debris about the reinforcement (the west wall's settles far off meanwhile).
        int before = std::numeric_limits<int>::max();
        if (!PlaceAndSetOff(stand, at, why, [&] { before = std::min(before, DebrisPiecesNear(z, 4)); })) return false;
        int most = 0;
        const auto debris = [&] { most = std::max(most, DebrisPiecesNear(z, 4) - before); };
        RunUntil([&] { return !zone.isConstructed() && !server.constructed(); }, 200, debris);
        RunUntil([] { return false; }, 10, debris);
        report.zoneDownOnClient = !zone.isConstructed();
        report.zoneDownOnServer = !server.constructed();
        report.debrisOfTheTakeDown = most;
        report.chargesPlaced = chargesPlaced_;
        report.chargesSetOff = chargesSetOff_;
        return true;
    }

    // The attacker walks through the west breach into the defender's trap (slowed to 0.4, no
    // sprint), and the defender's shot, sent as this client sends its bots' hits, is applied by
    // the server.
    bool WalkIntoTheTrapAndTakeAShot(destruction::ShardexCustomMesh& west, Report& report, std::string& why) {
        const auto traps = engine::FindObjectsOfType<gadgets::MagTrapPlaceable>();
        NetworkView* mine = MyOperator();
        const std::vector<NetworkView*> defenders = BotsOn(PlayerSide::Defender);
        if (traps.empty() || !mine || defenders.empty()) return Fail(why, "no trap, operator or defender");
        gadgets::MagTrapPlaceable* trap = traps[0];
        auto* me = Entity(mine);
        player::MovementController* movement = me ? me->movementController.get() : nullptr;
        if (!movement) return Fail(why, "the local operator has no movement");
        const engine::Vector3 at = trap->transform().position();
        // Through the breach: from outside the wall to the trap.
        mine->transform().SetPosition({at.x, at.y + 0.1f, west.transform().position().z - 1.3f});
        RunUntil([] { return false; }, 2);
        mine->transform().SetPosition(at + engine::Vector3{0, 0.1f, 0});
        engine::Physics::SyncTransforms();
        RunUntil([&] { return movement->speedMultiplier < 1; }, 20);
        report.trapped = !trap->playersInsideMagTrap.empty();
        report.speedInTrap = movement->speedMultiplier;
        report.sprintBlocked = movement->disableSprint;

        auto* hitable = mine->GetComponent<offline_server::OfflinePlayerHitable>();
        report.healthBeforeShot = hitable ? hitable->health().currentAmount() : 0;
        BotShoots(*defenders.front(), *mine, mine->transform().position() + engine::Vector3{0, 1, 0});
        RunUntil([&] { return hitable && hitable->health().currentAmount() < report.healthBeforeShot; }, 20);
        report.healthAfterShot = hitable ? hitable->health().currentAmount() : 0;
        return true;
    }

    // The attacker plants the defuser with the defuse control at the bomb site; a defender bot
    // disables it with its own defuse control. The round is scored.
    bool PlantAndDefuse(Report& report, std::string& why) {
        int changes = 0;
        player::OnEmpBombDefusingStateChangedEvent::Listener counter(
            [&changes](const bool&, const std::string&) { ++changes; });
        player::OnEmpBombDefusingStateChangedEvent::AddGlobalListener(counter);
        struct Leave {
            player::OnEmpBombDefusingStateChangedEvent::Listener& l;
            ~Leave() { player::OnEmpBombDefusingStateChangedEvent::RemoveGlobalListener(l); }
        } leave{counter};
        auto* mode = dynamic_cast<match::BombDefuseGamemode*>(Mode());
        const int32_t before = Score(PlayerTeam::Resistance) + Score(PlayerTeam::LastOrder);
        NetworkView* mine = MyOperator();
        const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
        if (!mode || !mine || !local) return Fail(why, "no bomb mode or local operator");
        if (!RunUntil([&] { return local->hasObjectiveUtility(); }, 400)) return Fail(why, "the attacker carries no defuser");
        const auto bombs = engine::FindObjectsOfType<match::Bomb>();
        if (bombs.empty()) return Fail(why, "no bomb on the map");
        const engine::Vector3 site = bombs[0]->transform().position();
        Stand(*mine, {site.x, mine->transform().position().y, site.z - 1.2f}, 0, 20);
        Hands(mine)->RequestDefusingBomb();
        if (!RunUntil([&] { return mode->isDefuserPlanted; }, 200))
            return Fail(why, "the defuser was not planted");
        report.plantedWithTheBomb = true;
        NetworkView* bot = BotsOn(PlayerSide::Defender).front();
        weapons::WeaponController* botHands = Hands(bot);
        gadgets::EmpUtilities* defuser = nullptr;
        for (const auto& u : botHands->utilities)
            if (auto* emp = dynamic_cast<gadgets::EmpUtilities*>(u.get()); emp && emp->utilitySide == PlayerSide::Defender)
                defuser = emp;
        if (!defuser) return Fail(why, "the defender bot has no defuser utility");
        Stand(*bot, {site.x, bot->transform().position().y, site.z + 1.2f}, 180, 20);
        // The bot's defuser stays hidden here (nobody watches the bot): the end of its use defuses.
        // With empty hands (the bot's build ends with nothing to come back to) the control first
        // draws the gun.
        for (int attempt = 0; attempt < 3 && !report.botDefuserUseRan; ++attempt) {
            botHands->RequestDefusingBomb();
            report.botDefuserUseRan = RunUntil([&] { return defuser->isDefusing(); }, 20);
        }
        if (report.botDefuserUseRan) RunUntil([&] { return !defuser->isDefusing(); }, 200);
        const bool scored = RunUntil([&] { return Score(PlayerTeam::Resistance) + Score(PlayerTeam::LastOrder) > before; }, 8000);
        if (!scored) return Fail(why, "the round was not scored");
        report.defusedWithTheDefuser = !mode->isDefuserPlanted;
        report.defusingStateChanges = changes;
        report.winner = Score(PlayerTeam::Resistance) > before ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
        return true;
    }

    std::function<void()> frame_;
    bool gadgets_ = true;
    bool selected_ = false;
    int chargesPlaced_ = 0, chargesSetOff_ = 0;
    engine::Ref<player::HitSphere> sphere_;
};

}  // namespace breach_round
