// Type registrations of held items, their companions, the attachment variants and the face of
// placed objects (the gadget kinds are the gadgets layer's: gadgets/held_gadgets.hpp).

#include "core/event_fields.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "engine/reflect.hpp"
#include "weapons/attachment_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/gun_smoke_entity.hpp"
#include "weapons/knife_weapon.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/reloadable.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon.hpp"

namespace {
// Corrects an item's values once its fields have been read, and sets up the ammunition counts,
// which are not fields themselves. Bad values are replaced, not just reported, so the item ends up
// usable.
void CheckUseable(quelmark::Useable& u, engine::reflect::ReadContext& ctx) {
    // Written as a negated range test so that NaN fails it as well. A value of 1.4 becomes 1,
    // while -0.2 and NaN become 0.
    if (!(u.armIkWeightClamp >= 0 && u.armIkWeightClamp <= 1)) {
        ctx.Error("armIkWeightClamp must lie in 0..1");
        u.armIkWeightClamp = u.armIkWeightClamp > 1 ? 1.0f : 0.0f;
    }
    // The capacities were read into their storage; the counts follow as the property writes do.
    u._maxAmmoInClip = std::max(0.0f, u._maxAmmoInClip);
    // Both capacities are floored at 0 before the counts are written, because the count setters
    // clamp against them. They are assigned directly since SetMaxAmmoInClip and SetMaxAmmoInTotal
    // return early on an equal value: handing them the number already stored would leave the
    // counts at 0.
    u._maxAmmoInTotal = std::max(0.0f, u._maxAmmoInTotal);
    u.SetCurrentAmmoInClip(u._maxAmmoInClip);
    // The qualified name calls the base setter even when a subclass overrides it, so loading only
    // clamps and stores the total. The clip count above goes through virtual dispatch instead, so
    // an override of that setter does run during loading.
    u.Useable::SetCurrentAmmo(u._maxAmmoInTotal);
}
// Extends the base check for guns. CheckUseable runs first, so the ammunition counts and the IK
// clamp are settled before any gun value is examined.
void CheckWeapon(quelmark::Weapon& w, engine::reflect::ReadContext& ctx) {
    CheckUseable(w, ctx);
    // The modifiers are read straight into their storage members, past their setters. Passing each
    // stored value back through its setter here gives loaded data the same treatment as a value
    // set from code. A new modifier with a setter needs a line here as well as its Field entry.
    w.SetZSpeedModifierConst(w._zSpeedModifierConst);
    w.SetZTimeModifierConst(w._zTimeModifierConst);
    w.SetYRecoilModifierConst(w._yRecoilModifierConst);
    w.SetXRecoilModifierConst(w._xRecoilModifierConst);
    w.SetAdsYRecoilModifierConst(w._adsYRecoilModifierConst);
    w.SetAdsXRecoilModifierConst(w._adsXRecoilModifierConst);
    w.SetRecoilDeviationModifierConst(w._recoilDeviationModifierConst);
    w.SetBulletSpreadModifierBase(w._bulletSpreadModifierBase);
    // The callback holds ctx by reference, so it is valid only during this call and must not be
    // kept.
    w.CheckAuthoredValues([&ctx](const std::string& message) { ctx.Error(message); });
}
}  // namespace

