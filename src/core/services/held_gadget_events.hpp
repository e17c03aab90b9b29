#pragma once
// Events of the gadget held in hand that the body's animation events raise.

#include "core/event_manager.hpp"

namespace quelmark {

// Raising it hides the held gadget (the gadget listens on the body's instance).
class HideGadget : public EventManager<HideGadget> {};

}  // namespace quelmark
