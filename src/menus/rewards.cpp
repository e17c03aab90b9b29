/*
 * Fills a reusable reward tile from a reward record and the item catalogue, then gives it the
 * claimed or unclaimed look. The canvas kind is stored on the tile and decides which of two glow
 * objects the look switches, so it must be set before either look is applied. Both looks can also
 * be applied later on their own, using the stored kind.
 */
#include "menus/rewards.hpp"

#include "backend/item_database_manager.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "menus/info_button.hpp"
#include "menus/item_displays.hpp"

namespace quelmark::menus {

namespace {
void SetText(const engine::Ref<engine::Text>& widget, const std::string& text) {
    if (engine::Text* t = widget.get()) t->text = text;
}
void Show(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}
}  // namespace

// Fills the tile in place. The reward is cached before the item look-up, so rewardObjectCache
// holds the new reward even when its item is unknown.
void RewardDisplay::InitializeReward(const RewardObject& reward, bool claimed, bool isInFullCanvas) {
    rewardObjectCache = reward;
    std::shared_ptr<ItemObjectBase> item = backend::ItemDatabaseManager::GetItemBaseFromIDSync(reward.itemID);
    if (!item) {
        // A reused tile must not go on showing the reward it showed before.
        SetText(rewardCountText, "");
        SetText(rewardNameText, "");
        if (engine::Image* i = rewardIconImage.get()) i->sprite = nullptr;
        engine::Debug::LogError("RewardDisplay: InitializeReward: Item with ID " + reward.itemID +
                                " not found in database.");
        return;
    }
    SetText(rewardCountText, std::to_string(reward.amount));
    if (engine::Image* i = rewardIconImage.get()) i->sprite = LoadIconSprite(item->itemIcon());
    // The info button is filled inside this branch, so a tile without a name text leaves its
    // button untouched as well.
    if (rewardNameText) {
        SetText(rewardNameText, item->itemName());
        if (SimpleInfoNavigationButton* info = rewardDescription.get()) {
            info->debugTitle = item->itemName();
            if (auto it = tempDescriptionDic.find(reward.itemID); it != tempDescriptionDic.end())
                info->debugDescription = it->second;
        }
    }
    // Must come before the look is applied, because RewardClaimed and RewardUnClaimed pick their
    // glow through this flag.
    isInCanvas = isInFullCanvas;
    if (claimed)
        RewardClaimed();
    else
        RewardUnClaimed();
}

// Chooses the glow by canvas kind. The result may be null when that object is not assigned, which
// Show accepts.
engine::GameObject* RewardDisplay::Glow() const {
    return isInCanvas ? fullSizedCanvasGlow.get() : borderGlow.get();
}

void RewardDisplay::RewardClaimed() {
    Show(Glow(), false);
    Show(collectedMask.get(), true);
}

void RewardDisplay::RewardUnClaimed() {
    Show(Glow(), true);
    Show(collectedMask.get(), false);
}

}  // namespace quelmark::menus

using QmRewardDisplay = quelmark::menus::RewardDisplay;
QM_REFLECT(QmRewardDisplay) {
    using D = quelmark::menus::RewardDisplay;
    engine::reflect::Type<D>("RewardDisplay")
        .Base<quelmark::Entity>()
        .Field("rewardCountText", &D::rewardCountText)
        .Field("rewardIconImage", &D::rewardIconImage)
        .Field("rewardNameText", &D::rewardNameText)
        .Field("borderGlow", &D::borderGlow)
        .Field("fullSizedCanvasGlow", &D::fullSizedCanvasGlow)
        .Field("collectedMask", &D::collectedMask)
        .Field("rewardDescription", &D::rewardDescription)
        .Field("isInCanvas", &D::isInCanvas)
        .Field("tempDescriptionDic", &D::tempDescriptionDic);
}

namespace quelmark::menus {
// The info button's types are registered here too, since the tile's rewardDescription field refers
// to one of them.
void RegisterRewardTypes() {
    RegisterInfoButtonTypes();
    QmReflect_QmRewardDisplay();
}
}  // namespace quelmark::menus
