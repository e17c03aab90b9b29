#pragma once
// Retained interface widgets: canvases, rectangle layout, graphics (image, raw image, text),
// selectables and buttons, canvas groups, and pointer events routed from a pointer position.
//
// Layout: every widget object carries a RectTransform beside its Transform. A rectangle's size
// and pivot position follow from its parent rectangle, its anchors, pivot, size delta and
// anchored position; applying the layout writes the pivot position into the Transform's local
// x and y, so rotation and scale of the hierarchy apply as for any object. A root canvas
// spans the screen with its pivot at the screen centre, so world x and y of widgets under it
// are screen pixels (origin bottom left). A screen-space-camera canvas with a world camera
// instead spans that camera's pixel rectangle on the camera's plane at planeDistance (turned
// and scaled to fill the view there); a world-space canvas keeps its own world rectangle.
// RectTransformUtility converts between screen points and rectangles through a camera
// (nullptr: overlay pixels).
//
// Automatic layout (groups, fitters, scaler) is in ui_layout.hpp, the geometry each graphic
// builds in ui_vertex.hpp and the draw list in ui_draw.hpp.
//
// Pointer input: EventSystem::current() takes every pointer (fingers and mouse buttons from
// Input in the frame's first step, or one pointer injected by tests), ray-casts the graphics
// of every active canvas (highest sortingOrder first, later siblings above earlier ones;
// overlay canvases above camera and world canvases, and those by their camera's depth) and
// sends enter, exit, down, up, click, drag, scroll and selection to the components
// implementing the handler interfaces.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/layout_element.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/text.hpp"
#include "engine/ui_vertex.hpp"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    void SetAnchorMin(Vector2 v) { anchorMin = v, Apply(); }
    void SetAnchorMax(Vector2 v) { anchorMax = v, Apply(); }
    void SetPivot(Vector2 v) { pivot = v, Apply(); }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition = v, Apply(); }
    void SetSizeDelta(Vector2 v);
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    enum class Axis { Horizontal = 0, Vertical = 1 };
    // Sets the size along the axis keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in this object's local space (pivot at the origin).
    Rect rect() const;
    // World corners: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vector3 out[4]) const;
    // True when the overlay screen point lies inside the rectangle (edges included).
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // The parent's rectangle, or nullptr when there is none.
    RectTransform* parentRect() const;

    // Writes the pivot positions of this rectangle and everything below it into the transforms.
    void Apply();

    void Awake() override { Apply(); }
    const char* typeName() const override { return "RectTransform"; }

private:
    void ApplySelf();
};

// Conversions between screen points and rectangles. A null camera means overlay pixels: the
// screen point is the world x and y.
struct RectTransformUtility {
    // The ray a screen point casts through the camera (overlay: along +z through (x, y)).
    static Ray ScreenPointToRay(const Camera* camera, Vector2 screenPoint);
    // Where the screen point's ray meets the rectangle's plane; false when it misses the plane
    // (parallel, or behind the camera).
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector3& worldPoint);
    // The same point in the rectangle's local space (pivot at the origin).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    // True when the screen point falls on the rectangle (edges included).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

// The RectTransform of an object, added when missing.
RectTransform& EnsureRectTransform(GameObject& go);

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    float scaleFactor = 1.0f;
    // Sprite pixels per unit at scale 1 (set by a canvas scaler).
    float referencePixelsPerUnit = 100.0f;
    // A nested canvas with this set draws and takes pointers at its own sortingOrder.
    bool overrideSorting = false;
    // The camera of a screen-space-camera canvas (and the event camera of a world-space one).
    Ref<Camera> worldCamera;
    // Distance of a screen-space-camera canvas in front of its camera.
    float planeDistance = 100.0f;

    // The camera pointer positions are converted with: none for overlay canvases (and camera
    // canvases without a camera), the world camera, or for a world-space canvas without one
    // the main camera.
    Camera* eventCamera() const;

    // True when no canvas is above this one.
    bool isRootCanvas() const;
    // The size a root canvas spans: the screen, or 1920 x 1080 when no screen size is set.
    static Vector2 ScreenSize();
    // Re-lays out every canvas (the event system does this before every ray cast).
    static void ForceUpdateCanvases();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    const char* typeName() const override { return "Canvas"; }

    // Set once the renderer warned of masks nested too deep on this canvas.
    bool maskDepthWarned_ = false;

