#pragma once
// The loadout editor: the weapons assigned to one operator under their category headings, the
// stats of the one shown (changed by every equipped attachment), its 3D preview with the
// equipped attachments and skin; the attachment state previews one attachment or skin on the
// preview (the stats then show that attachment's difference alone) and equips it through the
// backend, after which the loadout is reloaded and the attachment state rebuilt (also after a
// failure); the animation state previews weapon-animation cosmetics on a first-person arms rig
// in a loop. Only the perspective toggle is saved here ("TOGGLEPERSPECTIVE"); the equip choice
// is the backend's.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/item_model.hpp"
#include "core/audio/global_fmod_event.hpp"
#include "engine/animator.hpp"
#include "engine/override_controller.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/page_container.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_records.hpp"
#include "menus/stats_display.hpp"
#include "platform/audio.hpp"
#include "player/character_arms_entity.hpp"

namespace quelmark {
class HeldItem;
}  // namespace quelmark

namespace quelmark::menus {

enum class LoadoutEditorState : int32_t { EditWeapon = 0, EditAttachment = 1, EditAnims = 2 };

struct ItemCategory {
    engine::Ref<ItemDisplayCategory> categoryDisplay;
    std::vector<engine::Ref<ItemDisplay>> spawnedItems;
};

// The animation rig of a weapon-animation cosmetic: an "AnimObject" holding the pooled arms with
// the pooled weapon, under the page container's turntable at the given scale, the perspective
// overlay camera at the arms' camera holder and shown.
player::AnimationEntity* MakeAnimationRig(const std::shared_ptr<backend::WepAnimObject>& anim, const engine::Vector3& scale);
// The rig plays the cosmetic: two "New Override" controllers of the base with "ADeagleIdle" the
// idle clip and "ADeagleReload" the cosmetic's clip; false (with the warning, the animators
// unchanged) with fewer than two clips.
bool SetRigClips(player::AnimationEntity& rig, const std::shared_ptr<backend::WepAnimObject>& anim,
                 const std::shared_ptr<const engine::AnimatorController>& baseController,
                 std::shared_ptr<const engine::AnimationClip>& armClip, std::shared_ptr<const engine::AnimationClip>& weaponClip);
// The arms and weapon back to the pool, the rig destroyed, the perspective overlay camera hidden.
void ReleaseAnimationRig(player::AnimationEntity* rig);
// A page's background moved to a canvas of its own drawn by the container's camera (1920 x 1080,
// matching height); the container's canvas is drawn by the orthographic overlay camera.
engine::GameObject* MoveToOwnCanvas(engine::Canvas* canvas, std::initializer_list<engine::Image*> images);

class LoadoutEditorHandler : public frontend::PageModule {
public:
    static constexpr const char* kEditorDataKey = "LoadoutEditorData";
    static constexpr const char* kPerspectiveKey = "TOGGLEPERSPECTIVE";
    static constexpr const char* kSetAttachmentSound = "event:/UIFX/UIWeaponLoadout/SetAttachment";
    static constexpr const char* kEquipSound = "event:/UIFX/UIWeaponLoadout/Equip";

    engine::Ref<engine::Text> operatorName, itemName, itemDescription, itemType;
    engine::Ref<engine::Image> operatorIcon;
    engine::Ref<engine::Toggle> inspectToggle;
    engine::Ref<engine::Button> weaponEditButton, equipAttachmentButton, backUpButton, equipAnimButton;
    engine::Ref<engine::GameObject> skinButtonLock;
    engine::Ref<engine::RectTransform> itemListParent, statsListParent, bonusStatsListParent;
    engine::Ref<engine::GameObject> leftGradient, rightGradient;
    engine::Ref<engine::Scrollbar> scrollBar;
    IdentityPtr itemStatsIdentityType, fallOffCurveStatIdentityType, categoryDisplayIdentityType, itemDisplayIdentityType,
        attachmentDisplayIdentityType;
    engine::AssetReference itemStatsIdentityAsset, fallOffCurveStatIdentityAsset, categoryDisplayIdentityAsset,
        itemDisplayIdentityAsset, attachmentDisplayIdentityAsset;
    std::shared_ptr<const engine::AnimatorController> animatorController;
    engine::AssetReference animatorControllerAsset;
    engine::Ref<engine::Canvas> backgroundCanvasRender;
    engine::Ref<engine::Image> backgroundImage, blackBackgroundImage;

