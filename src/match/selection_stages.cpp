/*
 * Drives the steps of the pre-round selection screen: operator, loadout, spawn point, then the
 * wait for teammates. Initialize() opens a stage and Close() undoes its listeners; in between, the
 * buttons work on one SelectionResult held by the selection UI, and MoveOn() announces the index
 * of the next stage. The order matters: the loadout stage reads the operator chosen before it, and
 * the spawn stage does not move on without a weapon list. Claims and player changes arrive as
 * network callbacks while a stage is open and update its cards or rows in place. Cards, buttons,
 * markers and operator showcases come from the pool, so opening and closing also have to clear
 * what the last round left.
 */
#include "match/selection_stages.hpp"

#include <algorithm>
#include <any>

#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "match/game_mode.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

namespace {
using backend::ItemDatabase;
using backend::ItemDatabaseManager;

// Removal gets a delegate built afresh from the same method and object, so the listener is matched
// by those and no handle has to be stored. Binding and unbinding calls must therefore name the
// same method.
void Bind(const engine::Ref<engine::Button>& button, engine::Delegate<> call, bool bind) {
    if (!button) return;
    if (bind) button->onClick.AddListener(std::move(call));
    else button->onClick.RemoveListener(call);
}
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}
void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->SetInteractable(on);
}
MatchPlayerPtr LocalPlayer() { return StormvaleNetwork::localMatchPlayer(); }

// The ids that name catalogue attachments (looked up without logging misses: the lists also
// hold cosmetic ids).
std::shared_ptr<backend::AttachmentObject> FindAttachment(const ItemDatabase& db, const std::string& id) {
    for (const auto& a : db.attachmentClientDatabase)
        if (a && a->AttachmentId == id) return a;
    return nullptr;
}
// Keeps the order of the ids and drops those that are not attachments; an id listed twice stays
// twice.
std::vector<std::string> AttachmentIds(const ItemDatabase& db, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids)
        if (FindAttachment(db, id)) out.push_back(id);
    return out;
}
std::string ItemTypeName(ItemType type) {
    switch (type) {
        case ItemType::Primary: return "Primary";
        case ItemType::Secondary: return "Secondary";
        case ItemType::Gear: return "Gear";
        case ItemType::Fortification: return "Fortification";
        case ItemType::OperatorGadget: return "OperatorGadget";
        case ItemType::Gadget: return "Gadget";
        case ItemType::Utility: return "Utility";
        case ItemType::PoolableObject: return "PoolableObject";
        case ItemType::Melee: return "Melee";
    }
    // A value outside the named ones is shown as its number, so the caption is not left blank.
    return std::to_string(static_cast<int32_t>(type));
}
std::vector<std::string> CosmeticIds(const ItemDatabase& db, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids)
        for (const auto& c : db.cosmeticClientDatabase)
            if (c && c->itemId() == id) {
                out.push_back(id);
                // One match is enough: without the break, two catalogue records with the same id
                // would add it twice.
                break;
            }
    return out;
}
// The table is a list of pairs and does not reject duplicates itself, so callers ask here before
// adding a key.
bool HasKey(const SelectionResult::ItemTable& table, const std::string& key) {
    return std::any_of(table.begin(), table.end(), [&key](const auto& e) { return e.first == key; });
}
}  // namespace

// ---------------------------------------------------------------- SelectionStage

void SelectionStage::Initialize() {
    if (IScreenFades* fades = ScreenFades()) fades->FadeOut(nullptr, nullptr, engine::AnimationCurve{}, false, 1.0f);
    // A match that was already assigned is kept; the network's current match just fills the gap.
    if (!currentMatch && StormvaleNetwork::hasInstance()) currentMatch = StormvaleNetwork::instance()->currentMatch();
    // Stages that implement the listener interface are found by the cast, and the others skip this
    // step. The flag prevents a second registration if the stage is opened again without a close.
    if (auto* listener = dynamic_cast<INetworkMessageListener*>(this); listener && !listening_) {
        StormvaleNetwork::AddNetworkListener(listener);
        listening_ = true;
    }
}

// Does nothing for a stage that is not registered, so calling it again, as from OnDestroy() after
// a normal close, is harmless.
void SelectionStage::Close() {
    if (!listening_) return;
    if (auto* listener = dynamic_cast<INetworkMessageListener*>(this)) StormvaleNetwork::RemoveNetworkListener(listener);
    listening_ = false;
}

