// The destruction manager's level-building operations over the scene's destructible parents.
#include "destruction/destructible_parent.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_manager.hpp"
#include "engine/log.hpp"

namespace quelmark::destruction {

void ShardexManager::DiscoverParents() {
    parentObjects.clear();
    for (DestructibleParent* p : engine::FindObjectsOfType<DestructibleParent>(includeInactiveInDiscovery))
        parentObjects.emplace_back(p);
}

void ShardexManager::DiscoverParentsChildren() {
    if (parentObjects.empty()) {
        engine::Debug::LogError("Parents not populated yet");
        return;
    }
    for (auto& p : parentObjects)
        if (DestructibleParent* parent = p.get()) parent->FindClosestChildren();
}

void ShardexManager::PopulateChildrenForParents() {
    for (auto& p : parentObjects)
        if (DestructibleParent* parent = p.get()) parent->DiscoverChildren(includeInactiveInDiscovery);
}

void ShardexManager::GenerateAll() {
    if (preferParentsMode)
        GenerateAllViaParents();
    else
        SetAll();
}

void ShardexManager::GenerateAllViaParents() {
    for (auto& p : parentObjects) {
        DestructibleParent* parent = p.get();
        if (!parent) continue;
        parent->DiscoverChildren(includeInactiveInDiscovery);
        parent->ApplyParentPropertiesToChildren();
        parent->Editor_GenerateAll();
    }
}

void ShardexManager::RefreshAllViaParents() {
    for (auto& p : parentObjects) {
        DestructibleParent* parent = p.get();
        if (!parent) continue;
        parent->DiscoverChildren(includeInactiveInDiscovery);
        parent->ApplyParentPropertiesToChildren();
        parent->Editor_RefreshAll();
    }
}

void ShardexManager::ClearAllCacheViaParents() {
    for (auto& p : parentObjects) {
        DestructibleParent* parent = p.get();
        if (!parent) continue;
        parent->DiscoverChildren(includeInactiveInDiscovery);
        parent->Editor_ClearAllCache();
    }
}

}  // namespace quelmark::destruction
