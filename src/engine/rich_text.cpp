/*
 * Turns text with inline tags into styled characters and inline sprites, and keeps the layouts of
 * the text widgets up to date. ParseMarkup walks the code points once, resolving colours by name
 * or hex digits and sprites through SpriteAtlas::Lookup, which asks a process-wide registry before
 * the asset manager. AppendEscapedMarkup relies on how ParseMarkup treats noparse and a '<'
 * followed by another '<', so the two must change together. Widgets load their authored font in
 * Awake; after that, each read of layout() copies the current fields into a TextSettings and
 * updates the cached layout. RegisterSpriteAtlasAssets has to run before an atlas can be loaded by
 * address, while atlases handed to SpriteAtlas::Register need no loader.
 */
#include "engine/rich_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/reflect_json.hpp"

namespace engine {

// ---------------------------------------------------------------- colours

namespace {
struct NamedColour {
    const char* name;
    // Packed with red in the highest byte and alpha in the lowest, the order FromRgba unpacks.
    uint32_t rgba;
};
// Searched from the top without regard to case. "clear" is the one entry with zero alpha.
constexpr NamedColour kColours[] = {
    {"black", 0x000000FF},   {"white", 0xFFFFFFFF},     {"red", 0xFF0000FF},       {"green", 0x00FF00FF},
    {"blue", 0x0000FFFF},    {"yellow", 0xFFFF00FF},    {"orange", 0xFF8000FF},    {"purple", 0xA020F0FF},
    {"grey", 0x808080FF},    {"gray", 0x808080FF},      {"lightgrey", 0xD3D3D3FF}, {"lightgray", 0xD3D3D3FF},
    {"darkgrey", 0x404040FF}, {"darkgray", 0x404040FF}, {"cyan", 0x00FFFFFF},      {"magenta", 0xFF00FFFF},
    {"brown", 0xA52A2AFF},   {"pink", 0xFFC0CBFF},      {"lime", 0x00FF00FF},      {"navy", 0x000080FF},
    {"teal", 0x008080FF},    {"olive", 0x808000FF},     {"maroon", 0x800000FF},    {"silver", 0xC0C0C0FF},
    {"aqua", 0x00FFFFFF},    {"fuchsia", 0xFF00FFFF},   {"gold", 0xFFD700FF},      {"lightblue", 0xADD8E6FF},
    {"darkblue", 0x00008BFF}, {"darkgreen", 0x006400FF}, {"darkred", 0x8B0000FF},  {"violet", 0xEE82EEFF},
    {"clear", 0x00000000},
};

// Each byte becomes a fraction of 255: 0xFF8000FF gives red 1, green 128/255 (about 0.502), blue 0
// and alpha 1.
Color FromRgba(uint32_t v) {
    return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f};
}

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a UTF-8
// byte held in a signed char would be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Reads "#RRGGBB" or "#RRGGBBAA". The first character is skipped unchecked, so the caller must
// have seen the '#'. out is written only on success.
bool ParseHexColour(std::string_view s, Color& out) {
    // These two lengths mean six or eight digits, so the shifts below fill at most 32 bits.
    if (s.size() != 7 && s.size() != 9) return false;
    uint32_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        int d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // Without alpha digits the colour is opaque: "#FF8000" reads as 0xFF8000 and becomes
    // 0xFF8000FF.
    if (s.size() == 7) v = (v << 8) | 0xFF;
    out = FromRgba(v);
    return true;
}

// Strips one pair of surrounding quotes. A lone quote is shorter than two characters and stays as
// it is.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

// The whole text must be a finite number: "12" passes, while "12px", "inf" and an empty string
// fail. out may be overwritten even when the result is false, so callers must check the result
// first.
bool ParseNumber(std::string_view s, float& out) {
    if (s.empty() || s.size() > 32) return false;
    // strtof needs a terminating zero, which a string_view does not promise.
    std::string tmp(s);
    char* end = nullptr;
    out = std::strtof(tmp.c_str(), &end);
    return end == tmp.c_str() + tmp.size() && std::isfinite(out);
}

// key=value pairs after the tag's own value; values may be quoted (no blanks inside quotes
// other than in the quoted text itself).
bool SplitAttributes(std::string_view s, std::vector<std::pair<std::string, std::string>>& out) {
    // Each round takes one pair: " index=3" gives {"index", "3"}. Empty input succeeds with no
    // pairs, and pairs read before a failure stay in out.
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        const size_t eq = s.find('=', i);
        if (eq == std::string_view::npos || eq == i) return false;
        std::string key(s.substr(i, eq - i));
        // A blank inside the key means a word without '=' came before it, as in "a b=1".
        if (key.find(' ') != std::string::npos) return false;
        size_t j = eq + 1;
        size_t end;
        if (j < s.size() && s[j] == '"') {
            end = s.find('"', j + 1);
            if (end == std::string_view::npos) return false;
            // Steps past the closing quote so that the quotes are part of the slice given to
            // Unquote.
            ++end;
        } else {
            end = s.find(' ', j);
            if (end == std::string_view::npos) end = s.size();
        }
        // Refuses an empty unquoted value such as "index="; a quoted empty value spans two
        // characters and is accepted.
        if (end == j) return false;
        // Only keys are lowered. Values keep their case because sprite names are compared exactly.
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.emplace_back(std::move(key), Unquote(s.substr(j, end - j)));
        i = end;
    }
    return true;
}

