/*
 * Turns pointer input and script calls into values for sliders, toggles, scrollbars, scroll views
 * and drop-downs, and moves their rectangles to match. Slider, Toggle, Scrollbar and Dropdown have
 * a Set that stores a changed value, redraws and then raises onValueChanged if asked to. The
 * scroll view measures content and view in one space; drags and the wheel move the content,
 * LateUpdate adds spring and inertia, and Report passes changes to linked scrollbars and
 * listeners. The drop-down builds its list from an inactive template and destroys it on closing.
 * Checks and registrations for reflected data come last.
 */
#include "engine/ui_controls.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui_detail.hpp"

namespace engine {

namespace {

bool LeftButton(const PointerEventData& e) {
    return e.button == PointerButton::Left;
}

// The pointer in the rectangle's local space, through the camera that saw the press.
bool PointerIn(const RectTransform& rt, const PointerEventData& e, Vector2& local) {
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera.get(),
                                                                    local);
}

// Clamps toward lo first, so a range briefly reversed by a caller setting its ends one by
// one gives the same value as it will once the other end is set.
float ClampTo(float v, float lo, float hi) {
    // NaN fails both comparisons and would pass through unchanged, so ClampValue replaces
    // non-finite input before calling this.
    return v < lo ? lo : (v > hi ? hi : v);
}

// Anchors along the axis of a rectangle stretched across its parent on the other axis.
void SetAxisAnchors(RectTransform& rt, int axis, float lo, float hi) {
    // The other axis keeps 0 to 1. For axis 0 with lo 0 and hi 0.25 the anchors become {0,0} and
    // {0.25,1}.
    Vector2 amin{0, 0}, amax{1, 1};
    amin[axis] = lo;
    amax[axis] = hi;
    // Redraws are frequent and often change nothing, so unchanged anchors skip the Apply.
    if (rt.anchorMin == amin && rt.anchorMax == amax) return;
    rt.anchorMin = amin;
    rt.anchorMax = amax;
    rt.Apply();
}

// Climbs through nested canvases until it meets the root one. The result is null when the object
// has no such canvas above it, which Show checks for.
Canvas* RootCanvasOf(const GameObject& go) {
    Canvas* c = go.GetComponentInParent<Canvas>(true);
    while (c && !c->isRootCanvas()) {
        // The search resumes from the parent so that it gets past the canvas just rejected.
        Transform* up = c->transform().parent();
        c = up ? up->gameObject().GetComponentInParent<Canvas>(true) : nullptr;
    }
    return c;
}

}  // namespace

// ---------------------------------------------------------------- slider

float Slider::value() const {
    return value_;
}

// Rounding comes after clamping. In a range of 0 to 10, 3.6 gives 4 with whole numbers on, and
// infinity gives 0 because non-finite input becomes the minimum.
float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) v = minValue;
    v = ClampTo(v, minValue, maxValue);
    return wholeNumbers ? std::round(v) : v;
}

// Called from Set and not from the setters of the ends, so a range may stay reversed between
// SetMinValue and SetMaxValue without being swapped.
void Slider::FixRange() {
    if (minValue <= maxValue) return;
    Debug::LogWarningf("Slider '{}': minimum {} is above maximum {}; swapped", gameObject().GetName(),
                       minValue, maxValue);
    std::swap(minValue, maxValue);
}

// The value is stored and drawn before listeners run, so a listener that reads the slider sees the
// new state. A listener that sets the same value again gets the early return, which ends the
// recursion.
void Slider::Set(float v, bool notify) {
    FixRange();
    const float nv = ClampValue(v);
    // An equal value still redraws, because the range may have changed or the visuals may never
    // have been laid out, as in OnEnable.
    if (nv == value_) return UpdateVisuals();
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // With equal ends there is no length to divide by, so the slider shows as empty.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::Clamp01(Mathf::InverseLerp(minValue, maxValue, value_));
}

// Maps a 0 to 1 fraction onto the range and then goes through the usual clamping and rounding:
// 0.25 in a range of 10 to 20 is 12.5, or 13 with whole numbers.
void Slider::SetNormalizedValue(float v) {
    SetValue(Mathf::Lerp(minValue, maxValue, Mathf::Clamp01(v)));
}

// The ends are taken as given (a caller may set them one by one); the value follows at once.
void Slider::SetMinValue(float v) {
    minValue = v;
    // Moving a 0 to 1 slider with value 0 to a range of 5 to 10 works in two calls: the new
    // minimum 5 lifts the value to 5 although the maximum is still 1, and setting the maximum to
    // 10 leaves it at 5.
    const float nv = ClampValue(value_);
    if (nv != value_) {
        value_ = nv;
        onValueChanged.InvokeGuarded(value_);
    }
    // Needed even when the value stays the same, since its fraction of the range has changed.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    // Passing the current minimum back in reuses the clamp, the event and the redraw for the new
    // maximum.
    SetMinValue(minValue);
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers = v;
    // Turning whole numbers on rounds the current value and notifies if that changes it. Turning
    // them off leaves the value alone.
    SetMinValue(minValue);
}

void Slider::SetDirection(SliderDirection d) {
    direction = d;
    UpdateVisuals();
}

