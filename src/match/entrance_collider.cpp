/*
 * Switches entrances that have changeInPhases set between a solid wall and a trigger, and follows
 * defenders through the open ones. Awake picks the starting state from the current match state,
 * and the phase handlers then toggle mesh, collider and nav-mesh obstacle. When an operator leaves
 * the trigger, its distance to the box's two faces decides inside or outside; a change against the
 * static table is stored, raised as an event and sent to the server.
 */
#include "match/entrance_collider.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"

QM_REFLECT_DECLARE(QmEntranceTypes);

namespace quelmark::match {

namespace {

// The view of the collider's object or of the nearest ancestor that has one.
NetworkView* ViewOf(const engine::Collider& collider) {
    for (const engine::Transform* t = &collider.transform(); t; t = t->parent())
        if (NetworkView* v = GetNetworkView(&t->gameObject())) return v;
    return nullptr;
}

}  // namespace

std::unordered_map<int32_t, bool>& EntranceCollider::OutsideStates() {
    static std::unordered_map<int32_t, bool> states;
    return states;
}

bool EntranceCollider::IsOutside(int32_t playerIDHash) {
    const auto& states = OutsideStates();
    auto it = states.find(playerIDHash);
    return it != states.end() && it->second;
}

bool EntranceCollider::isOutside() {
    StormvaleNetwork* net = StormvaleNetwork::instance();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    return local && IsOutside(local->playerIDHash);
}

void EntranceCollider::ClearOutsideStates() {
    OutsideStates().clear();
}

// Looks up both components on first use and remembers a miss as well, so one added later is not
// picked up. meshRenderer() calls this first to have its own reference filled.
engine::BoxCollider* EntranceCollider::boxCollider() {
    if (!lookedUp_) {
        lookedUp_ = true;
        m_boxCollider = GetComponent<engine::BoxCollider>();
        m_meshRenderer = GetComponent<engine::MeshRenderer>();
    }
    return m_boxCollider.get();
}

engine::MeshRenderer* EntranceCollider::meshRenderer() {
    boxCollider();
    return m_meshRenderer.get();
}

void EntranceCollider::Awake() {
    WorldComponent::Awake();
    // The listener is bound to this object, so OnDestroy has to remove it with an identically
    // bound delegate; listening_ makes sure a removal only follows an add.
    RoundEndedPhase::AddGlobalListener(engine::Delegate<NetworkHashtable>::Bind<&EntranceCollider::OnRoundEnded>(this));
    listening_ = true;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    MatchPtr match = net ? net->currentMatch() : nullptr;
    // Relies on the numeric order of MatchState: any value above PreparationPhase starts open,
    // while a missing match is treated as preparation.
    if (match && static_cast<int>(match->matchState) > static_cast<int>(MatchState::PreparationPhase))
        OnGamePhase({});
    else
        OnPreparationPhase({});
}

void EntranceCollider::OnDestroy() {
    if (listening_)
        RoundEndedPhase::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&EntranceCollider::OnRoundEnded>(this));
    listening_ = false;
    WorldComponent::OnDestroy();
}

// Callers check boxCollider() first, because it is dereferenced here without a test. The collider
// becomes a trigger instead of being disabled, since OnTriggerExit depends on it.
void EntranceCollider::Open() {
    if (engine::MeshRenderer* r = meshRenderer()) r->SetEnabled(false);
    boxCollider()->SetIsTrigger(true);
    if (navMeshObstacle) navMeshObstacle->SetEnabled(false);
}

void EntranceCollider::OnPreparationPhase(const NetworkHashtable& /*stateData*/) {
    if (!changeInPhases || !boxCollider()) return;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    // The wall is decided per client from the local side, so a client with no local player yet
    // gets the open state, as an attacker does.
    if (!local || local->side != PlayerSide::Defender) {
        Open();
        return;
    }
    if (engine::MeshRenderer* r = meshRenderer()) r->SetEnabled(true);
    boxCollider()->SetIsTrigger(false);
    if (navMeshObstacle) navMeshObstacle->SetEnabled(true);
}

void EntranceCollider::OnGamePhase(const NetworkHashtable& /*stateData*/) {
    if (!changeInPhases || !boxCollider()) return;
    Open();
}

// Hides the mesh and the obstacle whatever changeInPhases says; the collider's trigger flag stays
// as the last phase left it.
void EntranceCollider::OnRoundEnded(NetworkHashtable /*stateData*/) {
    ClearOutsideStates();
    if (engine::MeshRenderer* r = meshRenderer()) r->SetEnabled(false);
    if (navMeshObstacle) navMeshObstacle->SetEnabled(false);
}

void EntranceCollider::OnTriggerExit(engine::Collider* other) {
    engine::BoxCollider* box = boxCollider();
    if (!other || !box) return;
    NetworkView* view = ViewOf(*other);
    if (!view || view->objectType != StreamObjectType::Operator) return;
    // Limits reporting to the operator's owner or the client maintaining the bot, so that other
    // clients seeing the same crossing do not report it too.
    if (!view->isMine() && !(view->isBotView() && view->isLocalClientMaintaining())) return;
    const MatchPlayerPtr& player = view->currentPlayer();
    if (!player || player->side != PlayerSide::Defender) return;

    // The inside of the building is on the box's +z side.
    const engine::Transform& t = transform();
    const engine::Vector3 centre = box->center();
    // Example: an unrotated, unscaled box of depth 2 at the origin has its faces at z = -1 and z =
    // 1. An operator leaving at z = -1.5, level with the centre, is 0.5 from the outer face and
    // 2.5 from the inner one, so it is outside. Equal distances keep the old state.
    const float halfDepth = box->size().z * 0.5f;
    const engine::Vector3 outer = t.TransformPoint(centre + engine::Vector3{0, 0, -halfDepth});
    const engine::Vector3 inner = t.TransformPoint(centre + engine::Vector3{0, 0, halfDepth});
    const engine::Vector3 at = other->transform().position();
    const float toOuter = (at - outer).magnitude();
    const float toInner = (at - inner).magnitude();

    const int32_t hash = view->playerIDHash;
    const bool outside = IsOutside(hash);
    bool nowOutside = outside;
    if (toOuter > toInner && outside)
        nowOutside = false;  // went in
    else if (toOuter < toInner && !outside)
        nowOutside = true;  // went out
    // Stepping into a doorway and back out on the same side ends here, without an event or a
    // message.
    if (nowOutside == outside) return;
    OutsideStates()[hash] = nowOutside;
    playerCollidedWithEntrance.Invoke(nowOutside);
    if (StormvaleNetwork* net = StormvaleNetwork::instance()) net->DefenderMapStatusUpdate(nowOutside, hash);
}

void RegisterEntranceTypes() {
    // The static initialiser runs its body once however often this is called; the base types are
    // registered before the type that names WorldComponent as its base.
    static const bool once = [] {
        player::RegisterWorldComponentTypes();
        QmReflect_QmEntranceTypes();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::match

QM_REFLECT(QmEntranceTypes) {
    using quelmark::match::EntranceCollider;
    engine::reflect::Type<EntranceCollider>("EntranceCollider")
        .Base<quelmark::match::WorldComponent>()
        .Field("navMeshObstacle", &EntranceCollider::navMeshObstacle);
}
