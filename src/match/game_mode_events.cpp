/*
 * Keeps a world component subscribed to the global preparation and game phase events between Awake
 * and OnDestroy, with handlers that do nothing in this base, and exposes the type and its
 * changeInPhases field to reflection.
 */
#include "match/game_mode_events.hpp"

#include "engine/reflect.hpp"

namespace quelmark::match {

namespace {
engine::Delegate<NetworkHashtable> PreparationListener(WorldComponent* c) {
    return engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnPreparationPhase>(c);
}
engine::Delegate<NetworkHashtable> GameListener(WorldComponent* c) {
    return engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnGamePhase>(c);
}
}  // namespace

void WorldComponent::OnPreparationPhase(const NetworkHashtable&) {}
void WorldComponent::OnGamePhase(const NetworkHashtable&) {}

void WorldComponent::Awake() {
    Entity::Awake();
    // The flag makes both ends repeatable: a second Awake adds no duplicate listeners, and
    // OnDestroy without an Awake before it removes nothing.
    if (listening_) return;
    PreparationPhaseStarted::AddGlobalListener(PreparationListener(this));
    GamePhaseStarted::AddGlobalListener(GameListener(this));
    listening_ = true;
}

void WorldComponent::OnDestroy() {
    if (!listening_) return;
    PreparationPhaseStarted::RemoveGlobalListener(PreparationListener(this));
    GamePhaseStarted::RemoveGlobalListener(GameListener(this));
    listening_ = false;
}

}  // namespace quelmark::match

using QmWorldComponent = quelmark::match::WorldComponent;
QM_REFLECT(QmWorldComponent) {
    engine::reflect::Type<quelmark::match::WorldComponent>("WorldComponent")
        .Base<quelmark::Entity>()
        .Field("changeInPhases", &quelmark::match::WorldComponent::changeInPhases);
}
