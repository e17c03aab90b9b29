// The OpenGL renderer drawing a known scene offscreen (SDL's offscreen driver: EGL on llvmpipe).
// Pixels are compared with a tolerance of 2 of 255.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/light.hpp"
#include "engine/mesh.hpp"
#include "engine/post_process.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace engine;

// Window, screen and captures are 64 x 64, so pixel coordinates run from 0 to 63.
constexpr int kSize = 64;
const Color kClear{0.2f, 0.3f, 0.4f, 1.0f};
// Equal in all three channels, because Lambert below takes the red one for the whole colour.
const Color kAmbient{0.2f, 0.2f, 0.2f, 1.0f};
// With the ambient 0.2 the brightest diffuse factor is 0.8, so lit colours stay below 1 and are
// not clipped.
constexpr float kLightIntensity = 0.6f;
const Color kRed{0.8f, 0.2f, 0.2f, 1.0f};
const Color kGreen{0.2f, 0.8f, 0.2f, 1.0f};
const Color kBlue{0.2f, 0.2f, 0.8f, 1.0f};
const Color kFloor{0.6f, 0.6f, 0.6f, 1.0f};

using testing_support::CubeMesh;

// A flat 10 x 10 square at y = 0 facing up, with a normal at each corner for the lighting. The
// damage outline test turns it upright and uses it as a wall.
std::shared_ptr<Mesh> FloorMesh() {
    Mesh::Geometry g;
    g.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    g.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    g.subMeshes = {{0, 1, 2, 0, 2, 3}};
    auto m = std::make_shared<Mesh>();
    EXPECT_TRUE(m->SetGeometry(std::move(g)));
    return m;
}

class RenderDeviceTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QualitySettings::ResetForTests();
        Shader::ResetForTests();
        RenderSettings::ResetForTests();
        // The screen is given its size before the device exists, so the two agree from the first
        // frame.
        Screen::SetResolution(kSize, kSize, false);
        std::string why;
        device = MakeDevice(RenderDeviceOptions{}, &why);
        // Without a GL context there are no pixels to check, so the reason goes to the skip macro
        // instead of failing the test.
        if (!device) QM_SKIP_WITHOUT_GL(why);
        // The plain starting point: full scale, one sample, low range, no shadows and no
        // post-processing. Each test then turns on what it is about, so a difference between two
        // shots has one cause.
        RenderPipeline::SetRenderScale(1.0f);
        RenderPipeline::SetMsaaSampleCount(1);
        RenderPipeline::SetSupportsHDR(false);
        RenderPipeline::SetMainLightShadows(ShadowMode::None);
        RenderPipeline::SetPostProcessing(false);
        RenderSettings::SetAmbientLight(kAmbient);
    }
    // Forces the test size and a hidden window on the caller's options and keeps the rest. Callers
    // must check the result for null; why, if given, receives the reason.
    static std::unique_ptr<RenderDevice> MakeDevice(RenderDeviceOptions o, std::string* why = nullptr) {
        o.width = o.height = kSize;
        o.visible = false;
        return RenderDevice::Create(o, why);
    }
    void TearDown() override {
        // The device goes first, while the engine objects it draws from still exist; the
        // process-wide settings follow once the engine is down.
        device.reset();
        EngineTest::TearDown();
        QualitySettings::ResetForTests();
        Shader::ResetForTests();
        RenderSettings::ResetForTests();
    }

    MeshRenderer* AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh, const Color& c, Vector3 pos,
                          const std::string& shader = "Lit") {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        auto* r = go->AddComponent<MeshRenderer>();
        // Each object gets a material of its own, so changing one object's properties leaves the
        // others alone. The mesh may be shared, as the three cubes do.
        auto m = std::make_shared<Material>(shader);
        m->SetColor(c);
        r->SetSharedMaterial(m);
        return r;
    }
    Camera* AddCamera(const std::string& name, float depth = 0) {
        GameObject* go = GameObject::Create(name);
        auto* cam = go->AddComponent<Camera>();
        cam->depth = depth;
        // Fills its view with one known colour, so a pixel that no object covers can be predicted.
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = kClear;
        return cam;
    }
    // A floor, three coloured cubes, one directional light and a fixed camera.
    void BuildScene() {
        AddMesh("Floor", FloorMesh(), kFloor, {0, 0, 0});
        auto cube = CubeMesh();
        // A unit cube centred at 0.5 stands on the floor with its top at y = 1, which is where the
        // tests sample it.
        AddMesh("Red", cube, kRed, {-2, 0.5f, 0});
        AddMesh("Green", cube, kGreen, {0, 0.5f, 0});
        AddMesh("Blue", cube, kBlue, {2, 0.5f, 0});
        GameObject* lo = GameObject::Create("Sun");
        lo->transform().SetRotation(Quaternion::Euler(45, 90, 0));  // light travels towards +x and down
        sun = lo->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = kLightIntensity;
        // Permits shadows on the light itself; the pipeline's shadow mode, None by default here,
        // decides whether they appear.
        sun->shadows = LightShadows::Soft;
        camera = AddCamera("Main");
        camera->transform().SetPosition({0, 4, -7});
        camera->transform().SetRotation(Quaternion::Euler(30, 0, 0));
    }
    std::shared_ptr<Texture2D> Draw() {
        // The order matters: step the game, ask for the capture, then render, since RenderFrame is
        // what fills the requested texture. Each call also moves the game on by one frame, so two
        // shots are comparable only if the scene stands still.
        Frames(1);
        auto shot = std::make_shared<Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }
    // An unlit unit quad showing the texture, filling an orthographic camera's view.
    void ShowTexturedQuad(const std::shared_ptr<Texture2D>& tex) {
        camera = AddCamera("Main");
        camera->transform().SetPosition({0, 0, -1});
        camera->orthographic = true;
        // Half the height of the view: 0.5 shows one unit, exactly the quad. An 8 x 8 texture then
        // gives each texel 8 x 8 pixels, and pixel (1, 1) lies within texel (0, 0).
        camera->orthographicSize = 0.5f;
        Mesh::Geometry g;
        g.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        g.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        g.subMeshes = {{0, 1, 2, 0, 2, 3}};
        auto quad = std::make_shared<Mesh>();
        ASSERT_TRUE(quad->SetGeometry(std::move(g)));
        auto* r = AddMesh("Quad", quad, Color::white(), {0, 0, 0}, "Unlit");
        // AddMesh created this material for the quad alone, so the texture can be set on it
        // directly.
        r->sharedMaterials[0]->SetTexture("_MainTex", tex);
    }
    // The pixel where a world point lands.
    Color At(const Texture2D& t, Vector3 world) const {
        // Uses the fixture's camera, so a test must point that member at the camera which draws
        // the sampled object. Both screen points and texture rows count upwards, and no flip is
        // needed.
        const Vector3 s = camera->WorldToScreenPoint(world);
        return t.GetPixel(int(s.x), int(s.y));
    }

    // Owned here and replaced by tests that need other options. The camera and light pointers
    // below belong to their game objects and are not deleted by the fixture.
    std::unique_ptr<RenderDevice> device;
    Camera* camera = nullptr;
    // Set by BuildScene; tests that do not call it must not use it.
    Light* sun = nullptr;
};

