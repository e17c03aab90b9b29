#pragma once
// The round-based mode servers (bomb defuse, secure the area, intel gathering) behind the
// loopback with the real network manager, on a private map "Arena" whose mode data the test
// writes: attacker and defender areas with five child places each (the attackers' with five
// drone places, the defenders' with the objective places asked for). The client's scene turns
// the operators, the round's objective objects and the bombs into views with their authority
// components. Frames are coarse (0.05 s) to keep whole rounds quick.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mode_server_harness.hpp"
#include "offline_server/offline_bomb_defuse.hpp"
#include "offline_server/offline_intel_gather.hpp"
#include "offline_server/offline_secure_the_area.hpp"

namespace offline_test {

// Views with the named authority components for the spawned records of the listed object ids.
class ObjectScene : public DroppingReplicationHandler {
public:
    std::map<std::string, std::vector<std::string>> components;
    std::vector<engine::Ref<NetworkView>> views;

    void OnSpawnedNetworkedObject(GameMessagePayload& payload) override {
        auto record = std::dynamic_pointer_cast<NetworkedObject>(std::any_cast<RecordPtr>(payload.offline->data));
        auto listed = record ? components.find(record->objectID) : components.end();
        if (listed == components.end()) return;
        views.emplace_back(OperatorScene::MakeView(record, listed->second,
                                                   record->objectID == OfflineGamemodeBase::playerControllerID));
    }
    void Clear() {
        for (auto& v : views)
            if (NetworkView* view = v.get()) engine::Destroy(&view->gameObject());
        views.clear();
    }
};

// Stage lengths in seconds, the round wins that end the match, the defuse time.
struct ClassicTiming {
    int select = 1, cinematics = 1, preparation = 4, game = 30, roundEnd = 1, maxRounds = 2, defuse = 60;
};

class ClassicModeHarness : public ModeServerHarness {
protected:
    static constexpr double kFrame = 0.05;

    void SetUp() override {
        ModeServerHarness::SetUp();
        // Four operators per side, enough for three claims each.
        for (PlayerSide side : {PlayerSide::Attacker, PlayerSide::Defender})
            for (int i = 1; i <= 4; ++i)
                AddOperator(std::string(side == PlayerSide::Attacker ? "atk" : "def") + std::to_string(i), side);
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        sceneToken.Release();
        objects.components = {
            {OfflineGamemodeBase::playerControllerID, {"OfflinePlayerHitable", "OfflineOperator"}},
            {OfflineGamemodeBase::areaToCaptureID, {"OfflineAreaToCapture"}},
            {OfflineGamemodeBase::bombObjectID, {"OfflineMarkerComponent"}},
        };
        sceneToken = engine::RegisterService<IReplicationHandler>(&objects);
    }
    void TearDown() override {
        objects.Clear();
        Frames(1);
        ModeServerHarness::TearDown();
    }

    using Timing = ClassicTiming;
    static std::string ClassicSettings(const Timing& t, bool useBots = true) {
        return "{\"gamemodeMatchSettings\": {\"maxPlayers\": 10, \"minPlayers\": 1, \"isFriendlyFire\": false, \"useBots\": " +
               std::string(useBots ? "true" : "false") +
               ", \"matchCustomProperties\": {}}, \"timeToInitializeMatch\": 1, \"waitForPlayersTimeToLoadInScene\": 1"
               ", \"selectionPhaseTime\": " + std::to_string(t.select) + ", \"cinematicsTime\": " + std::to_string(t.cinematics) +
               ", \"timeForPreparation\": " + std::to_string(t.preparation) + ", \"gamephaseTime\": " + std::to_string(t.game) +
               ", \"roundEndTime\": " + std::to_string(t.roundEnd) + ", \"maxRounds\": " + std::to_string(t.maxRounds) +
               ", \"defuseDefuserPhaseTime\": " + std::to_string(t.defuse) + "}";
    }
    static std::string Place(double x, double z) {
        return "{\"position\": {\"x\": " + std::to_string(x) + ", \"y\": 0, \"z\": " + std::to_string(z) +
               "}, \"rotation\": {\"x\": 0, \"y\": 90, \"z\": 0}, \"scale\": {\"x\": 1, \"y\": 1, \"z\": 1}}";
    }
    static std::string Places(double x, double z, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += std::string(i ? ", " : "") + Place(x + i + 1, z);
        return "[" + out + "]";
    }
    // One area of the side at x; every area has five child places.
    static std::string Area(int id, int team, double x, int objectivePlaces) {
        std::string text = "{\"position\": {\"x\": " + std::to_string(x) +
                           ", \"y\": 0, \"z\": 0}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0}, \"scale\": {\"x\": 1, \"y\": 1, "
                           "\"z\": 1}, \"team\": " + std::to_string(team) + ", \"floor\": 0, \"ID\": " + std::to_string(id) +
                           ", \"childSpawnPoints\": " + Places(x, 2, 5) + ", \"boxColliders\": []";
        if (team == 1) text += ", \"droneSpawns\": " + Places(x, 4, 5);
        else text += ", \"childObjectiveSpawns\": " + Places(x, 6, objectivePlaces);
        return text + "}";
    }
    // Two attacker areas (ids 1, 2) and two defender areas (ids 3, 4), both defender areas drawn.
    static std::string ClassicData(int objectivePlaces = 2, const std::string& extra = "") {
        return "{\"spawnProtectionTime\": 0, \"timeToSpotPlayerOutside\": 1, \"maxDefenderSpawns\": 2" + extra +
               ", \"attackerSpawns\": [" + Area(1, 1, -100, 0) + ", " + Area(2, 1, -50, 0) + "], \"defenderSpawns\": [" +
               Area(3, 2, 50, objectivePlaces) + ", " + Area(4, 2, 100, objectivePlaces) + "]}";
    }

