#pragma once
// The per-map data of each game mode: spawn points by side, security-camera places, allowed
// fortification counts, spawn protection and a few mode numbers; read from the map's
// "gamemode.json" (ReadGamemodeData) into the mode's own record, and a networked value that
// carries only the spawn protection time (and, for free-for-all, the kill limit).
//
// Spawn picks hand out the record's own point objects; a pick that finds no point meeting its
// condition logs one error and gives none, and the caller skips that spawn. Empty entries of a
// point list are passed over.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "match/classic_spawn_point.hpp"
#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/replication/spawn_records.hpp"
#include "net/wire/fields.hpp"

namespace quelmark::match {

namespace gamemode_data_detail {
// One error naming the pick and its condition.
void ReportNoSpawn(const char* pick, PlayerSide side, bool requireSpawnObject);
void ReportWrongPointType(const char* wanted, size_t index);
size_t RandomIndex(size_t count);
}  // namespace gamemode_data_detail

template <class T>
class GamemodeData : public ISerializable, public IGamemodeData {
public:
    using Points = std::vector<std::shared_ptr<T>>;

    // The map's points of this mode (read through spawnPoints(), which the round-based
    // records replace with their combined list).
    Points spawnPointList;
    std::shared_ptr<TransformList> cameraSpawnPositionList = std::make_shared<TransformList>();
    FortificationTable fortificationSettings;
    float spawnProtectionTime = 3;
    // Carried in the file; nothing reads them.
    int32_t experienceForKills = 100;
    int32_t experienceForAssists = 50;
    float weightForIntel = 0.1f;
    int32_t killMultiplierForScore = 1000;
    int32_t assistMultiplierForScore = 100;
    int32_t negativeMultiplierForScore = 1;
    std::optional<std::string> path;
    std::optional<std::string> map;

    // Every fortification kind allowed -1 times (a non-zero count: building stays allowed).
    GamemodeData() {
        for (Fortifications f : {Fortifications::WINDOWBARRICADE, Fortifications::WALLBARRICADE,
                                 Fortifications::DOORBARRICADE, Fortifications::HATCHBARRICADE})
            fortificationSettings.emplace(f, -1);
    }

    virtual Points& spawnPoints() { return spawnPointList; }
    virtual void SetSpawnPoints(Points points) { spawnPointList = std::move(points); }
    const std::map<std::string, std::any>& customGamemodeData() const { return customData_; }

    // ---- IGamemodeData
    std::shared_ptr<TransformList> cameraSpawnPositions() const override { return cameraSpawnPositionList; }
    void SetCameraSpawnPositions(std::shared_ptr<TransformList> positions) override {
        cameraSpawnPositionList = std::move(positions);
    }
    FortificationTable GetFortifications() const override { return fortificationSettings; }
    std::type_index GetSpawnPointType() const override { return typeid(T); }
    SpawnPointList GetSpawnPoints() override {
        return GetSpawnPoints([](const SpawnPoint&) { return true; });
    }
    SpawnPointList GetSpawnPoints(const SpawnCondition& condition) override {
        SpawnPointList out;
        for (auto& p : spawnPoints())
            if (p && (!condition || condition(*p))) out.push_back(p);
        return out;
    }
    using IGamemodeData::GetSpawnPoints;
    SpawnPointList GetSpawns(const SpawnCondition& condition) override { return GetSpawnPoints(condition); }

