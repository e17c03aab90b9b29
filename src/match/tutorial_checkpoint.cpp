#include "match/tutorial_checkpoint.hpp"

#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::match {

void TutorialCheckpoint::BuildSelection() {
    auto selection = std::make_shared<SelectionResult>(SelectionResult::Empty());
    selection->SetOperator(selectedOperator);
    selection->SetWeapons(std::make_shared<std::vector<std::string>>(selectedWeapons));
    selectionResult = std::move(selection);
}

void TutorialCheckpoint::Awake() {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetIsTrigger(true);
}

void TutorialCheckpoint::Reach() {
    if (!selectionResult) BuildSelection();
    tutorialCheckpointEvent.Invoke(this);
}

void TutorialCheckpoint::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    for (const engine::Transform* t = &other->transform(); t; t = t->parent()) {
        NetworkView* view = GetNetworkView(&t->gameObject());
        if (!view) continue;
        if (view->objectType == StreamObjectType::Operator && view->isMine()) Reach();
        return;
    }
}

}  // namespace quelmark::match

using QmTutorialCheckpoint = quelmark::match::TutorialCheckpoint;
QM_REFLECT(QmTutorialCheckpoint) {
    using C = quelmark::match::TutorialCheckpoint;
    engine::reflect::Type<C>("TutorialCheckpoint")
        .Base<engine::Component>()
        .Field("level", &C::level)
        .Field("selectedOperator", &C::selectedOperator)
        .Field("selectedWeapons", &C::selectedWeapons);
}

namespace quelmark::match {
void RegisterTutorialCheckpointType() { QmReflect_QmTutorialCheckpoint(); }
}  // namespace quelmark::match
