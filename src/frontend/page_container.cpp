/*
 * Shows one menu page at a time behind a fading cover, and places previews of spawned objects for
 * the pages. A NavigateButton raises OpenNewPageEvent, SearchMenuPage raises the cover, and
 * OpenPage then sets overlays, header, tabs and back button and asks the pool for the page entity,
 * which is set up when it arrives. Fades and spawns finish later, so counters tell the callbacks
 * whether a newer change has begun, and Ref handles tell them whether the container still exists.
 * Previews take a path of their own, guarded by spawningObject and remembered in
 * cachedSpawnedObjects.
 */
#include "frontend/page_container.hpp"

#include <algorithm>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/animator.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/text.hpp"
#include "engine/transform.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/window_manager.hpp"
#include "net/wire/records.hpp"

namespace quelmark::frontend {

namespace {
// Compares hash ids, not pointers, because the same page can be loaded by a book and by a button
// as separate objects. The ids must therefore be set and distinct. Null matches nothing, not even
// another null.
bool SameIdentity(const IdentityType* a, const IdentityType* b) {
    return a && b && a->addressableHashTableID == b->addressableHashTableID;
}
// The action is taken by value so that the coroutine keeps its own copy while it waits; a
// reference to the caller's temporary would dangle by the time it is called.
engine::Routine AfterSeconds(float seconds, std::function<void()> action) {
    co_await engine::WaitSeconds{seconds};
    action();
}
}  // namespace

// ---------------------------------------------------------------- PageModule

void PageModule::Awake() {
    // An identity set in code wins over the authored one. The book made here serves only as an
    // owner: it keeps the loaded page and the pages it links weakly alive as long as this module
    // holds it.
    if (!identityType && !identityTypeAsset.empty()) {
        ownedIdentity_ = std::make_shared<BookContainerScriptableObject>();
        identityType = LoadPageIdentity(identityTypeAsset.address, *ownedIdentity_);
    }
    Entity::Awake();
}

void PageModule::Start() {
    // The page container calls Initialize itself on the pages it spawns, so this flag serves
    // modules that come into the scene in another way.
    if (beginOnStart) Initialize();
}

void PageModule::OnDestroy() {
    Entity::OnDestroy();
    Clear();
}

void PageModule::PopulateCustomButtons() {
    // Emptied first, so a repeated call collects the buttons anew instead of listing them twice.
    customButtons.clear();
    for (NavigateButton* b : GetComponentsInChildren<NavigateButton>(true)) customButtons.emplace_back(b);
}

// ---------------------------------------------------------------- NavigateButton

void NavigateButton::Awake() {
    Entity::Awake();
    if (!pageObjectLink && !pageObjectLinkAsset.empty()) {
        auto owner = std::make_shared<BookContainerScriptableObject>();
        // The button keeps the page (and what it links) alive through the page's own links.
        pageObjectLink = LoadPageIdentity(pageObjectLinkAsset.address, *owner);
        ownedLinks_ = std::move(owner);
    }
    if (!windowIdentityType && !windowIdentityTypeAsset.empty())
        windowIdentityType = LoadAuthoredIdentity(windowIdentityTypeAsset, "NavigateButton", "window");
}

void NavigateButton::OnPointerClick(engine::PointerEventData& /*eventData*/) { TriggerActionButton(); }

// The order of the tests sets the priority: with both a window and a page given, the window opens,
// no page event is raised and the button does not take its selected look. The event object and the
// button id are made at the first press that needs them.
void NavigateButton::TriggerActionButton() {
    if (!currentlyActive) return;
    if (!openNewPageEvent) openNewPageEvent = std::make_unique<match::OpenNewPageEvent>();
    if (buttonID.empty()) GenerateButtonGuid();
    if (windowIdentityType) {
        if (auto* window = WindowManager::SetupWindow<WindowEntityBase>(windowIdentityType)) window->Show(false);
        return;
    }
    if (!pageObjectLink) {
        engine::Debug::LogError("Page object link is null!");
        return;
    }
    openNewPageEvent->Invoke(pageObjectLink);
    // Marks this button only. For tabs, the others get their unselected look when
    // GenerateNavigationButtons builds the bar for the page that opens.
    SelectButton();
}

// The label decides whether anything happens: without one the image is left alone too, here and in
// UnSelectButton.
void NavigateButton::SelectButton() {
    engine::Text* label = navigationButtonText.get();
    if (!label) return;
    if (engine::Image* image = selectedImage.get()) image->gameObject().SetActive(true);
    label->color = selectedStateColor;
}

void NavigateButton::UnSelectButton() {
    engine::Text* label = navigationButtonText.get();
    if (!label) return;
    if (engine::Image* image = selectedImage.get()) image->gameObject().SetActive(false);
    label->color = unselectedStateColor;
}

void NavigateButton::OverrideSelectStatus(bool isSelected) {
    if (isSelected)
        SelectButton();
    else
        UnSelectButton();
}

// The button may come from the pool, so it gets a fresh id along with its page. A window identity
// is not cleared here and would still take priority over the page in TriggerActionButton.
void NavigateButton::AssignButtonData(PagePtr pageAssigned) {
    GenerateButtonGuid();
    pageObjectLink = std::move(pageAssigned);
}

// An empty name keeps the label as it is, so a missing translation does not blank a tab. Custom
// buttons keep their own text in every language.
void NavigateButton::ChangeDisplayName(const std::string& pageDisplayName) {
    if (isCustomButton || pageDisplayName.empty()) return;
    if (engine::Text* label = navigationButtonText.get()) label->text = engine::ToUpperInvariant(pageDisplayName);
}

void NavigateButton::GenerateButtonGuid() { buttonID = Guid::NewGuid().ToString(); }

// ---------------------------------------------------------------- SimpleIconHandler

void SimpleIconHandler::SetSelected(bool selected) {
    // The order matters for an image in both lists: SetColor writes the whole colour, alpha
    // included, so such an image ends with the alpha of the colour and not with the one set here.
    SetAlpha(selected ? selectedAlpha : defaultAlpha);
    SetColor(selected ? selectedColor : defaultColor);
}

void SimpleIconHandler::SetAlpha(float alpha) {
    for (auto& ref : alphaChange)
        if (engine::Image* image = ref.get()) image->color.a = alpha;
}

void SimpleIconHandler::SetColor(engine::Color color) {
    for (auto& ref : colorChange)
        if (engine::Image* image = ref.get()) image->color = color;
}

// ---------------------------------------------------------------- PageContainer: start and end

void PageContainer::Awake() {
    // The book must be there before Start, which opens its default page. A book assigned in code
    // is kept and the authored address is then not read.
    if (!menuBook && !menuBookAsset.empty()) menuBook = LoadMenuBook(menuBookAsset.address);
    if (!navigationButtonIdentityType && !navigationButtonIdentityAsset.empty())
        navigationButtonIdentityType =
            LoadAuthoredIdentity(navigationButtonIdentityAsset, "PageContainer", "navigation button");
}

// Listeners are added before the first page opens. That page is opened directly, without raising
// the cover first, and only the uncovering at the end is shared with later changes.
void PageContainer::Start() {
    cachedNavigationButtons.clear();
    cachedSpawnedObjects.clear();
    match::OpenNewPageEvent::AddGlobalListener(
        engine::Delegate<IdentityPtr>::Bind<&PageContainer::SearchMenuPage>(this));
    // No action means a return to the default page. Passing false leaves any listeners already on
    // the button in place.
    SetBackAction(nullptr, false);
    LanguageUpdateEvent::AddGlobalListener(engine::Delegate<>::Bind<&PageContainer::RedrawInLanguage>(this));
    if (!onPageContainerInitialized) onPageContainerInitialized = std::make_unique<OnPageContainerInitialized>();
    onPageContainerInitialized->Invoke();
    // The counter is passed on without being raised. If another page is asked for during the
    // uncover delay, the numbers differ and this first change leaves the cover to the newer one.
    OpenPageAsync(menuBook ? menuBook->currentDefaultPage : nullptr, requestedChange_);
    if (!entitySpawnedInPageContainer) entitySpawnedInPageContainer = std::make_unique<ObjectSpawnedFromPageEvent>();
}

// Both global listeners are bound to this object, so they have to go with it; a later event would
// otherwise call into a destroyed container. The delegates name the same method and object as
// those added in Start.
void PageContainer::OnDestroy() {
    SingletonMonoBehaviour<PageContainer>::OnDestroy();
    match::OpenNewPageEvent::RemoveGlobalListener(
        engine::Delegate<IdentityPtr>::Bind<&PageContainer::SearchMenuPage>(this));
    LanguageUpdateEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&PageContainer::RedrawInLanguage>(this));
}

