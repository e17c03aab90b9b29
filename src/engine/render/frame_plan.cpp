/*
 * Decides what a frame draws and in which order, without issuing any drawing itself. BeginFrame
 * walks the scene once and caches raw pointers to its renderers, lights and effects; the other
 * calls read those lists, so it must run first and again after objects are destroyed. Build then
 * turns the renderers one camera sees into sorted draw records, while the two Collect calls
 * produce unsorted records for other passes. All three go through AddDraws, which expands a
 * renderer into one record per submesh and material.
 */
#include "engine/render/frame_plan.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/render_data.hpp"
#include "engine/rich_text.hpp"
#include "engine/transform.hpp"

namespace engine::render {

// Only the part after the last slash counts, so "Game/Unlit" selects Unlit, and an empty name or
// one ending in a slash selects Lit.
ProgramKind ProgramForShader(std::string_view shader) {
    std::string_view n = shader;
    if (auto slash = n.rfind('/'); slash != std::string_view::npos) n = n.substr(slash + 1);
    if (n == "Lit" || n.empty()) return ProgramKind::Lit;
    if (n == "Unlit") return ProgramKind::Unlit;
    if (n == "Transparent") return ProgramKind::Transparent;
    if (n == "Dissolve") return ProgramKind::Dissolve;
    if (n == "DamageOutline") return ProgramKind::DamageOutline;
    if (n == "Error") return ProgramKind::Error;
    // Holds the full names already reported, so each unknown shader is logged once and not on
    // every draw. The transparent comparison lets find take the string_view without building a
    // string.
    static std::set<std::string, std::less<>> warned;
    if (warned.find(shader) == warned.end()) {
        warned.emplace(shader);
        Debug::LogWarningf("Unknown shader '{}'; drawing it with the lit program", shader);
    }
    return ProgramKind::Lit;
}

// A point is inside when its clip coordinates satisfy -w <= x <= w, -w <= y <= w and 0 <= z <= w.
// Each row of the matrix yields one of these coordinates, so x >= -w becomes r3 + r0 >= 0, and so
// on. The planes face inwards and are not normalised, which suffices for a test of sign.
Frustum Frustum::FromViewProjection(const Matrix4x4& m) {
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    Frustum f;
    f.planes[0] = r3 + r0;  // left
    f.planes[1] = r3 - r0;  // right
    f.planes[2] = r3 + r1;  // bottom
    f.planes[3] = r3 - r1;  // top
    f.planes[4] = r2;       // near (z >= 0)
    f.planes[5] = r3 - r2;  // far (z <= w)
    return f;
}

// r is the box's reach along the plane's normal, so the sum belongs to its most inward corner. For
// the plane x >= 0 and an extent of 1, a centre at -2 gives -1 and is rejected, while -0.5 gives
// 0.5 and stays. A box near a corner of the frustum can pass although it lies outside; one that
// overlaps the frustum is not rejected.
bool Frustum::Intersects(const Bounds& b) const {
    for (const Vector4& p : planes) {
        const float r = b.extents.x * Mathf::Abs(p.x) + b.extents.y * Mathf::Abs(p.y) + b.extents.z * Mathf::Abs(p.z);
        if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w + r < 0.0f) return false;
    }
    return true;
}

