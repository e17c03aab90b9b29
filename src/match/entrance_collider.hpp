#pragma once
// The doors and windows of the building: a wall for defenders during the preparation phase,
// open for everyone in the game phase. A defender of this client (the local player's operator
// or a bot this client maintains) leaving the box tells the server whether it went out of the
// building or back in (DefenderMapStatusUpdate). Every entrance shares one table from player
// hash to "outside", so the human and this client's bots keep separate states; the table is
// written by the pass that sends the status and cleared at a round end.

#include <cstdint>
#include <unordered_map>

#include "core/event_manager.hpp"
#include "match/game_mode_events.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "net/wire/records.hpp"

namespace quelmark::match {

// true: the defender is now outside.
class PlayerCollidedWithEntrance : public EventManager<PlayerCollidedWithEntrance, bool> {
public:
    PlayerCollidedWithEntrance() = default;
};

class EntranceCollider : public WorldComponent {
public:
    engine::Ref<engine::NavMeshObstacle> navMeshObstacle;  // optional
    PlayerCollidedWithEntrance playerCollidedWithEntrance;

    engine::BoxCollider* boxCollider();
    engine::MeshRenderer* meshRenderer();
    // Whether the player of that hash is outside the building (false when never seen).
    static bool IsOutside(int32_t playerIDHash);
    // The local player's entry.
    static bool isOutside();
    // Forgets every player's state (everyone counts as inside).
    static void ClearOutsideStates();

    void Awake() override;
    void OnDestroy() override;
    void OnPreparationPhase(const NetworkHashtable& stateData) override;
    void OnGamePhase(const NetworkHashtable& stateData) override;
    void OnTriggerExit(engine::Collider* other) override;
    const char* typeName() const override { return "EntranceCollider"; }

private:
    void OnRoundEnded(NetworkHashtable stateData);
    void Open();
    static std::unordered_map<int32_t, bool>& OutsideStates();
    engine::Ref<engine::BoxCollider> m_boxCollider;
    engine::Ref<engine::MeshRenderer> m_meshRenderer;
    bool lookedUp_ = false;
    bool listening_ = false;
};

void RegisterEntranceTypes();

}  // namespace quelmark::match
