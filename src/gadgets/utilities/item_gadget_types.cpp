/*
 * Describes the shields, gadgets, scope parts and pickups to the type registry, one QM_REFLECT
 * block per type, each tying string names to member pointers. Types with hooks, synced values or
 * remote methods are wrapped in quelmark::Replicated, and those entries are chained on the
 * wrapper, outside the inner type. The compiler checks the member pointers but not the strings, so
 * renaming a member leaves its registered name as it was. RegisterItemGadgetTypes at the end runs
 * the blocks in the order they stand here.
 */
#include "gadgets/utilities/item_gadget_types.hpp"

#include "engine/reflect.hpp"
#include "gadgets/pickups/pickups.hpp"
#include "gadgets/scope/scope_effect_acog.hpp"
#include "gadgets/shields/physical_hit_response.hpp"
#include "gadgets/shields/riot_shield.hpp"
#include "gadgets/shields/sentinel_shield.hpp"
#include "gadgets/utilities/titan_gadget.hpp"
#include "net/replication/replication_registry.hpp"

namespace g = quelmark::gadgets;

using QmPhysicalHitResponse = g::PhysicalHitResponse;
// The alias above gives the macro a name without the g:: qualifier, because that name becomes part
// of a function's name, here QmReflect_QmPhysicalHitResponse. A new block needs such an alias and
// a call in RegisterItemGadgetTypes.
QM_REFLECT(QmPhysicalHitResponse) {
    using T = g::PhysicalHitResponse;
    engine::reflect::Type<T>("PhysicalHitResponse")
        .Base<engine::Component>()
        .Field("goHitResponse", &T::goHitResponse)
        .Field("bounceLength", &T::bounceLength)
        .Field("bounceStrength", &T::bounceStrength)
        .Method("OnHit", &T::OnHit);
}
using QmRiotShieldGadget = g::RiotShieldGadget;
// OnShieldHit is an ordinary method entry, so this chain does without the Replicated wrapper.
// TPRiotShieldGadget is registered separately on the same base, and an entry added here does not
// carry over to it.
QM_REFLECT(QmRiotShieldGadget) {
    using T = g::RiotShieldGadget;
    engine::reflect::Type<T>("RiotShieldGadget")
        .Base<quelmark::Weapon>()
        .Field("hitResponse", &T::hitResponse)
        .Method("OnShieldHit", &T::OnShieldHit);
}
using QmTPRiotShieldGadget = g::TPRiotShieldGadget;
// The bracket after ReceiveImpactHit closes the inner type; the hook follows outside it because
// Hook is called on what Replicated returns. The spelling "Multipler" stands in both strings and
// members, so a lookup by name has to use it.
QM_REFLECT(QmTPRiotShieldGadget) {
    using T = g::TPRiotShieldGadget;
    quelmark::Replicated<T>(engine::reflect::Type<T>("TPRiotShieldGadget")
                                .Base<quelmark::Weapon>()
                                .Field("forwardOffset", &T::forwardOffset)
                                .Field("yOffsetWhenStill", &T::yOffsetWhenStill)
                                .Field("dropLerpSpeed", &T::dropLerpSpeed)
                                .Field("aimInOffset", &T::aimInOffset)
                                .Field("stillCrouchMultipler", &T::stillCrouchMultipler)
                                .Field("movingCrouchMultipler", &T::movingCrouchMultipler)
                                .Method("ReceiveImpactHit", &T::ReceiveImpactHit))
        .Hook("OnRiotPlaceStateChanged", &T::OnRiotPlaceStateChanged);
}
using QmSentinelShieldPlaceable = g::SentinelShieldPlaceable;
// Records just the name and the link to Placeable, with no entries of its own. A field added to
// the class stays unknown to this chain until it is listed.
QM_REFLECT(QmSentinelShieldPlaceable) {
    engine::reflect::Type<g::SentinelShieldPlaceable>("SentinelShieldPlaceable").Base<g::Placeable>();
}
using QmSentinelShieldGadget = g::SentinelShieldGadget;
// The key "spawn" maps to the member spawnAsset, so a lookup by the member's name would miss it.
// Place and OnShieldHit are ordinary methods, while the three placing steps are remote ones.
// TPSentinelShieldGadget registers the same three remote names, so a rename on one side alone
// would make the two types differ.
QM_REFLECT(QmSentinelShieldGadget) {
    using T = g::SentinelShieldGadget;
    quelmark::Replicated<T>(engine::reflect::Type<T>("SentinelShieldGadget")
                                .Base<quelmark::Useable>()
                                .Field("useCompleted", &T::useCompleted)
                                .Field("positionOffset", &T::positionOffset)
                                .Field("rotationOffset", &T::rotationOffset)
                                .Field("placementLength", &T::placementLength)
                                .Field("raycastDistance", &T::raycastDistance)
                                .Field("placementDistance", &T::placementDistance)
                                .Field("normalMultiplier", &T::normalMultiplier)
                                .Field("turnSpeed", &T::turnSpeed)
                                .Field("areaCheckSize", &T::areaCheckSize)
                                .Field("validAreas", &T::validAreas)
                                .Field("invalidAreas", &T::invalidAreas)
                                .Field("spawn", &T::spawnAsset)
                                .Field("hitResponse", &T::hitResponse)
                                .Method("Place", &T::Place)
                                .Method("OnShieldHit", &T::OnShieldHit))
        .RemoteMethod("PlaceSentinelShield", &T::PlaceSentinelShield)
        .RemoteMethod("CancelPlacingSentinelShield", &T::CancelPlacingSentinelShield)
        .RemoteMethod("FinishedPlacingSentinelShield", &T::FinishedPlacingSentinelShield);
}
using QmTPSentinelShieldGadget = g::TPSentinelShieldGadget;
// The third argument of SyncValue names its hook by string. It has to equal the string given to
// Hook just before it: changing one of them alone still compiles but leaves isSentinelShieldPlaced
// tied to a name that this chain does not register.
QM_REFLECT(QmTPSentinelShieldGadget) {
    using T = g::TPSentinelShieldGadget;
    quelmark::Replicated<T>(engine::reflect::Type<T>("TPSentinelShieldGadget")
                                .Base<quelmark::Weapon>()
                                .Field("forwardOffset", &T::forwardOffset)
                                .Field("yOffsetWhenStill", &T::yOffsetWhenStill)
                                .Field("dropLerpSpeed", &T::dropLerpSpeed)
                                .Method("ReceiveImpactHit", &T::ReceiveImpactHit))
        .Hook("OnSentinelPlaceStateChanged", &T::OnSentinelPlaceStateChanged)
        .SyncValue("isSentinelShieldPlaced", &T::isSentinelShieldPlaced, "OnSentinelPlaceStateChanged")
        .RemoteMethod("PlaceSentinelShield", &T::PlaceSentinelShield)
        .RemoteMethod("CancelPlacingSentinelShield", &T::CancelPlacingSentinelShield)
        .RemoteMethod("FinishedPlacingSentinelShield", &T::FinishedPlacingSentinelShield);
}
using QmTitanGadget = g::TitanGadget;
// TitanGadget binds ReadyToThrowEvent and OnContact to global events itself, in Listen. Reloaded
// gets no binding there, though it clears the flag that blocks Fire, so its registered name
// matters to a caller that finds it by string.
QM_REFLECT(QmTitanGadget) {
    using T = g::TitanGadget;
    engine::reflect::Type<T>("TitanGadget")
        .Base<quelmark::Useable>()
        .Field("useCompleted", &T::useCompleted)
        .Field("damageCollider", &T::damageCollider)
        .Field("damageColliderOffset", &T::damageColliderOffset)
        .Field("detonationComponent", &T::detonationComponent)
        .Method("ReadyToThrowEvent", &T::ReadyToThrowEvent)
        .Method("OnContact", &T::OnContact)
        .Method("Reloaded", &T::Reloaded);
}
using QmScopeCameraFPS = g::ScopeCameraFPS;
// The one chain here without a Base call, so the registry is told of no parent type for it.
QM_REFLECT(QmScopeCameraFPS) {
    using T = g::ScopeCameraFPS;
    engine::reflect::Type<T>("ScopeCameraFPS").Field("limit", &T::limit).Field("fixedFPS", &T::fixedFPS);
}
using QmScopeEffectAcog = g::ScopeEffectAcog;
QM_REFLECT(QmScopeEffectAcog) {
    using T = g::ScopeEffectAcog;
    engine::reflect::Type<T>("ScopeEffectAcog")
        .Base<engine::Component>()
        .Field("scopeCamera", &T::scopeCamera)
        .Field("cameraFPS", &T::cameraFPS)
        .Field("allowScopeEffect", &T::allowScopeEffect)
        .Method("ToggleScopeEffect", &T::ToggleScopeEffect);
}

