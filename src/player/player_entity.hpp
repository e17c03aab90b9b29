#pragma once
// The operator in a match: one networked object per spawned operator, on its owner's client
// and as a remote copy elsewhere. Spawned with the owner's pre-round selection, it applies the
// operator's tier to its stats, takes the third-person body and then the first-person arms
// from the pool, places the body by stance every frame, turns a remote copy's camera parents
// toward the synchronised pitch and feeds its locomotion blends every fifth after-frame update.
//
// It is also the animation facade of the operator (player_entity_animation.cpp): triggers,
// booleans, integers and blends go to every animator of the five that has the parameter (a
// cached hash set per animator) and, on the owner's client, to the other clients through one
// of the fifteen synchronised properties or the animation stream; and it holds the debuff
// counts, the voice lines, the ping gesture and its remote calls.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/impulse.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/transform_sync.hpp"
#include "platform/audio_components.hpp"
#include "player/stats.hpp"

namespace quelmark::backend {
class OperatorObject;
}
namespace quelmark::weapons {
class WeaponController;
}
namespace quelmark {
class OperatorInputsComponent;
class PopupController;
}

namespace quelmark::player {

using backend::OperatorObject;
class CharacterArmsEntity;
class PlayerModelEntity;
class MovementController;
class OperatorController;
class HealthComponent;
class DebuffComponent;
class NearHitComponent;

enum class DebuffStates : int32_t {
    NONE = 0, DAZED = 1, MAGNETICTRAP = 2, ELECTROCUTED = 3, FLASHED = 4, HEALING = 5, DEVIL = 6, AMP = 7,
};

class PlayerArmsReadyEvent : public EventManager<PlayerArmsReadyEvent> {};
class PlayerModelReadyEvent : public EventManager<PlayerModelReadyEvent> {};
class DebuffUpdatedEvent : public EventManager<DebuffUpdatedEvent, int32_t, DebuffStates> {};
class OnEmpBombDefusingStateChangedEvent : public EventManager<OnEmpBombDefusingStateChangedEvent, bool, std::string> {};
// Raised by the HUD when the local player places a ping.
class UIPingEvent : public EventManager<UIPingEvent, PingType> {};

class PlayerEntity : public Entity,
                     public IPlayerEntity,
                     public IOperatorEntity,
                     public IDisposableComponent,
                     public IAttachOfflineComponent {
public:
    // ---- what the match reads (IOperatorEntity)
    engine::Transform* headCameraTransform() const override { return headCamera.get(); }
    engine::Component* weaponControllerComponent() const override;
    // The near-miss effect: forwarded to the near-hit component.
    void OnNearHit(engine::Vector3 source, engine::Vector3 hit) override;

    // ---- references and tuning (authored) ----
    engine::Ref<engine::Transform> masterParent;
    engine::Ref<engine::GameObject> centerMass;
    engine::Ref<engine::Transform> centerGrappleBase;
    engine::Ref<engine::Camera> gunCamera;
    engine::Ref<engine::Transform> camerasParent;
    float gunCameraFov = 60;
    engine::Ref<engine::GameObject> playerArms;
    std::map<AnimatorType, engine::Ref<engine::Animator>> playerAnimators;
    float fpMovementDampening = 1;
    engine::Ref<engine::Transform> aimTarget;
    engine::Ref<engine::Transform> armAimTarget;
    engine::Ref<engine::Transform> aimTargetParent;
    engine::Ref<engine::Transform> armsCamera;
    StatsReaderSettings statSettings;
    StatsReader statReader;
    engine::Ref<engine::GameObject> playerModel;
    engine::Ref<MovementController> movementController;
    engine::Ref<weapons::WeaponController> weaponController;
    // Camera bob (a component enabled on the owner's client only).
    engine::Ref<engine::Component> headBob;
    // The operator's named controls and its camera shake source.
    engine::Ref<OperatorInputsComponent> input;
    engine::Ref<engine::ImpulseSource> localImpulseSource;
    // The contextual prompts (on while the operator is in use) and the operator's audio
    // listener (among the children); found when missing.
    engine::Ref<PopupController> popupController;
    engine::Ref<platform::StudioListener> audioListener;
    engine::Ref<AnimationNetwork> animationNetwork;
    engine::Ref<OperatorController> operatorNetwork;
    // Movement replication (an ICharacterControllerNetwork on the object).
    engine::Ref<engine::Component> characterControllerNetwork;
    ICharacterControllerNetwork* movementReplication() const;
    engine::Ref<HealthComponent> healthComponent;
    // Debuff reactions and the near-miss feedback; found on the same object when missing.
    engine::Ref<DebuffComponent> debuffComponent;
    engine::Ref<NearHitComponent> nearHitComponent;
    engine::Ref<engine::Transform> threeDSoundOffsetTrans;
    engine::Ref<engine::Transform> armsParent;
    engine::Ref<engine::Transform> armsRotationParent;
    engine::Ref<engine::Transform> armsTweanGO;
    // The arm container the held item's aiming offsets and the placement gadgets move.
    engine::Ref<engine::Transform> armSprayContainer;
    // The throwing hand point and the line the held throwables draw their arc on.
    engine::Ref<engine::Transform> throwableTransform;
    engine::Ref<engine::LineRenderer> gadgetLineRenderer;
    float tpXSpeed = 3;
    engine::Ref<engine::Transform> headCamera;
    int32_t tpFrameDelayMax = 5;
    engine::Vector3 crouchOffsetY;
    engine::Vector3 standingOffsetY;
    engine::Vector3 grapplingOffsetY;
    float movementAnimDamp = 2;
    std::shared_ptr<VoiceLineManifest> preloadVoiceManifest;
    std::shared_ptr<VoiceLineManifest> operatorVoiceLines;
    // Shown while in spawn protection; authored by address, loaded when the entity is created.
    engine::AssetReference highlightMaterialAsset;
    std::shared_ptr<engine::Material> highlightMaterial;
    float backupControllerSwitchTimer = 3;
    // The revive prompt a teammate sees over this operator (shown on spawn while standing).
    engine::Ref<engine::GameObject> operatorPopup;
    // Played once on the owner's death by a head shot (event path).
    std::string headshotDeathEvent;

    // ---- state ----
    bool enableAnimSync = false;
    bool isAI = false;
    bool isAlive = false;
    float impulseY = 0, impulseX = 0;
    float bulletSpreadOffset = 0;
    float mouseY = 0, mouseX = 0;
    float directionZ = 0, directionX = 0;
    engine::Ref<NetworkView> view;
    engine::Ref<PlayerModelEntity> playerModelEntity;
    engine::Ref<engine::CharacterController> characterController;
    std::string operatorID;
    std::string operatorIDCache;
    float cameraLerpSpeed = 2;
    std::string currentFortifyAnimName;
    engine::Vector3 clientVerticalUpdate;
    float newY = 0;
    int32_t _frameDelayIterator = 0;
    engine::Vector3 previousPosition;
    int32_t aimInHash = 0, aimOutHash = 0;
    engine::RoutineHandle backupControllerSwitch;

    // The fifteen synchronised states.
    bool IsVaulting = false, Reload = false, Melee = false, Deploy = false, GrappleDeploy = false, UnDeploy = false,
         Grab = false, IsProning = false, Aiming = false, IsCrouching = false, IsGrappling = false, UnGrapple = false,
         IsRunning = false, Ping = false, inSpawnProtection = false;

    std::map<DebuffStates, int32_t> debuffs;
    // Declared but unused: the counts above are what the entity keeps.
    DebuffStates debuffState = DebuffStates::NONE;
    std::unique_ptr<DebuffUpdatedEvent> debuffUpdatedEvent;
    std::unique_ptr<PlayerArmsReadyEvent> playerArmsReadyEvent;
    std::unique_ptr<PlayerModelReadyEvent> playerModelReadyEvent;
    std::unique_ptr<OnDisableDeathCam> disableDeathCam = std::make_unique<OnDisableDeathCam>();
    std::unique_ptr<OnEmpBombDefusingStateChangedEvent> onEmpBombDefusingStateChanged =
        std::make_unique<OnEmpBombDefusingStateChangedEvent>();

    PlayerEntity();
    ~PlayerEntity() override;

    // ---- life ----
    void OnValidate() override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    // IDisposableComponent
    void ObjectInstantiated(const NetworkHashtable& instantiationData) final;
    void DisposeObject() override;
    // IAttachOfflineComponent: OfflineOperator and OfflinePlayerMarker.
    std::vector<std::string> GetTypesToAttach() override;

    // ---- the creation chain ----
    void CreatePlayer();
    virtual void ObjectInstantiateOverrides() {}
    virtual void PlayerModelComplete(Entity* modelEntity);
    virtual void PlayerModelOverrideables(PlayerModelEntity& model);
    virtual void ClientsPlayerArmsComplete(Entity* arms);
    CharacterArmsEntity* playerArmsEntity() const;
    void SetPlayerArmsEntity(CharacterArmsEntity* arms);
    // The catalogue entry, fetched from the catalogue when none is cached.
    std::shared_ptr<OperatorObject> operatorObject();
    void SetOperatorObject(std::shared_ptr<OperatorObject> entry) { _operatorObject = std::move(entry); }
    HealthComponent* GetHealthComponent() const;
    float health() const;
    void ShowPlayerArms(bool enable);
    void BackUpControllerSwitch();
    bool ToggleADSCheck() const;
    float GetPlayerSpeedMaxSpeed();
    virtual void OnSpawnProtectionChanged(bool oldValue, bool newValue);
    virtual void HeadRotationSync();
    virtual void CalculateTPAnimationLoco();
    virtual void ClearOperatorFromPlayer();
    // The death (player_entity_death.cpp): not alive, the body a pushed ragdoll (hidden at a
    // round's end), the animator cache cleared; on the local player's copy the highlights
    // restored, the items' death handling and the arms released.
    virtual void OnDeath();
    bool isMine() const;

    // ---- animation facade ----
    void SetTriggerAnimator(const std::string& nameOfTrigger, bool forceAnimSync, bool updateSyncValue, bool injectOnly,
                            bool localOnly);
    void SetBoolAnimator(const std::string& nameOfBool, bool value, bool forceAnimSync, bool updateSyncValue, bool isADS);
    void ResetAnimatorTrigger(const std::string& trigger);
    void ResetFirstPersonAnimator();
    void SetIntegerAnimator(const std::string& nameofParameter, int32_t value);
    void UpdateBlendValueOnFP(const std::string& nameofParameter, float value, float dampValue);
    void UpdateBlendValueOnTP(const std::string& nameofParameter, float value, float dampValue);
    void SetFPLayerWeightAnimator(int layerInt, float weight);
    engine::Animator* GetAnimator(AnimatorType type) const;
    bool GetBoolAnimator(const std::string& nameOfBool);
    void SwitchAnimatorOverride(AnimatorType type, engine::Animator* animator);
    void SwitchAnimatorOverride(AnimatorType type, std::shared_ptr<const engine::RuntimeAnimatorController> controller);
    bool SetADSAnimation(engine::Animator& animator);
    void ManuallyPlayAnim(const std::string& anim, int layer, float normalizedTime, bool associate,
                          const std::string& associatedTrigger);
    void ReplaceAnimationOnFPAnimators(const std::string& animationName) { currentFortifyAnimName = animationName; }
    void OnTriggerStateChanged(std::string nameOfTrigger, bool oldValue, bool newValue);
    void OnBooleanStateChanged(std::string nameOfBoolean, bool oldValue, bool newValue);
    void StanceStateChangedEvent(StanceState state);
    void ModifyTransformStateChanged(ModifyTransformState oldState, ModifyTransformState newState);
    // The cached parameter test of one animator.
    bool HasParameter(engine::Animator* animator, int32_t hash);

    // ---- debuffs, voice lines, pings ----
    void ApplyDebuff(DebuffStates debuff);
    void RemoveDebuff(DebuffStates debuff, bool invoke);
    void PreloadVoices();
    void LoadPlayerVoiceLines(std::shared_ptr<VoiceLineManifest> voiceLines);
    void PlayVoiceLineOperator(VoiceLineID id);
    void InterruptVoiceLine();
    void PingAnimation(PingType type);

    // ---- remote calls ----
    void PlayerSoundRPCListener(int32_t intRPC);
    void DevilSpottedPlayer(std::string playerID);
    void DevilUnSpottedPlayer(std::string playerID);
    void DevilDetected(std::string /*playerID*/) {}
    void DefusingStateChanged(bool value, std::string playerId);

    const char* typeName() const override { return "PlayerEntity"; }

    // The synchronised state names, in declaration order.
    static const std::vector<std::string>& SyncedStateNames();

protected:
    engine::Routine BackupSwitchRoutine();
    bool InControl() const;
    // Places the body model by the synchronised stance.
    void PlaceModel();
    // The after-frame start: the weapon animator plays the arms' state (with animation sync on
    // and the arms shown) and, unless fortifying, the arms follow the gun camera.
    void SyncArmsToWeaponAndCamera();

    std::shared_ptr<OperatorObject> _operatorObject;
    engine::Ref<CharacterArmsEntity> _characterArms;
    // Parameter hashes by animator instance id.
    std::map<int32_t, std::set<int32_t>> cachedParameters;
    // Each animator's own controller, kept from its first override (see SwitchAnimatorOverride).
    struct OwnController {
        int32_t animatorId = 0;  // the animator's instance id
        std::shared_ptr<const engine::RuntimeAnimatorController> controller;
    };
    std::map<AnimatorType, OwnController> ownControllers_;

private:
    void AssemblePlayerArms(CharacterArmsEntity& arms);
    void ReleaseArms();
    void BindToView();
    // The trigger's delivery to the other clients (steps shared with ManuallyPlayAnim).
    void SendTrigger(const std::string& name);
    bool SyncState(const std::string& name, bool value);
    static PlayerEntity* EntityOfPlayer(const std::string& playerID);

    bool boundToView_ = false;
    // Bumped by each despawn: pool answers of an earlier life are not taken up.
    uint32_t spawnGeneration_ = 0;
    engine::Delegate<PingType> pingListener_;
};

}  // namespace quelmark::player