void FramePlanner::BeginFrame() {
    renderers_.clear();
    lights_.clear();
    particles_.clear();
    texts_.clear();
    decals_.clear();
    mainLight_ = nullptr;
    AllRootObjects(roots_);
    for (GameObject* root : roots_)
        root->WalkHierarchy(false, [&](const GameObject& go) {
            for (const auto& c : go.components()) {
                if (!ComponentAlive(c.get())) continue;
                // Renderers are taken whether or not they are visible, because Build may still
                // change their level of detail; visibility is tested when draws are made. The
                // effect components are filtered here instead.
                if (auto* r = dynamic_cast<Renderer*>(c.get()))
                    renderers_.push_back(r);
                else if (auto* l = dynamic_cast<Light*>(c.get()); l && l->enabled())
                    lights_.push_back(l);
                else if (auto* p = dynamic_cast<ParticleSystemRenderer*>(c.get()); p && p->enabled())
                    particles_.push_back(p);
                else if (auto* t = dynamic_cast<WorldText*>(c.get()); t && t->enabled())
                    texts_.push_back(t);
                else if (auto* d = dynamic_cast<DecalProjector*>(c.get()); d && d->isVisible())
                    decals_.push_back(d);
            }
            return true;
        });
    Light* sun = RenderSettings::sun();
    // The chosen sun takes precedence even over a brighter light, but only while it is alive,
    // active and directional. Otherwise the strongest directional light is used, the first one
    // found winning a tie, and with none mainLight_ stays null.
    if (sun && ComponentAlive(sun) && sun->isActiveAndEnabled() && sun->type == LightType::Directional) {
        mainLight_ = sun;
        return;
    }
    for (Light* l : lights_)
        if (l->type == LightType::Directional && (!mainLight_ || l->intensity > mainLight_->intensity)) mainLight_ = l;
}

// Reads the roots that BeginFrame stored. The returned list is rebuilt by the next call.
const std::vector<Camera*>& FramePlanner::Cameras() {
    cameras_.clear();
    for (GameObject* root : roots_)
        root->WalkHierarchy(false, [&](const GameObject& go) {
            for (const auto& c : go.components())
                if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && ComponentAlive(cam)) {
                    // Called in a statement of its own so that it runs for enabled cameras as
                    // well; placed after enabled() in the || it would be skipped for them.
                    const bool requested = cam->TakeRenderRequest();
                    if (cam->enabled() || requested) cameras_.push_back(cam);
                }
            return true;
        });
    std::sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) {
        // Lower depths come first, and creation order decides between equal ones so that the
        // sequence stays put from frame to frame.
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->creationOrder() < b->creationOrder();
    });
    return cameras_;
}

// Appends to out without clearing it. The record fields shared by all submeshes are filled in once
// in base, lights included, and copied for each item.
void FramePlanner::AddDraws(Renderer* r, const Vector3& eye, std::vector<DrawRecord>& out, bool withLights) const {
    const Mesh* mesh = r->drawnMesh();
    if (!mesh || mesh->vertexCount() == 0) return;
    thread_local std::vector<DrawItem> items;
    r->DrawList(items);
    const Bounds b = r->bounds();
    const Matrix4x4 model = r->transform().localToWorldMatrix();
    const float dist = (b.center - eye).sqrMagnitude();
    DrawRecord base;
    base.renderer = r;
    base.mesh = mesh;
    base.model = model;
    base.distance = dist;
    if (withLights) {
        // The nearest point and spot lights whose range reaches the box.
        const int layer = r->gameObject().layer();
        for (size_t i = 0; i < lights_.size(); ++i) {
            const Light* l = lights_[i];
            if (l->type == LightType::Directional || !l->Affects(layer)) continue;
            const Vector3 p = l->transform().position();
            // Vector from the light to the nearest point of the box, worked out per axis and zero
            // inside. With the box from -1 to 1 and the light at 3 on x, the largest of 0, -4 and
            // 2 is 2, so a range of 2.5 reaches it.
            const Vector3 d = Vector3::Max(Vector3::zero(), Vector3::Max(b.min() - p, p - b.max()));
            if (d.sqrMagnitude() > l->range * l->range) continue;
            // Reach was measured to the box, but ranking goes by the distance to its centre. The
            // list is kept sorted by insertion: with 4, 9 and 16 stored, a light at 10 goes to
            // position 2.
            const float dl = (p - b.center).sqrMagnitude();
            int at = base.lightCount;
            while (at > 0 && (lights_[base.lights[at - 1]]->transform().position() - b.center).sqrMagnitude() > dl) --at;
            // A full list whose entries are all at least as near leaves no place for this light.
            // Otherwise the entries behind its place move back by one, and in a full list the
            // farthest drops out.
            if (at >= kMaxObjectLights) continue;
            const int n = std::min<int>(base.lightCount, kMaxObjectLights - 1);
            for (int k = n; k > at; --k) base.lights[k] = base.lights[k - 1];
            base.lights[at] = uint8_t(i);
            base.lightCount = uint8_t(std::min<int>(base.lightCount + 1, kMaxObjectLights));
        }
    }
    for (const DrawItem& it : items) {
        const auto& mats = r->sharedMaterials;
        // Items whose material index is out of range or whose slot is empty are skipped, so every
        // record has a material and the sort in Build can read it unchecked.
        if (it.material < 0 || size_t(it.material) >= mats.size() || !mats[size_t(it.material)]) continue;
        DrawRecord d = base;
        d.material = mats[size_t(it.material)].get();
        d.subMesh = it.subMesh;
        d.materialIndex = it.material;
        d.transparent = d.material->renderQueue >= kTransparentQueue;
        d.program = ProgramForShader(d.material->shader);
        // Position in the output, unique within one list, which gives the sort its final
        // tie-break.
        d.order = uint32_t(out.size());
        // Only the lit program has a transparent counterpart here. Unlit or Dissolve materials in
        // a transparent queue keep their program and are still sorted as transparent.
        if (d.transparent && d.program == ProgramKind::Lit) d.program = ProgramKind::Transparent;
        out.push_back(d);
    }
}

