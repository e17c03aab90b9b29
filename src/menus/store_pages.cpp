/*
 * Runs the store's pages: a front page with featured and randomly picked bundles, a list of all
 * bundles, and a preview of one bundle with its purchases. A bundle button puts its id into the
 * page container's cached data, and the preview reads it back when it initialises. The preview
 * then spawns the bundle's contents; many arrive through callbacks, so an index counts each
 * content as handled and browsing stays locked until the last one. Entities and thumbnails sit in
 * two lists that share their indices. A purchase goes to the backend and on success reloads the
 * player's data. Clear takes down what the preview set up.
 */
#include "menus/store_pages.hpp"

#include <algorithm>
#include <utility>

#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/record_fields.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/operator_page.hpp"
#include "menus/windows/common_windows.hpp"
#include "presentation/effects/dissolve.hpp"

namespace quelmark::menus {

using backend::ItemDatabaseManager;
using backend::NetworkAPIManager;
using frontend::PageContainer;

namespace {

// A tick is 100 nanoseconds: 10,000,000 a second times 60.
constexpr int64_t kTicksPerMinute = 600000000LL;

void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* x = t.get()) x->text = text;
}
void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}
// The pointer leads into the database's own list, so it holds only while that list is unchanged.
// The preview page therefore keeps a copy of the bundle. The first match wins; a missing database
// counts as not found.
const backend::Bundle* FindBundle(const std::string& id) {
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    if (!db) return nullptr;
    for (const backend::Bundle& b : db->bundleServerList)
        if (b.id == id) return &b;
    return nullptr;
}
// The closing is itself a routine and needs an object to run on, so the network manager hosts it;
// without a manager nothing happens.
void CloseWaitingWindow() {
    if (NetworkAPIManager* m = NetworkAPIManager::instance()) m->StartRoutine(NetworkAPIManager::ClosePlayfabPanel());
}
// Both outcomes close the waiting window, so a failed reload does not leave it covering the
// screen.
void ReloadPlayerData() {
    if (backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase())
        db->GetDataFromServer([] { CloseWaitingWindow(); }, [](const std::string&) { CloseWaitingWindow(); });
}

}  // namespace

std::string FeaturedTimeLeftText(int64_t endTicks, int64_t nowTicks) {
    // An end that has passed gives 0 instead of negative parts, and seconds are dropped, so the
    // last minute reads "0m".
    const int64_t minutesLeft = std::max<int64_t>(0, (endTicks - nowTicks) / kTicksPerMinute);
    // 1565 minutes split into 1 day, 26 % 24 = 2 hours and 5 minutes, shown as "1d 2h 5m".
    const int64_t days = minutesLeft / (24 * 60);
    const int64_t hours = (minutesLeft / 60) % 24;
    const int64_t minutes = minutesLeft % 60;
    std::string left;
    if (days > 0) left += std::to_string(days) + "d ";
    // Hours are also written when they are 0 but days are not, so 1445 minutes read "1d 0h 5m" and
    // no unit is skipped in the middle.
    if (hours > 0 || days > 0) left += std::to_string(hours) + "h ";
    left += std::to_string(minutes) + "m";
    return "<sprite=\"GearIconSprite\" index=0> FEATURED BUNDLE   <size=75%><color=orange>EXPIRES IN " + left +
           "</color></size>";
}

// ---------------------------------------------------------------- bundle buttons

void StoreNavigationButton::GetBundleData(const std::string& passBundle) {
    // Stored before the lookup, so the button carries the id even when no bundle is found and the
    // texts stay as they were.
    bundleID = passBundle;
    const backend::Bundle* bundle = FindBundle(passBundle);
    if (!bundle) {
        engine::Debug::LogError("(StoreNavigationButton) No bundle with the id " + passBundle);
        return;
    }
    SetText(bundlePriceText, bundle->isPurchased ? std::string("Purchased")
                                                 : "<sprite=\"StormGoldSprite\" index=0> " + std::to_string(bundle->price));
    SetText(bundleNameText, bundle->name);
    if (engine::Image* image = bundleImage.get()) {
        const std::string cover = bundle->GetCoverImageID();
        backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
        // Without a cover id, a database or a sprite identity, the image keeps the sprite it has.
        if (!cover.empty() && db)
            if (std::shared_ptr<SpriteIdentity> sprite = db->GetSpriteFomIDSync(cover))
                image->sprite = PoolingManager::GetAssetFromPool<engine::Sprite>(sprite);
    }
}

