// A seeded bomb-defuse round on "Subway" played by the whole client offline, in virtual time,
// with the in-process server as the authority: the map's two breach walls, its reinforcement
// place and its door barricade place come from the map data and are built on the client; the
// defenders' reinforcement goes up in the preparation stage at its build's placed call; in the
// game stage a frag breaks the west wall (the server keeps the broken shards, a chunk falls, a
// line through the hole that was blocked passes), a blast on the reinforced wall brings the
// reinforcement down here and on the server, the attacker plants the defuser and the defender
// bot disables it, and the round ends by the mode's rules with the defenders' win. A second run
// with the same seed and virtual clock receives the very same envelopes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "offline_client.hpp"

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "engine/physics.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/thrown_frag.hpp"
#include "net/protocol/game_server_records.hpp"
#include "player/hit_sphere.hpp"
#include "support/envelope_bytes.hpp"

using namespace quelmark;
using app_testing::kFrame;

namespace {

constexpr int kWallLayer = 16;
constexpr int kColumns = 16;  // the test wall's cells a row

class BreachRound : public app_testing::OfflineClientTest {
protected:
    // One game-server envelope as the client received it (the payload as bytes).
    struct Envelope {
        uint16_t tag = 0;
        int playerId = 0;
        std::string payload;
        bool operator==(const Envelope& o) const = default;
    };

    // What one run saw.
    struct Report {
        int walls = 0, wallShards = 0, zones = 0;
        bool zoneBuiltAtStart = true, zoneBuiltOnClient = false, zoneBuiltOnServer = false;
        bool sightBlockedBefore = false, sightPassesAfter = false;
        int brokenShards = 0, serverShards = 0, rebuildsInAFrame = 0, blastChunks = 0, islandChunks = 0;
        float chunkFell = 0;
        bool zoneDownOnClient = false, zoneDownOnServer = false;
        int planted = 0, defused = 0;
        PlayerTeam winner = PlayerTeam::None, myTeam = PlayerTeam::None;
    };

    // Every game-server envelope the client receives from now on goes into `into` (none: stops).
    static void LogEnvelopes(std::vector<Envelope>* into) {
        StormvaleNetwork* net = Network();
        if (!net) return;
        if (!into) {
            net->gameServerHandlers.offline = nullptr;
            return;
        }
        net->gameServerHandlers.offline = [net, into](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            into->push_back({args.Tag, args.customPlayerId, testing_support::PayloadBytes(args.data)});
            net->OnGameServerMessageReceived(sender, args);
        };
    }

    // The breach's explosive: reaches 1.2 m, breaks every shard within a metre, hurts no one
    // outside its reach. The server and the client read it from the catalogue.
    void AddTheBreachExplosive() {
        frag = std::make_shared<backend::ExplosiveObject>();
        frag->SetItemId("breach_round_frag");
        frag->damageCurve = engine::AnimationCurve::Linear(0, 1, 1.2f, 0);
        frag->destructableDamageCurve = engine::AnimationCurve::Constant(0, 10, 1);
        frag->maxDamage = 1000;
        frag->destructableDamageMult = 1;
        backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase();
        ASSERT_NE(db, nullptr);
        db->globalClientDatabase.push_back(frag);
    }

    static int Total(GameServerResponseTags t, const std::vector<Envelope>& e) {
        return static_cast<int>(std::count_if(e.begin(), e.end(), [t](const Envelope& x) { return x.tag == static_cast<int>(t); }));
    }

