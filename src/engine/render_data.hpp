#pragma once
// What the renderer will draw, kept as plain data so that game code runs headless: render
// textures, materials and property blocks with named properties, shader keywords, renderers
// (mesh, skinned mesh, sprite, line), decal projectors, level-of-detail groups and mesh
// filters. Nothing here touches a graphics device; a later renderer reads these objects.
// Textures and sprites: texture.hpp. Particles: particles.hpp. Lights: light.hpp.
//
// Draw rule: a renderer draws sub-mesh i with material i; a renderer with more materials than
// sub-meshes draws the last sub-mesh again with each extra material (overlays, highlights).
// A value in a renderer's property block wins over the material's value for that renderer.
//
// Assets: Material loads a ".material.json" file by address (manifest type "material"):
//   {"name": "..", "shader": "..", "renderQueue": 2000, "keywords": [".."],
//    "floats": {"_X": 1}, "colors": {"_C": [r, g, b, a]}, "vectors": {"_V": [x, y, z, w]},
//    "floatArrays": {"_A": [..]}, "vectorArrays": {"_B": [[x, y, z, w], ..]},
//    "textures": {"_MainTex": {"asset": "address"}}}
// Meshes load a ".mesh.json" file by address (manifest type "mesh"): {"primitive": "Cube"}
// (the names of Mesh::Primitive).
//
// Authored renderers: a MeshFilter's "mesh" and a renderer's "materials" ({"asset": ..}
// each) are loaded when the object wakes. A mesh, material or material texture that cannot be
// loaded makes the renderer draw the fallback material (a plain magenta that stands out) on
// a unit cube when the mesh is missing, with one error naming the object and the asset; the
// scene loads on.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/particles.hpp"
#include "engine/texture.hpp"

namespace engine {

class Mesh;
class Transform;

enum class GraphicsFormat : int32_t {
    None = 0,
    R8G8B8A8_SRGB = 4,
    R8G8B8A8_UNorm = 8,
    D16_UNorm = 90,
    D24_UNorm_S8_UInt = 92,
    D32_SFloat = 93,
};

struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    int depthBufferBits = 0;
    GraphicsFormat graphicsFormat = GraphicsFormat::R8G8B8A8_SRGB;
    GraphicsFormat depthStencilFormat = GraphicsFormat::None;
    bool useMipMap = false;
    bool autoGenerateMips = false;
    int msaaSamples = 1;
    bool enableRandomWrite = false;
};

// A texture the renderer draws into. Create() marks it allocated; Release() frees it.
class RenderTexture : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& d);
    const RenderTextureDescriptor& descriptor() const { return descriptor_; }
    // False (and nothing is created) for a size of 0 or less or above 16384.
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }
    // Render textures currently created (for leak checks).
    static int createdCount();
    ~RenderTexture() override;
    // The renderer allocates and frees the device target through this while a device exists.
    using DeviceHook = void (*)(RenderTexture& texture, bool created);
    static void SetDeviceHook(DeviceHook hook);

private:
    RenderTextureDescriptor descriptor_;
    bool created_ = false;
};

// Named shader properties: floats, colours, vectors, float and vector arrays, textures.
// An array keeps the length of its first assignment: a longer later write is cut (with one
// warning per property) and a shorter one is padded with zeros. Lookups by name take a view
// and writes to a property that exists allocate nothing.
class PropertySheet {
public:
    template <class T>
    using Table = std::map<std::string, T, std::less<>>;

    Table<float> floats;
    Table<Color> colors;
    Table<Vector4> vectors;
    Table<std::vector<float>> floatArrays;
    Table<std::vector<Vector4>> vectorArrays;
    Table<std::shared_ptr<Texture>> textures;

