/*
 * Runs named countdowns on HUD components and keeps a list of the names in progress. A start by
 * name goes from the handler, which looks up the component and lists the name, to the component's
 * routine, which redraws through the virtual Display each frame and ends in Complete, where the
 * name leaves the list. A stop by name, or the death of the local player, ends the routine early
 * without its callback. The kinds differ in what they prepare and draw, and the reflection entries
 * at the end make the components known by name.
 */
#include "hud/screens/timed_actions.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

namespace {

// Rounds to one decimal, so 2.46 gives "2.5"; snprintf cuts off text that would not fit the
// buffer.
std::string OneDecimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", double(v));
    return buf;
}

// The service may be absent or be another implementation, and both give null here: dynamic_cast
// passes a null pointer through and fails on a different type.
TimedActionHandler* Handler() {
    return dynamic_cast<TimedActionHandler*>(
        quelmark::TimedActionHandler::hasInstance() ? quelmark::TimedActionHandler::instance() : nullptr);
}

}  // namespace

// ---------------------------------------------------------------- TimedAction

void TimedAction::StartTimedEvent(float duration, std::function<void()> cb) {
    startedExecution.Invoke();
    if (cachedRoutine_) StopRoutine(cachedRoutine_);
    // The first step runs inside StartRoutine, so code it calls would still see the stopped
    // routine's handle if it were not cleared first.
    cachedRoutine_ = {};
    cachedRoutine_ = StartRoutine(Routine(duration, std::move(cb)));
}

void TimedAction::StopTimedEvent() {
    if (cachedRoutine_) StopRoutine(cachedRoutine_);
    cachedRoutine_ = {};
    endedExecution.Invoke();
}

// The timer is shown first and advanced afterwards, so Display begins at 0 and gets no value that
// reaches the duration: with 1 second and frames of 0.4 it sees 0, 0.4 and 0.8, then 1.2 ends the
// loop. A duration of 0 or less skips the loop, which keeps the divisions in the Display overrides
// away from zero.
engine::Routine TimedAction::Routine(float duration, std::function<void()> cb) {
    float timer = 0;
    while (timer < duration) {
        Display(timer, duration);
        timer += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    Complete(cb);
}

// The callback runs while the name is still listed as running; the name is taken off next, so
// listeners of endedExecution find it gone. Without a HUD handler only the list step is dropped.
void TimedAction::Complete(const std::function<void()>& cb) {
    if (cb) cb();
    if (TimedActionHandler* h = Handler()) h->FinishedEvent(nameOfAction);
    endedExecution.Invoke();
}

void TimedProgressBarAction::Initialize(const std::string& name) {
    TimedAction::Initialize(name);
    // An action added in code has no authored image, so it takes the one on its own object. Null
    // is allowed, and the drawing code checks for it.
    img = engine::Ref<engine::Image>(GetComponent<engine::Image>());
}

void TimedProgressBarAction::StartTimedEvent(float duration, std::function<void()> cb) {
    // Emptied here and not left to Display, which is not called for a duration of 0; the fill of
    // an earlier run would otherwise stay.
    if (img) img->SetFillAmount(0);
    TimedAction::StartTimedEvent(duration, std::move(cb));
}

void TimedProgressBarAction::Display(float timer, float duration) {
    if (img) img->SetFillAmount(timer / duration);
}

void TimedDetonationAction::Initialize(const std::string& name) {
    TimedAction::Initialize(name);
    img = engine::Ref<engine::Image>(GetComponent<engine::Image>());
}

void TimedDetonationAction::StartTimedEvent(float duration, std::function<void()> cb) {
    // The full state is set before the base call raises startedExecution, so its listeners see the
    // new countdown instead of the last one.
    if (img) img->SetFillAmount(1);
    if (text) text->text = OneDecimal(duration);
    TimedAction::StartTimedEvent(duration, std::move(cb));
}

// With a duration of 4 and a timer of 1 the fill is 0.75 and the label reads "3.0".
void TimedDetonationAction::Display(float timer, float duration) {
    if (img) img->SetFillAmount(1 - timer / duration);
    if (text) text->text = OneDecimal(duration - timer);
}

void HudElementToggle::Show() {
    if (engine::GameObject* o = element.get()) o->SetActive(true);
}

void HudElementToggle::Hide() {
    if (engine::GameObject* o = element.get()) o->SetActive(false);
}

// ---------------------------------------------------------------- the handler

const std::vector<engine::Ref<TimedAction>>& TimedActionHandler::timedEvents() {
    // A flag, not an empty list, marks the search as done, so scenes without actions are not
    // searched again on each call.
    if (!found_) {
        found_ = true;
        for (TimedAction* a : engine::FindObjectsOfType<TimedAction>(true)) timedEvents_.emplace_back(a);
    }
    return timedEvents_;
}

// Names need not be unique: the first match in list order wins, and references that have become
// null are passed over.
TimedAction* TimedActionHandler::GetTimedAction(const std::string& name) {
    for (const auto& a : timedEvents())
        if (a && a->nameOfAction == name) return a.get();
    return nullptr;
}

void TimedActionHandler::StartTimedEvent(const std::string& name, float duration, std::function<void()> callback) {
    // The lookup comes first so that an unknown name is neither recorded nor listed; its callback
    // is dropped uncalled.
    TimedAction* action = GetTimedAction(name);
    if (!action) return;
    RecordStart(name, duration);
    // The name stands last, once, before the start: an action that completes within its start
    // (a duration of 0) takes it off again.
    if (auto it = std::find(running_.begin(), running_.end(), name); it != running_.end()) running_.erase(it);
    running_.push_back(name);
    action->StartTimedEvent(duration, std::move(callback));
}

void TimedActionHandler::StopTimedEvent(const std::string& name) {
    TimedAction* action = GetTimedAction(name);
    if (!action) return;
    RecordStop(name);
    action->StopTimedEvent();
    // The action's own stop does not report to the handler, unlike its normal completion, so the
    // name is taken off here.
    FinishedEvent(name);
}

bool TimedActionHandler::IsCurrentlyRunning(const std::string& name) const {
    return std::find(running_.begin(), running_.end(), name) != running_.end();
}

void TimedActionHandler::FinishedEvent(const std::string& name) {
    if (auto it = std::find(running_.begin(), running_.end(), name); it != running_.end()) running_.erase(it);
}

// Deaths of other players have no effect, and a victim without an id is not matched even when the
// local id is empty too.
void TimedActionHandler::LocalPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr offender, std::string weaponID,
                                         engine::Vector3 originPos) {
    (void)offender, (void)weaponID, (void)originPos;
    // The local match player is the one with the local player's id.
    if (!victim || victim->playerID.empty() || victim->playerID != StormvaleNetwork::playfabId()) return;
    // Goes to the actions directly and clears the list once at the end. Idle actions are stopped
    // too, so their endedExecution is raised as well.
    for (const auto& a : timedEvents())
        if (a) a->StopTimedEvent();
    running_.clear();
}

