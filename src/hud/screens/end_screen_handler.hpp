#pragma once
// The end-of-match stage of a match scene: the camera pose the winners are seen from, the
// places they stand on (previewSpots, in rank order), the name plate put above each and the
// stage's sequence. An overlay's end routine runs ShowPlayers, which spawns each shown player's
// operator showcase model from the pool onto its spot, turned to the camera about the vertical
// axis, with the player's name (escaped) on a plate 2 m above it; players beyond the spots or
// without a pick are counted without a model, and an operator the catalogue lacks shows the
// "rookie_attacker" model with an error (without that one either: counted without a model).
// The routine ends when every player was placed or skipped; the models stay until the level
// changes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/timeline.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

class EndScreenHandler : public engine::Component {
public:
    static constexpr const char* kRookieOperator = "rookie_attacker";
    // The camera pose of the end screen; its object is hidden when the stage is created.
    engine::Ref<engine::Camera> screenCamera;
    // The stage's sequence (the one on this object when unset).
    engine::Ref<engine::TimelineDirector> director;
    // The name plate copied above each shown operator (its first text takes the name).
    engine::Ref<engine::GameObject> playerDisplay;
    std::vector<engine::Ref<engine::Transform>> previewSpots;
    int playersDone = 0;
    std::vector<MatchPlayerPtr> players;
    // The scene camera's culling mask while the end screen runs.
    uint32_t camCullingMask = 0xFFFFFFFFu;

    void Awake() override;
    // Places the players (best first) on the spots; ends when each was placed or skipped.
    virtual engine::Routine ShowPlayers(std::vector<MatchPlayerPtr> playersToShow);
    // The pool's answer for the player at indexOfSpot.
    void OnPlayerModelLoaded(Entity* entity, int indexOfSpot);
    // Gives the scene camera controller's active camera camCullingMask.
    void ModifyCameraCullingMask();
    // The models and plates placed so far, in placing order.
    const std::vector<engine::Ref<engine::GameObject>>& shownModels() const { return shownModels_; }
    const std::vector<engine::Ref<engine::GameObject>>& shownPlates() const { return shownPlates_; }
    const char* typeName() const override { return "EndScreenHandler"; }

private:
    std::vector<engine::Ref<engine::GameObject>> shownModels_;
    std::vector<engine::Ref<engine::GameObject>> shownPlates_;
    // Which ShowPlayers run a callback belongs to (a callback of an earlier run is dropped).
    uint64_t run_ = 0;
};

// The free-for-all mode's stage.
class FFAEndScreen : public EndScreenHandler {
public:
    const char* typeName() const override { return "FFAEndScreen"; }
};

void RegisterEndScreenTypes();

}  // namespace quelmark::hud
