/*
 * Tracks the match's operators and drones and passes match events to the behaviour trees of the
 * bots claimed on this client. Awake adds the listeners: controller check-ins and checkouts
 * maintain the general lists, while claims maintain controlledPlayers, the list that pings, ally
 * deaths and shot impacts loop over. The two paths are separate, so a bot can be in aiAgents
 * without being in controlledPlayers. Other methods answer questions about objectives, patrol
 * points and the influence grid, and voice callouts are limited by two flags shared by all bots.
 * OnDestroy has to remove each listener that Awake added.
 */
#include "ai/navigation/ai_manager.hpp"

#include <algorithm>

#include "ai/bt/system_variables.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "core/audio/voice_lines.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/objective_entity.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/drone_controller.hpp"
#include "player/player_entity.hpp"

// Declared up front because RegisterAIManagerTypes calls the reflection function before its
// definition at the end.
QM_REFLECT_DECLARE(QmAIManager);

namespace quelmark::ai {

namespace {
// Removes at most one entry, so something checked in twice needs two checkouts. An item that is
// not in the list changes nothing.
template <class T>
void EraseFirst(std::vector<engine::Ref<T>>& list, const T* item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.get() == item; });
    if (it != list.end()) list.erase(it);
}
const std::vector<engine::Ref<Entity>>& NoObjectives() {
    // Static, so that GetObjectives can return a reference to an empty list when there is no game
    // mode.
    static const std::vector<engine::Ref<Entity>> none;
    return none;
}
}  // namespace

AIManager::AIManager() = default;
AIManager::~AIManager() { Dispose(); }

// Gives null when no manager is registered or the registered one is of another class, so callers
// have to test the result.
AIManager* AIManager::instance() { return dynamic_cast<AIManager*>(quelmark::AIManager::instance()); }

bool AIManager::isGridGenerated() {
    const ProceduralInfluenceGrid* g = grid();
    return g && g->gridIsGenerated;
}

void AIManager::Awake() {
    NetworkStaticBehaviour::Awake();
    SetInstance(this);
    RegisterControllerEvent::AddGlobalListener(CheckinListener());
    UnregisterControllerEvent::AddGlobalListener(CheckoutListener());
    AIClaimedByPlayerEvent::AddGlobalListener(ClaimedListener());
    AIUnclaimedByPlayerEvent::AddGlobalListener(UnclaimedListener());
    match::OnPlayerDiedEvent::AddGlobalListener(DiedListener());
    gridStart_ = engine::RegisterService<IMapInfluenceGrid>(static_cast<IMapInfluenceGrid*>(this));
    TakeMapData();
}

void AIManager::TakeMapData() {
    const MapBotDirectory* map = GetComponent<MapBotDirectory>();
    if (!map) return;
    // Points already set on the manager win over the map's. They are taken before the volume is
    // looked at, so a map without a volume still supplies its patrol points.
    if (patrolPoints.empty()) patrolPoints = map->patrolPoints;
    engine::Transform* place = map->testPositionVolume.get();
    if (testPositionVolume || !place) return;
    // A trigger box: it blocks nothing and stays out of the navigation mesh.
    engine::GameObject& go = place->gameObject();
    engine::BoxCollider* box = go.GetComponent<engine::BoxCollider>();
    if (!box) {
        // Only a box made here is turned into a trigger; a collider already on the object keeps
        // its settings.
        box = go.AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
    }
    auto* volume = go.GetComponent<AIInteriorVolumeCheck>();
    if (!volume) volume = go.AddComponent<AIInteriorVolumeCheck>();
    // The box is assigned before the volume is checked in, so GetTestPosition never meets a volume
    // from here without one.
    volume->volumeBox = box;
    TestPositionVolumeCheckIn(volume);
}

ProceduralInfluenceGrid* AIManager::grid() {
    // The scene is searched only while no grid is held. As long as none exists, each call repeats
    // the search, and callers have to accept null.
    if (!influenceGrid) influenceGrid = engine::FindObjectOfType<ProceduralInfluenceGrid>();
    return influenceGrid.get();
}

