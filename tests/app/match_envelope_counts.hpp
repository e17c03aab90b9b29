#pragma once
// What the bots did in an offline round-based match, counted from what the in-process server
// says and holds: its envelopes to the client (kills, hits it evaluated, the bots' selections,
// plants, defusals, scores), the requests the client's bots hand it through the loopback, and its
// own state read at every match stream it sends (the barricades' state, the defuser's carrier,
// where it has the bots' operators). Each round is closed at the score the server sends with its
// cause: a defusal, a plant, a wipe, or the clock. No test framework here: acceptance tests and
// drivers read the counts.

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/nav_agent.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/time.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "match/match_player_ops.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace match_counts {

using namespace quelmark;

enum class RoundEnd { Clock, Wipe, Plant, Defusal };

struct RoundCount {
    PlayerTeam winner = PlayerTeam::None;
    RoundEnd cause = RoundEnd::Clock;
    int plants = 0, defusals = 0, deaths = 0;
    int winnersDead = 0, losersDead = 0;
    double gameSeconds = 0;  // from the first stream of its game stage to the score
};

struct Counts {
    // The server's envelopes.
    int killsByBots = 0;          // PlayerDied (17) with a bot as the offender (not himself)
    int botKillsOfBots = 0;       // of those, with a bot as the victim
    int botHitsEvaluated = 0;     // HitObject records (14) with a bot as the sender
    int botSelectionsByServer = 0;  // PlayerSelectedLoadout (29) for a bot, with an operator
    int plants = 0, plantsByBots = 0;  // DefuserPlanted (22); the server's carrier a bot
    int defusals = 0;             // DefuserDefused (41)
    // Requests the client's bots handed to the server.
    int botHitRequests = 0;         // HitObject (10)
    int botDefusalRequests = 0;     // DefuserDefused (16) from a bot the server has as a defender
    int botSelectionRequests = 0;   // SelectedLoadout (7) or SelectOperator (28) for a bot
    // The server's state at its match streams.
    int barricadesDown = 0;   // a door barricade constructed in the game stage, then not
    int botPickups = 0;       // the server's defuser carrier became a bot
    int bots = 0;             // the server's bot players
    int botOperatorsPlaced = 0;  // per round, the bots whose operator the server placed
    int botsWalked = 0;       // bots whose operator the server moved 3 m or more from where it appeared
    int botSamples = 0;          // bots' operator places seen
    int botSamplesOffMesh = 0;   // of those, not over the mesh (1 m or more across from it)
    int botSamplesAboveMesh = 0;  // over it but 1.5 m or more above or below
    int maxRounds = 0;        // the server's settings: rounds a team needs to win the match
    // Each place counted off the mesh: the bot, where it was, its agent's own place on the mesh
    // and the mesh's nearest point, so that a failure tells which bot stood where and why.
    std::vector<std::string> offMeshPlaces;
    std::vector<RoundCount> rounds;

    int RoundsEndedBy(RoundEnd cause) const {
        int n = 0;
        for (const RoundCount& r : rounds) n += r.cause == cause ? 1 : 0;
        return n;
    }
    std::string Describe() const {
        static const char* const kCause[] = {"clock", "wipe", "plant", "defusal"};
        std::string out = "kills by bots " + std::to_string(killsByBots) + " (of bots " + std::to_string(botKillsOfBots) +
                          "), bot hits " + std::to_string(botHitRequests) + " sent " + std::to_string(botHitsEvaluated) +
                          " evaluated, bot selections " + std::to_string(botSelectionsByServer) + " (asked " +
                          std::to_string(botSelectionRequests) + "), plants " + std::to_string(plants) + " (by bots " +
                          std::to_string(plantsByBots) + "), defusals " + std::to_string(defusals) + " (asked by bots " +
                          std::to_string(botDefusalRequests) + "), barricades down " + std::to_string(barricadesDown) +
                          ", bot pick-ups " + std::to_string(botPickups) + ", bots " + std::to_string(bots) + " placed " +
                          std::to_string(botOperatorsPlaced) + ", walked " + std::to_string(botsWalked) +
                          ", bot places " + std::to_string(botSamples) + " off the mesh " + std::to_string(botSamplesOffMesh) +
                          " high above it " + std::to_string(botSamplesAboveMesh);
        for (const std::string& place : offMeshPlaces) out += "\n  off the mesh: " + place;
        for (const RoundCount& r : rounds)
            out += "\n  round won by team " + std::to_string(static_cast<int>(r.winner)) + " by " +
                   kCause[static_cast<int>(r.cause)] + ": plants " + std::to_string(r.plants) + " defusals " +
                   std::to_string(r.defusals) + " deaths " + std::to_string(r.deaths) + " (winners " +
                   std::to_string(r.winnersDead) + ", losers " + std::to_string(r.losersDead) + ") game s " +
                   std::to_string(r.gameSeconds);
        return out;
    }
};