// Places fill and handle by anchors, so they follow the parent's size without further work. At
// 0.25 the fill spans 0 to 0.25 and the handle sits at 0.25; reversed, the fill spans 0.75 to 1
// and the handle sits at 0.75.
void Slider::UpdateVisuals() {
    const float nv = normalizedValue();
    const int a = axis();
    if (RectTransform* fill = fillRect.get()) {
        auto* image = fill->gameObject().GetComponent<Image>();
        // A Filled image shows the fraction through its fill amount, so its rectangle has to span
        // the full axis or the fraction would be applied twice.
        if (image && image->type == ImageType::Filled) {
            image->SetFillAmount(nv);
            SetAxisAnchors(*fill, a, 0, 1);
        } else if (reverse()) {
            SetAxisAnchors(*fill, a, 1 - nv, 1);
        } else {
            SetAxisAnchors(*fill, a, 0, nv);
        }
    }
    if (RectTransform* handle = handleRect.get()) {
        const float at = reverse() ? 1 - nv : nv;
        SetAxisAnchors(*handle, a, at, at);
    }
}

// The track is the parent of the handle, or of the fill when there is no handle parent. With
// neither, dragging does nothing.
void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = handleRect ? handleRect->parentRect() : nullptr;
    if (!area && fillRect) area = fillRect->parentRect();
    if (!area) return;
    const Rect r = area->rect();
    const int a = axis();
    const float length = a == 0 ? r.width : r.height;
    Vector2 local;
    // A track of no length would divide by zero below, and a pointer that can't be mapped to the
    // rectangle has no position to use.
    if (length <= 0 || !PointerIn(*area, e, local)) return;
    // For a 200 long track starting at -100, a pointer at 0 gives (0 + 100) / 200 = 0.5. If the
    // handle was held 10 past its centre, the result is 0.45, so the handle doesn't jump under the
    // pointer.
    const float t = Mathf::Clamp01((local[a] - r.position()[a] - offset_[a]) / length);
    SetNormalizedValue(reverse() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base class is told of the press before the filter, whatever the button.
    Selectable::OnPointerDown(e);
    if (!LeftButton(e) || !IsInteractable()) return;
    // An offset left from an earlier press would shift the jump that a press on the track makes.
    offset_ = {0, 0};
    // Taken by the handle: it keeps the point it was held at; elsewhere it jumps there.
    if (RectTransform* handle = handleRect.get())
        if (RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position,
                                                               e.pressEventCamera.get())) {
            Vector2 local;
            if (PointerIn(*handle, e, local)) offset_ = local - handle->rect().center();
            // A press on the handle leaves the value alone; it changes once the pointer drags.
            return;
        }
    UpdateDrag(e);
}

// Nothing to prepare here, since OnPointerDown has already stored the offset that the drag uses.
void Slider::OnBeginDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& e) {
    // Interactability is tested on each drag event, so a slider that is disabled in mid-drag stops
    // following the pointer.
    if (LeftButton(e) && IsInteractable()) UpdateDrag(e);
}

void Slider::OnEnable() {
    // Brings the stored value into range and lays out the visuals without raising an event,
    // because enabling is not a change by the user.
    Set(value_, false);
}

// ---------------------------------------------------------------- toggle

void Toggle::ShowCheck() const {
    // The check mark is shown and hidden by enabling its graphic, which is optional.
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

// Setting the state it already has refreshes the check mark but raises no event.
void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return ShowCheck();
    isOn_ = on;
    ShowCheck();
    if (notify) onValueChanged.InvokeGuarded(isOn_);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (LeftButton(e) && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    ShowCheck();
}

// ---------------------------------------------------------------- scrollbar

void Scrollbar::Set(float v, bool notify) {
    // Non-finite input has to go first, as NaN can't be relied on to come out of a clamp in range.
    if (!std::isfinite(v)) v = 0;
    v = Mathf::Clamp01(v);
    // With 5 steps there are 4 intervals: 0.3 * 4 = 1.2 rounds to 1, giving 0.25. A count of 0 or
    // 1 means continuous, and the test also keeps the divisor above zero.
    if (numberOfSteps > 1) v = std::round(v * float(numberOfSteps - 1)) / float(numberOfSteps - 1);
    if (v == value_) return UpdateVisuals();
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Scrollbar::SetValue(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::SetSize(float s) {
    // A size that isn't finite becomes 1, a handle that fills the track. The value is kept and no
    // event is raised.
    size_ = std::isfinite(s) ? Mathf::Clamp01(s) : 1.0f;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    // The handle can travel only the part of the track it doesn't cover. With value 0.25 and size
    // 0.2 it moves 0.2 and spans 0.2 to 0.4; reversed, it spans 0.6 to 0.8.
    const float movement = value_ * (1 - size_);
    if (reverse())
        SetAxisAnchors(*handle, axis(), 1 - movement - size_, 1 - movement);
    else
        SetAxisAnchors(*handle, axis(), movement, movement + size_);
}

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    RectTransform* handle = handleRect.get();
    RectTransform* track = handle ? handle->parentRect() : nullptr;
    if (!track) return;
    const Rect r = track->rect();
    const int a = axis();
    const float remaining = (a == 0 ? r.width : r.height) * (1 - size_);
    Vector2 local;
    // A handle of size 1 leaves no room to travel, so a drag can't change the value and the
    // division below is avoided.
    if (remaining <= 0 || !PointerIn(*track, e, local)) return;
    // Where the handle's lower corner goes, keeping the point it was held at under the pointer.
    const float handleLength = (a == 0 ? r.width : r.height) * size_;
    // On a 200 long track starting at -100 with size 0.2, the handle is 40 long and 160 remain. A
    // pointer at 0 with no offset puts the corner at 0 + 100 - 20 = 80, so the value is 80 / 160 =
    // 0.5.
    const float corner = local[a] - r.position()[a] - offset_[a] - handleLength * 0.5f;
    const float t = Mathf::Clamp01(corner / remaining);
    SetValue(reverse() ? 1 - t : t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!LeftButton(e) || !IsInteractable()) return;
    // Stays zero for a press on the track, so a drag that follows centres the handle under the
    // pointer.
    offset_ = {0, 0};
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    Vector2 local;
    if (!PointerIn(*handle, e, local)) return;
    const Rect hr = handle->rect();
    if (RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position, e.pressEventCamera.get())) {
        offset_ = local - hr.center();
        return;
    }
    // On the track: one handle length toward the pointer.
    const int a = axis();
    const bool after = local[a] > hr.center()[a];
    // On a reversed bar a press past the handle lowers the value, hence the comparison with
    // reverse(). Set clamps the result at the ends of the track.
    SetValue(value_ + ((after != reverse()) ? size_ : -size_));
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (LeftButton(e) && IsInteractable()) UpdateDrag(e);
}

void Scrollbar::OnEnable() {
    UpdateVisuals();
}

// ---------------------------------------------------------------- scroll view

RectTransform& ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return *v;
    return EnsureRectTransform(gameObject());
}

