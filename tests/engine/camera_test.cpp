// Cameras: projection and conversions, cameras without pixels, the main camera, and
// camera and world canvases taking pointer input where they are drawn.

#include <cmath>
#include <functional>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// The hand-computed screen points below hold for 1920 x 1080 only, so each test runs at that size.
// The resolution outlives a test, so the old one is saved before the change and put back before
// the base class tears down.
class CameraTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = Screen::currentResolution();
        Screen::SetResolution(1920, 1080, false);
    }
    void TearDown() override {
        Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }
    Camera* MakeCamera(const std::string& name = "Camera") {
        return GameObject::Create(name)->AddComponent<Camera>();
    }
    Resolution saved_;
};

// False for NaN as well as for infinity, so it catches 0/0 and x/0 alike.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A failure is reported at the lines in this helper, so the text tells which of the caller's
// checks it was. All three axes are compared even if the first one fails.
void ExpectNear(Vector3 a, Vector3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct ConversionCase {
    const char* name;
    // Run on a fresh camera before the conversion. The z of the expected screen point is the
    // distance along the camera's view direction in world units, not a depth from 0 to 1.
    std::function<void(Camera&)> setup;
    Vector3 world;
    Vector3 screen;  // hand-computed
};

TEST_F(CameraTest, ConversionsMatchHandComputedPointsAndRoundTrip) {
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{256, 128});
    // The texture must be created first, since a camera with a released target counts as having no
    // pixels. At 256 x 128 its aspect is 2, so the point {10, 5, 5} falls on the top right corner.
    ASSERT_TRUE(rt->Create());
    auto persp90 = [](Camera& c) { c.fieldOfView = 90; };
    const float aspect = 1920.0f / 1080.0f;
    const std::vector<ConversionCase> cases = {
        {"centre", persp90, {0, 0, 10}, {960, 540, 10}},
        // tan 45 = 1: at 10 m the half height is 10 and the half width 10 * 16/9.
        {"right", persp90, {10, 0, 10}, {960 + 960 * 10 / (10 * aspect), 540, 10}},
        {"top edge", persp90, {0, 10, 10}, {960, 1080, 10}},
        {"right half viewport", [](Camera& c) { c.fieldOfView = 90, c.rect = {0.5f, 0, 0.5f, 1}; }, {0, 10, 10},
         {1440, 1080, 10}},
        {"lower left quarter", [](Camera& c) { c.fieldOfView = 90, c.rect = {0, 0, 0.5f, 0.5f}; }, {-5 * aspect, -5, 5},
         {0, 0, 5}},
        {"orthographic", [](Camera& c) { c.orthographic = true, c.orthographicSize = 5; }, {-5 * aspect, 5, 3},
         {0, 1080, 3}},
        {"render texture", [&](Camera& c) { c.fieldOfView = 90, c.targetTexture = rt; }, {10, 5, 5}, {256, 128, 5}},
        {"turned and moved",
         [](Camera& c) {
             c.fieldOfView = 90;
             // Turned by 90 degrees the camera looks along +x. From {0, 0, -10} the point {10, 0,
             // -10} is then 10 straight ahead, in the middle of the screen.
             c.transform().SetPositionAndRotation({0, 0, -10}, Quaternion::Euler(0, 90, 0));
         },
         {10, 0, -10}, {960, 540, 10}},
        // Behind the camera: z is negative and x mirrors, as the projection gives it.
        {"behind", persp90, {5, 0, -10}, {960 - 960 * 5 / (10 * aspect), 540, -10}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = MakeCamera(c.name);
        c.setup(*cam);
        const Vector3 s = cam->WorldToScreenPoint(c.world);
        ExpectNear(s, c.screen, 1e-2f, "screen point");
        const Rect pr = cam->pixelRect();
        const Vector3 vp = cam->WorldToViewportPoint(c.world);
        // Viewport points run from 0 to 1 across the camera's own pixel rectangle. With the right
        // half viewport, x = 960 + 0.5 * 960 = 1440.
        ExpectNear({pr.x + vp.x * pr.width, pr.y + vp.y * pr.height, vp.z}, s, 1e-2f, "viewport point");
        // The matrices agree with the conversion (clip z runs 0..1 from near to far).
        const Vector4 clip =
            cam->projectionMatrix() * ToVector4(cam->worldToCameraMatrix().MultiplyPoint3x4(c.world), 1.0f);
        // After the division by w the visible range is -1 to 1, and this moves it to 0 to 1. For
        // the case "right" the quotient is 10 / 17.78 = 0.5625, which gives a viewport x of
        // 0.78125.
        EXPECT_NEAR(0.5f + 0.5f * clip.x / clip.w, vp.x, 1e-4f);
        EXPECT_NEAR(0.5f + 0.5f * clip.y / clip.w, vp.y, 1e-4f);
        // A point behind the camera has no ray going forward to it, so the checks of the way back
        // are left out for it.
        if (s.z <= 0) continue;
        ExpectNear(cam->ScreenToWorldPoint(s), c.world, 1e-3f, "round trip");
        ExpectNear(cam->ViewportToWorldPoint(vp), c.world, 1e-3f, "viewport round trip");
        const Ray ray = cam->ScreenPointToRay(s);
        EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
        const Vector3 toPoint = c.world - ray.origin;
        // The direction has length 1, so the dot product is the distance along the ray to the
        // place nearest the point. A positive value means the point lies ahead, and GetPoint must
        // then land on it.
        const float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0.0f);
        ExpectNear(ray.GetPoint(along), c.world, 1e-3f, "ray passes the point");
    }
    // Depth: the near plane maps to clip z 0, the far plane to 1.
    Camera* cam = MakeCamera();
    cam->nearClipPlane = 1, cam->farClipPlane = 100;
    // The point is given in camera space on the view axis, so only z and w matter.
    auto depthAt = [&](float z) {
        Vector4 clip = cam->projectionMatrix() * Vector4{0, 0, z, 1};
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depthAt(1), 0.0f, 1e-6f);
    EXPECT_NEAR(depthAt(100), 1.0f, 1e-6f);
}