private:
    void FitToScreen();
    void FitToCamera(const Camera& cam);
    std::weak_ptr<std::vector<Canvas*>> registry_;
};

// Alpha and interaction of a widget and everything below it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    const char* typeName() const override { return "CanvasGroup"; }
};

// The product of the alphas of the enabled canvas groups on the object and its parents.
float EffectiveGroupAlpha(const GameObject& go);
// False when an enabled canvas group on the object or above it is not interactable.
bool GroupsAllowInteraction(const GameObject& go);

// Something drawn by a canvas.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    // The nearest canvas above (or on) this object.
    Canvas* canvas() const;
    RectTransform& rectTransform() const { return EnsureRectTransform(gameObject()); }
    // Drawn alpha: the colour's alpha times the canvas groups'.
    float EffectiveAlpha() const { return color.a * rendererColor_.a * EffectiveGroupAlpha(gameObject()); }

    void Awake() override { EnsureRectTransform(gameObject()); }
    void OnEnable() override;
    void OnDisable() override;

    // ---- geometry (ui_graphic.cpp)
    // The graphic's vertices in its rectangle's local space, built again when something it
    // depends on changed (the rectangle, the colour, its own fields, a mesh modifier) or it
    // was marked dirty; then every enabled mesh modifier on the object runs over them.
    const VertexHelper& geometry();
    // Fills vh (cleared) with this graphic's vertices; the default is one quad of the rectangle.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // A hash of what the geometry depends on beyond the rectangle and colour (a subclass that
    // keeps public fields adds them); a change rebuilds the geometry.
    virtual uint64_t geometryKey() const { return 0; }
    // A hash of what the preferred size depends on; a change marks the layout for a rebuild.
    virtual uint64_t layoutKey() const { return 0; }
    // The texture drawn with the vertices (nullptr: white).
    virtual const Texture* mainTexture() const { return nullptr; }
    void SetVerticesDirty() { verticesDirty_ = true; }
    // Marks the layout around this graphic for a rebuild.
    void SetLayoutDirty();
    void SetAllDirty() { SetVerticesDirty(), SetLayoutDirty(); }
    // Times the geometry was built (tests and benchmarks: unchanged graphics are not rebuilt).
    int geometryBuildCount() const { return buildCount_; }
    void AddMeshModifier(IMeshModifier* m);
    void RemoveMeshModifier(IMeshModifier* m);

    // ---- cross-fades of the colour the graphic is drawn with (the vertex colour times this)
    // Targets are clamped to 0..1; a duration of 0 or less sets the target at once. Time is
    // unscaled with ignoreTimeScale, else scaled (a fade never ends while timeScale is 0).
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    Color canvasRendererColor() const { return rendererColor_; }
    void SetCanvasRendererColor(Color c) { rendererColor_ = c; }

    // Registry slot of an enabled graphic (the canvas update polls these).
    int registrySlot_ = -1;
    std::weak_ptr<void> registry_;
    uint64_t lastLayoutKey_ = 0;

private:
    VertexHelper geometry_;
    uint64_t builtKey_ = 0;
    bool verticesDirty_ = true;
    int buildCount_ = 0;
    std::vector<IMeshModifier*> modifiers_;
    Color rendererColor_ = Color::white();
    uint64_t fadeSerial_ = 0;
};

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic, public ILayoutElement {
public:
    std::shared_ptr<Sprite> sprite;
    // Drawn instead of sprite while set (a selectable's sprite swap).
    std::shared_ptr<Sprite> overrideSprite;
    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    // In data files the sprite is named by address and loaded when the image is created.
    AssetReference spriteAsset;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;
    // Scales the sprite's pixels per unit (sliced borders and tiles).
    float pixelsPerUnitMultiplier = 1.0f;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float v);

    // Sizes the rectangle to the sprite's pixels (at the canvas's reference pixels per unit).
    void SetNativeSize();
    // Sprite pixels per rectangle unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;
    void OnPopulateMesh(VertexHelper& vh) override;
    uint64_t geometryKey() const override;
    uint64_t layoutKey() const override;
    const Texture* mainTexture() const override;
    // The sprite's size (simple and filled), or its borders (sliced and tiled).
    float minWidth() const override;
    float minHeight() const override;
    float preferredWidth() const override;
    float preferredHeight() const override;

    void Awake() override;
    const char* typeName() const override { return "Image"; }

