#pragma once
// What lower layers ask of an explosive and of an object that an explosion turns into debris.
// The gadgets implement both: the explosive's detonation component and the placed objects.
// Kill volumes, the detonator, the tutorial's breach and the dashing drone reach an explosion
// through these faces, so the explosion they start is evaluated, never recorded.

#include "engine/math.hpp"

namespace quelmark {

class IDetonation {
public:
    virtual ~IDetonation() = default;
    // Asks the server for the explosion (the answer starts the evaluation on every client).
    virtual void Detonate() = 0;
    // Evaluates the explosion here at once, at the position with that reach.
    virtual void EvaluateExplosion(engine::Vector3 position, float radius) = 0;
};

// An object an explosion may not break shard by shard: it bursts into its debris instead.
class IIndestructibleHandling {
public:
    virtual ~IIndestructibleHandling() = default;
    virtual void IExplode(engine::Vector3 position) = 0;
};

}  // namespace quelmark
