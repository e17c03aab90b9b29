/*
 * Runs the inventory entries and the case-opening window, and registers their types for
 * reflection. A confirmed case entry passes its item record to the window, whose Show sets up a
 * temporary camera and sends the request; the reply spawns the crate, and SpawnCrate puts the won
 * item in its socket and binds the timelines. Taps then move the window through the flags
 * itemPrepared, openingCrate and crateDone, and FinishReveal is the common end that offers the
 * back button. What Show and SpawnCrate change outside the window (music level, canvases, pooled
 * entities, pivots, the container listener) is put back in Close, so a new side effect needs its
 * counterpart there.
 */
#include "menus/loot_box.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/weapon_services.hpp"
#include "backend/item_assets.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "backend/record_fields.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/page_container.hpp"
#include "menus/info_windows.hpp"
#include "menus/item_displays.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using backend::ItemDatabaseManager;
using backend::NetworkAPIManager;
using frontend::PageContainer;

namespace {

// This and the next two helpers do nothing when the reference resolves to null, so a layout that
// leaves a part unset still runs.
void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* w = t.get()) w->text = text;
}

void SetTrigger(const engine::Ref<engine::Animator>& a, const char* trigger) {
    if (engine::Animator* anim = a.get()) anim->SetTrigger(trigger);
}

// Track numbers are shared by both timelines of the window: 0 is the camera, 1 the crate, 2 and 3
// its two fog effects.
void BindTrack(const engine::Ref<engine::TimelineDirector>& director, int track, engine::Object* target) {
    if (engine::TimelineDirector* d = director.get()) d->SetGenericBinding(track, target);
}

// Inactive children are included, so parts that are switched on later are on layer 0 as well.
void PutRenderersOnDefaultLayer(Entity& item) {
    for (engine::Renderer* r : item.GetComponentsInChildren<engine::Renderer>(true)) r->gameObject().SetLayer(0);
}

// A pivot at the centre of the renderer's bounds holding the item; without a renderer the item
// stays where it is. The pivot goes under the socket at its origin.
engine::GameObject* PivotUnderSocket(Entity& item, engine::Renderer* centreOn, engine::Transform* socket) {
    engine::GameObject* pivot = engine::GameObject::Create("SpawnObjectRotParent");
    // The item is parented with its world placement kept, so the offset between its origin and its
    // visual centre is stored in the pivot. With the centre 0.3 above the item's origin, the item
    // ends up 0.3 below the pivot, and the centre lands on the socket when the pivot is zeroed.
    if (centreOn) {
        pivot->transform().SetPosition(centreOn->bounds().center);
        item.transform().SetParent(&pivot->transform(), true);
    } else {
        engine::Debug::LogWarning("No mesh found in object to center on!");
    }
    // The local position is zeroed after the parenting, so it means the socket's origin. Without a
    // socket the pivot has no parent and lands at the world origin.
    if (socket) pivot->transform().SetParent(socket, true);
    pivot->transform().SetLocalPosition(engine::Vector3{0, 0, 0});
    return pivot;
}

}  // namespace

// ---------------------------------------------------------------- inventory entries

float StepGradientAngle(float angle, float step) {
    constexpr float kWrap = 365.0f;
    // At 364.9 with a step of 0.2 the sum 365.1 is held at 365, and the next line turns that into
    // 0. At 10 the same step gives 10.2. An angle that comes in above the limit, say 400, skips
    // this line and also becomes 0.
    if (angle < kWrap) angle = angle + step >= kWrap ? kWrap : angle + step;
    if (angle >= kWrap) angle = 0;
    return angle;
}

void InventoryEntity::Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity) {
    inventoryItem = item;
    // The identity is moved into the member, so the code below has to read the member and not the
    // parameter. A null identity clears the sprite, which keeps an icon from earlier use off the
    // entry.
    inventoryItemIdentity = std::move(identity);
    if (engine::Image* img = itemPreview.get())
        img->sprite = inventoryItemIdentity ? LoadIconSprite(inventoryItemIdentity->itemIcon()) : nullptr;
    SetText(amountText, std::to_string(item.amount));
}

void InventoryEntity::Start() {
    Entity::Start();
    // A gradient assigned beforehand wins; the search also covers inactive children and may find
    // none, which Update tolerates.
    if (!gradient) gradient = engine::Ref<engine::UIGradient>(GetComponentInChildren<engine::UIGradient>(true));
}

void InventoryEntity::Update() {
    // The step is scaled by frame time, so the sweep does not depend on frame rate: at the default
    // speed of 5 a full turn to 365 takes 73 seconds.
    if (engine::UIGradient* g = gradient.get()) g->angle = StepGradientAngle(g->angle, gradientSpeed * engine::Time::deltaTime());
}

