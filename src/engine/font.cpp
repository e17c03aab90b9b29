/*
 * Turns font files into shaped glyph runs and cached glyph bitmaps. A Font holds an ordered list
 * of faces; Metrics, Shape and Glyph take an index into it unchecked, so a caller must deal with
 * the -1 of FaceFor first. Shape yields glyph indices through HarfBuzz, and Glyph turns such an
 * index into an atlas rectangle through Rasterise and Place. The shaping buffer, the FreeType size
 * and the atlases are shared by calls on one font without a lock, so those calls must not overlap
 * between threads.
 */
#include "engine/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <stb/stb_rect_pack.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>

#include "engine/assets.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

FT_Library FreeType() {
    // The initialiser runs once even when threads race to the first call. A failed start is stored
    // as null and not tried again, so each later Open fails too.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

bool ReadFontFile(const std::string& path, std::string& bytes, std::string& error) {
    // Opening at the end makes tellg give the size, so the limit is checked before memory is taken
    // for the content.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = path + ": font file not found";
        return false;
    }
    const auto size = static_cast<long long>(in.tellg());
    if (size < 0 || static_cast<unsigned long long>(size) > Font::kMaxFileBytes) {
        error = path + ": font file larger than 32 MB";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) {
        error = path + ": font file cannot be read";
        return false;
    }
    return true;
}

}  // namespace

// One face: its bytes (kept alive for FreeType and HarfBuzz), the FreeType face for
// rasterising and the HarfBuzz font for shaping.
struct FontFace {
    // FreeType and the HarfBuzz blob read these bytes in place, so the string must not change
    // after Open and must outlive both. As a member it is destroyed only after the destructor body
    // has released them.
    std::string bytes;
    FT_Face ft = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    std::map<int, hb_font_t*> hbFonts;  // per pixel size
    // The size last set on ft, 0 before the first. A FreeType face has one current size, which
    // atlases of different sizes share, so Rasterise calls SetSize before each load.
    int ftSize = 0;

    ~FontFace() {
        for (auto& [_, f] : hbFonts) hb_font_destroy(f);
        // Open may have stopped halfway, so each handle is checked: a font without outlines leaves
        // ft set but no HarfBuzz objects.
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (ft) FT_Done_Face(ft);
    }
    // The index picks a face within a collection file. FreeType and HarfBuzz must get the same
    // one, or glyph indices from shaping would name other glyphs when rasterised. After a failure
    // the object is fit only to be destroyed.
    bool Open(std::string data, const std::string& label, std::string& error, int index = 0) {
        bytes = std::move(data);
        if (bytes.size() > Font::kMaxFileBytes) {
            error = label + ": font file larger than 32 MB";
            return false;
        }
        if (!FreeType() || FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                                              static_cast<FT_Long>(bytes.size()), index, &ft) != 0) {
            ft = nullptr;
            error = label + ": not a TrueType or OpenType font";
            return false;
        }
        if (!FT_IS_SCALABLE(ft)) {
            error = label + ": not a scalable font";
            return false;
        }
        blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                              nullptr);
        hbFace = hb_face_create(blob, static_cast<unsigned>(index));
        return true;
    }
    void SetSize(int px) {
        if (ftSize != px) FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px)), ftSize = px;
    }
    // HarfBuzz answers in the scale set here, 64 units to a pixel: at 16 px the em is 1024 units,
    // and an advance of 640 becomes 10 pixels when Shape divides by 64. The font stays owned by
    // hbFonts, so a caller must not destroy it.
    hb_font_t* HbFont(int px) {
        auto it = hbFonts.find(px);
        if (it != hbFonts.end()) return it->second;
        hb_font_t* f = hb_font_create(hbFace);
        hb_font_set_scale(f, px * 64, px * 64);
        hb_font_set_ppem(f, static_cast<unsigned>(px), static_cast<unsigned>(px));
        hbFonts.emplace(px, f);
        return f;
    }
};

