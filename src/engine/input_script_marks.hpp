#pragma once
// Input scripts beyond playing them: the screenshot marks (their "screenshot" events; the
// program writes the frame of each mark as a picture, a headless test checks what is shown at
// it) and the window a headless run plays them in.

#include <functional>
#include <string>

#include "engine/math.hpp"

namespace engine {

// Called with each screenshot mark's name when its time comes (at the start of the frame whose
// picture it names, before that frame's updates); with none set, each mark is one warning.
// The handler belongs to the current runtime's input state.
void SetInputScriptMarkHandler(std::function<void(const std::string&)> handler);

// A headless run takes window positions (of scripts and injected input) as those of a window of
// that size, scaled to the screen's resolution as a shown window's are; {0, 0} (the default):
// window positions are screen pixels. A shown window's own size always wins.
void SetHeadlessWindowSize(Vector2 size);

}  // namespace engine
