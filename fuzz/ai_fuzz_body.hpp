#pragma once
// Feeds one input to the bots' tree-asset reader (with the stock tasks): a tree it gives is
// ticked a few times. Bad input must end in the asset's logged errors and no tree.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai/bt/tree_asset.hpp"

namespace ai_fuzz {

inline void FeedTreeAsset(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto tree = quelmark::ai::bt::LoadTree(text, "fuzz.tree.json"))
        for (int i = 1; i <= 3; ++i) tree->Tick(double(i));
}

}  // namespace ai_fuzz
