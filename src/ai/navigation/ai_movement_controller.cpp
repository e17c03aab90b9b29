/*
 * Drives a bot's navigation agent as operator movement and moves it over off-mesh links. Each
 * frame StanceTick picks the numbers of the current stance, stores the movement stat in modifyStat
 * and blends agent size, marker and camera height; each fixed step turns modifyStat into the
 * agent's speed, which NormalSpeed uses again on links. Traverse is a per-agent loop that waits
 * for a link, runs one crossing motion and then completes the link. AiDoorLink switches a door's
 * link and obstacle with the barricade, and IsDoorLink is how Traverse recognises such a link. The
 * trigger and box components at the end feed zone flags and random positions to the bots.
 */
#include "ai/navigation/ai_movement_controller.hpp"

#include <algorithm>

#include "ai/navigation/ai_entity.hpp"
#include "core/services/hit_services.hpp"
#include "engine/math.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

// ---------------------------------------------------------------- movement controller

void AIMovementController::OnValidate() {
    if (!aiView) aiView = GetComponent<AINetworkView>();
    if (!aiAgent) aiAgent = GetComponent<engine::NavMeshAgent>();
    if (!playerEntity) playerEntity = GetComponent<player::PlayerEntity>();
}

void AIMovementController::Awake() {
    MovementController::Awake();
    OnValidate();
}

// Asking for the stance already held does nothing, so a task may repeat its request on every tick
// without restarting the change.
void AIMovementController::UpdateStanceState(StanceState state) {
    if (state != StanceState::Stand && state != StanceState::Crouch) return;
    if (state != m_stanceState) SetStanceState(state);
}

void AIMovementController::EmitStanceChangeLocal(StanceState stance) {
    if (player::PlayerEntity* e = playerEntity.get()) e->StanceStateChangedEvent(stance);
}

// The base class handles both directions first; recovery then returns before the callout, so just
// going down is announced.
void AIMovementController::HandleKnockOutState(bool isKnockedOut) {
    MovementController::HandleKnockOutState(isKnockedOut);
    if (!isKnockedOut) return;
    // The full qualification selects the service interface, not the directory class of the same
    // name inside quelmark::ai. Without a live instance the callout is skipped.
    if (quelmark::AIManager* bots = quelmark::AIManager::instance())
        bots->VoiceCallout(VoiceCalloutType::IsKnockedOut, playerEntity.get(), nullptr);
}

void AIMovementController::Update() { StanceTick(); }

void AIMovementController::FixedUpdate() {
    player::PlayerEntity* e = playerEntity.get();
    const weapons::WeaponController* wc = e ? e->weaponController.get() : nullptr;
    // A skipped step leaves the agent with the speed it was last given, since DefaultMovement is
    // where that speed is written.
    if (player::PlayerState::CurrentPlayerState != player::PlayerStates::Default && wc && wc->isFortifying) return;
    DefaultMovement(direction);
}

// The direction is ignored because the agent steers itself along its path. Speed is modifyStat
// times speedMultiplier, so a stat of 4 and a multiplier of 1.5 give 6; modifyStat comes from the
// latest StanceTick.
void AIMovementController::DefaultMovement(engine::Vector3 /*dir*/) {
    engine::NavMeshAgent* agent = aiAgent.get();
    if ((agent && agent->velocity().magnitude() == 0.0f) || frozen) speedUp = 0;
    // std::clamp needs an upper bound no lower than the lower one, hence the inner max for a
    // negative stat. With expedite 0, a stat of 0.25 and running on, successive moving steps give
    // 0.1, 0.2, then 0.25.
    speedUp = std::clamp(speedUp + expedite + (m_isRunning ? 0.1f : 0.0f), 0.0f, std::max(0.0f, modifyStat));
    modifiedSpeed = modifyStat * speedMultiplier;
    if (agent) agent->speed = modifiedSpeed;
}

namespace {
struct StanceRow {
    float stat = 0;
    // Length of a blend period in seconds. It is filled from crouchSpeed, proneSpeed,
    // knockedOutSpeed and StandSpeed, so those fields time the stance change here and do not set
    // walking speed.
    float time = 0;
    float height = 0;
    float radius = 0;
    float cameraHeight = 0;
};
// A missing stat counts as 0, which brings the agent's speed to 0 in the next DefaultMovement.
float Amount(const player::StatsPtr& stat) { return stat ? stat->currentAmount() : 0.0f; }
}  // namespace

