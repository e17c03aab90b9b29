#pragma once
// The geometry an interface graphic hands to the renderer: vertices of position (the
// rectangle's local space, pivot at the origin), 8-bit colour and UV, and triangles over them.
// A graphic fills a VertexHelper in OnPopulateMesh; mesh modifiers on its object (gradient,
// shine) then rewrite the vertices before it is drawn.

#include <cstdint>
#include <vector>

#include "engine/math.hpp"
#include "engine/texture.hpp"

namespace engine {

struct UIVertex {
    Vector3 position{0, 0, 0};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0{0, 0};
};

// A colour as 8 bits per channel: each channel clamped to 0..1, times 255, rounded half to even.
Color32 ToColor32(Color c);
// Back to 0..1 per channel.
Color ToColor(Color32 c);

class VertexHelper {
public:
    void Clear() { vertices_.clear(), indices_.clear(); }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(Vector3 position, Color32 color, Vector2 uv) { vertices_.push_back({position, color, uv}); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    // Indices of vertices added before; out-of-range indices are refused.
    void AddTriangle(int a, int b, int c);
    // Four corners in order (bottom left, top left, top right, bottom right): two triangles.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // An axis-aligned quad from min to max with the UVs from uvMin to uvMax.
    void AddQuad(Vector2 min, Vector2 max, Color32 color, Vector2 uvMin, Vector2 uvMax);

    void PopulateUIVertex(UIVertex& v, int i) const;
    void SetUIVertex(const UIVertex& v, int i);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    std::vector<UIVertex>& vertices() { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // The summed area of the triangles (tests compare fills by it).
    float TriangleArea() const;

private:
    std::vector<UIVertex> vertices_;
    std::vector<uint32_t> indices_;
};

// A component that rewrites the geometry of the graphic on its object after the graphic built
// it. key() changes whenever the output would, so the graphic knows to build again.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh, const Rect& rect) = 0;
    virtual uint64_t modifierKey() const = 0;
};

}  // namespace engine
