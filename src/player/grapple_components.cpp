/*
 * Turns the box colliders of climbable walls into the sizes and world points that grappling needs,
 * and ties portals and zones to their wall. A proxy's Awake claims its listed portals and derives
 * its points. Portals and zones answer questions about the wall through their parentProxy, so a
 * null parent gives a null answer. GetGrapplePortals and FitToWall prepare the links and zone
 * sizes beforehand, and RegisterGrappleTypes publishes the types to reflection.
 */
#include "player/grapple_components.hpp"

#include <cmath>

#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::player {

// The absolute values keep a mirrored object's size positive: size (2, 3, 1) under scale (-1, 2,
// 1) gives (2, 6, 1). Rotation plays no part, so the components stay along the box's own axes.
engine::Vector3 ScaledBoxSize(const engine::BoxCollider& box) {
    const engine::Vector3 s = engine::Vector3::Scale(box.size(), box.transform().lossyScale());
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Divides axis by axis without turning the box, so the result fits only when both sets of axes
// line up. A world height of 6 under a scale of 2 or -2 becomes 3; an axis scaled to zero gives 0
// instead of a division by zero.
engine::Vector3 BoxSizeIn(const engine::BoxCollider& box, const engine::Transform& space) {
    const engine::Vector3 world = ScaledBoxSize(box);
    const engine::Vector3 scale = space.lossyScale();
    const auto in = [](float size, float by) { return by == 0 ? 0.0f : size / std::fabs(by); };
    return {in(world.x, scale.x), in(world.y, scale.y), in(world.z, scale.z)};
}

// The virtual getter makes a portal report its wall's size, not that of a box set on the portal
// itself.
engine::Vector3 GrappleComponent::GetGrappleBoundsSize() const {
    engine::BoxCollider* bounds = GetGrappleBounds();
    return bounds ? ScaledBoxSize(*bounds) : engine::Vector3{};
}

// ---------------------------------------------------------------- phases

void GrappleComponent::OnPreparationPhase(const NetworkHashtable& /*stateData*/) {
    if (changeInPhases && LocalPlayerDefends()) gameObject().SetActive(false);
}

void GrappleComponent::OnGamePhase(const NetworkHashtable& /*stateData*/) {
    if (changeInPhases && !ignoreGamePhaseActivation) gameObject().SetActive(true);
}

// ---------------------------------------------------------------- portal

engine::BoxCollider* GrapplePortal::GetGrappleBounds() const {
    GrappleProxy* proxy = parentProxy.get();
    return proxy ? proxy->GetGrappleBounds() : nullptr;
}

// Returns the wall, not this portal. Defined here because the conversion to the base class needs
// the complete GrappleProxy, which the header defines after GrapplePortal.
GrappleComponent* GrapplePortal::grappleComponent() const { return parentProxy.get(); }
GrappleComponent* GrapplePortal::GetGrappleComponent() const { return parentProxy.get(); }

void GrapplePortal::Awake() {
    GrappleComponent::Awake();
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetIsTrigger(true);
}

// A later proxy replaces an earlier one, so a portal listed by two walls belongs to whichever woke
// last.
bool GrapplePortal::ProxyPossess(GrappleProxy* proxy) {
    if (!proxy) return false;
    parentProxy = proxy;
    return true;
}

bool GrapplePortal::GetDegrapplePosition(engine::Vector3& degrapplePosition) const {
    const engine::Transform& t = transform();
    // With the portal at (0, 2, 0) facing +z, side Outside and distance 3, the ray starts at (0,
    // 2, -3). A floor at height 0 lies within the limit of 4, and the offset of 1 makes the
    // landing (0, 1, -3).
    const engine::Vector3 from =
        t.position() + t.forward() * (static_cast<float>(forwardVectorAdjustment()) * degrappleDistance);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(from, engine::Vector3::down(), hit, degrappleInteriorCheckLimit)) {
        degrapplePosition = hit.point + engine::Vector3{0, degrapplePlayerHeightOffset, 0};
        return true;
    }
    degrapplePosition = engine::Vector3{};
    return false;
}

// ---------------------------------------------------------------- proxy

