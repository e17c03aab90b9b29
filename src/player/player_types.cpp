/*
 * Describes the operator entity to the type registry and gives the program one entry point that
 * registers the player types and several related groups. The entity's description has two layers:
 * plain fields by name, then a replication wrapper around the same type object that adds change
 * hooks, synchronised values and remote methods. RegisterPlayerTypes then calls the reflection
 * functions one after another, with the Register functions of neighbouring modules between them.
 * Two steps there are conditional: the character mover is described only when the registry lacks
 * it, and the stats record is added to its catalogue a single time.
 */
#include "player/fly_cam_trailer.hpp"
#include "player/player_types.hpp"

#include "core/services/fortify_services.hpp"
#include "hud/input/input_controls.hpp"

#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/wire/networked_value.hpp"
#include "player/camera_helpers.hpp"
#include "player/character_arms_entity.hpp"
#include "player/controllers.hpp"
#include "player/drone_controller.hpp"
#include "player/debuff_component.hpp"
#include "player/near_hit_component.hpp"
#include "player/grapple_components.hpp"
#include "player/kill_box.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/rhino_drone.hpp"
#include "player/mantle_component.hpp"
#include "player/stats.hpp"
#include "player/security_camera_controller.hpp"
#include "player/test_dummy_entity.hpp"
#include "weapons/shotgun_weapon.hpp"
#include "weapons/weapon_controller.hpp"

