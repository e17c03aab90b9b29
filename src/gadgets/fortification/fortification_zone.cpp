/*
 * Switches a barricade spot between built and unbuilt, keeps that state in step across clients,
 * and runs the preview, sounds and debris around it. UpdateConstructionState is the centre: the
 * change hook, the manual remote call, instantiation and disposal all end there, and they differ
 * in whether they ask for debris. A received change runs through the hook and then SetConstructed,
 * with brokenByChange_ carrying the break from one to the other. Building works on the same
 * objects through Attach, CancelBuilding and DeAttach, and SetPosAndRotCache must have stored a
 * pose before StartLerp can return to it. The reflection blocks at the end bind these members to
 * the names used by data and the network.
 */
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/fortification/fortification_useable.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/audio/fmod_extensions.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/debris_services.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/sync_values.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::gadgets {

namespace {
// Accepts null, so callers can pass the result of Ref::get() without a check of their own.
void SetActive(engine::GameObject* o, bool value) {
    if (o) o->SetActive(value);
}
}  // namespace

void FortificationZone::SetConstructed(bool value) {
    // A received change sets the flag after its hook applied the state, so the hook notes a break.
    const bool broken = brokenByChange_ || (constructed && !value);
    // Cleared before the early return below, so one break is counted once and a repeated false
    // throws nothing.
    brokenByChange_ = false;
    constructed = value;
    IShardexSurface* surface = shardex.get();
    if (!surface || !broken) return;
    std::vector<engine::Vector3> positions;
    // Destroyed shards are left out, so debris comes only from places where material still stood.
    for (Shard* s : surface->cachedBaseShards())
        if (s && !s->isDestroyed) positions.push_back(s->worldPosition());
    SpawnDebrisParticles(DebrisMaterial::METAL, positions, transform().position(), &surface->transform(), true, false);
}

void FortificationZone::UpdateConstructionState(bool value, bool handleDebris) {
    // Must be read before constructed is overwritten below, because the debris test at the end
    // needs the old state.
    const bool wasBuilt = constructed;
    engine::GameObject* object = fortificationObject.get();
    StatusEffectsManager* manager = StatusEffectsManager::instance();
    ObjectStatusEffects* receiver = statusEffectOperator.get();
    constructed = value;
    if (object) object->transform().SetParent(&transform(), true);
    if (value) {
        // Wall and hatch barricades keep fortificationObject visible next to destructionObject.
        // For the other kinds destructionObject alone stands for the finished barricade.
        SetActive(object, fortification == Fortifications::WALLBARRICADE ||
                              fortification == Fortifications::HATCHBARRICADE);
        SetActive(destructionObject.get(), true);
        fortificationBuilt.Invoke();
        // Puts the explosion object away again after an earlier IExplode switched it on, so a
        // rebuilt zone does not show both.
        if (IndestructibleExplosion* i = indestructible.get()) i->gameObject().SetActive(false);
        // Pairs with the check-out at the end of the unbuilt path. Both are skipped when the
        // manager or the receiver is absent.
        if (manager && receiver) manager->ObjectCheckIn(receiver);
        return;
    }
    SetActive(object, false);
    SetActive(destructionObject.get(), false);
    // Fires for a repeated false too, for instance from DisposeObject on a zone that was never
    // built, so listeners must cope with a removal that had no build before it.
    fortificationRemoved.Invoke();
    // Only a standing barricade breaks: a repeated false (the blasting client's own report
    // coming back) throws nothing more.
    if (handleDebris && wasBuilt)
        if (TriggerDebrisComponent* d = triggerDebris.get()) d->CallBurst();
    if (manager && receiver) manager->ObjectCheckOut(receiver);
}

// While the round end is shown this returns before touching objects, events or status effects; the
// setter still stores the new flag. With no network or no match the change is applied as usual.
void FortificationZone::UpdateConstructionStateFromNetwork(bool oldValue, bool newValue) {
    brokenByChange_ = oldValue && !newValue;
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    // The conditional yields a temporary, and binding it to a const reference keeps it alive until
    // the method ends.
    const MatchPtr& match = net ? net->currentMatch() : MatchPtr();
    if (match && match->matchState == MatchState::RoundEndedPhase) return;
    UpdateConstructionState(newValue, true);
}

void FortificationZone::GrabNearestDestructable() {
    // The default is written back to the field, so it stays in place for later calls.
    if (shardexLayerTest == 0) shardexLayerTest = kDestructibleLayerMask;
    std::array<engine::Collider*, 64> found{};
    const int count = engine::Physics::OverlapSphere(transform().position(), 2, found, shardexLayerTest);
    float nearest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i) {
        engine::Collider* c = found[static_cast<size_t>(i)];
        if (!c) continue;
        const float distance = (c->transform().position() - transform().position()).magnitude();
        if (distance >= nearest) continue;
        nearest = distance;
        if (destructibleObject) continue;
        if (auto* surface = c->GetComponentInParent<IShardexSurface>(true))
            destructibleObject = engine::Ref<IShardexSurface>(surface);
    }
}

