#pragma once
// What the renderer will draw, kept as plain data so that game code runs headless:
// textures and render textures, sprites, materials with named properties, renderers,
// mesh filters and particle systems. Nothing here touches a graphics device; a later
// renderer reads these objects.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class Mesh;

// A texture's pixel size and name. Textures loaded by address are TextureAsset records.
class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    int width = 0;
    int height = 0;
};

// An image file known by address (its pixels are the renderer's business).
class Texture2D : public Texture {
public:
    std::string file;
};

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
    void Release() { created_ = false; }
    bool IsCreated() const { return created_; }
    // Render textures currently created (for leak checks).
    static int createdCount();
    ~RenderTexture() override;

private:
    RenderTextureDescriptor descriptor_;
    bool created_ = false;
};

// A rectangle of a texture used by interface images and sprite renderers.
struct Sprite {
    std::string name;
    AssetReference texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
};

// A shader name with named float, colour and texture properties.
class Material {
public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

    std::string name;
    std::string shader;
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    int renderQueue = 2000;

    static int32_t PropertyToID(const std::string& name);

    bool HasProperty(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { floats[name] = v; }
    // 0 when the material has no such float.
    float GetFloat(const std::string& name) const;
    void SetColor(const std::string& name, const Color& c) { colors[name] = c; }
    // Black transparent when the material has no such colour.
    Color GetColor(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t) { textures[name] = std::move(t); }
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    // "_Color" by convention.
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
};

// Base of everything drawn in the world. Disabling the component hides it.
class Renderer : public Component {
public:
    // Materials shared with other renderers; material() makes this renderer's own copy.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    int sortingOrder = 0;
    bool forceRenderingOff = false;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // The first material as this renderer's own instance (copied on first use).
    std::shared_ptr<Material> material();
    // Drawn this frame: enabled, active in the hierarchy and not forced off.
    bool isVisible() const { return isActiveAndEnabled() && !forceRenderingOff; }

private:
    bool ownsMaterial_ = false;
};

class MeshRenderer : public Renderer {
public:
    const char* typeName() const override { return "MeshRenderer"; }
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    const char* typeName() const override { return "SpriteRenderer"; }
};

// The mesh drawn by the object's mesh renderer.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
    const char* typeName() const override { return "MeshFilter"; }
};

// A particle emitter as data: the renderer spawns and draws the particles; headless runs keep
// the emitter's clock and an estimate of the live particle count.
class ParticleSystem : public Component {
public:
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        float startDelay = 0.0f;
        float startLifetime = 5.0f;
        float startSpeed = 5.0f;
        float startSize = 1.0f;
        Color startColor = Color::white();
        float simulationSpeed = 1.0f;
        bool useUnscaledTime = false;
        int maxParticles = 1000;
        bool playOnAwake = true;
    } main;
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;
    } emission;

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Simulate(float seconds);

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const;
    bool isStopped() const { return !playing_ && !paused_; }
    // Seconds into the current cycle of the system.
    float time() const;
    int particleCount() const;

    void OnEnable() override;
    void Update() override;
    const char* typeName() const override { return "ParticleSystem"; }

private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    bool playing_ = false;
    bool paused_ = false;
    double elapsed_ = 0;       // seconds since Play, scaled by simulationSpeed
    double stopElapsed_ = -1;  // when emission stopped; -1 while emitting
};

// Registers the presentation types (renderers, particles, interface widgets, video players,
// animators) with the type registry, so scene and prefab files can name them.
void RegisterPresentationTypes();

}  // namespace engine
