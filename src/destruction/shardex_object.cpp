/*
 * Ties a destructible surface to its network view, merges destroyed-shard lists that arrive over
 * the network, and hands nuggets back when the surface goes away. Awake lists the surface and its
 * "shardIndexer" entry on the view, and OnDestroy takes both off again through the remembered
 * boundView_. In between, WallIndexerUpdated combines a received list with the local one and
 * passes the resulting indexes to ApplyReceivedIndexes, which a subclass overrides.
 */
#include "destruction/shardex_object.hpp"

#include <algorithm>

#include "destruction/shardex_manager.hpp"
#include "engine/log.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/sync_values.hpp"

namespace quelmark::destruction {

void ShardexObject::Awake() {
    NetworkView* v = GetComponentInParent<NetworkView>(true);
    if (!v) return;
    // Both lists are searched before adding, so a second Awake leaves one listing and one sync
    // entry.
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

void ShardexObject::DisposeObject() { ShardexManager::ReleaseNuggets(this); }

void ShardexObject::OnDisable() { ShardexManager::ReleaseNuggets(this); }

void ShardexObject::OnDestroy() {
    ShardexManager::ReleaseNuggets(this);
    NetworkView* v = boundView_.get();
    if (!v) return;
    std::erase(v->toDisposeableObjects, static_cast<IDisposableComponent*>(this));
    // Matches are gathered first and detached after the loop, so the entries are not changed while
    // being walked.
    std::vector<SyncValueAttributePtr> gone;
    for (const auto& e : v->syncValueInfos.entries)
        if (e && e->parent.get() == this) gone.push_back(e);
    v->syncValueInfos.Detach(gone);
    boundView_ = nullptr;
}

bool ShardexObject::ShardCountMatches(const NetworkHashtable& instantiationData, int32_t expected) const {
    int32_t total = 0;
    // Spawn data without the key passes, so the sizes alone then decide.
    if (!instantiationData.HasKey("totalShards")) return true;
    if (instantiationData.TryGetValue("totalShards", total) && total == expected) return true;
    engine::Debug::LogError("The destructible surface " + gameObject().GetName() + " cannot be built: \"totalShards\" is " +
                            std::to_string(total) + ", its sizes give " + std::to_string(expected));
    return false;
}

void ShardexObject::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    view = GetComponentInParent<NetworkView>(true);
}

void ShardexObject::WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> oldIndexer,
                                       std::shared_ptr<WallSharedIndexer> newIndexer) {
    engine::Debug::Log("Updated wall shards");
    if (!newIndexer || !newIndexer->cachedBytes) return;
    const std::vector<uint8_t>& received = *newIndexer->cachedBytes;
    // An all-zero or zero-length list is a reset: merging here would bring the local bits back.
    if (std::all_of(received.begin(), received.end(), [](uint8_t b) { return b == 0; })) return;
    // A fresh array: the received one may be shared with its sender.
    auto merged = std::make_shared<std::vector<uint8_t>>(received);
    if (oldIndexer && oldIndexer->cachedBytes) {
        const std::vector<uint8_t>& local = *oldIndexer->cachedBytes;
        // The longer length wins and missing bytes count as 0: local {5, 8} with received {3}
        // gives {7, 8}.
        if (local.size() > merged->size()) merged->resize(local.size(), 0);
        for (size_t i = 0; i < local.size(); ++i) (*merged)[i] |= local[i];
    }
    newIndexer->cachedBytes = std::move(merged);
    ApplyReceivedIndexes(newIndexer->GetIndexes());
}

}  // namespace quelmark::destruction
