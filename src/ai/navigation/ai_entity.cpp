/*
 * Drives a bot on top of the operator class it extends. OnValidate fills empty references, then
 * ObjectInstantiateOverrides picks the tree and writes its variables. In play, ShootTarget and
 * HandleForeignImpact hold back action with a timer and a running coroutine. Update reads
 * dirWithVel for the first-person blends, while LateUpdate recomputes it at intervals from the
 * motion, so Update works with a value from an earlier frame.
 */
#include "ai/navigation/ai_entity.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/bt/system_variables.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "match/game_mode.hpp"
#include "match/tutorial_gamemode.hpp"
#include "player/character_arms_entity.hpp"
#include "player/operator_controller.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

void AIEntity::SetAIAgent(engine::NavMeshAgent* agent) {
    if (_aiAgent.get() != agent) _aiAgent = agent;
}

void AIEntity::SetBehaviorTree(BehaviorTree* tree) {
    if (_tree.get() != tree) _tree = tree;
}

void AIEntity::SetCurrentTarget(Entity* target) {
    // Repeating the current target must end here: a caller that sets it each frame would otherwise
    // keep pushing the timer ahead and hold back fire.
    if (m_currentTarget.get() == target) return;
    m_currentTarget = target;
    // With the default bounds 0.3 and 1, a target set at time 10 can be fired on from some moment
    // between 10.3 and 11.
    _attackReactionTimer =
        engine::Time::time() + engine::Random::Global().Range(minAttackReactionSpeed, maxAttackReactionSpeed);
}

bool AIEntity::needReload() const {
    const weapons::WeaponController* wc = weaponController.get();
    return wc && (wc->IsReloading() || wc->IsEmpty());
}

void AIEntity::ShootTarget() {
    Entity* target = currentTarget();
    if (!target || engine::Time::time() < _attackReactionTimer) return;
    engine::Transform* head = headCamera.get();
    if (!head) return;
    // A target that is no player entity, or has no head camera, is aimed at by its own origin.
    engine::Vector3 aim = target->transform().position();
    if (auto* player = dynamic_cast<player::PlayerEntity*>(target))
        if (engine::Transform* targetHead = player->headCamera.get()) aim = targetHead->position();
    const engine::Vector3 eye = head->position();
    // A hit means something on the mask's layers stands between eye and aim, so the call ends
    // before any angle is worked out.
    if (engine::Physics::Linecast(eye, aim, sightBlockingLayermask, engine::QueryTriggerInteraction::Ignore)) return;
    const engine::Vector3 forward = head->forward();
    const engine::Vector3 line = aim - eye;
    const float lengths = forward.magnitude() * line.magnitude();
    float angle = 0;
    // If eye and aim coincide, the product of lengths is zero; skipping the division leaves the
    // angle at 0, which counts as on target.
    if (lengths >= 1e-15f) {
        // Rounding can lift the quotient of two parallel vectors just above 1. Without the clamp
        // acos would give NaN, the comparison below would be false, and a perfect aim would not
        // fire.
        const float cosine = std::clamp(engine::Vector3::Dot(forward, line) / lengths, -1.0f, 1.0f);
        angle = std::acos(cosine) * engine::Mathf::Rad2Deg;
    }
    // The degrees come out of an arccosine: a hair of rounding must not refuse an aim that
    // sits exactly on the limit.
    if (angle <= angleToShoot + 1e-4f)
        if (weapons::WeaponController* wc = weaponController.get()) wc->Fire();
}

void AIEntity::HandleForeignImpact(engine::Vector3 senderPosition, engine::Vector3 hitPosition) {
    if (hitImpactCooldownCoroutine.running()) return;
    const engine::Vector3 c = centerMass ? centerMass->transform().position() : transform().position();
    const float d = engine::Vector3::Distance(senderPosition, c);
    // With the defaults, a shooter more than 1 and less than 20 away counts by position alone. One
    // at 50, or closer than 1, counts only if the shot lands less than 10 from the bot, half of
    // impactReactionDistance.
    const bool bySender = impactMinDistance < d && d < impactReactionDistance;
    if (!bySender && !(engine::Vector3::Distance(hitPosition, c) < impactReactionDistance * 0.5f)) return;
    if (BehaviorTree* tree = behaviorTree()) tree->SendTreeEvent(kImpactEvent, senderPosition);
    // The cooldown starts even if the bot has no tree; impacts that did not count returned earlier
    // and never start it.
    hitImpactCooldownCoroutine = StartRoutine(ImpactCooldown());
}

