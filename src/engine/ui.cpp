#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

namespace engine {

// ---------------------------------------------------------------- layout

RectTransform& EnsureRectTransform(GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) return *rt;
    return *go.AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::rect() const {
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    Vector2 size{(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
                 (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 max = offsetMax();
    sizeDelta = {max.x - v.x, max.y - v.y};
    anchoredPosition = {v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y};
    Apply();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 min = offsetMin();
    sizeDelta = {v.x - min.x, v.y - min.y};
    anchoredPosition = {min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y};
    Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - parentSize.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parentSize.y * (anchorMax.y - anchorMin.y);
    Apply();
}

void RectTransform::ApplySelf() {
    RectTransform* p = parentRect();
    if (!p) return;
    Rect pr = p->rect();
    Vector2 refMin{pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height};
    Vector2 refMax{pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height};
    Vector2 pos{refMin.x + (refMax.x - refMin.x) * pivot.x + anchoredPosition.x,
                refMin.y + (refMax.y - refMin.y) * pivot.y + anchoredPosition.y};
    Vector3 local = transform().localPosition();
    if (local.x != pos.x || local.y != pos.y) transform().SetLocalPosition({pos.x, pos.y, local.z});
}

void RectTransform::Apply() {
    ApplySelf();
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->Apply();
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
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
    while (canvas && !canvas->isRootCanvas()) {
        Transform* up = canvas->transform().parent();
        canvas = up ? up->gameObject().GetComponentInParent<Canvas>(true) : nullptr;
    }
    return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, (c[0] + c[2]) * 0.5f);
}

// ---------------------------------------------------------------- screen and rectangles

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 p) {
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
    const Vector3 l = rect.transform().InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 p, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, p, camera, local)) return false;
    const Rect r = rect.rect();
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
    Transform* p = transform().parent();
    return !p || !p->gameObject().GetComponentInParent<Canvas>(true);
}

Vector2 Canvas::ScreenSize() {
    int w = Screen::width(), h = Screen::height();
    if (w <= 0 || h <= 0) return {1920, 1080};
    return {float(w), float(h)};
}

Camera* Canvas::eventCamera() const {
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
    const float sf = std::max(scaleFactor, 1e-4f);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {size.x / sf, size.y / sf};
    transform().SetPosition(centre);
    transform().SetRotation(cam.transform().rotation());
    const Vector3 parentScale = transform().parent() ? transform().parent()->lossyScale() : Vector3::one();
    const float s = unitsPerPixel * sf;
    transform().SetLocalScale({parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s,
                               parentScale.z != 0 ? s / parentScale.z : s});
}

void Canvas::FitToScreen() {
    RectTransform& rt = EnsureRectTransform(gameObject());
    if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    if (renderMode == RenderMode::ScreenSpaceCamera)
        if (Camera* cam = worldCamera.get()) return FitToCamera(*cam);
    Vector2 size = ScreenSize();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {size.x / std::max(scaleFactor, 1e-4f), size.y / std::max(scaleFactor, 1e-4f)};
    transform().SetPosition({size.x * 0.5f, size.y * 0.5f, 0});
    transform().SetRotation(Quaternion::identity());
    Vector3 parentScale = transform().parent() ? transform().parent()->lossyScale() : Vector3::one();
    float s = scaleFactor;
    transform().SetLocalScale({parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s,
                               parentScale.z != 0 ? 1 / parentScale.z : 1});
}

void Canvas::Awake() { FitToScreen(); }

void Canvas::LateUpdate() {
    if (!isRootCanvas()) return;
    FitToScreen();
    EnsureRectTransform(gameObject()).Apply();
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : FindObjectsOfType<Canvas>()) {
        if (!c->isRootCanvas()) continue;
        c->FitToScreen();
        EnsureRectTransform(c->gameObject()).Apply();
    }
}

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

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

void Image::SetFillAmount(float v) { fillAmount_ = Mathf::Clamp01(v); }

void Image::Awake() {
    Graphic::Awake();
    if (!sprite && !spriteAsset.empty()) sprite = LoadAssetNow<Sprite>(spriteAsset.address);
}

// ---------------------------------------------------------------- selectables

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    if (!v) pressed_ = false;
}

bool Selectable::IsInteractable() const {
    return interactable_ && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (hovered_) return SelectionState::Highlighted;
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

void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button == PointerButton::Left && IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button == PointerButton::Left) pressed_ = false;
}

void Selectable::Awake() {
    EnsureRectTransform(gameObject());
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    hovered_ = false;
    pressed_ = false;
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.InvokeGuarded();
}

// ---------------------------------------------------------------- event system

namespace {
const char kEventSystemKey = 0;

bool HandlerLive(Component* c) { return IsAlive(c) && c->isActiveAndEnabled(); }

template <class I>
bool HasHandler(const GameObject& go) {
    for (auto& c : go.components())
        if (dynamic_cast<I*>(c.get()) && HandlerLive(c.get())) return true;
    return false;
}

// Calls f on every live handler of the object; the component list is read first because a
// handler may add or remove components.
template <class I, class F>
bool Execute(GameObject* go, F&& f) {
    if (!IsAlive(go)) return false;
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    bool any = false;
    for (auto& r : targets) {
        Component* c = r.get();
        if (!c || !HandlerLive(c)) continue;
        any = true;
        Guarded([&] { f(*dynamic_cast<I*>(c)); });
    }
    return any;
}

// The object itself or the nearest parent with a handler of the kind.
template <class I>
GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* o = go; o; o = o->ParentObject())
        if (HasHandler<I>(*o)) return o;
    return nullptr;
}

