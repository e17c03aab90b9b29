/*
 * Flattens sprites, lines, particles and world texts into one shared vertex and index list, with a
 * sorted list of draws that refer to it by batch range. Build brackets each effect it keeps
 * between Open and Close; in between, geometry is appended to the batch that fits its texture and
 * blending. Only the draw records are sorted at the end, so the batches and indices stay where
 * they were written. The scratch vectors are members that each effect refills.
 */
#include "engine/render/effects_batch.hpp"

#include <algorithm>
#include <cmath>

#include "engine/camera.hpp"
#include "engine/particles.hpp"
#include "engine/render_data.hpp"
#include "engine/rich_text.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

// The layer picks one bit of the mask: layer 5 is seen when bit 5 is set. Masking with 31 keeps
// the shift within the 32 bits.
bool Sees(const Camera& cam, const GameObject& go) { return (cam.cullingMask >> (go.layer() & 31)) & 1u; }

// White leaves the effect's own colour unchanged when multiplied, so it stands for a missing
// material or one without either property. _BaseColor wins when both are present.
Color MaterialTint(const Material* m) {
    if (!m) return Color::white();
    if (m->HasColor("_BaseColor")) return m->GetColor("_BaseColor");
    if (m->HasColor("_Color")) return m->GetColor("_Color");
    return Color::white();
}

// An entry that exists but holds no texture counts as absent, so the search goes on to _BaseMap.
const Texture* MaterialTexture(const Material* m) {
    if (!m) return nullptr;
    if (auto it = m->textures.find("_MainTex"); it != m->textures.end() && it->second) return it->second.get();
    if (auto it = m->textures.find("_BaseMap"); it != m->textures.end() && it->second) return it->second.get();
    return nullptr;
}

Color32 ToC32(const Color& c) { return ToColor32(c); }

}  // namespace

// The length test comes first because the subtraction is unsigned: a name shorter than the suffix
// would wrap round and make substr throw. The match is case-sensitive and only at the end, so
// "Particles/Additive" counts and "Additive Soft" does not. No material means ordinary blending.
bool BlendsAdditively(const Material* m) {
    if (!m) return false;
    const std::string_view s = m->shader;
    constexpr std::string_view kAdd = "Additive";
    if (s.size() >= kAdd.size() && s.substr(s.size() - kAdd.size()) == kAdd) return true;
    return m->HasFloat("_Blend") && m->GetFloat("_Blend") == 2.0f;
}

// Starts a draw and gives it an empty batch of its own, so that its geometry cannot run on into
// the batch of the effect before. Each call needs a matching Close before the next one, because
// Close works on the last draw.
void EffectBatcher::Open(float distance, int sortingOrder) {
    EffectDraw d;
    d.distance = distance;
    d.sortingOrder = sortingOrder;
    d.firstBatch = uint32_t(lists_.batches.size());
    draws_.push_back(d);
    // Each effect opens its own batches.
    lists_.batches.push_back(UiBatch{});
    lists_.batches.back().firstIndex = uint32_t(lists_.indices.size());
}

void EffectBatcher::Close() {
    EffectDraw& d = draws_.back();
    // Drop the opening batch when the effect's first triangles went into a batch of their own.
    auto first = lists_.batches.begin() + d.firstBatch;
    // Erasing moves the effect's later batches down by one, so firstBatch then names the first one
    // with triangles. If the list is 7 long, firstBatch is 5 and batch 5 is empty, one batch
    // remains at 5 and batchCount becomes 1. The count must therefore be taken after the erase.
    if (first->indexCount == 0) lists_.batches.erase(first);
    d.batchCount = uint32_t(lists_.batches.size()) - d.firstBatch;
    // An effect that produced no triangles leaves neither a draw nor a batch behind.
    if (d.batchCount == 0) draws_.pop_back();
}

