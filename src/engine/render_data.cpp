/*
 * Holds the device-independent side of rendering: render textures, named property tables, shader
 * keywords, materials, renderers, lines and level-of-detail groups. Materials are parsed from JSON
 * by a registered asset loader. A renderer loads its authored assets when first asked, puts the
 * fallback material in every slot if one is missing, and copies its shared materials before
 * handing them out for editing. Effective values come from the renderer's own property block first
 * and from the material second. The last part registers loaders and reflected types, which has to
 * happen before authored data can use them.
 */
#include "engine/render_data.hpp"
#include "engine/rich_text.hpp"

#include <algorithm>
#include <cmath>

#include "engine/hash.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/reflect_json.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
using nlohmann::json;

// Stays null until SetDeviceHook is called; until then Create and Release only keep the flag and
// the count.
RenderTexture::DeviceHook g_renderTextureHook = nullptr;

// Number of render textures now created. Create raises it, Release and the destructor lower it,
// and created_ makes sure one texture is counted at most once.
int& CreatedRenderTextures() {
    static int n = 0;
    return n;
}
constexpr int kMaxTextureSize = 16384;

// Process-wide shader settings, separate from the keywords each material holds. maximumLOD is -1
// or a level from 0 up; the setter turns other negative values into -1.
struct GlobalShaderState {
    std::vector<std::string> keywords;
    int maximumLOD = -1;
};
GlobalShaderState& GS() {
    static GlobalShaderState s;
    return s;
}

// The result points into the table, so it must not be kept past the removal of that entry. Null
// means the name is absent.
template <class T>
const T* Find(const PropertySheet::Table<T>& t, std::string_view name) {
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

// Makes dst hold exactly src's entries, assigning in place where the names match.
template <class T>
void AssignTable(PropertySheet::Table<T>& dst, const PropertySheet::Table<T>& src) {
    // Drops the names src lacks. erase already returns the next iterator, so each turn advances
    // through exactly one of the two branches.
    for (auto it = dst.begin(); it != dst.end();)
        it = src.find(it->first) == src.end() ? dst.erase(it) : std::next(it);
    // Names present in both are overwritten in place, which lets a stored array reuse its storage.
    // With dst {a, b} and src {b, c}, a was erased above, b is assigned and c is inserted.
    for (const auto& [k, v] : src) {
        auto it = dst.find(k);
        if (it == dst.end())
            dst.emplace(k, v);
        else
            it->second = v;
    }
}
}  // namespace

// ---------------------------------------------------------------- render textures

RenderTexture::RenderTexture(const RenderTextureDescriptor& d) : descriptor_(d) {
    // Create checks these two members and not the descriptor, so a size changed before Create is
    // the one that counts.
    width = d.width;
    height = d.height;
}

bool RenderTexture::Create() {
    if (created_) return true;
    // A refused size leaves created_ false, so a later call with a valid size can still succeed. A
    // side of exactly 16384 is accepted.
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        Debug::LogErrorf("RenderTexture.Create failed: invalid size {}x{}", width, height);
        return false;
    }
    // The flag and the count are set before the hook runs, so the hook sees a texture that already
    // reports itself as created.
    created_ = true;
    ++CreatedRenderTextures();
    if (g_renderTextureHook) g_renderTextureHook(*this, true);
    return true;
}

void RenderTexture::Release() {
    // Makes a second Release harmless to the count and keeps the hook from hearing of a texture
    // that was not created.
    if (!created_) return;
    created_ = false;
    --CreatedRenderTextures();
    if (g_renderTextureHook) g_renderTextureHook(*this, false);
}

void RenderTexture::SetDeviceHook(DeviceHook hook) { g_renderTextureHook = hook; }

int RenderTexture::createdCount() { return CreatedRenderTextures(); }

// Keeps the count right when a texture is destroyed without Release. The hook is told of a release
// by Release() alone.
RenderTexture::~RenderTexture() {
    if (created_) --CreatedRenderTextures();
}

// ---------------------------------------------------------------- property sheets

