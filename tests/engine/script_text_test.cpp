// Text in every script of the language list: the fallback chain, bidirectional order and the
// line breaks of ideographs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/font.hpp"
#include "engine/text.hpp"
#include "support/engine_fixture.hpp"

namespace {

std::string FontPath(const char* file) {
    const char* env = std::getenv("QM_ASSETS_DIR");
    return std::string(env ? env : "assets") + "/fonts/" + file;
}

// DejaVu first (Latin, Greek, Cyrillic), then the installed script faces.
std::shared_ptr<engine::Font> ChainFont() {
    static std::shared_ptr<engine::Font> font = [] {
        std::string error;
        auto f =
            engine::Font::FromFiles(FontPath("DejaVuSans.ttf"), FontPath("DejaVuSans-Bold.ttf"), {}, error);
        EXPECT_TRUE(f) << error;
        f->AddFallbackFamilies(
            {"Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Thai", "Noto Sans CJK SC"});
        return f;
    }();
    return font;
}

struct Laid {
    engine::TextLayout layout;
    Laid(const std::string& text, engine::Rect rect = {0, 0, 2000, 400}, float size = 20) {
        engine::TextSettings s;
        s.font = ChainFont();
        s.fontSize = size;
        s.rect = rect;
        layout.Update(text, s, engine::Color::white());
    }
    // The characters of the drawn glyphs of a line, left to right.
    std::vector<int> VisualCharacters(int line = 0) const {
        std::vector<const engine::GlyphQuad*> q;
        for (const auto& quad : layout.quads())
            if (quad.line == line) q.push_back(&quad);
        std::stable_sort(q.begin(), q.end(), [](auto* a, auto* b) { return a->rect.x < b->rect.x; });
        std::vector<int> out;
        for (auto* quad : q)
            if (out.empty() || out.back() != quad->character) out.push_back(quad->character);
        return out;
    }
};

class ScriptTextTest : public testing_support::EngineTest {};

TEST_F(ScriptTextTest, EveryListedLanguageIsDrawnWithoutMissingGlyphs) {
    // One sentence per language code 0-41.
    const char* samples[] = {
        "Goeie môre, speler",            // Afrikaans
        "مرحبا أيها اللاعب ١٢٣",         // Arabic
        "Kaixo, jokalari",               // Basque
        "Прывітанне, гулец ў",           // Belarusian
        "Здравей, играчо",               // Bulgarian
        "Hola, jugador · l'equip",       // Catalan
        "你好，玩家。開始遊戲",          // Chinese
        "Ahoj, hráči čeština ů",         // Czech
        "Hej, spiller æøå",              // Danish
        "Hallo, speler ĳ",               // Dutch
        "Hello, player",                 // English
        "Tere, mängija õ š",             // Estonian
        "Hey, leikari ð ø",              // Faroese
        "Hei, pelaaja ä ö",              // Finnish
        "Bonjour, joueur « ç œ »",       // French
        "Hallo, Spieler ß ü",            // German
        "Γεια σου, παίκτη",              // Greek
        "שלום, שחקן (1)",                // Hebrew
        "Helló, játékos ő ű",            // Hungarian
        "Halló, leikmaður þ ð",          // Icelandic
        "Halo, pemain",                  // Indonesian
        "Ciao, giocatore è",             // Italian
        "こんにちは、プレイヤー。漢字",  // Japanese
        "안녕하세요, 플레이어",          // Korean
        "Sveiki, spēlētāj ķ ņ",          // Latvian
        "Sveiki, žaidėjau ą ė",          // Lithuanian
        "Hei, spiller å",                // Norwegian
        "Cześć, graczu ł ż",             // Polish
        "Olá, jogador ã ç",              // Portuguese
        "Salut, jucătorule ș ț",         // Romanian
        "Привет, игрок ё",               // Russian
        "Zdravo, igraču đ ž",            // SerboCroatian
        "Ahoj, hráč ľ ô",                // Slovak
        "Živijo, igralec č",             // Slovenian
        "¡Hola, jugador! ñ ¿",           // Spanish
        "Hej, spelare å ä ö",            // Swedish
        "สวัสดี ผู้เล่น",                     // Thai
        "Merhaba, oyuncu ğ ı ş",         // Turkish
        "Привіт, гравцю ї є ґ",          // Ukrainian
        "Xin chào, người chơi ạ ữ",      // Vietnamese
        "你好，玩家。开始游戏",          // ChineseSimplified
        "你好，玩家。開始遊戲",          // ChineseTraditional
    };
    static_assert(std::size(samples) == 42);
    for (size_t code = 0; code < std::size(samples); ++code) {
        Laid l(samples[code]);
        EXPECT_EQ(l.layout.missingGlyphCount(), 0) << "language " << code << ": " << samples[code];
        EXPECT_FALSE(l.layout.quads().empty()) << code;
    }
    // A character no face has is counted and drawn as the first face's box.
    Laid missing("a\U0010FFFD");
    EXPECT_EQ(missing.layout.missingGlyphCount(), 1);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

TEST_F(ScriptTextTest, AFamilyThatIsNotInstalledIsPassedOverWithOneWarning) {
    std::string error;
    auto f = engine::Font::FromFiles(FontPath("DejaVuSans.ttf"), "", {}, error);
    ASSERT_TRUE(f);
    f->AddFallbackFamilies({"No Such Family Quelmark", "Noto Sans Arabic"});
    EXPECT_EQ(log.CountSubstring("'No Such Family Quelmark' is not installed"), 1);
    EXPECT_EQ(f->faceCount(), 2);
}

TEST_F(ScriptTextTest, ArabicWithLatinAndDigitsIsInVisualOrder) {
    // Logical: م0 ر1 ح2 ب3 ا4 _5 A6 B7 C8 _9 1(10) 2(11) 3(12). The paragraph is right to left;
    // the Latin word and the number after it (a number takes the direction of the strong
    // text before it) read left to right.
    Laid l("مرحبا ABC 123");
    ASSERT_EQ(l.layout.levels().size(), 13u);
    EXPECT_EQ(l.layout.levels()[0], 1);
    EXPECT_EQ(l.layout.levels()[6], 2);
    EXPECT_EQ(l.layout.levels()[10], 2);
    EXPECT_EQ(l.VisualCharacters(), (std::vector<int>{6, 7, 8, 10, 11, 12, 4, 3, 2, 1, 0}));
    EXPECT_EQ(l.layout.missingGlyphCount(), 0);
    // Digits between Arabic words keep their order: م0..ا4 _5 1(6) 2(7) 3(8) _9 ع10 ا11 ل12 م13.
    Laid digits("مرحبا 123 عالم");
    EXPECT_EQ(digits.VisualCharacters(), (std::vector<int>{13, 12, 11, 10, 6, 7, 8, 4, 3, 2, 1, 0}));
    // Left-to-right text is untouched.
    Laid latin("ABC 123");
    EXPECT_EQ(latin.VisualCharacters(), (std::vector<int>{0, 1, 2, 4, 5, 6}));
}

TEST_F(ScriptTextTest, HebrewMirrorsBracketsAndNumbersKeepTheirOrder) {
    // Logical: ש0 ל1 ו2 ם3 _4 (5 1(6) 2(7) )8 — visually ")12(" on the left of the word.
    Laid l("שלום (12)");
    EXPECT_EQ(l.VisualCharacters(), (std::vector<int>{8, 6, 7, 5, 3, 2, 1, 0}));
    // The opening bracket is drawn with the closing bracket's glyph.
    Laid close(")");
    const engine::GlyphQuad* open = nullptr;
    for (const auto& q : l.layout.quads())
        if (q.character == 5) open = &q;
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(close.layout.quads().size(), 1u);
    EXPECT_FLOAT_EQ(open->uv.x, close.layout.quads()[0].uv.x);
    EXPECT_FLOAT_EQ(open->uv.y, close.layout.quads()[0].uv.y);
}

TEST_F(ScriptTextTest, AWrappedArabicParagraphStartsWithTheFirstWordsOnTheRight) {
    const std::string text = "الكلمة الأولى ثم الثانية ثم الثالثة ثم الرابعة ثم الخامسة";
    Laid wide(text);
    const float width = wide.layout.preferredWidth();
    Laid l(text, {0, 0, width / 2.5f, 400});
    ASSERT_GE(l.layout.lineCount(), 3);
    EXPECT_EQ(l.layout.lines()[0].firstCharacter, 0);
    const std::vector<int> first = l.VisualCharacters(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), 0);  // the first logical character is the rightmost
    for (int c : first) EXPECT_LT(c, l.layout.lines()[1].firstCharacter);
    EXPECT_EQ(l.VisualCharacters(1).back(), l.layout.lines()[1].firstCharacter);
}

TEST_F(ScriptTextTest, ChineseWrapsBetweenIdeographsButNotBeforeClosingPunctuation) {
    Laid one("你");
    const float glyph = one.layout.preferredWidth();
    Laid l("你好世界你好世界", {0, 0, glyph * 3.5f, 400});
    ASSERT_EQ(l.layout.lineCount(), 3);
    EXPECT_EQ(l.layout.lines()[0].characterCount, 3);
    EXPECT_EQ(l.layout.lines()[1].firstCharacter, 3);
    // "。" would begin the second line: it stays with the character before it, which moves down.
    Laid p("你好世。界", {0, 0, glyph * 3.5f, 400});
    ASSERT_EQ(p.layout.lineCount(), 2);
    EXPECT_EQ(p.layout.lines()[1].firstCharacter, 2);
}

TEST_F(ScriptTextTest, AColourTagInsideArabicKeepsItsCharacters) {
    // Logical after tags: م0 ر1 ح2 ب3 ا4 _5 ع6 ا7 ل8 م9 _10 ي11 ا12.
    Laid l("مرحبا <color=red>عالم</color> يا");
    std::vector<int> red, white;
    for (const auto& q : l.layout.quads()) (q.color.g < 0.5f ? red : white).push_back(q.character);
    std::sort(red.begin(), red.end());
    red.erase(std::unique(red.begin(), red.end()), red.end());
    EXPECT_EQ(red, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(l.VisualCharacters(), (std::vector<int>{12, 11, 9, 8, 7, 6, 4, 3, 2, 1, 0}));
}

}  // namespace