// headerPage_ is kept for this moment, because the header text alone could not be translated
// again. A name that is empty in the new language blanks the header, while a tab keeps its former
// label.
void PageContainer::RedrawInLanguage() {
    if (headerPage_) SetHeader(headerPage_->itemDisplayName());
    for (const auto& [id, ref] : cachedNavigationButtons)
        if (NavigateButton* button = ref.get(); button && button->pageObjectLink)
            button->ChangeDisplayName(button->pageObjectLink->itemDisplayName());
}

// ---------------------------------------------------------------- page changes

void PageContainer::SearchMenuPage(const IdentityPtr& pageObject) {
    // Numbered before the fade starts, so two requests made during one fade get different numbers
    // and only the latest may lift the cover.
    const uint64_t request = ++requestedChange_;
    PagePtr page = std::dynamic_pointer_cast<PageObjectIdentity>(pageObject);
    // The error does not stop the change. The cover still rises with a null page, and OpenPage
    // then empties the page area and returns.
    if (pageObject && !page)
        engine::Debug::LogErrorf("(PageContainer) '{}' is not a page identity; nothing opens", pageObject->name);
    // The fade may finish after the container is destroyed; the Ref then reads as null and nothing
    // opens.
    engine::Ref<PageContainer> self(this);
    HandleFade(true, [self, page, request] {
        if (PageContainer* c = self.get()) c->OpenPageAsync(page, request);
    });
}