void CaseInventoryEntity::Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity) {
    // The base stores the record and identity that OpenConfirmationWindow reads later, so it runs
    // before the button can call it.
    InventoryEntity::Initialize(item, std::move(identity));
    if (engine::Button* b = invItemButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&CaseInventoryEntity::OpenConfirmationWindow>(this));
}

// Removal works by an equal delegate: the same method bound to the same object as in Initialize.
// If one binding is changed, the other has to follow.
void CaseInventoryEntity::OnDisable() {
    Entity::OnDisable();
    if (engine::Button* b = invItemButton.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&CaseInventoryEntity::OpenConfirmationWindow>(this));
}

void CaseInventoryEntity::OpenConfirmationWindow() {
    auto* window = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(true, true);
    if (!window) return;
    // The record is copied into the confirm callback, which does not capture the entry. The
    // callback therefore still works if the entry is gone by the time the player confirms.
    const backend::InventoryItemData item = inventoryItem;
    window->SetOnConfirm([item] {
        auto* loot = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
        if (!loot) return;
        // This has to come before Show, which sends the item id to the backend straight away.
        loot->SetInventoryItemReference(item);
        loot->Show(false);
    });
    window->SetDescription("Do you want to open a " + (inventoryItemIdentity ? inventoryItemIdentity->itemName() : std::string()) + "?");
    window->Show(false);
}

void TicketInvItemEntity::Awake() {
    InventoryEntity::Awake();
    // An item already set in code is kept. If the asset is not an ItemObject the cast gives null,
    // and OnClick then does nothing.
    if (!previewItem && !previewItemAsset.empty())
        previewItem = std::dynamic_pointer_cast<ItemObject>(backend::LoadItemAsset(previewItemAsset.address));
}

void TicketInvItemEntity::Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity) {
    InventoryEntity::Initialize(item, std::move(identity));
}

void TicketInvItemEntity::OnClick() {
    if (!previewItem) return;
    auto* window = frontend::WindowManager::SetupWindow<Simple3DWindowEntity>(false, false);
    if (!window) return;
    Simple3DWindowInfo info;
    info.title = previewItem->itemName();
    // The item holds a text id for its description, which is looked up in the localization here,
    // while its name is used as it is.
    info.description = Localization::QuickFetch(previewItem->itemDescriptionID());
    info.prefabID = previewItem;
    window->UsePopupInfo(info);
    window->Show(false);
}

// ---------------------------------------------------------------- rarity background

void OpenLootBoxAnimController::Awake() {
    // Falls back to the image on the animator's own object, the one that ChangeColor tints.
    if (!backgroundImage)
        if (engine::Animator* a = backgroundAnimator.get())
            backgroundImage = engine::Ref<engine::Image>(a->gameObject().GetComponent<engine::Image>());
}

void OpenLootBoxAnimController::PlayOpenLootBoxVFX(Scarcity rarity) {
    // Stored before the animation starts, because the colour is fetched later through ChangeColor,
    // which takes no rarity of its own.
    currentRarity = rarity;
    if (engine::Animator* a = backgroundAnimator.get()) {
        a->gameObject().SetActive(true);
        a->SetTrigger("Start");
    }
}

void OpenLootBoxAnimController::SkipToLoop(Scarcity /*rarity*/) { SetTrigger(backgroundAnimator, "Skip"); }

// On failure the output is left untouched, so the caller has to check the result before using the
// colour.
bool OpenLootBoxAnimController::TryGetColor(engine::Color& out) {
    auto it = rarityColors.find(currentRarity);
    if (it != rarityColors.end()) {
        out = it->second;
        return true;
    }
    // A linear search is enough here, as the list holds at most one entry for each rarity without
    // a colour. The same rarity returns false again without another log line.
    for (Scarcity s : reportedMissing_)
        if (s == currentRarity) return false;
    reportedMissing_.push_back(currentRarity);
    engine::Debug::LogErrorf("OpenLootBoxAnimController: no colour for scarcity {}", static_cast<int>(currentRarity));
    return false;
}

// Registered by name for reflection. With no controller, no colour or no image it leaves the
// background as it is.
void CrateAnimReceiver::ChangeColor() {
    OpenLootBoxAnimController* c = lootBoxAnimController.get();
    if (!c) return;
    engine::Color colour;
    if (!c->TryGetColor(colour)) return;
    if (engine::Image* img = c->backgroundImage.get()) img->color = colour;
}

void OpenLootBoxVFX::PlayOpenLootBoxVFX(Scarcity rarity) {
    // A sequence still in progress is stopped first; otherwise two routines would set clips on the
    // same players.
    if (playCoroutine.running()) StopRoutine(playCoroutine);
    playCoroutine = StartRoutine(PlayVideos(rarity));
}

