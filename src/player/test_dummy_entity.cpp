/*
 * Runs a practice target whose body is borrowed from a pool and whose health lives in a Hitable.
 * ObjectInstantiated turns the selected operator into playerModelID, and Initialize then fetches
 * the body through playerModel() and wires up its parts. DisposeObject lets go of that body again,
 * so the next spawn starts with a different one. Health reads and writes pass through the Hitable,
 * and the synchronised value is tied to the view in Awake.
 */
#include "player/test_dummy_entity.hpp"

#include <cmath>

#include <fmt/format.h>

#include "core/pooling.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/ik.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "player/networked_controller_fields.hpp"
#include "engine/transform.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/sync_values.hpp"
#include "player/dummy_spawner.hpp"

namespace quelmark::player {

// ---------------------------------------------------------------- parts

void TestDummyEntity::Awake() {
    NetworkedController::Awake();
    // Without a view, or without an entry for "health", the dummy still works but its health is
    // not attached for synchronising.
    if (NetworkView* v = netView())
        if (auto entry = SyncValueAttribute::For(v, *this, "health")) v->syncValueInfos.Attach(*v, {entry});
}

Hitable* TestDummyEntity::HealthComponent() {
    if (!_healthComponent) _healthComponent = GetComponent<Hitable>();
    return _healthComponent.get();
}

engine::GameObject* TestDummyEntity::playerModel() {
    // Only a successful fetch is remembered. If the pool gives nothing, the next call asks again,
    // and after DisposeObject clears _playerModel the next call takes a new body.
    if (!_playerModel && playerModelID) {
        if (Entity* model = PoolingManager::GetFromPool(playerModelID, true, false, std::nullopt, false, nullptr)) {
            model->transform().SetParent(&transform(), false);
            model->transform().SetLocalPosition(engine::Vector3{});
            _playerModel = &model->gameObject();
        }
    }
    return _playerModel.get();
}

// ---------------------------------------------------------------- health

float TestDummyEntity::health() const {
    // Being const, this cannot fill the cache as HealthComponent() does, so it searches the object
    // on each call until the cache is set. No Hitable reads as 0.
    const Hitable* h = _healthComponent ? _healthComponent.get() : GetComponent<Hitable>();
    return h ? h->GetHealth() : 0.0f;
}

void TestDummyEntity::SetHealth(float value) {
    if (!std::isfinite(value)) {
        engine::Debug::LogWarning(fmt::format("Ignored a health of {0} for the dummy {1}: not a finite number", value,
                                              gameObject().GetName()));
        return;
    }
    if (Hitable* h = HealthComponent()) h->SetHealth(value);
}

void TestDummyEntity::OnDummyHealthChanged(float /*oldValue*/, float newValue) {
    // The setter that follows the hook reports a value that is not a number.
    if (std::isfinite(newValue))
        if (Hitable* h = HealthComponent()) h->SetHealth(newValue);
}

// ---------------------------------------------------------------- spawn and despawn

void TestDummyEntity::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    NetworkedController::ObjectInstantiated(instantiationData);
    std::any box;
    std::shared_ptr<SelectionResult> selection;
    // A missing entry, a value that is not a RecordPtr and a record of another type all leave
    // selection null and end in the same error.
    if (instantiationData.TryGetValue("selection", box))
        if (auto* r = std::any_cast<RecordPtr>(&box)) selection = std::dynamic_pointer_cast<SelectionResult>(*r);
    if (!selection) {
        engine::Debug::LogError("Dummy " + gameObject().GetName() + " didn't have a selection assigned!");
        return;
    }
    // Must be set before Initialize, because playerModel() fetches nothing while the ID is null.
    playerModelID = ItemCatalogue().GetItemFromIDSync(selection->selectedOperator);
    if (!playerModelID) {
        engine::Debug::LogError("Dummy " + gameObject().GetName() + ": operator '" + selection->selectedOperator +
                                "' is not in the item catalogue");
        return;
    }
    Initialize();
}