void FortificationZone::AudioCancel() {
    if (!audioInstance.isValid()) return;
    FmodExtensions::StopLoopingAudioSafe(audioInstance, platform::StopMode::Immediate);
    // Resetting the handle is what lets PlayLooping start again, since it refuses to run while the
    // instance is valid.
    audioInstance = {};
}

// Deploy and removal sounds share the one audioInstance. A request made while either still holds
// it is dropped, so switching from one to the other needs AudioCancel in between.
void FortificationZone::PlayLooping(bool has, const GlobalFmodEvent& sound) {
    if (!has || audioInstance.isValid()) return;
    // The sound sits half a unit above the zone's origin, and occlusion is computed for that same
    // point, once, when the loop starts.
    const engine::Vector3 point = transform().position() + engine::Vector3{0, 0.5f, 0};
    const float occlusion = AudioManager::ComputeOcclusion(point, false);
    const ParameterPair parameter{sound.ParameterIdAt(0), occlusion};
    audioInstance = FmodExtensions::PlayLoopingAudio(sound, point, nullptr, std::span<const ParameterPair>(&parameter, 1));
}

void FortificationZone::SetLayers(int layer) {
    for (const auto& t : layerChange)
        if (engine::Transform* p = t.get()) p->gameObject().SetLayer(layer);
}

// Begins the building view: the animated fortificationObject is shown and the finished
// destructionObject hidden, whatever constructed says. The flag itself is not changed.
void FortificationZone::Attach() {
    SetLayers(kBuildingLayer);
    SetActive(destructionObject.get(), false);
    SetActive(fortificationObject.get(), true);
}

// Gives the parts their normal layer back after Attach. The surface mesh is refreshed only for a
// built zone that has a destructionObject.
void FortificationZone::DeAttach() {
    SetLayers(defaultLayer);
    if (constructed && destructionObject)
        if (IShardexSurface* s = shardex.get()) s->RefreshMesh();
}

// Leaves constructed alone and returns the view to match it: a built zone shows its
// destructionObject again, an unbuilt one shows neither object. Layers are not restored here;
// DeAttach does that.
void FortificationZone::CancelBuilding() {
    if (constructed) {
        if (destructionObject) SetActive(destructionObject.get(), true);
        else SetActive(fortificationObject.get(), false);
    } else {
        SetActive(destructionObject.get(), false);
    }
    SetActive(fortificationObject.get(), false);
    fortificationCancelled.Invoke();
}

// Stores the pose in local space, so it stays right if the zone itself moves. Until this has run,
// the cache holds zeros and StartLerp would pull the object to its parent's origin.
void FortificationZone::SetPosAndRotCache() {
    if (engine::GameObject* o = fortificationObject.get()) {
        cachedSkelMeshPosition = o->transform().localPosition();
        cachedSkelMeshRotation = o->transform().localEulerAngles();
    }
}

void FortificationZone::HideFortification() { SetActive(fortificationObject.get(), false); }

void FortificationZone::StartLerp() {
    // Two routines running at once would both move the same object, so the earlier one is stopped
    // first.
    if (lerpCoroutine) StopRoutine(lerpCoroutine);
    lerpCoroutine = StartRoutine(LerpToPosandRot(cachedSkelMeshPosition, cachedSkelMeshRotation));
}

