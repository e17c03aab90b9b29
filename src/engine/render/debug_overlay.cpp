/*
 * Runs the developer overlay as a self-contained ImGui frame on top of whatever the window already
 * shows. Create sets up a context, fonts and the two back ends, then hooks the input layer so that
 * PassEvent can feed events in between frames. Draw opens one window the size of the display and
 * hands the sink to the runtime, whose GUI calls come back as ImGui draw commands and widgets. The
 * context pointer in Impl ties these together: Draw, pendingInput and the destructor make it
 * current before they touch ImGui.
 */
#include "engine/render/debug_overlay.hpp"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/assets.hpp"
#include "engine/debug_gui.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

namespace engine {

namespace {
constexpr float kBaseFontPixels = 16.0f;

// Latin with its extensions, Greek, Cyrillic, punctuation, currency and letter-like signs.
const ImWchar kGlyphRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F,
                                0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F, 0};

// IM_COL32 packs the channels without clamping, so each must lie in 0 to 255.
ImU32 Colour(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

// The sink that turns overlay calls into ImGui drawing inside one full-window ImGui window.
class ImGuiSink final : public DebugGuiSink {
public:
    // Widget numbers restart here, so a widget keeps its ImGui id from frame to frame as long as
    // the calls come in the same order. ImGui matches a press to its release by that id, so this
    // has to run before the first widget of a pass.
    void BeginPass() override { id_ = 0; }

    // Centres the title by its measured width: a title 80 pixels wide in a 200 pixel box starts 60
    // pixels in. One that leaves no room starts at the left edge and is clipped to the box.
    void Box(const Rect& r, std::string_view title, Vector2 scale) override {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
        dl->AddRectFilled(a, b, Colour(0, 0, 0, 140), 3.0f);
        dl->AddRect(a, b, Colour(255, 255, 255, 60), 3.0f);
        const float size = kBaseFontPixels * scale.y;
        const ImVec2 extent = Font()->CalcTextSizeA(size, r.width, 0.0f, title.data(), title.data() + title.size());
        Text({r.x + std::max(0.0f, (r.width - extent.x) * 0.5f), r.y + 2.0f * scale.y}, size, title, r, 0.0f);
    }

    // A fontSize of zero or less falls back to the base size, so 0 at a vertical scale of 2 gives
    // 32 pixels. Lines wrap at the width of the rectangle.
    void Label(const Rect& r, std::string_view text, int fontSize, Vector2 scale) override {
        const float size = float(fontSize > 0 ? fontSize : int(kBaseFontPixels)) * scale.y;
        Text({r.x, r.y}, size, text, r, r.width);
    }

    // Draws text only and takes no edits. At scale 1 a width of 100 wraps at 92; when the padding
    // uses up the width, the wrap becomes 0, which ImGui takes as no wrapping, and only the clip
    // rectangle limits the text.
    void TextArea(const Rect& r, std::string_view text, Vector2 scale) override {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), Colour(20, 20, 20, 200), 2.0f);
        const float pad = 4.0f * scale.x;
        Text({r.x + pad, r.y + pad}, kBaseFontPixels * scale.y, text, r, std::max(0.0f, r.width - 2 * pad));
    }

    bool Button(const Rect& r, std::string_view text, Vector2 /*scale*/) override {
        ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
        // ImGui derives ids from captions, so the pushed number keeps two buttons with equal
        // captions apart.
        ImGui::PushID(++id_);
        const bool clicked = ImGui::Button(Caption(text), ImVec2(r.width, r.height));
        ImGui::PopID();
        return clicked;
    }

    // Returns the state after this frame's input, which the caller has to store, as the sink keeps
    // none. Only the position of the rectangle is used; ImGui sizes the checkbox itself.
    bool Toggle(const Rect& r, bool value, std::string_view text, Vector2 /*scale*/) override {
        ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
        ImGui::PushID(++id_);
        bool v = value;
        ImGui::Checkbox(Caption(text), &v);
        ImGui::PopID();
        return v;
    }

private:
    static ImFont* Font() { return ImGui::GetFont(); }

