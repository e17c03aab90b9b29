#pragma once
// A timed reload beside an item that reloads on a timer instead of an animation: one reload
// of reloadSpeed (fastReloadSpeed from an empty clip), or a continuous reload of one round per
// reloadSpeed. The component moves no ammunition: listeners of its events do. Its public
// operations are bound through the item's authored events.

#include <functional>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "weapons/useable_events.hpp"

namespace quelmark {

class Useable;

class Reloadable : public engine::Component {
public:
    // The item; the one on this object when unset.
    engine::Ref<Useable> useable;
    // Reload time from a partly filled clip, and the time per round of a continuous reload.
    float reloadSpeed = 4;
    // Reload time from an empty clip; reloadSpeed when 0 or less at validation.
    float fastReloadSpeed = 0;
    quelmark::ReloadDone reloadDone;
    quelmark::ReloadCancelled reloadCancelled;
    quelmark::ReloadOneRound reloadOneRound;
    engine::RoutineHandle reloadCoroutine;
    bool reloadOnHolder_ = false;  // the running reload is a bot's, on its item holder
    // One-time completion listeners.
    std::vector<std::function<void()>> cachedListeners;

    // Finds the item; fastReloadSpeed from reloadSpeed when unset. Run on load and on wake.
    void OnValidate();
    void Awake() override { OnValidate(); }
    // A fresh, empty listener list.
    void OnEnable() override;
    // Put away or gone: a reload running on this component (the engine stops it with the
    // object) is cancelled, so the item is not left reloading for good; a bot's, on its item
    // holder, goes on.
    void OnDisable() override {
        if (!reloadOnHolder_) CancelReload();
    }

    // Starts the timed reload when none runs (on the bot's item holder for a bot's item).
    void Reload();
    // Starts a continuous reload of the rounds missing from the clip when none runs.
    void ReloadContinously();
    void LocalListenToReload(std::function<void()> listener);
    // Clears the reload state, raises reloadDone, runs every listener once and forgets them.
    void ReloadComplete();
    // Forgets the listeners; a running reload stops and raises reloadCancelled.
    void CancelReload();
    // Raises reloadOneRound with the item.
    void ReloadOneTime();

    const char* typeName() const override { return "Reloadable"; }

private:
    engine::Routine Reloading();
    engine::Routine ContinousReloading(int roundsToReload);
};

void RegisterReloadableType();

}  // namespace quelmark
