#pragma once
// Loading the bots' tree assets (JSON under assets/ai/trees/*.tree.json; the format is in
// docs/ARCHITECTURE.md). Each fault in an asset is one error naming the asset and the node;
// an asset with any fault gives no tree.

#include <memory>
#include <string>
#include <string_view>

#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/task_factory.hpp"

namespace quelmark::ai::bt {

// The tree described by the text, its tasks made through the factory, set, bound and awake;
// none after logging the asset's faults.
std::unique_ptr<Tree> LoadTree(std::string_view json, std::string_view assetName,
                               const TaskFactory& factory = TaskFactory::Global());
// The same from a file (relative paths from the asset root).
std::unique_ptr<Tree> LoadTreeFile(const std::string& path, const TaskFactory& factory = TaskFactory::Global());

}  // namespace quelmark::ai::bt