void OpenLootBoxVFX::SkipToLoop(Scarcity rarity) {
    // The sequence is stopped before the players are touched, or it would wake up later and start
    // the opening clip again over the loop.
    if (playCoroutine.running()) StopAllRoutines();
    if (engine::VideoPlayer* open = openVideoPlayer.get()) {
        open->Stop();
        open->gameObject().SetActive(false);
    }
    if (engine::VideoPlayer* end = endIdleVideoPlayer.get()) {
        end->gameObject().SetActive(true);
        auto it = rarityEndLoopVideos.find(rarity);
        // A rarity without a loop video gets a null clip, so the clip of an earlier rarity does
        // not stay on the player.
        end->SetClip(it != rarityEndLoopVideos.end() ? it->second : nullptr);
        end->Play();
    }
}

// Both players start hidden; PlayVideos and SkipToLoop switch on the one they need.
void OpenLootBoxVFX::OnEnable() {
    if (engine::VideoPlayer* p = openVideoPlayer.get()) p->gameObject().SetActive(false);
    if (engine::VideoPlayer* p = endIdleVideoPlayer.get()) p->gameObject().SetActive(false);
}

void OpenLootBoxVFX::OnDisable() {
    if (engine::VideoPlayer* p = openVideoPlayer.get()) p->targetTexture.reset();
    if (playCoroutine.running()) StopRoutine(playCoroutine);
}

// Plays the generic clip, then the rarity's clip, then leaves the loop running. With a generic
// clip of 2 seconds and a rarity clip of 3, the loop starts after about 5 seconds.
engine::Routine OpenLootBoxVFX::PlayVideos(Scarcity rarity) {
    engine::VideoPlayer* open = openVideoPlayer.get();
    if (!open) co_return;
    open->SetClip(genericOpen);
    open->gameObject().SetActive(true);
    open->Play();
    // The wait is the clip's own length, and a missing clip counts as zero seconds, so the
    // sequence moves on instead of stalling.
    co_await engine::WaitSeconds{static_cast<float>(genericOpen ? genericOpen->length : 0.0)};
    auto clip = OpenRarityVideos.find(rarity);
    std::shared_ptr<engine::VideoClip> rarityClip = clip != OpenRarityVideos.end() ? clip->second : nullptr;
    // The player can be destroyed during the wait, so the pointer is fetched again after each
    // suspension and not carried across it.
    if ((open = openVideoPlayer.get()) == nullptr) co_return;
    open->SetClip(rarityClip);
    open->Play();
    co_await engine::WaitSeconds{static_cast<float>(rarityClip ? rarityClip->length : 0.0)};
    if (engine::VideoPlayer* o = openVideoPlayer.get()) o->gameObject().SetActive(false);
    if (engine::VideoPlayer* end = endIdleVideoPlayer.get()) {
        end->gameObject().SetActive(true);
        auto it = rarityEndLoopVideos.find(rarity);
        end->SetClip(it != rarityEndLoopVideos.end() ? it->second : nullptr);
        end->Play();
    }
    // Clears the handle at the natural end, so it no longer refers to a finished routine.
    playCoroutine = {};
}

// ---------------------------------------------------------------- the loot-box window

void LootBoxWindow::Awake() {
    WindowEntity::Awake();
    if (!onFinishedOpeningCase) onFinishedOpeningCase = std::make_unique<CaseOpenedEvent>();
    // The reflected field is only an asset reference; it is resolved here once, unless code has
    // already set an identity. A failed load or cast leaves null, which the reply handler in Show
    // deals with.
    if (!crateIdentity && !crateIdentityAsset.empty())
        crateIdentity = std::dynamic_pointer_cast<ItemObject>(backend::LoadItemAsset(crateIdentityAsset.address));
}

void LootBoxWindow::Update() {
    // With debug on, the shown item's rotation and scale are rewritten every frame from the plaque
    // settings, so changes to them can be seen live.
    if (!debug) return;
    if (Entity* item = testWeapon.get()) {
        item->transform().SetEulerAngles(plaqueRotationOffset);
        item->transform().SetLocalScale(engine::Vector3{1, 1, 1} * plaqueSizeMultiplier);
    }
}

LootBoxWindow* LootBoxWindow::SetInventoryItemReference(const backend::InventoryItemData& item) {
    // Must be called before Show. The record supplies the id sent to the backend and the scarcity
    // used for the background.
    inventoryItem = item;
    return this;
}