void TimedActionHandler::Start() {
    // Guards against a second Start, which would register the listener twice.
    if (listening_) return;
    listening_ = true;
    match::OnPlayerDiedEvent::AddGlobalListener(
        match::OnPlayerDiedEvent::Listener::Bind<&TimedActionHandler::LocalPlayerDied>(this));
}

void TimedActionHandler::OnDestroy() {
    quelmark::TimedActionHandler::OnDestroy();
    // Removal builds an equal listener from the same method and object. The flag limits it to a
    // handler that Start has registered, and clearing it lets a later Start register again.
    if (listening_)
        match::OnPlayerDiedEvent::RemoveGlobalListener(
            match::OnPlayerDiedEvent::Listener::Bind<&TimedActionHandler::LocalPlayerDied>(this));
    listening_ = false;
}

}  // namespace quelmark::hud

using QmHudTimedAction = quelmark::hud::TimedAction;
QM_REFLECT(QmHudTimedAction) {
    using T = quelmark::hud::TimedAction;
    engine::reflect::Type<T>("TimedAction")
        .Base<engine::Component>()
        .Field("nameOfAction", &T::nameOfAction)
        .Field("startedExecution", &T::startedExecution)
        .Field("endedExecution", &T::endedExecution);
}
using QmHudTimedProgressBarAction = quelmark::hud::TimedProgressBarAction;
QM_REFLECT(QmHudTimedProgressBarAction) {
    using T = quelmark::hud::TimedProgressBarAction;
    engine::reflect::Type<T>("TimedProgressBarAction").Base<quelmark::hud::TimedAction>().Field("img", &T::img);
}
using QmHudTimedDetonationAction = quelmark::hud::TimedDetonationAction;
QM_REFLECT(QmHudTimedDetonationAction) {
    using T = quelmark::hud::TimedDetonationAction;
    engine::reflect::Type<T>("TimedDetonationAction")
        .Base<quelmark::hud::TimedAction>()
        .Field("img", &T::img)
        .Field("text", &T::text);
}
using QmHudElementToggle = quelmark::hud::HudElementToggle;
QM_REFLECT(QmHudElementToggle) {
    using T = quelmark::hud::HudElementToggle;
    engine::reflect::Type<T>("HudElementToggle")
        .Base<engine::Component>()
        .Field("element", &T::element)
        .Method("Show", &T::Show)
        .Method("Hide", &T::Hide);
}
using QmHudTimedActionHandler = quelmark::hud::TimedActionHandler;
// The name registered here is the one typeName returns, not the C++ class name.
QM_REFLECT(QmHudTimedActionHandler) {
    engine::reflect::Type<quelmark::hud::TimedActionHandler>("HUDTimedActionHandler").Base<quelmark::TimedActionHandler>();
}

// TimedAction is registered before the two kinds that name it as their base.
void quelmark::hud::RegisterTimedActionTypes() {
    QmReflect_QmHudTimedAction();
    QmReflect_QmHudTimedProgressBarAction();
    QmReflect_QmHudTimedDetonationAction();
    QmReflect_QmHudTimedActionHandler();
    QmReflect_QmHudElementToggle();
}
