/*
 * Places interface rectangles from anchors and pivots, fits root canvases to the screen or a
 * camera, and turns pointer input into events on interface objects. Each frame a root canvas fits
 * itself, pushes positions down its subtree and then runs pending layouts. Input handling comes
 * later and relies on that result: it gathers hit targets in draw order, walks them backwards to
 * find the topmost one, and calls handlers on the object or its nearest parent that has one.
 * Selectables merely record what those events tell them and compare the resulting state with the
 * shown one in their own late update. The canvas list and the event system live in the runtime's
 * services, keyed by address.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "engine/animator.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui_detail.hpp"
#include "engine/ui_layout.hpp"
#include "engine/ui_mask.hpp"

namespace engine {

void NotifyRectSizeChanged(RectTransform& rect);  // ui_layout.cpp

// ---------------------------------------------------------------- layout

RectTransform& EnsureRectTransform(GameObject& go) {
    if (auto* rt = ui_detail::FastGet<RectTransform>(go)) return *rt;
    return *go.AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? ui_detail::FastGet<RectTransform>(p->gameObject()) : nullptr;
}

// Computed afresh up the parent chain on each call; nothing is cached. With a parent 800 wide,
// anchors 0 to 1, sizeDelta.x -20 and pivot 0.5, the width is 1 * 800 - 20 = 780 and x is -390.
// The origin is the pivot, so x and y are usually negative. Without a parent rectangle the size is
// sizeDelta alone.
Rect RectTransform::rect() const {
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    Vector2 size{(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
                 (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// Offsets measure the corners from their anchors. With anchoredPosition 0, sizeDelta -20 and pivot
// 0.5, the lower offset is 10 and the upper one -10, an inset of 10 on both sides.
Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

// Moves the lower corner and leaves the upper one in place. From offsets 10 and -10 with pivot
// 0.5, a new minimum of 30 gives sizeDelta -10 - 30 = -40 and anchoredPosition 30 - 20 = 10, so
// offsetMax is still 10 - 20 = -10.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 was = sizeDelta;
    // Has to be read before sizeDelta is overwritten, because offsetMax() is derived from it.
    Vector2 max = offsetMax();
    sizeDelta = {max.x - v.x, max.y - v.y};
    anchoredPosition = {v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y};
    Apply();
    if (sizeDelta != was) NotifyRectSizeChanged(*this);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 was = sizeDelta;
    Vector2 min = offsetMin();
    sizeDelta = {v.x - min.x, v.y - min.y};
    anchoredPosition = {min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y};
    Apply();
    if (sizeDelta != was) NotifyRectSizeChanged(*this);
}

void RectTransform::SetSizeDelta(Vector2 v) {
    const bool changed = v.x != sizeDelta.x || v.y != sizeDelta.y;
    sizeDelta = v;
    Apply();
    // Told after Apply(), so whoever reacts to the new size finds the subtree already positioned.
    // Setting the same size again still reapplies positions but notifies nobody.
    if (changed) NotifyRectSizeChanged(*this);
}

// Solves rect() for sizeDelta on one axis. In a parent 800 wide with anchors 0 to 0.5, asking for
// 500 stores 500 - 400 = 100. The result holds for the parent's present size: stretched anchors
// make it vary again when the parent is resized.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    const Vector2 was = sizeDelta;
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - parentSize.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parentSize.y * (anchorMax.y - anchorMin.y);
    Apply();
    if (sizeDelta.x != was.x || sizeDelta.y != was.y) NotifyRectSizeChanged(*this);
}

// Turns anchors and anchoredPosition into the transform's local position. In a parent rectangle
// from -400 to 400 with anchors 0 to 1 and pivot 0.25, the reference point is -400 + 800 * 0.25 =
// -200, and anchoredPosition is added to that. Without a parent rectangle the position is left
// alone, which lets a root canvas place itself.
void RectTransform::ApplySelf() {
    RectTransform* p = parentRect();
    if (!p) return;
    Rect pr = p->rect();
    Vector2 refMin{pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height};
    Vector2 refMax{pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height};
    Vector2 pos{refMin.x + (refMax.x - refMin.x) * pivot.x + anchoredPosition.x,
                refMin.y + (refMax.y - refMin.y) * pivot.y + anchoredPosition.y};
    Vector3 local = transform().localPosition();
    // SetLocalPosition raises the change stamp and marks the world poses below as out of date even
    // for an equal value, so an unmoved rectangle must not be written every frame. The z set by
    // others is kept.
    if (local.x != pos.x || local.y != pos.y) transform().SetLocalPosition({pos.x, pos.y, local.z});
}

// Children are revisited because their positions depend on this rectangle's size and pivot. The
// walk ends at a child without a RectTransform: a rectangle directly below such a child has no
// parent rectangle to depend on.
void RectTransform::Apply() {
    ApplySelf();
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->Apply();
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    // The corners run lower left, upper left, upper right, lower right in the rectangle's own
    // axes. Entries 0 and 2 are therefore opposite, which ScreenCenterOf uses to find the middle.
    Rect r = rect();
    out[0] = transform().TransformPoint({r.xMin(), r.yMin(), 0});
    out[1] = transform().TransformPoint({r.xMin(), r.yMax(), 0});
    out[2] = transform().TransformPoint({r.xMax(), r.yMax(), 0});
    out[3] = transform().TransformPoint({r.xMax(), r.yMin(), 0});
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    return RectTransformUtility::RectangleContainsScreenPoint(*this, p, nullptr);
}

Vector2 ScreenCenterOf(const RectTransform& rt) {
    Vector3 c[4];
    rt.GetWorldCorners(c);
    const Canvas* canvas = rt.gameObject().GetComponentInParent<Canvas>(true);
    // Climbs to the root canvas, whose render mode decides the camera; a nested canvas is passed
    // over. Each search starts at the parent's object so that a canvas does not find itself again.
    while (canvas && !canvas->isRootCanvas()) {
        Transform* up = canvas->transform().parent();
        canvas = up ? up->gameObject().GetComponentInParent<Canvas>(true) : nullptr;
    }
    return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, (c[0] + c[2]) * 0.5f);
}

// ---------------------------------------------------------------- screen and rectangles

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 p) {
    // Without a live camera, screen pixels are taken directly as world x and y. This matches the
    // way FitToScreen places overlay canvases.
    if (IsAlive(camera)) return camera->ScreenPointToRay({p.x, p.y, 0});
    return {{p.x, p.y, 0}, Vector3::forward()};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 p,
                                                               const Camera* camera, Vector3& world) {
    const bool withCamera = IsAlive(camera);
    const Ray ray = ScreenPointToRay(withCamera ? camera : nullptr, p);
    const Vector3 normal = rect.transform().rotation() * Vector3::forward();
    const float denom = Vector3::Dot(ray.direction, normal);
    if (Mathf::Abs(denom) < 1e-6f) return false;  // parallel, or a camera without pixels
    // Solves (origin + t * direction - position) · normal = 0 for t. The world output is written
    // on success alone, so a caller has to check the result before using it.
    const float t = Vector3::Dot(rect.transform().position() - ray.origin, normal) / denom;
    // Overlay points meet the plane wherever it lies; a camera's ray only in front of it.
    if ((withCamera && t < 0.0f) || !std::isfinite(t)) return false;
    world = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 p,
                                                               const Camera* camera, Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, p, camera, world)) return false;
    // The hit point lies in the rectangle's plane, so its local z is about zero and can be
    // dropped.
    const Vector3 l = rect.transform().InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 p, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, p, camera, local)) return false;
    const Rect r = rect.rect();
    // Slack in local units keeps points on an edge inside despite rounding: a rectangle ending at
    // x = 50 still accepts 50.00005. EventSystem::Shape gives overlay targets the same amount.
    const float eps = 1e-4f;
    return local.x >= r.xMin() - eps && local.x <= r.xMax() + eps && local.y >= r.yMin() - eps &&
           local.y <= r.yMax() + eps;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!IsAlive(camera)) return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// ---------------------------------------------------------------- canvas

bool Canvas::isRootCanvas() const {
    // The search begins at the parent, since beginning here would find this very canvas. Parents
    // that carry no canvas do not stop it from being a root.
    Transform* p = transform().parent();
    return !p || !p->gameObject().GetComponentInParent<Canvas>(true);
}

Vector2 Canvas::ScreenSize() {
    int w = Screen::width(), h = Screen::height();
    if (w <= 0 || h <= 0) return {1920, 1080};
    return {float(w), float(h)};
}

Camera* Canvas::eventCamera() const {
    // A null result means that screen pixels are world x and y. It is returned for overlay
    // canvases and also for a camera canvas whose camera is unset, which FitToScreen likewise lays
    // out as an overlay. World canvases fall back to the main camera.
    switch (renderMode) {
        case RenderMode::ScreenSpaceCamera: return worldCamera.get();
        case RenderMode::WorldSpace: return worldCamera ? worldCamera.get() : Camera::main();
        default: return nullptr;
    }
}

void Canvas::FitToCamera(const Camera& cam) {
    RectTransform& rt = EnsureRectTransform(gameObject());
    const Rect pr = cam.pixelRect();
    const Vector2 size = pr.width > 0 && pr.height > 0 ? pr.size() : ScreenSize();
    const float d = std::isfinite(planeDistance) ? planeDistance : 100.0f;
    const Vector3 centre = cam.ViewportToWorldPoint({0.5f, 0.5f, d});
    const Vector3 top = cam.ViewportToWorldPoint({0.5f, 1.0f, d});
    const float unitsPerPixel = std::max(2.0f * Vector3::Distance(centre, top) / size.y, 1e-6f);
    // Runs before scaleFactor is read, so a factor it sets takes effect in this same pass.
    ApplyCanvasScaler(*this, size);
    // The floor keeps a zero or negative factor from dividing the size by zero or turning it
    // inside out.
    const float sf = std::max(scaleFactor, 1e-4f);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {size.x / sf, size.y / sf};
    transform().SetPosition(centre);
    transform().SetRotation(cam.transform().rotation());
    // The wanted scale is a world scale while the setter takes a local one, so the parent's scale
    // is divided out. An axis on which the parent's scale is zero is left undivided.
    const Vector3 parentScale = transform().parent() ? transform().parent()->lossyScale() : Vector3::one();
    const float s = unitsPerPixel * sf;
    transform().SetLocalScale({parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s,
                               parentScale.z != 0 ? s / parentScale.z : s});
}

void Canvas::FitToScreen() {
    // Done before the early return, so nested and world canvases get a RectTransform too, though
    // their size and pose are not touched here.
    RectTransform& rt = EnsureRectTransform(gameObject());
    if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    if (renderMode == RenderMode::ScreenSpaceCamera)
        if (Camera* cam = worldCamera.get()) return FitToCamera(*cam);
    Vector2 size = ScreenSize();
    ApplyCanvasScaler(*this, size);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {size.x / std::max(scaleFactor, 1e-4f), size.y / std::max(scaleFactor, 1e-4f)};
    // Makes world coordinates equal screen pixels. For 1920x1080 and a factor of 2 the rectangle
    // is 960x540 local units, centred at (960, 540) with scale 2, so it spans 0 to 1920 and 0 to
    // 1080. Overlay hit tests compare screen points with world corners and depend on this.
    transform().SetPosition({size.x * 0.5f, size.y * 0.5f, 0});
    transform().SetRotation(Quaternion::identity());
    Vector3 parentScale = transform().parent() ? transform().parent()->lossyScale() : Vector3::one();
    float s = scaleFactor;
    transform().SetLocalScale({parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s,
                               parentScale.z != 0 ? 1 / parentScale.z : 1});
}

namespace {
// Its address is the key and its value is never read. A distinct object such as kEventSystemKey
// has another address even though it holds the same value.
const char kCanvasesKey = 0;
// Every enabled canvas of the runtime, for the event system's hit tests.
std::shared_ptr<std::vector<Canvas*>> EnabledCanvasList() {
    auto& slot = Runtime::Get().services[&kCanvasesKey];
    if (!slot) slot = std::make_shared<std::vector<Canvas*>>();
    return std::static_pointer_cast<std::vector<Canvas*>>(slot);
}
}  // namespace

namespace ui_detail {
void SortedRootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    const auto enabled = EnabledCanvasList();
    for (Canvas* c : *enabled)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Draw order, the last on top: camera and world canvases by their camera's depth, then
    // overlay canvases; within each, lower sorting orders first, equal ones as they were made.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        const Camera* ca = a->eventCamera();
        const Camera* cb = b->eventCamera();
        // Canvases with an event camera come before those without, so overlays end up on top.
        if ((ca == nullptr) != (cb == nullptr)) return ca != nullptr;
        if (ca && ca->depth != cb->depth) return ca->depth < cb->depth;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // std::sort does not keep the order of equal elements, so the instance id settles ties.
        // Without it two canvases of equal order could swap places between frames.
        return a->GetInstanceID() < b->GetInstanceID();
    });
}

// Repeats the first two comparisons of SortedRootCanvases and leaves out the sorting order. In
// that sorted list, canvases of one rank are therefore neighbours, which lets BuildTargets compare
// each with the previous one alone.
bool SameRank(const Canvas& a, const Canvas& b) {
    const Camera* ca = a.eventCamera();
    const Camera* cb = b.eventCamera();
    return (ca == nullptr) == (cb == nullptr) && (!ca || ca->depth == cb->depth);
}

int SortingOrderBelow(const GameObject& go, int order) {
    // An object without a parent keeps the order passed in, which for a root canvas is already its
    // own.
    if (go.transform().parent())
        if (auto* nested = FastGet<Canvas>(go); nested && nested->enabled() && nested->overrideSorting)
            return nested->sortingOrder;
    return order;
}
}  // namespace ui_detail

void Canvas::Awake() { FitToScreen(); }
void Canvas::OnEnable() {
    auto list = EnabledCanvasList();
    list->push_back(this);
    // Held weakly (it is locked on disabling), so a canvas does not keep the list alive after its
    // runtime has let go of it.
    registry_ = list;
}
// Through the list kept at enabling: a canvas may be disabled while its runtime is torn down.
void Canvas::OnDisable() {
    if (auto list = registry_.lock()) std::erase(*list, this);
}

void Canvas::LateUpdate() {
    // Nested canvases are positioned by the root's Apply() walk. The order below matters: the
    // root's size must be settled before children are placed from it, and both before pending
    // layouts measure them.
    if (!isRootCanvas()) return;
    FitToScreen();
    EnsureRectTransform(gameObject()).Apply();
    PerformLayoutUpdate();  // pending layouts before the frame is drawn
}

void Canvas::ForceUpdateCanvases() {
    const auto list = EnabledCanvasList();
    // Goes by index and reads the size anew each round, because a canvas enabled meanwhile appends
    // to this same list, which would invalidate iterators.
    for (size_t i = 0; i < list->size(); ++i) {
        Canvas* c = (*list)[i];
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        c->FitToScreen();
        EnsureRectTransform(c->gameObject()).Apply();
    }
    PerformLayoutUpdate();
}

// Multiplies the alphas of the enabled groups from the object upwards: 0.5 here and 0.5 on a
// parent give 0.25. A group that ignores its parents still counts itself and the other groups on
// its object; the climb ends after that object.
float EffectiveGroupAlpha(const GameObject& go) {
    float a = 1.0f;
    for (const GameObject* o = &go; o; o = o->ParentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return a;
}

// One enabled group that is not interactable is enough to refuse, unless an object below it has a
// group that ignores its parents. The flag is acted on after the inner loop, so a refusing group
// on the same object still counts.
bool GroupsAllowInteraction(const GameObject& go) {
    for (const GameObject* o = &go; o; o = o->ParentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

// Climbs from the given object by the same rule as GroupsAllowInteraction. BuildTargets uses it
// just for what lies above a root canvas; from there down AddTargets carries the answer along
// instead of climbing again for each object.
static bool GroupsBlockRaycasts(const GameObject& go) {
    for (const GameObject* o = &go; o; o = o->ParentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->blocksRaycasts) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

// ---------------------------------------------------------------- graphics

Canvas* Graphic::canvas() const {
    // Starts at the graphic's own object and takes the nearest canvas, whether or not it is
    // enabled.
    for (const GameObject* go = &gameObject(); go; go = go->ParentObject())
        if (Canvas* c = ui_detail::FastGet<Canvas>(*go)) return c;
    return nullptr;
}


// ---------------------------------------------------------------- selectables

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    // A press must not survive being switched off, or the control would show as pressed once
    // switched on again. Hover and selection stay recorded because they remain true meanwhile.
    if (!v) pressed_ = false;
}

bool Selectable::IsInteractable() const {
    return interactable_ && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

SelectionState Selectable::currentSelectionState() const {
    // The order of these tests is the priority. A control held down while the pointer has slid off
    // it is still Pressed, and a hovered one that is not interactable shows Disabled.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (hovered_) return SelectionState::Highlighted;
    if (selected_) return SelectionState::Selected;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    switch (currentSelectionState()) {
        case SelectionState::Highlighted: return colors.highlightedColor;
        case SelectionState::Pressed: return colors.pressedColor;
        case SelectionState::Selected: return colors.selectedColor;
        case SelectionState::Disabled: return colors.disabledColor;
        default: return colors.normalColor;
    }
}

// Recorded even while not interactable, so a control that becomes interactable under a resting
// pointer is highlighted without a new enter event.
void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button == PointerButton::Left && IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData& e) {
    // Does not ask whether the control is interactable, since one refused meanwhile by a group
    // would otherwise stay pressed.
    if (e.button == PointerButton::Left) pressed_ = false;
}

void Selectable::OnSelect(PointerEventData&) { selected_ = true; }
void Selectable::OnDeselect(PointerEventData&) { selected_ = false; }

void Selectable::Awake() {
    EnsureRectTransform(gameObject());
    // A target assigned beforehand is kept; otherwise a graphic on the same object is used, if
    // there is one.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    hovered_ = false;
    pressed_ = false;
    selected_ = false;
    // -1 means that no state is shown. The first late update after enabling then applies the
    // current state without a fade.
    shownState_ = -1;
    // A disabled selectable leaves its target as it found it.
    if (transition == SelectableTransition::ColorTint)
        if (Graphic* g = targetGraphic.get()) g->CrossFadeColor(Color::white(), 0, true, true);
    if (transition == SelectableTransition::SpriteSwap)
        if (auto* img = dynamic_cast<Image*>(targetGraphic.get())) img->overrideSprite = nullptr;
}

void Selectable::LateUpdate() {
    // Compares states instead of reacting to events, so a change in a parent's CanvasGroup, which
    // sends this control nothing, is shown as well.
    if (int(currentSelectionState()) != shownState_) ApplyTransition(shownState_ < 0);
}

void Selectable::ApplyTransition(bool instant) {
    const SelectionState state = currentSelectionState();
    // Stored before the transition runs and whatever its kind, so each change of state is applied
    // once, even when the target is missing.
    shownState_ = int(state);
    switch (transition) {
        case SelectableTransition::ColorTint:
            if (Graphic* g = targetGraphic.get()) {
                const Color tint = currentTint() * colors.colorMultiplier;
                g->CrossFadeColor(tint, instant ? 0.0f : colors.fadeDuration, true, true);
            }
            break;
        case SelectableTransition::SpriteSwap:
            if (auto* img = dynamic_cast<Image*>(targetGraphic.get())) {
                switch (state) {
                    case SelectionState::Highlighted: img->overrideSprite = spriteState.highlightedSprite; break;
                    case SelectionState::Pressed: img->overrideSprite = spriteState.pressedSprite; break;
                    case SelectionState::Selected: img->overrideSprite = spriteState.selectedSprite; break;
                    case SelectionState::Disabled: img->overrideSprite = spriteState.disabledSprite; break;
                    default: img->overrideSprite = nullptr; break;
                }
            }
            break;
        case SelectableTransition::Animation:
            if (auto* animator = GetComponent<Animator>()) {
                const AnimationTriggers& t = animationTriggers;
                // Indexed below by the numeric value of SelectionState, so the entries must stay
                // in the order of that enumeration.
                const std::string* all[5] = {&t.normalTrigger, &t.highlightedTrigger, &t.pressedTrigger,
                                             &t.selectedTrigger, &t.disabledTrigger};
                // All triggers are reset first, so that one left over from an earlier state cannot
                // fire after the new one. Empty names are skipped here and below.
                for (const std::string* name : all)
                    if (!name->empty()) animator->ResetTrigger(*name);
                if (!all[int(state)]->empty()) animator->SetTrigger(*all[int(state)]);
            }
            break;
        case SelectableTransition::None: break;
    }
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Press();
}

void Button::Press() {
    // Checked here and not just in the click handler, because Press() can also be called directly
    // and is registered as a method by name.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.InvokeGuarded();
}

// ---------------------------------------------------------------- event system

namespace {
const char kEventSystemKey = 0;

// The liveness test has to come first, as it guards the call through the pointer.
bool HandlerLive(Component* c) { return IsAlive(c) && c->isActiveAndEnabled(); }

template <class I>
bool HasHandler(const GameObject& go) {
    for (auto& c : go.components())
        if (dynamic_cast<I*>(c.get()) && HandlerLive(c.get())) return true;
    return false;
}

// Calls f on every live handler of the object; the handlers are collected first because a
// handler may add or remove components (a few fit on the stack, more go to the heap).
template <class I, class F>
bool Execute(GameObject* go, F&& f) {
    // Returns whether a live handler was called, so a dead or inactive object gives false.
    if (!IsAlive(go) || !go->activeInHierarchy()) return false;
    constexpr size_t kInline = 8;
    std::array<Ref<Component>, kInline> inlineTargets;
    std::vector<Ref<Component>> more;
    size_t n = 0;
    for (auto& c : go->components()) {
        if (!dynamic_cast<I*>(c.get())) continue;
        if (n < kInline)
            inlineTargets[n] = c.get();
        else
            more.emplace_back(c.get());
        ++n;
    }
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        // With ten handlers, numbers 0 to 7 come from the array, and 8 and 9 from more[0] and
        // more[1].
        Component* c = i < kInline ? inlineTargets[i].get() : more[i - kInline].get();
        // Asked again just before each call, because an earlier handler in this loop may have
        // destroyed or disabled this one.
        if (!c || !HandlerLive(c)) continue;
        any = true;
        Guarded([&] { f(*dynamic_cast<I*>(c)); });
    }
    return any;
}

// The object itself or the nearest parent with a handler of the kind.
template <class I>
GameObject* GetEventHandler(GameObject* go) {
    // HasHandler counts live handlers alone, so an object whose only handler is disabled is passed
    // over and the event goes to a parent. A null start gives null.
    for (GameObject* o = go; o; o = o->ParentObject())
        if (HasHandler<I>(*o)) return o;
    return nullptr;
}

// The component as T, or nullptr. Gathering hit targets looks at every component of every
// interface object each frame, so the engine's own exact types are recognised by the identity
// of their type information first; anything else (or a copy of the type information from
// another module) pays for the full cast, which is always right.
template <class T>
T* As(Component* c) {
    // Reads the dynamic type through the pointer, so c must not be null.
    const std::type_info* type = &typeid(*c);
    if (type == &typeid(Transform)) return nullptr;
    if (type == &typeid(RectTransform)) return std::is_same_v<T, RectTransform> ? static_cast<T*>(c) : nullptr;
    if (type == &typeid(CanvasGroup)) return std::is_same_v<T, CanvasGroup> ? static_cast<T*>(c) : nullptr;
    if (type == &typeid(Mask)) return std::is_same_v<T, Mask> ? static_cast<T*>(c) : nullptr;
    if (type == &typeid(RectMask)) return std::is_same_v<T, RectMask> ? static_cast<T*>(c) : nullptr;
    // These three types are answered for Graphic alone: asking for As<Image> on an Image gives
    // nullptr here. Callers need to ask for one of the types compared in this function.
    if (type == &typeid(Image) || type == &typeid(Text) || type == &typeid(RawImage))
        return std::is_same_v<T, Graphic> ? static_cast<T*>(c) : nullptr;
    return dynamic_cast<T*>(c);
}

}  // namespace

// True during the frame in which Move() last saw a nonzero delta.
bool PointerEventData::IsPointerMoving() const { return movedFrame == Time::frameCount(); }

// State kept for one finger or one mouse button between events. The objects are held as references
// and tested for null when used, because handlers may destroy them between a press and its
// release.
struct EventSystem::Pointer {
    PointerEventData data;
    std::vector<Ref<GameObject>> hoverChain;
    Ref<GameObject> hovered, press, rawPress, drag, lastPress;
    bool pressing = false;
    bool tracksHover = true;  // the left mouse button and fingers; other buttons share the mouse's
};

EventSystem::EventSystem() {
    // These buffers are cleared and refilled rather than rebuilt, so the reserved storage serves
    // frame after frame.
    canvases_.reserve(16);
    targets_.reserve(256);
    chain_.reserve(32);
}
// Defined here, where Pointer is complete, because destroying the owned pointers needs its full
// definition.
EventSystem::~EventSystem() = default;

EventSystem& EventSystem::current() {
    auto& slot = Runtime::Get().services[&kEventSystemKey];
    if (!slot) slot = std::make_shared<EventSystem>();
    return *static_cast<EventSystem*>(slot.get());
}

bool EventSystem::Target::Contains(Vector2 p) const {
    if (camera) {
        // Seen through a camera: only inside its rectangle, by the ray through the point.
        Camera* cam = camera.get();
        RectTransform* r = rect.get();
        // The camera's own pixel area is tested first, so a point outside a camera's part of the
        // screen cannot hit its canvas through an extended ray.
        return cam && r && cam->pixelRect().Contains(p) && RectTransformUtility::RectangleContainsScreenPoint(*r, p, cam);
    }
    // Solves d = a * u + b * v. With u = (200, 0), v = (0, 50) and d = (50, 25), invCross is
    // 1/10000, a is 2500/10000 = 0.25 and b is 5000/10000 = 0.5. Both within 0 to 1 means inside,
    // and this also holds for rotated or skewed rectangles.
    const Vector2 d = p - origin;
    float a = (d.x * v.y - d.y * v.x) * invCross;
    float b = (u.x * d.y - u.y * d.x) * invCross;
    // A NaN origin makes every comparison false. AddTargets relies on this for masks without area.
    return a >= -epsU && a <= 1 + epsU && b >= -epsV && b <= 1 + epsV;
}

bool EventSystem::Hits(const Target& t, Vector2 p) const {
    if (!t.Contains(p)) return false;
    // Follows the masks outwards by index until -1. A mask is stored after the one that clips it,
    // so the indices fall and the walk ends.
    for (int c = t.clip; c >= 0; c = clips_[size_t(c)].clip)
        if (!clips_[size_t(c)].Contains(p)) return false;
    return true;
}

// The target's hit shape: its rectangle as a corner and two edge vectors on the screen, or for a
// camera canvas the rectangle itself (tested through the camera). False for a degenerate one.
bool EventSystem::Shape(Target& target, const Matrix4x4& world, RectTransform* rt, Vector2 size, Camera* camera) {
    if (camera) {
        target.camera = camera;
        target.rect = rt;
        return true;
    }
    Vector2 lo{-rt->pivot.x * size.x, -rt->pivot.y * size.y};
    Vector3 c0 = world.MultiplyPoint3x4({lo.x, lo.y, 0});
    Vector3 cx = world.MultiplyPoint3x4({lo.x + size.x, lo.y, 0});
    Vector3 cy = world.MultiplyPoint3x4({lo.x, lo.y + size.y, 0});
    target.origin = {c0.x, c0.y};
    target.u = {cx.x - c0.x, cx.y - c0.y};
    target.v = {cy.x - c0.x, cy.y - c0.y};
    float cross = target.u.x * target.v.y - target.u.y * target.v.x;
    // Edges that are parallel or of zero length span no area, and dividing by their cross product
    // would be meaningless.
    if (std::fabs(cross) < 1e-12f) return false;
    target.invCross = 1.0f / cross;
    // The rectangle's edges count as inside, with a little slack in local units.
    target.epsU = 1e-4f / std::max(std::fabs(size.x), 1e-6f);
    // The slack is a fraction of the edge: for 200 by 50 units epsU is 5e-7 and epsV is 2e-6, each
    // worth 1e-4 units. The floor avoids dividing by zero.
    target.epsV = 1e-4f / std::max(std::fabs(size.y), 1e-6f);
    return true;
}

// Adds an object's graphics before its children's, so later entries are drawn on top. World
// matrix, size, blocking, order and clip pass down by value or const reference and hold for the
// subtree alone, while depth is one counter shared by the whole walk.
void EventSystem::AddTargets(GameObject& go, const Matrix4x4& parentWorld, Vector2 parentSize, bool blocks, int order,
                             Camera* camera, int& depth, int clip) {
    if (!go.activeInHierarchy()) return;
    const Transform& t = go.transform();
    const Matrix4x4 world = parentWorld * Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    RectTransform* rt = nullptr;
    bool ownBlocks = true, ignoreParents = false, masks = false;
    for (auto& c : go.components()) {
        if (!IsAlive(c.get())) continue;
        if (auto* r = As<RectTransform>(c.get())) {
            if (!rt) rt = r;
        } else if (auto* m = As<Mask>(c.get())) {
            masks = masks || m->MaskEnabled();
        } else if (auto* rm = As<RectMask>(c.get())) {
            masks = masks || rm->MaskEnabled();
        } else if (auto* g = As<CanvasGroup>(c.get())) {
            if (!g->enabled()) continue;
            ownBlocks = ownBlocks && g->blocksRaycasts;
            ignoreParents = ignoreParents || g->ignoreParentGroups;
        }
    }
    // The same rule as GroupsBlockRaycasts, applied downwards. Below a group that does not block,
    // an object takes pointers again if its own group blocks and ignores its parents.
    blocks = ownBlocks && (ignoreParents || blocks);
    // A nested canvas that overrides sorting takes pointers at its own order, above the masks
    // of the canvas it sits in.
    order = ui_detail::SortingOrderBelow(go, order);
    if (EscapesMasks(go)) clip = -1;
    Vector2 size{0, 0};
    if (rt) {
        size = {(rt->anchorMax.x - rt->anchorMin.x) * parentSize.x + rt->sizeDelta.x,
                (rt->anchorMax.y - rt->anchorMin.y) * parentSize.y + rt->sizeDelta.y};
        for (auto& c : go.components()) {
            auto* g = As<Graphic>(c.get());
            if (!g || !IsAlive(g)) continue;
            // Counts every live graphic, including those that take no pointers, so depth follows
            // the sequence of graphics and not the position in targets_.
            ++depth;
            if (!blocks || !g->enabled() || !g->raycastTarget) continue;
            Target target;
            target.graphic = g;
            target.sortingOrder = order;
            target.depth = depth;
            target.clip = clip;
            if (Shape(target, world, rt, size, camera)) targets_.push_back(std::move(target));
        }
    }
    // A mask clips everything below it, and is clipped by the masks above it.
    if (masks && rt) {
        // Set up after the object's own graphics were added, so a mask clips its children but not
        // the graphic beside it.
        Target area;
        area.clip = clip;
        // A mask without area hides everything below it.
        if (!Shape(area, world, rt, size, camera)) area.origin = {std::nanf(""), std::nanf("")};
        clips_.push_back(std::move(area));
        // An index, not a pointer, because clips_ may move its storage as further masks are added.
        clip = int(clips_.size()) - 1;
    }
    // Below an object without a rectangle the parent size is zero, in agreement with
    // RectTransform::rect() when parentRect() is null.
    const Vector2 childParentSize = rt ? size : Vector2{0, 0};
    for (Transform* child : t.children())
        AddTargets(child->gameObject(), world, childParentSize, blocks, order, camera, depth, clip);
}

void EventSystem::BuildTargets() {
    targets_.clear();
    clips_.clear();
    ui_detail::SortedRootCanvases(canvases_);
    // Not reset between canvases, so a graphic on a later canvas has a greater depth than those on
    // earlier ones.
    int depth = 0;
    int rank = 0;
    for (size_t ci = 0; ci < canvases_.size(); ++ci) {
        Canvas* canvas = canvases_[ci];
        // Canvases seen through the same camera (or none) share a rank; sorting orders of
        // nested canvases compare within it.
        if (ci > 0 && !ui_detail::SameRank(*canvases_[ci - 1], *canvas)) ++rank;
        const size_t first = targets_.size();
        GameObject& go = canvas->gameObject();
        Transform* parent = go.transform().parent();
        Vector2 parentSize{0, 0};
        // A root canvas can still sit below a plain rectangle, whose size its anchors then refer
        // to.
        if (RectTransform* prt = EnsureRectTransform(go).parentRect()) parentSize = prt->rect().size();
        AddTargets(go, parent ? parent->localToWorldMatrix() : Matrix4x4::identity(), parentSize,
                   parent ? GroupsBlockRaycasts(parent->gameObject()) : true, canvas->sortingOrder,
                   canvas->eventCamera(), depth, -1);
        for (size_t i = first; i < targets_.size(); ++i) targets_[i].rank = rank;
    }
    // Only nested canvases that override sorting put targets out of order.
    auto before = [](const Target& a, const Target& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.sortingOrder < b.sortingOrder;
    };
    // The usual case is already in order and costs one pass. Otherwise the stable sort keeps draw
    // order among equals: a nested canvas of order 5 inside one of order 0 rises above its
    // neighbours of the same rank, but not above a higher rank.
    if (!std::is_sorted(targets_.begin(), targets_.end(), before)) {
        std::stable_sort(targets_.begin(), targets_.end(), before);
        // Depths were counted before sorting, so they are renumbered from 1 to keep rising with
        // the new order.
        for (size_t i = 0; i < targets_.size(); ++i) targets_[i].depth = static_cast<int>(i) + 1;
    }
}

void EventSystem::RefreshCanvases() {
    Canvas::ForceUpdateCanvases();
    // Remembered so that ProcessInput can skip a full layout while the screen size stays the same.
    laidOutScreen_ = Canvas::ScreenSize();
    BuildTargets();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p) const {
    // The query is const for callers but lays out the canvases and rebuilds the targets, so each
    // call costs a full refresh and reflects changes made a moment before.
    auto* self = const_cast<EventSystem*>(this);
    self->RefreshCanvases();
    std::vector<RaycastResult> hits;
    // Targets are stored bottom to top, so walking backwards puts the topmost hit first. TopmostAt
    // relies on this by taking the front.
    for (size_t i = targets_.size(); i-- > 0;) {
        const Target& t = targets_[i];
        Graphic* g = t.graphic.get();
        if (g && g->isActiveAndEnabled() && Hits(t, p))
            hits.push_back({&g->gameObject(), g, t.sortingOrder, t.depth, t.camera.get()});
    }
    return hits;
}

GameObject* EventSystem::TopmostAt(Vector2 p) const {
    Camera* cam = nullptr;
    return TopmostAt(p, cam);
}

GameObject* EventSystem::TopmostAt(Vector2 p, Camera*& eventCamera) const {
    auto hits = RaycastAll(p);
    eventCamera = hits.empty() ? nullptr : hits.front().eventCamera;
    return hits.empty() ? nullptr : hits.front().gameObject;
}

GameObject* EventSystem::HitAt(Vector2 p, Camera*& camera) {
    // The last drawn first; a graphic switched off since the targets were gathered is skipped.
    camera = nullptr;
    // Uses targets_ as last gathered and refreshes nothing, so BuildTargets must have run before
    // pointers are moved or pressed.
    for (size_t i = targets_.size(); i-- > 0;) {
        const Target& t = targets_[i];
        if (!Hits(t, p)) continue;
        Graphic* g = t.graphic.get();
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
        camera = t.camera.get();
        return &g->gameObject();
    }
    return nullptr;
}

EventSystem::Pointer* EventSystem::Find(int id) const {
    for (auto& p : pointers_)
        if (p->data.pointerId == id) return p.get();
    return nullptr;
}

EventSystem::Pointer* EventSystem::Get(int id) {
    if (Pointer* p = Find(id)) return p;
    // Finger ids come and go; a pointer that neither presses nor hovers is taken over.
    Pointer* slot = nullptr;
    // Mouse pointers have negative ids and are never taken over, so their click count survives. A
    // finger returning with an id still held is found above and keeps its count as well.
    for (auto& p : pointers_)
        if (p->data.pointerId >= 0 && !p->pressing && !p->hovered.alive() && p->hoverChain.empty()) slot = p.get();
    if (!slot) {
        // With 32 pointers all busy the new one is refused; callers check for null and drop its
        // input.
        if (pointers_.size() >= 32) return nullptr;
        pointers_.push_back(std::make_unique<Pointer>());
        slot = pointers_.back().get();
        slot->hoverChain.reserve(16);
    }
    // Fresh state; the (empty) hover chain keeps its storage.
    std::vector<Ref<GameObject>> chain = std::move(slot->hoverChain);
    chain.clear();
    *slot = Pointer{};
    slot->hoverChain = std::move(chain);
    slot->data.pointerId = id;
    slot->tracksHover = id >= 0 || id == kMouseLeftPointerId;
    return slot;
}

const PointerEventData* EventSystem::pointer(int id) const {
    Pointer* p = Find(id);
    return p ? &p->data : nullptr;
}

bool EventSystem::IsPointerOverGameObject(int id) const { return hovered(id) != nullptr; }

GameObject* EventSystem::hovered(int id) const {
    Pointer* p = Find(id);
    // Null for mouse buttons other than the left one, since they do not track hover.
    return p ? p->hovered.get() : nullptr;
}

void EventSystem::UpdateHover(Pointer& p) {
    PointerEventData& e = p.data;
    Camera* camera = nullptr;
    GameObject* hit = HitAt(e.position, camera);
    chain_.clear();
    // The chain holds the hit object and all its parents, so moving from a button to its own label
    // does not leave the button. Going from label, button, panel to panel alone exits the label
    // and then the button, while the panel hears nothing.
    for (GameObject* o = hit; o; o = o->ParentObject()) chain_.push_back(o);
    auto inNext = [&](const GameObject* o) { return std::find(chain_.begin(), chain_.end(), o) != chain_.end(); };
    // Exits first (the old chain, from the object the pointer left upwards), then enters.
    for (size_t i = 0; i < p.hoverChain.size(); ++i) {
        GameObject* o = p.hoverChain[i].get();
        if (o && !inNext(o)) Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    }
    // Set after the exits, so exit handlers still see the camera of the object being left.
    e.enterEventCamera = camera;
    for (GameObject* o : chain_) {
        bool was = std::any_of(p.hoverChain.begin(), p.hoverChain.end(), [&](const Ref<GameObject>& r) { return r.get() == o; });
        if (!was) Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    }
    p.hoverChain.clear();
    for (GameObject* o : chain_) p.hoverChain.emplace_back(o);
    p.hovered = hit;
    e.pointerEnter = hit;
}

void EventSystem::ExitAll(Pointer& p) {
    PointerEventData& e = p.data;
    for (size_t i = 0; i < p.hoverChain.size(); ++i)
        if (GameObject* o = p.hoverChain[i].get())
            Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    p.hoverChain.clear();
    p.hovered.reset();
    e.pointerEnter = nullptr;
}

void EventSystem::Move(Pointer& p, Vector2 position) {
    PointerEventData& e = p.data;
    // Taken before the position is overwritten, as it measures from the previous one.
    e.delta = position - e.position;
    e.position = position;
    if (e.delta != Vector2{0, 0}) e.movedFrame = Time::frameCount();
    // Hover comes before dragging, so drag handlers already see what is now under the pointer.
    if (p.tracksHover) UpdateHover(p);
    if (!p.pressing) return;
    GameObject* drag = p.drag.get();
    if (!drag || !drag->activeInHierarchy()) return;
    if (!e.dragging) {
        float t = float(pixelDragThreshold);
        // Compared as squares, which avoids a root. With a threshold of 10, a move of (6, 8) gives
        // 100 <= 100 and does not start a drag yet; the distance must be exceeded.
        if ((position - e.pressPosition).sqrMagnitude() <= t * t) return;
        e.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    // Also reached in the move that starts the drag, so OnBeginDrag is followed at once by OnDrag.
    // The delta is that of this move alone, without the distance covered below the threshold.
    if (e.delta != Vector2{0, 0}) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::Down(Pointer& p, Vector2 position, PointerButton button) {
    PointerEventData& e = p.data;
    // Makes the delta in the Move() below zero; otherwise it would run from wherever this finger,
    // or a fresh pointer at the origin, was last.
    if (e.pointerId >= 0 && !p.pressing) e.position = position;  // a new finger has not moved
    Move(p, position);
    if (p.pressing) Up(p, position, false);  // a second down without an up lets the first go
    e.button = button;
    e.pressPosition = position;
    e.used = false;
    e.dragging = false;
    Camera* camera = e.enterEventCamera.get();
    // Move() has just updated the hover, so it can be reused. Pointers that track none search for
    // themselves, and HitAt then replaces the camera as well.
    GameObject* hit = p.tracksHover ? p.hovered.get() : HitAt(position, camera);
    e.rawPointerPress = hit;
    e.pressEventCamera = camera;
    GameObject* target = hit ? GetEventHandler<IPointerDownHandler>(hit) : nullptr;
    // An object that handles clicks but not presses must still be remembered as pressed, or Up()
    // could never match it.
    if (!target && hit) target = GetEventHandler<IPointerClickHandler>(hit);
    float now = Time::unscaledTime();
    // Counts repeated presses on one target. With a multiClickTime of 0.3, presses at 1.0, 1.2 and
    // 1.4 count 1, 2 and 3, as each gap is measured from the press before. Unscaled time keeps
    // this independent of the game's time scale.
    if (target && target == p.lastPress.get() && now - e.clickTime < multiClickTime)
        ++e.clickCount;
    else
        e.clickCount = 1;
    e.clickTime = now;
    p.lastPress = target;
    p.press = target;
    p.rawPress = hit;
    e.pointerPress = target;
    // Found separately from the press target, so a press on a button inside a draggable parent can
    // still drag the parent.
    GameObject* drag = hit ? GetEventHandler<IDragHandler>(hit) : nullptr;
    p.drag = drag;
    e.pointerDrag = drag;
    p.pressing = true;
    // Selection follows presses: the selectable pressed, or none.
    GameObject* selectable = hit ? GetEventHandler<ISelectHandler>(hit) : nullptr;
    // Happens before OnPointerDown, so press handlers find the new selection in place. A press
    // with no select handler at or above the hit clears it.
    if (selectable != selected_.get()) SetSelectedGameObject(selectable);
    // Read again from the reference, because the selection handlers may have destroyed the target.
    if (GameObject* t = p.press.get())
        Execute<IPointerDownHandler>(t, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::Up(Pointer& p, Vector2 position, bool click) {
    PointerEventData& e = p.data;
    // Delivers the last stretch of movement as a drag and brings the hover up to the place of
    // release, which the click test below uses.
    Move(p, position);
    if (!p.pressing) return;
    // Cleared before any handler runs, so a release or cancel raised from within one does not send
    // the events twice.
    p.pressing = false;
    GameObject* press = p.press.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    if (click && press) {
        Camera* camera = nullptr;
        GameObject* hit = p.tracksHover ? p.hovered.get() : HitAt(position, camera);
        GameObject* clickTarget = hit ? GetEventHandler<IPointerClickHandler>(hit) : nullptr;
        // A click needs the release over the same handler that was pressed, and OnPointerUp may
        // have destroyed it in between. A drag does not prevent it: dragging is still set during
        // OnPointerClick, so a handler can tell.
        if (press == clickTarget && IsAlive(press))
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.dragging)
        if (GameObject* drag = p.drag.get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.dragging = false;
    p.press.reset();
    p.rawPress.reset();
    p.drag.reset();
    // Emptied last, so the up, click and end-drag handlers can still read these objects.
    e.pointerPress = e.rawPointerPress = e.pointerDrag = nullptr;
}

void EventSystem::Cancel(Pointer& p) {
    // Released at its present position, so the delta is zero and no drag event is sent. The
    // pressed object still gets its up event, and a running drag its end, but no click.
    Up(p, p.data.position, false);
    ExitAll(p);
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    PointerEventData e;
    if (GameObject* old = selected_.get()) {
        if (old == go) return;
        // Cleared before the deselect handlers run, so one that selects something itself does not
        // deselect the same object again.
        selected_.reset();
        Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    }
    selected_ = go;
    if (go) Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

void EventSystem::PointerMove(Vector2 position) {
    RefreshCanvases();
    if (Pointer* p = Get(kMouseLeftPointerId)) Move(*p, position);
}

void EventSystem::PointerDown(Vector2 position, PointerButton button) {
    RefreshCanvases();
    Pointer* mouse = Get(kMouseLeftPointerId);
    if (!mouse) return;
    // Other buttons do not track hover, so the left pointer is moved to keep hover events and the
    // hovered object current.
    if (button != PointerButton::Left) Move(*mouse, position);
    // Button value 0 becomes id -1, 1 becomes -2 and so on, apart from fingers, whose ids start at
    // 0.
    if (Pointer* p = Get(-1 - int(button))) Down(*p, position, button);
}

void EventSystem::PointerUp(Vector2 position, PointerButton button) {
    RefreshCanvases();
    Pointer* mouse = Get(kMouseLeftPointerId);
    if (!mouse) return;
    if (button != PointerButton::Left) Move(*mouse, position);
    if (Pointer* p = Get(-1 - int(button))) Up(*p, position, true);
}

void EventSystem::Click(Vector2 position) {
    // Each of the three steps refreshes the canvases, so changes made by an enter or press handler
    // are taken into account by the next step.
    PointerMove(position);
    PointerDown(position);
    PointerUp(position);
}

void EventSystem::ProcessInput() {
    const auto& inputs = Input::pointerInputs();
    const Vector2 scroll = Input::mouseScrollDelta();
    // A frame without input gathers no targets, so hover is brought up to date by pointer input
    // and not by objects moving under a resting pointer.
    if (inputs.empty() && scroll == Vector2{0, 0}) return;
    // The canvases were laid out at the end of the last frame; again only when the screen changed.
    if (Canvas::ScreenSize() != laidOutScreen_) {
        Canvas::ForceUpdateCanvases();
        laidOutScreen_ = Canvas::ScreenSize();
    } else {
        PerformLayoutUpdate();
    }
    // Built once for all inputs of the frame. A graphic switched off by an earlier handler is
    // still rejected by the checks in HitAt.
    BuildTargets();
    for (const PointerInput& in : inputs) {
        if (in.kind == PointerInput::Kind::Cancel && in.pointerId == kAllPointers) {
            // Pointers stay in the list after a cancel; their state is merely emptied, ready for
            // reuse.
            for (auto& p : pointers_) Cancel(*p);
            continue;
        }
        const bool mouse = in.pointerId < 0;
        if (mouse && in.kind == PointerInput::Kind::Move) {
            // The buttons share the mouse's position; only the left one tracks hover.
            for (auto& p : pointers_)
                if (p->data.pointerId < 0 && p->data.pointerId != kMouseLeftPointerId) Move(*p, in.position);
            if (Pointer* p = Get(kMouseLeftPointerId)) Move(*p, in.position);
            continue;
        }
        Pointer* p = Get(in.pointerId);
        if (!p) continue;
        switch (in.kind) {
            case PointerInput::Kind::Move: Move(*p, in.position); break;
            case PointerInput::Kind::Down: Down(*p, in.position, PointerButton(in.button)); break;
            case PointerInput::Kind::Up:
                Up(*p, in.position, true);
                if (!mouse) ExitAll(*p);  // a lifted finger is over nothing
                break;
            case PointerInput::Kind::Cancel: Cancel(*p); break;
        }
    }
    if (scroll != Vector2{0, 0})
        if (Pointer* p = Find(kMouseLeftPointerId))
            if (GameObject* target = p->hovered.get() ? GetEventHandler<IScrollHandler>(p->hovered.get()) : nullptr) {
                p->data.scrollDelta = scroll;
                Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(p->data); });
                // Scroll is set for the duration of the event alone, so later events of the same
                // pointer do not carry it.
                p->data.scrollDelta = {0, 0};
            }
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmRectTransform = engine::RectTransform;
QM_REFLECT(QmRectTransform) {
    using T = engine::RectTransform;
    // Members are bound directly and not through setters such as SetSizeDelta, so a value written
    // this way moves nothing until the next Apply(), which the root canvas runs each late update.
    engine::reflect::Type<T>("RectTransform")
        .Base<engine::Component>()
        .Field("anchorMin", &T::anchorMin)
        .Field("anchorMax", &T::anchorMax)
        .Field("pivot", &T::pivot)
        .Field("anchoredPosition", &T::anchoredPosition)
        .Field("sizeDelta", &T::sizeDelta);
}
using QmCanvas = engine::Canvas;
QM_REFLECT(QmCanvas) {
    engine::reflect::Type<engine::Canvas>("Canvas")
        .Base<engine::Component>()
        .Field("renderMode", &engine::Canvas::renderMode)
        .Field("sortingOrder", &engine::Canvas::sortingOrder)
        .Field("scaleFactor", &engine::Canvas::scaleFactor)
        .Field("worldCamera", &engine::Canvas::worldCamera)
        .Field("planeDistance", &engine::Canvas::planeDistance)
        .Field("overrideSorting", &engine::Canvas::overrideSorting);
}
using QmCanvasGroup = engine::CanvasGroup;
QM_REFLECT(QmCanvasGroup) {
    using T = engine::CanvasGroup;
    engine::reflect::Type<T>("CanvasGroup")
        .Base<engine::Component>()
        .Field("alpha", &T::alpha)
        .Field("interactable", &T::interactable)
        .Field("blocksRaycasts", &T::blocksRaycasts)
        .Field("ignoreParentGroups", &T::ignoreParentGroups);
}
using QmSprite = engine::Sprite;
QM_REFLECT(QmSprite) {
    // Has no Component base, unlike the other types registered here.
    engine::reflect::Type<engine::Sprite>("Sprite")
        .Field("name", &engine::Sprite::name)
        .Field("texture", &engine::Sprite::texture)
        .Field("rect", &engine::Sprite::rect)
        .Field("pivot", &engine::Sprite::pivot)
        .Field("border", &engine::Sprite::border);
}
using QmImage = engine::Image;
QM_REFLECT(QmImage) {
    using T = engine::Image;
    // The registered name and the member can differ: "sprite" is bound to spriteAsset. Renaming
    // the member leaves the registered name intact.
    engine::reflect::Type<T>("Image")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
        .Field("sprite", &T::spriteAsset)
        .Field("type", &T::type)
        .Field("preserveAspect", &T::preserveAspect)
        .Field("fillMethod", &T::fillMethod)
        .Field("fillOrigin", &T::fillOrigin)
        .Field("fillClockwise", &T::fillClockwise)
        .Field("fillCenter", &T::fillCenter)
        .Field("pixelsPerUnitMultiplier", &T::pixelsPerUnitMultiplier)
        .Check([](T& image, engine::reflect::ReadContext& ctx) {
            engine::ui_detail::FieldClamps c;
            c.Within(image.fillOrigin, 0, 3, "fillOrigin");
            // Written as a negated comparison so that NaN is caught along with zero and negatives.
            // Both bounds are 1, which leaves 1 as the one value in range.
            if (!(image.pixelsPerUnitMultiplier > 0))
                c.Within(image.pixelsPerUnitMultiplier, 1.0f, 1.0f, "pixelsPerUnitMultiplier");
            c.Report(ctx);
        });
}
using QmRawImage = engine::RawImage;
QM_REFLECT(QmRawImage) {
    using T = engine::RawImage;
    engine::reflect::Type<T>("RawImage")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
        .Field("texture", &T::textureAsset)
        .Field("uvRect", &T::uvRect);
}
using QmText = engine::Text;
QM_REFLECT(QmText) {
    using T = engine::Text;
    engine::reflect::Type<T>("Text")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
        .Field("text", &T::text)
        .Field("fontSize", &T::fontSize)
        .Field("alignment", &T::alignment)
        .Field("font", &T::fontAsset)
        .Field("fontStyle", &T::fontStyle)
        .Field("wrapping", &T::wrapping)
        .Field("overflow", &T::overflow)
        .Field("lineSpacing", &T::lineSpacing)
        .Field("supportRichText", &T::supportRichText);
}
using QmButton = engine::Button;
QM_REFLECT(QmButton) {
    using T = engine::Button;
    // The base named here is Component, so targetGraphic and transition, which Selectable uses,
    // are listed explicitly. Press is registered as a method so that it can be reached by name.
    engine::reflect::Type<T>("Button")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("transition", &T::transition)
        .Field("onClick", &T::onClick)
        .Method("Press", &T::Press);
}
