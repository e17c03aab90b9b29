/*
 * Turns UTF-8 text into positioned, coloured quads, with helpers that decode, encode and
 * upper-case code points. A layout runs in a fixed sequence: text is decoded and its tags parsed,
 * BuildItems shapes runs into items in logical order, BreakLines cuts them into index ranges, and
 * Layout trims, aligns and emits quads in the order VisualOrder gives. Later steps refer to
 * earlier results by index, so the items and markup must not change once lines exist. Recolor
 * comes last and can run alone, since it touches only quad colours.
 */
#include "engine/text.hpp"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/rich_text.hpp"

namespace engine {

// ---------------------------------------------------------------- UTF-8

bool DecodeUtf8(std::string_view text, std::vector<uint32_t>& out, size_t maxChars) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Tested only while bytes remain, so a text of exactly maxChars characters returns false
        // and one more byte makes it true.
        if (out.size() >= maxChars) return true;
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c), ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0, min = 0;
        // The lead ranges leave out C0 and C1, which could only start overlong forms, and F5
        // upwards, which would pass U+10FFFF. min is the smallest value that needs this length, so
        // E0 80 80 decodes to 0, falls below 0x800 and is rejected further down.
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
        if (len == 0) {  // a stray continuation byte or a byte that never starts a sequence
            out.push_back(kReplacementCharacter), ++i;
            continue;
        }
        int k = 1;
        // Stops at the first byte that is not a continuation or at the end of the text, leaving k
        // as the number of bytes used. For E2 82 41 it stops with k = 2: one replacement character
        // is written and 41 is then read again as 'A'.
        for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacementCharacter);
            i += static_cast<size_t>(k);  // the lead byte and the continuation bytes that followed it
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return false;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before
    // the length is chosen; the last branch can then rely on four bytes being enough.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Counts a lead byte and the continuation bytes after it as one character, without validating
// them. A count beyond the text returns all of it. The result points into the caller's bytes, so
// it lives only as long as they do.
std::string_view Utf8Prefix(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

uint32_t ToUpperInvariant(uint32_t c) {
    // Basic Latin and Latin-1
    if (c >= 'a' && c <= 'z') return c - 32;
    // Relies on a to z being handled already: everything else below 0xE0, including ß at 0xDF, is
    // returned as it is.
    if (c < 0xE0) return c;
    // 0xF7 is the division sign, which sits among the lower-case letters but has no upper case.
    if (c <= 0xFE) return c == 0xF7 ? c : c - 32;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A: pairs, upper case first, except the stretches that start odd
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        // In these two stretches the upper-case letter is the odd one: 0x13A becomes 0x139, while
        // 0x139 stays. Elsewhere in the block the even one is upper case, so 0x101 becomes 0x100.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
        // These two have no partner in the pairs; without this test 0x149 would turn into the
        // unrelated 0x148.
        if (c == 0x138 || c == 0x149) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    // Greek
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 32;
    if (c == 0x3AC) return 0x386;
    // The accented Greek letters do not keep the distance of 32, so each group has its own offset:
    // 0x3AD - 37 = 0x388, and below 0x3CD - 63 = 0x38E.
    if (c >= 0x3AD && c <= 0x3AF) return c - 37;
    if (c == 0x3CA || c == 0x3CB) return c - 32;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    // Cyrillic
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    // The gap from 0x482 to 0x489 holds a sign and combining marks, not letter pairs, so the
    // ranges step over it.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 1) ? c - 1 : c;
    // Pairs start on an odd value here, because 0x4C0 has its lower case at 0x4CF, outside the
    // alternation.
    if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x4CF) return 0x4C0;
    return c;
}

// The character limit is lifted, so long text is not cut. The reserved size is only an estimate,
// as the byte length may change: ı takes two bytes and becomes the one-byte I, while an invalid
// byte grows to the three bytes of U+FFFD.
std::string ToUpperInvariant(std::string_view utf8) {
    std::vector<uint32_t> cps;
    DecodeUtf8(utf8, cps, std::numeric_limits<size_t>::max());
    std::string out;
    out.reserve(utf8.size());
    for (uint32_t c : cps) AppendUtf8(out, ToUpperInvariant(c));
    return out;
}

// ---------------------------------------------------------------- layout