engine::Delegate<IController*> AIManager::CheckinListener() {
    return engine::Delegate<IController*>::Bind<&AIManager::EntityCheckin>(this);
}
engine::Delegate<IController*> AIManager::CheckoutListener() {
    return engine::Delegate<IController*>::Bind<&AIManager::EntityCheckout>(this);
}
engine::Delegate<AINetworkView*> AIManager::ClaimedListener() {
    return engine::Delegate<AINetworkView*>::Bind<&AIManager::AIControllerClaimed>(this);
}
engine::Delegate<AINetworkView*> AIManager::UnclaimedListener() {
    return engine::Delegate<AINetworkView*>::Bind<&AIManager::AIControllerUnClaimed>(this);
}
engine::Delegate<MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3> AIManager::DiedListener() {
    return engine::Delegate<MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3>::Bind<
        &AIManager::SendPlayerDeathEvent>(this);
}

void AIManager::OnDestroy() {
    NetworkStaticBehaviour::OnDestroy();
    // A listener is its target and method: a new handle removes the one added.
    RegisterControllerEvent::RemoveGlobalListener(CheckinListener());
    UnregisterControllerEvent::RemoveGlobalListener(CheckoutListener());
    AIClaimedByPlayerEvent::RemoveGlobalListener(ClaimedListener());
    AIUnclaimedByPlayerEvent::RemoveGlobalListener(UnclaimedListener());
    match::OnPlayerDiedEvent::RemoveGlobalListener(DiedListener());
    gridStart_ = engine::ServiceToken();
}

void AIManager::StartLoadedMapInfluenceGrid() {
    if (ProceduralInfluenceGrid* g = grid()) g->CreateGrid();
}

// ---------------------------------------------------------------- registrations

void AIManager::EntityCheckin(IController* controller) {
    // A null controller, or one without a transform, adds nothing, yet the combined list is still
    // rebuilt at the end.
    engine::Transform* t = controller ? controller->transformRef() : nullptr;
    if (t) {
        if (auto* entity = t->GetComponent<player::PlayerEntity>()) {
            // Each entity goes into playerEntities and, by its flag, into one narrower list: a bot
            // is in aiAgents and playerEntities, a person's operator in players and
            // playerEntities.
            if (entity->isAI) {
                if (auto* bot = dynamic_cast<AIEntity*>(entity)) aiAgents.emplace_back(bot);
            } else {
                players.emplace_back(entity);
            }
            playerEntities.emplace_back(entity);
        }
        if (auto* drone = t->GetComponent<player::DroneController>()) {
            const NetworkView* v = drone->view();
            // A drone without a view counts as a player's drone.
            if (v && v->isBotView()) {
                if (auto* botDrone = dynamic_cast<AIDroneController*>(drone)) aiDrones.emplace_back(botDrone);
            } else {
                playerDrones.emplace_back(drone);
            }
            drones.emplace_back(drone);
        }
    }
    UpdateEntitiesList();
}

void AIManager::EntityCheckout(IController* controller) {
    engine::Transform* t = controller ? controller->transformRef() : nullptr;
    if (t) {
        if (auto* entity = t->GetComponent<player::PlayerEntity>()) {
            // The lists are chosen again from the current flag and, for drones, the current view.
            // Both must read as they did at check-in, or the search runs in the wrong list and the
            // entry stays behind.
            if (entity->isAI)
                EraseFirst<AIEntity>(aiAgents, dynamic_cast<AIEntity*>(entity));
            else
                EraseFirst<player::PlayerEntity>(players, entity);
            EraseFirst<player::PlayerEntity>(playerEntities, entity);
        }
        if (auto* drone = t->GetComponent<player::DroneController>()) {
            const NetworkView* v = drone->view();
            if (v && v->isBotView())
                EraseFirst<AIDroneController>(aiDrones, dynamic_cast<AIDroneController*>(drone));
            else
                EraseFirst<player::DroneController>(playerDrones, drone);
            EraseFirst<player::DroneController>(drones, drone);
        }
    }
    UpdateEntitiesList();
}