    void SetFloat(std::string_view name, float v) { Put(floats, name, v); }
    void SetInt(std::string_view name, int v) { SetFloat(name, float(v)); }
    void SetColor(std::string_view name, const Color& c) { Put(colors, name, c); }
    void SetVector(std::string_view name, const Vector4& v) { Put(vectors, name, v); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { Put(textures, name, std::move(t)); }
    void SetFloatArray(std::string_view name, const float* values, size_t count);
    void SetFloatArray(std::string_view name, const std::vector<float>& values) {
        SetFloatArray(name, values.data(), values.size());
    }
    void SetVectorArray(std::string_view name, const Vector4* values, size_t count);
    void SetVectorArray(std::string_view name, const std::vector<Vector4>& values) {
        SetVectorArray(name, values.data(), values.size());
    }

    bool HasFloat(std::string_view name) const { return floats.find(name) != floats.end(); }
    bool HasColor(std::string_view name) const { return colors.find(name) != colors.end(); }
    bool HasVector(std::string_view name) const { return vectors.find(name) != vectors.end(); }
    bool HasTexture(std::string_view name) const { return textures.find(name) != textures.end(); }
    bool HasProperty(std::string_view name) const;
    // 0, black transparent, the zero vector or nothing when absent.
    float GetFloat(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    // The array, or nothing when absent.
    const std::vector<float>* GetFloatArray(std::string_view name) const;
    const std::vector<Vector4>* GetVectorArray(std::string_view name) const;

    bool isEmpty() const;
    void Clear();
    // Becomes a copy of other, reusing this sheet's storage where the names match.
    void AssignFrom(const PropertySheet& other);

protected:
    std::string ownerName_;

private:
    template <class T, class V>
    static void Put(Table<T>& t, std::string_view name, V&& v) {
        auto it = t.find(name);
        if (it == t.end())
            t.emplace(std::string(name), std::forward<V>(v));
        else
            it->second = std::forward<V>(v);
    }
    template <class T>
    void PutArray(Table<std::vector<T>>& t, std::string_view name, const T* values, size_t count);
    std::vector<std::string> warnedArrays_;
};

// Per-renderer property overrides (GetPropertyBlock / SetPropertyBlock).
class PropertyBlock : public PropertySheet {};

// Global shader state: keywords every material sees and the maximum shader level of detail.
struct Shader {
    static int32_t PropertyToID(std::string_view name);
    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);
    static const std::vector<std::string>& globalKeywords();
    // Shaders whose level of detail is above this are not drawn; -1 means no limit.
    static int globalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    // Forgets the global keywords and the limit (tests).
    static void ResetForTests();
};

// A shader name with named properties, keywords and a render queue.
class Material : public PropertySheet {
public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

    std::string name;
    std::string shader;
    int renderQueue = 2000;
    // Enabled keywords of this material, in the order they were enabled.
    std::vector<std::string> keywords;

    static int32_t PropertyToID(const std::string& name);

    using PropertySheet::SetColor;
    // "_Color" by convention.
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    // Enabled on this material (global keywords are asked of Shader).
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Enabled on this material or globally.
    bool IsKeywordActive(std::string_view keyword) const {
        return IsKeywordEnabled(keyword) || Shader::IsKeywordEnabled(keyword);
    }

    // Parses a material file; errors name the file and the place, and the value keeps its
    // default. Textures are loaded by address.
    static std::shared_ptr<Material> FromJson(const std::string& text, const std::string& file);
    // The addresses of textures the file names that could not be loaded.
    std::vector<std::string> missingTextures;

    // The material drawn in place of one that is missing or broken: the error program's
    // magenta, shared by every such renderer.
    static std::shared_ptr<Material> Fallback();
};

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// One draw of a renderer: a sub-mesh with a material slot.
struct DrawItem {
    int subMesh = 0;
    int material = 0;
    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

// Base of everything drawn in the world. Disabling the component hides it.
class Renderer : public Component {
public:
    // Materials shared with other renderers; materials() makes this renderer's own copies.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    int sortingOrder = 0;
    bool forceRenderingOff = false;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    // The first material as this renderer's own instance (copied on first use).
    std::shared_ptr<Material> material();
    // Every material as this renderer's own instance; the first read copies the shared ones.
    const std::vector<std::shared_ptr<Material>>& materials();
    // The list becomes this renderer's own materials (no copy is made on a later read).
    void SetMaterials(std::vector<std::shared_ptr<Material>> list);

    // Drawn this frame: enabled, active in the hierarchy and not forced off.
    bool isVisible() const { return isActiveAndEnabled() && !forceRenderingOff; }

    // Material assets named in the scene or prefab file; loaded into sharedMaterials on Awake
    // (when none are set by then), or on the first read of material() or materials() by a
    // component that wakes before this renderer.
    std::vector<AssetReference> materialAssets;
    void Awake() override { LoadAuthored(); }

    // The mesh this renderer draws, if any.
    virtual const Mesh* drawnMesh() const { return nullptr; }
    // World-space box of the drawn mesh's bounds (a zero box at the object without a mesh).
    Bounds bounds() const;
    // The (sub-mesh, material) pairs drawn, by the draw rule above. Without a mesh every
    // material draws sub-mesh 0.
    std::vector<DrawItem> DrawList() const;
    // The same into out (no allocation once out has room).
    void DrawList(std::vector<DrawItem>& out) const;

