/*
 * Turns an ordered list of interface draw items into vertex lists, index lists and batches, and
 * keeps them between calls so that unchanged parts cost only a hash. Build cuts the items into
 * segments, matches them to pooled ones and calls Rebuild where the hash differs. Rebuild skips
 * what cannot be drawn and hands the rest to AppendGeometry, which transforms and tints on the CPU
 * and gets a batch for each triangle from BatchFor. Item order is kept throughout, since
 * overlapping graphics depend on it.
 */
#include "engine/render/ui_batch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/font.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/rich_text.hpp"
#include "engine/text.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

bool Finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Tint channels are clamped to 0..1, so a tint can darken but never brighten or wrap a byte: 255
// at 0.5 gives 127.5, rounded to 128, and 200 at 1.5 stays 200.
Color32 Tinted(Color32 c, const Color& tint) {
    auto ch = [](uint8_t v, float k) {
        const float x = float(v) * std::clamp(k, 0.0f, 1.0f);
        return uint8_t(std::lround(x));
    };
    return {ch(c.r, tint.r), ch(c.g, tint.g), ch(c.b, tint.b), ch(c.a, tint.a)};
}

struct Hash {
    uint64_t h = 1469598103934665603ull;
    // The multiplication carries bits only upwards; the shift folds high bits back down. The
    // result depends on the order of the calls.
    void Add(uint64_t v) { h = (h ^ v) * 1099511628211ull, h ^= h >> 29; }
    void Add(float v) { Add(uint64_t(std::bit_cast<uint32_t>(v))); }
    void Add(const void* p) { Add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
};

// Takes the running hash by value and returns its new state, so chaining the calls makes a
// segment's key cover its items and their order. Graphic, geometry and texture go in by address; a
// mesh refilled in place is noticed through its build count or its sizes. Anything new that
// Rebuild reads from an item must be added here, or stale lists would be kept.
uint64_t ItemKey(const UIDrawItem& it, Hash k) {
    k.Add(it.graphic);
    k.Add(it.geometry);
    k.Add(uint64_t(it.graphic ? it.graphic->geometryBuildCount() : 0));
    if (it.geometry) k.Add(uint64_t(it.geometry->vertices().size()) << 32 | uint64_t(it.geometry->indices().size()));
    k.Add(it.texture);
    for (float f : {it.tint.r, it.tint.g, it.tint.b, it.tint.a}) k.Add(f);
    for (float f : it.localToWorld.m) k.Add(f);
    // One byte per field: clipped with stencil 2 gives 1 + 512. A stencil above 255 would spill
    // into the maskOp bits.
    k.Add(uint64_t(it.clipped) | uint64_t(it.stencil) << 8 | uint64_t(it.maskOp) << 16 | uint64_t(it.colorWrite) << 24);
    if (it.clipped)
        for (float f : {it.clipRect.x, it.clipRect.y, it.clipRect.width, it.clipRect.height}) k.Add(f);
    return k.h;
}

}  // namespace

const TextLayout* TextLayoutOf(const Graphic& graphic, const VertexHelper& geometry) {
    const TextLayout* layout = nullptr;
    if (auto* t = dynamic_cast<const Text*>(&graphic)) layout = &t->layout();
    else if (auto* r = dynamic_cast<const RichText*>(&graphic)) layout = &r->layout();
    // Quads are looked up as vertex index / 4, so a layout is usable only when it matches the
    // mesh: 3 quads need exactly 12 vertices. Otherwise the item is drawn with its own texture.
    if (layout && layout->quads().size() * 4 != geometry.vertices().size()) return nullptr;
    return layout;
}

// Only the last batch is considered: joining an earlier one would change the draw order and break
// the contiguous index range. The returned reference is good until the next batch is added.
UiBatch& BatchFor(UiGeometryList& out, const Texture* texture, const GlyphAtlasPage* page, const UiAppendState& s) {
    UiBatch* last = out.batches.empty() ? nullptr : &out.batches.back();
    if (last && last->texture == texture && last->page == page && last->clipped == s.clipped &&
        (!s.clipped || last->clipRect == s.clipRect) && last->stencil == s.stencil && last->maskOp == s.maskOp &&
        last->colorWrite == s.colorWrite && last->additive == s.additive)
        return *last;
    UiBatch b;
    b.texture = texture;
    b.page = page;
    b.clipped = s.clipped;
    if (s.clipped) b.clipRect = s.clipRect;
    b.stencil = s.stencil;
    b.maskOp = s.maskOp;
    b.colorWrite = s.colorWrite;
    b.additive = s.additive;
    b.firstIndex = uint32_t(out.indices.size());
    out.batches.push_back(b);
    return out.batches.back();
}