void TestDummyEntity::Initialize() {
    // Comes first: the body has to be a child of the dummy before the child searches below can
    // find its parts.
    if (engine::GameObject* model = playerModel()) model->SetActive(true);
    // Looked up afresh each spawn: a dummy taken from the pool carries a new body.
    bodyPartHolder = GetComponentInChildren<BodyPartHolder>(true);
    if (BodyPartHolder* holder = bodyPartHolder.get()) holder->ToggleIsKinematic(true);
    ikrotation = GetComponentInChildren<UpperIKRotation>(true);
    if (UpperIKRotation* ik = ikrotation.get()) {
        if (engine::FullBodySolver* body = ik->bipedIK.get()) body->SetEnabled(false);
        if (engine::AimSolver* aim = ik->aimIK()) aim->SetEnabled(false);
        // With no owner, Update and IKPass of UpperIKRotation return at once, so nothing leans the
        // body, turns it or switches its aim.
        ik->owner = nullptr;
        if (engine::LookAtSolver* look = ik->lookIK.get()) look->target = nullptr;
    }
    animator = GetComponentInChildren<engine::Animator>(true);
    if (engine::Animator* a = animator.get()) a->SetEnabled(true);
    if (BodyPartHolder* holder = bodyPartHolder.get()) holder->SetAssociatedNetworkView(netView(), kHitBoxLayer, kHitBoxLayer);
}

void TestDummyEntity::ThrowDummy() {
    BodyPartHolder* holder = bodyPartHolder.get();
    // Bodies must be dynamic before the push, since a kinematic rigid body does not react to
    // forces.
    if (holder) holder->ToggleIsKinematic(false);
    // Reads the held reference rather than playerModel(), which could take a fresh body from the
    // pool just to throw it.
    engine::GameObject* model = _playerModel.get();
    if (!model) return;
    if (auto* body = model->GetComponentInChildren<engine::Rigidbody>(true))
        body->AddExplosionForce(kThrowForce, transform().position(), kThrowRadius);
}

void TestDummyEntity::DisposeObject() {
    NetworkedController::DisposeObject();
    // Detached with its world pose kept, so that switching the dummy off below does not hide the
    // falling body too.
    if (engine::GameObject* model = _playerModel.get()) model->transform().SetParent(nullptr, true);
    // Off before the throw, otherwise the animator would keep posing the bones the ragdoll has to
    // move.
    if (engine::Animator* a = animator.get()) a->SetEnabled(false);
    ThrowDummy();
    if (BodyPartHolder* holder = bodyPartHolder.get()) holder->RemoveViews();
    gameObject().SetActive(false);
    // Cleared last because ThrowDummy still needs the reference.
    _playerModel = nullptr;
}

engine::Routine TestDummyEntity::OnPlayerSpectateInitialize() { co_return; }

}  // namespace quelmark::player

using QmTestDummyEntity = quelmark::player::TestDummyEntity;
QM_REFLECT(QmTestDummyEntity) {
    using T = quelmark::player::TestDummyEntity;
    engine::reflect::Type<T> type("TestDummyEntity");
    type.Base<quelmark::player::ControllerBase>()
        .Field("spawner", &T::spawner)
        .Field("ikrotation", &T::ikrotation)
        .Field("bodyPartHolder", &T::bodyPartHolder)
        .Field("animator", &T::animator)
        .Field("_healthComponent", &T::_healthComponent);
    quelmark::Replicated<T> replicated(quelmark::player::NetworkedControllerFields(type));
    quelmark::player::RegisterNetworkedControllerValues<T, quelmark::player::OperatorStateData>(replicated);
    // The hook is registered under the same name that SyncValue refers to, and "health" is also
    // the name Awake looks up, so these strings have to change together.
    replicated.Hook("OnDummyHealthChanged", &T::OnDummyHealthChanged)
        .SyncValue("health", &T::health, &T::SetHealth, "OnDummyHealthChanged");
}

QM_REFLECT_DECLARE(QmDummySpawner);

void quelmark::player::RegisterTrainingDummyTypes() {
    QmReflect_QmTestDummyEntity();
    QmReflect_QmDummySpawner();
}