void GrappleProxy::Awake() {
    // Not WorldComponent::Awake: a wall stays as authored through the phases (its portals
    // follow them).
    Entity::Awake();  // NOLINT(bugprone-parent-virtual-call)
    for (const engine::Ref<GrapplePortal>& portal : portals)
        if (GrapplePortal* p = portal.get()) p->ProxyPossess(this);
    if (engine::BoxCollider* bounds = grappleBounds.get()) bounds->SetIsTrigger(true);
    if (!grappleBounds) engine::Debug::LogError("Grapple wall \"" + gameObject().GetName() + "\" has no bounds: it cannot be climbed");
    UpdateBounds();
}

void GrappleProxy::Update() {
    if (showBoundsUpdate) UpdateBounds();
}

void GrappleProxy::UpdateBounds() {
    engine::BoxCollider* bounds = grappleBounds.get();
    if (!bounds) return;
    const engine::Transform& bt = bounds->transform();
    // The local centre goes through the full transform, but the half heights are added along world
    // up. A centre at height 5 with a scaled height of 6 gives a top at 8 and a bottom at 2.
    const engine::Vector3 c = bt.TransformPoint(bounds->center());
    const float h = ScaledBoxSize(*bounds).y;
    // Goes into the start and end points but not the two centres. With a start height of 1 above a
    // bottom at 2, the start lies at height 3.
    const engine::Vector3 away = transform().forward() * (grappleWallSeparation * static_cast<float>(forwardVectorAdjustment()));
    topCenter = c + engine::Vector3{0, h / 2, 0};
    bottomCenter = c - engine::Vector3{0, h / 2, 0};
    startPoint = bottomCenter + away + engine::Vector3{0, grappleStartHeight, 0};
    endPoint = topCenter + away;
}

engine::Vector3 GrappleProxy::GetVisualGrapplePointLocation(float inXProg) const {
    engine::BoxCollider* bounds = grappleBounds.get();
    const engine::Transform* point = grapplePoint.get();
    const engine::Vector3 p = point ? point->position() : topCenter;
    if (!bounds) return p;
    const engine::Transform& bt = bounds->transform();
    const engine::Vector3 l = bt.InverseTransformPoint(p);
    // inXProg replaces the local x as it is, in the collider's own units, while local y and z are
    // kept; 0 is a real place and selects the local origin's x.
    return bt.TransformPoint(engine::Vector3{inXProg >= 0 ? inXProg : l.x, l.y, l.z});
}

// Cuts a ray, shot from in front of the portal back towards it, with the wall's face. For a face
// at z 0.5 looking along +z, an origin at z 3.2 and a direction of -z, denom is -1 and along is
// 2.7, so the hit is at z 0.5 and a separation of 0.5 moves it to 1.
engine::Vector3 GrappleProxy::GetPortalWallEntryLocation(const GrapplePortal* portal) const {
    engine::BoxCollider* bounds = grappleBounds.get();
    if (!portal || !bounds) return engine::Vector3{};
    const engine::Transform& t = transform();
    const engine::Vector3 n = t.forward() * static_cast<float>(forwardVectorAdjustment());
    const engine::Vector3 onPlane = t.position() + n * (ScaledBoxSize(*bounds).z / 2);
    const engine::Transform& pt = portal->transform();
    const engine::Vector3 origin = pt.position() + pt.forward() * portal->degrappleDistance;
    const engine::Vector3 dir = -pt.forward();
    const float denom = engine::Vector3::Dot(dir, n);
    // A ray parallel to the face never meets it, and a denom near zero would throw the point far
    // away.
    if (std::fabs(denom) < 1e-6f) return engine::Vector3{};
    const float along = engine::Vector3::Dot(onPlane - origin, n) / denom;
    if (along < 0) return engine::Vector3{};
    return origin + dir * along + n * grappleWallSeparation;
}

// Clearing first lets the step be repeated without duplicates. A portal on the wall's own object
// is left out. The portals' links back to the wall are made in Awake.
void GrappleProxy::GetGrapplePortals() {
    portals.clear();
    for (GrapplePortal* p : gameObject().GetComponentsInChildren<GrapplePortal>(true))
        if (p->gameObject().transform().IsChildOf(&transform()) && &p->gameObject() != &gameObject()) portals.emplace_back(p);
}

// ---------------------------------------------------------------- zones

GrappleComponent* GrappleZones::grappleComponent() const { return parentProxy.get(); }
GrappleComponent* GrappleZones::GetGrappleComponent() const { return parentProxy.get(); }