// A button can open a window, a page or both. With neither it logs an error and returns before any
// bundle id is registered.
void StoreNavigationButton::TriggerActionButton() {
    if (!currentlyActive) return;
    if (!openNewPageEvent) openNewPageEvent = std::make_unique<match::OpenNewPageEvent>();
    if (buttonID.empty()) GenerateButtonGuid();
    // With a window set, the page link is optional; the check for a missing link applies only
    // without one.
    if (windowIdentityType) {
        if (auto* window = frontend::WindowManager::SetupWindow<frontend::WindowEntityBase>(windowIdentityType))
            window->Show(false);
    } else if (!pageObjectLink) {
        engine::Debug::LogError("Page object link is null!");
        return;
    }
    // Registered before the event is raised, so that the page it opens finds this bundle's id
    // however soon it initialises. The other way round, the preview could read the id left by an
    // earlier button.
    PageContainer::RegisterCachedData(kBundleKey, bundleID);
    if (pageObjectLink) openNewPageEvent->Invoke(pageObjectLink);
    SelectButton();
}

// ---------------------------------------------------------------- front page

void StoreShowcasePageModule::Initialize() {
    // Shows the notice, fills the featured buttons in list order, gives the side buttons random
    // bundles and asks the backend when the featured offer ends. Without a database the buttons
    // stay unfilled, but the notice and the request still go out.
    PageModule::Initialize();
    if (auto* notice = frontend::WindowManager::SetupWindow<SimpleModalWindow>(false, false)) {
        notice->SetTitle(kNoticeTitle);
        notice->SetDescription(donationLine.empty() ? std::string(kNoticeText) : std::string(kNoticeText) + "\n" + donationLine);
        notice->Show(false);
    }
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    // An empty list to refer to when there is no database, so the code below needs no null checks.
    // The list is bound by reference and not copied, since the pointers collected next lead into
    // its elements.
    const std::vector<backend::Bundle> none;
    const std::vector<backend::Bundle>& all = db ? db->bundleServerList : none;
    // A side candidate is neither featured nor purchased and has a cover image.
    std::vector<const backend::Bundle*> featured, candidates;
    for (const backend::Bundle& b : all) {
        if (b.isFeatured) featured.push_back(&b);
        else if (!b.isPurchased && !b.GetCoverImageID().empty()) candidates.push_back(&b);
    }
    // Stops at the shorter of the two lists: with three buttons and two featured bundles, the
    // third button is left as it is.
    for (size_t i = 0; i < featuredStoreButtons.size() && i < featured.size(); ++i)
        if (StoreNavigationButton* button = featuredStoreButtons[i].get()) button->GetBundleData(featured[i]->id);
    for (auto& ref : sideStoreButtons) {
        StoreNavigationButton* button = ref.get();
        if (!button) continue;
        if (!candidates.empty()) {
            const int pick = engine::Random::Global().Range(0, static_cast<int>(candidates.size()));
            button->GetBundleData(candidates[static_cast<size_t>(pick)]->id);
            // Removing the pick keeps two side buttons from showing the same candidate.
            candidates.erase(candidates.begin() + pick);
        } else if (!all.empty()) {
            // With the candidates used up, the draw is from the full list, so repeats as well as
            // featured or purchased bundles can appear.
            const int pick = engine::Random::Global().Range(0, static_cast<int>(all.size()));
            button->GetBundleData(all[static_cast<size_t>(pick)].id);
        }
    }
    // The answer may come after the page is gone, so the callback holds a reference it can test
    // instead of a bare this.
    engine::Ref<StoreShowcasePageModule> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<int64_t>(
        "GetFeaturedTimeLeft",
        [self](const int64_t& ticks) {
            if (StoreShowcasePageModule* page = self.get()) page->ApplyRemainingTime(ticks);
        },
        [](const std::string& error) { engine::Debug::LogError("Error getting featured time left: " + error); }, true, "");
}

// Despite the method's name, ticks is the moment the offer ends, not a span: the current UTC time
// is subtracted from it in FeaturedTimeLeftText.
void StoreShowcasePageModule::ApplyRemainingTime(int64_t ticks) {
    SetText(timeLeftText, FeaturedTimeLeftText(ticks, UtcNowTicks()));
}

// ---------------------------------------------------------------- list page

void StoreGenericPageModule::Awake() {
    PageModule::Awake();
    // An identity that is already set wins over the authored asset reference, which is loaded only
    // when needed.
    if (!storeItemID && !storeItemIdentityAsset.empty())
        storeItemID = LoadAuthoredIdentity(storeItemIdentityAsset, "StoreGenericPageModule", "storeItemID");
}

// Adds one pooled button per bundle, in list order. An entity without a StoreNavigationButton is
// passed over.
void StoreGenericPageModule::Initialize() {
    PageModule::Initialize();
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    if (!db) return;
    engine::Transform* parent = storeItemContainer ? &storeItemContainer->transform() : nullptr;
    for (const backend::Bundle& bundle : db->bundleServerList) {
        Entity* e = PoolingManager::GetFromPool(storeItemID, true, false, std::nullopt, false, parent);
        auto* button = e ? e->GetComponent<StoreNavigationButton>() : nullptr;
        if (!button) continue;
        // Clear hands these entities back through DestroyPooledObject, so pooling is switched on
        // for them here.
        e->SetAllowPooling(true);
        e->transform().SetParent(parent, false);
        e->transform().SetLocalPosition({});
        button->GetBundleData(bundle.id);
    }
}