// The names given as strings are what the registry knows, and the member pointers are what they
// reach. A member can therefore be renamed in C++ without touching its registered name, while
// changing a string changes the name by which data finds the field.
QM_REFLECT(QmPlayerEntity) {
    using T = quelmark::player::PlayerEntity;
    // Two names differ from their members: "statReader" reaches statSettings and
    // "highlightMaterial" reaches highlightMaterialAsset. Searching for the registered name alone
    // will not find those members.
    auto type = engine::reflect::Type<T>("PlayerEntity")
                    .Base<quelmark::Entity>()
                    .Field("masterParent", &T::masterParent)
                    .Field("centerMass", &T::centerMass)
                    .Field("centerGrappleBase", &T::centerGrappleBase)
                    .Field("gunCamera", &T::gunCamera)
                    .Field("camerasParent", &T::camerasParent)
                    .Field("gunCameraFov", &T::gunCameraFov)
                    .Field("playerArms", &T::playerArms)
                    .Field("fpMovementDampening", &T::fpMovementDampening)
                    .Field("aimTarget", &T::aimTarget)
                    .Field("armAimTarget", &T::armAimTarget)
                    .Field("aimTargetParent", &T::aimTargetParent)
                    .Field("statReader", &T::statSettings)
                    .Field("movementController", &T::movementController)
                    .Field("weaponController", &T::weaponController)
                    .Field("headBob", &T::headBob)
                    .Field("input", &T::input)
                    .Field("localImpulseSource", &T::localImpulseSource)
                    .Field("popupController", &T::popupController)
                    .Field("audioListener", &T::audioListener)
                    .Field("animationNetwork", &T::animationNetwork)
                    .Field("operatorNetwork", &T::operatorNetwork)
                    .Field("threeDSoundOffsetTrans", &T::threeDSoundOffsetTrans)
                    .Field("armsParent", &T::armsParent)
                    .Field("armsRotationParent", &T::armsRotationParent)
                    .Field("armsTweanGO", &T::armsTweanGO)
                    .Field("armSprayContainer", &T::armSprayContainer)
                    .Field("throwableTransform", &T::throwableTransform)
                    .Field("gadgetLineRenderer", &T::gadgetLineRenderer)
                    .Field("tpXSpeed", &T::tpXSpeed)
                    .Field("headCamera", &T::headCamera)
                    .Field("tpFrameDelayMax", &T::tpFrameDelayMax)
                    .Field("crouchOffsetY", &T::crouchOffsetY)
                    .Field("standingOffsetY", &T::standingOffsetY)
                    .Field("grapplingOffsetY", &T::grapplingOffsetY)
                    .Field("movementAnimDamp", &T::movementAnimDamp)
                    .Field("backupControllerSwitchTimer", &T::backupControllerSwitchTimer)
                    .Field("highlightMaterial", &T::highlightMaterialAsset)
                    .Field("operatorPopup", &T::operatorPopup)
                    .Field("debuffComponent", &T::debuffComponent)
                    .Field("nearHitComponent", &T::nearHitComponent)
                    .Field("headshotDeathEvent", &T::headshotDeathEvent)
                    .Field("isAI", &T::isAI);
    // The wrapper takes the type object built above, so the fields and the replicated parts belong
    // to one description of PlayerEntity.
    quelmark::Replicated<T> replicated(type);
    // Each SyncValue names its hook by string, and that string has to match a Hook entry of this
    // chain; renaming a hook means changing both. Nine values share OnTriggerStateChanged, five
    // share OnBooleanStateChanged, and inSpawnProtection has its own. The value's name does not
    // tell which group it is in: IsVaulting goes through the trigger hook, while IsCrouching goes
    // through the boolean one.
    replicated.Hook("OnTriggerStateChanged", &T::OnTriggerStateChanged)
        .Hook("OnBooleanStateChanged", &T::OnBooleanStateChanged)
        .Hook("OnSpawnProtectionChanged", &T::OnSpawnProtectionChanged)
        .SyncValue("IsVaulting", &T::IsVaulting, "OnTriggerStateChanged")
        .SyncValue("Reload", &T::Reload, "OnTriggerStateChanged")
        .SyncValue("Melee", &T::Melee, "OnTriggerStateChanged")
        .SyncValue("Deploy", &T::Deploy, "OnTriggerStateChanged")
        .SyncValue("GrappleDeploy", &T::GrappleDeploy, "OnTriggerStateChanged")
        .SyncValue("UnDeploy", &T::UnDeploy, "OnTriggerStateChanged")
        .SyncValue("Grab", &T::Grab, "OnTriggerStateChanged")
        .SyncValue("IsProning", &T::IsProning, "OnBooleanStateChanged")
        .SyncValue("Aiming", &T::Aiming, "OnBooleanStateChanged")
        .SyncValue("IsCrouching", &T::IsCrouching, "OnBooleanStateChanged")
        .SyncValue("IsGrappling", &T::IsGrappling, "OnBooleanStateChanged")
        .SyncValue("UnGrapple", &T::UnGrapple, "OnTriggerStateChanged")
        .SyncValue("IsRunning", &T::IsRunning, "OnBooleanStateChanged")
        .SyncValue("Ping", &T::Ping, "OnTriggerStateChanged")
        .SyncValue("inSpawnProtection", &T::inSpawnProtection, "OnSpawnProtectionChanged")
        .RemoteMethod("PlayerSoundRPCListener", &T::PlayerSoundRPCListener)
        .RemoteMethod("DevilSpottedPlayer", &T::DevilSpottedPlayer)
        .RemoteMethod("DevilUnSpottedPlayer", &T::DevilUnSpottedPlayer)
        .RemoteMethod("DevilDetected", &T::DevilDetected)
        .RemoteMethod("DefusingStateChanged", &T::DefusingStateChanged);
}