    // Run time.
    std::vector<ItemType> itemCategoriesList;
    std::vector<AttachmentType> attachmentCategoriesList;
    std::vector<backend::AnimType> animCategoriesList;
    std::vector<std::pair<ItemType, ItemCategory>> spawnedItemCategoryList;
    std::vector<std::pair<AttachmentType, ItemCategory>> spawnedAttachmentCategoryList;
    std::vector<std::pair<backend::AnimType, ItemCategory>> spawnedAnimCategoryList;
    std::vector<std::pair<Stat, engine::Ref<StatsDisplay>>> spawnedStatDisplayList;
    LoadoutEditorState currentLoadoutEditorState = LoadoutEditorState::EditWeapon;
    std::optional<OperatorEditorData> currentOperatorEditorData;
    std::shared_ptr<backend::OperatorObject> currentOperatorObject;
    std::shared_ptr<backend::WeaponObject> currentWeaponObject;
    std::shared_ptr<backend::IAttachmentObject> currentAttachmentObject;
    // The animation rig (the arms and their weapon) and the two clips it plays.
    engine::Ref<player::AnimationEntity> currentAnimEntity;
    std::shared_ptr<const engine::AnimationClip> currentArmClip, currentWeaponClip;
    engine::Ref<ItemDisplay> currentItemDisplay;
    engine::RoutineHandle animationLoopCoroutine;
    platform::EventInstance audioInstance{};

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void OnDisable() override;
    void Update() override;

    void DisplayItem(ItemDisplay* itemDisplay);
    void SwitchLoadoutEditorState(LoadoutEditorState newState);
    void SwitchToWeaponState() { SwitchLoadoutEditorState(LoadoutEditorState::EditWeapon); }
    void SwitchToAttachmentState() { SwitchLoadoutEditorState(LoadoutEditorState::EditAttachment); }
    void SwitchToSkinsState() { SwitchLoadoutEditorState(LoadoutEditorState::EditAnims); }
    void SwitchStateButton(int state) { SwitchLoadoutEditorState(static_cast<LoadoutEditorState>(state)); }
    void SaveAttachment();
    void SaveInspectState(bool state);
    // The preview identity of a weapon: its showcase, else the weapon itself.
    static IdentityPtr PreviewIdentity(const backend::WeaponObject& weapon);
    // The operator's inventory record of the current weapon (none when it has none).
    const backend::WeaponInvData* CurrentWeaponInfo() const;

    const char* typeName() const override { return "LoadoutEditorHandler"; }

private:
    void ClearSpawnedItems();
    void BuildWeaponList();
    void BuildAttachmentList();
    void BuildAnimList();
    ItemDisplayCategory* SpawnCategory(const std::string& name);
    ItemDisplay* SpawnEntry(const IdentityPtr& identity, ItemDisplayCategory& category);
    void ShowWeapon(ItemDisplay& entry);
    void ShowAttachment(ItemDisplay& entry);
    void ShowAnim(ItemDisplay& entry);
    void ReturnStatDisplays();
    void AddStatChanges(const backend::IAttachmentObject& attachment);
    void RefreshStats();
    bool IsEquipped(const backend::IAttachmentObject& attachment) const;
    void PreviewAttachment(HeldItem* preview, const backend::IAttachmentObject& tapped);
    void SetUpBackgroundCanvas();
    void BuildRig(const std::shared_ptr<backend::WepAnimObject>& anim);
    void SwapClips(const std::shared_ptr<backend::WepAnimObject>& anim);
    void DestroyRig();
    void StopLoopAudio();
    void ReturnToOperatorPage(const std::string& why);
    engine::Routine AttachmentRoutine(IdentityPtr previewIdentity);
    engine::Routine RefreshRoutine();
    engine::Routine AnimationLoop();
    engine::Ref<engine::GameObject> detachedCanvas_;
};

void RegisterLoadoutEditorTypes();

}  // namespace quelmark::menus