template <class T>
void PropertySheet::PutArray(Table<std::vector<T>>& t, std::string_view name, const T* values, size_t count) {
    // The first write creates the array with its own length, and later writes fit into that. After
    // a first write of 4 values, writing 2 gives two new values and two zeros, while writing 6
    // stores the first 4 and warns.
    auto it = t.find(name);
    if (it == t.end()) {
        t.emplace(std::string(name), std::vector<T>(values, values + count));
        return;
    }
    std::vector<T>& a = it->second;
    // The first assignment fixes the length.
    if (count > a.size() && std::find(warnedArrays_.begin(), warnedArrays_.end(), name) == warnedArrays_.end()) {
        // One warning per array name and sheet. Clear() does not empty this list, so a name that
        // has warned stays quiet afterwards.
        warnedArrays_.emplace_back(name);
        Debug::LogWarningf("Property array '{}'{}{}: {} values written to an array of {}; the rest are dropped", name,
                           ownerName_.empty() ? "" : " of ", ownerName_, count, a.size());
    }
    const size_t n = std::min(count, a.size());
    std::copy_n(values, n, a.begin());
    // Resets the tail, so values of an earlier, longer write do not linger behind a shorter one.
    std::fill(a.begin() + std::ptrdiff_t(n), a.end(), T{});
}

void PropertySheet::SetFloatArray(std::string_view name, const float* values, size_t count) {
    PutArray(floatArrays, name, values, count);
}

void PropertySheet::SetVectorArray(std::string_view name, const Vector4* values, size_t count) {
    PutArray(vectorArrays, name, values, count);
}

bool PropertySheet::HasProperty(std::string_view name) const {
    return HasFloat(name) || HasColor(name) || HasVector(name) || HasTexture(name) || GetFloatArray(name) ||
           GetVectorArray(name);
}

// The value getters return zero, or clear for colours, when the name is missing and do not log. A
// caller that must tell a stored zero from a missing entry has to ask the matching Has method.
float PropertySheet::GetFloat(std::string_view name) const {
    const float* v = Find(floats, name);
    return v ? *v : 0.0f;
}

Color PropertySheet::GetColor(std::string_view name) const {
    const Color* v = Find(colors, name);
    return v ? *v : Color::clear();
}

Vector4 PropertySheet::GetVector(std::string_view name) const {
    const Vector4* v = Find(vectors, name);
    return v ? *v : Vector4{};
}

// Null can mean either that the name is missing or that a null texture was stored under it.
std::shared_ptr<Texture> PropertySheet::GetTexture(std::string_view name) const {
    const auto* v = Find(textures, name);
    return v ? *v : nullptr;
}

// Returns a pointer into the sheet, not a copy. Clear(), or AssignFrom() with a sheet lacking the
// name, ends its life.
const std::vector<float>* PropertySheet::GetFloatArray(std::string_view name) const { return Find(floatArrays, name); }
const std::vector<Vector4>* PropertySheet::GetVectorArray(std::string_view name) const {
    return Find(vectorArrays, name);
}

bool PropertySheet::isEmpty() const {
    return floats.empty() && colors.empty() && vectors.empty() && floatArrays.empty() && vectorArrays.empty() &&
           textures.empty();
}

void PropertySheet::Clear() {
    floats.clear();
    colors.clear();
    vectors.clear();
    floatArrays.clear();
    vectorArrays.clear();
    textures.clear();
}

// Copies the six tables only; the owner name and the list of warned arrays stay the target's own.
// Unlike PutArray, this gives an existing array the length it has in the source.
void PropertySheet::AssignFrom(const PropertySheet& other) {
    if (&other == this) return;
    AssignTable(floats, other.floats);
    AssignTable(colors, other.colors);
    AssignTable(vectors, other.vectors);
    AssignTable(floatArrays, other.floatArrays);
    AssignTable(vectorArrays, other.vectorArrays);
    AssignTable(textures, other.textures);
}

// ---------------------------------------------------------------- shader state

int32_t Shader::PropertyToID(std::string_view name) { return StringToHash(std::string(name)); }

