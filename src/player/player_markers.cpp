/*
 * Ties the markers over operators and drones to the health they show. Set-up subscribes the marker
 * to the health component's events, fills the bars, and compares the local player's side with the
 * owner's to choose colours, scaling curve and, for operators, name and icon. Later health events
 * reach the bars through the UpdateHealth overloads. heard_ keeps the object subscribed to, so
 * that listeners come off the same one even when the marker now serves another entity. OnDisable
 * unsubscribes and refills the bars for the next use.
 */
#include "player/player_markers.hpp"

#include <memory>
#include <string>
#include <unordered_map>

#include "backend/item_model.hpp"
#include "engine/assets.hpp"
#include "engine/reflect.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "net/protocol/match_records.hpp"
#include "player/health_component.hpp"
#include "player/hitable.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

namespace {

void Show(engine::Component* c, bool visible) {
    if (c) c->gameObject().SetActive(visible);
}

// A health bar's container: the bar's parent, else the bar itself.
engine::GameObject* Container(engine::Image* bar) {
    if (!bar) return nullptr;
    engine::Transform* parent = bar->transform().parent();
    return parent ? &parent->gameObject() : &bar->gameObject();
}

// An operator's icon is loaded once while any marker shows it: markers set up again (every
// spawn, every pooled reuse) take the held sprite instead of reading the file again.
std::shared_ptr<engine::Sprite> LoadSprite(const engine::AssetReference& ref) {
    if (ref.empty()) return nullptr;
    // Weak pointers let a sprite go with its last user; the expired slot stays in the map and is
    // filled again by the next load.
    static std::unordered_map<std::string, std::weak_ptr<engine::Sprite>> held;
    std::weak_ptr<engine::Sprite>& slot = held[ref.address];
    if (std::shared_ptr<engine::Sprite> sprite = slot.lock()) return sprite;
    auto handle = engine::LoadAsset<engine::Sprite>(ref.address);
    handle.WaitForCompletion();
    // The shared pointer has to be taken before Release(), as it is what holds the sprite once the
    // handle is let go.
    std::shared_ptr<engine::Sprite> sprite = handle.shared();
    handle.Release();
    slot = sprite;
    return sprite;
}

}  // namespace

// ---------------------------------------------------------------- PlayerMarker

HealthComponent* PlayerMarker::Health() const {
    // The cast gives null both for no entity and for one that is not an operator, so callers see
    // either as having no health.
    auto* op = dynamic_cast<PlayerEntity*>(maintainerEntity());
    return op ? op->GetHealthComponent() : nullptr;
}

// Replaces the marker's subscriptions rather than adding to them. Setup for a teammate calls it
// with (true, false) and then (true, true): the second call removes the three health listeners
// before it adds five, so no event arrives twice. With health false it only unsubscribes, whatever
// knockOut says.
void PlayerMarker::Listen(bool health, bool knockOut) {
    if (HealthComponent* h = heard_.get()) {
        h->healthAddedEvent->RemoveListener(engine::Delegate<>::Bind<&PlayerMarker::UpdateHealthAdded>(this));
        h->healthRemovedEvent->RemoveListener(
            engine::Delegate<DecreaseHealthEvent>::Bind<&PlayerMarker::UpdateHealthRemoved>(this));
        h->onForeignObjectReceivedDamage->RemoveListener(
            engine::Delegate<std::string, StatsPtr>::Bind<&PlayerMarker::UpdateHealthForeign>(this));
        if (hearsKnockOut_) {
            h->onKnockedOut.RemoveListener(engine::Delegate<>::Bind<&PlayerMarker::OnKnockedOut>(this));
            h->onRevived.RemoveListener(engine::Delegate<>::Bind<&PlayerMarker::OnRevived>(this));
        }
    }
    heard_ = nullptr;
    hearsKnockOut_ = false;
    HealthComponent* h = health ? Health() : nullptr;
    if (!h) return;
    h->healthAddedEvent->AddListener(engine::Delegate<>::Bind<&PlayerMarker::UpdateHealthAdded>(this));
    h->healthRemovedEvent->AddListener(
        engine::Delegate<DecreaseHealthEvent>::Bind<&PlayerMarker::UpdateHealthRemoved>(this));
    h->onForeignObjectReceivedDamage->AddListener(
        engine::Delegate<std::string, StatsPtr>::Bind<&PlayerMarker::UpdateHealthForeign>(this));
    if (knockOut) {
        h->onKnockedOut.AddListener(engine::Delegate<>::Bind<&PlayerMarker::OnKnockedOut>(this));
        h->onRevived.AddListener(engine::Delegate<>::Bind<&PlayerMarker::OnRevived>(this));
        hearsKnockOut_ = true;
    }
    heard_ = h;
}

