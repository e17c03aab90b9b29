#pragma once
// Match-side records the game server sends and reads: the teams and sides, the loadout pick
// (SelectionResult), the match rules (MatchSettings), the short battle-pass and mission
// forms, and the game-server part of a match player and of a match.
//
// MatchPlayerFields and MatchFields hold what a match player and a match carry beyond their
// lobby base records (PlayerBase, LobbyMatch), together with the wire codec of that part, so
// the MatchPlayer and Match classes are completed by deriving from them:
//
//   MatchPlayer wire: PlayerBase part, then MatchPlayerFields::WritePlayerPart
//   Match wire:       LobbyMatch part, MatchFields::WriteHead, players array, MatchFields::WriteTail
//
// This header does not depend on those classes, so their header can include it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol/lobby_tags.hpp"
#include "net/protocol/sync_value_serializable.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// 32-bit in memory, unsigned 16-bit on the wire.
enum class PlayerTeam : int32_t { None = 0, Resistance = 1, LastOrder = 2 };
enum class PlayerSide : int32_t { None = 0, Attacker = 1, Defender = 2 };

// ---------------------------------------------------------------- loadout pick

// A player's pick before a round or a respawn. The two tables are keyed by weapon id and
// travel as their lists only, in insertion order; reading keys the i-th list by the i-th
// weapon and drops lists beyond the weapon count.
class SelectionResult : public ISerializable, public NetworkedValueMarked {
public:
    using ItemTable = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // An int32 count of string lists; on reading, the i-th list is keyed by the i-th weapon and
    // lists beyond the weapons are read and dropped.
    static void WriteItemLists(MessageWriter& w, const ItemTable& table);
    static void ReadItemLists(MessageReader& r, const std::vector<std::string>& weapons, ItemTable& table);

    std::string selectedOperator;
    std::shared_ptr<std::vector<std::string>> selectedWeapons = std::make_shared<std::vector<std::string>>();
    ItemTable selectedCosmetics;
    ItemTable selectedAttachments;
    int32_t spawnPointID = -1;
    std::string selectionOfPlayerID;

    // No weapons, the local player's id.
    static SelectionResult Empty();
    bool IsEmpty() const { return selectedOperator.empty() || !selectedWeapons || selectedWeapons->empty(); }
    // Keeps the player id and the weapon list object.
    void Reset();
    SelectionResult& SetOperator(std::string id) { selectedOperator = std::move(id); return *this; }
    SelectionResult& SetWeapons(std::shared_ptr<std::vector<std::string>> ids) { selectedWeapons = std::move(ids); return *this; }
    SelectionResult& SetAttachments(ItemTable t) { selectedAttachments = std::move(t); return *this; }
    SelectionResult& SetCosmetics(ItemTable t) { selectedCosmetics = std::move(t); return *this; }

    // operator, weapons, player id, attachment count + lists, spawn point, cosmetic count + lists.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("selectedOperator", selectedOperator);
        s.Custom(
            "selectedWeapons",
            [&](MessageWriter& w) {
                w.Write(selectedWeapons ? *selectedWeapons : std::vector<std::string>());
            },
            [&](MessageReader& r) {
                selectedWeapons = std::make_shared<std::vector<std::string>>(r.ReadStrings());
            });
        s("selectionOfPlayerID", selectionOfPlayerID);
        s.Custom(
            "selectedAttachments", [&](MessageWriter& w) { WriteItemLists(w, selectedAttachments); },
            [&](MessageReader& r) { ReadItemLists(r, *selectedWeapons, selectedAttachments); });
        s("spawnPointID", spawnPointID);
        s.Custom(
            "selectedCosmetics", [&](MessageWriter& w) { WriteItemLists(w, selectedCosmetics); },
            [&](MessageReader& r) { ReadItemLists(r, *selectedWeapons, selectedCosmetics); });
    }
};

// ---------------------------------------------------------------- match rules

class MatchSettings : public ISerializable {
public:
    int32_t maxPlayers = 10;
    int32_t minPlayers = 1;
    bool isFriendlyFire = false;
    bool useBots = true;
    float respawnTime = 5.0f;
    std::vector<std::string> notAllowedOperators;
    std::vector<std::string> operatorsNotSelectableByAI;  // never on the wire
    NetworkHashtable matchCustomProperties;

    // maxPlayers, table, minPlayers, isFriendlyFire, respawnTime, notAllowedOperators, useBots.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("maxPlayers", maxPlayers);
        s("matchCustomProperties", matchCustomProperties);
        s("minPlayers", minPlayers);
        s("isFriendlyFire", isFriendlyFire);
        s("respawnTime", respawnTime);
        s("notAllowedOperators", notAllowedOperators);
        s("useBots", useBots);
        if constexpr (S::kReading) operatorsNotSelectableByAI.clear();
    }
};
using MatchSettingsPtr = std::shared_ptr<MatchSettings>;

