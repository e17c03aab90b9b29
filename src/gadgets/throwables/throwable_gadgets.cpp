/*
 * Turns a press and release of fire into a thrown networked object. Fire begins a hold, the global
 * ReadyToThrow event marks the hand as ready, and OnRelease spawns and launches the throwable,
 * after which Fire stays blocked until Reloaded or OnDisable. A release that comes before the
 * ready event is remembered and carried out by that event. While held, Update traces the expected
 * arc; the C4 family uses its end for a placement preview instead of drawing it, and the grenade
 * variant runs a fuse whose remaining time goes out with the throw.
 */
#include "gadgets/throwables/throwable_gadgets.hpp"

#include <cmath>

#include "backend/item_model.hpp"
#include "core/core_events.hpp"
#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/item_object.hpp"
#include "core/services/drone_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

namespace {
constexpr const char* kDetonationBar = "Detonation";

weapons::WeaponController* Holder(const Useable& u) {
    player::PlayerEntity* e = u.playerEntity.get();
    return e ? e->weaponController.get() : nullptr;
}
player::MovementController* Movement(const Useable& u) {
    player::PlayerEntity* e = u.playerEntity.get();
    return e ? e->movementController.get() : nullptr;
}
// For a damage curve this is the distance at which it ends, used as the blast radius: keys at 0, 3
// and 8 give 8. An empty curve gives 0.
float LastKeyTime(const engine::AnimationCurve& c) { return c.keys.empty() ? 0.0f : c.keys.back().time; }
}  // namespace

// ---------------------------------------------------------------- the base throw

void ThrowableGadget::Awake() {
    GadgetOf::Awake();
    if (!throwableID && !throwableIDAsset.empty())
        throwableID = AuthoredIdentity(throwableIDAsset, typeName(), "throwableID");
    // A negative value such as -5 would turn into a huge size_t in the reserve below.
    if (stepSize < 1) {
        engine::Debug::LogErrorf("{} on '{}': stepSize {} is below 1; 1 is used", typeName(), gameObject().GetName(), stepSize);
        stepSize = 1;
    }
    points_.reserve(static_cast<size_t>(stepSize) + 1);
}

void ThrowableGadget::Listen(bool on) {
    // Adding and removing bind the same method and object, so the removal matches the earlier
    // listener.
    const auto listener = engine::Delegate<>::Bind<&ThrowableGadget::ReadyToThrowEvent>(this);
    if (on) quelmark::ReadyToThrow::AddGlobalListener(listener);
    else quelmark::ReadyToThrow::RemoveGlobalListener(listener);
    listening_ = on;
}

engine::Transform* ThrowableGadget::ThrowingTransform() const {
    player::PlayerEntity* e = playerEntity.get();
    engine::Transform* t = e ? e->throwableTransform.get() : nullptr;
    // Never null, so callers use the result without a test; without an entity or its throwing
    // point the gadget's own transform serves.
    return t ? t : const_cast<engine::Transform*>(&transform());
}

void ThrowableGadget::HideLine() {
    if (engine::LineRenderer* line = lineRenderer.get()) {
        // Emptied as well as disabled, so that enabling it for the next throw shows no old arc.
        line->SetPositionCount(0);
        line->SetEnabled(false);
    }
}

void ThrowableGadget::SwitchAwayToNothing() {
    if (weapons::WeaponController* holder = Holder(*this)) holder->SwitchUseable(nullptr, false, false);
}

void ThrowableGadget::CancelAds() {
    if (player::MovementController* mc = Movement(*this)) mc->CanceledAds({});
}

void ThrowableGadget::ClearFlags() {
    isReadyToThrow = false;
    isHolding = false;
    hasReleasedBeforeReadyState = false;
}

void ThrowableGadget::Initialize() {
    GadgetOf::Initialize();
    player::PlayerEntity* e = playerEntity.get();
    if (e) lineRenderer = e->gadgetLineRenderer;
    Listen(true);
    if (currentAmmo() <= 0) {
        SwitchAwayToNothing();
        return;
    }
    // Kept as a positive size because the arc subtracts it: gravity of -9.81 gives 9.81.
    fixedGravity = std::fabs(engine::Physics::gravity().y);
    if (player::MovementController* mc = Movement(*this)) mc->disableADS = true;
}

