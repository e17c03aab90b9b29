/*
 * Plays a stab and works out what it reaches. Fire starts the animation and sound, runs
 * SpecialMeleeAttack, then restarts the fire interval. The search gathers colliders from a box
 * ahead of the head camera, then casts from the eye to settle the point, normal and collider of
 * the blow. Blows on hit boxes and destructible surfaces go out through SendAlone, while impacts
 * and sounds are made locally. Surface data is read before a request is sent, and colliders are
 * kept as handles, because sending can end an object in the middle of the loop.
 */
#include "weapons/knife_weapon.hpp"

#include <array>
#include <span>

#include "core/services/audio_services.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/camera_bridge.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"

namespace quelmark::weapons {

namespace {

constexpr const char* kBreakableTag = "Breakable";
constexpr const char* kAltFireParameter = "AltFire";

void SpawnKnifeImpact(engine::Vector3 point, engine::Vector3 normal, ImpactMaterial material) {
    if (IBulletImpactSpawner* spawner = engine::GetService<IBulletImpactSpawner>())
        spawner->SpawnBulletImpact(TypeOfHit::Knife, point, normal, material, true);
}

// Puts one request in a message of its own. Without a network or a request the blow is dropped
// silently.
void SendAlone(NetworkView* view, std::shared_ptr<HitObjectRequest> request) {
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    if (!net || !request) return;
    net->HitObjects(view, {std::move(request)});
}

// The fallback string is static so that the reference returned for a knife without an item
// identity outlives the call.
const std::string& ItemIdOf(const Weapon& knife) {
    static const std::string kNone;
    const auto* item = dynamic_cast<const ItemObjectBase*>(knife.identityType.get());
    return item ? item->itemId() : kNone;
}

}  // namespace

void KnifeWeapon::Fire() {
    player::PlayerEntity* owner = playerEntity.get();
    // Tested before anything changes, so a refused stab neither advances the animation cycle nor
    // restarts the interval.
    if (!owner || isMeleeing || inFireCoolDown) return;
    owner->SetIntegerAnimator(kAltFireParameter, altFireNumber);
    // With maxAltFires 4 the variants run 0, 1, 2, 3, 0. A limit of 1 or less stays at 0, and a
    // number authored past the limit is played once before it wraps.
    altFireNumber = altFireNumber + 1 >= maxAltFires ? 0 : altFireNumber + 1;
    owner->SetTriggerAnimator("Shoot", false, true, false, false);
    if (!fireReference.empty()) {
        engine::Transform* node = owner->threeDSoundOffsetTrans.get();
        platform::Audio().PlayOneShotAttached(fireReference, node ? node : &owner->transform());
    }
    SpecialMeleeAttack();
    RestartFireInterval();
}

void KnifeWeapon::SpecialMeleeAttack() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner) return;
    engine::Transform* head = owner->headCamera.get();
    if (!head) {
        engine::Debug::LogError("The knife's owner has no head camera: the stab reaches nothing");
        return;
    }
    player::MovementController* movement = owner->movementController.get();
    const player::CameraBridge* bridge = movement ? movement->cameraBridge.get() : nullptr;
    const engine::Vector3 eye = head->position();
    const engine::Vector3 headForward = head->forward();
    // The box follows the head, while the rays follow the camera bridge and fall back to the
    // head's direction without one.
    const engine::Vector3 aim = bridge ? bridge->transform().forward() : headForward;
    float reach = meleeCastDistance;
    // Grappling turns the default 1.3 into 2.6 for the rays only; the box and the line to a hit
    // box keep their length.
    if (movement && movement->stanceState() == StanceState::Grapple) reach *= 2;

    // Scratch of this call only (main thread).
    static std::array<engine::Collider*, kMaxBoxColliders> boxColliders{};
    // With the default distance 1 and half extents 1, the box runs from the eye to 2 units ahead.
    const int found = engine::Physics::OverlapBox(eye + headForward * boxDistance, attackBoxSize,
                                                  std::span<engine::Collider*>(boxColliders), head->rotation(),
                                                  meleeLayers, engine::QueryTriggerInteraction::Ignore);
    const size_t count = static_cast<size_t>(found > 0 ? found : 0);
    // Held by handle: a request answered at once by the in-process server may end an object.
    static std::array<engine::Ref<engine::Collider>, kMaxBoxColliders> reached{};
    for (size_t i = 0; i < count; ++i) reached[i] = boxColliders[i];
    // The handles are static, so this guard empties them on each way out, including the early
    // returns below.
    struct Forget {
        size_t count;
        ~Forget() {
            for (size_t i = 0; i < count; ++i) reached[i].reset();
        }
    } forget{count};
    NetworkView* view = owner->view.get();
    const std::string& itemId = ItemIdOf(*this);
    bool struck = false;
    for (size_t i = 0; i < count; ++i) {
        engine::Collider* collider = reached[i].get();
        // Empty when an earlier blow of this same stab ended the object.
        if (!collider) continue;
        engine::GameObject& go = collider->gameObject();
        if (go.CompareTag(kBreakableTag)) {
            engine::RaycastHit hit;
            // The box only opens this branch: the ray picks the collider that is hit, which may be
            // another one. A miss leaves struck unset.
            if (!engine::Physics::Raycast(eye, aim, hit, reach, meleeLayers, engine::QueryTriggerInteraction::Ignore) ||
                !hit.collider)
                continue;
            // Everything the effects need is read before sending: the answer may end the object.
            const HitSurface surface = SurfaceOf(hit.collider);
            const bool destructible = hit.collider->GetComponent<DestructibleHitable>() != nullptr;
            auto request =
                StormvaleNetwork::CreateHitObject(hit.point, hit.point, hit.normal, itemId, TypeOfHit::Knife, hit.collider);
            // Only a destructible surface takes the blow; any other breakable shows the impact alone.
            if (destructible) SendAlone(view, std::move(request));
            if (!knifeHit.eventPath.empty()) knifeHit.PlayAudio(hit.point);
            SpawnKnifeImpact(hit.point, hit.normal, surface.hitable ? surface.material : ImpactMaterial::CONCRETE);
            struck = true;
        } else if (go.layer() == kHitBoxLayer) {
            const engine::Vector3 target = collider->transform().position();
            engine::RaycastHit blocker;
            // Also true when the line meets the hit box itself; the impact then sits on its
            // surface instead of at its transform's position.
            const bool blocked =
                engine::Physics::Linecast(eye, target, blocker, meleeLayers, engine::QueryTriggerInteraction::Ignore) &&
                blocker.collider;
            // Something standing between takes the blow. What the impact needs is read before
            // sending: the answer may end the object.
            engine::Collider* struckCollider = blocked ? blocker.collider : collider;
            const engine::Vector3 point = blocked ? blocker.point : target;
            // With nothing met on the line there is no surface normal, so the impact faces back
            // along the view.
            const engine::Vector3 normal = blocked ? blocker.normal : -headForward;
            const HitSurface surface = SurfaceOf(struckCollider);
            SendAlone(view,
                      StormvaleNetwork::CreateHitObject(point, point, normal, itemId, TypeOfHit::Knife, struckCollider));
            if (surface.hitable) SpawnKnifeImpact(point, normal, surface.material);
            struck = true;
        }
    }
    // An empty box ends the stab here, with no scrape even if the ray could reach something.
    if (struck || count == 0) return;

    // Only other surfaces in reach: the blade scrapes the one the aim meets.
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(eye, aim, hit, reach, meleeLayers, engine::QueryTriggerInteraction::Ignore) ||
        !hit.collider)
        return;
    // A count above 0 means this slot was filled. If its object has ended since, SurfaceOf gets
    // null and the scrape shows CONCRETE.
    const HitSurface first = SurfaceOf(reached[0].get());
    SpawnKnifeImpact(hit.point, -headForward, first.hitable ? first.material : ImpactMaterial::CONCRETE);
    if (!knifeHit.eventPath.empty()) knifeHit.PlayAudio(hit.point);
}