    std::shared_ptr<SpawnPoint> GetNextSpawn(PlayerSide team, bool requireSpawnObject) override {
        auto free = [&](const SpawnPoint& p) { return !p.isUsed && SideMatches(p, team, requireSpawnObject); };
        SpawnPointList points = GetSpawnPoints(free);
        if (points.empty()) {
            Reset();
            points = GetSpawnPoints(free);
        }
        if (points.empty()) {
            gamemode_data_detail::ReportNoSpawn("GetNextSpawn", team, requireSpawnObject);
            return nullptr;
        }
        points.front()->isUsed = true;
        return points.front();
    }
    std::shared_ptr<SpawnPoint> GetRandomSpawnForTeam(PlayerSide side, bool requireSpawnObject) override {
        SpawnPointList points =
            GetSpawnPoints([&](const SpawnPoint& p) { return SideMatches(p, side, requireSpawnObject); });
        if (points.empty()) {
            gamemode_data_detail::ReportNoSpawn("GetRandomSpawnForTeam", side, requireSpawnObject);
            return nullptr;
        }
        return points[gamemode_data_detail::RandomIndex(points.size())];
    }
    std::shared_ptr<SpawnPoint> GetRandomSpawnOnFloor(PlayerSide team, Floor floor, bool requireSpawnObject) override {
        SpawnPointList points = GetSpawnPoints(
            [&](const SpawnPoint& p) { return p.floor == floor && SideMatches(p, team, requireSpawnObject); });
        if (!points.empty()) return points[gamemode_data_detail::RandomIndex(points.size())];
        SpawnPointList all = GetSpawnPoints();
        if (all.empty()) {
            gamemode_data_detail::ReportNoSpawn("GetRandomSpawnOnFloor", team, requireSpawnObject);
            return nullptr;
        }
        return all.front();
    }
    std::shared_ptr<SpawnPoint> GetRandomSpawnAndAssignPlayer(const MatchPlayer& player,
                                                              bool requireSpawnObject) override {
        return GetRandomSpawnForTeam(player.side, requireSpawnObject);
    }
    float GetSpawnProtectionTime() const override { return spawnProtectionTime; }
    bool AddToCustomData(const std::string& key, std::any value) override {
        return customData_.emplace(key, std::move(value)).second;
    }
    // The fortification counts (a copy), the camera places (shared) and the points, each of
    // which must be a T: at the first that is not, one error, and the points before it stay.
    void OverrideData(IGamemodeData& data) override {
        fortificationSettings = data.GetFortifications();
        cameraSpawnPositionList = data.cameraSpawnPositions();
        Points points;
        SpawnPointList theirs = data.GetSpawnPoints();
        for (size_t i = 0; i < theirs.size(); ++i) {
            auto p = std::dynamic_pointer_cast<T>(theirs[i]);
            if (!p) {
                gamemode_data_detail::ReportWrongPointType(typeid(T).name(), i);
                break;
            }
            points.push_back(std::move(p));
        }
        SetSpawnPoints(std::move(points));
    }

    // Every point unused.
    void Reset() {
        for (auto& p : spawnPoints())
            if (p) p->isUsed = false;
    }

    // spawnProtectionTime float32.
    void Serialize(MessageWriter& w) const override { WriteFields(w, *this); }
    void Deserialize(MessageReader& r) override { ReadFields(r, *this); }
    template <class S>
    void Fields(S& s) {
        s("spawnProtectionTime", spawnProtectionTime);
    }

protected:
    static bool SideMatches(const SpawnPoint& p, PlayerSide side, bool requireSpawnObject) {
        return p.team == side && (!requireSpawnObject || p.spawnPointReference);
    }
    const std::any* FindCustomData(const std::string& key) const override {
        auto it = customData_.find(key);
        return it == customData_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::any> customData_;
};

// What the round-based records add to every record.
class IClassicGamemodeData {
public:
    virtual ~IClassicGamemodeData() = default;
    virtual float timeToSpotPlayerOutside() const = 0;
    virtual int32_t maxDefenderSpawns() const = 0;
    virtual std::vector<std::shared_ptr<ClassicSpawnPointAttacker>> GetAttackerSpawns() const = 0;
    virtual std::vector<std::shared_ptr<ClassicSpawnPointDefender>> GetDefenderSpawns() const = 0;
};

// Attacker and defender spawn lists; the spawn picks work on their combined list (attackers,
// then defenders), built on first use and kept, so its used marks persist. Writing the
// combined list does nothing; taking over another record's lists builds it again.
template <class TAttacker, class TDefender>
class ClassicGamemodeData : public GamemodeData<SpawnPoint>, public IClassicGamemodeData {
public:
    // Seconds between the sweeps that reveal defenders standing outside.
    float timeToSpotPlayerOutsideValue = 1;
    // How many defender spawn points a round offers.
    int32_t maxDefenderSpawnsValue = 3;
    std::vector<std::shared_ptr<TAttacker>> attackerSpawns;
    std::vector<std::shared_ptr<TDefender>> defenderSpawns;