    void Text(ImVec2 at, float size, std::string_view text, const Rect& clip, float wrap) {
        const ImVec4 clipRect(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
        ImGui::GetWindowDrawList()->AddText(Font(), size, at, Colour(255, 255, 255, 255), text.data(),
                                            text.data() + text.size(), wrap, &clipRect);
    }

    // ImGui wants terminated captions; copied into a fixed buffer (long ones are cut).
    const char* Caption(std::string_view text) {
        // One byte is kept for the terminator, so at most 255 bytes are copied. The result points
        // into caption_ and holds only until the next call.
        const size_t n = std::min(text.size(), sizeof caption_ - 1);
        std::memcpy(caption_, text.data(), n);
        caption_[n] = '\0';
        return caption_;
    }

    int id_ = 0;
    char caption_[256] = {};
};
}  // namespace

struct DebugOverlay::Impl {
    ImGuiContext* context = nullptr;
    ImGuiSink sink;
    int vertices = 0;
};

DebugOverlay::DebugOverlay() : impl_(std::make_unique<Impl>()) {}

namespace {
// The observer's user pointer is the overlay's context. The previously current context is put
// back, so polling input does not change which one the surrounding code uses.
void PassEvent(const void* event, void* user) {
    auto* context = static_cast<ImGuiContext*>(user);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(event));
    ImGui::SetCurrentContext(previous);
}
}  // namespace

// The order matters: the observer goes first, so no event can reach a destroyed context, and the
// back ends shut down while their context still exists and is current. The OpenGL context must
// still be current too, since its objects are released here.
DebugOverlay::~DebugOverlay() {
    if (!impl_->context) return;
    sdl_input::SetEventObserver(nullptr, nullptr);
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
}

std::unique_ptr<DebugOverlay> DebugOverlay::Create(std::string* error) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    if (!window || !gl) {
        if (error) *error = "no current OpenGL window";
        return nullptr;
    }
    std::unique_ptr<DebugOverlay> overlay(new DebugOverlay());
    Impl& d = *overlay->impl_;
    IMGUI_CHECKVERSION();
    d.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    const std::string font = Assets::ResolvePath("fonts") + "/DejaVuSans.ttf";
    std::error_code ec;
    // ImGui keeps the pointer to the glyph ranges until it builds the atlas, which is why they are
    // a namespace constant and not a local array.
    if (std::filesystem::is_regular_file(font, ec))
        io.Fonts->AddFontFromFileTTF(font.c_str(), kBaseFontPixels, nullptr, kGlyphRanges);
    else
        Debug::LogWarning("Developer overlay: font not found: " + font + "; using the built-in one");
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, gl) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        if (error) *error = "the ImGui back ends did not start";
        return nullptr;  // the destructor shuts down what started
    }
    // Hooked up last, so events arrive only once both back ends are running.
    sdl_input::SetEventObserver(&PassEvent, d.context);
    return overlay;
}

void DebugOverlay::Draw(int width, int height) {
    Impl& d = *impl_;
    d.vertices = 0;
    // The size serves only for this test. A window without area skips the whole ImGui frame and
    // reports 0 vertices.
    if (width <= 0 || height <= 0) return;
    ImGui::SetCurrentContext(d.context);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // DisplaySize is filled in by the SDL back end's NewFrame, so this has to come after it.
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove;
    ImGui::Begin("##developer-overlay", nullptr, kFlags);
    Runtime::Get().RunDebugGUI(d.sink);
    // ImGui requires End for every Begin, whatever Begin returned.
    ImGui::End();
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    d.vertices = data ? data->TotalVtxCount : 0;
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

int DebugOverlay::lastVertexCount() const { return impl_->vertices; }

// Leaves the overlay's context current. ImGui clears the wheel and the typed characters when a
// frame ends, while held keys stay set until their release event.
DebugOverlay::PendingInput DebugOverlay::pendingInput() const {
    ImGui::SetCurrentContext(impl_->context);
    const ImGuiIO& io = ImGui::GetIO();
    PendingInput in;
    in.wheel = io.MouseWheel;
    in.characters = io.InputQueueCharacters.Size;
    for (bool down : io.KeysDown) in.keyDown = in.keyDown || down;
    return in;
}

}  // namespace engine
