#pragma once
// The left hand's attach point on a held item and the two-bone constraint that reaches it; the
// weighted rig applies the constraint, this component only names the pair.

#include "engine/gameobject.hpp"
#include "engine/ik.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

class LeftHandAttachIK : public engine::Component {
public:
    engine::Ref<engine::Transform> attachTransform;
    engine::Ref<engine::TwoBoneConstraint> ikConstraint;
    const char* typeName() const override { return "LeftHandAttachIK"; }
};

}  // namespace quelmark::player