// Each tick closes the fraction t of the gap that is still left, and t itself grows from 0 through
// the period. With a time of 0.5 and frames of 0.125, t is 0, 0.25 and 0.5 before the timer
// restarts, leaving 0.75 * 0.5 = 0.375 of the original gap for later periods.
void AIMovementController::StanceTick() {
    player::PlayerEntity* e = playerEntity.get();
    const player::StatsReader* stats = e ? &e->statReader : nullptr;
    StanceRow row;
    switch (m_stanceState) {
        case StanceState::Crouch:
            row = {stats ? Amount(stats->crouchStat) : 0, crouchSpeed, crouchHeight, crouchRadius, crouchCameraHeight};
            break;
        case StanceState::Prone:
            row = {stats ? Amount(stats->proneStat) : 0, proneSpeed, proneHeight, proneRadius, proneCameraHeight};
            break;
        case StanceState::KnockedOut:
            row = {stats ? Amount(stats->knockedOutStat) : 0, knockedOutSpeed, knockedOutHeight, knockedOutRadius,
                   proneCameraHeight};
            break;
        // Grappling uses the standing shape with a stat of 0, so the agent gets no speed of its
        // own.
        case StanceState::Grapple: row = {0, StandSpeed, StandHeight, standRadius, standCameraHeight}; break;
        default:
            row = {stats ? Amount(stats->movementStat) : 0, StandSpeed, StandHeight, standRadius, standCameraHeight};
            break;
    }
    // Stored before the period check, so the stat of a new stance also takes effect on a tick that
    // returns early.
    modifyStat = row.stat;
    const float dt = engine::Time::deltaTime();
    // Ends the period before the timer can reach row.time. A time of 0 always returns here too, so
    // the division implied by the mapping below never sees an empty range.
    if (_stanceTimer + dt >= row.time) {
        onModifyTransform->Invoke(ModifyTransformState::None);
        stanceTransitioning = false;
        _stanceTimer = 0;
        return;
    }
    const float t = std::clamp(Map(_stanceTimer, 0, row.time, 0, 1, false), 0.0f, 1.0f);
    if (engine::NavMeshAgent* agent = aiAgent.get()) {
        agent->height += (row.height - agent->height) * t;
        agent->radius += (row.radius - agent->radius) * t;
    }
    if (engine::Transform* marker = markerTransform.get()) {
        const engine::Vector3 from = marker->localPosition();
        marker->SetLocalPosition(from + (engine::Vector3{0, row.height + yOffsetPosForMarker, 0} - from) * t);
    }
    if (engine::Transform* lean = LeanContainer.get()) {
        engine::Vector3 p = lean->localPosition();
        lean->SetLocalPosition(engine::Vector3{p.x, p.y + (row.cameraHeight - p.y) * t, p.z});
    }
    _stanceTimer += dt;
}