// ---------------------------------------------------------------- progression after a match

class LevelInfo : public ISerializable {
public:
    int32_t minXP = 0;
    int32_t level = 0;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("minXP", minXP);
        s("level", level);
    }
};

class LevelProgress : public ISerializable {
public:
    float gainedXP = 0, currentXP = 0;
    int32_t previousLevel = 0, newLevel = 0;
    std::vector<std::shared_ptr<LevelInfo>> levelInfos;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("gainedXP", gainedXP);
        s("currentXP", currentXP);
        s("previousLevel", previousLevel);
        s("newLevel", newLevel);
        s.List("levelInfos", levelInfos, 8);
    }
};

class MissionProgress : public ISerializable {
public:
    std::string missionID;
    float currentProgress = 0;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("missionID", missionID);
        s("currentProgress", currentProgress);
    }
};

class BattlepassProgress : public ISerializable {
public:
    float currentMainProgress = 0, selectedStageProgress = 0;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("currentMainProgress", currentMainProgress);
        s("selectedStageProgress", selectedStageProgress);
    }
};

// 32-bit in memory, 16-bit on the wire.
enum class RewardType : int32_t { None = 0, Currency = 1, Item = 2 };
enum class OriginObject : uint16_t { Battlepass = 0, Mission = 1, Level = 2, Event = 3, Rank = 4 };

// The reward record of the menus (event tiers, mails, level stages, login rewards; read as JSON
// by the backend layer).
struct RewardObject {
    bool isPremiumReward = false;
    std::string rewardName;
    std::string rewardID;
    std::string rewardParentID;
    std::string itemID;
    int32_t amount = 0;
    RewardType rewardType = RewardType::None;
};

// A reward a finished match reports, with where it came from. Only part of it travels: the
// other reward fields keep their defaults on a received record.
class ProgressReward : public ISerializable, public RewardObject {
public:
    std::string referenceID;
    OriginObject origin = OriginObject::Battlepass;
    // The least wire size of one reward: three empty strings, the amount and two shorts.
    static constexpr size_t kMinBytes = 3 * 4 + 4 + 2 + 2;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("rewardID", rewardID);
        s("referenceID", referenceID);
        s("amount", amount);
        s("itemID", itemID);
        s.Enum("rewardType", rewardType, kI16, RewardType::None, RewardType::Item);
        s.Enum("origin", origin, kI16, OriginObject::Battlepass, OriginObject::Rank);
    }
};

// Also a synchronised value; taking over another instance's state does nothing.
class PlayerProgressionResponse : public SyncValueSerializable {
public:
    LevelProgress levelProgress;
    std::vector<std::shared_ptr<MissionProgress>> missionProgresses;
    BattlepassProgress battlepassProgress;
    std::vector<std::shared_ptr<ProgressReward>> rewards;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    void UpdateValue(const SyncValueSerializable*) override {}
    template <class S>
    void Fields(S& s) {
        s("levelProgress", levelProgress);
        s.List("missionProgresses", missionProgresses, 8);
        s("battlepassProgress", battlepassProgress);
        s.List("rewards", rewards, ProgressReward::kMinBytes);
    }
};

// Battle-pass and mission progress in their short wire forms (protocol vocabulary; no handler
// of the client sends or reads them yet).
class SimplifiedGenericMissionPlayer : public ISerializable {
public:
    std::string missionGUID;
    float missionProgress = 0;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("missionGUID", missionGUID);
        s("missionProgress", missionProgress);
    }
};

class SimplifiedBattlePassPlayerStage : public ISerializable {
public:
    int32_t stageID = 0;
    std::vector<std::shared_ptr<SimplifiedGenericMissionPlayer>> missions;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("stageID", stageID);
        s.List("missions", missions, 8);
    }
};

class SimplifiedBattlePassPlayerObject : public ISerializable {
public:
    std::string id;
    std::vector<std::shared_ptr<SimplifiedBattlePassPlayerStage>> stages;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("id", id);
        s.List("stages", stages, 8);
    }
};

class PlayerMissionResultContainer : public ISerializable {
public:
    std::vector<std::shared_ptr<SimplifiedGenericMissionPlayer>> missions;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.List("missions", missions, 8);
    }
};

// ---------------------------------------------------------------- match player and match parts