private:
    float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // The texture's asset (loaded when the image wakes without a texture).
    AssetReference textureAsset;
    Rect uvRect{0, 0, 1, 1};
    void Awake() override;
    void SetNativeSize();
    void OnPopulateMesh(VertexHelper& vh) override;
    uint64_t geometryKey() const override;
    const Texture* mainTexture() const override { return texture.get(); }
    const char* typeName() const override { return "RawImage"; }
};

// The plain interface text (TextAnchor and the layout: text.hpp). Rich-text tags act when
// supportRichText is set; sizes are laid out through the same engine as RichText.
class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::shared_ptr<Font> font;  // nullptr: the default font
    // In data files the font is named by address and loaded when the text is created.
    AssetReference fontAsset;
    FontStyle fontStyle = FontStyle::Normal;
    bool wrapping = true;
    TextOverflow overflow = TextOverflow::Overflow;
    float lineSpacing = 1;
    bool supportRichText = true;

    // The current layout, brought up to date.
    const TextLayout& layout() const;
    float preferredWidth() const override;
    float preferredHeight() const override;
    void OnPopulateMesh(VertexHelper& vh) override;
    uint64_t geometryKey() const override;
    uint64_t layoutKey() const override;
    void Awake() override;
    const char* typeName() const override { return "Text"; }

private:
    mutable TextLayout layout_;
    mutable bool warnedLength_ = false;
};

// ---------------------------------------------------------------- pointer events

enum class PointerButton : int32_t { Left = 0, Right = 1, Middle = 2 };

// One pointer's event: a finger (id 0 and up) or a mouse button (ids below 0).
struct PointerEventData {
    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    Vector2 position{0, 0};
    // Movement since this pointer's last event.
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    Vector2 scrollDelta{0, 0};
    // The object the pointer is over, the object that took the press, the object hit at the
    // press, and the object that takes the drag; handles, since a press may outlive its object.
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    // The event cameras of the canvases of pointerEnter and of the press (absent: overlay).
    Ref<Camera> enterEventCamera;
    Ref<Camera> pressEventCamera;
    bool dragging = false;
    int clickCount = 0;
    float clickTime = 0;  // unscaled time of the last press
    int64_t movedFrame = -1;
    bool used = false;
    void Use() { used = true; }
    // The pointer moved in the current frame.
    bool IsPointerMoving() const;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(PointerEventData& e) = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(PointerEventData& e) = 0;
};

enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
// How a selectable shows its state: none, by tinting its target graphic, by swapping the sprite
// of its target image, or by setting a trigger of the animator on its object.
enum class SelectableTransition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };

// A widget that takes pointer input and shows its state on its target graphic; the transition
// is applied once the state changed, after the frame's updates (at once the first time).
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    Ref<Graphic> targetGraphic;
    struct ColorBlock {
        Color normalColor = Color::white();
        Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
        Color pressedColor{0.78f, 0.78f, 0.78f, 1};
        Color selectedColor{0.96f, 0.96f, 0.96f, 1};
        Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
        // The tint is the state's colour times this, faded in over fadeDuration (unscaled time).
        float colorMultiplier = 1.0f;
        float fadeDuration = 0.1f;
    } colors;
    SelectableTransition transition = SelectableTransition::ColorTint;
    // Sprite swap: the target image shows these over its own sprite (none: its own).
    struct SpriteState {
        std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
    } spriteState;
    // Animation: the trigger of each state.
    struct AnimationTriggers {
        std::string normalTrigger = "Normal";
        std::string highlightedTrigger = "Highlighted";
        std::string pressedTrigger = "Pressed";
        std::string selectedTrigger = "Selected";
        std::string disabledTrigger = "Disabled";
    } animationTriggers;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable, enabled, active, and no canvas group above forbids it.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    // The tint the target graphic is drawn with now.
    Color currentTint() const;

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSelect(PointerEventData& e) override;
    void OnDeselect(PointerEventData& e) override;

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;
    // Shows the state now (the frame's LateUpdate does this when it changed).
    void ApplyTransition(bool instant);

protected:
    int shownState_ = -1;
    bool interactable_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
    bool selected_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    SerializableEvent<> onClick;

    // A click as the event system sends it: runs onClick when active and interactable.
    void OnPointerClick(PointerEventData& e) override;
    // Same as a click, from code.
    void Press();
    const char* typeName() const override { return "Button"; }
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // draw order within the canvases; higher is drawn later (on top)
    Camera* eventCamera = nullptr;  // the canvas's event camera; nullptr for overlay
};

