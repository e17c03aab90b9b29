#include "engine/render/ui_batch.hpp"

#include <algorithm>
#include <cmath>

#include "engine/font.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/rich_text.hpp"
#include "engine/text.hpp"

namespace engine {

namespace {

bool Finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The text layout behind a graphic's quads, when it is a text widget whose vertex list still
// holds one quad of four vertices per glyph.
const TextLayout* LayoutOf(const UIDrawItem& item) {
    const TextLayout* layout = nullptr;
    if (auto* t = dynamic_cast<const Text*>(item.graphic)) layout = &t->layout();
    else if (auto* r = dynamic_cast<const RichText*>(item.graphic)) layout = &r->layout();
    if (layout && layout->quads().size() * 4 != item.geometry->vertices().size()) return nullptr;
    return layout;
}

Color32 Tinted(Color32 c, const Color& tint) {
    auto ch = [](uint8_t v, float k) {
        const float x = float(v) * std::clamp(k, 0.0f, 1.0f);
        return uint8_t(std::lround(x));
    };
    return {ch(c.r, tint.r), ch(c.g, tint.g), ch(c.b, tint.b), ch(c.a, tint.a)};
}

}  // namespace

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

void UiBatcher::Build(const std::vector<UIDrawItem>& items) {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    for (const UIDrawItem& item : items) {
        if (item.camera || !item.graphic || !item.geometry || item.geometry->indices().empty()) continue;
        if (item.clipped && (item.clipRect.width <= 0 || item.clipRect.height <= 0)) continue;
        if (!Valid(item)) continue;
        const auto& verts = item.geometry->vertices();
        const auto& idx = item.geometry->indices();
        const TextLayout* layout = LayoutOf(item);
        const uint32_t base = uint32_t(vertices_.size());
        bool finite = true;
        for (size_t i = 0; i < verts.size(); ++i) {
            const UIVertex& v = verts[i];
            const Vector3 p = item.localToWorld.MultiplyPoint3x4(v.position);
            finite = finite && Finite(p);
            UiBatchVertex out{p.x, p.y, v.uv0.x, v.uv0.y, Tinted(v.color, item.tint)};
            // A glyph page holds its bitmaps top row first while a quad's UVs run bottom up:
            // the quad's bottom takes the bitmap's last row.
            if (layout && layout->quads()[i / 4].page) {
                const Rect& uv = layout->quads()[i / 4].uv;
                out.v = uv.y + (uv.y + uv.height) - out.v;
            }
            vertices_.push_back(out);
        }
        if (!finite) {
            vertices_.resize(base);
            if (warned_.insert(item.graphic).second)
                Debug::LogWarningf("Graphic '{}' has a malformed vertex list; not drawn",
                                   item.graphic->gameObject().GetName());
            continue;
        }
        for (size_t t = 0; t < idx.size(); t += 3) {
            const Texture* texture = item.texture;
            const GlyphAtlasPage* page = nullptr;
            if (layout) {
                const GlyphQuad& q = layout->quads()[idx[t] / 4];
                page = q.page;
                texture = page ? nullptr : q.sprite ? q.sprite->textureData.get() : nullptr;
            }
            UiBatch* last = batches_.empty() ? nullptr : &batches_.back();
            if (!last || last->texture != texture || last->page != page || last->clipped != item.clipped ||
                (item.clipped && !(last->clipRect == item.clipRect))) {
                UiBatch b;
                b.texture = texture;
                b.page = page;
                b.clipped = item.clipped;
                if (item.clipped) b.clipRect = item.clipRect;
                b.firstIndex = uint32_t(indices_.size());
                batches_.push_back(b);
                last = &batches_.back();
            }
            for (int k = 0; k < 3; ++k) indices_.push_back(base + idx[t + k]);
            last->indexCount += 3;
        }
    }
}

}  // namespace engine