frontend::IWindow* LootBoxWindow::Show(bool /*blocking*/) {
    // A window handed out again starts its reveal afresh.
    itemPrepared = openingCrate = crateDone = false;
    doubleTapToSkip = 0;
    // The event object is replaced here and released in Close, so a raw pointer to it from an
    // earlier showing is no longer valid.
    onFinishedOpeningCase = std::make_unique<CaseOpenedEvent>();
    // A timer left from an earlier opening would make audioTimerRunning report true before this
    // crate is opened.
    if (audioTimerCoroutine.running()) StopRoutine(audioTimerCoroutine);
    audioTimerCoroutine = {};

    // Lowers the music to a quarter until Close sets it back to 1.
    platform::Audio().SetVCAVolume(musicAudioVca, kMusicWhileOpening);
    if (PageContainer* c = PageContainer::instance(); c && c->spawnObjectRotParent)
        c->spawnObjectRotParent->transform().SetRotation(engine::Quaternion::identity());

    engine::GameObject* camObject = engine::GameObject::Create("TempLootBoxCam");
    auto* cam = camObject->AddComponent<engine::Camera>();
    // The new camera could itself be reported as the main one, in which case there is nothing to
    // copy.
    if (engine::Camera* main = engine::Camera::main(); main && main != cam) {
        cam->CopyFrom(*main);
        camObject->transform().SetPositionAndRotation(main->transform().position(), main->transform().rotation());
    }
    // Moves the camera 100 along world z from the menu camera. From z = -10 it goes to 90, and a
    // crate placed at 0 is later moved to 100, so the distance between them stays 10.
    camObject->transform().SetPosition(FilmedByLootBoxCam(camObject->transform().position()));
    lootBoxCamGO = engine::Ref<engine::GameObject>(camObject);
    // Comes after the copy, because the canvas distance is derived from this camera's far clip
    // plane.
    FilmWindowCanvas(*cam);
    // The copied settings may include an orthographic projection, so perspective is set after
    // CopyFrom.
    cam->orthographic = false;
    // The timelines move the camera through this animator, bound to track 0 of both. The camera is
    // new at each Show, so the binding is renewed each time.
    auto* camAnimator = camObject->AddComponent<engine::Animator>();
    BindTrack(initialTimeline, 0, camAnimator);
    BindTrack(skipTimeline, 0, camAnimator);

    // The reply arrives later, when the window may be gone. The callbacks hold this reference and
    // check it on each use instead of capturing the window directly.
    engine::Ref<LootBoxWindow> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<backend::CaseResultResponse>(
        "OpenCase", inventoryItem.itemId,
        [self](const backend::CaseResultResponse& reply) {
            LootBoxWindow* w = self.get();
            if (!w) return;
            const IdentityPtr crate = w->crateIdentity ? w->crateIdentity->SelfIdentity() : nullptr;
            if (crate) {
                PageContainer::CreateUISpawnerOffset(
                    crate, w->crateIdentity->GetUISpawnerOffset("Default"),
                    [self, reply](Entity* spawned) {
                        if (LootBoxWindow* lw = self.get()) lw->SpawnCrate(spawned, reply);
                    },
                    false);
            } else {
                // Without a crate there is nothing to tap, so the reveal is ended at once and the
                // player gets the back button.
                engine::Debug::LogError("LootBoxWindow: no crate identity to show the case's item in");
                w->FinishReveal();
            }
            // Raised whether or not a crate could be shown, since the backend has answered either
            // way. Close releases the event, hence the null check.
            if (w->onFinishedOpeningCase) w->onFinishedOpeningCase->Invoke();
        },
        [self](const std::string& error) {
            engine::Debug::LogError(error);
            // A failed request goes through Close, so the music, the canvases and the camera set
            // up above are put back.
            if (LootBoxWindow* w = self.get()) w->Close(false);
        },
        true, "", {[] { return RefreshInventory(); }});
    return WindowEntity::Show(false);
}

engine::Routine LootBoxWindow::RefreshInventory() {
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    if (!db) co_return;
    // The flag is shared with both callbacks, so it stays valid if one of them runs after this
    // routine has been dropped. Failure sets it too; otherwise the loop below would wait forever.
    auto done = std::make_shared<bool>(false);
    db->GetPlayerInventory([done] { *done = true; }, [done](const std::string&) { *done = true; });
    while (!*done) co_await engine::NextFrame{};
}

// The first tap on a prepared crate opens it and is not counted. The second tap raises the count
// to 1 and the third to 2, which skips the animation. Taps before the item is ready or after the
// reveal has ended have no effect.
void LootBoxWindow::OnPointerClick(engine::PointerEventData& /*e*/) {
    engine::Debug::Log("Clicked");
    if (crateDone) return;
    if (openingCrate) {
        if (++doubleTapToSkip >= 2) SkipOpeningAnim();
        return;
    }
    if (itemPrepared) OpenChest();
}