void SelectionStage::OnDestroy() {
    Entity::OnDestroy();
    Close();
}

// From stage 1 this announces 2. The stage does not switch the screen itself; the event's
// listeners do. With no selection UI the index falls back to 0.
void SelectionStage::MoveOn() {
    const int32_t next = selectionUIReference ? selectionUIReference->currentStageIndex + 1 : 0;
    moveByIndexSelectionScreen.Invoke(next);
}

// The pointer is borrowed from the selection UI and null without one, so callers fetch it anew and
// test it.
SelectionResult* SelectionStage::result() const {
    return selectionUIReference ? selectionUIReference->selectionResult.get() : nullptr;
}

// ---------------------------------------------------------------- OperatorSelectionStage

void OperatorSelectionStage::Awake() {
    SelectionStage::Awake();
    if (!operatorEntryIdentity)
        operatorEntryIdentity = LoadSelectionIdentity(operatorEntryIdentityAsset, "OperatorSelectionStage", "operator entry");
}

void OperatorSelectionStage::Initialize() {
    // The base step comes first because it fills currentMatch, whose settings supply the banned
    // and claimed operators used by ShowOperators().
    SelectionStage::Initialize();
    ShowOperators();
    Bind(operatorLockInButton, engine::Delegate<>::Bind<&OperatorSelectionStage::LockInOperator>(this), true);
}

void OperatorSelectionStage::Close() {
    SelectionStage::Close();
    ClearList(cachedOperatorEntries);
    currentSelectedOperator = nullptr;
    Bind(operatorLockInButton, engine::Delegate<>::Bind<&OperatorSelectionStage::LockInOperator>(this), false);
}

void OperatorSelectionStage::ShowOperators() {
    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    if (!db) {
        engine::Debug::LogError("The operator selection has no item catalogue");
        return;
    }
    // Gives the reference below something to bind to when there is no match or no settings; it has
    // to live as long as that reference.
    const std::vector<std::string> none;
    const std::vector<std::string>& notAllowed =
        currentMatch && currentMatch->settings ? currentMatch->settings->notAllowedOperators : none;
    for (const std::shared_ptr<backend::OperatorObject>& op : ItemDatabaseManager::GetOperatorObjectsSync()) {
        if (!op) continue;
        const std::string& id = op->itemId();
        if (std::find(notAllowed.begin(), notAllowed.end(), id) != notAllowed.end()) continue;
        // An operator is offered if it is not banned by the match, belongs to the team and is
        // unlocked. The others get no card, whereas claimed ones keep a disabled card.
        if (!db->IsOperatorInTeam(id) || !db->IsOperatorUnlocked(id)) continue;
        auto* entry = PoolingManager::GetFromPool<OperatorEntry>(operatorEntryIdentity, operatorParent.get());
        if (!entry) {
            engine::Debug::LogError("No operator entry could be taken from the pool for " + id);
            continue;
        }
        entry->Setup(op, this);
        cachedOperatorEntries.emplace_back(entry);
    }
    // Claims are marked before the first selection. With cards A, B and C and A already claimed, B
    // is the one that gets selected.
    std::vector<std::string> claimed;
    if (currentMatch && currentMatch->settings &&
        ReadClaimed(currentMatch->settings->matchCustomProperties, claimed))
        ApplyClaimedOperators(claimed);
    SelectFirstUnclaimed();
}

bool OperatorSelectionStage::ReadClaimed(const NetworkHashtable& table, std::vector<std::string>& claimed) {
    // A missing key means the claims did not change, so it is reported as false and nothing is
    // touched. An empty list under the key returns true and releases all cards.
    if (!table.HasKey(kClaimedKey)) return false;
    // Read into a local first, so the caller's list is unchanged when the value has the wrong
    // type.
    std::vector<std::string> value;
    if (!table.TryGetValue(kClaimedKey, value)) {
        engine::Debug::LogError("\"claimedOperators\" of the match settings is not a string array; ignored");
        return false;
    }
    claimed = std::move(value);
    return true;
}

