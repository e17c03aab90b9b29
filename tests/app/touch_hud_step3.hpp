#pragma once
// What the touch acceptance's bomb-defuse step reads besides the phone HUD itself: the messages
// the client hands to its in-process server (the loopback's watcher), the server's answers (its
// envelopes), the server's own record of the player's operator, and a frame watcher that follows
// the kill feed, the blood screen and the player's card for as long as the match scene lives.

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/markers.hpp"
#include "engine/gameobject.hpp"
#include "engine/ui.hpp"
#include "hud/screens/marker_display.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/player_avatar_cqb.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/selection_wheel.hpp"
#include "match/match_player_ops.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "player/health_component.hpp"

#include "match_envelope_counts.hpp"

namespace touch_step3 {

using namespace quelmark;

using match_counts::Net;
using match_counts::Server;
using match_counts::ServerCarrier;

inline MatchPlayerPtr LocalPlayer() { return StormvaleNetwork::localMatchPlayer(); }

// Where the server has the local player's operator: its own operator record's view, as its rules
// read it (the drop's place, the hits' distances); none before a spawn or after the death.
inline std::optional<engine::Vector3> ServerSeesHimAt() {
    offline_server::OfflineGamemodeBase* server = Server();
    const MatchPlayerPtr me = LocalPlayer();
    if (!server || !me) return std::nullopt;
    for (const MatchPlayerPtr& p : server->players())
        if (p && p->playerID == me->playerID && p->offlinePlayerData) {
            NetworkedObjectPtr body = match::OperatorObject(*p->offlinePlayerData);
            if (!body) return std::nullopt;
            if (engine::Component* view = body->associatedView.get()) return view->transform().position();
            return body->position;
        }
    return std::nullopt;
}

// Whether the server holds a free defuser object (one lying in the world, no player's).
inline bool DefuserLiesInTheWorld() {
    offline_server::OfflineGamemodeBase* server = Server();
    if (!server) return false;
    for (const auto& o : server->serverNetworkedObjects)
        if (o && o->objectID == offline_server::OfflineGamemodeBase::defuserObjectID) return true;
    return false;
}

// The loopback's watcher and the envelope handler, chained before what was there.
struct ServerTraffic {
    // Requests the client handed to the server.
    int pingRequests = 0;
    std::optional<PingRequest> lastPing;
    int myHitRequests = 0;
    int myStreams = 0;
    // The server's answers.
    int myHitsAnswered = 0;  // HitObject records naming him as the offender
    int pingsHandedBack = 0;  // ping responses (26); the in-process server sends none
    int deaths = 0;