void LootBoxWindow::OpenChest() {
    crateOpeningInstance = FmodExtensions::PlayOneShot(crateOpenAudio);
    // The scarcity comes from the case's own inventory record, not from the backend's reply;
    // SkipOpeningAnim uses the same one.
    if (OpenLootBoxAnimController* vfx = openLootBoxVFX.get()) vfx->PlayOpenLootBoxVFX(inventoryItem.scarcity);
    SetTrigger(chestAnimator, "Open");
    if (engine::TimelineDirector* d = initialTimeline.get()) d->Play();
    engine::Debug::Log("Opening Chest");
    // From here on a tap counts toward the skip and can no longer start a second opening.
    openingCrate = true;
    audioTimerCoroutine = StartRoutine(AudioTimer());
}

// The running routine is itself the flag: for 5 seconds after the opening starts,
// audioTimerRunning is true and a skip also changes the sound.
engine::Routine LootBoxWindow::AudioTimer() {
    co_await engine::WaitSeconds{kSkipSoundWindow};
    audioTimerCoroutine = {};
}

// The common end for a skip, a finished animation, a missing crate and a missing item. Setting
// crateDone makes OnPointerClick ignore further taps.
void LootBoxWindow::FinishReveal() {
    crateDone = true;
    if (engine::GameObject* back = backButton.get()) frontend::GUIControllerManager::FadeInStatic(back);
}

void LootBoxWindow::SkipOpeningAnim() {
    if (OpenLootBoxAnimController* vfx = openLootBoxVFX.get()) vfx->SkipToLoop(inventoryItem.scarcity);
    SetTrigger(chestAnimator, "Skip");
    // Both timelines are bound to the same camera, crate and fog objects, so the first is stopped
    // before the other takes over.
    if (engine::TimelineDirector* d = initialTimeline.get()) d->Stop();
    if (engine::TimelineDirector* d = skipTimeline.get()) d->Play();
    engine::Debug::Log("Skipping");
    FinishReveal();
    // A skip 3 seconds in fades out the opening sound and plays the skip sound. At 6 seconds the
    // timer has ended, so the opening sound is left alone and no skip sound plays.
    if (audioTimerCoroutine.running()) {
        platform::Audio().Stop(crateOpeningInstance, platform::StopMode::AllowFadeout);
        crateSkipAudio.PlayAudio();
        StopRoutine(audioTimerCoroutine);
        audioTimerCoroutine = {};
    }
}

// Ends the reveal as a skip does, but leaves the rarity background and the opening sound as they
// are. It is registered by name, so renaming it also affects whatever looks it up.
void LootBoxWindow::TapToHorizontal() {
    SetTrigger(chestAnimator, "OnTap");
    if (engine::TimelineDirector* d = initialTimeline.get()) d->Stop();
    if (engine::TimelineDirector* d = skipTimeline.get()) d->Play();
    FinishReveal();
}

// Runs once per crate as a listener on the page container's spawn event: it corrects the placement
// and then removes itself. The crate is recognised as the first entry of pooledEntities, an order
// SpawnCrate sets up.
void LootBoxWindow::ResetOffset(Entity* entity) {
    PageContainer* c = PageContainer::instance();
    if (!c) return;
    // The container places the crate after its callback (scale, rotation offset, turntable),
    // which undoes the crate's turn; it is turned again once placed.
    const bool crate = entity && !pooledEntities.empty() && pooledEntities.front().get() == entity;
    if (crate) TurnCrate(*entity);
    if (c->spawnObjectRotParent)
        if (auto* rect = c->spawnObjectRotParent->GetComponent<engine::RectTransform>())
            rect->anchoredPosition = engine::Vector2{0, rect->anchoredPosition.y};
    // Placed in front of the menu camera; the loot-box camera stands further along z.
    if (crate) entity->transform().SetPosition(FilmedByLootBoxCam(entity->transform().position()));
    if (c->entitySpawnedInPageContainer)
        c->entitySpawnedInPageContainer->RemoveListener(engine::Delegate<Entity*>::Bind<&LootBoxWindow::ResetOffset>(this));
}

void LootBoxWindow::Close(bool destroy) {
    // Restores the full level, not the level found at Show.
    platform::Audio().SetVCAVolume(musicAudioVca, 1.0f);
    // Each goes back on its own: the item leaves the crate's socket first.
    for (auto& e : pooledEntities)
        if (Entity* entity = e.get()) {
            entity->transform().SetParent(nullptr, true);
            PoolingManager::DestroyPooledObject(entity);
        }
    pooledEntities.clear();
    // The pivots go after the item has been detached from them, so destroying a pivot does not
    // touch an item already returned to the pool.
    for (auto& p : pivots_)
        if (engine::GameObject* pivot = p.get()) engine::Destroy(pivot);
    pivots_.clear();
    // The canvas gets its former camera back before the temporary one is destroyed, so it never
    // refers to a dead camera.
    RestoreWindowCanvas();
    if (engine::GameObject* cam = lootBoxCamGO.get()) engine::Destroy(cam);
    lootBoxCamGO = nullptr;
    onFinishedOpeningCase.reset();
    // Covers a close before the crate has been placed, when ResetOffset has not yet removed itself
    // and would otherwise run for a later spawn.
    if (PageContainer* c = PageContainer::instance(); c && c->entitySpawnedInPageContainer)
        c->entitySpawnedInPageContainer->RemoveListener(engine::Delegate<Entity*>::Bind<&LootBoxWindow::ResetOffset>(this));
    WindowEntity::Close(destroy);
}