void EffectBatcher::Build(const Camera& cam, const std::vector<Renderer*>& renderers,
                          const std::vector<ParticleSystemRenderer*>& particles, const std::vector<WorldText*>& texts) {
    lists_.Clear();
    draws_.clear();
    const Transform& ct = cam.transform();
    const Vector3 eye = ct.position(), right = ct.right(), up = ct.up(), fwd = ct.forward();
    // Appends four corners, given in order round the quad, as two triangles that share the
    // diagonal from corner 0 to corner 2. With base 8 the indices are 8, 9, 10, 8, 10, 11. The
    // batch reference stays usable because only vertices and indices grow while it is held.
    auto quad = [&](const Vector3 (&p)[4], const Vector2 (&uv)[4], Color32 c, const Texture* tex, bool additive) {
        UiAppendState s;
        s.additive = additive;
        UiBatch& b = BatchFor(lists_, tex, nullptr, s);
        const uint32_t base = uint32_t(lists_.vertices.size());
        for (int k = 0; k < 4; ++k) lists_.vertices.push_back({p[k].x, p[k].y, p[k].z, uv[k].x, uv[k].y, c});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) lists_.indices.push_back(base + k);
        b.indexCount += 6;
    };
    // The opening batch of an effect takes its state from its first quad.
    auto prime = [&](const Texture* tex, bool additive) {
        UiBatch& b = lists_.batches.back();
        // Only an empty batch may be changed; one that already holds triangles would otherwise be
        // drawn with the wrong texture or blending.
        if (b.indexCount == 0) b.texture = tex, b.page = nullptr, b.additive = additive;
    };

    for (Renderer* r : renderers) {
        if (!r->isVisible() || !Sees(cam, r->gameObject())) continue;
        const Material* mat = r->sharedMaterial().get();
        if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
            if (!sr->sprite) continue;
            const Sprite& sp = *sr->sprite;
            // A sprite without a positive pixelsPerUnit gets size zero here and is dropped by the
            // next test.
            const Vector2 size = sp.pixelsPerUnit > 0 ? sp.worldSize() : Vector2{0, 0};
            if (size.x <= 0 || size.y <= 0) continue;
            const Matrix4x4 m = sr->transform().localToWorldMatrix();
            // The pivot is a fraction of the size, and the object's origin lies on it. A 2 by 1
            // sprite with pivot (0.5, 0.5) runs from (-1, -0.5) to (1, 0.5).
            const float x0 = -sp.pivot.x * size.x, y0 = -sp.pivot.y * size.y;
            const Vector3 p[4] = {m.MultiplyPoint3x4({x0, y0, 0}), m.MultiplyPoint3x4({x0, y0 + size.y, 0}),
                                  m.MultiplyPoint3x4({x0 + size.x, y0 + size.y, 0}), m.MultiplyPoint3x4({x0 + size.x, y0, 0})};
            const Texture* tex = sp.sourceTexture.get();
            // The whole texture is used when there is none or its size is not known, which also
            // avoids dividing by zero. Otherwise the pixel rectangle is scaled down: x 32 and
            // width 32 in a texture 128 wide give u from 0.25 to 0.5.
            Vector2 u0{0, 0}, u1{1, 1};
            if (tex && tex->width > 0 && tex->height > 0) {
                u0 = {sp.rect.x / float(tex->width), sp.rect.y / float(tex->height)};
                u1 = {(sp.rect.x + sp.rect.width) / float(tex->width), (sp.rect.y + sp.rect.height) / float(tex->height)};
            }
            // Same corner order as p: lower left, upper left, upper right, lower right.
            const Vector2 uv[4] = {{u0.x, u0.y}, {u0.x, u1.y}, {u1.x, u1.y}, {u1.x, u0.y}};
            Open((sr->transform().position() - eye).sqrMagnitude(), sr->sortingOrder);
            prime(tex, BlendsAdditively(mat));
            quad(p, uv, ToC32(sr->color * MaterialTint(mat)), tex, BlendsAdditively(mat));
            Close();
        } else if (auto* lr = dynamic_cast<LineRenderer*>(r)) {
            const int n = lr->positionCount();
            if (n < 2) continue;
            const Matrix4x4 m = lr->transform().localToWorldMatrix();
            auto at = [&](int i) {
                // The modulo lets a closed loop ask for one point past the end and get the first
                // again: with 3 points, at(3) is point 0.
                const Vector3 p = lr->positions()[size_t(i % n)];
                return lr->useWorldSpace ? p : m.MultiplyPoint3x4(p);
            };
            const int count = lr->loop ? n + 1 : n;
            // Running length up to each point, including the closing segment of a loop. The box is
            // grown in the same pass, and its centre gives the line's sorting distance.
            lengths_.resize(size_t(count));
            lengths_[0] = 0;
            Vector3 lo = at(0), hi = at(0);
            for (int i = 1; i < count; ++i) {
                lengths_[size_t(i)] = lengths_[size_t(i - 1)] + (at(i) - at(i - 1)).magnitude();
                lo = Vector3::Min(lo, at(i)), hi = Vector3::Max(hi, at(i));
            }
            const float total = lengths_[size_t(count - 1)];
            const Texture* tex = MaterialTexture(mat);
            const bool additive = BlendsAdditively(mat);
            const Color tint = MaterialTint(mat);
            Open(((lo + hi) * 0.5f - eye).sqrMagnitude(), lr->sortingOrder);
            prime(tex, additive);
            UiAppendState s;
            s.additive = additive;
            UiBatch& b = BatchFor(lists_, tex, nullptr, s);
            const uint32_t base = uint32_t(lists_.vertices.size());
            for (int i = 0; i < count; ++i) {
                const Vector3 p = at(i);
                const Vector3 prev = at(std::max(0, i - 1)), next = at(std::min(count - 1, i + 1));
                // The strip widens at right angles to both the line's direction and the view
                // towards the eye, which turns its flat side to the camera. The direction runs
                // from the previous to the next point; at the ends the point itself stands in for
                // the missing neighbour.
                Vector3 side = Vector3::Cross(next - prev, eye - p).normalized();
                // The cross product vanishes where the line points straight at the eye or the
                // neighbours coincide. The camera's up vector then keeps the strip from collapsing
                // to no width.
                if (side.sqrMagnitude() == 0) side = up;
                // Fraction of the length, not of the point count: points at 0, 1 and 4 give 0,
                // 0.25 and 1. When all points coincide the index is used instead; count is at
                // least 2 here, so that division is defined.
                const float t = total > 0 ? lengths_[size_t(i)] / total : float(i) / float(count - 1);
                const Vector3 h = side * (lr->WidthAt(t) * 0.5f);
                const Color32 c = ToC32(Color::Lerp(lr->startColor, lr->endColor, t) * tint);
                const Vector3 a = p - h, z = p + h;
                lists_.vertices.push_back({a.x, a.y, a.z, t, 0, c});
                lists_.vertices.push_back({z.x, z.y, z.z, t, 1, c});
            }
            for (int i = 0; i + 1 < count; ++i) {
                const uint32_t k = base + uint32_t(2 * i);
                // Each point added two vertices, so a segment spans k to k + 3: 0 and 1 are the
                // two sides at its start, 2 and 3 those at its end. Four points make 8 vertices, 3
                // segments and 18 indices.
                for (uint32_t o : {0u, 1u, 3u, 0u, 3u, 2u}) lists_.indices.push_back(k + o);
                b.indexCount += 6;
            }
            Close();
        }
    }

    for (ParticleSystemRenderer* pr : particles) {
        if (!pr->isActiveAndEnabled() || !Sees(cam, pr->gameObject())) continue;
        const ParticleSystem* ps = pr->GetComponent<ParticleSystem>();
        if (!ps) continue;
        const auto& all = ps->particles();
        // A negative maximum is raised to 0 before the cast, which would otherwise turn it into a
        // huge count.
        const size_t count = std::min(all.size(), size_t(std::max(0, ps->main.maxParticles)));
        if (count == 0) continue;
        const bool local = ps->main.simulationSpace == ParticleSystemSimulationSpace::Local;
        const Matrix4x4 m = ps->transform().localToWorldMatrix();
        order_.clear();
        for (size_t i = 0; i < count; ++i) {
            const Vector3 w = local ? m.MultiplyPoint3x4(all[i].position) : all[i].position;
            order_.emplace_back((w - eye).sqrMagnitude(), uint32_t(i));
        }
        // Back to front within the system.
        std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) {
            // Equal distances fall back to the particle index, because std::sort does not keep the
            // order of equal elements and they could otherwise swap places.
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        const Material* mat = pr->sharedMaterial.get();
        const Texture* tex = MaterialTexture(mat);
        const bool additive = BlendsAdditively(mat);
        const Color tint = MaterialTint(mat);
        // The system as a whole is sorted by its own position, not by its particles, so two
        // overlapping systems are drawn one after the other and do not interleave.
        Open((ps->transform().position() - eye).sqrMagnitude(), pr->sortingOrder);
        prime(tex, additive);
        const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& [dist, i] : order_) {
            const Particle& p = all[i];
            const Vector3 c = local ? m.MultiplyPoint3x4(p.position) : p.position;
            const float half = p.size * 0.5f;
            Vector3 ax = right, ay = up;
            switch (pr->renderMode) {
                case ParticleSystemRenderMode::HorizontalBillboard: ax = Vector3::right(), ay = Vector3::forward(); break;
                case ParticleSystemRenderMode::VerticalBillboard: {
                    // Upright billboards turn only about the world's up axis, so the view
                    // direction is flattened first. Looking straight up or down leaves nothing of
                    // it, and the camera's right vector takes over.
                    Vector3 f{fwd.x, 0, fwd.z};
                    f = f.normalized();
                    ax = f.sqrMagnitude() > 0 ? Vector3::Cross(Vector3::up(), f) : right;
                    ay = Vector3::up();
                    break;
                }
                default: break;
            }
            Vector3 q[4];
            const Vector3 vel = local ? m.MultiplyVector(p.velocity) : p.velocity;
            // The limit is on the squared speed, so it stands for a speed of 0.0001. Slower
            // particles have no dependable direction and are drawn as plain billboards.
            if (pr->renderMode == ParticleSystemRenderMode::Stretch && vel.sqrMagnitude() > 1e-8f) {
                // From the particle back along its velocity, as wide as its size.
                const Vector3 dir = vel.normalized();
                Vector3 side = Vector3::Cross(dir, eye - c).normalized();
                if (side.sqrMagnitude() == 0) side = right;
                // Size 0.5, lengthScale 2, speed 3 and velocityScale 0.1 give 1.0 + 0.3 = 1.3
                // units. For a local system the speed is measured after the transform, so its
                // scale lengthens the streak.
                const float len = p.size * pr->lengthScale + vel.magnitude() * pr->velocityScale;
                const Vector3 tail = c - dir * len;
                q[0] = tail - side * half, q[1] = c - side * half, q[2] = c + side * half, q[3] = tail + side * half;
            } else {
                if (p.rotation != 0) {
                    // Rotation is in degrees, and the sign makes positive values turn clockwise
                    // with ax to the right and ay up: at 90 the new right axis is -ay. Both axes
                    // are computed before either is replaced, as each needs the old pair.
                    const float a = -p.rotation * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
                    const Vector3 rx = ax * cs + ay * sn, ry = ay * cs - ax * sn;
                    ax = rx, ay = ry;
                }
                ax = ax * half, ay = ay * half;
                q[0] = c - ax - ay, q[1] = c - ax + ay, q[2] = c + ax + ay, q[3] = c + ax - ay;
            }
            quad(q, uv, ToC32(p.color * tint), tex, additive);
        }
        Close();
    }

    for (WorldText* wt : texts) {
        if (!wt->isActiveAndEnabled() || !Sees(cam, wt->gameObject()) || wt->text.empty()) continue;
        const TextLayout& layout = wt->layout();
        if (layout.quads().empty()) continue;
        textScratch_.Clear();
        PopulateTextMesh(layout, textScratch_);
        UiAppendState s;
        s.layout = &layout;
        Open((wt->transform().position() - eye).sqrMagnitude(), 0);
        const GlyphQuad& q0 = layout.quads()[0];
        UiBatch& b0 = lists_.batches.back();
        // Does for text what prime does for the other effects: the opening batch takes the first
        // quad's glyph page or, for an inline sprite, that sprite's texture. This has to happen
        // before AppendGeometry, which may add batches and so invalidate b0.
        b0.page = q0.page;
        b0.texture = q0.page ? nullptr : q0.sprite ? q0.sprite->textureData.get() : nullptr;
        AppendGeometry(textScratch_, wt->transform().localToWorldMatrix(), s, lists_);
        Close();
    }

    // Lower sorting orders come first whatever their distance; within one order the farthest comes
    // first. Every kept draw owns at least one batch, so firstBatch differs between draws and
    // settles the remaining ties the same way each time.
    std::sort(draws_.begin(), draws_.end(), [](const EffectDraw& a, const EffectDraw& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.firstBatch < b.firstBatch;
    });
}

}  // namespace engine