TEST_F(CameraTest, CamerasWithoutPixelsStayFiniteAndDoNotRender) {
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{64, 64});
    ASSERT_TRUE(rt->Create());
    const std::vector<std::pair<const char*, std::function<void(Camera&)>>> cases = {
        {"zero viewport", [](Camera& c) { c.rect = {0.3f, 0.3f, 0, 0.5f}; }},
        {"released target", [&](Camera& c) { c.targetTexture = rt, rt->Release(); }},
        {"minimised window", [](Camera&) { Screen::SetResolution(0, 0, false); }},
    };
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        // Each case counts its own warnings, so those of the case before have to go.
        log.Clear();
        Camera* cam = MakeCamera(name);
        setup(*cam);
        const Vector3 s = cam->WorldToScreenPoint({3, 4, 10});
        EXPECT_TRUE(Finite(s));
        // Depth does not depend on the pixel size, so it stays right even though x and y have no
        // meaningful place.
        EXPECT_FLOAT_EQ(s.z, 10.0f);
        EXPECT_TRUE(Finite(cam->WorldToViewportPoint({3, 4, 10})));
        EXPECT_TRUE(Finite(cam->ScreenToWorldPoint({100, 100, 5})));
        EXPECT_TRUE(Finite(cam->ViewportToWorldPoint({0.2f, 0.7f, 5})));
        // The zero vector tells the caller that there is no ray. Code that uses the direction has
        // to expect it here.
        EXPECT_EQ(cam->ScreenPointToRay({100, 100, 0}).direction, Vector3::zero());
        // A fallback of 1 in place of a division by a height of zero, which would spread into the
        // projection matrix.
        EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
        cam->Render();
        // The second call shows that the warning is not repeated with each skipped render, and
        // that skipped renders are not counted.
        cam->Render();
        EXPECT_EQ(cam->renderCount(), 0);
        EXPECT_EQ(log.Count(LogType::Warning), 1);
        // Needed after the minimised window, and harmless for the other cases, which left the
        // screen as it was.
        Screen::SetResolution(1920, 1080, false);
    }
}