// Measures the view and the content in the view's local space, so the two boxes can be compared
// directly. The offsets, normalized positions and bar sizes below are derived from them.
void ScrollRect::Bounds(Box& view, Box& box) const {
    RectTransform& vr = viewRect();
    const Rect r = vr.rect();
    view.min = r.min();
    view.max = r.max();
    RectTransform* c = content.get();
    // Without content the boxes are equal, so nothing counts as hidden or out of place.
    if (!c) {
        box = view;
        return;
    }
    // World corners take in the content's scale and rotation; the box is the upright rectangle
    // around the four transformed points.
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    constexpr float inf = std::numeric_limits<float>::infinity();
    box.min = {inf, inf};
    box.max = {-inf, -inf};
    for (const Vector3& w : corners) {
        const Vector3 l = vr.transform().InverseTransformPoint(w);
        box.min = {std::min(box.min.x, l.x), std::min(box.min.y, l.y)};
        box.max = {std::max(box.max.x, l.x), std::max(box.max.y, l.y)};
    }
    // Content smaller than the view is treated as the view's size, grown about its pivot, so
    // it rests at its start (the pivot's side) instead of wandering inside the view.
    Vector2 size = box.size();
    Vector2 centre = (box.min + box.max) * 0.5f;
    const Vector2 viewSize = view.size();
    for (int a = 0; a < 2; ++a) {
        const float excess = viewSize[a] - size[a];
        if (excess <= 0) continue;
        // In a 0 to 100 view, content at 60 to 100 with pivot 1 has an excess of 60. Its centre
        // moves from 80 to 50 and the box becomes 0 to 100, with the edge on the pivot's side
        // unmoved.
        centre[a] -= excess * (c->pivot[a] - 0.5f);
        size[a] = viewSize[a];
    }
    box.min = centre - size * 0.5f;
    box.max = centre + size * 0.5f;
}

// Returns the correction that, added after moving the content by delta, leaves no gap at an edge
// of the view. An axis that doesn't scroll gets 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Box view, box;
    Bounds(view, box);
    Vector2 lo = box.min, hi = box.max;
    if (horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        // For a view of 0 to 100 and content of -50 to 100, a delta of 70 puts the low edge at 20
        // and the offset is -20. Bounds makes the box at least as long as the view, so apart from
        // rounding only one edge can show a gap.
        if (lo.x > view.min.x)
            offset.x = view.min.x - lo.x;
        else if (hi.x < view.max.x)
            offset.x = view.max.x - hi.x;
    }
    if (vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < view.max.y)
            offset.y = view.max.y - hi.y;
        else if (lo.y > view.min.y)
            offset.y = view.min.y - lo.y;
    }
    return offset;
}

namespace {
// How far an elastic drag shows a pull of `over` past the edge of a view `viewSize` long.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // The shown pull grows ever more slowly and stays below the view's length. A pull of 100 in a
    // view 100 long shows as (1 - 1 / 1.55) * 100, about 35.5, with the sign of the pull kept.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}
// Hidden lengths up to this count as none, so a rounding remainder is not used as a divisor.
constexpr float kNoRoom = 1e-3f;
}  // namespace

// 0 means the low edges of content and view meet, 1 the high edges. A view of 0 to 100 over
// content of -50 to 200 hides 150 and gives 50 / 150, a third. During an elastic pull the result
// can leave 0 to 1.
float ScrollRect::NormalizedPosition(int axis) const {
    Box view, box;
    Bounds(view, box);
    const float hidden = box.size()[axis] - view.size()[axis];
    if (hidden <= kNoRoom) return 0;
    return (view.min[axis] - box.min[axis]) / hidden;
}

