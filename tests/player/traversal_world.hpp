#pragma once
// The movement world on the traversal test level (assets/scenes/TraversalTestLevel.scene.json):
// the floor at y 0 inside four walls; 1 m high walls across z 4: a plain thin one at x 0
// (z 3.95..4.05), one at x 6 (z 3.8..4.2) whose VaultComponent lands at (6, 1, 5.6) in front and
// (6, 1, 2.4) behind, and a 2 m penetrable wall on layer 16 at x -6; mantle-able ledges on
// layer 24 with their face at z -4: top 1.5 at x 0, top 2 at x -6; a step-height volume at
// (6, 1, -5); a vault area at (12, 0, 4) with a low wall; the spawn room at (12, 0, -12)
// (its volume object "SpawnRoomVolume", 6 x 3 x 6, without components: the match tests add
// them); the grapple area at (-14, 0, 13): a 6 x 6 wall on layer 18 facing -z, its face at
// z 14 (x -17..-11), a roof at height 6.2 behind it, its proxy, a zone in front (z 11..14,
// height 0..2) and one at the top, a portal at height 3.5 landing on the floor at (-14, 1, 17).
// The local operator faces +z, its transform at the feet, the camera 1.6 above.
// The knee probe (a sphere of 0.5 around the capsule centre) misses an obstacle it already
// touches: start vaults more than 0.5 from the face.

#include "movement_world.hpp"
#include <string>

#include "engine/gameobject.hpp"
#include "engine/scene.hpp"

namespace traversal_world {

using namespace movement_world;

class TraversalWorldTest : public MovementWorldTest {
protected:
    const char* LevelName() const override { return "TraversalTestLevel"; }

    // The level object of that name (none when missing).
    static engine::GameObject* Object(const std::string& name) {
        for (engine::GameObject* root : engine::AllRootObjects())
            for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
                if (t->gameObject().GetName() == name) return &t->gameObject();
        return nullptr;
    }
};

}  // namespace traversal_world