// The list is the full set of claims, not a change to it: a card whose operator is absent from it
// becomes free again.
void OperatorSelectionStage::ApplyClaimedOperators(const std::vector<std::string>& claimed) {
    bool selectedGotClaimed = false;
    for (const engine::Ref<OperatorEntry>& entry : cachedOperatorEntries) {
        if (!entry || !entry->operatorReference) continue;
        const std::string& id = entry->operatorReference->itemId();
        if (std::find(claimed.begin(), claimed.end(), id) == claimed.end()) {
            entry->OperatorUnClaimed();
            continue;
        }
        entry->OperatorGotClaimed();
        if (entry.get() == currentSelectedOperator.get()) selectedGotClaimed = true;
    }
    // Waits until the loop has marked the whole list. With card 1 selected and cards 1 and 2 newly
    // claimed, reselecting inside the loop would pick card 2, whose claim was not marked yet.
    if (selectedGotClaimed) SelectFirstUnclaimed();
}

void OperatorSelectionStage::SelectFirstUnclaimed() {
    for (const engine::Ref<OperatorEntry>& entry : cachedOperatorEntries)
        if (entry && !entry->isClaimed()) {
            entry->Select(this);
            return;
        }
    // Every offered operator is claimed: nothing stays selected, so lock-in does nothing.
    if (OperatorEntry* previous = currentSelectedOperator.get()) previous->UnSelect();
    currentSelectedOperator = nullptr;
    if (SelectionResult* r = result()) r->SetOperator("");
}

void OperatorSelectionStage::UpdatePreview(const backend::OperatorObject& op) {
    SetText(operatorNameText, op.itemName());
    SetText(abilityDescriptionText, op.abilityDescription);
    ShowItemIcon(abilityPreviewImage.get(), op.abilityIcon);
    SetText(operatorDescriptionText, op.operatorDescription());
    // The old showcase is hidden and forgotten before the new one is requested, so two operators
    // do not stand in the same place and lock-in has nothing to accept meanwhile.
    if (currentOperatorShowcase) currentOperatorShowcase->gameObject().SetActive(false);
    currentOperatorShowcase = nullptr;
    IdentityPtr showcase = op.showcaseID ? op.showcaseID.get() : nullptr;
    // The texts above are already updated, but with no showcase LockInOperator() returns early, so
    // this operator can be viewed and not locked in.
    if (!showcase) {
        engine::Debug::LogError("The operator " + op.itemId() + " has no showcase to preview");
        return;
    }
    // Raised before the request so that the callback's reset comes after it, even if the pool
    // should answer at once. Until then OperatorEntry::Select() ignores taps.
    isLoadingOperator_ = true;
    // Numbers the requests so that a late answer to an older one is dropped: if request 4 arrives
    // after 5 was made, the numbers differ and the callback returns.
    const uint64_t request = ++previewRequest_;
    engine::Ref<OperatorSelectionStage> self(this);
    GameMode* mode = GameMode::instance();
    engine::Transform* parent = mode ? mode->operatorShowcasePosTrans.get() : nullptr;
    PoolingManager::GetFromPoolAsync(
        [self, request](Entity* entity) {
            if (!self || self->previewRequest_ != request) return;
            // Cleared before the null check, because a failed load must not leave the cards
            // blocked.
            self->isLoadingOperator_ = false;
            if (!entity) {
                engine::Debug::LogError("The operator's showcase could not be taken from the pool");
                return;
            }
            // Position and rotation are relative to the parent passed below, so zero places the
            // showcase exactly on the mode's showcase transform.
            entity->transform().SetLocalPosition(engine::Vector3{});
            entity->transform().SetLocalRotation(engine::Quaternion::identity());
            self->currentOperatorShowcase = entity;
        },
        showcase, true, false, std::nullopt, false, parent);
}

void OperatorSelectionStage::LockInOperator() {
    // Lock-in needs a selected operator whose showcase has finished loading; an earlier press is
    // ignored and can be repeated.
    if (!currentSelectedOperator || !currentSelectedOperator->operatorReference || !currentOperatorShowcase ||
        isLoadingOperator_)
        return;
    if (StormvaleNetwork::hasInstance())
        StormvaleNetwork::instance()->ClaimOperator(currentSelectedOperator->operatorReference->itemId());
    // Handed to the selection UI before MoveOn(), since the loadout stage plays its transition on
    // this showcase when it opens.
    if (selectionUIReference)
        selectionUIReference->selectedOperatorShowcase =
            currentOperatorShowcase->gameObject().GetComponent<OperatorShowcaseEntity>();
    MoveOn();
}

void OperatorSelectionStage::OnMatchCustomSettingsUpdated(const NetworkHashtable& table) {
    std::vector<std::string> claimed;
    if (ReadClaimed(table, claimed)) ApplyClaimedOperators(claimed);
}