// Open colours, sizes, bolds and italics count together towards this limit.
constexpr int kMaxTagDepth = 32;
// Measured in code points from '<' to '>', so at most 255 characters fit between the brackets.
constexpr size_t kMaxTagLength = 256;

// registered holds atlases supplied by code and wins over loaded. loaded caches what Lookup got
// from the assets, including null for a failure. warned holds the atlas names already complained
// about.
struct AtlasRegistry {
    std::map<std::string, std::shared_ptr<SpriteAtlas>> registered;
    std::map<std::string, std::shared_ptr<SpriteAtlas>> loaded;
    std::set<std::string> warned;
};
AtlasRegistry& Atlases() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static AtlasRegistry r;
    return r;
}
// Keyed by atlas name alone: a missing atlas and missing sprites of the same atlas share a single
// warning until ResetForTests. This keeps text that is parsed repeatedly from flooding the log.
void WarnAtlasOnce(const std::string& name, const std::string& message) {
    if (Atlases().warned.insert(name).second) Debug::LogWarning(message);
}
}  // namespace

// out stays untouched when the name is unknown, and ParseMarkup then shows the tag as text.
bool NamedColor(std::string_view name, Color& out) {
    for (const auto& c : kColours)
        if (EqualsNoCase(name, c.name)) {
            out = FromRgba(c.rgba);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- markup

void ParseMarkup(const std::vector<uint32_t>& t, bool richText, float baseSize, MarkupText& out) {
    // The base style goes in first, so style index 0 is valid for text outside any tag.
    out.Clear();
    TextRunStyle base;
    base.size = baseSize;
    out.styles.push_back(base);
    const size_t n = t.size();
    if (!richText) {
        // With markup off, each code point is kept as it is, tags included, with style 0 and -1
        // for no sprite.
        for (uint32_t c : t) out.characters.push_back({c, 0, -1});
        return;
    }
    // Stacks, so that closing an inner colour or size brings back the enclosing one.
    std::vector<Color> colours;
    std::vector<float> sizes;
    // Counters are enough for on/off styles: in "<b><b>x</b>y" the y is still bold, because one
    // level remains open.
    int bold = 0, italic = 0;
    bool noparse = false;
    uint16_t current = 0;
    auto restyle = [&] {
        // Rebuilds the style from everything now open, the innermost colour and size winning. It
        // must run after each change to the stacks or counters, or later characters keep the old
        // style.
        TextRunStyle s = base;
        if (!colours.empty()) s.color = colours.back(), s.hasColor = true;
        if (!sizes.empty()) s.size = sizes.back();
        s.bold = bold > 0, s.italic = italic > 0;
        // Reuses an equal style, newest first, so "a<b>b</b>c" needs two entries: the c goes back
        // to style 0.
        for (size_t k = out.styles.size(); k-- > 0;)
            if (out.styles[k] == s) {
                current = static_cast<uint16_t>(k);
                return;
            }
        // The limit keeps each index within uint16_t. Once the table is full, current keeps its
        // last value.
        if (out.styles.size() < 0xFFFE) out.styles.push_back(s), current = static_cast<uint16_t>(out.styles.size() - 1);
    };
    auto depth = [&] { return static_cast<int>(colours.size() + sizes.size()) + bold + italic; };
    std::string tag;
    size_t i = 0;
    while (i < n) {
        if (t[i] != '<') {
            out.characters.push_back({t[i], current, -1});
            ++i;
            continue;
        }
        // The tag runs to the next '>' with no '<' before it.
        size_t close = i + 1;
        while (close < n && close - i <= kMaxTagLength && t[close] != '>' && t[close] != '<') ++close;
        // Fails when the scan stopped at another '<', at the end of the text or at the length
        // limit; the '<' is then shown as a plain character.
        const bool closed = close < n && t[close] == '>' && close - i <= kMaxTagLength;
        bool handled = false;
        if (closed) {
            tag.clear();
            for (size_t k = i + 1; k < close; ++k) AppendUtf8(tag, t[k]);
            // A missing separator gives npos, the largest value, so the minimum is whichever comes
            // first, or npos when the tag is a bare name.
            const size_t nameEnd = std::min(tag.find('='), tag.find(' '));
            std::string name = tag.substr(0, nameEnd);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool bare = nameEnd == std::string::npos;
            // Inside noparse only the bare closing tag counts; other tags stay unhandled and come
            // out as typed.
            if (noparse) {
                if (name == "/noparse" && bare) noparse = false, handled = true;
            } else if (bare && (name == "/color" || name == "/size" || name == "/b" || name == "/i")) {
                // A closing tag with nothing open is dropped.
                if (name == "/color" && !colours.empty()) colours.pop_back();
                // Each closing tag undoes the latest opening of its own kind only, so crossed tags
                // such as "<b><i></b></i>" work.
                if (name == "/size" && !sizes.empty()) sizes.pop_back();
                if (name == "/b" && bold > 0) --bold;
                if (name == "/i" && italic > 0) --italic;
                restyle();
                handled = true;
            } else if (bare && name == "br") {
                out.characters.push_back({'\n', current, -1});
                handled = true;
            } else if (bare && name == "noparse") {
                noparse = true, handled = true;
            } else if (bare && (name == "b" || name == "i")) {
                // At the depth limit the opening tag is left unhandled and shows up as text.
                if (depth() < kMaxTagDepth) {
                    (name == "b" ? bold : italic)++;
                    restyle();
                    handled = true;
                }
            } else if (!bare && tag[nameEnd] == '=' && (name == "color" || name == "size")) {
                const std::string value = Unquote(std::string_view(tag).substr(nameEnd + 1));
                if (depth() < kMaxTagDepth && !value.empty()) {
                    if (name == "color") {
                        Color c;
                        // A leading '#' selects the hex reader and anything else the name table,
                        // so a bad hex value is not tried as a name.
                        if ((value[0] == '#' && ParseHexColour(value, c)) || (value[0] != '#' && NamedColor(value, c))) {
                            colours.push_back(c), restyle(), handled = true;
                        }
                    } else {
                        const bool percent = value.back() == '%';
                        float v = 0;
                        if (ParseNumber(percent ? std::string_view(value).substr(0, value.size() - 1) : value, v)) {
                            // A percentage is taken of the base size, not of the enclosing size:
                            // with a base of 20, "150%" gives 30 even inside another size tag.
                            const float s = percent ? baseSize * v / 100.0f : v;
                            // Keeps the size between 1% and ten times the base: with a base of 20,
                            // that is 0.2 to 200.
                            sizes.push_back(std::clamp(s, baseSize * 0.01f, baseSize * 10.0f));
                            restyle(), handled = true;
                        }
                    }
                }
            } else if (!bare && tag[nameEnd] == '=' && name == "sprite") {
                // For the tag sprite="icons" index=3, rest is "icons" index=3, valueEnd lands just
                // after the closing quote, and SplitAttributes gets the remaining " index=3".
                std::vector<std::pair<std::string, std::string>> attrs;
                std::string_view rest(tag);
                rest.remove_prefix(nameEnd + 1);
                // The atlas name, quoted or not, then the attributes.
                size_t valueEnd;
                if (!rest.empty() && rest[0] == '"') {
                    valueEnd = rest.find('"', 1);
                    // An unclosed quote keeps npos, which the check below turns into an unhandled
                    // tag.
                    valueEnd = valueEnd == std::string_view::npos ? std::string_view::npos : valueEnd + 1;
                } else {
                    valueEnd = std::min(rest.find(' '), rest.size());
                }
                if (valueEnd != std::string_view::npos && valueEnd > 0 &&
                    SplitAttributes(rest.substr(valueEnd), attrs) && attrs.size() == 1 &&
                    (attrs[0].first == "index" || attrs[0].first == "name")) {
                    const std::string atlasName = Unquote(rest.substr(0, valueEnd));
                    float index = -1;
                    const bool byIndex = attrs[0].first == "index";
                    // The number is parsed only for "index", and it must be whole and not
                    // negative: 3 passes, 2.5 does not.
                    if (!atlasName.empty() && (!byIndex || (ParseNumber(attrs[0].second, index) && index >= 0 &&
                                                            index == static_cast<float>(static_cast<int>(index))))) {
                        InlineSprite sp;
                        sp.atlas = SpriteAtlas::Lookup(atlasName);
                        if (!sp.atlas) {
                            WarnAtlasOnce(atlasName, "Sprite atlas \"" + atlasName + "\" not found; its sprites are not drawn");
                        } else {
                            sp.index = byIndex ? static_cast<int>(index) : sp.atlas->Find(attrs[0].second);
                            // An index past the end becomes -1, the same value Find gives for an
                            // unknown name, so one test covers both.
                            if (sp.index >= static_cast<int>(sp.atlas->sprites.size())) sp.index = -1;
                            if (sp.index < 0)
                                WarnAtlasOnce(atlasName, "Sprite atlas \"" + atlasName + "\" has no sprite " +
                                                             attrs[0].second + "; it is not drawn");
                        }
                        // Added even when the atlas or sprite is missing: the tag still vanishes
                        // from the text and leaves one placeholder character. The sprite must be
                        // pushed before the character, whose last value is the index of that new
                        // entry.
                        out.sprites.push_back(std::move(sp));
                        out.characters.push_back({0xFFFC, current, static_cast<int32_t>(out.sprites.size() - 1)});
                        handled = true;
                    }
                }
            }
        }
        if (handled) {
            i = close + 1;
        } else {
            // Only the '<' is consumed, so the scan resumes right behind it and the rest of the
            // rejected tag is read as ordinary text. This also guarantees progress.
            out.characters.push_back({'<', current, -1});
            ++i;
        }
    }
}

// Wraps text so that ParseMarkup shows it literally. Only a closing noparse tag inside the text
// could end the wrapping early, so just that one is rewritten, in whatever case it is written.
void AppendEscapedMarkup(std::string& out, std::string_view text) {
    static constexpr std::string_view kClose = "</noparse>";
    out += "<noparse>";
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<' && i + kClose.size() <= text.size() && EqualsNoCase(text.substr(i, kClose.size()), kClose)) {
            // End the literal stretch, show "<" on its own (a '<' before another '<' is no
            // tag), and go on literally with the rest of the closing tag.
            out += "</noparse><<noparse>";
            // The '<' has already been written, so the tail starts one character later.
            // "a</noparse>" becomes "<noparse>a</noparse><<noparse>/noparse></noparse>", which
            // displays as the original text.
            out.append(text.substr(i + 1, kClose.size() - 1));
            i += kClose.size();
            continue;
        }
        out.push_back(text[i++]);
    }
    out += kClose;
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    AppendEscapedMarkup(out, text);
    return out;
}

