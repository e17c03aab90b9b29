#pragma once
// What the match HUD needs of the phone HUD (hud/touch/mobile_hud.hpp): the rebuild of the
// on-screen layout for a controllable kind, a side and a button mode (at a round's end and at
// the local player's death the HUD asks for the plain play layout). This base records what it
// is asked; the phone HUD derives from it and builds the controls.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

// Kinds and sides are the net layer's (net/protocol/stream_contract.hpp, match_records.hpp).
enum class StreamObjectType : int32_t;
enum class PlayerSide : int32_t;
class IController;

// The touch buttons' mode (the touch HUD's ButtonMode has the same values).
enum class HudButtonMode : int32_t { none = 0, Play = 1, Edit = 2 };

class MobileHUDHandle : public engine::Component {
public:
    struct Rebuild {
        StreamObjectType category;
        PlayerSide side;
        HudButtonMode mode = HudButtonMode::none;
        IController* controller = nullptr;
    };
    virtual void UpdateHUDCategory(StreamObjectType category, PlayerSide side, HudButtonMode mode,
                                   IController* controller) {
        if (rebuilds_.size() >= 64) rebuilds_.erase(rebuilds_.begin());
        rebuilds_.push_back({category, side, mode, controller});
    }
    // The category and side the HUD shows now (here: those of the last rebuild asked for).
    virtual StreamObjectType shownCategory() const { return rebuilds_.empty() ? StreamObjectType{} : rebuilds_.back().category; }
    virtual PlayerSide shownSide() const { return rebuilds_.empty() ? PlayerSide{} : rebuilds_.back().side; }
    // The rebuilds asked for, in order (the latest 64).
    const std::vector<Rebuild>& rebuilds() const { return rebuilds_; }
    // How many phone HUDs answer controllable changes themselves now (each raises
    // ControllerUICompletedEvent once its controls are set up); while one does, the match HUD
    // manager leaves the answer to it.
    static int& answeringHUDs() {
        static int count = 0;
        return count;
    }
    const char* typeName() const override { return "MobileHUDHandle"; }

private:
    std::vector<Rebuild> rebuilds_;
};

// The phone HUD's place in a scene: when it wakes it hands its settings to the factory that the
// touch layer installs, which adds the phone HUD to this object; without a factory (programs
// and tests without the touch layer) it does nothing.
class MobileHUDRoot : public engine::Component {
public:
    // The layout profile's asset address and the object the controls go under.
    std::string loadedHUDProfile;
    engine::Ref<engine::GameObject> mobileHUDList;
    using Factory = void (*)(MobileHUDRoot& root);
    static Factory& factory() {
        static Factory f = nullptr;
        return f;
    }
    void Awake() override {
        if (Factory f = factory()) f(*this);
    }
    const char* typeName() const override { return "MobileHUDRoot"; }
};

}  // namespace quelmark