Vector2 ScrollRect::normalizedPosition() const {
    return {NormalizedPosition(0), NormalizedPosition(1)};
}

// The axes are applied one after the other, so listeners may be told twice, the first time with
// just x moved.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
}

void ScrollRect::SetNormalizedPosition(float v, int axis) {
    RectTransform* c = content.get();
    if (!c || !std::isfinite(v)) return;
    Box view, box;
    Bounds(view, box);
    const float hidden = box.size()[axis] - view.size()[axis];
    if (hidden <= kNoRoom) return;  // nothing hidden: the content stays at its start
    const float target = view.min[axis] - v * hidden;
    Vector2 pos = c->anchoredPosition;
    // The content shifts by the distance its low edge has to travel. With the view at 0 to 100,
    // content at -50 to 200 and v 0.5, the target edge is -75, so the position drops by 25.
    const float next = pos[axis] + target - box.min[axis];
    // Tiny differences are dropped, so rounding in the conversion doesn't cause moves and events.
    if (std::fabs(pos[axis] - next) <= 0.01f) return;
    pos[axis] = next;
    c->SetAnchoredPosition(pos);
    // Otherwise leftover inertia would carry the content away from the position just set.
    velocity_[axis] = 0;
    Report();
}

// Holds an axis that doesn't scroll at its current position. It doesn't report the move; that is
// left to the caller or to LateUpdate.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    if (p != c->anchoredPosition) c->SetAnchoredPosition(p);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    // A drag in progress keeps its pointer; a second one can't take over until the first ends.
    if (!LeftButton(e) || !isActiveAndEnabled() || !content || dragging_) return;
    dragPointer_ = e.pointerId;
    velocity_ = {0, 0};
    // Gives the start a defined value should the pointer not map into the view.
    pointerStart_ = {0, 0};
    PointerIn(viewRect(), e, pointerStart_);
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.pointerId != dragPointer_ || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!PointerIn(viewRect(), e, local)) return;
    // Computed from where the drag began rather than from the last event, so a pull past the edge
    // doesn't build up error and the content lines up again when the pointer returns.
    Vector2 pos = contentStart_ + (local - pointerStart_);
    const Vector2 offset = CalculateOffset(pos - content->anchoredPosition);
    pos = pos + offset;
    if (movementType == MovementType::Elastic) {
        Box view, box;
        Bounds(view, box);
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) pos[a] -= RubberDelta(offset[a], view.size()[a]);
    }
    // There is no Report here on purpose of order: it would overwrite prevPosition_, from which
    // LateUpdate measures the drag speed.
    SetContentAnchoredPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    // The velocity is kept, so LateUpdate can carry the content on after the release.
    if (e.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    // The wheel turned away from the user (positive) shows what is above.
    Vector2 delta = e.scrollDelta;
    delta.y = -delta.y;
    if (vertical && !horizontal) {
        // A view that scrolls along one axis takes the stronger of the two wheel components, so a
        // sideways wheel also works on a vertical view: {3, -1} becomes {0, 3}.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 pos = content->anchoredPosition + delta * scrollSensitivity;
    // Clamped movement is corrected at once. An elastic view may overshoot here and is sprung back
    // by LateUpdate.
    if (movementType == MovementType::Clamped) pos = pos + CalculateOffset(pos - content->anchoredPosition);
    SetContentAnchoredPosition(pos);
    Report();
}

// Compares the public scrollbar fields with the bars listened to so far, so a field changed at run
// time moves the listener over. It runs repeatedly and returns early when nothing changed.
void ScrollRect::WireScrollbars() {
    auto wire = [this](const Ref<Scrollbar>& now, Ref<Scrollbar>& wired, int axis) {
        if (now.get() == wired.get()) return;
        Delegate<float> listener = axis == 0 ? Delegate<float>::Bind<&ScrollRect::OnHorizontalBar>(this)
                                             : Delegate<float>::Bind<&ScrollRect::OnVerticalBar>(this);
        // Removal has to happen before wired is overwritten, as that is the record of which bar
        // holds the listener.
        if (Scrollbar* old = wired.get()) old->onValueChanged.RemoveListener(listener);
        wired = now;
        if (Scrollbar* bar = wired.get()) bar->onValueChanged.AddListener(listener);
    };
    wire(horizontalScrollbar, wiredH_, 0);
    wire(verticalScrollbar, wiredV_, 1);
}

void ScrollRect::UnwireScrollbars() {
    // Uses the recorded bars, not the public fields, which may have been reassigned since.
    // Clearing the records lets OnEnable wire them again.
    if (Scrollbar* bar = wiredH_.get())
        bar->onValueChanged.RemoveListener(Delegate<float>::Bind<&ScrollRect::OnHorizontalBar>(this));
    if (Scrollbar* bar = wiredV_.get())
        bar->onValueChanged.RemoveListener(Delegate<float>::Bind<&ScrollRect::OnVerticalBar>(this));
    wiredH_.reset();
    wiredV_.reset();
}

void ScrollRect::OnHorizontalBar(float v) {
    // Ignores changes that UpdateScrollbars itself causes. Without the flag, a value the bar had
    // clamped or snapped to a step would be fed back and move the content.
    if (!updatingBars_) SetNormalizedPosition(v, 0);
}
void ScrollRect::OnVerticalBar(float v) {
    if (!updatingBars_) SetNormalizedPosition(v, 1);
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    Box view, box;
    Bounds(view, box);
    // The bars hear the view as from a user (their listeners run) but do not move it back.
    updatingBars_ = true;
    // The destructor clears the flag on any way out of the function, including an exception.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{updatingBars_};
    for (int a = 0; a < 2; ++a) {
        Scrollbar* bar = (a == 0 ? horizontalScrollbar : verticalScrollbar).get();
        if (!bar) continue;
        const float length = box.size()[a];
        // The handle shows the visible share: a view of 100 over content of 400 gives 0.25. Pulled
        // 20 past an edge it shrinks to 80 / 400 = 0.2.
        bar->SetSize(length > 0 ? Mathf::Clamp01((view.size()[a] - std::fabs(offset[a])) / length) : 1.0f);
        bar->SetValue(NormalizedPosition(a));
    }
}

// Tells the bars and listeners about a move, once per actual change of position, view or content
// box. It is called after direct moves and at the end of LateUpdate, which also catches layout
// changes.
void ScrollRect::Report() {
    WireScrollbars();
    RectTransform* c = content.get();
    if (!c) return;
    Box view, box;
    Bounds(view, box);
    const Vector2 pos = c->anchoredPosition;
    const bool changed = !havePrev_ || pos != prevPosition_ || view.min != prevView_.min ||
                         view.max != prevView_.max || box.min != prevContent_.min ||
                         box.max != prevContent_.max;
    if (!changed) return;
    // The new state is saved before anything is notified, so a listener that leads back here
    // without moving the content finds no change and the recursion stops.
    prevPosition_ = pos;
    prevView_ = view;
    prevContent_ = box;
    havePrev_ = true;
    UpdateScrollbars(CalculateOffset({0, 0}));
    onValueChanged.InvokeGuarded(normalizedPosition());
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    WireScrollbars();
    // Unscaled time keeps scrolling independent of the game's time scale.
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0}) && dt > 0) {
        Vector2 pos = c->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity_[a];
                // Springs toward the edge, with speed carried between frames in velocity_. The
                // floor on elasticity keeps the smoothing time above zero.
                pos[a] = Mathf::SmoothDamp(pos[a], pos[a] + offset[a], speed, std::max(elasticity, 1e-4f),
                                           std::numeric_limits<float>::infinity(), dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[a] = speed;
            } else if (inertia) {
                // Raising the rate to the power dt makes the slowdown independent of frame rate.
                // With a rate of 0.1, a speed of 1000 falls to 100 after one second however many
                // frames that took; below 1 it is cut to 0 so the motion ends.
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
                pos[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        // Keeps inertia from carrying clamped content past its edge within this frame.
        if (movementType == MovementType::Clamped) pos = pos + CalculateOffset(pos - c->anchoredPosition);
        SetContentAnchoredPosition(pos);
    }
    if (dragging_ && inertia && dt > 0) {
        // Has to run before Report replaces prevPosition_. The speed is blended in: at dt 0.02 the
        // weight is 0.2, so one jerky frame has little effect, and holding the pointer still lets
        // the speed die down before release.
        const Vector2 moved = (c->anchoredPosition - prevPosition_) * (1.0f / dt);
        velocity_ = Vector2::Lerp(velocity_, moved, dt * 10);
    }
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    Report();
}

void ScrollRect::OnEnable() {
    // Forces the next Report to update the bars and notify, even if the content hasn't moved since
    // the last time.
    havePrev_ = false;
    WireScrollbars();
}

void ScrollRect::OnDisable() {
    UnwireScrollbars();
    dragging_ = false;
    velocity_ = {0, 0};
}

// ---------------------------------------------------------------- drop-down

void Dropdown::Set(int v, bool notify) {
    const int last = int(options.size()) - 1;
    // An empty list gives 0, and has to be caught first because std::clamp needs its lower bound
    // not to exceed the upper. With 3 options, 7 becomes 2.
    v = last < 0 ? 0 : std::clamp(v, 0, last);
    if (v == value_) return RefreshShownValue();
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Dropdown::SetValue(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

// With no option at value_, the caption text is emptied and the image is switched off, as it is
// for an option without a sprite.
void Dropdown::RefreshShownValue() {
    const DropdownOption* shown =
        value_ >= 0 && size_t(value_) < options.size() ? &options[size_t(value_)] : nullptr;
    if (Text* t = captionText.get()) t->text = shown ? shown->text : std::string();
    if (Image* i = captionImage.get()) {
        i->sprite = shown ? shown->image : nullptr;
        i->SetEnabled(i->sprite != nullptr);
    }
}

// The selection and its event are left alone, but the caption is refreshed: adding to an empty
// list makes option 0 the shown one.
void Dropdown::AddOptions(const std::vector<DropdownOption>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Reset without an event, so code that rebuilds the options is not told of a passing
    // selection.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Start() {
    if (RectTransform* t = templateRect.get()) t->gameObject().SetActive(false);
    // Clamps the stored value to the options and fills the caption without notifying.
    Set(value_, false);
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker hangs under the root canvas, not under this object, so it would stay behind and
    // keep covering the screen.
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (LeftButton(e)) Show();
}

namespace {

// The child indices leading from root down to target (false when target is not below root).
bool PathTo(const Transform& root, const Transform* target, std::vector<int>& path) {
    path.clear();
    for (const Transform* t = target; t; t = t->parent()) {
        if (t == &root) {
            // Indices are gathered from the target upward. For the second child of the first child
            // that is 1, 0, reversed to {0, 1}. When target is root itself the path is empty and
            // the result is true.
            std::reverse(path.begin(), path.end());
            return true;
        }
        path.push_back(t->GetSiblingIndex());
    }
    return false;
}

// Walks a path from PathTo in a copy of the same hierarchy. An empty path yields root, and an
// index with no matching child yields null.
GameObject* Follow(GameObject& root, const std::vector<int>& path) {
    Transform* t = &root.transform();
    for (int i : path) {
        const auto& kids = t->children();
        if (i < 0 || size_t(i) >= kids.size()) return nullptr;
        t = kids[size_t(i)];
    }
    return &t->gameObject();
}

// The list sorts at this order and the blocker one below, so presses on items reach the list and
// presses elsewhere reach the blocker.
constexpr int kListSortingOrder = 30000;

}  // namespace

// Checks the template, puts up the blocker, copies the template and fills it with an item per
// option. The list is activated last, once it is complete.
void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable()) return;
    RectTransform* tmpl = templateRect.get();
    Canvas* root = RootCanvasOf(gameObject());
    if (!tmpl || !root) {
        Debug::LogErrorf("Dropdown '{}': {}; the list is not shown", gameObject().GetName(),
                         tmpl ? "not under a canvas" : "has no template");
        return;
    }
    tmpl->gameObject().SetActive(false);  // the template itself is never shown
    // The true argument includes inactive objects, which is needed because the template has just
    // been switched off.
    Toggle* itemProto = tmpl->gameObject().GetComponentInChildren<Toggle>(true);
    if (!itemProto) {
        Debug::LogErrorf("Dropdown '{}': the template has no item (a Toggle); the list is not shown",
                         gameObject().GetName());
        return;
    }
    // Where the item's text and image sit inside the item, to find them in every copy.
    std::vector<int> textPath, imagePath;
    const bool hasText = itemText && PathTo(itemProto->transform(), &itemText->transform(), textPath);
    const bool hasImage = itemImage && PathTo(itemProto->transform(), &itemImage->transform(), imagePath);
    std::vector<int> itemPath;
    // The result needs no test: the toggle was found by searching the template's own hierarchy.
    PathTo(tmpl->transform(), &itemProto->transform(), itemPath);

    // The blocker: the whole root canvas, just below the list; a press on it closes the list.
    GameObject* blocker = GameObject::Create("Blocker");
    blocker->transform().SetParent(&root->transform(), false);
    RectTransform& brt = EnsureRectTransform(*blocker);
    // Anchors from 0 to 1 with zero sizeDelta make the blocker cover the canvas at whatever size
    // it has.
    brt.anchorMin = {0, 0};
    brt.anchorMax = {1, 1};
    brt.sizeDelta = {0, 0};
    brt.anchoredPosition = {0, 0};
    brt.Apply();
    auto* blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->overrideSorting = true;
    blockerCanvas->sortingOrder = kListSortingOrder - 1;
    auto* shade = blocker->AddComponent<Image>();
    // Fully transparent: it is there to take presses, not to be seen.
    shade->color = Color{0, 0, 0, 0};
    auto* close = blocker->AddComponent<Button>();
    close->onClick.AddListener(Delegate<>::Bind<&Dropdown::Hide>(this));
    // Recorded before the list is created, so Hide can remove the blocker if a later step fails.
    blocker_ = blocker;

    GameObject* list = Instantiate(&tmpl->gameObject(), &transform());
    if (!list) {
        Hide();
        return;
    }
    list->SetName("Dropdown List");
    auto* listCanvas = list->AddComponent<Canvas>();
    listCanvas->overrideSorting = true;
    listCanvas->sortingOrder = kListSortingOrder;
    list_ = list;

    // Indices found in the template hold for its copy, which has the same child order.
    GameObject* proto = Follow(*list, itemPath);
    RectTransform* protoRect = proto ? proto->GetComponent<RectTransform>() : nullptr;
    if (!protoRect) return Hide();
    RectTransform* contentRect = protoRect->parentRect();
    const float itemHeight = protoRect->rect().height;
    const Vector2 first = protoRect->anchoredPosition;
    // The copied item stays as an inactive model. Its height and position were read above and
    // serve to place the real items.
    proto->SetActive(false);
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = Instantiate(proto, proto->transform().parent());
        if (!item) continue;
        item->SetName(fmt::format("Item {}: {}", i, options[i].text));
        item->SetActive(true);
        if (auto* rt = item->GetComponent<RectTransform>())
            rt->SetAnchoredPosition({first.x, first.y - itemHeight * float(i)});
        if (hasText)
            if (GameObject* o = Follow(*item, textPath))
                if (auto* t = o->GetComponent<Text>()) t->text = options[i].text;
        if (hasImage)
            if (GameObject* o = Follow(*item, imagePath))
                if (auto* im = o->GetComponent<Image>()) {
                    im->sprite = options[i].image;
                    im->SetEnabled(im->sprite != nullptr);
                }
        if (auto* toggle = item->GetComponent<Toggle>()) {
            // Done silently and before the listener is added, so marking the current item doesn't
            // count as choosing it.
            toggle->SetIsOnWithoutNotify(int(i) == value_);
            const int index = int(i);
            // The new state is ignored on purpose: clicking the item already chosen turns its
            // toggle off, and that too has to close the list. The index is captured by value, as
            // the loop variable moves on.
            toggle->onValueChanged.AddListener(
                Delegate<bool>::Bind(this, [this, index](bool) { ChooseItem(index); }));
        }
    }
    // The content grows to hold every item; the list shrinks when the content needs less room.
    if (contentRect && !options.empty()) {
        // The template's content already has room for one item, so 5 items of height 20 add 80.
        const float extra = itemHeight * float(options.size() - 1);
        contentRect->SetSizeDelta({contentRect->sizeDelta.x, contentRect->sizeDelta.y + extra});
        if (auto* listRect = list->GetComponent<RectTransform>()) {
            // A list 150 tall over content of 100 has 50 to spare and shrinks by that. Taller
            // content leaves the list's height as it is.
            const float spare = listRect->rect().height - contentRect->rect().height;
            if (spare > 0) listRect->SetSizeDelta({listRect->sizeDelta.x, listRect->sizeDelta.y - spare});
        }
    }
    list->SetActive(true);
    // Comes after the resizing, because the list's final corners decide whether it fits.
    KeepOnCanvas(*list, *root);
}

