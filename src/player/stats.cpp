/*
 * Clamps health and speed amounts, carries them over the wire and builds an operator's six stats.
 * Every change of a current amount passes through SetCurrentAmount, so a new maximum has to be
 * stored before the amount is set. The minimum and the initial amount stay local: neither
 * UpdateValue nor Deserialize touches them.
 */
#include "player/stats.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/wire/records.hpp"

namespace quelmark::player {

namespace {
// A maximum equal to the minimum passes: with both at 0 the amount is pinned at 0.
bool ValidMaximum(float max, float min) { return std::isfinite(max) && max >= min; }
}  // namespace

void Stats::SetCurrentAmount(float value) {
    // NaN needs its own test because it compares false with everything and would come out of
    // std::min unchanged.
    if (std::isnan(value) || value < minAmount) curAmount_ = minAmount;
    else curAmount_ = std::min(value, maxAmount);
}

void Stats::UpdateValue(const SyncValueSerializable* value) {
    auto* other = dynamic_cast<const Stats*>(value);
    if (!other) return;
    if (!ValidMaximum(other->maxAmount, minAmount)) {
        engine::Debug::LogError("Refused a health record with maximum " + std::to_string(other->maxAmount) +
                                " (minimum " + std::to_string(minAmount) + ")");
        return;
    }
    // The maximum goes first: against an old maximum of 100, a received 120 of 150 would be cut to
    // 100.
    maxAmount = other->maxAmount;
    SetCurrentAmount(other->currentAmount());
}

void Stats::Serialize(MessageWriter& w) const {
    w.Write(maxAmount);
    w.Write(curAmount_);
}

void Stats::Deserialize(MessageReader& r) {
    float max = r.ReadSingle();
    float current = r.ReadSingle();
    if (!ValidMaximum(max, minAmount))
        throw WireError("Stats: maximum " + std::to_string(max) + " is not a finite value at or above the minimum " +
                        std::to_string(minAmount));
    maxAmount = max;
    SetCurrentAmount(current);
}

void StatsReader::ApplyTier(const Tier& tier) {
    float speed = tier.GetSpeedValue();
    // Counts from the initial amount, not the current one, so applying a tier twice does not add
    // up. With initial 7, range 0 to 10 and a speed value of 4, the result is 10.
    for (const StatsPtr& s : {movementStat, sprintStat, crouchStat, knockedOutStat})
        if (s) s->SetCurrentAmount(s->initialAmount + speed);
    if (healthStat) healthStat->SetCurrentAmount(healthStat->initialAmount + static_cast<float>(static_cast<int32_t>(tier.GetHealthValue())));
}

void StatsReader::Reset(const StatsReaderSettings& s) {
    // New objects replace the old ones, so a StatsPtr copied earlier keeps the old stat and no
    // longer follows this reader.
    healthStat = std::make_shared<Stats>(s.healthStat);
    movementStat = std::make_shared<Stats>(s.movementStat);
    sprintStat = std::make_shared<Stats>(s.sprintStat);
    crouchStat = std::make_shared<Stats>(s.crouchStat);
    proneStat = std::make_shared<Stats>(s.proneStat);
    knockedOutStat = std::make_shared<Stats>(s.knockedOutStat);
}

}  // namespace quelmark::player

QM_REFLECT(QmPlayerStats) {
    // The record's name on the wire.
    (void)engine::reflect::Type<quelmark::player::Stats>("Stats");
}
QM_REFLECT(QmPlayerStatsSettings) {
    using T = quelmark::player::StatsSettings;
    engine::reflect::Type<T>("StatsSettings")
        .Field("minAmount", &T::minAmount)
        .Field("maxAmount", &T::maxAmount)
        .Field("curAmount", &T::curAmount)
        .Field("initialAmount", &T::initialAmount);
}
QM_REFLECT(QmPlayerStatsReaderSettings) {
    using T = quelmark::player::StatsReaderSettings;
    engine::reflect::Type<T>("StatsReaderSettings")
        .Field("healthStat", &T::healthStat)
        .Field("movementStat", &T::movementStat)
        .Field("sprintStat", &T::sprintStat)
        .Field("crouchStat", &T::crouchStat)
        .Field("proneStat", &T::proneStat)
        .Field("knockedOutStat", &T::knockedOutStat);
}