bool FortificationZone::LerpStep(engine::Vector3 targetPos, engine::Vector3 targetRot, float deltaTime,
                                 bool& posReached, bool& rotReached) {
    engine::GameObject* o = fortificationObject.get();
    // Reports completion when the object is missing, which ends the routine instead of letting it
    // wait forever.
    if (!o) return true;
    engine::Transform& t = o->transform();
    // One step serves as a distance for the position and as degrees for the rotation. With
    // lerpSpeed 200 and a frame of 0.02 s it is 4 units and 4 degrees.
    const float step = lerpSpeed * deltaTime;
    if (!posReached) {
        // The limit is a squared length, so it means a distance of 0.00001. Arrival is noticed on
        // the call after the last move, and once set the flag is not tested again.
        if ((t.localPosition() - targetPos).sqrMagnitude() < 1e-10f) posReached = true;
        else t.SetLocalPosition(engine::Vector3::MoveTowards(t.localPosition(), targetPos, step));
    }
    if (!rotReached) {
        if ((t.localEulerAngles() - targetRot).sqrMagnitude() < 1e-10f) {
            rotReached = true;
        } else if (fortification == Fortifications::WALLBARRICADE || fortification == Fortifications::DOORBARRICADE) {
            // Wall and door barricades turn to the target in one go; the next call then finds the
            // angles equal and sets rotReached.
            t.SetLocalEulerAngles(targetRot);
        } else {
            const engine::Quaternion from = t.localRotation();
            const engine::Quaternion to = engine::Quaternion::Euler(targetRot);
            // A quaternion and its negative describe the same rotation, so the sign of the dot
            // product is dropped.
            const float dot = std::abs(from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w);
            // Below about 0.16 degrees of difference the rotation is simply set, which keeps the
            // division by angle below away from zero.
            if (dot > 0.999999f) {
                t.SetLocalRotation(to);
            } else {
                // The dot product is the cosine of half the angle, hence the doubling; the last
                // factor turns radians into degrees. A dot of 0.7071 gives 90 degrees, and a step
                // of 4 then covers 4/90, about 0.044 of the way.
                const float angle = 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
                t.SetLocalRotation(engine::Quaternion::Slerp(from, to, std::min(1.0f, step / angle)));
            }
        }
    }
    return posReached && rotReached;
}

// The target is taken by value, so it lives in the coroutine across frames. A pose cached later
// takes effect only with the next StartLerp.
engine::Routine FortificationZone::LerpToPosandRot(engine::Vector3 targetPos, engine::Vector3 targetRot) {
    bool posReached = false;
    bool rotReached = false;
    while (!LerpStep(targetPos, targetRot, engine::Time::deltaTime(), posReached, rotReached))
        co_await engine::NextFrame{};
}

void FortificationZone::OnDestructibleRegen() {
    IShardexSurface* s = destructibleObject.get();
    if (!s) return;
    const size_t count = s->cachedBaseShards().size();
    if (count == 0) return;
    // With an allowance of 0.25 and 40 shards, 10 destroyed give 0.25 and keep the prompt, 11 give
    // 0.275 and hide it. The default allowance of 1 is not exceeded even at 40 of 40. Nothing here
    // shows the prompt again.
    if (wallDestroyedAllowance < static_cast<float>(s->totalDestroyedShards) / static_cast<float>(count))
        popupShown = false;
}

// Without an indestructible part nothing happens at all, not even the hiding. The constructed
// member is not written here; the unbuilt state goes out through the view under its synchronised
// name.
void FortificationZone::IExplode(engine::Vector3 position) {
    IndestructibleExplosion* i = indestructible.get();
    if (!i) return;
    SetActive(fortificationObject.get(), false);
    if (NetworkView* v = view.get()) v->SyncValue("constructed", std::any(false));
    // Building switched this object off, so it has to be active again before it is told to
    // explode.
    i->gameObject().SetActive(true);
    i->Explode(position);
}

void FortificationZone::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    bool value = false;
    // When the key is absent the authored value of constructed stands and is applied below. Debris
    // is off, because the state is being set up and nothing breaks.
    if (instantiationData.TryGetValue("constructed", value)) constructed = value;
    UpdateConstructionState(constructed, false);
}

void FortificationZone::DisposeObject() { UpdateConstructionState(false, false); }

void FortificationZone::SetIsUsed(bool value) {
    _isInPool = value;
    engine::Animator* a = fortificationAnimator.get();
    // Acts only when the animator was disabled, whichever value is passed. The object is centred
    // sideways but keeps its height, so (0.3, 1.2, -0.1) becomes (0, 1.2, 0) before the animator
    // takes over.
    if (a && !a->enabled()) {
        if (engine::GameObject* o = fortificationObject.get()) {
            const engine::Vector3 p = o->transform().localPosition();
            o->transform().SetLocalPosition({0, p.y, 0});
        }
        a->SetEnabled(true);
    }
}

// Fills only the references that are still empty, so authored ones win. Awake calls it too, which
// covers zones whose references were not set beforehand.
void FortificationZone::OnValidate() {
    if (!shardex)
        if (engine::GameObject* d = destructionObject.get())
            shardex = engine::Ref<IShardexSurface>(d->GetComponentInChildren<IShardexSurface>(true));
    if (!triggerDebris) triggerDebris = engine::Ref<TriggerDebrisComponent>(GetComponent<TriggerDebrisComponent>());
    if (!statusEffectOperator)
        statusEffectOperator = engine::Ref<ObjectStatusEffects>(GetComponentInChildren<ObjectStatusEffects>(true));
    if (!popupComponent) popupComponent = engine::Ref<ShowPopupOnTrigger>(GetComponent<ShowPopupOnTrigger>());
}

