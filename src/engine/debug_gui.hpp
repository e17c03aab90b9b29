#pragma once
// The developer overlay: an immediate-mode GUI that components draw from OnDebugGUI(), once per
// drawn frame, in screen pixels (origin top left) under a scale. In a window the calls go to the
// renderer's drawer; headless, or in tests, to RecordingDebugGui. Game screens use the
// interface model (ui.hpp), never this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"

namespace engine {

// What carries out the calls of one pass. Rectangles arrive in screen pixels with the scale
// already applied; scale is the one in force, for sizing text.
class DebugGuiSink {
public:
    virtual ~DebugGuiSink() = default;
    virtual void BeginPass() {}
    virtual void EndPass() {}
    virtual void Box(const Rect& rect, std::string_view title, Vector2 scale) = 0;
    // fontSize 0: the default size.
    virtual void Label(const Rect& rect, std::string_view text, int fontSize, Vector2 scale) = 0;
    virtual void TextArea(const Rect& rect, std::string_view text, Vector2 scale) = 0;
    // True in the pass the button was clicked.
    virtual bool Button(const Rect& rect, std::string_view text, Vector2 scale) = 0;
    // The new value: value, flipped in the pass it was clicked.
    virtual bool Toggle(const Rect& rect, bool value, std::string_view text, Vector2 scale) = 0;
};

// The calls a component makes from OnDebugGUI(). Outside a pass they draw nothing (buttons
// report no click, toggles keep their value).
namespace DebugGui {
// Scales every following rectangle of this component's pass (reset to one for each component).
void SetScale(Vector2 scale);
Vector2 scale();
void Box(const Rect& rect, std::string_view title);
void Label(const Rect& rect, std::string_view text, int fontSize = 0);
void TextArea(const Rect& rect, std::string_view text);
bool Button(const Rect& rect, std::string_view text);
bool Toggle(const Rect& rect, bool value, std::string_view text);
// True while a pass runs.
bool inPass();
}  // namespace DebugGui

namespace detail {
// Makes sink the target of the calls until the scope ends (Runtime::RunDebugGUI).
class DebugGuiPass {
public:
    explicit DebugGuiPass(DebugGuiSink& sink);
    ~DebugGuiPass();
    DebugGuiPass(const DebugGuiPass&) = delete;
    DebugGuiPass& operator=(const DebugGuiPass&) = delete;
    // Before each component: the scale back to one.
    static void ResetScale();
};
}  // namespace detail

enum class DebugGuiCallKind : uint8_t { Box, Label, TextArea, Button, Toggle };

// Records every call of the last pass, for tests and headless runs.
class RecordingDebugGui final : public DebugGuiSink {
public:
    struct Call {
        DebugGuiCallKind kind = DebugGuiCallKind::Box;
        Rect rect;               // screen pixels
        std::string text;        // title, label, area text or control caption
        int fontSize = 0;        // labels
        bool value = false;      // toggles: the value passed in
        Vector2 scale{1, 1};
    };

    // The next button or toggle captioned text reports a click (once).
    void Click(std::string text) { clicks_.push_back(std::move(text)); }
    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<Call> CallsOf(DebugGuiCallKind kind) const;
    int passes() const { return passes_; }

    void BeginPass() override;
    void Box(const Rect& rect, std::string_view title, Vector2 scale) override;
    void Label(const Rect& rect, std::string_view text, int fontSize, Vector2 scale) override;
    void TextArea(const Rect& rect, std::string_view text, Vector2 scale) override;
    bool Button(const Rect& rect, std::string_view text, Vector2 scale) override;
    bool Toggle(const Rect& rect, bool value, std::string_view text, Vector2 scale) override;

private:
    bool TakeClick(std::string_view text);
    std::vector<Call> calls_;
    std::vector<std::string> clicks_;
    int passes_ = 0;
};

}  // namespace engine