using QmUseable = quelmark::Useable;
// The macro's argument ends up in a function name, QmReflect_QmUseable, which RegisterUseableTypes
// calls. A qualified name cannot form part of an identifier, hence the alias.
QM_REFLECT(QmUseable) {
    using T = quelmark::Useable;
    // The strings are the names authored data uses, so a C++ member can be renamed freely but its
    // string cannot without changing the data. The two capacities map to their underscore storage,
    // which is why CheckUseable must finish the job. The methods are virtual, and a pointer to a
    // virtual member still dispatches on the object: calling "Fire" on a gun runs the gun's
    // override, with no second registration needed.
    engine::reflect::Type<T>("Useable")
        .Base<quelmark::HeldItem>()
        .Field("useableAttribute", &T::useableAttribute)
        .Field("handAttach", &T::handAttach)
        .Field("stanceAllowance", &T::stanceAllowance)
        .Field("SwitchToTime", &T::SwitchToTime)
        .Field("SwitchFromTime", &T::SwitchFromTime)
        .Field("allowADSFov", &T::allowADSFov)
        .Field("allowCameraAdjustment", &T::allowCameraAdjustment)
        .Field("disableRun", &T::disableRun)
        .Field("disableMovement", &T::disableMovement)
        .Field("movementSpeedModifier", &T::movementSpeedModifier)
        .Field("disableADS", &T::disableADS)
        .Field("charmSocket", &T::charmSocket)
        .Field("maxAmmoInClip", &T::_maxAmmoInClip)
        .Field("maxAmmoInTotal", &T::_maxAmmoInTotal)
        .Field("wepAnimator", &T::wepAnimator)
        .Field("meleeCooldown", &T::meleeCooldown)
        .Field("meleeDamage", &T::meleeDamage)
        .Field("disabledPopups", &T::disabledPopups)
        .Field("forcePopupUpdate", &T::forcePopupUpdate)
        .Field("disableAimIK", &T::disableAimIK)
        .Field("armIkDownMultiplier", &T::armIkDownMultiplier)
        .Field("armIkWeightClamp", &T::armIkWeightClamp)
        .Field("tpHolsteredPosOffset", &T::tpHolsteredPosOffset)
        .Field("tpHolsteredRotOffset", &T::tpHolsteredRotOffset)
        .Field("disableLeftHandAttachIK", &T::disableLeftHandAttachIK)
        .Field("switchInReference", &T::switchInReference)
        .Field("switchOutReference", &T::switchOutReference)
        .Field("linkedWeapon", &T::linkedWeapon)
        .Field("initializeUseable", &T::initializeUseable)
        .Field("fireUseable", &T::fireUseable)
        .Field("reloadUseable", &T::reloadUseable)
        .Field("singleRoundReload", &T::singleRoundReload)
        .Field("initiateChambering", &T::initiateChambering)
        .Field("prepareUseable", &T::prepareUseable)
        .Field("unprepareUseable", &T::unprepareUseable)
        .Field("outOfAmmo", &T::outOfAmmo)
        .Field("outOfAmmoInClip", &T::outOfAmmoInClip)
        .Field("switchingOut", &T::switchingOut)
        .Field("cancelReloading", &T::cancelReloading)
        .Field("meleeEvent", &T::meleeEvent)
        .Field("onRelease", &T::onRelease)
        .Field("onAbilityRelease", &T::onAbilityRelease)
        .Field("auxillaryAction", &T::auxillaryAction)
        .Method("Fire", &T::Fire)
        .Method("Reload", &T::Reload)
        .Method("Prepare", &T::Prepare)
        .Method("Unprepare", &T::Unprepare)
        .Method("SwitchingIn", &T::SwitchingIn)
        .Check(&CheckUseable);
}

using QmWeapon = quelmark::Weapon;
QM_REFLECT(QmWeapon) {
    using T = quelmark::Weapon;
    // Only what a gun adds is listed; the rest comes through Base. Several strings differ from
    // their members: "projectileTracerID" fills projectileTracerIDAsset, and
    // "bulletSpreadModifier" fills _bulletSpreadModifierBase. Animation events reach the methods
    // at the end by name, so those strings must match the clips. Reloaded is virtual, so the same
    // event on a shotgun runs ShotgunWeapon::Reloaded.
    engine::reflect::Type<T>("Weapon")
        .Base<quelmark::Useable>()
        .Field("projectileSpeed", &T::projectileSpeed)
        .Field("maxPenetrationSteps", &T::maxPenetrationSteps)
        .Field("coolDownRate", &T::coolDownRate)
        .Field("coolDownMax", &T::coolDownMax)
        .Field("fireCoolDownTime", &T::fireCoolDownTime)
        .Field("projectileTracerID", &T::projectileTracerIDAsset)
        .Field("muzzleFlashID", &T::muzzleFlashIDAsset)
        .Field("muzzleDustID", &T::muzzleDustIDAsset)
        .Field("chanceToCreateDust", &T::chanceToCreateDust)
        .Field("smokeTrailID", &T::smokeTrailIDAsset)
        .Field("aiBulletStartOffset", &T::aiBulletStartOffset)
        .Field("noAmmoReference", &T::noAmmoReference)
        .Field("audioLoops", &T::audioLoops)
        .Field("audioLoopHandler", &T::audioLoopHandler)
        .Field("partsToChange", &T::partsToChange)
        .Field("preparedSprayMoveMax", &T::preparedSprayMoveMax)
        .Field("unpreparedSprayMoveMax", &T::unpreparedSprayMoveMax)
        .Field("leftHandAttach", &T::leftHandAttach)
        .Field("tracerExitPosition", &T::tracerExitPosition)
        .Field("audioProxy", &T::audioProxy)
        .Field("tpPositionOffset", &T::tpPositionOffset)
        .Field("tpRotationOffset", &T::tpRotationOffset)
        .Field("overrideUpperBody", &T::overrideUpperBody)
        .Field("allowZRecoil", &T::allowZRecoil)
        .Field("zSpeedModifierConst", &T::_zSpeedModifierConst)
        .Field("zTimeModifierConst", &T::_zTimeModifierConst)
        .Field("yRecoilModifierConst", &T::_yRecoilModifierConst)
        .Field("xRecoilModifierConst", &T::_xRecoilModifierConst)
        .Field("adsYRecoilModifierConst", &T::_adsYRecoilModifierConst)
        .Field("adsXRecoilModifierConst", &T::_adsXRecoilModifierConst)
        .Field("recoilDeviationModifierConst", &T::_recoilDeviationModifierConst)
        .Field("bulletSpreadModifier", &T::_bulletSpreadModifierBase)
        .Field("fireReference", &T::fireReference)
        .Field("silencedFireReference", &T::silencedFireReference)
        .Field("genericReloadReference", &T::genericReloadReference)
        .Field("reloadIsSpatial", &T::reloadIsSpatial)
        .Field("genericInspectReference", &T::genericInspectReference)
        .Field("meshRenderers", &T::meshRenderers)
        .Field("changedWeaponAmmoStats", &T::changedWeaponAmmoStats)
        .Field("delayWeaponFireSound", &T::delayWeaponFireSound)
        // Recoil
        .Field("recoilRecoverSpeed", &T::recoilRecoverSpeed)
        .Field("impulseSource", &T::impulseSource)
        .Field("impulseCooldown", &T::impulseCooldown)
        .Field("preparedSprayXCurve", &T::preparedSprayXCurve)
        .Field("preparedSprayYCurve", &T::preparedSprayYCurve)
        .Field("unpreparedSprayXCurve", &T::unpreparedSprayXCurve)
        .Field("unpreparedSprayYCurve", &T::unpreparedSprayYCurve)
        .Field("unpreparedZRecoil", &T::unpreparedZRecoil)
        .Field("preparedZRecoil", &T::preparedZRecoil)
        .Field("recoilDelay", &T::recoilDelay)
        .Field("recoilPullbackLength", &T::recoilPullbackLength)
        // Reload: the gun model's animation events
        .Method("Reloaded", &T::Reloaded)
        .Method("PlaySingleLoadAnim", &T::PlaySingleLoadAnim)
        .Method("ReleaseInvoke", &T::ReleaseInvoke)
        .Method("ManualOnDisable", &T::ManualOnDisable)
        .Method("ChangeObjects", &T::ChangeObjects)
        .Check(&CheckWeapon);
}