using QmBasicInteractable = g::BasicInteractable;
// PickupItem and PickupAttachment register interactOnce, interactEvent and InteractTrigger under
// these same names. They name engine::Component as their base and not BasicInteractable, so each
// chain lists the shared entries again, and a change to one has to be repeated in the others.
QM_REFLECT(QmBasicInteractable) {
    using T = g::BasicInteractable;
    engine::reflect::Type<T>("BasicInteractable")
        .Base<engine::Component>()
        .Field("interactOnce", &T::interactOnce)
        .Field("interactEvent", &T::interactEvent)
        .Method("InteractTrigger", &T::InteractTrigger);
}
using QmPickupItem = g::PickupItem;
// Has one entry more than PickupAttachment, overrideAmmo; the rest of the two lists must be kept
// in step by hand.
QM_REFLECT(QmPickupItem) {
    using T = g::PickupItem;
    engine::reflect::Type<T>("PickupItem")
        .Base<engine::Component>()
        .Field("interactOnce", &T::interactOnce)
        .Field("interactEvent", &T::interactEvent)
        .Field("grabAnimLength", &T::grabAnimLength)
        .Field("overrideAmmo", &T::overrideAmmo)
        .Method("InteractTrigger", &T::InteractTrigger);
}
using QmPickupAttachment = g::PickupAttachment;
QM_REFLECT(QmPickupAttachment) {
    using T = g::PickupAttachment;
    engine::reflect::Type<T>("PickupAttachment")
        .Base<engine::Component>()
        .Field("interactOnce", &T::interactOnce)
        .Field("interactEvent", &T::interactEvent)
        .Field("grabAnimLength", &T::grabAnimLength)
        .Method("InteractTrigger", &T::InteractTrigger);
}
using QmAmmoPickup = g::AmmoPickup;
// DisableAmmoBox is the reason for the Replicated wrapper. The cooldown is a plain field with no
// synced value, so this chain does not ask for changes to it to be sent.
QM_REFLECT(QmAmmoPickup) {
    using T = g::AmmoPickup;
    quelmark::Replicated<T>(engine::reflect::Type<T>("AmmoPickup")
                                .Base<engine::Component>()
                                .Field("ammoIndicatorObject", &T::ammoIndicatorObject)
                                .Field("cooldown", &T::cooldown)
                                .Field("view", &T::view))
        .RemoteMethod("DisableAmmoBox", &T::DisableAmmoBox);
}
using QmGrabbable = g::Grabbable;
// Registers fields only, so no method of Grabbable can be found by name through this chain.
QM_REFLECT(QmGrabbable) {
    using T = g::Grabbable;
    engine::reflect::Type<T>("Grabbable")
        .Base<engine::Component>()
        .Field("removeLength", &T::removeLength)
        .Field("trackPlaceable", &T::trackPlaceable)
        .Field("owner", &T::owner)
        .Field("ownerIGrabbable", &T::ownerIGrabbable)
        .Field("ignoreOwner", &T::ignoreOwner)
        .Field("view", &T::view);
}
using QmItemObjectSpawner = g::ItemObjectSpawner;
// The key "Item" maps to ItemAsset, the same kind of split as "spawn" in SentinelShieldGadget.
// Keep the string when renaming the member, or lookups by the old name stop matching.
QM_REFLECT(QmItemObjectSpawner) {
    using T = g::ItemObjectSpawner;
    engine::reflect::Type<T>("ItemObjectSpawner")
        .Base<engine::Component>()
        .Field("Item", &T::ItemAsset)
        .Field("spawnOnEnable", &T::spawnOnEnable)
        .Field("isTPWeapon", &T::isTPWeapon)
        .Field("rotationOffset", &T::rotationOffset)
        .Method("SpawnItem", &T::SpawnItem)
        .Method("ToggleSpawnedObject", &T::ToggleSpawnedObject);
}

namespace quelmark::gadgets {

// Calls the fifteen blocks once each. A block left out of this list still compiles but is not run
// from here. Nothing guards against a second call, which would run every block again.
void RegisterItemGadgetTypes() {
    QmReflect_QmPhysicalHitResponse();
    QmReflect_QmRiotShieldGadget();
    QmReflect_QmTPRiotShieldGadget();
    QmReflect_QmSentinelShieldPlaceable();
    QmReflect_QmSentinelShieldGadget();
    QmReflect_QmTPSentinelShieldGadget();
    QmReflect_QmTitanGadget();
    QmReflect_QmScopeCameraFPS();
    QmReflect_QmScopeEffectAcog();
    QmReflect_QmBasicInteractable();
    QmReflect_QmPickupItem();
    QmReflect_QmPickupAttachment();
    QmReflect_QmAmmoPickup();
    QmReflect_QmGrabbable();
    QmReflect_QmItemObjectSpawner();
}

}  // namespace quelmark::gadgets
