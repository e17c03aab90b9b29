#pragma once
// The voice-comms icon of one operator: EnableVC shows it and, after the delay (game time),
// fades its group opacity from 1 to 0 over half a second, then hides it with opacity 1 and the
// status icon back. A new EnableVC restarts the wait (an icon caught mid-fade keeps its reduced
// opacity until the next fade starts again from 1). ToggleDeath(true) swaps the status icon
// for the death icon.

#include <memory>

#include "core/services/hud_services.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace quelmark::hud {

// The fade's length in seconds.
inline constexpr float kVCFadeSeconds = 0.5f;

class VCEntityIcon : public VCEntity {
public:
    engine::Ref<engine::Image> playerIcon;
    engine::Ref<engine::Image> statusIcon;
    engine::Ref<engine::Image> deathIcon;
    engine::RoutineHandle fadeOutCoroutine;

    void EnableVC(float fadeOutTime) override;
    void ToggleDeath(bool toggle) override;
    void SetOperatorIcon(std::shared_ptr<engine::Sprite> icon) override;
    const char* typeName() const override { return "VCEntity"; }

private:
    engine::Routine FadeOut(float delay);
};

void RegisterVCEntityTypes();

}  // namespace quelmark::hud
