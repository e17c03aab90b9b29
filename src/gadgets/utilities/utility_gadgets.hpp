#pragma once
// Utility gadgets: held items whose use runs over time and ends with useCompleted; the item
// holder switches to one, binds its completion handler, calls UseUtility and switches back
// when the use completes. The objective carriers (the bomb mode's defuser, the intel mode's
// laptop) mirror on every client whether their holder carries the objective through the
// synchronised "hasObjective": the first-person item shows or hides the HUD's "Drop" control
// for the local player, the third-person model moves between the holder's back and hand. The
// defuser's use aims at the objective, asks the bomb mode, freezes the holder and shows the
// progress bar; letting go of the fire control or walking away cancels it. The grapple gadget
// tilts the view toward its target before the traversal.

#include <cstdint>
#include <string>

#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "net/protocol/match_records.hpp"
#include "core/audio/global_fmod_event.hpp"
#include "platform/audio.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::match {
class BombDefuseGamemode;
class IntelGatherGamemode;
}  // namespace quelmark::match

namespace quelmark::gadgets {

// The utility base on the face Face (a kind of weapons/gadget_kinds.hpp).
template <class Face>
class UtilityUseableOf : public GadgetOf<Face> {
public:
    // The side this utility belongs to.
    PlayerSide utilitySide = PlayerSide::None;
    // UseUtility, then the fire step.
    void Fire() override;
    // Nothing in the base.
    void UseUtility() override {}
    // A running use stops as a cancellation does.
    void CancelUtility() override { this->Cancel(); }
};

class UtilityUseable : public UtilityUseableOf<quelmark::UtilityUseable> {
public:
    const char* typeName() const override { return "UtilityUseable"; }
};

// Raised by the defuser when a use completes.
class OnEmpUtilityUsedEvent : public EventManager<OnEmpUtilityUsedEvent> {};

// The face of an objective carrier that is not the defuser.
class ObjectiveUtilityFace : public quelmark::UtilityUseable, public IObjectiveUtility {};

// An objective carrier of the game mode T held in first person.
template <class T, class Face>
class ObjectiveUtility : public UtilityUseableOf<Face>, public IGadgetDetachable {
public:
    bool m_allowPrimary = true;
    EnableButtonEvent enableButtonEvent;
    HideButtonEvent hideButtonEvent;

    // The current game mode when it is a T (cached once found).
    T* gameMode();
    bool hasObjective() const override { return hasObjective_; }
    // Synchronised "hasObjective": the change hook runs first, then the value is stored.
    void SetHasObjective(bool value) { hasObjective_ = value; }
    bool allowPrimary() const override { return m_allowPrimary; }
    bool IsDetached() const override { return true; }

    void Awake() override;
    void Attached(NetworkHashtable* instData) override;
    // Asks for "hasObjective" false through the holder's view (the holder's permission).
    void Drop() override;
    virtual void OnObjectiveStateChanged(bool oldValue, bool newValue);
    // The first-person item never sits on the back (an error is logged).
    void ShowOnBackAttach(bool value);

protected:
    // The holder is the local player's current operator.
    bool LocalOperator() const;
    bool hasObjective_ = false;

private:
    T* m_gamemode = nullptr;
};

class EmpUtilities : public ObjectiveUtility<match::BombDefuseGamemode, quelmark::EmpUtilities> {
public:
    bool m_isDefusing = false;
    float utilityUseTime = 0;
    engine::RoutineHandle utilityCoroutine;
    uint32_t checkForObjectLayer = 0;
    float distanceToObject = 4;
    engine::Ref<engine::GameObject> cachedObject;
    engine::Ref<engine::Animator> spriteAnimator;
    GlobalFmodEvent empAudioReference;
    OnEmpBombPlantedEvent empBombPlantedEvent;
    OnEmpBombDefusedEvent embBombDefusedEvent;
    OnEmpUtilityUsedEvent onEmpUtilityUsedEvent;
    engine::SerializableEvent<bool> onDefusingStateChanged;
    platform::EventInstance empSoundInstance;

    bool isDefusing() const override { return m_isDefusing; }
    // A different value is stored and raises onDefusingStateChanged.
    void SetIsDefusing(bool value);