// ---------------------------------------------------------------- sprite atlases

int SpriteAtlas::Find(std::string_view spriteName) const {
    // Exact, case-sensitive match; among duplicate names the first wins.
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i].name == spriteName) return static_cast<int>(i);
    return -1;
}

// A null atlas removes the name, after which Lookup falls back to the loaded atlases.
void SpriteAtlas::Register(const std::string& name, std::shared_ptr<SpriteAtlas> atlas) {
    if (atlas) Atlases().registered[name] = std::move(atlas);
    else Atlases().registered.erase(name);
}

// May return null.
std::shared_ptr<SpriteAtlas> SpriteAtlas::Lookup(const std::string& name) {
    auto& reg = Atlases();
    if (auto it = reg.registered.find(name); it != reg.registered.end()) return it->second;
    if (auto it = reg.loaded.find(name); it != reg.loaded.end()) return it->second;
    std::shared_ptr<SpriteAtlas> atlas;
    // The path is checked first, so a name the asset manager has no path for is not passed to the
    // loader.
    if (!Assets::PathOf(name).empty()) {
        atlas = LoadAssetNow<SpriteAtlas>(name);
        // The texture is fetched only when the atlas names one and does not hold its data yet.
        if (atlas && !atlas->texture.empty() && !atlas->textureData)
            atlas->textureData = LoadAssetNow<Texture2D>(atlas->texture.address);
    }
    // Null is stored too, so a failed name is not tried again each time a text using it is parsed.
    // Registering an atlas under that name still works, as registered is consulted first.
    reg.loaded[name] = atlas;
    return atlas;
}

