#pragma once
// The tasks by which a bot plays the bomb objective, places a breach charge where a teammate
// pinged and clears a barricade in its way. PickUpDefuser and DefuseTheBomb turn the head to the
// dropped or planted defuser (an alignment wait of up to maxTimeToWait once per tree run), then
// pick it up or start the defusal; PlantDefuser switches to the defuser utility at a site and
// succeeds when its use completes. Each use is asked for once and the task waits on the weapon
// controller (a new request only after the last one ended without effect). MoveToPlacement
// sends the seeker to a standing spot below a pinged wall; PlaceGenericGadget switches to the
// breach charge, plays the deploy and places the charge on the wall at the hide event.
// HandleDoorFortification takes a door barricade down: defenders with the fortify action,
// everyone else (and a defender without the build item) with melee. Each registers under its
// class name.

#include <cstdint>

#include "ai/bt/system_variables.hpp"
#include "ai/bt/task.hpp"
#include "ai/bt/task_factory.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"

namespace quelmark {
class EmpUtilities;
class Useable;
}  // namespace quelmark
namespace quelmark::match {
class BombDefuseGamemode;
}
namespace quelmark::weapons {
class WeaponController;
}
namespace quelmark::player {
class UpperIKRotation;
}

namespace quelmark::ai {

class DynamicPassiveSeeking;

// The placement pose of a breach charge on a pinged wall: just off the surface, facing it.
engine::Vector3 BreachChargePosition(engine::Vector3 pingPosition, engine::Vector3 pingNormal);
engine::Quaternion BreachChargeRotation(engine::Vector3 pingNormal);

// PickUpDefuser and DefuseTheBomb: the bomb mode's defuser, the alignment wait.
class DefuserApproach : public bt::Action {
public:
    SharedAIEntity owner;
    float maxTimeToWait = 2.5f;
    float headRotationLerpSpeed = 2;
    float distanceCheck = 3.5f;

    float waitTimer = 0;
    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    void OnBehaviorRestart() override { waitTimer = 0; }

protected:
    // The bot, its mode's defuser within distanceCheck; none (failure) otherwise.
    engine::Component* DefuserInReach(AIEntity*& bot);
    // Degrees between the head's forward and the direction to the defuser (0 when either is
    // near zero).
    static float AngleTo(const AIEntity& bot, engine::Vector3 point);
    engine::Ref<match::BombDefuseGamemode> gameMode_;
    bool modeLooked_ = false;
};

class PickUpDefuser : public DefuserApproach {
public:
    float angleToPickup = 3;
    bt::TaskStatus OnUpdate() override;
};

class DefuseTheBomb : public DefuserApproach {
public:
    float angleToDefuse = 3;
    bool isDefusing = false;

    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
    void OnBehaviorRestart() override;

    // Requests of "switch to the defuser utility and use it" made (tests).
    int useRequests = 0;

private:
    bool requested_ = false;
    int idleTicks_ = 0;
};

// Asks the weapon controller to switch to the defuser utility and use it: through the switch,
// or at once when the utility is already in hand.
void SwitchToDefuserAndUse(weapons::WeaponController& wc);

class PlantDefuser : public bt::Action {
public:
    SharedAIEntity owner;
    bt::SharedTransformList objectiveTransforms;
    float minDistance = 0;

    bool waitingForUse = false;
    bool placedObjective = false;
    // Requests of "switch to the defuser utility and use it" made (tests).
    int useRequests = 0;

    ~PlantDefuser() override;
    bt::TaskStatus OnUpdate() override;
    void OnBehaviorRestart() override;
    void OnUseCompleted();

private:
    void StopListening();
    engine::Ref<EmpUtilities> listenedTo_;
    bool requested_ = false;
    int idleTicks_ = 0;
};

// MoveToPlacement and PlaceGenericGadget: the ping variables of a teammate's Plant ping.
class PingFollower : public bt::Action {
public:
    static constexpr int32_t kDestructibleWallLayer = 16;

    SharedAIEntity owner;
    SharedTeamAllegiance teamAllegiance;
    bt::SharedBool performingPingCommand;
    SharedPingType pingType;
    bt::SharedVector3 pingPosition;
    bt::SharedVector3 pingNormal;
    bt::SharedInt pingLayer;
    engine::Vector3 standPosition;

protected:
    void Negative(AIEntity& bot);
    // A Plant ping on a surface that takes no charge ends the command with Negative (true).
    bool RefusedLayer(AIEntity& bot);
};

class MoveToPlacement : public PingFollower {
public:
    bt::TaskRef<DynamicPassiveSeeking> dynamicPassiveSeeking;
    float breachChargePlacementDistance = 1.5f;
    uint32_t groundMask = 0;
    engine::RaycastHit hit;

    void OnAwake() override;
    bt::TaskStatus OnUpdate() override;
    void OnBehaviorRestart() override { performingPingCommand.SetValue(false); }
};

class PlaceGenericGadget : public PingFollower {
public:
    float deployWaitTime = 1;
    bool useableUsed = false;
    bool isSwitchingUseable = false;
    bool isRunning = false;
    bool waitingForDeploy = false;
    float deployTimer = 0;

    ~PlaceGenericGadget() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
    void OnBehaviorRestart() override;
    void OnUseableSwitched(Useable* const& next);
    void OnHideGadget();

private:
    void RemoveSwitchHandler();
    void RemoveUseHandler();
    engine::Ref<weapons::WeaponController> switchSource_;
    engine::Ref<player::UpperIKRotation> hideSource_;
};

class HandleDoorFortification : public bt::Action {
public:
    SharedAIEntity owner;
    SharedFortificationZone fortificationZone;
    SharedTeamAllegiance teamAllegiance;
    uint32_t hitableLayermask = 0;
    float sphereCastRadius = 0.5f;
    int32_t waitframes = 2;
    float headRotationLerpSpeed = 8;

    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    bool waitingForFortification = false;
    bool buildingCompleted = false;
    int32_t waitCounter = 0;
    float cachedStopDistance = 0.5f;
    bool forceMeleeAttack = false;

    ~HandleDoorFortification() override;
    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
    void OnConditionalAbort() override { ClearWait(); }
    void OnBehaviorComplete() override { ClearWait(); }
    void OnReset() override { ClearWait(); }
    void OnBuildingCompleted();

    static constexpr const char* kNoBuildItemError =
        "AI is trying to (de)construct when it does not have the useable to do so.";

private:
    void ClearWait() {
        waitingForFortification = false;
        buildingCompleted = false;
    }
    void PickNewHitAim(AIEntity& bot, IFortificationZone& zone);
    void StopListening();
    engine::Ref<weapons::WeaponController> listenedTo_;
};

// The generic fortification task has no behaviour of its own.
class HandleFortification : public bt::Action {};

void RegisterObjectiveTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai
