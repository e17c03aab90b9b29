#pragma once
// The stages of the pre-round selection: operator, loadout, spawn point and the waiting
// screen. The selection screen (selection_ui_manager.hpp) takes each from the pool, sets
// itself as the stage's screen and initialises it; every stage writes into the screen's one
// SelectionResult and finishes by asking the screen for the next index. Stages come from the
// pool and open again in later rounds, so each starts from empty lists when it opens.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "match/selection_entries.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/protocol/match_records.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::match {

// The loadout stage's choice for one weapon slot: the weapon and the ids that go with it.
struct SelectedItems {
    std::string mainItemID;
    std::vector<std::string> itemAttachemntIDs;
};

class SelectionStage : public Entity {
public:
    static constexpr const char* kNoWeaponsError =
        "selectionResult.selectedWeapons is NULL! Please report this issue to the developers.";

    engine::Ref<SelectionUIManager> selectionUIReference;
    std::string stageHeaderName;
    int32_t stageNameID = 0;  // word key of the header (above 0), else stageHeaderName
    MatchPtr currentMatch;
    OnMoveByIndexSelectionScreen moveByIndexSelectionScreen;

    void SetSelectionUIReference(SelectionUIManager* screen) { selectionUIReference = screen; }
    // Screen faded in from black, the current match taken, network listening when the stage
    // listens to messages.
    virtual void Initialize();
    // Stops listening to messages.
    virtual void Close();
    void OnDestroy() override;
    // Destroys every element's object, then empties the list.
    template <class T>
    void ClearList(std::vector<engine::Ref<T>>& list) {
        for (auto& e : list)
            if (e) engine::Destroy(&e->gameObject());
        list.clear();
    }
    // Asks the screen for the stage after the current one.
    void MoveOn();
    // The screen's pick (none without a screen).
    SelectionResult* result() const;
    const char* typeName() const override { return "SelectionStage"; }

private:
    bool listening_ = false;
};

class OperatorSelectionStage : public SelectionStage,
                               public virtual IMatchGameplayMessageListener,
                               public virtual IMatchMessageListener {
public:
    static constexpr const char* kClaimedKey = "claimedOperators";

    engine::Ref<engine::Transform> operatorParent;
    IdentityPtr operatorEntryIdentity;
    engine::AssetReference operatorEntryIdentityAsset;  // the identity's address in data
    engine::Ref<engine::Button> operatorLockInButton;
    engine::Ref<engine::Text> operatorNameText;
    engine::Ref<engine::Text> abilityDescriptionText;
    engine::Ref<engine::Image> abilityPreviewImage;
    engine::Ref<engine::Text> operatorDescriptionText;
    std::vector<engine::Ref<engine::GameObject>> speedLevels;
    std::vector<engine::Ref<engine::GameObject>> armorLevels;
    engine::Ref<OperatorEntry> currentSelectedOperator;
    engine::Ref<Entity> currentOperatorShowcase;
    std::vector<engine::Ref<OperatorEntry>> cachedOperatorEntries;

    bool isLoadingOperator() const { return isLoadingOperator_; }

    void Awake() override;
    void Initialize() override;
    void Close() override;
    // The offered operators: allowed by the match, of the player's side, usable, in catalogue order.
    void ShowOperators();
    // The claim marks from the array; a claimed selected entry gives way to the first unclaimed.
    void ApplyClaimedOperators(const std::vector<std::string>& claimed);
    // The first unclaimed entry is selected; with none, nothing is.
    void SelectFirstUnclaimed();
    // Texts of the operator, the old preview hidden, the operator's showcase from the pool.
    void UpdatePreview(const backend::OperatorObject& op);
    // Claims the selected operator (request 28), hands the preview to the screen, moves on;
    // ignored without a selection or a loaded preview.
    void LockInOperator();
    // Match custom settings: "claimedOperators" applied when it is a string array.
    void OnMatchCustomSettingsUpdated(const NetworkHashtable& table) override;
    const char* typeName() const override { return "OperatorSelectionStage"; }

    // "claimedOperators" of the table into claimed: false when absent, and, with one logged
    // error, when it is not a string array.
    static bool ReadClaimed(const NetworkHashtable& table, std::vector<std::string>& claimed);

private:
    friend class OperatorEntry;
    bool isLoadingOperator_ = false;
    uint64_t previewRequest_ = 0;
};