// A skin has no model of its own, so it is shown on the first weapon the reply lists as supported.
// Returns null, after logging, when there is no database, no listed weapon or nothing from the
// pool. An unknown skin is no failure: the weapon is shown without it.
Entity* LootBoxWindow::SetupWeapon(LootCrateEntity* socket, const backend::CaseResultResponse& reply) {
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    std::shared_ptr<backend::WeaponObject> weapon =
        db && !reply.supportedItems.empty() ? db->GetWeaponByID(reply.supportedItems[0]) : nullptr;
    std::shared_ptr<backend::CosmeticObject> skin = db ? db->GetCosmeticFromIDSync(reply.itemId) : nullptr;
    Entity* item = weapon ? PoolingManager::GetFromPool(weapon->SelfIdentity(), true, false, std::nullopt, false, nullptr)
                          : nullptr;
    if (!item) {
        engine::Debug::LogError("LootBoxWindow: no weapon to show the skin " + reply.itemId + " on");
        return nullptr;
    }
    PutRenderersOnDefaultLayer(*item);
    // Rotation and scale are set before the pivot is made, because the renderer bounds used for
    // centring depend on both.
    item->transform().SetEulerAngles(weaponRotationOffset);
    item->transform().SetLocalScale(engine::Vector3{1, 1, 1} * weaponSizeMultiplier);
    engine::Renderer* centre = nullptr;
    // A renderer below the weapon's animator is preferred as the centre; any renderer in the item
    // is the fallback.
    if (auto* anim = item->GetComponentInChildren<engine::Animator>(true)) centre = anim->GetComponentInChildren<engine::Renderer>(true);
    if (!centre) centre = item->GetComponentInChildren<engine::Renderer>(true);
    pivots_.emplace_back(PivotUnderSocket(*item, centre, socket && socket->itemSocket ? socket->itemSocket.get() : nullptr));
    if (skin)
        if (auto* held = dynamic_cast<HeldItem*>(item)) held->SetCosmetic(skin);
    return item;
}

// The counterpart of SetupWeapon for profile cosmetics: the item is a plaque carrying the
// cosmetic's sprite and is centred on its first renderer. It also returns null, after logging,
// when it has nothing to show.
Entity* LootBoxWindow::SetupPlaque(LootCrateEntity* socket, const backend::CaseResultResponse& reply) {
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    std::shared_ptr<backend::ProfileCosmeticObject> cosmetic = db ? db->GetProfileCosmeticFromIDSync(reply.itemId) : nullptr;
    Entity* item = cosmetic ? SpawnPlaqueWithSprite(*cosmetic) : nullptr;
    if (!item) {
        engine::Debug::LogError("LootBoxWindow: no plaque for the profile cosmetic " + reply.itemId);
        return nullptr;
    }
    PutRenderersOnDefaultLayer(*item);
    item->transform().SetEulerAngles(plaqueRotationOffset);
    item->transform().SetLocalScale(engine::Vector3{1, 1, 1} * plaqueSizeMultiplier);
    pivots_.emplace_back(PivotUnderSocket(*item, item->GetComponentInChildren<engine::Renderer>(true),
                                          socket && socket->itemSocket ? socket->itemSocket.get() : nullptr));
    return item;
}

void LootBoxWindow::FilmWindowCanvas(engine::Camera& cam) {
    frontend::WindowManager* m = frontend::WindowManager::instance();
    engine::Canvas* canvas = m ? m->panelToAttachWindow.get() : nullptr;
    // Saved before the two calls below can change the canvas, and only if nothing is held yet. A
    // second Show without a Close between them therefore keeps the original settings as the way
    // back.
    if (canvas && !filmedCanvas_)
        filmedCanvas_ = CanvasState{engine::Ref<engine::Canvas>(canvas), canvas->renderMode, canvas->worldCamera,
                                    canvas->planeDistance};
    frontend::WindowManager::ForceWindowCanvasUpdate();
    frontend::WindowManager::ForceCanvasCamera(&cam);
    // Without a scene canvas to align with, the window canvas would stay an overlay: its
    // full-screen background would then cover the crate whatever camera it names.
    if (!canvas || canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay) return;
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    // Within the camera's reach (the menu camera sees 100 units), behind the crate.
    canvas->planeDistance = std::min(canvas->planeDistance, cam.farClipPlane * 0.9f);
    // Only enabled root overlays with a lower sorting order are hidden: with the window canvas at
    // 10, one at 5 goes and one at 12 stays. Canvases that were already off are not recorded, so
    // restoring does not switch them on.
    for (engine::Canvas* c : engine::FindObjectsOfType<engine::Canvas>(false))
        if (c != canvas && c->isActiveAndEnabled() && c->isRootCanvas() &&
            c->renderMode == engine::RenderMode::ScreenSpaceOverlay && c->sortingOrder < canvas->sortingOrder) {
            c->SetEnabled(false);
            hiddenCanvases_.emplace_back(c);
        }
}