    void StartClassic(MatchGameModeType type, const Timing& timing = Timing(), int objectivePlaces = 2,
                      const std::string& extra = "", bool useBots = true) {
        PutMap("Arena", std::string(kDestructibles), ClassicSettings(timing, useBots), ClassicData(objectivePlaces, extra),
               MatchGameModeTypeName(type));
        StartMode(type);
        Local()->IsReadyForMatch(true);
        Request(GameServerClientRequestTags::LoadedIntoScene);
    }
    // One coarse frame; in the ready stage the local player first sends his loadout, as his
    // selection screen does.
    void Step() {
        if (mode() && autoLoadout && mode()->matchState() == MatchState::WaitingForPlayersToBeReadyInMatchPhase &&
            !Local()->offlinePlayerData->selectedLoadout())
            SendLoadout(Local()->side == PlayerSide::Attacker ? "atk1" : "def1");
        Frames(1, kFrame);
    }
    // Coarse frames until the server is in the state; false when it never got there.
    bool RunTo(MatchState state, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && mode(); ++i) {
            if (mode()->matchState() == state) return true;
            Step();
        }
        return mode() && mode()->matchState() == state;
    }
    // Coarse frames until the server has left the state (or the seconds are up).
    bool RunPast(MatchState state, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && mode(); ++i) {
            if (mode()->matchState() != state) return true;
            Step();
        }
        return !mode() || mode()->matchState() != state;
    }
    void Run(double seconds) {
        for (long i = 0; i < std::lround(seconds / kFrame); ++i) Step();
    }

    // A round in which the local player attacks: its game stage, once every attacker stands.
    bool RunToGameWithLocalAttacking(int rounds = 3) {
        for (int r = 0; r < rounds; ++r) {
            if (!RunTo(MatchState::GamePhase, 60)) return false;
            if (Local()->side == PlayerSide::Attacker) {
                Run(5);  // the attackers' spawn run and its completion
                return mode()->matchState() == MatchState::GamePhase;
            }
            if (!RunPast(MatchState::GamePhase, 400)) return false;
        }
        return false;
    }

    // The request as a player sends it (0: the local player).
    void RequestAs(const MatchPlayerPtr& p, GameServerClientRequestTags tag, RecordPtr payload) {
        loopback()->SendPayload(static_cast<uint16_t>(tag), std::move(payload), true, false,
                                p == Local() ? 0 : p->playerIDHash);
    }
    void RequestAs(const MatchPlayerPtr& p, GameServerClientRequestTags tag) {
        loopback()->SendPayload(static_cast<uint16_t>(tag), std::monostate{}, true, false,
                                p == Local() ? 0 : p->playerIDHash);
    }
    std::vector<MatchPlayerPtr> Side(PlayerSide side) const {
        std::vector<MatchPlayerPtr> out;
        for (const auto& p : mode()->match->players)
            if (p->side == side) out.push_back(p);
        return out;
    }
    // The operator of the player dies by the offender's operator (the offender's own when none).
    void Kill(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) {
        NetworkedObjectPtr victimObject = OperatorOf(victim);
        ASSERT_TRUE(victimObject) << "no operator for " << victim->playerID;
        NetworkedObjectPtr offenderObject = offender ? OperatorOf(offender) : victimObject;
        mode()->OnPlayerDied(offenderObject ? offenderObject : victimObject, victimObject);
    }
    void WipeSide(PlayerSide side, const MatchPlayerPtr& offender) {
        for (const auto& p : Side(side)) Kill(p, offender);
    }
    // A custom property of the mode settings' table (the scores, "Round").
    int32_t Property(const std::string& key) const {
        int32_t value = -1;
        mode()->GetGamemodeSettings()->matchCustomProperties.TryGetValue(key, value);
        return value;
    }
    int32_t Score(PlayerSide side) const {
        for (const auto& p : mode()->match->players)
            if (p->side == side) return Property(p->team == PlayerTeam::Resistance ? "Resistance" : "LastOrder");
        return -1;
    }
    std::vector<NetworkedObjectPtr> SpawnedObjects(const std::string& objectID, size_t from = 0) const {
        std::vector<NetworkedObjectPtr> out;
        for (const Envelope& e : All(RS::SpawnedNetworkedObject, from))
            if (auto o = RecordOf<NetworkedObject>(e); o && o->objectID == objectID) out.push_back(o);
        return out;
    }
    std::vector<std::string> Notifications(size_t from = 0) const {
        std::vector<std::string> out;
        for (const Envelope& e : All(RS::ShowCustomPopupMessage, from))
            if (auto* text = std::any_cast<std::string>(&e.data)) out.push_back(*text);
        return out;
    }

    ObjectScene objects;
    bool autoLoadout = true;
};

}  // namespace offline_test