void PageContainer::ReturnToDefaultPage() { SearchMenuPage(menuBook ? menuBook->currentDefaultPage : nullptr); }

// The cover lifts a fixed time after OpenPage, whether or not the page entity has arrived by then.
// With requests 4 and 5 running, the routine of 4 finds requestedChange_ at 5 and returns without
// touching the cover.
void PageContainer::OpenPageAsync(PagePtr page, uint64_t request) {
    OpenPage(page);
    engine::Ref<PageContainer> self(this);
    StartRoutine(AfterSeconds(kUncoverDelay, [self, request] {
        PageContainer* c = self.get();
        // A newer change has its own cover up: this one must not lift it.
        if (!c || request != c->requestedChange_) return;
        c->HandleFade(false, nullptr);
    }));
}

// On the way in, onComplete carries the opening of the new page, so the old page is removed only
// when the fade reports that it is done.
void PageContainer::HandleFade(bool fadeIn, std::function<void()> onComplete) {
    engine::GameObject* cover = fadeUIGameObject.get();
    if (fadeIn) {
        if (cover) cover->SetActive(true);
        GUIControllerManager::FadeInStatic(cover, std::move(onComplete), &fadeInCurve, fadeInCurveSpeed);
    } else {
        GUIControllerManager::FadeOutStatic(cover, std::move(onComplete), &fadeOutCurve, fadeOutCurveSpeed);
        if (cover) cover->SetActive(true);
    }
}

void PageContainer::DestroyChildren(engine::RectTransform* parent) {
    if (!parent) return;
    // Works on a copy, since destroying a child at once takes it out of the parent while the loop
    // is running.
    std::vector<engine::Transform*> children = parent->transform().children();
    // Immediate, because callers fill the same parent right afterwards; with a destruction at the
    // end of the frame, old and new children would stand side by side until then.
    for (engine::Transform* child : children) engine::DestroyImmediate(&child->gameObject());
}

// replace decides whether the action joins the listeners on the button or takes their place. Page
// changes pass true, as one press would otherwise run the action of an earlier page as well.
void PageContainer::SetBackAction(std::function<void()> action, bool replace) {
    engine::Button* button = backButton.get();
    if (!button) return;
    if (replace) button->onClick.RemoveAllListeners();
    if (!action) {
        engine::Ref<PageContainer> self(this);
        action = [self] {
            if (PageContainer* c = self.get()) c->ReturnToDefaultPage();
        };
    }
    button->onClick.AddListener(engine::Delegate<>(std::move(action)));
}

void PageContainer::SetHeader(const std::string& text) {
    if (engine::Text* header = headerText.get()) header->text = engine::ToUpperInvariant(text);
}