// The search before adding keeps the list free of duplicates, and keywords stay in the order they
// were first enabled.
void Shader::EnableKeyword(std::string_view keyword) {
    auto& k = GS().keywords;
    if (std::find(k.begin(), k.end(), keyword) == k.end()) k.emplace_back(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
    auto& k = GS().keywords;
    k.erase(std::remove(k.begin(), k.end(), keyword), k.end());
}

bool Shader::IsKeywordEnabled(std::string_view keyword) {
    const auto& k = GS().keywords;
    return std::find(k.begin(), k.end(), keyword) != k.end();
}

const std::vector<std::string>& Shader::globalKeywords() { return GS().keywords; }
int Shader::globalMaximumLOD() { return GS().maximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { GS().maximumLOD = lod < 0 ? -1 : lod; }
void Shader::ResetForTests() { GS() = GlobalShaderState(); }

// ---------------------------------------------------------------- materials

int32_t Material::PropertyToID(const std::string& name) { return StringToHash(name); }

// Affects this material only; the global list in Shader is not consulted here or in
// IsKeywordEnabled.
void Material::EnableKeyword(std::string_view keyword) {
    if (!IsKeywordEnabled(keyword)) keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    keywords.erase(std::remove(keywords.begin(), keywords.end(), keyword), keywords.end());
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

// Returns null only when the text is not a JSON object. Any other mistake is logged with its place
// and that value is skipped, so one bad entry does not cost the rest of the material.
std::shared_ptr<Material> Material::FromJson(const std::string& text, const std::string& file) {
    // The false argument turns exceptions off: broken text yields a discarded value, which the
    // next line tests.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogErrorf("{}: not a JSON object of material fields", file);
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // Set before the arrays are read, so warnings from PutArray can name the file.
    m->ownerName_ = file;
    auto bad = [&](const std::string& place, const char* what) {
        Debug::LogErrorf("{}: {}: {}; the value is skipped", file, place, what);
    };
    // A missing key keeps the default silently; only a key with the wrong type is reported.
    auto str = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_string()) return bad(key, "expected a string");
        out = j[key].get<std::string>();
    };
    // The type test comes first because get<double> throws on a value that is not a number.
    auto finite = [](const json& v) { return v.is_number() && std::isfinite(v.get<double>()); };
    // Needs exactly n numbers. On failure out may be partly written, so callers use it only after
    // true.
    auto floats4 = [&](const json& v, float* out, size_t n) {
        if (!v.is_array() || v.size() != n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (!finite(v[i])) return false;
            out[i] = v[i].get<float>();
        }
        return true;
    };
    // Each table is an object of name -> value; read(name, value, place) stores one entry.
    auto table = [&](const char* key, auto&& read) {
        if (!j.contains(key)) return;
        const json& t = j[key];
        if (!t.is_object()) return bad(key, "expected an object of properties");
        // The place joins table and entry, such as "floats.x", so the log points at the exact
        // value.
        for (auto it = t.begin(); it != t.end(); ++it) read(it.key(), it.value(), std::string(key) + "." + it.key());
    };
    str("name", m->name);
    str("shader", m->shader);
    if (j.contains("renderQueue")) {
        const json& q = j["renderQueue"];
        // The integer test guards get, which throws on other types, and also refuses 2000.0.
        // Reading 64 bits before the range check keeps a huge number from wrapping into the range
        // as an int.
        if (!q.is_number_integer() || q.get<int64_t>() < 0 || q.get<int64_t>() > 5000)
            bad("renderQueue", "expected a whole number from 0 to 5000");
        else
            m->renderQueue = q.get<int>();
    }
    if (j.contains("keywords")) {
        const json& k = j["keywords"];
        if (!k.is_array()) {
            bad("keywords", "expected an array of names");
        } else {
            for (size_t i = 0; i < k.size(); ++i) {
                // Going through EnableKeyword drops repeated names from the file.
                if (k[i].is_string() && !k[i].get<std::string>().empty())
                    m->EnableKeyword(k[i].get<std::string>());
                else
                    bad("keywords[" + std::to_string(i) + "]", "expected a name");
            }
        }
    }
    table("floats", [&](const std::string& n, const json& v, const std::string& place) {
        if (!finite(v)) return bad(place, "expected a number");
        m->SetFloat(n, v.get<float>());
    });
    table("colors", [&](const std::string& n, const json& v, const std::string& place) {
        float c[4];
        if (!floats4(v, c, 4)) return bad(place, "expected [r, g, b, a]");
        m->SetColor(n, Color{c[0], c[1], c[2], c[3]});
    });
    table("vectors", [&](const std::string& n, const json& v, const std::string& place) {
        float c[4];
        if (!floats4(v, c, 4)) return bad(place, "expected [x, y, z, w]");
        m->SetVector(n, Vector4{c[0], c[1], c[2], c[3]});
    });
    table("floatArrays", [&](const std::string& n, const json& v, const std::string& place) {
        // all_of is true for an empty array, so emptiness is tested on its own. An empty array
        // would otherwise fix the property's length at zero.
        if (!v.is_array() || v.empty() || !std::all_of(v.begin(), v.end(), finite))
            return bad(place, "expected a non-empty array of numbers");
        std::vector<float> a;
        for (const json& e : v) a.push_back(e.get<float>());
        m->SetFloatArray(n, a);
    });
    table("vectorArrays", [&](const std::string& n, const json& v, const std::string& place) {
        std::vector<Vector4> a;
        if (v.is_array())
            for (const json& e : v) {
                float c[4];
                // Stopping early leaves a shorter than v, and the size check below then refuses
                // the whole array. With three entries and a bad second one, a holds 1 of 3.
                if (!floats4(e, c, 4)) break;
                a.push_back(Vector4{c[0], c[1], c[2], c[3]});
            }
        if (!v.is_array() || v.empty() || a.size() != v.size())
            return bad(place, "expected a non-empty array of [x, y, z, w]");
        m->SetVectorArray(n, a);
    });
    table("textures", [&](const std::string& n, const json& v, const std::string& place) {
        // An explicit null is stored as a null texture and is not treated as an error.
        if (v.is_null()) return m->SetTexture(n, nullptr);
        if (!v.is_object() || !v.contains("asset") || !v["asset"].is_string())
            return bad(place, "expected {\"asset\": \"address\"} or null");
        // Blocks until the load has finished, so the material is complete when it is returned. The
        // shared pointer is taken before the handle is released.
        auto h = LoadAsset<Texture2D>(v["asset"].get<std::string>());
        h.WaitForCompletion();
        auto t = h.shared();
        h.Release();  // the material keeps the texture itself
        if (!t) {
            // The material is still returned without this texture. LoadAuthoredMaterials reads the
            // list and switches the renderer to the fallback material.
            m->missingTextures.push_back(v["asset"].get<std::string>());
            return bad(place, "texture could not be loaded");
        }
        m->SetTexture(n, std::move(t));
    });
    return m;
}

// ---------------------------------------------------------------- renderers

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    // Replaces slot 0 and leaves further slots alone. Clearing ownsMaterials_ makes the next
    // materials() call copy every slot again, so edits do not reach the material passed in.
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
    ownsMaterials_ = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    sharedMaterials = std::move(list);
    ownsMaterials_ = false;
}

