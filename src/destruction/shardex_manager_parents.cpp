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

namespace {
// Every parent that exists: its children found anew, its settings applied when asked, then the
// operation on every child.
void ForEachParent(const std::vector<engine::Ref<DestructibleParent>>& parents, bool includeInactive,
                   bool applySettings, void (DestructibleParent::*operation)()) {
    for (const auto& p : parents) {
        DestructibleParent* parent = p.get();
        if (!parent) continue;
        parent->DiscoverChildren(includeInactive);
        if (applySettings) parent->ApplyParentPropertiesToChildren();
        (parent->*operation)();
    }
}
}  // namespace

void ShardexManager::GenerateAllViaParents() {
    ForEachParent(parentObjects, includeInactiveInDiscovery, true, &DestructibleParent::Editor_GenerateAll);
}

void ShardexManager::RefreshAllViaParents() {
    ForEachParent(parentObjects, includeInactiveInDiscovery, true, &DestructibleParent::Editor_RefreshAll);
}

void ShardexManager::ClearAllCacheViaParents() {
    ForEachParent(parentObjects, includeInactiveInDiscovery, false, &DestructibleParent::Editor_ClearAllCache);
}

}  // namespace quelmark::destruction
