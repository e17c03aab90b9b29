#pragma once
// The listener interfaces of network messages. Every listener implements the empty marker
// INetworkMessageListener (virtually, so one listener may implement many interfaces) and
// registers with StormvaleNetwork::Listen, holding the token for as long as it listens (components
// end it in OnDestroy). The manager decodes each message once
// and calls one operation of one interface on every registered listener implementing it.
// Every operation has an empty default, so a listener overrides only what it needs.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark {

class HitObjectReponse;                 // a hit verdict of the game server
enum class PingType : int32_t;          // kinds of map pings

// One registration in a ListenerList; ends it when released or destroyed (nothing when the
// list is gone already). Move-only.
class [[nodiscard]] ListenerToken {
public:
    ListenerToken() = default;
    ListenerToken(std::weak_ptr<std::function<void(uint64_t)>> remove, uint64_t serial)
        : remove_(std::move(remove)), serial_(serial) {}
    ListenerToken(ListenerToken&& other) noexcept { *this = std::move(other); }
    ListenerToken& operator=(ListenerToken&& other) noexcept {
        if (this != &other) {
            Release();
            remove_ = std::move(other.remove_);
            serial_ = std::exchange(other.serial_, 0);
        }
        return *this;
    }
    ListenerToken(const ListenerToken&) = delete;
    ListenerToken& operator=(const ListenerToken&) = delete;
    ~ListenerToken() { Release(); }
    void Release() {
        if (serial_ == 0) return;
        uint64_t serial = std::exchange(serial_, 0);
        if (auto remove = remove_.lock()) (*remove)(serial);
        remove_.reset();
    }

private:
    std::weak_ptr<std::function<void(uint64_t)>> remove_;
    uint64_t serial_ = 0;
};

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

private:
    ListenerToken listening_;
};

namespace detail {
inline size_t NextListenerViewSlot() {
    static size_t next = 0;
    return next++;
}
}  // namespace detail

// An ordered list of registered listeners (duplicates allowed) with an allocation-free fan-out.
// Fan-out to one interface walks that interface's own list, worked out once per change of the
// registrations, so dispatch casts nothing per message.
template <class L>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    void Add(L* l) {
        items_.push_back(l);
        serials_.push_back(++nextSerial_);
        ++generation_;
    }
    // Adds l for as long as the token lives.
    ListenerToken Register(L* l) {
        Add(l);
        if (!remover_)
            remover_ = std::make_shared<std::function<void(uint64_t)>>([this](uint64_t serial) { RemoveSerial(serial); });
        return ListenerToken(remover_, nextSerial_);
    }
    // Removes the first registration of l.
    void Remove(L* l) {
        auto it = std::find(items_.begin(), items_.end(), l);
        if (it == items_.end()) return;
        EraseAt(static_cast<size_t>(it - items_.begin()));
    }
    void Clear() {
        items_.clear();
        serials_.clear();
        ++generation_;
    }
    const std::vector<L*>& items() const { return items_; }

    // Calls f on every registration present when the call began that is still present at its
    // turn, in registration order (a listener registered twice is called twice). f may add
    // and remove listeners and fan out again. The snapshots are kept between calls, one per
    // nesting depth, so a steady-state fan-out allocates nothing.
    template <class F>
    void ForEach(F&& f) {
        Fan<L>(items_, serials_, std::forward<F>(f));
    }
    // The same over the registrations whose listener implements the interface T.
    template <class T, class F>
    void ForEachOf(F&& f) {
        if constexpr (std::is_same_v<T, L>) {
            ForEach(std::forward<F>(f));
        } else {
            View<T>& view = ViewOf<T>();
            Fan<T>(view.items, view.serials, std::forward<F>(f));
        }
    }

private:
    struct ViewBase {
        virtual ~ViewBase() = default;
        uint64_t generation = ~uint64_t{0};
    };
    template <class T>
    struct View : ViewBase {
        std::vector<T*> items;
        std::vector<uint64_t> serials;
    };
    template <class T>
    static size_t SlotOf() {
        static const size_t slot = detail::NextListenerViewSlot();
        return slot;
    }
    template <class T>
    View<T>& ViewOf() {
        size_t slot = SlotOf<T>();
        if (views_.size() <= slot) views_.resize(slot + 1);
        if (!views_[slot]) views_[slot] = std::make_unique<View<T>>();
        auto& view = static_cast<View<T>&>(*views_[slot]);
        if (view.generation != generation_) {
            view.items.clear();
            view.serials.clear();
            for (size_t i = 0; i < items_.size(); ++i)
                if (T* typed = dynamic_cast<T*>(items_[i])) {
                    view.items.push_back(typed);
                    view.serials.push_back(serials_[i]);
                }
            view.generation = generation_;
        }
        return view;
    }
    template <class T, class F>
    void Fan(const std::vector<T*>& items, const std::vector<uint64_t>& serials, F&& f) {
        if (depth_ == snapshots_.size()) snapshots_.emplace_back();
        auto& snap = snapshots_[depth_];
        snap.clear();
        for (size_t i = 0; i < items.size(); ++i) snap.push_back({serials[i], static_cast<void*>(items[i])});
        ++depth_;
        struct Leave {
            size_t& d;
            ~Leave() { --d; }
        } leave{depth_};
        for (const auto& [serial, item] : snap) {
            // Serials ascend in registration order, so a registration is found by bisection.
            auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
            if (it == serials_.end() || *it != serial) continue;  // removed meanwhile
            f(*static_cast<T*>(item));
        }
    }
    void RemoveSerial(uint64_t serial) {
        auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
        if (it != serials_.end() && *it == serial) EraseAt(static_cast<size_t>(it - serials_.begin()));
    }
    void EraseAt(size_t i) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(i));
        ++generation_;
    }

    std::vector<L*> items_;
    std::vector<uint64_t> serials_;  // one per registration, ascending
    uint64_t nextSerial_ = 0;
    uint64_t generation_ = 0;  // changes with every registration change
    std::vector<std::unique_ptr<ViewBase>> views_;  // per interface, by slot
    std::shared_ptr<std::function<void(uint64_t)>> remover_;  // what tokens call; dies with the list
    std::deque<std::vector<std::pair<uint64_t, void*>>> snapshots_;  // deeper levels never move shallower ones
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
