// The loadout editor switching between two weapons of one operator (the weapon list rebuilt,
// the stat rows made again, the old preview hidden and the other one placed with its equipped
// scope) beside spawning the same list entries, stat rows and preview from the pool without the
// editor, in the same run ("ratio": editor switch time over the plain spawns' time), with
// allocations per switch ("alloc_per_switch") once every template is pooled.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "backend/inventory_records.hpp"
#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/stats_display.hpp"
#include "player/player_types.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quelmark;

// The default and the current value both start at the base, so a fresh stat carries no change from
// attachments. The maximum is fixed at 100, so a base of 30 stands at 30 of 100.
Stat MakeStat(StatType type, float base) {
    Stat s;
    s.statType = type;
    s.statname = "Stat";
    s.statDefaultValue = base;
    s.statValue = base;
    s.statMaxValue = 100;
    return s;
}

// The object gets its RectTransform before it is parented, and a null parent leaves it without
// one. The returned reference points at a component that belongs to the new object.
engine::Ref<engine::RectTransform> Rect(const char* name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* r = go->AddComponent<engine::RectTransform>();
    if (parent) go->transform().SetParent(parent, false);
    return engine::Ref<engine::RectTransform>(r);
}

// Runs frames until the container has finished spawning, but for at most 120 steps of 1/60 s,
// which is two simulated seconds, so a spawn that never ends cannot hang the run. The last step is
// unconditional, so even an idle call costs one frame.
void Settle(engine::Runtime& rt) {
    for (int i = 0; i < 120 && frontend::PageContainer::IsSpawningObject(); ++i) rt.Step(1.0 / 60.0);
    rt.Step(1.0 / 60.0);
}

