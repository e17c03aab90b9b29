#pragma once
// A shotgun: every shot is one wide slug swept by the projectile simulation's sphere routine,
// and it reloads shell by shell, one shell per tick of the arms' reload animation, with a
// short lock on firing after the reload ends. Fire pressed during a shell reload with at least
// one shell loaded cancels the reload.

#include <cstdint>

#include "engine/routine.hpp"
#include "weapons/useable_events.hpp"
#include "weapons/weapon.hpp"

namespace quelmark {

class ShotgunWeapon : public Weapon {
public:
    ShotgunWeapon();
    ~ShotgunWeapon() override;

    // Authored under the "Shotgun" heading; no behaviour reads it.
    int32_t pelletBatch = 15;
    // Radius of each shot's sphere sweep.
    float slugSize = 1;
    // The firing lock after a reload that began from an empty tube, and after one that began
    // with shells left.
    float reloadCancelDelay = 0.5f;
    float quickCancelDelay = 0.5f;
    ShellReloadDone shellReloadDone;
    // The firing lock is running.
    bool isInReloadCancelDelay = false;
    engine::RoutineHandle reloadCancelDelayCoroutine;

    void OnDisable() override;
    // The gun's put-away, then the lock ends.
    void Deinitialize() override;
    void Fire() override;
    // A second press ends the reload; otherwise a shell reload when there is something to load,
    // else the inspection.
    void Reload() override;
    // One shell per tick of the arms' reload animation; the last one ends the reload.
    void SingleRoundLoad() override;
    // Refused during a shell reload.
    void Prepare() override;
    void CancelReload() override;
    void Reloaded() override;
    // The firing lock: reloadCancelDelay after an empty-tube reload, quickCancelDelay otherwise.
    engine::Routine ReloadCancelDelay();

    const char* typeName() const override { return "ShotgunWeapon"; }

private:
    // Steps 1 and 2 of the end of a reload: the closing trigger and the lock.
    void EndShellReload();
    void RestartLock();
};

void RegisterShotgunTypes();

}  // namespace quelmark