    void Install() {
        StormvaleNetwork* net = Net();
        ASSERT_TRUE(net);
        auto* loopback = dynamic_cast<OfflineUnityClient*>(net->localMatchClient());
        ASSERT_TRUE(loopback) << "no loopback client";
        loopback_ = engine::Ref<OfflineUnityClient>(loopback);
        previousWatcher_ = loopback->sendWatcher;
        loopback->sendWatcher = [this](const OfflineMessageReceivedEventsArgs& a) {
            Sent(a);
            if (previousWatcher_) previousWatcher_(a);
        };
        auto previous = net->gameServerHandlers.offline;
        net->gameServerHandlers.offline = [this, previous, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            Answered(args);
            if (previous) previous(sender, args);
            else net->OnGameServerMessageReceived(sender, args);
        };
    }
    void Uninstall() {
        if (OfflineUnityClient* loopback = loopback_.get()) loopback->sendWatcher = previousWatcher_;
    }

private:
    using RQ = GameServerClientRequestTags;
    using RS = GameServerResponseTags;
    static int MyHash() {
        const MatchPlayerPtr me = LocalPlayer();
        return me ? me->playerIDHash : -1;
    }
    void Sent(const OfflineMessageReceivedEventsArgs& a) {
        const bool mine = a.customPlayerId == 0 || a.customPlayerId == MyHash();
        switch (static_cast<RQ>(a.Tag)) {
            case RQ::PingPosition:
                ++pingRequests;
                if (const auto* r = std::any_cast<RecordPtr>(&a.GetData()))
                    if (auto ping = std::dynamic_pointer_cast<PingRequest>(*r)) lastPing = *ping;
                break;
            case RQ::HitObject:
                if (mine) ++myHitRequests;
                break;
            case RQ::SyncCustomValues:
                if (mine) ++myStreams;
                break;
            default: break;
        }
    }
    void Answered(OfflineMessageReceivedEventsArgs& args) {
        const MatchPlayerPtr me = LocalPlayer();
        switch (static_cast<RS>(args.Tag)) {
            case RS::HitObject:
                if (const auto* list = std::any_cast<std::vector<RecordPtr>>(&args.GetData()))
                    for (const RecordPtr& r : *list)
                        if (auto hit = std::dynamic_pointer_cast<HitObjectReponse>(r); hit && me && hit->senderID == me->playerID)
                            ++myHitsAnswered;
                break;
            case RS::PingPosition: ++pingsHandedBack; break;
            case RS::PlayerDied: ++deaths; break;
            default: break;
        }
    }
    engine::Ref<OfflineUnityClient> loopback_;
    std::function<void(const OfflineMessageReceivedEventsArgs&)> previousWatcher_;  // the watcher it chains to
};

// The screen point of the wheel's sector of the kind: its icon (the line from the wheel's centre
// to it meets that sector first).
inline std::optional<engine::Vector2> WheelEntryPoint(touch::FixedSelectionWheelButton& wheel, touch::WheelEntryType kind) {
    for (const engine::Ref<touch::WheelEntry>& e : wheel.cachedEntries)
        if (e && e->type == kind && e->rectTransform) {
            const engine::Vector3 p = e->rectTransform->transform().position();
            return engine::Vector2{p.x, p.y};
        }
    return std::nullopt;
}

inline float Flat(engine::Vector3 a, engine::Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Follows the HUD every frame while the match scene lives (it goes with the scene).
struct HudRecord {
    std::set<int32_t> killFeedEntries;  // instance ids of the entries seen
    int healthUpdates = 0;              // LocalHealthUpdate events below full health
    int hurtAlive = 0;                  // of those, with health left (his card's bar shows)
    int bloodChecked = 0, bloodWrong = 0;
    int barChecked = 0, barWrong = 0;
    float lowestHealth = 1e9f;
    float highestBlood = 0;
    std::string firstWrong;
};

class HudFrameWatch : public engine::Component {
public:
    std::shared_ptr<HudRecord> record;
    player::StatsPtr latest;
    bool fresh = false;
    engine::Delegate<player::StatsPtr> onHealth{[this](const player::StatsPtr& s) {
        latest = s;
        fresh = true;
    }};
    void Awake() override { player::LocalHealthUpdate::AddGlobalListener(onHealth); }
    void OnDestroy() override { player::LocalHealthUpdate::RemoveGlobalListener(onHealth); }

    void Update() override {
        if (!record) return;
        HudRecord& r = *record;
        auto* hud = dynamic_cast<hud::MatchGameplayUIManager*>(GameplayUIManager::Find());
        if (!hud) return;
        if (engine::Transform* panel = hud->killFeedPanel.get())
            for (size_t i = 0; i < panel->childCount(); ++i)
                if (engine::Transform* c = panel->GetChild(i))
                    if (c->gameObject().GetComponent<hud::KillFeedEntryManager>()) r.killFeedEntries.insert(c->gameObject().GetInstanceID());
        if (fresh && latest) CheckHealth(*hud, r);
        fresh = false;
    }
    const char* typeName() const override { return "HudFrameWatch"; }

private:
    void Wrong(HudRecord& r, const std::string& what) {
        if (r.firstWrong.empty()) r.firstWrong = what;
    }
    void CheckHealth(hud::MatchGameplayUIManager& hud, HudRecord& r) {
        const float health = latest->currentAmount();
        if (health >= latest->maxAmount) return;
        ++r.healthUpdates;
        r.lowestHealth = std::min(r.lowestHealth, health);
        if (hud::BloodScreenFX* blood = hud.bloodScreenFX.get(); blood && blood->image) {
            const bool shows = health > 0 && health < blood->fadeInStartAmount && blood->fadeInStartAmount != 0;
            const float expected = shows ? std::min(blood->maxOpacity, blood->control - health / blood->fadeInStartAmount) : 0.0f;
            const float alpha = blood->image->color.a;
            r.highestBlood = std::max(r.highestBlood, alpha);
            ++r.bloodChecked;
            if (std::fabs(alpha - expected) > 1e-4f) {
                ++r.bloodWrong;
                Wrong(r, "blood " + std::to_string(alpha) + " at health " + std::to_string(health));
            }
        }
        const MatchPlayerPtr me = LocalPlayer();
        if (!me || health <= 0) return;
        ++r.hurtAlive;
        for (auto* card : engine::FindObjectsOfType<hud::PlayerAvatarCQB>())
            if (card->associatedPlayerID == me->playerID && card->healthFiller && card->healthBarShown()) {
                ++r.barChecked;
                const float expected = latest->maxAmount > 0 ? health / latest->maxAmount : 0;
                if (std::fabs(card->healthFiller->fillAmount() - expected) > 1e-3f) {
                    ++r.barWrong;
                    Wrong(r, "bar " + std::to_string(card->healthFiller->fillAmount()) + " at health " + std::to_string(health));
                }
            }
    }
};

// One line for the test's log: how often his health fell and what was checked then.
inline void LogHealthChecks(const HudRecord& r, const ServerTraffic& traffic) {
    std::printf("[ step 3 ] his health below full %d times (%d with health left, lowest %.2f); blood screen "
                "checked %d, health bar checked %d; ping answers %d\n",
                r.healthUpdates, r.hurtAlive, r.healthUpdates > 0 ? r.lowestHealth : 0.0f, r.bloodChecked, r.barChecked,
                traffic.pingsHandedBack);
}

// Starts the frame watch in the active (match) scene.
inline engine::Ref<HudFrameWatch> WatchTheHud(const std::shared_ptr<HudRecord>& record) {
    auto* watch = engine::GameObject::Create("HudFrameWatch")->AddComponent<HudFrameWatch>();
    watch->record = record;
    return engine::Ref<HudFrameWatch>(watch);
}

// The ping marker (of the kind) the HUD shows at the spot, or none.
inline PingInfoMarker* PingMarkerAt(engine::Vector3 spot) {
    auto* hud = dynamic_cast<hud::MatchGameplayUIManager*>(GameplayUIManager::Find());
    MarkerManager* markers = hud ? static_cast<MarkerManager*>(hud->markerManager.get()) : nullptr;
    if (!markers) return nullptr;
    for (const engine::Ref<MarkerBase>& m : markers->markers())
        if (auto* ping = dynamic_cast<PingInfoMarker*>(m.get()))
            if (ping->gameObject().activeInHierarchy() && Flat(ping->position(), spot) < 0.01f) return ping;
    return nullptr;
}

}  // namespace touch_step3

namespace touch_step3 {

// A point of the look pad that no other shown control covers (scanning the middle of the screen).
inline std::optional<engine::Vector2> FreeLookPoint(touch::MobileHUDHandle& hud, float width, float height) {
    auto covered = [&](engine::Vector2 p) {
        for (const auto& b : hud.cachedHUDButtons) {
            if (!b || !b->gameObject().activeInHierarchy() || !b->buttonHUDMatchObject ||
                b->buttonHUDMatchObject->SAVE_KEY == "LookAround")
                continue;
            const engine::Vector3 m = b->transform().position();
            const engine::Vector2 half = b->thisComp().sizeDelta * 0.5f;
            // Room for the drag to its right.
            if (p.x + 200 >= m.x - half.x && p.x - 10 <= m.x + half.x && std::fabs(p.y - m.y) <= half.y + 10) return true;
        }
        return false;
    };
    for (float fy : {0.5f, 0.6f, 0.4f, 0.7f, 0.3f})
        for (float fx : {0.35f, 0.45f, 0.25f, 0.55f})
            if (const engine::Vector2 p{fx * width, fy * height}; !covered(p)) return p;
    return std::nullopt;
}

// The compass's degrees text, or empty.
inline std::string CompassDegrees() {
    auto* hud = dynamic_cast<hud::MatchGameplayUIManager*>(GameplayUIManager::Find());
    hud::HUDCompass* compass = hud ? hud->hudCompass.get() : nullptr;
    return compass && compass->compassDegreesText ? compass->compassDegreesText->text : std::string();
}

}  // namespace touch_step3

namespace touch_step3 {

// The move stick's finger offset that walks the player toward the nearest living bot of the other
// side (the stick's up is his forward); none without one.
inline std::optional<engine::Vector2> StickTowardTheEnemy(const engine::Transform& him, float reach) {
    const MatchPlayerPtr me = LocalPlayer();
    StormvaleNetwork* net = Net();
    if (!me || !net || !net->currentMatch()) return std::nullopt;
    const engine::Vector3 at = him.position();
    std::optional<engine::Vector3> nearest;
    for (NetworkView* v : net->allNetworkedObjects().Views()) {
        if (!v || !v->isBotView() || v->objectType != StreamObjectType::Operator || v->activeState != ActiveState::Active) continue;
        const MatchPlayerPtr& owner = v->currentPlayer();
        if (!owner || owner->side == me->side) continue;
        const engine::Vector3 p = v->transform().position();
        if (!nearest || Flat(p, at) < Flat(*nearest, at)) nearest = p;
    }
    if (!nearest) return std::nullopt;
    const engine::Vector3 d{nearest->x - at.x, 0, nearest->z - at.z};
    const engine::Vector3 f = him.forward(), r = him.right();
    engine::Vector2 local{d.x * r.x + d.z * r.z, d.x * f.x + d.z * f.z};
    const float length = std::hypot(local.x, local.y);
    if (length < 1e-3f) return std::nullopt;
    return engine::Vector2{local.x / length * reach, local.y / length * reach};
}

}  // namespace touch_step3
