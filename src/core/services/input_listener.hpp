#pragma once
// What a component needs to take part in a controllable's named input controls: the input
// component calls SubscribeToInputs / UnSubscribeFromInputs on every listener of its object
// when its controls are mounted or removed, so each adds and removes its control listeners.

namespace quelmark {

class InputControlComponent;
// The pointer data a control hands its listeners (empty for key and injected presses).
struct InputTouchData;

class IInputListener {
public:
    virtual ~IInputListener() = default;
    virtual void SubscribeToInputs(InputControlComponent* input) = 0;
    virtual void UnSubscribeFromInputs(InputControlComponent* input) = 0;
};

}  // namespace quelmark
