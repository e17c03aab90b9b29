#pragma once
// The window and its OpenGL 3.3 core renderer (SDL2 + libepoxy, both only inside
// render_device.cpp). Headless runs never create one: everything else in the engine works
// without it, and Camera::Render() is then only counted.
//
// A frame (RenderFrame, called after the runtime's step): device copies of changed or freed
// meshes, textures and render textures are brought up to date; the main light's shadow map is
// drawn; every camera of FramePlanner::Cameras() draws in order into its render texture or
// into the scene target (window size times the render scale, multisampled and 16-bit float per
// the current quality level); the scene target is stretched onto the window through the tone
// map and the post-processing of the last window camera that asks for it; the overlay
// canvases are drawn (ui_batch.hpp: batches by texture and clip rectangle in one dynamic
// buffer, rect masks through the scissor rectangle); the interface pass hook runs;
// a requested screenshot is read from the back buffer; the developer overlay is drawn (after
// the capture, so screenshots show the player's picture only); the buffers are swapped.
// A minimised or empty window draws nothing and makes no targets.

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Camera;
class RenderTexture;
class Texture2D;

struct RenderDeviceOptions {
    // 0: the Screen resolution.
    int width = 0;
    int height = 0;
    bool fullScreen = false;
    // True keeps the window at its first size: a later Screen resolution (a device setting)
    // scales the picture drawn into the window instead of resizing it or making it full-screen.
    bool fixedWindowSize = false;
    // False keeps the window hidden (offscreen tests, benchmarks).
    bool visible = true;
    std::string title = "Quelmark";
    // 0: the device's own largest texture size; a smaller value caps it (a device that offers
    // less), so larger textures are scaled down at upload.
    int maxTextureSize = 0;
    // Source lines put before the scene programs' own (not the error program's), for shader
    // diagnostics; a prelude that does not compile makes those programs draw the error colour.
    std::string programPrelude;
};

struct RenderStats {
    int cameras = 0;
    int draws = 0;
    int programs = 0;
    int shadowCasters = 0;
    // Interface batches drawn (one texture and clip rectangle each), and canvas segments whose
    // buffers were uploaded this frame (the others kept theirs).
    int uiBatches = 0;
    int uiUploads = 0;
};

class RenderDevice {
public:
    // Opens SDL's video subsystem, the window and the context. Nothing when no OpenGL 3.3 core
    // context can be made; the reason goes into error (and the log).
    static std::unique_ptr<RenderDevice> Create(const RenderDeviceOptions& options, std::string* error = nullptr);
    // The device that exists, if any (there is at most one).
    static RenderDevice* current();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    void RenderFrame();

    // The hook the interface drawing fills; runs with the window's framebuffer bound, after
    // the scene and before any screenshot is read.
    void SetInterfacePass(std::function<void(int width, int height)> pass);
    // The developer overlay's hook (debug_overlay.hpp); runs after the interface pass and after
    // any capture, so it is seen in the window but never in a screenshot.
    void SetOverlayPass(std::function<void(int width, int height)> pass);

    // The window's drawable size (0 x 0 while minimised).
    int drawableWidth() const;
    int drawableHeight() const;
    // Refresh rate of the window's display (60 when it is not known).
    int displayRefreshRate() const;
    // Largest multisample count the device offers.
    int maxSamples() const;
    // Screenshots whose file could not be written (each was logged).
    int screenshotFailures() const;
    // "renderer (version)" of the context.
    std::string description() const;
    const RenderStats& stats() const;

    // The pixels of the next frame's window image, rows bottom up; filled at the end of the
    // next RenderFrame.
    void CaptureNextFrame(std::shared_ptr<Texture2D> into);
    // Writes the next frame's window image to a PNG file.
    void CaptureNextFrameToFile(const std::string& path);
    // Reads a created render texture into out (resized to it); false when it is not created.
    bool ReadRenderTexture(const RenderTexture& texture, Texture2D& out);

private:
    RenderDevice();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct ScreenCapture {
    // Writes the window image of the end of the current frame to a PNG file.
    static void CaptureScreenshot(const std::string& path);
    // The window image at the end of the current frame (filled when the frame is drawn; stays
    // empty without a device).
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
    // A camera's target read into a texture: the render texture's pixels (black without a
    // device); false when the camera has no created render texture.
    static bool ReadCameraTarget(const Camera& camera, Texture2D& out);
};

}  // namespace engine
