#pragma once
// Flat boxes in the x-y plane for hit tests in screen space (interface pieces such as a
// radial menu's sectors): a box collider and a line cast giving the first hit.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

// A box of `size` centred at `offset` in its object's local x-y plane; the object's position,
// rotation and scale apply. Its layer is the object's.
class BoxCollider2D : public Component {
public:
    Vector2 offset{0, 0};
    Vector2 size{1, 1};

    int layer() const { return gameObject().layer(); }
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "BoxCollider2D"; }

private:
    std::weak_ptr<std::vector<BoxCollider2D*>> registry_;
};

struct RaycastHit2D {
    BoxCollider2D* collider = nullptr;
    Vector2 point{0, 0};
    float distance = 0;  // from the start, in world units
    float fraction = 0;  // 0 at the start, 1 at the end
    explicit operator bool() const { return collider != nullptr; }
};

struct Physics2D {
    static constexpr uint32_t AllLayers = 0xFFFFFFFFu;
    static constexpr uint32_t DefaultRaycastLayers = ~(1u << 2);
    // The first enabled collider on the segment from a to b (one that holds a is hit at a).
    // Equal distances go to the collider made first, so the answer never depends on order.
    static RaycastHit2D Linecast(Vector2 a, Vector2 b, uint32_t layerMask = DefaultRaycastLayers);
};

}  // namespace engine
