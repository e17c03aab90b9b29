// Text layout, UTF-8 and upper case, fonts and glyph atlases.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "engine/assets.hpp"
#include "engine/font.hpp"
#include "engine/gameobject.hpp"
#include "engine/rich_text.hpp"
#include "engine/text.hpp"
#include "support/asset_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::TextAnchor;
using engine::TextOverflow;

// Without the variable the path is relative, so the tests have to start in a folder that holds
// assets/fonts.
std::string FontPath(const char* file) {
    const char* env = std::getenv("QM_ASSETS_DIR");
    return std::string(env ? env : "assets") + "/fonts/" + file;
}

// Makes a new font on each call, with its own glyph pages and shape counter, so tests that count
// either are not disturbed by text drawn with Font::Default(). A load failure is recorded and the
// caller gets a null pointer.
std::shared_ptr<engine::Font> PrivateFont() {
    std::string error;
    auto f = engine::Font::FromFiles(FontPath("DejaVuSans.ttf"), FontPath("DejaVuSans-Bold.ttf"), {}, error);
    EXPECT_TRUE(f) << error;
    return f;
}

// Advances straight from FreeType, unhinted, in pixels.
float FreeTypeWidth(const std::string& text, int px) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    EXPECT_EQ(FT_New_Face(lib, FontPath("DejaVuSans.ttf").c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    std::vector<uint32_t> cps;
    engine::DecodeUtf8(text, cps);
    // One advance per code point, with no kerning between pairs, so callers compare against the
    // sum with a tolerance.
    double sum = 0;
    for (uint32_t c : cps) {
        FT_Fixed a = 0;
        // Hinting can round advances to whole pixels, so it is off to keep the fractions. The
        // result is 16.16 fixed point: 786432 / 65536 is 12 pixels.
        FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING, &a);
        sum += a / 65536.0;
    }
    // The face belongs to the library, so it is released first; after FT_Done_FreeType the pointer
    // would be dead.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return static_cast<float>(sum);
}

struct Laid {
    engine::TextLayout layout;
    engine::TextSettings settings;
    // The parameter has been moved from when the body runs, so the body must read the member
    // `settings` and not `s`.
    Laid(const std::string& text, engine::TextSettings s) : settings(std::move(s)) {
        layout.Update(text, settings, engine::Color::white());
    }
};

engine::TextSettings Settings(float size = 20, engine::Rect rect = {0, 0, 400, 200}) {
    engine::TextSettings s;
    s.fontSize = size;
    s.rect = rect;
    return s;
}


class TextTest : public testing_support::EngineTest {};

TEST_F(TextTest, PreferredSizesMatchFreeTypeAdvances) {
    for (const char* s : {"Hello", "minimum", "Quelmark 123", "Ammo 30/90"}) {
        Laid l(s, Settings(20));
        EXPECT_NEAR(l.layout.preferredWidth(), FreeTypeWidth(s, 20), 1.0f) << s;
        const auto m = engine::Font::Default()->Metrics(0, 20);
        EXPECT_NEAR(l.layout.preferredHeight(), m.lineHeight, 0.01f) << s;
    }
    // Whole pixels after the canvas scale: size 10 at scale 2 lays out at 20 px, in half units.
    auto s = Settings(10);
    s.pixelScale = 2;
    Laid half("Hello", s);
    EXPECT_NEAR(half.layout.preferredWidth(), FreeTypeWidth("Hello", 20) / 2, 0.5f);
}