void SpriteAtlas::ResetForTests() {
    Atlases().registered.clear();
    Atlases().loaded.clear();
    Atlases().warned.clear();
}

void RegisterSpriteAtlasAssets() {
    Assets::RegisterLoader<SpriteAtlas>(
        "spriteAtlas", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
            // With exceptions turned off, malformed JSON gives a discarded value, which fails the
            // is_object test below and is reported as an error.
            auto j = nlohmann::json::parse(text, nullptr, false);
            if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_array()) {
                error = path + ": not a sprite atlas";
                return nullptr;
            }
            auto atlas = std::make_shared<SpriteAtlas>();
            atlas->name = path;
            if (j.contains("texture") && j["texture"].is_string()) atlas->texture.address = j["texture"].get<std::string>();
            for (const auto& s : j["sprites"]) {
                // Call this only once s is known to hold an object "rect", because indexing a
                // constant JSON object with an absent key is undefined. A missing or non-numeric
                // entry gives -1, which the range checks refuse.
                const auto num = [&](const char* key) {
                    const auto& r = s["rect"];
                    return r.contains(key) && r[key].is_number() ? r[key].get<float>() : -1.0f;
                };
                // The order of these tests matters: the num calls come last and are reached only
                // when the rectangle exists. x and y may be 0, but width and height must be above
                // 0.
                if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("rect") ||
                    !s["rect"].is_object() || num("x") < 0 || num("y") < 0 || num("width") <= 0 || num("height") <= 0) {
                    Debug::LogErrorf("{}: sprite {} skipped: it needs a name and a rectangle", path, atlas->sprites.size());
                    // A skipped entry takes no index: if the second of three entries is bad, the
                    // third becomes sprite 1. The number logged is likewise the count of sprites
                    // kept so far.
                    continue;
                }
                atlas->sprites.push_back({s["name"].get<std::string>(), Rect{num("x"), num("y"), num("width"), num("height")}});
            }
            return atlas;
        });
}