void LootBoxWindow::RestoreWindowCanvas() {
    // Makes a repeated Close harmless. Nothing is left hidden by returning here, since canvases
    // are hidden only after a state has been saved.
    if (!filmedCanvas_) return;
    if (engine::Canvas* canvas = filmedCanvas_->canvas.get()) {
        canvas->renderMode = filmedCanvas_->renderMode;
        canvas->worldCamera = filmedCanvas_->worldCamera;
        canvas->planeDistance = filmedCanvas_->planeDistance;
    }
    filmedCanvas_.reset();
    for (auto& c : hiddenCanvases_)
        if (engine::Canvas* hidden = c.get()) hidden->SetEnabled(true);
    hiddenCanvases_.clear();
}

void LootBoxWindow::TurnCrate(Entity& crate) {
    engine::Vector3 euler = crate.transform().localEulerAngles();
    // The yaw is set, not added, so calling this both in SpawnCrate and in ResetOffset gives the
    // same result as calling it once. The other two angles are kept.
    euler.y = kCrateYaw;
    crate.transform().SetLocalEulerAngles(euler);
}

void LootBoxWindow::SpawnCrate(Entity* crate, const backend::CaseResultResponse& reply) {
    if (!crate) return;
    auto* socket = crate->GetComponentInChildren<LootCrateEntity>(true);
    const std::string_view id = reply.itemId;
    Entity* item = nullptr;
    // The id's prefix decides the display: "SK" is a skin on a weapon, "PR" a profile cosmetic on
    // a plaque. Any other prefix leaves the item null and takes the early way out below.
    if (id.starts_with("SK")) {
        item = SetupWeapon(socket, reply);
    } else if (id.starts_with("PR")) {
        item = SetupPlaque(socket, reply);
    } else {
        engine::Debug::LogError("Invalid item id: " + reply.itemId);
    }
    // Looked up before another animator is added to the crate below, so the search cannot return
    // that one. The "Open", "Skip" and "OnTap" triggers go to the animator found here.
    chestAnimator = engine::Ref<engine::Animator>(crate->GetComponentInChildren<engine::Animator>(true));
    crate->gameObject().SetActive(true);
    // The crate has to be added first, since ResetOffset identifies it by the front of the list.
    pooledEntities.emplace_back(crate);
    if (item) pooledEntities.emplace_back(item);
    auto* crateAnimator = crate->gameObject().AddComponent<engine::Animator>();
    BindTrack(initialTimeline, 1, crateAnimator);
    BindTrack(skipTimeline, 1, crateAnimator);
    // A crate model without a LootCrateEntity still opens; only the two fog tracks keep whatever
    // binding they had.
    if (socket) {
        BindTrack(initialTimeline, 2, socket->fogVFX.get());
        BindTrack(skipTimeline, 2, socket->fogVFX.get());
        BindTrack(initialTimeline, 3, socket->fogVFXItem.get());
        BindTrack(skipTimeline, 3, socket->fogVFXItem.get());
    }
    TurnCrate(*crate);
    if (PageContainer* c = PageContainer::instance()) {
        // The container's event may not exist yet, so it is created on first use. ResetOffset then
        // corrects the crate once the container has finished placing it.
        if (!c->entitySpawnedInPageContainer) c->entitySpawnedInPageContainer = std::make_unique<frontend::ObjectSpawnedFromPageEvent>();
        c->entitySpawnedInPageContainer->AddListener(engine::Delegate<Entity*>::Bind<&LootBoxWindow::ResetOffset>(this));
    }
    if (!item) {
        // The case is consumed and the grant is the backend's; without an item to show, the
        // reveal cannot run, so the way out is offered at once.
        FinishReveal();
        return;
    }
    // Set only when the crate, its item and the timeline bindings are all in place, because from
    // here a tap can start the opening.
    itemPrepared = true;
    testWeapon = engine::Ref<Entity>(item);
}

}  // namespace quelmark::menus

// ---------------------------------------------------------------- registration