void ExpectNear(const Color& got, const Color& want, float tolerance = 2.0f / 255.0f) {
    // Half a step is added for rounding to 8 bits, which makes the default limit 2.5 / 255, about
    // 0.0098 per channel. Alpha is not compared.
    EXPECT_NEAR(got.r, want.r, tolerance + 0.5f / 255.0f);
    EXPECT_NEAR(got.g, want.g, tolerance + 0.5f / 255.0f);
    EXPECT_NEAR(got.b, want.b, tolerance + 0.5f / 255.0f);
}

// base * (ambient + light * max(n . l, 0)), the lit program without specular and shadows.
Color Lambert(const Color& base, Vector3 normal, Vector3 toLight) {
    // A face turned away from the light gets 0 here, not a negative amount that would eat into the
    // ambient part.
    const float ndl = std::max(0.0f, Vector3::Dot(normal, toLight));
    // For an upward face under the scene's 45-degree light, n . l is 0.707 and k = 0.2 + 0.6 *
    // 0.707 = 0.624. The green cube's 0.8 becomes about 0.5.
    const float k = kAmbient.r + kLightIntensity * ndl;
    return {base.r * k, base.g * k, base.b * k, 1.0f};
}

TEST_F(RenderDeviceTest, KnownSceneClearColourAndLitFaceMatchTheLightingFormula) {
    BuildScene();
    // The formula has no highlight term, so the program must leave its own out as well.
    Shader::EnableKeyword("NoSpecular");
    auto shot = Draw();
    ExpectNear(shot->GetPixel(kSize / 2, kSize - 1), kClear);
    // The light's forward axis is the way the light travels; the formula wants the opposite
    // direction.
    const Vector3 toLight = -sun->transform().forward();
    ExpectNear(At(*shot, {0, 1, 0}), Lambert(kGreen, {0, 1, 0}, toLight));    // top of the green cube
    ExpectNear(At(*shot, {-2, 1, 0}), Lambert(kRed, {0, 1, 0}, toLight));
    ExpectNear(At(*shot, {-3, 0, -3}), Lambert(kFloor, {0, 1, 0}, toLight));
}

