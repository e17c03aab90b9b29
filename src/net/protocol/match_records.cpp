/*
 * Moves the match records between memory and the wire, and declares them to the record catalogue
 * and to reflection. The player and match parts are each described by one field list, which a
 * FieldWriter or a FieldReader walks, so both directions share one order. A match is sent as
 * listing, head, players and tail, so head and tail have separate entry points here. Registration
 * and reflection both work from the single table near the end.
 */
#include "net/protocol/match_records.hpp"

#include <algorithm>

#include "net/protocol/lobby_records.hpp"  // LocalPlayerId
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

namespace quelmark {

// Only the lists travel, not their keys. The reader pairs them with weapons by position, so the
// table's order has to match the weapon order the reader is given.
void SelectionResult::WriteItemLists(MessageWriter& w, const ItemTable& table) {
    w.Write(static_cast<int32_t>(table.size()));
    for (auto& [key, list] : table) w.Write(list);
}

// List i belongs to weapons[i]. With two weapons and three lists, the third is dropped; with one
// list, the second weapon gets no entry. Entries already in the table stay unless their key comes
// up again, and a weapon named twice keeps its later list.
void SelectionResult::ReadItemLists(MessageReader& r, const std::vector<std::string>& weapons,
                                    ItemTable& table) {
    // Each list takes at least 4 bytes, its own int32 count, which bounds how many can fit in what
    // remains.
    int32_t n = r.ReadCount(4);
    for (int32_t i = 0; i < n; ++i) {
        // Read before the range check, because a surplus list must still be consumed for the
        // fields after it to line up.
        auto list = r.ReadStrings();
        if (static_cast<size_t>(i) >= weapons.size()) continue;
        const std::string& key = weapons[static_cast<size_t>(i)];
        auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
        if (entry != table.end()) entry->second = std::move(list);
        else table.emplace_back(key, std::move(list));
    }
}

// ---- SelectionResult ----

SelectionResult SelectionResult::Empty() {
    // Empty of picks, but not of identity: it carries the local player's id.
    SelectionResult s;
    s.selectionOfPlayerID = LocalPlayerId();
    return s;
}

// Clears the picks but leaves selectionOfPlayerID alone, so the record still belongs to the same
// player. Absent weapons stay absent rather than becoming an empty list.
void SelectionResult::Reset() {
    selectedOperator.clear();
    if (selectedWeapons) selectedWeapons->clear();
    selectedCosmetics.clear();
    selectedAttachments.clear();
    spawnPointID = -1;
}

QM_WIRE_FIELDS(SelectionResult)

// ---- MatchSettings ----

QM_WIRE_FIELDS(MatchSettings)

// ---- progression ----

QM_WIRE_FIELDS(LevelInfo)

QM_WIRE_FIELDS(LevelProgress)

QM_WIRE_FIELDS(MissionProgress)

QM_WIRE_FIELDS(SimplifiedGenericMissionPlayer)

QM_WIRE_FIELDS(SimplifiedBattlePassPlayerStage)

QM_WIRE_FIELDS(SimplifiedBattlePassPlayerObject)

QM_WIRE_FIELDS(PlayerMissionResultContainer)

QM_WIRE_FIELDS(BattlepassProgress)

QM_WIRE_FIELDS(ProgressReward)

QM_WIRE_FIELDS(PlayerProgressionResponse)

// ---- match player part ----

void MatchPlayerFields::WritePlayerPart(MessageWriter& w, int32_t playerIDHash) const {
    FieldWriter v(w);
    // The shared field list is non-const because reading fills it, hence the cast when writing.
    const_cast<MatchPlayerFields&>(*this).PlayerPartFields(v, playerIDHash);
}

// The hash is passed by reference because it is a member of PlayerBase, not of this part.
void MatchPlayerFields::ReadPlayerPart(MessageReader& r, int32_t& playerIDHash) {
    // Declared outside the try so that the handler can still ask which field was being read.
    FieldReader v(r);
    try {
        PlayerPartFields(v, playerIDHash);
    } catch (const WireError&) {
        fields::RethrowNamed("MatchPlayer", v.current);
    }
}

// ---- match part ----

void MatchFields::WriteHead(MessageWriter& w, const MatchSettingsPtr& settings) const {
    // The settings belong to the listing, not to this part, so the caller hands them in.
    FieldWriter v(w);
    const_cast<MatchFields&>(*this).HeadFields(v, const_cast<MatchSettingsPtr&>(settings));
}

void MatchFields::ReadHead(MessageReader& r, MatchSettingsPtr& settings) {
    FieldReader v(r);
    try {
        HeadFields(v, settings);
    } catch (const WireError&) {
        fields::RethrowNamed("Match", v.current);
    }
}

void MatchFields::WriteTail(MessageWriter& w) const {
    FieldWriter v(w);
    const_cast<MatchFields&>(*this).TailFields(v);
}

void MatchFields::ReadTail(MessageReader& r) {
    FieldReader v(r);
    try {
        TailFields(v);
    } catch (const WireError&) {
        fields::RethrowNamed("Match", v.current);
    }
}

namespace {
// Registers under the name given in the record table; the quoted member names are the JSON keys,
// so they must stay in step with the settings files.
void ReflectMatchSettings(const RecordDescription& d) {
    using MS = MatchSettings;
    engine::reflect::Type<MS>(d.name)
        .Field("maxPlayers", &MS::maxPlayers)
        .Field("minPlayers", &MS::minPlayers)
        .Field("isFriendlyFire", &MS::isFriendlyFire)
        .Field("useBots", &MS::useBots)
        .Field("respawnTime", &MS::respawnTime)
        .Field("notAllowedOperators", &MS::notAllowedOperators)
        .Field("operatorsNotSelectableByAI", &MS::operatorsNotSelectableByAI)
        .Field("matchCustomProperties", &MS::matchCustomProperties);
}
}  // namespace

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kMatchRecords[] = {
    DescribeRecord<SelectionResult>("SelectionResult", "Quelmark.Match.SelectionResult"),
    // With its JSON members (the "gamemodeMatchSettings" of a mode's settings file), which
    // include one that does not travel.
    RecordDescription{"MatchSettings", "Quelmark.Match.MatchSettings", "", &ReflectMatchSettings,
                      &record_type::Derive<MatchSettings>},
    DescribeRecord<LevelInfo>("LevelInfo"),
    DescribeRecord<LevelProgress>("LevelProgress"),
    DescribeRecord<MissionProgress>("MissionProgress"),
    DescribeRecord<BattlepassProgress>("BattlepassProgress"),
    DescribeRecord<ProgressReward>("ProgressReward"),
    DescribeRecord<PlayerProgressionResponse>("PlayerProgressionResponse", "Quelmark.Progression.PlayerProgressionResponse"),
    DescribeRecord<SimplifiedGenericMissionPlayer>("SimplifiedGenericMissionPlayer"),
    DescribeRecord<SimplifiedBattlePassPlayerStage>("SimplifiedBattlePassPlayerStage"),
    DescribeRecord<SimplifiedBattlePassPlayerObject>("SimplifiedBattlePassPlayerObject"),
    DescribeRecord<PlayerMissionResultContainer>("PlayerMissionResultContainer"),
};

// A record added to the table above is picked up here and by the reflection block below, with no
// further list to edit.
void RegisterMatchRecordClasses() {
    DeriveRecords(kMatchRecords);
}

}  // namespace quelmark

QM_REFLECT(QmMatchRecordsNames) { quelmark::ReflectRecords(quelmark::kMatchRecords); }
