/*
 * Runs one operator's life, from spawn through its frames to its return to the pool.
 * ObjectInstantiated resets the entity and reads the selected operator, CreatePlayer asks the pool
 * for the body, and PlayerModelComplete then asks for the first-person arms, so the arms follow
 * the body. Both arrive by callback and are accepted only while spawnGeneration_ is still the one
 * captured at the request; DisposeObject raises it to turn late arrivals away. In each frame
 * Update places the body by stance, and LateUpdate aligns the arms and, on copies not owned here,
 * turns the head and derives the walking animation from movement. Ownership, read through isMine,
 * decides what is shown and who drives the animators.
 */
#include "player/player_entity.hpp"

#include <cmath>

#include "backend/item_model.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/cross_cast.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "player/character_arms_entity.hpp"
#include "player/controllers.hpp"
#include "player/debuff_component.hpp"
#include "player/head_bob.hpp"
#include "player/health_component.hpp"
#include "player/near_hit_component.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::player {

namespace {

constexpr int kOwnBodyLayer = 17;
constexpr int kRemoteBodyLayer = 15;

// Brings an angle into -180..180 so that a small turn stays small: 350 becomes -10, -270 becomes
// 90, and 540 wraps to 180. Exactly 180 and -180 are left as they are.
float SignedAngle(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// The five arm animation events and the holder's handler of each.
template <class F>
void ForEachArmListener(AnimationEventHandler& events, weapons::WeaponController& wc, F f) {
    using D = engine::Delegate<>;
    using W = weapons::WeaponController;
    // ReleaseArms builds these delegates anew instead of storing them, so removal depends on the
    // same method and holder being bound here as when they were added. An event added to this list
    // is both attached and detached.
    f(events.beginChamberingRounds, D::Bind<&W::InitiateRoundChambering>(&wc));
    f(events.reloadTick, D::Bind<&W::SingleRoundLoad>(&wc));
    f(events.showDetonator, D::Bind<&W::ShowDetonator>(&wc));
    f(events.hideDetonator, D::Bind<&W::HideDetonator>(&wc));
    f(events.detonate, D::Bind<&W::LeftHandDetonate>(&wc));
}

const std::vector<std::string>& RemoteMethodNames() {
    static const std::vector<std::string> names{"PlayerSoundRPCListener", "DevilSpottedPlayer", "DevilUnSpottedPlayer",
                                                "DevilDetected", "DefusingStateChanged"};
    return names;
}

}  // namespace

// BindToView looks up each name on this entity and leaves out those that give no entry, so a
// misspelt name is dropped without a message.
const std::vector<std::string>& PlayerEntity::SyncedStateNames() {
    static const std::vector<std::string> names{"IsVaulting", "Reload",      "Melee",     "Deploy",      "GrappleDeploy",
                                                "UnDeploy",   "Grab",        "IsProning", "Aiming",      "IsCrouching",
                                                "IsGrappling", "UnGrapple",  "IsRunning", "Ping",        "inSpawnProtection"};
    return names;
}

PlayerEntity::PlayerEntity()
    : aimInHash(engine::Animator::StringToHash("Aim In")), aimOutHash(engine::Animator::StringToHash("Aim Out")) {}

PlayerEntity::~PlayerEntity() = default;

// ---------------------------------------------------------------- life

namespace {
// A body or arms arriving for an operator already despawned (or gone) goes back to its pool
// instead of standing in the world.
void ReturnLateArrival(Entity* got) {
    // The pool may deliver nothing, and a late null needs no return.
    if (!got) return;
    got->SetAllowPooling(true);
    got->gameObject().SetActive(false);
}
}  // namespace

void PlayerEntity::OnValidate() {
    Entity::OnValidate();
    // Each reference is looked up only while empty, so one that was assigned beforehand is kept,
    // and the second pass made from Awake changes nothing already found.
    if (!view) view = GetComponent<NetworkView>();
    if (!animationNetwork) animationNetwork = GetComponent<AnimationNetwork>();
    if (!movementController) movementController = GetComponent<MovementController>();
    if (!operatorNetwork) operatorNetwork = GetComponent<OperatorController>();
    // The lookup goes by interface but the field holds a component, hence the cast here and the
    // cast back in movementReplication.
    if (!characterControllerNetwork)
        characterControllerNetwork = dynamic_cast<engine::Component*>(GetComponent<ICharacterControllerNetwork>());
    if (!weaponController) weaponController = GetComponent<weapons::WeaponController>();
    if (!input) input = GetComponent<OperatorInputsComponent>();
    if (!debuffComponent) debuffComponent = GetComponent<DebuffComponent>();
    if (!popupController) popupController = GetComponent<PopupController>();
    if (!localImpulseSource) localImpulseSource = GetComponent<engine::ImpulseSource>();
    if (!audioListener) audioListener = GetComponentInChildren<platform::StudioListener>(true);
    if (!headBob) headBob = GetComponent<HeadBob>();
    if (!nearHitComponent) nearHitComponent = GetComponent<NearHitComponent>();
    // A bot entity beside the player entity makes the operator a bot's.
    if (!isAI && GetComponent<AIEntity>()) isAI = true;
}

void PlayerEntity::OnNearHit(engine::Vector3 source, engine::Vector3 hit) {
    // Looked up again because the component may not have been there when OnValidate ran.
    if (!nearHitComponent) nearHitComponent = GetComponent<NearHitComponent>();
    if (NearHitComponent* n = nearHitComponent.get()) n->OnNearHit(source, hit);
}

void PlayerEntity::Awake() {
    Entity::Awake();
    // Must come before the rest of Awake, which uses the view and the weapon controller found
    // here.
    OnValidate();
    statReader.Reset(statSettings);
    // The load completes before Awake goes on, and it is skipped when a material is already set or
    // no address is given. Without a material, spawn protection simply shows no highlight.
    if (!highlightMaterial && !highlightMaterialAsset.address.empty())
        highlightMaterial = engine::LoadAssetNow<engine::Material>(highlightMaterialAsset.address);
    // The delegate is kept in a field so that OnDestroy removes the very one added here; a
    // listener left behind would point at a destroyed entity.
    pingListener_ = engine::Delegate<PingType>::Bind<&PlayerEntity::PingAnimation>(this);
    UIPingEvent::AddGlobalListener(pingListener_);
    if (!playerArmsReadyEvent) playerArmsReadyEvent = std::make_unique<PlayerArmsReadyEvent>();
    if (!playerModelReadyEvent) playerModelReadyEvent = std::make_unique<PlayerModelReadyEvent>();
    if (weapons::WeaponController* wc = weaponController.get()) {
        // A holder that already names an entity keeps it.
        if (!wc->m_PlayerEntity) wc->m_PlayerEntity = this;
        wc->BindArmsReady();
    }
    // Does nothing if the view is not found yet; ObjectInstantiated tries again.
    BindToView();
}

void PlayerEntity::OnDestroy() { UIPingEvent::RemoveGlobalListener(pingListener_); }

void PlayerEntity::BindToView() {
    NetworkView* v = view.get();
    // The flag is set once and DisposeObject does not clear it, so an entity that is spawned again
    // from the pool does not attach its values, calls and stream a second time.
    if (!v || boundToView_) return;
    boundToView_ = true;
    std::vector<SyncValueAttributePtr> values;
    for (const std::string& name : SyncedStateNames())
        if (auto entry = SyncValueAttribute::For(v, *this, name)) values.push_back(entry);
    v->syncValueInfos.Attach(*v, values);
    std::vector<DRPCPtr> calls;
    for (const std::string& name : RemoteMethodNames())
        if (auto entry = DRPC::For(*this, name)) calls.push_back(entry);
    v->rpcs.Attach(*v, calls);
    v->toDisposeableObjects.push_back(this);
    if (AnimationNetwork* stream = animationNetwork.get()) v->toSynchronizeViews.push_back(stream);
}

ICharacterControllerNetwork* PlayerEntity::movementReplication() const {
    return engine::CrossCast<ICharacterControllerNetwork>(characterControllerNetwork.get());
}

bool PlayerEntity::isMine() const {
    NetworkView* v = view.get();
    // Without a view the entity counts as not owned here, so it takes the paths of a remote copy.
    return v && v->isMine();
}

std::vector<std::string> PlayerEntity::GetTypesToAttach() {
    return {"OfflineOperator", "OfflinePlayerMarker"};
}

// ---------------------------------------------------------------- spawn

void PlayerEntity::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // The entity may come back from the pool, so what the previous life left behind is reset from
    // here on, before anything of the new operator is requested.
    isAlive = true;
    cachedParameters.clear();
    // PlaceModel reads the grapple roll from this transform, so a roll left from the last life
    // would tilt the next body.
    if (engine::Transform* t = masterParent.get()) {
        t->SetLocalPosition(engine::Vector3{});
        t->SetLocalRotation(engine::Quaternion::identity());
    }
    if (MovementController* mc = movementController.get())
        if (engine::Transform* t = mc->parentControllerTransform.get()) t->SetLocalRotation(engine::Quaternion::identity());
    if (!debuffUpdatedEvent) debuffUpdatedEvent = std::make_unique<DebuffUpdatedEvent>();
    // Fetched anew, unlike in OnValidate, because isMine below depends on it.
    view = GetComponent<NetworkView>();
    BindToView();