TEST_F(RenderDeviceTest, ShadowDarkensTheFloorBehindACubeOnlyWithShadowsOn) {
    BuildScene();
    Shader::EnableKeyword("NoSpecular");
    // The light falls at 45 degrees towards +x, so the blue cube, ending at x = 2.5 and 1 high,
    // shades the floor from 2.5 to 3.5. x = 3 is the middle of that strip, and z = -2 is well
    // outside the cube's width.
    const Vector3 shadowed{3.0f, 0, 0}, open{3.0f, 0, -2.0f};  // behind the blue cube along the light; beside it
    RenderPipeline::SetMainLightShadows(ShadowMode::Hard);
    auto hard = Draw();
    EXPECT_LT(At(*hard, shadowed).r + 0.1f, At(*hard, open).r);
    // In full shadow the ambient part is all that is left: 0.6 * 0.2 = 0.12, against about 0.37 in
    // the open.
    ExpectNear(At(*hard, shadowed), Color{kFloor.r * kAmbient.r, kFloor.g * kAmbient.g, kFloor.b * kAmbient.b, 1});
    RenderPipeline::SetMainLightShadows(ShadowMode::Soft);
    auto soft = Draw();
    // Soft edges may lighten the spot a little, so this asks for a clear difference and not for
    // the exact ambient value.
    EXPECT_LT(At(*soft, shadowed).r + 0.1f, At(*soft, open).r);
    RenderPipeline::SetMainLightShadows(ShadowMode::None);
    auto none = Draw();
    ExpectNear(At(*none, shadowed), At(*none, open));
    ExpectNear(At(*none, open), Lambert(kFloor, {0, 1, 0}, -sun->transform().forward()));
}

TEST_F(RenderDeviceTest, HalfRenderScaleKeepsTheLayout) {
    BuildScene();
    Shader::EnableKeyword("NoSpecular");
    auto full = Draw();
    RenderPipeline::SetRenderScale(0.5f);
    auto half = Draw();
    // The scale changes the size the scene is drawn at; the captured picture keeps the window's
    // size.
    EXPECT_EQ(half->width, kSize);
    ExpectNear(half->GetPixel(kSize / 2, kSize - 1), kClear);
    // Three open floor points, away from the cubes' edges, where scaling up would blend
    // neighbouring colours.
    for (Vector3 p : {Vector3{3, 0, -2}, Vector3{-3, 0, -3}, Vector3{0, 0, -4}}) ExpectNear(At(*half, p), At(*full, p));
}

TEST_F(RenderDeviceTest, HdrEqualsLowRangeForColoursBelowOne) {
    BuildScene();
    // Highlights stay on here, so some pixels may come near the top of the low range; the loop
    // leaves those out.
    auto ldr = Draw();
    RenderPipeline::SetSupportsHDR(true);
    auto hdr = Draw();
    int compared = 0;
    // Every third pixel in both directions: 22 x 22 = 484 samples.
    for (int y = 0; y < kSize; y += 3)
        for (int x = 0; x < kSize; x += 3) {
            const Color a = ldr->GetPixel(x, y);
            if (std::max({a.r, a.g, a.b}) > 0.85f) continue;
            ExpectNear(hdr->GetPixel(x, y), a);
            ++compared;
        }
    // Guards against passing with hardly a pixel compared, had the brightness limit skipped most
    // of them.
    EXPECT_GT(compared, 300);
}

TEST_F(RenderDeviceTest, FourSamplesChangeOnlyEdgePixels) {
    BuildScene();
    Shader::EnableKeyword("NoSpecular");
    auto one = Draw();
    RenderPipeline::SetMsaaSampleCount(4);
    auto four = Draw();
    int changed = 0;
    // The outermost pixels are left out because the edge search reads all eight neighbours.
    for (int y = 1; y < kSize - 1; ++y)
        for (int x = 1; x < kSize - 1; ++x) {
            const Color a = one->GetPixel(x, y), b = four->GetPixel(x, y);
            // The three channel differences are added up, so 6 / 255 allows 2 steps per channel.
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6.0f / 255.0f) continue;
            ++changed;
            // An edge: some neighbour differs clearly in the single-sample image.
            float most = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Color n = one->GetPixel(x + dx, y + dy);
                    most = std::max(most, std::abs(n.r - a.r) + std::abs(n.g - a.g) + std::abs(n.b - a.b));
                }
            EXPECT_GT(most, 0.05f) << "pixel " << x << "," << y << " changed away from any edge";
        }
    // If nothing changed at all, the four-sample setting had no effect and the loop above proved
    // nothing.
    EXPECT_GT(changed, 0);
}

