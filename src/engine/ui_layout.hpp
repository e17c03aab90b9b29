#pragma once
// Automatic layout of interface rectangles: layout groups that place and size their children,
// layout elements that state a widget's sizes, size fitters that size a rectangle to its
// content, and the canvas scaler.
//
// A rebuild of a layout root runs four passes over the rectangles below it: the horizontal
// inputs (every ILayoutElement, children before parents), the horizontal layout (every
// ILayoutController, parents before children: self controllers such as fitters first), then
// the same two for the vertical axis, so heights may depend on widths. A rebuild that changes
// the size of a rectangle its own passes depend on (a fitter under a group) runs the passes
// again at once, a few times at most, so the layout settles in one rebuild instead of asking
// for another every frame.
//
// Rebuilds are asked for with LayoutRebuilder::MarkLayoutForRebuild: the root is the nearest
// rectangle whose layout depends on the marked one (its own controllers, else its parent's
// group); a rebuilt root whose own sizes changed marks the group above it in turn, so a
// changed label in a fixed-width cell relays out its row and not the whole screen. The
// canvases rebuild pending roots in Canvas::ForceUpdateCanvases, before every ray cast and in
// their late update, before drawing.
// A changed text or sprite, an enabled or disabled child, and a changed group, element or
// fitter field are noticed by the canvas update and mark their layout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout_element.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"

namespace engine {

// Sets the sizes of rectangles. Self controllers size their own rectangle; groups their children.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
class ILayoutSelfController : public ILayoutController {};
class ILayoutGroup : public ILayoutController {};
// A child that its parent's group leaves alone.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

struct LayoutUtility {
    // The sizes the layout elements of the rectangle's object state for the axis (0 horizontal,
    // 1 vertical): the highest layoutPriority wins, the largest value among equals; elements of
    // disabled components and of an ignored LayoutElement count for nothing. Preferred is never
    // below minimum.
    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform& r) { return GetPreferredSize(r, 0); }
    static float GetMinHeight(const RectTransform& r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform& r) { return GetPreferredSize(r, 1); }
};

struct LayoutRebuilder {
    // Asks for a rebuild of the layout the rectangle takes part in, before the next ray cast or
    // draw. Nothing when neither it nor its parent's group controls a layout.
    static void MarkLayoutForRebuild(RectTransform& rect);
    // Rebuilds the layout below the rectangle now (the rectangle itself is the root).
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // Rebuilds every pending root, parents first (the canvas update calls it).
    static void RebuildPending();
    static int pendingCount();
    // Root rebuilds so far in this runtime (tests: a settled layout asks for none).
    static int rebuildCount();
};

// Notices what changed since the last update (graphics' texts and sprites, group, element and
// fitter fields, children enabled or added) and rebuilds the pending layouts. Cheap when
// nothing changed; Canvas::ForceUpdateCanvases and the event system call it.
void PerformLayoutUpdate();

// The base of the layout components: registered while enabled, so the layout update can see
// their fields change; a change, enabling and disabling mark the layout for a rebuild.
class UILayoutComponent : public Component {
public:
    void SetDirty();
    void OnEnable() override;
    void OnDisable() override;
    RectTransform& rectTransform() const { return EnsureRectTransform(gameObject()); }
    // A hash of the fields and surroundings the layout depends on.
    virtual uint64_t layoutInputKey() const = 0;

    int registrySlot_ = -1;
    std::weak_ptr<void> registry_;
    uint64_t lastKey_ = 0;
};

class LayoutElement : public UILayoutComponent, public ILayoutElement, public ILayoutIgnorer {
public:
    // Below 0: no wish on that axis.
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;
    bool ignoreLayoutValue = false;
    int layoutPriorityValue = 1;

    float minWidth() const override { return minWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
    int layoutPriority() const override { return layoutPriorityValue; }
    bool ignoreLayout() const override { return ignoreLayoutValue; }
    uint64_t layoutInputKey() const override;
    const char* typeName() const override { return "LayoutElement"; }
};

// Places the active, not ignored children of its rectangle. Also a layout element: its sizes
// are its children's plus padding (and spacing).
class LayoutGroup : public UILayoutComponent, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    uint64_t layoutInputKey() const override;

    // The children laid out, as gathered by the last horizontal input pass.
    const std::vector<RectTransform*>& rectChildren() const { return children_; }

protected:
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    // Puts the child at pos from the left (axis 0) or top (axis 1) edge inside this rectangle,
    // with the size when given (size < 0 keeps the child's own).
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size = -1) const;

    std::vector<RectTransform*> children_;
    float totalMin_[2] = {0, 0}, totalPreferred_[2] = {0, 0}, totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;
    uint64_t layoutInputKey() const override;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    const char* typeName() const override { return "HorizontalLayoutGroup"; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    const char* typeName() const override { return "VerticalLayoutGroup"; }
};

// Sizes its own rectangle to the minimum or preferred size of its object's layout elements.
class ContentSizeFitter : public UILayoutComponent, public ILayoutSelfController {
public:
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    uint64_t layoutInputKey() const override;
    const char* typeName() const override { return "ContentSizeFitter"; }

private:
    void HandleSelfFittingAlongAxis(int axis);
};

// Sets the scale factor of the canvas on its object before it is laid out: a constant one,
// or one that scales the reference resolution to the screen (matching the width at 0, the
// height at 1, a logarithmic blend between), or that expands or shrinks to fit it.
class CanvasScaler : public Component {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    float referencePixelsPerUnit = 100.0f;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;

    // The scale factor for a canvas spanning screenSize pixels.
    float ScaleFactorFor(Vector2 screenSize) const;
    // Sets the canvas's scale factor and reference pixels per unit (the canvas calls it).
    void Handle(Canvas& canvas, Vector2 screenSize) const;
    const char* typeName() const override { return "CanvasScaler"; }
};

// The scale a root canvas gets from an enabled scaler on its object, if any (ui.cpp asks).
void ApplyCanvasScaler(Canvas& canvas, Vector2 screenSize);

}  // namespace engine