namespace {

struct AtlasKey {
    int face, px;
    bool bold, italic;
    friend bool operator<(const AtlasKey& a, const AtlasKey& b) {
        return std::tie(a.face, a.px, a.bold, a.italic) < std::tie(b.face, b.px, b.bold, b.italic);
    }
};

// Once initialised, the packer's context points into nodes and into itself, so a page has to stay
// at one heap address and nodes must not be resized.
struct AtlasPageData {
    std::unique_ptr<GlyphAtlasPage> page;
    stbrp_context ctx{};
    std::vector<stbrp_node> nodes;
};

// The glyphs of one face at one pixel size and style.
struct GlyphAtlas {
    // Held by pointer because each placed GlyphInfo keeps the address of its page, which must
    // survive the vector growing.
    std::vector<std::unique_ptr<AtlasPageData>> pages;
    std::unordered_map<uint32_t, GlyphInfo> glyphs;
    bool fullReported = false;
};

}  // namespace

struct Font::Impl {
    std::vector<std::unique_ptr<FontFace>> faces;
    bool hasBold = false;
    std::map<AtlasKey, GlyphAtlas> atlases;
    hb_buffer_t* buffer = hb_buffer_create();
    int shapes = 0;
    std::string rasterScratch;

    ~Impl() { hb_buffer_destroy(buffer); }

    // Places a w x h rectangle with a one-pixel gutter; false when no page can take it.
    bool Place(GlyphAtlas& atlas, const AtlasKey& key, const std::string& fontName, int w, int h, AtlasPageData*& where,
               int& x, int& y) {
        // With the gutter a glyph may be at most 2047 pixels wide or high. A larger one is refused
        // before a new page is opened, as it would fit none.
        if (w + 1 > kPageSize || h + 1 > kPageSize) return false;
        for (auto& p : atlas.pages) {
            // The extra pixel lies to the right and below and stays zero, so filtered sampling
            // does not pick up a neighbour there: a 10 x 12 glyph reserves 11 x 13.
            stbrp_rect r{0, static_cast<stbrp_coord>(w + 1), static_cast<stbrp_coord>(h + 1), 0, 0, 0};
            if (stbrp_pack_rects(&p->ctx, &r, 1) && r.was_packed) {
                where = p.get(), x = r.x, y = r.y;
                return true;
            }
        }
        if (static_cast<int>(atlas.pages.size()) >= kMaxPages) {
            if (!atlas.fullReported) {
                atlas.fullReported = true;
                Debug::LogErrorf("Font {}: the glyph atlas at {} px needs more than {} pages; further glyphs are drawn as "
                                 "missing-glyph boxes",
                                 fontName, key.px, kMaxPages);
            }
            return false;
        }
        auto p = std::make_unique<AtlasPageData>();
        p->page = std::make_unique<GlyphAtlasPage>();
        p->page->name = fontName + " " + std::to_string(key.px) + "px page " + std::to_string(atlas.pages.size());
        p->page->width = p->page->height = kPageSize;
        p->page->coverage.assign(static_cast<size_t>(kPageSize) * kPageSize, 0);
        // One node per pixel of width lets the packer place at full horizontal precision; with
        // fewer it may have to round widths up.
        p->nodes.resize(kPageSize);
        stbrp_init_target(&p->ctx, kPageSize, kPageSize, p->nodes.data(), static_cast<int>(p->nodes.size()));
        atlas.pages.push_back(std::move(p));
        stbrp_rect r{0, static_cast<stbrp_coord>(w + 1), static_cast<stbrp_coord>(h + 1), 0, 0, 0};
        auto& np = *atlas.pages.back();
        if (!stbrp_pack_rects(&np.ctx, &r, 1) || !r.was_packed) return false;
        where = &np, x = r.x, y = r.y;
        return true;
    }