// Loading comes first, so authored materials fill the list before it is judged empty. A default
// material made here belongs to this renderer at once, which keeps materials() from copying it.
std::shared_ptr<Material> Renderer::material() {
    LoadAuthored();
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::make_shared<Material>());
        ownsMaterials_ = true;
    }
    return materials()[0];
}

// Copies on first access: each shared material is replaced by a private copy, and a null slot by a
// default material. From then on edits affect this renderer only, and the copies are kept until
// shared materials are set again.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    LoadAuthored();
    if (!ownsMaterials_) {
        for (auto& m : sharedMaterials) {
            auto copy = std::make_shared<Material>(m ? *m : Material());
            copy->name += " (Instance)";
            m = std::move(copy);
        }
        ownsMaterials_ = true;
    }
    return sharedMaterials;
}

// Takes the given materials as the renderer's own, so material() later returns them without
// copying. Passing one that others use means edits show there too.
void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    sharedMaterials = std::move(list);
    ownsMaterials_ = true;
}

// Transforms all eight corners, since under rotation the two extreme corners alone would not
// enclose the box. Bits 0, 1 and 2 of i pick the maximum of x, y and z: i = 5 gives max x, min y,
// max z. Corner 0 starts the box. Without vertices the result is a box of no size at the
// renderer's position.
Bounds Renderer::bounds() const {
    const Mesh* mesh = drawnMesh();
    const Matrix4x4 m = transform().localToWorldMatrix();
    if (!mesh || mesh->vertexCount() == 0) return Bounds(m.MultiplyPoint3x4(Vector3{}), Vector3{});
    const Bounds& b = mesh->bounds();
    const Vector3 mn = b.min(), mx = b.max();
    Bounds out(m.MultiplyPoint3x4(mn), Vector3{});
    for (int i = 1; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint3x4(Vector3{i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z}));
    return out;
}

