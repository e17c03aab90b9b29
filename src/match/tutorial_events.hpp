#pragma once
// The typed events through which the tutorial's scene, its timeline and the tutorial client
// mode talk: planted defuser, breach, input enabling and un-highlighting.

#include <string>

#include "core/event_manager.hpp"

namespace quelmark::match {

// The defuser of the tutorial was planted (raised by the tutorial mode).
class TutorialDefuserPlantedEvent : public EventManager<TutorialDefuserPlantedEvent> {};
// The scene's reaction to the planted defuser (per-instance listeners authored in the scene).
class OnReceiveTutorialPlantedEvent : public EventManager<OnReceiveTutorialPlantedEvent> {};
// Blow the scripted breach.
class TriggerBombBreachEvent : public EventManager<TriggerBombBreachEvent> {};
// Declared for the first target hit; nothing raises it.
class TutorialFirstTargetHitEvent : public EventManager<TutorialFirstTargetHitEvent> {};
// Enable the named input control (the tutorial mode reacts).
class EnableTutorialInput : public EventManager<EnableTutorialInput, std::string> {};
// Take the highlight off the named input control.
class DisableInputHighlight : public EventManager<DisableInputHighlight, std::string> {};

}  // namespace quelmark::match