// Routes pointers to the widgets. One per runtime. Every finger and mouse button is a pointer
// of its own: enter and exit as it moves; down to the topmost ray-cast target (bubbling to the
// first handler on it or a parent); up, and click when released over it, to the object that
// took the press; begin drag once it has moved more than pixelDragThreshold from the press,
// then drag and end drag, to the first drag handler at or above the press; scroll to the
// object under the mouse; select and deselect of the last pressed selectable. A pressed
// object destroyed or deactivated mid-press gets nothing more.
class EventSystem {
public:
    static EventSystem& current();

    int pixelDragThreshold = 10;
    // Presses of the same object closer than this (seconds) count up clickCount.
    float multiClickTime = 0.3f;

    // Graphics under the screen point, the topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    GameObject* TopmostAt(Vector2 screenPoint) const;
    // Also gives the event camera of the hit's canvas (nullptr for overlay or no hit).
    GameObject* TopmostAt(Vector2 screenPoint, Camera*& eventCamera) const;

    // One pointer, the left mouse button (tests): a move sends exits and enters; down and up
    // send down, up and click.
    void PointerMove(Vector2 position);
    void PointerDown(Vector2 position, PointerButton button = PointerButton::Left);
    void PointerUp(Vector2 position, PointerButton button = PointerButton::Left);
    // Move, down and up at one position.
    void Click(Vector2 position);
    // Routes this frame's pointer changes from Input (called by the frame's first step).
    void ProcessInput();

    bool IsPointerOverGameObject(int pointerId = -1) const;
    GameObject* hovered(int pointerId = -1) const;
    // The pointer's last event, or nullptr for a pointer never seen.
    const PointerEventData* pointer(int pointerId) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Deselects the current object and selects the new one (either may be none).
    void SetSelectedGameObject(GameObject* go);

    struct Pointer;
    EventSystem();
    ~EventSystem();

private:
    Pointer* Find(int id) const;
    Pointer* Get(int id);
    // The topmost target under the point and the camera its canvas is seen through.
    GameObject* HitAt(Vector2 p, Camera*& camera);
    void Move(Pointer& p, Vector2 position);
    void Down(Pointer& p, Vector2 position, PointerButton button);
    void Up(Pointer& p, Vector2 position, bool click);
    void ExitAll(Pointer& p);
    void Cancel(Pointer& p);
    void UpdateHover(Pointer& p);
    // The hit-test targets of every enabled root canvas, in draw order (the last drawn on top),
    // gathered once per frame of pointer input: a rectangle as a corner and two edge vectors.
    // Targets on camera and world canvases are tested through their camera instead.
    struct Target {
        Ref<Graphic> graphic;
        Ref<Camera> camera;
        Ref<RectTransform> rect;
        int sortingOrder = 0;
        int depth = 0;
        int rank = 0;  // canvases sharing an event camera (or none) share a rank
        Vector2 origin, u, v;
        float invCross = 0, epsU = 0, epsV = 0;
        int clip = -1;  // the innermost mask above it, in clips_ (each links to the next one out)
        bool Contains(Vector2 p) const;
    };
    // Inside the target and inside every mask above it.
    bool Hits(const Target& t, Vector2 p) const;
    static bool Shape(Target& target, const Matrix4x4& world, RectTransform* rt, Vector2 size, Camera* camera);
    void BuildTargets();
    void AddTargets(GameObject& go, const Matrix4x4& parentWorld, Vector2 parentSize, bool blocks, int order,
                    Camera* camera, int& depth, int clip);
    // Re-lays out every canvas, then gathers the targets.
    void RefreshCanvases();

    std::vector<std::unique_ptr<Pointer>> pointers_;
    Ref<GameObject> selected_;
    std::vector<Canvas*> canvases_;
    std::vector<Target> targets_;
    std::vector<Target> clips_;  // the rectangles of the masks (ui_mask.hpp)
    std::vector<GameObject*> chain_;
    Vector2 laidOutScreen_{0, 0};
};

// The screen point at the centre of a widget (tests aim injected pointers with it); for a
// widget on a camera or world canvas, as its canvas's event camera sees it.
Vector2 ScreenCenterOf(const RectTransform& rt);

}  // namespace engine
