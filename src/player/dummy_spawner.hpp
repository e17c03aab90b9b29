#pragma once
// The scene marker of a training dummy: on the master client it spawns the dummy at its own
// place through the network manager and, a few seconds after that dummy died, a new one. Deaths
// while a respawn is pending are ignored. The scene binds InstantiateTestDummy and DummyDied to
// its events.

#include <memory>

#include "core/item_object.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"

namespace quelmark::player {

class TestDummyEntity;

class DummySpawner : public engine::Component {
public:
    static constexpr float kDefaultRespawnSeconds = 5;

    // The spawnable identity of the dummy object.
    ItemLink<ItemObject> testDummyID;
    // Seconds between a dummy's death and the next spawn.
    float respawnTimer = kDefaultRespawnSeconds;
    engine::RoutineHandle respawnCoroutine;
    // The last spawned dummy.
    engine::Ref<TestDummyEntity> dummyEntity;

    // Master client only: spawns the dummy here (identity rotation, no spawn data of its own,
    // player hash 0) and keeps it.
    void InstantiateTestDummy();
    // Master client only: schedules one respawn unless one is pending.
    void DummyDied();
    bool respawnPending() const { return respawnCoroutine.running(); }

    const char* typeName() const override { return "DummySpawner"; }

private:
    engine::Routine Respawn();
};

}  // namespace quelmark::player