// A list that would hang off the canvas along an axis is mirrored to the dropdown's other side
// there (a list opening below the screen's bottom opens upward instead).
void Dropdown::KeepOnCanvas(GameObject& list, Canvas& root) {
    auto* rt = list.GetComponent<RectTransform>();
    if (!rt) return;
    RectTransform& canvasRect = EnsureRectTransform(root.gameObject());
    const Rect bounds = canvasRect.rect();
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    for (int axis = 0; axis < 2; ++axis) {
        bool outside = false;
        for (const Vector3& w : corners) {
            const Vector3 l = canvasRect.transform().InverseTransformPoint(w);
            const float v = axis == 0 ? l.x : l.y;
            // Half a unit of tolerance keeps a list that lies right on the canvas edge from being
            // flipped by rounding.
            outside = outside || v < bounds.min()[axis] - 0.5f || v > bounds.max()[axis] + 0.5f;
        }
        if (!outside) continue;
        Vector2 amin = rt->anchorMin, amax = rt->anchorMax, pivot = rt->pivot, pos = rt->anchoredPosition;
        // Saved because amin is overwritten before amax needs the old value. A list anchored at 0
        // with pivot 1 and position -2 ends up anchored at 1 with pivot 0 and position 2, so it
        // opens upward from the top edge.
        const float lo = amin[axis];
        amin[axis] = 1 - amax[axis];
        amax[axis] = 1 - lo;
        pivot[axis] = 1 - pivot[axis];
        pos[axis] = -pos[axis];
        rt->anchorMin = amin;
        rt->anchorMax = amax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->Apply();
    }
}

