/*
 * Ties scene objects to the match phases. The base registers two global listeners in Awake and
 * removes them in OnDestroy, and its empty virtual hooks leave the reaction to subclasses. The
 * vault area reacts by switching its own object off and on.
 */
#include "player/world_components.hpp"

#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::player {

namespace {
// Adding and removing both build their delegate through these helpers, so a removal names the same
// method and object as the registration.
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
    // A repeated Awake must not register twice, since OnDestroy removes each listener once.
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

bool WorldComponent::LocalPlayerDefends() {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    return local && local->side == PlayerSide::Defender;
}

void VaultArea::OnPreparationPhase(const NetworkHashtable&) {
    // Deactivating the object does not end the listening, which lasts until OnDestroy, so a hidden
    // area still receives the game phase that shows it again.
    if (changeInPhases && LocalPlayerDefends()) gameObject().SetActive(false);
}

void VaultArea::OnGamePhase(const NetworkHashtable&) {
    if (changeInPhases) gameObject().SetActive(true);
}

}  // namespace quelmark::player

using QmWorldComponent = quelmark::player::WorldComponent;
QM_REFLECT(QmWorldComponent) {
    engine::reflect::Type<QmWorldComponent>("WorldComponent")
        .Base<quelmark::Entity>()
        .Field("changeInPhases", &QmWorldComponent::changeInPhases);
}

using QmVaultArea = quelmark::player::VaultArea;
QM_REFLECT(QmVaultArea) { engine::reflect::Type<QmVaultArea>("VaultArea").Base<QmWorldComponent>(); }

namespace quelmark::player {
void RegisterWorldComponentTypes() {
    QmReflect_QmWorldComponent();
    QmReflect_QmVaultArea();
}
}  // namespace quelmark::player