std::vector<GameObject*> ChainOf(GameObject* go) {
    std::vector<GameObject*> out;
    for (GameObject* o = go; o; o = o->ParentObject()) out.push_back(o);
    return out;
}
}  // namespace

EventSystem& EventSystem::current() {
    auto& slot = Runtime::Get().services[&kEventSystemKey];
    if (!slot) slot = std::make_shared<EventSystem>();
    return *static_cast<EventSystem*>(slot.get());
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p) const {
    Canvas::ForceUpdateCanvases();
    std::vector<RaycastResult> hits;
    int depth = 0;
    for (Canvas* canvas : FindObjectsOfType<Canvas>()) {
        if (!canvas->isRootCanvas() || !canvas->isActiveAndEnabled()) continue;
        const int order = canvas->sortingOrder;
        Camera* cam = canvas->eventCamera();
        // A camera canvas takes only points inside its camera's rectangle.
        if (cam && !cam->pixelRect().Contains(p)) continue;
        canvas->gameObject().WalkHierarchy(false, [&](const GameObject& cgo) {
            auto& go = const_cast<GameObject&>(cgo);
            for (Graphic* g : go.GetComponents<Graphic>()) {
                ++depth;
                if (!g->isActiveAndEnabled() || !g->raycastTarget) continue;
                auto* rt = go.GetComponent<RectTransform>();
                if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, p, cam) ||
                    !GroupsBlockRaycasts(go))
                    continue;
                hits.push_back({&go, g, order, depth, cam});
            }
            return true;
        });
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Overlay first, then by the event camera's depth (drawn later = on top).
        if ((a.eventCamera == nullptr) != (b.eventCamera == nullptr)) return a.eventCamera == nullptr;
        if (a.eventCamera && a.eventCamera->depth != b.eventCamera->depth)
            return a.eventCamera->depth > b.eventCamera->depth;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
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

void EventSystem::UpdateHover(Vector2 position, PointerEventData& e) {
    e.position = position;
    GameObject* hit = TopmostAt(position, e.enterEventCamera);
    std::vector<GameObject*> next = ChainOf(hit);
    auto inNext = [&](const GameObject* o) { return std::find(next.begin(), next.end(), o) != next.end(); };
    std::vector<Ref<GameObject>> old = std::move(hoverChain_);
    hoverChain_.clear();
    for (auto& r : old) {
        GameObject* o = r.get();
        if (o && !inNext(o)) Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    }
    for (GameObject* o : next) {
        bool wasHovered = std::any_of(old.begin(), old.end(), [&](const Ref<GameObject>& r) { return r.get() == o; });
        if (!wasHovered) Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    }
    for (GameObject* o : next) hoverChain_.emplace_back(o);
    hovered_ = hit;
    e.pointerEnter = hit;
}

void EventSystem::PointerMove(Vector2 position) { UpdateHover(position, data_); }

void EventSystem::PointerDown(Vector2 position, PointerButton button) {
    UpdateHover(position, data_);
    data_.button = button;
    data_.pressPosition = position;
    data_.used = false;
    GameObject* hit = hovered_.get();
    data_.rawPointerPress = hit;
    data_.pressEventCamera = data_.enterEventCamera;
    GameObject* target = hit ? GetEventHandler<IPointerDownHandler>(hit) : nullptr;
    if (target)
        Execute<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
    else if (hit)
        target = GetEventHandler<IPointerClickHandler>(hit);
    pressed_ = target;
    data_.pointerPress = target;
    pressing_ = true;
}

void EventSystem::PointerUp(Vector2 position, PointerButton button) {
    UpdateHover(position, data_);
    data_.button = button;
    if (!pressing_) return;
    pressing_ = false;
    GameObject* press = pressed_.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    GameObject* hit = hovered_.get();
    GameObject* clickTarget = hit ? GetEventHandler<IPointerClickHandler>(hit) : nullptr;
    if (press && press == clickTarget) {
        ++data_.clickCount;
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    }
    pressed_.reset();
    data_.pointerPress = nullptr;
    data_.rawPointerPress = nullptr;
}

void EventSystem::Click(Vector2 position) {
    PointerMove(position);
    PointerDown(position);
    PointerUp(position);
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmRectTransform = engine::RectTransform;
QM_REFLECT(QmRectTransform) {
    using T = engine::RectTransform;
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
        .Field("planeDistance", &engine::Canvas::planeDistance);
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
    engine::reflect::Type<engine::Sprite>("Sprite")
        .Field("name", &engine::Sprite::name)
        .Field("texture", &engine::Sprite::texture)
        .Field("rect", &engine::Sprite::rect)
        .Field("pivot", &engine::Sprite::pivot);
}
using QmImage = engine::Image;
QM_REFLECT(QmImage) {
    using T = engine::Image;
    engine::reflect::Type<T>("Image")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
        .Field("sprite", &T::spriteAsset)
        .Field("type", &T::type)
        .Field("preserveAspect", &T::preserveAspect);
}
using QmRawImage = engine::RawImage;
QM_REFLECT(QmRawImage) {
    using T = engine::RawImage;
    engine::reflect::Type<T>("RawImage")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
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
        .Field("alignment", &T::alignment);
}
using QmButton = engine::Button;
QM_REFLECT(QmButton) {
    using T = engine::Button;
    engine::reflect::Type<T>("Button")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("onClick", &T::onClick)
        .Method("Press", &T::Press);
}
