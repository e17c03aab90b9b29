#pragma once
// The two smaller round-based objective modes: secure the area (the attackers take the area
// to capture, an AreaToCapture) and intel gather. Each adds to the round-based mode only its
// objective banners and a pop-up rule under which every pop-up follows its trigger's own flag.

#include "match/bomb_defuse_gamemode.hpp"
#include "match/classic_gamemode.hpp"

namespace quelmark::match {

// A round-based mode whose pop-ups follow their triggers, with a banner per side at the
// preparation phase.
class TriggerFollowingObjectiveMode : public ClassicGamemode {
public:
    void OnPreparationPhase() override;
    // The round-based answer, then the trigger's own flag once more (it decides).
    void PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) override;
    const char* typeName() const override { return "TriggerFollowingObjectiveMode"; }

protected:
    virtual const SideBanner& banner() const = 0;
};

class SecureTheAreaGamemode : public TriggerFollowingObjectiveMode {
public:
    static constexpr SideBanner kBanner{167, "Defend the area", 169, "Find and secure the Area"};
    const char* typeName() const override { return "SecureTheAreaGamemode"; }

protected:
    const SideBanner& banner() const override { return kBanner; }
};

class IntelGatherGamemode : public TriggerFollowingObjectiveMode {
public:
    static constexpr SideBanner kBanner{250, "Defend the Intel", 249, "Find and secure the Intel"};
    const char* typeName() const override { return "IntelGatherGamemode"; }

protected:
    const SideBanner& banner() const override { return kBanner; }
};

// Declares the bomb, secure-the-area and intel-gather modes and the objectives to the type
// registry (after the round-based mode).
void RegisterObjectiveModeTypes();

}  // namespace quelmark::match
