#pragma once
// A navigation agent as far as movement synchronisation needs it: the velocity the agent moves
// at. Path finding on a navigation mesh takes this component over later.

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class NavAgent : public Component {
public:
    Vector3 velocity() const { return velocity_; }
    void SetVelocity(Vector3 v) { velocity_ = v; }
    const char* typeName() const override { return "NavAgent"; }

private:
    Vector3 velocity_;
};

}  // namespace engine