bool AppendGeometry(const VertexHelper& geometry, const Matrix4x4& localToWorld, const UiAppendState& s,
                    UiGeometryList& out) {
    const auto& verts = geometry.vertices();
    const auto& idx = geometry.indices();
    const TextLayout* layout = s.layout;
    const uint32_t base = uint32_t(out.vertices.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        const UIVertex& v = verts[i];
        const Vector3 p = localToWorld.MultiplyPoint3x4(v.position);
        // No index has been added yet, so cutting the vertices back to base leaves out as it was.
        if (!Finite(p)) {
            out.vertices.resize(base);
            return false;
        }
        UiBatchVertex o{p.x, p.y, p.z, v.uv0.x, v.uv0.y, Tinted(v.color, s.tint)};
        // A glyph page holds its bitmaps top row first while a quad's UVs run bottom up:
        // the quad's bottom takes the bitmap's last row.
        if (layout && layout->quads()[i / 4].page) {
            const Rect& uv = layout->quads()[i / 4].uv;
            // Mirrors v within the glyph's rectangle: with uv.y 0.25 and height 0.5, 0.25 becomes
            // 0.75 and 0.75 becomes 0.25.
            o.v = uv.y + (uv.y + uv.height) - o.v;
        }
        out.vertices.push_back(o);
    }
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Texture* texture = s.texture;
        const GlyphAtlasPage* page = nullptr;
        if (layout) {
            // The first corner picks the quad for the whole triangle: index 9 belongs to quad 2.
            // One text can thus split into several batches when its glyphs lie on different pages
            // or sprites.
            const GlyphQuad& q = layout->quads()[idx[t] / 4];
            page = q.page;
            texture = page ? nullptr : q.sprite ? q.sprite->textureData.get() : nullptr;
        }
        UiBatch& b = BatchFor(out, texture, page, s);
        for (int k = 0; k < 3; ++k) out.indices.push_back(base + idx[t + k]);
        b.indexCount += 3;
    }
    return true;
}

// Needs a non-null graphic and geometry, which Rebuild checks first. The index range check matters
// because AppendGeometry does none. The warning appears once per graphic, but the item is refused
// each time.
bool UiBatcher::Valid(const UIDrawItem& item) {
    const auto& verts = item.geometry->vertices();
    const auto& idx = item.geometry->indices();
    bool ok = idx.size() % 3 == 0;
    for (size_t i = 0; ok && i < idx.size(); ++i) ok = idx[i] < verts.size();
    for (size_t i = 0; ok && i < verts.size(); ++i) ok = Finite(verts[i].position);
    if (!ok && warned_.insert(item.graphic).second)
        Debug::LogWarningf("Graphic '{}' has a malformed vertex list; not drawn", item.graphic->gameObject().GetName());
    return ok;
}

void UiBatcher::Rebuild(UiSegment& seg, const std::vector<UIDrawItem>& items, size_t first, size_t last) {
    seg.lists.Clear();
    seg.hasStencil = false;
    for (size_t i = first; i < last; ++i) {
        const UIDrawItem& item = items[i];
        if (!item.graphic || !item.geometry || item.geometry->indices().empty()) continue;
        if (item.clipped && (item.clipRect.width <= 0 || item.clipRect.height <= 0)) continue;
        if (!Valid(item)) continue;
        UiAppendState s;
        s.texture = item.texture;
        s.layout = TextLayoutOf(*item.graphic, *item.geometry);
        s.tint = item.tint;
        s.clipped = item.clipped;
        s.clipRect = item.clipRect;
        s.stencil = item.stencil;
        s.maskOp = item.maskOp;
        s.colorWrite = item.colorWrite;
        seg.hasStencil = seg.hasStencil || item.stencil > 0 || item.maskOp != UiMaskOp::None;
        if (!AppendGeometry(*item.geometry, item.localToWorld, s, seg.lists) && warned_.insert(item.graphic).second)
            Debug::LogWarningf("Graphic '{}' has a malformed vertex list; not drawn", item.graphic->gameObject().GetName());
    }
}

void UiBatcher::Build(const std::vector<UIDrawItem>& items) {
    for (auto& seg : pool_) seg->used = false;
    order_.clear();
    rebuilt_ = 0;
    for (size_t i = 0; i < items.size();) {
        const UIDrawItem& head = items[i];
        size_t j = i + 1;
        while (j < items.size() && items[j].canvas == head.canvas && items[j].mode == head.mode &&
               items[j].camera == head.camera)
            ++j;
        // Tells apart runs with the same canvas, mode and camera: runs A, B, A get ordinals 0, 0,
        // 1, so each finds its own pooled segment next time.
        int ordinal = 0;
        for (const UiSegment* s : order_)
            if (s->canvas == head.canvas && s->mode == head.mode && s->camera == head.camera) ++ordinal;
        Hash k;
        for (size_t n = i; n < j; ++n) k.h = ItemKey(items[n], k);
        UiSegment* seg = nullptr;
        for (auto& s : pool_)
            if (!s->used && s->canvas == head.canvas && s->mode == head.mode && s->camera == head.camera &&
                s->ordinal == ordinal) {
                seg = s.get();
                break;
            }
        if (!seg) {
            pool_.push_back(std::make_unique<UiSegment>());
            seg = pool_.back().get();
            seg->id = nextId_++;
            seg->canvas = head.canvas;
            seg->mode = head.mode;
            seg->camera = head.camera;
            seg->ordinal = ordinal;
            // The complement can never equal the key, so a new segment is always built below.
            seg->key = ~k.h;
        }
        seg->used = true;
        if (head.canvas) {
            // Refreshed on every build, outside the key, so a layer change alone does not rebuild
            // the lists or raise the revision.
            seg->layer = head.canvas->gameObject().layer();
            seg->position = head.canvas->transform().position();
        }
        if (seg->key != k.h) {
            seg->key = k.h;
            Rebuild(*seg, items, i, j);
            ++seg->revision;
            ++rebuilt_;
        }
        order_.push_back(seg);
        i = j;
    }
    // Runs last and removes only segments that are not in order_, whose raw pointers therefore
    // stay valid until the next Build.
    std::erase_if(pool_, [](const std::unique_ptr<UiSegment>& s) { return !s->used; });
}

}  // namespace engine
