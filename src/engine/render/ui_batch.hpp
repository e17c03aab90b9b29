#pragma once
// The interface pass's geometry, without a device: the overlay graphics of a draw list
// (CollectInterfaceGeometry) flattened into one vertex and index list in screen pixels, cut
// into batches that share a texture and a clip rectangle, in draw order. Vertex colours carry
// the graphic's tint (cross-fade colour times the alpha of its canvas groups). Text takes each
// glyph's atlas page (or an inline sprite's atlas texture) per quad, so neighbouring quads may
// land in different batches. A malformed vertex list (an index past its vertices, a position
// that is not finite) is skipped with one warning per graphic. The lists keep their storage
// from frame to frame.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/ui_draw.hpp"

namespace engine {

class GlyphAtlasPage;

struct UiBatchVertex {
    float x = 0, y = 0;  // screen pixels, origin bottom left
    float u = 0, v = 0;
    Color32 color;
};

struct UiBatch {
    const Texture* texture = nullptr;    // nullptr: plain colour
    const GlyphAtlasPage* page = nullptr;  // set: samples a glyph page's coverage as alpha
    bool clipped = false;
    Rect clipRect;  // screen pixels, when clipped
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UiBatcher {
public:
    // Rebuilds the lists from the overlay items (items drawn by a camera are left to it).
    void Build(const std::vector<UIDrawItem>& items);

    const std::vector<UiBatchVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }

private:
    bool Valid(const UIDrawItem& item);
    std::vector<UiBatchVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UiBatch> batches_;
    std::unordered_set<const Graphic*> warned_;
};

}  // namespace engine
