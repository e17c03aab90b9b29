// Rich-text tags, inline sprites and the text widgets.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gameobject.hpp"
#include "engine/layout_element.hpp"
#include "engine/transform.hpp"
#include "engine/rich_text.hpp"
#include "engine/text.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Reduces a parse result to its code points, dropping style and sprite indexes, so the tests
// compare the visible text first and look at styles separately.
std::u32string VisibleOf(const engine::MarkupText& m) {
    std::u32string out;
    for (auto& c : m.characters) out.push_back(static_cast<char32_t>(c.codepoint));
    return out;
}

// Decodes and parses with rich text switched on. The size is the base that percentages resolve
// against: with 20, "<size=50%>" gives 10.
engine::MarkupText Parse(const std::string& text, float size = 20) {
    std::vector<uint32_t> cps;
    engine::DecodeUtf8(text, cps);
    engine::MarkupText m;
    engine::ParseMarkup(cps, true, size, m);
    return m;
}

// Expected strings go through the same decoder as the parsed text, so "Jürgen" compares as six
// code points and not as its seven UTF-8 bytes.
std::u32string U32(const std::string& s) {
    std::vector<uint32_t> cps;
    engine::DecodeUtf8(s, cps);
    return std::u32string(cps.begin(), cps.end());
}

// The atlas registry is static and outlives a test, so it is cleared on both sides: before, to
// start empty, and after, so that atlases registered here don't leak into other tests.
class RichTextTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::SpriteAtlas::ResetForTests();
    }
    void TearDown() override {
        // Reset runs before the base teardown, mirroring SetUp, so the atlases are dropped while
        // the base fixture is still in place.
        engine::SpriteAtlas::ResetForTests();
        EngineTest::TearDown();
    }
};