// Each iteration times two halves with its own clock, first the editor switch and then the plain
// spawns, and the counters are built from those sums. The time the benchmark library prints covers
// both halves together and is not the switch time.
void BM_LoadoutEditorWeaponSwitchOverPlainSpawns(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    player::RegisterPlayerTypes();
    gadgets::RegisterHeldGadgetTypes();
    backend::RegisterItemModel();
    frontend::RegisterPageContainerTypes();
    menus::RegisterItemDisplayTypes();
    menus::RegisterStatDisplayTypes();
    menus::RegisterLoadoutEditorTypes();
    engine::Runtime& rt = engine::Runtime::Get();

    // The catalogue: an operator with a rifle (scope equipped) and a pistol.
    auto db = std::make_shared<backend::ItemDatabase>();
    // The database is installed while still empty. The operator is added further down through the
    // same shared pointer, before the editor is initialized.
    backend::ItemDatabaseManager::instance()->SetDatabase(db);
    auto rifle = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestRifle"));
    auto pistol = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestPistol"));
    auto scope = std::dynamic_pointer_cast<backend::Scope>(backend::LoadItemAsset("items/TestScope"));
    // A null here means either that the asset was not found or that it loaded as another type,
    // because the dynamic casts turn a wrong type into null.
    if (!rifle || !pistol || !scope) {
        state.SkipWithError("the test items did not load");
        return;
    }
    pistol->itemType = ItemType::Secondary;
    // Both weapons get the same three stats, so a switch in either direction deals with the same
    // number of stats. The three matches the number of stat rows the plain half spawns. The empty
    // braces add a default offset under the Scope key.
    for (auto* w : {rifle.get(), pistol.get()}) {
        w->statData = {MakeStat(StatType::Damage, 30), MakeStat(StatType::MagazineSize, 20), MakeStat(StatType::Weight, 3)};
        w->attachmentPositionOffsets[AttachmentType::Scope] = {};
    }
    scope->m_stats = {MakeStat(StatType::Damage, 5)};
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("OP10");
    op->name = "OP10";
    backend::OperatorInvData opData;
    opData.operatorID = "OP10";
    opData.inProduction = true;
    opData.isUnlocked = true;
    op->operatorServerData = opData;
    backend::WeaponInvData rifleInfo;
    rifleInfo.weaponID = rifle->itemId();
    // Only the rifle has an attachment assigned, listed under the operator's id. Switches
    // therefore alternate between a preview with a scope and one without.
    rifleInfo.assignedAttachments["OP10"] = {scope->AttachmentId};
    backend::WeaponInvData pistolInfo;
    pistolInfo.weaponID = pistol->itemId();
    pistolInfo.typeOfWeapon = backend::TypeOfWeapon::Secondary;
    op->operatorsAssignedWeaponsDataCache.TryAdd(rifle, rifleInfo);
    op->operatorsAssignedWeaponsDataCache.TryAdd(pistol, pistolInfo);
    auto scopeInfo = std::make_shared<backend::AttachmentInvData>();
    scopeInfo->attachmentID = scope->AttachmentId;
    // The scope is also entered in the rifle's own attachment cache, under the same AttachmentId
    // that the operator's assignment lists.
    rifle->weaponsAssignedAttachmentDataCache.TryAdd(scope, scopeInfo);
    // This key has to equal the operatorID put into the editor data below, as that id is all the
    // data says about the operator.
    db->cachedOperatorClientServerData.TryAdd("OP10", op);

    // A bare page container and the editor page.
    engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* host = engine::GameObject::Create("PageContainer");
    // The object stays inactive while the component is added and its fields are filled, so that
    // whatever runs on activation finds the parents already set. The editor page below is built in
    // the same way.
    host->SetActive(false);
    auto* c = host->AddComponent<frontend::PageContainer>();
    c->destroyable = true;
    c->spawnObjectParent = engine::Ref<engine::GameObject>(engine::GameObject::Create("PreviewParent"));
    c->spawnObjectRotParent = engine::Ref<engine::GameObject>(engine::GameObject::Create("Turntable"));
    host->SetActive(true);
    rt.Step(1.0 / 60.0);
    engine::GameObject* pageObject = engine::GameObject::Create("LoadoutEditor");
    pageObject->SetActive(false);
    auto* page = pageObject->AddComponent<menus::LoadoutEditorHandler>();
    engine::Transform* t = &pageObject->transform();
    page->itemListParent = Rect("Items", t);
    page->statsListParent = Rect("Stats", t);
    page->bonusStatsListParent = Rect("Bonus", t);
    page->itemStatsIdentityAsset = {"identities/menu/StatsDisplay"};
    page->fallOffCurveStatIdentityAsset = {"identities/menu/FallOffCurveStatDisplay"};
    page->categoryDisplayIdentityAsset = {"identities/menu/ItemDisplayCategory"};
    page->itemDisplayIdentityAsset = {"identities/menu/ItemDisplay"};
    page->attachmentDisplayIdentityAsset = {"identities/menu/AttachmentDisplay"};
    pageObject->SetActive(true);
    menus::OperatorEditorData data;
    data.operatorID = "OP10";
    // The data is registered before Initialize is called, and the frames that follow let the first
    // spawn finish before any switch is made.
    frontend::PageContainer::RegisterCachedData("LoadoutEditorData", data);
    page->Initialize();
    Settle(rt);

    // Finds the first list entry whose item id differs from the weapon on show: with the rifle
    // shown it gives the pistol, and on the next call the rifle again. It returns a raw pointer
    // into the spawned list, so it has to be called after SwitchToWeaponState has rebuilt that
    // list, and the pointer must not be kept across switches.
    auto other = [&]() -> menus::ItemDisplay* {
        const std::string shown = page->currentWeaponObject ? page->currentWeaponObject->itemId() : "";
        for (auto& [type, category] : page->spawnedItemCategoryList)
            for (auto& e : category.spawnedItems)
                if (e && e->GetItemObject() && e->GetItemObject()->itemId() != shown) return e.get();
        return nullptr;
    };
    // Warm: both previews and every template pooled.
    for (int i = 0; i < 4; ++i) {
        // Four rounds show each of the two weapons twice, so the timed loop does not pay for first
        // loads.
        page->SwitchToWeaponState();
        page->DisplayItem(other());
        Settle(rt);
    }

    Clock::duration switchTime{}, plainTime{};
    long allocs = 0, switches = 0;
    for ([[maybe_unused]] auto _ : state) {
        // The allocation count covers the editor half alone, including the frames run by Settle.
        // The plain spawns and the growth of their vector stay out of it.
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        page->SwitchToWeaponState();
        page->DisplayItem(other());
        Settle(rt);
        // One clock reading ends the switch and starts the plain half, so the small bookkeeping
        // after it counts towards the plain time.
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        switchTime += t1 - t0;
        ++switches;

        // The same entries, rows and preview from the pool without the editor.
        std::vector<Entity*> made;
        engine::Transform* list = &page->itemListParent->transform();
        // Ten entities are made: five categories, two items for the two weapons and three stat
        // rows. All go under the item list, the stat rows too.
        for (int i = 0; i < 5; ++i) made.push_back(PoolingManager::GetFromPool<Entity>(page->categoryDisplayIdentityType, list));
        for (int i = 0; i < 2; ++i) made.push_back(PoolingManager::GetFromPool<Entity>(page->itemDisplayIdentityType, list));
        for (int i = 0; i < 3; ++i) made.push_back(PoolingManager::GetFromPool<Entity>(page->itemStatsIdentityType, list));
        const IdentityPtr preview = menus::LoadoutEditorHandler::PreviewIdentity(*page->currentWeaponObject);
        // The preview on show is disabled first and then created again, so the plain half also
        // pays for hiding and placing one.
        frontend::PageContainer::DisableUISpawnerOffset(preview);
        frontend::PageContainer::CreateUISpawnerOffset(preview, nullptr, nullptr, true);
        Settle(rt);
        // The entities go back to the pool before the clock is read, so their return is part of
        // the plain time and the next iteration can take them again. A failed spawn leaves a null,
        // which is skipped.
        for (Entity* e : made)
            if (e) PoolingManager::DestroyPooledObject(e);
        plainTime += Clock::now() - t1;
    }
    // Both sums are in clock ticks, so the unit cancels: 3,000,000 over 1,500,000 gives 2.0. The
    // lower bound of one tick prevents a division by zero.
    state.counters["ratio"] = double(switchTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["alloc_per_switch"] = switches ? double(allocs) / double(switches) : 0.0;
    page->Clear();
}

// The fixed count replaces the library's own choice of iterations. Thirty is even, so with two
// alternating weapons each is switched to 15 times.
BENCHMARK(BM_LoadoutEditorWeaponSwitchOverPlainSpawns)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