engine::Routine AIEntity::ImpactCooldown() {
    co_await engine::WaitSeconds{impactCooldown};
    // The coroutine drops its own handle after the wait, so the next impact finds no cooldown
    // running.
    hitImpactCooldownCoroutine = engine::RoutineHandle();
}

void AIEntity::OnOwnerChanged() { debuffs.clear(); }

void AIEntity::OutputSide() const {
    const AINetworkView* v = aiView.get();
    const MatchPlayerPtr& player = v ? v->currentPlayer() : MatchPlayerPtr();
    engine::Debug::Logf("Bot side: {}", player ? static_cast<int>(player->side) : 0);
}

// ---------------------------------------------------------------- operator hooks

void AIEntity::OnValidate() {
    PlayerEntity::OnValidate();
    // The inherited controller reference is tried first and the component lookup is the fallback.
    // References already set are kept.
    if (!aiMovementController) aiMovementController = dynamic_cast<AIMovementController*>(movementController.get());
    if (!aiMovementController) aiMovementController = GetComponent<AIMovementController>();
    if (!_aiAgent) _aiAgent = GetComponent<engine::NavMeshAgent>();
    if (!aiView) aiView = GetComponent<AINetworkView>();
    if (!_tree) _tree = GetComponent<BehaviorTree>();
}

void AIEntity::ObjectInstantiateOverrides() {
    hitImpactCooldownCoroutine = engine::RoutineHandle();
    if (weapons::WeaponController* wc = weaponController.get()) wc->SetEnabled(true);
    BehaviorTree* tree = behaviorTree();
    if (!tree) return;
    {
        const AINetworkView* v = aiView.get();
        const MatchPlayerPtr& player = v ? v->currentPlayer() : MatchPlayerPtr();
        match::GameMode* mode = match::GameMode::instance();
        // The tree is chosen before the variables below are written through the same component. A
        // bot without a match player asks for side None.
        tree->UseTreeFor(dynamic_cast<match::TutorialGamemode*>(mode) != nullptr,
                         player ? player->side : PlayerSide::None);
    }
    // A throw from this write is logged, and setup goes on to the team and movement option.
    try {
        tree->SetVariableValue(kSelfEntityVariable, this);
    } catch (const std::exception& ex) {
        engine::Debug::LogError(std::string("AIEntity: ") + ex.what());
    }
    const AINetworkView* v = aiView.get();
    if (const MatchPlayerPtr& player = v ? v->currentPlayer() : MatchPlayerPtr())
        tree->SetVariableValue(kTeamVariable, player->side);
    else
        engine::Debug::LogWarning("AIEntity: the bot's view has no current player; \"Team\" stays unset");
    match::GameMode* mode = match::GameMode::instance();
    // The upper bound is excluded, so a maxMovementOptions of 3 draws 0, 1 or 2. Without a mode or
    // objectives the variable is not written.
    if (mode && !mode->objectives.empty())
        tree->SetVariableValue(kMovementOptionVariable,
                               static_cast<int32_t>(engine::Random::Global().Range(0, maxMovementOptions)));
}

void AIEntity::ClientsPlayerArmsComplete(Entity* arms) {
    SetPlayerArmsEntity(arms ? arms->GetComponent<player::CharacterArmsEntity>() : nullptr);
    // The arms are hidden before the event is raised, so its listeners find them inactive. The
    // event is raised even when no arms arrived.
    if (engine::GameObject* go = playerArms.get()) go->SetActive(false);
    if (playerArmsReadyEvent) playerArmsReadyEvent->Invoke();
}

void AIEntity::PlayerModelOverrideables(player::PlayerModelEntity& model) {
    model.isAI = true;
    // AIManager::EntityCheckin sorts by this flag: it has to be set before the bot's controller
    // registers, or the bot is listed among the players.
    isAI = true;
}

