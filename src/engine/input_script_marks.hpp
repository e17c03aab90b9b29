#pragma once
// The screenshot marks of an input script (its "screenshot" events): the program writes the
// frame of each mark as a picture, a headless test checks what is shown at it.

#include <functional>
#include <string>

namespace engine {

// Called with each screenshot mark's name when its time comes (at the start of the frame whose
// picture it names, before that frame's updates); with none set, each mark is one warning.
// The handler belongs to the current runtime's input state.
void SetInputScriptMarkHandler(std::function<void(const std::string&)> handler);

}  // namespace engine
