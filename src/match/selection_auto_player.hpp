#pragma once
// A stand-in player for the selection screen in headless and developer runs (beside the
// login screen's LoginAutoPlayer): whenever the screen shows a stage with a lock-in button it
// can press, it moves the mouse onto the button and clicks it, as a player does: the click goes
// through the input queue and the event system like any other. After each click it waits
// before the next, so a stage still loading its operator preview is clicked again later. It
// keeps the stages' first choices (the first free operator, the inventory's weapons, the first
// spawn point of the side). Kept across level loads.

#include <optional>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace quelmark::match {

class SelectionStage;

// The lock-in button of a stage (operator, loadout, spawn), or none (the waiting screen).
engine::Button* LockInButtonOf(SelectionStage* stage);
// The middle of a widget on the screen, in screen pixels (InputInjector::WindowPointOf gives
// the window pixel to move the mouse to); none when the widget is not
// shown (inactive) or not on an overlay canvas.
std::optional<engine::Vector2> ScreenMiddleOf(const engine::Component& widget);

class SelectionAutoPlayer : public engine::Component {
public:
    // Real seconds between clicks.
    float clickInterval = 0.5f;

    void Awake() override;
    void Update() override;
    int clicks() const { return clicks_; }
    const char* typeName() const override { return "SelectionAutoPlayer"; }

private:
    enum class Step { Idle, Moved, Pressed };
    Step step_ = Step::Idle;
    double nextClickAt_ = 0;
    int clicks_ = 0;
};

}  // namespace quelmark::match