// ---------------------------------------------------------------- LoadoutSelectionStage

LoadoutSelectionCategories* LoadoutSelectionStage::WeaponTab(ItemType type) const {
    for (const auto& [t, tab] : supportedWeaponItems)
        if (t == type) return tab.get();
    return nullptr;
}

LoadoutSelectionCategories* LoadoutSelectionStage::AttachmentTab(AttachmentType type) const {
    for (const auto& [t, tab] : supportedAttachmentItems)
        if (t == type) return tab.get();
    return nullptr;
}

// Returns null for a slot with no saved weapon. The pointer goes into the vector itself, so it
// must not be kept across an insertion into savedSelectedIDs.
SelectedItems* LoadoutSelectionStage::Saved(backend::TypeOfWeapon slot) {
    for (auto& [s, items] : savedSelectedIDs)
        if (s == slot) return &items;
    return nullptr;
}

void LoadoutSelectionStage::BindButtons(bool bind) {
    Bind(weaponLockInButton, engine::Delegate<>::Bind<&LoadoutSelectionStage::LockInLoadout>(this), bind);
    Bind(switchLeft, engine::Delegate<>::Bind<&LoadoutSelectionStage::OnLeft>(this), bind);
    Bind(switchRight, engine::Delegate<>::Bind<&LoadoutSelectionStage::OnRight>(this), bind);
}

void LoadoutSelectionStage::Initialize() {
    SelectionStage::Initialize();
    // A pooled stage opens again in later rounds: start from empty choices and tabs.
    savedSelectedIDs.clear();
    auto clearTab = [](LoadoutSelectionCategories* tab) {
        if (!tab) return;
        tab->_wIds.clear();
        tab->currentLocalSelected = 0;
    };
    // SetupWeapons() appends to the tabs, so ids left from an earlier round would be listed again
    // next to the new ones.
    for (auto& entry : supportedWeaponItems) clearTab(entry.second.get());
    for (auto& entry : supportedAttachmentItems) clearTab(entry.second.get());
    currentCategoryWeapon = nullptr;
    currentCategoryAttachment = nullptr;
    currentWeaponCache = nullptr;
    inAttachments = false;
    SetupWeapons();
    BindButtons(true);
    if (selectionUIReference && selectionUIReference->selectedOperatorShowcase)
        selectionUIReference->selectedOperatorShowcase->PlayLoadoutTransition();
}

void LoadoutSelectionStage::Close() {
    SelectionStage::Close();
    BindButtons(false);
}

void LoadoutSelectionStage::SetupWeapons() {
    SelectionResult* r = result();
    // The list is emptied in place and not released, because LockInLoadout() refuses to continue
    // when there is no list at all.
    if (r && r->selectedWeapons) r->selectedWeapons->clear();
    currentCategoryIDList.clear();
    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    if (!db || !r) return;
    const std::string& op = r->selectedOperator;
    if (std::vector<backend::WeaponInvData>* inventory = db->GetOperatorWeaponsInfo(op)) {
        for (const backend::WeaponInvData& w : *inventory) {
            // The first inventory weapon of a slot becomes its starting choice; later ones of the
            // same slot are skipped.
            if (Saved(w.typeOfWeapon)) continue;
            SelectedItems items{w.weaponID, {}};
            // Assignments are stored per operator, so one weapon can carry different attachments
            // for different operators. No entry for this operator means none.
            if (auto it = w.assignedAttachments.find(op); it != w.assignedAttachments.end())
                items.itemAttachemntIDs = it->second;
            savedSelectedIDs.emplace_back(w.typeOfWeapon, std::move(items));
        }
    }
    // The tabs list the weapons this operator can carry, sorted by item type. An unknown weapon,
    // or one whose type has no tab, is left out.
    for (const std::string& id : db->GetOperatorWeaponIDs(op)) {
        std::shared_ptr<backend::WeaponObject> weapon = db->GetWeaponByID(id);
        if (!weapon) continue;
        LoadoutSelectionCategories* tab = WeaponTab(weapon->itemType);
        if (!tab) continue;
        tab->_wIds.push_back(id);
        tab->loadoutSelectionReference = this;
    }
    // Opening the tab also shows its first weapon, which makes that weapon the saved choice if its
    // slot was filled above.
    OpenWeaponTab(WeaponTab(ItemType::Primary));
}