void FortificationZone::Awake() {
    OnValidate();
    NetworkView* v = ViewLinks::ViewOf(*this);
    view = engine::Ref<NetworkView>(v);
    links_.JoinDisposal(*this, this);
    // These names must match the RemoteMethod names in the reflection block below.
    links_.AttachCalls(*this, {"UpdateFortificationManually", "TriggerOnDeploy", "TriggerOnRemove", "AudioCancel"});
    if (!v) return;
    // The view's list may already hold an entry for this zone's flag; a second one would list the
    // same value twice.
    bool listed = false;
    for (const auto& e : v->syncValueInfos.entries)
        if (e && e->parent.get() == this && e->nameOfProperty == "constructed") listed = true;
    if (!listed)
        if (auto entry = SyncValueAttribute::For(v, *this, "constructed")) v->syncValueInfos.Attach(*v, {entry});
}

void WallFortificationZone::TriggerScreenSprite() {
    SetActive(screenSprite.get(), true);
    if (engine::Animator* a = screenSpriteAnimator.get()) a->SetTrigger("Trigger");
}

// The flags are set even when the base returned early for lack of an indestructible part.
void WallFortificationZone::IExplode(engine::Vector3 position) {
    FortificationZone::IExplode(position);
    popupShown = false;
    isDestroyed = true;
}

// The flags are reset first, so listeners of fortificationRemoved, which the update invokes,
// already see the fresh state.
void WallFortificationZone::DisposeObject() {
    isDestroyed = false;
    popupShown = true;
    UpdateConstructionState(false, false);
}

}  // namespace quelmark::gadgets

namespace g = quelmark::gadgets;
using QmFortZone = g::FortificationZone;
// The alias is needed because the macro's argument becomes part of a function name,
// QmReflect_QmFortZone, and a qualified name cannot.
QM_REFLECT(QmFortZone) {
    using T = g::FortificationZone;
    // The name "constructed" appears twice on purpose: as a field it points straight at the
    // member, as a synchronised value it goes through SetConstructed and the hook. The same string
    // is used in Awake, IExplode and ObjectInstantiated, so all of them must change together.
    quelmark::Replicated<T>(engine::reflect::Type<T>("FortificationZone")
                                .Base<quelmark::IFortificationZone>()
                                .Field("fortification", &T::fortification)
                                .Field("constructed", &T::constructed)
                                .Field("inAiUse", &T::inAiUse)
                                .Field("fortificationAnimator", &T::fortificationAnimator)
                                .Field("lerpSpeed", &T::lerpSpeed)
                                .Field("wallDestroyedAllowance", &T::wallDestroyedAllowance)
                                .Field("fortificationObject", &T::fortificationObject)
                                .Field("destructionObject", &T::destructionObject)
                                .Field("shardex", &T::shardex)
                                .Field("triggerDebris", &T::triggerDebris)
                                .Field("shardexLayerTest", &T::shardexLayerTest)
                                .Field("hasDeploySound", &T::hasDeploySound)
                                .Field("hasRemoveSound", &T::hasRemoveSound)
                                .Field("indestructible", &T::indestructible)
                                .Field("defaultLayer", &T::defaultLayer)
                                .Field("layerChange", &T::layerChange))
        .Hook("UpdateConstructionStateFromNetwork", &T::UpdateConstructionStateFromNetwork)
        .SyncValue("constructed", &T::constructedValue, &T::SetConstructed, "UpdateConstructionStateFromNetwork", false)
        .RemoteMethod("UpdateFortificationManually", &T::UpdateFortificationManually)
        .RemoteMethod("TriggerOnDeploy", &T::TriggerOnDeploy)
        .RemoteMethod("TriggerOnRemove", &T::TriggerOnRemove)
        .RemoteMethod("AudioCancel", &T::AudioCancel);
}
using QmWallFortZone = g::WallFortificationZone;
// Adds two fields to its base and no remote calls or synchronised values, so it goes without the
// Replicated wrapper.
QM_REFLECT(QmWallFortZone) {
    engine::reflect::Type<g::WallFortificationZone>("WallFortificationZone")
        .Base<g::FortificationZone>()
        .Field("screenSprite", &g::WallFortificationZone::screenSprite)
        .Field("screenSpriteAnimator", &g::WallFortificationZone::screenSpriteAnimator);
}
using QmEntranceManager = g::EntranceManager;
QM_REFLECT(QmEntranceManager) {
    engine::reflect::Type<g::EntranceManager>("EntranceManager").Base<engine::Component>();
}

namespace quelmark::gadgets {
// FortificationZone is registered ahead of WallFortificationZone, which names it as its base.
void RegisterFortificationTypes() {
    QmReflect_QmFortZone();
    QmReflect_QmWallFortZone();
    QmReflect_QmEntranceManager();
    RegisterFortificationUseableTypes();
}
}  // namespace quelmark::gadgets