namespace qml = quelmark::menus;
using QmInventoryEntity = qml::InventoryEntity;
// The alias gives the macro a plain name without a namespace, and RegisterLootBoxTypes calls the
// function under that same name. Every type below follows this pattern.
QM_REFLECT(QmInventoryEntity) {
    using T = QmInventoryEntity;
    engine::reflect::Type<T>("InventoryEntity")
        .Base<quelmark::Entity>() QM_FIELD(T, amountText) QM_FIELD(T, itemPreview) QM_FIELD(T, invItemButton)
        QM_FIELD(T, gradient) QM_FIELD(T, commonGradient) QM_FIELD(T, legendaryGradient) QM_FIELD(T, gradientSpeed);
}
using QmGradientColors = qml::GradientColors;
QM_REFLECT(QmGradientColors) {
    using T = QmGradientColors;
    engine::reflect::Type<T>("GradientColors") QM_FIELD(T, color1) QM_FIELD(T, color2);
}
using QmCaseInventoryEntity = qml::CaseInventoryEntity;
QM_REFLECT(QmCaseInventoryEntity) {
    engine::reflect::Type<QmCaseInventoryEntity>("CaseInventoryEntity").Base<qml::InventoryEntity>();
}
using QmTicketInvItemEntity = qml::TicketInvItemEntity;
QM_REFLECT(QmTicketInvItemEntity) {
    using T = QmTicketInvItemEntity;
    // The name "previewItem" maps to the asset reference, not to the member of that name, which
    // Awake fills from it. LootBoxWindow treats "crateIdentity" the same way.
    engine::reflect::Type<T>("TicketInvItemEntity").Base<qml::InventoryEntity>().Field("previewItem", &T::previewItemAsset);
}
using QmLootCrateEntity = qml::LootCrateEntity;
QM_REFLECT(QmLootCrateEntity) {
    using T = QmLootCrateEntity;
    engine::reflect::Type<T>("LootCrateEntity")
        .Base<engine::Component>() QM_FIELD(T, itemSocket) QM_FIELD(T, fogVFX) QM_FIELD(T, fogVFXItem);
}
using QmOpenLootBoxAnimController = qml::OpenLootBoxAnimController;
QM_REFLECT(QmOpenLootBoxAnimController) {
    using T = QmOpenLootBoxAnimController;
    engine::reflect::Type<T>("OpenLootBoxAnimController")
        .Base<engine::Component>() QM_FIELD(T, rarityColors) QM_FIELD(T, backgroundAnimator) QM_FIELD(T, backgroundImage);
}
using QmCrateAnimReceiver = qml::CrateAnimReceiver;
QM_REFLECT(QmCrateAnimReceiver) {
    using T = QmCrateAnimReceiver;
    engine::reflect::Type<T>("CrateAnimReceiver").Base<engine::Component>() QM_FIELD(T, lootBoxAnimController)
        .Method("ChangeColor", &T::ChangeColor);
}
using QmOpenLootBoxVFX = qml::OpenLootBoxVFX;
QM_REFLECT(QmOpenLootBoxVFX) {
    using T = QmOpenLootBoxVFX;
    engine::reflect::Type<T>("OpenLootBoxVFX")
        .Base<engine::Component>() QM_FIELD(T, openVideoPlayer) QM_FIELD(T, endIdleVideoPlayer);
}
using QmLootBoxWindow = qml::LootBoxWindow;
QM_REFLECT(QmLootBoxWindow) {
    using T = QmLootBoxWindow;
    engine::reflect::Type<T>("LootBoxWindow")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("crateIdentity", &T::crateIdentityAsset) QM_FIELD(T, backButton) QM_FIELD(T, renderTexture)
        QM_FIELD(T, initialTimeline) QM_FIELD(T, skipTimeline) QM_FIELD(T, openLootBoxVFX)
        QM_FIELD(T, plaqueSizeMultiplier) QM_FIELD(T, plaqueRotationOffset) QM_FIELD(T, weaponSizeMultiplier)
        QM_FIELD(T, weaponRotationOffset) QM_FIELD(T, debug) QM_FIELD(T, crateOpenAudio) QM_FIELD(T, crateSkipAudio)
        .Method("TapToHorizontal", &T::TapToHorizontal);
}

namespace quelmark::menus {
// A type comes after the ones it builds on: GradientColors before InventoryEntity, which has
// fields of it, and InventoryEntity before its two derived entries. The info window types are
// registered here too, so one call covers both.
void RegisterLootBoxTypes() {
    QmReflect_QmGradientColors();
    QmReflect_QmInventoryEntity();
    QmReflect_QmCaseInventoryEntity();
    QmReflect_QmTicketInvItemEntity();
    QmReflect_QmLootCrateEntity();
    QmReflect_QmOpenLootBoxAnimController();
    QmReflect_QmCrateAnimReceiver();
    QmReflect_QmOpenLootBoxVFX();
    QmReflect_QmLootBoxWindow();
    RegisterInfoWindowTypes();
}
}  // namespace quelmark::menus