    // The walls made from the map data, once built.
    static std::vector<destruction::ShardexCustomMesh*> Walls() {
        std::vector<destruction::ShardexCustomMesh*> out;
        for (auto* wall : engine::FindObjectsOfType<destruction::ShardexCustomMesh>())
            if (wall->built() && wall->GetComponent<offline_server::OfflineWallDestruction>()) out.push_back(wall);
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->transform().position().x < b->transform().position().x; });
        return out;
    }
    static gadgets::FortificationZone* Zone(Fortifications kind) {
        for (auto* zone : engine::FindObjectsOfType<gadgets::FortificationZone>())
            if (zone->fortificationKind() == kind && zone->view) return zone;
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
    // A shot's hit on the wall as the hit sphere of a gun evaluates it.
    void Shoot(engine::Vector3 at, float damage) {
        if (!sphere) {
            auto* go = engine::GameObject::Create("HitSphere");
            sphere = engine::Ref<player::HitSphere>(go->AddComponent<player::HitSphere>());
            sphere->hitLayer = 1u << kWallLayer;
            sphere->radius = 0.2f;
        }
        sphere->gameObject().SetActive(true);
        sphere->SetPosition(at + engine::Vector3{0, 0, 0.05f});
        engine::Physics::SyncTransforms();
        ImpactMaterial material{};
        sphere->Evaluate(damage, {0, 0, 1}, material, TypeOfHit::Shot, false);
    }
    static bool Blocked(engine::Vector3 at) {
        return engine::Physics::Linecast(at + engine::Vector3{0, 0, -1}, at + engine::Vector3{0, 0, 1}, 1u << kWallLayer);
    }
    static int32_t ClientScore(PlayerTeam team) {
        StormvaleNetwork* net = Network();
        int32_t value = 0;
        if (net && net->currentMatch() && net->currentMatch()->settings)
            net->currentMatch()->settings->matchCustomProperties.TryGetValue(
                team == PlayerTeam::Resistance ? "Resistance" : "LastOrder", value);
        return value;
    }
    static std::vector<NetworkView*> BotsOn(PlayerSide side) {
        std::vector<NetworkView*> out;
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return out;
        for (NetworkView* v : BotOperators())
            for (const MatchPlayerPtr& p : net->currentMatch()->players)
                if (p && p->playerID == v->playerID && p->side == side) out.push_back(v);
        return out;
    }

    // Every start goes on from the same virtual mark, so what follows runs alike.
    void SettleAtTheMark() {
        constexpr double kMark = 120.0;
        ASSERT_LT(engine::Time::realtimeSinceStartup(), kMark) << "the start took longer than its mark";
        while (engine::Time::realtimeSinceStartup() + kFrame / 2 < kMark) Frames(1, kFrame);
        settled_ = true;
    }

    // The selection screen's answer whenever the round asks for it: the side's operator and a gun.
    std::function<void()> Selecting() {
        return [this] {
            const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
            StormvaleNetwork* net = Network();
            if (!me || !net || ClientState() != MatchState::WaitingForPlayersToBeReadyInMatchPhase || selected_) return;
            const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
            net->ClaimOperator(op);
            app_testing::OfflineClientTest::ConfirmLoadout(op, {"AR04", "PS03"});
            selected_ = true;
        };
    }

    void PlayRound(std::vector<Envelope>& envelopes, Report& report) {
        selected_ = false;
        ASSERT_NO_FATAL_FAILURE(AddTheBreachExplosive());
        LogEnvelopes(&envelopes);
        LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
        ASSERT_TRUE(RunUntil([&] { return Mode("BombDefuseGamemode") != nullptr && SceneLoaded("Subway_BombDefuse"); }))
            << "no bomb-defuse match on Subway" << Tail();
        LogEnvelopes(&envelopes);  // the match's own network manager

        // ---- the map's objects, built on the client from the map data
        ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::PreparationPhase && Walls().size() == 2; }, 6000,
                             Selecting()))
            << "no preparation stage; state " << static_cast<int>(ClientState()) << Tail();
        const std::vector<destruction::ShardexCustomMesh*> walls = Walls();
        report.walls = static_cast<int>(walls.size());
        ASSERT_EQ(walls.size(), 2u) << Tail();
        report.wallShards = static_cast<int>(walls[0]->cachedShards.size());
        gadgets::FortificationZone* wallZone = Zone(Fortifications::WALLBARRICADE);
        gadgets::FortificationZone* doorZone = Zone(Fortifications::DOORBARRICADE);
        report.zones = (wallZone ? 1 : 0) + (doorZone ? 1 : 0);
        ASSERT_TRUE(wallZone && doorZone) << Tail();
        report.zoneBuiltAtStart = wallZone->isConstructed() || doorZone->isConstructed();
        auto* serverZone = wallZone->GetComponent<offline_server::OfflineFortification>();
        ASSERT_NE(serverZone, nullptr);

        // ---- the preparation: the defenders reinforce the wall (the build's placed call)
        wallZone->view->RPC("UpdateFortificationManually", RPCTypes::ToAll, {true}, 0);
        ASSERT_TRUE(RunUntil([&] { return wallZone->isConstructed() && serverZone->constructed(); }, 100));
        report.zoneBuiltOnClient = wallZone->isConstructed();
        report.zoneBuiltOnServer = serverZone->constructed();
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        ASSERT_TRUE(me);
        report.myTeam = me->team;

        // ---- the game stage: a frag against the west wall's middle
        ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase && MyOperator(); }, 6000)) << Tail();
        destruction::ShardexCustomMesh* west = walls[0];
        const engine::Vector3 middle = west->transform().position();
        report.sightBlockedBefore = Blocked(middle);
        const size_t chunksBefore = Chunks().size();
        const auto configure = [](gadgets::DetonationComponent& d) {
            d.validLayers = 1u << kWallLayer;
            d.blockerLayerMask = 1u << 0;
        };
        ASSERT_TRUE(gadget_test::SpawnThrownFrag(*Network(), middle + engine::Vector3{0, 0, -0.4f}, frag, 0.3f, configure));
        int lastRebuilds = west->rebuildCount();
        ASSERT_TRUE(RunUntil([&] { return Broken(*west) > 0; }, 200, [&] {
            report.rebuildsInAFrame = std::max(report.rebuildsInAFrame, west->rebuildCount() - lastRebuilds);
            lastRebuilds = west->rebuildCount();
        })) << Tail();
        for (int i = 0; i < 40; ++i) {
            Frames(1, kFrame);
            report.rebuildsInAFrame = std::max(report.rebuildsInAFrame, west->rebuildCount() - lastRebuilds);
            lastRebuilds = west->rebuildCount();
        }
        report.brokenShards = Broken(*west);
        if (auto* copy = west->GetComponent<offline_server::OfflineWallDestruction>(); copy && copy->shardIndexer)
            report.serverShards = static_cast<int>(copy->shardIndexer->GetIndexes().size());
        engine::Physics::SyncTransforms();
        report.sightPassesAfter = !Blocked(middle);
        report.blastChunks = static_cast<int>(Chunks().size() - chunksBefore);

        // ---- shots around a square of 2 × 2 shards in the wall's lower corner cut it loose: one
        // island, one chunk, and it falls
        const size_t chunksBeforeShots = Chunks().size();
        for (int y = 1; y <= 4; ++y)
            for (int x = 1; x <= 4; ++x)
                if (x == 1 || x == 4 || y == 1 || y == 4)
                    Shoot(west->cachedShards[size_t(y * kColumns + x)].worldPosition(), 120);
        const std::vector<engine::Rigidbody*> chunks = Chunks();
        report.islandChunks = static_cast<int>(chunks.size() - chunksBeforeShots);
        if (report.islandChunks == 1) {
            engine::Ref<engine::Rigidbody> chunk(chunks.back());
            const float startY = chunk->transform().position().y;
            Frames(10, kFrame);
            report.chunkFell = chunk ? startY - chunk->transform().position().y : 0;
        }

        // ---- a blast on the reinforced wall brings the reinforcement down everywhere
        const auto everything = [](gadgets::DetonationComponent& d) {
            d.validLayers = ~0u;
            d.blockerLayerMask = 0;
        };
        const engine::Vector3 reinforced = wallZone->transform().position() + engine::Vector3{0, 0, 0.3f};
        ASSERT_TRUE(gadget_test::SpawnThrownFrag(*Network(), reinforced, frag, 0.3f, everything));
        RunUntil([&] { return !wallZone->isConstructed() && !serverZone->constructed(); }, 200);
        report.zoneDownOnClient = !wallZone->isConstructed();
        report.zoneDownOnServer = !serverZone->constructed();

        // ---- the defuser planted at the site and disabled by the defender bot
        const int32_t before = ClientScore(PlayerTeam::Resistance) + ClientScore(PlayerTeam::LastOrder);
        bool planted = false, defused = false;
        ASSERT_TRUE(RunUntil([&] { return ClientScore(PlayerTeam::Resistance) + ClientScore(PlayerTeam::LastOrder) > before; },
                             8000, [&] {
                                 StormvaleNetwork* net = Network();
                                 const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
                                 NetworkView* mine = MyOperator();
                                 if (!net || !local || !mine || ClientState() != MatchState::GamePhase) return;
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
                             }))
            << "the round was not scored" << Tail();
        report.winner = ClientScore(PlayerTeam::Resistance) > 0 ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
        LogEnvelopes(nullptr);
        report.planted = Total(GameServerResponseTags::DefuserPlanted, envelopes);
        report.defused = Total(GameServerResponseTags::DefuserDefused, envelopes);
    }

    std::shared_ptr<backend::ExplosiveObject> frag;
    engine::Ref<player::HitSphere> sphere;
    bool selected_ = false;
};

