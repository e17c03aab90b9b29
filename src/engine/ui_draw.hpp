#pragma once
// What the interface renderer draws: every visible graphic of the enabled canvases in draw
// order (the last on top), each as its vertex list with the matrix into world space (overlay
// canvases: screen pixels), its texture and the tint of its cross-fade and canvas groups.
// Stencil masks (`Mask`) add their graphic twice: before the children (raising the stencil
// inside it) and after them (lowering it again); at most eight nest, a deeper mask clips
// nothing (one warning per canvas). `RectMask` gives a clip rectangle.

#include <vector>

#include "engine/ui.hpp"

namespace engine {

class TextLayout;

enum class UiMaskOp : uint8_t { None = 0, Push = 1, Pop = 2 };
inline constexpr int kMaxStencilMasks = 8;

struct UIDrawItem {
    Graphic* graphic = nullptr;
    const VertexHelper* geometry = nullptr;
    Matrix4x4 localToWorld = Matrix4x4::identity();
    const Texture* texture = nullptr;
    Color tint = Color::white();
    Camera* camera = nullptr;  // nullptr: overlay
    // The canvas that draws it (its root canvas, or a nested one overriding sorting) and how.
    const Canvas* canvas = nullptr;
    RenderMode mode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    // Stencil masks above it: drawn only where all of them are (0: none).
    uint8_t stencil = 0;
    // Push: the graphic of a mask, raising the stencil from `stencil` inside it; Pop: the same
    // graphic after the mask's children, lowering it from `stencil` again.
    UiMaskOp maskOp = UiMaskOp::None;
    // False for a mask graphic that only writes the stencil (not shown, or the pop).
    bool colorWrite = true;
    // Inside masks (ui_mask.hpp): drawn only within clipRect, in screen pixels.
    bool clipped = false;
    Rect clipRect;
};

// Brings pending layouts up to date, rebuilds the geometry that changed and fills out (cleared
// first; its storage is reused). Graphics fully transparent by tint, and mask graphics not
// shown, are left out.
void CollectInterfaceGeometry(std::vector<UIDrawItem>& out);

// A text layout's glyph quads as vertices (one quad of four per glyph, in quad order).
void PopulateTextMesh(const TextLayout& layout, VertexHelper& vh);

}  // namespace engine
