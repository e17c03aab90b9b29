#pragma once
// A self-contained first-person gun for desktop test set-ups, driven by the engine's input and
// per-frame calls alone: the mouse fires at a fixed rate from a round count, the right button
// ("Fire2") aims and zooms the gun camera, pulling the trigger on an empty magazine reloads,
// E inspects, W/A/S/D walk and W with left Shift runs; the gun sways with
// the mouse, flashes a muzzle light and particles, and spawns bullet and casing objects.
// WeaponAddon holds the per-gun parts (the handler uses the first). The match uses the weapon
// controller; nothing in the game refers to these classes.
//
// The magazine is refilled to the count it started with when a reload state of the gun's
// animator has played to its end (a reload cut short by another state refills nothing).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/animator.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/light.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace engine {
class SpriteRenderer;
}

namespace quelmark::backend {
class AttachmentObject;
}

namespace quelmark::weapons {

// An event without payload that nothing raises or hears.
class SwitchWeaponEvent : public EventManager<SwitchWeaponEvent> {};

// The parts of one gun that the handler drives.
class WeaponAddon : public engine::Component {
public:
    engine::Ref<engine::GameObject> WeaponAttached;  // the gun model that sways
    engine::Ref<engine::Light> muzzleflash;
    float lightDuration = 0.02f;  // seconds the light stays on per shot
    bool randomMuzzleflash = false;
    int32_t randomMuzzleflashValue = 0;  // the random rule fires effects only when this is 1
    bool enableMuzzleflash = true;
    engine::Ref<engine::ParticleSystem> muzzleParticles;
    bool enableSparks = true;
    engine::Ref<engine::ParticleSystem> sparkParticles;
    int32_t minSparkEmission = 1;
    int32_t maxSparkEmission = 7;  // excluded
    std::vector<std::shared_ptr<backend::AttachmentObject>> weaponAttachmentsList;

    const char* typeName() const override { return "WeaponAddon"; }
};

class WeaponPlayerHandler : public engine::Component {
public:
    // Animator states and parameters of the gun.
    static constexpr const char* kReloadOutOfAmmo = "Reload Out Of Ammo";
    static constexpr const char* kReloadAmmoLeft = "Reload Ammo Left";

    // ---- fields (authored)
    engine::Ref<engine::Camera> weaponCamera;
    float fovSpeed = 15;
    float defaultFov = 40;  // aiming targets 20 less
    bool weaponSway = false;
    float swayAmount = 0.02f;
    float maxSwayAmount = 0.06f;
    float swaySmoothValue = 4;
    engine::Vector3 initialSwayPosition;
    int32_t currentAmmo = 0;
    bool outOfAmmo = false;
    float lastFired = 0;
    float fireRate = 10;  // shots per second
    engine::Ref<engine::GameObject> buttetPrefab;
    engine::Ref<engine::Transform> bulletSpawnPoint;
    float bulletForce = 400;
    engine::Ref<engine::GameObject> casingPrefab;
    engine::Ref<engine::Transform> casingSpawnPoint;
    bool isReloading = false, isInspecting = false, isRunning = false, isAiming = false;
    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<WeaponAddon>> healdWeaponAddons;
    // The scope whose aim parameter and sight sprite the aim drives (looked up once per scope set).
    std::shared_ptr<backend::AttachmentObject> currentScopeAttachment;

    int32_t CurrentAmmo() const { return currentAmmo; }
    void SetCurrentAmmo(int32_t value) { currentAmmo = value; }
    engine::Vector3 InitialSwayPosition() const { return initialSwayPosition; }
    void SetInitialSwayPosition(engine::Vector3 value) { initialSwayPosition = value; }
    // The round count a completed reload returns to (the count at start).
    int32_t magazineSize() const { return magazineSize_; }

    void AnimationCheck();
    engine::Routine Reload();
    engine::Routine MuzzleFlashLight();
    // Shows the parts of the given attachments on the first addon's gun model: a muzzle's
    // renderer, a scope's renderer, mesh and sight sprite; a grip changes nothing.
    void SetupAttachments(const std::vector<std::shared_ptr<backend::AttachmentObject>>& weaponAttachments);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    const char* typeName() const override { return "WeaponPlayerHandler"; }

private:
    WeaponAddon* FirstAddon() const;
    void Aim();
    void Shoot();
    void MuzzleEffects();
    // Plays a state of layer 0 from its start (a reload cut short refills nothing).
    void PlayState(const char* state);
    // Refills the magazine when a reload state has played to its end.
    void TrackReload();
    void Refill();
    // Looks up the current scope's aim parameter hash and sight sprite when the scope changed.
    void CacheScope();

    int32_t magazineSize_ = 0;
    // The reload state last seen on layer 0 (0: none) and how far it had played.
    int32_t reloadHash_ = 0;
    float reloadProgress_ = 0;
    float reloadLength_ = 0;
    bool reloadDone_ = false;
    // The scope the cached parts below belong to.
    std::shared_ptr<backend::AttachmentObject> cachedScope_;
    int32_t scopeParameterHash_ = 0;  // 0: the scope names no parameter
    engine::Ref<engine::SpriteRenderer> scopeSprite_;
};

void RegisterWeaponPlayerHandlerTypes();

}  // namespace quelmark::weapons