// The page keeps no list of its buttons, so they are found through the hierarchy. The container
// itself may be among the results and has to survive, hence the comparison of transforms.
void StoreGenericPageModule::Clear() {
    engine::RectTransform* container = storeItemContainer.get();
    if (!container) return;
    for (Entity* e : container->GetComponentsInChildren<Entity>(true))
        if (e && &e->transform() != &container->transform()) PoolingManager::DestroyPooledObject(e);
}

// ---------------------------------------------------------------- thumbnails

void StoreItemPreviewEntity::UponClick() { Show(selected, true); }
// Only the marker object changes. HandleItemPreview uses this and UponClick as a pair to move the
// highlight from one thumbnail to the next.
void StoreItemPreviewEntity::DisableSelected() { Show(selected, false); }

// ---------------------------------------------------------------- preview page

void StorePreviewWindow::Awake() {
    PageModule::Awake();
    if (!selectItemID && !selectItemIdentityAsset.empty())
        selectItemID = LoadAuthoredIdentity(selectItemIdentityAsset, "StorePreviewWindow", "selectItemID");
    // This item supplies the placement offset for the contents that Initialize spawns through the
    // page container. An asset of another type fails the cast and leaves it null.
    if (!testIdentityType && !testIdentityAsset.empty())
        testIdentityType = std::dynamic_pointer_cast<ItemObject>(backend::LoadItemAsset(testIdentityAsset.address));
    if (!animatorController && !animatorControllerAsset.empty())
        animatorController = engine::LoadAssetNow<engine::AnimatorController>(animatorControllerAsset.address);
}

// Asks whether the content now being handled is the last, so it has to be called before
// currentBundleIndex is raised. The size check matters while Initialize is still adding contents:
// with three in the bundle and one added, index 0 is already at the end of the list, but 1 is not
// 3. Once all three are in, index 2 gives true.
bool StorePreviewWindow::IsLastItem() const {
    return currentBundleIndex >= static_cast<int32_t>(bundleContent.size()) - 1 &&
           bundleContent.size() == (currentBundle ? currentBundle->content.size() : 0);
}

