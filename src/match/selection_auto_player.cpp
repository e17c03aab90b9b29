/*
 * Clicks through the selection screen by injecting mouse input on the current stage's lock-in
 * button. Update moves the pointer, presses and releases on successive frames, with step_ holding
 * the place, then waits clickInterval before it looks for a button again.
 */
#include "match/selection_auto_player.hpp"

#include "engine/input.hpp"
#include "engine/time.hpp"
#include "match/selection_stages.hpp"
#include "match/selection_ui_manager.hpp"

namespace quelmark::match {

// A null stage fails every cast and gives null, as does a stage of another type.
engine::Button* LockInButtonOf(SelectionStage* stage) {
    if (auto* op = dynamic_cast<OperatorSelectionStage*>(stage)) return op->operatorLockInButton.get();
    if (auto* loadout = dynamic_cast<LoadoutSelectionStage*>(stage)) return loadout->weaponLockInButton.get();
    if (auto* spawn = dynamic_cast<SpawnSelectionStage*>(stage)) return spawn->lockInButton.get();
    return nullptr;
}

std::optional<engine::Vector2> ScreenMiddleOf(const engine::Component& widget) {
    if (!widget.gameObject().activeInHierarchy()) return std::nullopt;
    engine::Canvas* canvas = widget.GetComponentInParent<engine::Canvas>();
    // A canvas with an event camera is refused because its corners would not be screen pixels.
    if (!canvas || canvas->eventCamera()) return std::nullopt;
    // Brings the layout up to date before the corners are read.
    engine::Canvas::ForceUpdateCanvases();
    engine::Vector3 corners[4];
    // Corners 0 and 2 are diagonal, so their average is the middle: (100, 50) and (300, 110) give
    // (200, 80).
    engine::EnsureRectTransform(widget.gameObject()).GetWorldCorners(corners);
    // Overlay canvases: world x and y are the screen's pixels.
    return engine::Vector2{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

void SelectionAutoPlayer::Awake() {
    if (!gameObject().ParentObject()) engine::DontDestroyOnLoad(&gameObject());
}

void SelectionAutoPlayer::Update() {
    if (step_ == Step::Moved) {
        engine::InputInjector::MouseButtonDown(0);
        step_ = Step::Pressed;
        return;
    }
    if (step_ == Step::Pressed) {
        engine::InputInjector::MouseButtonUp(0);
        step_ = Step::Idle;
        ++clicks_;
        nextClickAt_ = engine::Time::realtimeSinceStartup() + clickInterval;
        return;
    }
    // Real time keeps the wait independent of the time scale.
    if (engine::Time::realtimeSinceStartup() < nextClickAt_) return;
    auto* screen = engine::FindObjectOfType<SelectionUIManager>();
    engine::Button* button = screen ? LockInButtonOf(screen->currentStage()) : nullptr;
    if (!button || !button->IsInteractable()) return;
    const std::optional<engine::Vector2> at = ScreenMiddleOf(*button);
    if (!at) return;
    // A frame each for the move, the press and the release, as a hand would.
    engine::InputInjector::MouseMove(engine::InputInjector::WindowPointOf(*at));
    step_ = Step::Moved;
}

}  // namespace quelmark::match