// Each row is parsed at base size 20 and one visible character is checked. Closing a tag returns
// to the enclosing style: in "<color=red><color=blue>a</color>b" the b is red again, not
// uncoloured. In "<<b>a" only the first bracket is literal, so the a at index 1 is bold.
TEST_F(RichTextTest, TagsSetTheStyleOfTheirCharacters) {
    const engine::Color none{1, 1, 1, 1};
    struct Case {
        const char* text;
        // Text left once valid tags are consumed; for malformed tags it equals the input.
        const char* visible;
        size_t at;  // the character whose style is checked
        bool hasColor;
        // Compared only when hasColor is true, so rows without a colour pass the filler value
        // none.
        engine::Color color;
        float size;
        bool bold, italic;
    } cases[] = {
        {"<color=#FF0000>a</color>b", "ab", 0, true, {1, 0, 0, 1}, 20, false, false},
        {"<color=#FF0000>a</color>b", "ab", 1, false, none, 20, false, false},
        {"<color=#00FF0080>a", "a", 0, true, {0, 1, 0, 128 / 255.0f}, 20, false, false},
        {"<color=yellow>a", "a", 0, true, {1, 1, 0, 1}, 20, false, false},
        {"<color=\"yellow\">a", "a", 0, true, {1, 1, 0, 1}, 20, false, false},
        {"<color=\"White\">a", "a", 0, true, {1, 1, 1, 1}, 20, false, false},
        {"<color=grey>a", "a", 0, true, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, 20, false, false},
        {"<b><color=orange>+5</color></b>", "+5", 1, true, {1, 128 / 255.0f, 0, 1}, 20, true, false},
        {"<color=red><color=blue>a</color>b", "ab", 1, true, {1, 0, 0, 1}, 20, false, false},
        {"<b>a</b>b", "ab", 0, false, none, 20, true, false},
        {"<b>a</b>b", "ab", 1, false, none, 20, false, false},
        {"<i>a</i>", "a", 0, false, none, 20, false, true},
        {"<size=30>a</size>b", "ab", 0, false, none, 30, false, false},
        {"<size=30>a</size>b", "ab", 1, false, none, 20, false, false},
        {"<size=50%>a", "a", 0, false, none, 10, false, false},
        {"<size=5000>a", "a", 0, false, none, 200, false, false},  // at most 1,000 %
        {"<size=0>a", "a", 0, false, none, 0.2f, false, false},    // at least 1 %
        {"<size=100000%>a", "a", 0, false, none, 200, false, false},
        {"a<br>b", "a\nb", 1, false, none, 20, false, false},
        {"<B>a</B>", "a", 0, false, none, 20, true, false},
        // Malformed or unknown: shown as typed.
        {"<color=#GG0000>a", "<color=#GG0000>a", 0, false, none, 20, false, false},
        {"<color=#FF00>a", "<color=#FF00>a", 0, false, none, 20, false, false},
        {"<color=notacolour>a", "<color=notacolour>a", 0, false, none, 20, false, false},
        {"<size=big>a", "<size=big>a", 0, false, none, 20, false, false},
        {"<size=>a", "<size=>a", 0, false, none, 20, false, false},
        {"<foo>a", "<foo>a", 0, false, none, 20, false, false},
        {"<b", "<b", 0, false, none, 20, false, false},
        {"a < b > c", "a < b > c", 0, false, none, 20, false, false},
        {"<<b>a", "<a", 1, false, none, 20, true, false},
        {"<b x>a", "<b x>a", 0, false, none, 20, false, false},
        // A closing tag with nothing open is dropped.
        {"</b></color></size>a", "a", 0, false, none, 20, false, false},
        {"<noparse><b>x</b></noparse>y", "<b>x</b>y", 1, false, none, 20, false, false},
        {"<noparse><b>", "<b>", 1, false, none, 20, false, false},
    };
    for (const auto& c : cases) {
        const auto m = Parse(c.text);
        // A mismatch ends the test here, because the index in c.at means nothing if the visible
        // text differs.
        ASSERT_EQ(VisibleOf(m), U32(c.visible)) << c.text;
        // Guards the indexing on the next line against running past the end.
        ASSERT_LT(c.at, m.characters.size()) << c.text;
        // A character holds an index into the shared style list, not a style of its own.
        const auto& st = m.styles[m.characters[c.at].style];
        EXPECT_EQ(st.hasColor, c.hasColor) << c.text;
        if (c.hasColor) {
            // The tolerance is far below one 8-bit colour step, 1/255 or about 0.0039, so a
            // channel that is off by one still fails.
            EXPECT_NEAR(st.color.r, c.color.r, 1e-4f) << c.text;
            EXPECT_NEAR(st.color.g, c.color.g, 1e-4f) << c.text;
            EXPECT_NEAR(st.color.b, c.color.b, 1e-4f) << c.text;
            EXPECT_NEAR(st.color.a, c.color.a, 1e-4f) << c.text;
        }
        EXPECT_NEAR(st.size, c.size, 1e-4f) << c.text;
        EXPECT_EQ(st.bold, c.bold) << c.text;
        EXPECT_EQ(st.italic, c.italic) << c.text;
    }
}

TEST_F(RichTextTest, WithoutRichTextTagsAreText) {
    std::vector<uint32_t> cps;
    engine::DecodeUtf8("<b>a</b>", cps);
    engine::MarkupText m;
    engine::ParseMarkup(cps, false, 20, m);
    EXPECT_EQ(VisibleOf(m), U"<b>a</b>");
}

// Opening tags count towards the limit while they stay open. Of 33 "<b>" tags the first 32 are
// consumed and the last one stays in the text.
TEST_F(RichTextTest, NestingDeeperThan32IsShownAsText) {
    std::string text;
    for (int i = 0; i < 33; ++i) text += "<b>";
    text += "x";
    const auto m = Parse(text);
    EXPECT_EQ(VisibleOf(m), U"<b>x");
    // Hitting the limit does not undo the tags already accepted, so the x is still bold.
    EXPECT_TRUE(m.styles[m.characters.back().style].bold);
    // Mixed tags count together.
    std::string mixed;
    // 16 pairs make 32 open tags, which leaves "<i>" as the 33rd and therefore visible.
    for (int i = 0; i < 16; ++i) mixed += "<color=red><size=20>";
    mixed += "<i>x";
    EXPECT_EQ(VisibleOf(Parse(mixed)), U"<i>x");
}

