#pragma once
// The small value types health is built from: Stats (a clamped amount that travels as a
// synchronised value, 8 bytes: maximum then current, two 32-bit floats), the operator's tier
// record and the per-operator stat set.

#include <cstdint>
#include <memory>

#include "core/services/player_services.hpp"
#include "net/protocol/sync_value_serializable.hpp"

namespace quelmark::player {

using Tier = quelmark::Tier;
using SpeedTier = Tier::Level;
using HealthTier = Tier::Level;

// A stat as authored data gives it (range, current and initial amounts).
struct StatsSettings {
    float minAmount = 0;
    float maxAmount = 100;
    float curAmount = 100;
    float initialAmount = 100;
};

class Stats : public SyncValueSerializable {
public:
    float minAmount = 0;
    float maxAmount = 100;
    // The designer's starting value; never sent.
    float initialAmount = 0;

    Stats() { SetCurrentAmount(initialAmount); }
    Stats(float min, float max, float current) : minAmount(min), maxAmount(max) { SetCurrentAmount(current); }
    explicit Stats(const StatsSettings& s) : minAmount(s.minAmount), maxAmount(s.maxAmount), initialAmount(s.initialAmount) {
        SetCurrentAmount(s.curAmount);
    }

    float currentAmount() const { return curAmount_; }
    // Below the minimum (or not a number): the minimum; otherwise at most the maximum.
    void SetCurrentAmount(float value);

    // Takes over another Stats' maximum and current amount (clamped to the own minimum and the
    // new maximum). Anything else is ignored; a maximum that is not finite or below the own
    // minimum is refused with an error.
    void UpdateValue(const SyncValueSerializable* value) override;
    // Wire form: maximum, current amount (two 32-bit floats). Reading refuses (WireError) a
    // maximum that is not finite or below the minimum, leaving the record as it was.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;

private:
    float curAmount_ = 0;
};
using StatsPtr = std::shared_ptr<Stats>;

// The six stats of an operator as authored data gives them.
struct StatsReaderSettings {
    StatsSettings healthStat;
    StatsSettings movementStat{0, 10, 5, 5};
    StatsSettings sprintStat{0, 10, 7, 7};
    StatsSettings crouchStat{0, 10, 3, 3};
    StatsSettings proneStat{0, 10, 1.5f, 1.5f};
    StatsSettings knockedOutStat{0, 10, 1, 1};
};

// One operator's stats: health, movement, sprint, crouch, prone and knocked-out.
struct StatsReader {
    StatsPtr healthStat = std::make_shared<Stats>();
    StatsPtr movementStat = std::make_shared<Stats>();
    StatsPtr sprintStat = std::make_shared<Stats>();
    StatsPtr crouchStat = std::make_shared<Stats>();
    StatsPtr proneStat = std::make_shared<Stats>();
    StatsPtr knockedOutStat = std::make_shared<Stats>();

    // Speed stats at initial + the tier's speed value, health at initial + the tier's health
    // value; prone is left as it is.
    void ApplyTier(const Tier& tier);
    // Fresh stats from the authored values.
    void Reset(const StatsReaderSettings& settings);
};

}  // namespace quelmark::player