// ---------------------------------------------------------------- widgets

const TextLayout& UpdateWidgetLayout(TextLayout& layout, const std::string& text, const TextSettings& settings,
                                     Color color, bool& warned, std::string_view widget) {
    if (layout.Update(text, settings, color)) {
        // The flag belongs to the widget, so an overlong text warns once and not at each later
        // change.
        if (layout.truncated() && !warned) {
            warned = true;
            Debug::LogWarningf("{}: text longer than {} characters is laid out up to that length", widget,
                               kMaxTextCharacters);
        } else if (!layout.truncated()) {
            // Text that fits again re-arms the warning for the next overlong one.
            warned = false;
        }
    }
    return layout;
}

namespace {
// Falls back to 1 without a canvas or with a scale that is not positive, so the layout gets a
// usable pixel scale.
float CanvasScale(const Graphic& g) {
    const Canvas* c = g.canvas();
    return c && c->scaleFactor > 0 ? c->scaleFactor : 1.0f;
}

// A font already set by code wins over the authored one, and an empty address leaves the font
// unset.
void LoadWidgetFont(std::shared_ptr<Font>& font, const AssetReference& address) {
    if (!font && !address.empty()) font = LoadAssetNow<Font>(address.address);
}
}  // namespace

void RichText::Awake() {
    Graphic::Awake();
    LoadWidgetFont(font, fontAsset);
}
void WorldText::Awake() { LoadWidgetFont(font, fontAsset); }
void Text::Awake() {
    Graphic::Awake();
    LoadWidgetFont(font, fontAsset);
}

