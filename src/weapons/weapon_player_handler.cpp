/*
 * Runs one gun frame by frame from polled input, taking the animator's layer 0 as the word on what
 * the gun is doing. Update keeps a fixed order: TrackReload may refill the magazine, Aim works
 * with the flags of the frame before, AnimationCheck reads those flags anew, and then the trigger
 * starts a reload or fires. States are started through PlayState, which also drops the reload
 * tracking that TrackReload carries from frame to frame. LateUpdate sways the gun model around the
 * position Start recorded. The end of the file registers the component fields for reflection.
 */
#include "weapons/weapon_player_handler.hpp"

#include <string>

#include "backend/item_model.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/time.hpp"

namespace quelmark::weapons {

namespace {
using engine::Animator;
using engine::KeyCode;

int32_t Hash(const char* name) { return Animator::StringToHash(name); }

// Hashed from the same constants that Reload hands to PlayState, so the state that is played and
// the state that is recognised can't drift apart.
const int32_t kReloadOutOfAmmoHash = Hash(WeaponPlayerHandler::kReloadOutOfAmmo);
const int32_t kReloadAmmoLeftHash = Hash(WeaponPlayerHandler::kReloadAmmoLeft);
const int32_t kInspectHash = Hash("Inspect");
const int32_t kRunHash = Hash("Run");
const int32_t kAimDefaultHash = Hash("Aim Default");
const int32_t kWalkHash = Hash("Walk");

// Accepts the bare state name or the full path, so a hash made from either form of the name
// matches.
bool IsState(const engine::AnimatorStateInfo& info, int32_t hash) {
    return info.shortNameHash == hash || info.fullPathHash == hash;
}
bool IsReloadState(const engine::AnimatorStateInfo& info) {
    return IsState(info, kReloadOutOfAmmoHash) || IsState(info, kReloadAmmoLeftHash);
}

// An attachment's renderer reference names an object below the gun model by its path.
engine::GameObject* PartOf(engine::GameObject* gun, const engine::AssetReference& part) {
    // A missing gun or an empty path gives null, which callers take as "this attachment has no
    // such part".
    if (!gun || part.address.empty()) return nullptr;
    engine::Transform* t = gun->transform().Find(part.address);
    return t ? &t->gameObject() : nullptr;
}

// Places the copy at the position and rotation of the given transform. The speed is set directly
// as a velocity along its forward axis, so the body's mass plays no part: 400 means 400 units per
// second. A speed of 0, as used for casings, leaves the copy's motion alone.
void Spawn(engine::GameObject* original, const engine::Transform* at, float speed) {
    if (!original || !at) return;
    engine::GameObject* copy = engine::Instantiate(original, at->position(), at->rotation());
    if (!copy || speed == 0) return;
    if (auto* body = copy->GetComponent<engine::Rigidbody>()) body->SetVelocity(at->forward() * speed);
}
}  // namespace

// Null when the list is empty or its first reference is, so callers test the result before use.
WeaponAddon* WeaponPlayerHandler::FirstAddon() const {
    return healdWeaponAddons.empty() ? nullptr : healdWeaponAddons.front().get();
}

void WeaponPlayerHandler::Awake() {
    // An animator assigned beforehand wins; the component on the same object is just the fallback.
    if (!animator) animator = GetComponent<engine::Animator>();
    if (WeaponAddon* addon = FirstAddon())
        if (engine::Light* light = addon->muzzleflash.get()) light->SetEnabled(false);
}

void WeaponPlayerHandler::Start() {
    // The starting count becomes the magazine size for good. A later SetCurrentAmmo changes the
    // rounds but not what a reload returns to: start with 30, and a finished reload gives 30.
    magazineSize_ = currentAmmo;
    if (WeaponAddon* addon = FirstAddon())
        if (engine::GameObject* gun = addon->WeaponAttached.get()) initialSwayPosition = gun->transform().localPosition();
}

void WeaponPlayerHandler::Update() {
    // Comes first so that a refill earned by the last frame's animation counts before the ammo
    // tests below; otherwise a held trigger would still see 0 rounds and start another reload.
    TrackReload();
    Aim();
    if (currentAmmo == 0) outOfAmmo = true;
    // Has to run before the trigger is handled, since firing depends on the reload and inspect
    // flags being those of this frame.
    AnimationCheck();

    if (engine::Input::GetMouseButton(0)) {
        // An empty magazine turns the trigger into a reload request. The return also skips the
        // movement and inspect handling, so the walk and run parameters keep their previous values
        // for this frame.
        if (currentAmmo <= 0) {
            StartRoutine(Reload());
            engine::Debug::LogErrorf("FINAL Current Ammo: {}", currentAmmo);
            engine::Debug::LogError("Reloading");
            return;
        }
        // The gap between shots is 1 / fireRate, so a rate of 10 needs more than 0.1 seconds since
        // lastFired. Testing fireRate > 0 first avoids dividing by zero and makes a rate of 0 mean
        // that the gun doesn't fire.
        if (!isReloading && !isInspecting && fireRate > 0 && engine::Time::time() - lastFired > 1.0f / fireRate) Shoot();
    }

    Animator* a = animator.get();
    if (!a) return;
    const bool anyMoveKey = engine::Input::GetKey(KeyCode::W) || engine::Input::GetKey(KeyCode::A) ||
                            engine::Input::GetKey(KeyCode::S) || engine::Input::GetKey(KeyCode::D);
    // isRunning comes from the animator's state, not from the keys, so walk stays set until the
    // run state has really been entered.
    a->SetBool(kWalkHash, anyMoveKey && !isRunning);
    a->SetBool(kRunHash, engine::Input::GetKey(KeyCode::W) && engine::Input::GetKey(KeyCode::LeftShift));
    if (engine::Input::GetKeyDown(KeyCode::E) && !isInspecting) PlayState("Inspect");
}

void WeaponPlayerHandler::Aim() {
    const bool aim = engine::Input::GetButton("Fire2") && !isReloading && !isInspecting;
    isAiming = aim;
    if (engine::Camera* cam = weaponCamera.get()) {
        // With the default of 40, aiming heads for 20. At fovSpeed 15 and a frame of 0.02 seconds
        // the Lerp factor is 0.3, so the first step goes from 40 to 34 and later steps shrink as
        // the target gets near.
        const float target = aim ? defaultFov - 20 : defaultFov;
        cam->fieldOfView = engine::Mathf::Lerp(cam->fieldOfView, target, fovSpeed * engine::Time::deltaTime());
    }
    Animator* a = animator.get();
    if (!a) return;
    CacheScope();
    // A scope drives its own animator parameter and sight sprite; with no scope set, the default
    // aim parameter is used instead. A scope that names no parameter sets neither of the two.
    if (dynamic_cast<backend::Scope*>(currentScopeAttachment.get())) {
        if (scopeParameterHash_ != 0) a->SetBool(scopeParameterHash_, aim);
        if (engine::SpriteRenderer* r = scopeSprite_.get()) r->SetEnabled(aim);
    } else {
        a->SetBool(kAimDefaultHash, aim);
    }
}

void WeaponPlayerHandler::CacheScope() {
    // Compares the pointers, not the contents. Editing the same scope object or swapping the gun
    // model does not repeat the lookup; assigning another scope does.
    if (cachedScope_ == currentScopeAttachment) return;
    cachedScope_ = currentScopeAttachment;
    scopeParameterHash_ = 0;
    scopeSprite_.reset();
    auto* scope = dynamic_cast<backend::Scope*>(currentScopeAttachment.get());
    if (!scope) return;
    if (!scope->scopeParameters.empty()) scopeParameterHash_ = Animator::StringToHash(scope->scopeParameters);
    WeaponAddon* addon = FirstAddon();
    if (engine::GameObject* sprite = PartOf(addon ? addon->WeaponAttached.get() : nullptr, scope->scopeSpriteRenderer))
        scopeSprite_ = sprite->GetComponent<engine::SpriteRenderer>();
}

void WeaponPlayerHandler::Shoot() {
    // Relies on Update having checked for a round and for the fire interval; nothing is tested
    // again here. Stamping the time first starts the interval for the next shot.
    lastFired = engine::Time::time();
    --currentAmmo;
    engine::Debug::LogErrorf("Current Ammo: {}", currentAmmo);
    PlayState(isAiming ? "Aim Fire" : "Fire");
    MuzzleEffects();
    Spawn(buttetPrefab.get(), bulletSpawnPoint.get(), bulletForce);
    Spawn(casingPrefab.get(), casingSpawnPoint.get(), 0);
}

void WeaponPlayerHandler::MuzzleEffects() {
    WeaponAddon* addon = FirstAddon();
    if (!addon) return;
    auto flash = [&] {
        if (engine::ParticleSystem* p = addon->muzzleParticles.get()) p->Emit(1);
        StartRoutine(MuzzleFlashLight());
    };
    // Without the random rule a shot gives the flash alone. With it, nothing shows unless the
    // value is 1, and this is the branch that can add sparks. The value is read as it stands, not
    // drawn here.
    if (!addon->randomMuzzleflash) {
        if (addon->enableMuzzleflash) flash();
        return;
    }
    if (addon->randomMuzzleflashValue != 1) return;
    // The upper bound is excluded, so the defaults 1 and 7 emit between 1 and 6 sparks.
    if (addon->enableSparks)
        if (engine::ParticleSystem* sparks = addon->sparkParticles.get())
            sparks->Emit(engine::Random::Global().Range(addon->minSparkEmission, addon->maxSparkEmission));
    if (addon->enableMuzzleflash) flash();
}

engine::Routine WeaponPlayerHandler::MuzzleFlashLight() {
    WeaponAddon* addon = FirstAddon();
    // The light and its duration are copied before the wait, so the same light is switched off
    // even if the addon list changes meanwhile.
    engine::Ref<engine::Light> light = addon ? addon->muzzleflash : engine::Ref<engine::Light>();
    const float duration = addon ? addon->lightDuration : 0;
    if (engine::Light* l = light.get()) l->SetEnabled(true);
    co_await engine::WaitSeconds{duration};
    // Fetched again because the light may be gone after the wait. By default it is lit for 0.02 of
    // the 0.1 seconds between shots; with a duration longer than that gap, the routine of an
    // earlier shot would darken a later flash.
    if (engine::Light* l = light.get()) l->SetEnabled(false);
}

void WeaponPlayerHandler::AnimationCheck() {
    Animator* a = animator.get();
    if (!a) return;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    // The flags follow what the animator reports, not what was asked for, so a state just started
    // through PlayState shows up here once the animator has entered it.
    isReloading = IsReloadState(info);
    isInspecting = IsState(info, kInspectHash);
    isRunning = IsState(info, kRunHash);
}

engine::Routine WeaponPlayerHandler::Reload() {
    // Starts the animation and adds no rounds; TrackReload refills when the state has played out.
    // outOfAmmo picks the state, so it must be read before it is cleared below.
    PlayState(outOfAmmo ? kReloadOutOfAmmo : kReloadAmmoLeft);
    engine::Debug::LogError("Lets see this");
    outOfAmmo = false;
    co_await engine::WaitEndOfFrame{};
}

void WeaponPlayerHandler::PlayState(const char* state) {
    // Forgets the tracked reload, so that TrackReload doesn't take this switch for a natural end.
    // Without it, inspecting at 0.995 of a reload could still refill the magazine on the next
    // frame.
    reloadHash_ = 0;
    if (Animator* a = animator.get()) a->Play(state, 0, 0);
}

void WeaponPlayerHandler::Refill() {
    currentAmmo = magazineSize_;
    // Stays true when the gun started with no rounds, as the refill then returns to 0.
    outOfAmmo = currentAmmo <= 0;
}

void WeaponPlayerHandler::TrackReload() {
    Animator* a = animator.get();
    if (!a) return;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    constexpr float kEnd = 1.0f - 1e-4f;
    if (IsReloadState(info)) {
        // A different reload state, or a time that has jumped back, means a new play has begun and
        // may earn its own refill.
        if (reloadHash_ != info.shortNameHash || info.normalizedTime < reloadProgress_) {
            reloadHash_ = info.shortNameHash;
            reloadDone_ = false;
        }
        reloadProgress_ = info.normalizedTime;
        reloadLength_ = info.length;
        // A state can rest at its end for several frames; reloadDone_ limits that to one refill
        // per play.
        if (!reloadDone_ && info.normalizedTime >= kEnd) {
            Refill();
            reloadDone_ = true;
        }
        return;
    }
    // Zero means that no reload was under way or that PlayState cut it off; neither earns rounds.
    if (reloadHash_ == 0) return;
    // The state was left by the animator itself: at its end when one more frame reaches it.
    const float step = reloadLength_ > 0 ? engine::Time::deltaTime() * a->speed / reloadLength_ : 1.0f;
    // Example: a 2 second state at speed 1 and a frame of 0.02 seconds gives a step of 0.01. Last
    // seen at 0.995 it would have reached 1.005, so it counts as finished; last seen at 0.95 it
    // does not. A state of length 0 gets a step of 1 and counts as finished.
    if (!reloadDone_ && reloadProgress_ + step >= kEnd) Refill();
    reloadHash_ = 0;
}

void WeaponPlayerHandler::LateUpdate() {
    if (!weaponSway) return;
    WeaponAddon* addon = FirstAddon();
    engine::GameObject* gun = addon ? addon->WeaponAttached.get() : nullptr;
    if (!gun) return;
    // The gun lags against the mouse, hence the minus sign. A mouse value of 5 at swayAmount 0.02
    // gives -0.1, which is clamped to -0.06. maxSwayAmount must not be negative, because
    // std::clamp needs its lower bound at or below the upper one.
    const float x = std::clamp(-(engine::Input::GetAxis("Mouse X") * swayAmount), -maxSwayAmount, maxSwayAmount);
    const float y = std::clamp(-(engine::Input::GetAxis("Mouse Y") * swayAmount), -maxSwayAmount, maxSwayAmount);
    engine::Transform& t = gun->transform();
    // The offset is added to the resting position, so the gun drifts back there once the mouse is
    // still.
    t.SetLocalPosition(engine::Vector3::Lerp(t.localPosition(), engine::Vector3{x, y, 0} + initialSwayPosition,
                                             engine::Time::deltaTime() * swaySmoothValue));
}

// Switches parts on and hides none, so parts shown by an earlier call stay visible. It does not
// set currentScopeAttachment either, which is what Aim follows. Null entries match neither cast
// and are passed over.
void WeaponPlayerHandler::SetupAttachments(const std::vector<std::shared_ptr<backend::AttachmentObject>>& weaponAttachments) {
    WeaponAddon* addon = FirstAddon();
    engine::GameObject* gun = addon ? addon->WeaponAttached.get() : nullptr;
    for (const auto& item : weaponAttachments) {
        if (auto* muzzle = dynamic_cast<backend::Muzzle*>(item.get())) {
            if (engine::GameObject* r = PartOf(gun, muzzle->muzzleRenderer)) r->SetActive(true);
        } else if (auto* scope = dynamic_cast<backend::Scope*>(item.get())) {
            engine::GameObject* renderer = PartOf(gun, scope->scopeRenderer);
            // A scope without its main renderer is skipped whole, leaving its mesh and sight
            // sprite untouched.
            if (!renderer) continue;
            renderer->SetActive(true);
            if (engine::GameObject* mesh = PartOf(gun, scope->scopeRenderMesh)) mesh->SetActive(true);
            engine::GameObject* spriteObject = PartOf(gun, scope->scopeSpriteRenderer);
            if (auto* sprite = spriteObject ? spriteObject->GetComponent<engine::SpriteRenderer>() : nullptr) {
                // An empty address keeps the sprite the renderer already has.
                if (!scope->scopeTexture.address.empty())
                    sprite->sprite = engine::LoadAssetNow<engine::Sprite>(scope->scopeTexture.address);
                const float s = scope->scopeTextureSize;
                spriteObject->transform().SetLocalScale(engine::Vector3{s, s, s});
            }
        }
        // A grip changes nothing here.
    }
}

}  // namespace quelmark::weapons