TEST_F(CameraTest, PointOnTheCameraPlaneProjectsFinitelyWithZeroDepth) {
    Camera* cam = MakeCamera();
    // With z = 0 the perspective division is by zero: 0/0 for the origin and 5/0 for the second
    // point.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{5, 0, 0}, Vector3{-2, 3, 0}}) {
        const Vector3 s = cam->WorldToScreenPoint(p);
        EXPECT_TRUE(Finite(s));
        EXPECT_EQ(s.z, 0.0f);
    }
    // Off to the right on the plane lands far to the right, not at infinity.
    EXPECT_GT(cam->WorldToScreenPoint({5, 0, 0}).x, 1920.0f);
}

TEST_F(CameraTest, OutOfRangeLensIsClampedWithOneWarningPerCamera) {
    Camera* cam = MakeCamera("Broken");
    cam->fieldOfView = 0;
    // The near plane lies beyond the far plane, so here each value is bad only in relation to the
    // other.
    cam->nearClipPlane = 5;
    cam->farClipPlane = 1;
    cam->orthographicSize = -1;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Finite(cam->WorldToScreenPoint({1, 1, 10})));
    // Another bad value after the first warning, met by a different conversion. The orthographic
    // switch below then brings the size of -1 into use. Neither may add a second warning.
    cam->fieldOfView = 180;
    EXPECT_TRUE(Finite(cam->ScreenToWorldPoint({10, 10, 10})));
    cam->orthographic = true;
    EXPECT_TRUE(Finite(cam->WorldToScreenPoint({1, 1, 10})));
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(log.ContainsSubstring("Camera 'Broken': lens out of range, clamped"));
    Camera* other = MakeCamera("Other");
    other->fieldOfView = -3;
    (void)other->WorldToScreenPoint({0, 0, 1});
    // The warning is remembered for each camera, so the one already given for "Broken" does not
    // silence this one.
    EXPECT_EQ(log.Count(LogType::Warning), 2);
    // A camera created with a bad lens (as from data) is clamped in place when it wakes.
    auto* go = GameObject::Create("Sleeper");
    // The object must be inactive before the camera is added. Otherwise the camera would wake at
    // once with its default lens, before the bad values were set.
    go->SetActive(false);
    Camera* late = go->AddComponent<Camera>();
    late->fieldOfView = 200;
    late->farClipPlane = 0.1f;
    go->SetActive(true);
    EXPECT_FLOAT_EQ(late->fieldOfView, 179.0f);
    // The far plane was put at 0.1, and a usable depth range needs it beyond the near plane.
    EXPECT_GT(late->farClipPlane, late->nearClipPlane);
}

TEST_F(CameraTest, MainCameraCopyFromAndRenderCounting) {
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    Camera* c = MakeCamera("C");
    EXPECT_EQ(Camera::main(), nullptr);  // none tagged
    b->gameObject().SetTag("MainCamera");
    c->gameObject().SetTag("MainCamera");
    // Both b and c carry the tag, and b was created first.
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    // A disabled camera is passed over even though it keeps its tag.
    EXPECT_EQ(Camera::main(), c);
    b->SetEnabled(true);
    a->depth = 5;
    c->depth = -1;
    // Sorted by rising depth: c at -1, b at its untouched default, a at 5. Creation order would
    // have given a, b, c.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{c, b, a}));
    Destroy(&b->gameObject());
    Frames(1);
    EXPECT_EQ(Camera::main(), c);
    Destroy(&c->gameObject());
    Frames(1);
    // Camera a is still there and enabled, but it has no tag, and an untagged camera does not
    // stand in as the main one.
    EXPECT_EQ(Camera::main(), nullptr);

    // CopyFrom takes the settings and leaves the pose.
    a->fieldOfView = 35, a->orthographic = true, a->cullingMask = 0x10, a->rect = {0, 0, 0.5f, 1};
    a->clearFlags = CameraClearFlags::SolidColor, a->renderPostProcessing = true;
    Camera* d = MakeCamera("D");
    d->transform().SetPosition({1, 2, 3});
    d->CopyFrom(*a);
    EXPECT_EQ(d->fieldOfView, 35);
    EXPECT_TRUE(d->orthographic);
    EXPECT_EQ(d->cullingMask, 0x10u);
    EXPECT_EQ(d->rect, (Rect{0, 0, 0.5f, 1}));
    // The depth of 5 was set on a further up, before the sorting check.
    EXPECT_EQ(d->depth, 5);
    EXPECT_EQ(d->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_TRUE(d->renderPostProcessing);
    EXPECT_EQ(d->transform().position(), (Vector3{1, 2, 3}));

    // Render renders also while the camera is disabled.
    d->SetEnabled(false);
    d->Render();
    d->Render();
    EXPECT_EQ(d->renderCount(), 2);
}

// ---------------------------------------------------------------- canvases

class CountingButton : public Button {
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData& e) override {
        // Counts first and then hands the event on, so the button still behaves as a normal one.
        ++clicks;
        Button::OnPointerClick(e);
    }
};

