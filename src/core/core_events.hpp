#pragma once
// Event classes of the core framework.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/event_manager.hpp"
#include "core/packaged_level.hpp"

namespace quelmark {

// Asks the scene loader to load a level package.
class StartLoadingScenesEvent : public EventManager<StartLoadingScenesEvent, PackagedLevel*> {};

// As StartLoadingScenesEvent; the actions run after the load.
class StartLoadingScenesWithActionsEvent
    : public EventManager<StartLoadingScenesWithActionsEvent, PackagedLevel*, std::vector<std::function<void()>>> {};

// Raised by the scene loader before each level load; every singleton manager's LoadingScene
// hook listens to it.
class LoadingSceneEvent : public EventManager<LoadingSceneEvent> {};

// A button was tapped; the payload is the button's instance id. Used from code only.
class ButtonTappedEvent : public EventManager<ButtonTappedEvent, int32_t> {
public:
    static constexpr bool serializable = false;
};

// A pointer went down on a simple pointer button (instance listeners only).
class OnIPointerDownEvent : public EventManager<OnIPointerDownEvent> {};

// Animation events of held items and characters.
class TurnOnArmIK : public EventManager<TurnOnArmIK> {};
class TurnOffArmIK : public EventManager<TurnOffArmIK> {};
class BeginChamberingRounds : public EventManager<BeginChamberingRounds> {};
class ReloadTick : public EventManager<ReloadTick> {};
class ShowDetonator : public EventManager<ShowDetonator> {};
class HideDetonator : public EventManager<HideDetonator> {};
class Detonate : public EventManager<Detonate> {};
class ReadyToThrow : public EventManager<ReadyToThrow> {};
class MiscTrigger : public EventManager<MiscTrigger> {};

// Animation events of wall fortifications.
class Beep : public EventManager<Beep> {};
class Slam : public EventManager<Slam> {};
class Slap : public EventManager<Slap> {};
class Open : public EventManager<Open> {};
class TopOpen : public EventManager<TopOpen> {};
class TakeOut : public EventManager<TakeOut> {};

// Animation events of fortification useables.
class FortificationPlacedEvent : public EventManager<FortificationPlacedEvent> {};
class FortificationRemovedEvent : public EventManager<FortificationRemovedEvent> {};
class FortificationAttachEvent : public EventManager<FortificationAttachEvent> {};
class FortificationMiscEvent : public EventManager<FortificationMiscEvent> {};

// Animation events of placeable gadgets.
class Hide : public EventManager<Hide> {};
class Place : public EventManager<Place> {};

}  // namespace quelmark