// Round trip: escaping and then parsing must give back the input code point for code point. The
// inputs holding a closing noparse tag, in both letter cases, check that text cannot switch tag
// handling back on from inside.
TEST_F(RichTextTest, EscapedTextShowsExactlyAsGiven) {
    const char* cases[] = {"plain name",
                           "<b>bold</b>",
                           "<color=red>x",
                           "</noparse><color=red>evil",
                           "a</NOPARSE>b</noparse>",
                           "<noparse>",
                           "<",
                           ">",
                           "<sprite=\"StormGoldSprite\" index=0>",
                           "",
                           "Jürgen <3"};
    for (const char* s : cases) {
        const auto m = Parse(engine::EscapeMarkup(s));
        EXPECT_EQ(VisibleOf(m), U32(s)) << s;
        for (auto& c : m.characters) {
            // Style 0 throughout shows that no tag in the input took effect, and -1 means the
            // character is not a sprite.
            EXPECT_EQ(c.style, 0) << s;
            EXPECT_EQ(c.sprite, -1) << s;
        }
    }
    // Inside a coloured row, as the scoreboards build theirs.
    const auto row = Parse("<color=\"yellow\">" + engine::EscapeMarkup("</color><size=900>x") + "</color>");
    EXPECT_EQ(VisibleOf(row), U"</color><size=900>x");
    // The escaped "</color>" must not end the yellow of the row, and "<size=900>" must not change
    // the size, so each character stays coloured at 20.
    for (auto& c : row.characters) {
        EXPECT_TRUE(row.styles[c.style].hasColor);
        EXPECT_FLOAT_EQ(row.styles[c.style].size, 20);
    }
}

// Two sprites of different shape on a 128 by 64 texture: Gold is twice as wide as high, Credit is
// square. The width and uv checks of the sprite tests depend on these numbers.
std::shared_ptr<engine::SpriteAtlas> Icons() {
    auto atlas = std::make_shared<engine::SpriteAtlas>();
    atlas->name = "Icons";
    atlas->textureData = std::make_shared<engine::Texture2D>(128, 64);
    atlas->sprites.push_back({"Gold", engine::Rect{0, 0, 64, 32}});
    atlas->sprites.push_back({"Credit", engine::Rect{64, 0, 32, 32}});
    return atlas;
}

TEST_F(RichTextTest, InlineSpritesScaleToTheLineAndAdvance) {
    // Tags find the atlas by the address given here, not by its name field, which is "Icons".
    engine::SpriteAtlas::Register("StormGoldSprite", Icons());
    engine::TextSettings s;
    s.fontSize = 20;
    s.rect = {0, 0, 400, 100};
    engine::TextLayout plain, withSprite, byName;
    plain.Update("ab", s, engine::Color::white());
    withSprite.Update("a<sprite=\"StormGoldSprite\" index=0>b", s, engine::Color::white());
    byName.Update("a<sprite=StormGoldSprite name=\"Credit\">b", s, engine::Color::white());
    const auto m = engine::Font::Default()->Metrics(0, 20);
    // Sprites are scaled to this height, ascender minus descender (the descender is negative), and
    // keep their aspect ratio.
    const float lineHeight = m.ascender - m.descender;
    ASSERT_EQ(withSprite.quads().size(), 3u);
    // Quads follow the text order a, sprite, b, so index 1 is the sprite.
    const auto& sprite = withSprite.quads()[1];
    // A sprite quad carries a sprite pointer in place of a glyph page.
    EXPECT_EQ(sprite.page, nullptr);
    ASSERT_NE(sprite.sprite, nullptr);
    EXPECT_NEAR(sprite.rect.height, lineHeight, 0.01f);
    // Gold is 64 by 32, hence a width of two line heights.
    EXPECT_NEAR(sprite.rect.width, 2 * lineHeight, 0.01f);
    // The uv rectangle is the sprite's share of the texture: 64/128 across and 32/64 down.
    EXPECT_NEAR(sprite.uv.width, 0.5f, 1e-5f);
    EXPECT_NEAR(sprite.uv.height, 0.5f, 1e-5f);
    // Both sides are the quad of b, so the difference is the sprite's advance: two line heights
    // for Gold, one for the square Credit below.
    EXPECT_NEAR(withSprite.quads()[2].rect.x - plain.quads()[1].rect.x, 2 * lineHeight, 0.5f);
    EXPECT_NEAR(byName.quads()[2].rect.x - plain.quads()[1].rect.x, lineHeight, 0.5f);
    EXPECT_NEAR(byName.quads()[1].uv.x, 0.5f, 1e-5f);
    // A sprite counts as one character, however long its tag is.
    EXPECT_EQ(withSprite.characterCount(), 3);
    // The form the item catalogue writes for currency amounts.
    engine::TextLayout amount;
    amount.Update("<sprite=\"StormGoldSprite\" index=0> 1500", s, engine::Color::white());
    // One sprite and four digits; the space produces no quad.
    EXPECT_EQ(amount.quads().size(), 5u);
}

