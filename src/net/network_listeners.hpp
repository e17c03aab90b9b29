#pragma once
// The listener interfaces of network messages. Every listener implements the empty marker
// INetworkMessageListener (virtually, so one listener may implement many interfaces) and
// registers with StormvaleNetwork::AddNetworkListener. The manager decodes each message once
// and calls one operation of one interface on every registered listener implementing it.
// Every operation has an empty default, so a listener overrides only what it needs.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "net/lobby_records.hpp"

namespace quelmark {

class HitObjectReponse;                 // a hit verdict of the game server
enum class PingType : int32_t;          // kinds of map pings

class INetworkMessageListener {
public:
    virtual ~INetworkMessageListener() = default;
};

class IPlayerConnectionStatus : public virtual INetworkMessageListener {
public:
    virtual void OnNewPlayerJoinedMatch(const MatchPlayerPtr&) {}
    virtual void OnOldPlayerLeftMatch(const MatchPlayerPtr&) {}
};

// Profile changes while in a match.
class IPlayerProfileMatchListener : public virtual INetworkMessageListener {
public:
    virtual void ProfileChanged(const ProfileChangeEvent&) {}
};

// Profile changes in the lobby. A class implementing both profile interfaces has one
// ProfileChanged for both.
class IPlayerProfileLobbyListener : public virtual INetworkMessageListener {
public:
    virtual void ProfileChanged(const ProfileChangeEvent&) {}
};

class IPlayerStateMessageListener : public virtual IPlayerConnectionStatus, public virtual IPlayerProfileMatchListener {
public:
    virtual void OnMasterClientChanged(const MatchPlayerPtr&) {}
    virtual void OnPlayerDied(const MatchPlayerPtr& /*victim*/, const MatchPlayerPtr& /*offender*/,
                              const std::string& /*weaponID*/, engine::Vector3 /*originPos*/) {}
    virtual void OnPlayerToggledLoadout(const MatchPlayerPtr&) {}
};

class IMatchGameplayMessageListener : public virtual INetworkMessageListener {
public:
    virtual void OnMatchCustomSettingsUpdated(const NetworkHashtable&) {}
};

class IMatchMessageListener : public virtual INetworkMessageListener {
public:
    virtual void OnMatchCanceled() {}
    virtual void OnMatchStarted() {}
    virtual void OnMatchStateChanged(MatchState /*oldState*/, MatchState /*newState*/, const NetworkHashtable& /*data*/) {}
};

class IGameplayMessageListener : public virtual IMatchMessageListener,
                                 public virtual IMatchGameplayMessageListener,
                                 public virtual IPlayerStateMessageListener {
public:
    virtual void OnMatchStreamReceived() {}
    virtual void OnMatchPlayerRespawned() {}
    virtual void OnHitObject(const std::vector<std::shared_ptr<HitObjectReponse>>&) {}
    virtual void OnSpottedEnemies(const NetworkHashtable&) {}
    virtual void OnDefuserPlanted() {}
    virtual void OnDefuserDefused() {}
    virtual void OnShowCustomInfo(const std::string& /*text*/, std::function<void()> /*completed*/, float /*duration*/,
                                  int /*languageKey*/) {}
    virtual void OnDisplayScoreFeedEntry(const std::string&) {}
    virtual void OnDefuserHasBeenPickedUp(const MatchPlayerPtr&) {}
    virtual void OnPingPosition(const std::string& /*fromPlayerID*/, engine::Vector3 /*position*/, PingType /*type*/,
                                engine::Vector3 /*normal*/, int /*physicsLayer*/) {}
    virtual void OnDefuserHasBeenDropped() {}
};

class IPartyMessageListener : public virtual IPlayerProfileLobbyListener {
public:
    virtual void OnInviteReceived(const Invite&) {}
    virtual void OnJoinedParty() {}
    virtual void PlayerLeftParty(const LobbyPlayerPtr&) {}
    virtual void PlayerJoinedParty(const LobbyPlayerPtr& /*player*/, const std::shared_ptr<NetworkHashtable>& /*custom*/) {}
    virtual void PartyOwnershipChanged() {}
    virtual void OnKickedFromParty() {}
    virtual void ReceivedPartyRoom() {}
};

class IMenuMessageListener : public virtual INetworkMessageListener {
public:
    virtual void OnMatchServerFound(const MatchFoundResponse&) {}
    virtual void OnFoundMatch() {}
    virtual void JoinedQueue() {}
    virtual void PlayerJoinedQueue(const LobbyPlayerPtr&) {}
    virtual void PlayerLeftQueue(const LobbyPlayerPtr&) {}
    virtual void OnInitializeMatch() {}
    virtual void OnMatchListUpdate(const std::vector<LobbyMatchPtr>&) {}
    virtual void OnFriendListChanged(const std::vector<SvlFriendInfoPtr>&) {}
};

class IFoundCustomMatchListener : public virtual INetworkMessageListener {
public:
    virtual void OnFoundCustomMatch() {}
};

class ICustomMatchListener : public virtual IFoundCustomMatchListener, public virtual IPlayerProfileMatchListener {
public:
    virtual void OnNewPlayerJoinedCustomMatch(const MatchPlayerPtr&) {}
    virtual void OnOldPlayerLeftCustomMatch(const MatchPlayerPtr&) {}
    virtual void OnEditGamemode(MatchGameModeType) {}
    virtual void OnEditGamemodeSettings(const std::shared_ptr<GamemodeSettings>&) {}
    virtual void OnEditGamemodeData(const std::shared_ptr<IGamemodeData>&) {}
    virtual void OnEditMapName(const std::string&) {}
    virtual void OnCreatorChanged(const std::string& /*creatorId*/) {}
    virtual void OnStartCustomMatch() {}
    virtual void OnKickedFromCustomMatch() {}
    virtual void OnPlayerChangedTeam(const MatchPlayerPtr&) {}
};

// Everything but the party and lobby-profile interfaces.
class IAllNetworkMessageListener : public virtual IGameplayMessageListener,
                                   public virtual IMenuMessageListener,
                                   public virtual ICustomMatchListener {};

// Not part of the message fan-out.
class IOfflineDetectionListener {
public:
    virtual ~IOfflineDetectionListener() = default;
    virtual void Detected(const MatchPlayerPtr&) = 0;
};

// Base component of chat views: registers with the manager's chat listeners at creation and
// leaves them when destroyed.
class ChatBase : public engine::Component {
public:
    std::vector<ChatMessage> Messages;
    std::vector<ChatMessage> MatchMessages;