// One item per material slot; slots beyond the last submesh draw that submesh again. Two submeshes
// with three materials give (0,0), (1,1), (1,2), while submeshes without a material slot are not
// listed. No mesh counts as one submesh. The list is cleared first, so a caller can reuse its
// storage.
void Renderer::DrawList(std::vector<DrawItem>& out) const {
    out.clear();
    const Mesh* mesh = drawnMesh();
    const int subMeshes = mesh ? mesh->subMeshCount() : 1;
    if (subMeshes <= 0) return;
    for (int i = 0; i < int(sharedMaterials.size()); ++i) out.push_back({std::min(i, subMeshes - 1), i});
}

std::vector<DrawItem> Renderer::DrawList() const {
    std::vector<DrawItem> out;
    DrawList(out);
    return out;
}

// An index out of range gives null just like an empty slot, and the Effective getters then fall
// back to zero values.
const Material* Renderer::MaterialAt(int i) const {
    return i >= 0 && i < int(sharedMaterials.size()) ? sharedMaterials[size_t(i)].get() : nullptr;
}

// Presence in the property block decides, not the value: a stored 0 in the block still hides the
// material's number. The colour, vector and texture versions follow the same order.
float Renderer::EffectiveFloat(std::string_view name, int materialIndex) const {
    if (block_.HasFloat(name)) return block_.GetFloat(name);
    const Material* m = MaterialAt(materialIndex);
    return m ? m->GetFloat(name) : 0.0f;
}

bool Renderer::HasEffectiveProperty(std::string_view name, int materialIndex) const {
    if (block_.HasProperty(name)) return true;
    const Material* m = MaterialAt(materialIndex);
    return m && m->HasProperty(name);
}

Color Renderer::EffectiveColor(std::string_view name, int materialIndex) const {
    if (block_.HasColor(name)) return block_.GetColor(name);
    const Material* m = MaterialAt(materialIndex);
    return m ? m->GetColor(name) : Color::clear();
}

Vector4 Renderer::EffectiveVector(std::string_view name, int materialIndex) const {
    if (block_.HasVector(name)) return block_.GetVector(name);
    const Material* m = MaterialAt(materialIndex);
    return m ? m->GetVector(name) : Vector4{};
}

std::shared_ptr<Texture> Renderer::EffectiveTexture(std::string_view name, int materialIndex) const {
    if (block_.HasTexture(name)) return block_.GetTexture(name);
    const Material* m = MaterialAt(materialIndex);
    return m ? m->GetTexture(name) : nullptr;
}

// The block's array replaces the material's as a whole; elements are not merged, even when the
// lengths differ.
const std::vector<Vector4>* Renderer::EffectiveVectorArray(std::string_view name, int materialIndex) const {
    if (const auto* a = block_.GetVectorArray(name)) return a;
    const Material* m = MaterialAt(materialIndex);
    return m ? m->GetVectorArray(name) : nullptr;
}

// Looked up on each call, so a changed sharedMesh shows at once. Null when there is no filter or
// it has no mesh.
const Mesh* MeshRenderer::drawnMesh() const {
    const MeshFilter* f = GetComponent<MeshFilter>();
    return f ? f->sharedMesh.get() : nullptr;
}

// Built on first use and shared by the renderers that fall back, so changing it directly would
// change them together. Access through materials() copies it first.
std::shared_ptr<Material> Material::Fallback() {
    static const std::shared_ptr<Material> fallback = [] {
        auto m = std::make_shared<Material>("Error");
        m->name = "Fallback";
        m->SetColor(Color{1.0f, 0.0f, 1.0f, 1.0f});
        return m;
    }();
    return fallback;
}