void LoadoutSelectionStage::SwitchToTab(LoadoutSelectionCategories* tab, engine::Ref<LoadoutSelectionCategories>& open) {
    currentCategoryIDList = tab->_wIds;
    // Holds the last valid index, not the count: three ids give 2 and an empty tab gives -1.
    weaponListMax = static_cast<int32_t>(currentCategoryIDList.size()) - 1;
    // The old tab loses its highlight unless it is the one being opened. Weapon and attachment
    // tabs pass their own reference, so each group remembers its open tab.
    if (open && open.get() != tab) open->SelectStatus(false);
    tab->SelectStatus(true);
    open = tab;
}

void LoadoutSelectionStage::OpenWeaponTab(LoadoutSelectionCategories* tab) {
    if (!tab) return;
    SwitchToTab(tab, currentCategoryWeapon);
    // Must run before the attachments are looked up, because it sets currentWeaponCache to the
    // weapon they belong to.
    ShowWeapon(tab->currentLocalSelected);

    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    SelectionResult* r = result();
    const std::string weaponID = currentWeaponCache ? currentWeaponCache->itemId() : std::string();
    std::vector<std::string> attachments =
        db && r && !weaponID.empty() ? db->GetOperatorWeaponAttachments(r->selectedOperator, weaponID)
                                     : std::vector<std::string>();
    // The attachment tabs list the attachments of the weapon shown now, once each.
    for (auto& [type, attachmentTab] : supportedAttachmentItems)
        if (attachmentTab) attachmentTab->_wIds.clear();
    if (attachments.empty()) {
        SetInteractable(attachmentEditButton, false);
        return;
    }
    SetInteractable(attachmentEditButton, true);
    for (size_t i = 0; i < attachments.size(); ++i) {
        // The catalogue pointer can be used here without a test: the list is non-empty only if it
        // was read from a catalogue.
        std::shared_ptr<backend::AttachmentObject> attachment = FindAttachment(*db, attachments[i]);
        if (!attachment) continue;
        if (LoadoutSelectionCategories* attachmentTab = AttachmentTab(attachment->AttachmentType)) {
            attachmentTab->gameObject().SetActive(true);
            attachmentTab->_wIds.push_back(attachments[i]);
            attachmentTab->loadoutSelectionReference = this;
        } else if (i < supportedAttachmentItems.size() && supportedAttachmentItems[i].second) {
            supportedAttachmentItems[i].second->gameObject().SetActive(false);
        }
    }
}

void LoadoutSelectionStage::OpenAttachmentTab(LoadoutSelectionCategories* tab) {
    // No tab means that none was opened yet; the first one with something to offer is taken. If
    // all are empty, the view stays as it is.
    if (!tab) {
        for (auto& [type, candidate] : supportedAttachmentItems)
            if (candidate && !candidate->_wIds.empty()) {
                tab = candidate.get();
                break;
            }
        if (!tab) return;
    }
    SwitchToTab(tab, currentCategoryAttachment);
    ShowAttachment(tab->currentLocalSelected);
}

// The flag decides how taps on tabs and the arrow buttons are read. Both modes return to the tab
// they last had open.
void LoadoutSelectionStage::SetAttachmentState(bool on) {
    inAttachments = on;
    if (on) OpenAttachmentTab(currentCategoryAttachment.get());
    else OpenWeaponTab(currentCategoryWeapon.get());
}

// With three entries the left arrow is off at index 0, both are on at 1, and the right one is off
// at 2. A single entry turns both off.
void LoadoutSelectionStage::UpdateSwitchButtons(int32_t index) {
    SetInteractable(switchLeft, index != 0);
    SetInteractable(switchRight, index != weaponListMax);
}

void LoadoutSelectionStage::ShowWeapon(int32_t index) {
    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    SelectionResult* r = result();
    if (db && index >= 0 && static_cast<size_t>(index) < currentCategoryIDList.size()) {
        if (std::shared_ptr<backend::WeaponObject> weapon = db->GetWeaponByID(currentCategoryIDList[size_t(index)])) {
            SetText(itemNameText, weapon->itemName());
            SetText(categoryText, ItemTypeName(weapon->itemType));
            ShowItemIcon(iconPreviewImage.get(), weapon->itemIcon());
            // Showing a weapon is choosing it: the slot's saved id is replaced as the player
            // browses, and its attachments are replaced with those of the new weapon. A slot
            // missing from the saved list is not added.
            if (SelectedItems* saved = Saved(weapon->serverWeaponType)) {
                saved->mainItemID = weapon->itemId();
                saved->itemAttachemntIDs =
                    r ? db->GetOperatorWeaponAttachments(r->selectedOperator, weapon->itemId()) : std::vector<std::string>();
            }
            // Stays on the previous weapon when the index is out of range or the id is unknown, as
            // do the name and icon.
            currentWeaponCache = weapon;
        }
    }
    UpdateSwitchButtons(index);
}

// Changes just the display; unlike ShowWeapon(), browsing attachments writes nothing to the saved
// choices.
void LoadoutSelectionStage::ShowAttachment(int32_t index) {
    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    if (db && index >= 0 && static_cast<size_t>(index) < currentCategoryIDList.size()) {
        if (std::shared_ptr<backend::AttachmentObject> a = FindAttachment(*db, currentCategoryIDList[size_t(index)])) {
            SetText(itemNameText, a->AttachementName);
            SetText(categoryText, std::string(EnumName(a->AttachmentType)));
            ShowItemIcon(iconPreviewImage.get(), a->attachmentIcon);
        }
    }
    UpdateSwitchButtons(index);
}

void LoadoutSelectionStage::ChangeWeaponView(int32_t delta) {
    LoadoutSelectionCategories* tab = inAttachments ? currentCategoryAttachment.get() : currentCategoryWeapon.get();
    if (!tab) return;
    // At index 2 of three entries a step of +1 gives 3 and is clamped back to 2. The inner max
    // turns the -1 of an empty list into 0, because std::clamp needs an upper bound that is not
    // below the lower one.
    tab->currentLocalSelected = std::clamp(tab->currentLocalSelected + delta, 0, std::max(0, weaponListMax));
    if (inAttachments) ShowAttachment(tab->currentLocalSelected);
    else ShowWeapon(tab->currentLocalSelected);
}

void LoadoutSelectionStage::LockInLoadout() {
    SelectionResult* r = result();
    if (!r || !r->selectedWeapons) {
        engine::Debug::LogError(kNoWeaponsError);
        return;
    }
    ItemDatabase* db = ItemDatabaseManager::hasInstance() ? ItemDatabaseManager::GetDatabase() : nullptr;
    auto weapons = std::make_shared<std::vector<std::string>>();
    SelectionResult::ItemTable attachments;
    // Slots keep the order in which the inventory first named them, and that becomes the order of
    // the weapon list.
    for (const auto& [slot, items] : savedSelectedIDs) {
        weapons->push_back(items.mainItemID);
        // The same weapon id in two slots stays twice in the weapon list but gets one attachment
        // entry, taken from the first slot.
        if (HasKey(attachments, items.mainItemID)) continue;
        // The saved list can mix attachment and cosmetic ids. Given one of each, the attachment id
        // is kept here and the cosmetic id is left out.
        attachments.emplace_back(items.mainItemID,
                                 db ? AttachmentIds(*db, items.itemAttachemntIDs) : std::vector<std::string>());
    }
    r->SetWeapons(weapons).SetAttachments(std::move(attachments));
    // One list per selected weapon, in the weapons' order (the wire pairs lists with weapons
    // by position): the cosmetics the inventory assigns for the operator, else an empty list.
    SelectionResult::ItemTable cosmetics;
    std::vector<backend::WeaponInvData>* inventory = db ? db->GetOperatorWeaponsInfo(r->selectedOperator) : nullptr;
    for (const std::string& weaponID : *weapons) {
        if (HasKey(cosmetics, weaponID)) continue;
        std::vector<std::string> list;
        if (inventory)
            for (const backend::WeaponInvData& w : *inventory) {
                if (w.weaponID != weaponID) continue;
                // Cosmetics are picked from the same per-operator assignment that also holds
                // attachments, here keeping the ids known to the cosmetic catalogue. The first
                // inventory record of the weapon decides, even when it has no entry for the
                // operator.
                if (auto it = w.assignedAttachments.find(r->selectedOperator); it != w.assignedAttachments.end())
                    list = CosmeticIds(*db, it->second);
                break;
            }
        cosmetics.emplace_back(weaponID, std::move(list));
    }
    r->SetCosmetics(std::move(cosmetics));
    // Follows the three writes to the result, so whoever reacts to the stage change finds weapons,
    // attachments and cosmetics complete.
    MoveOn();
}

// ---------------------------------------------------------------- SpawnSelectionStage

void SpawnSelectionStage::Awake() {
    SelectionStage::Awake();
    // An identity that was assigned beforehand is kept; the address is loaded only if there is
    // none.
    if (!spawnSelectionIdentity)
        spawnSelectionIdentity = LoadSelectionIdentity(spawnSelectionIdentityAsset, "SpawnSelectionStage", "spawn button");
    if (!spawnDisplayOnPreviewMapIdentity)
        spawnDisplayOnPreviewMapIdentity =
            LoadSelectionIdentity(spawnDisplayOnPreviewMapIdentityAsset, "SpawnSelectionStage", "spawn marker");
}

void SpawnSelectionStage::Initialize() {
    SelectionStage::Initialize();
    // Must be empty before the points are shown, since DisplaySpawnPoint() presses the first
    // button only while no choice is stored.
    currentSpawnSelection = nullptr;
    if (!listening_) {
        // Points announced while the stage is open are added through this event, and those that
        // exist already through ShowSpawnPoints(). Both end in DisplaySpawnPoint(), which skips a
        // point that is already shown.
        ShowSpawnPointInSelectionEvent::AddGlobalListener(
            engine::Delegate<SpawnPointLogic*>::Bind<&SpawnSelectionStage::DisplaySpawnPoint>(this));
        listening_ = true;
    }
    ShowSpawnPoints();
    // Replaces the mode's map name set by ShowSpawnPoints(); a match without a map name leaves the
    // text empty.
    if (currentMatch) SetText(mapNameText, currentMatch->mapName().value_or(std::string()));
    Bind(lockInButton, engine::Delegate<>::Bind<&SpawnSelectionStage::LockInSpawnPoint>(this), true);
    // Has to follow ShowSpawnPoints(), which switches this camera off.
    if (GameMode* mode = GameMode::instance(); mode && mode->spawnPointTOPRenderCam)
        mode->spawnPointTOPRenderCam->gameObject().SetActive(true);
}

void SpawnSelectionStage::ShowSpawnPoints() {
    GameMode* mode = GameMode::instance();
    if (!mode) return;
    for (const engine::Ref<SpawnPointLogic>& point : mode->spawnPoints())
        if (point && point->showInSelection()) DisplaySpawnPoint(point.get());
    if (mode->spawnPointTOPRenderCam) mode->spawnPointTOPRenderCam->gameObject().SetActive(false);
    if (mapOverlay) mapOverlay->spriteAsset = mode->mapOverlay;
    SetText(mapNameText, mode->mapName);
}

void SpawnSelectionStage::DisplaySpawnPoint(SpawnPointLogic* const& spawnPoint) {
    MatchPlayerPtr local = LocalPlayer();
    // Players are offered the points of their own side; without a local player nothing is shown.
    if (!spawnPoint || !local || spawnPoint->forTeam != local->side) return;
    // Either reference means the point is already on the screen. Close() clears both, otherwise
    // the point would be missing when the stage opens again.
    if (spawnPoint->spawnPointDisplay || spawnPoint->spawnPointSelectionEntry) return;
    auto* entry = PoolingManager::GetFromPool<SpawnSelectionEntry>(spawnSelectionIdentity, spawnButtonParent.get());
    auto* display = PoolingManager::GetFromPool<SpawnPointDisplay>(spawnDisplayOnPreviewMapIdentity, SpawnIconParent.get());
    // A point needs both its button and its marker. If one is missing, the other is switched off
    // again and the point keeps no reference, so a later announcement can try once more.
    if (!entry || !display) {
        engine::Debug::LogError("No spawn selection entry or marker could be taken from the pool for " +
                                spawnPoint->spawnPointName);
        if (entry) entry->gameObject().SetActive(false);
        if (display) display->gameObject().SetActive(false);
        return;
    }
    entry->Setup(spawnPoint, selectionUIReference.get(), this);
    GameMode* mode = GameMode::instance();
    display->Setup(mode ? mode->spawnPointTOPRenderCam.get() : nullptr, spawnPoint->transform().position());
    spawnPoint->spawnPointSelectionEntry = entry;
    spawnPoint->spawnPointDisplay = display;
    if (!currentSpawnSelection) {
        // Stored right away although the choice takes effect at the middle of the fade; otherwise
        // further points shown in the meantime would press their buttons too. isSelected is still
        // false, so Choose() accepts the press.
        currentSpawnSelection = entry;
        if (entry->selectSpawnPoint) entry->selectSpawnPoint->Press();
    }
}

