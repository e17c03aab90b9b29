/*
 * Carries objectives through their life in a match. Awake runs the subclass's OnCreated,
 * subscribes to the selection phase and to the marker maintainer's detection, then joins the
 * network view's lists; OnDestroy drops the subscriptions and leaves the view's disposables. In
 * between, ObjectInstantiated and DisposeObject add the objective to and take it from the mode's
 * shared list, whereas a defuser sets itself as the mode's empBombDefuser instead.
 */
#include "match/objective_entity.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_registry.hpp"

QM_REFLECT_DECLARE(QmObjectiveTypes);

namespace quelmark::match {

// ---------------------------------------------------------------- ObjectiveEntity

void ObjectiveEntity::SetIsDetected(bool value) {
    // Stored before the event is raised, so a listener that asks isDetected() already reads true.
    m_isDetected = value;
    if (value) onObjectiveDetected.Invoke();
}

void ObjectiveEntity::Listen(bool on) {
    // Repeating the current state does nothing, which keeps the handler from being added twice.
    // The delegate is built anew on each call, so removal relies on delegates with the same object
    // and method comparing equal.
    if (on == listening_) return;
    listening_ = on;
    auto handler = engine::Delegate<NetworkHashtable>::Bind<&ObjectiveEntity::OnWaitingForPlayersToBeReadyInMatch>(this);
    if (on) WaitingForPlayersToBeReadyInMatch::AddGlobalListener(handler);
    else WaitingForPlayersToBeReadyInMatch::RemoveGlobalListener(handler);
}

void ObjectiveEntity::OnMaintainerDetected() { SetIsDetected(true); }

void ObjectiveEntity::ListenToMaintainer(bool on) {
    auto handler = engine::Delegate<>::Bind<&ObjectiveEntity::OnMaintainerDetected>(this);
    // The old subscription goes first in either case, so calling this with true again moves it to
    // the current maintainer. heardMaintainer_ remembers which one was subscribed to, because the
    // public markerMaintainer may have been reassigned since.
    if (MarkerMaintainer* heard = heardMaintainer_.get()) heard->onDetection.RemoveListener(handler);
    heardMaintainer_ = nullptr;
    if (!on) return;
    if (MarkerMaintainer* maintainer = markerMaintainer.get()) {
        maintainer->onDetection.AddListener(handler);
        heardMaintainer_ = maintainer;
    }
}

void ObjectiveEntity::Awake() {
    Entity::Awake();
    // Must come before ListenToMaintainer, since the base OnCreated may be what finds the
    // maintainer to listen to.
    OnCreated();
    Listen(true);
    ListenToMaintainer(true);
    // The objective's synchronised properties (the capture area's progress) join its view's list,
    // and the objective hears its view's instantiation and disposal (which put it in and take it
    // out of the mode's objectives).
    NetworkView* v = GetNetworkView(&gameObject());
    if (v && !boundToView_) {
        boundToView_ = true;
        // The name must match the SyncValue declared in the reflection block below, where
        // AreaToCapture is the type that has it.
        v->syncValueInfos.AttachNamed(*v, *this, {"currentWeight"});
        auto& list = v->toDisposeableObjects;
        if (std::find(list.begin(), list.end(), static_cast<IDisposableComponent*>(this)) == list.end())
            list.push_back(this);
        disposalView_ = v;
    }
}

void ObjectiveEntity::OnCreated() {
    if (!markerMaintainer) markerMaintainer = GetComponent<MarkerMaintainer>();
}

void ObjectiveEntity::OnDestroy() {
    Entity::OnDestroy();
    Listen(false);
    ListenToMaintainer(false);
    // Without this the view would keep a pointer to a destroyed objective. The cast matters
    // because the list holds IDisposableComponent pointers, whose address can differ from that of
    // the whole object.
    if (NetworkView* v = disposalView_.get()) std::erase(v->toDisposeableObjects, static_cast<IDisposableComponent*>(this));
}

void ObjectiveEntity::OnWaitingForPlayersToBeReadyInMatch(NetworkHashtable /*stateData*/) {
    // Only deactivates: the objective stays subscribed until OnDestroy and stays in the mode's
    // list until DisposeObject.
    gameObject().SetActive(false);
}

void ObjectiveEntity::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    if (GameMode* mode = GameMode::instance()) {
        auto& list = mode->objectives;
        engine::Ref<Entity> self(static_cast<Entity*>(this));
        // The search keeps an objective that is instantiated again from being listed twice.
        if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
    }
    SetIsUsed(true);
}

