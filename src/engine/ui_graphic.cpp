// Geometry of the interface graphics (simple, sliced, tiled and filled images, raw images,
// texts), their registration for the canvas update, and cross-fades.

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/rich_text.hpp"
#include "engine/routine.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_detail.hpp"
#include "engine/ui_layout.hpp"
#include "engine/ui_mask.hpp"

namespace engine {

using ui_detail::KeyHash;

// ---------------------------------------------------------------- vertices

Color32 ToColor32(Color c) {
    // A NaN or infinite channel becomes 0, because converting such a float to an integer is
    // undefined. An input of 0.5 gives 127.5, which rounds to 128.
    auto channel = [](float v) {
        const float x = std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f;
        return static_cast<uint8_t>(std::nearbyint(x * 255.0f));  // ties to even
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// A triangle with a bad index is dropped whole, so the index list stays a multiple of three and
// each index refers to a vertex present when it was added.
void VertexHelper::AddTriangle(int a, int b, int c) {
    const int n = currentVertCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
        Debug::LogErrorf("VertexHelper: triangle ({}, {}, {}) refers past the {} vertices", a, b, c, n);
        return;
    }
    indices_.push_back(uint32_t(a)), indices_.push_back(uint32_t(b)), indices_.push_back(uint32_t(c));
}

// Expects the corners in order around the quad. The two triangles share the diagonal from q[0] to
// q[2] and have the same winding, clockwise for the order that AddQuad uses.
void VertexHelper::AddUIVertexQuad(const UIVertex (&q)[4]) {
    const int start = currentVertCount();
    for (const UIVertex& v : q) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddQuad(Vector2 min, Vector2 max, Color32 color, Vector2 uvMin, Vector2 uvMax) {
    const UIVertex q[4] = {{{min.x, min.y, 0}, color, {uvMin.x, uvMin.y}},
                           {{min.x, max.y, 0}, color, {uvMin.x, uvMax.y}},
                           {{max.x, max.y, 0}, color, {uvMax.x, uvMax.y}},
                           {{max.x, min.y, 0}, color, {uvMax.x, uvMin.y}}};
    AddUIVertexQuad(q);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    if (i >= 0 && i < currentVertCount()) v = vertices_[size_t(i)];
}
void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i >= 0 && i < currentVertCount()) vertices_[size_t(i)] = v;
}

// Adds up absolute areas, so winding does not matter and overlapping triangles are counted once
// each. The sum is kept in double so small triangles are not lost against a large total.
float VertexHelper::TriangleArea() const {
    double sum = 0;
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const Vector3& a = vertices_[indices_[i]].position;
        const Vector3& b = vertices_[indices_[i + 1]].position;
        const Vector3& c = vertices_[indices_[i + 2]].position;
        sum += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return float(sum);
}

// ---------------------------------------------------------------- graphic

void Graphic::OnEnable() {
    auto reg = ui_detail::GetRegistry();
    ui_detail::Register(reg->graphics, this, registrySlot_);
    registry_ = reg;
    lastLayoutKey_ = layoutKey();
    SetAllDirty();
}

void Graphic::OnDisable() {
    // The registry is held weakly: if it is already gone, there is no list to leave and the layout
    // is not marked either.
    if (auto reg = std::static_pointer_cast<ui_detail::Registry>(registry_.lock())) {
        ui_detail::Unregister(reg->graphics, this, registrySlot_);
        SetLayoutDirty();
    }
}

void Graphic::SetLayoutDirty() {
    if (auto* rt = gameObject().GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

// Adding the same modifier twice keeps one entry, so its effect is not applied twice. List order
// is the order of application, and each modifier sees the colours left by the ones before it.
void Graphic::AddMeshModifier(IMeshModifier* m) {
    if (std::find(modifiers_.begin(), modifiers_.end(), m) == modifiers_.end()) modifiers_.push_back(m);
    SetVerticesDirty();
}
void Graphic::RemoveMeshModifier(IMeshModifier* m) {
    std::erase(modifiers_, m);
    SetVerticesDirty();
}

// Returns the cached mesh unless the dirty flag is set or the hash of the inputs changed. Hashing
// means that a plain write to a public field such as color is noticed without a setter. The
// reference is to a member, so a later rebuild changes what the caller sees through it.
const VertexHelper& Graphic::geometry() {
    const Rect r = rectTransform().rect();
    KeyHash k;
    k.Add(r.x).Add(r.y).Add(r.width).Add(r.height).Add(color.r).Add(color.g).Add(color.b).Add(color.a);
    k.Add(geometryKey());
    for (IMeshModifier* m : modifiers_) k.Add(m->modifierKey());
    if (!verticesDirty_ && k.h == builtKey_) return geometry_;
    // The flag is cleared before the build, so if it is set again during OnPopulateMesh or a
    // modifier, it survives and the next call rebuilds.
    verticesDirty_ = false;
    builtKey_ = k.h;
    ++buildCount_;
    geometry_.Clear();
    OnPopulateMesh(geometry_);
    for (IMeshModifier* m : modifiers_) m->ModifyMesh(geometry_, r);
    return geometry_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = rectTransform().rect();
    vh.AddQuad(r.min(), r.max(), ToColor32(color), {0, 0}, {1, 1});
}

// ---------------------------------------------------------------- cross-fades

namespace {
// Waits for a frame before each step and blends from the captured start colour, so rounding does
// not build up. With duration 0.25 and frames of 0.1 the blend goes 0.4, 0.8, then 1, the cap that
// makes the last step land on the target.
Routine Fade(Graphic* g, const uint64_t* serial, uint64_t mine, Color from, Color to, float duration, bool unscaled,
             bool rgb, bool alpha) {
    float t = 0;
    while (t < duration) {
        co_await NextFrame{};
        if (*serial != mine) co_return;  // a newer fade took over
        t += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        const Color c = Color::LerpUnclamped(from, to, std::min(t / duration, 1.0f));
        // Starts from the current colour and replaces just the faded channels, so a value set
        // elsewhere for the others during the fade is kept.
        Color out = g->canvasRendererColor();
        if (rgb) out.r = c.r, out.g = c.g, out.b = c.b;
        if (alpha) out.a = c.a;
        g->SetCanvasRendererColor(out);
    }
}
float Clamped(float v) { return std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f; }
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    // Advancing the serial makes a running fade stop at its next frame, even if it was fading
    // other channels. It happens before the immediate path below, so an old fade cannot overwrite
    // the colour set there.
    ++fadeSerial_;
    const Color to{Clamped(target.r), Clamped(target.g), Clamped(target.b), Clamped(target.a)};
    Color end = rendererColor_;
    if (useRGB) end.r = to.r, end.g = to.g, end.b = to.b;
    if (useAlpha) end.a = to.a;
    // The negated test also catches a NaN duration. With no usable time to fade over, or on an
    // inactive graphic, the end colour is applied at once.
    if (!(duration > 0) || !std::isfinite(duration) || !isActiveAndEnabled()) {
        rendererColor_ = end;
        return;
    }
    StartRoutine(Fade(this, &fadeSerial_, fadeSerial_, rendererColor_, end, duration, ignoreTimeScale, useRGB, useAlpha));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The red, green and blue passed here only fill the argument, since useRGB is false and they
    // are left out of the fade.
    CrossFadeColor({rendererColor_.r, rendererColor_.g, rendererColor_.b, alpha}, duration, ignoreTimeScale, true, false);
}

// ---------------------------------------------------------------- image

namespace {

// Converts the sprite's pixel rectangle to texture coordinates as left, bottom, right, top. A
// sprite at x 64 with width 32 in a texture 256 wide gives 0.25 to 0.375. Without a usable texture
// size the full 0 to 1 box is used, which also avoids dividing by zero.
Vector4 OuterUV(const Sprite* s) {
    if (!s) return {0, 0, 1, 1};
    const Texture2D* t = s->sourceTexture.get();
    if (!t || t->width <= 0 || t->height <= 0) return {0, 0, 1, 1};
    const float w = float(t->width), h = float(t->height);
    return {s->rect.x / w, s->rect.y / h, s->rect.xMax() / w, s->rect.yMax() / h};
}

// The same box as OuterUV, moved inwards by the border, whose x, y, z and w are the left, bottom,
// right and top widths in pixels.
Vector4 InnerUV(const Sprite* s) {
    if (!s) return {0, 0, 1, 1};
    const Texture2D* t = s->sourceTexture.get();
    const Vector4 b = s->border;
    if (!t || t->width <= 0 || t->height <= 0) {
        // Without the texture's size the rectangle is the whole texture.
        const float w = std::max(s->rect.width, 1.0f), h = std::max(s->rect.height, 1.0f);
        return {b.x / w, b.y / h, 1 - b.z / w, 1 - b.w / h};
    }
    const float w = float(t->width), h = float(t->height);
    return {(s->rect.x + b.x) / w, (s->rect.y + b.y) / h, (s->rect.xMax() - b.z) / w, (s->rect.yMax() - b.w) / h};
}

// Borders shrunk in proportion where the rectangle is smaller than both together.
Vector4 AdjustedBorders(Vector4 border, const Rect& r) {
    const float size[2] = {std::fabs(r.width), std::fabs(r.height)};
    float* lo[2] = {&border.x, &border.y};
    float* hi[2] = {&border.z, &border.w};
    for (int axis = 0; axis < 2; ++axis) {
        // Borders of 30 and 10 on a side 20 long get the ratio 0.5 and become 15 and 5, so they
        // meet exactly and do not cross. The two axes shrink independently.
        const float combined = *lo[axis] + *hi[axis];
        if (size[axis] < combined && combined != 0) {
            const float ratio = size[axis] / combined;
            *lo[axis] *= ratio;
            *hi[axis] *= ratio;
        }
    }
    return border;
}

Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Clips a convex polygon to the side of the line through c along d where cross(d, p - c) has
// the sign (+1: left of d).
int ClipHalfPlane(const Vector2* in, int n, Vector2* out, Vector2 c, Vector2 d, float side) {
    // Walks the edges, keeping each corner on the wanted side and adding the point where an edge
    // crosses the line. For a convex input the result has at most one point more than it had. A
    // corner exactly on the line can come out twice, which the caller has to handle.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vector2 a = in[i], b = in[(i + 1) % n];
        const float da = side * (d.x * (a.y - c.y) - d.y * (a.x - c.x));
        const float db = side * (d.x * (b.y - c.y) - d.y * (b.x - c.x));
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0)) {
            // The two distances lie on opposite sides here, so the divisor cannot be zero. With da
            // = 1 and db = -3 the crossing is a quarter of the way from a to b.
            const float t = da / (da - db);
            out[m++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
    return m;
}

// The part of the unit square swept from angle a0 to a1 (degrees, counter-clockwise, at most
// 90 apart) about the centre c, as a triangle fan mapped into the rectangle and UV box.
void AddWedge(VertexHelper& vh, Vector2 c, float a0, float a1, Vector2 vMin, Vector2 vMax, Vector2 uvMin,
              Vector2 uvMax, Color32 color) {
    if (a1 - a0 <= 0) return;
    // The square's corners run clockwise from the bottom left. Two cuts take four points to at
    // most six, so the arrays have room to spare.
    Vector2 poly[12] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Vector2 tmp[12];
    const float r0 = a0 * Mathf::Deg2Rad, r1 = a1 * Mathf::Deg2Rad;
    // Keeps what is left of the starting ray, then what is right of the ending one. Two
    // half-planes overlap in exactly the wedge only while it is narrower than 180 degrees, which
    // is why wide sweeps arrive in pieces.
    int n = ClipHalfPlane(poly, 4, tmp, c, {std::cos(r0), std::sin(r0)}, 1.0f);
    n = ClipHalfPlane(tmp, n, poly, c, {std::cos(r1), std::sin(r1)}, -1.0f);
    // Drop points that coincide, so no triangle is degenerate.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vector2 p = poly[i];
        if (m > 0 && std::fabs(p.x - poly[m - 1].x) < 1e-6f && std::fabs(p.y - poly[m - 1].y) < 1e-6f) continue;
        poly[m++] = p;
    }
    while (m > 1 && std::fabs(poly[m - 1].x - poly[0].x) < 1e-6f && std::fabs(poly[m - 1].y - poly[0].y) < 1e-6f) --m;
    if (m < 3) return;
    // Earlier pieces may already be in the mesh, so the fan's indices count from the present
    // vertex total.
    const int start = vh.currentVertCount();
    for (int i = 0; i < m; ++i)
        vh.AddVert({Lerp2(vMin, vMax, poly[i]).x, Lerp2(vMin, vMax, poly[i]).y, 0}, color, Lerp2(uvMin, uvMax, poly[i]));
    // Clockwise like the quads (clipping keeps the square's winding; the fan is convex).
    for (int i = 1; i + 1 < m; ++i) vh.AddTriangle(start, start + i, start + i + 1);
}

}  // namespace

void Image::SetFillAmount(float v) { fillAmount_ = std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f; }

// Gives the number of sprite pixels per canvas unit, with defaults in place of values that are not
// positive so callers can divide by it. A sprite at 200 on a canvas with reference 100 gives 2,
// making a 64-pixel sprite 32 units wide.
float Image::pixelsPerUnit() const {
    float spritePpu = activeSprite() && activeSprite()->pixelsPerUnit > 0 ? activeSprite()->pixelsPerUnit : 100.0f;
    float reference = 100.0f;
    if (const Canvas* c = canvas(); c && c->referencePixelsPerUnit > 0) reference = c->referencePixelsPerUnit;
    const float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
    return spritePpu / reference * mult;
}

bool Image::hasBorder() const {
    const Sprite* s = activeSprite().get();
    return s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0);
}

const Texture* Image::mainTexture() const { return activeSprite() ? activeSprite()->sourceTexture.get() : nullptr; }

void Image::SetNativeSize() {
    if (!activeSprite()) return;
    const float ppu = pixelsPerUnit();
    RectTransform& rt = rectTransform();
    // The anchors are brought together first, so that the size delta is the whole size and not an
    // addition to a stretched span.
    rt.anchorMax = rt.anchorMin;
    rt.SetSizeDelta({activeSprite()->rect.width / ppu, activeSprite()->rect.height / ppu});
    SetAllDirty();
}

// Sliced and tiled images keep their borders, so the two side borders together are the least
// useful width: 10 and 10 pixels at 2 pixels per unit give 10. The other types can shrink to
// nothing.
float Image::minWidth() const {
    if (!activeSprite() || (type != ImageType::Sliced && type != ImageType::Tiled)) return 0;
    return (activeSprite()->border.x + activeSprite()->border.z) / pixelsPerUnit();
}
float Image::minHeight() const {
    if (!activeSprite() || (type != ImageType::Sliced && type != ImageType::Tiled)) return 0;
    return (activeSprite()->border.y + activeSprite()->border.w) / pixelsPerUnit();
}
float Image::preferredWidth() const { return activeSprite() ? activeSprite()->rect.width / pixelsPerUnit() : 0; }
float Image::preferredHeight() const { return activeSprite() ? activeSprite()->rect.height / pixelsPerUnit() : 0; }

uint64_t Image::layoutKey() const {
    KeyHash k;
    k.Add(static_cast<const void*>(activeSprite().get())).Add(int(type)).Add(pixelsPerUnitMultiplier);
    if (const Sprite* s = activeSprite().get()) k.Add(s->rect.width).Add(s->rect.height).Add(s->border.x).Add(s->border.z);
    return k.h;
}

// The sprite's own fields are hashed as well as its address, so editing a sprite in place also
// causes a rebuild. The rectangle and colour are left out because geometry() already adds them.
uint64_t Image::geometryKey() const {
    KeyHash k;
    k.Add(static_cast<const void*>(activeSprite().get())).Add(int(type)).Add(int(fillMethod)).Add(fillOrigin);
    k.Add(fillClockwise).Add(preserveAspect).Add(fillCenter).Add(pixelsPerUnitMultiplier).Add(fillAmount_);
    if (const Canvas* c = canvas()) k.Add(c->referencePixelsPerUnit);
    if (activeSprite()) {
        const Sprite& s = *activeSprite();
        k.Add(s.rect.x).Add(s.rect.y).Add(s.rect.width).Add(s.rect.height).Add(s.pixelsPerUnit);
        k.Add(s.border.x).Add(s.border.y).Add(s.border.z).Add(s.border.w);
    }
    return k.h;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    Rect r = rectTransform().rect();
    const Color32 c32 = ToColor32(color);
    const Vector4 outer = OuterUV(activeSprite().get());
    const Vector2 uvMin{outer.x, outer.y}, uvMax{outer.z, outer.w};
    ImageType t = type;
    // Without a sprite, sliced and tiled images become a plain quad, so those cases below can use
    // activeSprite() without a check. Filled stays as it is, since it works on the default UV box
    // alone.
    if (!activeSprite() && t != ImageType::Filled) t = ImageType::Simple;
    if (t == ImageType::Sliced && !hasBorder()) t = ImageType::Simple;
    if (t == ImageType::Simple || t == ImageType::Filled) {
        const Sprite* sp = activeSprite().get();
        if (preserveAspect && sp && sp->rect.width > 0 && sp->rect.height > 0 && r.width > 0 && r.height > 0) {
            const float spriteRatio = sp->rect.width / sp->rect.height;
            const float rectRatio = r.width / r.height;
            const Vector2 pivot = rectTransform().pivot;
            // A sprite wider in proportion than the rectangle keeps the full width and loses
            // height. A 200 by 100 sprite in a 100 by 100 rectangle becomes 50 high, and with
            // pivot 0.5 moves up by 25, so the spare space is split according to the pivot.
            if (spriteRatio > rectRatio) {
                const float old = r.height;
                r.height = r.width / spriteRatio;
                r.y += (old - r.height) * pivot.y;
            } else {
                const float old = r.width;
                r.width = r.height * spriteRatio;
                r.x += (old - r.width) * pivot.x;
            }
        }
    }
    switch (t) {
        case ImageType::Simple: vh.AddQuad(r.min(), r.max(), c32, uvMin, uvMax); return;
        case ImageType::Sliced: {
            const Vector4 inner = InnerUV(activeSprite().get());
            const float ppu = pixelsPerUnit();
            const Vector4 b = AdjustedBorders(activeSprite()->border / ppu, r);
            // Four cut lines on each axis, paired by index with the UV cuts below, make a grid of
            // nine cells. When the borders were shrunk to fit, their UVs are not, so the border
            // artwork is squeezed and not cropped.
            const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
            const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
            const float us[4] = {outer.x, inner.x, inner.z, outer.z};
            const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y) {
                    if (!fillCenter && x == 1 && y == 1) continue;
                    vh.AddQuad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, c32, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
                }
            return;
        }
        case ImageType::Tiled: {
            const Vector4 inner = InnerUV(activeSprite().get());
            const float ppu = pixelsPerUnit();
            const Vector4 sb = activeSprite()->border;
            // One tile is the part of the sprite inside its borders, in canvas units. It uses the
            // full borders, while the positions below use the ones shrunk to fit.
            float tileW = (activeSprite()->rect.width - sb.x - sb.z) / ppu;
            float tileH = (activeSprite()->rect.height - sb.y - sb.w) / ppu;
            const Vector4 b = AdjustedBorders(sb / ppu, r);
            const float x0 = r.x + b.x, x1 = r.xMax() - b.z, y0 = r.y + b.y, y1 = r.yMax() - b.w;
            // Taken when the borders leave no middle to repeat, and for NaN. One tile then spans
            // the whole inner area, and the small minimum keeps later divisions away from zero.
            if (!(tileW > 0)) tileW = std::max(x1 - x0, 1e-3f);
            if (!(tileH > 0)) tileH = std::max(y1 - y0, 1e-3f);
            // A tiny tile over a large rectangle would make millions of quads: tiles grow instead.
            constexpr double kMaxTiles = 16000;
            // Estimates the quads as columns times rows, plus two strips per axis when there is a
            // border. It captures the tile size by reference, so calling it again reflects tiles
            // that have grown.
            auto count = [&] {
                return std::ceil(std::max(x1 - x0, 0.0f) / tileW) * std::ceil(std::max(y1 - y0, 0.0f) / tileH) +
                       (hasBorder() ? 2 * std::ceil(std::max(x1 - x0, 0.0f) / tileW) +
                                          2 * std::ceil(std::max(y1 - y0, 0.0f) / tileH)
                                    : 0.0);
            };
            if (count() > kMaxTiles) {
                // Growing both sides by the square root brings the product near the limit, but
                // rounding up can still exceed it. For 1000 by 1000 without borders and tiles of
                // 4, the count is 62500 and tiles grow to about 7.91. That still gives 127 x 127 =
                // 16129, so one step of 1.05 follows and leaves 121 x 121 = 14641.
                const float grow = float(std::sqrt(count() / kMaxTiles));
                tileW *= grow, tileH *= grow;
                while (count() > kMaxTiles) tileW *= 1.05f, tileH *= 1.05f;
            }
            const Vector2 iMin{inner.x, inner.y}, iMax{inner.z, inner.w};
            // Tiles of [lo, hi) along one axis, the last one cut with its UVs.
            auto tiles = [&](float lo, float hi, float tile, float uvLo, float uvHi, auto&& emit) {
                // The small margin stops rounding error from adding a sliver of a tile at the end.
                // An empty or reversed range gives no tiles.
                const int n = hi - lo > 1e-5f ? static_cast<int>(std::ceil((hi - lo - 1e-5f) / tile)) : 0;
                for (int i = 0; i < n; ++i) {
                    const float p = lo + tile * float(i);
                    const float q = std::min(p + tile, hi);
                    // From 0 to 25 with tiles of 10, the third tile runs from 20 to 25 and its UV
                    // stops halfway, so the picture is cut off and not squeezed.
                    emit(p, q, uvLo, uvLo + (uvHi - uvLo) * (q - p) / tile);
                }
            };
            if (fillCenter)
                tiles(y0, y1, tileH, iMin.y, iMax.y, [&](float ya, float yb, float va, float vb) {
                    // Rows are the outer pass and columns the inner one, so a cell in the last row
                    // and column is cut on both axes.
                    tiles(x0, x1, tileW, iMin.x, iMax.x, [&](float xa, float xb, float ua, float ub) {
                        vh.AddQuad({xa, ya}, {xb, yb}, c32, {ua, va}, {ub, vb});
                    });
                });
            if (hasBorder()) {
                // Edges tiled along their length, corners once.
                tiles(y0, y1, tileH, iMin.y, iMax.y, [&](float ya, float yb, float va, float vb) {
                    // The left and right strips repeat vertically with the rows of the centre,
                    // while across their width they show the border artwork once. The bottom and
                    // top strips below do the same with the axes swapped.
                    vh.AddQuad({r.x, ya}, {x0, yb}, c32, {outer.x, va}, {iMin.x, vb});
                    vh.AddQuad({x1, ya}, {r.xMax(), yb}, c32, {iMax.x, va}, {outer.z, vb});
                });
                tiles(x0, x1, tileW, iMin.x, iMax.x, [&](float xa, float xb, float ua, float ub) {
                    vh.AddQuad({xa, r.y}, {xb, y0}, c32, {ua, outer.y}, {ub, iMin.y});
                    vh.AddQuad({xa, y1}, {xb, r.yMax()}, c32, {ua, iMax.y}, {ub, outer.w});
                });
                vh.AddQuad({r.x, r.y}, {x0, y0}, c32, {outer.x, outer.y}, {iMin.x, iMin.y});
                vh.AddQuad({x1, r.y}, {r.xMax(), y0}, c32, {iMax.x, outer.y}, {outer.z, iMin.y});
                vh.AddQuad({r.x, y1}, {x0, r.yMax()}, c32, {outer.x, iMax.y}, {iMin.x, outer.w});
                vh.AddQuad({x1, y1}, {r.xMax(), r.yMax()}, c32, {iMax.x, iMax.y}, {outer.z, outer.w});
            }
            return;
        }
        case ImageType::Filled: break;
    }
    // Filled: nothing at 0, the whole quad at 1, else the part the method uncovers.
    const float f = fillAmount_;
    if (f <= 0) return;
    Vector2 vMin = r.min(), vMax = r.max();
    Vector2 tMin = uvMin, tMax = uvMax;
    if (f >= 1) {
        vh.AddQuad(vMin, vMax, c32, tMin, tMax);
        return;
    }
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        // These references point into the corners declared above, so one piece of code trims
        // either axis and the quad below picks up the result.
        float& lo = axis == 0 ? vMin.x : vMin.y;
        float& hi = axis == 0 ? vMax.x : vMax.y;
        float& ulo = axis == 0 ? tMin.x : tMin.y;
        float& uhi = axis == 0 ? tMax.x : tMax.y;
        // Origin 1 keeps the high end, any other value the low end. From 0 to 200 at a quarter,
        // origin 1 leaves 150 to 200 with the last quarter of the UVs. Trimming both by the same
        // share uncovers the picture without stretching it.
        if (fillOrigin == 1) {
            lo = hi - (hi - lo) * f;
            ulo = uhi - (uhi - ulo) * f;
        } else {
            hi = lo + (hi - lo) * f;
            uhi = ulo + (uhi - ulo) * f;
        }
        vh.AddQuad(vMin, vMax, c32, tMin, tMax);
        return;
    }
    // Radial: the sweep about a corner (90), an edge's middle (180) or the centre (360), from
    // the origin's starting direction, clockwise or not; angles in the rectangle's unit square.
    const int origin = std::clamp(fillOrigin, 0, 3);
    Vector2 centre;
    float sweep, cwStart;
    switch (fillMethod) {
        case FillMethod::Radial90: {
            static constexpr Vector2 kCorners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // Corners run bottom left, top left, top right, bottom right. The starting angle drops
            // by 90 for each, so the quarter turn clockwise from it covers the square: from the
            // bottom left it goes from 90 (up) to 0 (right).
            centre = kCorners[origin], sweep = 90, cwStart = 90.0f - 90.0f * float(origin);
            break;
        }
        case FillMethod::Radial180: {
            static constexpr Vector2 kEdges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            // Edge middles run bottom, left, top, right. From the bottom one the clockwise half
            // turn starts at 180, pointing left, and ends at 0, pointing right.
            centre = kEdges[origin], sweep = 180, cwStart = 180.0f - 90.0f * float(origin);
            break;
        }
        // About the centre, origins 0 to 3 start downwards, to the right, upwards and to the left.
        default: centre = {0.5f, 0.5f}, sweep = 360, cwStart = -90.0f + 90.0f * float(origin); break;
    }
    // Counter-clockwise sweeps start where the clockwise ones end.
    const float a0 = fillClockwise ? cwStart - sweep * f : cwStart - sweep;
    const float a1 = fillClockwise ? cwStart : a0 + sweep * f;
    // In pieces of at most 90 degrees, each a convex part of the square.
    const int pieces = static_cast<int>(std::ceil((a1 - a0) / 90.0f - 1e-6f));
    for (int i = 0; i < pieces; ++i) {
        const float s = a0 + 90.0f * float(i);
        AddWedge(vh, centre, s, std::min(s + 90.0f, a1), vMin, vMax, tMin, tMax, c32);
    }
}