void PlayerMarker::Setup(Entity* entity, MarkerMaintainer* maintainer) {
    MarkerBase::Setup(entity, maintainer);
    // The knocked-out events are left out here and added further down for a teammate only, so an
    // enemy's marker does not change when its operator goes down.
    Listen(true, false);
    teammateLook_ = false;
    UpdateHealth();
    ChangeMarkerParent();
    // Clears a knocked-out look left from an earlier use of this marker.
    OnRevived();

    const std::optional<PlayerSide> local = MarkerNetwork().LocalPlayerSide();
    // Without a known local side no look is chosen: colours, curve, name and icon stay as they
    // were, and teammateLook_ stays false.
    if (!local) return;
    const MarkedView view = owner();
    const PlayerSide side = view.serverManaged || !view.hasOwner ? PlayerSide::None : view.ownerSide;
    for (engine::Image* bar : {healthSliderDefault.get(), healthSliderInSight.get()})
        if (bar) bar->color = teamColor;
    // Sharing the side None does not make teammates unless the view is our own. Attacker with
    // Attacker gives the teammate look, Attacker with a server-managed bot (None) the enemy look,
    // and None with None depends on isMine.
    if (side != *local || (*local == PlayerSide::None && !view.isMine)) {
        for (engine::Image* bar : {healthSliderDefault.get(), healthSliderInSight.get()})
            if (bar) bar->color = enemyColor;
        scalingCurve = enemyCurve;
        Show(playerAvatarImage.get(), false);
        Show(playerNameText.get(), false);
        return;
    }
    teammateLook_ = true;
    scalingCurve = teammateCurve;
    Show(playerAvatarImage.get(), true);
    Show(playerNameText.get(), true);
    auto* op = dynamic_cast<PlayerEntity*>(entity);
    // A gap at any step, from a missing operator to a null sprite, leaves the icon's current
    // sprite in place.
    if (engine::Image* avatar = playerAvatarImage.get(); avatar && op)
        if (std::shared_ptr<OperatorObject> entry = op->operatorObject())
            if (auto sprite = LoadSprite(entry->itemIcon())) {
                avatar->sprite = std::move(sprite);
                avatar->preserveAspect = true;
            }
    if (engine::Text* name = playerNameText.get()) name->text = view.ownerName;
    Listen(true, true);
    // The events report only later changes, so an operator who is already down at set-up needs the
    // look applied directly.
    if (HealthComponent* h = heard_.get(); h && h->isKnockedOut()) OnKnockedOut();
}

// The hidden layout's bar is filled too, so it shows the right value as soon as the layouts
// switch.
void PlayerMarker::SetFills(float fill) {
    if (engine::Image* bar = healthSliderDefault.get()) bar->SetFillAmount(fill);
    if (engine::Image* bar = healthSliderInSight.get()) bar->SetFillAmount(fill);
}

void PlayerMarker::UpdateHealth() {
    HealthComponent* h = Health();
    // Without a stat the bars keep their last fill; with 75 of 100 both go to 0.75.
    if (!h || !h->healthStat()) return;
    SetFills(MarkerFill(h->GetHealth(), h->GetMaxHealth()));
}

void PlayerMarker::UpdateHealth(const DecreaseHealthEvent& /*e*/) { UpdateHealth(); }

void PlayerMarker::UpdateHealth(const std::string& /*playerID*/, const StatsPtr& healthStat) {
    if (healthStat) SetFills(MarkerFill(healthStat->currentAmount(), healthStat->maxAmount));
}

// No maintainer counts as not hovered, so one of the two parents is shown in each case.
void PlayerMarker::ChangeMarkerParent() {
    MarkerMaintainer* m = maintainer();
    const bool hovered = m && m->isHovered();
    Show(markerParentForInSight.get(), hovered);
    Show(markerParentDefault.get(), !hovered);
}

// Changes both layouts, so the state carries over when hovering swaps them. Hiding the container
// takes whatever surrounds the bar with it.
void PlayerMarker::OnKnockedOut() {
    for (engine::Image* bar : {healthSliderDefault.get(), healthSliderInSight.get()})
        if (engine::GameObject* c = Container(bar)) c->SetActive(false);
    Show(knockOutDefault.get(), true);
    Show(knockOutInSight.get(), true);
}

void PlayerMarker::OnRevived() {
    for (engine::Image* bar : {healthSliderDefault.get(), healthSliderInSight.get()})
        if (engine::GameObject* c = Container(bar)) c->SetActive(true);
    Show(knockOutDefault.get(), false);
    Show(knockOutInSight.get(), false);
}