void ThrowableGadget::Deinitialize() {
    Useable::Deinitialize();
    Listen(false);
    if (player::PlayerEntity* e = playerEntity.get(); e && e->gadgetLineRenderer) lineRenderer = e->gadgetLineRenderer;
    HideLine();
    ClearFlags();
    if (player::MovementController* mc = Movement(*this)) {
        mc->CanceledAds({});
        mc->disableADS = false;
    }
    isPrepared = false;
}

void ThrowableGadget::OnDisable() {
    GadgetOf::OnDisable();
    ClearFlags();
    HideLine();
    Listen(false);
    StopAllRoutines();
    // Reloaded may not come for a disabled gadget, and a flag left set would block Fire after
    // enabling.
    isReloading = false;
}

void ThrowableGadget::OnDestroy() {
    // Taken off first, so the global event cannot reach a gadget being destroyed.
    Listen(false);
    GadgetOf::OnDestroy();
}

void ThrowableGadget::Fire() {
    if (currentAmmo() <= 0) {
        SwitchAwayToNothing();
        return;
    }
    if (isReloading) return;
    Useable::Fire();
    // isHolding is still false only on the first Fire of a hold, so a repeated Fire plays no
    // second pin sound.
    if (!isHolding)
        if (weapons::WeaponController* holder = Holder(*this)) holder->SendPlayerSound(kPinPullSound);
    isHolding = true;
}

void ThrowableGadget::Reload() { Useable::Reload(); }
void ThrowableGadget::Unprepare() { GadgetOf::Unprepare(); }

void ThrowableGadget::ReadyToThrowEvent() {
    weapons::WeaponController* holder = Holder(*this);
    // The event is global, so it also arrives for throws that are not this holder's; those end
    // here.
    if (!holder || !holder->isCurrentlyUsedAndMine()) return;
    // Set before OnRelease, which would otherwise record another early release instead of
    // throwing. A quick tap goes Fire, OnRelease (flag set), this event, then OnRelease again with
    // the throw.
    isReadyToThrow = true;
    if (hasReleasedBeforeReadyState || !isHolding) {
        OnRelease();
        return;
    }
    if (engine::LineRenderer* line = lineRenderer.get()) line->SetEnabled(true);
    hasReleasedBeforeReadyState = false;
}

std::shared_ptr<NetworkHashtable> ThrowableGadget::CreateCustomProperties() { return std::make_shared<NetworkHashtable>(); }

void ThrowableGadget::Update() {
    if (!isHolding) return;
    if (player::PlayerEntity* e = playerEntity.get()) e->SetBoolAnimator("Aiming", true, false, true, true);
    RenderPath(nullptr);
}

// Samples the arc at fixed physics steps into points_ and returns how many points there are, at
// least one. Three steps without a hit give the origin, then the samples at 0, 1 and 2 steps, so
// four points with the origin twice.
int ThrowableGadget::CalculateLineArray(int steps) {
    points_.clear();
    const engine::Transform* hand = ThrowingTransform();
    const engine::Vector3 origin = hand->position();
    const engine::Rigidbody* body = rigidBody.get();
    const float mass = body && body->mass() > 0 ? body->mass() : 1.0f;
    // An impulse changes speed by strength over mass: strength 20 and mass 2 give 10 units per
    // second. This matches the impulse in OnRelease when the spawned body has the mass of
    // rigidBody; without a usable mass, 1 is taken.
    const engine::Vector3 velocity = hand->forward() * throwStrength / mass;
    const float dt = engine::Time::fixedDeltaTime();
    const auto at = [&](float t) { return origin + velocity * t + engine::Vector3{0, -0.5f * fixedGravity * t * t, 0}; };
    points_.push_back(origin);
    engine::RaycastHit hit;
    for (int i = 0; i < steps; ++i) {
        const engine::Vector3 from = at(static_cast<float>(i) * dt);
        const engine::Vector3 to = at(static_cast<float>(i + 1) * dt);
        // The first surface hit ends the arc, with the hit point as its last point; triggers do
        // not stop it.
        if (engine::Physics::Linecast(from, to, hit, layerMask, engine::QueryTriggerInteraction::Ignore)) {
            points_.push_back(hit.point);
            break;
        }
        points_.push_back(from);
    }
    return static_cast<int>(points_.size());
}

void ThrowableGadget::RenderPath(HitPointAction hitPointAction) {
    CalculateLineArray(stepSize + 1);
    if (hitPointAction && !points_.empty()) (this->*hitPointAction)(points_.back());
    if (engine::LineRenderer* line = lineRenderer.get()) line->SetPositions(points_.data(), points_.size());
}