// May be called at any time, also when half of the list was built or nothing is open, since empty
// references are skipped.
void Dropdown::Hide() {
    for (Ref<GameObject>* r : {&list_, &blocker_}) {
        if (GameObject* go = r->get()) {
            // Deactivating first takes the object off the screen at once, whenever Destroy takes
            // effect.
            go->SetActive(false);
            Destroy(go);
        }
        r->reset();
    }
}

// The value is set first, so listeners run while the list still exists. Choosing the current item
// raises no event but still closes the list.
void Dropdown::ChooseItem(int index) {
    SetValue(index);
    Hide();
}

// ---------------------------------------------------------------- data checks

struct UiControlFields {
    // Pointers to the underlying value members, for the registrations below. Going through them
    // reads and writes the stored value without the setters' events and redraws.
    static constexpr auto sliderValue = &Slider::value_;
    static constexpr auto toggleIsOn = &Toggle::isOn_;
    static constexpr auto scrollbarValue = &Scrollbar::value_;
    static constexpr auto scrollbarSize = &Scrollbar::size_;
    static constexpr auto dropdownValue = &Dropdown::value_;

    // The ends are dealt with before the value, since limiting it needs finite ends in the right
    // order. The members are written directly, so no listener hears of a repair.
    static void CheckSlider(Slider& s, reflect::ReadContext& ctx) {
        ui_detail::FieldClamps c;
        c.Finite(s.minValue, 0, "minValue");
        c.Finite(s.maxValue, 1, "maxValue");
        if (s.minValue > s.maxValue) {
            // The message is built before the swap so that it reports the values as they were
            // read.
            c.Fixed(fmt::format("minValue {} above maxValue {}: swapped", s.minValue, s.maxValue));
            std::swap(s.minValue, s.maxValue);
        }
        c.Within(s.value_, s.minValue, s.maxValue, "value");
        s.value_ = s.ClampValue(s.value_);  // whole numbers round without a word
        c.Report(ctx);
    }
    static void CheckScrollbar(Scrollbar& s, reflect::ReadContext& ctx) {
        ui_detail::FieldClamps c;
        c.Within(s.value_, 0.0f, 1.0f, "value");
        c.Within(s.size_, 0.0f, 1.0f, "size");
        c.AtLeast(s.numberOfSteps, 0, "numberOfSteps");
        c.Report(ctx);
    }
    static void CheckScrollRect(ScrollRect& s, reflect::ReadContext& ctx) {
        ui_detail::FieldClamps c;
        c.AtLeast(s.elasticity, 0.0f, "elasticity");
        c.Within(s.decelerationRate, 0.0f, 1.0f, "decelerationRate");
        c.Finite(s.scrollSensitivity, 1.0f, "scrollSensitivity");
        c.Report(ctx);
    }
    static void CheckDropdown(Dropdown& d, reflect::ReadContext& ctx) {
        ui_detail::FieldClamps c;
        // The max keeps the upper bound at 0 for an empty option list, where size - 1 would be -1.
        c.Within(d.value_, 0, std::max(int(d.options.size()) - 1, 0), "value");
        c.Report(ctx);
    }
};

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmDropdownOption = engine::DropdownOption;
QM_REFLECT(QmDropdownOption) {
    // Just the text is registered as data; the image is listed as ignored.
    engine::reflect::Type<engine::DropdownOption>("DropdownOption")
        .Field("text", &engine::DropdownOption::text)
        .Ignore("image", &engine::DropdownOption::image);
}
using QmSlider = engine::Slider;
QM_REFLECT(QmSlider) {
    using T = engine::Slider;
    using F = engine::UiControlFields;
    engine::reflect::Type<T>("Slider")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("fillRect", &T::fillRect)
        .Field("handleRect", &T::handleRect)
        .Field("direction", &T::direction)
        .Field("minValue", &T::minValue)
        .Field("maxValue", &T::maxValue)
        .Field("wholeNumbers", &T::wholeNumbers)
        .Field("value", F::sliderValue)
        .Field("onValueChanged", &T::onValueChanged)
        .Check(&F::CheckSlider)
        .Method("SetValue", &T::SetValue);
}
using QmToggle = engine::Toggle;
QM_REFLECT(QmToggle) {
    using T = engine::Toggle;
    // No check is attached, as either value of isOn is valid.
    engine::reflect::Type<T>("Toggle")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("graphic", &T::graphic)
        .Field("isOn", engine::UiControlFields::toggleIsOn)
        .Field("onValueChanged", &T::onValueChanged)
        .Method("SetIsOn", &T::SetIsOn);
}
using QmScrollbar = engine::Scrollbar;
QM_REFLECT(QmScrollbar) {
    using T = engine::Scrollbar;
    using F = engine::UiControlFields;
    engine::reflect::Type<T>("Scrollbar")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("handleRect", &T::handleRect)
        .Field("direction", &T::direction)
        .Field("value", F::scrollbarValue)
        .Field("size", F::scrollbarSize)
        .Field("numberOfSteps", &T::numberOfSteps)
        .Field("onValueChanged", &T::onValueChanged)
        .Check(&F::CheckScrollbar)
        .Method("SetValue", &T::SetValue);
}
using QmScrollRect = engine::ScrollRect;
QM_REFLECT(QmScrollRect) {
    using T = engine::ScrollRect;
    // Drag state, velocity and the wired bars are not registered: they are working state that
    // OnEnable, OnDisable and the drag handlers manage.
    engine::reflect::Type<T>("ScrollRect")
        .Base<engine::Component>()
        .Field("content", &T::content)
        .Field("viewport", &T::viewport)
        .Field("horizontal", &T::horizontal)
        .Field("vertical", &T::vertical)
        .Field("movementType", &T::movementType)
        .Field("elasticity", &T::elasticity)
        .Field("inertia", &T::inertia)
        .Field("decelerationRate", &T::decelerationRate)
        .Field("scrollSensitivity", &T::scrollSensitivity)
        .Field("horizontalScrollbar", &T::horizontalScrollbar)
        .Field("verticalScrollbar", &T::verticalScrollbar)
        .Field("onValueChanged", &T::onValueChanged)
        .Check(&engine::UiControlFields::CheckScrollRect);
}
using QmDropdown = engine::Dropdown;
QM_REFLECT(QmDropdown) {
    using T = engine::Dropdown;
    using F = engine::UiControlFields;
    // The names are strings apart from the member names. The field "template" could not be a
    // member of that name, as it is a C++ keyword, so it maps to templateRect.
    engine::reflect::Type<T>("Dropdown")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("template", &T::templateRect)
        .Field("captionText", &T::captionText)
        .Field("captionImage", &T::captionImage)
        .Field("itemText", &T::itemText)
        .Field("itemImage", &T::itemImage)
        .Field("options", &T::options)
        .Field("value", F::dropdownValue)
        .Field("onValueChanged", &T::onValueChanged)
        .Check(&F::CheckDropdown)
        .Method("SetValue", &T::SetValue)
        .Method("Show", &T::Show)
        .Method("Hide", &T::Hide);
}
