#pragma once
// Text layout: one engine for every text widget. UTF-8 text (invalid sequences show one
// U+FFFD each; at most 16,384 characters per text), rich-text tags (rich_text.hpp), a font
// and size, bold and italic, nine-way alignment, word wrapping, overflow and line spacing in
// a rectangle. Characters take the first face of the font's fallback chain that has them;
// runs of one style, face, script and direction are shaped by HarfBuzz. Paragraphs follow the
// Unicode bidirectional algorithm (FriBidi: base direction from the first strong character,
// mirrored brackets, digits keep their order): lines break on the logical text, then each
// line is reordered for display, tags and sprites staying with their characters. Lines of
// ideographs and kana may also break between characters (never before closing punctuation). The result (lines, glyph quads in the
// rectangle's local space with atlas UVs and colours, preferred and rendered sizes) is kept
// until the text or a setting other than the colour changes; a colour change recolours.
//
// Sizes: the layout runs in whole pixels, the font size times the canvas scale rounded, and
// reports local units (pixels divided by that scale).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/font.hpp"
#include "engine/math.hpp"

namespace engine {

struct SpriteAtlas;

enum class TextAnchor : int32_t {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
// What happens to lines past the rectangle: drawn anyway, cut (whole lines below, glyphs past
// the right edge of unwrapped lines), or cut with "…" at the end of the last line kept.
enum class TextOverflow : int32_t { Overflow = 0, Truncate = 1, Ellipsis = 2 };

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr size_t kMaxTextCharacters = 16384;

// Decodes UTF-8 into out (cleared), at most maxChars characters; true when the text had more.
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>& out, size_t maxChars = kMaxTextCharacters);
void AppendUtf8(std::string& out, uint32_t codepoint);
// The first count characters of UTF-8 text (a typed-out caption), never splitting one.
std::string_view Utf8Prefix(std::string_view text, size_t count);
// Upper case of Latin, Greek and Cyrillic letters, independent of any locale; other
// characters (digits, CJK, ß) are unchanged. Invalid UTF-8 becomes U+FFFD.
uint32_t ToUpperInvariant(uint32_t codepoint);
std::string ToUpperInvariant(std::string_view utf8);

// The layout's inputs. rect is the rectangle in local space; pixelScale is the canvas scale.
struct TextSettings {
    std::shared_ptr<Font> font;  // nullptr: the default font
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    TextOverflow overflow = TextOverflow::Overflow;
    float lineSpacing = 1;
    bool richText = true;
    float pixelScale = 1;
    Rect rect{0, 0, 100, 100};
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// One quad: a glyph from an atlas page, or an inline sprite (page null, sprite set; uv in the
// sprite atlas texture).
struct GlyphQuad {
    Rect rect;
    Rect uv;
    Color color;
    const GlyphAtlasPage* page = nullptr;
    const SpriteAtlas* sprite = nullptr;
    int line = 0;
    int character = 0;
};

struct TextLineInfo {
    int firstCharacter = 0;
    int characterCount = 0;
    float left = 0, width = 0;          // local x of the line's start, and its width
    float ascender = 0, descender = 0;  // local units; descender negative
    float baseline = 0;                 // local y
};

// The style of a stretch of characters after tags: colour (when a tag set one), size in
// local units, bold and italic.
struct TextRunStyle {
    Color color = Color::white();
    bool hasColor = false;
    float size = 14;
    bool bold = false, italic = false;
    friend bool operator==(const TextRunStyle&, const TextRunStyle&) = default;
};

// Characters after tags: the character (U+FFFC for an inline sprite), its style and sprite.
struct MarkupCharacter {
    uint32_t codepoint = 0;
    uint16_t style = 0;
    int32_t sprite = -1;
};
struct InlineSprite {
    std::shared_ptr<SpriteAtlas> atlas;
    int index = -1;  // -1: nothing is drawn
};
struct MarkupText {
    std::vector<MarkupCharacter> characters;
    std::vector<TextRunStyle> styles;
    std::vector<InlineSprite> sprites;
    void Clear() { characters.clear(), styles.clear(), sprites.clear(); }
};

class TextLayout {
public:
    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Lays the text out when it or the settings changed (true then); a colour change only
    // recolours the quads.
    bool Update(std::string_view text, const TextSettings& settings, Color color);
    // Lays out again now, whatever changed.
    void Rebuild(std::string_view text, const TextSettings& settings, Color color);

    const std::vector<GlyphQuad>& quads() const { return quads_; }
    const std::vector<TextLineInfo>& lines() const { return lines_; }
    const MarkupText& markup() const { return markup_; }
    // Width of the widest line unwrapped, and the height of every line wrapped at the
    // rectangle's width (before overflow), in local units.
    float preferredWidth() const { return preferredWidth_; }
    float preferredHeight() const { return preferredHeight_; }
    // The size the text needs when wrapped at the width (local units; no wrap when off).
    Vector2 PreferredValues(float width) const;
    // The union of the drawn quads.
    Rect renderedBounds() const { return bounds_; }
    int characterCount() const { return static_cast<int>(markup_.characters.size()); }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Times the text was laid out (tests: an unchanged widget is not laid out again).
    int layoutCount() const { return layoutCount_; }
    Font* font() const { return font_.get(); }
    // The text was longer than kMaxTextCharacters and was cut there.
    bool truncated() const { return truncated_; }
    // Characters of the last layout that no face has (drawn as the first face's box).
    int missingGlyphCount() const { return missingGlyphs_; }
    // Bidirectional embedding level of each character after tags (odd: right to left).
    const std::vector<uint8_t>& levels() const { return levels_; }

    struct Item;
    struct Line;

private:
    void Layout();
    void Recolor();
    void BuildItems();
    void ComputeLevels();
    void VisualOrder(const Line& line, std::vector<size_t>& order) const;
    void BreakLines(float width, std::vector<Line>& out) const;
    void MeasureLine(Line& line) const;
    float TotalHeight(const std::vector<Line>& lines) const;
    void TrimLine(Line& line, float width, bool ellipsis);

    std::string text_;
    TextSettings settings_;
    Color color_;
    bool valid_ = false;
    bool truncated_ = false;
    int layoutCount_ = 0;
    std::shared_ptr<Font> font_;
    int basePx_ = 14;
    float scale_ = 1;
    std::vector<uint32_t> decoded_;
    std::vector<uint32_t> plain_;
    MarkupText markup_;
    std::vector<Item> items_;
    std::vector<ShapedGlyph> shaped_;
    std::vector<Line> lineSpans_;
    std::vector<GlyphQuad> quads_;
    std::vector<uint16_t> quadStyles_;
    std::vector<TextLineInfo> lines_;
    std::vector<uint8_t> levels_;
    std::vector<uint32_t> bidiTypes_, bracketTypes_;
    std::vector<signed char> bidiLevels_;
    std::vector<size_t> order_;
    int missingGlyphs_ = 0;
    float preferredWidth_ = 0, preferredHeight_ = 0;
    Rect bounds_{0, 0, 0, 0};
};

}  // namespace engine
