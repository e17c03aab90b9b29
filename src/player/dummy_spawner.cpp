/*
 * Spawns a training dummy over the network and replaces it after its death. InstantiateTestDummy
 * links spawner and dummy to each other. DummyDied starts the Respawn routine, which waits and
 * then goes through InstantiateTestDummy again, so first and later spawns share the same checks.
 */
#include "player/dummy_spawner.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/test_dummy_entity.hpp"

namespace quelmark::player {

void DummySpawner::InstantiateTestDummy() {
    if (!StormvaleNetwork::isMasterClient()) return;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    std::shared_ptr<ItemObject> identity = testDummyID.get();
    if (!net || !identity) {
        engine::Debug::LogError("DummySpawner " + gameObject().GetName() +
                                (identity ? ": no network manager to spawn with" : ": no dummy identity is set"));
        return;
    }
    engine::GameObject* spawned =
        net->InstantiateObject(identity, transform().position(), engine::Quaternion::identity(), nullptr, 0);
    // A null spawn result and an object without the component end in the same error branch, and
    // dummyEntity then keeps its earlier value.
    TestDummyEntity* dummy = spawned ? spawned->GetComponent<TestDummyEntity>() : nullptr;
    if (!dummy) {
        engine::Debug::LogError("DummySpawner " + gameObject().GetName() + ": the spawned object has no TestDummyEntity");
        return;
    }
    dummyEntity = dummy;
    dummy->spawner = this;
}

void DummySpawner::DummyDied() {
    if (respawnCoroutine.running() || !StormvaleNetwork::isMasterClient()) return;
    respawnCoroutine = StartRoutine(Respawn());
}

engine::Routine DummySpawner::Respawn() {
    co_await engine::WaitSeconds{respawnTimer};
    // The master check runs again in this call, so a client that lost the role during the wait
    // spawns nothing. A failed spawn is not retried; the next attempt needs another call.
    InstantiateTestDummy();
    respawnCoroutine = engine::RoutineHandle();
}

}  // namespace quelmark::player

using QmDummySpawner = quelmark::player::DummySpawner;
QM_REFLECT(QmDummySpawner) {
    using T = quelmark::player::DummySpawner;
    engine::reflect::Type<T>("DummySpawner")
        .Base<engine::Component>()
        .Field("testDummyID", &T::testDummyID)
        .Field("respawnTimer", &T::respawnTimer)
        .Method("InstantiateTestDummy", &T::InstantiateTestDummy)
        .Method("DummyDied", &T::DummyDied);
}

