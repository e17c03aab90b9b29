/*
 * Edits one line of UTF-8 text held as bytes, with the caret kept as a byte offset on a character
 * boundary. Typed text from Update and text set through Assign both go in through Insert, which
 * asks Accepts about one character at a time. ActivateInputField starts an edit and remembers the
 * text; Return, Escape, deselection and disabling end it in EndEdit, the one place that raises
 * onEndEdit. Show copies the result to the text component and switches the placeholder.
 */
#include "engine/ui_input_field.hpp"

#include <fmt/format.h>

#include "engine/input.hpp"
#include "engine/reflect.hpp"
#include "engine/ui_detail.hpp"

namespace engine {

namespace {

// Bytes after the first of a character have the form 10xxxxxx: of 0xC3 0xA9 only 0xA9 masks to
// 0x80.
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte length of the UTF-8 character starting at s[i] (1 for a stray byte).
size_t CharLength(std::string_view s, size_t i) {
    // The byte at i is counted unseen, so the result is at least 1 and loops stepping by it end
    // even on malformed text. Callers keep i below the size, or the caret would pass the end.
    size_t n = 1;
    while (i + n < s.size() && Continuation(static_cast<unsigned char>(s[i + n]))) ++n;
    return n;
}

// Steps back one byte, then over continuation bytes: from 3 in the bytes 61 C3 A9 it passes 2 and
// stops at 1.
size_t PrevBoundary(std::string_view s, size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && Continuation(static_cast<unsigned char>(s[i]))) --i;
    return i;
}

size_t CountChars(std::string_view s, size_t end) {
    size_t n = 0;
    for (size_t i = 0; i < end && i < s.size(); ++i)
        if (!Continuation(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool InputField::Accepts(ContentType type, std::string_view text, size_t at, std::string_view ch) {
    if (ch.empty()) return false;
    const unsigned char c0 = static_cast<unsigned char>(ch[0]);
    if (c0 < 0x20 || c0 == 0x7F) return false;  // control characters never go in
    const char c = ch[0];
    const bool ascii = ch.size() == 1;
    switch (type) {
        case ContentType::Standard:
            return true;
        case ContentType::Alphanumeric:
            return ascii && (Digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber: {
            if (!ascii) return false;
            // Nothing may go in front of a minus: with the caret at 0 in "-5", a 3 would give
            // "3-5".
            if (Digit(c)) return !(at == 0 && !text.empty() && text[0] == '-');
            if (c == '-') return at == 0 && (text.empty() || text[0] != '-');
            if (c == '.' && type == ContentType::DecimalNumber)
                return text.find('.') == std::string_view::npos &&
                       !(at == 0 && !text.empty() && text[0] == '-');
            return false;
        }
    }
    // Reached only by a content type outside the enum, which then takes no text.
    return false;
}

bool InputField::Insert(std::string_view s) {
    bool any = false;
    size_t count = CountChars(text_, text_.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLength(s, i);
        const std::string_view ch = s.substr(i, n);
        i += n;
        // The limit ends the loop because no later character could fit either, while a refused
        // character is only skipped: "1a2" put into an empty integer field gives "12".
        if (characterLimit > 0 && count >= size_t(characterLimit)) break;  // the rest is dropped
        // Checked against the text as it has grown so far, so "--5" into an empty number field
        // keeps one minus and gives "-5".
        if (!Accepts(contentType, text_, caret_, ch)) continue;
        text_.insert(caret_, ch);
        caret_ += ch.size();
        ++count;
        any = true;
    }
    return any;
}

// t must not view text_ itself, which is emptied before t is read.
void InputField::Assign(std::string_view t, bool notify) {
    const std::string before = text_;
    text_.clear();
    caret_ = 0;
    Insert(t);
    if (!focused_ || caret_ > text_.size()) caret_ = text_.size();
    Show();
    if (notify && text_ != before) onValueChanged.InvokeGuarded(text_);
}

void InputField::SetText(std::string_view t) {
    Assign(t, true);
}
void InputField::SetTextWithoutNotify(std::string_view t) {
    Assign(t, false);
}

int InputField::caretPosition() const {
    return int(CountChars(text_, caret_));
}

// Negative counts give the start and counts past the text give its end.
void InputField::SetCaretPosition(int characters) {
    size_t i = 0;
    for (int k = 0; k < characters && i < text_.size(); ++k) i += CharLength(text_, i);
    caret_ = i;
}

void InputField::Show() const {
    if (Text* t = textComponent.get()) {
        // Set on each call so that typed tags show as plain characters.
        t->supportRichText = false;
        t->text = text_;
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::Changed() {
    Show();
    onValueChanged.InvokeGuarded(text_);
}

Rect InputField::caretRect() const {
    const Text* t = textComponent.get();
    if (!focused_ || !t) return {};
    const TextLayout& layout = t->layout();
    const int index = caretPosition();
    float x = 0, y = 0, h = float(t->fontSize);
    bool placed = false;
    const auto& quads = layout.quads();
    for (const GlyphQuad& q : quads)
        if (q.character >= index) {
            // The first quad at or after the caret gives its left edge; testing >= also serves a
            // character that has no quad of its own.
            x = q.rect.xMin();
            placed = true;
            break;
        }
    if (!placed && !quads.empty()) x = quads.back().rect.xMax();
    if (!layout.lines().empty()) {
        const TextLineInfo& line = layout.lines().front();
        if (!placed && quads.empty()) x = line.left;
        // The bottom of the line: with baseline 0, ascender 12 and descender -4, y is -4 and h is
        // 16.
        y = line.baseline + line.descender;
        h = line.ascender - line.descender;
    } else {
        const Rect r = t->rectTransform().rect();
        x = r.xMin();
        y = r.center().y - h * 0.5f;
    }
    return {x, y, kCaretWidth, h};
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // Activating again during an edit must not replace original_, or Escape would give back
    // half-edited text.
    if (!focused_) {
        focused_ = true;
        original_ = text_;
    }
    caret_ = text_.size();
    EventSystem::current().SetSelectedGameObject(&gameObject());
}

void InputField::EndEdit(bool cancel) {
    if (!focused_) return;
    // Cleared before any handler runs, so a nested call returns at once and onEndEdit is raised
    // once per edit.
    focused_ = false;
    if (cancel && text_ != original_) {
        text_ = original_;
        Changed();
    }
    onEndEdit.InvokeGuarded(text_);
}

void InputField::DeactivateInputField() {
    EndEdit(false);
    if (EventSystem::current().currentSelectedGameObject() == &gameObject())
        EventSystem::current().SetSelectedGameObject(nullptr);
}

// Returns a character index, not a byte offset. With middles at 5, 15 and 25, a point at 12 gives
// the second quad's character.
int InputField::CaretAt(const PointerEventData& e) const {
    const Text* t = textComponent.get();
    Vector2 local;
    if (!t || !RectTransformUtility::ScreenPointToLocalPointInRectangle(t->rectTransform(), e.position,
                                                                        e.pressEventCamera.get(), local))
        return int(CountChars(text_, text_.size()));
    // Before the first character whose middle lies right of the point.
    for (const GlyphQuad& q : t->layout().quads())
        if (q.rect.center().x > local.x) return q.character;
    return int(CountChars(text_, text_.size()));
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerButton::Left) return;
    ActivateInputField();
    // Activation put the caret at the end, so the pressed position must be set after it; a field
    // that is not interactable stays unfocused.
    if (focused_) SetCaretPosition(CaretAt(e));
}

void InputField::OnDeselect(PointerEventData& e) {
    Selectable::OnDeselect(e);
    EndEdit(false);
}

void InputField::OnEnable() {
    Show();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    EndEdit(false);
}

void InputField::Update() {
    if (!focused_) return;
    if (!IsInteractable()) return DeactivateInputField();
    // Typed text goes in before the editing keys act, so a Backspace in the same frame removes the
    // last character typed.
    bool changed = Insert(Input::inputString());
    if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
        const size_t from = PrevBoundary(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
        changed = true;
    }
    if (Input::GetKeyDown(KeyCode::Delete) && caret_ < text_.size()) {
        text_.erase(caret_, CharLength(text_, caret_));
        changed = true;
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow)) caret_ = PrevBoundary(text_, caret_);
    if (Input::GetKeyDown(KeyCode::RightArrow) && caret_ < text_.size()) caret_ += CharLength(text_, caret_);
    if (Input::GetKeyDown(KeyCode::Home)) caret_ = 0;
    if (Input::GetKeyDown(KeyCode::End)) caret_ = text_.size();
    // One notification covers all edits of the frame, and it comes before Return can raise
    // onEndEdit.
    if (changed) Changed();
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter))
        return DeactivateInputField();
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Cancelling has to come before the selection is cleared, because OnDeselect ends the edit
        // with the new text kept.
        EndEdit(true);
        if (EventSystem::current().currentSelectedGameObject() == &gameObject())
            EventSystem::current().SetSelectedGameObject(nullptr);
    }
}

// A friend of InputField, so that reflection can reach the private text_.
struct UiInputFieldFields {
    static constexpr auto text = &InputField::text_;
    static void Check(InputField& f, reflect::ReadContext& ctx) {
        ui_detail::FieldClamps c;
        c.AtLeast(f.characterLimit, 0, "characterLimit");
        // The authored text obeys the same rules as typed text.
        const std::string authored = f.text_;
        // Runs after the limit is clamped, since Insert reads it. The copy is needed because
        // Assign empties text_ first.
        f.Assign(authored, false);
        if (f.text_ != authored)
            c.Fixed(fmt::format("text '{}' -> '{}' (content type and limit)", authored, f.text_));
        c.Report(ctx);
    }
};

}  // namespace engine

using QmInputField = engine::InputField;
QM_REFLECT(QmInputField) {
    using T = engine::InputField;
    using F = engine::UiInputFieldFields;
    engine::reflect::Type<T>("InputField")
        .Base<engine::Component>()
        .Field("targetGraphic", &T::targetGraphic)
        .Field("textComponent", &T::textComponent)
        .Field("placeholder", &T::placeholder)
        .Field("contentType", &T::contentType)
        .Field("characterLimit", &T::characterLimit)
        .Field("text", F::text)
        .Field("onValueChanged", &T::onValueChanged)
        .Field("onEndEdit", &T::onEndEdit)
        .Check(&F::Check)
        .Method("ActivateInputField", &T::ActivateInputField)
        .Method("DeactivateInputField", &T::DeactivateInputField);
}