TEST_F(RenderDeviceTest, NoSpecularFrameHasNoHighlight) {
    BuildScene();
    auto withSpecular = Draw();
    Shader::EnableKeyword("NoSpecular");
    auto without = Draw();
    float brighter = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Color a = withSpecular->GetPixel(x, y), b = without->GetPixel(x, y);
            brighter = std::max(brighter, (a.r + a.g + a.b) - (b.r + b.g + b.b));
            // A highlight adds light and takes none away; one rounding step per channel is
            // allowed.
            EXPECT_GE(a.r + a.g + a.b + 3.0f / 255.0f, b.r + b.g + b.b);
        }
    // Some pixel must be clearly brighter, otherwise the two shots would agree only because no
    // highlight was drawn.
    EXPECT_GT(brighter, 0.1f);
}

TEST_F(RenderDeviceTest, UnknownShaderDrawsLitWithOneWarning) {
    BuildScene();
    Shader::EnableKeyword("NoSpecular");
    auto* r = AddMesh("Odd", CubeMesh(), kGreen, {0, 0.5f, -2.0f}, "Mystery/Thing");
    (void)r;
    auto a = Draw();
    Draw();
    // Two frames were drawn, so the count also shows that the warning is not repeated per frame.
    EXPECT_EQ(log.CountMessage("Unknown shader 'Mystery/Thing'; drawing it with the lit program"), 1);
    // The added cube's top is at y = 1 around z = -2 and must match the lighting formula like a
    // normal lit object.
    ExpectNear(At(*a, {0, 1, -2}), Lambert(kGreen, {0, 1, 0}, -sun->transform().forward()));
}

// ---------------------------------------------------------------- cameras

TEST_F(RenderDeviceTest, CamerasDrawInDepthOrder) {
    // Created before the camera it must follow, so drawing in creation order would give the wrong
    // colour. Each camera clears the whole view, and the last one drawn decides the pixel.
    Camera* late = AddCamera("Late", 5);
    late->backgroundColor = Color::red();
    Camera* early = AddCamera("Early", -1);
    early->backgroundColor = Color::green();
    camera = early;
    auto shot = Draw();
    ExpectNear(shot->GetPixel(10, 10), Color::red());
    // -2 is now below the other camera's -1; the order has to be worked out anew from the current
    // depths.
    late->depth = -2;
    shot = Draw();
    ExpectNear(shot->GetPixel(10, 10), Color::green());
}

TEST_F(RenderDeviceTest, DepthOnlyCameraDrawsOverTheEarlierCamerasColour) {
    Camera* menu = AddCamera("Menu", 0);
    menu->backgroundColor = Color::blue();
    menu->cullingMask = 1u << 0;
    Camera* overlay = AddCamera("Overlay", 1);
    // Clears depth but not colour, so the menu's blue remains wherever the overlay draws nothing.
    overlay->clearFlags = CameraClearFlags::Depth;
    overlay->cullingMask = 1u << 5;
    for (Camera* c : {menu, overlay}) c->transform().SetPosition({0, 0, -5});
    auto* model = AddMesh("Preview", CubeMesh(), kRed, {0, 0, 0}, "Unlit");
    // Layer 5 is in the overlay's mask and not in the menu's, so a red pixel can come only from
    // the second camera.
    model->gameObject().SetLayer(5);
    camera = overlay;
    auto shot = Draw();
    ExpectNear(shot->GetPixel(2, 2), Color::blue());
    // The centre of the cube's front face, half a unit towards the camera.
    ExpectNear(At(*shot, {0, 0, -0.5f}), kRed);
}