    Points& spawnPoints() override {
        if (!combined_) {
            combined_.emplace();
            combined_->insert(combined_->end(), attackerSpawns.begin(), attackerSpawns.end());
            combined_->insert(combined_->end(), defenderSpawns.begin(), defenderSpawns.end());
        }
        return *combined_;
    }
    void SetSpawnPoints(Points) override {}

    float timeToSpotPlayerOutside() const override { return timeToSpotPlayerOutsideValue; }
    int32_t maxDefenderSpawns() const override { return maxDefenderSpawnsValue; }
    std::vector<std::shared_ptr<ClassicSpawnPointAttacker>> GetAttackerSpawns() const override {
        return {attackerSpawns.begin(), attackerSpawns.end()};
    }
    std::vector<std::shared_ptr<ClassicSpawnPointDefender>> GetDefenderSpawns() const override {
        return {defenderSpawns.begin(), defenderSpawns.end()};
    }

    // Nothing unless the other is round-based; then its counts, fortifications (a copy),
    // camera places (shared) and new attacker and defender lists (an element of another type
    // becomes an empty entry), and the combined list is built again from them.
    void OverrideData(IGamemodeData& data) override {
        auto* classic = dynamic_cast<IClassicGamemodeData*>(&data);
        if (!classic) return;
        maxDefenderSpawnsValue = classic->maxDefenderSpawns();
        timeToSpotPlayerOutsideValue = classic->timeToSpotPlayerOutside();
        fortificationSettings = data.GetFortifications();
        cameraSpawnPositionList = data.cameraSpawnPositions();
        attackerSpawns.clear();
        for (auto& p : classic->GetAttackerSpawns()) attackerSpawns.push_back(std::dynamic_pointer_cast<TAttacker>(p));
        defenderSpawns.clear();
        for (auto& p : classic->GetDefenderSpawns()) defenderSpawns.push_back(std::dynamic_pointer_cast<TDefender>(p));
        combined_.reset();
    }

private:
    std::optional<Points> combined_;
};

// ---------------------------------------------------------------- the six mode records

using ClassicData = ClassicGamemodeData<ClassicSpawnPointAttacker, ClassicSpawnPointDefender>;

class BombDefuseGamemodeData : public ClassicData, public NetworkedValueMarked {};

class SecureTheAreaGamemodeData : public ClassicData, public NetworkedValueMarked {
public:
    float baseSpeedToCaptureArea = 2;
};

class IntelGatherGamemodeData : public ClassicData, public NetworkedValueMarked {
public:
    float timeToEscortIntel = 2;  // carried in the file; nothing reads it
};

class FreeForAllGamemodeData : public GamemodeData<SpawnPoint>, public NetworkedValueMarked {
public:
    int32_t maxKills = 15;

    // spawnProtectionTime float32, maxKills int32.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        GamemodeData<SpawnPoint>::Fields(s);
        s("maxKills", maxKills);
    }
};

// Not a networked value.
class PracticeRangeGamemodeData : public GamemodeData<SpawnPoint> {
public:
    float dummyRespawnTime = 0;  // carried in the file; nothing reads it
    int32_t amountOfDummies = 0;  // as above
};

struct ObjectInfoTutorial {
    std::string itemID;
    Vector3Short position;
    Vector3Short rotation;
};

class TutorialGamemodeData : public GamemodeData<SpawnPoint>, public NetworkedValueMarked {
public:
    std::vector<ObjectInfoTutorial> objectsToSpawnIn;
    int32_t botsToKill = 3;
};

// A new default record of the mode; none for TeamDeathmatch.
std::shared_ptr<IGamemodeData> CreateGamemodeData(MatchGameModeType mode);
// The mode's record read from a "gamemode.json" text: absent members keep their defaults, a
// member of the wrong type keeps its default after one error naming it. None for
// TeamDeathmatch.
std::shared_ptr<IGamemodeData> ReadGamemodeData(MatchGameModeType mode, std::string_view json);
// The map's "destructibles.json".
MapData ReadMapData(std::string_view json);

// Declares the mode records to the type registry, the JSON reader and the record catalog.
// Safe to call more than once.
void RegisterGamemodeData();

}  // namespace quelmark::match
