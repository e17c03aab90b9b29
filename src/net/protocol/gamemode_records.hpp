#pragma once
// The two base types of a game mode's records, as the network layer carries them: the mode's
// rules (GamemodeSettings; the concrete modes' records are the offline server's) and the
// mode's per-map data (IGamemodeData; the concrete records are the match layer's). Both travel
// inside a networked value, which names the concrete type.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class SpawnPoint;   // net/replication/spawn_records.hpp
class MatchPlayer;  // net/protocol/lobby_records.hpp
enum class Floor : int32_t;

// ---------------------------------------------------------------- mode rules

// The timing of a game mode around its match rules. On the wire: the match rules in place,
// then gamephaseTime; the other fields keep the receiver's values. Not itself a networked
// value: the concrete modes' records carry that mark.
class GamemodeSettings : public ISerializable {
public:
    MatchSettingsPtr gamemodeMatchSettings = std::make_shared<MatchSettings>();
    // What the lobby stage reports once its deadline has passed.
    int32_t timeToInitializeMatch = 10;
    int32_t waitForPlayersTimeToLoadInScene = 60;
    int32_t gamephaseTime = 300;
    // Mode-level custom properties: the offline server copies the match's into it at set-up.
    NetworkHashtable matchCustomProperties;

    const std::optional<std::string>& associatedMap() const { return associatedMap_; }
    void SetAssociatedMap(std::optional<std::string> map) { associatedMap_ = std::move(map); }

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Shared("gamemodeMatchSettings", gamemodeMatchSettings);
        s("gamephaseTime", gamephaseTime);
    }

private:
    std::optional<std::string> associatedMap_;  // never read from a file, never sent
};
using GamemodeSettingsPtr = std::shared_ptr<GamemodeSettings>;

// ---------------------------------------------------------------- per-map mode data

// Every mode record's operations. Spawn picks hand out the record's own point objects (shared,
// never copied); a pick that finds no point logs one error and gives none.
class IGamemodeData {
public:
    using SpawnPointList = std::vector<std::shared_ptr<SpawnPoint>>;
    using SpawnCondition = std::function<bool(const SpawnPoint&)>;
    using TransformList = std::vector<SerializeableTransform>;
    using FortificationTable = std::map<Fortifications, int32_t>;

    virtual ~IGamemodeData() = default;

    // Where the in-process server places the security cameras (shared, not copied).
    virtual std::shared_ptr<TransformList> cameraSpawnPositions() const = 0;
    virtual void SetCameraSpawnPositions(std::shared_ptr<TransformList> positions) = 0;
    // A copy of the allowed count per fortification kind.
    virtual FortificationTable GetFortifications() const = 0;
    virtual std::type_index GetSpawnPointType() const = 0;
    // New lists of the record's points, in order.
    virtual SpawnPointList GetSpawnPoints() = 0;
    virtual SpawnPointList GetSpawnPoints(const SpawnCondition& condition) = 0;
    // The points that are a U, in order.
    template <class U>
    std::vector<std::shared_ptr<U>> GetSpawnPoints() {
        std::vector<std::shared_ptr<U>> out;
        for (auto& p : GetSpawnPoints())
            if (auto u = std::dynamic_pointer_cast<U>(p)) out.push_back(std::move(u));
        return out;
    }
    // A side's points in list order, one after another, starting again (with every point of
    // the record freed) when none is left.
    virtual std::shared_ptr<SpawnPoint> GetNextSpawn(PlayerSide team, bool requireSpawnObject) = 0;
    // Like GetSpawnPoints(condition); no condition takes every point.
    virtual SpawnPointList GetSpawns(const SpawnCondition& condition) = 0;
    virtual std::shared_ptr<SpawnPoint> GetRandomSpawnForTeam(PlayerSide side, bool requireSpawnObject) = 0;
    // A random point of the side on the floor; with none there, the first point of the record.
    virtual std::shared_ptr<SpawnPoint> GetRandomSpawnOnFloor(PlayerSide team, Floor floor,
                                                              bool requireSpawnObject) = 0;
    // A random point of the player's side; the player and the point are left as they are.
    virtual std::shared_ptr<SpawnPoint> GetRandomSpawnAndAssignPlayer(const MatchPlayer& player,
                                                                      bool requireSpawnObject) = 0;
    virtual float GetSpawnProtectionTime() const = 0;
    // Adds the pair when the key is absent (true); an existing key keeps its value (false).
    virtual bool AddToCustomData(const std::string& key, std::any value) = 0;
    // The stored value as a U; U's default when the key is absent, and also (after one logged
    // error) when the value is of another type.
    template <class U>
    U GetFromCustomData(const std::string& key) const {
        const std::any* value = FindCustomData(key);
        if (!value) return U{};
        if (const U* u = std::any_cast<U>(value)) return *u;
        ReportCustomDataType(key, value->type(), typeid(U));
        return U{};
    }
    // Takes over another record's spawn data.
    virtual void OverrideData(IGamemodeData& data) = 0;

protected:
    virtual const std::any* FindCustomData(const std::string& key) const = 0;
    static void ReportCustomDataType(const std::string& key, const std::type_info& held, const std::type_info& wanted);
};
using IGamemodeDataPtr = std::shared_ptr<IGamemodeData>;

// The JSON form of the records above and of their parts (match rules, transforms, the map's
// destructibles), read by JsonManager. Safe to call more than once.
void RegisterGamemodeRecordJson();

}  // namespace quelmark
