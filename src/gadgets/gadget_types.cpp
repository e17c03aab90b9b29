/*
 * Describes the gadget types to the reflection system, so that their settings can be bound by name
 * and their remote methods called by name. Each QM_REFLECT block states a type's name, its base
 * and its fields; types that add remote methods are also wrapped in Replicated.
 * RegisterGadgetTypes runs it all: first the registration functions of the related gadget groups,
 * fortifications among them, then the blocks defined here. The quoted names are the link to the
 * outside, so a member can be renamed freely while its string has to stay.
 */
#include "gadgets/gadget_types.hpp"

#include "gadgets/fortification/fortification_zone.hpp"

#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "gadgets/grenades.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "gadgets/placement/placement_gadgets.hpp"
#include "gadgets/utilities/item_gadget_types.hpp"
#include "net/replication/replication_registry.hpp"

namespace g = quelmark::gadgets;

using QmDetonationComponent = g::DetonationComponent;
// Two names differ from their members: "explosiveID" is bound to explosiveIDAsset and
// "bulletImpactID" to bulletImpactIDAssets. Data has to use the quoted form.
QM_REFLECT(QmDetonationComponent) {
    using T = g::DetonationComponent;
    // The field list is completed inside the Replicated call, and the remote method is then
    // chained on the wrapper. New fields therefore belong inside the parentheses and new remote
    // methods after them.
    quelmark::Replicated<T>(engine::reflect::Type<T>("DetonationComponent")
                                .Base<engine::Component>()
                                .Field("_view", &T::_view)
                                .Field("isObstacleForExplosives", &T::isObstacleForExplosives)
                                .Field("disableAfterDetonation", &T::disableAfterDetonation)
                                .Field("validLayers", &T::validLayers)
                                .Field("collisionLayers", &T::collisionLayers)
                                .Field("blockerLayerMask", &T::blockerLayerMask)
                                .Field("playerBlockerLayerMask", &T::playerBlockerLayerMask)
                                .Field("allowScreenFX", &T::allowScreenFX)
                                .Field("playerOnlyLayerMask", &T::playerOnlyLayerMask)
                                .Field("screenFXRadius", &T::screenFXRadius)
                                .Field("damageWeight", &T::damageWeight)
                                .Field("particleOffsetMultiplied", &T::particleOffsetMultiplied)
                                .Field("explosiveID", &T::explosiveIDAsset)
                                .Field("damageProfile", &T::damageProfile)
                                .Field("affectIndestructibles", &T::affectIndestructibles)
                                .Field("damageCollider", &T::damageCollider)
                                .Field("bulletImpactID", &T::bulletImpactIDAssets)
                                .Field("impulse", &T::impulse)
                                .Field("_halfExtents", &T::_halfExtents))
        .RemoteMethod("ExplosionImpact", &T::ExplosionImpact, /*serverParsesParameter*/ true);
}
using QmFragGrenade = g::FragGrenade;
// Adds no field or remote method of its own; naming DetonationComponent as base is the whole
// description. The same holds for ImpactGrenade below.
QM_REFLECT(QmFragGrenade) { engine::reflect::Type<g::FragGrenade>("FragGrenade").Base<g::DetonationComponent>(); }
using QmImpactGrenade = g::ImpactGrenade;
QM_REFLECT(QmImpactGrenade) { engine::reflect::Type<g::ImpactGrenade>("ImpactGrenade").Base<g::DetonationComponent>(); }
using QmC4Grenade = g::C4Grenade;
QM_REFLECT(QmC4Grenade) {
    using T = g::C4Grenade;
    // cachedNormals is entered through Ignore and not Field, which sets it apart from the two
    // authored settings above it.
    engine::reflect::Type<T>("C4Grenade")
        .Base<g::DetonationComponent>()
        .Field("rigidBody", &T::rigidBody)
        .Field("stickSound", &T::stickSound)
        .Ignore("cachedNormals", &T::cachedNormals);
}

