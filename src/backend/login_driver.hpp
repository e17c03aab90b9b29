#pragma once
// A stand-in player for headless runs and tests: on the login screen it presses start,
// dismisses the testing notice, accepts the terms and types its name into the user-name
// window; it logs once when the client searches for the tutorial match and once when the
// menu scene is loaded. Kept across level loads.

#include <string>

#include "engine/gameobject.hpp"

namespace quelmark::backend {

class LoginAutoPlayer : public engine::Component {
public:
    const char* typeName() const override { return "LoginAutoPlayer"; }

    // The name typed into the user-name window.
    std::string userName = "Player";

    static constexpr const char* kTutorialSearchLine = "(LoginAutoPlayer) The client searches for the tutorial match";
    static constexpr const char* kMenuLoadedLine = "(LoginAutoPlayer) The menu is loaded";

    void Awake() override;
    void Update() override;

    bool reachedTutorialSearch() const { return tutorialSearch_; }
    bool reachedMenu() const { return menu_; }

private:
    bool tutorialSearch_ = false;
    bool menu_ = false;
};

}  // namespace quelmark::backend