inline StormvaleNetwork* Net() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

// The client's match player of the id, or none.
inline MatchPlayerPtr ClientPlayer(const std::string& id) {
    StormvaleNetwork* net = Net();
    if (!net || !net->currentMatch()) return nullptr;
    for (const MatchPlayerPtr& p : net->currentMatch()->players)
        if (p && p->playerID == id) return p;
    return nullptr;
}
inline bool IsBot(const std::string& id) {
    const MatchPlayerPtr p = ClientPlayer(id);
    return p && p->isBot();
}

inline offline_server::OfflineGamemodeBase* Server() {
    const auto servers = engine::FindObjectsOfType<offline_server::OfflineGamemodeBase>();
    return servers.size() == 1 ? servers[0] : nullptr;
}
// The server's player whose id hash the loopback message carries (0: the local player), or none.
inline MatchPlayerPtr ServerPlayerOfHash(int hash) {
    offline_server::OfflineGamemodeBase* server = Server();
    if (!server) return nullptr;
    const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    for (const MatchPlayerPtr& p : server->players())
        if (p && (p->playerIDHash == hash || (hash == 0 && me && p->playerID == me->playerID))) return p;
    return nullptr;
}
// The server's carrier of the defuser ("hasObjectiveUtility" in its players' properties), or none.
inline MatchPlayerPtr ServerCarrier() {
    offline_server::OfflineGamemodeBase* server = Server();
    if (!server) return nullptr;
    for (const MatchPlayerPtr& p : server->players()) {
        bool carries = false;
        if (p && p->customProperties && p->customProperties->TryGetValue("hasObjectiveUtility", carries) && carries)
            return p;
    }
    return nullptr;
}
// The team's rounds won, as the server's last match settings (7) gave them.
inline int32_t Score(PlayerTeam team) {
    StormvaleNetwork* net = Net();
    int32_t value = 0;
    if (net && net->currentMatch() && net->currentMatch()->settings)
        net->currentMatch()->settings->matchCustomProperties.TryGetValue(
            team == PlayerTeam::Resistance ? "Resistance" : "LastOrder", value);
    return value;
}

// Follows a match from Install to Stop; the counts live as long as the handlers that fill them.
class MatchWatch {
public:
    const Counts& counts() const { return state_->counts; }

    // Chains the envelope handler before the one there (the network must exist); the loopback
    // is watched from the first envelope of a match on.
    bool Install() {
        StormvaleNetwork* net = Net();
        if (!net) return false;
        auto previous = net->gameServerHandlers.offline;
        std::shared_ptr<State> state = state_;
        state->self = state;
        net->gameServerHandlers.offline = [state, previous, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            if (state->on) state->Before(args);
            if (previous) previous(sender, args);
            else net->OnGameServerMessageReceived(sender, args);
            if (state->on) state->After(args);
        };
        return true;
    }
    // Closes the last round; nothing is counted after.
    void Stop() {
        state_->Close();
        state_->on = false;
    }

private:
    struct State {
        bool on = true;
        Counts counts;
        // this round
        RoundCount round;
        std::map<std::string, PlayerTeam> victims;
        std::string planter;  // the id of this round's planter
        int32_t scored = 0;
        // the server's state seen at the last stream
        std::map<int32_t, bool> barricadeStood;
        std::string carrier;
        std::map<std::string, engine::Vector3> firstPlace;  // bot id -> where its operator appeared
        std::map<std::string, bool> walked;
        int streams = 0;
        engine::Ref<OfflineUnityClient> watched;
        std::weak_ptr<State> self;

        using RQ = GameServerClientRequestTags;
        using RS = GameServerResponseTags;

