#pragma once
// The operator's speed and health tiers: a plain record of the operator's catalogue entry,
// read by the item model and by the player character.

#include <cstdint>

namespace quelmark {

struct Tier {
    enum class Level : int32_t { LOW = 0, MEDIUM = 1, HIGH = 2 };

    static constexpr float lowSpeed = -0.3f;
    static constexpr float mediumSpeed = 0.0f;
    static constexpr float highSpeed = 0.3f;
    static constexpr float lowHealth = 0.0f;
    static constexpr float mediumHealth = 30.0f;
    static constexpr float highHealth = 60.0f;

    Level speedTier = Level::MEDIUM;
    Level healthTier = Level::MEDIUM;

    // -0.3, 0 or 0.3 (0 for a value outside the three tiers).
    float GetSpeedValue() const {
        switch (speedTier) {
            case Level::LOW: return lowSpeed;
            case Level::HIGH: return highSpeed;
            default: return mediumSpeed;
        }
    }
    // 0, 30 or 60 (0 for a value outside the three tiers).
    float GetHealthValue() const {
        switch (healthTier) {
            case Level::MEDIUM: return mediumHealth;
            case Level::HIGH: return highHealth;
            default: return lowHealth;
        }
    }
    Level GetSpeedEnum() const { return speedTier; }
    Level GetHealthEnum() const { return healthTier; }
};

}  // namespace quelmark
