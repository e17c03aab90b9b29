/*
 * Turns authored page and book records into linked page objects and answers questions about the
 * result. LoadMenuBook reads the book record and hands each listed address to a Loader, which
 * makes one object per address and reads sub-pages by recursion. Back targets follow in a second
 * step, because they are weak links that may point at pages not yet read. When the links stand,
 * the book's flat list and default page are worked out from pageList. LoadPageIdentity runs the
 * same loader for a single page and lets the given book own what it makes.
 */
#include "frontend/menu_book.hpp"

#include <algorithm>
#include <map>

#include "core/item_object.hpp"  // the codec of optional texts
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "frontend/localization_manager.hpp"

namespace quelmark::frontend {

// The flags stand in the order template, header, footer, tab bar, back re-target. FooterOnlyPage
// thus gets a tab bar but leaves the back button alone, and HeaderOnlyPage does the reverse.
// FullPage, SequencePage, None and any number cast from a record that matches no layout end in the
// default, with all flags off.
PageLayoutTraits TraitsOf(PageLayout layout) {
    switch (layout) {
        case PageLayout::TemplatePage: return {true, true, true, true, true};
        case PageLayout::HeaderOnlyPage: return {true, true, false, false, true};
        case PageLayout::FooterOnlyPage: return {true, false, true, true, false};
        default: return {};
    }
}

// Looked up on each call and never stored, so a caller that asks again after a language change
// gets the new word. An overridden name is the same in every language.
std::string PageObjectIdentity::itemDisplayName() const {
    if (overrideDisplayName) return newDisplayName;
    return LocalizationManager::QuickFetch(static_cast<int32_t>(displayNameTranslationID));
}

// With several start pages the first in tab order wins. If none is flagged and the first entry is
// a nested container, the cast gives null, so callers have to test the result.
std::shared_ptr<ContainerPageObject> ContainerObject::GetDefaultContainerObject() const {
    if (subPages.empty()) return nullptr;
    for (const PagePtr& p : subPages)
        if (auto page = std::dynamic_pointer_cast<ContainerPageObject>(p); page && page->startPage) return page;
    return std::dynamic_pointer_cast<ContainerPageObject>(subPages.front());
}

// weak_from_this is empty until a shared_ptr owns the container, so this cannot be called from a
// constructor. The container's layout replaces the one each page was authored with; nested
// containers are passed over and keep their own.
void ContainerObject::SyncSubPages() {
    if (subPages.empty()) return;
    std::weak_ptr<ContainerObject> self = weak_from_this();
    for (const PagePtr& p : subPages)
        if (auto page = std::dynamic_pointer_cast<ContainerPageObject>(p)) {
            page->SetContainerOwnerObject(self);
            page->UpdatePageLayout(containerLayout);
        }
}

// The action holds this page as a raw pointer, so the page must outlive whoever keeps the action;
// a loaded book sees to that through ownedIdentities. The target is locked again at the press, and
// one that has gone by then makes the press do nothing.
std::function<void()> ContainerPageObject::OnBackButtonPressed() {
    PagePtr target = specifyPageToGoBack.lock();
    if (!target) return nullptr;
    return [this, weak = specifyPageToGoBack] {
        if (PagePtr t = weak.lock()) openNewPageEvent.Invoke(t);
    };
}

namespace {
// What makes a page a candidate for the default depends on its class: the two page classes have a
// flag of their own, while a container counts unless its layout is None.
bool IsFlagged(const PageObjectIdentity& page) {
    if (auto* independent = dynamic_cast<const IndependentPageObject*>(&page)) return independent->startDefault;
    if (auto* inContainer = dynamic_cast<const ContainerPageObject*>(&page)) return inContainer->startPage;
    if (auto* container = dynamic_cast<const ContainerObject*>(&page)) return container->containerLayout != PageLayout::None;
    return false;
}
// Compares pointers, not ids. That is enough within one load, where the loader makes a single
// object per address.
bool Listed(const std::vector<PagePtr>& list, const PagePtr& page) {
    return std::find(list.begin(), list.end(), page) != list.end();
}
}  // namespace

// For a list of a flagged page, a container with layout 2 and an unflagged page, the container is
// chosen. When nothing is flagged the former value stays, which is null in a freshly loaded book.
void BookContainerScriptableObject::GetDefaultPage() {
    for (const PagePtr& p : pageList)
        if (p && IsFlagged(*p)) currentDefaultPage = p;
}

// For a container C holding A, a container D with B, and E, the list grows by A, B, D, E, C.
void BookContainerScriptableObject::HasSubContainer(const std::shared_ptr<ContainerObject>& containerObject) {
    if (!containerObject) return;
    for (const PagePtr& p : containerObject->subPages) {
        if (!p || Listed(allBookPagesList, p)) continue;
        if (auto nested = std::dynamic_pointer_cast<ContainerObject>(p))
            HasSubContainer(nested);
        else
            allBookPagesList.push_back(p);
    }
    allBookPagesList.push_back(containerObject);
}

// Both caches are emptied before hasBookList is tested, so a call with the flag off clears them. A
// container listed directly in a book enters the container cache and its leaf pages the menu
// cache; a nested container enters neither.
void LibraryContainerScriptableObject::UniversalMenuListUpdater() {
    menuQuickAccessCache = {};
    containerQuickAccessCache = {};
    if (!hasBookList) return;
    for (const auto& book : allBookPagesList) {
        if (!book) continue;
        for (const PagePtr& p : book->pageList) {
            if (!p) continue;
            if (auto container = std::dynamic_pointer_cast<ContainerObject>(p)) {
                auto pages = GetPagesList(*container);
                menuQuickAccessCache.insert(menuQuickAccessCache.end(), pages.begin(), pages.end());
                containerQuickAccessCache.push_back(p);
            } else {
                menuQuickAccessCache.push_back(p);
            }
        }
    }
}

// Sub-pages A, D holding B and C, then E give A, B, C, E. A page without a name is still returned;
// the warning changes nothing in the result.
std::vector<PagePtr> LibraryContainerScriptableObject::GetPagesList(const ContainerObject& containerObject) {
    std::vector<PagePtr> out;
    for (const PagePtr& p : containerObject.subPages) {
        if (!p) continue;
        if (auto nested = std::dynamic_pointer_cast<ContainerObject>(p)) {
            auto pages = GetPagesList(*nested);
            out.insert(out.end(), pages.begin(), pages.end());
        } else {
            if (p->itemDisplayName().empty()) engine::Debug::LogWarning("Make sure to add a name to " + p->name);
            out.push_back(p);
        }
    }
    return out;
}

// ---------------------------------------------------------------- loading

namespace {

// The state of one load. The address map ends with the loader, so a later load of the same address
// makes new objects. The book is held by reference and must outlive the loader.
struct Loader {
    BookContainerScriptableObject& book;
    std::map<std::string, PagePtr> byAddress;
    // Back targets are linked once every page is read (they may point anywhere in the book).
    std::vector<std::pair<std::shared_ptr<ContainerPageObject>, std::string>> backLinks;

