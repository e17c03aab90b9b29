/*
 * Arms the thrown explosives and decides what a touch does. ObjectInstantiated reads the fuse or
 * the surface normal from the spawn data; collisions go through the base class first, then the
 * layer mask decides whether they count. The frag grenade's fuse lives in one handle, which a new
 * spawn or a disposal stops.
 */
#include "gadgets/grenades.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "gadgets/placeable.hpp"
#include "net/wire/networked_value.hpp"

namespace quelmark::gadgets {

namespace {
// The range test keeps the shift defined, as a 32-bit value can't be shifted by 32 or more. With
// mask 0x500, layer 8 matches (bit 0x100 is set) and layer 9 does not.
bool OnLayers(uint32_t layers, int layer) { return layer >= 0 && layer <= 31 && (layers & (1u << layer)) != 0; }
}  // namespace

void FragGrenade::Awake() {
    DetonationComponent::Awake();
    links_.JoinDisposal(*this, this);
}

void C4Grenade::Awake() {
    DetonationComponent::Awake();
    links_.JoinDisposal(*this, this);
}

void FragGrenade::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // Ends a fuse left from an earlier spawn, so two cannot run at once.
    StopRoutine(cachedTimerRoutine);
    cachedTimerRoutine = {};
    float seconds = 0;
    if (!instantiationData.TryGetValue("remainingTime", seconds) || !std::isfinite(seconds)) {
        engine::Debug::LogErrorf("FragGrenade {}: the spawn data has no float \"remainingTime\"; the fuse is {} s",
                                 gameObject().GetName(), kDefaultFuseSeconds);
        seconds = kDefaultFuseSeconds;
    }
    // NaN would slip through this comparison; the finite test above has already replaced it. A
    // time left of -0.4 becomes 0.
    if (seconds < 0) seconds = 0;
    if (gameObject().activeInHierarchy()) cachedTimerRoutine = StartRoutine(Fuse(seconds));
}

engine::Routine FragGrenade::Fuse(float seconds) {
    co_await engine::WaitSeconds{seconds};
    Detonate();
}

void FragGrenade::DisposeObject() {
    StopAllRoutines();
    cachedTimerRoutine = {};
}

void ImpactGrenade::OnCollisionEnter(const engine::Collision& collision) {
    DetonationComponent::OnCollisionEnter(collision);
    if (!OnLayers(collisionLayers, collision.layer)) return;
    Detonate();
    gameObject().SetActive(false);
}

void C4Grenade::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    std::shared_ptr<Vector3Short> normal;
    if (instantiationData.TryGetValue("normals", normal) && normal) {
        cachedNormals = normal->GetVector3();
    } else if (instantiationData.HasKey("normals")) {
        engine::Debug::LogErrorf("C4Grenade {}: \"normals\" of the spawn data is no vector; the up normal is used",
                                 gameObject().GetName());
        cachedNormals = engine::Vector3::up();
    }
}

void C4Grenade::OnCollisionEnter(const engine::Collision& collision) {
    DetonationComponent::OnCollisionEnter(collision);
    if (!OnLayers(collisionLayers, collision.layer)) return;
    // Turns onto the normal kept from the spawn data, not one taken from this contact.
    StickToSurface(*this, rigidBody.get(), cachedNormals);
    stickSound.PlayAudio(transform().position());
}

}  // namespace quelmark::gadgets
