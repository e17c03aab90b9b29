#pragma once
// The menu as data: every page is a spawnable identity (PageObjectIdentity), pages are grouped
// in containers that share a tab bar, containers and pages are listed in a menu book, books in
// a library. The page container opens pages by these identities. The authoring operations keep
// the cross-references in step; the loader runs SyncSubPages and GetDefaultPage over what it
// reads, as the asset tool would have written them.
//
// Ownership: a loaded book owns every identity it reached (ownedIdentities); the links from a
// page back to its container and to its back target are weak, so a book never holds itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "match/match_flow.hpp"

namespace quelmark::frontend {

// What a page shows: the shared overlays, the container's tab bar, the back-button re-target.
enum class PageLayout : int32_t {
    None = 0,
    FullPage = 1,
    TemplatePage = 2,
    HeaderOnlyPage = 3,
    FooterOnlyPage = 4,
    SequencePage = 5,
};

// Which overlays and container behaviours a layout shows.
struct PageLayoutTraits {
    bool templateOverlay = false;
    bool headerOverlay = false;
    bool footerOverlay = false;
    bool tabBar = false;
    bool retargetsBackButton = false;
};
PageLayoutTraits TraitsOf(PageLayout layout);

// The identity of anything that can be opened as a page.
class PageObjectIdentity : public IdentityType {
public:
    bool overrideDisplayName = false;
    uint32_t displayNameTranslationID = 0;
    std::string newDisplayName;

    // newDisplayName when overridden, else the word of displayNameTranslationID in the current
    // language (empty for key 0).
    std::string itemDisplayName() const;
};
using PagePtr = std::shared_ptr<PageObjectIdentity>;

// A page that stands alone.
class IndependentPageObject : public PageObjectIdentity {
public:
    bool startDefault = false;
    PageLayout pageLayout = PageLayout::FullPage;
};

class ContainerPageObject;

// A group of pages shown under one tab bar.
class ContainerObject : public PageObjectIdentity, public std::enable_shared_from_this<ContainerObject> {
public:
    ContainerObject() { removeIdentityParameters = true; }
    PageLayout containerLayout = PageLayout::TemplatePage;
    // Its pages in tab order; an entry may itself be a container.
    std::vector<PagePtr> subPages;

    // The first sub-page that is a container page with startPage set, else the first entry
    // when that is a container page; none without sub-pages.
    std::shared_ptr<ContainerPageObject> GetDefaultContainerObject() const;
    // Every container page of subPages learns this container and its layout.
    void SyncSubPages();
};

// A page inside a container.
class ContainerPageObject : public PageObjectIdentity {
public:
    bool startPage = false;
    // Where the back button leads from this page (none: nowhere).
    std::weak_ptr<PageObjectIdentity> specifyPageToGoBack;
    match::OpenNewPageEvent openNewPageEvent;

    std::shared_ptr<ContainerObject> containerOwnerObject() const { return containerOwnerObject_.lock(); }
    void SetContainerOwnerObject(std::weak_ptr<ContainerObject> c) { containerOwnerObject_ = std::move(c); }
    PageLayout pageLayout() const { return pageLayout_; }
    void UpdatePageLayout(PageLayout layout) { pageLayout_ = layout; }

    // None without a back target; else an action raising openNewPageEvent with it.
    std::function<void()> OnBackButtonPressed();

private:
    std::weak_ptr<ContainerObject> containerOwnerObject_;
    PageLayout pageLayout_ = PageLayout::None;
};

class LibraryContainerScriptableObject;

// The menu book.
class BookContainerScriptableObject {
public:
    std::string name;
    PagePtr currentDefaultPage;
    std::weak_ptr<LibraryContainerScriptableObject> overviewLibrary;
    std::vector<PagePtr> pageList;
    std::vector<PagePtr> allBookPagesList;
    // Every identity the loader made for this book (keeps the weakly linked ones alive).
    std::vector<PagePtr> ownedIdentities;

    // Walks pageList; every flagged entry becomes currentDefaultPage (the last one wins).
    void GetDefaultPage();
    // Appends the container's pages (depth first, skipping listed ones), then the container.
    void HasSubContainer(const std::shared_ptr<ContainerObject>& containerObject);
    void PopulatePageList() {}
};

// The set of books.
class LibraryContainerScriptableObject {
public:
    std::vector<std::shared_ptr<BookContainerScriptableObject>> allBookPagesList;
    std::vector<PagePtr> menuQuickAccessCache;
    std::vector<PagePtr> containerQuickAccessCache;
    bool hasBookList = true;

    void UniversalMenuListUpdater();
    // The container's leaf pages, nested containers flattened; warns of unnamed entries.
    static std::vector<PagePtr> GetPagesList(const ContainerObject& containerObject);
};

// Authored form of a page identity file (the kind picks the class).
struct PageIdentityRecord {
    std::string kind;  // "IndependentPageObject", "ContainerObject" or "ContainerPageObject"
    std::string name;
    std::optional<std::string> addressablePath;
    int32_t addressableHashTableID = 0;
    bool overrideDisplayName = false;
    uint32_t displayNameTranslationID = 0;
    std::string newDisplayName;
    bool startDefault = false;
    int32_t pageLayout = 1;
    int32_t containerLayout = 2;
    std::vector<engine::AssetReference> subPages;
    bool startPage = false;
    engine::AssetReference specifyPageToGoBack;
};

// Authored form of a book file.
struct BookRecord {
    std::string name;
    std::vector<engine::AssetReference> pageList;
};

// Reads the book at the address and every identity it names; syncs the containers, fills
// allBookPagesList and picks the default page. None (after one error naming the asset) when
// the book does not load; an identity that does not load is left out with one error.
std::shared_ptr<BookContainerScriptableObject> LoadMenuBook(const std::string& address);
// One page identity file (and what it names), owned by the given book.
PagePtr LoadPageIdentity(const std::string& address, BookContainerScriptableObject& owner);

void RegisterMenuBookTypes();

}  // namespace quelmark::frontend