void StorePreviewWindow::Initialize() {
    PageModule::Initialize();
    currentBundle.reset();
    const std::optional<std::string> id = PageContainer::GetRegisteredCachedData(StoreNavigationButton::kBundleKey);
    // Copies the bundle out of the database list, so the page does not depend on that list staying
    // unchanged while it is open.
    if (const backend::Bundle* bundle = id ? FindBundle(*id) : nullptr) currentBundle = *bundle;
    if (!currentBundle) {
        // Nothing to preview: back to the store.
        engine::Debug::LogError("(StorePreviewWindow) No bundle to preview for the id '" + id.value_or("") + "'");
        // Presses the container's back button as a player would, then returns before any listener
        // or entity has been set up.
        if (PageContainer::hasInstance())
            if (engine::Button* back = PageContainer::instance()->backButton.get()) back->Press();
        return;
    }
    const backend::Bundle& bundle = *currentBundle;
    if (engine::Button* buy = purchaseBundleButton.get()) {
        // Old listeners go first, so that initialising again cannot make one click open two
        // confirmations.
        buy->onClick.RemoveAllListeners();
        if (bundle.isPurchased) {
            SetText(purchaseText, "Purchased");
            buy->SetInteractable(false);
        } else {
            SetText(purchaseText, std::to_string(bundle.price) + " SG");
            // A price below zero is no price: nothing to buy.
            buy->SetInteractable(bundle.price >= 0);
            buy->onClick.AddListener(engine::Delegate<>::Bind<&StorePreviewWindow::SetupConfirmWindow>(this));
        }
    }
    // An empty case id means the bundle has no case, and its button is hidden.
    const bool hasCase = !bundle.bundleCaseInfo.caseId.empty();
    if (engine::Button* caseButton = purchaseBundleCaseButton.get()) {
        caseButton->gameObject().SetActive(hasCase);
        caseButton->onClick.RemoveAllListeners();
        if (hasCase) {
            SetText(purchaseCaseText, "Purchase " + bundle.bundleCaseInfo.caseName);
            caseButton->onClick.AddListener(engine::Delegate<>::Bind<&StorePreviewWindow::SetupConfirmWindowForCase>(this));
        }
    }
    // Listening starts before the loop below, because spawning the contents can already raise this
    // event. Clear removes the same binding again.
    if (PageContainer::hasInstance()) {
        PageContainer* c = PageContainer::instance();
        if (!c->entitySpawnedInPageContainer) c->entitySpawnedInPageContainer = std::make_unique<frontend::ObjectSpawnedFromPageEvent>();
        c->entitySpawnedInPageContainer->AddListener(engine::Delegate<Entity*>::Bind<&StorePreviewWindow::EntitySpawned>(this));
    }
    SetText(bundleName, bundle.name);

    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    engine::Ref<StorePreviewWindow> self(this);
    // Each content ends in one of four ways: no identity, a plaque, an animation rig or an
    // ordinary spawn. Each way has to raise currentBundleIndex once, or IsLastItem would never
    // come true for the bundle and browsing would stay locked.
    for (const backend::BundleContent& content : bundle.content) {
        // Added before the content is resolved, since IsLastItem compares the size of this list
        // with the bundle.
        bundleContent.push_back(content);
        IdentityPtr identity;
        std::function<void(Entity*)> skinCallback;
        std::shared_ptr<ItemObjectBase> item;
        if (db) switch (content.type) {
            case backend::TypeOfCosmetic::Weapon:
                if (auto w = db->GetWeaponByID(content.itemID)) identity = w->SelfIdentity();
                break;
            case backend::TypeOfCosmetic::Operator:
                // An operator is shown through its showcase identity and not its own, which is why
                // CatalogueItemOf has to search for the way back.
                if (auto op = db->GetOperatorFromID(content.itemID)) identity = op->showcaseID.get();
                break;
            case backend::TypeOfCosmetic::Skins:
                // A skin has no model of its own here, so the first item it supports is spawned to
                // wear it. Without a supported item the identity stays null and the content is
                // reported below.
                if (!content.supportedItemIDs.empty())
                    if (auto w = db->GetItemBaseFromIDSync(content.supportedItemIDs[0])) identity = w->SelfIdentity();
                // Runs once the weapon has arrived. It captures only the skin's id and looks the
                // skin up then; if that fails, the weapon stays in view without it.
                skinCallback = [skinId = content.itemID](Entity* e) {
                    backend::ItemDatabase* d = ItemDatabaseManager::GetDatabase();
                    std::shared_ptr<backend::CosmeticObject> skin = d ? d->GetCosmeticFromIDSync(skinId) : nullptr;
                    if (!skin) {
                        engine::Debug::LogError("There was no cosmetic found with that ID: " + skinId);
                        return;
                    }
                    if (auto* held = dynamic_cast<HeldItem*>(e)) held->SetCosmetic(skin);
                };
                break;
            default:
                if (auto base = db->GetItemBaseFromIDSync(content.itemID)) {
                    item = base;
                    identity = base->SelfIdentity();
                }
                break;
        }
        // A content that cannot be resolved still counts as handled. If it is the last one,
        // spawnDone is set here, as no spawn callback will come to do it.
        if (!identity) {
            if (IsLastItem()) spawnDone = true;
            ++currentBundleIndex;
            engine::Debug::LogError("No item found for id in Itemdatabase: " + content.itemID);
            continue;
        }
        ids.push_back(identity);
        if (auto profile = std::dynamic_pointer_cast<backend::ProfileCosmeticObject>(identity)) {
            Entity* plaque = SpawnPlaqueWithSprite(*profile);
            IdentityPtr plaqueIdentity = profile->plaqueID.get();
            auto plaqueItem = std::dynamic_pointer_cast<ItemObject>(plaqueIdentity);
            if (plaque) {
                // Hidden until it is chosen; ShowFirstItem or HandleDissolving switches it on.
                plaque->gameObject().SetActive(false);
                PageContainer::PassObjectToSpawnerOffset(plaque, plaqueItem ? plaqueItem->GetUISpawnerOffset("default") : nullptr,
                                                         [self](Entity* e) {
                                                             if (StorePreviewWindow* p = self.get()) p->OnEntitySpawnedInit(e, nullptr);
                                                         });
            } else {
                // No plaque means no callback, so the counting that OnEntitySpawnedInit would have
                // done happens here.
                if (IsLastItem()) spawnDone = true;
                ++currentBundleIndex;
            }
        } else if (auto anim = std::dynamic_pointer_cast<backend::WepAnimObject>(identity)) {
            HandleCosmeticAnims(anim);
        } else {
            PageContainer::CreateUISpawnerOffset(identity, testIdentityType ? testIdentityType->GetUISpawnerOffset("Default") : nullptr,
                                                 [self, skinCallback](Entity* e) {
                                                     if (StorePreviewWindow* p = self.get()) p->OnEntitySpawnedInit(e, skinCallback);
                                                 },
                                                 false);
        }
    }
    // The backgrounds leave the page's hierarchy for a canvas of their own, so the reference is
    // kept for Clear to destroy it.
    detachedCanvas_ = engine::Ref<engine::GameObject>(
        MoveToOwnCanvas(backgroundCanvasRender.get(), {blackBackgroundImage.get(), backgroundImage.get()}));
}

