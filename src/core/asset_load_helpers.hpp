#pragma once
// Held asset loads and their release when a level changes. Code that keeps a load for the
// life of a level (or longer) files its handle here with an owner; the scene loader releases
// the level's handles one per frame when it loads the base scene. Handles of other owners
// (long-lived managers) stay held.

#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/routine.hpp"

namespace quelmark {

struct HeldAssetHandle {
    engine::AssetHandleBase handle;
    std::string owner;
};

class AddressableExtensions {
public:
    // The owner of loads that belong to the current level.
    static constexpr const char* kLevelOwner = "level";

    // Files a handle under an owner.
    static void Hold(engine::AssetHandleBase handle, std::string owner = kLevelOwner);
    // The handles still held for the owner, in the order they were filed (released ones are
    // dropped from the list).
    static std::vector<engine::AssetHandleBase> GetAllAsyncOperationHandles(const std::string& owner = kLevelOwner);
    // A routine that releases the owner's finished handles, one per frame; a handle still
    // loading or no longer valid is skipped and keeps its asset.
    static engine::Routine ReleaseAllAsyncOperationHandles(std::string owner = kLevelOwner);
    // Forgets every held handle without releasing (between tests).
    static void ResetForTests();
};

}  // namespace quelmark