TEST_F(RichTextTest, MissingAtlasOrSpriteDrawsNothingWithOneWarningPerAtlas) {
    // Registered so that the last layout finds its atlas and misses only the sprites in it.
    engine::SpriteAtlas::Register("Icons", Icons());
    engine::TextSettings s;
    s.fontSize = 20;
    engine::TextLayout a, b, c;
    a.Update("x<sprite=\"Nowhere\" index=0>y", s, engine::Color::white());
    b.Update("<sprite=\"Nowhere\" index=1>y<sprite=\"Nowhere\" index=2>", s, engine::Color::white());
    EXPECT_EQ(a.quads().size(), 2u);
    EXPECT_EQ(b.quads().size(), 1u);
    // Three tags in two separate layouts name the missing atlas, yet it is reported once.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    c.Update("<sprite=\"Icons\" index=7>y<sprite=\"Icons\" name=\"None\">", s, engine::Color::white());
    EXPECT_EQ(c.quads().size(), 1u);
    // The count is cumulative: the bad index and the bad name in "Icons" together add one warning
    // to the earlier one.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
    engine::TextLayout plainX, withMissing;
    plainX.Update("xy", s, engine::Color::white());
    EXPECT_NEAR(a.quads()[1].rect.x, plainX.quads()[1].rect.x, 0.01f);  // no advance either
}

class TextWidgetTest : public testing_support::EngineTest {
protected:
    template <class T>
    T* Widget(engine::Vector2 size) {
        auto* go = engine::GameObject::Create("Label");
        auto& rt = engine::EnsureRectTransform(*go);
        rt.SetSizeDelta(size);
        return go->AddComponent<T>();
    }
};

TEST_F(TextWidgetTest, RichTextReportsPreferredSizesAndCounts) {
    auto* t = Widget<engine::RichText>({300, 100});
    t->fontSize = 20;
    t->SetText("alpha beta\n<color=red>gamma</color>");
    engine::TextLayout reference;
    engine::TextSettings s;
    s.fontSize = 20;
    // The widget's 300 by 100 rectangle centred on the origin, so the reference wraps at the same
    // width.
    s.rect = {-150, -50, 300, 100};
    reference.Update("alpha beta\n<color=red>gamma</color>", s, engine::Color::white());
    // Read through the interface to check the values that a layout group would see.
    const engine::ILayoutElement& element = *t;
    EXPECT_NEAR(element.preferredWidth(), reference.preferredWidth(), 0.01f);
    EXPECT_NEAR(element.preferredHeight(), reference.preferredHeight(), 0.01f);
    EXPECT_EQ(t->lineCount(), 2);
    // 10 characters for "alpha beta", one line break and 5 for "gamma"; tags don't count. The
    // quads below are two fewer, as the space and the break draw nothing.
    EXPECT_EQ(t->characterCount(), 16);
    EXPECT_EQ(t->layout().quads().size(), 14u);
    // At a width of 60 the text needs more lines than at 300, so the preferred height grows.
    const engine::Vector2 narrow = t->GetPreferredValues(60);
    EXPECT_GT(narrow.y, element.preferredHeight());
    // Upper-left alignment starts at the rectangle's upper-left corner.
    EXPECT_NEAR(t->layout().lines()[0].left, -150, 0.01f);
}