// Finds the item that gives an entity its name and icon. An identity that is itself an item is
// returned directly. Otherwise the bundle's operators are searched for one whose showcase identity
// matches. Null means neither applies, and ItemNameOf then falls back on the identity's own name.
std::shared_ptr<ItemObjectBase> StorePreviewWindow::CatalogueItemOf(const Entity* entity) const {
    if (!entity || !entity->identityType) return nullptr;
    if (auto item = std::dynamic_pointer_cast<ItemObjectBase>(entity->identityType)) return item;
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    if (!db) return nullptr;
    for (const backend::BundleContent& content : bundleContent) {
        if (content.type != backend::TypeOfCosmetic::Operator) continue;
        std::shared_ptr<backend::OperatorObject> op = db->GetOperatorFromID(content.itemID);
        if (op && IdentityEquals(op->showcaseID.get().get(), entity->identityType.get())) return op;
    }
    return nullptr;
}

std::string StorePreviewWindow::ItemNameOf(const Entity* entity) const {
    if (std::shared_ptr<ItemObjectBase> item = CatalogueItemOf(entity)) return item->itemName();
    return entity && entity->identityType ? entity->identityType->GetName() : std::string();
}

// Called once the last content has arrived. It unlocks browsing and shows the entity at the front
// of the list, which is usually not the one passed in: that one is used only when the list is
// empty.
void StorePreviewWindow::ShowFirstItem(Entity* entity) {
    spawnDone = true;
    Entity* first = spawnedEntities.empty() ? entity : spawnedEntities.front().get();
    currentItem = first;
    if (first) first->gameObject().SetActive(true);
    SetText(currentItemName, ItemNameOf(first));
    currentItemIndex = 0;
}

// Completes one spawned content. The last-item check comes before the index is raised, and the
// entity joins the list before ShowFirstItem reads its front, so both orders matter. The skin
// callback runs after that.
void StorePreviewWindow::OnEntitySpawnedInit(Entity* entity, const std::function<void(Entity*)>& callback) {
    if (!entity) return;
    // Detached with its world pose kept; ManualCentering gives it a new parent later.
    entity->transform().SetParent(nullptr, true);
    const bool last = IsLastItem();
    ++currentBundleIndex;
    HandleAddingEntityToList(entity);
    if (last) ShowFirstItem(entity);
    if (callback) callback(entity);
    engine::Ref<StorePreviewWindow> self(this);
    engine::Ref<Entity> target(entity);
    // By the time this runs, page and entity may both be gone. A lost page ends the call, and a
    // lost entity arrives as null, which ManualCentering accepts.
    FrameDelayManager::DelayMethod(
        [self, target] {
            if (StorePreviewWindow* p = self.get()) p->ManualCentering(target.get());
        },
        2);
}

void StorePreviewWindow::HandleAddingEntityToList(Entity* entity) {
    engine::Transform* parent = itemPreviewContent.get();
    auto* thumb = PoolingManager::GetFromPool<StoreItemPreviewEntity>(selectItemID, parent);
    if (thumb) {
        thumb->transform().SetParent(parent, false);
        if (engine::Image* image = thumb->itemImage.get())
            if (std::shared_ptr<ItemObjectBase> item = CatalogueItemOf(entity)) image->sprite = LoadIconSprite(item->itemIcon());
        thumb->itemIndex = _currentItemIndex;
        thumb->DisableSelected();
        if (engine::Button* b = thumb->itemButton.get()) {
            // A thumbnail from the pool can still carry the listener of its earlier use.
            b->onClick.RemoveAllListeners();
            // Copied, because _currentItemIndex moves on below while the click must keep this
            // entity's position.
            const int index = _currentItemIndex;
            engine::Ref<StorePreviewWindow> self(this);
            b->onClick.AddListener(engine::Delegate<>([self, index] {
                if (StorePreviewWindow* p = self.get()) p->HandleItemPreview(index);
            }));
        }
    }
    // Both lists grow together, even when no thumbnail could be made and a null goes in, so that
    // one index finds an entity and its thumbnail. _currentItemIndex is the next free position,
    // whereas currentItemIndex is the item on show.
    spawnedEntities.emplace_back(entity);
    ++_currentItemIndex;
    storeItemPreviewEntities.emplace_back(thumb);
}

// Builds the rig at once, without a spawn callback, and so does its own counting.
void StorePreviewWindow::HandleCosmeticAnims(const std::shared_ptr<backend::WepAnimObject>& anim) {
    player::AnimationEntity* rig = MakeAnimationRig(anim, sizeOffsetTemp);
    std::shared_ptr<const engine::AnimationClip> armClip, weaponClip;
    SetRigClips(*rig, anim, animatorController, armClip, weaponClip);
    rigs_.emplace_back(&rig->gameObject());
    HandleAddingEntityToList(rig);
    // Hidden before ShowFirstItem, not after: in a bundle with this animation alone, the rig is
    // the first item and has to end up active.
    rig->gameObject().SetActive(false);
    const bool last = IsLastItem();
    if (last) ShowFirstItem(rig);
    ++currentBundleIndex;
}