void ThrowableGadget::OnRelease() {
    if (!isReadyToThrow) {
        hasReleasedBeforeReadyState = true;
        return;
    }
    isHolding = false;
    player::PlayerEntity* e = playerEntity.get();
    if (e) {
        e->SetTriggerAnimator("Release", false, true, false, false);
        e->SetBoolAnimator("Aiming", false, false, true, true);
    }
    CancelAds();

    engine::Transform* hand = ThrowingTransform();
    engine::GameObject* spawned = nullptr;
    if (StormvaleNetwork::hasInstance())
        if (auto item = std::dynamic_pointer_cast<ItemObject>(throwableID))
            spawned = StormvaleNetwork::instance()->InstantiateObject(item, hand->position(), engine::Quaternion::identity(),
                                                                     CreateCustomProperties());
    // Leaves before any ammo is spent when nothing was spawned, for example with no network
    // instance or a throwableID that is no ItemObject.
    if (!spawned) return;

    if (saveGadget)
        if (auto* placed = spawned->GetComponent<Placeable>()) {
            placed->SetWepGadgetId(std::dynamic_pointer_cast<ItemObject>(identityType));
            if (weapons::WeaponController* holder = Holder(*this))
                holder->placedUseableGadgets.emplace_back(static_cast<quelmark::Placeable*>(placed));
        }

    if (auto* body = spawned->GetComponent<engine::Rigidbody>()) {
        body->AddForce(hand->forward() * throwStrength, engine::ForceMode::Impulse);
    } else if (auto* drone = spawned->GetComponentInChildren<INonRigidbodyThrowable>(true)) {
        const engine::LineRenderer* line = lineRenderer.get();
        // Hands over the drawn points as the path, so it must run before HideLine empties the
        // line. Strength 20 becomes 6 here.
        drone->DoThrow(line ? line->positions() : std::vector<engine::Vector3>{}, throwStrength * 0.3f);
    }
    HideLine();

    // The total includes the loaded one: 3 in all with 1 in the clip become 2 and 0.
    SetCurrentAmmo(currentAmmo() - 1);
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
    isReadyToThrow = false;
    hasReleasedBeforeReadyState = false;
    isReloading = true;
    Useable::OnRelease();

    if (e && !e->isAI && !releaseReference.eventPath.empty()) {
        engine::Transform* soundAt = e->threeDSoundOffsetTrans.get();
        engine::Transform* attach = soundAt ? soundAt : &e->transform();
        FmodExtensions::PlayOneShot(releaseReference, attach->position(), attach);
        if (weapons::WeaponController* holder = Holder(*this)) holder->SendPlayerSound(kThrowSound);
    }
}

