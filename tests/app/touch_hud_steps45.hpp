#pragma once
// What the touch-HUD acceptance reads in its later steps: the server's envelopes as bytes (two
// runs compare whole) with the deaths by bots counted; the windows the window manager brings
// into view (a modal message or a blocking window fails the run; the backend error windows are
// kept with their texts); the move stick steered along the navigation mesh toward the nearest
// enemy, so that he meets the other side; the free-for-all overlay's ranking and its end stage.

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "offline_start.hpp"
#include "support/envelope_bytes.hpp"

#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/nav_mesh.hpp"
#include "frontend/window_manager.hpp"
#include "hud/screens/end_screen_handler.hpp"
#include "hud/screens/mode_overlays.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "hud/screens/spectating_manager.hpp"
#include "hud/touch/joysticks.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/popup_windows.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"

namespace touch_steps45 {

using namespace quelmark;

// One game-server envelope as the client received it (the payload as bytes).
struct Envelope {
    uint16_t tag = 0;
    int playerId = 0;
    std::string payload;
    bool operator==(const Envelope& o) const = default;
};

inline bool IsBot(const std::string& id) {
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    if (!net || !net->currentMatch()) return false;
    for (const MatchPlayerPtr& p : net->currentMatch()->players)
        if (p && p->playerID == id) return p->isBot();
    return false;
}

// Every game-server envelope from the hook on, and the deaths it reports.
struct ServerLog {
    std::vector<Envelope> envelopes;
    int deaths = 0, myDeaths = 0, botKills = 0;

    // Hooks the current network's game-server messages (a restarted client needs it again).
    bool Watch() {
        StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
        if (!net) return false;
        net->gameServerHandlers.offline = [this, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            envelopes.push_back({args.Tag, args.customPlayerId, testing_support::PayloadBytes(args.data)});
            if (static_cast<GameServerResponseTags>(args.Tag) == GameServerResponseTags::PlayerDied)
                if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                    if (auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(*record)) {
                        ++deaths;
                        if (died->playerWhoDiedID == StormvaleNetwork::playfabId()) ++myDeaths;
                        if (IsBot(died->offenderID) && died->offenderID != died->playerWhoDiedID) ++botKills;
                    }
            net->OnGameServerMessageReceived(sender, args);
        };
        return true;
    }
};

// The window in view each frame: a modal message or any window shown blocking is noted with its
// class and text; the backend error windows' texts are kept. Lives until the program restarts.
class WindowWatch : public engine::Component {
public:
    std::vector<std::string> modals;        // "class: text" of each modal or blocking window seen
    std::vector<std::string> errorWindows;  // the texts of the backend error windows seen

    static WindowWatch* Begin() {
        engine::GameObject* host = engine::GameObject::Create("WindowWatch");
        engine::DontDestroyOnLoad(host);
        return host->AddComponent<WindowWatch>();
    }
    void Update() override {
        if (!frontend::WindowManager::hasInstance()) return;
        frontend::WindowManager* manager = frontend::WindowManager::instance();
        frontend::WindowEntityBase* w = manager->activeWindow();
        if (!w || !w->gameObject().activeInHierarchy()) {
            last_ = nullptr;
            return;
        }
        if (w == last_) return;
        last_ = w;
        const std::string cls = w->windowClassName();
        if (auto* modal = dynamic_cast<menus::SimpleModalWindow*>(w)) {
            modals.push_back(cls + ": " + (modal->titleText ? modal->titleText->text : "") + " / " +
                             (modal->descriptionText ? modal->descriptionText->text : ""));
        } else if (auto* error = dynamic_cast<menus::PlayFabErrorWindow*>(w)) {
            errorWindows.push_back(error->cachedDescriptionToCopy());
            if (manager->blockingShown()) modals.push_back(cls + " shown blocking: " + error->cachedDescriptionToCopy());
        }
    }

private:
    frontend::WindowEntityBase* last_ = nullptr;
};

// The backend error window's texts a log holds (its "(PlayFabErrorWindow) Shown: " lines).
inline std::vector<std::string> ErrorWindowTexts(const std::vector<std::string>& messages) {
    std::vector<std::string> out;
    const std::string mark = menus::CommonPopupWindows::kErrorWindowLine;
    for (const std::string& m : messages)
        if (const size_t at = m.find(mark); at != std::string::npos) out.push_back(m.substr(at + mark.size()));
    return out;
}

// The texts an error window takes for a cloud function the offline backend does not answer:
// the sign-in's full load asks the rank season, the events and the player rank, which offline
// end as a reply without a function result.
inline bool IsAnOfflineUnknownFunction(const std::string& text) {
    for (const char* name : {"GetCurrentRankSeason", "GetEventsForPlayer", "GetPlayerRank"})
        if (text == "(" + std::string(name) + ") Couldnt parse FunctionResult") return true;
    return false;
}

// The living operator of the nearest player of the other side (any other player in a mode
// without sides), or none.
inline NetworkView* NearestEnemy(const engine::Vector3& from) {
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    if (!net || !net->currentMatch() || !me) return nullptr;
    NetworkView* best = nullptr;
    float bestDistance = 0;
    for (NetworkView* v : net->allNetworkedObjects().Views()) {
        if (!v || v->isMine() || v->objectType != StreamObjectType::Operator || v->activeState != ActiveState::Active)
            continue;
        bool enemy = false;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == v->playerID) enemy = p->side != me->side || me->side == PlayerSide::None;
        if (!enemy) continue;
        const engine::Vector3 d = v->transform().position() - from;
        const float distance = std::hypot(d.x, d.z);
        if (!best || distance < bestDistance) best = v, bestDistance = distance;
    }
    return best;
}