    // The callback holds a reference that is checked when it runs, since the entity may be gone by
    // the time the delay is over.
    engine::Ref<PlayerEntity> self(this);
    FrameDelayManager::DelayMethod(
        [self] {
            if (PlayerEntity* e = self.get()) e->PreloadVoices();
        },
        5);

    const bool mine = isMine();
    // Only the owner's client leaves spectating, ends the death camera and fades in; a remote
    // operator's spawn must not touch the local screen or time scale.
    if (mine) {
        engine::Time::SetTimeScale(1);
        if (IReplicationNetwork* net = ReplicationNetwork())
            if (MatchPlayerPtr local = net->localMatchPlayer()) local->UpdateSpectating(false);
        disableDeathCam->Invoke();
        FrontendFx::FadeOut(nullptr, nullptr, nullptr, 1);
    }
    if (engine::Component* bob = headBob.get()) bob->SetEnabled(mine);
    if (engine::Camera* cam = gunCamera.get()) cam->fieldOfView = gunCameraFov;

    healthComponent = GetComponent<HealthComponent>();
    characterController = GetComponent<engine::CharacterController>();
    if (engine::CharacterController* cc = characterController.get()) cc->SetEnabled(true);
    // Done on every client, so a reused entity does not start with the health it died with.
    if (HealthComponent* h = healthComponent.get()) h->SetHealth(h->GetMaxHealth());
    enableAnimSync = false;

