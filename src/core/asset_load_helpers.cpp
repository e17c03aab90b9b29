#include "core/asset_load_helpers.hpp"

#include <algorithm>
#include <exception>

#include "engine/log.hpp"

namespace quelmark {

namespace {
std::vector<HeldAssetHandle>& Held() {
    static std::vector<HeldAssetHandle> held;
    return held;
}
void Prune() {
    auto& held = Held();
    held.erase(std::remove_if(held.begin(), held.end(), [](const HeldAssetHandle& h) { return !h.handle.isValid(); }),
               held.end());
}
}  // namespace

void AddressableExtensions::Hold(engine::AssetHandleBase handle, std::string owner) {
    if (!handle.isValid()) return;
    Held().push_back(HeldAssetHandle{std::move(handle), std::move(owner)});
}

std::vector<engine::AssetHandleBase> AddressableExtensions::GetAllAsyncOperationHandles(const std::string& owner) {
    Prune();
    std::vector<engine::AssetHandleBase> out;
    for (const auto& h : Held())
        if (h.owner == owner) out.push_back(h.handle);
    return out;
}

engine::Routine AddressableExtensions::ReleaseAllAsyncOperationHandles(std::string owner) {
    Prune();
    // Work on indexes into a snapshot of which entries belong to the owner; the entries
    // themselves stay in the held list, so a release goes through the held handle.
    std::vector<size_t> mine;
    {
        auto& held = Held();
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i].owner == owner) mine.push_back(i);
    }
    // Taken out of the held list now, so that Hold calls made meanwhile do not shift them.
    std::vector<engine::AssetHandleBase> handles;
    {
        auto& held = Held();
        for (size_t i : mine) handles.push_back(held[i].handle);
        std::vector<HeldAssetHandle> rest;
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i].owner != owner) rest.push_back(std::move(held[i]));
        held = std::move(rest);
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        auto& handle = handles[i];
        if (handle.isValid() && handle.isDone()) {
            try {
                handle.Release();
            } catch (const std::exception& e) {
                engine::Debug::LogWarning(e.what());
            }
        } else if (handle.isValid()) {
            // Still loading: it stays held for its owner.
            Held().push_back(HeldAssetHandle{handle, owner});
        }
        co_await engine::NextFrame{};
    }
}

void AddressableExtensions::ResetForTests() { Held().clear(); }

}  // namespace quelmark