// Tries the address once. Having nothing to load counts as success. After a failure it keeps
// returning false, even once sharedMesh has been given a replacement, because failed_ is not reset
// here.
bool MeshFilter::LoadAuthoredMesh() {
    if (tried_ || sharedMesh || mesh.empty()) return !failed_;
    tried_ = true;
    sharedMesh = LoadAssetNow<Mesh>(mesh.address);
    failed_ = sharedMesh == nullptr;
    return !failed_;
}

void Renderer::LoadAuthored() {
    if (authoredLoaded_) return;
    // Without authored materials yet (a renderer added in code wakes at once), a later read
    // loads them.
    authoredLoaded_ = !materialAssets.empty();
    // This can run many times while there are no authored materials, so an override must tolerate
    // repeated calls. MeshRenderer uses meshChecked_ for that.
    LoadAuthoredAssets();
}

void MeshRenderer::LoadAuthoredAssets() {
    std::string missing;
    MeshFilter* filter = GetComponent<MeshFilter>();
    // A cube stands in for a mesh that failed to load, so the object stays visible. The message
    // travels on to LoadAuthoredMaterials, which logs it and applies the fallback material.
    if (filter && !meshChecked_ && !filter->LoadAuthoredMesh()) {
        missing = "mesh '" + filter->mesh.address + "'";
        filter->sharedMesh = Mesh::Primitive("Cube");
    }
    if (filter && !filter->mesh.empty()) meshChecked_ = true;  // its error is logged once
    LoadAuthoredMaterials(std::move(missing));
}

// The argument carries a problem found earlier, or is empty. Later problems do not overwrite it,
// so one error is logged for the first thing missing, though the remaining materials are still
// loaded.
void Renderer::LoadAuthoredMaterials(std::string missing) {
    // Materials already set from code win: the authored ones are then not loaded.
    if (!materialAssets.empty() && sharedMaterials.empty()) {
        std::vector<std::shared_ptr<Material>> loaded;
        for (const AssetReference& ref : materialAssets) {
            // An empty reference gives null as well and is reported as a missing material.
            auto m = ref.empty() ? nullptr : LoadAssetNow<Material>(ref.address);
            if (!m && missing.empty()) missing = "material '" + ref.address + "'";
            if (m && !m->missingTextures.empty() && missing.empty())
                missing = "texture '" + m->missingTextures.front() + "' of material '" + ref.address + "'";
            loaded.push_back(m);
        }
        SetSharedMaterials(std::move(loaded));
    }
    if (missing.empty()) return;
    Debug::LogErrorf("{} on '{}': the {} cannot be loaded; it draws with the fallback material", typeName(),
                     gameObject().GetName(), missing);
    // A single failure replaces every slot. Keeping the slot count, with at least one, keeps the
    // number of draw items and makes a renderer without materials draw too. Setting them as shared
    // makes materials() copy the fallback before it is edited.
    std::vector<std::shared_ptr<Material>> fallback(std::max<size_t>(1, sharedMaterials.size()), Material::Fallback());
    SetSharedMaterials(std::move(fallback));
}

// ---------------------------------------------------------------- lines

void LineRenderer::SetPositionCount(int n) { positions_.resize(size_t(std::max(n, 0))); }

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogErrorf("LineRenderer.SetPosition: index {} outside {} positions", index, positionCount());
        return;
    }
    positions_[size_t(index)] = p;
}

// An index outside the line gives the zero vector without a log entry, where SetPosition reports
// an error.
Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[size_t(index)] : Vector3{};
}

void LineRenderer::SetPositions(const std::vector<Vector3>& points) { SetPositions(points.data(), points.size()); }

void LineRenderer::SetPositions(const Vector3* points, size_t count) {
    // Checks every point before copying any, so one bad point leaves the old line whole. On
    // success the position count becomes count.
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) {
            Debug::LogErrorf("LineRenderer.SetPositions: point {} is not finite; the line is kept", i);
            return;
        }
    positions_.assign(points, points + count);
}

// ---------------------------------------------------------------- levels of detail

