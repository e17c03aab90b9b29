#pragma once
// The bots' own shared-variable types, the enumerations the tree variables carry, and the
// names of the tree variables set from code and the tree events sent to the trees.

#include <cstdint>
#include <string_view>

#include "ai/bt/shared_variable.hpp"
#include "core/event_manager.hpp"
#include "engine/math.hpp"
#include "engine/nav_agent.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/streams.hpp"

namespace quelmark {
class Entity;
class IFortificationZone;
}  // namespace quelmark
namespace quelmark::player {
class PlayerEntity;
}  // namespace quelmark::player

namespace quelmark::ai {

class AIDroneController;
class AIEntity;

enum class DestinationType : int32_t { None = 0, Patrol = 1, Ping = 2, Attacking = 3, Defending = 4, Retreating = 5 };
enum class TargetOrientation : int32_t { ALLY = 0, ENEMY = 1 };

// The payload of a direct ping ("Direct").
struct PingCommand {
    engine::Vector3 position;
    engine::Vector3 normal;
    PingType type = PingType::DefaultPing;
    int32_t physicsLayer = 0;
};

// The event-aware sequence makes one of these when it first starts; nothing raises it.
class OnAbortEvent : public EventManager<OnAbortEvent> {};

using SharedAIEntity = bt::SharedComponent<AIEntity>;
using SharedPlayerEntity = bt::SharedComponent<quelmark::player::PlayerEntity>;
using SharedEntity = bt::SharedComponent<quelmark::Entity>;
using SharedTeamAllegiance = bt::Shared<PlayerSide>;
using SharedPingType = bt::Shared<PingType>;
using SharedDestinationType = bt::Shared<DestinationType>;
using SharedTargetOrientation = bt::Shared<TargetOrientation>;
using SharedStanceState = bt::Shared<StanceState>;
using SharedFortificationZone = bt::SharedComponent<quelmark::IFortificationZone>;
using SharedDroneEntity = bt::SharedComponent<AIDroneController>;
using SharedIdentityType = bt::Shared<std::shared_ptr<const quelmark::IdentityType>>;
using SharedNavmeshAgent = bt::SharedComponent<engine::NavMeshAgent>;
using SharedCallback = bt::Shared<bt::Callback>;
using SharedCallbackEvent = bt::Shared<bt::CallbackEvent>;

// Tree variables set from code when a bot spawns.
inline constexpr std::string_view kSelfEntityVariable = "SelfEntity";
inline constexpr std::string_view kTeamVariable = "Team";
inline constexpr std::string_view kMovementOptionVariable = "MovementOption";

// Tree events: "Impact" (sender position), "AllyDeath" (the dead ally's position), "Command"
// (ping type, ping position), "Direct" (one PingCommand of type Plant).
inline constexpr std::string_view kImpactEvent = "Impact";
inline constexpr std::string_view kAllyDeathEvent = "AllyDeath";
inline constexpr std::string_view kCommandEvent = "Command";
inline constexpr std::string_view kDirectEvent = "Direct";

}  // namespace quelmark::ai