void ThrowableGadget::Reloaded() {
    isReloading = false;
    SetCurrentAmmoInClip(1);
    if (currentAmmo() > 0) {
        if (player::PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("InSwitch", true, true, false, false);
        return;
    }
    CancelAds();
    SwitchAwayToNothing();
}

// ---------------------------------------------------------------- the charge

void C4Gadget::Awake() {
    ThrowableGadget::Awake();
    // OnHitObject turns the preview on from its present rotation, so the starting one is kept for
    // ResetPreview.
    if (engine::GameObject* preview = placePreview.get()) startPreviewRotation = preview->transform().rotation();
}

void C4Gadget::OnDisable() {
    ThrowableGadget::OnDisable();
    ResetPreview();
}

void C4Gadget::Update() {
    if (!isHolding) return;
    if (player::PlayerEntity* e = playerEntity.get()) e->SetBoolAnimator("Aiming", true, false, true, true);
    RenderPath(static_cast<HitPointAction>(&C4Gadget::OnHitObject));
}

void C4Gadget::RenderPath(HitPointAction hitPointAction) {
    const int count = CalculateLineArray(stepSize + 1);
    // No line is set here; only the arc's end is handed on.
    if (hitPointAction && count > 0) (this->*hitPointAction)(arcPoints().back());
}

void C4Gadget::ResetPreview() {
    if (engine::GameObject* preview = placePreview.get()) {
        preview->SetActive(false);
        preview->transform().SetRotation(startPreviewRotation);
    }
}

void C4Gadget::OnHitObject(engine::Vector3 point) {
    if (!isReadyToThrow) return;
    const engine::Vector3 from = ThrowingTransform()->position();
    const engine::Vector3 delta = point - from;
    const float distance = delta.magnitude();
    const engine::Vector3 direction = distance > 1e-5f ? delta / distance : engine::Vector3{};
    engine::RaycastHit hit;
    // The arc yields only a point, so a straight ray toward it finds the surface normal. It may
    // meet something nearer, and the preview then sits there, since hit.point is used.
    if (!engine::Physics::Raycast(from, direction, hit, kPreviewReach, layerMask)) {
        ResetPreview();
        return;
    }
    engine::GameObject* preview = placePreview.get();
    // Kept before the preview test, because CreateCustomProperties sends it even without a preview
    // object.
    cachedLatestNormals = hit.normal;
    if (!preview) return;
    preview->SetActive(true);
    engine::Transform& t = preview->transform();
    t.SetPosition(hit.point);
    // Turns the preview's up axis onto the surface normal on top of its present rotation; on a
    // surface it already matches, the added turn is none.
    t.SetRotation(engine::Quaternion::FromToRotation(t.up(), hit.normal) * t.rotation());
}

void C4Gadget::ReadyToThrowEvent() {
    isReadyToThrow = true;
    if (hasReleasedBeforeReadyState || !isHolding) {
        OnRelease();
        return;
    }
    hasReleasedBeforeReadyState = false;
}

void C4Gadget::OnRelease() {
    // Comes first so that the preview also goes when the release is too early and the base step
    // only notes it.
    ResetPreview();
    ThrowableGadget::OnRelease();
}

std::shared_ptr<NetworkHashtable> C4Gadget::CreateCustomProperties() {
    auto table = ThrowableGadget::CreateCustomProperties();
    table->Add("normals", RecordPtr(std::make_shared<Vector3Short>(cachedLatestNormals.x, cachedLatestNormals.y,
                                                                   cachedLatestNormals.z)));
    return table;
}

// ---------------------------------------------------------------- the cooking grenade

void ThrowableExplodeInHandGadget::Awake() {
    ThrowableGadget::Awake();
    remainingTime = timer;
}

void ThrowableExplodeInHandGadget::Initialize() {
    ThrowableGadget::Initialize();
    if (DetonationComponent* d = detonationComponent.get())
        if (player::PlayerEntity* e = playerEntity.get()) d->_view = e->view;
    remainingTime = timer;
}

void ThrowableExplodeInHandGadget::StopCountdown() {
    if (cachedDetonationTimer) StopRoutine(cachedDetonationTimer);
    cachedDetonationTimer = {};
}

engine::Routine ThrowableExplodeInHandGadget::Countdown() {
    remainingTime = timer;
    // Only keeps the number sent with a throw; the timed event is what calls Detonate. The last
    // frame can end just below zero, such as 0.01 - 0.016 = -0.006.
    while (remainingTime > 0) {
        remainingTime -= engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
}

void ThrowableExplodeInHandGadget::ReadyToThrowEvent() {
    // A release before the ready point throws in the base step: the fuse it sends is the full
    // cook time, never what an earlier cooked throw left.
    if (hasReleasedBeforeReadyState || !isHolding) remainingTime = timer;
    ThrowableGadget::ReadyToThrowEvent();
    remainingTime = timer;
    // The base step may have thrown already, and then no fuse is started.
    if (!isHolding) return;
    // The event holds a weak reference, so it does nothing for a gadget destroyed before the time
    // is up.
    if (TimedActionHandler* bars = TimedActionHandler::instance())
        bars->StartTimedEvent(kDetonationBar, timer, [self = engine::Ref<ThrowableExplodeInHandGadget>(this)] {
            if (ThrowableExplodeInHandGadget* g = self.get()) g->Detonate();
        });
    // An earlier countdown would subtract from the same remainingTime and run it down twice as
    // fast.
    StopCountdown();
    cachedDetonationTimer = StartRoutine(Countdown());
}

void ThrowableExplodeInHandGadget::OnRelease() {
    // The bar goes first so it cannot call Detonate after the throw, and the stopped countdown
    // leaves remainingTime for CreateCustomProperties: a timer of 4 held for 1.5 seconds sends
    // about 2.5.
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kDetonationBar);
    StopCountdown();
    ThrowableGadget::OnRelease();
}

std::shared_ptr<NetworkHashtable> ThrowableExplodeInHandGadget::CreateCustomProperties() {
    auto table = ThrowableGadget::CreateCustomProperties();
    table->Add("remainingTime", remainingTime);
    return table;
}

void ThrowableExplodeInHandGadget::Detonate() {
    engine::Debug::Log("Exploded in hand!");
    StopCountdown();
    remainingTime = timer;
    DetonationComponent* d = detonationComponent.get();
    if (!d) return;
    float radius = 0;
    if (auto weapon = std::dynamic_pointer_cast<backend::WeaponObject>(identityType)) radius = LastKeyTime(weapon->damageCurve);
    else if (auto explosive = std::dynamic_pointer_cast<backend::ExplosiveObject>(identityType))
        radius = LastKeyTime(explosive->damageCurve);
    player::PlayerEntity* e = playerEntity.get();
    const engine::Vector3 at = e ? e->transform().position() : transform().position();
    d->EvaluateExplosion(at, radius);
}

void ThrowableExplodeInHandGadget::Deinitialize() {
    ThrowableGadget::Deinitialize();
    // A grenade put away while cooking must not go off, so both the countdown and the timed event
    // end here.
    StopCountdown();
    remainingTime = timer;
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kDetonationBar);
}