// The error lines every offline bomb-defuse round shows today, each named by its start: the
// three item-data calls the offline backend does not answer, the defenders' spawn markers, the
// shipped loadouts' repeated gadgets and a gun without its weapon animator.
constexpr const char* kKnownErrors[] = {
    "String Error: (GetCurrentRankSeason) Couldnt parse FunctionResult",
    "String Error: (GetEventsForPlayer) Couldnt parse FunctionResult",
    "String Error: (GetPlayerRank) Couldnt parse FunctionResult",
    "(MarkerMaintainer) Defender",
    "Found duplicate useable entry for ",
    "There was no Weapon animator assigned on the weapon: ",
};

void ExpectOnlyKnownErrors(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const bool known = std::any_of(std::begin(kKnownErrors), std::end(kKnownErrors),
                                       [&](const char* start) { return line.starts_with(start); });
        EXPECT_TRUE(known) << "error line: " << line;
    }
}

TEST_F(BreachRound, TheSeededRoundBreaksTheWallBringsTheReinforcementDownAndReplaysAlike) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    SettleAtTheMark();
    std::vector<Envelope> first;
    Report report;
    ASSERT_NO_FATAL_FAILURE(PlayRound(first, report));

    // The map's objects on the client.
    EXPECT_EQ(report.walls, 2);
    EXPECT_EQ(report.wallShards, 384);
    EXPECT_EQ(report.zones, 2);
    EXPECT_FALSE(report.zoneBuiltAtStart);
    // The reinforcement built here and in the server's data.
    EXPECT_TRUE(report.zoneBuiltOnClient);
    EXPECT_TRUE(report.zoneBuiltOnServer);
    // The frag on the west wall.
    EXPECT_TRUE(report.sightBlockedBefore);
    EXPECT_GT(report.brokenShards, 20);
    EXPECT_EQ(report.serverShards, report.brokenShards) << "the server's list holds the blast's shards";
    EXPECT_LE(report.rebuildsInAFrame, 1) << "rebuilt at most once a frame";
    EXPECT_TRUE(report.sightPassesAfter) << "the mesh collider follows the hole";
    // The square the shots cut loose: one island, one chunk, falling.
    EXPECT_EQ(report.islandChunks, 1);
    EXPECT_GT(report.chunkFell, 0.05f);
    // The reinforced wall brought down here and on the server.
    EXPECT_TRUE(report.zoneDownOnClient);
    EXPECT_TRUE(report.zoneDownOnServer);
    // The attacker's plant and the defender's defusal end the round: the defenders' win.
    EXPECT_EQ(report.planted, 1);
    EXPECT_EQ(report.defused, 1);
    EXPECT_NE(report.winner, report.myTeam);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    ExpectOnlyKnownErrors(log.messages(engine::LogType::Error));

    // The same round after the same start, seed and virtual clock: the same envelopes.
    Restart();
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    SettleAtTheMark();
    std::vector<Envelope> second;
    Report again;
    ASSERT_NO_FATAL_FAILURE(PlayRound(second, again));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "envelope " << i << " of " << first.size() << ": tag " << first[i].tag;
    EXPECT_EQ(again.brokenShards, report.brokenShards);
}

}  // namespace
