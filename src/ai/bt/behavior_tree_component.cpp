/*
 * Loads a bot's tree at most once per chosen asset and ticks it from the frame update. Awake,
 * EnableBehavior and UseTreeAsset go through EnsureLoaded, whose loadTried_ flag keeps a failed
 * load from being repeated on each call. SetTree raises the same flag, so waking does not replace
 * a tree handed in earlier.
 */
#include "ai/bt/behavior_tree_component.hpp"

#include "ai/bt/tree_asset.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

QM_REFLECT_DECLARE(QmAIBehaviorTree);

namespace quelmark::ai {

BehaviorTree::BehaviorTree() = default;
BehaviorTree::~BehaviorTree() = default;

bt::Tree* BehaviorTree::EnsureLoaded() {
    if (!loadTried_) {
        loadTried_ = true;
        if (!treeAsset.empty()) tree_ = bt::LoadTreeFile(treeAsset);
        if (tree_) tree_->SetGameObject(&gameObject());
        // An empty asset name ends here just like a failed load.
        if (!tree_) SetEnabled(false);
    }
    return tree_.get();
}

void BehaviorTree::SetTree(std::unique_ptr<bt::Tree> tree) {
    loadTried_ = true;
    tree_ = std::move(tree);
    if (tree_) tree_->SetGameObject(&gameObject());
}

void BehaviorTree::UseTreeAsset(const std::string& asset) {
    if (asset.empty()) return;
    // A tree already loaded under this name keeps its progress; otherwise it is destroyed, and
    // loadTried_ must be cleared or EnsureLoaded would return null without trying.
    if (tree_ && tree_->assetName() == asset) return;
    treeAsset = asset;
    tree_.reset();
    loadTried_ = false;
    EnsureLoaded();
}

void BehaviorTree::UseTreeFor(bool tutorial, PlayerSide side) {
    if (tutorial) {
        UseTreeAsset(tutorialTreeAsset);
    } else if (side == PlayerSide::Attacker) {
        UseTreeAsset(attackerTreeAsset);
    } else if (side == PlayerSide::Defender) {
        UseTreeAsset(defenderTreeAsset);
    } else {
        UseTreeAsset(freeForAllTreeAsset);
    }
}

void BehaviorTree::Awake() { EnsureLoaded(); }

void BehaviorTree::EnableBehavior() {
    if (EnsureLoaded()) SetEnabled(true);
}

void BehaviorTree::SendEvent(const std::string& name, engine::Vector3 position) { SendTreeEvent(name, position); }

void BehaviorTree::Restart() {
    if (bt::Tree* t = tree_.get()) t->Restart();
}

void BehaviorTree::Update() {
    bt::Tree* t = tree_.get();
    // With restartWhenComplete off, a completed tree is no longer ticked, though the component
    // stays enabled.
    if (t && t->isActive()) t->Tick(engine::Time::time());
}

void RegisterBehaviorTreeType() {
    // The static's initialiser registers the type on the first call only.
    static const bool once = [] {
        QmReflect_QmAIBehaviorTree();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::ai

QM_REFLECT(QmAIBehaviorTree) {
    using T = quelmark::ai::BehaviorTree;
    engine::reflect::Type<T>("BehaviorTree").Base<engine::Component>().Field("treeAsset", &T::treeAsset)
        .Field("tutorialTreeAsset", &T::tutorialTreeAsset)
        .Field("attackerTreeAsset", &T::attackerTreeAsset)
        .Field("defenderTreeAsset", &T::defenderTreeAsset)
        .Field("freeForAllTreeAsset", &T::freeForAllTreeAsset);
}
