#pragma once
// The match HUD's component types, registered for scenes and templates.

namespace quelmark::hud {
void RegisterHudScreenTypes();
}  // namespace quelmark::hud