using QmIndestructibleExplosion = g::IndestructibleExplosion;
// CollectRigidBodies is a plain Method and the type has no Replicated wrapper, so nothing here is
// a remote call. A fortification zone reaches this component directly, activating its object and
// calling Explode, and sends its own "constructed" value over the network.
QM_REFLECT(QmIndestructibleExplosion) {
    using T = g::IndestructibleExplosion;
    engine::reflect::Type<T>("IndestructibleExplosion")
        .Base<engine::Component>()
        .Field("rigidBodies", &T::rigidBodies)
        .Field("disableObject", &T::disableObject)
        .Field("explosionRange", &T::explosionRange)
        .Field("explosionUpwards", &T::explosionUpwards)
        .Field("minExplosionForce", &T::minExplosionForce)
        .Field("maxExplosionForce", &T::maxExplosionForce)
        .Field("disableTimer", &T::disableTimer)
        .Method("CollectRigidBodies", &T::CollectRigidBodies);
}
namespace quelmark::gadgets {
// The placeable's debris part, set from data under its own name.
struct PlaceableFields {
    // C++ checks access where a member is named, not where a pointer to it is used. Naming
    // indestructible_ once here lets the registration below pass the pointer on without naming the
    // member itself.
    static constexpr auto indestructible = &Placeable::indestructible_;
};
}  // namespace quelmark::gadgets

using QmGadgetPlaceable = g::Placeable;
// Two classes share the short name: this one in the gadgets namespace, and its base directly in
// quelmark. The longer alias gives the generated function a name that says which of them it
// registers.
QM_REFLECT(QmGadgetPlaceable) {
    using T = g::Placeable;
    // LayerChangingObjects sits inside the wrapper as a local method, while Remove, GadgetEffect
    // and IExplodeRPC are chained outside as remote ones. Moving a name across that line changes
    // how it can be called.
    quelmark::Replicated<T>(engine::reflect::Type<T>("Placeable")
                                .Base<quelmark::Placeable>()
                                .Field("view", &T::view)
                                .Field("showPopupAlways", &T::showPopupAlways)
                                .Field("statusEffectOperator", &T::statusEffectOperator)
                                .Field("statusEffectEmitter", &T::statusEffectEmitter)
                                .Field("fbx", &T::fbx)
                                .Field("defaultLayer", &T::defaultLayer)
                                .Field("grabbable", &T::grabbable)
                                .Field("layerChange", &T::layerChange)
                                .Field("indestructible", g::PlaceableFields::indestructible)
                                .Method("LayerChangingObjects", &T::LayerChangingObjects))
        .RemoteMethod("Remove", &T::Remove)
        .RemoteMethod("GadgetEffect", &T::GadgetEffect)
        .RemoteMethod("IExplodeRPC", &T::IExplodeRPC);
}
using QmSmokeGrenade = g::SmokeGrenade;
// Derives from engine::Component and not from DetonationComponent like the grenades above, so it
// takes nothing from that block and lists its own view, body and remote method.
QM_REFLECT(QmSmokeGrenade) {
    using T = g::SmokeGrenade;
    quelmark::Replicated<T>(engine::reflect::Type<T>("SmokeGrenade")
                                .Base<engine::Component>()
                                .Field("view", &T::view)
                                .Field("rb", &T::rb)
                                .Field("gracePeriod", &T::gracePeriod)
                                .Field("smokeParticle", &T::smokeParticle)
                                .Field("dispenseTime", &T::dispenseTime))
        .RemoteMethod("DispenseSmoke", &T::DispenseSmoke);
}
using QmAmpGrenadeGadget = g::AmpGrenadeGadget;
// Builds on the gadgets Placeable, whose block already covers the view, layers and remote methods.
// Only the grenade's own settings are listed, and no Replicated wrapper is needed because it adds
// no remote method.
QM_REFLECT(QmAmpGrenadeGadget) {
    using T = g::AmpGrenadeGadget;
    engine::reflect::Type<T>("AmpGrenadeGadget")
        .Base<g::Placeable>()
        .Field("collisionLayers", &T::collisionLayers)
        .Field("blockingLayers", &T::blockingLayers)
        .Field("rigidBody", &T::rigidBody)
        .Field("empDistance", &T::empDistance)
        .Field("staticDischargeAudio", &T::staticDischargeAudio);
}

