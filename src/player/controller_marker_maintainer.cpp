/*
 * Shows or hides a controllable's world marker according to who owns it, which side the local
 * player is on and whether that player is looking through it. ObjectInstantiated subscribes to the
 * controllable's selected and unselected events and settles the first marker, and those events
 * switch it afterwards. Detection takes a separate path and places a free marker through the
 * marker manager. Listen handles the subscriptions, with heard_ recording which controllable holds
 * them so that teardown undoes what was added.
 */
#include "player/controller_marker_maintainer.hpp"

#include "core/services/marker_manager.hpp"
#include "engine/log.hpp"
#include "player/controller_handler.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::player {

void ControllerMarkerMaintainer::OnValidate() {
    MarkerMaintainer::OnValidate();
    // A controller that is already set is kept; ObjectInstantiated calls this again when there is
    // still none.
    if (!controller) controller = ControllerRef(GetComponent<IController>());
}

void ControllerMarkerMaintainer::Awake() {
    MarkerMaintainer::Awake();
    if (!markerForSpotting && !markerForSpottingAsset.empty())
        markerForSpotting = LoadAuthoredIdentity(markerForSpottingAsset, "ControllerMarkerMaintainer", "spotting marker");
}

void ControllerMarkerMaintainer::OnDestroy() {
    Listen(false);
    MarkerMaintainer::OnDestroy();
}

void ControllerMarkerMaintainer::Listen(bool on) {
    // Unsubscribing goes through heard_ because the public controller field may have been
    // reassigned since the last call. Removing first also keeps repeated Listen(true) calls from
    // stacking up subscriptions.
    if (IController* c = heard_.get()) {
        c->controllerSelectedEvent().RemoveListener(engine::Delegate<>::Bind<&ControllerMarkerMaintainer::OnSelected>(this));
        c->controllerUnselectedEvent().RemoveListener(
            engine::Delegate<>::Bind<&ControllerMarkerMaintainer::OnUnselected>(this));
    }
    heard_ = nullptr;
    if (!on) return;
    IController* c = controller.get();
    if (!c) return;
    c->controllerSelectedEvent().AddListener(engine::Delegate<>::Bind<&ControllerMarkerMaintainer::OnSelected>(this));
    c->controllerUnselectedEvent().AddListener(engine::Delegate<>::Bind<&ControllerMarkerMaintainer::OnUnselected>(this));
    heard_ = controller;
}

bool ControllerMarkerMaintainer::IsLocalPlayersCurrent() const {
    IController* c = controller.get();
    if (!c) return false;
    // The registry's current view: also a controllable watched from another player.
    if (ControllerHandler::currentController() == c) return true;
    // For a networked controllable, being in use is not enough: it must also belong to the local
    // player.
    if (auto* n = dynamic_cast<INetworkedController*>(c)) return n->isCurrentlyUsedAndMine();
    return c->isCurrentlyUsed();
}

void ControllerMarkerMaintainer::ObjectInstantiated(const NetworkHashtable& /*data*/) {
    if (!controller) OnValidate();
    Listen(true);
    const MarkedView view = MarkerNetwork().ViewOf(gameObject());
    const std::optional<PlayerSide> local = MarkerNetwork().LocalPlayerSide();
    // Two sides of None do not make teammates, so that pair falls through to the check below.
    if (!view.isMine && local && *local != PlayerSide::None && view.hasOwner && *local == view.ownerSide) {
        InstantiateMarker();
        return;
    }
    if (IsLocalPlayersCurrent()) SetMarker(nullptr);
}

void ControllerMarkerMaintainer::OnSelected() { SetMarker(nullptr); }

void ControllerMarkerMaintainer::OnUnselected() {
    if (MarkerNetwork().ViewOf(gameObject()).isMine)
        InstantiateMarker();
    else
        SetMarker(nullptr);
}

void ControllerMarkerMaintainer::OnDetection() {
    const MarkedView view = MarkerNetwork().ViewOf(gameObject());
    if (view.isMine) return;
    const std::optional<PlayerSide> local = MarkerNetwork().LocalPlayerSide();
    // An unknown or None local side, or a view without an owner, does not count as friendly, so
    // the spotting marker is still requested.
    if (local && *local != PlayerSide::None && view.hasOwner && view.ownerSide == *local) return;
    MarkerManager* display = MarkerManager::Live();
    if (!display) {
        engine::Debug::LogWarning("(ControllerMarkerMaintainer) No marker display to show " + gameObject().GetName() +
                                  " spotted");
        return;
    }
    display->DisplayCustomMarkerFromEntity(markerForSpotting, markerNode().position(), PingType::DefaultPing);
}

bool ControllerMarkerMaintainer::CanHoverOverPlayer(IController* viewer) {
    IController* c = controller.get();
    return c && viewer != c && !c->disableMarker() && showOnHover;
}

bool ControllerMarkerMaintainer::DisableOnDescend() {
    if (forceDisableMarkerOnDescend) return true;
    if (IsLocalPlayersCurrent()) return true;
    const std::optional<PlayerSide> local = MarkerNetwork().LocalPlayerSide();
    if (!local) return true;
    const MarkedView view = MarkerNetwork().ViewOf(gameObject());
    if (view.isMine) return false;
    // With local side and owner side both None the bracket is false and the result is true, so the
    // marker is disabled; with equal real sides it is false and the marker stays.
    return !(*local != PlayerSide::None && view.hasOwner && view.ownerSide == *local);
}

void ControllerMarkerMaintainer::DisposeObject() {
    MarkerMaintainer::DisposeObject();
    Listen(false);
}

}  // namespace quelmark::player

using QmControllerMarkerMaintainer = quelmark::player::ControllerMarkerMaintainer;
QM_REFLECT(QmControllerMarkerMaintainer) {
    using T = quelmark::player::ControllerMarkerMaintainer;
    // The authored name markerForSpotting fills the asset reference, from which Awake loads the
    // identity if none is set.
    engine::reflect::Type<T>("ControllerMarkerMaintainer")
        .Base<quelmark::MarkerMaintainer>()
        .Field("markerForSpotting", &T::markerForSpottingAsset);
}