    std::any box;
    std::shared_ptr<SelectionResult> selection;
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // a wrong entry ends in the same error as a missing one.
    if (instantiationData.TryGetValue("selection", box))
        if (auto* r = std::any_cast<RecordPtr>(&box)) selection = std::dynamic_pointer_cast<SelectionResult>(*r);
    if (!selection) {
        NetworkView* v = view.get();
        std::string name = v && v->currentPlayer() ? v->currentPlayer()->playerName : std::string();
        engine::Debug::LogError("Player " + name + " didn't have a selection assigned!");
        // Leaving here means no body and no arms are requested in this life.
        return;
    }
    // The id has to be set before CreatePlayer, which looks up the catalogue entry by it.
    operatorID = selection->selectedOperator;
    operatorIDCache = operatorID;
    ObjectInstantiateOverrides();
    CreatePlayer();
}

std::shared_ptr<OperatorObject> PlayerEntity::operatorObject() {
    // The entry is cached after the first successful lookup. A failed lookup, or an item that is
    // not an operator, leaves the cache null, so the next call tries again.
    if (!_operatorObject && !operatorID.empty())
        _operatorObject = std::dynamic_pointer_cast<OperatorObject>(ItemCatalogue().GetItemFromIDSync(operatorID));
    return _operatorObject;
}

