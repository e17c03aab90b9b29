#pragma once
// The menu's page host. PageContainer sits in the menu scene and opens one page of the menu
// book at a time: it covers the screen with its fade object, destroys the previous page (its
// Clear runs), spawns the new page's template from the pool, hands it its identity, initialises
// it and uncovers the screen after 0.4 s. It keeps the tab bar of the current container, the
// header, the back button, the three shared overlays, a string page-data cache that one page
// fills for the next (never saved), and the 3D previews pages show in front of the menu.
//
// Page changes carry request numbers: a page spawn that arrives after a newer change began is
// destroyed, and an older change does not uncover the screen over a newer one, so pages never
// overlap. A preview spawn clears the spawning guard on every path, and after kSpawnTimeout.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/item_object.hpp"
#include "core/singleton.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "frontend/menu_book.hpp"

namespace quelmark::frontend {

class IPage {
public:
    virtual ~IPage() = default;
    virtual void Initialize() = 0;
    virtual void Clear() = 0;
};

class NavigateButton;

// Base of every menu page.
class PageModule : public Entity, public IPage {
public:
    // Initialises itself when its component starts (pages placed in a scene).
    bool beginOnStart = false;
    // The identity the page was opened with; set before Initialize.
    PagePtr linkedPageObject;
    std::vector<engine::Ref<NavigateButton>> customButtons;

    // A page template names its page identity by address; it is read as a page identity.
    void Awake() override;
    void Start() override;
    // The entity's tear-down, then Clear.
    void OnDestroy() override;
    void Initialize() override {}
    void Clear() override {}
    // customButtons = every NavigateButton below the page, inactive ones included.
    virtual void PopulateCustomButtons();

    // Destroys the object of every element at once, then empties the collection.
    template <class T>
    static void RemoveAllChildObjects(std::vector<T*>& listToDelete) {
        if (listToDelete.empty()) return;
        for (T* t : listToDelete)
            if (t) engine::DestroyImmediate(&t->gameObject());
        listToDelete.clear();
    }
    template <class T>
    static void RemoveAllChildObjects(std::vector<engine::Ref<T>>& listToDelete) {
        if (listToDelete.empty()) return;
        for (auto& t : listToDelete)
            if (t) engine::DestroyImmediate(&t->gameObject());
        listToDelete.clear();
    }
    template <class K, class T>
    static void RemoveAllChildObjects(std::map<K, T*>& dictionaryToDelete) {
        if (dictionaryToDelete.empty()) return;
        for (auto& [key, t] : dictionaryToDelete)
            if (t) engine::DestroyImmediate(&t->gameObject());
        dictionaryToDelete.clear();
    }

    const char* typeName() const override { return "PageModule"; }

private:
    std::shared_ptr<BookContainerScriptableObject> ownedIdentity_;
};

// A button that opens a page (or, when it names one, a window instead).
class NavigateButton : public Entity, public engine::IPointerClickHandler {
public:
    bool currentlyActive = true;
    // Keeps its own label.
    bool isCustomButton = false;
    PagePtr pageObjectLink;
    IdentityPtr windowIdentityType;
    // Authored forms of the two links (loaded at Awake when no link was given in code).
    engine::AssetReference pageObjectLinkAsset;
    engine::AssetReference windowIdentityTypeAsset;
    std::string buttonID;
    engine::Ref<engine::Image> selectedImage;
    engine::Ref<engine::Text> navigationButtonText;
    engine::Color selectedStateColor = engine::Color::white();
    engine::Color unselectedStateColor{0.6f, 0.6f, 0.6f, 1};
    std::unique_ptr<match::OpenNewPageEvent> openNewPageEvent = std::make_unique<match::OpenNewPageEvent>();

    void Awake() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    // Nothing while inactive; opens the window when one is named, else raises the page request
    // ("Page object link is null!" without a page) and selects the button.
    virtual void TriggerActionButton();
    void SelectButton();
    void UnSelectButton();
    void OverrideSelectStatus(bool isSelected);
    void AssignButtonData(PagePtr pageAssigned);
    // Unless custom: a non-empty name becomes the label, upper-cased.
    void ChangeDisplayName(const std::string& pageDisplayName);
    void GenerateButtonGuid();