// Rebuilds the combined list from scratch, entities first and drones after them. The new list is
// built aside and moved in whole, so references to the old elements do not survive a check-in or
// checkout.
void AIManager::UpdateEntitiesList() {
    std::vector<engine::Ref<Entity>> all;
    all.reserve(playerEntities.size() + drones.size());
    for (const engine::Ref<player::PlayerEntity>& e : playerEntities) all.emplace_back(e.get());
    for (const engine::Ref<player::DroneController>& d : drones) {
        player::DroneController* drone = d.get();
        // A drone controller is not itself an entity, so its Entity component is looked up. If the
        // drone or the component is missing, a null entry is kept: 6 operators and 2 drones always
        // give 8 entries, and readers must test each one.
        all.emplace_back(drone ? drone->GetComponent<Entity>() : nullptr);
    }
    allEntities = std::move(all);
}

void AIManager::AIControllerClaimed(AINetworkView* aiView) {
    if (AIEntity* bot = aiView ? aiView->GetComponent<AIEntity>() : nullptr) controlledPlayers.emplace_back(bot);
    EnsureDoorLinks();
}

void AIManager::EnsureDoorLinks() {
    // Runs on every claim, so the same zone reaches AiDoorLink::Ensure many times; that call has
    // to stay repeatable.
    for (IFortificationZone* zone : engine::FindObjectsOfType<IFortificationZone>())
        if (zone) AiDoorLink::Ensure(*zone);
}

void AIManager::AIControllerUnClaimed(AINetworkView* aiView) {
    if (AIEntity* bot = aiView ? aiView->GetComponent<AIEntity>() : nullptr) EraseFirst<AIEntity>(controlledPlayers, bot);
}

// The side comes from the bot's match player, not from the entity, and is None while the view has
// no player.
PlayerSide AIManager::SideOf(const AIEntity& bot) {
    const AINetworkView* v = bot.aiView.get();
    const MatchPlayerPtr& player = v ? v->currentPlayer() : MatchPlayerPtr();
    return player ? player->side : PlayerSide::None;
}

// ---------------------------------------------------------------- tree events

void AIManager::OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position, PingType type,
                               engine::Vector3 normal, int32_t physicsLayer) {
    Match* current = match();
    if (!current) return;
    MatchPlayerPtr pinger;
    for (const MatchPlayerPtr& p : current->players)
        if (p && p->playerID == fromPlayerID) {
            // The first player with the ID is taken; an unknown ID ends the call without reaching
            // any bot.
            pinger = p;
            break;
        }
    if (!pinger) return;
    for (const engine::Ref<AIEntity>& ref : controlledPlayers) {
        AIEntity* bot = ref.get();
        // Only bots on the pinging player's side hear the ping.
        if (!bot || SideOf(*bot) != pinger->side) continue;
        BehaviorTree* tree = bot->behaviorTree();
        if (!tree) continue;
        // A plant order also needs the surface normal and layer, so it travels as one PingCommand
        // on its own event; other pings send just type and position.
        if (type != PingType::Plant) {
            tree->SendTreeEvent(kCommandEvent, type, position);
        } else {
            PingCommand command;
            command.position = position;
            command.type = PingType::Plant;
            command.normal = normal;
            command.physicsLayer = physicsLayer;
            tree->SendTreeEvent(kDirectEvent, command);
        }
    }
}

void AIManager::SendPlayerDeathEvent(MatchPlayerPtr victim, MatchPlayerPtr /*offender*/, std::string /*weaponID*/,
                                     engine::Vector3 /*originPos*/) {
    // The position comes from the victim's operator, so the event must arrive while the match
    // player still points to it. After AIEntity::ClearOperatorFromPlayer there is no body and no
    // ally is told.
    engine::Component* body = victim ? victim->currentOperator.get() : nullptr;
    if (!body) return;
    const engine::Vector3 position = body->transform().position();
    for (const engine::Ref<AIEntity>& ref : controlledPlayers) {
        AIEntity* bot = ref.get();
        if (!bot || SideOf(*bot) != victim->side) continue;
        if (BehaviorTree* tree = bot->behaviorTree()) tree->SendTreeEvent(kAllyDeathEvent, position);
    }
}

