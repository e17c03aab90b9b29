#include "net/protocol/match_records.hpp"

#include <algorithm>

#include "net/protocol/lobby_records.hpp"  // LocalPlayerId

namespace quelmark {

namespace {

void WriteLists(MessageWriter& w, const SelectionResult::ItemTable& table) {
    w.Write(static_cast<int32_t>(table.size()));
    for (auto& [key, list] : table) w.Write(list);
}

// Keys the i-th list by the i-th weapon; lists beyond the weapons are read and dropped.
void ReadLists(MessageReader& r, const std::vector<std::string>& weapons, SelectionResult::ItemTable& table) {
    int32_t n = r.ReadCount(4);
    for (int32_t i = 0; i < n; ++i) {
        auto list = r.ReadStrings();
        if (static_cast<size_t>(i) >= weapons.size()) continue;
        const std::string& key = weapons[static_cast<size_t>(i)];
        auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
        if (entry != table.end()) entry->second = std::move(list);
        else table.emplace_back(key, std::move(list));
    }
}

}  // namespace

// ---- SelectionResult ----

SelectionResult SelectionResult::Empty() {
    SelectionResult s;
    s.selectionOfPlayerID = LocalPlayerId();
    return s;
}

void SelectionResult::Reset() {
    selectedOperator.clear();
    if (selectedWeapons) selectedWeapons->clear();
    selectedCosmetics.clear();
    selectedAttachments.clear();
    spawnPointID = -1;
}

void SelectionResult::Serialize(MessageWriter& w) const {
    w.Write(selectedOperator);
    w.Write(selectedWeapons ? *selectedWeapons : std::vector<std::string>());
    w.Write(selectionOfPlayerID);
    WriteLists(w, selectedAttachments);
    w.Write(spawnPointID);
    WriteLists(w, selectedCosmetics);
}

void SelectionResult::Deserialize(MessageReader& r) {
    selectedOperator = r.ReadString();
    selectedWeapons = std::make_shared<std::vector<std::string>>(r.ReadStrings());
    selectionOfPlayerID = r.ReadString();
    ReadLists(r, *selectedWeapons, selectedAttachments);
    spawnPointID = r.ReadInt32();
    ReadLists(r, *selectedWeapons, selectedCosmetics);
}

// ---- MatchSettings ----

void MatchSettings::Serialize(MessageWriter& w) const {
    w.Write(maxPlayers);
    matchCustomProperties.Serialize(w);
    w.Write(minPlayers);
    w.Write(isFriendlyFire);
    w.Write(respawnTime);
    w.Write(notAllowedOperators);
    w.Write(useBots);
}

void MatchSettings::Deserialize(MessageReader& r) {
    maxPlayers = r.ReadInt32();
    matchCustomProperties.Deserialize(r);
    minPlayers = r.ReadInt32();
    isFriendlyFire = r.ReadBoolean();
    respawnTime = r.ReadSingle();
    notAllowedOperators = r.ReadStrings();
    useBots = r.ReadBoolean();
    operatorsNotSelectableByAI.clear();
}

// ---- progression ----

void LevelInfo::Serialize(MessageWriter& w) const {
    w.Write(minXP);
    w.Write(level);
}
void LevelInfo::Deserialize(MessageReader& r) {
    minXP = r.ReadInt32();
    level = r.ReadInt32();
}

void LevelProgress::Serialize(MessageWriter& w) const {
    w.Write(gainedXP);
    w.Write(currentXP);
    w.Write(previousLevel);
    w.Write(newLevel);
    WriteRecordArray(w, levelInfos);
}
void LevelProgress::Deserialize(MessageReader& r) {
    gainedXP = r.ReadSingle();
    currentXP = r.ReadSingle();
    previousLevel = r.ReadInt32();
    newLevel = r.ReadInt32();
    levelInfos = ReadRecordArray<LevelInfo>(r, 8);
}

void MissionProgress::Serialize(MessageWriter& w) const {
    w.Write(missionID);
    w.Write(currentProgress);
}
void MissionProgress::Deserialize(MessageReader& r) {
    missionID = r.ReadString();
    currentProgress = r.ReadSingle();
}

void SimplifiedGenericMissionPlayer::Serialize(MessageWriter& w) const {
    w.Write(missionGUID);
    w.Write(missionProgress);
}
void SimplifiedGenericMissionPlayer::Deserialize(MessageReader& r) {
    missionGUID = r.ReadString();
    missionProgress = r.ReadSingle();
}

void SimplifiedBattlePassPlayerStage::Serialize(MessageWriter& w) const {
    w.Write(stageID);
    WriteRecordArray(w, missions);
}
void SimplifiedBattlePassPlayerStage::Deserialize(MessageReader& r) {
    stageID = r.ReadInt32();
    missions = ReadRecordArray<SimplifiedGenericMissionPlayer>(r, 8);
}

void SimplifiedBattlePassPlayerObject::Serialize(MessageWriter& w) const {
    w.Write(id);
    WriteRecordArray(w, stages);
}
void SimplifiedBattlePassPlayerObject::Deserialize(MessageReader& r) {
    id = r.ReadString();
    stages = ReadRecordArray<SimplifiedBattlePassPlayerStage>(r, 8);
}

void PlayerMissionResultContainer::Serialize(MessageWriter& w) const { WriteRecordArray(w, missions); }
void PlayerMissionResultContainer::Deserialize(MessageReader& r) {
    missions = ReadRecordArray<SimplifiedGenericMissionPlayer>(r, 8);
}

void BattlepassProgress::Serialize(MessageWriter& w) const {
    w.Write(currentMainProgress);
    w.Write(selectedStageProgress);
}
void BattlepassProgress::Deserialize(MessageReader& r) {
    currentMainProgress = r.ReadSingle();
    selectedStageProgress = r.ReadSingle();
}

void ProgressReward::Serialize(MessageWriter& w) const {
    w.Write(rewardID);
    w.Write(referenceID);
    w.Write(amount);
    w.Write(itemID);
    w.Write(static_cast<int16_t>(rewardType));
    w.Write(static_cast<int16_t>(origin));
}
void ProgressReward::Deserialize(MessageReader& r) {
    rewardID = r.ReadString();
    referenceID = r.ReadString();
    amount = r.ReadInt32();
    itemID = r.ReadString();
    rewardType = static_cast<RewardType>(r.ReadInt16());
    origin = static_cast<OriginObject>(r.ReadInt16());
}

void PlayerProgressionResponse::Serialize(MessageWriter& w) const {
    levelProgress.Serialize(w);
    WriteRecordArray(w, missionProgresses);
    battlepassProgress.Serialize(w);
    WriteRecordArray(w, rewards);
}
void PlayerProgressionResponse::Deserialize(MessageReader& r) {
    levelProgress.Deserialize(r);
    missionProgresses = ReadRecordArray<MissionProgress>(r, 8);
    battlepassProgress.Deserialize(r);
    rewards = ReadRecordArray<ProgressReward>(r, 4 * 4 + 4 + 4);
}

// ---- match player part ----

bool MatchPlayerFields::hasObjectiveUtility() const {
    bool v = false;
    return customProperties.TryGetValue("hasObjectiveUtility", v) && v;
}

float MatchPlayerFields::ping() const {
    float v = 0;
    return customProperties.TryGetValue("Ping", v) ? v : -1.0f;
}

void MatchPlayerFields::WritePlayerPart(MessageWriter& w, int32_t playerIDHash) const {
    customProperties.Serialize(w);
    w.Write(selectedLoadout);
    w.Write(readyForMatch);
    w.Write(spectating);
    w.Write(static_cast<uint16_t>(team));
    w.Write(static_cast<uint16_t>(side));
    selectionResult.Serialize(w);
    w.Write(playerIDHash);
    w.Write(avatarId);
    w.Write(bannerId);
}

void MatchPlayerFields::ReadPlayerPart(MessageReader& r, int32_t& playerIDHash) {
    customProperties.Deserialize(r);
    selectedLoadout = r.ReadBoolean();
    readyForMatch = r.ReadBoolean();
    spectating = r.ReadBoolean();
    team = static_cast<PlayerTeam>(r.ReadUInt16());
    side = static_cast<PlayerSide>(r.ReadUInt16());
    selectionResult = SelectionResult();
    selectionResult.Deserialize(r);
    playerIDHash = r.ReadInt32();
    avatarId = r.ReadString();
    bannerId = r.ReadString();
}

// ---- match part ----

void MatchFields::WriteHead(MessageWriter& w) const {
    if (settings) settings->Serialize(w);
    else MatchSettings().Serialize(w);
    w.Write(timeLeft);
    w.Write(static_cast<uint16_t>(matchState));
    w.Write(masterClientID);
    w.Write(matchTimer);
}

void MatchFields::ReadHead(MessageReader& r) {
    auto s = std::make_shared<MatchSettings>();
    s->Deserialize(r);
    settings = std::move(s);
    timeLeft = r.ReadSingle();
    matchState = static_cast<MatchState>(r.ReadUInt16());
    masterClientID = r.ReadString();
    matchTimer = r.ReadUInt32();
}

void MatchFields::WriteTail(MessageWriter& w) const {
    w.Write(defaultStartMatchTime);
    w.Write(hasBeenInitialized);
    w.Write(started);
    w.Write(serverFrame);
}

void MatchFields::ReadTail(MessageReader& r) {
    defaultStartMatchTime = r.ReadUInt32();
    hasBeenInitialized = r.ReadBoolean();
    started = r.ReadBoolean();
    serverFrame = r.ReadUInt64();
}

void RegisterMatchRecordClasses() {
    RecordClassCatalog::Add<SelectionResult>("Quelmark.Match.SelectionResult");
    RecordClassCatalog::Add<MatchSettings>("Quelmark.Match.MatchSettings");
    RecordClassCatalog::Add<PlayerProgressionResponse>("Quelmark.Progression.PlayerProgressionResponse");
}

}  // namespace quelmark