    // Property block: copied in and out; an empty block removes the overrides.
    void GetPropertyBlock(PropertyBlock& out) const { out.AssignFrom(block_); }
    void SetPropertyBlock(const PropertyBlock& block) { block_.AssignFrom(block); }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    // A property as drawn with material slot index: the block's value, else the material's.
    float EffectiveFloat(std::string_view name, int materialIndex = 0) const;
    Color EffectiveColor(std::string_view name, int materialIndex = 0) const;
    Vector4 EffectiveVector(std::string_view name, int materialIndex = 0) const;
    std::shared_ptr<Texture> EffectiveTexture(std::string_view name, int materialIndex = 0) const;
    const std::vector<Vector4>* EffectiveVectorArray(std::string_view name, int materialIndex = 0) const;
    // Whether the block or the material of that slot has the property.
    bool HasEffectiveProperty(std::string_view name, int materialIndex = 0) const;

protected:
    // Loads what the file names (once): the materials here, the mesh too in a MeshRenderer.
    void LoadAuthored();
    virtual void LoadAuthoredAssets() { LoadAuthoredMaterials({}); }
    // Loads materialAssets; when one of them (or of their textures) cannot be loaded, or
    // `missing` already names an asset of this renderer that could not, every slot draws the
    // fallback material and one error names the object and the asset.
    void LoadAuthoredMaterials(std::string missing);

private:
    const Material* MaterialAt(int i) const;
    PropertyBlock block_;
    bool ownsMaterials_ = false;
    bool authoredLoaded_ = false;
};

class MeshRenderer : public Renderer {
public:
    const Mesh* drawnMesh() const override;
    const char* typeName() const override { return "MeshRenderer"; }

protected:
    // Loads the authored mesh of the object's filter and the authored materials.
    void LoadAuthoredAssets() override;

private:
    bool meshChecked_ = false;
};

// A mesh deformed by bones. Drawn in its bind pose: the bones are kept for the renderer that
// will skin it.
class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    const Mesh* drawnMesh() const override { return sharedMesh.get(); }
    const char* typeName() const override { return "SkinnedMeshRenderer"; }
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    const char* typeName() const override { return "SpriteRenderer"; }
};

// A polyline through points, in world space or the object's space.
class LineRenderer : public Renderer {
public:
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // New points are at the origin; existing points stay.
    void SetPositionCount(int n);
    // Out of range: Set does nothing (with an error), Get gives the zero vector.
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    // The count becomes the list's length; non-finite points are refused with an error.
    void SetPositions(const std::vector<Vector3>& points);
    void SetPositions(const Vector3* points, size_t count);
    const std::vector<Vector3>& positions() const { return positions_; }
    // Width at a fraction 0..1 along the line.
    float WidthAt(float t) const { return Mathf::Lerp(startWidth, endWidth, t) * widthMultiplier; }
    const char* typeName() const override { return "LineRenderer"; }

private:
    std::vector<Vector3> positions_;
};

// Projects a material onto the surfaces inside its box (blood splatter, blob shadows).
class DecalProjector : public Component {
public:
    std::shared_ptr<Material> material;
    Vector3 size{1.0f, 1.0f, 1.0f};
    Vector3 pivot{0.0f, 0.0f, 0.5f};
    float drawDistance = 1000.0f;
    float fadeFactor = 1.0f;
    // Drawn this frame: enabled and active in the hierarchy, with a material.
    bool isVisible() const { return isActiveAndEnabled() && material != nullptr; }
    const char* typeName() const override { return "DecalProjector"; }
};

// Level-of-detail levels of one object: each level's renderers show while the object's
// height on screen (a fraction of the screen) is at least the level's transition height.
struct LOD {
    float screenRelativeTransitionHeight = 0.0f;
    std::vector<Ref<Renderer>> renderers;
};

class LODGroup : public Component {
public:
    // World size of the object (the largest side of its box), for the screen height.
    float size = 1.0f;

    // Transition heights must fall from level to level and lie in [0, 1]; a list that does not
    // is refused with an error and the levels stay.
    bool SetLODs(std::vector<LOD> lods);
    const std::vector<LOD>& GetLODs() const { return lods; }
    int lodCount() const { return static_cast<int>(lods.size()); }

    // The level for a screen-relative height: the height is scaled by QualitySettings'
    // LOD bias; levels below its maximum LOD level are skipped. -1 (culled) when the object
    // is smaller than the last level's transition.
    int SelectLevel(float screenRelativeHeight) const;
    // The screen-relative height of the object seen from a camera at a point with a vertical
    // field of view in degrees.
    float ScreenRelativeHeight(const Vector3& cameraPosition, float fieldOfView) const;
    // Selects the level for the camera and shows only that level's renderers.
    int Evaluate(const Vector3& cameraPosition, float fieldOfView);
    // Shows only the given level's renderers (-1: none).
    void ApplyLevel(int level);
    int activeLevel() const { return active_; }

    void Start() override;
    const char* typeName() const override { return "LODGroup"; }

    // The levels as authored; Start checks them like SetLODs.
    std::vector<LOD> lods;

private:
    int active_ = -2;
};

// The mesh drawn by the object's mesh renderer.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
    // The authored mesh asset, loaded on Awake when no mesh is set.
    AssetReference mesh;
    void Awake() override { LoadAuthoredMesh(); }
    // Loads the authored mesh once; false when an authored mesh could not be loaded.
    bool LoadAuthoredMesh();
    const char* typeName() const override { return "MeshFilter"; }

private:
    bool tried_ = false;
    bool failed_ = false;
};

// Registers the presentation types (renderers, particles, lights, interface widgets, video
// players, animators) with the type registry and the material and texture asset loaders, so
// scene and prefab files can name them.
void RegisterPresentationTypes();
// The material and texture asset loaders (the asset manager installs them with its own).
void RegisterRenderAssetLoaders();

}  // namespace engine