    // Rasterises the glyph into the atlas; false when it cannot be placed.
    bool Rasterise(GlyphAtlas& atlas, const AtlasKey& key, const std::string& fontName, uint32_t glyph, GlyphInfo& out) {
        FontFace& f = *faces[static_cast<size_t>(key.face)];
        f.SetSize(key.px);
        // A glyph that fails to load or render counts as done and stays blank, with no page and a
        // zero rectangle. Only a lack of atlas room returns false, which makes Glyph use the box.
        if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return true;  // blank
        FT_GlyphSlot slot = f.ft->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Outline units are 1/64 pixel: at 48 px EmboldenAdvance gives 2 pixels, so the
            // strength is 128. Emboldening and slanting come before rendering so that left, top
            // and the bitmap size include them.
            if (key.bold) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(EmboldenAdvance(key.px) * 64));
            if (key.italic) {
                // In 16.16 fixed point, x gains a fifth of y: a point 10 pixels above the baseline
                // moves 2 pixels right, and one on the baseline stays put.
                FT_Matrix shear{0x10000, static_cast<FT_Fixed>(0.2 * 0x10000), 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return true;
        const FT_Bitmap& bm = slot->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        if (w == 0 || h == 0) return true;
        AtlasPageData* where = nullptr;
        int x = 0, y = 0;
        if (!Place(atlas, key, fontName, w, h, where, x, y)) return false;
        auto& page = *where->page;
        for (int row = 0; row < h; ++row) {
            // Source rows are pitch bytes apart, which may differ from w, while page rows are
            // kPageSize apart.
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            uint8_t* dst = page.coverage.data() + static_cast<size_t>(y + row) * kPageSize + x;
            for (int col = 0; col < w; ++col) dst[col] = src[col];
        }
        ++page.changeCount;
        out.page = &page;
        out.x = x, out.y = y, out.w = w, out.h = h;
        const float inv = 1.0f / kPageSize;
        out.uv = Rect{x * inv, y * inv, w * inv, h * inv};
        return true;
    }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::FromFiles(const std::string& regular, const std::string& bold,
                                      const std::vector<std::string>& fallbacks, std::string& error) {
    std::shared_ptr<Font> font(new Font());
    font->name = regular;
    auto add = [&](const std::string& path) {
        std::string bytes;
        if (!ReadFontFile(path, bytes, error)) return false;
        auto face = std::make_unique<FontFace>();
        if (!face->Open(std::move(bytes), path, error)) return false;
        font->impl_->faces.push_back(std::move(face));
        return true;
    };
    // The order of these calls fixes the face numbers that PrimaryFace and FaceFor count on, so
    // bold has to be added before the fallbacks. One unreadable file discards the whole font.
    if (!add(regular)) return nullptr;
    if (!bold.empty()) {
        if (!add(bold)) return nullptr;
        font->impl_->hasBold = true;
    }
    for (const auto& fb : fallbacks)
        if (!add(fb)) return nullptr;
    return font;
}

std::shared_ptr<Font> Font::FromMemory(std::string bytes, std::string& error) {
    std::shared_ptr<Font> font(new Font());
    auto face = std::make_unique<FontFace>();
    if (!face->Open(std::move(bytes), "font", error)) return nullptr;
    font->impl_->faces.push_back(std::move(face));
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Looked for below the assets root, then the configured assets folder, then the system's
    // copy of the same files (fonts-dejavu-core); tried again on the next call while missing.
    static std::mutex m;
    static std::shared_ptr<Font> font;
    static bool reported = false;
    // Held through the whole search, so threads asking at the same time share one font and do not
    // load the files twice.
    std::lock_guard lock(m);
    if (font) return font;
    std::vector<std::string> dirs{Assets::ResolvePath("fonts")};
    if (const char* env = std::getenv("QM_ASSETS_DIR")) dirs.push_back(std::string(env) + "/fonts");
    dirs.push_back("/usr/share/fonts/truetype/dejavu");
    // Each failing folder overwrites this, so the log below gives the failure of the last one
    // tried.
    std::string error;
    for (const auto& dir : dirs) {
        if (dir.empty()) continue;
        font = FromFiles(dir + "/DejaVuSans.ttf", dir + "/DejaVuSans-Bold.ttf", {}, error);
        if (font) {
            font->name = "DejaVu Sans";
            std::ifstream in(dir + "/default.font.json");
            if (in) {
                // Exceptions are off here, so broken JSON gives a value that is not an object, and
                // the font goes without extra families.
                auto j = nlohmann::json::parse(in, nullptr, false);
                std::vector<std::string> families;
                if (j.is_object() && j.contains("fallbackFamilies") && j["fallbackFamilies"].is_array())
                    for (auto& f : j["fallbackFamilies"])
                        if (f.is_string()) families.push_back(f.get<std::string>());
                font->AddFallbackFamilies(families);
            }
            return font;
        }
    }
    if (!reported) {
        reported = true;
        Debug::LogErrorf("The default font cannot be read: {}", error);
    }
    return nullptr;
}

namespace {
struct InstalledFace {
    std::string file;
    int index = 0;
};
// The installed face of a family by name, asked of fontconfig once per family and process;
// an empty file when no installed family has that name.
const InstalledFace& FindInstalledFamily(const std::string& family) {
    static std::mutex m;
    // Misses are stored too, so a family installed while the process runs is not found after an
    // earlier miss. Map entries do not move, so the returned reference stays valid once the lock
    // is released.
    static std::map<std::string, InstalledFace> found;
    std::lock_guard lock(m);
    auto it = found.find(family);
    if (it != found.end()) return it->second;
    InstalledFace face;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8* name = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            // fontconfig answers every request with its best face: keep it only when it is
            // of the family asked for.
            bool same = false;
            // A face can carry several family names, for instance in different languages, so each
            // one is compared, ignoring case.
            for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &name) == FcResultMatch; ++k)
                same = same || FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
            if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                // The string belongs to match, so it is copied before that pattern is destroyed.
                face.file = reinterpret_cast<const char*>(file);
                face.index = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    return found.emplace(family, std::move(face)).first->second;
}
}  // namespace

