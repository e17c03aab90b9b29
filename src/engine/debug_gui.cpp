/*
 * Forwards overlay calls to the sink of the current pass, and records them when that sink is a
 * RecordingDebugGui. A DebugGuiPass puts its sink and a scale of one into two file-level
 * variables, which the DebugGui functions read on each call. With no sink set, those functions
 * fall back to doing nothing, or to returning false or the value passed in.
 */
#include "engine/debug_gui.hpp"

#include <algorithm>

namespace engine {

namespace {
DebugGuiSink* g_sink = nullptr;  // the pass in progress, if any
Vector2 g_scale{1, 1};

// Position scales as well as size: at scale (2, 2), (10, 20, 100, 30) becomes (20, 40, 200, 60).
Rect Scaled(const Rect& r) { return {r.x * g_scale.x, r.y * g_scale.y, r.width * g_scale.x, r.height * g_scale.y}; }
}  // namespace

namespace detail {
DebugGuiPass::DebugGuiPass(DebugGuiSink& sink) {
    // Only the address is kept, in a single slot, so the sink must outlive the pass and passes
    // must not nest.
    g_sink = &sink;
    g_scale = {1, 1};
    sink.BeginPass();
}

DebugGuiPass::~DebugGuiPass() {
    DebugGuiSink* sink = g_sink;
    // Cleared before EndPass, so overlay calls made from there no longer reach the sink.
    g_sink = nullptr;
    g_scale = {1, 1};
    if (sink) sink->EndPass();
}

void DebugGuiPass::ResetScale() { g_scale = {1, 1}; }
}  // namespace detail

namespace DebugGui {
void SetScale(Vector2 scale) { g_scale = scale; }
Vector2 scale() { return g_scale; }
bool inPass() { return g_sink != nullptr; }

void Box(const Rect& rect, std::string_view title) {
    if (g_sink) g_sink->Box(Scaled(rect), title, g_scale);
}
void Label(const Rect& rect, std::string_view text, int fontSize) {
    // A negative size becomes 0, which sinks read as the default.
    if (g_sink) g_sink->Label(Scaled(rect), text, std::max(fontSize, 0), g_scale);
}
void TextArea(const Rect& rect, std::string_view text) {
    if (g_sink) g_sink->TextArea(Scaled(rect), text, g_scale);
}
bool Button(const Rect& rect, std::string_view text) {
    return g_sink && g_sink->Button(Scaled(rect), text, g_scale);
}
bool Toggle(const Rect& rect, bool value, std::string_view text) {
    return g_sink ? g_sink->Toggle(Scaled(rect), value, text, g_scale) : value;
}
}  // namespace DebugGui

// ---------------------------------------------------------------- recording

std::vector<RecordingDebugGui::Call> RecordingDebugGui::CallsOf(DebugGuiCallKind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void RecordingDebugGui::BeginPass() {
    // Queued clicks are kept, so one queued before the pass still reaches its control.
    calls_.clear();
    ++passes_;
}

bool RecordingDebugGui::TakeClick(std::string_view text) {
    auto it = std::find(clicks_.begin(), clicks_.end(), text);
    if (it == clicks_.end()) return false;
    // Erases one entry only: two queued clicks on the same caption serve two controls or two
    // passes.
    clicks_.erase(it);
    return true;
}

void RecordingDebugGui::Box(const Rect& rect, std::string_view title, Vector2 scale) {
    calls_.push_back({DebugGuiCallKind::Box, rect, std::string(title), 0, false, scale});
}

void RecordingDebugGui::Label(const Rect& rect, std::string_view text, int fontSize, Vector2 scale) {
    calls_.push_back({DebugGuiCallKind::Label, rect, std::string(text), fontSize, false, scale});
}

void RecordingDebugGui::TextArea(const Rect& rect, std::string_view text, Vector2 scale) {
    calls_.push_back({DebugGuiCallKind::TextArea, rect, std::string(text), 0, false, scale});
}

bool RecordingDebugGui::Button(const Rect& rect, std::string_view text, Vector2 scale) {
    calls_.push_back({DebugGuiCallKind::Button, rect, std::string(text), 0, false, scale});
    return TakeClick(text);
}

bool RecordingDebugGui::Toggle(const Rect& rect, bool value, std::string_view text, Vector2 scale) {
    // Records the value before any flip, so a clicked toggle passed false is stored as false and
    // returns true.
    calls_.push_back({DebugGuiCallKind::Toggle, rect, std::string(text), 0, value, scale});
    return TakeClick(text) ? !value : value;
}

}  // namespace engine
