#pragma once
// A stand-in player for headless runs and tests: on the login screen it presses start,
// dismisses the testing notice, signs in as a guest in the sign-in window, accepts the terms,
// types its name into the user-name window and picks the first row of the server list; it logs once when the client searches for the tutorial match and once when the
// menu scene is loaded. Kept across level loads.

#include <string>
#include <vector>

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
    // The guest sign-in started for the sign-in window shown now.
    engine::Ref<engine::Component> guestSignIn_;
    engine::Ref<engine::Component> signInWindow_;
    bool tutorialSearch_ = false;
    bool menu_ = false;
};

}  // namespace quelmark::backend