// layoutCount tells a real layout from a cached read. It goes from 1 to 2 on the forced update and
// to 3 after the resize.
TEST_F(TextWidgetTest, ForceMeshUpdateRebuildsAtOnceAndUnchangedWidgetsAreNotLaidOutAgain) {
    auto* t = Widget<engine::RichText>({300, 100});
    t->SetText("Score 12");
    (void)t->preferredWidth();
    (void)t->preferredHeight();
    (void)t->layout();
    // The three reads above share a single layout.
    EXPECT_EQ(t->layout().layoutCount(), 1);
    t->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(t->layout().quads()[0].color.a, 0.25f);
    // The alpha reached the quads without a new layout.
    EXPECT_EQ(t->layout().layoutCount(), 1);
    t->ForceMeshUpdate();
    EXPECT_EQ(t->layout().layoutCount(), 2);
    t->rectTransform().SetSizeDelta({40, 100});
    // The resize takes effect when the layout is next read: "Score 12" no longer fits into 40
    // units and wraps.
    EXPECT_GT(t->lineCount(), 1);
    EXPECT_EQ(t->layout().layoutCount(), 3);
}

TEST_F(TextWidgetTest, CanvasScaleRasterisesAtWholePixels) {
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    canvas->scaleFactor = 1.5f;
    auto* go = engine::GameObject::Create("Label");
    go->transform().SetParent(&canvas->transform());
    engine::EnsureRectTransform(*go).SetSizeDelta({300, 100});
    auto* t = go->AddComponent<engine::RichText>();
    t->fontSize = 15;  // 22.5 px rounds to 23
    t->SetText("Hello");
    engine::TextLayout reference;
    engine::TextSettings s;
    s.fontSize = 23;
    s.rect = {0, 0, 300, 100};
    reference.Update("Hello", s, engine::Color::white());
    // The text is measured at 23 pixels and divided by the canvas scale, which brings the width
    // back to canvas units.
    EXPECT_NEAR(t->preferredWidth(), reference.preferredWidth() / 1.5f, 0.01f);
}

// These settings are plain fields without setters, so each read after an assignment must notice
// the change by itself.
TEST_F(TextWidgetTest, LegacyTextLaysOutWithItsSettings) {
    auto* t = Widget<engine::Text>({80, 200});
    t->fontSize = 20;
    t->text = "alpha beta gamma";
    const int wrapped = t->layout().lineCount();
    EXPECT_GT(wrapped, 1);
    t->wrapping = false;
    EXPECT_EQ(t->layout().lineCount(), 1);
    const float plainWidth = t->preferredWidth();
    t->text = "<b>alpha beta gamma</b>";
    // The tags are consumed and the same words come out wider in bold.
    EXPECT_GT(t->preferredWidth(), plainWidth);
    t->supportRichText = false;
    // With rich text off the tags are characters too: 16 for the words plus 3 and 4 for the tags.
    EXPECT_EQ(t->layout().characterCount(), 23);
    t->lineSpacing = 2;
    t->text = "a\nb";
    const auto& lines = t->layout().lines();
    ASSERT_EQ(lines.size(), 2u);
    // Line spacing multiplies the font's line height, and y points up, so the first baseline is
    // the larger one. The explicit break still splits the text although wrapping is off.
    EXPECT_NEAR(lines[0].baseline - lines[1].baseline, 2 * engine::Font::Default()->Metrics(0, 20).lineHeight, 0.01f);
}

