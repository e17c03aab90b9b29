/*
 * Turns a collider's entry into an event: OnTriggerEnter resolves the collider to an active
 * network view, HandleView lets only operators through, and Reach raises the event with the
 * checkpoint as its payload. The loadout is built apart from this path, from the authored fields,
 * and is in place before the event goes out. The reflection block ties those fields to their names
 * in scene data.
 */
#include "match/tutorial_checkpoint.hpp"

#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"

namespace quelmark::match {

void TutorialCheckpoint::BuildSelection() {
    auto selection = std::make_shared<SelectionResult>(SelectionResult::Empty());
    selection->SetOperator(selectedOperator);
    selection->SetWeapons(std::make_shared<std::vector<std::string>>(selectedWeapons));
    SelectionResult::ItemTable attachments(selectedAttachments.begin(), selectedAttachments.end());
    selection->SetAttachments(std::move(attachments));
    // Stored last, once filled, so anyone holding the previous selectionResult keeps it unchanged.
    selectionResult = std::move(selection);
}

void TutorialCheckpoint::Awake() {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetIsTrigger(true);
}

void TutorialCheckpoint::Reach() {
    // Covers a call that comes before Start; a selection already built is kept.
    if (!selectionResult) BuildSelection();
    tutorialCheckpointReached.Invoke(this);
}

void TutorialCheckpoint::HandleView(NetworkView* view) {
    if (view && view->objectType == StreamObjectType::Operator) Reach();
}

void TutorialCheckpoint::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    // The view of the collider's object, else the one its networked collider is linked to.
    NetworkView* view = GetNetworkView(&other->gameObject());
    // A missing view and an inactive one both lead to the networked collider's link; without an
    // active view there either, the entry is ignored.
    if (!view || view->activeState != ActiveState::Active) {
        const auto* part = other->gameObject().GetComponent<NetworkedCollider>();
        view = part ? part->associatedNetworkView.get() : nullptr;
        if (!view || view->activeState != ActiveState::Active) return;
    }
    HandleView(view);
}

}  // namespace quelmark::match

using QmTutorialCheckpoint = quelmark::match::TutorialCheckpoint;
QM_REFLECT(QmTutorialCheckpoint) {
    using C = quelmark::match::TutorialCheckpoint;
    engine::reflect::Type<C>("TutorialCheckpoint")
        .Base<engine::Component>()
        .Field("level", &C::level)
        .Field("selectedOperator", &C::selectedOperator)
        .Field("selectedWeapons", &C::selectedWeapons)
        .Field("selectedAttachments", &C::selectedAttachments);
}

namespace quelmark::match {
void RegisterTutorialCheckpointType() { QmReflect_QmTutorialCheckpoint(); }
}  // namespace quelmark::match