    const char* typeName() const override { return "NavigateButton"; }

private:
    // Owns the page an authored link loaded (and what that page links to).
    std::shared_ptr<BookContainerScriptableObject> ownedLinks_;
};

// The icons of one tab of a tabbed page.
struct SimpleIconHandler {
    IdentityPtr identityType;
    std::vector<engine::Ref<engine::Image>> alphaChange;
    std::vector<engine::Ref<engine::Image>> colorChange;
    engine::Color defaultColor = engine::Color::white();
    engine::Color selectedColor = engine::Color::white();
    float defaultAlpha = 0.01f;
    float selectedAlpha = 1.0f;

    void SetSelected(bool selected);
    void SetAlpha(float alpha);
    void SetColor(engine::Color color);
};

class OnPageContainerInitialized : public EventManager<OnPageContainerInitialized> {};
class ObjectSpawnedFromPageEvent : public EventManager<ObjectSpawnedFromPageEvent, Entity*> {};

class PageContainer : public SingletonMonoBehaviour<PageContainer> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.PageContainer";
    static constexpr float kUncoverDelay = 0.4f;
    static constexpr float kSpawnTimeout = 5.0f;
    const char* typeName() const override { return "PageContainer"; }

    engine::AnimationCurve fadeInCurve;
    engine::AnimationCurve fadeOutCurve;
    float fadeInCurveSpeed = 1;
    float fadeOutCurveSpeed = 1;
    engine::Ref<engine::GameObject> fadeUIGameObject;
    engine::Ref<engine::Text> headerText;
    engine::Ref<engine::Button> backButton;
    IdentityPtr navigationButtonIdentityType;
    engine::AssetReference navigationButtonIdentityAsset;
    std::shared_ptr<BookContainerScriptableObject> menuBook;
    engine::AssetReference menuBookAsset;
    engine::Ref<engine::GameObject> templateOverlay;
    engine::Ref<engine::GameObject> headerOnlyOverlay;
    engine::Ref<engine::GameObject> footerOnlyOverlay;
    engine::Ref<engine::RectTransform> spawnPageTransform;
    engine::Ref<engine::RectTransform> spawnNavigationTransform;
    engine::Ref<PageModule> currentPage;
    engine::Ref<NavigateButton> currentPageButton;
    std::map<int32_t, engine::Ref<NavigateButton>> cachedNavigationButtons;
    std::map<std::string, std::string> cachedPersistentPageData;
    PagePtr pageToSpawnDebug;
    std::unique_ptr<ObjectSpawnedFromPageEvent> entitySpawnedInPageContainer;
    std::unique_ptr<OnPageContainerInitialized> onPageContainerInitialized;

    // ---- previews
    // Placed previews by the identity of the spawned entity, in placing order per identity.
    std::map<IdentityPtr, std::vector<engine::Ref<Entity>>> cachedSpawnedObjects;
    bool spawningObject = false;
    engine::Ref<engine::Camera> debugCamera;
    UISpawnerOffsetScriptableObject debugSpawnerOffset;
    engine::Ref<engine::GameObject> spawnObjectParent;
    engine::Ref<engine::GameObject> spawnObjectRotParent;
    engine::Ref<engine::Camera> overlayPerspectiveCamera;
    engine::Ref<engine::Camera> overlayOrthographicCamera;
    engine::Ref<engine::RectTransform> canvasRectTransform;
    IdentityPtr debugSpawnObject;
    bool debugEnableGizmos = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Opens a page behind the cover fade (the global listener of OpenNewPageEvent).
    void SearchMenuPage(const IdentityPtr& pageObject);
    void ReturnToDefaultPage();
    // The page change itself, without fades.
    void OpenPage(const IdentityPtr& pageObject);
    void HandlePageLayout(PageLayout pageLayout);
    void HandleFade(bool fadeIn, std::function<void()> onComplete);
    void OpenPageDebug() { OpenPage(pageToSpawnDebug); }