// The spawn point's ID is already in the result, written by its button during the fade, so the
// check here concerns the weapon list from the loadout stage.
void SpawnSelectionStage::LockInSpawnPoint() {
    SelectionResult* r = result();
    if (r && r->selectedWeapons) MoveOn();
    else engine::Debug::LogError(kNoWeaponsError);
}

void SpawnSelectionStage::Close() {
    SelectionStage::Close();
    Bind(lockInButton, engine::Delegate<>::Bind<&SpawnSelectionStage::LockInSpawnPoint>(this), false);
    if (listening_) {
        ShowSpawnPointInSelectionEvent::RemoveGlobalListener(
            engine::Delegate<SpawnPointLogic*>::Bind<&SpawnSelectionStage::DisplaySpawnPoint>(this));
        listening_ = false;
    }
    if (GameMode* mode = GameMode::instance()) {
        // Goes through the mode's points because they hold the references to the pooled buttons
        // and markers; the stage keeps no list of its own.
        for (const engine::Ref<SpawnPointLogic>& point : mode->spawnPoints()) {
            if (!point) continue;
            if (point->spawnPointDisplay) point->spawnPointDisplay->gameObject().SetActive(false);
            if (point->spawnPointSelectionEntry) point->spawnPointSelectionEntry->gameObject().SetActive(false);
            point->spawnPointDisplay = nullptr;
            point->spawnPointSelectionEntry = nullptr;
        }
    }
    currentSpawnSelection = nullptr;
}

// ---------------------------------------------------------------- ProfileWaitScreenStage

void ProfileWaitScreenStage::Initialize() {
    SelectionStage::Initialize();
    // Clears the ids from the last round as well, so the rows count as free again.
    for (const engine::Ref<Profile>& row : profiles)
        if (row) row->Disable();
    MatchPlayerPtr local = LocalPlayer();
    if (!currentMatch || !local) return;
    size_t row = 0;
    for (const MatchPlayerPtr& p : currentMatch->players) {
        // The local player is left out because that row is filled separately through myProfile
        // below.
        if (!p || p->playerID == local->playerID || p->team != local->team) continue;
        while (row < profiles.size() && !profiles[row]) ++row;
        if (row >= profiles.size()) break;  // teammates beyond the rows are not shown
        // The index advances only after a row was filled, so teammates take the rows from the top
        // without gaps.
        profiles[row++]->Setup(*p, p->selectionResult);
    }
    if (myProfile) myProfile->Setup(*local, local->selectionResult);
}

Profile* ProfileWaitScreenStage::RowOf(const std::string& playerID) const {
    // Free rows hold an empty id, so looking for an empty one would return a free row as if it
    // belonged to a player.
    if (playerID.empty()) return nullptr;
    for (const engine::Ref<Profile>& row : profiles)
        if (row && row->associatedPlayerID == playerID) return row.get();
    return nullptr;
}

void ProfileWaitScreenStage::OnPlayerToggledLoadout(const MatchPlayerPtr& player) {
    if (!player) return;
    // The local player is not among the teammate rows, so both places are checked; a player with
    // no row is ignored.
    if (Profile* row = RowOf(player->playerID)) row->IsReady();
    if (myProfile && myProfile->associatedPlayerID == player->playerID) myProfile->IsReady();
}

void ProfileWaitScreenStage::OnOldPlayerLeftMatch(const MatchPlayerPtr& player) {
    if (!player) return;
    // Emptying the row makes it available to the next teammate who joins.
    if (Profile* row = RowOf(player->playerID)) row->Disable();
}

void ProfileWaitScreenStage::OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) {
    MatchPlayerPtr local = LocalPlayer();
    // Only teammates get a row, as at opening.
    if (!player || !local || player->playerID == local->playerID || player->team != local->team) return;
    // A teammate who already has a row is not given a second one. Otherwise the first free row is
    // used, and with none free the player is not shown.
    if (RowOf(player->playerID)) return;
    for (const engine::Ref<Profile>& row : profiles)
        if (row && !row->hasPlayer()) {
            row->Setup(*player, player->selectionResult);
            return;
        }
}

}  // namespace quelmark::match
