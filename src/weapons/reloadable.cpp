/*
 * Runs an item's reload as one coroutine that waits and then raises events. Reload and
 * ReloadContinously both refuse to start while reloadCoroutine is set, and either routine ends in
 * ReloadComplete, which clears that handle and the item's isReloading flag. CancelReload is the
 * other way out and raises reloadCancelled instead.
 */
#include "weapons/reloadable.hpp"

#include <cmath>

#include "core/event_fields.hpp"
#include "engine/reflect.hpp"
#include "player/player_entity.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark {

void Reloadable::OnValidate() {
    if (!useable) useable = GetComponent<Useable>();
    // The 0 that CheckReloadable puts in place of a non-finite value counts as unset here too.
    if (fastReloadSpeed <= 0) fastReloadSpeed = reloadSpeed;
}

void Reloadable::OnEnable() { cachedListeners = {}; }

engine::Routine Reloadable::Reloading() {
    // A bot's reload runs on its item holder, which may outlive this component.
    const engine::Ref<Reloadable> self(this);
    Useable* item = useable.get();
    // The duration is picked once, as the wait begins; a later change of emptyReload does not
    // alter it.
    co_await engine::WaitSeconds{item && item->emptyReload ? fastReloadSpeed : reloadSpeed};
    if (self) self->ReloadComplete();
}

engine::Routine Reloadable::ContinousReloading(int roundsToReload) {
    for (int i = 0;; ++i) {
        Useable* item = useable.get();
        // Tested before each wait, so a full clip or an empty reserve completes at once. With 5 of
        // 8 rounds in, a reserve of 10 and reloadSpeed 4, three waits load three rounds and the
        // reload completes after 12 seconds. The counts are read afresh on each pass because
        // reloadOneRound's listeners change them.
        if (i >= roundsToReload || !item || item->currentAmmo() <= 0 ||
            item->currentAmmoInClip() >= item->maxAmmoInClip()) {
            ReloadComplete();
            co_return;
        }
        co_await engine::WaitSeconds{reloadSpeed};
        ReloadOneTime();
    }
}

void Reloadable::Reload() {
    if (reloadCoroutine) return;
    Useable* item = useable.get();
    player::PlayerEntity* owner = item ? item->playerEntity.get() : nullptr;
    engine::Component* runner = this;
    if (owner && owner->isAI) {
        if (weapons::WeaponController* holder = owner->weaponController.get()) runner = holder;
    }
    // The routine stops with this component however it runs: the handle is stopped here.
    reloadOnHolder_ = runner != this;
    reloadCoroutine = runner->StartRoutine(Reloading());
    if (item && reloadCoroutine) item->isReloading = true;
}

void Reloadable::ReloadContinously() {
    if (reloadCoroutine) return;
    Useable* item = useable.get();
    // No item or an overfull clip gives 0 rounds, so the routine completes on its first test. A
    // fraction is cut off by the cast.
    const float missing = item ? item->maxAmmoInClip() - item->currentAmmoInClip() : 0.0f;
    reloadOnHolder_ = false;
    reloadCoroutine = StartRoutine(ContinousReloading(static_cast<int>(std::max(0.0f, missing))));
    if (item && reloadCoroutine) item->isReloading = true;
}

void Reloadable::LocalListenToReload(std::function<void()> listener) { cachedListeners.push_back(std::move(listener)); }

void Reloadable::ReloadComplete() {
    Useable* item = useable.get();
    if (item) item->isReloading = false;
    // Cleared before the event and the listeners run, so one of them can start the next reload
    // without being turned away by the guard.
    reloadCoroutine = {};
    reloadDone.Invoke(item);
    // A listener may register another; those wait for the next reload.
    std::vector<std::function<void()>> listeners;
    listeners.swap(cachedListeners);
    for (auto& listener : listeners)
        if (listener) listener();
}

void Reloadable::CancelReload() {
    // Listeners are dropped even when no reload is running; reloadCancelled is raised only when
    // one was.
    cachedListeners.clear();
    if (!reloadCoroutine) return;
    StopRoutine(reloadCoroutine);
    reloadCoroutine = {};
    if (Useable* item = useable.get()) item->isReloading = false;
    reloadCancelled.Invoke();
}

void Reloadable::ReloadOneTime() { reloadOneRound.Invoke(useable.get()); }

}  // namespace quelmark

namespace {
void CheckReloadable(quelmark::Reloadable& r, engine::reflect::ReadContext& ctx) {
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(r.reloadSpeed) || r.reloadSpeed < 0) {
        ctx.Error("reloadSpeed must be a finite number of seconds, 0 or more");
        r.reloadSpeed = 4;
    }
    // Zero and negative values pass without an error because OnValidate replaces them with
    // reloadSpeed.
    if (!std::isfinite(r.fastReloadSpeed)) {
        ctx.Error("fastReloadSpeed must be a finite number of seconds");
        r.fastReloadSpeed = 0;
    }
}
}  // namespace

using QmReloadable = quelmark::Reloadable;
QM_REFLECT(QmReloadable) {
    using T = quelmark::Reloadable;
    engine::reflect::Type<T>("Reloadable")
        .Base<engine::Component>()
        .Field("useable", &T::useable)
        .Field("reloadSpeed", &T::reloadSpeed)
        .Field("fastReloadSpeed", &T::fastReloadSpeed)
        .Field("reloadDone", &T::reloadDone)
        .Field("reloadCancelled", &T::reloadCancelled)
        .Field("reloadOneRound", &T::reloadOneRound)
        .Method("Reload", &T::Reload)
        .Method("ReloadContinously", &T::ReloadContinously)
        .Method("ReloadComplete", &T::ReloadComplete)
        .Method("CancelReload", &T::CancelReload)
        .Method("ReloadOneTime", &T::ReloadOneTime)
        .Check(&CheckReloadable);
}

namespace quelmark {
void RegisterReloadableType() { QmReflect_QmReloadable(); }
}  // namespace quelmark
