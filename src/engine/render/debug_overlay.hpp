#pragma once
// Draws the developer overlay (engine/debug_gui.hpp) into the window with Dear ImGui: each
// Draw is one ImGui frame that runs Runtime::RunDebugGUI into it. Needs the render device's
// OpenGL context current. No settings file is written; the font is DejaVu Sans from
// assets/fonts/ with glyphs beyond Latin-1. ImGui draws nothing for a window's first frame, so
// the overlay appears from the second frame on. While it lives, the keyboard, text and wheel
// events the input layer polls are passed to ImGui too (the mouse position it reads itself).
#include <memory>
#include <string>

namespace engine {

class DebugOverlay {
public:
    // Nothing (and the reason in error) without a current OpenGL context and window.
    static std::unique_ptr<DebugOverlay> Create(std::string* error = nullptr);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    // One overlay frame over the window's drawable of width x height pixels.
    void Draw(int width, int height);
    // Vertices ImGui produced in the last Draw.
    int lastVertexCount() const;
    // What ImGui was given since the last Draw (tests): the wheel's vertical turn, the typed
    // characters waiting, and whether any key is held.
    struct PendingInput {
        float wheel = 0;
        int characters = 0;
        bool keyDown = false;
    };
    PendingInput pendingInput() const;

private:
    DebugOverlay();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
