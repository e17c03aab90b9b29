#pragma once
// The game modes' settings records (the timing of each mode around its match rules), read per
// map and mode from "settings.json" and carried as networked values by the custom match room.
// On the wire each writes its base's form, then its own fields that travel; a received record
// keeps its own constructor values for the fields that do not. The five concrete modes' records
// travel as networked values under their bind names ("FreeForAllPlugin", ...); the classic
// and the base record do not.

#include <cstdint>
#include <memory>
#include <string_view>

#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/lobby_tags.hpp"

namespace quelmark::offline_server {

class FreeForAllSettings : public GamemodeSettings, public NetworkedValueMarked {};

class PracticeRangeSettings : public GamemodeSettings, public NetworkedValueMarked {};

class ClassicGamemodeSettings : public GamemodeSettings {
public:
    int32_t timeForPreparation = 60;
    int32_t selectionPhaseTime = 60;  // never on the wire
    int32_t cinematicsTime = 8;       // never on the wire
    int32_t roundEndTime = 10;        // never on the wire
    int32_t maxRounds = 3;

    // The base form, timeForPreparation, maxRounds.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        GamemodeSettings::Fields(s);
        s("timeForPreparation", timeForPreparation);
        s("maxRounds", maxRounds);
    }
};

class BombDefuseGamemodeSettings : public ClassicGamemodeSettings, public NetworkedValueMarked {
public:
    // Time to defuse once the defuser is planted.
    int32_t defuseDefuserPhaseTime = 60;

    // The classic form, defuseDefuserPhaseTime.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        ClassicGamemodeSettings::Fields(s);
        s("defuseDefuserPhaseTime", defuseDefuserPhaseTime);
    }
};

class SecureTheAreaGamemodeSettings : public ClassicGamemodeSettings, public NetworkedValueMarked {};

class IntelGatherGamemodeSettings : public ClassicGamemodeSettings, public NetworkedValueMarked {};

// A new default record of the mode, as the custom match room makes them; none for the modes
// without one (TeamDeathmatch, Tutorial).
std::shared_ptr<GamemodeSettings> CreateGamemodeSettings(MatchGameModeType mode);

// The mode's record read from a "settings.json" text: absent members keep their defaults, a
// member of the wrong type keeps its default after one error naming it. None for a mode
// without a record.
std::shared_ptr<GamemodeSettings> ReadGamemodeSettings(MatchGameModeType mode, std::string_view json);

// Declares the settings records to the type registry, the JSON reader and the record catalog.
// Safe to call more than once.
void RegisterGamemodeSettings();

}  // namespace quelmark::offline_server
