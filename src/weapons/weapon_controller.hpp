#pragma once
// The operator's item holder: the loadout built in hand (weapon_loadout.cpp), the switch
// protocol and the item buttons (weapon_switching.cpp), the input wiring, the stance check,
// `Fire` and the per-frame queries (weapon_controller.cpp). One sits on every operator object,
// player or bot, next to its PlayerEntity.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/item_object.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "weapons/useable.hpp"
#include "weapons/useable_events.hpp"

namespace quelmark {
class SelectionResult;
class HitObjectRequest;
class AnimationEventAudioProxy;
class GameplayUIManager;
enum class ImpactMaterial : int32_t;
class NetworkView;
class Weapon;
class Gadget;
class UtilityUseable;
class FortificationUseable;
class IFortificationZone;
class MatchPlayer;
class EmpUtilities;
class Placeable;
class IOperatorAbility;
}  // namespace quelmark
namespace quelmark::backend {
class AttachmentObject;
}
namespace quelmark::player {
class PlayerEntity;
class ArmMovementTweaning;
}  // namespace quelmark::player

namespace quelmark::weapons {

// Raised with the item concerned after every fire, release, ability release and completed reload.
class UpdateAmmoEvent : public EventManager<UpdateAmmoEvent, Useable*> {};

class WeaponController : public engine::Component,
                         public IDisposableComponent,
                         public IInputListener,
                         public IHeldItemHolder,
                         public IPickupReceiver {
public:
    WeaponController();
    ~WeaponController() override;

    // ---------------------------------------------------------------- fields
    // The item in the main hand (none before the first switch and after clearing), the target
    // of the switch in progress, the off-hand item, the loadout slots and the objective carrier.
    engine::Ref<Useable> currentUseable;
    engine::Ref<Useable> nextUseable;
    engine::Ref<Useable> offHandUseable;
    engine::Ref<Useable> primaryUseable;
    engine::Ref<Useable> secondaryUseable;
    engine::Ref<Useable> objectiveUseable;
    // The last primary, secondary or primary-off-hand item held: the target of a switch back.
    engine::Ref<Useable> previousMainUseable;
    engine::Ref<Useable> primaryKnife;
    // The defuser utility, remembered the first time it is switched to.
    engine::Ref<EmpUtilities> empdefuserUseableCache;
    // The fixed test loadout built when startDebug is set.
    std::vector<std::shared_ptr<ItemObject>> weaponIdentities, gadgetIdentities, assaultGrenadeIdentities,
        fortificationIdentities, utilityIdentities, abilityIdentities;
    // First-person hand root (items are parented here; defaults to the own transform), the
    // left-hand attach point, the third-person back attach point, the left-hand detonator.
    engine::Ref<engine::Transform> rootPosition;
    engine::Ref<engine::Transform> leftHandAttach;
    engine::Ref<engine::Transform> backAttach;
    engine::Ref<engine::SkinnedMeshRenderer> leftHandDetonator;
    // The arms' camera (set when the arms are assembled).
    engine::Ref<engine::Transform> armsCamera;
    // Objects this operator has placed with gadgets and with its ability.
    std::vector<engine::Ref<Placeable>> placedUseableGadgets;
    std::vector<engine::Ref<Placeable>> placedUseableAbilityGadgets;
    float meleeCastDistance = 3;
    float meleeWallNormalizedMulti = 0.01f;
    int32_t meleeLayers = ~0;
    engine::Ref<AnimationEventAudioProxy> thidPersonAudioProxy;
    engine::Ref<player::ArmMovementTweaning> armMovementTweaning;
    float checkDistance = 2;
    int32_t interactableLayer = ~0;
    bool isFortifying = false;
    std::string meleeReference;
    float holdTimeForKnife = 0.25f;
    float holdTimeForDroneUtility = 0.5f;  // 0.1 to 1
    // The controller's events (plain members, so authored data can bind calls to them).
    UpdateAmmoEvent updateAmmo;
    UseableSwitchedWithPreviousWeaponEvent useableSwitchedWithPrevious;
    UseableSwitchedEvent useableSwitched;
    SwitchingUseableEvent switchingUseable;
    WeaponsMountedEvent weaponsMounted;
    MeleeSwing meleeSwing;
    BuildingCompletedEvent buildingCompletedEvent;
    ChangeButtonComplexStateEvent changeButtonComplexStateEvent;
    EnableButtonEvent enableHUDButtonEvent;
    HideButtonEvent hideHUDButtonEvent;
    // The loadout's first-person items in mounting order, and by kind.
    std::vector<engine::Ref<Useable>> allUseables;
    std::vector<engine::Ref<Weapon>> weapons;
    std::vector<engine::Ref<Gadget>> gadgets;
    std::vector<engine::Ref<FortificationUseable>> fortifications;
    std::vector<engine::Ref<UtilityUseable>> utilities;
    // Ability items (each also a Useable; the interface is reached from it).
    std::vector<engine::Ref<Useable>> abilities;
    std::vector<engine::Ref<Gadget>> assaultGrenades;
    std::vector<engine::Ref<Gadget>> droneGadgets;
    // Every first-person item by its catalogue id: the link to its third-person twin.
    std::map<std::string, engine::Ref<Useable>> keyedUseables;
    engine::Ref<Weapon> offHandThirdPersonItem;
    engine::Ref<Weapon> m_currentThirdPersonWeapon;
    // Copied from the item at each switch; before the first switch the aim camera follows the
    // field of view as with an item that allows it.
    bool allowADSFov = true;
    bool allowCameraAdjustment = false;
    std::string currentThirdPersonID;
    bool startDebug = false;
    engine::Ref<engine::Transform> thirdPersonRightWepAttach;
    engine::Ref<engine::Transform> thirdPersonLeftWepAttach;
    engine::Ref<engine::Animator> thirdPersonAnimator;
    engine::Ref<player::PlayerEntity> m_PlayerEntity;
    std::shared_ptr<SelectionResult> m_CachedSelectionResult;
    engine::RoutineHandle _switchCooldown;
    bool canBeCancelled = false;
    int32_t numberOfItems = 0;
    int32_t itemIterator = 0;
    int32_t thirdPersonIterator = 0;
    bool _weaponsInitialized = false;
    engine::RoutineHandle initTPWeaponRoutine;
    engine::RaycastHit fortificationHit;
    // The collider of fortificationHit, checked before the build starts (it may be destroyed
    // while the switch runs).
    engine::Ref<engine::Collider> fortificationCollider;
    engine::Ref<NetworkView> _view;
    engine::Ref<NetworkView> disposalView_;  // the view whose disposal list holds this controller
    engine::Ref<engine::Transform> _weaponTracerExitPos;
    engine::RoutineHandle beginPlayCoroutine;
    engine::RaycastHit _hit;
    engine::RaycastHit _secondHit;
    bool pickingUpAttachments = false;
    std::vector<std::shared_ptr<backend::AttachmentObject>> pickUpAttachments;
    int32_t pickupUseableAmmoOverride = 0;

    // ---------------------------------------------------------------- properties
    player::PlayerEntity* playerEntity();
    NetworkView* view();
    // The cached selection, else the instantiation data's "selection" (logged when missing).
    std::shared_ptr<SelectionResult> currentSelection();
    Weapon* currentThirdPersonWeapon() const;
    void SetCurrentThirdPersonWeapon(Weapon* value);
    // Handle of the switch routine in progress; running means a switch is under way.
    const engine::RoutineHandle& switchCooldown() const { return _switchCooldown; }
    void SetSwitchCooldown(engine::RoutineHandle value) { _switchCooldown = value; }
    bool weaponsInitialized() const { return _weaponsInitialized; }
    void SetWeaponsInitialized(bool value) { _weaponsInitialized = value; }
    // The local player controls this operator.
    virtual bool isCurrentlyUsedAndMine();
    engine::Transform* weaponTracerExitPos() const { return _weaponTracerExitPos.get(); }
    void SetWeaponTracerExitPos(engine::Transform* value) { _weaponTracerExitPos = value; }
    // isCurrentlyUsedAndMine and not knocked out.
    bool InControl();

    // ---------------------------------------------------------------- life cycle
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    void SubscribeToInputs(InputControlComponent* input) override;
    void UnSubscribeFromInputs(InputControlComponent* input) override;
    // The validation hook: rootPosition defaults to the own transform (the events are members).
    virtual void OnValidate();
    void Awake() override;
    void Start() override;
    // Listens for the arms (once the operator entity and its event exist; safe to call again).
    void BindArmsReady();
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    virtual void HandlePlayerModel();
    virtual void WeaponControllerInitialize();
    // Puts the controller on its view's disposal list (once): the view's despawn clears the
    // life's items, so a pooled operator's next life mounts its loadout afresh.
    void ListForDisposal();
    // Called after every arms assembly; the entity wires the five arm-event handlers below
    // (and removes them when it replaces the arms).
    void AddArmListeners();
    int addArmListenersCalls = 0;
    virtual void OnDeath();
    player::PlayerEntity* GetPlayerEntity() { return playerEntity(); }

    // ---------------------------------------------------------------- queries and fire
    bool IsSwitching() const { return _switchCooldown.running(); }
    bool IsReloading() const;
    bool IsEmpty() const;
    bool UseableIsPrepared() const;
    bool RunningDisabled() const;
    bool MovementDisabled() const;
    float MovementModifier() const;
    virtual void Fire();
    bool PlayerStanceCheck(Useable* item);
    // The remote sound code to every copy (1 switch-in, 2 reload, 3 detonator, 5 select, 6 melee).
    void SendPlayerSound(int32_t code);
    // How often each code (0 to 15) was asked for (sent when the operator has a view).
    std::array<int, 16> playerSoundCounts{};
    // The local player of the current match (the network's), or none.
    virtual std::shared_ptr<MatchPlayer> localMatchPlayer() const;

    // ---------------------------------------------------------------- item input (release, reload,
    // aim, melee, scope, fortify, pickup, drop, detonators, utilities)
    void AbilityRelease();
    virtual void Release();
    void Reload();
    void Inspect();
    void Ping(InputEventData data);
    void MeleeInput();
    // The swing (reached through the held gun's Melee): animation, sound, the melee cast and
    // its hit requests; a breakable surface's far face is cast one frame later (ExtraWallDelay).
    void MeleeAction();
    void ExtraWallDelay(engine::RaycastHit hit, std::shared_ptr<ItemObject> item,
                        std::shared_ptr<HitObjectRequest> firstHit, bool isKnife);
    void AuxillaryInput();
    void FortifyFromInput();
    void CancelFortify();
    void AltClientFortify();
    // The build item for the zone on fortificationHit's collider drawn without switch
    // animations; false (nothing changes) without one or when the stance refuses it.
    bool SwitchToBuildGadget();
    // The first build item of the zone's kind; none is logged.
    FortificationUseable* GetBuildGadget(const IFortificationZone* zone);
    void StartBuilding(Useable* item);
    void CompletedBuilding();
    // A bot's build on the zone from the stand point on its side.
    bool AIFortify(IFortificationZone* zone);
    // The point 0.65 from the zone on the operator's side of it.
    engine::Vector3 BuildFortificationPosOffset(const IFortificationZone& zone);
    // Notices of the fortify control (the HUD shows the keyed ones in the player's language).
    static constexpr const char* kWrongDirectionText = "Wrong Direction";
    static constexpr int kWrongDirectionKey = 165;
    static constexpr const char* kCannotTearDownText = "This cannot be torn down";
    static constexpr int kCannotTearDownKey = 163;
    // Text 162 (these words when the word list has none); the kind's name follows.
    static constexpr int kNoneLeftKey = 162;
    static constexpr const char* kNoneLeftText = "No reinforcements left: ";
    static constexpr float kBuildStandOffset = 0.65f;
    void Pickup();
    void DropInput();
    void RequestDefusingBomb();
    bool IsDefusing() const;
    void UseGadget();
    void DetonatePlaceable(bool fromInput);
    void StartUsingUtility(Useable* item);
    void CompletedUsingUtility();
    static constexpr const char* kSelectSound = "event:/GenericSelect";
    static constexpr const char* kDenySound = "event:/GenericDeny";
    void Prepare(bool overrideIsPreparedCheck);
    void Unprepare();
    void ToggleScopeEffect(bool value);
    void InitiateRoundChambering();
    void SingleRoundLoad();
    void ShowDetonator();
    void HideDetonator();
    void LeftHandDetonate();
    // The held gun's fire cooldown and spread recovery as the look code reads them.
    bool holdsGun() const;
    bool gunInFireCooldown() const;
    float gunRecoverSpeed() const;
    // Last scope effect asked for.
    bool scopeEffect = false;
    // Calls of the steps whose item behaviour lands later, and of the arms' animation events
    // (counted before the control checks).
    int fortifyCalls = 0, cancelFortifyCalls = 0, altClientFortifyCalls = 0, pickupCalls = 0, defuseRequests = 0,
        useGadgetCalls = 0, roundChamberingCalls = 0, singleRoundLoadCalls = 0, showDetonatorCalls = 0,
        hideDetonatorCalls = 0, leftHandDetonateCalls = 0;

    // ---------------------------------------------------------------- loadout
    engine::Routine BeginPlayAsync(std::shared_ptr<SelectionResult> result);
    void BeginPlayDebug();
    void PrepareItem(Entity* item, bool equipImmediate);
    virtual void SpawnThirdPersonWeaponsOnFPWeapons(Useable* item, std::shared_ptr<ItemObject> entry);
    void InitThirdPersonWeapon(std::shared_ptr<ItemObject> entry, Useable* item);
    void FinalizeTPWeapon(Entity* twin, Useable* item);
    virtual void FinishedSetup(bool equipImmediate);
    void FinishedTPSetup();
    void HandleWeaponConnections(Weapon* weapon, std::shared_ptr<ItemObject> entry);
    void SetupAttachments(Weapon* weapon, std::shared_ptr<ItemObject> entry);
    void ConnectAttachments(Weapon* weapon, const std::vector<std::shared_ptr<backend::AttachmentObject>>& list);
    void ConnectCosmetics(Weapon* weapon);
    void PickupAttachment(const std::vector<std::shared_ptr<backend::AttachmentObject>>& list) override;
    void AttachmentOffsets();
    engine::Transform* GetWepAttach(Useable* item);
    engine::Transform* GetTPAttach(Useable* item);
    void HandleTPPrimaryAttach(Weapon* twin, bool attach);
    void HandleOffHandThirdPersonUseable();
    void ClearWeapons();
    void ClearFPWeapons();
    void ClearTPWeapons();
    // A picked-up item to mount (then drawn), with its attachments and ammunition.
    void PickUpItem(std::shared_ptr<ItemObject> entry, const std::vector<std::shared_ptr<backend::AttachmentObject>>& attachments,
                    int32_t ammo) override;

    // ---------------------------------------------------------------- switching
    virtual void SwitchUseable(Useable* next, bool skipSwapAnim, bool fastSwitch);
    void CancelSwitch(bool fastSwitch);
    virtual bool CanSwitchToGadget(Useable* next);
    virtual engine::Routine SwitchCooldown(float cooldown, engine::Ref<Useable> next, bool skipSwapAnim);
    // False refuses the switch; replacement is the item to switch to instead.
    bool CheckUseableForObjective(Useable* next, Useable*& replacement);
    void SwitchToUseableFromInput();
    virtual void SwitchToGadget();
    void SwitchGadget(Gadget* gadget);
    void SwitchToAbility();
    void SwitchToKnife();
    void SwitchToGrenades();
    void SwitchToAssaultGrenade(Useable* item);
    void SwitchToDrone(InputEventData data);
    void SwitchToDroneGadget();
    template <class T>
    T* GetUtilityGadget();
    template <class T>
    void SwitchToUtilityGadget();
    virtual void OnWeaponSwitchOutEvent();
    virtual void WeaponSwitchOut();
    void HandlePassiveGadgetsOnSwitch(const std::string& weaponID, const std::string& offHandID);

    const char* typeName() const override { return "WeaponController"; }

    // What the hit presentation reads (IHeldItemHolder). A remote shooter's "Fire" runs the
    // shown third-person gun's fire effects, other names go to the third-person audio proxy;
    // the first-person case knows only "Fire". Both are counted.
    HeldItem* heldItem() const override { return currentUseable.get(); }
    HeldItem* thirdPersonHeldItem() const override;
    engine::Transform* thirdPersonMuzzle() const override { return _weaponTracerExitPos.get(); }
    void PlayTPGunSound(const std::string& audio) override;
    void PlayFPGunSound(const std::string& audio) override;
    static constexpr const char* kFireSoundName = "Fire";
    int thirdPersonGunSounds = 0;
    int firstPersonGunSounds = 0;

    // The last no-ammunition notice shown (text 166, a space and the item's name).
    std::string lastNotice;
    static constexpr int kNoAmmoKey = 166;
    static constexpr const char* kNoAmmoText = "No ammunition:";
    int switchOutEventCalls = 0;

protected:
    // ---- loadout (weapon_loadout.cpp): one id handled on the first-person side, the
    // third-person side, or both; each side completes when its counter reaches numberOfItems.
    void CountFirstPersonHandled();
    void CountThirdPersonHandled();
    void CountItemHandled();
    // Advanced by ClearWeapons: pool answers for an earlier life are not mounted.
    uint64_t loadoutGeneration_ = 0;

    // Whose switch requests are served: the local player's while it uses this operator (a
    // bot's holder: the client that runs the bot).
    virtual bool SwitchesRunHere();
    // This client watches the operator in first person.
    bool WatchedHere();
    // An item a switch may go to: none, not a gadget, a utility, or a gadget with ammunition.
    static bool GadgetUsable(const Useable* next);
    // The switch routine's first steps: the main item to come back to and, with an item held,
    // the item a null request means and the switch-out time.
    void PlanSwitchOut(Useable*& next, float& cooldown);
    // The off-hand rule for the item switched to (the held item then becomes the secondary);
    // returns the item moved to the off hand, if any. Objects are shown only with showObjects.
    Useable* PlaceOffHand(Useable* next, bool showObjects);
    // After the switch-in time: the held item's upper-body IK values and its third-person twin.
    void TakeUpHeldItem(Useable& now);
    // The gadget control once its guard has passed.
    void SwitchToFirstGadget();
    // Starts the switch routine and stores its handle; the routine forgets the handle when it
    // ends only while the handle is still its own.
    void StartSwitch(float cooldown, Useable* next, bool skipSwapAnim);
    void EndSwitch(uint64_t serial);
    // The serial a switch routine takes when it starts (EndSwitch is given it back).
    uint64_t TakeSwitchSerial() { return ++switchSerial_; }
    // The refusals of a switch request (the stance check optional).
    bool SwitchAllowed(Useable* next, bool stanceCheck);
    // The gadget and throwable switch: nothing held draws the first gun without switch-out time.
    void SwitchToItem(Useable* item, bool stanceCheck);
    // The build hand-offs the loadout's clearing removes: CompletedBuilding from a held build
    // item's completion event, StartBuilding from useableSwitched.
    void StopListeningForBuildCompletion(FortificationUseable& item);
    void StopBuildingOnSwitch();
    // The toggle-back rule: cancel, set nextUseable, replay the held item's switch-in.
    void ToggleBack(Useable* next);
    // Shows text 166 and the item's name on the HUD.
    void ShowNoAmmo(Useable* item);
    // Untyped half of SwitchToUtilityGadget<T>.
    void SwitchToUtility(UtilityUseable* utility);
    UtilityUseable* FirstUtility(bool (*matches)(UtilityUseable*));

    // ---- item actions (weapon_actions.cpp): what the swing hands to the match's effects.
    void SpawnMeleeImpact(engine::Vector3 point, engine::Vector3 normal, ImpactMaterial material);
    void MeleeBloodSplatter(engine::Vector3 point, engine::Vector3 direction);
    // The HUD manager of the match scene, or none.
    static GameplayUIManager* CurrentHud();

private:
    // The twenty bindings in one list, so subscribing and unsubscribing walk the same entries.
    template <class F>
    void ForEachBinding(OperatorInputsComponent& in, F f);
    engine::Ref<player::PlayerEntity> armsReadyOwner_;
    // The switch routines still running (a request in the switch-in phase leaves the old one
    // running beside the new one), by the serial each took when it started.
    struct SwitchRun {
        uint64_t serial = 0;
        engine::RoutineHandle handle;
    };
    std::vector<SwitchRun> switchRuns_;
    uint64_t switchSerial_ = 0;
    bool armsReadyBound_ = false;
    bool utilityListener_ = false;
    bool buildingListener_ = false;
    // The ray of the fortify control; false without a hit.
    bool FortifyRay(engine::RaycastHit& hit);
    // The HUD notice of a refused fortify attempt.
    void ShowFortifyNotice(const std::string& text, int languageKey);
    // Keeps the fortify ray's hit (and a handle on its collider) for the build.
    void KeepFortificationHit(const engine::RaycastHit& hit);
    // The drone and camera buttons back, as the end of a build gives them.
    void ShowFortifyButtons();
    // A switch to the build item that will not reach it: the holder is no longer fortifying.
    void EndFortifyWithoutBuild();
};

template <class T>
T* WeaponController::GetUtilityGadget() {
    return dynamic_cast<T*>(FirstUtility([](UtilityUseable* u) { return dynamic_cast<T*>(u) != nullptr; }));
}

template <class T>
void WeaponController::SwitchToUtilityGadget() {
    SwitchToUtility(FirstUtility([](UtilityUseable* u) { return dynamic_cast<T*>(u) != nullptr; }));
}

void RegisterWeaponTypes();

}  // namespace quelmark::weapons