// These declarations stand at global scope, where QM_REFLECT is also used, so that the calls below
// reach the same functions; inside the namespace they would name different ones. Each function
// declared in this block is called once in RegisterPlayerTypes, so a type added here also needs
// its call there.
QM_REFLECT_DECLARE(QmPlayerEntity);
QM_REFLECT_DECLARE(QmLocalFootstepComponent);
QM_REFLECT_DECLARE(QmPlayerStats);
QM_REFLECT_DECLARE(QmPlayerStatsSettings);
QM_REFLECT_DECLARE(QmPlayerStatsReaderSettings);
QM_REFLECT_DECLARE(QmHitable);
QM_REFLECT_DECLARE(QmBodyPart);
QM_REFLECT_DECLARE(QmBodyPartHolder);
QM_REFLECT_DECLARE(QmPlayerModelEntity);
QM_REFLECT_DECLARE(QmCharacterArmsEntity);
QM_REFLECT_DECLARE(QmAnimationEntity);
QM_REFLECT_DECLARE(QmMovementController);
QM_REFLECT_DECLARE(QmControllerHandler);
QM_REFLECT_DECLARE(QmControllerBase);
QM_REFLECT_DECLARE(QmOperatorController);
QM_REFLECT_DECLARE(QmHealthComponent);
QM_REFLECT_DECLARE(QmDroneHealthComponent);
// World markers of controllables, operators and drones.
QM_REFLECT_DECLARE(QmControllerMarkerMaintainer);
QM_REFLECT_DECLARE(QmPlayerMarker);
QM_REFLECT_DECLARE(QmDroneMarker);
QM_REFLECT_DECLARE(QmThrowableHealthComponent);
QM_REFLECT_DECLARE(QmBasicDeathCamLogic);
QM_REFLECT_DECLARE(QmUpperIKRotation);
QM_REFLECT_DECLARE(QmCameraBridge);

namespace quelmark::player {

// Runs on the caller's thread from top to bottom and returns nothing. Only the stats record at the
// end is guarded by a static; a second call would go through the other registrations again.
void RegisterPlayerTypes() {
    QmReflect_QmPlayerStats();
    QmReflect_QmPlayerStatsSettings();
    QmReflect_QmPlayerStatsReaderSettings();
    QmReflect_QmHitable();
    QmReflect_QmBodyPart();
    QmReflect_QmBodyPartHolder();
    QmReflect_QmPlayerModelEntity();
    QmReflect_QmCharacterArmsEntity();
    QmReflect_QmAnimationEntity();
    QmReflect_QmMovementController();
    QmReflect_QmOperatorController();
    QmReflect_QmHealthComponent();
    QmReflect_QmDroneHealthComponent();
    QmReflect_QmControllerMarkerMaintainer();
    QmReflect_QmPlayerMarker();
    QmReflect_QmDroneMarker();
    QmReflect_QmThrowableHealthComponent();
    QmReflect_QmBasicDeathCamLogic();
    QmReflect_QmUpperIKRotation();
    QmReflect_QmCameraBridge();
    RegisterCameraHelperTypes();
    QmReflect_QmPlayerEntity();
    QmReflect_QmLocalFootstepComponent();
    QmReflect_QmControllerHandler();
    // ControllerBase is described before RegisterSecurityCameraTypes runs further down, whose
    // camera type names it as its base.
    QmReflect_QmControllerBase();
    RegisterAreaHitTypes();
    RegisterDebuffTypes();
    weapons::RegisterWeaponTypes();
    RegisterUseableTypes();
    RegisterShotgunTypes();
    RegisterGrappleTypes();
    RegisterSecurityCameraTypes();
    RegisterTrainingDummyTypes();
    RegisterHudInputTypes();
    RegisterFlyCamTrailerTypes();
    // The operator template's character mover is built from data; the engine's registration
    // wins when it has its own.
    namespace r = engine::reflect;
    // The lookup goes by C++ type, not by name. When it finds a description, nothing is added;
    // otherwise CharacterController gets a minimal one with Component as base and no fields.
    if (!r::Find(typeid(engine::CharacterController)))
        r::Type<engine::CharacterController>("CharacterController").Base<engine::Component>();
    RegisterOperatorStateData();
    // The drone types go ahead of the rhino drone, whose description names DroneController as its
    // base and adds the shared drone values on top.
    RegisterDroneControllerTypes();
    RegisterRhinoDroneTypes();
    RegisterTraversalTypes();
    // The comma expression drops what Add returns and yields true, so the static exists only to
    // make Add run on the first call. The catalogue name is a string of its own and stays the same
    // if the C++ type moves to another namespace.
    static const bool once = (RecordClassCatalog::Add<Stats>("Quelmark.Player.Stats"), true);
    (void)once;
}

}  // namespace quelmark::player
