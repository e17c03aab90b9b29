#pragma once
// The interface pass's geometry, without a device: the graphics of a draw list
// (CollectInterfaceGeometry) flattened into vertex and index lists, cut into batches that share
// a texture, a clip rectangle and a stencil state, in draw order. Overlay positions are screen
// pixels; camera and world canvases keep world positions (their camera draws them). Vertex
// colours carry the graphic's tint (cross-fade colour times the alpha of its canvas groups).
// Text takes each glyph's atlas page (or an inline sprite's atlas texture) per quad, so
// neighbouring quads may land in different batches. A malformed vertex list (an index past its
// vertices, a position that is not finite) is skipped with one warning per graphic.
//
// The list is cut into segments, one per run of graphics drawn by the same canvas; a segment
// whose graphics, geometry, matrices, tints and clips did not change keeps its lists (and its
// revision, so the device keeps its buffers). All lists keep their storage from frame to frame.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/ui_draw.hpp"

namespace engine {

class GlyphAtlasPage;

struct UiBatchVertex {
    float x = 0, y = 0, z = 0;  // overlay: screen pixels, origin bottom left; else world
    float u = 0, v = 0;
    Color32 color;
};

struct UiBatch {
    const Texture* texture = nullptr;      // nullptr: plain colour
    const GlyphAtlasPage* page = nullptr;  // set: samples a glyph page's coverage as alpha
    bool clipped = false;
    Rect clipRect;  // screen pixels, when clipped
    uint8_t stencil = 0;  // stencil masks above (0: none)
    UiMaskOp maskOp = UiMaskOp::None;
    bool colorWrite = true;
    bool additive = false;  // effects: added onto what is below
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// Vertex and index lists cut into batches.
struct UiGeometryList {
    std::vector<UiBatchVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiBatch> batches;
    void Clear() { vertices.clear(), indices.clear(), batches.clear(); }
};

// What one graphic's geometry is drawn with.
struct UiAppendState {
    const Texture* texture = nullptr;
    const TextLayout* layout = nullptr;  // text: per-quad pages and the glyph V flip
    Color tint = Color::white();
    bool clipped = false;
    Rect clipRect;
    uint8_t stencil = 0;
    UiMaskOp maskOp = UiMaskOp::None;
    bool colorWrite = true;
    bool additive = false;
};

// Appends geometry (transformed by localToWorld) to the list; false, with nothing appended,
// when a transformed position is not finite. Indices must be valid (checked by the caller).
bool AppendGeometry(const VertexHelper& geometry, const Matrix4x4& localToWorld, const UiAppendState& state,
                    UiGeometryList& out);
// Opens a batch for the state unless the last one already matches it.
UiBatch& BatchFor(UiGeometryList& out, const Texture* texture, const GlyphAtlasPage* page, const UiAppendState& state);

struct UiSegment {
    uint64_t id = 0;  // stable while its canvas keeps drawing
    const Canvas* canvas = nullptr;
    RenderMode mode = RenderMode::ScreenSpaceOverlay;
    Camera* camera = nullptr;  // screen-space camera: the camera that draws it
    int layer = 0;             // world canvases: drawn by the cameras that see this layer
    Vector3 position;          // world canvases: sorted with the transparent objects by it
    uint64_t revision = 0;     // moves whenever the lists were rebuilt
    bool hasStencil = false;
    UiGeometryList lists;
    // Internal: what the lists were built from.
    uint64_t key = 0;
    int ordinal = 0;
    bool used = false;
};

class UiBatcher {
public:
    // Rebuilds the segments whose items changed.
    void Build(const std::vector<UIDrawItem>& items);

    // This frame's segments in draw order.
    const std::vector<UiSegment*>& segments() const { return order_; }
    // Segments rebuilt by the last Build.
    int rebuiltCount() const { return rebuilt_; }

private:
    bool Valid(const UIDrawItem& item);
    void Rebuild(UiSegment& seg, const std::vector<UIDrawItem>& items, size_t first, size_t last);
    std::vector<std::unique_ptr<UiSegment>> pool_;
    std::vector<UiSegment*> order_;
    std::unordered_set<const Graphic*> warned_;
    uint64_t nextId_ = 1;
    int rebuilt_ = 0;
};

// The text layout behind a graphic's quads, when it is a text widget whose vertex list still
// holds one quad of four vertices per glyph.
const TextLayout* TextLayoutOf(const Graphic& graphic, const VertexHelper& geometry);

}  // namespace engine
