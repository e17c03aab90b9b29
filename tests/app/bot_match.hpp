#pragma once
// A whole offline match on "Subway" played by five bots on the shipped trees, driven on a
// client that is already at the menu (no test framework here: the acceptance test and the
// benchmark drive the same match). Nothing is injected as a request: the local player answers
// the selection screen when it asks (the side's operator and a gun) and, in bomb defuse, when he
// attacks, drops the defuser with his "Drop" control (the key the player presses) as the game
// stage starts; then he stands still. What the bots do reaches the client from the in-process
// server: the plants, the defusals, the barricade the server takes down, the kills.

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"

#include "breach_round.hpp"
#include "offline_start.hpp"

namespace bot_match {

using namespace quelmark;

inline constexpr double kFrame = 0.05;  // virtual seconds a frame
inline constexpr engine::KeyCode kDropKey = engine::KeyCode::B;  // the "Drop" control (assets/input/Operator.json)

// One game-server envelope as the client received it (the payload as bytes).
struct Envelope {
    uint16_t tag = 0;
    int playerId = 0;
    std::string payload;
    bool operator==(const Envelope& o) const = default;
};

// One scored round of bomb defuse.
struct Round {
    PlayerSide mySide = PlayerSide::None;
    PlayerTeam myTeam = PlayerTeam::None, winner = PlayerTeam::None;
    bool dropped = false;       // the local player pressed his "Drop" control in this round
    bool dropTaken = false;     // and the server took the defuser from him (no longer the carrier)
    int plants = 0, defusals = 0, botKills = 0;
    bool barricadeDown = false;  // the south door's barricade was taken down in the game stage
    double gameSeconds = 0;      // from the client's game stage to the score
};

// What one match saw.
struct Report {
    std::vector<Round> rounds;
    int plants = 0, defusals = 0, botKills = 0, barricadesDown = 0;
    bool ended = false;  // the client left the match on its ended stage
};

class Driver {
public:
    explicit Driver(std::function<void()> frame) : frame_(std::move(frame)) {}

    // Every envelope the client receives from now on goes into `into` (none: stops), its payload
    // as the bytes `bytes` gives.
    using PayloadBytes = std::function<std::string(const std::any&)>;
    void LogEnvelopes(std::vector<Envelope>* into, PayloadBytes bytes) {
        log_ = into;
        bytes_ = std::move(bytes);
    }

    // Plays the match of `mode` on "Subway" from the menu to the after-match scene; false with
    // the reason when a step did not come. `frames` bounds the match.
    bool Play(MatchGameModeType mode, Report& report, std::string& why, int frames = 60000) {
        StormvaleNetwork* net = Network();
        if (!net) return Fail(why, "no network");
        net->gameServerHandlers.offline = [this, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            Received(args);
            net->OnGameServerMessageReceived(sender, args);
        };
        report_ = &report;
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<breach_round::MatchRequestHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, mode, true, "Subway",
                                                                     "Loading into Subway..."));
        const bool bomb = mode == MatchGameModeType::BombDefuse;
        const bool ended = RunUntil([] { return engine::SceneManager::GetSceneByName("AfterMatch") != nullptr; }, frames,
                                    [&] { bomb ? BombDefuseFrame() : FreeForAllFrame(); });
        net->gameServerHandlers.offline = nullptr;
        if (!bomb) report.botKills += roundBotKills_;
        roundBotKills_ = 0;
        report_ = nullptr;
        engine::InputInjector::KeyUp(kDropKey);
        if (!ended) return Fail(why, "the match did not end within its frames");
        report.ended = true;
        return true;
    }

    // ---- what the match is read by

    static StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
    static MatchState State() { return app_testing::ClientMatchState(); }
    static bool IsBot(const std::string& playerID) {
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return false;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == playerID) return p->isBot();
        return false;
    }
    // The bots' barricade in the south door (the one that stands from the start).
    static gadgets::FortificationZone* SouthDoor() {
        for (auto* zone : engine::FindObjectsOfType<gadgets::FortificationZone>())
            if (zone->fortificationKind() == Fortifications::DOORBARRICADE && zone->view && zone->transform().position().z < 0)
                return zone;
        return nullptr;
    }