void Image::Awake() {
    Graphic::Awake();
    // The address is loaded only if no sprite is set yet, so one assigned before Awake is kept.
    if (!sprite && !spriteAsset.empty()) sprite = LoadAssetNow<Sprite>(spriteAsset.address);
}

// ---------------------------------------------------------------- raw image and text

void RawImage::Awake() {
    Graphic::Awake();
    if (!texture && !textureAsset.empty()) texture = LoadAssetNow<Texture2D>(textureAsset.address);
}

void RawImage::SetNativeSize() {
    if (!texture) return;
    RectTransform& rt = rectTransform();
    rt.anchorMax = rt.anchorMin;
    // The size follows the part of the texture shown, one unit per pixel: a texture 256 wide with
    // uvRect.width 0.5 becomes 128 wide. Unlike Image, no pixels-per-unit factor is applied.
    rt.SetSizeDelta({float(texture->width) * uvRect.width, float(texture->height) * uvRect.height});
}

uint64_t RawImage::geometryKey() const {
    KeyHash k;
    k.Add(uvRect.x).Add(uvRect.y).Add(uvRect.width).Add(uvRect.height).Add(static_cast<const void*>(texture.get()));
    return k.h;
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = rectTransform().rect();
    vh.AddQuad(r.min(), r.max(), ToColor32(color), {uvRect.x, uvRect.y}, {uvRect.xMax(), uvRect.yMax()});
}