void PlayerMarker::OnHovered() {
    UpdateHealth();
    ChangeMarkerParent();
}

void PlayerMarker::OnDescended() { ChangeMarkerParent(); }

void PlayerMarker::OnDisable() {
    BaseDisable();
    Listen(false, false);
    // A reused marker would otherwise start with the last operator's fill until its health is
    // read.
    SetFills(1);
}

// ---------------------------------------------------------------- DroneMarker

void DroneMarker::Setup(Entity* entity, MarkerMaintainer* maintainer) {
    MarkerBase::Setup(entity, maintainer);
    if (maintainer) SetupForDrone(maintainer->gameObject());
}

// Null only unsubscribes. OnDisable uses that, and a drone without a health component leads to it
// as well, which drops the previous drone.
void DroneMarker::Listen(Hitable* health) {
    if (Hitable* h = heard_.get())
        h->onForeignObjectReceivedDamage->RemoveListener(
            engine::Delegate<std::string, StatsPtr>::Bind<&DroneMarker::OnDroneDamaged>(this));
    heard_ = health;
    if (health)
        health->onForeignObjectReceivedDamage->AddListener(
            engine::Delegate<std::string, StatsPtr>::Bind<&DroneMarker::OnDroneDamaged>(this));
}

void DroneMarker::SetupForDrone(engine::GameObject& drone) {
    Hitable* health = drone.GetComponent<DroneHealthComponent>();
    if (!health) health = drone.GetComponentInChildren<DroneHealthComponent>();
    Listen(health);
    if (health) UpdateHealth(health->healthStat());
    const std::optional<PlayerSide> local = MarkerNetwork().LocalPlayerSide();
    const MarkedView view = MarkerNetwork().ViewOf(drone);
    const bool sameSide = local && view.hasOwner && view.ownerSide == *local;
    // As with operators, a shared side of None counts only for our own drone. Reading *local is
    // valid here because sameSide is true only when local is set. An unknown local side or a drone
    // without an owner ends in the enemy look, whereas an operator's marker keeps its colours when
    // the local side is unknown.
    teammateLook_ = sameSide && (*local != PlayerSide::None || view.isMine);
    if (engine::Image* bar = healthSlider.get()) bar->color = teammateLook_ ? teamColor : enemyColor;
    scalingCurve = teammateLook_ ? teammateCurve : enemyCurve;
}

void DroneMarker::UpdateHealth(const StatsPtr& healthStat) {
    if (!healthStat) return;
    if (engine::Image* bar = healthSlider.get()) bar->SetFillAmount(MarkerFill(healthStat->currentAmount(), healthStat->maxAmount));
}

void DroneMarker::OnDisable() {
    BaseDisable();
    Listen(nullptr);
    if (engine::Image* bar = healthSlider.get()) bar->SetFillAmount(1);
}

}  // namespace quelmark::player

using QmPlayerMarker = quelmark::player::PlayerMarker;
// heard_, hearsKnockOut_ and teammateLook_ are not registered, since Listen and Setup work them
// out at run time.
QM_REFLECT(QmPlayerMarker) {
    using T = quelmark::player::PlayerMarker;
    engine::reflect::Type<T>("PlayerMarker")
        .Base<quelmark::MarkerBase>()
        .Field("playerNameText", &T::playerNameText)
        .Field("playerAvatarImage", &T::playerAvatarImage)
        .Field("healthSliderInSight", &T::healthSliderInSight)
        .Field("knockOutInSight", &T::knockOutInSight)
        .Field("knockOutDefault", &T::knockOutDefault)
        .Field("healthSliderDefault", &T::healthSliderDefault)
        .Field("markerParentForInSight", &T::markerParentForInSight)
        .Field("markerParentDefault", &T::markerParentDefault)
        .Field("teamColor", &T::teamColor)
        .Field("enemyColor", &T::enemyColor)
        .Field("enemyCurve", &T::enemyCurve)
        .Field("teammateCurve", &T::teammateCurve)
        .Method("OnKnockedOut", &T::OnKnockedOut)
        .Method("OnRevived", &T::OnRevived);
}
using QmDroneMarker = quelmark::player::DroneMarker;
// The subscription and the chosen look stay out here too; SetupForDrone sets both.
QM_REFLECT(QmDroneMarker) {
    using T = quelmark::player::DroneMarker;
    engine::reflect::Type<T>("DroneMarker")
        .Base<quelmark::MarkerBase>()
        .Field("healthSlider", &T::healthSlider)
        .Field("teamColor", &T::teamColor)
        .Field("enemyColor", &T::enemyColor)
        .Field("enemyCurve", &T::enemyCurve)
        .Field("teammateCurve", &T::teammateCurve);
}