// Places the item on show so that turning the table spins it about its own middle. It works on
// currentItem, whichever entity's arrival led to the call; the entity passed in matters only while
// nothing is on show, and is then just put under the table.
void StorePreviewWindow::ManualCentering(Entity* entity) {
    if (!PageContainer::hasInstance()) return;
    PageContainer* c = PageContainer::instance();
    engine::Transform* table = c->spawnObjectRotParent ? &c->spawnObjectRotParent->transform() : nullptr;
    Entity* current = currentItem.get();
    if (!current) {
        if (entity && table) entity->transform().SetParent(table, true);
        return;
    }
    // An item without an animator keeps its place and its parent.
    engine::Animator* animator = current->GetComponentInChildren<engine::Animator>(true);
    if (!animator) return;
    if (c->spawnObjectParent) current->transform().SetParent(&c->spawnObjectParent->transform(), false);
    if (auto item = std::dynamic_pointer_cast<ItemObject>(current->identityType))
        if (const UISpawnerOffsetScriptableObject* offset = item->GetUISpawnerOffset("default"))
            c->UpdateUISpawnerOffset(current, *offset);
    if (table) {
        // The table moves to the centre of the item's bounds first, and the item is attached
        // afterwards with its world pose kept. Attached earlier, it would move along with the
        // table and never come to lie on the pivot.
        if (auto* renderer = animator->GetComponentInChildren<engine::Renderer>(true)) table->SetPosition(renderer->bounds().center);
        current->transform().SetParent(table, true);
    }
}

// Animation items cannot be turned by hand: the drag object is hidden, and the table goes back to
// no rotation so that a turn given to the item before does not carry over.
void StorePreviewWindow::DragObjectRule() {
    Entity* current = currentItem.get();
    const bool animation = current && std::dynamic_pointer_cast<backend::WepAnimObject>(current->identityType);
    if (animation && PageContainer::hasInstance())
        if (engine::GameObject* table = PageContainer::instance()->spawnObjectRotParent.get())
            table->transform().SetRotation(engine::Quaternion::identity());
    Show(dragObject, !animation);
}

// Fades from the old item to the new one. Callers change currentItemIndex first, while currentItem
// still refers to the old entity; this method then brings the two into line.
void StorePreviewWindow::HandleDissolving() {
    auto dissolve = [](Entity* e, bool out, float speed) {
        if (!e) return;
        // A dissolve component on the entity itself is used alone; without one, those found below
        // it all run.
        if (auto* own = e->GetComponent<presentation::GenericDissolveUtility>()) {
            own->StartDissolve(out, speed);
            return;
        }
        for (auto* u : e->GetComponentsInChildren<presentation::GenericDissolveUtility>(true)) u->StartDissolve(out, speed);
    };
    dissolve(currentItem.get(), true, kDissolveOutSpeed);
    if (currentItemIndex < 0 || currentItemIndex >= static_cast<int32_t>(spawnedEntities.size())) return;
    currentItem = spawnedEntities[static_cast<size_t>(currentItemIndex)];
    if (Entity* next = currentItem.get()) {
        // Activated before the fade in starts, since the entity may have been hidden until now.
        next->gameObject().SetActive(true);
        dissolve(next, false, kDissolveInSpeed);
    }
}

void StorePreviewWindow::HandleItemPreview(int index) {
    // Clicks are ignored until the bundle's contents have been handled, because the lists are
    // still growing until then.
    if (!spawnDone || index < 0 || index >= static_cast<int>(spawnedEntities.size())) return;
    // The old thumbnail is deselected before the index is overwritten, as that index is the only
    // way to find it.
    if (currentItemIndex >= 0 && currentItemIndex < static_cast<int32_t>(storeItemPreviewEntities.size()))
        if (StoreItemPreviewEntity* t = storeItemPreviewEntities[static_cast<size_t>(currentItemIndex)].get()) t->DisableSelected();
    currentItemIndex = index;
    if (StoreItemPreviewEntity* t = storeItemPreviewEntities[static_cast<size_t>(index)].get()) t->UponClick();
    HandleDissolving();
    DragObjectRule();
    SetText(currentItemName, ItemNameOf(currentItem.get()));
}

void StorePreviewWindow::NextItem() {
    if (!spawnDone || spawnedEntities.empty()) return;
    // Wraps round: with three items, 2 is followed by 0.
    currentItemIndex = (currentItemIndex + 1) % static_cast<int32_t>(spawnedEntities.size());
    HandleDissolving();
    DragObjectRule();
}