void PopulateTextMesh(const TextLayout& layout, VertexHelper& vh) {
    // Glyphs bring their own colours, so parts of one text can differ and the graphic's colour is
    // not read here.
    for (const GlyphQuad& q : layout.quads())
        vh.AddQuad(q.rect.min(), q.rect.max(), ToColor32(q.color), q.uv.min(), q.uv.max());
}

namespace {
uint64_t TextKey(std::string_view text, const void* font, float size, int style, int extra) {
    KeyHash k;
    k.Add(text).Add(font).Add(size).Add(style).Add(extra);
    return k.h;
}
}  // namespace

void Text::OnPopulateMesh(VertexHelper& vh) { PopulateTextMesh(layout(), vh); }
// Extends the layout key with things that move glyphs, such as alignment and the canvas scale.
// Changing the alignment thus rebuilds the mesh while the layout key stays the same.
uint64_t Text::geometryKey() const {
    KeyHash k;
    k.Add(layoutKey()).Add(int(alignment)).Add(int(overflow)).Add(wrapping).Add(lineSpacing);
    if (const Canvas* c = canvas()) k.Add(c->scaleFactor);
    return k.h;
}
uint64_t Text::layoutKey() const {
    KeyHash k;
    // The two flags are packed as separate bits, 1 for rich text and 2 for wrapping, so each of
    // the four combinations gives a different number.
    k.Add(TextKey(text, font.get(), float(fontSize), int(fontStyle), (supportRichText ? 1 : 0) | (wrapping ? 2 : 0)));
    return k.Add(lineSpacing).h;
}

