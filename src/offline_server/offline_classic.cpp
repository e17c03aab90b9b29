/*
 * Runs the course of a round-based match: it puts joining players on teams, builds the list of
 * stages, and reacts to deaths and stage changes until one team has enough wins. A round ends
 * either through OnPlayerDied, which gives the round away and then skips the clock to the round
 * end, or by the clock alone, in which case EnterRoundEnd finds the round unscored and awards it.
 * EnterRoundEnd settles scores and swaps sides, and LeaveRoundEnd clears the players' objects for
 * the next round. The methods share the score, the team-to-side map, the round number and the
 * settings' table that goes to the client. Sending can end the connection, so many steps check the
 * result of Send or connected() before they go on.
 */
#include "offline_server/offline_classic.hpp"

#include <utility>

#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/modifiers.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_ffa.hpp"
#include "offline_server/offline_modules.hpp"

namespace quelmark::offline_server {

namespace {

using RS = GameServerResponseTags;

// Any team but Resistance gives "LastOrder", so a caller has to rule out None itself, as
// UpdateScore does.
const char* TeamKey(PlayerTeam team) { return team == PlayerTeam::Resistance ? "Resistance" : "LastOrder"; }

// Any side but Attacker, None included, gives Attacker.
PlayerSide Opposite(PlayerSide side) { return side == PlayerSide::Attacker ? PlayerSide::Defender : PlayerSide::Attacker; }

// Any team but LastOrder gives LastOrder, so None has LastOrder as its opponent.
PlayerTeam OtherTeam(PlayerTeam team) {
    return team == PlayerTeam::LastOrder ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
}

}  // namespace

// ---------------------------------------------------------------- the settings' table

template <class TSettings, class TData>
std::vector<std::string> OfflineClassicGamemode<TSettings, TData>::claimedOperators() const {
    // The method is const but may still add the key, because the table is reached through the
    // shared settings. Callers get their own list and have to store a changed one with
    // SetClaimedOperators.
    std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings();
    if (!settings) return {};
    std::vector<std::string> list;
    if (settings->matchCustomProperties.TryGetValue(kClaimedOperatorsKey, list)) return list;
    // Reached when no list could be read. The check leaves an entry that is already there under
    // this key as it is.
    if (!settings->matchCustomProperties.HasKey(kClaimedOperatorsKey))
        settings->matchCustomProperties.Add(kClaimedOperatorsKey, std::vector<std::string>());
    return {};
}

// Without settings the list is dropped silently. Nothing is sent, so the client learns of the
// change at the next UpdateMatchSettings.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetClaimedOperators(std::vector<std::string> list) {
    std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings();
    if (settings) settings->matchCustomProperties.UpdateKeyValue(kClaimedOperatorsKey, std::move(list));
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UpdateMatchSettings() {
    std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings();
    if (!settings) return;
    // The result of Send is not passed on, so callers that go on working with the client ask
    // connected() afterwards.
    this->Send(RS::MatchSettingsUpdate, RecordPtr(PublishedMatchProperties(*settings)));
}

// Changes the table only; UpdateMatchSettings has to follow before the client sees the new
// numbers.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::WriteScores() {
    std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings();
    if (!settings) return;
    settings->matchCustomProperties.UpdateKeyValue(TeamKey(PlayerTeam::LastOrder), score[PlayerTeam::LastOrder]);
    settings->matchCustomProperties.UpdateKeyValue(TeamKey(PlayerTeam::Resistance), score[PlayerTeam::Resistance]);
}

// Without settings the limit is 0. Scores start at 0, so MatchIsDecided then answers true at once
// and no further round is started.
template <class TSettings, class TData>
int32_t OfflineClassicGamemode<TSettings, TData>::MaxRounds() const {
    std::shared_ptr<TSettings> settings = this->gamemodeSettings();
    return settings ? settings->maxRounds : 0;
}