void PlayerEntity::CreatePlayer() {
    if (operatorID.empty()) {
        engine::Debug::LogError("OperatorID is Null on player Entity");
        return;
    }
    std::shared_ptr<OperatorObject> entry = operatorObject();
    if (!entry) {
        engine::Debug::LogError("Operator " + operatorID + " is not in the item catalogue; the operator is not created");
        return;
    }
    // Applied before the body is requested, so the stats already follow the operator's tier when
    // the body arrives.
    statReader.ApplyTier(entry->tier);
    engine::Ref<PlayerEntity> self(this);
    // Ties the request to this life. If it is sent at generation 3 and the entity is disposed
    // meanwhile, the counter is 4 when the body arrives, and the body goes back to the pool even
    // if the entity already serves another operator.
    const uint32_t generation = spawnGeneration_;
    // An exception thrown by the request is logged and not passed on, so the spawn itself goes on
    // without a body.
    try {
        PoolingManager::GetFromPoolAsync(
            [self, generation](Entity* model) {
                PlayerEntity* e = self.get();
                if (!e || e->spawnGeneration_ != generation) return ReturnLateArrival(model);
                e->PlayerModelComplete(model);
            },
            entry, true, false, std::nullopt, true, nullptr);
    } catch (const std::exception& ex) {
        engine::Debug::LogException(ex);
    }
}

void PlayerEntity::PlayerModelComplete(Entity* modelEntity) {
    PlayerModelEntity* model = modelEntity ? modelEntity->GetComponent<PlayerModelEntity>() : nullptr;
    if (!model) {
        engine::Debug::LogError("The pool gave no body model for operator " + operatorID);
        return;
    }
    playerModel = &model->gameObject();
    // Cleared before AddAnimator below, so that the stream starts afresh with this body's
    // animator.
    if (AnimationNetwork* stream = animationNetwork.get()) stream->Clear();
    playerModelEntity = model;
    // Protection may have begun before the body existed, when OnSpawnProtectionChanged had no
    // model to highlight, so it is applied on arrival.
    if (inSpawnProtection && highlightMaterial) model->ChangeHighlight(highlightMaterial);
    model->ObjectInstantiated(*this);
    // Puts the body at the entity at once; from then on PlaceModel moves it in each Update.
    model->transform().SetPosition(transform().position());
    model->transform().SetRotation(transform().rotation());

    if (engine::Animator* body = model->GetComponentInChildren<engine::Animator>(true)) {
        playerAnimators[AnimatorType::BODY_ANIMATOR] = body;
        body->SetEnabled(true);
        if (AnimationNetwork* stream = animationNetwork.get()) stream->AddAnimator(AnimatorType::BODY_ANIMATOR, body);
    }
    MovementController* mc = movementController.get();
    // The animator is new to this operator, so the knocked-down flag is set from the movement
    // controller's present state, or to false without one.
    SetBoolAnimator("IsKnockedDown", mc && mc->isKnockedOut(), false, true, false);

    const bool mine = isMine();
    if (!mine) {
        if (UpperIKRotation* ik = model->ikHandler.get())
            if (engine::AimSolver* aim = ik->aimIK()) aim->target = nullptr;
        model->ToggleMeshRenderers(true);
        model->gameObject().SetLayer(kRemoteBodyLayer);
        // These states may have been set before there was a body to show them. Passing the current
        // value as both old and new announces them again now that its animator is registered.
        OnBooleanStateChanged("IsCrouching", IsCrouching, IsCrouching);
        OnBooleanStateChanged("IsProning", IsProning, IsProning);
        OnBooleanStateChanged("IsGrappling", IsGrappling, IsGrappling);
        // A copy that is already grappling when its body arrives has missed the change of stance,
        // so the two parameters are released from the ignore list here.
        if (OperatorController* oc = operatorNetwork.get(); oc && oc->stanceState == StanceState::Grapple)
            if (AnimationNetwork* stream = animationNetwork.get()) stream->RemoveParametersToIgnore({"Forward", "Right"});
    }
    ResetFirstPersonAnimator();
    PlayerModelOverrideables(*model);
    // Raised after the body is placed and its animator registered, so listeners can use both; the
    // arms have not been requested yet at this point.
    playerModelReadyEvent->Invoke();

    std::shared_ptr<OperatorObject> entry = operatorObject();
    if (mine) {
        // The owner's body keeps its renderers for now; they are switched off when the arms
        // arrive.
        model->gameObject().SetLayer(kOwnBodyLayer);
        if (entry && !entry->voiceLineManifestAddress.empty()) {
            engine::Ref<PlayerEntity> self(this);
            entry->RetrieveVoiceLineAsync([self](std::shared_ptr<VoiceLineManifest> manifest) {
                if (PlayerEntity* e = self.get()) e->LoadPlayerVoiceLines(std::move(manifest));
            });
        }
    }
    if (!entry) return;
    // Requested for remote copies as well, where they are kept inactive after assembly.
    std::shared_ptr<ItemObject> arms = entry->operatorFPArms.get();
    engine::Ref<PlayerEntity> self(this);
    // Captured again for this second request, because the operator can also be despawned between
    // the arrival of the body and that of the arms.
    const uint32_t generation = spawnGeneration_;
    try {
        PoolingManager::GetFromPoolAsync(
            [self, generation](Entity* got) {
                PlayerEntity* e = self.get();
                if (!e || e->spawnGeneration_ != generation) return ReturnLateArrival(got);
                e->ClientsPlayerArmsComplete(got);
            },
            arms, true, true, std::nullopt, true, nullptr);
    } catch (const std::exception& ex) {
        engine::Debug::LogException(ex);
    }
}

