#pragma once
// Small components of spawned world objects: a randomly chosen candidate that hides itself and
// returns to the pool after a time, an object that deactivates itself after a time, and a
// billboard facing the player's camera; and two identity kinds that carry icons.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"

namespace quelmark {

class CycleSprites : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> sprites;
    engine::Ref<engine::GameObject> sprite;
    engine::Ref<Entity> entity;
    float time = 0.0f;

    // Shows one candidate chosen at random and restarts the timer that hides it and frees the entity.
    void DisplaySpriteRandomly();
    bool timerRunning() const { return timer_.running(); }

    // Makes the choice repeatable (tests).
    static void SeedRandom(uint32_t seed);

    const char* typeName() const override { return "CycleSprites"; }

private:
    engine::Routine Timer();
    engine::RoutineHandle timer_;
};

class DisableObjectOnTimer : public engine::Component {
public:
    bool playOnEnable = true;
    float time = 0.0f;
    engine::SerializableEvent<> playEvent;

    void InitiateTimer();
    bool timerRunning() const { return timer_.running(); }

    void OnEnable() override;
    const char* typeName() const override { return "DisableObjectOnTimer"; }

private:
    engine::Routine Timer();
    engine::RoutineHandle timer_;
};

class BillboardScript : public engine::Component {
public:
    // The active camera of the current controller, or absent (no controller handler, no
    // controller or no camera). The player-character side registers it as the service of
    // CameraProviderService.
    using CameraProvider = std::function<engine::Ref<engine::Transform>()>;
    struct CameraProviderService {
        using ServiceValue = CameraProvider;
    };

    void LateUpdate() override;
    const char* typeName() const override { return "BillboardScript"; }
};

// An identity asset used as an item's icon entry.
class SimpleIconObject : public IdentityType {};

// A sprite identity the item database finds by item id (exact, case-sensitive).
class SpriteIdentity : public IdentityType {
public:
    std::string itemId;
};

}  // namespace quelmark