void PageContainer::OpenPage(const IdentityPtr& pageObject) {
    // Counted even when nothing opens below, so a page still loading for an earlier change finds
    // its number outdated when it arrives.
    ++openedChange_;
    DestroyChildren(spawnPageTransform.get());
    // The page area is already empty here. Without a book or a page it stays blank, while
    // overlays, header, tabs and back button remain as they were.
    if (!menuBook || !pageObject) return;
    if (auto independent = std::dynamic_pointer_cast<IndependentPageObject>(pageObject)) {
        // An independent page changes neither the tabs nor the back button; the overlay flags of
        // its layout decide which overlays are seen.
        HandlePageLayout(independent->pageLayout);
        headerPage_ = independent;
        SetHeader(independent->itemDisplayName());
        SpawnPage(independent);
    } else if (auto inContainer = std::dynamic_pointer_cast<ContainerPageObject>(pageObject)) {
        DestroyChildren(spawnNavigationTransform.get());
        cachedNavigationButtons.clear();
        const PageLayoutTraits traits = TraitsOf(inContainer->pageLayout());
        if (traits.tabBar) GenerateNavigationButtons(*inContainer);
        if (traits.headerOverlay && !traits.tabBar && !inContainer->containerOwnerObject()) {
            // A page in a container keeps the header its container's tab gave; one that
            // belongs to none (reached by a button, as a bundle preview is) has no tab to name
            // it, so it names itself rather than keep the title of the page before.
            headerPage_ = inContainer;
            SetHeader(inContainer->itemDisplayName());
        }
        // If page P names T as its back target, back leads to T from now on. When T opens and
        // names no target itself, the second branch recognises it and sets back to the default
        // page. A page that fits neither branch leaves the button's action as it was.
        if (traits.retargetsBackButton) {
            if (std::function<void()> back = inContainer->OnBackButtonPressed()) {
                SetBackAction(std::move(back), true);
                backTarget_ = inContainer->specifyPageToGoBack;
            } else if (PagePtr target = backTarget_.lock(); target && target->name == inContainer->name) {
                // The page the back button leads to is open now: leading to it again would
                // keep the player on it, so back returns to the default page once more.
                SetBackAction(nullptr, true);
                backTarget_.reset();
            }
        }
        HandlePageLayout(inContainer->pageLayout());
        SpawnPage(inContainer);
    } else if (auto container = std::dynamic_pointer_cast<ContainerObject>(pageObject)) {
        // Tested before the tabs are destroyed, so a container with no page to open leaves the
        // former tabs standing. This branch does not change the back button.
        std::shared_ptr<ContainerPageObject> start = container->GetDefaultContainerObject();
        if (!start) {
            engine::Debug::LogErrorf("(PageContainer) The container '{}' has no page to open", container->name);
            return;
        }
        DestroyChildren(spawnNavigationTransform.get());
        cachedNavigationButtons.clear();
        if (TraitsOf(start->pageLayout()).tabBar) GenerateNavigationButtons(*start);
        HandlePageLayout(start->pageLayout());
        SpawnPage(start);
    } else {
        engine::Debug::LogErrorf("(PageContainer) '{}' is no kind of page; nothing opens", pageObject->name);
    }
}

// Sets each overlay on every call, so nothing lingers from the layout before. A layout without
// traits, such as FullPage, hides them all.
void PageContainer::HandlePageLayout(PageLayout pageLayout) {
    const PageLayoutTraits traits = TraitsOf(pageLayout);
    if (engine::GameObject* o = templateOverlay.get()) o->SetActive(traits.templateOverlay);
    if (engine::GameObject* o = headerOnlyOverlay.get()) o->SetActive(traits.headerOverlay);
    if (engine::GameObject* o = footerOnlyOverlay.get()) o->SetActive(traits.footerOverlay);
}

// Makes a tab for each container page beside the given one; nested containers get none. It only
// adds, so the caller has to empty the bar and cachedNavigationButtons first. It also sets the
// header, from the tab of the page being opened.
void PageContainer::GenerateNavigationButtons(ContainerPageObject& containerPageObject) {
    std::shared_ptr<ContainerObject> container = containerPageObject.containerOwnerObject();
    if (!container) {
        engine::Debug::LogError("No container object found.");
        return;
    }
    if (container->subPages.empty()) {
        engine::Debug::LogError("No sub pages found for " + container->name);
        return;
    }
    engine::Transform* parent = spawnNavigationTransform ? &spawnNavigationTransform->transform() : nullptr;
    for (const PagePtr& sub : container->subPages) {
        auto page = std::dynamic_pointer_cast<ContainerPageObject>(sub);
        if (!page) continue;
        // The tab bar is still hidden while the first container's tabs are made (its overlay
        // is shown after): a tab taken before counts as in use by being active itself, or
        // the pool would hand the same tab out for every page.
        auto* button = PoolingManager::GetFromPool<NavigateButton>(navigationButtonIdentityType, true, true, false,
                                                                    parent);
        if (!button) continue;
        button->AssignButtonData(page);
        button->ChangeDisplayName(page->itemDisplayName());
        button->ResetLocals();
        // Keyed by the page's hash id, so two pages with the same id would share one entry.
        // RedrawInLanguage finds the tabs through this map.
        cachedNavigationButtons[page->addressableHashTableID] = engine::Ref<NavigateButton>(button);
        if (SameIdentity(page.get(), &containerPageObject)) {
            // The former tab is unselected before the new one is selected. The pool may hand out
            // the same button again, and in the other order it would end up unselected.
            if (NavigateButton* previous = currentPageButton.get()) previous->UnSelectButton();
            headerPage_ = page;
            SetHeader(page->itemDisplayName());
            currentPageButton = engine::Ref<NavigateButton>(button);
            button->SelectButton();
        } else {
            button->UnSelectButton();
        }
    }
}

