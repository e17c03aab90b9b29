/*
 * Answers the markers' questions about the local player's side, the view over a marked object and
 * its spawn flags, and hooks a maintainer into that view. A lookup starts at the object itself and
 * climbs its parents to the nearest NetworkView, so a marker may sit on a child of the replicated
 * object. Bind and Unbind are a pair: both work on the view's disposables and on its remote-method
 * entries. The class keeps no state, so every answer reflects the moment of the call.
 */
#include "net/replication/marker_network.hpp"

#include <algorithm>

#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

namespace {

NetworkView* FindViewUp(const engine::GameObject& object) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (auto* v = t->gameObject().GetComponent<NetworkView>()) return v;
    return nullptr;
}

constexpr const char* kDetection = "OnDetection";

}  // namespace

std::optional<PlayerSide> NetworkMarkerFacts::LocalPlayerSide() const {
    IReplicationNetwork* net = ReplicationNetwork();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    if (!local) return std::nullopt;
    return local->side;
}

MarkedView NetworkMarkerFacts::ViewOf(const engine::GameObject& object) const {
    MarkedView facts;
    NetworkView* view = FindViewUp(object);
    if (!view) return facts;
    facts.found = true;
    facts.isMine = view->isMine();
    facts.serverManaged = view->isServerManaged();
    if (const MatchPlayerPtr& owner = view->currentPlayer()) {
        facts.hasOwner = true;
        facts.ownerSide = owner->side;
        facts.ownerName = owner->playerName;
    }
    return facts;
}

// An empty result means the lookup failed, which a caller can tell apart from a flag stored as
// false.
std::optional<bool> NetworkMarkerFacts::SpawnFlag(const NetworkHashtable& data, const std::string& key) const {
    bool value = false;
    if (!data.TryGetValue(key, value)) return std::nullopt;
    return value;
}

void NetworkMarkerFacts::Bind(MarkerMaintainer& maintainer) {
    NetworkView* view = FindViewUp(maintainer.gameObject());
    if (!view) return;
    auto& list = view->toDisposeableObjects;
    // A second Bind must not list the maintainer twice, or the view would tell it of each spawn
    // and disposal twice.
    if (std::find(list.begin(), list.end(), static_cast<IDisposableComponent*>(&maintainer)) == list.end())
        list.push_back(&maintainer);
    if (auto entry = DRPC::For(maintainer, kDetection)) view->rpcs.Attach(*view, {entry});
}

// The view is searched for again here, so this has to run while the maintainer still sits under
// the view it was bound to.
void NetworkMarkerFacts::Unbind(MarkerMaintainer& maintainer) {
    NetworkView* view = FindViewUp(maintainer.gameObject());
    if (!view) return;
    std::erase(view->toDisposeableObjects, static_cast<IDisposableComponent*>(&maintainer));
    // Matches are collected first and detached after the walk, so the loop does not run over a
    // list that is changing. Component and method name must both match, which leaves other
    // components' handlers attached.
    std::vector<DRPCPtr> gone;
    for (const DRPCPtr& e : view->rpcs.entries)
        if (e && e->component.get() == &maintainer && e->methodName == kDetection) gone.push_back(e);
    view->rpcs.Detach(gone);
}

void RegisterMarkerRemoteMethods() {
    static const bool once = [] {
        replication::AddRemoteMethod(typeid(MarkerMaintainer), RemoteMethodMarker{kDetection, false});
        return true;
    }();
    (void)once;
}

}  // namespace quelmark