bool LODGroup::SetLODs(std::vector<LOD> levels) {
    // Heights must fall strictly from level to level: 0.6, 0.3, 0.1 passes and 0.5, 0.5 does not.
    // The comparisons are written negated so that NaN, for which each comparison is false, is
    // refused too.
    for (size_t i = 0; i < levels.size(); ++i) {
        const float h = levels[i].screenRelativeTransitionHeight;
        if (!(h >= 0.0f && h <= 1.0f) || (i > 0 && !(h < levels[i - 1].screenRelativeTransitionHeight))) {
            Debug::LogErrorf("LODGroup on '{}': level {} transition {} must lie in [0, 1] below the level before; "
                             "the levels are kept",
                             gameObject().GetName(), i, h);
            return false;
        }
    }
    lods = std::move(levels);
    // -2 is neither a level nor the -1 that means no level, so the next Evaluate applies its
    // result whatever it is.
    active_ = -2;
    return true;
}

int LODGroup::SelectLevel(float screenRelativeHeight) const {
    const float h = screenRelativeHeight * QualitySettings::lodBias();
    const int first = std::min(QualitySettings::maximumLODLevel(), lodCount() - 1);
    for (int i = 0; i < lodCount(); ++i)
        if (h >= lods[size_t(i)].screenRelativeTransitionHeight) return std::max(i, first);
    return -1;
}

// Share of the view's height the group covers: its size, scaled by the largest axis, over the view
// height at that distance. Size 2 at distance 5 with a 90 degree field of view gives 2 / (2 * 5 *
// 1) = 0.2. The long constant turns degrees into radians.
float LODGroup::ScreenRelativeHeight(const Vector3& cameraPosition, float fieldOfView) const {
    const Vector3 s = transform().lossyScale();
    const float worldSize = size * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const float d = (transform().position() - cameraPosition).magnitude();
    const float halfTan = std::tan(fieldOfView * 0.5f * 0.017453292519943295f);
    // A camera at the group's position, or a field of view that gives no positive tangent, counts
    // as filling the view and avoids the division by zero.
    if (d <= 1e-5f || halfTan <= 0) return 1.0f;
    return worldSize / (2.0f * d * halfTan);
}

int LODGroup::Evaluate(const Vector3& cameraPosition, float fieldOfView) {
    const int level = SelectLevel(ScreenRelativeHeight(cameraPosition, fieldOfView));
    // Renderers are touched only when the level changes, so a forceRenderingOff set elsewhere
    // lasts until the next change.
    if (level != active_) ApplyLevel(level);
    return level;
}

void LODGroup::ApplyLevel(int level) {
    active_ = level;
    // Switches everything off before switching the chosen level on. A renderer listed in several
    // levels therefore ends up visible if the chosen level holds it; a single pass could turn it
    // off again. Level -1 leaves the whole group hidden.
    for (int i = 0; i < lodCount(); ++i)
        for (const Ref<Renderer>& r : lods[size_t(i)].renderers)
            if (Renderer* rr = r.get()) rr->forceRenderingOff = true;
    if (level >= 0 && level < lodCount())
        for (const Ref<Renderer>& r : lods[size_t(level)].renderers)
            if (Renderer* rr = r.get()) rr->forceRenderingOff = false;
}

// Authored levels are written straight into lods by reflection, so they pass through SetLODs here
// to be checked. The list is moved out and cleared first; if the levels are refused, the group is
// left with none and selects -1.
void LODGroup::Start() {
    std::vector<LOD> authored = std::move(lods);
    lods.clear();
    SetLODs(std::move(authored));
}

// ---------------------------------------------------------------- asset loaders

void RegisterRenderAssetLoaders() {
    Assets::RegisterLoader<Mesh>(
        "mesh", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
            // Parses without exceptions; text without a string under "primitive" passes on an
            // empty name. A null mesh comes back together with a filled error.
            const json j = json::parse(text, nullptr, false);
            const std::string primitive =
                j.is_object() && j.contains("primitive") && j["primitive"].is_string() ? j["primitive"].get<std::string>() : "";
            auto mesh = Mesh::Primitive(primitive);
            if (!mesh) error = path + ": expected {\"primitive\": \"Cube\"} (Cube, Quad, Cylinder, Sphere or Capsule)";
            return mesh;
        });
    Assets::RegisterLoader<Material>(
        "material", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
            // FromJson has already logged what was wrong, so the error here stays short. Skipped
            // single values do not count as a failed load.
            auto m = Material::FromJson(text, path);
            if (!m) error = path + ": not a material";
            return m;
        });
    RegisterTextureAssets();
    RegisterFontAssets();
    RegisterSpriteAtlasAssets();
}

}  // namespace engine

