#pragma once
// Value controls on Selectable: sliders, toggles, scrollbars, scroll views and drop-downs.
//
// Every control can be driven from code (the setters raise onValueChanged; the
// ...WithoutNotify forms do not) and from pointers through the event system: a press or
// drag on a slider or scrollbar sets its value, a click flips a toggle, a drag or the wheel
// moves a scroll view's content, a click opens a drop-down's list. Controls only move
// rectangles and switch graphics; the graphics build their own geometry.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/event.hpp"
#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace engine {

struct UiControlFields;

// The axis and sense a slider or scrollbar grows along.
enum class SliderDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
// 0 along x, 1 along y.
constexpr int AxisOf(SliderDirection d) {
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
// Growing toward the left or the bottom.
constexpr bool Reversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}

// The value, in [min, max], along the direction of its rectangles: the fill rectangle spans
// from the start to the value, the handle rectangle sits at the value (both by their anchors
// inside their parents, the fill and handle areas).
class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Plain fields for data files; from code use the setters, which keep the value in range.
    // A minimum above the maximum is swapped back with one warning when a value is set.
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SerializableEvent<float> onValueChanged;

    float value() const;
    // Clamped to the range (and rounded for whole numbers); raises onValueChanged when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0 at the minimum, 1 at the maximum (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    // Change the range and bring the value into it (raising onValueChanged when it moved).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);
    void SetDirection(SliderDirection d);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEnable() override;
    const char* typeName() const override { return "Slider"; }

    // Places the fill and handle rectangles for the current value.
    void UpdateVisuals();

private:
    friend struct UiControlFields;
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void FixRange();
    bool reverse() const { return Reversed(direction); }
    int axis() const { return AxisOf(direction); }
    // Moves the value to the pointer's place along the click area.
    void UpdateDrag(const PointerEventData& e);
    float value_ = 0;
    Vector2 offset_{0, 0};  // where on the handle the press took it
};

// An on/off switch; the check graphic is enabled while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic;
    SerializableEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    const char* typeName() const override { return "Toggle"; }

private:
    friend struct UiControlFields;
    void Set(bool on, bool notify);
    void ShowCheck() const;
    bool isOn_ = true;
};

// A value in [0, 1] along the handle's track; size is the handle's share of the track.
// A press on the track off the handle pages toward the pointer by one handle length.
class Scrollbar : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Values the bar snaps to (0 or 1: any value).
    int numberOfSteps = 0;
    SerializableEvent<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    // Clamped to 0..1.
    void SetSize(float s);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEnable() override;
    const char* typeName() const override { return "Scrollbar"; }

    void UpdateVisuals();

private:
    friend struct UiControlFields;
    void Set(float v, bool notify);
    bool reverse() const { return Reversed(direction); }
    int axis() const { return AxisOf(direction); }
    void UpdateDrag(const PointerEventData& e);
    float value_ = 0;
    float size_ = 0.2f;
    Vector2 offset_{0, 0};
};

enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

// A view on content larger than its viewport. The content moves by drag, the wheel or code;
// Clamped keeps it inside the viewport, Elastic lets a drag pull it past the edges and springs
// back (elasticity: seconds, roughly); with inertia a released drag glides on, slowing by
// decelerationRate per second. The normalised position is 0 at the left and bottom, 1 at the
// right and top; content no larger than the viewport along an axis stays at its start there
// and reports 0. Scrollbars follow the view and move it.
class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    Ref<RectTransform> content;
    // The visible area (absent: this object's rectangle).
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    // Pixels per wheel step.
    float scrollSensitivity = 1.0f;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    SerializableEvent<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {0, 0}; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition() const { return NormalizedPosition(1); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    bool dragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    // Springs back, glides, keeps the scrollbars in step and reports changes.
    void LateUpdate() override;
    const char* typeName() const override { return "ScrollRect"; }

private:
    struct Box {
        Vector2 min{0, 0}, max{0, 0};
        Vector2 size() const { return max - min; }
    };
    RectTransform& viewRect() const;
    // The viewport and the content in the viewport's space; the content grown to the
    // viewport's size (about its pivot) where it is smaller.
    void Bounds(Box& view, Box& contentBox) const;
    Vector2 CalculateOffset(Vector2 delta) const;
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(float v, int axis);
    void SetContentAnchoredPosition(Vector2 p);
    void WireScrollbars();
    void UnwireScrollbars();
    void OnHorizontalBar(float v);
    void OnVerticalBar(float v);
    void UpdateScrollbars(Vector2 offset);
    void Report();
    bool dragging_ = false;
    int dragPointer_ = 0;  // the pointer that began the drag; others do not move the content
    Vector2 velocity_{0, 0};
    Vector2 pointerStart_{0, 0};
    Vector2 contentStart_{0, 0};
    Vector2 prevPosition_{0, 0};
    Box prevView_, prevContent_;
    bool havePrev_ = false;
    bool updatingBars_ = false;
    Ref<Scrollbar> wiredH_, wiredV_;
};

// One choice of a drop-down.
struct DropdownOption {
    std::string text;
    std::shared_ptr<Sprite> image;
};

// A caption showing the chosen option and, on a click, a list of every option built from the
// template child (kept inactive): the template's first Toggle is the item, copied once per
// option, with itemText and itemImage inside it filled. The list is a nested canvas sorted
// above everything else, with a full-screen blocker below it: choosing an item sets the value
// and closes the list, a press anywhere else only closes it.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    Ref<RectTransform> templateRect;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Ref<Text> itemText;
    Ref<Image> itemImage;
    std::vector<DropdownOption> options;
    SerializableEvent<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    // Shows the chosen option in the caption (empty when there are no options).
    void RefreshShownValue();
    void AddOptions(const std::vector<DropdownOption>& more);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    void Show();
    void Hide();
    bool IsExpanded() const { return list_.alive(); }
    // The open list's object (nullptr when closed).
    GameObject* list() const { return list_.get(); }

    void OnPointerClick(PointerEventData& e) override;
    void Start() override;
    void OnDisable() override;
    const char* typeName() const override { return "Dropdown"; }

private:
    friend struct UiControlFields;
    void Set(int v, bool notify);
    void ChooseItem(int index);
    void KeepOnCanvas(GameObject& list, Canvas& root);
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine
