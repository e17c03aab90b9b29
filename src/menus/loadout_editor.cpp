/*
 * Runs the page that edits one operator's weapons and attachments and previews weapon animations.
 * Initialize takes the operator from the page container's cached data and enters EditWeapon.
 * SwitchLoadoutEditorState returns the old list to the pool, builds the new one and shows an entry
 * through DisplayItem, the path a tap also takes through ViewWeaponEvent. currentWeaponObject and
 * currentAttachmentObject outlive the pooled entries and decide what is shown after a rebuild.
 * Saving an attachment fetches the loadout and rebuilds the list. The animation state uses a
 * looping rig, whose routine must stop before the rig is released.
 */
#include "menus/loadout_editor.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/pooling.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "engine/ui_layout.hpp"
#include "player/character_arms_entity.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::menus {

using backend::ItemDatabaseManager;
using frontend::PageContainer;

namespace {

// The cast to unsigned char is needed because toupper is undefined for most negative values, which
// a plain char can hold for non-ASCII text.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* x = t.get()) x->text = text;
}
void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}
template <class T>
void ShowWidget(const engine::Ref<T>& w, bool shown) {
    if (T* x = w.get()) x->gameObject().SetActive(shown);
}
// Replaces whatever the button did before, so running Initialize again leaves one action on it.
// equipAttachmentButton does not use this; it gets a bound delegate that Clear can remove by
// itself.
void OnClick(const engine::Ref<engine::Button>& b, std::function<void()> action) {
    if (engine::Button* x = b.get()) {
        x->onClick.RemoveAllListeners();
        x->onClick.AddListener(engine::Delegate<>(std::move(action)));
    }
}
void PlayAt(const char* path) {
    GlobalFmodEvent e;
    e.eventPath = path;
    FmodExtensions::PlayOneShot(e, engine::Vector3{});
}
// Pooled widgets can come back with the pose of their last use, so the Spawn methods call this
// after SetParent to put them at the origin of the new parent, unrotated and at scale 1.
void ResetLocal(engine::Transform& t) {
    t.SetLocalPosition({});
    t.SetLocalRotation(engine::Quaternion::identity());
    t.SetLocalScale({1, 1, 1});
}
std::string ItemTypeName(ItemType t) {
    switch (t) {
        case ItemType::Primary: return "PRIMARY";
        case ItemType::Secondary: return "SECONDARY";
        case ItemType::Gear: return "GEAR";
        case ItemType::Fortification: return "FORTIFICATION";
        case ItemType::OperatorGadget: return "OPERATORGADGET";
        case ItemType::Gadget: return "GADGET";
        case ItemType::Utility: return "UTILITY";
        case ItemType::PoolableObject: return "POOLABLEOBJECT";
        case ItemType::Melee: return "MELEE";
    }
    return {};
}
std::string AttachmentTypeName(AttachmentType t) { return Upper(std::string(EnumName(t))); }
std::string AnimTypeName(backend::AnimType t) {
    switch (t) {
        case backend::AnimType::SwitchIn: return "SWITCHIN";
        case backend::AnimType::SwitchOut: return "SWITCHOUT";
        case backend::AnimType::Reload: return "RELOAD";
        case backend::AnimType::Inspect: return "INSPECT";
    }
    return {};
}
// Resolves the authored asset once: an identity already in the field is kept, and an empty asset
// leaves the field as it is. The result is stored through the reference, which is why Awake can
// ignore the return value.
IdentityPtr LoadIdentity(IdentityPtr& field, const engine::AssetReference& asset, const char* what) {
    if (!field && !asset.empty()) field = LoadAuthoredIdentity(asset, "LoadoutEditorHandler", what);
    return field;
}
// The last clip whose name contains "Idle", as a pointer that keeps its controller alive.
std::shared_ptr<const engine::AnimationClip> IdleClipOf(const std::shared_ptr<const engine::RuntimeAnimatorController>& c) {
    if (!c) return nullptr;
    const engine::AnimationClip* found = nullptr;
    for (const engine::AnimationClip* clip : c->animationClips())
        if (clip && clip->name.find("Idle") != std::string::npos) found = clip;
    return found ? std::shared_ptr<const engine::AnimationClip>(c, found) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

void LoadoutEditorHandler::Awake() {
    PageModule::Awake();
    LoadIdentity(itemStatsIdentityType, itemStatsIdentityAsset, "itemStatsIdentityType");
    LoadIdentity(fallOffCurveStatIdentityType, fallOffCurveStatIdentityAsset, "fallOffCurveStatIdentityType");
    LoadIdentity(categoryDisplayIdentityType, categoryDisplayIdentityAsset, "categoryDisplayIdentityType");
    LoadIdentity(itemDisplayIdentityType, itemDisplayIdentityAsset, "itemDisplayIdentityType");
    LoadIdentity(attachmentDisplayIdentityType, attachmentDisplayIdentityAsset, "attachmentDisplayIdentityType");
    // The override controllers made for a rig wrap this one; if it stays null, SetRigClips returns
    // false and leaves the animators as they are.
    if (!animatorController && !animatorControllerAsset.empty())
        animatorController = engine::LoadAssetNow<engine::AnimatorController>(animatorControllerAsset.address);
}

void LoadoutEditorHandler::Initialize() {
    PageModule::Initialize();
    itemCategoriesList = {ItemType::Primary, ItemType::Secondary, ItemType::Gadget, ItemType::Gear, ItemType::Melee};
    attachmentCategoriesList = {AttachmentType::Scope, AttachmentType::Grip, AttachmentType::Muzzle, AttachmentType::Skins};
    animCategoriesList = {backend::AnimType::Reload};

    // The event is global, so taps on entries reach DisplayItem without a link between entry and
    // page. Clear has to remove this listener with an equal delegate, or a later tap would still
    // call this page.
    ViewWeaponEvent::AddGlobalListener(engine::Delegate<ItemDisplay*>::Bind<&LoadoutEditorHandler::DisplayItem>(this));
    if (engine::Toggle* t = inspectToggle.get()) {
        t->gameObject().SetActive(false);
        t->SetInteractable(false);
        t->onValueChanged.AddListener(engine::Delegate<bool>::Bind<&LoadoutEditorHandler::SaveInspectState>(this));
    }
    if (engine::Button* b = equipAttachmentButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&LoadoutEditorHandler::SaveAttachment>(this));
    OnClick(weaponEditButton, [this] { SwitchToAttachmentState(); });
    OnClick(backUpButton, [this] { SwitchToWeaponState(); });
    OnClick(equipAnimButton, [this] { SwitchToSkinsState(); });

    // SetIsOnWithoutNotify keeps the loaded value from firing SaveInspectState, whose listener was
    // added above, and so from being written straight back. Without a saved value the toggle
    // starts on.
    if (engine::Toggle* t = inspectToggle.get()) {
        std::optional<TOGGLEPERSPECTIVE> saved;
        if (SaveLoadManager::ValidateSaveData(kPerspectiveKey)) saved = SaveLoadManager::LoadStatic<TOGGLEPERSPECTIVE>(kPerspectiveKey);
        t->SetIsOnWithoutNotify(saved ? saved->state : true);
    }

    currentOperatorObject = nullptr;
    // The operator's id is handed over as cached data under kEditorDataKey. Missing data, a
    // missing database and an id without an operator all leave currentOperatorObject null and take
    // the same way back.
    if (PageContainer::GetRegisteredCachedData(kEditorDataKey)) {
        currentOperatorEditorData = PageContainer::GetRegisteredCachedData<OperatorEditorData>(kEditorDataKey);
        if (backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase())
            currentOperatorObject = db->GetOperatorFromID(currentOperatorEditorData->operatorID);
    }
    if (!currentOperatorObject) {
        ReturnToOperatorPage("(LoadoutEditorHandler) No operator to edit");
        return;
    }
    // The weapon list opens on a primary weapon by default, so an operator without one is sent
    // back before any list is built.
    bool hasPrimary = false;
    for (const auto& [weapon, info] : currentOperatorObject->operatorsAssignedWeaponsDataCache)
        if (weapon && weapon->itemType == ItemType::Primary) hasPrimary = true;
    if (!hasPrimary) {
        ReturnToOperatorPage("(LoadoutEditorHandler) The operator " + currentOperatorObject->itemName() + " has no primary weapon");
        return;
    }
    SetText(operatorName, currentOperatorObject->itemName());
    if (engine::Image* i = operatorIcon.get()) i->sprite = LoadIconSprite(currentOperatorObject->itemIcon());

    SwitchLoadoutEditorState(LoadoutEditorState::EditWeapon);
    SetUpBackgroundCanvas();
}

// Leaves by pressing the container's back button, so this takes the same way as a tap on it.
// Without a container or button the error is only logged, and the page stays without lists.
void LoadoutEditorHandler::ReturnToOperatorPage(const std::string& why) {
    engine::Debug::LogError(why);
    if (PageContainer* c = PageContainer::hasInstance() ? PageContainer::instance() : nullptr)
        if (engine::Button* back = c->backButton.get()) back->Press();
}

void LoadoutEditorHandler::SetUpBackgroundCanvas() {
    detachedCanvas_ = engine::Ref<engine::GameObject>(
        MoveToOwnCanvas(backgroundCanvasRender.get(), {blackBackgroundImage.get(), backgroundImage.get()}));
}

// Undoes Initialize: the bound listeners go first, so that no tap reaches the page while its
// widgets return to the pool, then the lists and stat rows. Empty references are skipped and
// detachedCanvas_ is reset, so a second call finds no canvas to destroy.
void LoadoutEditorHandler::Clear() {
    ViewWeaponEvent::RemoveGlobalListener(engine::Delegate<ItemDisplay*>::Bind<&LoadoutEditorHandler::DisplayItem>(this));
    if (engine::Button* b = equipAttachmentButton.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&LoadoutEditorHandler::SaveAttachment>(this));
    if (engine::Toggle* t = inspectToggle.get())
        t->onValueChanged.RemoveListener(engine::Delegate<bool>::Bind<&LoadoutEditorHandler::SaveInspectState>(this));
    ClearSpawnedItems();
    ReturnStatDisplays();
    // The background canvas left the page when it opened; it goes with the page, so opening
    // the editor again makes no second one.
    if (engine::GameObject* canvas = detachedCanvas_.get()) engine::Destroy(canvas);
    detachedCanvas_ = nullptr;
}

void LoadoutEditorHandler::OnDisable() {
    PageModule::OnDisable();
    PageContainer::ClearAllUISpawnerOffsets();
    currentAttachmentObject = nullptr;
}

void LoadoutEditorHandler::Update() {
    engine::Scrollbar* bar = scrollBar.get();
    if (!bar) return;
    // A size of 1 means the whole list fits, and neither edge is shaded. Otherwise a value of 0.02
    // shows just the right gradient, 0.5 shows both and 0.98 just the left one.
    const bool full = bar->size() == 1;
    Show(leftGradient, !full && bar->value() > 0.05f);
    Show(rightGradient, !full && bar->value() < 0.95f);
}

void LoadoutEditorHandler::SaveInspectState(bool state) {
    SaveLoadManager::SaveStatic(kPerspectiveKey, TOGGLEPERSPECTIVE{state});
}

// Previews are created, found and disabled by identity, so all three must get it from this method;
// using the weapon's own identity for one of them would miss the preview of a weapon that has a
// showcase.
IdentityPtr LoadoutEditorHandler::PreviewIdentity(const backend::WeaponObject& weapon) {
    if (IdentityPtr showcase = weapon.showcaseID.get()) return showcase;
    return weapon.SelfIdentity();
}

// Null means no operator, no current weapon or no record of this weapon for the operator. The
// pointer comes from the operator's cache, so use it at once and do not keep it across a reload of
// the loadout.
const backend::WeaponInvData* LoadoutEditorHandler::CurrentWeaponInfo() const {
    if (!currentOperatorObject || !currentWeaponObject) return nullptr;
    return currentOperatorObject->operatorsAssignedWeaponsDataCache.Find(currentWeaponObject.get());
}

bool LoadoutEditorHandler::IsEquipped(const backend::IAttachmentObject& attachment) const {
    const backend::WeaponInvData* info = CurrentWeaponInfo();
    return info && currentOperatorObject && attachment.IsEquipped(*info, currentOperatorObject->itemId());
}

// ---------------------------------------------------------------- states and lists

void LoadoutEditorHandler::SwitchLoadoutEditorState(LoadoutEditorState newState) {
    // The builders append to the category lists, so these have to be emptied first. That also
    // makes it valid to switch to the state already active, as RefreshRoutine does to reload the
    // attachments.
    ClearSpawnedItems();
    currentLoadoutEditorState = newState;
    switch (newState) {
        case LoadoutEditorState::EditWeapon: {
            // The entry held here has just gone back to the pool and may be handed out again for
            // the new list, so it must not count as the previous selection in DisplayItem.
            currentItemDisplay = nullptr;
            BuildWeaponList();
            // BuildWeaponList sets currentItemDisplay when it meets the weapon edited before, so
            // coming back from attachments or animations shows that weapon again. On first opening
            // nothing matches and the first primary is taken.
            if (ItemDisplay* current = currentItemDisplay.get()) {
                DisplayItem(current);
            } else {
                for (auto& [type, category] : spawnedItemCategoryList)
                    if (type == ItemType::Primary && !category.spawnedItems.empty()) {
                        DisplayItem(category.spawnedItems.front().get());
                        break;
                    }
            }
            break;
        }
        case LoadoutEditorState::EditAttachment: {
            currentItemDisplay = nullptr;
            BuildAttachmentList();
            bool shown = false;
            // This is set when the list is rebuilt after a save, and is then looked up by id
            // because the entries are new. Coming from the weapon list it is null, since
            // ShowWeapon clears it, and the first equipped attachment in category order is shown.
            if (std::shared_ptr<backend::IAttachmentObject> current = currentAttachmentObject) {
                const std::string id = current->itemId();
                for (auto& [type, category] : spawnedAttachmentCategoryList)
                    for (auto& entry : category.spawnedItems)
                        if (entry && entry->GetAttachmentObject() && entry->GetAttachmentObject()->itemId() == id) {
                            DisplayItem(entry.get());
                            shown = true;
                            break;
                        }
            } else {
                for (auto& [type, category] : spawnedAttachmentCategoryList) {
                    for (auto& entry : category.spawnedItems)
                        if (entry && entry->GetAttachmentObject() && IsEquipped(*entry->GetAttachmentObject())) {
                            DisplayItem(entry.get());
                            shown = true;
                            break;
                        }
                    if (shown) break;
                }
            }
            // This also catches a current attachment that is no longer in the list.
            if (!shown)
                for (auto& [type, category] : spawnedAttachmentCategoryList)
                    if (!category.spawnedItems.empty()) {
                        DisplayItem(category.spawnedItems.front().get());
                        break;
                    }
            break;
        }
        case LoadoutEditorState::EditAnims: {
            currentItemDisplay = nullptr;
            BuildAnimList();
            if (!spawnedAnimCategoryList.empty() && !spawnedAnimCategoryList.front().second.spawnedItems.empty())
                DisplayItem(spawnedAnimCategoryList.front().second.spawnedItems.front().get());
            break;
        }
    }
    ShowWidget(weaponEditButton, newState == LoadoutEditorState::EditWeapon);
    ShowWidget(backUpButton, newState != LoadoutEditorState::EditWeapon);
    ShowWidget(equipAttachmentButton, newState == LoadoutEditorState::EditAttachment);
    ShowWidget(equipAnimButton, newState == LoadoutEditorState::EditWeapon);
}

ItemDisplayCategory* LoadoutEditorHandler::SpawnCategory(const std::string& name) {
    engine::Transform* parent = itemListParent ? &itemListParent->transform() : nullptr;
    auto* heading = PoolingManager::GetFromPool<ItemDisplayCategory>(categoryDisplayIdentityType, parent);
    if (!heading) return nullptr;
    heading->transform().SetParent(parent, false);
    ResetLocal(heading->transform());
    SetText(heading->categoryName, name);
    return heading;
}

ItemDisplay* LoadoutEditorHandler::SpawnEntry(const IdentityPtr& identity, ItemDisplayCategory& category) {
    engine::Transform* parent = category.contentTransform ? &category.contentTransform->transform() : &category.transform();
    auto* entry = PoolingManager::GetFromPool<ItemDisplay>(identity, parent);
    if (!entry) return nullptr;
    entry->transform().SetParent(parent, false);
    ResetLocal(entry->transform());
    // A pooled entry may still show these marks from its last use. The equiped mark is set again
    // by BuildAttachmentList where it applies, the selected mark by DisplayItem.
    Show(entry->selected, false);
    Show(entry->equiped, false);
    return entry;
}

void LoadoutEditorHandler::BuildWeaponList() {
    for (ItemType type : itemCategoriesList) {
        ItemCategory category;
        ItemDisplayCategory* heading = SpawnCategory(ItemTypeName(type));
        category.categoryDisplay = heading;
        if (heading && currentOperatorObject)
            for (const auto& [weapon, info] : currentOperatorObject->operatorsAssignedWeaponsDataCache) {
                if (!weapon || weapon->itemType != type) continue;
                ItemDisplay* entry = SpawnEntry(itemDisplayIdentityType, *heading);
                if (!entry) continue;
                // The entry gets its own copy of the record, so it does not depend on the
                // operator's cache staying unchanged while the list is up.
                entry->AssignItem(weapon, std::make_shared<backend::WeaponInvData>(info));
                category.spawnedItems.emplace_back(entry);
                if (currentWeaponObject && weapon->itemId() == currentWeaponObject->itemId()) currentItemDisplay = entry;
            }
        spawnedItemCategoryList.emplace_back(type, std::move(category));
    }
}

void LoadoutEditorHandler::BuildAttachmentList() {
    if (!currentWeaponObject) return;
    for (AttachmentType type : attachmentCategoriesList) {
        ItemCategory category;
        ItemDisplayCategory* heading = SpawnCategory(AttachmentTypeName(type));
        if (!heading) continue;
        category.categoryDisplay = heading;
        for (const auto& [attachment, info] : currentWeaponObject->weaponsAssignedAttachmentDataCache) {
            if (!attachment || attachment->typeOfAttachment() != type) continue;
            if (!attachment->IsAssignableForWeapon(*currentWeaponObject)) continue;
            ItemDisplay* entry = SpawnEntry(attachmentDisplayIdentityType, *heading);
            if (!entry) continue;
            entry->AssignAttachment(attachment, info);
            Show(entry->equiped, IsEquipped(*attachment));
            category.spawnedItems.emplace_back(entry);
        }
        // A heading without entries is returned here because its category is not stored, so
        // ClearSpawnedItems would not find it. As a result, each stored attachment category has at
        // least one entry.
        if (category.spawnedItems.empty()) {
            PoolingManager::DestroyPooledObject(heading);
            continue;
        }
        spawnedAttachmentCategoryList.emplace_back(type, std::move(category));
    }
}

// Puts every WepAnimObject among the cosmetics under the heading, without a filter by type.
// Initialize lists Reload alone, so each animation appears once.
void LoadoutEditorHandler::BuildAnimList() {
    for (backend::AnimType type : animCategoriesList) {
        ItemCategory category;
        ItemDisplayCategory* heading = SpawnCategory(AnimTypeName(type));
        category.categoryDisplay = heading;
        if (heading)
            for (const auto& cosmetic : ItemDatabaseManager::GetCosmeticObjectsSync()) {
                auto anim = std::dynamic_pointer_cast<backend::WepAnimObject>(cosmetic);
                if (!anim) continue;
                ItemDisplay* entry = SpawnEntry(itemDisplayIdentityType, *heading);
                if (!entry) continue;
                entry->AssignAnim(anim);
                category.spawnedItems.emplace_back(entry);
            }
        spawnedAnimCategoryList.emplace_back(type, std::move(category));
    }
}

void LoadoutEditorHandler::ClearSpawnedItems() {
    auto returnAll = [](auto& map) {
        for (auto& [key, category] : map) {
            for (auto& entry : category.spawnedItems)
                if (ItemDisplay* e = entry.get()) {
                    if (engine::Button* b = e->itemButton.get()) b->onClick.RemoveAllListeners();
                    Show(e->selected, false);
                    PoolingManager::DestroyPooledObject(e);
                }
            if (ItemDisplayCategory* h = category.categoryDisplay.get()) PoolingManager::DestroyPooledObject(h);
        }
        map.clear();
    };
    // This is read before the lists are cleared, because it decides steps on both sides of that.
    // BuildAnimList stores a category for each type, so a non-empty list marks the animation state
    // even when no animation was found. The loop and its sound stop first, as the loop drives the
    // rig that DestroyRig releases.
    const bool hadAnims = !spawnedAnimCategoryList.empty();
    if (hadAnims) {
        StopRoutine(animationLoopCoroutine);
        animationLoopCoroutine = {};
        StopLoopAudio();
    }
    returnAll(spawnedItemCategoryList);
    returnAll(spawnedAttachmentCategoryList);
    returnAll(spawnedAnimCategoryList);
    if (hadAnims) DestroyRig();
}

// ---------------------------------------------------------------- showing an entry

void LoadoutEditorHandler::DisplayItem(ItemDisplay* itemDisplay) {
    if (!itemDisplay) return;
    // The state decides which of the entry's stored objects is read. This step runs while
    // currentItemDisplay still names the former entry, whose mark is hidden afterwards.
    switch (currentLoadoutEditorState) {
        case LoadoutEditorState::EditWeapon: ShowWeapon(*itemDisplay); break;
        case LoadoutEditorState::EditAttachment: ShowAttachment(*itemDisplay); break;
        case LoadoutEditorState::EditAnims: ShowAnim(*itemDisplay); break;
    }
    if (ItemDisplay* previous = currentItemDisplay.get(); previous && previous != itemDisplay) Show(previous->selected, false);
    currentItemDisplay = itemDisplay;
    Show(itemDisplay->selected, true);
}

void LoadoutEditorHandler::ReturnStatDisplays() {
    for (auto& [stat, display] : spawnedStatDisplayList)
        if (StatsDisplay* d = display.get()) PoolingManager::DestroyPooledObject(d);
    spawnedStatDisplayList.clear();
}

void LoadoutEditorHandler::ShowWeapon(ItemDisplay& entry) {
    std::shared_ptr<backend::WeaponObject> weapon = entry.GetItemObject();
    if (!weapon) return;
    currentAttachmentObject = nullptr;
    SetText(itemName, Upper(weapon->itemName()));
    SetText(itemType, ItemTypeName(weapon->itemType));
    SetText(itemDescription,
            weapon->itemDescriptionID() == 0 ? std::string("NO DATA") : Upper(Localization::QuickFetch(weapon->itemDescriptionID())));

    ReturnStatDisplays();
    for (const Stat& stat : weapon->statData) {
        // Damage fall-off is drawn as a curve: it takes its own template and parent, and its graph
        // gets damageCurve after InitializeStat.
        const bool curve = stat.statType == StatType::DamageFallOff;
        engine::Transform* parent = curve ? (bonusStatsListParent ? &bonusStatsListParent->transform() : nullptr)
                                          : (statsListParent ? &statsListParent->transform() : nullptr);
        auto* display = PoolingManager::GetFromPool<StatsDisplay>(curve ? fallOffCurveStatIdentityType : itemStatsIdentityType, parent);
        if (!display) continue;
        display->transform().SetParent(parent, false);
        ResetLocal(display->transform());
        display->InitializeStat(stat);
        if (curve)
            if (auto* graph = dynamic_cast<FallOffCurveStatDisplay*>(display)) graph->SetCurve(weapon->damageCurve);
        spawnedStatDisplayList.emplace_back(stat, engine::Ref<StatsDisplay>(display));
    }

    // The old preview is disabled while currentWeaponObject still names the old weapon, so the
    // field changes only after this. The routine starts last, since it reads the new weapon from
    // that field.
    if (currentWeaponObject) PageContainer::DisableUISpawnerOffset(PreviewIdentity(*currentWeaponObject));
    const IdentityPtr preview = PreviewIdentity(*weapon);
    PageContainer::CreateUISpawnerOffset(preview, weapon->GetUISpawnerOffset("Default"), nullptr, true);
    currentWeaponObject = weapon;
    StartRoutine(AttachmentRoutine(preview));

    // The animation list is offered for a weapon named exactly ACR; for any other name the button
    // is disabled and the lock is shown.
    const bool animations = weapon->itemName() == "ACR";
    if (engine::Button* b = equipAnimButton.get()) b->SetInteractable(animations);
    Show(skinButtonLock, !animations);
    if (engine::Button* b = weaponEditButton.get())
        b->SetInteractable(weapon->itemType == ItemType::Primary || weapon->itemType == ItemType::Secondary);
}

engine::Routine LoadoutEditorHandler::AttachmentRoutine(IdentityPtr previewIdentity) {
    // The container may still be spawning the preview requested by ShowWeapon, so the attachments
    // wait for it. The preview and the weapon are checked after the wait, because the page can
    // have changed in the meantime.
    engine::WaitWhile spawning{[] { return PageContainer::IsSpawningObject(); }};
    co_await spawning;
    HeldItem* preview = PageContainer::GetUISpawnedObject<HeldItem>(previewIdentity);
    if (!preview || !currentWeaponObject) co_return;
    // Puts the equipped attachments on the preview and collects their effect on the stats. Whether
    // one fits is asked of the spawned item, which is what it gets placed on, and the displays are
    // refreshed once after the last one.
    for (const auto& [attachment, info] : currentWeaponObject->weaponsAssignedAttachmentDataCache) {
        if (!attachment || !IsEquipped(*attachment) || !attachment->IsAssignableForWeapon(*preview)) continue;
        attachment->AssignAttachmentToWeapon(*preview, currentWeaponObject.get());
        AddStatChanges(*attachment);
    }
    RefreshStats();
    for (auto& [type, point] : preview->weaponAttachments)
        if (AttachmentEntity* a = point.attachment.get()) a->IsThirdPerson();
}

void LoadoutEditorHandler::AddStatChanges(const backend::IAttachmentObject& attachment) {
    for (auto& [stat, display] : spawnedStatDisplayList) {
        StatsDisplay* d = display.get();
        if (!d) continue;
        // Each attachment is worked out from the default value and only its difference is added,
        // so several add up in any order. With a default of 30, one that gives 33 and one that
        // gives 28 add 3 and -2, a net change of +1.
        const float modified = attachment.RetrieveStatModifiedValue(stat.statType, stat.statDefaultValue);
        d->cachedStatData.statValue += modified - stat.statDefaultValue;
    }
}

void LoadoutEditorHandler::RefreshStats() {
    for (auto& [stat, display] : spawnedStatDisplayList)
        if (StatsDisplay* d = display.get()) d->UpdateStats();
}

void LoadoutEditorHandler::ShowAttachment(ItemDisplay& entry) {
    std::shared_ptr<backend::IAttachmentObject> tapped = entry.GetAttachmentObject();
    if (!tapped || !currentWeaponObject) return;
    const IdentityPtr identity = PreviewIdentity(*currentWeaponObject);
    HeldItem* preview = PageContainer::GetUISpawnedObject<HeldItem>(identity);
    // A missing preview is logged but does not end the method; PreviewAttachment then updates the
    // stats alone.
    if (!preview) engine::Debug::LogError("ItemSpawnedEntity is null: " + (identity ? identity->GetName() : std::string()));
    // AddStatChanges adds to the cached values, so the displays are reset before each preview to
    // keep the differences of successive taps from piling up.
    for (auto& [stat, display] : spawnedStatDisplayList)
        if (StatsDisplay* d = display.get()) d->ResetStatDisplay();
    PreviewAttachment(preview, *tapped);
    // This is set after PreviewAttachment, which still needs the attachment tried before this one
    // in order to put the equipped one back.
    currentAttachmentObject = tapped;
    SetText(itemName, Upper(tapped->itemName()));
    SetText(itemType, AttachmentTypeName(tapped->typeOfAttachment()));
    PlayAt(kSetAttachmentSound);
}

void LoadoutEditorHandler::PreviewAttachment(HeldItem* preview, const backend::IAttachmentObject& tapped) {
    const IdentityCache<backend::IAttachmentObject, std::shared_ptr<const backend::IAttachmentInfo>>& cache =
        currentWeaponObject->weaponsAssignedAttachmentDataCache;
    for (const auto& [attachment, info] : cache) {
        if (!attachment || !info || info->GetItemId() != tapped.itemId()) continue;
        if (!preview) {
            // Nothing to place on: the stats still show the attachment's difference.
            AddStatChanges(*attachment);
            continue;
        }
        if (!attachment->IsAssignableForWeapon(*preview)) continue;
        const std::shared_ptr<backend::IAttachmentObject> current = currentAttachmentObject;
        // Handles an attachment that was tried but not equipped. When the next tap is for another
        // type, the equipped attachment of the former type is put back: after trying a scope,
        // tapping a grip restores the equipped scope. For the same type this is skipped, as the
        // tapped attachment is about to be placed there.
        if (current && !IsEquipped(*current) && current->typeOfAttachment() != attachment->typeOfAttachment()) {
            for (const auto& [other, otherInfo] : cache)
                if (other && other->typeOfAttachment() == current->typeOfAttachment() && IsEquipped(*other))
                    if (AttachmentEntity* placed = other->AssignAttachmentToWeapon(*preview, currentWeaponObject.get()))
                        placed->IsThirdPerson();
        }
        if (AttachmentEntity* placed = attachment->AssignAttachmentToWeapon(*preview, currentWeaponObject.get()))
            placed->IsThirdPerson();
        AddStatChanges(*attachment);
    }
    RefreshStats();
}

void LoadoutEditorHandler::SaveAttachment() {
    std::shared_ptr<backend::IAttachmentObject> attachment = currentAttachmentObject;
    if (!attachment || !currentOperatorObject || !currentWeaponObject) return;
    // The callback can run after the page has closed, so it holds a Ref and not a raw this; with
    // the page gone it returns an empty routine.
    engine::Ref<LoadoutEditorHandler> self(this);
    attachment->SaveAttachment(currentOperatorObject->itemId(), currentWeaponObject->itemId(), attachment->itemId(),
                               [self]() -> engine::Routine {
                                   if (LoadoutEditorHandler* page = self.get()) return page->RefreshRoutine();
                                   return engine::Routine{};
                               });
}

engine::Routine LoadoutEditorHandler::RefreshRoutine() {
    // The flag is on the heap and shared with both callbacks, so they can still set it after the
    // routine has ended. Failure and a missing database set it too; otherwise the loop below would
    // not end.
    auto done = std::make_shared<bool>(false);
    if (backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase())
        db->GetPlayerLoadoutFromServer([done] { *done = true; }, [done](const std::string&) { *done = true; });
    else
        *done = true;
    engine::Ref<LoadoutEditorHandler> self(this);
    while (!*done) co_await engine::NextFrame{};
    // The wait can outlast the page, so the page is reached through the Ref from here on.
    // Rebuilding the list sets the equiped marks anew and finds the attachment on show again by
    // its id.
    if (LoadoutEditorHandler* page = self.get()) {
        page->SwitchLoadoutEditorState(LoadoutEditorState::EditAttachment);
        PlayAt(kEquipSound);
    }
}

// ---------------------------------------------------------------- animation previews

void LoadoutEditorHandler::ShowAnim(ItemDisplay& entry) {
    std::shared_ptr<backend::WepAnimObject> anim = entry.GetAnimObject();
    if (!anim) return;
    // Removes the item previews before the rig is shown. currentWeaponObject is kept, so switching
    // back to the weapon list finds the same weapon again.
    PageContainer::ClearAllUISpawnerOffsets();
    currentAttachmentObject = nullptr;
    SetText(itemName, Upper(anim->itemName()));
    SetText(itemType, "Cosmetic Animation");
    SetText(itemDescription, anim->itemDescriptionID() == 0 ? std::string("Funky little animation, ain't it?")
                                                            : Upper(Localization::QuickFetch(anim->itemDescriptionID())));
    ReturnStatDisplays();
    // The rig is built once and then reused for further animations by changing its clips. The loop
    // is restarted in either case, because it takes its length from the clips only at its start.
    if (!currentAnimEntity) BuildRig(anim);
    else SwapClips(anim);
    StopRoutine(animationLoopCoroutine);
    animationLoopCoroutine = StartRoutine(AnimationLoop());
}

// Builds a holder with pooled arms and, attached to them, a pooled weapon. Without arms no weapon
// is taken either and both references stay empty, so users of the rig check them. The rig is to be
// given back through ReleaseAnimationRig, which also turns off the camera switched on here.
player::AnimationEntity* MakeAnimationRig(const std::shared_ptr<backend::WepAnimObject>& anim, const engine::Vector3& scale) {
    engine::GameObject* holder = engine::GameObject::Create("AnimObject");
    auto* rig = holder->AddComponent<player::AnimationEntity>();
    rig->identityType = anim;
    auto* arms = PoolingManager::GetFromPool<player::CharacterArmsEntity>(anim->armatureID.get(), &holder->transform());
    if (arms) {
        arms->transform().SetParent(&holder->transform(), false);
        arms->transform().SetLocalPosition({});
        arms->transform().SetLocalRotation(engine::Quaternion::identity());
        engine::Transform* attach = arms->weaponAttach ? arms->weaponAttach.get() : &arms->transform();
        if (auto* weapon = PoolingManager::GetFromPool<Weapon>(anim->weaponID.get(), attach)) {
            weapon->transform().SetParent(attach, false);
            if (auto item = std::dynamic_pointer_cast<ItemObject>(anim->weaponID.get()))
                weapon->transform().SetLocalEulerAngles(item->itemPrefabRotation);
            rig->weaponEntity = weapon;
        }
        rig->armEntity = arms;
    }
    PageContainer* c = PageContainer::hasInstance() ? PageContainer::instance() : nullptr;
    if (c && c->spawnObjectRotParent) {
        engine::Transform& table = c->spawnObjectRotParent->transform();
        holder->transform().SetParent(&table, false);
        holder->transform().SetLocalPosition({});
        holder->transform().SetLocalRotation(engine::Quaternion::identity());
        holder->transform().SetLocalScale(scale);
        table.SetRotation(engine::Quaternion::identity());
    }
    if (c && c->overlayPerspectiveCamera) {
        engine::Camera* cam = c->overlayPerspectiveCamera.get();
        // The camera copies the world pose of the arms' camera holder, so this has to follow the
        // parenting, scaling and turntable reset above; read earlier, it would be the pose of a
        // rig not yet in place.
        if (arms && arms->armCameraHolder) {
            cam->transform().SetPosition(arms->armCameraHolder->transform().position());
            cam->transform().SetRotation(arms->armCameraHolder->transform().rotation());
        }
        cam->gameObject().SetActive(true);
    }
    return rig;
}

// Gives the arms clips[0] and the weapon clips[1], so the order of the animation's clips matters.
// It returns false with fewer than two clips or without a base controller, and then armClip,
// weaponClip and the animators are left as they were.
bool SetRigClips(player::AnimationEntity& rig, const std::shared_ptr<backend::WepAnimObject>& anim,
                 const std::shared_ptr<const engine::AnimatorController>& baseController,
                 std::shared_ptr<const engine::AnimationClip>& armClip, std::shared_ptr<const engine::AnimationClip>& weaponClip) {
    rig.identityType = anim;
    Weapon* weapon = rig.weaponEntity.get();
    engine::Animator* armsAnimator = rig.armEntity ? rig.armEntity->armsAnimator.get() : nullptr;
    engine::Animator* weaponAnimator = weapon ? weapon->wepAnimator.get() : nullptr;
    const std::vector<std::shared_ptr<engine::AnimationClip>> clips =
        PoolingManager::GetAnimObjectFromPool<engine::AnimationClip>(anim);
    if (clips.size() < 2) {
        engine::Debug::LogWarning("Not enough animation clips found for " + anim->itemName() + ". Expected at least 2 clips.");
        return false;
    }
    if (!baseController) return false;
    auto armsOverride = std::make_shared<engine::AnimatorOverrideController>(baseController, "New Override");
    auto weaponOverride = std::make_shared<engine::AnimatorOverrideController>(baseController, "New Override");
    // The idle clips come from controllers that belong to the weapon, while the reload clips come
    // from the animation. weaponSource is read here because SetController below replaces the
    // animator's controller.
    std::shared_ptr<const engine::RuntimeAnimatorController> armSource =
        weapon ? std::shared_ptr<const engine::RuntimeAnimatorController>(weapon->armOverrideController) : nullptr;
    std::shared_ptr<const engine::RuntimeAnimatorController> weaponSource =
        weaponAnimator ? weaponAnimator->runtimeAnimatorController() : nullptr;
    armsOverride->Set("ADeagleIdle", IdleClipOf(armSource));
    armsOverride->Set("ADeagleReload", clips[0]);
    weaponOverride->Set("ADeagleIdle", IdleClipOf(weaponSource));
    weaponOverride->Set("ADeagleReload", clips[1]);
    if (armsAnimator) armsAnimator->SetController(armsOverride);
    if (weaponAnimator) weaponAnimator->SetController(weaponOverride);
    armClip = clips[0];
    weaponClip = clips[1];
    rig.armAnimationClip = {clips[0]->name};
    rig.weaponAnimationClip = {clips[1]->name};
    return true;
}

// The weapon hangs from the arms and the arms from the holder, so they go back to the pool from
// the inside out before the holder is destroyed; left in place, they would be destroyed with it. A
// null rig is allowed and still switches the overlay camera off.
void ReleaseAnimationRig(player::AnimationEntity* rig) {
    if (rig) {
        if (Weapon* w = rig->weaponEntity.get()) PoolingManager::DestroyPooledObject(w);
        if (player::CharacterArmsEntity* a = rig->armEntity.get()) PoolingManager::DestroyPooledObject(a);
        engine::Destroy(&rig->gameObject());
    }
    if (PageContainer::hasInstance())
        if (engine::Camera* cam = PageContainer::instance()->overlayPerspectiveCamera.get()) cam->gameObject().SetActive(false);
}

// Detaches the canvas from its parent and draws it with the container's debugCamera, while the
// container's own canvas gets overlayOrthographicCamera. As the canvas is no longer a child of the
// page, the caller has to destroy the returned object, as Clear does. A null canvas returns null,
// and null images are skipped.
engine::GameObject* MoveToOwnCanvas(engine::Canvas* canvas, std::initializer_list<engine::Image*> images) {
    PageContainer* c = PageContainer::hasInstance() ? PageContainer::instance() : nullptr;
    if (!canvas) return nullptr;
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->transform().SetParent(nullptr, true);
    if (c) canvas->worldCamera = c->debugCamera;
    engine::CanvasScaler* scaler = canvas->GetComponent<engine::CanvasScaler>();
    if (!scaler) scaler = canvas->gameObject().AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    scaler->matchWidthOrHeight = 1;
    scaler->referencePixelsPerUnit = 1;
    for (engine::Image* image : images)
        if (image) image->transform().SetParent(&canvas->transform(), true);
    if (c && c->canvasRectTransform)
        if (auto* own = c->canvasRectTransform->GetComponent<engine::Canvas>()) own->worldCamera = c->overlayOrthographicCamera;
    return &canvas->gameObject();
}

void LoadoutEditorHandler::BuildRig(const std::shared_ptr<backend::WepAnimObject>& anim) {
    currentAnimEntity = MakeAnimationRig(anim, {1000, 1000, 1000});
    SwapClips(anim);
}

void LoadoutEditorHandler::SwapClips(const std::shared_ptr<backend::WepAnimObject>& anim) {
    player::AnimationEntity* rig = currentAnimEntity.get();
    if (!rig) return;
    // This is compared before SetRigClips, which stores anim in identityType and would make the
    // two equal. For a rig just built they are equal already, so no sound is stopped.
    const bool swapping = rig->identityType != anim;
    SetRigClips(*rig, anim, animatorController, currentArmClip, currentWeaponClip);
    if (swapping) StopLoopAudio();
}

void LoadoutEditorHandler::StopLoopAudio() {
    // The handle is cleared afterwards, so a second call finds nothing to stop.
    if (audioInstance.isValid()) FmodExtensions::StopLoopingAudioSafe(audioInstance, platform::StopMode::Immediate);
    audioInstance = {};
}

void LoadoutEditorHandler::DestroyRig() {
    ReleaseAnimationRig(currentAnimEntity.get());
    currentAnimEntity = nullptr;
    currentArmClip = nullptr;
    currentWeaponClip = nullptr;
}

engine::Routine LoadoutEditorHandler::AnimationLoop() {
    player::AnimationEntity* rig = currentAnimEntity.get();
    // The longer clip sets the period, plus one second: with 2.5 s for the arms and 3 s for the
    // weapon, both are triggered every 4 s. With no clips the period is 1 s.
    float length = 0;
    if (currentArmClip) length = std::max(length, currentArmClip->length);
    if (currentWeaponClip) length = std::max(length, currentWeaponClip->length);
    engine::Ref<player::AnimationEntity> rigRef(rig);
    for (;;) {
        // The rig is looked up anew after each wait, and the loop ends by itself once the rig is
        // gone.
        player::AnimationEntity* r = rigRef.get();
        if (!r) co_return;
        if (Weapon* weapon = r->weaponEntity.get())
            if (engine::Animator* a = weapon->wepAnimator.get()) a->SetTrigger("Trigger");
        if (r->armEntity)
            if (engine::Animator* a = r->armEntity->armsAnimator.get()) a->SetTrigger("Trigger");
        if (auto anim = std::dynamic_pointer_cast<backend::WepAnimObject>(r->identityType);
            anim && !anim->audioEvent.eventPath.empty()) {
            // The former round's sound is stopped first, because its handle is about to be
            // overwritten and the sound could then no longer be stopped.
            StopLoopAudio();
            engine::Transform* at = nullptr;
            if (PageContainer::hasInstance())
                if (engine::Camera* cam = PageContainer::instance()->debugCamera.get()) at = &cam->transform();
            audioInstance = FmodExtensions::PlayLoopingAudio(anim->audioEvent, at);
        }
        co_await engine::WaitSeconds{length + 1};
    }
}

}  // namespace quelmark::menus

using QmLoadoutEditorHandler = quelmark::menus::LoadoutEditorHandler;
// The identity and controller entries expose the Asset members under the names of the resolved
// fields: itemStatsIdentityType, for example, is bound to itemStatsIdentityAsset. Values set
// through reflection thus fill the asset reference, and Awake turns it into the identity.
QM_REFLECT(QmLoadoutEditorHandler) {
    using T = QmLoadoutEditorHandler;
    engine::reflect::Type<T>("LoadoutEditorHandler")
        .Base<quelmark::frontend::PageModule>()
        .Field("operatorName", &T::operatorName)
        .Field("itemName", &T::itemName)
        .Field("itemDescription", &T::itemDescription)
        .Field("itemType", &T::itemType)
        .Field("operatorIcon", &T::operatorIcon)
        .Field("inspectToggle", &T::inspectToggle)
        .Field("weaponEditButton", &T::weaponEditButton)
        .Field("equipAttachmentButton", &T::equipAttachmentButton)
        .Field("backUpButton", &T::backUpButton)
        .Field("equipAnimButton", &T::equipAnimButton)
        .Field("skinButtonLock", &T::skinButtonLock)
        .Field("itemListParent", &T::itemListParent)
        .Field("statsListParent", &T::statsListParent)
        .Field("bonusStatsListParent", &T::bonusStatsListParent)
        .Field("leftGradient", &T::leftGradient)
        .Field("rightGradient", &T::rightGradient)
        .Field("scrollBar", &T::scrollBar)
        .Field("itemStatsIdentityType", &T::itemStatsIdentityAsset)
        .Field("fallOffCurveStatIdentityType", &T::fallOffCurveStatIdentityAsset)
        .Field("categoryDisplayIdentityType", &T::categoryDisplayIdentityAsset)
        .Field("itemDisplayIdentityType", &T::itemDisplayIdentityAsset)
        .Field("attachmentDisplayIdentityType", &T::attachmentDisplayIdentityAsset)
        .Field("animatorController", &T::animatorControllerAsset)
        .Field("backgroundCanvasRender", &T::backgroundCanvasRender)
        .Field("backgroundImage", &T::backgroundImage)
        .Field("blackBackgroundImage", &T::blackBackgroundImage);
}

namespace quelmark::menus {
void RegisterLoadoutEditorTypes() {
    RegisterLoadoutRecords();
    QmReflect_QmLoadoutEditorHandler();
}
}  // namespace quelmark::menus