void AIEntity::Update() {
    if (engine::GameObject* model = playerModel.get()) {
        const player::OperatorController* oc = operatorNetwork.get();
        const StanceState stance = oc ? oc->stanceState : StanceState::Stand;
        engine::Transform& body = model->transform();
        const engine::Vector3 pos = transform().position();
        if (stance == StanceState::Prone) {
            body.SetPositionAndRotation(pos, transform().rotation());
        } else if (stance == StanceState::Crouch) {
            body.SetPosition(pos + crouchOffsetY);
        } else {
            // A body model's root is its hips: standing, it is lifted as the operator's is, so
            // that its feet are on the bot's.
            body.SetPosition(pos + standingOffsetY);
        }
    }
    const player::OperatorController* oc = operatorNetwork.get();
    if (oc && oc->spectatingObject()) {
        UpdateBlendValueOnFP("Forward", dirWithVel.z, fpMovementDampening);
        UpdateBlendValueOnFP("Right", dirWithVel.x, fpMovementDampening);
        // The test comes before the increment: starting from 0, the flag is first written on the
        // sixth pass and then on every fifth, as the reset is followed by a step to 1.
        if (_movementBoolFrameCounter > 4) {
            SetBoolAnimator("IsMoving", dirWithVel.magnitude() > 0.1f, false, true, false);
            _movementBoolFrameCounter = 0;
        }
        ++_movementBoolFrameCounter;
    }
}

void AIEntity::LateUpdate() {
    SyncArmsToWeaponAndCamera();
    const AINetworkView* v = aiView.get();
    if (!(v && v->isLocalClientMaintaining())) HeadRotationSync();
    // The counter restarts at 1 after a run, so a tpFrameDelayMax of 3 means every third frame,
    // and 1 or less means every frame.
    if (_frameDelayIterator >= tpFrameDelayMax) {
        CalculateTPAnimationLoco();
        _frameDelayIterator = 0;
    }
    ++_frameDelayIterator;
}

void AIEntity::CalculateTPAnimationLoco() {
    player::PlayerModelEntity* model = playerModelEntity.get();
    if (!model) return;
    const engine::Vector3 pos = transform().position();
    const engine::Vector3 moved = pos - previousPosition;
    // The displacement spans several frames, so only its direction is used; the length comes from
    // the replicated speed. Moving along the model's forward at speed 4 with multiplier 1 gives
    // (0, 0, 4).
    const engine::Vector3 direction = moved.magnitude() > 1e-5f ? moved.normalized() : engine::Vector3{};
    const engine::Vector3 local = model->transform().InverseTransformDirection(direction);
    const ICharacterControllerNetwork* ccn = movementReplication();
    const float speed = ccn ? ccn->velocity() : 0.0f;
    dirWithVel = local * speed * tpAnimMultiplier;
    // A nonzero speed with no displacement since the last sample keeps the previous blend, so the
    // legs do not drop to idle for a moment. At speed 0 the zero vector is stored.
    if ((dirWithVel - zero).sqrMagnitude() < 1e-10f && speed != 0.0f)
        dirWithVel = lastFrameDirection;
    else
        lastFrameDirection = dirWithVel;
    UpdateBlendValueOnTP("Forward", dirWithVel.z, 0);
    UpdateBlendValueOnTP("Right", dirWithVel.x, 0);
    previousPosition = pos;
}

void AIEntity::OnDeath() {
    InterruptVoiceLine();
    isInObjectiveZone = false;
    PlayerEntity::OnDeath();
}

void AIEntity::DisposeObject() {
    PlayerEntity::DisposeObject();
    isInObjectiveZone = false;
    if (BehaviorTree* tree = behaviorTree()) tree->Restart();
}

void AIEntity::ClearOperatorFromPlayer() {
    NetworkView* v = view.get();
    // Once the link is cleared, AIManager::SendPlayerDeathEvent finds no body for this player and
    // sends nothing.
    if (v && !v->isMine() && v->currentPlayer()) v->currentPlayer()->currentOperator = nullptr;
}

}  // namespace quelmark::ai