void GrappleZones::Awake() {
    Entity::Awake();
    if (!triggerZone) triggerZone = GetComponent<engine::BoxCollider>();
    if (engine::BoxCollider* zone = triggerZone.get()) zone->SetIsTrigger(true);
}

void GrappleZones::FitToWall() {
    if (!parentProxy) parentProxy = gameObject().GetComponentInParent<GrappleProxy>(true);
    if (!triggerZone) triggerZone = GetComponent<engine::BoxCollider>();
    GrappleProxy* proxy = parentProxy.get();
    engine::BoxCollider* zone = triggerZone.get();
    engine::BoxCollider* bounds = proxy ? proxy->GetGrappleBounds() : nullptr;
    if (!zone || !bounds) return;
    // The width is set in the zone's own axes, so that its scaled width is the wall's.
    const engine::Vector3 own = zone->size();
    // For a wall 10 wide and a zone scaled by 2 the local width becomes 5, which scales back to
    // 10. No width can make up for a zero scale, so the zone then stays unchanged.
    const float scaleX = std::fabs(zone->transform().lossyScale().x);
    if (scaleX == 0) return;
    zone->SetSize(engine::Vector3{ScaledBoxSize(*bounds).x / scaleX, own.y, own.z});
}

}  // namespace quelmark::player

using QmGrappleComponent = quelmark::player::GrappleComponent;
QM_REFLECT(QmGrappleComponent) {
    using T = quelmark::player::GrappleComponent;
    engine::reflect::Type<T>("GrappleComponent")
        .Base<quelmark::player::WorldComponent>()
        .Field("grappleSide", &T::grappleSide)
        .Field("ignoreGamePhaseActivation", &T::ignoreGamePhaseActivation)
        .Field("grappleBounds", &T::grappleBounds)
        .Field("wallMoveDirection", &T::wallMoveDirection);
}

using QmGrapplePortal = quelmark::player::GrapplePortal;
QM_REFLECT(QmGrapplePortal) {
    using T = quelmark::player::GrapplePortal;
    engine::reflect::Type<T>("GrapplePortal")
        .Base<quelmark::player::GrappleComponent>()
        .Field("degrappleDistance", &T::degrappleDistance)
        .Field("degrapplePlayerHeightOffset", &T::degrapplePlayerHeightOffset)
        .Field("degrappleInteriorCheckLimit", &T::degrappleInteriorCheckLimit)
        .Field("parentProxy", &T::parentProxy);
}

using QmGrappleProxy = quelmark::player::GrappleProxy;
QM_REFLECT(QmGrappleProxy) {
    using T = quelmark::player::GrappleProxy;
    engine::reflect::Type<T>("GrappleProxy")
        .Base<quelmark::player::GrappleComponent>()
        .Field("grapplePoint", &T::grapplePoint)
        .Field("grappleWallSeparation", &T::grappleWallSeparation)
        .Field("grappleStartHeight", &T::grappleStartHeight)
        .Field("TopDegrappleYProgThresh", &T::TopDegrappleYProgThresh)
        .Field("autoTopDegrappleYProgThresh", &T::autoTopDegrappleYProgThresh)
        .Field("BottomDegrappleYProgThresh", &T::BottomDegrappleYProgThresh)
        .Field("autoBottomDegrappleYProgThresh", &T::autoBottomDegrappleYProgThresh)
        .Field("portals", &T::portals)
        .Field("showBoundsUpdate", &T::showBoundsUpdate);
}

using QmGrappleZones = quelmark::player::GrappleZones;
QM_REFLECT(QmGrappleZones) {
    using T = quelmark::player::GrappleZones;
    engine::reflect::Type<T>("GrappleZones")
        .Base<quelmark::Entity>()
        .Field("parentProxy", &T::parentProxy)
        .Field("triggerZone", &T::triggerZone);
}

namespace quelmark::player {
// Bases come before the types that name them with Base.
void RegisterGrappleTypes() {
    RegisterWorldComponentTypes();
    QmReflect_QmGrappleComponent();
    QmReflect_QmGrapplePortal();
    QmReflect_QmGrappleProxy();
    QmReflect_QmGrappleZones();
}
}  // namespace quelmark::player