void PageContainer::SpawnPage(const PagePtr& page) {
    // Read now and compared on arrival: if another page opens while this one loads, openedChange_
    // has moved on and the entity is discarded.
    const uint64_t change = openedChange_;
    engine::Ref<PageContainer> self(this);
    PoolingManager::GetFromPoolAsync(
        [self, page, change](Entity* spawned) {
            if (PageContainer* c = self.get()) {
                c->PageModuleSpawnOnComplete(spawned, page, change);
            } else if (spawned) {
                // With the container gone there is no page area to put the entity in, so it is
                // barred from the pool and destroyed.
                spawned->SetAllowPooling(false);
                engine::Destroy(&spawned->gameObject());
            }
        },
        page, true, true, std::nullopt, true, nullptr);
}

void PageContainer::PageModuleSpawnOnComplete(Entity* spawned, const PagePtr& page, uint64_t change) {
    if (!spawned) return;
    if (change != openedChange_) {
        // A newer change began while this page loaded: it would lie under the newer one. The
        // pool still holds the entity in this call, so it goes at the end of the frame, hidden
        // and not to be handed out again.
        spawned->SetAllowPooling(false);
        spawned->gameObject().SetActive(false);
        engine::Destroy(&spawned->gameObject());
        return;
    }
    if (engine::RectTransform* area = spawnPageTransform.get()) spawned->transform().SetParent(&area->transform(), false);
    // Follows the re-parenting, because local values are relative to the parent the entity ends up
    // under.
    spawned->ResetAllLocals();
    auto* module = spawned->GetComponent<PageModule>();
    // An entity without a PageModule gives a null module. It is still shown, but currentPage reads
    // as none and there is nothing to initialise.
    currentPage = engine::Ref<PageModule>(module);
    if (module && page) {
        // Set before Initialize, so the page's own set-up can already read which identity it was
        // opened for.
        module->linkedPageObject = page;
        module->Initialize();
    }
}

// The registered container when the accessor gives it out; none while the program quits (the
// container is then still registered but going with its scene). Never makes one.
namespace {
PageContainer* Live() { return PageContainer::hasInstance() ? PageContainer::instance() : nullptr; }
}  // namespace

// ---------------------------------------------------------------- page-data cache

void PageContainer::RegisterCachedData(const std::string& nameCache, const std::string& dataCache) {
    // An entry of the same name is replaced.
    if (PageContainer* self = instance()) self->cachedPersistentPageData[nameCache] = dataCache;
}

// Hands out a copy, which stays valid when the entry is later replaced or erased. An entry holding
// an empty text is returned as such and differs from no entry.
std::optional<std::string> PageContainer::GetRegisteredCachedData(const std::string& nameCache) {
    PageContainer* self = Live();
    if (!self) return std::nullopt;
    auto& cache = self->cachedPersistentPageData;
    auto it = cache.find(nameCache);
    if (it == cache.end()) return std::nullopt;
    return it->second;
}

void PageContainer::RemoveCachedData(const std::string& nameCache) {
    if (PageContainer* self = Live()) self->cachedPersistentPageData.erase(nameCache);
}

void PageContainer::ReportBadCachedData(const std::string& nameCache) {
    PageContainer* self = Live();
    if (!self) return;
    auto& reported = self->reportedBadData_;
    // Names stay in the list as long as the container lives, so a second bad record under the same
    // name is not reported again.
    if (std::find(reported.begin(), reported.end(), nameCache) != reported.end()) return;
    reported.push_back(nameCache);
    engine::Debug::LogErrorf("(PageContainer) The page data '{}' is not the expected record; treated as absent",
                             nameCache);
}

// ---------------------------------------------------------------- previews

bool PageContainer::IsSpawningObject() {
    const PageContainer* self = Live();
    return self && self->spawningObject;
}

// Marks a preview spawn as under way and sets a time limit, so a spawn that never answers cannot
// hold the flag for good. Each raise takes a new serial: if spawn 1 is answered and spawn 2 begins
// before the first limit runs out, the first routine finds serial 2 and leaves the flag up.
void PageContainer::RaiseSpawningGuard() {
    spawningObject = true;
    const uint64_t serial = ++spawnGuardSerial_;
    engine::Ref<PageContainer> self(this);
    StartRoutine(AfterSeconds(kSpawnTimeout, [self, serial] {
        PageContainer* c = self.get();
        if (!c || !c->spawningObject || serial != c->spawnGuardSerial_) return;
        engine::Debug::LogWarning("(PageContainer) A preview spawn gave no answer in time; taps are accepted again");
        c->spawningObject = false;
    }));
}

