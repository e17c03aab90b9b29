#pragma once
// Rich text: the tags, sprite atlases for inline sprites, the RichText widget and WorldText.
//
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>, <color="name"> and </color>; <b>,
// </b>, <i>, </i>; <size=N> (local units), <size=N%> and </size>, kept within 1 % and
// 1,000 % of the widget's size; <br>; <sprite="Atlas" index=N> and <sprite="Atlas"
// name="Sprite">; <noparse>…</noparse>. A tag that is unknown, malformed or would nest deeper
// than 32 levels is shown as typed; a closing tag with nothing open is dropped. Text from
// other players goes through EscapeMarkup before it joins rich text.
//
// Sprite atlases: asset type "spriteAtlas", a JSON file
//     {"texture": "ui/icons", "sprites": [{"name": "Gold", "rect": {"x":0,"y":0,"width":32,"height":32}}]}
// found by the name in the tag: an atlas registered in code, else the asset of that address.
// An inline sprite is as tall as its line's ascender to descender and advances by its width;
// a missing atlas or sprite draws nothing and logs one warning per atlas.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layout_element.hpp"
#include "engine/text.hpp"
#include "engine/texture.hpp"
#include "engine/ui.hpp"

namespace engine {

struct SpriteAtlas {
    struct Entry {
        std::string name;
        Rect rect;  // pixels of the texture, origin bottom left
    };
    std::string name;
    AssetReference texture;
    std::shared_ptr<Texture2D> textureData;
    std::vector<Entry> sprites;

    // The index of the named sprite, or -1.
    int Find(std::string_view spriteName) const;
    // An atlas found by tags under its name (replaces one of the same name); nullptr removes it.
    static void Register(const std::string& name, std::shared_ptr<SpriteAtlas> atlas);
    // The registered atlas, else the asset of that address (loaded once); nullptr when neither.
    static std::shared_ptr<SpriteAtlas> Lookup(const std::string& name);
    // Forgets registered and loaded atlases and the warnings given (tests).
    static void ResetForTests();
};

// The colour of a name of the tag table (case-insensitive); false for an unknown name.
bool NamedColor(std::string_view name, Color& out);
// Parses rich text (already decoded) into characters and styles; without rich text every
// character keeps the base style.
void ParseMarkup(const std::vector<uint32_t>& text, bool richText, float baseSize, MarkupText& out);
// The text wrapped so rich text shows it exactly as given (no tag in it acts).
std::string EscapeMarkup(std::string_view text);
// The same, appended to out (no allocation once out has room).
void AppendEscapedMarkup(std::string& out, std::string_view text);

// Rectangle text with rich-text tags on a canvas.
class RichText : public Graphic, public ILayoutElement {
public:
    std::string text;
    std::shared_ptr<Font> font;  // nullptr: the default font
    AssetReference fontAsset;    // loaded into font when the widget is created
    float fontSize = 36;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool enableWordWrapping = true;
    TextOverflow overflowMode = TextOverflow::Overflow;
    float lineSpacing = 1;
    bool richText = true;

    void SetText(std::string_view value) { text = value; }
    // Lays the text out now.
    void ForceMeshUpdate();
    // The current layout, brought up to date.
    const TextLayout& layout() const;
    float preferredWidth() const override;
    float preferredHeight() const override;
    Vector2 GetPreferredValues(float width) const;
    int lineCount() const { return layout().lineCount(); }
    int characterCount() const { return layout().characterCount(); }
    Rect renderedBounds() const { return layout().renderedBounds(); }
    void OnPopulateMesh(VertexHelper& vh) override;
    uint64_t geometryKey() const override;
    uint64_t layoutKey() const override;

    void Awake() override;
    const char* typeName() const override { return "RichText"; }

private:
    TextSettings Settings() const;
    mutable TextLayout layout_;
    mutable bool warnedLength_ = false;
};

// Text floating in the world (damage numbers and labels): the same layout in world units on
// the object's plane, centred on its position by default.
class WorldText : public Component {
public:
    std::string text;
    std::shared_ptr<Font> font;
    AssetReference fontAsset;  // loaded into font when the component is created
    Color color = Color::white();
    float fontSize = 1;  // world units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    // Pixels per world unit the glyphs are rasterised at.
    float pixelsPerUnit = 48;

    void SetText(std::string_view value) { text = value; }
    const TextLayout& layout() const;
    void Awake() override;
    const char* typeName() const override { return "WorldText"; }

private:
    mutable TextLayout layout_;
};

// Lays out a widget's text when it changed, with one warning when it is cut at the length cap.
const TextLayout& UpdateWidgetLayout(TextLayout& layout, const std::string& text, const TextSettings& settings,
                                     Color color, bool& warned, std::string_view widget);

void RegisterSpriteAtlasAssets();

}  // namespace engine
