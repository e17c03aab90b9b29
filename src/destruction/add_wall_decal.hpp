#pragma once
// Decals on the two faces of a wall: the settings, a cache of front and back decal pairs (never
// filled by the system) and the routine that hides a shard's object. Nothing creates decals.

#include <vector>

#include "engine/gameobject.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

// A decal pair, one mesh per face of the wall.
struct DecalGroup {
    engine::Ref<engine::MeshFilter> front;
    engine::Ref<engine::MeshFilter> back;
};

class AddWallDecal : public engine::Component {
public:
    engine::Ref<engine::Transform> parentDecalSpawner;
    engine::Ref<engine::GameObject> decalTemplate;
    std::vector<DecalGroup> decalCache;
    engine::Ref<engine::MeshFilter> getData;

    // Deactivates currentShard, then waits 0.01 s of real (unscaled) time and ends.
    engine::Routine AddWallDecals(engine::Ref<engine::GameObject> currentShard);

    const char* typeName() const override { return "AddWallDecal"; }
};

void RegisterDecalTypes();

}  // namespace quelmark::destruction
