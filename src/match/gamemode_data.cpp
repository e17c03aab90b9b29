/*
 * Builds and reads the per-mode spawn and settings records, and supplies the out-of-line helpers
 * that the record templates in the header call. Reading goes in one direction: the types are
 * registered once, the JSON text is deserialized into the record of the requested mode, then enum
 * values and fortification keys outside their ranges are repaired or dropped before the record is
 * handed out. The registration at the end of the namespace depends on the reflection block at the
 * bottom, which ties JSON member names to C++ members. A record therefore cannot be read correctly
 * until that block has run.
 */
#include "match/gamemode_data.hpp"

#include <type_traits>

#include "core/json_manager.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"

// Declared at global scope because RegisterGamemodeData calls the generated function from inside a
// namespace, ahead of the block that defines it.
QM_REFLECT_DECLARE(QmGamemodeDataTypes);

namespace quelmark::match {

namespace gamemode_data_detail {

// Shared by the spawn picks of all record templates; keeping it here spares the header the logging
// include. The caller still has to return null itself, since this only writes the message.
void ReportNoSpawn(const char* pick, PlayerSide side, bool requireSpawnObject) {
    engine::Debug::LogErrorf("{}: no spawn point for side {}{}; the spawn is skipped", pick, int(side),
                             requireSpawnObject ? " with a spawn object" : "");
}

// The index counts the list from GetSpawnPoints, which has already passed over empty entries. With
// a source list of empty, good, wrong, the reported index is 1, although the wrong point stands
// third in the stored list.
void ReportWrongPointType(const char* wanted, size_t index) {
    engine::Debug::LogErrorf("OverrideData: spawn point {} is not a {}; the points after it are not taken", index,
                             wanted);
}

// The count must be at least 1, as there is no valid index into an empty list; the picks in the
// header test for an empty list before calling.
size_t RandomIndex(size_t count) {
    return engine::Random::Global().Index(count);
}

}  // namespace gamemode_data_detail

// ---------------------------------------------------------------- spawn areas

SerializeableTransform ClassicSpawnPoint::GetObjectiveSpawn() const {
    // Both the flag and the transform are needed: with the flag set but no transform present, the
    // area's own placement is used.
    if (useCustomObjetiveSpawn && customObjectiveSpawnTransform) return *customObjectiveSpawnTransform;
    // The result is returned by value, so the caller gets a copy of the transform part alone, and
    // changing it does not move the spawn area.
    return static_cast<const SerializeableTransform&>(*this);
}

// Each call makes a new object and replaces the reference held by the point, while the caller
// shares ownership of the new one. Setting the reference also changes the picks: a point without
// it fails SideMatches whenever a spawn object is required.
NetworkedObjectPtr ClassicSpawnPoint::CreateSpawnPointObject(const Vector3Short& pos, const Vector3Short& rot) {
    spawnPointReference = std::make_shared<NetworkedObject>(ObjectId(), pos.GetVector3(), rot.GetVector3(),
                                                            engine::Vector3{1, 1, 1},
                                                            std::make_shared<NetworkHashtable>());
    return spawnPointReference;
}

// ---------------------------------------------------------------- records

QM_WIRE_FIELDS(FreeForAllGamemodeData)

namespace {

// Values outside their enumeration, read from a file as numbers, go back to the default after
// one error each.
template <class E>
void CheckEnum(E& value, E last, const char* what, const char* field) {
    // Compared as the underlying number, because the enumeration value itself may match no
    // enumerator. The check assumes enumerators running without gaps from 0 to the last one given.
    const auto raw = static_cast<std::underlying_type_t<E>>(value);
    if (raw >= 0 && raw <= static_cast<std::underlying_type_t<E>>(last)) return;
    // Widened to int64_t so that an enumeration stored in a byte is logged as a number and not as
    // a character.
    engine::Debug::LogErrorf("{}.{}: {} is outside its range; the default is kept", what, field, int64_t(raw));
    // This is the enumerator with value 0, whatever initial value the member had in its record.
    value = E{};
}

// Point lists may hold empty entries, so null is accepted and left alone.
void CheckPoint(SpawnPoint* p) {
    if (!p) return;
    CheckEnum(p->team, PlayerSide::Defender, "SpawnPoint", "team");
    CheckEnum(p->floor, Floor::FifthFloor, "SpawnPoint", "floor");
}

template <class T>
std::shared_ptr<IGamemodeData> Read(std::string_view json) {
    auto data = std::make_shared<T>(JsonManager::Deserialize<T>(json));
    // The stored lists are walked directly instead of through spawnPoints(), which for a
    // round-based record would build and keep the combined list at this moment.
    for (auto& p : data->spawnPointList) CheckPoint(p.get());
    // Only the round-based records have these two lists, so the branch must be discarded at
    // compile time for the others.
    if constexpr (std::is_base_of_v<IClassicGamemodeData, T>) {
        for (auto& p : data->attackerSpawns) CheckPoint(p.get());
        for (auto& p : data->defenderSpawns) CheckPoint(p.get());
    }
    // The keys are checked here because CheckEnum cannot repair them: a map key is constant, and
    // resetting several bad ones to 0 would make them collide. A key of -1 is logged and its entry
    // removed, while valid kinds keep their counts.
    for (auto it = data->fortificationSettings.begin(); it != data->fortificationSettings.end();) {
        const auto raw = static_cast<int32_t>(it->first);
        if (raw >= 0 && raw <= static_cast<int32_t>(Fortifications::HATCHBARRICADE)) {
            ++it;
            continue;
        }
        engine::Debug::LogErrorf("{}.fortificationSettings: {} is no fortification kind; the entry is dropped",
                                 data->TypeName(), raw);
        // erase returns the entry after the removed one; advancing the old iterator instead would
        // use one that is no longer valid.
        it = data->fortificationSettings.erase(it);
    }
    return data;
}

}  // namespace

// A mode without a record gives null, so the result has to be tested. ReadGamemodeData has a
// matching switch, and a new mode needs a case in both.
std::shared_ptr<IGamemodeData> CreateGamemodeData(MatchGameModeType mode) {
    switch (mode) {
        case MatchGameModeType::FreeForAll: return std::make_shared<FreeForAllGamemodeData>();
        case MatchGameModeType::BombDefuse: return std::make_shared<BombDefuseGamemodeData>();
        case MatchGameModeType::Practice: return std::make_shared<PracticeRangeGamemodeData>();
        case MatchGameModeType::SecureTheArea: return std::make_shared<SecureTheAreaGamemodeData>();
        case MatchGameModeType::IntelGather: return std::make_shared<IntelGatherGamemodeData>();
        case MatchGameModeType::Tutorial: return std::make_shared<TutorialGamemodeData>();
        default: return nullptr;
    }
}

std::shared_ptr<IGamemodeData> ReadGamemodeData(MatchGameModeType mode, std::string_view json) {
    // Must come before any Read, since deserializing relies on the types and enum names registered
    // there.
    RegisterGamemodeData();
    switch (mode) {
        case MatchGameModeType::FreeForAll: return Read<FreeForAllGamemodeData>(json);
        case MatchGameModeType::BombDefuse: return Read<BombDefuseGamemodeData>(json);
        case MatchGameModeType::Practice: return Read<PracticeRangeGamemodeData>(json);
        case MatchGameModeType::SecureTheArea: return Read<SecureTheAreaGamemodeData>(json);
        case MatchGameModeType::IntelGather: return Read<IntelGatherGamemodeData>(json);
        case MatchGameModeType::Tutorial: return Read<TutorialGamemodeData>(json);
        default: return nullptr;
    }
}

MapData ReadMapData(std::string_view json) {
    RegisterGamemodeData();
    MapData map = JsonManager::Deserialize<MapData>(json);
    // Only the fortification kind is range-checked here; the other members stay as deserialized.
    for (auto& f : map.fortificationSpawns)
        CheckEnum(f.fortifications, Fortifications::HATCHBARRICADE, "FortificationTransform", "fortifications");
    return map;
}

void RegisterGamemodeData() {
    // A function-local static runs its initializer once, even when several threads arrive
    // together, and later calls pass straight through. Nothing inside the lambda may call
    // RegisterGamemodeData again, because re-entering the initialization of a static is undefined.
    static const bool once = [] {
        QmReflect_QmGamemodeDataTypes();
        RegisterGamemodeRecordJson();
        // These names let a file spell the enumerators as text. A new enumerator needs an entry
        // here, and if it becomes the last one, the bound in CheckPoint has to follow.
        JsonManager::RegisterEnumNames<PlayerSide>(
            {{"None", PlayerSide::None}, {"Attacker", PlayerSide::Attacker}, {"Defender", PlayerSide::Defender}});
        JsonManager::RegisterEnumNames<Floor>({{"Basement", Floor::Basement},
                                               {"GroundFloor", Floor::GroundFloor},
                                               {"SecondFloor", Floor::SecondFloor},
                                               {"ThirdFloor", Floor::ThirdFloor},
                                               {"FourthFloor", Floor::FourthFloor},
                                               {"FifthFloor", Floor::FifthFloor}});
        JsonManager::RegisterValueTypes<std::vector<std::shared_ptr<SpawnPoint>>,
                                        std::vector<std::shared_ptr<ClassicSpawnPointAttacker>>,
                                        std::vector<std::shared_ptr<ClassicSpawnPointDefender>>,
                                        std::vector<ObjectInfoTutorial>, std::optional<std::string>, MapData,
                                        FreeForAllGamemodeData, BombDefuseGamemodeData, SecureTheAreaGamemodeData,
                                        IntelGatherGamemodeData, PracticeRangeGamemodeData, TutorialGamemodeData>();
        RecordClassCatalog::Add<FreeForAllGamemodeData>("Quelmark.Match.FreeForAllGamemodeData");
        RecordClassCatalog::Add<BombDefuseGamemodeData>("Quelmark.Match.BombDefuseGamemodeData");
        RecordClassCatalog::Add<SecureTheAreaGamemodeData>("Quelmark.Match.SecureTheAreaGamemodeData");
        RecordClassCatalog::Add<IntelGatherGamemodeData>("Quelmark.Match.IntelGatherGamemodeData");
        RecordClassCatalog::Add<PracticeRangeGamemodeData>("Quelmark.Match.PracticeRangeGamemodeData");
        RecordClassCatalog::Add<TutorialGamemodeData>("Quelmark.Match.TutorialGamemodeData");
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::match

// ---------------------------------------------------------------- type registry

namespace {

using namespace quelmark;
using namespace quelmark::match;

// The members every record's file names.
template <class R>
engine::reflect::Type<R> Common(const char* name) {
    // Field names are the JSON member names and can differ from the C++ ones: spawnPointList is
    // stored as "spawnPoints". WriteGamemodeSpawnMembers writes that same key, so the two must
    // change together.
    engine::reflect::Type<R> t(name);
    t.Field("spawnPoints", &R::spawnPointList)
        .Field("cameraSpawnPositions", &R::cameraSpawnPositionList)
        .Field("fortificationSettings", &R::fortificationSettings)
        .Field("spawnProtectionTime", &R::spawnProtectionTime)
        .Field("experienceForKills", &R::experienceForKills)
        .Field("experienceForAssists", &R::experienceForAssists)
        .Field("weightForIntel", &R::weightForIntel)
        .Field("killMultiplierForScore", &R::killMultiplierForScore)
        .Field("assistMultiplierForScore", &R::assistMultiplierForScore)
        .Field("negativeMultiplierForScore", &R::negativeMultiplierForScore)
        .Field("path", &R::path)
        .Field("map", &R::map);
    return t;
}

// ... and those of the round-based records.
template <class R>
engine::reflect::Type<R> Classic(const char* name) {
    engine::reflect::Type<R> t = Common<R>(name);
    // The file names drop the "Value" ending, which the C++ members carry because the plain names
    // are taken by the virtual getters.
    t.Field("timeToSpotPlayerOutside", &R::timeToSpotPlayerOutsideValue)
        .Field("maxDefenderSpawns", &R::maxDefenderSpawnsValue)
        .Field("attackerSpawns", &R::attackerSpawns)
        .Field("defenderSpawns", &R::defenderSpawns);
    return t;
}

template <class P>
engine::reflect::Type<P> SpawnArea(const char* name) {
    engine::reflect::Type<P> t(name);
    // The word template is required because t depends on P; without it the compiler would read the
    // angle bracket as a comparison.
    t.template Base<SpawnPoint>()
        .Field("childSpawnPoints", &P::childSpawnPoints)
        .Field("boxColliders", &P::boxColliders)
        .Field("useCustomObjetiveSpawn", &P::useCustomObjetiveSpawn)
        .Field("customObjectiveSpawnTransform", &P::customObjectiveSpawnTransform);
    return t;
}

}  // namespace

QM_REFLECT(QmGamemodeDataTypes) {
    // The helpers return the type description, so members belonging to a single record are chained
    // on after the shared ones.
    SpawnArea<ClassicSpawnPointAttacker>("ClassicSpawnPointAttacker")
        .Field("droneSpawns", &ClassicSpawnPointAttacker::droneSpawns);
    SpawnArea<ClassicSpawnPointDefender>("ClassicSpawnPointDefender")
        .Field("childObjectiveSpawns", &ClassicSpawnPointDefender::childObjectiveSpawns);
    engine::reflect::Type<ObjectInfoTutorial>("ObjectInfoTutorial")
        .Field("itemID", &ObjectInfoTutorial::itemID)
        .Field("position", &ObjectInfoTutorial::position)
        .Field("rotation", &ObjectInfoTutorial::rotation);
    engine::reflect::Type<MapData>("MapData")
        .Field("destructibleObjects", &MapData::destructibleObjects)
        .Field("fortificationSpawns", &MapData::fortificationSpawns);

    Common<FreeForAllGamemodeData>("FreeForAllGamemodeData").Field("maxKills", &FreeForAllGamemodeData::maxKills);
    Common<PracticeRangeGamemodeData>("PracticeRangeGamemodeData")
        .Field("dummyRespawnTime", &PracticeRangeGamemodeData::dummyRespawnTime)
        .Field("amountOfDummies", &PracticeRangeGamemodeData::amountOfDummies);
    Common<TutorialGamemodeData>("TutorialGamemodeData")
        .Field("objectsToSpawnIn", &TutorialGamemodeData::objectsToSpawnIn)
        .Field("botsToKill", &TutorialGamemodeData::botsToKill);
    // Adds no members of its own, so the shared round-based set is the whole record.
    Classic<BombDefuseGamemodeData>("BombDefuseGamemodeData");
    Classic<SecureTheAreaGamemodeData>("SecureTheAreaGamemodeData")
        .Field("baseSpeedToCaptureArea", &SecureTheAreaGamemodeData::baseSpeedToCaptureArea);
    Classic<IntelGatherGamemodeData>("IntelGatherGamemodeData")
        .Field("timeToEscortIntel", &IntelGatherGamemodeData::timeToEscortIntel);
}