// ---------------------------------------------------------------- type registrations

namespace {
namespace r = engine::reflect;
// Adds the fields common to renderers to each concrete type, since those types name Component as
// their base. The authored name "materials" maps to materialAssets, the references, and not to the
// loaded sharedMaterials. The type is returned so that further fields can be chained.
template <class R>
r::Type<R>& RendererFields(r::Type<R>& t) {
    return t.Field("materials", &R::materialAssets)
        .Field("sortingOrder", &R::sortingOrder)
        .Field("shadowCastingMode", &R::shadowCastingMode)
        .Field("receiveShadows", &R::receiveShadows);
}
}  // namespace

using QmRenderers = engine::MeshRenderer;
// The alias supplies the single identifier from which the registration function gets its name,
// QmReflect_QmRenderers; one function covers all types in this block.
QM_REFLECT(QmRenderers) {
    using namespace engine;
    auto mesh = r::Type<MeshRenderer>("MeshRenderer");
    RendererFields(mesh.Base<Component>());
    auto skinned = r::Type<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    RendererFields(skinned.Base<Component>()).Field("bones", &SkinnedMeshRenderer::bones).Field("rootBone", &SkinnedMeshRenderer::rootBone);
    auto sprite = r::Type<SpriteRenderer>("SpriteRenderer");
    RendererFields(sprite.Base<Component>()).Field("color", &SpriteRenderer::color);
    auto line = r::Type<LineRenderer>("LineRenderer");
    RendererFields(line.Base<Component>())
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("loop", &LineRenderer::loop)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor);
    r::Type<DecalProjector>("DecalProjector")
        .Base<Component>()
        .Field("size", &DecalProjector::size)
        .Field("pivot", &DecalProjector::pivot)
        .Field("drawDistance", &DecalProjector::drawDistance)
        .Field("fadeFactor", &DecalProjector::fadeFactor);
    // A plain value type without a component base, used as the element of LODGroup's lods.
    r::Type<LOD>("LOD")
        .Field("screenRelativeTransitionHeight", &LOD::screenRelativeTransitionHeight)
        .Field("renderers", &LOD::renderers);
    r::Type<LODGroup>("LODGroup").Base<Component>().Field("size", &LODGroup::size).Field("lods", &LODGroup::lods);
    r::Type<MeshFilter>("MeshFilter").Base<Component>().Field("mesh", &MeshFilter::mesh);
}

QM_REFLECT_DECLARE(QmParticleSystem);
QM_REFLECT_DECLARE(QmLight);
QM_REFLECT_DECLARE(QmRectTransform);
QM_REFLECT_DECLARE(QmCanvas);
QM_REFLECT_DECLARE(QmCanvasGroup);
QM_REFLECT_DECLARE(QmSprite);
QM_REFLECT_DECLARE(QmImage);
QM_REFLECT_DECLARE(QmRawImage);
QM_REFLECT_DECLARE(QmText);
QM_REFLECT_DECLARE(QmButton);
QM_REFLECT_DECLARE(QmVideoPlayer);
QM_REFLECT_DECLARE(QmAnimator);

// Registration is explicit: a further type group needs both a declaration above and a call here,
// or it stays unregistered.
void engine::RegisterPresentationTypes() {
    RegisterRenderAssetLoaders();
    QmReflect_QmRenderers();
    QmReflect_QmParticleSystem();
    QmReflect_QmLight();
    QmReflect_QmRectTransform();
    QmReflect_QmCanvas();
    QmReflect_QmCanvasGroup();
    QmReflect_QmSprite();
    QmReflect_QmImage();
    QmReflect_QmRawImage();
    QmReflect_QmText();
    QmReflect_QmButton();
    QmReflect_QmVideoPlayer();
    QmReflect_QmAnimator();
}