class LoadoutSelectionStage : public SelectionStage {
public:
    engine::Ref<engine::Text> itemNameText;
    engine::Ref<engine::Text> categoryText;
    engine::Ref<engine::Image> iconPreviewImage;
    engine::Ref<engine::Button> switchLeft;
    engine::Ref<engine::Button> switchRight;
    engine::Ref<engine::Button> weaponLockInButton;
    engine::Ref<engine::Button> attachmentEditButton;
    // The tab of each weapon kind and attachment kind, in the designer's order.
    std::vector<std::pair<ItemType, engine::Ref<LoadoutSelectionCategories>>> supportedWeaponItems;
    std::vector<std::pair<AttachmentType, engine::Ref<LoadoutSelectionCategories>>> supportedAttachmentItems;
    std::vector<std::string> currentCategoryIDList;
    engine::Ref<LoadoutSelectionCategories> currentCategoryWeapon;
    engine::Ref<LoadoutSelectionCategories> currentCategoryAttachment;
    std::shared_ptr<backend::WeaponObject> currentWeaponCache;
    int32_t weaponListMax = 0;
    // Per weapon slot, in the order the slots were first filled.
    std::vector<std::pair<backend::TypeOfWeapon, SelectedItems>> savedSelectedIDs;
    bool inAttachments = false;

    void Initialize() override;
    void Close() override;
    void SetupWeapons();
    void OpenWeaponTab(LoadoutSelectionCategories* tab);
    void OpenAttachmentTab(LoadoutSelectionCategories* tab);
    void SetAttachmentState(bool on);
    void ChangeWeaponView(int32_t delta);
    void ShowWeapon(int32_t index);
    void ShowAttachment(int32_t index);
    // Weapons, attachments and cosmetics into the pick, both tables in the order of the weapons.
    void LockInLoadout();
    LoadoutSelectionCategories* WeaponTab(ItemType type) const;
    LoadoutSelectionCategories* AttachmentTab(AttachmentType type) const;
    SelectedItems* Saved(backend::TypeOfWeapon slot);
    const char* typeName() const override { return "LoadoutSelectionStage"; }

private:
    void OnLeft() { ChangeWeaponView(-1); }
    void OnRight() { ChangeWeaponView(+1); }
    void UpdateSwitchButtons(int32_t index);
    // The tab's ids become the open list; `open` (the weapon or attachment tab) becomes tab.
    void SwitchToTab(LoadoutSelectionCategories* tab, engine::Ref<LoadoutSelectionCategories>& open);
    void BindButtons(bool bind);
};

class SpawnSelectionStage : public SelectionStage {
public:
    engine::Ref<engine::Text> mapNameText;
    engine::Ref<engine::Image> mapOverlay;
    engine::Ref<engine::Button> lockInButton;
    engine::Ref<engine::GameObject> fadeImageCamera;
    engine::Ref<engine::Transform> spawnButtonParent;
    engine::Ref<engine::Transform> SpawnIconParent;
    IdentityPtr spawnSelectionIdentity;
    IdentityPtr spawnDisplayOnPreviewMapIdentity;
    // The two identities' addresses in data.
    engine::AssetReference spawnSelectionIdentityAsset;
    engine::AssetReference spawnDisplayOnPreviewMapIdentityAsset;
    engine::Ref<SpawnSelectionEntry> currentSpawnSelection;
    engine::AnimationCurve fadeInCurve;
    engine::AnimationCurve fadeOutCurve;
    engine::RoutineHandle fadingCamera;

    void Awake() override;
    void Initialize() override;
    void Close() override;
    void ShowSpawnPoints();
    // An entry and a marker for a point of the player's side not shown yet; the first one
    // shown is chosen.
    void DisplaySpawnPoint(SpawnPointLogic* const& spawnPoint);
    void LockInSpawnPoint();
    const char* typeName() const override { return "SpawnSelectionStage"; }

private:
    bool listening_ = false;
};

class ProfileWaitScreenStage : public SelectionStage, public virtual IPlayerStateMessageListener {
public:
    engine::Ref<Profile> myProfile;
    std::vector<engine::Ref<Profile>> profiles;

    // Rows for the local player's teammates in match order, as many as there are rows.
    void Initialize() override;
    void OnPlayerToggledLoadout(const MatchPlayerPtr& player) override;
    void OnOldPlayerLeftMatch(const MatchPlayerPtr& player) override;
    void OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) override;
    const char* typeName() const override { return "ProfileWaitScreenStage"; }

private:
    Profile* RowOf(const std::string& playerID) const;
};

}  // namespace quelmark::match
