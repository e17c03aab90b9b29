#pragma once
// What the interface renderer draws: every visible graphic of the enabled canvases in draw
// order (the last on top), each as its vertex list with the matrix into world space (overlay
// canvases: screen pixels), its texture and the tint of its cross-fade and canvas groups.

#include <vector>

#include "engine/ui.hpp"

namespace engine {

struct UIDrawItem {
    Graphic* graphic = nullptr;
    const VertexHelper* geometry = nullptr;
    Matrix4x4 localToWorld = Matrix4x4::identity();
    const Texture* texture = nullptr;
    Color tint = Color::white();
    Camera* camera = nullptr;  // nullptr: overlay
    int sortingOrder = 0;
    // Inside masks (ui_mask.hpp): drawn only within clipRect, in screen pixels.
    bool clipped = false;
    Rect clipRect;
};

// Brings pending layouts up to date, rebuilds the geometry that changed and fills out (cleared
// first; its storage is reused). Graphics fully transparent by tint, and mask graphics not
// shown, are left out.
void CollectInterfaceGeometry(std::vector<UIDrawItem>& out);

}  // namespace engine