using QmStatusEffect = g::StatusEffect;
QM_REFLECT(QmStatusEffect) { engine::reflect::Type<g::StatusEffect>("StatusEffect").Base<engine::Component>(); }
using QmReverseStatusEffect = g::ReverseStatusEffect;
// Its base is StatusEffect and not engine::Component, so the reflected hierarchy follows the class
// hierarchy.
QM_REFLECT(QmReverseStatusEffect) {
    engine::reflect::Type<g::ReverseStatusEffect>("ReverseStatusEffect").Base<g::StatusEffect>();
}
using QmObjectStatusEffects = g::ObjectStatusEffects;
// This is the receiver side of status effects: a fortification zone looks one up among its
// children and checks it in with StatusEffectsManager when built, and out when removed.
QM_REFLECT(QmObjectStatusEffects) {
    using T = g::ObjectStatusEffects;
    engine::reflect::Type<T>("ObjectStatusEffects")
        .Base<engine::Component>()
        .Field("owner", &T::owner)
        .Field("affectedCollider", &T::affectedCollider)
        .Field("affectedMeshRenderer", &T::affectedMeshRenderer);
}
using QmStatusEffectEmitter = g::StatusEffectEmitter;
QM_REFLECT(QmStatusEffectEmitter) {
    using T = g::StatusEffectEmitter;
    engine::reflect::Type<T>("StatusEffectEmitter").Base<engine::Component>().Field("statusEffects", &T::statusEffects);
}
using QmReverseElectricalEmitter = g::ReverseElectricalEmitter;
// Extends StatusEffectEmitter, so statusEffects comes from the base block and must not be listed
// again here.
QM_REFLECT(QmReverseElectricalEmitter) {
    using T = g::ReverseElectricalEmitter;
    engine::reflect::Type<T>("ReverseElectricalEmitter")
        .Base<g::StatusEffectEmitter>()
        .Field("canisterPlaceable", &T::canisterPlaceable)
        .Field("electricalRadius", &T::electricalRadius)
        .Field("affectedLayers", &T::affectedLayers)
        .Field("electrocuteLength", &T::electrocuteLength);
}
using QmStatusEffectsManager = g::StatusEffectsManager;
// Has no fields to bind. Fortification zones fetch the manager through its static instance() and
// carry on without it when that gives null.
QM_REFLECT(QmStatusEffectsManager) {
    engine::reflect::Type<g::StatusEffectsManager>("StatusEffectsManager").Base<engine::Component>();
}

namespace quelmark::gadgets {

// Within the calls below, a base comes before the types that name it: DetonationComponent before
// the frag, impact and C4 grenades, Placeable before AmpGrenadeGadget, StatusEffect before
// ReverseStatusEffect, and StatusEffectEmitter before ReverseElectricalEmitter. Keep that order
// when adding a type, and give each new block its own call here.
void RegisterGadgetTypes() {
    RegisterHeldGadgetTypes();
    // Covers the zones, the entrance manager and, through a further call inside it, the
    // fortification useables, so none of those belong in the list below.
    RegisterFortificationTypes();
    RegisterPlacementTypes();
    RegisterItemGadgetTypes();
    QmReflect_QmDetonationComponent();
    QmReflect_QmFragGrenade();
    QmReflect_QmImpactGrenade();
    QmReflect_QmC4Grenade();
    QmReflect_QmIndestructibleExplosion();
    QmReflect_QmGadgetPlaceable();
    QmReflect_QmSmokeGrenade();
    QmReflect_QmAmpGrenadeGadget();
    QmReflect_QmStatusEffect();
    QmReflect_QmReverseStatusEffect();
    QmReflect_QmObjectStatusEffects();
    QmReflect_QmStatusEffectEmitter();
    QmReflect_QmReverseElectricalEmitter();
    QmReflect_QmStatusEffectsManager();
}

}  // namespace quelmark::gadgets