// Holds a finger on the move stick and bends it each frame toward the next corner of the
// navigation path to the nearest enemy; lifts it when he is not in play.
class EnemySeeker {
public:
    explicit EnemySeeker(int finger) : finger_(finger) {}

    // walker: his operator's transform, or none while he is not in control.
    void Step(touch::CustomJoystick* stick, const engine::Transform* walker, float health = 100) {
        if (walker) lowestHealth = std::min(lowestHealth, health);
        const engine::Vector2 centre =
            stick ? engine::Vector2{stick->transform().position().x, stick->transform().position().y} : engine::Vector2{};
        NetworkView* enemy = walker ? NearestEnemy(walker->position()) : nullptr;
        if (!stick || !walker || !enemy || !stick->gameObject().activeInHierarchy()) {
            Lift();
            return;
        }
        const engine::Vector3 from = walker->position();
        engine::Vector3 to = enemy->transform().position();
        if (engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path_))
            for (const engine::Vector3& corner : path_.corners())
                if (std::hypot(corner.x - from.x, corner.z - from.z) > 0.6f) {
                    to = corner;
                    break;
                }
        engine::Vector3 d = to - from;
        d.y = 0;
        const float length = std::hypot(d.x, d.z);
        if (length < 1e-3f) return;
        d = d * (1.0f / length);
        const engine::Vector3 right = walker->right(), forward = walker->forward();
        const engine::Vector2 push{d.x * right.x + d.z * right.z, d.x * forward.x + d.z * forward.z};
        const engine::Vector2 at{centre.x + push.x * 85.0f, centre.y + push.y * 85.0f};
        if (!down_) {
            engine::InputInjector::TouchBegin(finger_, centre);
            down_ = true;
            at_ = centre;
            return;
        }
        engine::InputInjector::TouchMove(finger_, at);
        at_ = at;
        ++pushes;
        nearest = std::min(nearest, std::hypot(enemy->transform().position().x - from.x,
                                               enemy->transform().position().z - from.z));
    }
    // What the walk did, for a failure's message.
    std::string Describe() const {
        return "pushes " + std::to_string(pushes) + ", nearest enemy " + std::to_string(nearest) + " m, lowest health " +
               std::to_string(lowestHealth);
    }
    int pushes = 0;
    float lowestHealth = 1e9f;
    float nearest = 1e9f;
    void Lift() {
        if (!down_) return;
        engine::InputInjector::TouchEnd(finger_, at_);
        down_ = false;
    }

private:
    int finger_;
    bool down_ = false;
    engine::Vector2 at_{};
    engine::NavMeshPath path_;
};

// The spectating overlay shows the operator panel of a teammate he follows (a player of his
// team other than himself).
inline bool TeammatesPanelShown() {
    hud::SpectatingManager* overlay = hud::SpectatingManager::instance();
    if (!overlay || !overlay->gameObject().activeInHierarchy()) return false;
    auto panel = overlay->controllerPanels.find(StreamObjectType::Operator);
    if (panel == overlay->controllerPanels.end() || !panel->second || !panel->second->gameObject().activeInHierarchy())
        return false;
    auto* followed = dynamic_cast<INetworkedController*>(player::ControllerHandler::currentController());
    std::shared_ptr<MatchPlayer> watched;
    const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    if (!followed || !me || !followed->TryGetCurrentPlayer(watched) || !watched) return false;
    return watched->playerID != me->playerID && watched->team == me->team;
}

// The free-for-all overlay of the match scene, if one is up.
inline hud::FreeForAllUIOverlay* FreeForAllOverlay() { return engine::FindObjectOfType<hud::FreeForAllUIOverlay>(); }

// The overlay's cards rank the players by kills now: the card of rank i shows the i-th most
// kills, the first three their badges First, Second and Third, and the top card someone with
// at least one kill. Empty when so, else what differs.
inline std::string RankingDiffers(hud::FreeForAllUIOverlay& overlay) {
    std::vector<int> shown;
    int rank = 0;
    for (const engine::Ref<hud::PlayerAvatar>& a : overlay.cachedAvatars()) {
        auto* card = dynamic_cast<hud::PlayerAvatarFFA*>(a.get());
        const MatchPlayerPtr player = card ? card->associatedPlayer() : nullptr;
        if (!player) continue;
        const hud::PlayerFFAState badge = rank < overlay.winners ? static_cast<hud::PlayerFFAState>(rank) : hud::PlayerFFAState::None;
        if (card->avatarState != badge)
            return "card " + std::to_string(rank) + " badge " + std::to_string(static_cast<int>(card->avatarState));
        shown.push_back(std::max(0, player->kills()));
        ++rank;
    }
    if (shown.empty()) return "no ranked card";
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i] > shown[i - 1]) return "card " + std::to_string(i) + " has more kills than the one above it";
    if (shown.front() < 1) return "the top card has no kill";
    return {};
}

}  // namespace touch_steps45