void PlayerEntity::PlayerModelOverrideables(PlayerModelEntity& model) {
    model.isAI = false;
    isAI = false;
}

void PlayerEntity::ClientsPlayerArmsComplete(Entity* armsEntity) {
    CharacterArmsEntity* arms = armsEntity ? armsEntity->GetComponent<CharacterArmsEntity>() : nullptr;
    if (!arms) {
        engine::Debug::LogError("The pool gave no first-person arms for operator " + operatorID);
        return;
    }
    SetPlayerArmsEntity(arms);
    const bool mine = isMine();
    if (mine) {
        // As with the body, protection that began before the arms arrived is shown now.
        if (inSpawnProtection && highlightMaterial) arms->ChangeHighlight(highlightMaterial);
        // The owner sees the arms instead of the full body, so the body is hidden only once there
        // are arms to replace it.
        if (PlayerModelEntity* model = playerModelEntity.get()) model->ToggleMeshRenderers(false);
        if (engine::CharacterController* cc = characterController.get()) cc->SetEnabled(true);
        ResetFirstPersonAnimator();
        SetBoolAnimator("IsKnockedDown", false, false, true, false);
    }
    // The event below is raised for remote copies too, but their arms are inactive by then.
    if (engine::GameObject* go = playerArms.get()) go->SetActive(mine);
    playerArmsReadyEvent->Invoke();
}

CharacterArmsEntity* PlayerEntity::playerArmsEntity() const { return _characterArms.get(); }

void PlayerEntity::SetPlayerArmsEntity(CharacterArmsEntity* arms) {
    // The former arms are let go first, so no more than one set is attached and listening. With
    // null this is all that happens.
    ReleaseArms();
    _characterArms = arms;
    if (arms) AssemblePlayerArms(*arms);
}

void PlayerEntity::ReleaseArms() {
    CharacterArmsEntity* old = _characterArms.get();
    _characterArms = nullptr;
    if (!old) return;
    // Detached from this entity, so pooled arms do not stay under it and move or vanish along with
    // it.
    old->transform().SetParent(nullptr);
    old->gameObject().SetActive(false);
    old->SetAllowPooling(true);
    AnimationEventHandler* events = old->armEventHandler.get();
    weapons::WeaponController* wc = weaponController.get();
    if (!events || !wc) return;
    // Arms taken from the pool by another operator would otherwise still fire their reload and
    // detonator events into this operator's weapon controller.
    ForEachArmListener(*events, *wc, [](auto& event, const engine::Delegate<>& d) { event.RemoveListener(d); });
}

void PlayerEntity::AssemblePlayerArms(CharacterArmsEntity& arms) {
    arms.transform().SetParent(armsTweanGO.get());
    playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms.armsAnimator.get();
    playerAnimators[AnimatorType::LEFTHAND_ANIMATOR] = arms.detonatorAnimator.get();
    // Set after the parent, so that the zero pose is relative to it and the arms sit exactly on
    // the tween object.
    arms.transform().SetLocalPosition(engine::Vector3{});
    arms.transform().SetLocalRotation(engine::Quaternion::identity());
    // Arms without a camera holder leave the previous armsCamera in place, and that one is handed
    // to the weapon controller below.
    if (engine::GameObject* holder = arms.armCameraHolder.get()) armsCamera = &holder->transform();
    weapons::WeaponController* wc = weaponController.get();
    if (!wc) return;
    // The weapon controller gets its attachment points before AddArmListeners is called, so they
    // already belong to these arms.
    wc->rootPosition = arms.weaponAttach.get();
    engine::GameObject* detonator = arms.detonatorHolder.get();
    wc->leftHandAttach = detonator ? &detonator->transform() : nullptr;
    wc->armsCamera = armsCamera.get();
    if (AnimationEventHandler* events = arms.armEventHandler.get()) {
        ForEachArmListener(*events, *wc, [](auto& event, const engine::Delegate<>& d) { event.AddListener(d); });
    }
    wc->AddArmListeners();
    engine::Animator* hand = arms.detonatorAnimator.get();
    wc->leftHandDetonator = hand ? hand->GetComponentInChildren<engine::SkinnedMeshRenderer>(true) : nullptr;
}

