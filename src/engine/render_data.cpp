#include "engine/render_data.hpp"

#include <algorithm>
#include <cmath>

#include "engine/hash.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
int& CreatedRenderTextures() {
    static int n = 0;
    return n;
}
constexpr int kMaxTextureSize = 16384;
}  // namespace

RenderTexture::RenderTexture(const RenderTextureDescriptor& d) : descriptor_(d) {
    width = d.width;
    height = d.height;
}

bool RenderTexture::Create() {
    if (created_) return true;
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        Debug::LogErrorf("RenderTexture.Create failed: invalid size {}x{}", width, height);
        return false;
    }
    created_ = true;
    ++CreatedRenderTextures();
    return true;
}

int RenderTexture::createdCount() { return CreatedRenderTextures(); }

RenderTexture::~RenderTexture() {
    if (created_) --CreatedRenderTextures();
}

// ---------------------------------------------------------------- materials

int32_t Material::PropertyToID(const std::string& name) { return StringToHash(name); }

bool Material::HasProperty(const std::string& name) const {
    return floats.count(name) || colors.count(name) || textures.count(name);
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors.find(name);
    return it == colors.end() ? Color::clear() : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
    ownsMaterial_ = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::make_shared<Material>());
        ownsMaterial_ = true;
    } else if (!ownsMaterial_) {
        auto copy = std::make_shared<Material>(sharedMaterials[0] ? *sharedMaterials[0] : Material());
        copy->name += " (Instance)";
        sharedMaterials[0] = std::move(copy);
        ownsMaterial_ = true;
    }
    return sharedMaterials[0];
}

// ---------------------------------------------------------------- particles

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (p.paused_) {
            p.paused_ = false;
            p.playing_ = true;
            return;
        }
        if (p.playing_ && p.stopElapsed_ < 0) return;
        p.playing_ = true;
        p.elapsed_ = 0;
        p.stopElapsed_ = -1;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (!p.playing_) return;
        p.playing_ = false;
        p.paused_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForEach(withChildren, [clear](ParticleSystem& p) {
        if (p.stopElapsed_ < 0) p.stopElapsed_ = p.elapsed_;
        p.paused_ = false;
        if (clear) {
            p.playing_ = false;
            p.elapsed_ = 0;
            p.stopElapsed_ = -1;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        // Particles emitted so far are gone: emission restarts from now.
        if (p.stopElapsed_ >= 0) {
            p.playing_ = false;
            p.elapsed_ = 0;
            p.stopElapsed_ = -1;
        }
    });
}

void ParticleSystem::Simulate(float seconds) {
    if (!playing_ && !paused_) Play(false);
    elapsed_ += std::max(0.0f, seconds) * main.simulationSpeed;
}

float ParticleSystem::time() const {
    if (main.duration <= 0) return 0;
    double t = main.loop ? std::fmod(elapsed_, double(main.duration)) : std::min<double>(elapsed_, main.duration);
    return float(t);
}

bool ParticleSystem::isEmitting() const {
    if (!playing_ || stopElapsed_ >= 0 || !emission.enabled) return false;
    return main.loop || elapsed_ < main.startDelay + main.duration;
}

int ParticleSystem::particleCount() const {
    if ((!playing_ && !paused_) || !emission.enabled || emission.rateOverTime <= 0) return 0;
    double emitStart = main.startDelay;
    double emitEnd = main.loop ? elapsed_ : std::min<double>(elapsed_, main.startDelay + main.duration);
    if (stopElapsed_ >= 0) emitEnd = std::min(emitEnd, stopElapsed_);
    double from = std::max(emitStart, elapsed_ - main.startLifetime);
    double span = emitEnd - from;
    if (span <= 0) return 0;
    double n = std::floor(span * emission.rateOverTime);
    return static_cast<int>(std::min<double>(n, std::max(0, main.maxParticles)));
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake && !playing_ && !paused_) Play(false);
}

void ParticleSystem::Update() {
    if (!playing_) return;
    float dt = main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    elapsed_ += double(dt) * main.simulationSpeed;
    // A finished system (not looping, or stopped) ends once its last particle has died.
    double emitEnd = stopElapsed_ >= 0 ? stopElapsed_
                     : main.loop       ? -1
                                       : double(main.startDelay + main.duration);
    if (emitEnd >= 0 && elapsed_ >= emitEnd + main.startLifetime) {
        playing_ = false;
        elapsed_ = 0;
        stopElapsed_ = -1;
    }
}

}  // namespace engine

using QmMeshRenderer = engine::MeshRenderer;
QM_REFLECT(QmMeshRenderer) {
    engine::reflect::Type<engine::MeshRenderer>("MeshRenderer")
        .Base<engine::Component>()
        .Field("sortingOrder", &engine::MeshRenderer::sortingOrder);
}
using QmSpriteRenderer = engine::SpriteRenderer;
QM_REFLECT(QmSpriteRenderer) {
    engine::reflect::Type<engine::SpriteRenderer>("SpriteRenderer")
        .Base<engine::Component>()
        .Field("sortingOrder", &engine::SpriteRenderer::sortingOrder)
        .Field("color", &engine::SpriteRenderer::color);
}
using QmMeshFilter = engine::MeshFilter;
QM_REFLECT(QmMeshFilter) { engine::reflect::Type<engine::MeshFilter>("MeshFilter").Base<engine::Component>(); }
using QmParticleMain = engine::ParticleSystem::MainModule;
QM_REFLECT(QmParticleMain) {
    using M = engine::ParticleSystem::MainModule;
    engine::reflect::Type<M>("ParticleSystem.MainModule")
        .Field("duration", &M::duration)
        .Field("loop", &M::loop)
        .Field("startDelay", &M::startDelay)
        .Field("startLifetime", &M::startLifetime)
        .Field("startSpeed", &M::startSpeed)
        .Field("startSize", &M::startSize)
        .Field("startColor", &M::startColor)
        .Field("simulationSpeed", &M::simulationSpeed)
        .Field("useUnscaledTime", &M::useUnscaledTime)
        .Field("maxParticles", &M::maxParticles)
        .Field("playOnAwake", &M::playOnAwake);
}
using QmParticleEmission = engine::ParticleSystem::EmissionModule;
QM_REFLECT(QmParticleEmission) {
    using M = engine::ParticleSystem::EmissionModule;
    engine::reflect::Type<M>("ParticleSystem.EmissionModule")
        .Field("enabled", &M::enabled)
        .Field("rateOverTime", &M::rateOverTime);
}
using QmParticleSystem = engine::ParticleSystem;
QM_REFLECT(QmParticleSystem) {
    QmReflect_QmParticleMain();
    QmReflect_QmParticleEmission();
    engine::reflect::Type<engine::ParticleSystem>("ParticleSystem")
        .Base<engine::Component>()
        .Field("main", &engine::ParticleSystem::main)
        .Field("emission", &engine::ParticleSystem::emission);
}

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

void engine::RegisterPresentationTypes() {
    QmReflect_QmMeshRenderer();
    QmReflect_QmSpriteRenderer();
    QmReflect_QmMeshFilter();
    QmReflect_QmParticleSystem();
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