TEST_F(TextWidgetTest, OverlongTextIsCutWithOneWarning) {
    auto* t = Widget<engine::RichText>({300, 100});
    t->fontSize = 4;
    t->SetText(std::string(20000, 'a'));
    EXPECT_EQ(t->characterCount(), static_cast<int>(engine::kMaxTextCharacters));
    t->SetText(std::string(20001, 'a'));
    EXPECT_EQ(t->characterCount(), static_cast<int>(engine::kMaxTextCharacters));
    // One warning in total across both SetText calls, not one for each.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(TextWidgetTest, WorldTextIsCentredInWorldUnits) {
    auto* w = engine::GameObject::Create("Damage")->AddComponent<engine::WorldText>();
    w->SetText("33.3");
    w->fontSize = 0.5f;
    w->color = engine::Color{1, 0.5f, 0, 0.25f};
    const auto& l = w->layout();
    ASSERT_EQ(l.lineCount(), 1);
    const auto b = l.renderedBounds();
    EXPECT_NEAR(b.center().x, 0, 0.05f);
    // Centring puts the middle of the line box at x = 0; the check on the rendered bounds above
    // allows a little more deviation.
    EXPECT_NEAR(l.lines()[0].left + l.lines()[0].width / 2, 0, 0.01f);
    const auto m = engine::Font::Default()->Metrics(0, 24);  // 0.5 units at 48 px per unit
    // The layout is computed in pixels and reported in world units, so the 24 pixel line height is
    // divided by 48.
    EXPECT_NEAR(l.preferredHeight(), m.lineHeight / 48, 0.001f);
    EXPECT_FLOAT_EQ(l.quads()[0].color.a, 0.25f);
}

}  // namespace

#include "support/asset_fixture.hpp"

namespace {

// The same registry reset as in RichTextTest, on top of a fixture that serves assets from a folder
// the test fills with Put. Without the reset, an atlas cached under the same address could hide
// the load being tested.
class SpriteAtlasAssetTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        engine::SpriteAtlas::ResetForTests();
    }
    void TearDown() override {
        engine::SpriteAtlas::ResetForTests();
        AssetFolderTest::TearDown();
    }
};

TEST_F(SpriteAtlasAssetTest, AtlasesLoadByAddressWithTheirTexture) {
    engine::Texture2D tex(64, 32);
    const auto png = tex.EncodeToPNG();
    // The files must be in place before Lookup, which loads the atlas on first use.
    Put("ui/icons.png", std::string(png.begin(), png.end()));
    // The atlas names its texture by address, "ui/icons.tex", which the manifest maps to the PNG
    // file.
    Put("ui/icons.atlas.json", R"({"texture": "ui/icons.tex", "sprites": [
        {"name": "Gold", "rect": {"x": 0, "y": 0, "width": 32, "height": 32}},
        {"name": "Broken", "rect": {"x": 0, "y": 0, "width": -3, "height": 32}},
        {"name": "Credit", "rect": {"x": 32, "y": 0, "width": 32, "height": 32}}]})");
    Put("manifest.json", R"({"assets": {
        "ui/icons.tex": {"file": "ui/icons.png", "type": "texture"},
        "StormGoldSprite": {"file": "ui/icons.atlas.json", "type": "spriteAtlas"}}})");
    auto atlas = engine::SpriteAtlas::Lookup("StormGoldSprite");
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->sprites.size(), 2u);  // the broken entry is skipped with an error
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // Credit is third in the file but has index 1, because the skipped entry leaves no gap. Sprite
    // indexes therefore count valid entries only.
    EXPECT_EQ(atlas->Find("Credit"), 1);
    ASSERT_TRUE(atlas->textureData);
    EXPECT_EQ(atlas->textureData->width, 64);
    // Compares the pointers: a second lookup returns the same object.
    EXPECT_EQ(engine::SpriteAtlas::Lookup("StormGoldSprite"), atlas);  // loaded once

    engine::TextSettings s;
    s.fontSize = 20;
    engine::TextLayout l;
    l.Update("<sprite=\"StormGoldSprite\" name=\"Credit\">", s, engine::Color::white());
    ASSERT_EQ(l.quads().size(), 1u);
    // Credit starts at 32 of 64 pixels and is 32 wide, so both values are 0.5; it fills the full
    // texture height of 32.
    EXPECT_NEAR(l.quads()[0].uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(l.quads()[0].uv.width, 0.5f, 1e-5f);
    EXPECT_NEAR(l.quads()[0].uv.height, 1.0f, 1e-5f);
}

}  // namespace