using QmWeaponAddon = quelmark::weapons::WeaponAddon;
// The alias gives the macro a plain identifier to build the name QmReflect_QmWeaponAddon from,
// which a name with colons could not do.
QM_REFLECT(QmWeaponAddon) {
    using T = quelmark::weapons::WeaponAddon;
    engine::reflect::Type<T>("WeaponAddon")
        .Base<engine::Component>()
        .Field("WeaponAttached", &T::WeaponAttached)
        .Field("muzzleflash", &T::muzzleflash)
        .Field("lightDuration", &T::lightDuration)
        .Field("randomMuzzleflash", &T::randomMuzzleflash)
        .Field("randomMuzzleflashValue", &T::randomMuzzleflashValue)
        .Field("enableMuzzleflash", &T::enableMuzzleflash)
        .Field("muzzleParticles", &T::muzzleParticles)
        .Field("enableSparks", &T::enableSparks)
        .Field("sparkParticles", &T::sparkParticles)
        .Field("minSparkEmission", &T::minSparkEmission)
        .Field("maxSparkEmission", &T::maxSparkEmission);
}

using QmWeaponPlayerHandler = quelmark::weapons::WeaponPlayerHandler;
// The name strings are separate from the member pointers, so renaming a member does not rename its
// registered field. AnimationCheck is registered by name as a method as well.
QM_REFLECT(QmWeaponPlayerHandler) {
    using T = quelmark::weapons::WeaponPlayerHandler;
    engine::reflect::Type<T>("WeaponPlayerHandler")
        .Base<engine::Component>()
        .Field("weaponCamera", &T::weaponCamera)
        .Field("fovSpeed", &T::fovSpeed)
        .Field("defaultFov", &T::defaultFov)
        .Field("weaponSway", &T::weaponSway)
        .Field("swayAmount", &T::swayAmount)
        .Field("maxSwayAmount", &T::maxSwayAmount)
        .Field("swaySmoothValue", &T::swaySmoothValue)
        .Field("currentAmmo", &T::currentAmmo)
        .Field("fireRate", &T::fireRate)
        .Field("buttetPrefab", &T::buttetPrefab)
        .Field("bulletSpawnPoint", &T::bulletSpawnPoint)
        .Field("bulletForce", &T::bulletForce)
        .Field("casingPrefab", &T::casingPrefab)
        .Field("casingSpawnPoint", &T::casingSpawnPoint)
        .Field("animator", &T::animator)
        .Field("healdWeaponAddons", &T::healdWeaponAddons)
        .Method("AnimationCheck", &T::AnimationCheck);
}

namespace quelmark::weapons {
// Calls the functions the two QM_REFLECT blocks define; another type reflected in this file would
// get its call here too.
void RegisterWeaponPlayerHandlerTypes() {
    QmReflect_QmWeaponAddon();
    QmReflect_QmWeaponPlayerHandler();
}
}  // namespace quelmark::weapons
