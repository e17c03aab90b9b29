/*
 * Runs three IK solvers in a fixed order so that the left hand follows the right one through the
 * aim. The left hand's pose relative to the right is measured before the aim solver runs, turned
 * into effector targets after it, and its rotation is restored by a callback on the full-body
 * solver. Switching _calculateIK off stops these hand steps, but the enabled solvers still run
 * with the targets they last received.
 */
#include "player/ik_aim_handler.hpp"

#include "engine/event.hpp"

namespace quelmark::player {

engine::IKEffector* IKAimHandler::leftHand() const {
    engine::FullBodySolver* solver = fullIK.get();
    return solver ? &solver->leftHandEffector : nullptr;
}

engine::IKEffector* IKAimHandler::rightHand() const {
    engine::FullBodySolver* solver = fullIK.get();
    return solver ? &solver->rightHandEffector : nullptr;
}

engine::Transform* IKAimHandler::leftHandBone() const {
    engine::FullBodySolver* solver = fullIK.get();
    return solver ? solver->leftArm.hand.get() : nullptr;
}

engine::Transform* IKAimHandler::rightHandBone() const {
    engine::FullBodySolver* solver = fullIK.get();
    return solver ? solver->rightArm.hand.get() : nullptr;
}

void IKAimHandler::OnEnable() {
    if (!aim) aim = GetComponent<engine::AimSolver>();
    if (!fullIK) fullIK = GetComponent<engine::FullBodySolver>();
    if (!look) look = GetComponent<engine::LookAtSolver>();
    // Their solving is driven from here, in our order; a solver switched off stays unsolved.
    if (engine::AimSolver* a = aim.get()) a->SetDriven(true);
    if (engine::FullBodySolver* f = fullIK.get()) f->SetDriven(true);
    if (engine::LookAtSolver* l = look.get()) l->SetDriven(true);
    // Registers only when the solver differs from the one already held, so repeated enabling adds
    // no second callback and a replaced solver loses its old one.
    if (engine::FullBodySolver* f = fullIK.get(); f && registeredOn_.get() != f) {
        if (engine::FullBodySolver* old = registeredOn_.get())
            old->onPostUpdate.RemoveListener(engine::Delegate<>::Bind<&IKAimHandler::OnPostFBBIK>(this));
        f->onPostUpdate.AddListener(engine::Delegate<>::Bind<&IKAimHandler::OnPostFBBIK>(this));
        registeredOn_ = f;
    }
    _calculateIK = true;
    allowHardSet = true;
    turnOffLeftHandIK = false;
}

void IKAimHandler::OnDisable() {
    if (engine::AimSolver* a = aim.get()) a->SetDriven(false);
    if (engine::FullBodySolver* f = fullIK.get()) f->SetDriven(false);
    if (engine::LookAtSolver* l = look.get()) l->SetDriven(false);
    // Uses registeredOn_ rather than fullIK, which may have been reassigned since. The reset lets
    // the next OnEnable register again.
    if (engine::FullBodySolver* f = registeredOn_.get())
        f->onPostUpdate.RemoveListener(engine::Delegate<>::Bind<&IKAimHandler::OnPostFBBIK>(this));
    registeredOn_.reset();
}

void IKAimHandler::Solve() {
    // Must precede the aim solver, or the relative pose would be taken from bones the aim has
    // already moved.
    if (_calculateIK) CalculationStep();
    if (engine::AimSolver* a = aim.get(); a && a->isActiveAndEnabled()) a->UpdateSolver();
    if (_calculateIK) PlacementStep();
    if (engine::FullBodySolver* f = fullIK.get(); f && f->isActiveAndEnabled()) f->UpdateSolver();
    if (engine::LookAtSolver* l = look.get(); l && l->isActiveAndEnabled()) l->UpdateSolver();
}

void IKAimHandler::CalculationStep() {
    engine::Transform* left = leftHandBone();
    engine::Transform* right = rightHandBone();
    // While pinned, the last measured pose is kept, and OnPostFBBIK goes on using its rotation.
    // The offset is added in world space here, but PlacementStep applies it in the grip's local
    // space.
    if (!pinned() && left && right) {
        toLeftHandRelative = right->InverseTransformPoint(left->position() + leftHandOffset);
        leftHandRotationRelative = engine::Quaternion::Inverse(right->rotation()) * left->rotation();
    }
    engine::AimSolver* a = aim.get();
    engine::LookAtSolver* l = look.get();
    // Gives the aim solver the look solver's goal, so both turn towards the same point; a target
    // transform wins over the plain position.
    if (a && l) a->targetPosition = l->target ? l->target->position() : l->targetPosition;
}

void IKAimHandler::PlacementStep() {
    engine::IKEffector* leftEffector = leftHand();
    engine::IKEffector* rightEffector = rightHand();
    engine::Transform* right = rightHandBone();
    if (!leftEffector || !rightEffector || !right) return;
    if (pinned())
        leftEffector->position = leftHandWepTransform->TransformPoint(leftHandOffset);
    else
        leftEffector->position = right->TransformPoint(toLeftHandRelative);
    toLeftHand = leftEffector->position;
    leftEffector->positionWeight = turnOffLeftHandIK ? 0.0f : 1.0f;
    // Targets the right hand's own position after the aim, at full weight, so the body solve holds
    // it there while the left hand is placed.
    rightEffector->position = right->position();
    rightEffector->positionWeight = 1;
    // Needs no null check: the effectors tested above come from this same solver.
    fullIK->rightArm.maintainRotationWeight = 1;
}

void IKAimHandler::OnPostFBBIK() {
    if (!_calculateIK) return;
    engine::Transform* left = leftHandBone();
    engine::Transform* right = rightHandBone();
    // Reapplies the measured difference. About one shared axis, with the right hand at 30 degrees
    // and the left at 50, it is 20; if the right hand ends at 75, the left is set to 95. This
    // happens even when turnOffLeftHandIK has freed the hand's position.
    if (left && right) left->SetRotation(right->rotation() * leftHandRotationRelative);
}

}  // namespace quelmark::player