// Compares single teams with the limit, not the sum of both: with maxRounds 3, a score of 2 to 2
// plays on and 3 to 1 is decided.
template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::MatchIsDecided() const {
    const int32_t maxRounds = MaxRounds();
    for (const auto& [team, won] : score)
        if (won >= maxRounds) return true;
    return false;
}

// ---------------------------------------------------------------- teams, sides and scores

template <class TSettings, class TData>
std::vector<MatchPlayerPtr> OfflineClassicGamemode<TSettings, TData>::GetPlayersFromSide(PlayerSide side) const {
    std::vector<MatchPlayerPtr> list;
    for (const MatchPlayerPtr& p : this->players())
        if (p && p->side == side) list.push_back(p);
    return list;
}

// The map is empty until SwapSides has run for the first time, and the answer is None until then.
template <class TSettings, class TData>
PlayerTeam OfflineClassicGamemode<TSettings, TData>::GetTeamFromSide(PlayerSide side) const {
    for (const auto& [team, teamSide] : associatedTeamToSide)
        if (teamSide == side) return team;
    return PlayerTeam::None;
}

// Being dead is read from the isSpectating mark. OnPlayerDied sets it, and both EnterRoundEnd and
// LeaveRoundEnd clear it, so the count covers the current round.
template <class TSettings, class TData>
int32_t OfflineClassicGamemode<TSettings, TData>::GetDeadTeamMembers(PlayerTeam team) const {
    int32_t dead = 0;
    for (const MatchPlayerPtr& p : this->players())
        if (p && p->team == team && p->offlinePlayerData->isSpectating) ++dead;
    return dead;
}

// Bots count like humans. OnPlayerDied compares this number with the dead ones to recognise a team
// wipe.
template <class TSettings, class TData>
int32_t OfflineClassicGamemode<TSettings, TData>::GetAllTeamMembers(PlayerTeam team) const {
    int32_t all = 0;
    for (const MatchPlayerPtr& p : this->players())
        if (p && p->team == team) ++all;
    return all;
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UpdateScore(PlayerTeam team) {
    // This check also keeps the map to its two entries: score[team] would create a new one for
    // None, and MatchIsDecided looks at every entry in the map.
    if (team != PlayerTeam::Resistance && team != PlayerTeam::LastOrder) {
        engine::Debug::LogError("A round was given to no team; the score stays as it is");
        return;
    }
    score[team] += 1;
    WriteScores();
    UpdateMatchSettings();
}

template <class TSettings, class TData>
PlayerTeam OfflineClassicGamemode<TSettings, TData>::GetWinningTeam() const {
    // at() throws on a missing key. Both teams are in the map from construction, and nothing here
    // removes them.
    const int32_t resistance = score.at(PlayerTeam::Resistance);
    const int32_t lastOrder = score.at(PlayerTeam::LastOrder);
    if (resistance > lastOrder) return PlayerTeam::Resistance;
    if (lastOrder > resistance) return PlayerTeam::LastOrder;
    return PlayerTeam::None;
}

// Only Resistance's side is worked out; LastOrder gets the opposite one, so the two teams cannot
// end up on the same side. Example: after SwapSides(false, false) a Resistance that defended
// attacks, and LastOrder defends.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SwapSides(bool initialize, bool random) {
    PlayerSide resistance = PlayerSide::Defender;
    if (random) {
        typename OfflineGamemodeBase::ServerDraws draws(*this);
        resistance = static_cast<PlayerSide>(this->random().Range(1, 3));
    } else {
        const auto it = associatedTeamToSide.find(PlayerTeam::Resistance);
        // When initializing, or with no side stored yet, Defender is taken as the current side, so
        // without a random draw Resistance starts as Attacker.
        const PlayerSide current =
            initialize || it == associatedTeamToSide.end() ? PlayerSide::Defender : it->second;
        resistance = Opposite(current);
    }
    associatedTeamToSide = {{PlayerTeam::Resistance, resistance}, {PlayerTeam::LastOrder, Opposite(resistance)}};
    // At initialization just the map is filled. Players get their side from it in OnPlayerJoined.
    if (initialize) return;
    // The loop runs over its own copy, so a change to the server's player list while messages go
    // out cannot invalidate it.
    const std::vector<MatchPlayerPtr> list = this->players();
    for (const MatchPlayerPtr& p : list) {
        if (!p) continue;
        const auto it = associatedTeamToSide.find(p->team);
        // A player whose team is not in the map keeps his side, but his update is sent all the
        // same.
        if (it != associatedTeamToSide.end()) p->SetSide(it->second);
        auto update = std::make_shared<PlayerTeamUpdate>();
        update->playerID = p->playerID;
        update->playerSide = p->side;
        update->playerTeam = p->team;
        if (!this->Send(RS::PlayerChangedTeam, RecordPtr(update))) return;
    }
}

