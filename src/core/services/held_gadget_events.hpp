#pragma once
// The gadget events: the ones of the gadget held in hand (a use ended, removed, hidden by the
// body's animation event) and the explosives' (detonated, burst into debris).

#include "core/event_manager.hpp"

namespace quelmark {

// Raising it hides the held gadget (the gadget listens on the body's instance).
class HideGadget : public EventManager<HideGadget> {};
// A gadget's use has ended (the holder switches back).
class UseCompleted : public EventManager<UseCompleted> {};
// A held gadget was removed; nothing in the client raises it, item data may bind to it.
class OnRemove : public EventManager<OnRemove> {};
// An explosive asked the server for its explosion.
class DetonateEvent : public EventManager<DetonateEvent> {};
// Declared for item data; nothing raises it.
class OnIExplode : public EventManager<OnIExplode> {};

}  // namespace quelmark
