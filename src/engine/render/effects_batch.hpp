#pragma once
// The effects a camera draws with its transparent objects, without a device: sprite renderers
// (a quad of the sprite's size at its pivot, its texture, colour times the material's), line
// renderers (camera-facing strips with their widths and colours along the length), particle
// systems (billboards, upright, horizontal or stretched along the velocity, back to front within
// a system, at most the system's maximum; additive when the material says so) and world texts
// (the glyph quads in the object's space, the same V flip as interface text). Each effect is
// one draw with its squared distance from the camera; draws come sorted by sorting order, then
// back to front. The lists keep their storage from frame to frame.

#include <cstdint>
#include <vector>

#include "engine/render/ui_batch.hpp"

namespace engine {

class Camera;
class Material;
class ParticleSystemRenderer;
class Renderer;
class WorldText;

struct EffectDraw {
    float distance = 0;  // squared, from the camera
    int sortingOrder = 0;
    uint32_t firstBatch = 0;
    uint32_t batchCount = 0;
};

// True when a material blends additively: its shader's name ends in "Additive" or its
// "_Blend" property is 2.
bool BlendsAdditively(const Material* material);

class EffectBatcher {
public:
    void Build(const Camera& camera, const std::vector<Renderer*>& renderers,
               const std::vector<ParticleSystemRenderer*>& particles, const std::vector<WorldText*>& texts);

    const UiGeometryList& lists() const { return lists_; }
    const std::vector<EffectDraw>& draws() const { return draws_; }

private:
    void Open(float distance, int sortingOrder);
    void Close();
    UiGeometryList lists_;
    std::vector<EffectDraw> draws_;
    std::vector<std::pair<float, uint32_t>> order_;
    VertexHelper textScratch_;
    std::vector<float> lengths_;
};

}  // namespace engine