    // ---- page-data cache
    static void RegisterCachedData(const std::string& nameCache, const std::string& dataCache);
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string>)
    static void RegisterCachedData(const std::string& nameCache, const T& dataObject) {
        RegisterCachedData(nameCache, engine::JsonUtility::ToJson(dataObject));
    }
    static std::optional<std::string> GetRegisteredCachedData(const std::string& nameCache);
    // The stored record; a default record when absent, or (logged once per name) when the text
    // is not the record's JSON.
    template <class T>
    static T GetRegisteredCachedData(const std::string& nameCache) {
        T value{};
        std::optional<std::string> text = GetRegisteredCachedData(nameCache);
        if (!text) return value;
        if (!engine::JsonUtility::FromJsonOverwrite(*text, value, "page data '" + nameCache + "'")) {
            ReportBadCachedData(nameCache);
            return T{};
        }
        return value;
    }
    static void RemoveCachedData(const std::string& nameCache);

    // ---- previews
    using EntitySpawnedCallback = std::function<void(Entity*)>;
    static void CreateUISpawnerOffset(const IdentityPtr& objectToSpawn, const UISpawnerOffsetScriptableObject* uiSpawnerOffset,
                                      EntitySpawnedCallback onEntitySpawnedCb, bool setActive);
    static void PassObjectToSpawnerOffset(Entity* objectThatSpawned, const UISpawnerOffsetScriptableObject* uiSpawnerOffset,
                                          EntitySpawnedCallback onEntitySpawnedCb);
    void UpdateUISpawnerOffset(Entity* objectToUpdate, const UISpawnerOffsetScriptableObject& uiSpawnerOffset);
    // Places the entity; the step runs the caller's callback and gives the offset to use.
    void SpawnUISpawnerOffsetOnComplete(Entity* uiSpawnerOffsetEntity,
                                        const std::function<UISpawnerOffsetScriptableObject(Entity*)>& spawnedCallback);
    template <class T>
    static T* GetUISpawnedObject(const IdentityPtr& objectToUpdate) {
        return dynamic_cast<T*>(GetUISpawnedEntity(objectToUpdate));
    }
    static Entity* GetUISpawnedEntity(const IdentityPtr& objectToUpdate);
    static Entity* GetEntityFromSpawnerOffset(const IdentityPtr& objectToDisable);
    static void DisableUISpawnerOffset(const IdentityPtr& objectToDisable);
    static void ClearUISpawnerOffset(const IdentityPtr& objectToClearID);
    static void ClearAllUISpawnerOffsets();
    void DebugUISpawner();
    // True while the container's preview guard is up (false without a container).
    static bool IsSpawningObject();

    // The number of page changes begun (tests read which change a spawn belonged to).
    uint64_t pageChangeNumber() const { return openedChange_; }

private:
    static void ReportBadCachedData(const std::string& nameCache);
    void OpenPageAsync(PagePtr page, uint64_t request);
    void GenerateNavigationButtons(ContainerPageObject& containerPageObject);
    void DestroyChildren(engine::RectTransform* parent);
    void SpawnPage(const PagePtr& page);
    void PageModuleSpawnOnComplete(Entity* spawned, const PagePtr& page, uint64_t change);
    // The given action on the back button (none: return to the default page).
    void SetBackAction(std::function<void()> action, bool replace);
    void SetHeader(const std::string& text);
    // The header and tab labels again in the language now in force (on LanguageUpdateEvent).
    void RedrawInLanguage();
    void RaiseSpawningGuard();

    uint64_t requestedChange_ = 0;
    uint64_t openedChange_ = 0;
    uint64_t spawnGuardSerial_ = 0;
    std::vector<std::string> reportedBadData_;
    // Where the back button leads now when a page re-targeted it (none: the default page).
    std::weak_ptr<PageObjectIdentity> backTarget_;
    // The page whose name the header shows.
    PagePtr headerPage_;
};

void RegisterPageContainerTypes();

}  // namespace quelmark::frontend