// Takes the renderers gathered by BeginFrame and returns a list that the next Build overwrites.
// Use it before building for another camera.
const std::vector<DrawRecord>& FramePlanner::Build(Camera& camera) {
    draws_.clear();
    const Vector3 eye = camera.transform().position();
    const Frustum fr = Frustum::FromViewProjection(camera.projectionMatrix() * camera.worldToCameraMatrix());
    // Levels of detail are chosen for this camera before visibility is read.
    for (Renderer* r : renderers_)
        if (auto* g = r->gameObject().GetComponent<LODGroup>(); g && g->isActiveAndEnabled() && g->lodCount() > 0)
            g->Evaluate(eye, camera.fieldOfView);
    for (Renderer* r : renderers_) {
        // Renderers that only cast shadows are left to CollectShadowCasters.
        if (!r->isVisible() || r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (!((camera.cullingMask >> (r->gameObject().layer() & 31)) & 1u)) continue;
        if (!fr.Intersects(r->bounds())) continue;
        AddDraws(r, eye, draws_, true);
    }
    // std::sort with a full order (stable_sort would allocate every frame).
    std::sort(draws_.begin(), draws_.end(), [](const DrawRecord& a, const DrawRecord& b) {
        // Opaque draws come before transparent ones, then lower render queues first. Within a
        // queue, transparent draws run from far to near so that they blend over what lies behind,
        // and opaque ones are grouped by program and material. Comparing material pointers serves
        // only to bring equal ones together; which group comes first can differ between runs.
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        if (a.transparent) {
            if (a.distance != b.distance) return a.distance > b.distance;
        } else {
            if (a.program != b.program) return a.program < b.program;
            if (a.material != b.material) return a.material < b.material;
        }
        return a.order < b.order;
    });
    return draws_;
}

// Applies neither the frustum nor a camera, so the records carry no lights and their distance is
// measured from the world origin. They stay in scene order.
void FramePlanner::CollectOnLayers(uint32_t mask, std::vector<DrawRecord>& out) const {
    out.clear();
    for (Renderer* r : renderers_)
        if (r->isVisible() && ((mask >> (r->gameObject().layer() & 31)) & 1u)) AddDraws(r, Vector3::zero(), out, false);
}

// There is no frustum test here, since an object outside the view can still throw a shadow into
// it. ShadowsOnly renderers are included.
void FramePlanner::CollectShadowCasters(std::vector<DrawRecord>& out) const {
    out.clear();
    for (Renderer* r : renderers_)
        if (r->isVisible() && r->shadowCastingMode != ShadowCastingMode::Off) AddDraws(r, Vector3::zero(), out, false);
}

}  // namespace engine::render
