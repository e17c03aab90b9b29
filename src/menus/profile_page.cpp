/*
 * Runs a page of tabs, each showing a window in place, with an operator preview beside them.
 * Initialize opens the profile tab, listens for the container's next spawned entity and then
 * requests the showcase named by the profile card; EntitySpawned receives it, shifts it and stops
 * listening. TapOperator works on the showcase stored there. Clear ends the listening and removes
 * the previews.
 */
#include "menus/profile_page.hpp"

#include "backend/network_api_manager.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "menus/profile_window.hpp"

namespace quelmark::menus {

using frontend::PageContainer;

namespace {
// The container owns the event and may not have one yet, so it is created on first use; null
// without a container.
frontend::ObjectSpawnedFromPageEvent* SpawnedEvent() {
    if (!PageContainer::hasInstance()) return nullptr;
    PageContainer* c = PageContainer::instance();
    if (!c->entitySpawnedInPageContainer)
        c->entitySpawnedInPageContainer = std::make_unique<frontend::ObjectSpawnedFromPageEvent>();
    return c->entitySpawnedInPageContainer.get();
}
}  // namespace

void ProfilePageModule::Awake() {
    PageModule::Awake();
    ReadPageTabs(windowTypes, WindowTypes, "ProfilePageModule");
}

void ProfilePageModule::Initialize() {
    PageModule::Initialize();
    OpenWindow(ProfileWindowType::Profile);
    // Listening starts before the showcase is requested, so a spawn that happens during that call
    // is not missed.
    if (frontend::ObjectSpawnedFromPageEvent* spawned = SpawnedEvent(); spawned && !listening_) {
        spawned->AddListener(engine::Delegate<Entity*>::Bind<&ProfilePageModule::EntitySpawned>(this));
        listening_ = true;
    }
    // The cast gives null both when no window opened and when the tab's window is of another
    // class; no showcase is requested then.
    auto* card = dynamic_cast<ProfileWindowEntity*>(currentWindow.get());
    if (!card || card->defaultOperatorShowcaseID.empty()) return;
    IdentityPtr showcase = LoadAuthoredIdentity(card->defaultOperatorShowcaseID, "ProfilePageModule", "operator showcase");
    if (showcase) PageContainer::CreateUISpawnerOffset(showcase, &operatorSpawnerOffset, nullptr, true);
}

void ProfilePageModule::Clear() {
    PageModule::Clear();
    StopListening();
    PageContainer::ClearAllUISpawnerOffsets();
    operatorShowcaseEntity = {};
}

void ProfilePageModule::OpenWindow(ProfileWindowType type) {
    auto it = WindowTypes.find(type);
    if (it == WindowTypes.end()) return;
    SwitchPageTab(currentWindow, currentTab, it->second, windowParent.get());
}

// The offset is added to the position the entity already has: (0, 1, 2) with an offset of (0.5, 0,
// 0) gives (0.5, 1, 2). A null entity moves nothing but still ends the wait.
void ProfilePageModule::EntitySpawned(Entity* entity) {
    if (entity) {
        engine::Transform& t = entity->transform();
        t.SetLocalPosition(t.localPosition() + showcaseOperatorOffset);
        if (auto* showcase = entity->GetComponent<OperatorShowcaseEntity>())
            operatorShowcaseEntity = engine::Ref<OperatorShowcaseEntity>(showcase);
    }
    StopListening();
}

void ProfilePageModule::TapOperator() {
    if (OperatorShowcaseEntity* showcase = operatorShowcaseEntity.get()) showcase->Boop();
}

// Does nothing when not listening, so EntitySpawned and Clear can both call it. The delegate is
// bound the same way as in Initialize so that it matches the one added.
void ProfilePageModule::StopListening() {
    if (!listening_) return;
    listening_ = false;
    if (frontend::ObjectSpawnedFromPageEvent* spawned = SpawnedEvent())
        spawned->RemoveListener(engine::Delegate<Entity*>::Bind<&ProfilePageModule::EntitySpawned>(this));
}

void FetchPlayerInfo::FetchPlayerInformation() {
    if (!backend::NetworkAPIManager::hasInstance()) return;
    StartRoutine(backend::NetworkAPIManager::instance()->DisplayPlayerInfo(nullptr));
}

}  // namespace quelmark::menus

using QmProfilePageModule = quelmark::menus::ProfilePageModule;
QM_REFLECT(QmProfilePageModule) {
    using P = quelmark::menus::ProfilePageModule;
    // windowTypes is the authored map; WindowTypes, differing only in case, is filled from it in
    // Awake and is not exposed here.
    engine::reflect::Type<P>("ProfilePageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("windowParent", &P::windowParent)
        .Field("windowTypes", &P::windowTypes)
        .Field("operatorSpawnerOffset", &P::operatorSpawnerOffset)
        .Field("showcaseOperatorOffset", &P::showcaseOperatorOffset)
        .Method("Profile", &P::Profile)
        .Method("History", &P::History)
        .Method("Achievements", &P::Achievements)
        .Method("LevelProgress", &P::LevelProgress)
        .Method("TapOperator", &P::TapOperator);
}
using QmFetchPlayerInfo = quelmark::menus::FetchPlayerInfo;
QM_REFLECT(QmFetchPlayerInfo) {
    using F = quelmark::menus::FetchPlayerInfo;
    engine::reflect::Type<F>("FetchPlayerInfo")
        .Base<engine::Component>()
        .Method("FetchPlayerInformation", &F::FetchPlayerInformation);
}

namespace quelmark::menus {
void RegisterProfilePageTypes() {
    RegisterPageTabType();
    QmReflect_QmProfilePageModule();
    QmReflect_QmFetchPlayerInfo();
}
}  // namespace quelmark::menus