// What a match player carries beyond PlayerBase (the operations are MatchPlayer's).
class MatchPlayerFields {
public:
    std::string avatarId;
    std::string bannerId;
    // Never null; replaced whole (the same table object) by OverrideCustomProperties.
    std::shared_ptr<NetworkHashtable> customProperties = std::make_shared<NetworkHashtable>();
    std::shared_ptr<SelectionResult> selectionResult;  // none until a pick; a new record from the wire
    bool selectedLoadout = false;
    bool loadedIntoScene = false;  // local only
    bool readyForMatch = false;
    bool spectating = false;
    bool killedByHeadshot = false;  // local only
    PlayerTeam team = PlayerTeam::None;
    PlayerSide side = PlayerSide::None;

    // customProperties, selectedLoadout, readyForMatch, spectating, team u16, side u16,
    // selectionResult (a fresh one when there is none), playerIDHash i32, avatarId, bannerId.
    void WritePlayerPart(MessageWriter& w, int32_t playerIDHash) const;
    void ReadPlayerPart(MessageReader& r, int32_t& playerIDHash);
    template <class S>
    void PlayerPartFields(S& s, int32_t& playerIDHash) {
        // Read in place (a received player's own fresh table), as UpdateCustomProperties does.
        if (!customProperties) customProperties = std::make_shared<NetworkHashtable>();
        s("customProperties", *customProperties);
        s("selectedLoadout", selectedLoadout);
        s("readyForMatch", readyForMatch);
        s("spectating", spectating);
        s.Enum("team", team, kU16, PlayerTeam::None, PlayerTeam::LastOrder);
        s.Enum("side", side, kU16, PlayerSide::None, PlayerSide::Defender);
        s.Shared("selectionResult", selectionResult);
        s("playerIDHash", playerIDHash);
        s("avatarId", avatarId);
        s("bannerId", bannerId);
    }
};

// What a match carries beyond LobbyMatch, other than its player and object lists.
class MatchFields {
public:
    float timeLeft = 0;         // carried, not read
    uint64_t serverFrame = 0;   // carried, not read
    uint32_t defaultStartMatchTime = 0;  // carried, not read
    bool isRoundBased = false;  // never on the wire
    MatchState matchState = MatchState::WaitingForMorePlayersInLobbyPhase;
    std::string masterClientID;
    uint32_t matchTimer = 0;
    bool hasBeenInitialized = false;
    bool started = false;
    bool isOffline = false;  // never on the wire

    // Whole seconds, truncated toward zero; a negative value is kept as its 32-bit pattern.
    // Beyond 2^63 seconds (and for NaN) the timer is 0: such a float is a multiple of 2^40, so
    // its low 32 bits are zero, and the conversion to a 64-bit integer would not be defined.
    void UpdateTimer(float seconds) {
        matchTimer = seconds > -0x1p63f && seconds < 0x1p63f ? static_cast<uint32_t>(static_cast<int64_t>(seconds)) : 0;
    }
    void UpdateMatchState(MatchState s) { matchState = s; }
    void UpdateMasterClient(const std::string& id) { masterClientID = id; }
    void SetMatchStarted(bool c) { started = c; }
    void SetMatchInitialized(bool c) { hasBeenInitialized = c; }
    // The match's settings (held by the listing part; an empty default record is written when
    // there are none, a new one is read), timeLeft, matchState u16, masterClientID, matchTimer u32.
    void WriteHead(MessageWriter& w, const MatchSettingsPtr& settings) const;
    void ReadHead(MessageReader& r, MatchSettingsPtr& settings);
    template <class S>
    void HeadFields(S& s, MatchSettingsPtr& settings) {
        s.Shared("settings", settings);
        s("timeLeft", timeLeft);
        s.Enum("matchState", matchState, kU16, MatchState::WaitingForMorePlayersInLobbyPhase,
               MatchState::CustomMatch);
        s("masterClientID", masterClientID);
        s("matchTimer", matchTimer);
    }
    // defaultStartMatchTime u32, hasBeenInitialized, started, serverFrame u64.
    void WriteTail(MessageWriter& w) const;
    void ReadTail(MessageReader& r);
    template <class S>
    void TailFields(S& s) {
        s("defaultStartMatchTime", defaultStartMatchTime);
        s("hasBeenInitialized", hasBeenInitialized);
        s("started", started);
        s("serverFrame", serverFrame);
    }
};

// Least wire sizes, for checking counts against what remains.
inline constexpr size_t kPlayerBaseMinBytes = 4 * 5 + 2;
inline constexpr size_t kSelectionResultMinBytes = 4 * 6;
inline constexpr size_t kMatchPlayerMinBytes = kPlayerBaseMinBytes + 8 + 3 + 4 + kSelectionResultMinBytes + 4 + 8;

// Declares this file's record classes to the record catalog. Safe to call more than once.
void RegisterMatchRecordClasses();

}  // namespace quelmark
