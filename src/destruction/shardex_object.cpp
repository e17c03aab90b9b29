#include "destruction/shardex_object.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/sync_values.hpp"

namespace quelmark::destruction {

void ShardexObject::Awake() {
    NetworkView* v = GetComponentInParent<NetworkView>(true);
    if (!v) return;
    auto& list = v->toDisposeableObjects;
    if (std::find(list.begin(), list.end(), static_cast<IDisposableComponent*>(this)) == list.end())
        list.push_back(this);
    bool listed = false;
    for (const auto& e : v->syncValueInfos.entries)
        if (e && e->parent.get() == this && e->nameOfProperty == "shardIndexer") listed = true;
    if (!listed)
        if (auto entry = SyncValueAttribute::For(v, *this, "shardIndexer"))
            v->syncValueInfos.Attach(*v, {entry});
    boundView_ = v;
}

void ShardexObject::OnDestroy() {
    NetworkView* v = boundView_.get();
    if (!v) return;
    std::erase(v->toDisposeableObjects, static_cast<IDisposableComponent*>(this));
    std::vector<SyncValueAttributePtr> gone;
    for (const auto& e : v->syncValueInfos.entries)
        if (e && e->parent.get() == this) gone.push_back(e);
    v->syncValueInfos.Detach(gone);
    boundView_ = nullptr;
}

void ShardexObject::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    view = GetComponentInParent<NetworkView>(true);
}

void ShardexObject::WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> /*oldIndexer*/,
                                       std::shared_ptr<WallSharedIndexer> /*newIndexer*/) {
    engine::Debug::Log("Updated wall shards");
}

}  // namespace quelmark::destruction