HealthComponent* PlayerEntity::GetHealthComponent() const { return healthComponent.get(); }

// The health component's stat is the one damage and the synchronised value write.
float PlayerEntity::health() const {
    if (const HealthComponent* h = healthComponent.get()) return h->GetHealth();
    // Until a health component is bound the stat stands in for it, and without either the health
    // reads 0.
    return statReader.healthStat ? statReader.healthStat->currentAmount() : 0.0f;
}

void PlayerEntity::ShowPlayerArms(bool enable) {
    if (engine::GameObject* go = playerArms.get()) go->SetActive(enable);
    // Only needed when the arms are shown; hiding them leaves the animator alone.
    if (enable) ResetFirstPersonAnimator();
}

void PlayerEntity::OnSpawnProtectionChanged(bool /*oldValue*/, bool newValue) {
    PlayerModelEntity* model = playerModelEntity.get();
    CharacterArmsEntity* arms = _characterArms.get();
    if (newValue) {
        // With no material the start of protection changes nothing. The end does not check the
        // material, so a highlight is taken off in any case. A body or arms not here yet are
        // skipped and get their highlight on arrival.
        if (!highlightMaterial) return;
        if (model) model->ChangeHighlight(highlightMaterial);
        if (arms) arms->ChangeHighlight(highlightMaterial);
    } else {
        if (model) model->ResetHighlight();
        if (arms) arms->ResetHighlight();
    }
}

// ---------------------------------------------------------------- backup switch

void PlayerEntity::BackUpControllerSwitch() {
    OperatorController* oc = operatorNetwork.get();
    // The timer starts only for the owner's human operator whose controller is not in use, and a
    // timer already running is not restarted, so repeated calls do not push the switch back.
    if (!isMine() || isAI || (oc && oc->isCurrentlyUsed()) || backupControllerSwitch.running()) return;
    backupControllerSwitch = StartRoutine(BackupSwitchRoutine());
}

engine::Routine PlayerEntity::BackupSwitchRoutine() {
    co_await engine::WaitSeconds{backupControllerSwitchTimer};
    OperatorController* oc = operatorNetwork.get();
    // Checked again because the controller may have come into use during the wait, and then no
    // switch is needed.
    if (!oc || !oc->isCurrentlyUsed()) ControllerHandler::TrySwitchController<OperatorController>(false, false);
    // Dropping the handle marks the timer as finished, so a later call can start a new one.
    backupControllerSwitch = engine::RoutineHandle();
}

bool PlayerEntity::ToggleADSCheck() const {
    weapons::WeaponController* wc = weaponController.get();
    MovementController* mc = movementController.get();
    return !(wc && mc && wc->IsReloading() && wc->IsSwitching() && mc->isVaulting);
}

float PlayerEntity::GetPlayerSpeedMaxSpeed() {
    std::shared_ptr<OperatorObject> entry;
    // The identity of the body in use comes first and the catalogue entry is the fallback. With an
    // initial amount of 4 and a tier speed of 0.5 the result is 4.5; with no entry at all it is 4.
    if (PlayerModelEntity* model = playerModelEntity.get())
        entry = std::dynamic_pointer_cast<OperatorObject>(model->identityType);
    if (!entry) entry = operatorObject();
    float speed = entry ? entry->tier.GetSpeedValue() : 0.0f;
    return statReader.movementStat->initialAmount + speed;
}

// ---------------------------------------------------------------- disposal