void ObjectiveEntity::DisposeObject() {
    // Cleared so that an objective taken again from the pool starts undetected.
    m_isDetected = false;
    if (GameMode* mode = GameMode::instance()) {
        engine::Ref<Entity> self(static_cast<Entity*>(this));
        std::erase(mode->objectives, self);
    }
}

std::vector<std::string> ObjectiveEntity::GetTypesToAttach() {
    return {"OfflineObjectivePlaceable", "OfflineMarkerComponent"};
}

// ---------------------------------------------------------------- DefuserObject

BombDefuseGamemode* DefuserObject::bombDefuseGamemode() {
    // Under another mode the cast gives null, so a miss is not remembered and the next call looks
    // again.
    if (!m_bombDefuseGamemode) m_bombDefuseGamemode = dynamic_cast<BombDefuseGamemode*>(GameMode::instance());
    return m_bombDefuseGamemode.get();
}

void DefuserObject::Remove() {
    BombDefuseGamemode* mode = bombDefuseGamemode();
    // Without a live bomb mode there is no planted state to respect, and the defuser is simply
    // deactivated.
    if (mode && mode->isDefuserPlanted) {
        engine::Debug::LogError(kPlantedGrabError);
        return;
    }
    gameObject().SetActive(false);
}

void DefuserObject::OnCreated() {
    if (BombDefuseGamemode* mode = bombDefuseGamemode()) mode->empBombDefuser = this;
    // Taking it up (its grab handle) is the remote call "Remove" through its view.
    if (NetworkView* v = GetNetworkView(&gameObject()))
        if (auto entry = DRPC::For(*this, "Remove")) v->rpcs.Attach(*v, {entry});
}

void DefuserObject::OnEnable() {
    if (engine::GameObject* particles = particleGO.get()) particles->SetActive(false);
    // The defuser put into play (a pooled one taken again, the carrier's dropped one) is the
    // mode's defuser from now on, not the last one made.
    if (BombDefuseGamemode* mode = bombDefuseGamemode()) mode->empBombDefuser = this;
}

// ---------------------------------------------------------------- AreaToCapture

void AreaToCapture::SetCurrentWeight(float value) {
    _currentWeight = value;
    AreaToCaptureMarker* marker = nullptr;
    // Both tests are needed: TryGetMarker returns true with a null marker when the maintainer
    // holds one of another type.
    if (TryGetMarker(marker) && marker) marker->UpdateStatus(value);
}

std::vector<std::string> AreaToCapture::GetTypesToAttach() {
    std::vector<std::string> types = ObjectiveEntity::GetTypesToAttach();
    types.emplace_back("OfflineAreaToCapture");
    return types;
}

void RegisterObjectiveTypes() {
    // The static's initialiser runs on the first call only, so repeated calls declare nothing
    // twice.
    static const bool once = [] {
        QmReflect_QmObjectiveTypes();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::match

QM_REFLECT(QmObjectiveTypes) {
    using namespace quelmark;
    using namespace quelmark::match;
    engine::reflect::Type<ObjectiveEntity>("ObjectiveEntity")
        .Base<Entity>()
        .Field("_isUsed", &ObjectiveEntity::_isUsed)
        .Field("m_isDetected", &ObjectiveEntity::m_isDetected)
        .Field("markerMaintainer", &ObjectiveEntity::markerMaintainer);
    engine::reflect::Type<Bomb>("Bomb").Base<ObjectiveEntity>();
    auto defuser = engine::reflect::Type<DefuserObject>("DefuserObject")
                       .Base<ObjectiveEntity>()
                       .Field("particleGO", &DefuserObject::particleGO)
                       .Field("weaponGadgetID", &DefuserObject::weaponGadgetID);
    // Its grab handle's "Remove" goes through this to the server and comes back to everyone.
    Replicated<DefuserObject>(defuser).RemoteMethod("Remove", &DefuserObject::Remove);
    auto area = engine::reflect::Type<AreaToCapture>("AreaToCapture")
                    .Base<ObjectiveEntity>()
                    .Field("_currentWeight", &AreaToCapture::_currentWeight);
    // Goes through the setter rather than the field, so a value arriving from the network also
    // reaches the marker.
    Replicated<AreaToCapture>(area).SyncValue("currentWeight", &AreaToCapture::currentWeight,
                                              &AreaToCapture::SetCurrentWeight);
}