private:
    void Received(OfflineMessageReceivedEventsArgs& args) {
        if (log_) log_->push_back({args.Tag, args.customPlayerId, bytes_ ? bytes_(args.data) : std::string()});
        using RS = GameServerResponseTags;
        switch (static_cast<RS>(args.Tag)) {
            case RS::DefuserPlanted: ++roundPlants_; break;
            case RS::DefuserDefused: ++roundDefusals_; break;
            case RS::PlayerDied:
                if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                    if (auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(*record))
                        if (died->offenderID != died->playerWhoDiedID && IsBot(died->offenderID) &&
                            IsBot(died->playerWhoDiedID))
                            ++roundBotKills_;
                break;
            default: break;
        }
    }

    static int32_t Score(PlayerTeam team) { return breach_round::Driver::Score(team); }

    void BombDefuseFrame() {
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        StormvaleNetwork* net = Network();
        if (!me || !net || !net->currentMatch()) return;
        engine::InputInjector::KeyUp(kDropKey);
        const MatchState state = State();
        const int32_t scored = Score(PlayerTeam::Resistance) + Score(PlayerTeam::LastOrder);
        if (scored > scored_) {
            Round r;
            r.mySide = side_;
            r.myTeam = me->team;
            r.winner = Score(PlayerTeam::Resistance) > resistance_ ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
            r.dropped = dropped_;
            r.dropTaken = dropTaken_;
            r.plants = roundPlants_;
            r.defusals = roundDefusals_;
            r.botKills = roundBotKills_;
            r.barricadeDown = barricadeDown_;
            r.gameSeconds = gameStart_ < 0 ? 0 : engine::Time::realtimeSinceStartup() - gameStart_;
            report_->plants += r.plants;
            report_->defusals += r.defusals;
            report_->botKills += r.botKills;
            report_->barricadesDown += r.barricadeDown ? 1 : 0;
            report_->rounds.push_back(r);
            resistance_ = Score(PlayerTeam::Resistance);
            scored_ = scored;
            roundPlants_ = roundDefusals_ = roundBotKills_ = 0;
            barricadeDown_ = dropped_ = dropTaken_ = false;
            gameStart_ = -1;
            return;
        }
        if (state == MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
            side_ = me->side;
            selecting_(state);
            return;
        }
        selecting_(state);
        if (state != MatchState::GamePhase) return;
        if (gameStart_ < 0) gameStart_ = engine::Time::realtimeSinceStartup();
        // The south door's barricade: down now, after standing in this round.
        if (gadgets::FortificationZone* door = SouthDoor()) {
            const bool standing = door->isConstructed();
            auto* server = door->GetComponent<offline_server::OfflineFortification>();
            if (!standing && doorStood_ && server && !server->constructed()) barricadeDown_ = true;
            doorStood_ = standing;
        }
        if (dropped_ && !me->hasObjectiveUtility()) dropTaken_ = true;
        // The carrier drops the defuser with his "Drop" control, once, and then stands still.
        if (me->side == PlayerSide::Attacker && me->hasObjectiveUtility() && app_testing::LocalOperatorView() &&
            !dropped_) {
            engine::InputInjector::KeyDown(kDropKey);
            dropped_ = true;
        }
    }

    void FreeForAllFrame() {
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        if (!me) return;
        // The free-for-all asks for a loadout before each spawn.
        if (!app_testing::LocalOperatorView() && State() == MatchState::GamePhase) {
            if (!ffaSelected_) {
                app_testing::ConfirmLoadout("1998", {"AR04", "PS03"});
                ffaSelected_ = true;
            }
            return;
        }
        ffaSelected_ = false;
    }

    // The selection screen's answer once per round.
    struct Selecting {
        MatchState last = MatchState::WaitingForMorePlayersInLobbyPhase;
        void operator()(MatchState state) {
            const bool asked = state == MatchState::WaitingForPlayersToBeReadyInMatchPhase;
            if (asked && last != state) {
                const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
                StormvaleNetwork* net = Network();
                if (me && net) {
                    const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
                    net->ClaimOperator(op);
                    app_testing::ConfirmLoadout(op, {"AR04", "PS03"});
                }
            }
            last = state;
        }
    };

    bool RunUntil(const std::function<bool()>& reached, int budget, const std::function<void()>& each) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            each();
            frame_();
        }
        return reached();
    }
    static bool Fail(std::string& why, std::string text) {
        why = std::move(text);
        return false;
    }

    std::function<void()> frame_;
    std::vector<Envelope>* log_ = nullptr;
    PayloadBytes bytes_;
    Report* report_ = nullptr;
    Selecting selecting_;
    PlayerSide side_ = PlayerSide::None;
    int32_t scored_ = 0, resistance_ = 0;
    int roundPlants_ = 0, roundDefusals_ = 0, roundBotKills_ = 0;
    bool barricadeDown_ = false, doorStood_ = false, dropped_ = false, dropTaken_ = false, ffaSelected_ = false;
    double gameStart_ = -1;
};

}  // namespace bot_match
