#pragma once
// The match HUD's component types, registered for scenes and templates.

namespace quelmark::hud {
void RegisterHudScreenTypes();
// The player cards (a part of RegisterHudScreenTypes).
void RegisterAvatarTypes();
// The mode overlays and the end-screen stage (a part of RegisterHudScreenTypes).
void RegisterModeOverlayTypes();
// The symbol indicator (a part of RegisterHudScreenTypes).
void RegisterSymbolIndicatorTypes();
// The spectating overlay (a part of RegisterHudScreenTypes).
void RegisterSpectatingTypes();
}  // namespace quelmark::hud