// Shared by layout() and ForceMeshUpdate so that both lay out with the same inputs. It is read
// afresh on each call, so changed fields, canvas scale or rectangle are picked up without a
// separate notification.
TextSettings RichText::Settings() const {
    TextSettings s;
    s.font = font, s.fontSize = fontSize, s.fontStyle = fontStyle, s.alignment = alignment;
    s.wordWrap = enableWordWrapping, s.overflow = overflowMode, s.lineSpacing = lineSpacing, s.richText = richText;
    s.pixelScale = CanvasScale(*this);
    s.rect = rectTransform().rect();
    return s;
}

const TextLayout& RichText::layout() const {
    return UpdateWidgetLayout(layout_, text, Settings(), color, warnedLength_, gameObject().GetName());
}
// Calls Rebuild directly and so bypasses the check in UpdateWidgetLayout for overlong text.
void RichText::ForceMeshUpdate() { layout_.Rebuild(text, Settings(), color); }
// The measuring methods go through layout() first, so they reflect the current text and settings
// even before anything is drawn.
float RichText::preferredWidth() const { return layout().preferredWidth(); }
float RichText::preferredHeight() const { return layout().preferredHeight(); }
Vector2 RichText::GetPreferredValues(float width) const { return layout().PreferredValues(width); }

// World text has no rectangle or canvas: it is laid out in an empty box without wrapping, and
// pixelsPerUnit, or 48 when that is not positive, takes the place of the canvas scale. Update is
// called directly, so an overlong text logs no warning from here.
const TextLayout& WorldText::layout() const {
    TextSettings s;
    s.font = font, s.fontSize = fontSize, s.alignment = alignment, s.wordWrap = false, s.richText = richText;
    s.pixelScale = pixelsPerUnit > 0 ? pixelsPerUnit : 48;
    s.rect = Rect{0, 0, 0, 0};
    layout_.Update(text, s, color);
    return layout_;
}

// Does the same work as RichText::layout() from this widget's own field names; its font size needs
// converting to float.
const TextLayout& Text::layout() const {
    TextSettings s;
    s.font = font, s.fontSize = static_cast<float>(fontSize), s.fontStyle = fontStyle, s.alignment = alignment;
    s.wordWrap = wrapping, s.overflow = overflow, s.lineSpacing = lineSpacing, s.richText = supportRichText;
    s.pixelScale = CanvasScale(*this);
    s.rect = rectTransform().rect();
    return UpdateWidgetLayout(layout_, text, s, color, warnedLength_, gameObject().GetName());
}
float Text::preferredWidth() const { return layout().preferredWidth(); }
float Text::preferredHeight() const { return layout().preferredHeight(); }

}  // namespace engine

using QmRichText = engine::RichText;
// The strings are the names used in scene and prefab files, so renaming one breaks existing files.
// "font" maps to fontAsset, the address, and Awake turns that into the loaded font.
QM_REFLECT(QmRichText) {
    using T = engine::RichText;
    // The declared base is Component, so color and raycastTarget are listed here explicitly.
    engine::reflect::Type<T>("RichText")
        .Base<engine::Component>()
        .Field("color", &T::color)
        .Field("raycastTarget", &T::raycastTarget)
        .Field("text", &T::text)
        .Field("font", &T::fontAsset)
        .Field("fontSize", &T::fontSize)
        .Field("fontStyle", &T::fontStyle)
        .Field("alignment", &T::alignment)
        .Field("enableWordWrapping", &T::enableWordWrapping)
        .Field("overflowMode", &T::overflowMode)
        .Field("lineSpacing", &T::lineSpacing)
        .Field("richText", &T::richText);
}
using QmWorldText = engine::WorldText;
QM_REFLECT(QmWorldText) {
    using T = engine::WorldText;
    // As with RichText, "font" fills the asset reference that Awake loads from.
    engine::reflect::Type<T>("WorldText")
        .Base<engine::Component>()
        .Field("text", &T::text)
        .Field("font", &T::fontAsset)
        .Field("color", &T::color)
        .Field("fontSize", &T::fontSize)
        .Field("alignment", &T::alignment)
        .Field("richText", &T::richText);
}