    PagePtr Load(const std::string& address) {
        if (auto it = byAddress.find(address); it != byAddress.end()) return it->second;
        auto record = engine::LoadAssetNow<PageIdentityRecord>(address);
        if (!record) {
            engine::Debug::LogError("(MenuBook) The page identity '" + address + "' could not be loaded");
            return nullptr;
        }
        PagePtr page;
        if (record->kind == "IndependentPageObject") {
            auto p = std::make_shared<IndependentPageObject>();
            p->startDefault = record->startDefault;
            p->pageLayout = static_cast<PageLayout>(record->pageLayout);
            page = p;
        } else if (record->kind == "ContainerObject") {
            auto p = std::make_shared<ContainerObject>();
            p->containerLayout = static_cast<PageLayout>(record->containerLayout);
            page = p;
        } else if (record->kind == "ContainerPageObject") {
            auto p = std::make_shared<ContainerPageObject>();
            p->startPage = record->startPage;
            // This layout lasts only for a page that no container lists: SyncSubPages overwrites
            // it with the container's.
            p->UpdatePageLayout(static_cast<PageLayout>(record->pageLayout));
            // The target is only noted here. This page is not in byAddress yet, so loading at once
            // would never end for two pages that name each other as back targets.
            if (!record->specifyPageToGoBack.empty()) backLinks.emplace_back(p, record->specifyPageToGoBack.address);
            page = p;
        } else {
            engine::Debug::LogError("(MenuBook) The page identity '" + address + "' has no known kind: '" +
                                    record->kind + "'");
            return nullptr;
        }
        // The page container compares a back target with the opened page by name, so the address
        // as a fallback also keeps unnamed pages apart.
        page->name = record->name.empty() ? address : record->name;
        page->addressablePath = record->addressablePath;
        page->addressableHashTableID = record->addressableHashTableID;
        if (page->addressablePath && page->addressableHashTableID == 0) page->OnValidate();
        page->overrideDisplayName = record->overrideDisplayName;
        page->displayNameTranslationID = record->displayNameTranslationID;
        page->newDisplayName = record->newDisplayName;
        // Entered before the sub-pages are read, so an address met again further down is answered
        // from the map instead of being read without end.
        byAddress[address] = page;
        book.ownedIdentities.push_back(page);
        if (auto container = std::dynamic_pointer_cast<ContainerObject>(page)) {
            for (const auto& ref : record->subPages)
                if (PagePtr sub = Load(ref.address)) container->subPages.push_back(sub);
            // Must follow the loop, since owner and layout go only to the entries present now. A
            // sub-page that failed to load is absent, and the tabs after it move up.
            container->SyncSubPages();
        }
        return page;
    }