    void Awake() override;
    void OnDestroy() override;
    virtual void ReceivedMessage(const ChatMessage&) {}
    virtual void ReceivedMatchMessage(const ChatMessage&) {}
    const char* typeName() const override { return "ChatBase"; }
};

// An ordered list of registered listeners (duplicates allowed) with an allocation-free fan-out.
template <class L>
class ListenerList {
public:
    void Add(L* l) {
        items_.push_back(l);
        serials_.push_back(++nextSerial_);
    }
    // Removes the first registration of l.
    void Remove(L* l) {
        auto it = std::find(items_.begin(), items_.end(), l);
        if (it == items_.end()) return;
        auto i = it - items_.begin();
        items_.erase(it);
        serials_.erase(serials_.begin() + i);
    }
    void Clear() {
        items_.clear();
        serials_.clear();
    }
    const std::vector<L*>& items() const { return items_; }

    // Calls f on every registration present when the call began that is still present at its
    // turn, in registration order (a listener registered twice is called twice). f may add
    // and remove listeners and fan out again. The snapshots are kept between calls, one per
    // nesting depth, so a steady-state fan-out allocates nothing.
    template <class F>
    void ForEach(F&& f) {
        if (depth_ == snapshots_.size()) snapshots_.emplace_back();
        auto& snap = snapshots_[depth_];
        snap.assign(serials_.begin(), serials_.end());
        ++depth_;
        struct Leave {
            size_t& d;
            ~Leave() { --d; }
        } leave{depth_};
        for (uint64_t serial : snap) {
            // Serials ascend in registration order, so a registration is found by bisection.
            auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
            if (it == serials_.end() || *it != serial) continue;  // removed meanwhile
            f(*items_[static_cast<size_t>(it - serials_.begin())]);
        }
    }

private:
    std::vector<L*> items_;
    std::vector<uint64_t> serials_;  // one per registration, ascending
    uint64_t nextSerial_ = 0;
    std::deque<std::vector<uint64_t>> snapshots_;  // a deque: deeper levels never move shallower ones
    size_t depth_ = 0;
};

// The listener registry.
class CachedSceneObjects {
public:
    ListenerList<INetworkMessageListener> staticBehaviours;
    ListenerList<ChatBase> chats;
    void Clear() {
        staticBehaviours.Clear();
        chats.Clear();
    }
};

}  // namespace quelmark