using QmPrepareable = quelmark::Prepareable;
QM_REFLECT(QmPrepareable) {
    using T = quelmark::Prepareable;
    // StartPreparing has an empty body but is registered all the same, so authored calls to it
    // have a target. The "unprepareUseable" here is a different event class from the item's field
    // of that name, so listeners bound to one do not hear the other.
    engine::reflect::Type<T>("Prepareable")
        .Base<engine::Component>()
        .Field("useable", &T::useable)
        .Field("preparedUseable", &T::preparedUseable)
        .Field("unprepareUseable", &T::unprepareUseable)
        .Method("StartPreparing", &T::StartPreparing)
        .Method("Prepared", &T::Prepared)
        .Method("Unprepare", &T::Unprepare);
}

using QmAcogAttachmentEntity = quelmark::AcogAttachmentEntity;
// Lists only the four fields this variant adds to AttachmentEntity. It has no Check, so their
// values are taken as read.
QM_REFLECT(QmAcogAttachmentEntity) {
    using T = quelmark::AcogAttachmentEntity;
    engine::reflect::Type<T>("AcogAttachmentEntity")
        .Base<quelmark::AttachmentEntity>()
        .Field("fullScope", &T::fullScope)
        .Field("adsScope", &T::adsScope)
        .Field("shaderObject", &T::shaderObject)
        .Field("nonShaderObject", &T::nonShaderObject);
}

using QmPlaceable = quelmark::Placeable;
QM_REFLECT(QmPlaceable) {
    // The registered name is "PlaceableBase", not the class name, and data has to use that
    // spelling. The type adds no fields or methods of its own.
    engine::reflect::Type<quelmark::Placeable>("PlaceableBase").Base<quelmark::Entity>();
}

// These stand at global scope, like the QM_REFLECT blocks above, so the unqualified calls inside
// namespace quelmark find the functions through the enclosing scope.
QM_REFLECT_DECLARE(QmUseable);
QM_REFLECT_DECLARE(QmWeapon);
QM_REFLECT_DECLARE(QmPrepareable);
QM_REFLECT_DECLARE(QmAcogAttachmentEntity);
QM_REFLECT_DECLARE(QmPlaceable);

namespace quelmark {
// Single entry point for the held-item types. Adding a type above takes three steps: its
// QM_REFLECT block, a declaration beside the others and a call in this list.
void RegisterUseableTypes() {
    weapons::RegisterProjectileSimulationTypes();
    weapons::RegisterGunSmokeEntityType();
    // Useable goes before Weapon, which names it as its base; keep a base ahead of the types built
    // on it.
    QmReflect_QmUseable();
    QmReflect_QmWeapon();
    QmReflect_QmPrepareable();
    QmReflect_QmAcogAttachmentEntity();
    QmReflect_QmPlaceable();
    RegisterReloadableType();
    weapons::RegisterKnifeWeaponType();
}
}  // namespace quelmark