// ---------------------------------------------------------------- the others

void DroneUtility::OnEnable() {
    ThrowableGadget::OnEnable();
    if (currentAmmoInClip() == 0 && playerEntity) SwitchAwayToNothing();
}

void DevilGadget::Reload() {
    C4Gadget::Reload();
    if (player::PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("Inspect", false, true, false, false);
}

void MoveLineRendererPoint::Update() {
    engine::LineRenderer* line = lineRenderer.get();
    if (!line || line->positionCount() < 2) return;
    const engine::Vector3 first = line->GetPosition(0);
    const engine::Vector3 second = line->GetPosition(1);
    const float step = lerpSpeed * engine::Time::deltaTime();
    const engine::Vector3 delta = second - first;
    const float distance = delta.magnitude();
    // Within one step the first point lands on the second instead of passing it: speed 5 over 0.02
    // seconds steps 0.1, so a distance of 0.06 snaps. A zero distance is never divided by.
    line->SetPosition(0, distance <= step || distance <= 0 ? second : first + delta / distance * step);
}

// ---------------------------------------------------------------- registry

namespace {
// The fields are bound through T and each type names Useable as its base, so the fields inherited
// from ThrowableGadget are listed anew for each type.
template <class T>
engine::reflect::Type<T> ThrowableFields(const char* name) {
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>()
        .Field("useCompleted", &T::useCompleted)
        .Field("throwableID", &T::throwableIDAsset)
        .Field("releaseReference", &T::releaseReference)
        .Field("rigidBody", &T::rigidBody)
        .Field("saveGadget", &T::saveGadget)
        .Field("throwStrength", &T::throwStrength)
        .Field("stepSize", &T::stepSize)
        .Field("layerMask", &T::layerMask)
        .Field("segmentStepModulo", &T::segmentStepModulo)
        .Method("Reloaded", &T::Reloaded);
    return type;
}
template <class T>
engine::reflect::Type<T> ChargeFields(const char* name) {
    auto type = ThrowableFields<T>(name);
    type.Field("placePreview", &T::placePreview);
    return type;
}
}  // namespace

void RegisterThrowableTypes() {
    ThrowableFields<ThrowableGadget>("ThrowableGadget");
    ChargeFields<C4Gadget>("C4Gadget");
    ThrowableFields<ThrowableExplodeInHandGadget>("ThrowableExplodeInHandGadget")
        .Field("timer", &ThrowableExplodeInHandGadget::timer)
        .Field("detonationComponent", &ThrowableExplodeInHandGadget::detonationComponent);
    ThrowableFields<DroneUtility>("DroneUtility");
    ThrowableFields<RhinoGadget>("RhinoGadget");
    ChargeFields<AmpGadget>("AmpGadget");
    ChargeFields<DevilGadget>("DevilGadget");
    engine::reflect::Type<C4Placeable>("C4Placeable").Base<Placeable>();
    engine::reflect::Type<MoveLineRendererPoint>("MoveLineRendererPoint")
        .Base<engine::Component>()
        .Field("lineRenderer", &MoveLineRendererPoint::lineRenderer)
        .Field("lerpSpeed", &MoveLineRendererPoint::lerpSpeed);
}

}  // namespace quelmark::gadgets
