/*
 * Finds the rectangles whose layout is out of date, gathers the sizes their contents ask for and
 * writes positions and sizes back. PerformLayoutUpdate compares the key of each registered graphic
 * and layout component with the last one seen and marks those that changed; RebuildPending then
 * rebuilds the marked roots, parents first. A rebuild finishes the width before it starts the
 * height, and for each axis gathers inputs from the leaves up and places rectangles from the top
 * down. The marking and rebuilding code shares its lists and the current root through one
 * Registry. Canvas scaling and the registration of the component types, with checks on their
 * values, follow at the end.
 */
#include "engine/ui_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui_detail.hpp"

namespace engine {

// ---------------------------------------------------------------- registry

namespace ui_detail {
namespace {
// Only the address of this constant matters: it is a key in the services map that no other object
// can share.
const char kRegistryKey = 0;
}
// Creates the registry on first use. The shared pointer lets components keep a weak reference and
// notice when the registry is gone.
std::shared_ptr<Registry> GetRegistry() {
    auto& slot = Runtime::Get().services[&kRegistryKey];
    if (!slot) slot = std::make_shared<Registry>();
    return std::static_pointer_cast<Registry>(slot);
}
}  // namespace ui_detail

using ui_detail::KeyHash;
using ui_detail::Registry;

namespace {

// Components of the object that are of interface I and take part (enabled when they are
// components that can be switched off).
template <class I, class F>
void ForEach(const GameObject& go, F&& f) {
    for (auto& c : go.components()) {
        if (!IsAlive(c.get()) || !c->enabled()) continue;
        if (auto* i = ui_detail::FastCast<I>(c.get())) f(*i);
    }
}

bool IgnoresLayout(const GameObject& go) {
    bool ignore = false;
    ForEach<ILayoutIgnorer>(go, [&](ILayoutIgnorer& i) { ignore = ignore || i.ignoreLayout(); });
    return ignore;
}

bool HasGroup(const GameObject& go) {
    bool any = false;
    ForEach<ILayoutGroup>(go, [&](ILayoutGroup&) { any = true; });
    return any;
}
bool HasController(const GameObject& go) {
    bool any = false;
    ForEach<ILayoutController>(go, [&](ILayoutController&) { any = true; });
    return any;
}

RectTransform* ParentRectOf(const RectTransform& r) { return r.parentRect(); }

// Children first: the inputs of every layout element below a group before the group's own.
// The walk goes over the whole tree below the root, as the control pass does: a group under a
// plain rectangle (a card whose content holds a row) is laid out by the root's rebuild, which
// stands in for that group's own (RebuildPending leaves out roots below a rebuilt one), so its
// inputs must be gathered here too, or it would place the children it had before.
void CalculateInputs(RectTransform& rect, int axis) {
    // An inactive object ends the walk here, so nothing below it is asked for its sizes.
    GameObject& go = rect.gameObject();
    if (!go.activeInHierarchy()) return;
    for (Transform* child : go.transform().children())
        if (auto* crt = ui_detail::FastGet<RectTransform>(child->gameObject())) CalculateInputs(*crt, axis);
    ForEach<ILayoutElement>(go, [&](ILayoutElement& e) {
        if (axis == 0)
            e.CalculateLayoutInputHorizontal();
        else
            e.CalculateLayoutInputVertical();
    });
}

// Parents first; on each rectangle the self controllers before the groups.
void ControlLayout(RectTransform& rect, int axis) {
    GameObject& go = rect.gameObject();
    if (!go.activeInHierarchy()) return;
    auto run = [axis](ILayoutController& c) {
        Guarded([&] {
            if (axis == 0)
                c.SetLayoutHorizontal();
            else
                c.SetLayoutVertical();
        });
    };
    // The first pass runs the self controllers, the second all others. A fitter thus sets the size
    // of this rectangle before a group on the same object divides that size among its children.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& c : go.components()) {
            if (!IsAlive(c.get()) || !c->enabled()) continue;
            auto* controller = ui_detail::FastCast<ILayoutController>(c.get());
            if (!controller) continue;
            const bool self = ui_detail::FastCast<ILayoutSelfController>(c.get()) != nullptr;
            if (self == (pass == 0)) run(*controller);
        }
    // Children come last because their own groups read the size this rectangle has just given
    // them.
    for (Transform* child : go.transform().children())
        if (auto* crt = ui_detail::FastGet<RectTransform>(child->gameObject())) ControlLayout(*crt, axis);
    // Laid out: what the layout components see now is what the next update compares with, so
    // sizes this rebuild gave them ask for no other.
    if (axis == 1)
        for (auto& c : go.components())
            if (auto* l = ui_detail::FastCast<UILayoutComponent>(c.get()); l && IsAlive(c.get()))
                l->lastKey_ = l->layoutInputKey();
}

// Enough for a fitter under a group under a fitter; a layout that still moves after this many
// runs is left as the last run placed it.
constexpr int kMaxSettleRuns = 4;

void Rebuild(RectTransform& root) {
    auto reg = ui_detail::GetRegistry();
    // The outer root and its flag are kept and put back at the end, so a rebuild started from
    // inside another one does not disturb it.
    RectTransform* outer = reg->currentRoot;
    const bool outerRemarked = reg->remarked;
    reg->currentRoot = &root;
    ++reg->rebuildCount;
    // Widths are settled before heights are gathered, since a height can depend on the width, as
    // with wrapped text. The loop runs again only when something below the root was marked during
    // the passes.
    for (int run = 0; run < kMaxSettleRuns; ++run) {
        reg->remarked = false;
        CalculateInputs(root, 0);
        ControlLayout(root, 0);
        CalculateInputs(root, 1);
        ControlLayout(root, 1);
        // A layout call may have destroyed the root, and then it must not be walked again.
        if (!reg->remarked || !IsAlive(&root)) break;
    }
    reg->currentRoot = outer;
    reg->remarked = outerRemarked;
}

// A rectangle counts as below itself, so marking the current root during its own rebuild is
// recognised too.
bool IsBelow(const RectTransform& r, const RectTransform& root) {
    for (const Transform* t = &r.transform(); t; t = t->parent())
        if (t == &root.transform()) return true;
    return false;
}

// Counts the parents: 0 for a top object, so a parent is always one less than its child.
int Depth(const RectTransform& r) {
    int d = 0;
    for (const Transform* t = r.transform().parent(); t; t = t->parent()) ++d;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- layout utility

namespace {
// The highest layoutPriority wins, and the largest value among equals. Wishes of 50 and 80 at
// priority 1 and 200 at priority 0 give 80; a negative wish at priority 5 changes nothing. The
// fallback is returned when no component has a wish.
float Property(const RectTransform& rect, float (*get)(const ILayoutElement&), float fallback) {
    float best = fallback;
    int priority = INT32_MIN;
    for (auto& c : rect.gameObject().components()) {
        if (!IsAlive(c.get()) || !c->enabled()) continue;
        auto* e = ui_detail::FastCast<ILayoutElement>(c.get());
        if (!e) continue;
        // A component that asks to be ignored gives no sizes either.
        if (auto* ig = ui_detail::FastCast<ILayoutIgnorer>(c.get()); ig && ig->ignoreLayout()) continue;
        const float v = get(*e);
        if (!(v >= 0)) continue;  // no wish (also NaN)
        const int p = e->layoutPriority();
        if (p > priority) {
            priority = p;
            best = v;
        } else if (p == priority && v > best) {
            best = v;
        }
    }
    return best;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

// The preferred size is never below the minimum: a minimum of 100 with a preferred 60 gives 100.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float min = GetMinSize(rect, axis);
    const float pref = axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                                 : Property(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// ---------------------------------------------------------------- rebuilder

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    if (!IsAlive(&rect)) return;
    // The nearest rectangle whose layout depends on it: its own controllers, else its parent's
    // group. Parents further up are rebuilt only when this one's sizes change (RebuildPending).
    RectTransform* root = &rect;
    if (!HasController(rect.gameObject())) {
        RectTransform* p = ParentRectOf(rect);
        // With no controller here and no group on the parent, no layout depends on this rectangle
        // and nothing is queued.
        if (!p || !HasGroup(p->gameObject())) return;
        root = p;
    }
    auto reg = ui_detail::GetRegistry();
    // Marked by the passes of a rebuild that covers it: that rebuild runs its passes again.
    if (reg->currentRoot && IsBelow(*root, *reg->currentRoot)) {
        // Not queued: the flag makes the running Rebuild go round again, within its limit of runs.
        reg->remarked = true;
        return;
    }
    // Each root stands in the list once, however many of its children are marked.
    for (auto& r : reg->pending)
        if (r.get() == root) return;
    reg->pending.emplace_back(root);
}

// Rebuilds at once, whether or not the rectangle has a controller. The pending list is not
// touched, so a root already queued is rebuilt again at the next update.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    if (!IsAlive(&rect)) return;
    Rebuild(rect);
}

namespace {
// A snapshot of what a rectangle asks of the group above it: minimum, preferred and flexible
// width, then the same for height, so v[4] is the preferred height.
struct LayoutInputs {
    float v[6];
    explicit LayoutInputs(const RectTransform& r) {
        for (int axis = 0; axis < 2; ++axis) {
            v[axis * 3] = LayoutUtility::GetMinSize(r, axis);
            v[axis * 3 + 1] = LayoutUtility::GetPreferredSize(r, axis);
            v[axis * 3 + 2] = LayoutUtility::GetFlexibleSize(r, axis);
        }
    }
    // Compared exactly, so even a tiny change counts as one.
    bool operator==(const LayoutInputs& o) const {
        for (int i = 0; i < 6; ++i)
            if (v[i] != o.v[i]) return false;
        return true;
    }
};
// Passes of pending roots per update: a change climbs one group per pass at most.
constexpr int kMaxPendingPasses = 32;
}  // namespace

void LayoutRebuilder::RebuildPending() {
    auto reg = ui_detail::GetRegistry();
    // A layout callback may lead back here during a rebuild; the lists are in use then, and the
    // outer call goes on with what is pending.
    if (reg->currentRoot) return;
    // Roots still marked after the last pass stay in the list for the next update.
    for (int pass = 0; pass < kMaxPendingPasses && !reg->pending.empty(); ++pass) {
        // Marks made while this pass runs go into the emptied pending list, so the list being
        // walked does not change. Swapping lets both lists keep their storage.
        std::swap(reg->rebuilding, reg->pending);
        reg->pending.clear();
        auto& roots = reg->rebuilding;
        // Parents first (an insertion sort: stable, and no buffer); a root below another root
        // is rebuilt with it.
        for (size_t i = 1; i < roots.size(); ++i) {
            // An entry whose object was destroyed while queued counts as depth 0 and is skipped
            // below.
            const int d = roots[i] ? Depth(*roots[i]) : 0;
            for (size_t j = i; j > 0 && (roots[j - 1] ? Depth(*roots[j - 1]) : 0) > d; --j) std::swap(roots[j], roots[j - 1]);
        }
        for (size_t i = 0; i < roots.size(); ++i) {
            RectTransform* r = roots[i].get();
            if (!r || !r->gameObject().activeInHierarchy()) continue;
            bool covered = false;
            // Looking at the earlier entries is enough, because the sort has put every ancestor,
            // being less deep, before r.
            for (size_t j = 0; j < i && !covered; ++j)
                if (RectTransform* o = roots[j].get()) covered = o->gameObject().activeInHierarchy() && IsBelow(*r, *o);
            if (covered) continue;
            // Taken before the rebuild so that it can be compared with the sizes asked for
            // afterwards. If a row still asks for the same sizes, the group above it is left
            // alone.
            const LayoutInputs before(*r);
            Rebuild(*r);
            // The rebuild may have destroyed the rectangle, and its parent can then no longer be
            // asked for.
            if (!IsAlive(r)) continue;
            // Sizes that changed move the group above, which is rebuilt in the next pass.
            if (RectTransform* p = ParentRectOf(*r); p && HasGroup(p->gameObject()) && !(LayoutInputs(*r) == before))
                MarkLayoutForRebuild(*p);
        }
        roots.clear();
    }
}

int LayoutRebuilder::pendingCount() { return static_cast<int>(ui_detail::GetRegistry()->pending.size()); }
int LayoutRebuilder::rebuildCount() { return ui_detail::GetRegistry()->rebuildCount; }

void PerformLayoutUpdate() {
    auto reg = ui_detail::GetRegistry();
    // Never starts a second update from within a rebuild.
    if (reg->currentRoot) return;
    // Marking may not add to the lists; indices stay valid.
    for (size_t i = 0; i < reg->graphics.size(); ++i) {
        Graphic* g = reg->graphics[i];
        const uint64_t key = g->layoutKey();
        if (key == g->lastLayoutKey_) continue;
        // Stored before the graphic is marked, so one change is reported once and not on every
        // update.
        g->lastLayoutKey_ = key;
        g->SetLayoutDirty();
    }
    for (size_t i = 0; i < reg->layouts.size(); ++i) {
        UILayoutComponent* l = reg->layouts[i];
        const uint64_t key = l->layoutInputKey();
        // Comparing keys catches fields written directly, without a setter that would call
        // SetDirty.
        if (key == l->lastKey_) continue;
        l->lastKey_ = key;
        l->SetDirty();
    }
    LayoutRebuilder::RebuildPending();
}

// Called by the rectangle setters when a size changed (ui.cpp).
void NotifyRectSizeChanged(RectTransform& rect) {
    // Both marks are needed: a rectangle with its own controller is chosen as the root itself, and
    // the group of its parent would not hear of the new size. When both lead to the same root, the
    // second is dropped.
    LayoutRebuilder::MarkLayoutForRebuild(rect);
    if (RectTransform* p = rect.parentRect()) {
        if (HasGroup(p->gameObject())) LayoutRebuilder::MarkLayoutForRebuild(*p);
    }
}

// ---------------------------------------------------------------- layout components

void UILayoutComponent::SetDirty() {
    // A disabled or inactive component asks for nothing; OnEnable marks it when it comes back.
    if (isActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void UILayoutComponent::OnEnable() {
    auto reg = ui_detail::GetRegistry();
    ui_detail::Register(reg->layouts, this, registrySlot_);
    registry_ = reg;
    // The current key is stored because SetDirty below already asks for the rebuild; the next
    // update would otherwise find a difference and ask again.
    lastKey_ = layoutInputKey();
    SetDirty();
}

void UILayoutComponent::OnDisable() {
    // The component can outlive the registry. The weak reference is then empty, and there is
    // neither a list to leave nor a layout to mark.
    if (auto reg = std::static_pointer_cast<Registry>(registry_.lock())) {
        ui_detail::Unregister(reg->layouts, this, registrySlot_);
        // The layout around it changes without it (a disabled group leaves its children).
        RectTransform* rt = gameObject().GetComponent<RectTransform>();
        if (rt && IsAlive(rt))
            if (RectTransform* p = rt->parentRect()) LayoutRebuilder::MarkLayoutForRebuild(*p);
    }
}

// Each field that affects the layout has to be part of the key. A field left out could be changed
// without any rebuild following.
uint64_t LayoutElement::layoutInputKey() const {
    KeyHash k;
    k.Add(minWidthValue).Add(minHeightValue).Add(preferredWidthValue).Add(preferredHeightValue);
    k.Add(flexibleWidthValue).Add(flexibleHeightValue).Add(ignoreLayoutValue).Add(layoutPriorityValue);
    return k.h;
}

uint64_t LayoutGroup::layoutInputKey() const {
    KeyHash k;
    k.Add(padding.left).Add(padding.right).Add(padding.top).Add(padding.bottom).Add(int(childAlignment));
    const Rect r = rectTransform().rect();
    // The group's own size is included, so resizing the container places its children anew.
    k.Add(r.width).Add(r.height);
    // The children that take part: enabling, disabling, adding and reordering relayout.
    for (Transform* child : transform().children()) {
        const GameObject& go = child->gameObject();
        if (!go.activeInHierarchy()) continue;
        k.Add(static_cast<const void*>(&go)).Add(IgnoresLayout(go));
    }
    return k.h;
}

// Builds on the key of the base class, so padding, alignment, size and the list of children count
// here too.
uint64_t HorizontalOrVerticalLayoutGroup::layoutInputKey() const {
    KeyHash k;
    k.Add(LayoutGroup::layoutInputKey()).Add(spacing).Add(childForceExpandWidth).Add(childForceExpandHeight);
    k.Add(childControlWidth).Add(childControlHeight).Add(reverseArrangement);
    return k.h;
}

// Collects the children that take part. This happens for the horizontal axis only, and the
// vertical pass uses the same list, so the horizontal inputs must be gathered first.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    children_.clear();
    for (Transform* child : transform().children()) {
        GameObject& go = child->gameObject();
        if (!go.activeInHierarchy()) continue;
        auto* rt = ui_detail::FastGet<RectTransform>(go);
        if (!rt || IgnoresLayout(go)) continue;
        children_.push_back(rt);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totalMin_[axis] = min;
    totalPreferred_[axis] = preferred;
    totalFlexible_[axis] = flexible;
}

// The anchors are numbered row by row, three to a row: 5 is column 2 and row 1, which gives 1
// horizontally and 0.5 vertically.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    const int step = axis == 0 ? a % 3 : a / 3;  // column or row of the anchor, 0..2
    return float(step) * 0.5f;
}

// Distance from the left or top edge to the contents. With width 200, padding 10 on both sides,
// contents of 100 and centre alignment, 120 are required, 80 are left over, and the start is 10 +
// 40 = 50.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + float(axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = axis == 0 ? rectTransform().rect().width : rectTransform().rect().height;
    const float surplus = available - required;
    return float(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
    // The group drives the child's anchors, position and (when given) size; writing the fields
    // directly keeps the child's change from asking for another rebuild.
    if (axis == 0) {
        // Both anchors on the left edge make sizeDelta.x the width itself. A pos of 10 with width
        // 100 and pivot 0.5 puts the pivot at 60.
        child.anchorMin.x = child.anchorMax.x = 0;
        // A negative size means that the child keeps its own.
        if (size >= 0) child.sizeDelta.x = size;
        child.anchoredPosition.x = pos + child.sizeDelta.x * child.pivot.x;
    } else {
        // Anchored to the top edge. pos counts downwards while y grows upwards, hence the minus
        // signs: a pos of 10 with height 40 and pivot 0.5 gives -30.
        child.anchorMin.y = child.anchorMax.y = 1;
        if (size >= 0) child.sizeDelta.y = size;
        child.anchoredPosition.y = -pos - child.sizeDelta.y * (1 - child.pivot.y);
    }
    // The fields were written directly, so they have to be applied here.
    child.Apply();
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    // A child the group does not size takes part with its present size, as minimum and preferred
    // alike, and does not stretch.
    if (!controlSize) {
        min = axis == 0 ? child.sizeDelta.x : child.sizeDelta.y;
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives each child at least one share of the free space. A child that is not
    // controlled gets a larger slot but keeps its size.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = float(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True across the direction of the group: the height of a horizontal group and the width of a
    // vertical one.
    const bool alongOtherAxis = isVertical != (axis == 1);
    // Negative spacing counts as none. SetChildrenAlongAxis does the same, so the totals and the
    // placement agree.
    const float gap = std::max(spacing, 0.0f);
    for (RectTransform* child : children_) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            // Across the group the largest child decides.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            // Along the group sizes add up, with a gap after each child; the one after the last is
            // taken off below. Three children of 50 with spacing 10 and padding 20 in all give 20
            // + 180 - 10 = 190.
            totalMin += min + gap;
            totalPreferred += preferred + gap;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && !children_.empty()) {
        totalMin -= gap;
        totalPreferred -= gap;
    }
    // A child may prefer less than its minimum once it is not clamped itself, so the total is kept
    // at or above the minimum here.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children from the totals that CalcAlongAxis stored for this axis, so the inputs must
// have been calculated before.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const Rect r = rectTransform().rect();
    const float size = axis == 0 ? r.width : r.height;
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const float gap = std::max(spacing, 0.0f);
    const size_t n = children_.size();
    auto childAt = [&](size_t i) -> RectTransform* {
        // Reversing only turns the index round: with three children, slot 0 takes child 2. The
        // list holds plain pointers, so a child destroyed since it was gathered is left out.
        RectTransform* c = children_[reverseArrangement ? n - 1 - i : i];
        return IsAlive(c) ? c : nullptr;
    };
    if (alongOtherAxis) {
        const float innerSize = size - float(axis == 0 ? padding.horizontal() : padding.vertical());
        for (size_t i = 0; i < n; ++i) {
            RectTransform* child = childAt(i);
            if (!child) continue;
            float min, preferred, flexible;
            GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
            // The child fills the inner size, but not below its minimum nor, unless flexible,
            // above its preferred size. With inner size 180, minimum 50 and preferred 100 it gets
            // 100, or 180 when flexible in a group of 200. The inner max keeps the upper bound
            // from falling below the lower one, which std::clamp requires.
            const float required = std::clamp(innerSize, min, std::max(min, flexible > 0 ? size : preferred));
            const float start = GetStartOffset(axis, required);
            if (controlSize) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const float own = axis == 0 ? child->sizeDelta.x : child->sizeDelta.y;
                // The child keeps its size and is aligned within its slot: 60 in a slot of 100
                // moves by 20 when centred.
                SetChildAlongAxis(*child, axis, start + (required - own) * alignmentOnAxis);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? padding.left : padding.top);
    float flexibleMultiplier = 0;
    const float surplus = size - totalPreferred_[axis];
    if (surplus > 0) {
        // With nothing flexible, the whole row or column is moved by the alignment. Padding is
        // taken off the total because GetStartOffset adds it again. Otherwise the surplus is
        // shared out: 60 over a flexible total of 3 gives 20 a unit, so a child with 2 grows by
        // 40.
        if (totalFlexible_[axis] == 0)
            pos = GetStartOffset(axis, totalPreferred_[axis] - float(axis == 0 ? padding.horizontal() : padding.vertical()));
        else if (totalFlexible_[axis] > 0)
            flexibleMultiplier = surplus / totalFlexible_[axis];
    }
    float minMaxLerp = 0;
    // How far the children get from minimum to preferred. With totals of 100 and 200 in a space of
    // 150 it is 0.5. Below the minimum it stays 0 and the children overflow. Equal totals are left
    // out because they would divide by zero.
    if (totalMin_[axis] != totalPreferred_[axis])
        minMaxLerp = Mathf::Clamp01((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]));
    for (size_t i = 0; i < n; ++i) {
        RectTransform* child = childAt(i);
        if (!child) continue;
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * flexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float own = axis == 0 ? child->sizeDelta.x : child->sizeDelta.y;
            SetChildAlongAxis(*child, axis, pos + (childSize - own) * alignmentOnAxis);
        }
        // Moves on by the slot, not by the child's own size, so a child that was not resized still
        // leaves its full slot behind it.
        pos += childSize + gap;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base class fills children_, which CalcAlongAxis then sums up, so this call comes first.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

// As in the horizontal group, the children are gathered before the first sum; true makes the
// height the axis along which sizes add up.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

uint64_t ContentSizeFitter::layoutInputKey() const {
    KeyHash k;
    k.Add(int(horizontalFit)).Add(int(verticalFit));
    return k.h;
}

// The size comes from the layout elements on the same object, so next to a group the rectangle
// takes the size of that group's contents.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained) return;
    RectTransform& rt = rectTransform();
    const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
    // An infinite or NaN wish leaves the rectangle as it is.
    if (!std::isfinite(size)) return;
    rt.SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

// ---------------------------------------------------------------- canvas scaler

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
    // The screen plays no part in this mode. A factor that is zero, negative or not finite gives
    // 1.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    // Reference sides that are not positive become 1 and screen sides are at least 1, so the
    // ratios never divide by zero and their logarithms stay finite.
    const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1.0f;
    const float rh = referenceResolution.y > 0 ? referenceResolution.y : 1.0f;
    const float sw = std::max(screen.x, 1.0f), sh = std::max(screen.y, 1.0f);
    switch (screenMatchMode) {
        // With a reference of 800 by 600 on a screen of 1600 by 900 the ratios are 2 and 1.5.
        // Expand takes 1.5, so the whole reference area fits; Shrink takes 2.
        case ScreenMatchMode::Expand: return std::min(sw / rw, sh / rh);
        case ScreenMatchMode::Shrink: return std::max(sw / rw, sh / rh);
        default: {
            // Blending logarithms treats doubling and halving alike: ratios of 2 and 0.5 matched
            // half and half give 1, where a plain average would give 1.25.
            const float logW = std::log2(sw / rw), logH = std::log2(sh / rh);
            const float m = Mathf::Clamp01(matchWidthOrHeight);
            return std::exp2(logW + (logH - logW) * m);
        }
    }
}

void CanvasScaler::Handle(Canvas& canvas, Vector2 screenSize) const {
    canvas.scaleFactor = ScaleFactorFor(screenSize);
    canvas.referencePixelsPerUnit = referencePixelsPerUnit > 0 ? referencePixelsPerUnit : 100.0f;
}

void ApplyCanvasScaler(Canvas& canvas, Vector2 screenSize) {
    // Nested canvases and those placed in the world keep their values.
    if (!canvas.isRootCanvas() || canvas.renderMode == RenderMode::WorldSpace) return;
    // The first enabled scaler decides; without one the canvas is left unchanged.
    for (CanvasScaler* s : canvas.GetComponents<CanvasScaler>())
        if (s->enabled()) return s->Handle(canvas, screenSize);
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmRectOffset = engine::RectOffset;
QM_REFLECT(QmRectOffset) {
    using T = engine::RectOffset;
    engine::reflect::Type<T>("RectOffset")
        .Field("left", &T::left)
        .Field("right", &T::right)
        .Field("top", &T::top)
        .Field("bottom", &T::bottom);
}

namespace {
void CheckPadding(engine::RectOffset& p, engine::ui_detail::FieldClamps& c) {
    c.AtLeast(p.left, 0, "padding.left");
    c.AtLeast(p.right, 0, "padding.right");
    c.AtLeast(p.top, 0, "padding.top");
    c.AtLeast(p.bottom, 0, "padding.bottom");
}
// Checks the values shared by both groups when they are read. An alignment outside the nine
// anchors would give GetAlignmentOnAxis a factor beyond 0 to 1 and push children out of the group.
void CheckGroup(engine::HorizontalOrVerticalLayoutGroup& g, engine::reflect::ReadContext& ctx) {
    engine::ui_detail::FieldClamps c;
    CheckPadding(g.padding, c);
    c.AtLeast(g.spacing, 0.0f, "spacing");
    c.Within(g.childAlignment, engine::TextAnchor::UpperLeft, engine::TextAnchor::LowerRight, "childAlignment");
    c.Report(ctx);
}
// Both groups have the same fields, so one template registers them and only the type and its name
// differ.
template <class T>
void RegisterGroup(const char* name) {
    engine::reflect::Type<T>(name)
        .template Base<engine::Component>()
        .Field("padding", &T::padding)
        .Field("childAlignment", &T::childAlignment)
        .Field("spacing", &T::spacing)
        .Field("childForceExpandWidth", &T::childForceExpandWidth)
        .Field("childForceExpandHeight", &T::childForceExpandHeight)
        .Field("childControlWidth", &T::childControlWidth)
        .Field("childControlHeight", &T::childControlHeight)
        .Field("reverseArrangement", &T::reverseArrangement)
        .Check([](T& g, engine::reflect::ReadContext& ctx) { CheckGroup(g, ctx); });
}
}  // namespace

using QmHorizontalLayoutGroup = engine::HorizontalLayoutGroup;
QM_REFLECT(QmHorizontalLayoutGroup) { RegisterGroup<engine::HorizontalLayoutGroup>("HorizontalLayoutGroup"); }
using QmVerticalLayoutGroup = engine::VerticalLayoutGroup;
QM_REFLECT(QmVerticalLayoutGroup) { RegisterGroup<engine::VerticalLayoutGroup>("VerticalLayoutGroup"); }

using QmLayoutElement = engine::LayoutElement;
QM_REFLECT(QmLayoutElement) {
    using T = engine::LayoutElement;
    engine::reflect::Type<T>("LayoutElement")
        .Base<engine::Component>()
        .Field("ignoreLayout", &T::ignoreLayoutValue)
        .Field("minWidth", &T::minWidthValue)
        .Field("minHeight", &T::minHeightValue)
        .Field("preferredWidth", &T::preferredWidthValue)
        .Field("preferredHeight", &T::preferredHeightValue)
        .Field("flexibleWidth", &T::flexibleWidthValue)
        .Field("flexibleHeight", &T::flexibleHeightValue)
        .Field("layoutPriority", &T::layoutPriorityValue)
        .Check([](T& e, engine::reflect::ReadContext& ctx) {
            // Below 0 means "no wish"; only values that are no number at all are refused.
            engine::ui_detail::FieldClamps c;
            // Infinity has to be caught here, since it would pass the test for wishes in Property
            // and spread into the totals of the groups above.
            c.Finite(e.minWidthValue, -1, "minWidth");
            c.Finite(e.minHeightValue, -1, "minHeight");
            c.Finite(e.preferredWidthValue, -1, "preferredWidth");
            c.Finite(e.preferredHeightValue, -1, "preferredHeight");
            c.Finite(e.flexibleWidthValue, -1, "flexibleWidth");
            c.Finite(e.flexibleHeightValue, -1, "flexibleHeight");
            c.Report(ctx);
        });
}

using QmContentSizeFitter = engine::ContentSizeFitter;
QM_REFLECT(QmContentSizeFitter) {
    using T = engine::ContentSizeFitter;
    using F = T::FitMode;
    engine::reflect::Type<T>("ContentSizeFitter")
        .Base<engine::Component>()
        .Field("horizontalFit", &T::horizontalFit)
        .Field("verticalFit", &T::verticalFit)
        .Check([](T& f, engine::reflect::ReadContext& ctx) {
            engine::ui_detail::FieldClamps c;
            // Kept within the enum because HandleSelfFittingAlongAxis treats each value other than
            // Unconstrained and MinSize as a preferred fit.
            c.Within(f.horizontalFit, F::Unconstrained, F::PreferredSize, "horizontalFit");
            c.Within(f.verticalFit, F::Unconstrained, F::PreferredSize, "verticalFit");
            c.Report(ctx);
        });
}

using QmCanvasScaler = engine::CanvasScaler;
QM_REFLECT(QmCanvasScaler) {
    using T = engine::CanvasScaler;
    engine::reflect::Type<T>("CanvasScaler")
        .Base<engine::Component>()
        .Field("uiScaleMode", &T::uiScaleMode)
        .Field("scaleFactor", &T::scaleFactor)
        .Field("referencePixelsPerUnit", &T::referencePixelsPerUnit)
        .Field("referenceResolution", &T::referenceResolution)
        .Field("screenMatchMode", &T::screenMatchMode)
        .Field("matchWidthOrHeight", &T::matchWidthOrHeight)
        .Check([](T& s, engine::reflect::ReadContext& ctx) {
            engine::ui_detail::FieldClamps c;
            // The negated test is true for NaN as well as for zero and below. A range with equal
            // ends leaves one possible value, so a bad factor becomes 1 and a good one is not
            // touched.
            if (!(s.scaleFactor > 0)) c.Within(s.scaleFactor, 1.0f, 1.0f, "scaleFactor");
            if (!(s.referencePixelsPerUnit > 0)) c.Within(s.referencePixelsPerUnit, 100.0f, 100.0f, "referencePixelsPerUnit");
            if (!(s.referenceResolution.x > 0)) c.Within(s.referenceResolution.x, 800.0f, 800.0f, "referenceResolution.x");
            if (!(s.referenceResolution.y > 0)) c.Within(s.referenceResolution.y, 600.0f, 600.0f, "referenceResolution.y");
            // At 0 the width ratio alone sets the scale, at 1 the height ratio.
            c.Within(s.matchWidthOrHeight, 0.0f, 1.0f, "matchWidthOrHeight");
            c.Report(ctx);
        });
}
