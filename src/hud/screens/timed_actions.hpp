#pragma once
// The HUD's timed actions: elements that show the progress of something the local player does
// over a known time (a filling bar, a draining countdown with its seconds), started and stopped
// by name through the scene's TimedActionHandler. The handler finds the actions among the
// loaded scenes' timed-action components, keeps the names that run, and stops every action
// when the local player dies.
//
// Main thread only; the actions' routines are stepped once per frame in scaled time.

#include <functional>
#include <string>
#include <vector>

#include "core/services/hud_services.hpp"
#include "engine/event.hpp"
#include "engine/rich_text.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

class TimedAction : public engine::Component {
public:
    std::string nameOfAction;
    engine::SerializableEvent<> startedExecution;
    engine::SerializableEvent<> endedExecution;

    virtual void Initialize(const std::string& name) { nameOfAction = name; }
    // Raises startedExecution, drops a running routine (without its callback or ended event)
    // and starts the routine; its first step runs within this call.
    virtual void StartTimedEvent(float duration, std::function<void()> cb);
    // Stops the routine without its callback and raises endedExecution, also when idle.
    virtual void StopTimedEvent();
    bool running() const { return bool(cachedRoutine_); }
    const char* typeName() const override { return "TimedAction"; }

protected:
    // Per frame while the timer is below the duration: show it (the kinds' own display).
    virtual void Display(float timer, float duration) { (void)timer, (void)duration; }
    engine::Routine Routine(float duration, std::function<void()> cb);
    engine::RoutineHandle cachedRoutine_;

private:
    void Complete(const std::function<void()>& cb);
    bool completedInStart_ = false;
};

// A bar that fills: timer / duration.
class TimedProgressBarAction : public TimedAction {
public:
    engine::Ref<engine::Image> img;
    void Initialize(const std::string& name) override;
    void StartTimedEvent(float duration, std::function<void()> cb) override;
    const char* typeName() const override { return "TimedProgressBarAction"; }

protected:
    void Display(float timer, float duration) override;
};

// A countdown: the fill drains (1 - timer / duration) and the label shows the seconds left
// with one decimal.
class TimedDetonationAction : public TimedAction {
public:
    engine::Ref<engine::Image> img;
    engine::Ref<engine::RichText> text;
    void Initialize(const std::string& name) override;
    void StartTimedEvent(float duration, std::function<void()> cb) override;
    const char* typeName() const override { return "TimedDetonationAction"; }

protected:
    void Display(float timer, float duration) override;
};

// Shows and hides a HUD element from authored events (a timed action's started and ended
// events): the element's object is switched on and off.
class HudElementToggle : public engine::Component {
public:
    engine::Ref<engine::GameObject> element;
    void Show();
    void Hide();
    const char* typeName() const override { return "HudElementToggle"; }
};

class TimedActionHandler : public quelmark::TimedActionHandler {
public:
    // The actions: on first read every timed-action component of the loaded scenes (inactive
    // ones too), kept afterwards.
    const std::vector<engine::Ref<TimedAction>>& timedEvents();
    const std::vector<std::string>& currentlyRunning() const { return running_; }

    // Nothing for a name that no action carries.
    void StartTimedEvent(const std::string& name, float duration, std::function<void()> callback) override;
    void StopTimedEvent(const std::string& name) override;
    bool IsCurrentlyRunning(const std::string& name) const override;
    // Removes the first occurrence of the name from the running list.
    void FinishedEvent(const std::string& name);
    TimedAction* GetTimedAction(const std::string& name);
    // Adds an action of that kind to the object, initialised with the name.
    template <class T>
    T* AddTimedEvent(engine::GameObject& attachTo, const std::string& name) {
        T* action = attachTo.AddComponent<T>();
        action->Initialize(name);
        timedEvents();
        timedEvents_.emplace_back(action);
        return action;
    }
    void LocalPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr offender, std::string weaponID, engine::Vector3 originPos);

    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "HUDTimedActionHandler"; }

private:
    std::vector<engine::Ref<TimedAction>> timedEvents_;
    bool found_ = false;
    bool listening_ = false;
};

// Registers the timed actions and their handler for scenes and templates. Idempotent.
void RegisterTimedActionTypes();

}  // namespace quelmark::hud