TEST_F(CameraTest, ButtonOnACameraCanvasTakesPressesWhereItIsDrawn) {
    Camera* cam = MakeCamera("UICam");
    cam->fieldOfView = 90;
    // Moved and turned on purpose: a canvas that stayed at the world origin or ignored the
    // camera's rotation would fail the checks below.
    cam->transform().SetPositionAndRotation({3, 1, -4}, Quaternion::Euler(0, 30, 0));
    auto* canvasGo = GameObject::Create("Canvas");
    auto* canvas = canvasGo->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    auto* buttonGo = GameObject::Create("Button");
    buttonGo->transform().SetParent(&canvasGo->transform());
    auto& rt = EnsureRectTransform(*buttonGo);
    rt.anchoredPosition = {400, -200};  // right of and below the centre, in canvas pixels
    rt.sizeDelta = {200, 100};
    // The image gives the pointer something to hit. In the overlay test below, an image alone is
    // enough to take the point.
    buttonGo->AddComponent<Image>();
    auto* button = buttonGo->AddComponent<CountingButton>();
    // No frame is run in this test, so the layout has to be brought up to date by hand before
    // positions are read.
    Canvas::ForceUpdateCanvases();

    // The canvas lies on the camera's plane at the plane distance.
    const Vector3 toCanvas = canvasGo->transform().position() - cam->transform().position();
    // The dot product with the view direction measures the distance along the axis, which is what
    // planeDistance sets.
    EXPECT_NEAR(Vector3::Dot(toCanvas, cam->transform().forward()), 10.0f, 1e-3f);
    // The button is drawn at centre + its offset in pixels.
    const Vector2 drawn = ScreenCenterOf(rt);
    EXPECT_NEAR(drawn.x, 960 + 400, 1e-2f);
    EXPECT_NEAR(drawn.y, 540 - 200, 1e-2f);

    EventSystem::current().Click(drawn);
    EXPECT_EQ(button->clicks, 1);
    // The button is 200 wide, so it ends 100 from its centre and a click 150 away misses it.
    EventSystem::current().Click({drawn.x + 150, drawn.y});  // beside it
    EventSystem::current().Click({960 + 400, 540 + 200});     // where overlay pixels would put it
    EXPECT_EQ(button->clicks, 1);

    // Local points against hand-computed values: 50 px right and 20 px up of the centre.
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {drawn.x + 50, drawn.y + 20}, cam, local));
    EXPECT_NEAR(local.x, 50, 1e-2f);
    EXPECT_NEAR(local.y, 20, 1e-2f);
    // The half size is 100 by 50, so {99, -49} is one pixel inside on both axes, while 101 to the
    // right is just outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {drawn.x + 99, drawn.y - 49}, cam));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {drawn.x + 101, drawn.y}, cam));
    Vector3 world;
    // From the screen to the canvas plane in the world and back again must end at the starting
    // pixel.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, drawn, cam, world));
    Vector2 back = RectTransformUtility::WorldToScreenPoint(cam, world);
    EXPECT_NEAR(back.x, drawn.x, 1e-2f);
    EXPECT_NEAR(back.y, drawn.y, 1e-2f);
}