void PageContainer::CreateUISpawnerOffset(const IdentityPtr& objectToSpawn,
                                          const UISpawnerOffsetScriptableObject* uiSpawnerOffset,
                                          EntitySpawnedCallback onEntitySpawnedCb, bool setActive) {
    PageContainer* c = instance();
    if (!c) return;
    // Copied because the spawn may answer after the caller's offset is gone. A null offset stands
    // for the container's debugSpawnerOffset.
    UISpawnerOffsetScriptableObject offset = uiSpawnerOffset ? *uiSpawnerOffset : c->debugSpawnerOffset;
    c->RaiseSpawningGuard();
    engine::Ref<PageContainer> self(c);
    PoolingManager::GetFromPoolAsync(
        [self, offset, cb = std::move(onEntitySpawnedCb)](Entity* spawned) {
            PageContainer* container = self.get();
            if (!container) return;
            // The caller's callback runs inside the placement, before the entity is parented,
            // scaled and moved, so what it does to the transform may be overwritten. It is not
            // called when the spawn gave no entity or the container has gone.
            container->SpawnUISpawnerOffsetOnComplete(spawned, [&cb, &offset](Entity* e) {
                if (cb) cb(e);
                return offset;
            });
        },
        objectToSpawn, setActive, true, std::nullopt, true, nullptr);
}

void PageContainer::PassObjectToSpawnerOffset(Entity* objectThatSpawned,
                                              const UISpawnerOffsetScriptableObject* uiSpawnerOffset,
                                              EntitySpawnedCallback onEntitySpawnedCb) {
    PageContainer* c = instance();
    if (!c) return;
    UISpawnerOffsetScriptableObject offset = uiSpawnerOffset ? *uiSpawnerOffset : c->debugSpawnerOffset;
    // The entity already exists and the placement runs within this call, so the lambda may capture
    // by reference, unlike the one above.
    c->SpawnUISpawnerOffsetOnComplete(objectThatSpawned, [&](Entity* e) {
        if (onEntitySpawnedCb) onEntitySpawnedCb(e);
        return offset;
    });
}

// Places a spawned entity as a preview: it goes under the spawn parent, gets the offset's scale,
// rotation and position, and is then centred on the turntable. Later steps read what earlier ones
// set, so the order has to stay.
void PageContainer::SpawnUISpawnerOffsetOnComplete(
    Entity* entity, const std::function<UISpawnerOffsetScriptableObject(Entity*)>& spawnedCallback) {
    if (!entity) {
        engine::Debug::LogError("Entity Not Found in UI Spawner Offset!");
        // Lowered on this exit too, or the flag would stay up until the time limit of
        // RaiseSpawningGuard.
        spawningObject = false;
        return;
    }
    for (auto* r : entity->GetComponentsInChildren<engine::Renderer>(true)) r->gameObject().SetLayer(0);
    const UISpawnerOffsetScriptableObject offset = spawnedCallback(entity);
    if (engine::GameObject* parent = spawnObjectParent.get()) {
        entity->transform().SetParent(&parent->transform(), false);
        entity->ResetLocals();
        // Puts the parent back to no rotation, so a turn left from earlier does not tilt the new
        // preview.
        parent->transform().SetRotation(engine::Quaternion::identity());
    } else {
        entity->ResetLocals();
    }
    entity->transform().SetLocalScale(offset.scaleOffset);
    // Rotate adds to the rotation the entity has, so it must follow the reset; otherwise a preview
    // taken from the pool again would start from its last turn.
    entity->transform().Rotate(offset.rotationOffset, true);
    // The pool can hand out an entity that is already listed under its identity; the test keeps it
    // from being entered twice.
    auto& list = cachedSpawnedObjects[entity->identityType];
    if (std::none_of(list.begin(), list.end(), [entity](const engine::Ref<Entity>& r) { return r.get() == entity; }))
        list.emplace_back(entity);
    // The position has to be final before the bounds are read below, since the turntable is moved
    // to their centre.
    UpdateUISpawnerOffset(entity, offset);
    engine::GameObject* turntable = spawnObjectRotParent.get();
    engine::Renderer* centreOn = nullptr;
    bool underAnimator = false;
    if (auto* animator = entity->GetComponentInChildren<engine::Animator>(true)) {
        // A renderer under the animator is preferred; the first one found in the whole entity is
        // the fallback, also when the animator has none beneath it.
        centreOn = animator->GetComponentInChildren<engine::Renderer>(true);
        underAnimator = centreOn != nullptr;
    }
    if (!centreOn) centreOn = entity->GetComponentInChildren<engine::Renderer>(true);
    if (centreOn && turntable) {
        // The turntable moves first and adopts the entity afterwards; in the other order it would
        // carry the preview along. With the bounds centred at (1, 2, 5) the table stands there, so
        // turning it spins the preview about its visible middle rather than its origin.
        turntable->transform().SetPosition(centreOn->bounds().center);
        entity->transform().SetParent(&turntable->transform(), true);
        if (!underAnimator) {
            if (auto* rect = turntable->GetComponent<engine::RectTransform>()) {
                const engine::Vector3 p = turntable->transform().position();
                rect->SetAnchoredPosition({p.x, p.y});
                engine::Debug::Logf("rect position {}, {}", rect->anchoredPosition.x, rect->anchoredPosition.y);
            }
        }
    } else if (!centreOn) {
        // Without a renderer the preview stays under the spawn parent at its offset position, and
        // is announced like any other.
        engine::Debug::LogWarning("No mesh found in object to center on!");
    }
    if (!entitySpawnedInPageContainer) entitySpawnedInPageContainer = std::make_unique<ObjectSpawnedFromPageEvent>();
    entitySpawnedInPageContainer->Invoke(entity);
    // Lowered after the listeners have run, so a listener that asks IsSpawningObject still gets
    // true.
    spawningObject = false;
}