TEST_F(RenderDeviceTest, RenderTextureTargetIsReadBack) {
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{16, 8, 24});
    ASSERT_TRUE(rt->Create());
    Camera* cam = AddCamera("ToTexture");
    cam->targetTexture = rt;
    cam->backgroundColor = Color::red();
    // With depth -1 it draws before the texture camera. The window must still be green afterwards,
    // which shows that the red clear went to the texture alone.
    Camera* main = AddCamera("Window", -1);
    main->backgroundColor = Color::green();
    camera = main;
    auto shot = Draw();
    ExpectNear(shot->GetPixel(5, 5), Color::green());
    Texture2D read;
    ASSERT_TRUE(ScreenCapture::ReadCameraTarget(*cam, read));
    EXPECT_EQ(read.width, 16);
    EXPECT_EQ(read.height, 8);
    // The far corner of a target that is not square; swapped sides or a viewport of the window's
    // size would not pass these checks.
    ExpectNear(read.GetPixel(15, 7), Color::red());
}

TEST_F(RenderDeviceTest, ManualRenderOfADisabledCameraDrawsOnce) {
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{8, 8, 24});
    ASSERT_TRUE(rt->Create());
    Camera* cam = AddCamera("Snapshot");
    cam->targetTexture = rt;
    cam->backgroundColor = Color::red();
    // A disabled camera takes no part in normal frames, which leaves Render as the way to make it
    // draw.
    cam->SetEnabled(false);
    camera = AddCamera("Window", -1);
    Draw();
    Texture2D read;
    ASSERT_TRUE(ScreenCapture::ReadCameraTarget(*cam, read));
    ExpectNear(read.GetPixel(4, 4), Color::black());  // new targets start black
    // Render only files a request; the picture is made by the RenderFrame inside the next Draw and
    // uses it up.
    cam->Render();
    Draw();
    ASSERT_TRUE(ScreenCapture::ReadCameraTarget(*cam, read));
    ExpectNear(read.GetPixel(4, 4), Color::red());
    cam->backgroundColor = Color::blue();
    Draw();  // no new request: the texture keeps the last render
    ASSERT_TRUE(ScreenCapture::ReadCameraTarget(*cam, read));
    ExpectNear(read.GetPixel(4, 4), Color::red());
}

TEST_F(RenderDeviceTest, ReleasedRenderTextureDrawsNothingWithOneWarning) {
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{8, 8, 24});
    ASSERT_TRUE(rt->Create());
    Camera* cam = AddCamera("Released");
    cam->targetTexture = rt;
    camera = AddCamera("Window", -1);
    // Released while the camera still refers to it: the object exists, but it has nothing to draw
    // into.
    rt->Release();
    Draw();
    Draw();
    EXPECT_EQ(log.CountMessage("Camera 'Released' renders into a texture that is not created; nothing drawn"), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    Texture2D read;
    // Reading such a target reports false instead of filling the texture.
    EXPECT_FALSE(ScreenCapture::ReadCameraTarget(*cam, read));
}

TEST_F(RenderDeviceTest, EmptyWindowDrawsNothingAndTheGameKeepsStepping) {
    BuildScene();
    Screen::SetResolution(0, 0, false);
    // Taken before the draw, so that a rise proves the game went on stepping although no camera
    // was drawn.
    const auto before = runtime().clock.frameCount;
    auto shot = Draw();
    EXPECT_EQ(device->stats().cameras, 0);
    EXPECT_EQ(shot->width, 0);
    EXPECT_GT(runtime().clock.frameCount, before);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(RenderDeviceTest, PointerPositionsOnAWindowSmallerThanTheScreenAreScaledIntoScreenPixels) {
    // A window kept at 64x64 shows a 128x96 picture: the same window point from SDL and from the
    // injector is one screen point, y up.
    device.reset();
    RenderDeviceOptions fixed;
    fixed.fixedWindowSize = true;
    device = MakeDevice(fixed);
    ASSERT_TRUE(device);
    Frames(1);  // the window's own opening events
    // The picture is now 2 times the window's width and 1.5 times its height; unequal factors
    // would reveal swapped axes.
    Screen::SetResolution(128, 96, false);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(window);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // The event carries the id of the window it belongs to, as a real one from SDL would.
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = 16;
    e.motion.y = 48;  // from the top
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Frames(1);
    // x is 16 * 2 = 32. y counts from the top in SDL, so 48 of 64 is 16 from the bottom, and 16 *
    // 1.5 = 24.
    EXPECT_EQ(Input::mousePosition(), (Vector2{32, 24}));
    // Moves away first; the pointer is already at the expected spot, and an ignored second move
    // would otherwise pass unseen.
    InputInjector::MouseMove({0, 0});
    InputInjector::MouseMove({16, 16});
    InputInjector::TouchBegin(0, {48, 32});
    Frames(1);
    EXPECT_EQ(Input::mousePosition(), (Vector2{32, 24}));
    ASSERT_EQ(Input::touchCount(), 1);
    // 48 * 2 = 96 and 32 * 1.5 = 48; injected points count y upwards already and are not flipped.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{96, 48}));
    // Relative motion is not scaled.
    InputInjector::MouseMoveBy({2, 3});
    Frames(1);
    EXPECT_EQ(Input::mouseDelta(), (Vector2{2, 3}));
}

TEST_F(RenderDeviceTest, ScreenshotIsWrittenTopRowFirstAndReadsBackThroughThePngDecoder) {
    Camera* top = AddCamera("Top");
    // Viewports are fractions of the screen with y upwards, so starting at 0.5 means the upper
    // half.
    top->rect = Rect{0, 0.5f, 1, 0.5f};
    top->backgroundColor = Color::red();
    Camera* bottom = AddCamera("Bottom");
    bottom->rect = Rect{0, 0, 1, 0.5f};
    bottom->backgroundColor = Color::blue();
    camera = bottom;
    const auto path = (dataDir() / "shot.png").string();
    // Only notes the path; the file is written while the next frame renders, so it cannot be read
    // before RenderFrame returns.
    ScreenCapture::CaptureScreenshot(path);
    Frames(1);
    device->RenderFrame();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Texture2D decoded;
    ASSERT_TRUE(decoded.LoadImage(bytes));
    EXPECT_EQ(decoded.width, kSize);
    EXPECT_EQ(decoded.height, kSize);
    // Row 61 lies in the upper half. A file stored in the wrong row order would show blue here and
    // red below.
    ExpectNear(decoded.GetPixel(10, kSize - 3), Color::red());  // rows bottom up, as GL reads them
    ExpectNear(decoded.GetPixel(10, 2), Color::blue());
}

}  // namespace