void Font::AddFallbackFamilies(const std::vector<std::string>& families) {
    for (const std::string& family : families) {
        const InstalledFace& installed = FindInstalledFamily(family);
        std::string bytes, error;
        auto face = std::make_unique<FontFace>();
        if (installed.file.empty()) {
            Debug::LogWarningf("Font {}: the family '{}' is not installed; the fallback chain goes on without it", name,
                               family);
            continue;
        }
        if (!ReadFontFile(installed.file, bytes, error) || !face->Open(std::move(bytes), installed.file, error, installed.index)) {
            Debug::LogWarningf("Font {}: the family '{}' cannot be read ({}); the fallback chain goes on without it", name,
                               family, error);
            continue;
        }
        // New faces go to the end, so indices already handed out, and the atlases keyed by them,
        // keep their meaning.
        impl_->faces.push_back(std::move(face));
    }
}

uint32_t ScriptOf(uint32_t codepoint) {
    return static_cast<uint32_t>(hb_unicode_script(hb_unicode_funcs_get_default(), codepoint));
}

bool Font::hasBoldFace() const { return impl_->hasBold; }
int Font::faceCount() const { return static_cast<int>(impl_->faces.size()); }
int Font::PrimaryFace(bool bold) const { return bold && impl_->hasBold ? 1 : 0; }

int Font::FaceFor(uint32_t codepoint, bool bold) const {
    const int primary = PrimaryFace(bold);
    if (FT_Get_Char_Index(impl_->faces[static_cast<size_t>(primary)]->ft, codepoint) != 0) return primary;
    // Fallbacks start after the bold face when there is one. With regular, bold, A and B loaded, a
    // plain character is looked up in faces 0, 2, 3 and a bold one in 1, 2, 3; the other style's
    // face is not tried.
    const int first = impl_->hasBold ? 2 : 1;
    for (int i = first; i < faceCount(); ++i)
        if (FT_Get_Char_Index(impl_->faces[static_cast<size_t>(i)]->ft, codepoint) != 0) return i;
    return -1;
}

FontMetrics Font::Metrics(int face, int pixelSize) const {
    FT_Face f = impl_->faces[static_cast<size_t>(face)]->ft;
    // Font units are scaled directly, without rounding and without touching the face's current
    // size: at 2048 units per em and 32 px the scale is 1/64, so an ascender of 1900 becomes
    // 29.6875.
    const float scale = static_cast<float>(pixelSize) / static_cast<float>(f->units_per_EM);
    return {f->ascender * scale, f->descender * scale, f->height * scale};
}