void PlayerEntity::DisposeObject() {
    // Body and arms still on their way belong to this life: they go back when they arrive.
    ++spawnGeneration_;
    // A stopped backup switch never reaches its own last line, so its handle is cleared here for
    // the next life.
    StopAllRoutines();
    backupControllerSwitch = engine::RoutineHandle();
    // Id and cached entry go together: with the entry left in place, operatorObject would go on
    // returning the former operator after a new id is set.
    operatorID.clear();
    _operatorObject.reset();
    SetPlayerArmsEntity(nullptr);
    ClearOperatorFromPlayer();
    cachedParameters.clear();
    // The arms have just gone back to the pool, so their animator must not be driven from here any
    // more.
    if (auto it = playerAnimators.find(AnimatorType::ARMS_ANIMATOR); it != playerAnimators.end()) it->second = nullptr;
    // Comes last, when routines, arms and the player's link to this operator have been undone.
    SetAllowPooling(true);
}

void PlayerEntity::ClearOperatorFromPlayer() {
    NetworkView* v = view.get();
    if (v && v->currentPlayer()) v->currentPlayer()->currentOperator = nullptr;
}

// ---------------------------------------------------------------- frames

bool PlayerEntity::InControl() const {
    OperatorController* oc = operatorNetwork.get();
    return oc && oc->isCurrentlyUsedAndMine();
}

void PlayerEntity::PlaceModel() {
    PlayerModelEntity* model = playerModelEntity.get();
    // Until the body has arrived there is nothing to place.
    if (!model || !playerModel) return;
    OperatorController* oc = operatorNetwork.get();
    StanceState stance = oc ? oc->stanceState : StanceState::Stand;
    engine::Transform& body = model->transform();
    const engine::Vector3 pos = transform().position();
    switch (stance) {
        case StanceState::Grapple: {
            ICharacterControllerNetwork* ccn = movementReplication();
            // The yaw is taken over only during the transition. Afterwards newY holds its value,
            // so the body keeps facing the same way on the rope while the entity turns.
            if (ccn && ccn->currentState() == ModifyTransformState::GrappleTransition) newY = transform().localEulerAngles().y;
            float roll = masterParent ? masterParent->localEulerAngles().z : 0.0f;
            float pitch = ccn ? ccn->newRot().x : 0.0f;
            body.SetLocalEulerAngles(engine::Vector3{pitch, newY, roll});
            // The offset belongs to the tilted pose only. An upright root has a roll of exactly 0
            // and the body stays at pos; at a roll of 180 grapplingOffsetY is added.
            body.SetPosition(roll != 0.0f ? pos + grapplingOffsetY : pos);
            break;
        }
        // Prone also takes the entity's rotation here, while crouching and standing set the
        // position only.
        case StanceState::Prone:
            body.SetPosition(pos);
            body.SetRotation(transform().rotation());
            break;
        case StanceState::Crouch: body.SetPosition(pos + crouchOffsetY); break;
        default: body.SetPosition(pos + standingOffsetY); break;
    }
}

void PlayerEntity::Update() {
    PlaceModel();
    // The body is placed for every copy, but the first-person blend values follow the input of the
    // client in control.
    if (InControl()) {
        UpdateBlendValueOnFP("Forward", directionZ, fpMovementDampening);
        UpdateBlendValueOnFP("Right", directionX, fpMovementDampening);
    }
}

void PlayerEntity::SyncArmsToWeaponAndCamera() {
    engine::GameObject* arms = playerArms.get();
    if (enableAnimSync && arms && arms->activeInHierarchy()) {
        engine::Animator* fpArms = GetAnimator(AnimatorType::ARMS_ANIMATOR);
        engine::Animator* weapon = GetAnimator(AnimatorType::WEAPON_ANIMATOR);
        if (fpArms && weapon) {
            engine::AnimatorStateInfo state = fpArms->GetCurrentAnimatorStateInfo(0);
            // The weapon plays the state the arms are in, at the same fraction of its length, so
            // clips of different duration stay together: arms halfway through a reload put the
            // weapon halfway too.
            weapon->Play(state.fullPathHash, 0, state.normalizedTime);
        }
    }
    // While fortifying, the arms are not pulled to the gun camera, and their position is left as
    // it is.
    weapons::WeaponController* wc = weaponController.get();
    if (!(wc && wc->isFortifying))
        if (engine::Transform* parent = armsParent.get(); parent && gunCamera)
            parent->SetPosition(gunCamera->transform().position());
}