    void OnEnable() override;
    // A bot's utility that nobody watches here stays hidden (inactive) and is never enabled:
    // each switch-in readies it as the enabling does, so the bot's use can start.
    void Initialize() override;
    void Update() override;
    void Deinitialize() override;
    void OnRelease() override;
    void Cancel() override;
    // Starts the use when it may run and none runs: on the player entity for a bot (putting
    // the gadget away does not stop it), on the gadget for a human. A hidden bot's utility
    // plays no deploy clip, whose event plants or defuses: the end of its use raises it
    // (DefuserDeployed for the attackers' utility, DefusedDefuser for the defenders').
    void UseUtility() override;
    // The collider carries a Bomb or a DefuserObject: its object.
    bool IsValidObject(const engine::RaycastHit& hit, engine::GameObject*& object) const;

    // Bound to the item's animation events and to onDefusingStateChanged.
    void AudioPlay();
    void AudioCancel();
    void DefuserDeployed();
    void DefusedDefuser();
    // "DefusingStateChanged" to all with (value, the holder's player id).
    void EmpBombDefuserStateChanged(bool value);
    const char* typeName() const override { return "EmpUtilities"; }

private:
    engine::Routine UsingUtility(engine::Ref<EmpUtilities> self, bool human);
    // The enabling step's triggers on the holder and allowCancellation.
    void ReadyForUse();
    // A bot's item hidden on this client (nobody watches the bot here).
    bool HiddenBotItem() const;
};

class LaptopGadget : public ObjectiveUtility<match::IntelGatherGamemode, ObjectiveUtilityFace> {
public:
    const char* typeName() const override { return "LaptopGadget"; }
};

// The third-person model of an objective item: on the holder's back while the objective is
// carried, in the hand otherwise; it stays on the back while another item is in hand.
template <class T>
class TPObjectiveUtility : public Weapon, public IObjectiveUtility, public IGadgetDetachable {
public:
    bool hasObjective() const override { return hasObjective_; }
    void SetHasObjective(bool value) { hasObjective_ = value; }
    bool allowPrimary() const override { return true; }
    bool IsDetached() const override { return true; }

    void Awake() override;
    void OnDisable() override;
    void Attached(NetworkHashtable* instData) override;
    // A third-person model drops nothing (an error is logged).
    void Drop() override;
    virtual void OnObjectiveStateChanged(bool oldValue, bool newValue);
    virtual void ShowOnBackAttach(bool value);

protected:
    bool hasObjective_ = false;
};

class TPEMPBombUtility : public TPObjectiveUtility<match::BombDefuseGamemode> {
public:
    const char* typeName() const override { return "TPEMPBombUtility"; }
};
class TPLaptopGadget : public TPObjectiveUtility<match::IntelGatherGamemode> {
public:
    const char* typeName() const override { return "TPLaptopGadget"; }
};

// The grapple gadget.
class GrappleGadget : public GadgetOf<quelmark::GrappleGadget> {
public:
    float yLerpToLow = 0;
    float yLerpToHigh = 0;
    // Degrees per second.
    float turnSpeed = 1;
    // Raises the fire event only.
    void Fire() override { fireUseable.Invoke(this); }
    // Pitches the view to yLerpToLow, or to -yLerpToHigh from above the grapple point's
    // mid-height; then "GrappleDeploy", Fire, and a second later the holder is unfrozen and
    // the use completes.
    engine::Routine MoveCamera(engine::Component* grappleComponent) override;
    const char* typeName() const override { return "GrappleGadget"; }
};

extern template class UtilityUseableOf<quelmark::UtilityUseable>;
extern template class UtilityUseableOf<quelmark::EmpUtilities>;
extern template class UtilityUseableOf<ObjectiveUtilityFace>;
extern template class ObjectiveUtility<match::BombDefuseGamemode, quelmark::EmpUtilities>;
extern template class ObjectiveUtility<match::IntelGatherGamemode, ObjectiveUtilityFace>;
extern template class TPObjectiveUtility<match::BombDefuseGamemode>;
extern template class TPObjectiveUtility<match::IntelGatherGamemode>;

// Declares the utilities to the type registry.
void RegisterUtilityGadgetTypes();

}  // namespace quelmark::gadgets