void StorePreviewWindow::PreviousItem() {
    if (!spawnDone || spawnedEntities.empty()) return;
    const int32_t n = static_cast<int32_t>(spawnedEntities.size());
    // n is added because % keeps the sign of a negative number in C++: from 0 with three items, (0
    // - 1 + 3) % 3 gives 2.
    currentItemIndex = (currentItemIndex - 1 + n) % n;
    HandleDissolving();
    DragObjectRule();
}

// Walks up the parents to see where the new entity belongs. Below bundleItemContent it keeps its
// pooling setting; elsewhere pooling is switched off, which fits Clear destroying the previewed
// entities outright.
void StorePreviewWindow::EntitySpawned(Entity* entity) {
    if (!entity) return;
    engine::RectTransform* content = bundleItemContent.get();
    for (engine::Transform* t = entity->transform().parent(); t; t = t->parent())
        if (content && t == &content->transform()) return;
    entity->SetAllowPooling(false);
}

void StorePreviewWindow::SetupConfirmWindow() {
    if (!currentBundle) return;
    auto* window = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(false, false);
    if (!window) return;
    window->SetDescription("Are you sure you want to purchase " + currentBundle->name +
                           " for<br><sprite=\"StormGoldSprite\" index=0> " + std::to_string(currentBundle->price) + " SG");
    // The window can outlive this page, so the confirmation holds a reference it can test.
    engine::Ref<StorePreviewWindow> self(this);
    window->SetOnConfirm([self] {
        if (StorePreviewWindow* p = self.get()) p->PurchaseBundle();
    });
    window->Show(false);
}

// The same dialogue for the bundle's case, with the case's own name and price, leading to
// PurchaseCase.
void StorePreviewWindow::SetupConfirmWindowForCase() {
    if (!currentBundle) return;
    auto* window = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(false, false);
    if (!window) return;
    window->SetDescription("Are you sure you want to purchase a " + currentBundle->bundleCaseInfo.caseName +
                           " for<br><sprite=\"StormGoldSprite\" index=0> " + std::to_string(currentBundle->bundleCaseInfo.price) +
                           " SG");
    engine::Ref<StorePreviewWindow> self(this);
    window->SetOnConfirm([self] {
        if (StorePreviewWindow* p = self.get()) p->PurchaseCase();
    });
    window->Show(false);
}

void StorePreviewWindow::PurchaseBundle() {
    if (!currentBundle) return;
    engine::Ref<StorePreviewWindow> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "PurchaseBundle", currentBundle->id,
        [self](const backend::EmptyResponse&) {
            // The reload comes first and does not depend on the page, so the player's data is
            // refreshed even after the page was left during the request.
            ReloadPlayerData();
            if (StorePreviewWindow* p = self.get()) {
                // currentBundle is a copy and does not pick up the reloaded purchase state, so the
                // button is locked here directly.
                SetText(p->purchaseText, "Purchased");
                if (engine::Button* b = p->purchaseBundleButton.get()) b->SetInteractable(false);
            }
        },
        [](const std::string&) { engine::Debug::LogError("Failed to purchase Bundle"); }, true, "Purchasing bundle...");
}

// Unlike a bundle, a case leaves its button enabled after a purchase, so more can be bought.
void StorePreviewWindow::PurchaseCase() {
    if (!currentBundle) return;
    const backend::BundleCaseInfo info = currentBundle->bundleCaseInfo;
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "PurchaseItem", backend::PurchaseItemRequest{info.caseId, "SG"}, [](const backend::EmptyResponse&) { ReloadPlayerData(); },
        [](const std::string&) { engine::Debug::LogError("Failed to purchase a case"); }, true,
        "Purchasing a " + info.caseName + "...");
}

// Undoes Initialize and the spawning that followed it. Without a page container it returns at once
// and releases nothing.
void StorePreviewWindow::Clear() {
    if (!PageContainer::hasInstance()) return;
    PageContainer* c = PageContainer::instance();
    if (engine::Button* b = purchaseBundleButton.get()) b->onClick.RemoveAllListeners();
    if (engine::Button* b = purchaseBundleCaseButton.get()) b->onClick.RemoveAllListeners();
    PageContainer::ClearAllUISpawnerOffsets();
    // Thumbnails came from the pool and go back to it, unlike the previewed entities below.
    for (auto& t : storeItemPreviewEntities)
        if (StoreItemPreviewEntity* thumb = t.get()) PoolingManager::DestroyPooledObject(thumb);
    storeItemPreviewEntities.clear();
    for (auto& e : spawnedEntities)
        if (Entity* entity = e.get()) {
            // Rigs were made by MakeAnimationRig and have their own release; other entities are
            // destroyed with their objects. rigs_ only refers to the same rigs, so clearing it is
            // enough.
            if (auto* rig = dynamic_cast<player::AnimationEntity*>(entity)) ReleaseAnimationRig(rig);
            else engine::Destroy(&entity->gameObject());
        }
    spawnedEntities.clear();
    rigs_.clear();
    if (engine::GameObject* canvas = detachedCanvas_.get()) engine::Destroy(canvas);
    detachedCanvas_ = nullptr;
    if (engine::Camera* cam = c->overlayPerspectiveCamera.get()) cam->gameObject().SetActive(false);
    // An equal binding finds the listener added in Initialize. Left in place, the event would go
    // on calling a page that has been cleared.
    if (c->entitySpawnedInPageContainer)
        c->entitySpawnedInPageContainer->RemoveListener(engine::Delegate<Entity*>::Bind<&StorePreviewWindow::EntitySpawned>(this));
}

}  // namespace quelmark::menus