// Reads the sides as they were played, so it has to run before SwapSides. If no team holds the
// Defender side, UpdateScore gets None, logs it and leaves the score alone.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::UpdateScoreOnRoundEnd() {
    UpdateScore(GetTeamFromSide(PlayerSide::Defender));
}

// ---------------------------------------------------------------- set-up

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetupMatchStageTimer() {
    // Both are needed below: the settings give the stage lengths and the clock takes the finished
    // list. The stage callbacks capture this, so the clock must not call them once the server is
    // gone.
    std::shared_ptr<TSettings> settings = this->gamemodeSettings();
    if (!settings || !this->matchTimer) {
        engine::Debug::LogError("The round-based match server has no settings or clock; no stages are set up");
        return;
    }
    auto list = std::make_shared<MatchStageList>();
    MatchStagePtr lobby =
        MakeFeaturedStage(MatchState::WaitingForMorePlayersInLobbyPhase, MatchStageRule::Default, 0, [this](IMatchServer*) {
            return this->arePlayersReadyToInitalizeMatch() && this->match &&
                   static_cast<int32_t>(this->players().size()) >= this->match->minPlayers();
        });
    // The extra time belongs to the completed lobby condition: enough players have to be there and
    // ready before it matters.
    lobby->timeAfterStateCompletionInSeconds = settings->timeToInitializeMatch;
    list->push_back(lobby);
    list->push_back(MakeFeaturedStage(MatchState::WaitingForPlayersToLoadIntoTheScenePhase,
                                      MatchStageRule::AcceptTimeOrCondition, settings->waitForPlayersTimeToLoadInScene,
                                      [this](IMatchServer*) { return this->arePlayersInTheScene(); }));
    list->push_back(MakeFeaturedStage(MatchState::WaitingForPlayersToBeReadyInMatchPhase,
                                      MatchStageRule::AcceptTimeOrCondition, settings->selectionPhaseTime,
                                      [this](IMatchServer*) { return this->arePlayersReady(); }));
    MatchStagePtr cinematics =
        MakeFeaturedStage(MatchState::MatchCinematicsPhase, MatchStageRule::Default, settings->cinematicsTime);
    list->push_back(cinematics);
    list->push_back(MakeFeaturedStage(MatchState::PreparationPhase, MatchStageRule::Default, settings->timeForPreparation));
    list->push_back(MakeFeaturedStage(MatchState::GamePhase, MatchStageRule::Default, settings->gamephaseTime));
    MatchStagePtr roundEnd = MakeFeaturedStage(MatchState::RoundEndedPhase, MatchStageRule::Default, settings->roundEndTime);
    // This makes the rounds loop. While the match is open, the clock is sent back to the ready
    // stage and Cancel keeps it from moving on to MatchEndedPhase; once a team has enough wins,
    // Continue lets the list run on. With maxRounds 3, a score of 2 to 1 repeats and 3 to 1
    // continues.
    roundEnd->validateFunc = [this](IMatchServer*) {
        if (MatchIsDecided()) return ValidationResult::Continue;
        this->matchTimer->RepeatStage(MatchState::WaitingForPlayersToBeReadyInMatchPhase);
        return ValidationResult::Cancel;
    };
    list->push_back(roundEnd);
    list->push_back(MakeFeaturedStage(MatchState::MatchEndedPhase, MatchStageRule::Default, 0));
    this->matchTimer->AddStages(list);
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::Initialized() {
    // 1. The global events of the damage components.
    if (!classicListening_) {
        // The events are global and hold a binding to this object, so OnDestroy has to remove the
        // same three. The flag keeps a second call of Initialized from registering them twice.
        OnObjectiveClaimedByPlayerEvent::AddGlobalListener(
            OnObjectiveClaimedByPlayerEvent::Listener::template Bind<&OfflineClassicGamemode::OnClaimedEvent>(this));
        OnObjectiveUnclaimedByPlayerEvent::AddGlobalListener(
            OnObjectiveUnclaimedByPlayerEvent::Listener::template Bind<&OfflineClassicGamemode::OnUnclaimedEvent>(this));
        ValidateKnockedOutPlayersEvent::AddGlobalListener(
            ValidateKnockedOutPlayersEvent::Listener::template Bind<&OfflineClassicGamemode::OnValidateKnockedOut>(this));
        classicListening_ = true;
    }
    // 2. The sides are drawn.
    SwapSides(true, true);
    // 3. Scores and the round.
    if (std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings()) {
        // The table is filled before UpdateMatchSettings below, so the first message already
        // carries both scores at 0, round 1 and an empty claimed list.
        NetworkHashtable& table = settings->matchCustomProperties;
        table.UpdateKeyValue(TeamKey(PlayerTeam::LastOrder), int32_t{0});
        table.UpdateKeyValue(TeamKey(PlayerTeam::Resistance), int32_t{0});
        table.UpdateKeyValue(kRoundKey, currentRound_);
        table.UpdateKeyValue(kClaimedOperatorsKey, std::vector<std::string>());
    }
    UpdateMatchSettings();
    if (!this->connected()) return;
    // 4. A pick without a spawn area gets a random one of the player's side.
    if (auto selection = this->template GetModule<SelectionModule>()) {
        // The callback returns true just when it has changed the pick. A pick that names a spawn
        // area, a missing player or a failed draw leaves it untouched and returns false.
        selection->AddValidationToSelectionOfPlayer([this](const MatchPlayerPtr& player, SelectionResult& pick) {
            if (pick.spawnPointID != -1 || !player) return false;
            std::shared_ptr<IGamemodeData> data = this->GetGamemodeData();
            std::shared_ptr<SpawnPoint> spawn = data ? data->GetRandomSpawnAndAssignPlayer(*player, true) : nullptr;
            if (!spawn) return false;
            pick.spawnPointID = spawn->ID;
            return true;
        });
        // The module gets its own list, separate from the one in the settings' table. Whoever
        // changes the claimed operators has to keep both in step, as EnterRoundEnd does when it
        // empties them.
        selection->SetOperatorsTakenRef(std::make_shared<std::vector<std::string>>(claimedOperators()));
    } else {
        engine::Debug::LogError("The round-based match server has no selection module; picks are not checked");
    }
    // 5. Only defenders fortify.
    if (auto fortifications = this->template GetModule<FortificationModule>())
        fortifications->allowFortifyingForPlayer = [](const MatchPlayer& p) { return p.side == PlayerSide::Defender; };
    // 6. Players are knocked out before they die.
    if (std::shared_ptr<IGamemodeData> data = this->GetGamemodeData()) data->AddToCustomData(kAllowKnockedOutKey, true);
    // 7. The sweep for defenders outside and the bots.
    sweepRoutine_ = this->StartRoutine(DetectDefendersOutside());
    InitializeBotsModule();
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnDestroy() {
    // The flag pairs the removal with the registration in Initialized: a server that never got
    // that far removes nothing, and a second call does nothing here. The base class is torn down
    // last.
    if (classicListening_) {
        OnObjectiveClaimedByPlayerEvent::RemoveGlobalListener(
            OnObjectiveClaimedByPlayerEvent::Listener::template Bind<&OfflineClassicGamemode::OnClaimedEvent>(this));
        OnObjectiveUnclaimedByPlayerEvent::RemoveGlobalListener(
            OnObjectiveUnclaimedByPlayerEvent::Listener::template Bind<&OfflineClassicGamemode::OnUnclaimedEvent>(this));
        ValidateKnockedOutPlayersEvent::RemoveGlobalListener(
            ValidateKnockedOutPlayersEvent::Listener::template Bind<&OfflineClassicGamemode::OnValidateKnockedOut>(this));
        classicListening_ = false;
    }
    OfflineGamemode<TSettings, TData>::OnDestroy();
}

// ---------------------------------------------------------------- joining

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnPlayerJoined(const MatchPlayerPtr& player) {
    if (!player) return;
    // A player counts as a bot if either he or his offline data says so.
    const bool human = !player->isBot() && !player->offlinePlayerData->isBot;
    const MatchPtr& m = this->match;
    // In a match set up by a player the side is already chosen, so the usual order is turned
    // round: the team follows from the side. Bots do not take this path and are balanced below.
    if (human && m && m->matchType == MatchType::PlayerCreated) {
        player->SetTeam(GetTeamFromSide(player->side));
        return;
    }
    PlayerTeam team = PlayerTeam::None;
    const std::string& party = player->offlinePlayerData->partyId;
    if (human && !party.empty()) {
        const int32_t maxPlayers = m && m->settings ? m->settings->maxPlayers : 0;
        for (const MatchPlayerPtr& p : this->players()) {
            // The first other party member found settles the question, since the loop ends with
            // him whether or not his team is taken. If it is not, team stays None and the
            // balancing below decides.
            if (!p || p == player || p->offlinePlayerData->partyId != party) continue;
            if (p->team != PlayerTeam::None && GetAllTeamMembers(p->team) + 1 < maxPlayers / 2) team = p->team;
            break;
        }
    }
    if (team == PlayerTeam::None) {
        // The joining player counts for neither team: a bot passes through here twice, and
        // counting it for the team it is in already would tip a full three against three.
        int32_t resistance = 0;
        int32_t lastOrder = 0;
        for (const MatchPlayerPtr& p : this->players()) {
            if (!p || p == player) continue;
            resistance += p->team == PlayerTeam::Resistance;
            lastOrder += p->team == PlayerTeam::LastOrder;
        }
        // The smaller team gets the player and a tie goes to Resistance: with 2 in Resistance and
        // 1 in LastOrder he joins LastOrder, with 2 and 2 he joins Resistance.
        team = lastOrder < resistance ? PlayerTeam::LastOrder : PlayerTeam::Resistance;
    }
    player->SetTeam(team);
    const auto it = associatedTeamToSide.find(team);
    // The side comes from the map and not from what the player had before, so joining in a later
    // round gives him the side his team plays now.
    player->SetSide(it != associatedTeamToSide.end() ? it->second : PlayerSide::None);
}

// ---------------------------------------------------------------- deaths

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                                                            const std::shared_ptr<NetworkedObject>& victim) {
    OfflineGamemodeBase::OnPlayerDied(offender, victim);
    MatchPlayerPtr victimPlayer = victim ? this->GetPlayer(*victim) : nullptr;
    if (!victimPlayer) {
        engine::Debug::LogError("A death of an object no match player owns; ignored");
        return;
    }
    // An offender nobody owns (a server object, a player gone) is no one's kill: the death is
    // not counted as the victim's own.
    MatchPlayerPtr offenderPlayer = offender ? this->GetPlayer(*offender) : nullptr;
    victimPlayer->SetDeaths(victimPlayer->deaths() + 1);
    // Has to be set before the wipe check below. GetDeadTeamMembers counts this mark, and without
    // it the last player's own death would be missed.
    victimPlayer->offlinePlayerData->isSpectating = true;
    victimPlayer->offlinePlayerData->isOutsideBuilding = false;
    if (OfflineUnityClient* loopback = this->client.get()) {
        match::SynchronizeCustomProperties(*victimPlayer, *loopback);
        if (!this->connected()) return;
        if (offenderPlayer) match::SynchronizeCustomProperties(*offenderPlayer, *loopback);
        if (!this->connected()) return;
    }
    if (offenderPlayer && offenderPlayer->side != victimPlayer->side) offenderPlayer->SetKills(offenderPlayer->kills() + 1);
    this->HandleAssistsOnPlayerDeath(victim, offender);
    if (!this->connected()) return;

    const PlayerTeam victimTeam = victimPlayer->team;
    // With three players in the team, the third death makes 3 >= 3 and the mode is then asked
    // whether a wipe may end the round. During the round end nothing is scored, so a late death
    // cannot hand out a second win.
    if (this->matchState() != MatchState::RoundEndedPhase && GetDeadTeamMembers(victimTeam) >= GetAllTeamMembers(victimTeam) &&
        CanSkipToRoundEnd(victimPlayer, offenderPlayer)) {
        // A kill by the other team goes to it; one's own death, a teammate's kill and a death
        // nobody caused give the round to the victim's opponents.
        const bool byOpponent = offenderPlayer && offenderPlayer->team != PlayerTeam::None && offenderPlayer->team != victimTeam;
        // The score must be given before the skip. EnterRoundEnd compares the sum of wins with the
        // round number, and would otherwise award the same round to the defenders.
        UpdateScore(byOpponent ? offenderPlayer->team : OtherTeam(victimTeam));
        if (!this->connected()) return;
        if (this->matchTimer) this->matchTimer->SkipToStage(MatchState::RoundEndedPhase);
        if (!this->connected()) return;
    }
    // The state is read again because the skip above may have ended the round. In that case the
    // item is not dropped, and LeaveRoundEnd takes the mark from its carrier.
    if (victimPlayer->hasObjectiveUtility() && this->matchState() != MatchState::RoundEndedPhase)
        DropObjectiveUtility(victimPlayer);
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnValidateKnockedOut(const PlayerSide& side) {
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    CheckedKnockedPlayers(side);
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::CheckedKnockedPlayers(PlayerSide side) {
    // GetPlayersFromSide returns a separate list, so the deaths set off in the loop do not disturb
    // it.
    for (const MatchPlayerPtr& p : GetPlayersFromSide(side)) {
        NetworkedObjectPtr op = match::OperatorObject(*p->offlinePlayerData);
        NetworkView* view = op ? match::ViewOf(*op) : nullptr;
        auto* hitable = view ? view->gameObject().template GetComponent<OfflinePlayerHitable>() : nullptr;
        // Passes over a player who has no operator object, no view or no hitable component.
        if (!hitable) continue;
        // The last recorded offender and weapon are handed on, so the death can be credited to
        // whoever hit the player last.
        hitable->EmitDeathEvent(hitable->lastOffenderObject, hitable->lastOffenderWeapon, false);
        if (!this->connected()) return;
    }
}

// ---------------------------------------------------------------- the round's states

template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::SendSpawned(const std::vector<NetworkedObjectPtr>& objects) {
    std::vector<RecordPtr> list(objects.begin(), objects.end());
    return this->Send(RS::SpawnMultipleNetworkedObjects, std::move(list));
}

// Takes the records by value and moves each into a shared pointer, the form in which Send takes a
// list.
template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::SendDestroyed(std::vector<NetworkBaseClass> records) {
    std::vector<RecordPtr> list;
    list.reserve(records.size());
    for (NetworkBaseClass& r : records) list.push_back(std::make_shared<NetworkBaseClass>(std::move(r)));
    return this->Send(RS::DestroyMultipleNetworkedObjects, std::move(list));
}

template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::SendSpawnPoints() {
    return SendSpawned(SpawnSpawnPoints());
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnMatchStateChanged(MatchState oldState, MatchState newState) {
    OfflineGamemodeBase::OnMatchStateChanged(oldState, newState);
    if (!this->connected()) return;
    // Leaving the old state is handled before entering the new one. The first round gets its spawn
    // points here, when loading is over; later rounds get theirs on leaving the round end.
    if (oldState == MatchState::WaitingForPlayersToLoadIntoTheScenePhase && !SendSpawnPoints()) return;
    if (oldState == MatchState::RoundEndedPhase) {
        LeaveRoundEnd();
        if (!this->connected()) return;
        // The spawn points come after LeaveRoundEnd, which has cleared away the old objects. When
        // the match goes on to its end instead, none are sent.
        if (newState == MatchState::WaitingForPlayersToBeReadyInMatchPhase && !SendSpawnPoints()) return;
    }
    switch (newState) {
        case MatchState::WaitingForPlayersToBeReadyInMatchPhase:
            this->StartRoutine(SelectLoadoutForBots());
            break;
        case MatchState::MatchCinematicsPhase:
            OnCinematicsPhase();
            break;
        case MatchState::PreparationPhase:
            // Picks are validated before OnPreparationPhase, so that step finds them already
            // corrected.
            ValidateSelectionsForPreparation();
            if (!this->connected()) return;
            OnPreparationPhase();
            break;
        case MatchState::GamePhase: {
            std::shared_ptr<match::ClassicSpawnPointDefender> defenders;
            // Does nothing if no defender area was chosen, or if the chosen one has no object or
            // no matching component.
            if (TryGetChosenSpawnPoint(defenders) && defenders && defenders->spawnPointReference)
                if (auto* spawn = defenders->spawnPointReference->template GetComponent<OfflineClassicSpawnPoint>())
                    spawn->SetIsActiveCollider(true);
            if (!this->connected()) return;
            OnGamePhase();
            break;
        }
        case MatchState::RoundEndedPhase:
            EnterRoundEnd();
            break;
        default:
            break;
    }
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::LeaveRoundEnd() {
    OfflineUnityClient* loopback = this->client.get();
    const std::vector<MatchPlayerPtr> list = this->players();
    // 1. The carrier of the objective item loses the mark.
    for (const MatchPlayerPtr& p : list) {
        if (!p || !p->hasObjectiveUtility()) continue;
        // The loop stops after this player, because the item has a single carrier.
        p->customProperties->RemoveKey(hasObjectiveUtilityKey);
        if (loopback) match::SynchronizeCustomProperties(*p, *loopback);
        if (!this->connected()) return;
        break;
    }
    // 2. Every player's objects go, in one message.
    std::vector<const std::vector<NetworkedObjectPtr>*> owned;
    // Pointers to the players' own lists are collected, not copies. They stay valid because the
    // local list keeps the players alive and nothing is cleared until the message is out.
    owned.reserve(list.size());
    for (const MatchPlayerPtr& p : list)
        if (p) owned.push_back(&p->offlinePlayerData->attachedObjects);
    if (!SendDestroyed(Modifiers::DestroyAllObjects(owned, loopback))) return;
    for (const MatchPlayerPtr& p : list)
        if (p) p->offlinePlayerData->attachedObjects.clear();
    // 3. Fresh players for the next round; one who died during the round end plays it too.
    for (const MatchPlayerPtr& p : list) {
        if (!p) continue;
        p->Reset();
        // EnterRoundEnd has cleared this mark already, but a death during the round end sets it
        // again. Left standing, it would count as a dead team member in the next round's wipe
        // check.
        p->offlinePlayerData->isSpectating = false;
    }
    // 4. A decided match ends.
    if (MatchIsDecided() && this->matchTimer && this->matchState() != MatchState::MatchEndedPhase) {
        // The condition leaves out a clock that already stands at MatchEndedPhase, so the stage is
        // not entered a second time from here.
        this->matchTimer->SkipToStage(MatchState::MatchEndedPhase);
        if (!this->connected()) return;
    }
    // 5. The map objects again.
    SendSpawned(this->GenerateMapObjects());
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::EnterRoundEnd() {
    // 1. A round nobody has been given yet.
    if (score[PlayerTeam::Resistance] + score[PlayerTeam::LastOrder] < currentRound_) {
        // Each scored round adds one win, so a sum below the round number means this round is
        // still open. In round 4 with 2 to 1, 3 < 4 and the round is awarded now; after a wipe the
        // score is already 3 to 1, and 4 < 4 is false. This has to come before the round number
        // goes up.
        UpdateScoreOnRoundEnd();
        if (!this->connected()) return;
    }
    // 2. The next round, unless the match is decided.
    if (!MatchIsDecided()) ++currentRound_;
    // 3. Scores, the round and an empty claimed list.
    WriteScores();
    // A decided match keeps the number of its last round: with maxRounds 3 and 3 to 1 after round
    // 4, the table still says 4.
    if (std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings())
        settings->matchCustomProperties.UpdateKeyValue(kRoundKey, currentRound_);
    SetClaimedOperators({});
    // The module holds a list of its own, so emptying the table's list is not enough; operators
    // would stay taken in the next round.
    if (auto selection = this->template GetModule<SelectionModule>()) selection->operatorsTaken->clear();
    UpdateMatchSettings();
    if (!this->connected()) return;
    // 4. The server's own objects go.
    const std::vector<NetworkedObjectPtr> serverObjects = std::move(this->serverNetworkedObjects);
    // The objects have been moved to a local list first, so whatever is added to the member while
    // they are being destroyed is not wiped out with them.
    this->serverNetworkedObjects.clear();
    if (!SendDestroyed(Modifiers::DestroyAllObjects(serverObjects, this->client.get()))) return;
    // 5. The spawn points forget their objects.
    if (std::shared_ptr<IGamemodeData> data = this->GetGamemodeData())
        for (const std::shared_ptr<SpawnPoint>& point : data->GetSpawnPoints())
            if (point) point->spawnPointReference.reset();
    // 6. Everyone is back in play; picks are emptied.
    for (const MatchPlayerPtr& p : this->players()) {
        if (!p) continue;
        p->offlinePlayerData->isSpectating = false;
        // A player may have no pick at all, hence the check.
        if (p->offlinePlayerData->selectionResult) p->offlinePlayerData->selectionResult->Reset();
    }
    // 7.-8. The choices go and the teams change sides.
    chosenSpawnpoints.clear();
    // Comes after scoring, which needs the sides of the finished round. From here on players'
    // sides are those of the next round.
    SwapSides(false, false);
    if (!this->connected()) return;
    // 9. Fresh fortification counts.
    if (auto fortifications = this->template GetModule<FortificationModule>()) {
        // Runs after the swap because the rule set in Initialized goes by the player's side, and
        // the defenders are now the other team.
        fortifications->UpdateFortifications(true);
        if (!this->connected()) return;
    }
    // 10. Nothing is detected.
    objectiveDetectedStates.clear();
    // Only now is the flag lowered, with the per-object states already gone; those are keyed by
    // objects of the finished round.
    SetIsMainObjectiveDetected(false);
    if (!this->connected()) return;
    // 11. The mode's own.
    OnRoundEnded();
}

// ---------------------------------------------------------------- the result

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnBuildMatchResult(const MatchPlayerPtr&, MatchResult& result) {
    // The result is the same for every player, so the player argument is not used. A tie is
    // reported as the number of PlayerTeam::None.
    result.AddData("resistanceScore", score[PlayerTeam::Resistance]);
    result.AddData("lastOrderScore", score[PlayerTeam::LastOrder]);
    result.AddData("winner", static_cast<uint16_t>(GetWinningTeam()));
}

// The member bodies live in source files and not in the header, so other code can link only
// against the modes listed here. A new mode needs its own line, and the lines have to stay below
// the definitions they instantiate.
template class OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData>;
template class OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData>;
template class OfflineClassicGamemode<IntelGatherGamemodeSettings, match::IntelGatherGamemodeData>;

}  // namespace quelmark::offline_server