// Puts the bot back to a standing, conscious state at once: agent height, radius and camera height
// are set directly and not blended. modifyStat stays 0 until the next StanceTick reads the stat
// again.
void AIMovementController::ResetController(bool /*switchController*/) {
    onModifyTransform->Invoke(ModifyTransformState::None);
    SetStanceState(StanceState::Stand);
    // Raised after SetStanceState so that listeners receive Stand.
    stanceStateEvent->Invoke(m_stanceState);
    engine::NavMeshAgent* agent = aiAgent.get();
    if (agent) agent->height = StandHeight;
    _isKnockedOut = false;
    if (engine::Transform* p = parentControllerTransform.get()) {
        // Clears the roll alone; pitch and yaw are kept.
        engine::Vector3 angles = p->localEulerAngles();
        p->SetLocalEulerAngles(engine::Vector3{angles.x, angles.y, 0});
    }
    grappleRollRotation.z = 0;
    _vaultTransitionTimer = 0;
    _vaultCooldownTimer = 0;
    isVaulting = false;
    _vaultOnCooldown = false;
    direction = engine::Vector3{};
    freezeCamera = false;
    testCameraBool = false;
    if (player::PlayerEntity* e = playerEntity.get())
        if (engine::Transform* arms = e->armsRotationParent.get())
            arms->SetLocalPosition(cachedArmsPositionBeforeFortifying());
    _stanceTimer = 0;
    stanceTransitioning = false;
    SetGrounded(false);
    speedUp = 0;
    increasingFall = 0;
    modifyStat = 0;
    if (engine::LineRenderer* line = grappleLineRender.get()) line->SetEnabled(false);
    // fmod keeps the sign of its input, so negative yaws need the extra turn: -90 becomes 270,
    // while 450 becomes 90.
    float yaw = std::fmod(transform().eulerAngles().y, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    xCachedRotation = yaw;
    _yCachedRotation = 0;
    SetIsKnockedOut(false);
    if (agent) agent->radius = standRadius;
    if (engine::Transform* lean = LeanContainer.get()) {
        engine::Vector3 p = lean->localPosition();
        lean->SetLocalPosition(engine::Vector3{p.x, standCameraHeight, p.z});
    }
    StopAllRoutines();
}

// ---------------------------------------------------------------- off-mesh links

void AgentLinkMover::OnEnable() {
    // Two Traverse loops would both move the same agent, so a running one is stopped before a new
    // one starts.
    if (startCoroutine.running()) StopRoutine(startCoroutine);
    startCoroutine = StartRoutine(Traverse());
}

void AiDoorLink::Ensure(IFortificationZone& zone) {
    if (zone.fortificationKind() != Fortifications::DOORBARRICADE) return;
    // The component on the zone doubles as the mark that the link exists, which makes repeated
    // calls harmless.
    if (zone.GetComponent<AiDoorLink>()) return;
    engine::GameObject* child = engine::GameObject::Create(kName);
    // Inactive from the start, so the link and the obstacle are fully configured before Sync can
    // switch them on.
    child->SetActive(false);
    child->transform().SetParent(&zone.transform(), false);
    auto* link = child->AddComponent<engine::NavMeshLink>();
    // The ends lie 3 apart across the door plane. The obstacle is 0.5 deep, 0.25 to each side, so
    // both ends stay clear of the cut and on walkable mesh.
    link->startPoint = {0, -kFloorDrop, -kReach};
    link->endPoint = {0, -kFloorDrop, kReach};
    link->bidirectional = true;
    child->AddComponent<AINavMeshLinkType>()->overrideMethod = OffMeshLinkMoveMethod::Door;
    auto* obstacle = child->AddComponent<engine::NavMeshObstacle>();
    obstacle->shape = engine::NavMeshObstacleShape::Box;
    obstacle->size = {kDoorWidth, kDoorHeight, kDoorDepth};
    obstacle->carving = true;
    // Added to the zone and not to the child: the child is inactive while the door is open, and a
    // component there would get no Update to switch it back on.
    auto* door = zone.gameObject().AddComponent<AiDoorLink>();
    door->zone = &zone;
    door->linkObject = &child->transform();
    // Applies the zone's present state now instead of waiting for the first Update.
    door->Sync();
}

void AiDoorLink::Sync() {
    IFortificationZone* z = zone.get();
    engine::Transform* t = linkObject.get();
    if (!z || !t) return;
    const bool stands = z->isConstructed();
    // Runs every frame, so the object is touched on a change of state alone.
    if (t->gameObject().activeSelf() != stands) t->gameObject().SetActive(stands);
}

bool IsDoorLink(const engine::OffMeshLinkData& link) {
    const engine::GameObject* owner = link.owner();
    const AINavMeshLinkType* type = owner ? owner->GetComponent<AINavMeshLinkType>() : nullptr;
    return type && type->overrideMethod == OffMeshLinkMoveMethod::Door;
}

bool AgentLinkMover::WaitsAtDoor(const engine::NavMeshAgent& agent) const {
    // A mover without playerEntity does not wait, and crosses a Door link by its own m_Method.
    return playerEntity && IsDoorLink(agent.currentOffMeshLinkData());
}

namespace {
engine::Vector3 LinkEnd(const engine::NavMeshAgent& agent) {
    return agent.currentOffMeshLinkData().endPos + engine::Vector3::up() * agent.baseOffset;
}
}  // namespace

engine::Routine AgentLinkMover::Traverse() {
    engine::NavMeshAgent* found = GetComponent<engine::NavMeshAgent>();
    if (!found) co_return;
    engine::Ref<engine::NavMeshAgent> agentRef(found);
    // With automatic traversal on, the agent would cross by itself and compete with the motions
    // below.
    found->autoTraverseOffMeshLink = false;
    while (true) {
        // Looked up again on each pass, because the agent can be destroyed while the routine is
        // suspended; the loop then ends.
        engine::NavMeshAgent* agent = agentRef.get();
        if (!agent) co_return;
        if (!agent->isOnOffMeshLink() || WaitsAtDoor(*agent)) {
            co_await engine::NextFrame{};
            continue;
        }
        switch (m_Method) {
            case OffMeshLinkMoveMethod::Curve: co_await Curve(*agent, kMotionDuration); break;
            case OffMeshLinkMoveMethod::Parabola: co_await Parabola(*agent, kParabolaHeight, kMotionDuration); break;
            case OffMeshLinkMoveMethod::NormalSpeed: co_await NormalSpeed(*agent); break;
            // Teleport, and Door as a mover's own method, have no motion: the link is completed in
            // the same frame.
            default: break;
        }
        if (engine::NavMeshAgent* a = agentRef.get()) a->CompleteOffMeshLink();
        // Guarantees a yield on every pass, even when the chosen method took no time.
        co_await engine::NextFrame{};
    }
}

engine::Routine AgentLinkMover::NormalSpeed(engine::NavMeshAgent& agent) {
    engine::Ref<engine::NavMeshAgent> ref(&agent);
    const engine::Vector3 end = LinkEnd(agent);
    while (engine::NavMeshAgent* a = ref.get()) {
        // An agent taken off the link meanwhile (warped, its link gone) walks on by itself.
        if (!a->isOnOffMeshLink()) co_return;
        engine::Transform& t = a->transform();
        if ((t.position() - end).sqrMagnitude() < 1e-10f) break;
        // The speed is read each frame, so a stance change applies in mid-link. At speed 4 and
        // frames of 0.02 the step is 0.08, and a link of length 3 takes 38 steps. MoveTowards does
        // not overshoot, so the distance test above is met.
        t.SetPosition(engine::Vector3::MoveTowards(t.position(), end, a->speed * engine::Time::deltaTime()));
        co_await engine::NextFrame{};
    }
}

engine::Routine AgentLinkMover::Parabola(engine::NavMeshAgent& agent, float height, float duration) {
    engine::Ref<engine::NavMeshAgent> ref(&agent);
    const engine::Vector3 start = agent.transform().position();
    const engine::Vector3 end = LinkEnd(agent);
    float t = 0;
    while (t < 1.0f) {
        engine::NavMeshAgent* a = ref.get();
        if (!a) co_return;
        // The arc is 0 at both ends and peaks at height in the middle: for height 2, t = 0.25
        // gives 1.5 and t = 0.5 gives 2. The loop stops before placing the agent at t = 1;
        // Traverse completes the link afterwards.
        const float y = height * 4.0f * (t - t * t);
        a->transform().SetPosition(start + (end - start) * std::clamp(t, 0.0f, 1.0f) + engine::Vector3::up() * y);
        t += engine::Time::deltaTime() / duration;
        co_await engine::NextFrame{};
    }
}

engine::Routine AgentLinkMover::Curve(engine::NavMeshAgent& agent, float duration) {
    engine::Ref<engine::NavMeshAgent> ref(&agent);
    if (player::PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("IsVaulting", false, true, false, false);
    const engine::Vector3 start = agent.transform().position();
    const engine::Vector3 end = LinkEnd(agent);
    float t = 0;
    while (t < 1.0f) {
        engine::NavMeshAgent* a = ref.get();
        if (!a) co_return;
        // The curve's value is added as height above the straight line from start to end, so it
        // should be 0 at t = 0 and t = 1 to avoid a jump.
        const float y = m_Curve.Evaluate(t);
        a->transform().SetPosition(start + (end - start) * std::clamp(t, 0.0f, 1.0f) + engine::Vector3::up() * y);
        t += engine::Time::deltaTime() / duration;
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- volumes and zones

void AIInteriorVolumeCheck::OnValidate() {
    if (!volumeBox) volumeBox = GetComponent<engine::BoxCollider>();
}

engine::Vector3 AIInteriorVolumeCheck::GetPositionInVolume() const {
    const engine::BoxCollider* box = volumeBox.get();
    // Without a box the result is the world origin, which a caller cannot tell from a real point.
    if (!box) return engine::Vector3{};
    engine::Random& random = engine::Random::Global();
    const float x = random.Range(box->bounds().min().x, box->bounds().max().x);
    const float y = random.Range(box->bounds().min().y, box->bounds().max().y);
    const float z = random.Range(box->bounds().min().z, box->bounds().max().z);
    return {x, y, z};
}

namespace {
// Returns null for other layers and for colliders whose object has no AIEntity, such as a human's,
// so both trigger handlers ignore them.
AIEntity* BotOnMovementLayer(engine::Collider* other) {
    if (!other || other->gameObject().layer() != AiInObjectiveZone::kOperatorMovementLayer) return nullptr;
    return other->GetComponent<AIEntity>();
}
}  // namespace

void AiInObjectiveZone::OnTriggerEnter(engine::Collider* other) {
    if (AIEntity* bot = BotOnMovementLayer(other)) bot->isInObjectiveZone = true;
}

// The flag is a single bool and not a count, so the latest enter or exit decides its value.
void AiInObjectiveZone::OnTriggerExit(engine::Collider* other) {
    if (AIEntity* bot = BotOnMovementLayer(other)) bot->isInObjectiveZone = false;
}

}  // namespace quelmark::ai