void Font::Shape(int face, int pixelSize, const uint32_t* text, size_t length, size_t begin, size_t end,
                 std::vector<ShapedGlyph>& out, uint32_t script, bool rightToLeft) const {
    ++impl_->shapes;
    hb_buffer_t* buf = impl_->buffer;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_codepoints(buf, text, static_cast<int>(length), static_cast<unsigned>(begin),
                             static_cast<int>(end - begin));
    hb_buffer_set_direction(buf, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Common and inherited characters name no writing system of their own, so their script is left
    // unset. The guess below fills in only what is unset, and therefore keeps the direction and
    // any script given here.
    if (script != 0 && script != kScriptCommon && script != kScriptInherited)
        hb_buffer_set_script(buf, static_cast<hb_script_t>(script));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(impl_->faces[static_cast<size_t>(face)]->HbFont(pixelSize), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // After shaping, codepoint holds a glyph index of this face, fit for Glyph, and no longer a
    // character. The results are appended without clearing out, so several runs can gather in one
    // list.
    for (unsigned i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                       pos[i].y_offset / 64.0f});
}

const GlyphInfo& Font::Glyph(int face, int pixelSize, uint32_t glyph, bool syntheticBold, bool italic) {
    const AtlasKey key{face, pixelSize, syntheticBold, italic};
    GlyphAtlas& atlas = impl_->atlases[key];
    auto it = atlas.glyphs.find(glyph);
    if (it != atlas.glyphs.end()) return it->second;
    // The box has to be cached before the atlas can run out of room. The inner call asks for glyph
    // 0 and so does not recurse again, but its insertion may rehash the map, so the iterator above
    // must not be used after it.
    if (atlas.glyphs.empty() && glyph != 0) Glyph(face, pixelSize, 0, syntheticBold, italic);  // the box goes first
    GlyphInfo info;
    if (!impl_->Rasterise(atlas, key, name, glyph, info)) {
        // The box is stored under this glyph's own number, so later calls stop at the lookup and
        // do not try to place the glyph again. If the box found no room either, the entry has no
        // page.
        auto box = atlas.glyphs.find(0);
        if (box != atlas.glyphs.end()) info = box->second;
    }
    return atlas.glyphs.emplace(glyph, info).first->second;
}

// Pages come in AtlasKey order, then in the order they were opened, so a new atlas can shift the
// positions of others. Tell pages apart by pointer, not by position.
std::vector<const GlyphAtlasPage*> Font::Pages() const {
    std::vector<const GlyphAtlasPage*> out;
    for (auto& [_, a] : impl_->atlases)
        for (auto& p : a.pages) out.push_back(p->page.get());
    return out;
}

int Font::shapeCount() const { return impl_->shapes; }

void RegisterFontAssets() {
    Assets::RegisterLoader<Font>(
        "font", [](const std::string& path, const std::string& bytes, std::string& error) -> std::shared_ptr<void> {
            std::shared_ptr<Font> font;
            std::string why;
            if (bytes.size() > Font::kMaxFileBytes) {
                why = "font file larger than 32 MB";
            } else if (!bytes.empty() && bytes[0] == '{') {
                auto j = nlohmann::json::parse(bytes, nullptr, false);
                std::string regular, bold;
                std::vector<std::string> fallbacks;
                bool ok = j.is_object() && j.contains("file") && j["file"].is_string();
                // Turns one JSON value into a path and clears ok when it is not a string or does
                // not resolve; the steps after that are then skipped.
                auto resolve = [&](const nlohmann::json& v, std::string& outPath) {
                    if (!v.is_string()) return ok = false;
                    outPath = Assets::ResolvePath(v.get<std::string>(), &why);
                    return ok = ok && !outPath.empty();
                };
                if (ok) resolve(j["file"], regular);
                if (ok && j.contains("bold")) resolve(j["bold"], bold);
                if (ok && j.contains("fallbacks")) {
                    if (!j["fallbacks"].is_array()) ok = false;
                    for (auto& fb : j["fallbacks"]) {
                        if (!ok) break;
                        std::string p;
                        if (resolve(fb, p)) fallbacks.push_back(p);
                    }
                }
                // The families are checked before FromFiles runs, so a malformed list rejects the
                // description before a font file is read.
                std::vector<std::string> families;
                if (ok && j.contains("fallbackFamilies")) {
                    if (!j["fallbackFamilies"].is_array()) ok = false;
                    for (auto& f : j["fallbackFamilies"]) {
                        if (!f.is_string()) ok = false;
                        if (!ok) break;
                        families.push_back(f.get<std::string>());
                    }
                }
                if (ok) font = Font::FromFiles(regular, bold, fallbacks, why);
                if (font) font->AddFallbackFamilies(families);
                else if (why.empty()) why = "not a font description";
            } else {
                font = Font::FromMemory(bytes, why);
            }
            if (font) {
                // Only a font loaded here takes the asset's path as its name; the shared default
                // returned below keeps its own, since other assets may hold it too.
                font->name = path;
                return font;
            }
            Debug::LogErrorf("Font asset {} cannot be used ({}); the default font stands in", path, why);
            // The loader sets error only when the default is missing as well, so a broken font
            // asset does not by itself fail the load.
            if (auto def = Font::Default()) return def;
            error = path + ": " + why;
            return nullptr;
        });
}

}  // namespace engine