// ---------------------------------------------------------------- registration

using QmStoreNavigationButton = quelmark::menus::StoreNavigationButton;
QM_REFLECT(QmStoreNavigationButton) {
    using T = QmStoreNavigationButton;
    engine::reflect::Type<T>("StoreNavigationButton")
        .Base<quelmark::frontend::NavigateButton>() QM_FIELD(T, bundleID) QM_FIELD(T, bundlePriceText)
        QM_FIELD(T, bundleNameText) QM_FIELD(T, bundleImage);
}
using QmStoreShowcasePageModule = quelmark::menus::StoreShowcasePageModule;
QM_REFLECT(QmStoreShowcasePageModule) {
    using T = QmStoreShowcasePageModule;
    engine::reflect::Type<T>("StoreShowcasePageModule")
        .Base<quelmark::frontend::PageModule>() QM_FIELD(T, timeLeftText) QM_FIELD(T, featuredStoreButtons)
        QM_FIELD(T, sideStoreButtons) QM_FIELD(T, donationLine);
}
using QmStoreGenericPageModule = quelmark::menus::StoreGenericPageModule;
QM_REFLECT(QmStoreGenericPageModule) {
    using T = QmStoreGenericPageModule;
    // Published as "storeItemID" but bound to the asset reference; Awake turns that reference into
    // the identity of the same name.
    engine::reflect::Type<T>("StoreGenericPageModule")
        .Base<quelmark::frontend::PageModule>() QM_FIELD(T, storeItemContainer)
        .Field("storeItemID", &T::storeItemIdentityAsset) QM_FIELD(T, cosmeticFilter) QM_FIELD(T, weaponFilter);
}
using QmStoreItemPreviewEntity = quelmark::menus::StoreItemPreviewEntity;
QM_REFLECT(QmStoreItemPreviewEntity) {
    using T = QmStoreItemPreviewEntity;
    engine::reflect::Type<T>("StoreItemPreviewEntity")
        .Base<quelmark::Entity>() QM_FIELD(T, itemIndex) QM_FIELD(T, itemImage) QM_FIELD(T, itemButton)
        QM_FIELD(T, selected) QM_FIELD(T, equiped) QM_FIELD(T, locked);
}
using QmItemPurchase = quelmark::menus::ItemPurchase;
// Publishes only the type's name and its base, without fields.
QM_REFLECT(QmItemPurchase) { engine::reflect::Type<QmItemPurchase>("ItemPurchase").Base<engine::Component>(); }
using QmStorePreviewWindow = quelmark::menus::StorePreviewWindow;
QM_REFLECT(QmStorePreviewWindow) {
    using T = QmStorePreviewWindow;
    // animatorController, selectItemID and testIdentityType are likewise bound to asset references
    // that Awake loads. The lists and indices used while previewing are not published.
    engine::reflect::Type<T>("StorePreviewWindow")
        .Base<quelmark::frontend::PageModule>() QM_FIELD(T, bundleName) QM_FIELD(T, currentItemName)
        QM_FIELD(T, purchaseText) QM_FIELD(T, purchaseCaseText) QM_FIELD(T, purchaseBundleButton)
        QM_FIELD(T, purchaseBundleCaseButton) QM_FIELD(T, dragObject) QM_FIELD(T, bundleItemContent)
        .Field("animatorController", &T::animatorControllerAsset) QM_FIELD(T, backgroundCanvasRender)
        QM_FIELD(T, backgroundImage) QM_FIELD(T, blackBackgroundImage)
        .Field("selectItemID", &T::selectItemIdentityAsset) QM_FIELD(T, itemPreviewContent)
        .Field("testIdentityType", &T::testIdentityAsset);
}

namespace quelmark::menus {
// Calls the function each block above defines; a new store type needs its own line here.
void RegisterStoreTypes() {
    QmReflect_QmStoreNavigationButton();
    QmReflect_QmStoreShowcasePageModule();
    QmReflect_QmStoreGenericPageModule();
    QmReflect_QmStoreItemPreviewEntity();
    QmReflect_QmItemPurchase();
    QmReflect_QmStorePreviewWindow();
}
}  // namespace quelmark::menus
