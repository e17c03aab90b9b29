#pragma once
// The objectives of the attack-and-defence modes: ObjectiveEntity (a pooled, networked,
// markable scene object that joins GameMode::objectives while the server has it spawned and
// vanishes when a new round's selection starts), the plain Bomb, the DefuserObject the
// attackers pick up and plant in the bomb mode, and the AreaToCapture of secure the area,
// which passes the server's capture progress to its marker.

#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/offline_attach.hpp"
#include "core/services/player_character_services.hpp"
#include "core/item_object.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/wire/records.hpp"

namespace quelmark {
class NetworkView;
}  // namespace quelmark

namespace quelmark::match {

class BombDefuseGamemode;

// Raised by an objective when it has been detected (the bots' detection listens).
class OnObjectiveDetected : public EventManager<OnObjectiveDetected> {};
// Raised by the defuser when it goes off at a planted round end (the scene's explosion listens).
class EMPBombExplode : public EventManager<EMPBombExplode> {};

class ObjectiveEntity : public Entity, public IPoolable, public IDisposableComponent, public IAttachOfflineComponent {
public:
    bool _isUsed = false;
    bool m_isDetected = false;
    OnObjectiveDetected onObjectiveDetected;
    // The maintainer of the world marker; this object's when none is set.
    engine::Ref<MarkerMaintainer> markerMaintainer;

    bool isDetected() const { return m_isDetected; }
    // true raises onObjectiveDetected (every time); false raises nothing.
    void SetIsDetected(bool value);

    // The marker when the maintainer holds one of type T: false without a maintainer or
    // marker; true with marker none when the marker is of another type.
    template <class T>
    bool TryGetMarker(T*& marker) const {
        marker = nullptr;
        MarkerMaintainer* maintainer = markerMaintainer.get();
        Entity* held = maintainer ? maintainer->marker() : nullptr;
        if (!held) return false;
        marker = dynamic_cast<T*>(held);
        if (!marker) marker = held->GetComponent<T>();
        return true;
    }

    // ---- IPoolable
    Entity* entity() override { return this; }
    bool isUsed() const override { return _isUsed; }
    void SetIsUsed(bool value) override { _isUsed = value; }
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }

    // ---- IDisposableComponent: joins (and leaves) the mode's objectives.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;

    std::vector<std::string> GetTypesToAttach() override;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "ObjectiveEntity"; }

protected:
    // The objective's own part of the creation, between the entity's and the subscription:
    // takes the marker maintainer of the same object when none is set.
    virtual void OnCreated();
    // Objectives vanish when a new round's selection starts.
    void OnWaitingForPlayersToBeReadyInMatch(NetworkHashtable stateData);
    void Listen(bool on);

private:
    // The maintainer's detection (the server's "OnDetection") makes the objective detected.
    void OnMaintainerDetected();
    void ListenToMaintainer(bool on);

    bool listening_ = false;
    engine::Ref<MarkerMaintainer> heardMaintainer_;
    bool boundToView_ = false;
    // The view whose disposable list holds this objective.
    engine::Ref<NetworkView> disposalView_;
};

class Bomb : public ObjectiveEntity {
public:
    const char* typeName() const override { return "Bomb"; }
};

// The defuser of the bomb mode: grabbed by attackers (giving weaponGadgetID), planted on a
// bomb, and exploding at a planted round end. It never joins the objectives.
class DefuserObject : public ObjectiveEntity, public IGrabbable {
public:
    static constexpr const char* kPlantedGrabError = "Defuser was planted, cant be removed by grabbing anymore";

    // Switched off whenever the defuser is enabled.
    engine::Ref<engine::GameObject> particleGO;
    EMPBombExplode empBombExplodeEvent;
    // The gadget item (named by its address in data files, loaded on first use).
    ItemLink<ItemObject> weaponGadgetID;

    // The live mode when it is the bomb mode, else none (looked up on first use, cached).
    BombDefuseGamemode* bombDefuseGamemode();

    // ---- IGrabbable
    std::shared_ptr<ItemObject> WepGadgetId() const override { return weaponGadgetID.get(); }
    void SetWepGadgetId(std::shared_ptr<ItemObject> item) override { weaponGadgetID.Set(std::move(item)); }
    // Deactivates the defuser, unless it is planted (logged, left in place).
    void Remove() override;
    bool CanDisplayGrabPopup() override { return true; }

    void Explode() { empBombExplodeEvent.Invoke(); }

    void ObjectInstantiated(const NetworkHashtable&) override {}
    void DisposeObject() override {}

    void OnEnable() override;
    const char* typeName() const override { return "DefuserObject"; }

protected:
    // Registers with the bomb mode; looks for no marker maintainer.
    void OnCreated() override;

private:
    engine::Ref<BombDefuseGamemode> m_bombDefuseGamemode;
};

// The area of secure the area; currentWeight is the server's capture progress (1: captured).
class AreaToCapture : public ObjectiveEntity {
public:
    float _currentWeight = 0;

    float currentWeight() const { return _currentWeight; }
    // Stores the value and passes it to the area marker, when there is one.
    void SetCurrentWeight(float value);

    std::vector<std::string> GetTypesToAttach() override;
    const char* typeName() const override { return "AreaToCapture"; }
};

// Declares the objective types to the type registry.
void RegisterObjectiveTypes();

}  // namespace quelmark::match
