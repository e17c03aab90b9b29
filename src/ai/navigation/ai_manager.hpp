#pragma once
// The scene's bot directory (one per map scene with bots, reached through instance()). It lists
// the player entities and drones of the scene as controllables register and unregister (bots and
// humans apart; check-in appends without a membership test), keeps the bots this client runs
// (`controlledPlayers`, from the bot views' claims) and sends only those bots' trees the events
// "Command"/"Direct" (a team mate's ping), "AllyDeath" (a team mate's death) and, through the
// bot entity, "Impact". It plays the two rate-limited bot callouts of the local player's side,
// answers the tasks' questions (objectives, defuser carrier, patrol points, test positions) and
// holds the map's influence grid, which the scene loader starts through it. The lists are the
// directory's own; callers read them. Nothing is logged. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/procedural_influence_grid.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/influence_grid_services.hpp"
#include "engine/event.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "net/session/network_static_behaviour.hpp"

namespace quelmark {
class IController;
class Entity;
class AINetworkView;
}  // namespace quelmark
namespace quelmark::player {
class PlayerEntity;
class DroneController;
}  // namespace quelmark::player

namespace quelmark::ai {

class AIEntity;
class AIDroneController;
class AIInteriorVolumeCheck;

class AIManager : public NetworkStaticBehaviour, public quelmark::AIManager, public IMapInfluenceGrid {
public:
    // The live directory, or none.
    static AIManager* instance();
    static bool hasInstance() { return instance() != nullptr; }

    engine::Ref<ProceduralInfluenceGrid> influenceGrid;
    std::vector<engine::Ref<Entity>> allEntities;
    std::vector<engine::Ref<AIEntity>> aiAgents;
    std::vector<engine::Ref<AIDroneController>> aiDrones;
    std::vector<engine::Ref<player::PlayerEntity>> players;
    std::vector<engine::Ref<player::DroneController>> playerDrones;
    std::vector<engine::Ref<player::DroneController>> drones;
    std::vector<engine::Ref<player::PlayerEntity>> playerEntities;
    std::vector<engine::Ref<engine::Transform>> patrolPoints;
    std::vector<engine::Ref<AIEntity>> controlledPlayers;
    float hostileEngagementTimer = 30;
    float knockedDownTimer = 10;
    engine::Ref<AIInteriorVolumeCheck> testPositionVolume;
    // The objectives GetObjectives(true) refills (each an ObjectiveEntity).
    std::vector<engine::Ref<Entity>> _validObjectives;
    int32_t _patrolIterator = -1;
    engine::Vector3 zero;
    bool hostileEngagementVoiceCallout = false;
    bool isKnockedOutVoiceCallout = false;

    AIManager();
    ~AIManager() override;

    bool isGridGenerated();
    // The map's grid: the assigned one, else the scene's.
    ProceduralInfluenceGrid* grid();

    // ---- event and network handlers
    void EntityCheckin(IController* controller);
    void EntityCheckout(IController* controller);
    void AIControllerClaimed(AINetworkView* aiView);
    void AIControllerUnClaimed(AINetworkView* aiView);
    void SendPlayerDeathEvent(MatchPlayerPtr victim, MatchPlayerPtr offender, std::string weaponID,
                              engine::Vector3 originPos);
    void OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position, PingType type,
                        engine::Vector3 normal, int32_t physicsLayer) override;

    // ---- called by the match, the movement controller and the tasks
    void HitImpactTrigger(engine::Vector3 senderPosition, engine::Vector3 hitPosition, int32_t senderID,
                          bool controller) override;
    bool IsAIControlledByLocalClient(const std::string& id) const override;
    void ControlledBotEntities(std::vector<engine::Component*>& out) const override;
    void VoiceCallout(VoiceCalloutType type, engine::Component* agent, std::shared_ptr<MatchPlayer> player) override;
    // onlyDetected: the reused list, refilled with the game mode's detected objectives in order;
    // otherwise the game mode's objectives list itself (an empty list without a game mode).
    // The mode's objectives (only the detected ones when asked); each objective gets its bot
    // zone the first time it is listed (EnsureObjectiveZone).
    const std::vector<engine::Ref<Entity>>& GetObjectives(bool onlyDetected);
    // A site's bot zone: a trigger box of kObjectiveZoneSize centred kObjectiveZoneHeight above
    // the objective, on kObjectiveZoneLayer (which the bots' sight and the shots leave alone),
    // carrying AiInObjectiveZone, so a bot standing at the site knows it.
    static constexpr const char* kObjectiveZoneName = "AiObjectiveZone";
    static constexpr int kObjectiveZoneLayer = 2;
    static constexpr float kObjectiveZoneSize = 4;
    static constexpr float kObjectiveZoneHeight = 1;
    static void EnsureObjectiveZone(Entity& objective);
    // Every door fortification zone of the loaded scenes gets its Door link (AiDoorLink), the
    // first time a bot is claimed after the map's zones were placed.
    static void EnsureDoorLinks();
    player::PlayerEntity* GetDefuserCarrier() const;
    engine::Vector3 GetTestPosition() const;
    engine::Vector3 GetPatrolPositionSequential();
    engine::Vector3 GetRandomPatrolPosition() const;
    const std::vector<engine::Ref<engine::Transform>>& GetPatrolPointList() const { return patrolPoints; }
    void TestPositionVolumeCheckIn(AIInteriorVolumeCheck* thing);
    void UpdateEntitiesList();
    const std::vector<engine::Ref<Entity>>& GetAllEntities() const { return allEntities; }
    const std::vector<engine::Ref<AIEntity>>& GetAllAgents() const { return aiAgents; }
    const std::vector<engine::Ref<player::PlayerEntity>>& GetAllPlayers() const { return players; }
    const std::vector<engine::Ref<player::PlayerEntity>>& GetAllPlayerEntities() const { return playerEntities; }
    const std::vector<engine::Ref<AIEntity>>& GetAllControlledPlayers() const { return controlledPlayers; }
    void Dispose();

    // The scene loader's grid start goes through the directory while it lives.
    void StartLoadedMapInfluenceGrid() override;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "AIManager"; }

private:
    // Patrol points and the test-position box from the map's MapBotDirectory beside it.
    void TakeMapData();
    engine::Routine CalloutCooldown(VoiceCalloutType type, float seconds);
    // The side of a bot's current match player (None without one).
    static PlayerSide SideOf(const AIEntity& bot);

    engine::Delegate<IController*> CheckinListener();
    engine::Delegate<IController*> CheckoutListener();
    engine::Delegate<AINetworkView*> ClaimedListener();
    engine::Delegate<AINetworkView*> UnclaimedListener();
    engine::Delegate<MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3> DiedListener();
    engine::ServiceToken gridStart_;
};

void RegisterAIManagerTypes();

}  // namespace quelmark::ai