TEST_F(TextTest, WrapsAtSpacesAndBreaksLongWords) {
    // Measured from the font, so that "alpha beta" fits with 2 units to spare and " gamma" does
    // not.
    const float alphaBeta = FreeTypeWidth("alpha beta", 20);
    Laid l("alpha beta gamma", Settings(20, {0, 0, alphaBeta + 2, 200}));
    ASSERT_EQ(l.layout.lineCount(), 2);
    EXPECT_EQ(l.layout.lines()[0].firstCharacter, 0);
    // "alpha beta " takes indices 0 to 10, so the blank at the break stays with the first line and
    // "gamma" starts at 11.
    EXPECT_EQ(l.layout.lines()[1].firstCharacter, 11);
    EXPECT_NEAR(l.layout.lines()[0].width, alphaBeta, 1.0f);  // the trailing blank is left out
    EXPECT_GT(l.layout.preferredWidth(), alphaBeta + 2);     // unwrapped
    // Unlike the preferred width, the height counts the lines after wrapping, here two.
    EXPECT_NEAR(l.layout.preferredHeight(), 2 * engine::Font::Default()->Metrics(0, 20).lineHeight, 0.01f);

    Laid word("abcdefghijklmnop", Settings(20, {0, 0, 60, 200}));
    EXPECT_GT(word.layout.lineCount(), 2);
    for (auto& line : word.layout.lines()) EXPECT_LE(line.width, 60.01f);

    auto off = Settings(20, {0, 0, 60, 200});
    off.wordWrap = false;
    Laid unwrapped("alpha beta gamma", off);
    EXPECT_EQ(unwrapped.layout.lineCount(), 1);

    const engine::Vector2 at = l.layout.PreferredValues(alphaBeta + 2);
    EXPECT_NEAR(at.y, l.layout.preferredHeight(), 0.01f);
    EXPECT_LE(at.x, alphaBeta + 2);
}

TEST_F(TextTest, NineAlignmentsPlaceTheBlock) {
    // Centred on the origin with y pointing up, so the top edge is yMax = 50 and the bottom edge
    // yMin = -50.
    const engine::Rect rect{-100, -50, 200, 100};
    struct Case {
        TextAnchor a;
        int h, v;
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0},   {TextAnchor::UpperRight, 2, 0},
                 {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1},  {TextAnchor::MiddleRight, 2, 1},
                 {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2},   {TextAnchor::LowerRight, 2, 2}};
    for (const auto& c : cases) {
        auto s = Settings(20, rect);
        s.alignment = c.a;
        Laid l("Hi there", s);
        ASSERT_EQ(l.layout.lineCount(), 1);
        const auto& line = l.layout.lines()[0];
        const float left = line.left, right = line.left + line.width;
        const float top = line.baseline + line.ascender, bottom = line.baseline + line.descender;
        // Each entry is the distance between an edge or centre of the line and its counterpart in
        // the box. All three are worked out, but only the one picked by the case has to be zero:
        // LowerRight has h = 2 and v = 2, so right - 100 and bottom + 50 are checked.
        const float expectX[] = {left - rect.xMin(), (left + right) / 2 - rect.center().x, right - rect.xMax()};
        const float expectY[] = {top - rect.yMax(), (top + bottom) / 2 - rect.center().y, bottom - rect.yMin()};
        EXPECT_NEAR(expectX[c.h], 0, 0.01f) << int(c.a);
        EXPECT_NEAR(expectY[c.v], 0, 0.01f) << int(c.a);
        const auto b = l.layout.renderedBounds();
        // Glyph ink may reach a little past the advance width on either side, so the drawn bounds
        // get 2 units of slack.
        EXPECT_GE(b.xMin(), left - 2) << int(c.a);
        EXPECT_LE(b.xMax(), right + 2) << int(c.a);
    }
}

TEST_F(TextTest, OverflowModes) {
    const float line = engine::Font::Default()->Metrics(0, 20).lineHeight;
    const engine::Rect twoLines{0, 0, 300, line * 2 + 1};
    // Five one-letter lines give one quad each. Truncate keeps two lines and two quads; Ellipsis
    // keeps two lines and adds a single quad for the "…", which makes three.
    struct Case {
        TextOverflow mode;
        int lines;
        size_t quads;
    } cases[] = {{TextOverflow::Overflow, 5, 5}, {TextOverflow::Truncate, 2, 2}, {TextOverflow::Ellipsis, 2, 3}};
    for (const auto& c : cases) {
        auto s = Settings(20, twoLines);
        s.overflow = c.mode;
        Laid l("a\nb\nc\nd\ne", s);
        EXPECT_EQ(l.layout.lineCount(), c.lines) << int(c.mode);
        EXPECT_EQ(l.layout.quads().size(), c.quads) << int(c.mode);
        EXPECT_NEAR(l.layout.preferredHeight(), 5 * line, 0.01f);  // before overflow
    }
    // Unwrapped lines are cut at the right edge; an ellipsis ends the cut line.
    for (auto mode : {TextOverflow::Truncate, TextOverflow::Ellipsis}) {
        auto s = Settings(20, {0, 0, 60, 100});
        s.wordWrap = false;
        s.overflow = mode;
        Laid l("abcdefghijklmnop", s);
        ASSERT_EQ(l.layout.lineCount(), 1);
        EXPECT_LE(l.layout.lines()[0].width, 60.01f);
        EXPECT_LE(l.layout.renderedBounds().xMax(), 62.0f);
        ASSERT_FALSE(l.layout.quads().empty());
        if (mode == TextOverflow::Ellipsis) {
            const auto& last = l.layout.quads().back();
            // The "…" is three dots: wider than tall and sitting on the baseline.
            EXPECT_GT(last.rect.width, last.rect.height);
        }
    }
}

TEST_F(TextTest, UnchangedTextIsNotLaidOutAgainAndColourOnlyRecolours) {
    auto font = PrivateFont();
    auto s = Settings();
    s.font = font;
    engine::TextLayout layout;
    EXPECT_TRUE(layout.Update("Score 12", s, engine::Color::white()));
    const int shapes = font->shapeCount();
    EXPECT_FALSE(layout.Update("Score 12", s, engine::Color::white()));
    // Update returns whether the text was laid out again. A new colour returns false, yet the
    // existing quads take it on, as the checks on quads()[0] show.
    EXPECT_FALSE(layout.Update("Score 12", s, engine::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(font->shapeCount(), shapes);
    EXPECT_EQ(layout.layoutCount(), 1);
    EXPECT_FLOAT_EQ(layout.quads()[0].color.g, 0);
    EXPECT_FLOAT_EQ(layout.quads()[0].color.a, 0.5f);
    // The box width is part of what Update compares, so changing it alone forces a layout. The
    // total then reaches 3: the first layout, the narrower box and the new text.
    s.rect.width = 50;
    EXPECT_TRUE(layout.Update("Score 12", s, engine::Color::white()));
    EXPECT_TRUE(layout.Update("Score 13", s, engine::Color::white()));
    EXPECT_EQ(layout.layoutCount(), 3);
}

TEST_F(TextTest, GlyphsSitInsideTheirPagesWithoutOverlap) {
    auto font = PrivateFont();
    std::string text = "The quick brown fox jumps over the lazy dog 0123456789 ÄÖÜ éèê жзий αβγ €";
    // A set, since a repeated letter points at the same atlas rectangle and would otherwise be
    // reported below as overlapping itself.
    std::set<std::tuple<const engine::GlyphAtlasPage*, int, int, int, int>> rects;
    for (float size : {12.0f, 20.0f, 48.0f}) {
        auto s = Settings(size, {0, 0, 2000, 2000});
        s.font = font;
        for (auto style : {engine::FontStyle::Normal, engine::FontStyle::BoldAndItalic}) {
            s.fontStyle = style;
            Laid l(text, s);
            ASSERT_GT(l.layout.quads().size(), 50u);
            for (const auto& q : l.layout.quads()) {
                ASSERT_NE(q.page, nullptr);
                // Turns the 0 to 1 texture coordinates back into pixels. Rounding absorbs float
                // error: 36.9999 becomes 37, where a plain cast would give 36.
                const int x = static_cast<int>(std::lround(q.uv.x * engine::Font::kPageSize));
                const int y = static_cast<int>(std::lround(q.uv.y * engine::Font::kPageSize));
                const int w = static_cast<int>(std::lround(q.uv.width * engine::Font::kPageSize));
                const int h = static_cast<int>(std::lround(q.uv.height * engine::Font::kPageSize));
                EXPECT_GT(w, 0);
                EXPECT_GT(h, 0);
                EXPECT_LE(x + w, q.page->width);
                EXPECT_LE(y + h, q.page->height);
                int ink = 0;
                for (int yy = y; yy < y + h; ++yy)
                    for (int xx = x; xx < x + w; ++xx) ink += q.page->At(xx, yy) > 0;
                EXPECT_GT(ink, 0);
                rects.insert({q.page, x, y, w, h});
            }
        }
    }
    std::vector<std::tuple<const engine::GlyphAtlasPage*, int, int, int, int>> list(rects.begin(), rects.end());
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            auto [pa, xa, ya, wa, ha] = list[i];
            auto [pb, xb, yb, wb, hb] = list[j];
            if (pa != pb) continue;
            // Neighbours may touch: with xa = 0, wa = 10 and xb = 10 the test 10 < 10 fails, so no
            // overlap is reported.
            const bool overlap = xa < xb + wb && xb < xa + wa && ya < yb + hb && yb < ya + ha;
            EXPECT_FALSE(overlap) << i << " " << j;
        }
    for (auto* page : font->Pages()) EXPECT_GT(page->changeCount, 0);
}

TEST_F(TextTest, AFullAtlasReportsOnceAndDrawsMissingGlyphBoxes) {
    auto font = PrivateFont();
    // Glyphs at 1024 px: a handful per page, so 16 pages fill quickly.
    const auto& box = font->Glyph(0, engine::Font::kMaxPixelSize, 0, false, false);
    // Glyph index 0 is the missing-glyph box in TrueType fonts. It is fetched while the atlas
    // still has room, and the reference is held through all the later calls, so entries returned
    // by Glyph must stay in place as more are added.
    ASSERT_GT(box.w, 0);
    for (uint32_t g = 36; g < 36 + 240; ++g) font->Glyph(0, engine::Font::kMaxPixelSize, g, false, false);
    EXPECT_EQ(font->Pages().size(), static_cast<size_t>(engine::Font::kMaxPages));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // Index 400 lies outside the 36 to 275 asked for above, so it is a new request to a full
    // atlas; it gets the box's own slot and adds no second error.
    const auto& late = font->Glyph(0, engine::Font::kMaxPixelSize, 400, false, false);
    EXPECT_EQ(late.page, box.page);
    EXPECT_EQ(late.x, box.x);
    EXPECT_EQ(late.y, box.y);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(TextTest, MissingCharactersDrawTheMissingGlyphBox) {
    auto font = PrivateFont();
    auto s = Settings();
    s.font = font;
    // The font has no glyph for this private-use code point. Its four UTF-8 bytes still count as
    // one character and give one quad.
    Laid l("a\U0010FFFD", s);
    ASSERT_EQ(l.layout.quads().size(), 2u);
    const auto& box = font->Glyph(0, 20, 0, false, false);
    EXPECT_EQ(l.layout.quads()[1].page, box.page);
    EXPECT_FLOAT_EQ(l.layout.quads()[1].uv.x, box.uv.x);
    EXPECT_FLOAT_EQ(l.layout.quads()[1].uv.y, box.uv.y);
}

TEST_F(TextTest, FallbackFontsDrawWhatTheFirstLacks) {
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(mono)) GTEST_SKIP() << "no DejaVu Sans Mono";
    std::string error;
    // With an empty bold path, face 0 is the monospaced font and face 1 the fallback. `only` has
    // no fallback and so shows what the first face lacks.
    auto both = engine::Font::FromFiles(mono, "", {FontPath("DejaVuSans.ttf")}, error);
    auto only = engine::Font::FromFiles(mono, "", {}, error);
    ASSERT_TRUE(both && only) << error;
    uint32_t cp = 0;
    // Which characters are missing depends on the installed font, so one is searched for: the
    // first from U+0100 on for which `only` has no face (a negative index) and `both` picks face
    // 1.
    for (uint32_t c = 0x100; c < 0x3000 && cp == 0; ++c)
        if (only->FaceFor(c, false) < 0 && both->FaceFor(c, false) == 1) cp = c;
    ASSERT_NE(cp, 0u);
    std::string text;
    engine::AppendUtf8(text, cp);
    auto s = Settings();
    s.font = both;
    Laid l(text, s);
    ASSERT_EQ(l.layout.quads().size(), 1u);
    // Drawn from the fallback face's atlas, not as the first face's box.
    EXPECT_EQ(l.layout.quads()[0].page, both->Glyph(1, 20, 0, false, false).page);
    // The two faces have separate pages, which is why comparing pages is enough to tell them
    // apart.
    EXPECT_NE(l.layout.quads()[0].page, both->Glyph(0, 20, 0, false, false).page);
}

TEST_F(TextTest, BoldUsesTheBoldFaceOrThickensTheOutline) {
    auto withBold = PrivateFont();
    std::string error;
    auto plain = engine::Font::FromFiles(FontPath("DejaVuSans.ttf"), "", {}, error);
    ASSERT_TRUE(plain);
    for (auto& font : {withBold, plain}) {
        auto s = Settings();
        s.font = font;
        Laid regular("abc", s);
        // The tag is read as markup and not drawn. With or without a bold face the text must get
        // wider, and the font style set below must give the same width as the tag.
        Laid bold("<b>abc</b>", s);
        EXPECT_GT(bold.layout.preferredWidth(), regular.layout.preferredWidth());
        s.fontStyle = engine::FontStyle::Bold;
        Laid styled("abc", s);
        EXPECT_NEAR(styled.layout.preferredWidth(), bold.layout.preferredWidth(), 0.01f);
    }
}

TEST(Utf8Test, InvalidSequencesGiveOneReplacementEach) {
    // A sequence cut short gives one U+FFFD for all its bytes, and the byte that broke it is read
    // afresh, so E2 82 followed by z keeps the z. A full-length sequence with a forbidden value,
    // the surrogate ED A0 80 or F4 90 80 80 above U+10FFFF, also gives one. Bytes that cannot
    // begin a character count singly: C0 AF and 80 80 give two each.
    struct Case {
        std::string bytes;
        std::u32string expect;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"é"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},
        {"a\xE2\x82", U"a\uFFFD"},
        {"\xE2\x82z", U"\uFFFDz"},
        {"\x80\x80", U"\uFFFD\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", U"\uFFFD"},
        {"\xF4\x90\x80\x80", U"\uFFFD"},
        {"\xF0\x9F", U"\uFFFD"},
        {"\xFF", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        // An exact-size heap copy, so a read past the end is caught.
        std::vector<char> heap(c.bytes.begin(), c.bytes.end());
        std::vector<uint32_t> out;
        engine::DecodeUtf8(std::string_view(heap.data(), heap.size()), out);
        EXPECT_EQ(std::u32string(out.begin(), out.end()), c.expect) << c.bytes;
    }
    std::vector<uint32_t> out;
    // The last argument caps the number of code points: six letters with a cap of 4 give four, and
    // true for the cut.
    EXPECT_TRUE(engine::DecodeUtf8("abcdef", out, 4));
    EXPECT_EQ(out.size(), 4u);
}

TEST(Utf8Test, PrefixesNeverSplitACharacter) {
    EXPECT_EQ(engine::Utf8Prefix("OASIS", 3), "OAS");
    // The count is in characters and not bytes: two Cyrillic letters keep four bytes.
    EXPECT_EQ(engine::Utf8Prefix("ЖАР", 2), "ЖА");
    EXPECT_EQ(engine::Utf8Prefix("é\n14", 1), "é");
    EXPECT_EQ(engine::Utf8Prefix("ab", 10), "ab");
    // The literal is split because \x80a would be read as one hex escape. DecodeUtf8, by contrast,
    // turns the same two stray bytes into two replacements.
    EXPECT_EQ(engine::Utf8Prefix("\x80\x80" "a", 1), "\x80\x80");  // stray bytes go as one piece
    EXPECT_EQ(engine::Utf8Prefix("abc", 0), "");
}

TEST(Utf8Test, ToUpperInvariant) {
    // One character maps to one: ß stays as it is, since its usual capital form is two letters,
    // and final ς becomes the ordinary Σ. Scripts without case pass through, and an invalid byte
    // comes out as U+FFFD.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"killed player", "KILLED PLAYER"}, {"é", "É"},           {"ж", "Ж"},        {"привет ёж", "ПРИВЕТ ЁЖ"},
        {"αβγ ς ά", "ΑΒΓ Σ Ά"},             {"ÿ", "Ÿ"},           {"ł ő", "Ł Ő"},    {"0123456789", "0123456789"},
        {"日本語", "日本語"},               {"ß", "ß"},           {"Mixed Ünïcödé", "MIXED ÜNÏCÖDÉ"},
        {"\xC3", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::ToUpperInvariant(c.in), c.out) << c.in;
}

class FontAssetTest : public testing_support::AssetFolderTest {};

TEST_F(FontAssetTest, UnreadableFontsFallBackToTheDefault) {
    std::filesystem::create_directories(dataDir() / "fonts");
    std::filesystem::copy_file(FontPath("DejaVuSans.ttf"), dataDir() / "fonts/Sans.ttf");
    Put("fonts/garbage.ttf", "this is not a font");
    // Names the same file as main font and as fallback, which is enough for a face count of 2.
    Put("fonts/described.font.json", R"({"file": "fonts/Sans.ttf", "fallbacks": ["fonts/Sans.ttf"]})");
    Put("fonts/outside.font.json", R"({"file": "../../etc/passwd"})");
    Put("manifest.json", R"({"assets": {
        "fonts/garbage": {"file": "fonts/garbage.ttf", "type": "font"},
        "fonts/missing": {"file": "fonts/none.ttf", "type": "font"},
        "fonts/outside": {"file": "fonts/outside.font.json", "type": "font"},
        "fonts/described": {"file": "fonts/described.font.json", "type": "font"},
        "fonts/sans": {"file": "fonts/Sans.ttf", "type": "font"}}})");
    auto def = engine::Font::Default();
    ASSERT_TRUE(def);
    for (const char* address : {"fonts/garbage", "fonts/outside"}) {
        log.Clear();
        auto f = engine::LoadAssetNow<engine::Font>(address);
        EXPECT_EQ(f, def) << address;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << address;
        EXPECT_TRUE(log.ContainsSubstring(address)) << address;
    }
    {
        // Writes 33 blocks of 1 MiB, just above the 32 MB named in the message. The inner scope
        // closes the stream, so the file is complete before it is loaded.
        std::ofstream big(dataDir() / "fonts/huge.ttf", std::ios::binary);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 33; ++i) big << block;
    }
    Put("fonts/huge.font.json", R"({"file": "fonts/huge.ttf"})");
    Put("manifest.json", R"({"assets": {
        "fonts/garbage": {"file": "fonts/garbage.ttf", "type": "font"},
        "fonts/missing": {"file": "fonts/none.ttf", "type": "font"},
        "fonts/outside": {"file": "fonts/outside.font.json", "type": "font"},
        "fonts/huge": {"file": "fonts/huge.font.json", "type": "font"},
        "fonts/described": {"file": "fonts/described.font.json", "type": "font"},
        "fonts/sans": {"file": "fonts/Sans.ttf", "type": "font"}}})");
    // "fonts/huge" was not in the manifest used so far, so the rewritten one has to be read before
    // the load.
    engine::Assets::ReloadManifest();
    log.Clear();
    EXPECT_EQ(engine::LoadAssetNow<engine::Font>("fonts/huge"), def);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("32 MB"));
    log.Clear();
    // The default stands in for a font file that cannot be used, not for one that does not exist:
    // here the result is null.
    EXPECT_FALSE(engine::LoadAssetNow<engine::Font>("fonts/missing"));  // no file: the asset loader's error
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    auto described = engine::LoadAssetNow<engine::Font>("fonts/described");
    ASSERT_TRUE(described);
    EXPECT_NE(described, def);
    EXPECT_EQ(described->faceCount(), 2);
    auto sans = engine::LoadAssetNow<engine::Font>("fonts/sans");
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->faceCount(), 1);

    // Widgets from data files name their font by address; it loads when they are created.
    auto* go = engine::GameObject::Create("Label");
    // Kept inactive while the components are added, so that their creation hooks wait until the
    // addresses are set; activating the object then loads the fonts.
    go->SetActive(false);
    auto* rich = go->AddComponent<engine::RichText>();
    auto* legacy = go->AddComponent<engine::Text>();
    rich->fontAsset.address = legacy->fontAsset.address = "fonts/described";
    go->SetActive(true);
    ASSERT_TRUE(rich->font && legacy->font);
    EXPECT_EQ(rich->font->faceCount(), 2);
    EXPECT_EQ(legacy->font->faceCount(), 2);
}

}  // namespace
