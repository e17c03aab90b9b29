#pragma once
// Base of the controllables the local player steers or watches through (least form: the
// registration hand-off, the in-use flag, the component toggles and the select and deselect
// routines without fades).

#include <functional>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/input_controls.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "net/protocol/lobby_records.hpp"
#include "player/hitable.hpp"

namespace quelmark {
// The HUD's timed action bars (recorded).
class TimedActionHandler {
public:
    static TimedActionHandler& instance() {
        static TimedActionHandler h;
        return h;
    }
    std::vector<std::string> running;
    void StartTimedEvent(const std::string& name, float /*duration*/, std::function<void()> /*done*/) { running.push_back(name); }
    void StopTimedEvent(const std::string& name) { std::erase(running, name); }
};
}  // namespace quelmark

namespace quelmark::player {

class SimpleControllerBase : public engine::Component, public virtual IController, public IInputListener {
public:
    engine::Ref<Entity> entity;
    engine::Ref<Hitable> hitable;
    StreamObjectType objectType_ = StreamObjectType::Operator;
    std::vector<engine::Ref<engine::Component>> componentsToChange;
    std::vector<engine::Ref<engine::GameObject>> gameobjectsToChange;
    engine::SerializableEvent<> controllerSelected;
    engine::SerializableEvent<> controllerUnselected;
    bool disableMarker = false;
    bool _currentlyUsed = false;
    bool spectatingObject_ = false;
    // Registrations raised (recorded until the registry lands).
    int registrations = 0;
    int unregistrations = 0;

    virtual bool isMine() const { return true; }
    virtual bool isSelectable() const { return true; }
    bool isCurrentlyUsed() const override { return _currentlyUsed; }
    virtual void SetIsCurrentlyUsed(bool value) { _currentlyUsed = value; }
    bool spectatingObject() const override { return spectatingObject_; }
    virtual void SetSpectatingObject(bool value) { spectatingObject_ = value; }
    virtual StreamObjectType objectType() const { return objectType_; }
    engine::Transform* transformRef() const override { return &const_cast<SimpleControllerBase*>(this)->transform(); }

    virtual engine::Routine Select(bool ignoreFade) { return BaseSelect(ignoreFade); }
    engine::Routine Deselect(bool ignoreFade) override { return BaseDeselect(ignoreFade); }
    virtual void ToggleComponents(bool enable) {
        for (auto& c : componentsToChange)
            if (c) c->SetEnabled(enable);
        for (auto& g : gameobjectsToChange)
            if (g) g->SetActive(enable);
    }
    virtual void ControllerUICompleted(StreamObjectType /*type*/) {}

    void Awake() override {
        if (!entity) entity = GetComponent<Entity>();
        if (!hitable) hitable = GetComponent<Hitable>();
    }
    void OnEnable() override { RaiseRegister(); }
    void OnDisable() override { RaiseUnregister(); }

    void RaiseRegister() { ++registrations; }
    void RaiseUnregister() { ++unregistrations; }

protected:
    engine::Routine BaseSelect(bool /*ignoreFade*/) {
        ToggleComponents(true);
        co_await engine::NextFrame{};
    }
    engine::Routine BaseDeselect(bool /*ignoreFade*/) {
        ToggleComponents(false);
        controllerUnselected.Invoke();
        co_return;
    }
};

template <class T>
class SimpleController : public SimpleControllerBase {
public:
    engine::Ref<T> input;
    void SubscribeToInputs(InputControlComponent* i) override { ListenToInputs(dynamic_cast<T*>(i)); }
    void UnSubscribeFromInputs(InputControlComponent* i) override { UnlistenFromInputs(dynamic_cast<T*>(i)); }
    virtual void ListenToInputs(T* /*input*/) {}
    virtual void UnlistenFromInputs(T* /*input*/) {}
    void Awake() override {
        SimpleControllerBase::Awake();
        if (!input) input = GetComponent<T>();
    }
};

}  // namespace quelmark::player
