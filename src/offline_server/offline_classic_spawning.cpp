// The round-based server before and at the start of a round: operator claims and releases,
// the extra items of every loadout, the bots' picks, the selection check, the spawn areas and
// their votes, the one-player-per-second spawn runs, the sweep that reveals defenders outside
// the building, and the hand-over to the bot module.
#include <algorithm>
#include <exception>
#include <string>
#include <typeindex>
#include <utility>

#include "backend/item_database_manager.hpp"
#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/match_records.hpp"
#include "offline_server/offline_classic.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"

namespace quelmark::offline_server {

namespace {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

constexpr const char* kNoDroneOperator = "OP10";
constexpr const char* kRhinoDroneID = "rhinoDrone";
// The held breach charge every attacking bot carries (it places "PL04" charges).
constexpr const char* kBotBreachChargeID = "breachChargeGadget";
// The sweep never runs more often than this, whatever the map data says.
constexpr float kShortestSweepSeconds = 0.1f;

// Both claim paths keep rookie ids off the claimed list, so one player's rookie does not block
// another player's claim to the same one.
bool IsRookie(const std::string& id) {
    return id == OfflineGamemodeBase::rookieAttacker || id == OfflineGamemodeBase::rookieDefender;
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Either mark is enough: the player's own or the one in his offline data.
bool IsBot(const MatchPlayer& player) { return player.isBot() || player.offlinePlayerData->isBot; }

// The payload of a request as a networked value, or none after one logged error.
std::shared_ptr<NetworkedValue> ValuePayload(const OfflineMessageReceivedEventsArgs& args, const char* what) {
    // The pointer form of any_cast gives null for another type instead of throwing, so this is a
    // plain test. A payload that holds a null pointer falls through to the conversion below.
    if (const auto* direct = std::any_cast<std::shared_ptr<NetworkedValue>>(&args.GetData()))
        if (*direct) return *direct;
    // A conversion that throws is turned into a log line here, so a malformed request does not
    // unwind through MessageReceived.
    try {
        if (auto value = args.GetDataAs<NetworkedValue>()) return value;
        engine::Debug::LogError(std::string("(OfflineClassicGamemode) Request ") + what + " without a payload; ignored");
    } catch (const std::exception&) {
        engine::Debug::LogError(std::string("(OfflineClassicGamemode) Request ") + what +
                                " with a payload of the wrong kind; ignored");
    }
    return nullptr;
}

// The operator id of a claim: a networked string or a plain string.
std::optional<std::string> OperatorIdPayload(const OfflineMessageReceivedEventsArgs& args) {
    if (const auto* plain = std::any_cast<std::string>(&args.GetData())) return *plain;
    std::shared_ptr<NetworkedValue> value = ValuePayload(args, "SelectOperator");
    // ValuePayload has already logged its error, so this exit stays silent; only a value that
    // holds no string is logged below.
    if (!value) return std::nullopt;
    std::string id;
    if (value->TryGetValue(id)) return id;
    engine::Debug::LogError("(OfflineClassicGamemode) Request SelectOperator without an operator id; ignored");
    return std::nullopt;
}

std::shared_ptr<NetworkedObject> ObjectAt(const std::string& id, const SerializeableTransform& place,
                                          NetworkHashtable data) {
    return std::make_shared<NetworkedObject>(id, place.position.GetVector3(), place.rotation.GetVector3(),
                                             engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>(std::move(data)));
}

}  // namespace

// ---------------------------------------------------------------- requests

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::MessageReceived(const MatchPlayerPtr& sender,
                                                               OfflineMessageReceivedEventsArgs& args) {
    // The base class sees each message first, also one without a sender. The requests handled
    // below all change a player's data and so need one.
    OfflineGamemode<TSettings, TData>::MessageReceived(sender, args);
    if (!sender) return;
    switch (static_cast<RQ>(args.Tag)) {
        case RQ::DefenderMapStatusUpdate:
            if (auto value = ValuePayload(args, "DefenderMapStatusUpdate")) UpdateVisibility(sender, *value);
            break;
        case RQ::SelectOperator:
            if (std::optional<std::string> id = OperatorIdPayload(args)) ClaimOperator(sender, std::move(*id));
            break;
        case RQ::DeselectOperator: UnclaimOperator(sender); break;
        default: break;
    }
}

// Gives the sender an operator and puts it on the claimed list. An unknown or taken id is replaced
// by the first free one in catalogue order: with A, B and C in the catalogue and A and B claimed,
// a request for B yields C. The client can therefore end up with another operator than it asked
// for.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::ClaimOperator(const MatchPlayerPtr& sender, std::string operatorId) {
    if (!sender) return;
    std::vector<std::string> claimed = claimedOperators();
    const std::vector<std::shared_ptr<backend::OperatorObject>> catalogue =
        backend::ItemDatabaseManager::GetOperatorObjectsSync();
    const bool known = std::any_of(catalogue.begin(), catalogue.end(),
                                   [&](const auto& op) { return op && op->itemId() == operatorId; });
    if (!known || Contains(claimed, operatorId)) {
        for (const auto& op : catalogue)
            if (op && !Contains(claimed, op->itemId())) {
                operatorId = op->itemId();
                break;
            }
    }
    // A reference to the player's own pointer, so a selection created here stays with him after
    // the call.
    auto& selection = sender->offlinePlayerData->selectionResult;
    if (!selection) selection = std::make_shared<SelectionResult>();
    selection->SetOperator(operatorId);
    // An empty id (no catalogue to choose from) claims nothing.
    if (!operatorId.empty() && !IsRookie(operatorId)) claimed.push_back(operatorId);
    PublishClaimedOperators(std::move(claimed));
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UnclaimOperator(const MatchPlayerPtr& sender) {
    if (!sender) return;
    auto& selection = sender->offlinePlayerData->selectionResult;
    if (!selection) selection = std::make_shared<SelectionResult>();
    std::vector<std::string> claimed = claimedOperators();
    // The search needs the old operator, so it has to come before SetOperator clears the
    // selection. An id that is not on the list, such as a rookie's, removes nothing, and the list
    // is published all the same.
    auto it = std::find(claimed.begin(), claimed.end(), selection->selectedOperator);
    if (it != claimed.end()) claimed.erase(it);
    selection->SetOperator(std::string());
    PublishClaimedOperators(std::move(claimed));
}

// Single path by which claims and releases reach the selection module, the stored list and the
// match settings, which keeps the three in step.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::PublishClaimedOperators(std::vector<std::string> list) {
    // The module gets its own copy, and it must be made before the list is moved away below; in
    // the other order the module could be handed an emptied list. The match settings are updated
    // last, once the new list is stored.
    if (auto selectionModule = this->template GetModule<SelectionModule>())
        selectionModule->SetOperatorsTakenRef(std::make_shared<std::vector<std::string>>(list));
    SetClaimedOperators(std::move(list));
    UpdateMatchSettings();
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UpdateVisibility(const MatchPlayerPtr& sender, const NetworkedValue& value) {
    bool outside = false;
    // A value of another type leaves the player's last known state as it was.
    if (!sender || !value.TryGetValue(outside)) {
        engine::Debug::LogError("(OfflineClassicGamemode) Request DefenderMapStatusUpdate without a bool; ignored");
        return;
    }
    // Only the state is stored here. Revealing the player is left to DetectDefendersOutside, which
    // reads the flag on its next pass.
    sender->offlinePlayerData->isOutsideBuilding = outside;
}

// ---------------------------------------------------------------- loadouts

template <class TSettings, class TData>
std::vector<std::string> OfflineClassicGamemode<TSettings, TData>::AddWeaponsToSelectionForPlayer(
    const MatchPlayerPtr& player, const SelectionResult& selection) {
    // Defenders get the four barricade items whatever operator they chose. A null player is not
    // treated as a defender and gets the list below.
    if (player && player->side == PlayerSide::Defender)
        return {OfflineGamemodeBase::windowBarricadeWeaponID, OfflineGamemodeBase::wallBarricadeWeaponID,
                OfflineGamemodeBase::doorBarricadeWeaponID, OfflineGamemodeBase::hatchBarricadeID};
    std::vector<std::string> items;
    if (selection.selectedOperator != kNoDroneOperator) items.emplace_back(OfflineGamemodeBase::droneUtilityID);
    items.emplace_back(OfflineGamemodeBase::grappleGunID);
    items.emplace_back(OfflineGamemodeBase::droneUtilityID);
    // An attacking bot answers a teammate's Plant ping with a breach charge.
    if (player && player->side == PlayerSide::Attacker && IsBot(*player)) items.emplace_back(kBotBreachChargeID);
    return items;
}

template <class TSettings, class TData>
engine::Routine OfflineClassicGamemode<TSettings, TData>::SelectLoadoutForBots() {
    std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings();
    if (!settings || !settings->gamemodeMatchSettings || !settings->gamemodeMatchSettings->useBots) co_return;
    co_await engine::WaitSeconds{kFirstBotPickSeconds};
    // The routine is suspended between picks, and players may join or leave meanwhile. The copy
    // keeps the loop valid and the players in it alive.
    const std::vector<MatchPlayerPtr> players = this->players();
    for (const MatchPlayerPtr& bot : players) {
        if (!bot || !IsBot(*bot)) continue;
        // Checked again for each bot, because the connection may go or the result be sent during
        // the wait after the previous pick.
        if (!this->connected() || this->resultSent()) co_return;
        auto selectionModule = this->template GetModule<SelectionModule>();
        if (!selectionModule) {
            engine::Debug::LogError("The in-process match server has no selection module; the bots pick nothing");
            co_return;
        }
        std::shared_ptr<SelectionResult> selection;
        {
            // The braces end the guard before the send and the wait, so it is not held while the
            // routine is suspended.
            typename OfflineGamemodeBase::ServerDraws draws(*this);
            selection = selectionModule->GenerateRandomSelection(bot, bot->side);
        }
        // A missing selection or a failed send ends the picking for the remaining bots as well,
        // not just for this one.
        if (!selection) co_return;
        bot->offlinePlayerData->selectionResult = selection;
        if (!this->Send(RS::PlayerSelectedLoadout, RecordPtr(selection))) co_return;
        if (!selection->selectedOperator.empty() && !IsRookie(selection->selectedOperator)) {
            // The list is read afresh for each bot, so claims that players made during the wait
            // are kept. Publishing it after the pick gives the selection module the new taken list
            // before the next bot chooses.
            std::vector<std::string> claimed = claimedOperators();
            claimed.push_back(selection->selectedOperator);
            PublishClaimedOperators(std::move(claimed));
            if (!this->connected()) co_return;
        }
        co_await engine::WaitSeconds{kBotPickIntervalSeconds};
    }
}

// Passes each player's selection through the selection module, stores what comes back and sends
// only the selections that changed. Without the module the picks stay as they are.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::ValidateSelectionsForPreparation() {
    auto selectionModule = this->template GetModule<SelectionModule>();
    if (!selectionModule) {
        engine::Debug::LogError("The in-process match server has no selection module; the picks are not checked");
        return;
    }
    const std::vector<MatchPlayerPtr> players = this->players();
    for (const MatchPlayerPtr& player : players) {
        if (!player) continue;
        bool changed = false;
        std::shared_ptr<SelectionResult> kept;
        {
            typename OfflineGamemodeBase::ServerDraws draws(*this);
            kept = selectionModule->ValidateLoadoutSelection(player, player->offlinePlayerData->selectionResult, changed);
        }
        // A null result keeps the player's previous selection. The new one is stored before it is
        // sent, so the server's own data is current even when the send fails.
        if (kept) player->offlinePlayerData->selectionResult = kept;
        if (changed && kept && !this->Send(RS::PlayerSelectedLoadout, RecordPtr(kept))) return;
    }
}

// ---------------------------------------------------------------- spawn areas

template <class TSettings, class TData>
std::vector<NetworkedObjectPtr> OfflineClassicGamemode<TSettings, TData>::SpawnSpawnPoints() {
    std::vector<NetworkedObjectPtr> objects;
    match::IClassicGamemodeData* data = classicData();
    if (!data) {
        engine::Debug::LogError("(OfflineClassicGamemode) The mode data has no spawn areas; no spawn points are made");
        return objects;
    }
    std::vector<std::shared_ptr<match::ClassicSpawnPoint>> areas;
    std::vector<std::shared_ptr<match::ClassicSpawnPointDefender>> left;
    // Empty entries are dropped first, so each index drawn below stands for a usable area.
    for (auto& d : data->GetDefenderSpawns())
        if (d) left.push_back(std::move(d));
    {
        typename OfflineGamemodeBase::ServerDraws draws(*this);
        // Draws without repetition, since a drawn area is erased from the rest. With five areas
        // and a maximum of three, three different ones come out; with two areas the loop ends
        // after two.
        for (int32_t n = 0; n < data->maxDefenderSpawns() && !left.empty(); ++n) {
            const size_t index = this->random().Index(left.size());
            areas.push_back(left[index]);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    // Attacker areas are not drawn: each of them takes part, after the defenders' in the list.
    for (auto& a : data->GetAttackerSpawns())
        if (a) areas.push_back(std::move(a));
    for (const auto& area : areas) {
        NetworkedObjectPtr object = area->CreateSpawnPointObject(area->position, area->rotation);
        if (!object) continue;
        this->InstantiateServerObject(object, false);
        objects.push_back(std::move(object));
    }
    return objects;
}

// Settles the vote for one kind of area and stores the winner. Only areas whose object has a vote
// counter can win. Returns null when there is no mode data, or when neither the vote nor the
// random fallback gives an area of type T.
template <class TSettings, class TData>
template <class T>
std::shared_ptr<T> OfflineClassicGamemode<TSettings, TData>::GetMostVotedSpawn(PlayerSide side) {
    std::shared_ptr<IGamemodeData> data = this->GetGamemodeData();
    if (!data) return nullptr;
    std::shared_ptr<T> best;
    int32_t bestVotes = 0;
    for (const std::shared_ptr<T>& area : data->template GetSpawnPoints<T>()) {
        if (!area || !area->spawnPointReference) continue;
        auto* counter = area->spawnPointReference->template GetComponent<OfflineSpawnpoint>();
        if (!counter) continue;
        // The strict comparison lets the earlier area win a tie: votes of 2, 3 and 3 choose the
        // second. When nobody voted, the first area with a counter wins, not a random one.
        if (!best || counter->votes() > bestVotes) {
            best = area;
            bestVotes = counter->votes();
        }
    }
    // The random choice applies only when no area had a counter at all. The cast gives null if the
    // area drawn is of another kind, and then nothing is stored.
    if (!best) {
        typename OfflineGamemodeBase::ServerDraws draws(*this);
        best = std::dynamic_pointer_cast<T>(data->GetRandomSpawnForTeam(side, true));
    }
    // Stored under the area's type, so the attackers' and the defenders' choices stand side by
    // side and a later vote replaces only its own kind.
    if (best) chosenSpawnpoints[std::type_index(typeid(T))] = best;
    return best;
}

// Maps the side to the area type under which the choice is stored. A typed local is needed because
// the other overload fills a pointer of exactly that type. The output is written even when the
// result is false, so callers must go by the return value.
template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::TryGetChosenSpawnPoint(PlayerSide side, std::shared_ptr<SpawnPoint>& spawn) {
    bool found = false;
    if (side == PlayerSide::Attacker) {
        std::shared_ptr<match::ClassicSpawnPointAttacker> a;
        found = TryGetChosenSpawnPoint(a);
        spawn = a;
    } else if (side == PlayerSide::Defender) {
        std::shared_ptr<match::ClassicSpawnPointDefender> d;
        found = TryGetChosenSpawnPoint(d);
        spawn = d;
    } else {
        std::shared_ptr<match::ClassicSpawnPoint> any;
        found = TryGetChosenSpawnPoint(any);
        spawn = any;
    }
    return found;
}

// ---------------------------------------------------------------- the stages' spawning

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnPreparationPhase() {
    // Both votes are settled before any spawn run starts, because GetSpawnForPlayer takes the
    // defenders' places from the stored choice.
    GetMostVotedSpawn<match::ClassicSpawnPointDefender>(PlayerSide::Defender);
    std::shared_ptr<match::ClassicSpawnPointAttacker> attackerArea =
        GetMostVotedSpawn<match::ClassicSpawnPointAttacker>(PlayerSide::Attacker);
    // Defenders enter as operators now, while the attackers' run below passes false and gives them
    // drones. The callback holds this object's address across the run's waits, so the mode must
    // outlive the routine.
    this->StartRoutine(SpawnNetworkedObjectsOverTimeForPlayers(this->GetPlayersFromSide(PlayerSide::Defender), true,
                                                               [this] { OnDefendersSpawnedIn(); }));
    if (!this->connected()) return;
    this->StartRoutine(
        SpawnNetworkedObjectsOverTimeForPlayers(this->GetPlayersFromSide(PlayerSide::Attacker), false, nullptr));
    if (!this->connected()) return;
    // Only the voted attacker area has its collider switched on; the other attacker areas are not
    // touched here.
    if (attackerArea && attackerArea->spawnPointReference)
        if (auto* trigger = attackerArea->spawnPointReference->template GetComponent<OfflineClassicSpawnPoint>())
            trigger->SetIsActiveCollider(true);
    if (match::IClassicGamemodeData* data = classicData())
        for (const auto& area : data->GetDefenderSpawns()) {
            // Areas that already have an object are passed over, so none gets a second one. Those
            // left are the ones SpawnSpawnPoints made no object for.
            if (!area || area->spawnPointReference) continue;
            NetworkedObjectPtr object = area->CreateSpawnPointObject(area->position, area->rotation);
            if (!object) continue;
            this->InstantiateServerObject(object, true);
            if (!this->connected()) return;
        }
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnGamePhase() {
    // The attackers' second run: after the drones of the preparation phase they now get their
    // operators, at the places GetSpawnForPlayer gives for the game phase.
    this->StartRoutine(SpawnNetworkedObjectsOverTimeForPlayers(this->GetPlayersFromSide(PlayerSide::Attacker), true,
                                                               [this] { OnAttackersSpawnedIn(); }));
}

template <class TSettings, class TData>
std::optional<SerializeableTransform> OfflineClassicGamemode<TSettings, TData>::GetSpawnForPlayer(
    const MatchPlayerPtr& player, int32_t index) {
    // The index is the player's position in the list of the spawn run, and each index has its own
    // place. With four places, index 4 gets none and that player is skipped by the run.
    if (!player || index < 0) return std::nullopt;
    const auto at = [index](const std::vector<SerializeableTransform>& places) -> std::optional<SerializeableTransform> {
        if (static_cast<size_t>(index) >= places.size()) return std::nullopt;
        return places[static_cast<size_t>(index)];
    };
    std::shared_ptr<match::ClassicSpawnPointDefender> defenderArea;
    // A defender without a chosen area falls through and leaves at the side test below with no
    // place.
    if (player->side == PlayerSide::Defender && TryGetChosenSpawnPoint(defenderArea))
        return at(defenderArea->childSpawnPoints);
    // Attackers use the area selected for the player himself, not the most voted one, so teammates
    // may start at different areas.
    auto own = std::dynamic_pointer_cast<match::ClassicSpawnPointAttacker>(this->GetSelectedSpawnPointFromPlayer(player));
    if (!own || player->side != PlayerSide::Attacker) return std::nullopt;
    // The stage decides between the drone places and the operator places of the same area. In any
    // other stage an attacker has no place.
    if (this->matchState() == MatchState::PreparationPhase) return at(own->droneSpawns);
    if (this->matchState() == MatchState::GamePhase) return at(own->childSpawnPoints);
    return std::nullopt;
}

template <class TSettings, class TData>
std::string OfflineClassicGamemode<TSettings, TData>::GetDrone(const std::string& operatorId) {
    // An empty operator id, as in a selection made up for a player who has none, gives the
    // ordinary drone.
    return operatorId == kNoDroneOperator ? kRhinoDroneID : OfflineGamemodeBase::droneID;
}

// Spawns one object per eligible player with a wait after each, then calls the callback if there
// is one. The list and the callback are taken by value on purpose: they live in the coroutine's
// frame, whereas a reference to the caller's temporary would dangle after the first wait.
template <class TSettings, class TData>
engine::Routine OfflineClassicGamemode<TSettings, TData>::SpawnNetworkedObjectsOverTimeForPlayers(
    std::vector<MatchPlayerPtr> players, bool isOperator, std::function<void()> callback) {
    // A run belongs to the stage it starts in; when the round moves on first, the rest of it
    // would put objects into a round that has ended.
    const MatchState stage = this->matchState();
    for (size_t i = 0; i < players.size(); ++i) {
        // Repeated before each player, since the stage, the result and the connection can all
        // change during the wait.
        if (!this->connected() || this->resultSent() || this->matchState() != stage) co_return;
        const MatchPlayerPtr& player = players[i];
        // A skipped player costs no waiting time but still uses up his index. If the second of
        // three players is skipped, the third still gets the third place and no one takes the gap.
        if (!player || player->offlinePlayerData->isSpectating || !player->loadedIntoScene) continue;
        std::optional<SerializeableTransform> place = GetSpawnForPlayer(player, static_cast<int32_t>(i));
        if (!place) continue;
        std::shared_ptr<SelectionResult> selection = player->offlinePlayerData->selectionResult;
        if (!selection) selection = std::make_shared<SelectionResult>();
        NetworkHashtable data;
        // Only an operator carries the selection in its data; a drone gets an empty table, as its
        // kind is already settled by the id.
        if (isOperator) data.Add("selection", RecordPtr(selection));
        const std::string id = isOperator ? std::string(OfflineGamemodeBase::playerControllerID)
                                          : GetDrone(selection->selectedOperator);
        {
            // The guard ends with the braces, before the routine is suspended for the interval.
            typename OfflineGamemodeBase::ServerDraws draws(*this);
            this->InstantiateObject(player, ObjectAt(id, *place, std::move(data)));
        }
        co_await engine::WaitSeconds{kSpawnIntervalSeconds};
    }
    // A run with a callback waits one more interval. Three spawned players come at 0, 1 and 2
    // intervals, the loop ends at 3 and the callback follows at about 4. It is called even when
    // every player was skipped.
    if (!callback) co_return;
    co_await engine::WaitSeconds{kSpawnIntervalSeconds};
    // If the stage ended during the waits, the callback is dropped, so the step that follows the
    // spawning does not run in a later stage.
    if (!this->connected() || this->resultSent() || this->matchState() != stage) co_return;
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    callback();
}

// ---------------------------------------------------------------- the sweep and the bots

template <class TSettings, class TData>
engine::Routine OfflineClassicGamemode<TSettings, TData>::DetectDefendersOutside() {
    while (true) {
        if (!this->connected() || this->resultSent()) co_return;
        // By index over the live list: the sweep runs all match long and copies nothing.
        for (size_t i = 0; i < this->players().size(); ++i) {
            // Copies the pointer rather than binding to the list's entry, so the player and the
            // data read below stay alive if the list changes during the call.
            const MatchPlayerPtr player = this->players()[i];
            if (!player || player->side != PlayerSide::Defender) continue;
            const OfflinePlayerData& data = *player->offlinePlayerData;
            // The flag comes from the client's DefenderMapStatusUpdate request and may be left
            // over from before the player died or began to spectate, hence the two further tests.
            if (!data.isOutsideBuilding || data.isSpectating || data.isDead) continue;
            NetworkedObjectPtr body = match::OperatorObject(data);
            auto* marker = body ? body->GetComponent<OfflineMarkerComponent>() : nullptr;
            if (!marker) continue;
            int32_t score = 0;
            // The defender is passed as the player of his own detection, with true as the last
            // argument, where SetObjectiveDetected passes false.
            marker->Detected(player, score, true);
            if (!this->connected()) co_return;
        }
        match::IClassicGamemodeData* classic = classicData();
        const float interval = classic ? classic->timeToSpotPlayerOutside() : 1.0f;
        // The lower bound keeps the endless loop from running without a real pause: an interval of
        // 0 in the map data becomes 0.1 seconds. Without mode data the sweep runs once a second.
        co_await engine::WaitSeconds{std::max(interval, kShortestSweepSeconds)};
    }
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::InitializeBotsModule() {
    // The bot module receives a callback that holds this object's address, so the mode must
    // outlive each use of it.
    InitializeServerBots(*this, [this](const std::vector<MatchPlayerPtr>& list) { return GetBotPlayerToRemove(list); });
}

// Picks the bot whose removal evens out the sides. With five defenders and four attackers, the
// first defender bot in the list is returned.
template <class TSettings, class TData>
MatchPlayerPtr OfflineClassicGamemode<TSettings, TData>::GetBotPlayerToRemove(const std::vector<MatchPlayerPtr>& bots) {
    const size_t defenders = this->GetPlayersFromSide(PlayerSide::Defender).size();
    const size_t attackers = this->GetPlayersFromSide(PlayerSide::Attacker).size();
    if (defenders != attackers) {
        const PlayerSide wanted = defenders > attackers ? PlayerSide::Defender : PlayerSide::Attacker;
        for (const MatchPlayerPtr& bot : bots)
            if (bot && bot->side == wanted) return bot;
        // If the larger side has no bot in the list, none is offered, as taking one from the
        // smaller side would widen the gap.
        return nullptr;
    }
    // With equal sides any bot will do, so one is drawn at random. The empty list must be caught
    // first, because there is no valid index to draw from it.
    if (bots.empty()) return nullptr;
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    return bots[this->random().Index(bots.size())];
}

// The spawning members are defined in this source file, so each settings and data pair has to be
// named here for other files to link against them.
template class OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData>;
template class OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData>;
template class OfflineClassicGamemode<IntelGatherGamemodeSettings, match::IntelGatherGamemodeData>;

}  // namespace quelmark::offline_server