namespace {
enum class ItemKind : uint8_t { Glyph, Space, Newline, Sprite };
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

// One shaped glyph, blank, line break or sprite, measured in pixels. character indexes both plain_
// and markup_.characters; several items can share it when one cluster gives several glyphs, and a
// ligature leaves some characters without an item.
struct TextLayout::Item {
    uint32_t glyph = 0;
    int face = 0;
    int px = 0;
    float advance = 0, offsetX = 0, offsetY = 0;
    int character = 0;
    uint16_t style = 0;
    ItemKind kind = ItemKind::Glyph;
    bool syntheticBold = false, italic = false;
    uint8_t level = 0;          // bidirectional embedding level (odd: right to left)
    bool breakBefore = false;   // a line may break before it (between ideographs)
};

// A half-open range of items_. The Newline item that ends a line is left out of the range but sits
// at index end, where MeasureLine looks for it.
struct TextLayout::Line {
    size_t begin = 0, end = 0;  // items
    float width = 0;            // pixels, trailing spaces left out
    float ascender = 0, descender = 0, height = 0;
    bool ellipsis = false;
    Item ellipsisItem;
};

// Both are defined here because the header only declares Item and Line, and the vectors holding
// them need the complete types to be built and destroyed.
TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

bool TextLayout::Update(std::string_view text, const TextSettings& settings, Color color) {
    // valid_ forces a layout on the first call, even when text and settings equal the defaults.
    // Fonts compare by pointer, so a change inside the same Font object is not noticed here;
    // Rebuild covers that case.
    if (valid_ && settings == settings_ && text == text_) {
        // The return value stays false although the colours of the quads have changed.
        if (!(color == color_)) color_ = color, Recolor();
        return false;
    }
    Rebuild(text, settings, color);
    return true;
}

void TextLayout::Rebuild(std::string_view text, const TextSettings& settings, Color color) {
    text_.assign(text);
    settings_ = settings;
    color_ = color;
    valid_ = true;
    Layout();
}

namespace {
// Characters that make text right to left (Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan,
// Mandaic, their presentation forms, and the right-to-left marks and embeddings).
bool IsRightToLeftTrigger(uint32_t cp) {
    // Only decides whether FriBidi runs at all: a match too many costs time, but a right-to-left
    // character left out would keep the whole text at level 0.
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
           (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF) || cp == 0x200F || cp == 0x202B ||
           cp == 0x202E || cp == 0x2067;
}
// Ideographs, kana and the like: a line may break before and after each.
bool IsBreakableIdeograph(uint32_t cp) {
    // The ranges also take in CJK punctuation and full-width forms, so this test has to be
    // combined with NoBreakBefore and NoBreakAfter.
    return (cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x31F0 && cp <= 0x31FF) ||
           (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}
// Closing punctuation and small kana that never begin a line.
bool NoBreakBefore(uint32_t cp) {
    switch (cp) {
        case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF01: case 0xFF1F:
        case 0xFF09: case 0xFF3D: case 0xFF5D: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
        case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x30FC: case 0x2019: case 0x201D: case 0x3005:
        case 0x309D: case 0x309E: case 0x30FD: case 0x30FE: case 0x3041: case 0x3043: case 0x3045: case 0x3047:
        case 0x3049: case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x30A1: case 0x30A3: case 0x30A5:
        case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case ')': case ']': case '}':
        case ',': case '.': case '!': case '?': case ':': case ';':
            return true;
        default:
            return false;
    }
}
// Opening punctuation that never ends a line.
bool NoBreakAfter(uint32_t cp) {
    switch (cp) {
        case 0xFF08: case 0xFF3B: case 0xFF5B: case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010:
        case 0x3014: case 0x3016: case 0x3018: case 0x301A: case 0x2018: case 0x201C: case '(': case '[': case '{':
            return true;
        default:
            return false;
    }
}
}  // namespace

void TextLayout::ComputeLevels() {
    const size_t n = plain_.size();
    // Level 0 is the result for text without right-to-left characters, and it also stays on line
    // breaks, which belong to no paragraph below.
    levels_.assign(n, 0);
    bool any = false;
    for (uint32_t cp : plain_) any = any || IsRightToLeftTrigger(cp);
    if (!any) return;
    // Each paragraph (up to a line break) takes its base direction from its first strong
    // character.
    bidiTypes_.resize(n), bracketTypes_.resize(n), bidiLevels_.resize(n);
    size_t begin = 0;
    while (begin < n) {
        size_t end = begin;
        while (end < n && plain_[end] != '\n') ++end;
        const auto len = static_cast<FriBidiStrIndex>(end - begin);
        if (len > 0) {
            // The cast relies on FriBidiChar being a 32-bit unsigned type like the elements of
            // plain_. The work buffers are sized for the whole text, and each paragraph reuses
            // them from the start.
            const auto* text = reinterpret_cast<const FriBidiChar*>(plain_.data() + begin);
            fribidi_get_bidi_types(text, len, bidiTypes_.data());
            fribidi_get_bracket_types(text, len, bidiTypes_.data(), bracketTypes_.data());
            // Set afresh for each paragraph, because FriBidi writes the direction it resolved back
            // into this variable and the next paragraph would otherwise inherit it.
            FriBidiParType base = FRIBIDI_PAR_ON;
            // FriBidi returns the highest level plus one, so 0 means failure; the paragraph is
            // then laid out left to right instead of with stale levels.
            if (fribidi_get_par_embedding_levels_ex(bidiTypes_.data(), bracketTypes_.data(), len, &base,
                                                    bidiLevels_.data()) == 0) {
                std::fill(bidiLevels_.begin(), bidiLevels_.begin() + len, FriBidiLevel(0));
            }
            // Negative levels are raised to 0 first, since the cast would turn -1 into 255, an odd
            // and very high level.
            for (FriBidiStrIndex k = 0; k < len; ++k)
                levels_[begin + static_cast<size_t>(k)] = static_cast<uint8_t>(std::max<FriBidiLevel>(bidiLevels_[static_cast<size_t>(k)], 0));
        }
        // Steps over the line break. After the last paragraph this gives n + 1, which still ends
        // the loop.
        begin = end + 1;
    }
}

// Needs markup_, font_ and scale_ to be set. It walks the characters once, giving line breaks and
// sprites an item each and handing the stretches between them to the shaper as runs.
void TextLayout::BuildItems() {
    items_.clear();
    Font& font = *font_;
    plain_.clear();
    for (auto& ch : markup_.characters) plain_.push_back(ch.codepoint);
    const size_t n = plain_.size();
    auto pxOf = [&](uint16_t style) {
        // Sizes are rounded to whole pixels: size 14 at scale 1.25 is 17.5 and becomes 18. The
        // lower bound keeps tiny or zero sizes at one pixel.
        const float s = markup_.styles[style].size * scale_;
        return std::clamp(static_cast<int>(std::lround(s)), 1, Font::kMaxPixelSize);
    };
    ComputeLevels();
    size_t i = 0;
    int previousFace = -1;
    while (i < n) {
        const MarkupCharacter& ch = markup_.characters[i];
        const TextRunStyle& st = markup_.styles[ch.style];
        if (ch.codepoint == '\n') {
            Item it;
            it.kind = ItemKind::Newline, it.character = static_cast<int>(i), it.style = ch.style, it.px = pxOf(ch.style);
            it.face = font.PrimaryFace(st.bold);
            it.level = levels_[i];
            items_.push_back(it);
            ++i;
            continue;
        }
        if (ch.sprite >= 0) {
            Item it;
            it.kind = ItemKind::Sprite, it.character = static_cast<int>(i), it.style = ch.style, it.px = pxOf(ch.style);
            it.face = font.PrimaryFace(st.bold);
            const InlineSprite& sp = markup_.sprites[static_cast<size_t>(ch.sprite)];
            // A sprite without an atlas or index keeps advance 0: it takes no room and is skipped
            // when quads are made.
            if (sp.atlas && sp.index >= 0) {
                const Rect& r = sp.atlas->sprites[static_cast<size_t>(sp.index)].rect;
                const FontMetrics m = font.Metrics(it.face, it.px);
                // The sprite is scaled to the font's height and keeps its proportions. With
                // ascender 16, descender -4 and a 32 by 16 sprite, the advance is 20 * 32 / 16 =
                // 40 pixels.
                it.advance = r.height > 0 ? (m.ascender - m.descender) * r.width / r.height : 0;
            }
            it.level = levels_[i];
            items_.push_back(it);
            ++i;
            continue;
        }
        // A run: same style and face, up to a line break or a sprite. Combining marks stay
        // with the face of the character they sit on.
        auto faceOf = [&](size_t k) {
            const uint32_t cp = plain_[k];
            const bool mark = (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
                              (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF);
            // Switching face here would split the mark from its base character into another run,
            // and the shaper could no longer place it. A mark at the very start of the text has no
            // base and is looked up normally.
            if (mark && previousFace >= 0) return previousFace;
            const int f = font.FaceFor(cp, markup_.styles[markup_.characters[k].style].bold);
            return f >= 0 ? f : font.PrimaryFace(markup_.styles[markup_.characters[k].style].bold);
        };
        // Runs also end where the script or the direction changes; common characters (blanks,
        // digits, punctuation) and marks join the run they are in.
        auto realScript = [&](size_t k) {
            const uint32_t sc = ScriptOf(plain_[k]);
            // 0 stands for "no script of its own", which lets the run loop compare and adopt
            // scripts with plain tests.
            return sc == kScriptCommon || sc == kScriptInherited || sc == kScriptUnknown ? 0u : sc;
        };
        const int face = faceOf(i);
        // Must be set before the loop, where faceOf(j) reads it. Once per run is enough, because a
        // character with another face ends the run.
        previousFace = face;
        uint32_t script = realScript(i);
        const uint8_t level = levels_[i];
        size_t j = i + 1;
        while (j < n && markup_.characters[j].style == ch.style && markup_.characters[j].sprite < 0 &&
               plain_[j] != '\n' && levels_[j] == level) {
            const int f = faceOf(j);
            if (f != face) break;
            const uint32_t sc = realScript(j);
            if (sc != 0 && script != 0 && sc != script) break;
            // A run that opens with common characters takes the first real script it meets: "(abc"
            // starts at 0 and becomes Latin at 'a'. In "abc, где" the comma and blank stay in the
            // Latin run, and г ends it.
            if (sc != 0) script = sc;
            ++j;
        }
        const int px = pxOf(ch.style);
        const bool synthBold = st.bold && !font.hasBoldFace();
        const bool rtl = (level & 1) != 0;
        shaped_.clear();
        // The whole text is passed along with the range i to j, and the clusters that come back
        // are used directly as indices into plain_.
        font.Shape(face, px, plain_.data(), n, i, j, shaped_, script, rtl);
        // Items stay in logical order for line breaking; lines are reordered when placed.
        if (rtl) std::reverse(shaped_.begin(), shaped_.end());
        for (const ShapedGlyph& g : shaped_) {
            Item it;
            it.glyph = g.glyph, it.face = face, it.px = px, it.character = static_cast<int>(g.cluster);
            // Glyphs with no advance, such as combining marks, stay at 0, so that thickening does
            // not push the following text away.
            it.advance = g.advance + (synthBold && g.advance != 0 ? Font::EmboldenAdvance(px) : 0);
            it.offsetX = g.offsetX, it.offsetY = g.offsetY;
            it.style = ch.style, it.syntheticBold = synthBold, it.italic = st.italic;
            const uint32_t cp = plain_[g.cluster];
            // Only these characters give a break after them and may hang past the edge. A no-break
            // space is a Glyph here and therefore holds its neighbours together.
            it.kind = (cp == ' ' || cp == '\t' || cp == 0x3000) ? ItemKind::Space : ItemKind::Glyph;
            it.level = level;
            // Glyph 0 means the face lacks the character. Control characters, zero-width
            // characters and direction marks are not counted, since they have nothing to show.
            if (g.glyph == 0 && cp >= 0x20 && cp != 0x200B && cp != 0x200C && cp != 0x200D &&
                !(cp >= 0x200E && cp <= 0x200F) && !(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069))
                ++missingGlyphs_;
            items_.push_back(it);
        }
        i = j;
    }
    // Lines of ideographs and kana may break between characters.
    for (size_t k = 1; k < items_.size(); ++k) {
        Item& it = items_[k];
        const Item& prev = items_[k - 1];
        // Items of one character must not be split across lines. Breaks at blanks are left to
        // BreakLines, which records them itself.
        if (it.kind != ItemKind::Glyph || prev.kind != ItemKind::Glyph || it.character == prev.character) continue;
        const uint32_t c = plain_[static_cast<size_t>(it.character)], p = plain_[static_cast<size_t>(prev.character)];
        // One ideograph on either side is enough, so a break may also fall between 漢 and a Latin
        // letter. It is refused between 漢 and 。 and between （ and 漢.
        it.breakBefore = (IsBreakableIdeograph(c) || IsBreakableIdeograph(p)) && !NoBreakBefore(c) && !NoBreakAfter(p);
    }
}

void TextLayout::MeasureLine(Line& line) const {
    line.ascender = line.descender = line.height = 0;
    Font& font = *font_;
    // Takes the extremes over the line, so one large word raises the whole line. Starting from 0
    // keeps the ascender at or above 0 and the descender at or below it.
    auto take = [&](const Item& it) {
        const FontMetrics m = font.Metrics(it.face, it.px);
        line.ascender = std::max(line.ascender, m.ascender);
        line.descender = std::min(line.descender, m.descender);
        line.height = std::max(line.height, m.lineHeight);
    };
    for (size_t k = line.begin; k < line.end; ++k) take(items_[k]);
    if (line.ellipsis) take(line.ellipsisItem);
    if (line.height == 0) {
        // An empty line keeps the size of the break that ends it, else the base size.
        Item it;
        it.face = font.PrimaryFace(false), it.px = basePx_;
        // For an empty line the item at end is its line break, so blank lines inside large text
        // stay large. After a final line break there is no such item and the base size remains.
        if (line.end < items_.size()) it.px = items_[line.end].px, it.face = items_[line.end].face;
        take(it);
    }
}

// Fills each line greedily and goes back to the last break when an item does not fit. An infinite
// width never overflows, so only line breaks then end lines. It writes nothing but out, which lets
// PreferredValues try other widths.
void TextLayout::BreakLines(float width, std::vector<Line>& out) const {
    out.clear();
    Line line;
    float x = 0;
    size_t lastBreak = 0;  // item index after the last space of the line; 0: none
    bool hasBreak = false;
    auto finish = [&](size_t end, size_t next) {
        line.end = end;
        float w = 0, trailing = 0;
        for (size_t k = line.begin; k < end; ++k) {
            w += items_[k].advance;
            // Adds up blanks and drops to 0 at any other item, so only the blanks at the end are
            // left. Advances 10, 10, 5, 5 with two final blanks give w = 30, trailing = 10 and a
            // width of 20.
            trailing = items_[k].kind == ItemKind::Space ? trailing + items_[k].advance : 0;
        }
        line.width = w - trailing;
        MeasureLine(line);
        out.push_back(line);
        line = Line{};
        line.begin = next;
        x = 0, hasBreak = false;
    };
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (it.kind == ItemKind::Newline) {
            finish(i, i + 1);
            continue;
        }
        if (it.breakBefore && i > line.begin) lastBreak = i, hasBreak = true;
        // The small tolerance absorbs rounding in the summed advances. Blanks may hang past the
        // edge, marks without advance never wrap away from their base, and i > line.begin gives
        // each wrapped line at least one item, however narrow the width.
        if (x + it.advance > width + 0.01f && it.kind != ItemKind::Space && i > line.begin && it.advance > 0) {
            if (hasBreak && lastBreak > line.begin) {
                const size_t from = lastBreak;
                finish(from, from);
                // The items after the break move to the new line, so x restarts at their sum. With
                // "aaa bbb" at 10 pixels each and width 50, the second b would reach 60: the line
                // ends after the blank, x becomes 10 for the first b, then 20.
                for (size_t k = from; k < i; ++k) x += items_[k].advance;
            } else {
                // A word wider than the line has no break to return to and is split right before
                // this item.
                finish(i, i);
            }
        }
        x += it.advance;
        if (it.kind == ItemKind::Space) lastBreak = i + 1, hasBreak = true;
    }
    // Runs even with nothing left, so empty text gives one line and a final line break is followed
    // by an empty line.
    finish(items_.size(), items_.size());
}

float TextLayout::TotalHeight(const std::vector<Line>& lines) const {
    // Spacing applies between lines and not below the last: two lines of 20 at spacing 1.5 measure
    // 30 + 20 = 50.
    float h = 0;
    for (size_t k = 0; k < lines.size(); ++k)
        h += k + 1 < lines.size() ? lines[k].height * settings_.lineSpacing : lines[k].height;
    return h;
}

void TextLayout::TrimLine(Line& line, float width, bool ellipsis) {
    if (ellipsis) {
        // Taken before anything is removed, so the ellipsis gets the size and style of the text it
        // cuts, or the base size and first style on an empty line.
        const Item* last = line.end > line.begin ? &items_[line.end - 1] : nullptr;
        Item dot;
        dot.px = last ? last->px : basePx_;
        dot.style = last ? last->style : 0;
        dot.face = font_->FaceFor(0x2026, markup_.styles.empty() ? false : markup_.styles[dot.style].bold);
        if (dot.face < 0) dot.face = 0;
        const uint32_t cp = 0x2026;
        shaped_.clear();
        font_->Shape(dot.face, dot.px, &cp, 1, 0, 1, shaped_);
        if (!shaped_.empty()) dot.glyph = shaped_[0].glyph, dot.advance = shaped_[0].advance;
        dot.character = last ? last->character : 0;
        float w = 0;
        for (size_t k = line.begin; k < line.end; ++k) w += items_[k].advance;
        // Blanks are dropped as well, so that the ellipsis follows a word directly. With seven
        // items of 10, an ellipsis of 10 and width 50, items go until w = 40. In a very narrow
        // rectangle the line can end up with the ellipsis alone.
        while (line.end > line.begin && (w + dot.advance > width || items_[line.end - 1].kind == ItemKind::Space))
            w -= items_[--line.end].advance;
        line.ellipsis = true;
        line.ellipsisItem = dot;
        line.width = w + dot.advance;
        return;
    }
    float w = 0;
    size_t k = line.begin;
    for (; k < line.end && w + items_[k].advance <= width + 0.01f; ++k) w += items_[k].advance;
    line.end = k;
    // w can include blanks at the end, which line.width leaves out, so the smaller of the two
    // keeps alignment right.
    line.width = std::min(line.width, w);
}

void TextLayout::Layout() {
    ++layoutCount_;
    font_ = settings_.font ? settings_.font : Font::Default();
    // Results are cleared before the font is checked, so without a font the layout is empty
    // instead of showing the previous text.
    quads_.clear(), quadStyles_.clear(), lines_.clear(), markup_.Clear(), items_.clear();
    missingGlyphs_ = 0;
    preferredWidth_ = preferredHeight_ = 0;
    bounds_ = Rect{0, 0, 0, 0};
    if (!font_) return;
    // Falling back to 1 for zero or negative values also protects the divisions by scale_ below
    // and in PreferredValues.
    scale_ = settings_.pixelScale > 0 ? settings_.pixelScale : 1;
    const float size = std::max(settings_.fontSize, 0.0f);
    basePx_ = std::clamp(static_cast<int>(std::lround(size * scale_)), 1, Font::kMaxPixelSize);

    truncated_ = DecodeUtf8(text_, decoded_);
    ParseMarkup(decoded_, settings_.richText, size, markup_);
    const bool bold = settings_.fontStyle == FontStyle::Bold || settings_.fontStyle == FontStyle::BoldAndItalic;
    const bool italic = settings_.fontStyle == FontStyle::Italic || settings_.fontStyle == FontStyle::BoldAndItalic;
    // The settings can add bold or italic to a style but never take away what a tag set. This has
    // to come before BuildItems, which picks faces from these flags.
    for (auto& st : markup_.styles) st.bold = st.bold || bold, st.italic = st.italic || italic;
    BuildItems();

    // Preferred sizes: unwrapped widths, wrapped height.
    const float inv = 1.0f / scale_;
    // This pass measures the unwrapped width; with wrapping off, its lines are also the ones that
    // get drawn.
    BreakLines(kInf, lineSpans_);
    float widest = 0;
    for (auto& l : lineSpans_) widest = std::max(widest, l.width);
    preferredWidth_ = widest * inv;
    const float rectW = settings_.rect.width * scale_, rectH = settings_.rect.height * scale_;
    if (settings_.wordWrap) BreakLines(rectW, lineSpans_);
    preferredHeight_ = TotalHeight(lineSpans_) * inv;

    // Overflow.
    if (settings_.overflow != TextOverflow::Overflow) {
        size_t keep = 0;
        float h = 0;
        for (; keep < lineSpans_.size(); ++keep) {
            // A line must fit with its own height, while the next one starts a spaced height
            // lower. With lines of 20, spacing 1.5 and a rectangle of 50, the bottoms are 20, 50
            // and 80, so two lines stay. If the first does not fit, nothing is drawn.
            const float bottom = h + lineSpans_[keep].height;
            if (bottom > rectH + 0.01f) break;
            h += lineSpans_[keep].height * settings_.lineSpacing;
        }
        const bool cut = keep < lineSpans_.size();
        lineSpans_.resize(keep);
        const bool ellipsis = settings_.overflow == TextOverflow::Ellipsis;
        for (size_t k = 0; k < lineSpans_.size(); ++k) {
            Line& l = lineSpans_[k];
            const bool last = k + 1 == lineSpans_.size();
            // Lines that are too wide are trimmed in both modes. When lines were cut below, the
            // last one kept also gets an ellipsis, even if it fits.
            if (l.width > rectW + 0.01f || (ellipsis && cut && last)) TrimLine(l, rectW, ellipsis);
        }
    }

    // Placement.
    const int h = static_cast<int>(settings_.alignment) % 3, v = static_cast<int>(settings_.alignment) / 3;
    // Measured again after the cut, so that vertical alignment uses the lines actually kept. The
    // anchor splits into column and row: 4 gives h = 1 and v = 1, the centre.
    const float total = TotalHeight(lineSpans_);
    float top = settings_.rect.yMax() * scale_;
    // y grows upwards and lines go down from top. With rect.y 0, height 100 and total 40, top is
    // 70 and the text ends at 30, leaving 30 on both sides.
    if (v == 1) top = settings_.rect.y * scale_ + (rectH + total) * 0.5f;
    if (v == 2) top = settings_.rect.y * scale_ + total;
    float y = top;
    bool first = true;
    auto grow = [&](const Rect& r) {
        // The first quad replaces the zero rectangle; merging with it would stretch the bounds to
        // the origin.
        if (first) {
            bounds_ = r, first = false;
            return;
        }
        bounds_ = Rect::MinMaxRect(std::min(bounds_.xMin(), r.xMin()), std::min(bounds_.yMin(), r.yMin()),
                                   std::max(bounds_.xMax(), r.xMax()), std::max(bounds_.yMax(), r.yMax()));
    };
    for (size_t li = 0; li < lineSpans_.size(); ++li) {
        Line& l = lineSpans_[li];
        const float baseline = y - l.ascender;
        float x = settings_.rect.x * scale_;
        if (h == 1) x += (rectW - l.width) * 0.5f;
        if (h == 2) x += rectW - l.width;
        TextLineInfo info;
        // An empty line after the last item has no character to name, so it reports the position
        // just past the text.
        info.firstCharacter = l.begin < items_.size() ? items_[l.begin].character : characterCount();
        const int lastChar = l.end > l.begin ? items_[l.end - 1].character + 1 : info.firstCharacter;
        info.characterCount = std::max(0, lastChar - info.firstCharacter);
        info.left = x * inv, info.width = l.width * inv, info.ascender = l.ascender * inv, info.descender = l.descender * inv;
        info.baseline = baseline * inv;
        lines_.push_back(info);
        auto emit = [&](const Item& it) {
            if (it.kind == ItemKind::Sprite) {
                const MarkupCharacter& ch = markup_.characters[static_cast<size_t>(it.character)];
                const InlineSprite& sp = markup_.sprites[static_cast<size_t>(ch.sprite)];
                if (sp.atlas && sp.index >= 0 && it.advance > 0) {
                    const FontMetrics m = font_->Metrics(it.face, it.px);
                    GlyphQuad q;
                    // Uses the same face and pixel size as the advance in BuildItems, so width and
                    // height keep the sprite's proportions.
                    q.rect = Rect{x * inv, (baseline + m.descender) * inv, it.advance * inv,
                                  (m.ascender - m.descender) * inv};
                    const Rect& r = sp.atlas->sprites[static_cast<size_t>(sp.index)].rect;
                    const float tw = sp.atlas->textureData ? static_cast<float>(sp.atlas->textureData->width) : 0;
                    const float th = sp.atlas->textureData ? static_cast<float>(sp.atlas->textureData->height) : 0;
                    q.uv = tw > 0 && th > 0 ? Rect{r.x / tw, r.y / th, r.width / tw, r.height / th} : Rect{0, 0, 1, 1};
                    // A plain pointer, kept alive by the shared pointer in markup_.sprites until
                    // the next layout clears it.
                    q.sprite = sp.atlas.get();
                    q.line = static_cast<int>(li), q.character = it.character;
                    // quadStyles_ runs parallel to quads_, so both must grow together. 0xFFFF
                    // marks a sprite, which has no text style for Recolor to look up.
                    quads_.push_back(q), quadStyles_.push_back(0xFFFF);
                    grow(q.rect);
                }
            } else if (it.kind != ItemKind::Newline) {
                const GlyphInfo& g = font_->Glyph(it.face, it.px, it.glyph, it.syntheticBold, it.italic);
                // Blanks and other glyphs without pixels give no quad but still move x on below.
                if (g.page && g.w > 0 && g.h > 0) {
                    GlyphQuad q;
                    // gx and gy are the left and top edges of the bitmap; the quad's y is its
                    // bottom edge, hence gy - g.h. The shaper's offsets shift only this glyph and
                    // leave the pen where it is.
                    const float gx = x + it.offsetX + g.left, gy = baseline + it.offsetY + g.top;
                    q.rect = Rect{gx * inv, (gy - g.h) * inv, g.w * inv, g.h * inv};
                    q.uv = g.uv, q.page = g.page;
                    q.line = static_cast<int>(li), q.character = it.character;
                    quads_.push_back(q), quadStyles_.push_back(it.style);
                    grow(q.rect);
                }
            }
            x += it.advance;
        };
        VisualOrder(l, order_);
        for (size_t k : order_) emit(items_[k]);
        if (l.ellipsis) emit(l.ellipsisItem);
        y -= l.height * settings_.lineSpacing;
    }
    // The quads above were made without colours, so this must run after the last one is added.
    Recolor();
}

void TextLayout::VisualOrder(const Line& line, std::vector<size_t>& order) const {
    order.clear();
    // lowestOdd stays at 0xFF when no item runs right to left, which stops the reversing loop
    // before its first pass.
    uint8_t highest = 0, lowestOdd = 0xFF;
    // In a right-to-left line the closing blanks would be reversed to the left edge and push the
    // text out of the width it was aligned with.
    size_t end = line.end;
    for (size_t k = line.begin; k < line.end; ++k) {
        highest = std::max(highest, items_[k].level);
        if (items_[k].level & 1) lowestOdd = std::min(lowestOdd, items_[k].level);
    }
    if (highest == 0) {
        for (size_t k = line.begin; k < line.end; ++k) order.push_back(k);
        return;
    }
    // Blanks that end the line are not drawn (its width leaves them out).
    while (end > line.begin && items_[end - 1].kind == ItemKind::Space) --end;
    for (size_t k = line.begin; k < end; ++k) order.push_back(k);
    // From the highest level down to the lowest odd one, every run at that level or above is
    // reversed.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        // For items 0 to 4 with levels 1 1 2 2 1, level 2 gives 0 1 3 2 4 and level 1 then gives 4
        // 2 3 1 0: the line reads from the right, while the inner pair keeps its left-to-right
        // order.
        size_t k = 0;
        while (k < order.size()) {
            if (items_[order[k]].level < level) {
                ++k;
                continue;
            }
            size_t e = k;
            while (e < order.size() && items_[order[e]].level >= level) ++e;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
            k = e;
        }
    }
}

void TextLayout::Recolor() {
    for (size_t k = 0; k < quads_.size(); ++k) {
        const uint16_t s = quadStyles_[k];
        if (s == 0xFFFF) {
            // Sprites keep their own colours and follow only the text's alpha.
            quads_[k].color = Color{1, 1, 1, color_.a};
        } else {
            const TextRunStyle& st = markup_.styles[s];
            // A tag's colour replaces the text colour, but the alphas multiply: 0.5 in the tag and
            // 0.5 in the text give 0.25, so fading the text fades tagged parts too.
            quads_[k].color = st.hasColor ? Color{st.color.r, st.color.g, st.color.b, st.color.a * color_.a} : color_;
        }
    }
}

// Breaks the items of the last layout again without shaping, so it needs an earlier layout that
// had a font. The lines go into a local vector, leaving the current layout untouched.
Vector2 TextLayout::PreferredValues(float width) const {
    std::vector<Line> lines;
    BreakLines(settings_.wordWrap ? width * scale_ : kInf, lines);
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.width);
    return {widest / scale_, TotalHeight(lines) / scale_};
}

}  // namespace engine