void AIManager::HitImpactTrigger(engine::Vector3 senderPosition, engine::Vector3 hitPosition, int32_t senderID,
                                 bool controller) {
    // The index and the size are read anew on each step, so a reaction that alters
    // controlledPlayers leaves no stale iterator behind.
    for (size_t i = 0; i < controlledPlayers.size(); ++i) {
        AIEntity* bot = controlledPlayers[i].get();
        if (!bot) continue;
        // With controller set, every controlled bot gets the impact. Without it, only bots whose
        // identity carries senderID do: for senderID 7, a bot with ID 8 or no identity is skipped.
        if (!controller && !(bot->identityType && bot->identityType->addressableHashTableID == senderID)) continue;
        bot->HandleForeignImpact(senderPosition, hitPosition);
    }
}

void AIManager::ControlledBotEntities(std::vector<engine::Component*>& out) const {
    // Appends to the caller's list without clearing it. AIEntity has two bases, and the cast names
    // the one through which the bot is a component.
    for (const auto& ref : controlledPlayers)
        if (AIEntity* bot = ref.get()) out.push_back(static_cast<player::PlayerEntity*>(bot));
}

bool AIManager::IsAIControlledByLocalClient(const std::string& id) const {
    for (const engine::Ref<AIEntity>& ref : controlledPlayers) {
        const AIEntity* bot = ref.get();
        const NetworkView* v = bot ? bot->view.get() : nullptr;
        if (v && v->playerID == id) return true;
    }
    return false;
}

// ---------------------------------------------------------------- callouts

void AIManager::VoiceCallout(VoiceCalloutType type, engine::Component* agent, std::shared_ptr<MatchPlayer> player) {
    // Without a given player the local one stands in, and that player's side decides which bots
    // may speak.
    if (!player) player = StormvaleNetwork::localMatchPlayer();
    if (!player) return;
    auto* bot = dynamic_cast<AIEntity*>(agent);
    // None is refused first: SideOf gives None for a bot without a player, and two Nones would
    // otherwise compare equal.
    if (!bot || player->side == PlayerSide::None || player->side != SideOf(*bot)) return;
    if (type == VoiceCalloutType::IsKnockedOut) {
        if (isKnockedOutVoiceCallout) return;
        // The flag belongs to the manager, not to the bot: one bot's line silences this kind of
        // callout for all the others until the cooldown ends.
        isKnockedOutVoiceCallout = true;
        bot->PlayVoiceLineOperator(VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::ImDown));
        StartRoutine(CalloutCooldown(type, knockedDownTimer));
        return;
    }
    // Each type other than IsKnockedOut lands here and shares one flag. If hostileEngagementTimer
    // were 10, a second sighting 4 seconds after the first would stay silent.
    if (hostileEngagementVoiceCallout) return;
    hostileEngagementVoiceCallout = true;
    // The draw is 0 or 1, so the two lines are equally likely.
    const int pick = engine::Random::Global().Range(0, 2);
    bot->PlayVoiceLineOperator(VoiceLineID::FromOperatorStatus(pick == 0 ? OperatorStatusVoiceLine::HostileEngagement
                                                                         : OperatorStatusVoiceLine::WeHaveHostiles));
    StartRoutine(CalloutCooldown(type, hostileEngagementTimer));
}

engine::Routine AIManager::CalloutCooldown(VoiceCalloutType type, float seconds) {
    co_await engine::WaitSeconds{seconds};
    // Only the flag of the type that started the wait is cleared, so both cooldowns can run side
    // by side without ending each other.
    if (type == VoiceCalloutType::IsKnockedOut)
        isKnockedOutVoiceCallout = false;
    else
        hostileEngagementVoiceCallout = false;
}

// ---------------------------------------------------------------- questions

void AIManager::EnsureObjectiveZone(Entity& objective) {
    // GetObjectives calls this each time, so a zone found among the direct children ends it;
    // otherwise zones would pile up on the objective.
    for (engine::Transform* child : objective.transform().children())
        if (child && child->gameObject().GetComponent<AiInObjectiveZone>()) return;
    engine::GameObject* zone = engine::GameObject::Create(kObjectiveZoneName);
    zone->SetLayer(kObjectiveZoneLayer);
    zone->transform().SetParent(&objective.transform(), false);
    // Raising the centre by half the box's height puts its bottom at the objective's origin: a
    // kObjectiveZoneHeight of 2 covers local heights 0 to 4.
    zone->transform().SetLocalPosition({0, kObjectiveZoneHeight, 0});
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({kObjectiveZoneSize, 2 * kObjectiveZoneHeight, kObjectiveZoneSize});
    zone->AddComponent<AiInObjectiveZone>();
}