// The position is set outright, so repeated calls do not add up. Only objectPositionOffset comes
// from the given offset; the anchor is always worked out with debugSpawnerOffset. Without a camera
// the anchor is the origin, and an offset of (0, 1, 3) is then the position itself.
void PageContainer::UpdateUISpawnerOffset(Entity* objectToUpdate, const UISpawnerOffsetScriptableObject& uiSpawnerOffset) {
    if (!objectToUpdate) return;
    engine::Vector3 anchor{0, 0, 0};
    if (engine::Camera* camera = debugCamera.get()) anchor = debugSpawnerOffset.CameraScreenToWorldConverter(*camera);
    objectToUpdate->transform().SetPosition(anchor + uiSpawnerOffset.objectPositionOffset);
}

Entity* PageContainer::GetUISpawnedEntity(const IdentityPtr& wanted) {
    PageContainer* self = Live();
    if (!self || !wanted) {
        engine::Debug::LogError("No object found in UISpawnedObject cached List! ");
        return nullptr;
    }
    const bool wantedIsWeapon = dynamic_cast<const backend::WeaponObject*>(wanted.get()) != nullptr;
    for (auto& [key, list] : self->cachedSpawnedObjects) {
        if (!key) continue;
        bool match = false;
        auto* weapon = dynamic_cast<const backend::WeaponObject*>(key.get());
        // A weapon with a showcase is found by the showcase's id unless a weapon is asked for. For
        // a weapon with id 7 and showcase id 9, a weapon identity 7 matches and so does a
        // non-weapon identity 9, but a non-weapon identity 7 does not.
        if (weapon && weapon->showcaseID && !wantedIsWeapon) {
            IdentityPtr showcase = weapon->showcaseID.get();
            match = SameIdentity(showcase.get(), wanted.get());
        } else {
            match = SameIdentity(key.get(), wanted.get());
        }
        if (!match) continue;
        // A preview the pool destroyed reads as none.
        return list.empty() ? nullptr : list.front().get();
    }
    engine::Debug::LogError("No object found in UISpawnedObject cached List! ");
    return nullptr;
}

// Compares the identity each living entity carries, not the key it is listed under, and ignores
// showcases. A miss is not logged, so this suits callers that only want to know whether a preview
// exists.
Entity* PageContainer::GetEntityFromSpawnerOffset(const IdentityPtr& wanted) {
    PageContainer* self = Live();
    if (!self || !wanted) return nullptr;
    for (auto& [key, list] : self->cachedSpawnedObjects)
        for (auto& ref : list)
            if (Entity* e = ref.get(); e && SameIdentity(e->identityType.get(), wanted.get())) return e;
    return nullptr;
}

// Hides every match but keeps it in the cache, so the lookups above still find it.
void PageContainer::DisableUISpawnerOffset(const IdentityPtr& wanted) {
    PageContainer* self = Live();
    if (!self || !wanted) return;
    for (auto& [key, list] : self->cachedSpawnedObjects)
        for (auto& ref : list)
            if (Entity* e = ref.get(); e && SameIdentity(e->identityType.get(), wanted.get())) e->gameObject().SetActive(false);
}

void PageContainer::ClearUISpawnerOffset(const IdentityPtr& wanted) {
    PageContainer* self = Live();
    if (!self || !wanted) return;
    auto& cache = self->cachedSpawnedObjects;
    std::vector<IdentityPtr> keys;
    for (auto& [key, list] : cache)
        for (auto& ref : list)
            if (Entity* e = ref.get(); e && SameIdentity(e->identityType.get(), wanted.get())) {
                // The identity is kept before the entity is destroyed, and the entries are erased
                // only after the loops, because erasing one during the walk would invalidate the
                // iterator in use.
                keys.push_back(e->identityType);
                PoolingManager::DestroyPooledObject(e);
            }
    // Several matches can put the same key in the list more than once; erasing a key that is
    // already gone does nothing.
    for (const IdentityPtr& k : keys) cache.erase(k);
}

