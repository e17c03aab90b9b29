#pragma once
// Finding a match player's controllables among the networked objects of the scene: the
// player's own attached objects first, then every registered view. The match flow and the
// controller registry's spectating both search this way.

#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/object_directory.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::player {

// The view behind a spawn record, when it is a live NetworkView.
inline NetworkView* ViewOf(const NetworkedObject& object) {
    return dynamic_cast<NetworkView*>(object.associatedView.get());
}

// The network manager's registered views in registration order (none without a manager).
inline std::vector<NetworkView*> RegisteredViews() {
    if (!StormvaleNetwork::hasInstance()) return {};
    return StormvaleNetwork::instance()->streamableObjects().Views();
}

namespace detail {
inline bool ViewIsActive(const NetworkView* v) { return v && v->activeState == ActiveState::Active; }
inline bool IsBotView(const NetworkView* v) { return dynamic_cast<const AINetworkView*>(v) != nullptr; }
template <class T>
bool Usable(const T* t, bool includeNotCurrentlyUsed) {
    return t && (includeNotCurrentlyUsed || t->isCurrentlyUsed());
}
template <class T>
std::string TypeNameOf() {
    const auto* info = engine::reflect::Find<T>();
    return info ? info->name() : std::string(typeid(T).name());
}
}  // namespace detail

// The first active registered view whose T reports, through TryGetCurrentPlayer, a player with
// this player's id and is in use (or any, with includeNotCurrentlyUsed); else none. Walks the
// directory in place: fit for a look every frame.
template <class T>
T* FindControllerInAllControllers(const MatchPlayer& player, bool includeNotCurrentlyUsed) {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    T* found = nullptr;
    StormvaleNetwork::instance()->streamableObjects().FindFirst([&](NetworkView& v) {
        if (!detail::ViewIsActive(&v)) return false;
        T* t = v.template GetComponent<T>();
        if (!detail::Usable(t, includeNotCurrentlyUsed)) return false;
        MatchPlayerPtr current;
        if (!t->TryGetCurrentPlayer(current) || !current || current->playerID != player.playerID) return false;
        found = t;
        return true;
    });
    return found;
}

// Whether a miss in the player's own objects is logged before the search through every view.
enum class LookupMiss : bool { Quiet = false, Logged = true };

// The player's own attached objects first (bot views only with includeAI), then, after a
// warning (unless asked quiet: for looks repeated every frame), every registered view.
template <class T>
T* GetController(const MatchPlayer& player, bool includeNotCurrentlyUsed, bool includeAI,
                 LookupMiss miss = LookupMiss::Logged) {
    for (const NetworkedObjectPtr& o : player.attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!detail::ViewIsActive(v) || (!includeAI && detail::IsBotView(v))) continue;
        if (T* t = v->template GetComponent<T>(); detail::Usable(t, includeNotCurrentlyUsed)) return t;
    }
    if (miss == LookupMiss::Logged)
        engine::Debug::LogWarning("Wasn't able to find " + detail::TypeNameOf<T>() +
                                  " in user owned object list, searching through all controllers now");
    return FindControllerInAllControllers<T>(player, includeNotCurrentlyUsed);
}

}  // namespace quelmark::player