    // A target loaded here may bring back links of its own; they are linked in the next round
    // (the list is not walked while it grows).
    void LinkBackTargets() {
        // Each round links the pages made in the round before. A page is made once per address and
        // queues at most one link, so the rounds come to an end.
        while (!backLinks.empty()) {
            auto pending = std::move(backLinks);
            // A moved-from vector is valid but its content is unspecified, hence the explicit
            // clear before Load appends to it again.
            backLinks.clear();
            for (auto& [page, address] : pending) page->specifyPageToGoBack = Load(address);
        }
    }
};

}  // namespace

// Only ownedIdentities of the owner grows; its page lists and default page stay as they are.
// Objects from an earlier call are not reused.
PagePtr LoadPageIdentity(const std::string& address, BookContainerScriptableObject& owner) {
    Loader loader{owner, {}, {}};
    PagePtr page = loader.Load(address);
    loader.LinkBackTargets();
    return page;
}

std::shared_ptr<BookContainerScriptableObject> LoadMenuBook(const std::string& address) {
    auto record = engine::LoadAssetNow<BookRecord>(address);
    if (!record) {
        engine::Debug::LogError("(MenuBook) The menu book '" + address + "' could not be loaded");
        return nullptr;
    }
    auto book = std::make_shared<BookContainerScriptableObject>();
    book->name = record->name.empty() ? address : record->name;
    Loader loader{*book, {}, {}};
    for (const auto& ref : record->pageList)
        if (PagePtr page = loader.Load(ref.address)) book->pageList.push_back(page);
    loader.LinkBackTargets();
    // The flat list comes from pageList alone: a page reached only as a back target is owned by
    // the book but not listed here.
    for (const PagePtr& p : book->pageList) {
        if (auto container = std::dynamic_pointer_cast<ContainerObject>(p))
            book->HasSubContainer(container);
        else if (!Listed(book->allBookPagesList, p))
            book->allBookPagesList.push_back(p);
    }
    book->GetDefaultPage();
    return book;
}

}  // namespace quelmark::frontend

using QmPageIdentityRecord = quelmark::frontend::PageIdentityRecord;
// The alias gives the macro a name without "::", from which the function
// QmReflect_QmPageIdentityRecord called below gets its name.
QM_REFLECT(QmPageIdentityRecord) {
    using R = quelmark::frontend::PageIdentityRecord;
    engine::reflect::Type<R>("PageIdentityRecord")
        .Field("kind", &R::kind)
        .Field("name", &R::name)
        .Field("addressablePath", &R::addressablePath)
        .Field("addressableHashTableID", &R::addressableHashTableID)
        .Field("overrideDisplayName", &R::overrideDisplayName)
        .Field("displayNameTranslationID", &R::displayNameTranslationID)
        .Field("newDisplayName", &R::newDisplayName)
        .Field("startDefault", &R::startDefault)
        .Field("pageLayout", &R::pageLayout)
        .Field("containerLayout", &R::containerLayout)
        .Field("subPages", &R::subPages)
        .Field("startPage", &R::startPage)
        .Field("specifyPageToGoBack", &R::specifyPageToGoBack);
}
using QmBookRecord = quelmark::frontend::BookRecord;
QM_REFLECT(QmBookRecord) {
    using R = quelmark::frontend::BookRecord;
    engine::reflect::Type<R>("BookRecord").Field("name", &R::name).Field("pageList", &R::pageList);
}

namespace quelmark::frontend {
void RegisterMenuBookTypes() {
    QmReflect_QmPageIdentityRecord();
    QmReflect_QmBookRecord();
}
}  // namespace quelmark::frontend
