#pragma once
// The fortification zones: spots of a map where a defender barricades a window or a door,
// reinforces a wall or closes a hatch. A zone shows its built or unbuilt state on every client
// (the synchronised "constructed" and the remote call UpdateFortificationManually), throws its
// debris only when a barricade was broken (a change that arrives through the synchronised value),
// plays its looping build and removal sounds and returns the animated barricade to its rest pose.

#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/effects/trigger_debris_component.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/detonation_services.hpp"
#include "core/services/disposable_component.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/animator.hpp"
#include "engine/routine.hpp"
#include "gadgets/placeable.hpp"
#include "gadgets/status_effects.hpp"
#include "gadgets/view_links.hpp"
#include "net/replication/network_view.hpp"
#include "platform/audio.hpp"

namespace quelmark::gadgets {

class FortificationBuilt : public EventManager<FortificationBuilt> {};
class FortificationRemoved : public EventManager<FortificationRemoved> {};
class FortificationCancelled : public EventManager<FortificationCancelled> {};

class FortificationZone : public IFortificationZone,
                          public IAttachOfflineComponent,
                          public IIndestructibleHandling,
                          public IDisposableComponent,
                          public IPoolable {
public:
    // The layer of the parts while the zone is being built.
    static constexpr int kBuildingLayer = 9;
    static constexpr uint32_t kDestructibleLayerMask = 1u << 16;

    Fortifications fortification = Fortifications::WINDOWBARRICADE;
    // Built up now (the synchronised "constructed").
    bool constructed = false;
    // A bot is working on it: players and other bots leave it alone.
    bool inAiUse = false;
    engine::Ref<engine::Animator> fortificationAnimator;
    float lerpSpeed = 200;
    float wallDestroyedAllowance = 1;
    FortificationBuilt fortificationBuilt;
    FortificationRemoved fortificationRemoved;
    FortificationCancelled fortificationCancelled;
    GlobalFmodEvent deploySound;
    GlobalFmodEvent removeSound;
    bool hasDeploySound = false;
    bool hasRemoveSound = false;
    float deployStartTime = 0;
    float removeStartTime = 0;
    engine::Ref<ShowPopupOnTrigger> popupComponent;
    // The prompt's visibility.
    bool popupShown = true;
    // The destructible wall or floor surface the zone covers.
    engine::Ref<IShardexSurface> destructibleObject;
    engine::RaycastHit raycastHit;
    bool _isInPool = false;
    engine::Ref<engine::GameObject> fortificationObject;
    engine::Ref<engine::GameObject> destructionObject;
    engine::Ref<IShardexSurface> shardex;
    engine::Ref<TriggerDebrisComponent> triggerDebris;
    uint32_t shardexLayerTest = kDestructibleLayerMask;
    engine::Vector3 cachedSkelMeshPosition{};
    engine::Vector3 cachedSkelMeshRotation{};
    platform::EventInstance audioInstance;
    engine::RoutineHandle lerpCoroutine;
    // What the zone shares with the placeables.
    engine::Ref<NetworkView> view;
    engine::Ref<ObjectStatusEffects> statusEffectOperator;
    engine::Ref<IndestructibleExplosion> indestructible;
    int defaultLayer = 0;
    std::vector<engine::Ref<engine::Transform>> layerChange;

    Fortifications fortificationKind() const override { return fortification; }
    bool isConstructed() const override { return constructed; }
    bool isInAiUse() const override { return inAiUse; }
    void SetInAiUse(bool value) override { inAiUse = value; }
    std::vector<std::string> GetTypesToAttach() override {
        return {"OfflineFortification", "OfflineFortificationHitable"};
    }

    // The synchronised flag; a change from built to unbuilt (a broken barricade) throws metal
    // debris from the surface's intact shards, a build or a repeated value none.
    bool constructedValue() const { return constructed; }
    void SetConstructed(bool value);

    void UpdateConstructionState(bool value, bool handleDebris) override;
    // Remote calls.
    void UpdateFortificationManually(bool state) { UpdateConstructionState(state, false); }
    void TriggerOnDeploy() { PlayLooping(hasDeploySound, deploySound); }
    void TriggerOnRemove() { PlayLooping(hasRemoveSound, removeSound); }
    void AudioCancel();
    // The change hook of "constructed": applies the received state with debris, except while the
    // match shows the end of a round.
    void UpdateConstructionStateFromNetwork(bool oldValue, bool newValue);
    // Authoring aid: takes the destructible surface nearest the zone (within 2 on
    // shardexLayerTest, layer 16 when empty) into destructibleObject while it is empty.
    void GrabNearestDestructable();

    void Attach();
    void DeAttach();
    void CancelBuilding();
    void SetPosAndRotCache();
    void HideFortification();
    void StartLerp();
    // Hides the prompt once more of the covered surface is gone than the allowance.
    void OnDestructibleRegen();

    void IExplode(engine::Vector3 position) override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;

    Entity* entity() override { return nullptr; }
    bool isUsed() const override { return _isInPool; }
    void SetIsUsed(bool value) override;
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }

    void OnValidate();
    void Awake() override;
    void OnDestroy() override { links_.Leave(); }
    const char* typeName() const override { return "FortificationZone"; }

    // One step of the return to rest; true when both position and rotation are reached.
    bool LerpStep(engine::Vector3 targetPos, engine::Vector3 targetRot, float deltaTime, bool& posReached,
                  bool& rotReached);

private:
    engine::Routine LerpToPosandRot(engine::Vector3 targetPos, engine::Vector3 targetRot);
    void PlayLooping(bool has, const GlobalFmodEvent& sound);
    void SetLayers(int layer);
    ViewLinks links_;
    // The change hook saw a built zone become unbuilt; the setter that follows throws the debris.
    bool brokenByChange_ = false;
};

class WallFortificationZone : public FortificationZone {
public:
    engine::Ref<engine::GameObject> screenSprite;
    engine::Ref<engine::Animator> screenSpriteAnimator;
    bool isDestroyed = false;

    void TriggerScreenSprite();
    void IExplode(engine::Vector3 position) override;
    void DisposeObject() override;
    const char* typeName() const override { return "WallFortificationZone"; }
};

// Authored offsets per zone kind (nothing reads them).
class EntranceManager : public engine::Component {
public:
    std::vector<std::pair<Fortifications, float>> offsets;
    std::vector<std::pair<Fortifications, engine::Vector3>> adjustPosition;
    const char* typeName() const override { return "EntranceManager"; }
};

void RegisterFortificationTypes();

}  // namespace quelmark::gadgets