void KnifeWeapon::Reload() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner) return;
    owner->SetTriggerAnimator("Inspect", false, true, false, false);
    // The inspect animation has already been triggered, so a knife without an inspect sound still
    // plays it.
    if (genericInspectReference.empty()) return;
    // Played on the sound node; the room class is the one where the player stands.
    constexpr platform::ParameterId kRoomParameter = 0;
    engine::Transform* node = owner->threeDSoundOffsetTrans.get();
    platform::IAudioService& audio = platform::Audio();
    const platform::EventInstance instance =
        audio.PlayOneShotAttached(genericInspectReference, node ? node : &owner->transform());
    // The room value belongs to this one playing instance, so it can be set only after the start
    // has returned a valid one.
    if (audio.IsValid(instance))
        audio.SetParameterByID(
            instance, kRoomParameter,
            static_cast<float>(AudioManager::GetSpatialEnvironmentRoom(owner->transform().position())));
}

void KnifeWeapon::Deinitialize() {
    // Only the animator goes back to 0; altFireNumber keeps its place in the cycle.
    if (player::PlayerEntity* owner = playerEntity.get()) owner->SetIntegerAnimator(kAltFireParameter, 0);
    Weapon::Deinitialize();
}

void KnifeWeapon::OnDestroy() {
    Weapon::OnDestroy();
    if (player::PlayerEntity* owner = playerEntity.get()) owner->SetIntegerAnimator(kAltFireParameter, altFireNumber);
}

}  // namespace quelmark::weapons

using QmKnifeWeapon = quelmark::weapons::KnifeWeapon;
// The fields follow the header's order, which is the stored order, so a new field goes to the same
// place in both. The unqualified alias is needed because the macro builds a function name from it.
QM_REFLECT(QmKnifeWeapon) {
    using T = quelmark::weapons::KnifeWeapon;
    engine::reflect::Type<T>("KnifeWeapon")
        .Base<quelmark::Weapon>()
        .Field("attackBoxSize", &T::attackBoxSize)
        .Field("boxDistance", &T::boxDistance)
        .Field("meleeLayers", &T::meleeLayers)
        .Field("meleeCastDistance", &T::meleeCastDistance)
        .Field("knifeHit", &T::knifeHit)
        .Field("maxAltFires", &T::maxAltFires)
        .Field("altFireNumber", &T::altFireNumber);
}

namespace quelmark::weapons {
// Calls the function that QM_REFLECT defines above under the alias's name.
void RegisterKnifeWeaponType() { QmReflect_QmKnifeWeapon(); }
}  // namespace quelmark::weapons