void RichText::OnPopulateMesh(VertexHelper& vh) { PopulateTextMesh(layout(), vh); }
// Wrapping is not added here because it already comes in through layoutKey(), as a bit of the
// packed flags.
uint64_t RichText::geometryKey() const {
    KeyHash k;
    k.Add(layoutKey()).Add(int(alignment)).Add(int(overflowMode)).Add(lineSpacing);
    if (const Canvas* c = canvas()) k.Add(c->scaleFactor);
    return k.h;
}
uint64_t RichText::layoutKey() const {
    KeyHash k;
    k.Add(TextKey(text, font.get(), fontSize, int(fontStyle), (richText ? 1 : 0) | (enableWordWrapping ? 2 : 0)));
    return k.Add(lineSpacing).h;
}

}  // namespace engine

// ---------------------------------------------------------------- draw list

namespace engine {

namespace {
// Walks one root canvas at a time, depth first, appending items in drawing order: an object's own
// graphics before its children's. camera, root and rank have to be set before each Visit. ranks
// runs parallel to out, one entry per item, and the final sort relies on that.
struct DrawWalk {
    std::vector<UIDrawItem>& out;
    std::vector<int> ranks;
    Camera* camera = nullptr;
    Canvas* root = nullptr;
    int rank = 0;

    void Add(Graphic* g, const Color& tint, const Canvas* canvas, int order, const Rect* clip, uint8_t stencil,
             UiMaskOp op, bool colorWrite) {
        UIDrawItem item;
        item.graphic = g;
        // Calling geometry() here rebuilds the mesh if needed. The item stores a pointer into the
        // graphic, so it is usable only while the graphic lives and shows any later rebuild.
        item.geometry = &g->geometry();
        item.localToWorld = g->transform().localToWorldMatrix();
        item.texture = g->mainTexture();
        item.tint = tint;
        item.camera = camera;
        item.canvas = canvas;
        // A canvas meant for a camera but without one is drawn as an overlay.
        item.mode = root->renderMode == RenderMode::ScreenSpaceCamera && !camera ? RenderMode::ScreenSpaceOverlay
                                                                                 : root->renderMode;
        item.sortingOrder = order;
        item.clipped = clip != nullptr;
        // Copied by value, because the pointer may lead to a local rectangle of a Visit call that
        // ends before the list is used.
        if (clip) item.clipRect = *clip;
        item.stencil = stencil;
        item.maskOp = op;
        item.colorWrite = colorWrite;
        out.push_back(item);
        ranks.push_back(rank);
    }