void PlayerEntity::LateUpdate() {
    // Runs for the owner as well, so it stands before the ownership check.
    SyncArmsToWeaponAndCamera();
    if (!view) {
        // Nothing below can run without the view.
        engine::Debug::LogError("View is null on player entity");
        return;
    }
    if (isMine()) return;
    HeadRotationSync();
    ICharacterControllerNetwork* ccn = movementReplication();
    // While grappling, the walking blend is not computed from movement.
    if (ccn && ccn->currentState() == ModifyTransformState::Grapple) return;
    // The counter goes up after the reset too. With a maximum of 3, the first calculation comes in
    // the fourth frame and then in every third one.
    if (_frameDelayIterator >= tpFrameDelayMax) {
        CalculateTPAnimationLoco();
        _frameDelayIterator = 0;
    }
    ++_frameDelayIterator;
}

void PlayerEntity::HeadRotationSync() {
    OperatorController* oc = operatorNetwork.get();
    MovementController* mc = movementController.get();
    engine::Transform* lean = mc ? mc->LeanContainer.get() : nullptr;
    const float t = tpXSpeed * engine::Time::deltaTime();
    // LateUpdate leaves before this call for an owned entity, so from there the branch serves bots
    // on other clients. It works in world space with both pitch and yaw of the camera.
    if (isMine() || isAI) {
        clientVerticalUpdate = engine::Vector3{SignedAngle(oc ? oc->cameraRotationX : 0.0f),
                                               SignedAngle(oc ? oc->cameraRotationY : 0.0f),
                                               SignedAngle(clientVerticalUpdate.z)};
        engine::Quaternion target = engine::Quaternion::Euler(clientVerticalUpdate);
        if (engine::Transform* cams = camerasParent.get()) {
            cams->SetRotation(engine::Quaternion::Slerp(cams->rotation(), target, t));
            // Copies the smoothed rotation, not the target, so that arms and cameras turn in step.
            if (engine::Transform* r = armsRotationParent.get()) r->SetRotation(cams->rotation());
        }
        if (engine::Transform* parent = armsParent.get(); parent && lean) parent->SetRotation(lean->rotation());
        return;
    }
    // A remote player's pitch alone is taken from the stream. The rotation below is local, so the
    // cameras' heading comes from the transforms above them.
    clientVerticalUpdate.x = oc ? oc->cameraRotationX : 0.0f;
    clientVerticalUpdate = engine::Vector3{SignedAngle(clientVerticalUpdate.x), SignedAngle(clientVerticalUpdate.y),
                                           SignedAngle(clientVerticalUpdate.z)};
    engine::Quaternion target = engine::Quaternion::Euler(clientVerticalUpdate);
    if (engine::Transform* cams = camerasParent.get()) {
        cams->SetLocalRotation(engine::Quaternion::Slerp(cams->localRotation(), target, t));
        if (engine::Transform* r = armsRotationParent.get()) r->SetLocalRotation(cams->localRotation());
    }
    if (engine::Transform* parent = armsParent.get(); parent && lean) parent->SetLocalRotation(lean->localRotation());
}

void PlayerEntity::CalculateTPAnimationLoco() {
    const engine::Vector3 pos = transform().position();
    engine::Vector3 moved = pos - previousPosition;
    // A step this short counts as standing still, which gives a zero direction instead of one made
    // from rounding noise.
    engine::Vector3 direction = moved.magnitude() > 1e-5f ? moved.normalized() : engine::Vector3{};
    engine::Vector3 local = transform().InverseTransformDirection(direction);
    ICharacterControllerNetwork* ccn = movementReplication();
    // The positions give only the direction and the strength comes from velocity(). At speed 3, a
    // step straight ahead gives Forward 3 and Right 0, and a step to the right gives Forward 0 and
    // Right 3.
    float speed = ccn ? ccn->velocity() : 0.0f;
    UpdateBlendValueOnTP("Forward", local.z * speed, movementAnimDamp);
    UpdateBlendValueOnTP("Right", local.x * speed, movementAnimDamp);
    // Stored here and not in each frame, so the next step spans all frames since this calculation.
    previousPosition = pos;
}

engine::Component* PlayerEntity::weaponControllerComponent() const { return weaponController.get(); }

}  // namespace quelmark::player
