#pragma once
// What the fortify control asks of the match and the HUD: the current mode's fortify rules
// (which sides may reinforce, how many of each kind the local side may still build) and the
// operator's contextual prompts, which a cancelled build refreshes.

#include <cstdint>

#include "core/services/effects_fx_services.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

// The live game mode offers this as a service while it lives.
class IFortifyRules {
public:
    virtual ~IFortifyRules() = default;
    // The side (a PlayerSide value) may fortify in this mode.
    virtual bool SideMayFortify(int32_t side) const = 0;
    // How many fortifications of that kind the local side may still build.
    virtual int32_t FortificationsLeft(Fortifications kind) const = 0;
};

// The registered rules, or none.
const IFortifyRules* CurrentFortifyRules();

// The operator's contextual prompts as the weapon holder reaches them (the touch HUD's
// controller, hud/touch/popups.hpp, scans for them); a forced update re-reads what the operator
// looks at now. The held item hides the prompt kinds of its disabledPopups.
class PopupController : public engine::Component {
public:
    // Counted here; the scanning controller also hides the popup buttons.
    virtual void ForcePopupUpdate() { ++forcedUpdates; }
    void UpdateDisabledPopups(PopupType popups) { disabledPopups = popups; }
    PopupType disabledPopups = PopupType(0);
    int forcedUpdates = 0;
    const char* typeName() const override { return "PopupController"; }
};

// The kind's member name ("DOORBARRICADE"), or the number for values outside the enumeration.
const char* FortificationsName(Fortifications kind);

}  // namespace quelmark