void PageContainer::ClearAllUISpawnerOffsets() {
    // While the program quits the container is going with its scene: nothing to return.
    PageContainer* self = Live();
    if (!self) return;
    auto& cache = self->cachedSpawnedObjects;
    for (auto& [key, list] : cache)
        for (auto& ref : list)
            if (Entity* e = ref.get()) PoolingManager::DestroyPooledObject(e);
    cache.clear();
}

void PageContainer::DebugUISpawner() {
    // The former debug preview goes first, so repeated calls replace it instead of piling up
    // copies.
    ClearUISpawnerOffset(debugSpawnObject);
    CreateUISpawnerOffset(debugSpawnObject, &debugSpawnerOffset, nullptr, true);
}

}  // namespace quelmark::frontend

// ---------------------------------------------------------------- registration

using QmPageModule = quelmark::frontend::PageModule;
QM_REFLECT(QmPageModule) {
    using M = quelmark::frontend::PageModule;
    engine::reflect::Type<M>("PageModule").Base<quelmark::Entity>().Field("beginOnStart", &M::beginOnStart);
}
using QmNavigateButton = quelmark::frontend::NavigateButton;
// The authored names pageObjectLink and windowIdentityType are bound to the asset references. The
// pointers that carry these names in the class are filled from them in Awake, unless code has set
// them before.
QM_REFLECT(QmNavigateButton) {
    using B = quelmark::frontend::NavigateButton;
    engine::reflect::Type<B>("NavigateButton")
        .Base<quelmark::Entity>()
        .Field("currentlyActive", &B::currentlyActive)
        .Field("isCustomButton", &B::isCustomButton)
        .Field("pageObjectLink", &B::pageObjectLinkAsset)
        .Field("windowIdentityType", &B::windowIdentityTypeAsset)
        .Field("selectedImage", &B::selectedImage)
        .Field("navigationButtonText", &B::navigationButtonText)
        .Field("selectedStateColor", &B::selectedStateColor)
        .Field("unselectedStateColor", &B::unselectedStateColor);
}
using QmPageContainer = quelmark::frontend::PageContainer;
// As with the button, menuBook and navigationButtonIdentityType are authored as asset references
// here and become loaded objects in Awake.
QM_REFLECT(QmPageContainer) {
    using C = quelmark::frontend::PageContainer;
    engine::reflect::Type<C>("PageContainer")
        .Base<engine::Component>()
        .Field("destroyable", &C::destroyable)
        .Field("fadeInCurve", &C::fadeInCurve)
        .Field("fadeOutCurve", &C::fadeOutCurve)
        .Field("fadeInCurveSpeed", &C::fadeInCurveSpeed)
        .Field("fadeOutCurveSpeed", &C::fadeOutCurveSpeed)
        .Field("fadeUIGameObject", &C::fadeUIGameObject)
        .Field("headerText", &C::headerText)
        .Field("backButton", &C::backButton)
        .Field("navigationButtonIdentityType", &C::navigationButtonIdentityAsset)
        .Field("menuBook", &C::menuBookAsset)
        .Field("templateOverlay", &C::templateOverlay)
        .Field("headerOnlyOverlay", &C::headerOnlyOverlay)
        .Field("footerOnlyOverlay", &C::footerOnlyOverlay)
        .Field("spawnPageTransform", &C::spawnPageTransform)
        .Field("spawnNavigationTransform", &C::spawnNavigationTransform)
        .Field("debugCamera", &C::debugCamera)
        .Field("debugSpawnerOffset", &C::debugSpawnerOffset)
        .Field("spawnObjectParent", &C::spawnObjectParent)
        .Field("spawnObjectRotParent", &C::spawnObjectRotParent)
        .Field("overlayPerspectiveCamera", &C::overlayPerspectiveCamera)
        .Field("overlayOrthographicCamera", &C::overlayOrthographicCamera)
        .Field("canvasRectTransform", &C::canvasRectTransform)
        .Field("debugEnableGizmos", &C::debugEnableGizmos)
        .Method("OpenPageDebug", &C::OpenPageDebug)
        .Method("DebugUISpawner", &C::DebugUISpawner)
        .Method("ReturnToDefaultPage", &C::ReturnToDefaultPage);
}

namespace quelmark::frontend {
// Registers the menu book's records as well, so one call covers the page container and the book
// data it loads.
void RegisterPageContainerTypes() {
    RegisterMenuBookTypes();
    QmReflect_QmPageModule();
    QmReflect_QmNavigateButton();
    QmReflect_QmPageContainer();
}
}  // namespace quelmark::frontend