        void WatchTheLoopback() {
            StormvaleNetwork* net = Net();
            auto* loopback = net ? dynamic_cast<OfflineUnityClient*>(net->localMatchClient()) : nullptr;
            if (!loopback || loopback == watched.get()) return;
            watched = engine::Ref<OfflineUnityClient>(loopback);
            auto previous = loopback->sendWatcher;
            loopback->sendWatcher = [weak = self, previous](const OfflineMessageReceivedEventsArgs& a) {
                if (const std::shared_ptr<State> state = weak.lock(); state && state->on) state->Sent(a);
                if (previous) previous(a);
            };
        }
        void Sent(const OfflineMessageReceivedEventsArgs& a) {
            if (a.customPlayerId == 0) return;  // the local player's
            const MatchPlayerPtr sender = ServerPlayerOfHash(a.customPlayerId);
            if (!sender || !sender->isBot()) return;
            switch (static_cast<RQ>(a.Tag)) {
                case RQ::HitObject: ++counts.botHitRequests; break;
                case RQ::DefuserDefused:
                    if (sender->side == PlayerSide::Defender) ++counts.botDefusalRequests;
                    break;
                case RQ::SelectedLoadout:
                case RQ::SelectOperator: ++counts.botSelectionRequests; break;
                default: break;
            }
        }
        void Before(OfflineMessageReceivedEventsArgs& args) {
            WatchTheLoopback();
            switch (static_cast<RS>(args.Tag)) {
                case RS::PlayerDied:
                    if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                        if (auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(*record)) {
                            ++round.deaths;
                            if (const MatchPlayerPtr victim = ClientPlayer(died->playerWhoDiedID))
                                victims[died->playerWhoDiedID] = victim->team;
                            if (died->offenderID != died->playerWhoDiedID && IsBot(died->offenderID)) {
                                ++counts.killsByBots;
                                if (IsBot(died->playerWhoDiedID)) ++counts.botKillsOfBots;
                            }
                        }
                    break;
                case RS::HitObject:
                    if (const auto* list = std::any_cast<std::vector<RecordPtr>>(&args.GetData()))
                        for (const RecordPtr& r : *list)
                            if (auto hit = std::dynamic_pointer_cast<HitObjectReponse>(r); hit && IsBot(hit->senderID))
                                ++counts.botHitsEvaluated;
                    break;
                case RS::PlayerSelectedLoadout:
                    if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                        if (auto pick = std::dynamic_pointer_cast<SelectionResult>(*record);
                            pick && !pick->selectedOperator.empty() && IsBot(pick->selectionOfPlayerID))
                            ++counts.botSelectionsByServer;
                    break;
                case RS::DefuserPlanted: {
                    ++counts.plants;
                    ++round.plants;
                    // The server sends the plant before it takes the mark from its carrier.
                    const MatchPlayerPtr carrier = ServerCarrier();
                    planter = carrier ? carrier->playerID : std::string();
                    if (carrier && carrier->isBot()) ++counts.plantsByBots;
                    break;
                }
                case RS::DefuserDefused:
                    ++counts.defusals;
                    ++round.defusals;
                    break;
                case RS::SendMatchStream:
                    Close();
                    ReadTheServer();
                    break;
                default: break;
            }
        }
        void After(const OfflineMessageReceivedEventsArgs& args) {
            if (static_cast<RS>(args.Tag) != RS::MatchSettingsUpdate) return;
            const int32_t resistance = Score(PlayerTeam::Resistance), lastOrder = Score(PlayerTeam::LastOrder);
            if (resistance + lastOrder <= scored) {
                if (resistance + lastOrder < scored) {  // a new match
                    scored = resistance + lastOrder;
                    wonBy.clear();
                }
                return;
            }
            Close();
            round.winner = resistance > wonBy[PlayerTeam::Resistance] ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
            wonBy[PlayerTeam::Resistance] = resistance;
            wonBy[PlayerTeam::LastOrder] = lastOrder;
            scored = resistance + lastOrder;
            round.gameSeconds = gameStart < 0 ? 0 : engine::Time::realtimeSinceStartup() - gameStart;
            gameStart = -1;
            scoredRound = true;
        }
        // The scored round, closed at the server's next stream: the server scores a wipe as it
        // handles the last death, before it sends that death's record (17).
        void Close() {
            if (!scoredRound) return;
            scoredRound = false;
            const MatchPlayerPtr planted = planter.empty() ? nullptr : ClientPlayer(planter);
            if (round.defusals > 0) round.cause = RoundEnd::Defusal;
            else if (round.plants > 0 && planted && planted->team == round.winner) round.cause = RoundEnd::Plant;
            else if (LoserWiped(round.winner)) round.cause = RoundEnd::Wipe;
            for (const auto& [id, team] : victims) (team == round.winner ? round.winnersDead : round.losersDead) += 1;
            counts.rounds.push_back(round);
            round = {};
            victims.clear();
            planter.clear();
            firstPlace.clear();
        }
        bool LoserWiped(PlayerTeam winner) const {
            StormvaleNetwork* net = Net();
            if (!net || !net->currentMatch()) return false;
            int members = 0, dead = 0;
            for (const MatchPlayerPtr& p : net->currentMatch()->players)
                if (p && p->team != winner && p->team != PlayerTeam::None) ++members;
            for (const auto& [id, team] : victims) dead += team != winner && team != PlayerTeam::None ? 1 : 0;
            return members > 0 && dead >= members;
        }
        // The server's state as it sends its stream.
        void ReadTheServer() {
            offline_server::OfflineGamemodeBase* server = Server();
            if (!server) return;
            const bool game = server->matchState() == MatchState::GamePhase;
            if (game && gameStart < 0) gameStart = engine::Time::realtimeSinceStartup();
            if (auto* settings = dynamic_cast<offline_server::ClassicGamemodeSettings*>(server->GetGamemodeSettings().get()))
                counts.maxRounds = settings->maxRounds;
            for (auto* zone : engine::FindObjectsOfType<gadgets::FortificationZone>()) {
                if (zone->fortificationKind() != Fortifications::DOORBARRICADE) continue;
                auto* held = zone->GetComponent<offline_server::OfflineFortification>();
                if (!held) continue;
                const bool stood = held->constructed();
                bool& before = barricadeStood[zone->GetInstanceID()];
                if (game && before && !stood) ++counts.barricadesDown;
                before = stood && game;
            }
            const MatchPlayerPtr now = ServerCarrier();
            const std::string nowId = now ? now->playerID : std::string();
            if (nowId != carrier && now && now->isBot()) ++counts.botPickups;
            carrier = nowId;
            int botsNow = 0;
            for (const MatchPlayerPtr& p : server->players()) botsNow += p && p->isBot() ? 1 : 0;
            counts.bots = std::max(counts.bots, botsNow);
            // Every fifth stream from the preparation on: where the server has the bots' operators.
            const bool placed = game || server->matchState() == MatchState::PreparationPhase;
            if (++streams % 5 != 0 || !placed) return;
            for (const MatchPlayerPtr& p : server->players()) {
                if (!p || !p->isBot() || !p->offlinePlayerData || p->spectating) continue;
                NetworkedObjectPtr body = match::OperatorObject(*p->offlinePlayerData);
                engine::Component* view = body ? body->associatedView.get() : nullptr;
                if (!view) continue;
                const engine::Vector3 at = view->transform().position();
                ++counts.botSamples;
                // Over the mesh: its nearest point within 1 m across, 3 m up or down (a climb, a vault).
                // A dead bot's body and a bot crossing an off-mesh link (a window vault, a drop) are
                // off the mesh by right and count as over it.
                const auto* agent = view->GetComponentInChildren<engine::NavMeshAgent>(true);
                const bool excused = p->offlinePlayerData->isDead || (agent && agent->isOnOffMeshLink());
                engine::NavMeshHit hit;
                const bool over = excused || (engine::NavMesh::SamplePosition(at, 3.0f, engine::NavMesh::AllAreas, hit) &&
                                              std::hypot(at.x - hit.position.x, at.z - hit.position.z) < 1.0f);
                if (!over) {
                    ++counts.botSamplesOffMesh;
                    engine::NavMeshHit nearest;
                    const bool found = engine::NavMesh::SamplePosition(at, 10.0f, engine::NavMesh::AllAreas, nearest);
                    const engine::Vector3 own = agent ? agent->nextPosition() : engine::Vector3{};
                    char line[512];
                    std::snprintf(line, sizeof line,
                                  "bot %s at (%.3f %.3f %.3f), stream %d, match state %d, agent %s (on the mesh %d, on a "
                                  "link %d, its place (%.3f %.3f %.3f), path %d), nearest mesh point %s(%.3f %.3f %.3f)",
                                  p->playerID.c_str(), at.x, at.y, at.z, streams, static_cast<int>(server->matchState()),
                                  agent ? (agent->isActiveAndEnabled() ? "enabled" : "disabled") : "none",
                                  agent && agent->isOnNavMesh() ? 1 : 0, agent && agent->isOnOffMeshLink() ? 1 : 0, own.x,
                                  own.y, own.z, agent && agent->hasPath() ? 1 : 0, found ? "" : "(none within 10 m) ",
                                  nearest.position.x, nearest.position.y, nearest.position.z);
                    counts.offMeshPlaces.emplace_back(line);
                }
                if (over && !excused && std::fabs(at.y - hit.position.y) >= 1.5f) ++counts.botSamplesAboveMesh;
                const auto [first, fresh] = firstPlace.emplace(p->playerID, at);
                if (fresh) ++counts.botOperatorsPlaced;
                if (!fresh && !walked[p->playerID] && std::hypot(at.x - first->second.x, at.z - first->second.z) >= 3.0f) {
                    walked[p->playerID] = true;
                    ++counts.botsWalked;
                }
            }
        }
        std::map<PlayerTeam, int32_t> wonBy;
        double gameStart = -1;
        bool scoredRound = false;  // the round is scored, its last deaths may still come
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace match_counts
