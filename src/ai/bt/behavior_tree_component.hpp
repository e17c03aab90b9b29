#pragma once
// The behaviour-tree component of a bot: it loads its tree asset when it wakes and ticks the
// tree once per frame while it is enabled (code enables it with EnableBehavior; the bot's
// operator controller switches it with the controllable's active state). A tree asset that does
// not load leaves the component disabled and the bot idle. Variables are set by name and events
// sent by name through the component; both do nothing without a loaded tree. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "ai/bt/behavior_tree.hpp"
#include "core/services/hit_services.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::ai {

class BehaviorTree : public quelmark::BehaviorTree {
public:
    // The tree asset (path from the asset root, e.g. "ai/trees/patrol.tree.json").
    std::string treeAsset;
    // The trees a spawned bot plays by match and side (each empty: treeAsset stays): the
    // tutorial's, an attacker's, a defender's and that of a bot without a side (free-for-all).
    std::string tutorialTreeAsset;
    std::string attackerTreeAsset;
    std::string defenderTreeAsset;
    std::string freeForAllTreeAsset;

    BehaviorTree();
    ~BehaviorTree() override;

    // The loaded tree, or none (no asset, or an asset with faults).
    bt::Tree* tree() const { return tree_.get(); }
    // Loads the asset now when it has not been tried yet (Awake does the same).
    bt::Tree* EnsureLoaded();
    // Makes `asset` the tree asset; a tree loaded from another asset is replaced by this one's
    // (none when it does not load, and the component is disabled). An empty asset changes nothing.
    void UseTreeAsset(const std::string& asset);
    // The asset of the match and side (the tutorial's in the tutorial) through UseTreeAsset.
    void UseTreeFor(bool tutorial, PlayerSide side);
    // Uses this tree in place of the asset's (tests and tools).
    void SetTree(std::unique_ptr<bt::Tree> tree);

    void EnableBehavior() override;
    void SendEvent(const std::string& name, engine::Vector3 position) override;
    template <class... A>
    void SendTreeEvent(std::string_view name, const A&... args) {
        if (bt::Tree* t = tree_.get()) t->SendEvent(name, args...);
    }
    template <class T>
    bool SetVariableValue(std::string_view name, T value) {
        bt::Tree* t = EnsureLoaded();
        return t && t->SetVariableValue(name, std::move(value));
    }
    // Every task's restart hook; the tree starts again from its root when it next runs.
    void Restart();

    void Awake() override;
    void Update() override;
    const char* typeName() const override { return "BehaviorTree"; }

private:
    std::unique_ptr<bt::Tree> tree_;
    bool loadTried_ = false;
};

void RegisterBehaviorTreeType();

}  // namespace quelmark::ai
