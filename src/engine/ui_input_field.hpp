#pragma once
// A one-line text entry on Selectable. A press focuses it (the caret goes to the character
// nearest the press; to the end when it was not focused from a press on the text), a press
// anywhere else, Return or DeactivateInputField ends the edit (onEndEdit); Escape ends it too,
// giving back the text it had when the edit began. While focused it takes the frame's typed
// text from Input and the editing keys: Backspace, Delete, the left and right arrows, Home and
// End. Text typed or set from code is checked against the content type and the character limit
// character by character; what does not fit is dropped.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/event.hpp"
#include "engine/ui.hpp"

namespace engine {

struct UiInputFieldFields;

enum class ContentType : int32_t {
    Standard = 0,
    IntegerNumber = 1,  // digits, one leading minus
    DecimalNumber = 2,  // digits, one leading minus, one decimal point
    Alphanumeric = 3,   // ASCII letters and digits
};

class InputField : public Selectable, public IPointerClickHandler {
public:
    // Shows the text; rich-text tags are not interpreted in it.
    Ref<Text> textComponent;
    // Shown while the text is empty.
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    // Characters (code points) at most; 0: no limit.
    int characterLimit = 0;
    SerializableEvent<std::string> onValueChanged;
    SerializableEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Checked and cut like typed text; raises onValueChanged when it changed.
    void SetText(std::string_view t);
    void SetTextWithoutNotify(std::string_view t);
    // In characters, 0 .. the text's length.
    int caretPosition() const;
    void SetCaretPosition(int characters);
    bool isFocused() const { return focused_; }
    // The caret as a thin rectangle in the text component's local space (zero when unfocused
    // or without a text component).
    Rect caretRect() const;
    static constexpr float kCaretWidth = 1.0f;

    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnDeselect(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    // Takes the frame's typed text and editing keys while focused.
    void Update() override;
    const char* typeName() const override { return "InputField"; }

    // Whether the character (one code point, UTF-8) may go in at byte position `at` of text.
    static bool Accepts(ContentType type, std::string_view text, size_t at, std::string_view ch);

private:
    friend struct UiInputFieldFields;
    void Assign(std::string_view t, bool notify);
    // Inserts what fits of s at the caret; true when anything went in.
    bool Insert(std::string_view s);
    void Changed();
    void Show() const;
    void EndEdit(bool cancel);
    // The caret position nearest the screen point along the shown text.
    int CaretAt(const PointerEventData& e) const;
    std::string text_;
    std::string original_;
    size_t caret_ = 0;  // byte offset, on a character boundary
    bool focused_ = false;
};

}  // namespace engine
