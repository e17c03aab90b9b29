// Text entry typed into with injected text and keys.

#include "engine/ui_input_field.hpp"

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::ContentType;
using engine::InputInjector;
using engine::KeyCode;

// Tests an engine::InputField the way a player uses it: clicks give it focus, injected text and
// keys go through a frame, and the tests then compare the text, caret, focus and the two recorded
// event lists. SetUp builds a 300 x 40 field with a label and a placeholder inset by 5, plus a
// second widget to click instead. Text reaches the field only while it is focused, so a test first
// clicks it or calls ActivateInputField. The last test skips this field and builds another from
// scene JSON.
class UiInputFieldTest : public testing_support::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* go = Make("Input", nullptr, {300, 40});
        auto* textGo = Make("Text", go, {0, 0}, {0, 0}, false);
        Stretch(textGo, 5);
        label = textGo->AddComponent<engine::Text>();
        // Neither text takes ray casts, so a press over them lands on the field's own object.
        label->raycastTarget = false;
        auto* hintGo = Make("Placeholder", go, {0, 0}, {0, 0}, false);
        Stretch(hintGo, 5);
        hint = hintGo->AddComponent<engine::Text>();
        hint->text = "Enter name...";
        hint->raycastTarget = false;
        field = go->AddComponent<engine::InputField>();
        field->textComponent = label;
        field->placeholder = hint;
        // The listeners keep values in call order, so a test can check how often an event fired as
        // well as its last value.
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
        Make("Elsewhere", nullptr, {100, 100}, {0, 300});
        Frames(1);
    }
    // The frame makes the field take in the injected text, so a check right after the call sees
    // the result.
    void Type(const char* text) {
        InputInjector::TypeText(text);
        Frames(1);
    }
    void Press(KeyCode k) {
        InputInjector::KeyPress(k);
        Frames(1);
    }
    engine::InputField* field = nullptr;
    engine::Text* label = nullptr;
    engine::Text* hint = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(UiInputFieldTest, APressFocusesItAndTypedTextBackspaceAndTheLimitApply) {
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(hint->enabled());
    Click({960, 540});
    ASSERT_TRUE(field->isFocused());
    // The limit counts characters, not bytes: the six bytes typed next are five characters, which
    // leaves room for one more.
    field->characterLimit = 6;
    Type("h\xC3\xA9llo");  // five characters, six bytes
    EXPECT_EQ(field->text(), "h\xC3\xA9llo");
    EXPECT_EQ(label->text, "h\xC3\xA9llo");
    EXPECT_FALSE(hint->enabled());
    EXPECT_EQ(field->caretPosition(), 5);
    Type(" world");  // only the space fits
    EXPECT_EQ(field->text(), "h\xC3\xA9llo ");
    Press(KeyCode::Backspace);
    Press(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "h\xC3\xA9ll");
    // Caret keys: Home, Delete, End, Left, Backspace over the two-byte character.
    Press(KeyCode::Home);
    Press(KeyCode::Delete);
    EXPECT_EQ(field->text(), "\xC3\xA9ll");
    Press(KeyCode::RightArrow);
    Press(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "ll");
    Press(KeyCode::End);
    Type("!");
    EXPECT_EQ(field->text(), "ll!");
    // One entry for each change, not for each character: the five letters typed in one frame give
    // a single entry, and the text typed before the focus gives none.
    EXPECT_EQ(changes, (std::vector<std::string>{"h\xC3\xA9llo", "h\xC3\xA9llo ", "h\xC3\xA9llo",
                                                 "h\xC3\xA9ll", "\xC3\xA9ll", "ll", "ll!"}));
    EXPECT_GT(field->caretRect().xMin(), label->rectTransform().rect().xMin());
    // Return ends the edit.
    Press(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"ll!"}));
    Type("x");
    EXPECT_EQ(field->text(), "ll!");
}

TEST_F(UiInputFieldTest, APressElsewhereEndsTheEditAndEscapeGivesBackTheText) {
    field->SetTextWithoutNotify("abc");
    Click({960, 540});  // right of the text: the caret goes to its end
    Type("d");
    EXPECT_EQ(field->text(), "abcd");
    // The field's left edge is at 960 - 150 = 810 and the inset of 5 puts the text at 815, so 816
    // falls on the first character's left side.
    Click({816, 540});  // at the text's left edge: before the first character
    EXPECT_EQ(field->caretPosition(), 0);
    Type(">");
    Press(KeyCode::Delete);
    Press(KeyCode::Delete);
    // The caret stands after the ">", so the two deletes take "a" and "b" from ">abcd".
    EXPECT_EQ(field->text(), ">cd");
    field->SetText("abcd");
    Click({960, 840});  // the other widget
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"abcd"}));
    field->ActivateInputField();
    Type("e");
    Press(KeyCode::Escape);
    // Escape puts back the text held when the edit began, dropping the "e", and the end event
    // reports that restored text.
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_EQ(ends.back(), "abcd");
    field->ActivateInputField();
    Click({100, 100});  // nothing there
    EXPECT_FALSE(field->isFocused());
    field->ActivateInputField();
    field->DeactivateInputField();
    // Four edits ended, each with one event: the click on the widget, Escape, the click on nothing
    // and the direct call.
    EXPECT_EQ(ends.size(), 4u);
}

TEST_F(UiInputFieldTest, TypedTextIsCheckedAgainstTheContentType) {
    struct Case {
        ContentType type;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {ContentType::Standard, "a-1.5 z", "a-1.5 z"},
        {ContentType::IntegerNumber, "-12a-3.4", "-1234"},
        {ContentType::DecimalNumber, "-1.2.3x", "-1.23"},
        {ContentType::Alphanumeric, "ab_1 \xC3\xA9Z", "ab1Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->contentType = c.type;
        // Emptied first, or the previous case's text would stand before the typed characters.
        field->SetText("");
        field->ActivateInputField();
        Type(c.typed);
        EXPECT_EQ(field->text(), c.kept);
        // Set from code, the same rules hold.
        field->SetText(c.typed);
        EXPECT_EQ(field->text(), c.kept);
    }
    // A minus goes in only at the start, a digit never before it.
    field->contentType = ContentType::IntegerNumber;
    field->SetText("-5");
    field->SetCaretPosition(0);
    // Both characters are refused at caret 0: the 7 would precede the minus, and a second minus is
    // not allowed even at the start.
    Type("7-");
    EXPECT_EQ(field->text(), "-5");
}

TEST_F(UiInputFieldTest, ANegativeLimitFromAFileIsMendedWithOneError) {
    const std::string text =
        R"({"objects": [{"id": 1, "name": "Name", "components": [{"type": "RectTransform"},
        {"type": "InputField", "fields": {"characterLimit": -3, "contentType": 1, "text": "12ab"}}]}]})";
    auto doc = engine::scene_file::ParseText(text, "window.prefab.json");
    ASSERT_TRUE(doc);
    auto roots = engine::scene_file::Build(*doc, engine::SceneManager::GetActiveScene());
    ASSERT_EQ(roots.size(), 1u);
    auto* f = roots[0]->GetComponent<engine::InputField>();
    EXPECT_EQ(f->characterLimit, 0);
    // A limit of 0 means no limit, since both digits survive it; the letters go because of the
    // content type.
    EXPECT_EQ(f->text(), "12");
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("window.prefab.json: object 'Name' (id 1), component 'InputField'"));
    EXPECT_TRUE(log.ContainsSubstring("characterLimit -3 -> 0, text '12ab' -> '12'"));
}

}  // namespace