const std::vector<engine::Ref<Entity>>& AIManager::GetObjectives(bool onlyDetected) {
    // Zones are ensured for all objectives, detected or not, before the list is chosen.
    match::GameMode* mode = match::GameMode::instance();
    if (mode)
        for (const engine::Ref<Entity>& ref : mode->objectives)
            if (Entity* e = ref.get()) EnsureObjectiveZone(*e);
    if (!onlyDetected) return mode ? mode->objectives : NoObjectives();
    // The filtered result lives in a member that is refilled on each such call, so a caller who
    // keeps the reference sees it change; copy it to hold on to it.
    _validObjectives.clear();
    if (mode)
        for (const engine::Ref<Entity>& ref : mode->objectives) {
            auto* objective = dynamic_cast<match::ObjectiveEntity*>(ref.get());
            if (objective && objective->m_isDetected) _validObjectives.emplace_back(objective);
        }
    return _validObjectives;
}

player::PlayerEntity* AIManager::GetDefuserCarrier() const {
    const Match* current = match();
    if (!current) return nullptr;
    // The first player carrying the utility settles the answer. If that player has no operator,
    // the result is null and nobody further is tried.
    for (const MatchPlayerPtr& p : current->players)
        if (p && p->hasObjectiveUtility()) return dynamic_cast<player::PlayerEntity*>(p->currentOperator.get());
    return nullptr;
}

engine::Vector3 AIManager::GetTestPosition() const {
    const AIInteriorVolumeCheck* volume = testPositionVolume.get();
    // Without a volume the result is a default vector, which a caller cannot tell from a real
    // position.
    return volume ? volume->GetPositionInVolume() : engine::Vector3{};
}

engine::Vector3 AIManager::GetPatrolPositionSequential() {
    if (patrolPoints.empty()) return engine::Vector3{};
    // The step comes before the read, and the position in the route is shared by all callers: with
    // 3 points and the iterator at 1, the next calls give points 2, 0 and 1. The range check also
    // catches a list that has become shorter.
    ++_patrolIterator;
    if (_patrolIterator >= static_cast<int32_t>(patrolPoints.size()) || _patrolIterator < 0) _patrolIterator = 0;
    const engine::Transform* point = patrolPoints[static_cast<size_t>(_patrolIterator)].get();
    return point ? point->position() : engine::Vector3{};
}

engine::Vector3 AIManager::GetRandomPatrolPosition() const {
    if (patrolPoints.empty()) return engine::Vector3{};
    // The empty list has to be turned away first, since index 0 would already be outside it. The
    // upper bound is excluded, so 4 points draw 0 to 3.
    const int index = engine::Random::Global().Range(0, static_cast<int>(patrolPoints.size()));
    const engine::Transform* point = patrolPoints[static_cast<size_t>(index)].get();
    return point ? point->position() : engine::Vector3{};
}

void AIManager::TestPositionVolumeCheckIn(AIInteriorVolumeCheck* thing) { testPositionVolume = thing; }

void AIManager::Dispose() {
    aiAgents.clear();
    players.clear();
    playerEntities.clear();
}

void RegisterAIManagerTypes() {
    // A static local is initialised once, so repeated calls register the type a single time.
    static const bool once = [] {
        QmReflect_QmAIManager();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::ai

// Only these fields are visible to reflection; the lists filled by check-ins and claims are left
// out. A new setting needs its own Field line here.
QM_REFLECT(QmAIManager) {
    using T = quelmark::ai::AIManager;
    engine::reflect::Type<T>("AIManager")
        .Base<engine::Component>()
        .Field("influenceGrid", &T::influenceGrid)
        .Field("patrolPoints", &T::patrolPoints)
        .Field("testPositionVolume", &T::testPositionVolume)
        .Field("hostileEngagementTimer", &T::hostileEngagementTimer)
        .Field("knockedDownTimer", &T::knockedDownTimer);
}