TEST_F(CameraTest, RectangleHelpersWithoutACameraUseOverlayPixelsAndMissBehindTheCamera) {
    auto* canvas = GameObject::Create("Overlay")->AddComponent<Canvas>();
    auto* go = GameObject::Create("Panel");
    go->transform().SetParent(&canvas->transform());
    auto& rt = EnsureRectTransform(*go);
    rt.SetAnchoredPosition({100, 50});
    rt.SetSizeDelta({40, 20});
    Vector2 local;
    // The panel's centre is at 960 + 100 and 540 + 50, so {1070, 595} is 10 to the right of it and
    // 5 above.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {1070, 595}, nullptr, local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 5, 1e-3f);
    // With no camera the world x and y are taken as pixels and z is dropped.
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, {7, 8, 9}), (Vector2{7, 8}));

    // A world rectangle behind a camera: the ray misses its plane.
    Camera* cam = MakeCamera();
    auto* worldCanvas = GameObject::Create("World")->AddComponent<Canvas>();
    worldCanvas->renderMode = RenderMode::WorldSpace;
    // The camera stands at the origin and looks along +z, so this plane can only be reached by
    // going backwards along the ray.
    worldCanvas->transform().SetPosition({0, 0, -5});
    auto& wrt = EnsureRectTransform(worldCanvas->gameObject());
    wrt.sizeDelta = {10, 10};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(wrt, {960, 540}, cam, local));
    // In front of it, the centre of the screen hits the centre of the rectangle.
    worldCanvas->transform().SetPosition({0, 0, 5});
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(wrt, {960, 540}, cam, local));
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    // Turned edge-on to the camera, the plane is parallel to the ray.
    worldCanvas->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    // The ray runs at right angles to the plane's normal, so there is no single crossing point,
    // and the helper reports a miss.
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(wrt, {960, 540}, cam, local));
}

TEST_F(CameraTest, WorldCanvasButtonUsesTheMainCameraAndOverlayStaysOnTop) {
    Camera* cam = MakeCamera("Main");
    // The canvas is given no worldCamera, so the tag is what links it to this camera.
    cam->gameObject().SetTag("MainCamera");
    auto* worldCanvas = GameObject::Create("World")->AddComponent<Canvas>();
    worldCanvas->renderMode = RenderMode::WorldSpace;
    worldCanvas->transform().SetPosition({0, 0, 10});
    // Scaled by 0.01, the 400 x 400 rectangle is 4 units wide in the world, and at 10 units away
    // it lies around the centre of the view.
    worldCanvas->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    EnsureRectTransform(worldCanvas->gameObject()).sizeDelta = {400, 400};
    worldCanvas->gameObject().AddComponent<Image>();
    auto* button = worldCanvas->gameObject().AddComponent<CountingButton>();
    const Vector2 centre = ScreenCenterOf(*worldCanvas->GetComponent<RectTransform>());
    EXPECT_NEAR(centre.x, 960, 1e-2f);
    EXPECT_NEAR(centre.y, 540, 1e-2f);
    EventSystem::current().Click({960, 540});
    EXPECT_EQ(button->clicks, 1);
    Camera* hitCamera = nullptr;
    EXPECT_EQ(EventSystem::current().TopmostAt({960, 540}, hitCamera), &worldCanvas->gameObject());
    EXPECT_EQ(hitCamera, cam);

    // An overlay image over the same point takes it, whatever the sorting orders.
    auto* overlay = GameObject::Create("Overlay")->AddComponent<Canvas>();
    overlay->sortingOrder = -10;
    // The orders are set against the expected result: if they decided between the two kinds of
    // canvas, the world canvas would win with 10 over -10.
    worldCanvas->sortingOrder = 10;
    auto* cover = GameObject::Create("Cover");
    cover->transform().SetParent(&overlay->transform());
    EnsureRectTransform(*cover).sizeDelta = {100, 100};
    cover->AddComponent<Image>();
    EXPECT_EQ(EventSystem::current().TopmostAt({960, 540}, hitCamera), cover);
    // hitCamera still held the main camera from the call before, so TopmostAt must write null for
    // an overlay hit and not leave it alone.
    EXPECT_EQ(hitCamera, nullptr);
}

}  // namespace