    // The inherited state comes in as parameters, so changes made for one object reach its
    // descendants but not its siblings.
    void Visit(GameObject& go, int order, float groupAlpha, const Rect* clip, const Canvas* canvas, uint8_t stencil) {
        if (!go.activeInHierarchy()) return;
        order = ui_detail::SortingOrderBelow(go, order);
        if (EscapesMasks(go)) {
            clip = nullptr;  // drawn above the masks around it
            stencil = 0;
            canvas = ui_detail::FastGet<Canvas>(go);
        }
        bool clipsChildren = false, hidesGraphics = false;
        MaskState(go, clipsChildren, hidesGraphics);
        // A stencil mask: its graphic raises the stencil for the children (eight at most).
        Mask* mask = nullptr;
        if (const auto* m = ui_detail::FastGet<Mask>(go); m && m->MaskEnabled()) {
            // At the depth limit mask stays null, so the stencil is not raised and the children
            // are still visited. The flag on the root limits the warning to one per canvas, not
            // one per frame.
            if (stencil < kMaxStencilMasks) {
                mask = const_cast<Mask*>(m);
            } else if (!root->maskDepthWarned_) {
                root->maskDepthWarned_ = true;
                Debug::LogWarningf("Mask '{}' on canvas '{}' is nested deeper than {} masks; it clips nothing",
                                   go.GetName(), root->gameObject().GetName(), kMaxStencilMasks);
            }
        }
        bool ignoreParents = false;
        float own = 1.0f;
        for (CanvasGroup* g : go.GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            own *= g->alpha;
            ignoreParents = ignoreParents || g->ignoreParentGroups;
        }
        // Enabled groups on one object multiply together, and ignoring parents drops just the
        // inherited part. With 0.5 from above and 0.8 here the result is 0.4, or 0.8 if parents
        // are ignored. A result of 0 does not end the walk, since a group further down may ignore
        // its parents.
        const float alpha = (ignoreParents ? 1.0f : groupAlpha) * own;
        Graphic* maskGraphic = mask ? mask->graphic() : nullptr;
        Color maskTint;
        bool pushed = false;
        for (auto& c : go.components()) {
            auto* g = ui_detail::FastCast<Graphic>(c.get());
            if (!g || !IsAlive(g) || !g->enabled()) continue;
            Color tint = g->canvasRendererColor();
            tint.a *= alpha;
            // Invisible graphics are skipped before Add, so their meshes are not built. If the
            // mask's own graphic is skipped this way, its children are not drawn either.
            if (tint.a <= 0 || g->color.a <= 0) continue;
            if (g == maskGraphic) {
                // The mask's shape is pushed at the current level and its children are drawn one
                // level higher. With showMaskGraphic off the item is still listed, but with colour
                // writing disabled.
                Add(g, tint, canvas, order, clip, stencil, UiMaskOp::Push, mask->showMaskGraphic);
                maskTint = tint;
                pushed = true;
            } else if (!hidesGraphics) {
                Add(g, tint, canvas, order, clip, stencil, UiMaskOp::None, true);
            }
        }
        // Without its graphic drawn a mask shows nothing of its children.
        if (mask && !pushed) return;
        // The clip that was in force for the push is kept, so the pop at the end covers the same
        // area.
        const Rect* outer = clip;
        Rect inner;
        const RectMask* rectMask = ui_detail::FastGet<RectMask>(go);
        if (mask || (rectMask && rectMask->MaskEnabled()))
            if (auto* rt = go.GetComponent<RectTransform>()) {
                // Stencil masks also narrow the clip to their screen bounds. inner is a local of
                // this call, and its address stays valid for the children because they are visited
                // before it returns. Intersecting means that nested clips can only get smaller.
                inner = ScreenBounds(*rt, camera);
                if (clip) inner = Intersect(inner, *clip);
                clip = &inner;
            }
        const uint8_t below = mask ? uint8_t(stencil + 1) : stencil;
        for (Transform* child : go.transform().children())
            Visit(child->gameObject(), order, alpha, clip, canvas, below);
        // Undoes the push with the same graphic, tint and clip once the children are listed, so
        // later siblings are not masked by it. It carries the children's level and writes no
        // colour.
        if (pushed) Add(maskGraphic, maskTint, canvas, order, outer, below, UiMaskOp::Pop, false);
    }
};
}  // namespace

void CollectInterfaceGeometry(std::vector<UIDrawItem>& out) {
    // Canvases are updated first, so the rectangles and meshes read during the walk reflect the
    // current layout.
    Canvas::ForceUpdateCanvases();
    out.clear();
    static thread_local std::vector<Canvas*> canvases;
    static thread_local std::vector<int> ranks;
    ui_detail::SortedRootCanvases(canvases);
    ranks.clear();
    // The scratch vector is lent to the walk and moved back at the end, so its memory is reused
    // from one call to the next on the same thread.
    DrawWalk walk{out, std::move(ranks)};
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* canvas = canvases[i];
        // Neighbouring canvases of equal rank share a number, so their items can be interleaved by
        // sorting order. Items of different ranks are not mixed.
        if (i > 0 && !ui_detail::SameRank(*canvases[i - 1], *canvas)) ++walk.rank;
        walk.camera = canvas->eventCamera();
        walk.root = canvas;
        float parentAlpha = 1.0f;
        // The walk starts at the canvas and does not see the groups above it, so their combined
        // alpha is fetched here.
        if (Transform* p = canvas->transform().parent()) parentAlpha = EffectiveGroupAlpha(p->gameObject());
        walk.Visit(canvas->gameObject(), canvas->sortingOrder, parentAlpha, nullptr, canvas, 0);
    }
    // Nested canvases that override sorting move their graphics within their camera's rank.
    bool sorted = true;
    // Checks for order first, because a list already in order needs no sorting or copying.
    for (size_t i = 1; i < out.size() && sorted; ++i)
        sorted = walk.ranks[i - 1] < walk.ranks[i] ||
                 (walk.ranks[i - 1] == walk.ranks[i] && out[i - 1].sortingOrder <= out[i].sortingOrder);
    if (!sorted) {
        std::vector<size_t> order(out.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorts indices, because the ranks are in a separate array. Stability matters: items with
        // equal rank and order must stay in walk order, or a mask's push, its children and its pop
        // would be mixed up.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (walk.ranks[a] != walk.ranks[b]) return walk.ranks[a] < walk.ranks[b];
            return out[a].sortingOrder < out[b].sortingOrder;
        });
        // The items are read from a copy, since writing the new order into out would overwrite
        // entries that are still needed.
        std::vector<UIDrawItem> copy(out);
        for (size_t i = 0; i < order.size(); ++i) out[i] = copy[order[i]];
    }
    ranks = std::move(walk.ranks);
}

}  // namespace engine