namespace {

TEST_F(RenderDeviceTest, HighlightFeatureTintsBodiesBehindAWall) {
    camera = AddCamera("Main");
    camera->transform().SetPosition({0, 0, -5});
    // Scaled to 0.2 thick around z = -2, so its front face is at -2.1, the point sampled below.
    // The body at z = 2 is completely hidden behind it.
    AddMesh("Wall", CubeMesh(), Color::white(), {0, 0, -2}, "Unlit")->transform().SetLocalScale({4, 4, 0.2f});
    auto* body = AddMesh("Body", CubeMesh(), kRed, {0, 0, 2}, "Unlit");
    body->gameObject().SetLayer(14);  // an attacker's body
    // Builds the block in a function called on the spot, so no half-filled block is left in the
    // test.
    body->SetPropertyBlock([] {
        PropertyBlock b;
        b.SetColor("_HighlightColor", Color{1, 0, 0, 0.5f});
        return b;
    }());
    auto off = Draw();
    ExpectNear(At(*off, {0, 0, -2.1f}), Color::white());
    ASSERT_TRUE(RenderPipeline::SetRendererFeatureActive("AttackerHighlight", true));
    auto on = Draw();
    // Half of red laid over white gives 1, 0.5, 0.5; the limit is slightly wider because blending
    // rounds once more.
    ExpectNear(At(*on, {0, 0, -2.1f}), Color{1, 0.5f, 0.5f, 1}, 3.0f / 255.0f);
    body->gameObject().SetLayer(13);  // a defender's body is not the attackers' highlight
    // The feature is still active here, so the white pixel is due to the layer alone.
    ExpectNear(At(*Draw(), {0, 0, -2.1f}), Color::white());
}

TEST_F(RenderDeviceTest, DissolveHidesTheModelAsTheAmountRises) {
    camera = AddCamera("Main");
    camera->transform().SetPosition({0, 0, -3});
    // Full ambient light makes the white model bright with no light in the scene.
    RenderSettings::SetAmbientLight(Color::white());
    auto* r = AddMesh("Model", CubeMesh(), Color::white(), {0, 0, 0}, "Dissolve");
    r->transform().SetLocalScale({3, 3, 3});
    auto count = [&](const Texture2D& t) {
        int n = 0;
        // Counts bright pixels: the model is white, while the background's red is 0.2 and falls
        // under the limit of 0.5.
        for (const Color& c : t.GetPixels()) n += c.r > 0.5f && std::abs(c.r - kClear.r) > 0.05f;
        return n;
    };
    r->sharedMaterials[0]->SetFloat("_Dissolve", 0.0f);
    const int whole = count(*Draw());
    r->sharedMaterials[0]->SetFloat("_Dissolve", 0.5f);
    const int half = count(*Draw());
    r->sharedMaterials[0]->SetFloat("_Dissolve", 1.01f);
    const int gone = count(*Draw());
    EXPECT_GT(whole, 1000);
    // Half dissolved should leave roughly half the pixels; a quarter to three quarters leaves room
    // for the pattern's unevenness.
    EXPECT_LT(half, whole * 3 / 4);
    EXPECT_GT(half, whole / 4);
    EXPECT_EQ(gone, 0);
}

TEST_F(RenderDeviceTest, DamageOutlineRingsEachDamagedShardAndCutsLongArrays) {
    camera = AddCamera("Main");
    camera->transform().SetPosition({0, 0, -3});
    RenderSettings::SetAmbientLight(Color::white());
    auto* r = AddMesh("Wall", FloorMesh(), Color{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0}, "DamageOutline");
    r->transform().SetRotation(Quaternion::Euler(-90, 0, 0));  // facing the camera
    // 20 more than the program's 100. The rest stay at the object's origin, so the ring sampled at
    // x = 1.5 comes from shard 0 alone.
    std::vector<Vector4> shards(120, Vector4{0, 0, 0, 0});
    shards[0] = {1, 0, 0, 0};
    PropertyBlock b;
    b.SetVectorArray("_shardObjectPosition", shards);
    b.SetFloat("_shardsDamagedCount", 120);
    b.SetFloat("_shardRadius", 0.5f);
    b.SetFloat("_EdgeFade", 0.1f);
    r->SetPropertyBlock(b);
    auto shot = Draw();
    // Shard 0 is at x = 1 with radius 0.5, so its ring passes through 1.5. Turning the wall about
    // the x axis leaves that x as it is.
    const Color ring = At(*shot, {1.5f, 0, 0});
    EXPECT_GT(ring.r, 0.9f);
    EXPECT_LT(ring.b, 0.2f);
    // About 1.7 from the origin and further from shard 0, well past the radius plus the fade.
    ExpectNear(At(*shot, {-1.2f, 1.2f, 0}), Color{0.5f, 0.5f, 0.5f, 1});  // away from every shard
    Draw();
    // Drawn twice, reported once; the array is cut to what the program takes and the object still
    // shows.
    EXPECT_EQ(log.CountMessage("'_shardObjectPosition' of 'Wall' has 120 entries; the program takes 100"), 1);
}

TEST_F(RenderDeviceTest, PostProcessingAppliesTheVolumeOnlyWhenTheCameraAsks) {
    camera = AddCamera("Main");
    camera->backgroundColor = Color{0.4f, 0.4f, 0.4f, 1};
    auto profile = std::make_shared<PostProcessProfile>();
    profile->settings[PostProcessSetting::exposure] = 1.0f;  // one stop: twice as bright
    auto* v = GameObject::Create("Volume")->AddComponent<PostProcessVolume>();
    v->profile = profile;
    RenderPipeline::SetPostProcessing(true);
    // The pipeline allows the effects but the camera has not asked for them, so the volume changes
    // nothing.
    ExpectNear(Draw()->GetPixel(5, 5), Color{0.4f, 0.4f, 0.4f, 1});
    camera->renderPostProcessing = true;
    // With both switches on, one stop doubles 0.4 to 0.8.
    ExpectNear(Draw()->GetPixel(5, 5), Color{0.8f, 0.8f, 0.8f, 1});
    RenderPipeline::SetPostProcessing(false);
    // The pipeline switch wins although the camera still asks.
    ExpectNear(Draw()->GetPixel(5, 5), Color{0.4f, 0.4f, 0.4f, 1});
}

TEST_F(RenderDeviceTest, TexturesUploadOnApplyAndDropMipLevelsByTheLimit) {
    auto tex = std::make_shared<Texture2D>(8, 8, TextureFormat::RGBA32, true);
    // Takes the nearest texel without mixing, so a single differing texel can be read exactly.
    tex->filterMode = FilterMode::Point;
    std::vector<Color> px(64, Color::red());
    px[0] = Color::blue();  // one corner texel differs: averaged away when levels are dropped
    tex->SetPixels(px);
    tex->Apply();
    ShowTexturedQuad(tex);
    auto full = Draw();
    ExpectNear(full->GetPixel(1, 1), Color::blue());
    EXPECT_FALSE(tex->uploadPending());
    // Changes the copy in memory only; the device keeps showing the old texel until Apply queues
    // an upload.
    tex->SetPixel(0, 0, Color::green());
    ExpectNear(Draw()->GetPixel(1, 1), Color::blue());  // not applied yet
    tex->Apply();
    ExpectNear(Draw()->GetPixel(1, 1), Color::green());
    // Three levels fewer: 8, 4, 2, 1. The one texel left is the average of all 64.
    QualitySettings::SetGlobalTextureMipmapLimit(3);  // 1 x 1
    tex->Apply();
    const Color c = Draw()->GetPixel(1, 1);
    // 63 of the 64 texels are red, so the average is about 0.984 and not a full 1.
    EXPECT_NEAR(c.r, 63.0f / 64.0f, 3.0f / 255.0f);
    EXPECT_NEAR(c.g, 0.0f, 3.0f / 255.0f);
}

// A scene program that fails to compile logs the driver's message once and its objects draw in
// the error colour; the frame goes on.
TEST_F(RenderDeviceTest, ProgramThatFailsToCompileLogsOnceAndDrawsTheErrorColour) {
    device.reset();
    RenderDeviceOptions o;
    // Put in front of the program text, where the error directive stops compilation whatever
    // follows it.
    o.programPrelude = "#error deliberately broken\n";
    device = MakeDevice(o);
    ASSERT_TRUE(device);
    BuildScene();
    auto first = Draw();
    // The number of programs a frame compiles is not fixed here, so the first count is kept and
    // the second frame must not raise it.
    const int failures = log.CountSubstring("failed to compile");
    EXPECT_GE(failures, 1);
    auto second = Draw();
    EXPECT_EQ(log.CountSubstring("failed to compile"), failures);  // once per program, not per frame
    ExpectNear(At(*second, {0, 1, 0}), Color{1, 0, 1, 1});
    // The clear does not depend on the broken programs, so the background keeps its colour.
    ExpectNear(second->GetPixel(kSize / 2, kSize - 1), kClear);
}

// A texture larger than the device allows is scaled down at upload with one warning.
TEST_F(RenderDeviceTest, OversizedTextureIsScaledDownAtUploadWithOneWarning) {
    device.reset();
    RenderDeviceOptions o;
    // Lowers the limit far below what real devices offer, so a small 16 x 16 texture is already
    // too large.
    o.maxTextureSize = 4;
    device = MakeDevice(o);
    ASSERT_TRUE(device);
    auto tex = std::make_shared<Texture2D>(16, 16, TextureFormat::RGBA32, false);
    tex->name = "big";
    tex->filterMode = FilterMode::Point;
    std::vector<Color> px(256, Color::red());
    // Four of 16 columns become one of four after scaling, an exact fit, so the blue column does
    // not mix with the red.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x) px[size_t(y) * 16 + size_t(x)] = Color::blue();  // the left quarter
    tex->SetPixels(px);
    tex->Apply();
    ShowTexturedQuad(tex);
    auto shot = Draw();
    EXPECT_EQ(log.CountSubstring("is larger than the device allows; scaled to 4x4"), 1);
    // Each texel of the copy covers 16 pixels: pixel 2 falls in the first column and pixel 61 in
    // the last.
    ExpectNear(shot->GetPixel(2, kSize / 2), Color::blue());  // the 4 x 4 copy keeps the layout
    ExpectNear(shot->GetPixel(kSize - 3, kSize / 2), Color::red());
    // Uploads the same texture again, which scales it down again but must not warn a second time.
    tex->Apply();
    Draw();
    EXPECT_EQ(log.CountSubstring("is larger than the device allows; scaled to 4x4"), 1);
}

#ifndef NDEBUG
// In developer builds the driver's debug messages are logged, each distinct one once.
TEST_F(RenderDeviceTest, DriverDebugMessagesAreLoggedOnceEach) {
    // Debug output is part of OpenGL from 4.3 on and an extension before that; without either, the
    // insert call below cannot be used.
    if (!(epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")))
        GTEST_SKIP() << "The context has no debug output";
    const char* text = "deliberate test message";
    // The same text three times, to be logged once.
    for (int i = 0; i < 3; ++i)
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 1, GL_DEBUG_SEVERITY_HIGH, -1, text);
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PERFORMANCE, 2, GL_DEBUG_SEVERITY_MEDIUM, -1,
                         "another message");
    // Read straight after the inserts, with no frame drawn, so messages must have been logged by
    // the time the calls return.
    EXPECT_EQ(log.CountMessage("GL: deliberate test message"), 1);
    EXPECT_EQ(log.messages(LogType::Error).size(), 1u);
    EXPECT_EQ(log.CountMessage("GL: another message"), 1);  // not an error: a warning
    EXPECT_EQ(log.messages(LogType::Warning).size(), 1u);
}
#endif

}  // namespace
