/*
 * Turns match, health, ping, subtitle and network events into what the match HUD shows. Awake
 * copies the settings component into the manager, OnEnable attaches the global and network
 * listeners, and Start loads the pause menu and the mode overlay. Many handlers change plain
 * models (pointers, hitMarker, killFeed, killPopup, subtitles), which Update advances by the frame
 * time and writes to the UI objects. Network texts pass through Messages, which limits their
 * length before the manager sees them. OnDisable detaches everything for good, since tornDown_
 * keeps a later OnEnable from attaching again.
 */
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/audio/voice_lines.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/audio/subtitle_events.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/match_services.hpp"
#include "backend/item_database_manager.hpp"
#include "core/identity_type.hpp"
#include "core/item_object.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "net/replication/modifiers.hpp"
#include "core/platform_handler.hpp"
#include "core/pooling.hpp"
#include "engine/prefab.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "player/controller_lookup.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"

namespace quelmark::hud {

namespace {
using DiedDelegate = engine::Delegate<MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3>;
using NearDelegate = engine::Delegate<ScreenEffects, engine::Vector3, engine::GameObject*>;
using PlayDelegate = engine::Delegate<int, float>;
using StopDelegate = engine::Delegate<int>;
using CinematicDelegate = engine::Delegate<match::CinematicState>;
using RoundEndedDelegate = engine::Delegate<NetworkHashtable>;
using HealthDelegate = engine::Delegate<player::StatsPtr>;
using EffectDelegate = engine::Delegate<ScreenEffects, bool>;

// Adds the group on first use, so callers can set an alpha on an object that was authored without
// one.
engine::CanvasGroup& GroupOf(engine::GameObject& go) {
    auto* group = go.GetComponent<engine::CanvasGroup>();
    return group ? *group : *go.AddComponent<engine::CanvasGroup>();
}

// An unset reference gives no pose, which is how Update tells the pointers that a victim is no
// longer there.
std::optional<PointerVictim> PoseOf(const engine::Ref<engine::GameObject>& go) {
    if (!go) return std::nullopt;
    return PointerVictim{go->transform().position(), go->transform().forward()};
}

// A copy of the authored template under parent (nothing for an empty reference; a template
// that does not load is logged once by the loader).
engine::GameObject* InstantiateTemplate(const engine::AssetReference& ref, engine::GameObject* parent, const char* what) {
    if (ref.empty()) return nullptr;
    engine::GameObject* copy = engine::Instantiate(ref.address, parent ? &parent->transform() : nullptr);
    if (!copy) engine::Debug::LogErrorf("MatchGameplayUIManager: the {} template {} was not made", what, ref.address);
    return copy;
}

// The raw pointer holds no ownership, so callers fetch it anew for each use and do not store it.
// Null stands for both no session and no current match.
Match* CurrentMatch() {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    return StormvaleNetwork::instance()->currentMatch().get();
}

// The id can be empty, so comparisons test for that first; otherwise a player with an empty id
// would pass for the local one.
const std::string& LocalPlayerID() { return StormvaleNetwork::playfabId(); }

// A sound the scene left unset plays nothing.
void Play(GlobalFmodEvent& sound) {
    if (!sound.eventPath.empty()) sound.PlayAudio();
}

// An empty id is refused up front, so it cannot match a player whose own id is empty.
MatchPlayerPtr FindPlayer(const Match* match, const std::string& id) {
    if (!match || id.empty()) return nullptr;
    for (const MatchPlayerPtr& p : match->players)
        if (p && p->playerID == id) return p;
    return nullptr;
}

// The events raised per hit and per ping, one kept instance of each: a fresh event object
// would make its (empty) call list on every raise. They carry no calls of their own, so a
// raise reaches the global listeners only, as a fresh one did.
template <class E>
E& KeptEvent() {
    static E e;
    return e;
}
}  // namespace

// Returns true when the text was shortened. With a limit of 4, "abcé" has 5 bytes and the byte at
// index 4 is the second half of é; the end moves back to 3 and "abc" remains. Reading text[end] is
// in range because the size is above the limit at that point.
bool CutMessageText(std::string& text) {
    if (text.size() <= kMaxMessageText) return false;
    size_t end = kMaxMessageText;
    // Back off continuation bytes so that no UTF-8 sequence is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return true;
}

// "a_|_b" gives "a" and "b", and "a_|_" gives "a" and an empty piece. An empty text gives one
// empty piece, so the result holds at least one. The views point into the caller's text, while the
// pieces are copies.
void SplitScoreFeedText(std::string_view text, std::vector<std::string>& pieces) {
    static constexpr std::string_view kSeparator = "_|_";
    pieces.clear();
    for (;;) {
        const size_t at = text.find(kSeparator);
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return;
        text.remove_prefix(at + kSeparator.size());
    }
}

// any_cast matches the exact type held, so the enum and the integer need a test each, and its
// pointer form yields null instead of throwing. No data at all is a plain default ping without a
// log line.
PingType PingTypeOf(const InputEventData& data) {
    if (!data) return PingType::DefaultPing;
    if (const auto* type = std::any_cast<PingType>(&data->CustomData)) return *type;
    // The ping wheel writes its kind as an integer.
    if (const auto* kind = std::any_cast<int>(&data->CustomData))
        if (*kind >= static_cast<int>(PingType::DefaultPing) && *kind <= static_cast<int>(PingType::RallyOnMe))
            return static_cast<PingType>(*kind);
    engine::Debug::LogError("The ping input's data is not a ping type; placing a default ping");
    return PingType::DefaultPing;
}

// The lower the amount, the stronger the image. With control 1, fadeInStartAmount 50 and
// maxOpacity 0.8, an amount of 20 gives 1 - 0.4 = 0.6, an amount of 5 gives 0.9 capped to 0.8, and
// 50 or more clears the image.
void BloodScreenFX::UpdateOpacity(float updateAmount) {
    // The negated comparison also sends a NaN amount to the reset, and the zero test keeps a
    // negative amount from reaching a division by zero.
    if (!(updateAmount < fadeInStartAmount) || fadeInStartAmount == 0) {
        ResetFX();
        return;
    }
    if (engine::Image* i = image.get()) i->color.a = std::min(maxOpacity, control - updateAmount / fadeInStartAmount);
}

void BloodScreenFX::ResetFX() {
    if (engine::Image* i = image.get()) i->color.a = 0;
}

// A fall shows its own image in place of the kill image and the weapon icon. All three are set
// each time, so the state the template was authored in does not matter.
void KillFeedEntryManager::Render(const KillFeed::Entry& entry) {
    if (offenderText) offenderText->text = entry.offenderText;
    if (victimText) victimText->text = entry.victimText;
    if (basicKillImage) basicKillImage->gameObject().SetActive(!entry.fellDown);
    if (weaponIconImage) weaponIconImage->gameObject().SetActive(!entry.fellDown);
    if (fellDownImage) fellDownImage->gameObject().SetActive(entry.fellDown);
}

// Each step that finds nothing (no image, id, item, icon or path) returns early and leaves the
// icon as the entry template has it.
void KillFeedEntryManager::ShowWeaponIcon(const std::string& weaponID) {
    engine::Image* image = weaponIconImage.get();
    if (!image || weaponID.empty()) return;
    const std::shared_ptr<ItemObject> item = backend::ItemDatabaseManager::GetItemFromIDSync(weaponID);
    if (!item) return;
    const engine::AssetReference& icon = item->itemIcon();
    if (icon.empty() || engine::Assets::PathOf(icon.address).empty()) return;
    Modifiers::ResizeImageAndAssignSprite(image, engine::LoadAssetNow<engine::Sprite>(icon.address));
}

void MatchGameplayUIManager::OnEnable() {
    GameplayUIManager::OnEnable();
    // Torn down once, the manager stays deaf (a disabled HUD does not come back).
    if (tornDown_) return;
    // Each listener added here has a matching removal in OnDisable, bound to the same method and
    // the same object. A listener without that pair would leave the global event holding a pointer
    // to a manager that may be gone.
    match::OnPlayerDiedEvent::AddGlobalListener(DiedDelegate::Bind<&MatchGameplayUIManager::OnLocalPlayerHasDied>(this));
    NearMissEvent::AddGlobalListener(NearDelegate::Bind<&MatchGameplayUIManager::HandleNearHit>(this));
    ScreenEffectsEvent::AddGlobalListener(EffectDelegate::Bind<&MatchGameplayUIManager::ScreenFXTrigger>(this));
    PlaySubtitleEvent::AddGlobalListener(PlayDelegate::Bind<&MatchGameplayUIManager::HandlePlaySubtitle>(this));
    StopSubtitleEvent::AddGlobalListener(StopDelegate::Bind<&MatchGameplayUIManager::HandleStopSubtitle>(this));
    player::LocalHealthUpdate::AddGlobalListener(HealthDelegate::Bind<&MatchGameplayUIManager::DecreaseHealth>(this));
    match::CinematicsStateChanged::AddGlobalListener(
        CinematicDelegate::Bind<&MatchGameplayUIManager::CinematicsChanged>(this));
    match::RoundEndedPhase::AddGlobalListener(RoundEndedDelegate::Bind<&MatchGameplayUIManager::RoundEnded>(this));
    match::InitializeSelection::AddGlobalListener(
        engine::Delegate<>::Bind<&MatchGameplayUIManager::OnInitializeSelection>(this));
    match::DeInitializeSelection::AddGlobalListener(
        engine::Delegate<>::Bind<&MatchGameplayUIManager::OnDeInitializeSelection>(this));
    listening_ = StormvaleNetwork::Listen(static_cast<INetworkMessageListener*>(&messages_));
    // The line containers start active and invisible.
    for (engine::GameObject* line : {subtitle1GO.get(), subtitle2GO.get()}) {
        if (!line) continue;
        line->SetActive(true);
        GroupOf(*line).alpha = 0;
    }
}

void MatchGameplayUIManager::OnDisable() {
    match::OnPlayerDiedEvent::RemoveGlobalListener(DiedDelegate::Bind<&MatchGameplayUIManager::OnLocalPlayerHasDied>(this));
    NearMissEvent::RemoveGlobalListener(NearDelegate::Bind<&MatchGameplayUIManager::HandleNearHit>(this));
    ScreenEffectsEvent::RemoveGlobalListener(EffectDelegate::Bind<&MatchGameplayUIManager::ScreenFXTrigger>(this));
    PlaySubtitleEvent::RemoveGlobalListener(PlayDelegate::Bind<&MatchGameplayUIManager::HandlePlaySubtitle>(this));
    StopSubtitleEvent::RemoveGlobalListener(StopDelegate::Bind<&MatchGameplayUIManager::HandleStopSubtitle>(this));
    player::LocalHealthUpdate::RemoveGlobalListener(HealthDelegate::Bind<&MatchGameplayUIManager::DecreaseHealth>(this));
    match::CinematicsStateChanged::RemoveGlobalListener(
        CinematicDelegate::Bind<&MatchGameplayUIManager::CinematicsChanged>(this));
    match::RoundEndedPhase::RemoveGlobalListener(RoundEndedDelegate::Bind<&MatchGameplayUIManager::RoundEnded>(this));
    match::InitializeSelection::RemoveGlobalListener(
        engine::Delegate<>::Bind<&MatchGameplayUIManager::OnInitializeSelection>(this));
    match::DeInitializeSelection::RemoveGlobalListener(
        engine::Delegate<>::Bind<&MatchGameplayUIManager::OnDeInitializeSelection>(this));
    // messages_ is a member that forwards to the manager, so the network must stop calling it
    // before the manager goes away.
    listening_.Release();
    tornDown_ = true;
    GameplayUIManager::OnDisable();
}

// The cut is made on a copy because the argument is const. The limit belongs to this network path:
// the manager's own OnShowCustomInfo takes a text of any length.
void MatchGameplayUIManager::Messages::OnShowCustomInfo(const std::string& text, std::function<void()> completed,
                                                        float duration, int languageKey) {
    std::string cut = text;
    if (CutMessageText(cut)) engine::Debug::LogWarning("A custom info popup text over 1 KiB was cut");
    owner_.OnShowCustomInfo(cut, std::move(completed), duration, languageKey);
}

void MatchGameplayUIManager::Messages::OnDisplayScoreFeedEntry(const std::string& text) {
    std::string cut = text;
    if (CutMessageText(cut)) engine::Debug::LogWarning("A score feed text over 1 KiB was cut");
    owner_.OnDisplayScoreFeedEntry(cut);
}

void MatchGameplayUIManager::Messages::OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position,
                                                      PingType type, engine::Vector3 normal, int physicsLayer) {
    // The local player's own ping was shown when he placed it.
    if (!fromPlayerID.empty() && fromPlayerID == LocalPlayerID()) return;
    // The sender's id is limited as well, because it travels on to the listeners of
    // GlobalUIPingEvent.
    std::string cut = fromPlayerID;
    if (CutMessageText(cut)) engine::Debug::LogWarning("A ping's sender id over 1 KiB was cut");
    owner_.OnPingPosition(cut, position, type, normal, physicsLayer);
}

// The popup runs in stages: fade in, PopupShown, the wait, fade out. The completed callback is
// moved along from stage to stage and handed to the fade-out.
void MatchGameplayUIManager::OnShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                                              int languageKey) {
    engine::GameObject* popup = customInfoPopup.get();
    if (!popup) return;
    if (auto* label = popup->GetComponentInChildren<engine::Text>(true))
        label->text = languageKey >= 0 ? Localization::QuickFetch(languageKey) : text;
    // The fade may finish after the manager is destroyed. The reference then reads as null, where
    // a captured this would dangle.
    engine::Ref<MatchGameplayUIManager> self(this);
    FrontendFx::FadeIn(
        popup,
        [self, duration, completed = std::move(completed)]() mutable {
            if (MatchGameplayUIManager* m = self.get()) m->PopupShown(duration, std::move(completed));
        },
        nullptr, 1.0f);
}

// A duration of 0 skips the wait and fades out at once; any other value starts a routine.
void MatchGameplayUIManager::PopupShown(float duration, std::function<void()> completed) {
    if (duration == 0) {
        FrontendFx::FadeOut(customInfoPopup.get(), std::move(completed), nullptr, 1.0f);
        return;
    }
    // A wait left over from an earlier popup would fade out the new text too soon, so it is
    // stopped before the next one starts.
    if (showPopupDuration_.running()) StopRoutine(showPopupDuration_);
    if (!gameObject().activeInHierarchy()) return;
    showPopupDuration_ = StartRoutine(PopupWait(duration, std::move(completed)));
}

engine::Routine MatchGameplayUIManager::PopupWait(float duration, std::function<void()> completed) {
    co_await engine::WaitSecondsRealtime{duration};
    FrontendFx::FadeOut(customInfoPopup.get(), std::move(completed), nullptr, 1.0f);
}

// Builds one feed entry from a template copy and hands its whole life to the fades: in, then out,
// then destroyed.
void MatchGameplayUIManager::OnDisplayScoreFeedEntry(const std::string& text) {
    if (!scoreFeedEntryPrefab) return;
    engine::GameObject* entry = engine::Instantiate(scoreFeedEntryPrefab.get(), scoreFeedParent.get());
    if (!entry) return;
    entry->SetActive(false);
    // The newest entry goes to the front of its siblings, as the kill feed's entries do.
    entry->transform().SetAsFirstSibling();
    SplitScoreFeedText(text, scorePieces_);
    // Inactive children are included, which matters because the entry itself was deactivated just
    // above.
    const std::vector<engine::Text*> texts = entry->GetComponentsInChildren<engine::Text>(true);
    // Stops at the shorter of the two lists: with three labels and two pieces the third label
    // keeps its authored text, and surplus pieces are dropped.
    for (size_t i = 0; i < texts.size() && i < scorePieces_.size(); ++i) texts[i]->text = scorePieces_[i];
    // The entry can be destroyed from elsewhere between the fades, so both callbacks check this
    // reference before they touch it.
    engine::Ref<engine::GameObject> made(entry);
    FrontendFx::FadeIn(
        entry,
        [made] {
            if (!made) return;
            FrontendFx::FadeOut(
                made.get(),
                [made] {
                    if (made) engine::Destroy(made.get());
                },
                nullptr, 1.0f);
        },
        nullptr, 1.0f);
}

void MatchGameplayUIManager::OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position, PingType type,
                                            engine::Vector3 /*normal*/, int /*physicsLayer*/) {
    // The check stands here because local and network pings both pass this point; a NaN or
    // infinite coordinate goes no further, neither to the listeners nor to a marker.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        engine::Debug::LogError("A ping at a position that is not finite is not shown");
        return;
    }
    // Listeners hear of the ping even when there is no marker manager to draw it.
    KeptEvent<GlobalUIPingEvent>().Invoke(type, position, fromPlayerID);
    if (!markerManager) return;
    if (MarkerBase* marker = markerManager->DisplayCustomMarkerFromEntity(pingMarkerID, position, type))
        FrontendFx::FadeIn(&marker->gameObject(), nullptr, nullptr, 1.0f);
}

// Pings what the camera looks at: a ray along its view finds the point, the ping is shown locally,
// sent to the session and then announced to the UI. A ray that hits nothing places no ping.
void MatchGameplayUIManager::PingPosition(const InputEventData& data) {
    auto* handler = engine::GetService<IControllerHandler>();
    IController* controller = handler ? handler->currentControllable() : nullptr;
    engine::Camera* camera = controller ? controller->activeCamera() : nullptr;
    if (!camera) return;
    // With the weapons simulation present the ray hits the layers bullets collide with, so a ping
    // lands where a shot would; without it all layers count.
    uint32_t mask = engine::Physics::AllLayers;
    if (quelmark::SimulationHandler::hasInstance())
        if (auto* sim = dynamic_cast<weapons::SimulationHandler*>(quelmark::SimulationHandler::instance()))
            mask = sim->bulletCollisionMask;
    engine::RaycastHit hit;
    const engine::Transform& view = camera->transform();
    if (!engine::Physics::Raycast(view.position(), view.forward(), hit, engine::Mathf::Infinity, mask,
                                  engine::QueryTriggerInteraction::Ignore))
        return;
    const PingType type = PingTypeOf(data);
    engine::GameObject* hitObject = hit.gameObject();
    const int layer = hitObject ? hitObject->layer() : 0;
    // Shown at once instead of waiting for the network. Messages::OnPingPosition drops pings that
    // carry the local player's id, so one that comes back is not shown twice.
    OnPingPosition(LocalPlayerID(), hit.point, type, hit.normal, layer);
    if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->Ping(hit.point, hit.normal, layer, type);
    KeptEvent<player::UIPingEvent>().Invoke(type);
}

// Wraps the loose value as input data so that both overloads share one path. A null pointer
// becomes empty data, which PingTypeOf reads as a default ping.
void MatchGameplayUIManager::PingPosition(const std::any* customData) {
    if (!customData) {
        PingPosition(InputEventData{});
        return;
    }
    PingPosition(InputEventData{EventData{true, 0, *customData}});
}

// Works from the current amount, not from a loss, so an update with a higher amount lowers the
// blood's opacity again.
void MatchGameplayUIManager::DecreaseHealth(player::StatsPtr stats) {
    if (!stats) return;
    BloodScreenFX* blood = bloodScreenFX.get();
    if (blood) blood->UpdateOpacity(stats->currentAmount());
    if (stats->currentAmount() <= 0) {
        // The call above has just drawn the strongest blood for an amount of 0. An amount of 100
        // clears it again for any fadeInStartAmount up to 100, so the blood does not stay over a
        // dead player's view.
        if (blood) blood->UpdateOpacity(100);
        if (hitPointerHolder) hitPointerHolder->gameObject().SetActive(false);
    }
}

void MatchGameplayUIManager::ResetFX() {
    if (BloodScreenFX* blood = bloodScreenFX.get()) blood->ResetFX();
}

// Without a settings component on the same object the fields keep the values they already hold.
void MatchGameplayUIManager::Awake() {
    GameplayUIManager::Awake();
    if (const MatchHUDSettings* settings = GetComponent<MatchHUDSettings>()) TakeSettings(*settings);
}

// Copies the authored settings and creates the components they call for. Helper components are
// looked up before they are added, so one that is already there is reused. gameplayHUD has to be
// copied before the symbol indicator is made, since it becomes that copy's parent.
void MatchGameplayUIManager::TakeSettings(const MatchHUDSettings& s) {
    hudPanel = s.hudPanel;
    gameplayHUD = s.gameplayHUD;
    mobileHUDEntity = s.mobileHUDEntity;
    timerText = s.timerText;
    hitMarkerImage = s.hitMarkerImage;
    hitPointerHolder = s.hitPointerHolder;
    nearHitPointerHolder = s.nearHitPointerHolder;
    killFeedPanel = s.killFeedPanel;
    killFeedEntryPrefab = s.killFeedEntryTemplate;
    killPopText = s.killPopText;
    customInfoPopup = s.customInfoPopup;
    scoreFeedEntryPrefab = s.scoreFeedEntryTemplate;
    scoreFeedParent = s.scoreFeedParent;
    pingMarkerID = LoadAuthoredIdentity(s.pingMarker, "MatchGameplayUIManager", "ping marker");
    deathMarker = LoadAuthoredIdentity(s.deathMarker, "MatchGameplayUIManager", "death marker");
    // These identities are replaced when the settings name one; an empty setting keeps the value
    // already there.
    if (!s.pausePanelIdentity.empty())
        pausePanelIdentity = LoadAuthoredIdentity(s.pausePanelIdentity, "MatchGameplayUIManager", "pause menu");
    if (!s.vcPrefabID.empty()) vcPrefabID = LoadAuthoredIdentity(s.vcPrefabID, "MatchGameplayUIManager", "voice-comms icon");
    if (s.vcContentTransform) vcContentTransform = s.vcContentTransform;
    subtitleParentHolder = s.subtitleParentHolder;
    subtitle1GO = s.subtitleLine1;
    subtitle2GO = s.subtitleLine2;
    dustScreenFX = s.dustScreenFX;
    nearHitScreenFX = s.nearHitScreenFX;
    ElectricScreenFX = s.electricScreenFX;
    HealingScreenFX = s.healingScreenFX;
    // Cleared first, so taking settings again does not double the overlays. The index in the
    // settings list is the mode's number: the entry at index 2 belongs to the mode with value 2.
    // An overlay that does not load is left out without shifting the others, because each one is
    // stored with its mode.
    gamemodeUIOverlays.clear();
    for (size_t mode = 0; mode < s.gamemodeUIOverlays.size(); ++mode)
        if (IdentityPtr overlay = LoadAuthoredIdentity(s.gamemodeUIOverlays[mode], "MatchGameplayUIManager", "overlay"))
            gamemodeUIOverlays.push_back({static_cast<MatchGameModeType>(mode), std::move(overlay)});
    // The parts go onto the template itself, so the copies made in OnLocalPlayerHasDied already
    // carry a KillFeedEntryManager for Render to be called on.
    if (engine::GameObject* entry = s.killFeedEntryTemplate.get()) {
        auto* parts = entry->GetComponent<KillFeedEntryManager>();
        if (!parts) parts = entry->AddComponent<KillFeedEntryManager>();
        parts->offenderText = s.killFeedOffenderText;
        parts->victimText = s.killFeedVictimText;
        parts->basicKillImage = s.killFeedKillImage;
        parts->weaponIconImage = s.killFeedWeaponIconImage;
        parts->fellDownImage = s.killFeedFellDownImage;
    }
    if (engine::Image* blood = s.bloodScreenImage.get()) {
        auto* fx = blood->gameObject().GetComponent<BloodScreenFX>();
        if (!fx) fx = blood->gameObject().AddComponent<BloodScreenFX>();
        fx->image = s.bloodScreenImage;
        fx->fadeInStartAmount = s.bloodFadeInStartAmount;
        fx->maxOpacity = s.bloodMaxOpacity;
        bloodScreenFX = engine::Ref<BloodScreenFX>(fx);
    }
    // The display and compass hang beside the manager: the marker layer they show and hide
    // is a child of the HUD.
    if (s.markerCanvas) {
        auto* display = GetComponent<MarkerDisplay>();
        if (!display) display = gameObject().AddComponent<MarkerDisplay>();
        display->showMarkerCanvas = s.markerCanvas;
        display->markerCanvas = engine::Ref<engine::Transform>(&s.markerCanvas->transform());
        markerManager = engine::Ref<MarkerDisplay>(display);
    }
    // The spectating overlay hangs under the manager's own (active) object, so it wakes when made
    // and its end runs with the HUD even while the HUD root has never been shown.
    if (engine::GameObject* overlay = InstantiateTemplate(s.spectatingOverlay, &gameObject(), "spectating overlay"))
        spectatingManager = engine::Ref<SpectatingManager>(overlay->GetComponent<SpectatingManager>());
    if (engine::GameObject* symbols = InstantiateTemplate(s.symbolIndicator, gameplayHUD.get(), "symbol indicator"))
        hudSymbolIndicatorEntity = engine::Ref<HudSymbolIndicator>(symbols->GetComponent<HudSymbolIndicator>());
    if (s.compassImage) {
        auto* compass = GetComponent<HUDCompass>();
        if (!compass) compass = gameObject().AddComponent<HUDCompass>();
        compass->compassImage = s.compassImage;
        compass->compassDegreesText = s.compassDegreesText;
        compass->compassRoomText = s.compassRoomText;
        hudCompass = engine::Ref<HUDCompass>(compass);
    }
}

// The HUD is tried first for a manager that starts when the match is already past its cinematics.
// The overlay is loaded here, after Awake has filled gamemodeUIOverlays.
void MatchGameplayUIManager::Start() {
    GameplayUIManager::Start();
    ShowHudPastCinematics();
    if (SpectatingManager* spectating = spectatingManager.get()) spectating->Initialize();
    LoadPauseMenu();
    LoadGamemodeOverlay();
}

// Can be called again at no cost: once the menu exists, that same one is returned. After a failure
// pauseMenu stays empty, so the next call tries again.
PauseMenuHUD* MatchGameplayUIManager::LoadPauseMenu() {
    if (pauseMenu) return pauseMenu.get();
    if (!pausePanelIdentity) return nullptr;
    Entity* entity = PoolingManager::GetFromPool(pausePanelIdentity, false, false, std::nullopt, false, &transform());
    auto* menu = entity ? entity->GetComponent<PauseMenuHUD>() : nullptr;
    if (!menu) {
        if (entity) engine::Debug::LogError("(MatchGameplayUIManager) The pause menu template has no PauseMenuHUD");
        return nullptr;
    }
    menu->transform().SetLocalScale(engine::Vector3{1, 1, 1});
    // The manager is handed over before Initialize, so the menu can already reach it while it sets
    // itself up.
    menu->_uiManager = engine::Ref<GameplayUIManager>(this);
    pauseMenu = engine::Ref<PauseMenuHUD>(menu);
    menu->Initialize();
    return menu;
}

// The menu is closed down before the base class ends, while the manager it refers to is still
// whole.
void MatchGameplayUIManager::OnDestroy() {
    if (PauseMenuHUD* menu = pauseMenu.get()) menu->Deinitialize();
    GameplayUIManager::OnDestroy();
}

// Update calls this every frame, so hudShown_ makes it act once; without it a panel hidden later
// would be switched on again in the next frame. The comparison relies on the order of the
// MatchState values.
void MatchGameplayUIManager::ShowHudPastCinematics() {
    if (hudShown_) return;
    Match* match = CurrentMatch();
    if (!match || match->matchState <= MatchState::MatchCinematicsPhase) return;
    hudShown_ = true;
    if (hudPanel) hudPanel->SetActive(true);
}

// Picks the overlay for the match's mode and falls back to FreeForAll, both without a match and
// when the mode has no overlay; the second case is logged. An entry whose overlay is null counts
// as missing.
Entity* MatchGameplayUIManager::LoadGamemodeOverlay() {
    const auto find = [this](MatchGameModeType mode) -> const GamemodeUIOverlay* {
        for (const GamemodeUIOverlay& o : gamemodeUIOverlays)
            if (o.gamemode == mode && o.overlay) return &o;
        return nullptr;
    };
    const GamemodeUIOverlay* entry = nullptr;
    if (const Match* match = CurrentMatch()) {
        entry = find(match->gamemode);
        if (!entry) engine::Debug::LogError(kMissingOverlayError);
    }
    if (!entry) entry = find(MatchGameModeType::FreeForAll);
    if (!entry) return nullptr;
    Entity* overlay = PoolingManager::GetFromPool(entry->overlay, true, false, std::nullopt, false, &transform());
    if (!overlay) return nullptr;
    overlayEntity = engine::Ref<Entity>(overlay);
    gameUICanvas = engine::Ref<engine::GameObject>(&overlay->gameObject());
    // A timer named in the settings wins; otherwise the overlay is searched by object name and the
    // first hit is used. Clearing timeApplied_ makes the next Update write the current time even
    // if the value has not changed.
    if (!timerText)
        for (engine::Text* text : overlay->GetComponentsInChildren<engine::Text>(true))
            if (text->gameObject().GetName() == kOverlayTimerName) {
                timerText = engine::Ref<engine::Text>(text);
                timeApplied_ = false;
                break;
            }
    return overlay;
}

void MatchGameplayUIManager::CinematicsChanged(match::CinematicState state) {
    // States between the start and the end leave the HUD untouched.
    if (state != match::CinematicState::Start && state != match::CinematicState::End) return;
    const bool shown = state == match::CinematicState::End;
    for (engine::GameObject* go : {hudPanel.get(), mobileHUDEntity.get(), gameplayHUD.get(), gameUICanvas.get()})
        if (go) go->SetActive(shown);
    // A cinematic's end shows the HUD; one that starts before the match state has moved on
    // does not leave it to be shown again past the cinematics.
    hudShown_ = true;
}

// Turns off every controller layer, whatever its type; OnChangeUIForController switches the
// matching one on again.
void MatchGameplayUIManager::RoundEnded(NetworkHashtable /*data*/) {
    for (const ControllerOverlay& o : controllerOverlays)
        if (engine::GameObject* layer = o.layer.get()) layer->SetActive(false);
    RebuildMobileHUDForPlay();
}

void MatchGameplayUIManager::RebuildMobileHUDForPlay() {
    engine::GameObject* mobile = mobileHUDEntity.get();
    if (!mobile) return;
    // The handle is looked up once and kept; while the object has none, each call looks again.
    if (!mobileHUDHandle) mobileHUDHandle = engine::Ref<MobileHUDHandle>(mobile->GetComponent<MobileHUDHandle>());
    if (MobileHUDHandle* handle = mobileHUDHandle.get())
        handle->UpdateHUDCategory(StreamObjectType::NotBuildIn, PlayerSide::None, HudButtonMode::Play, nullptr);
}

void MatchGameplayUIManager::OnInitializeSelection() { InitializeSelectionUI(true); }

void MatchGameplayUIManager::OnDeInitializeSelection() {
    // Acts when a selection is really open, so a stray event does not switch HUD parts on.
    if (selectionOpen_ && selectionScreen && selectionScreen->isActiveAndEnabled()) InitializeSelectionUI(false);
}

// The screen lives in the mode scene rather than a pool: a closed screen stays active (its
// match hooks and the stage events keep running) but draws nothing and takes no pointer, so
// its header and rows do not hang over play.
void MatchGameplayUIManager::ShowSelectionScreen(match::SelectionUIManager& screen, bool shown) {
    engine::CanvasGroup& group = GroupOf(screen.gameObject());
    group.alpha = shown ? 1.0f : 0.0f;
    group.interactable = shown;
    group.blocksRaycasts = shown;
}

// Opens or closes the selection screen and hides or restores the play HUD around it. Opening shows
// the screen before Initialize, and closing calls DeInitialize before the screen is made
// invisible.
void MatchGameplayUIManager::InitializeSelectionUI(bool enable) {
    if (enable) {
        if (!selectionScreen)
            selectionScreen =
                engine::Ref<match::SelectionUIManager>(engine::FindObjectOfType<match::SelectionUIManager>(false));
        if (match::SelectionUIManager* screen = selectionScreen.get()) {
            if (!screen->gameObject().activeSelf()) screen->gameObject().SetActive(true);
            ShowSelectionScreen(*screen, true);
            screen->Initialize();
        }
    } else if (match::SelectionUIManager* screen = selectionScreen.get()) {
        screen->DeInitialize();
        ShowSelectionScreen(*screen, false);
    }
    // The old value is needed for closing: selectionOpen_ is false by the time it is tested below,
    // and wasOpen alone tells a real close, which must restore the HUD, from one with nothing
    // open.
    const bool wasOpen = selectionOpen_;
    selectionOpen_ = enable && selectionScreen;
    timeApplied_ = false;  // the clock's next frame writes the right timer
    // Without a screen to show (a scene without one) the HUD stays as it is.
    if (!selectionOpen_ && !wasOpen) return;
    const bool visible = !enable;
    const Match* match = CurrentMatch();
    const MatchGameModeType mode = match ? match->gamemode : MatchGameModeType::FreeForAll;
    // In these modes the gameplay HUD and the mode overlay stay as they are during selection, and
    // just the mobile HUD is switched.
    const bool closeQuarters = mode == MatchGameModeType::BombDefuse || mode == MatchGameModeType::SecureTheArea ||
                               mode == MatchGameModeType::IntelGather;
    if (!closeQuarters)
        for (engine::GameObject* go : {gameplayHUD.get(), gameUICanvas.get()})
            if (go) go->SetActive(visible);
    if (engine::GameObject* mobile = mobileHUDEntity.get()) mobile->SetActive(visible);
}

// Hiding and showing are separate passes, so a layer listed under two types is not switched off
// again after its matching entry has turned it on.
void MatchGameplayUIManager::OnChangeUIForController(IController* controller) {
    if (!controller) return;
    const StreamObjectType type = controller->objectType();
    for (const ControllerOverlay& o : controllerOverlays)
        if (engine::GameObject* layer = o.layer.get(); layer && layer->activeSelf()) layer->SetActive(false);
    for (const ControllerOverlay& o : controllerOverlays)
        if (engine::GameObject* layer = o.layer.get(); layer && o.objectType == type) layer->SetActive(true);
    // Kept in the manager as well, because Update copies it back to the compass whenever the two
    // differ.
    compassTarget = controller->transformRef();
    if (HUDCompass* compass = hudCompass.get()) compass->controllerTransform = compassTarget;
    // On mobile the method ends here, so the base class's own handling runs on the other
    // platforms.
    if (PlatformHandler::platformType() == PlatformType::Mobile) {
        engine::Debug::Log(kMobileControllerLine);
        return;
    }
    GameplayUIManager::OnChangeUIForController(controller);
}

// A positive turn about z runs counter-clockwise with y up, so the sign is flipped: an angle of 90
// is written as -90 and points the holder to the right. A missing holder is ignored.
void MatchGameplayUIManager::AimHolder(engine::RectTransform* holder, float angle) {
    if (holder) holder->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, -angle));
}

void MatchGameplayUIManager::RenderHitImage(engine::Vector3 offenderPosition, engine::GameObject* victim) {
    if (!victim) return;
    hitVictim_ = engine::Ref<engine::GameObject>(victim);
    // The dereference relies on the null check above: a reference just made from a live victim
    // yields a pose. The victim is kept so that Update can read its new pose each frame and turn
    // the pointer with it.
    pointers.RenderHitImage(offenderPosition, *PoseOf(hitVictim_));
    AimHolder(hitPointerHolder.get(), pointers.hit.angle);
    if (hitPointerHolder) hitPointerHolder->gameObject().SetActive(true);
}

void MatchGameplayUIManager::HandleNearHit(ScreenEffects effect, engine::Vector3 offenderPosition,
                                           engine::GameObject* victim) {
    // Raised before the victim is checked, so the screen effect plays even when there is nobody to
    // aim a pointer for. The manager listens to this event itself, and the call comes back through
    // ScreenFXTrigger.
    KeptEvent<ScreenEffectsEvent>().Invoke(effect, true);
    if (!victim) return;
    nearVictim_ = engine::Ref<engine::GameObject>(victim);
    pointers.HandleNearHit(offenderPosition, *PoseOf(nearVictim_));
    AimHolder(nearHitPointerHolder.get(), pointers.nearHit.angle);
    if (nearHitPointerHolder) nearHitPointerHolder->gameObject().SetActive(true);
}

// modifier matters to the electric effect alone; the others start the same way for true and false.
// An effect the scene left unset is skipped.
void MatchGameplayUIManager::ScreenFXTrigger(ScreenEffects effect, bool modifier) {
    switch (effect) {
        case ScreenEffects::DustEffect:
            if (ScreenFX* fx = dustScreenFX.get()) fx->TriggerFX();
            break;
        case ScreenEffects::ElectricEffect:
            // The class is written with its namespace because this method has the same name and
            // would hide it.
            if (quelmark::ScreenFXTrigger* fx = ElectricScreenFX.get()) fx->TriggerGeneric(modifier);
            break;
        case ScreenEffects::Healing:
            if (quelmark::ScreenFXTrigger* fx = HealingScreenFX.get()) fx->TriggerFXIn();
            break;
        case ScreenEffects::NearHitEffect:
            if (ScreenFX* fx = nearHitScreenFX.get()) fx->TriggerFX();
            break;
        case ScreenEffects::None:
            break;
    }
}

// Changes the model and plays the sound; the image itself follows in Update.
void MatchGameplayUIManager::PulseHitMarker(bool criticalHit) {
    hitMarker.Pulse(criticalHit);
    Play(criticalHit ? critMarkerSound : hitMarkerSound);
}

void MatchGameplayUIManager::SetTrigger(const char* trigger) {
    // The list of fired triggers is capped at 64 by dropping the oldest, so it does not grow
    // through a long match. A trigger is recorded even when there is no animator.
    if (popupTriggers_.size() >= 64) popupTriggers_.erase(popupTriggers_.begin());
    popupTriggers_.emplace_back(trigger);
    if (killPopupAnim) killPopupAnim->SetTrigger(trigger);
}

// Handles the death of any victim the event names, not just the local player. Every death with a
// victim enters the kill feed; the steps meant for the local player, as victim or as killer, are
// chosen by comparing playerID.
void MatchGameplayUIManager::OnLocalPlayerHasDied(MatchPlayerPtr victim, MatchPlayerPtr killer, std::string weaponID,
                                                  engine::Vector3 /*origin*/) {
    if (!victim) return;
    std::optional<KillFeedPlayer> offender;
    // A death without a killer leaves the offender empty, and its entry gets no weapon icon below.
    if (killer) offender = KillFeedPlayer{killer->playerName, killer->team};
    killFeed.AddKill(offender, {victim->playerName, victim->team}, weaponID);
    if (killFeedEntryPrefab) {
        engine::GameObject* entry = engine::Instantiate(killFeedEntryPrefab.get(), killFeedPanel.get());
        if (entry) {
            entry->SetActive(true);
            entry->transform().SetAsFirstSibling();
            if (auto* m = entry->GetComponent<KillFeedEntryManager>()) {
                // Reads the front entry as the one AddKill has just made, so no other kill may be
                // added between the two calls.
                m->Render(killFeed.entries().front());
                if (killer) m->ShowWeaponIcon(weaponID);
            }
            engine::Destroy(entry, KillFeed::kEntryLife);
        }
    }
    const std::string local = LocalPlayerID();
    if (!local.empty() && victim->playerID == local) RebuildMobileHUDForPlay();
    if (killer && !local.empty() && killer->playerID == local) {
        killPopup.Show(victim->playerName);
        if (killPopText) killPopText->text = killPopup.text;
        if (killPopupAnim) {
            killPopupAnim->gameObject().SetActive(true);
            // An Outro trigger still pending from an earlier popup would close the new one right
            // after its Intro.
            killPopupAnim->ResetTrigger("Outro");
        }
        SetTrigger("Intro");
        Play(victim->killedByHeadshot ? headShotKillSound : KillShotSound);
    }
    if (markerManager && deathMarker) {
        // The marker stands where the victim's controller is, not at the origin the event carries.
        // Without a controller no death marker is placed.
        auto* controller =
            player::GetController<player::OperatorController>(*victim, true, true, player::LookupMiss::Quiet);
        if (controller) {
            MarkerBase* marker = markerManager->DisplayCustomMarkerFromEntity(
                deathMarker, controller->transform().position(), kDefaultPing);
            if (marker && marker->mainImage) {
                Match* match = CurrentMatch();
                const MatchPlayerPtr me = FindPlayer(match, local);
                const bool isLocal = !local.empty() && victim->playerID == local;
                marker->mainImage->color =
                    DeathMarkerColor(me ? me->side : PlayerSide::None, victim->side, isLocal);
            }
        }
    }
}

// Runs when the time has changed or when timeApplied_ was cleared, so old and new can be equal.
// The old value is saved before it is overwritten, because the voice lines are chosen from the
// pair.
void MatchGameplayUIManager::ApplyTime(float value) {
    const float old = appliedTime_;
    appliedTime_ = value;
    timeApplied_ = true;
    Match* match = CurrentMatch();
    const bool gamePhase = match && match->matchState == MatchState::GamePhase;
    const TimeVoiceLines lines = TimeVoiceLinesFor(gamePhase, old, value);
    if (lines.oneMinuteRemaining)
        VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::OneMinuteRemaining), false, "");
    if (lines.thirtySecondsRemaining) {
        VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::ThirtySecondsRemaining), true, "");
        const std::optional<CurrentMatchInfo> info = CurrentMatchSource().CurrentMatch();
        // The victory check compares the kills of all listed players, so it belongs to FreeForAll;
        // it may also return no line.
        if (match && info && info->gamemode == MatchGameModeType::FreeForAll) {
            std::vector<PlayerKills> kills;
            for (const MatchPlayerPtr& p : match->players)
                if (p) kills.push_back({p->playerID, p->kills()});
            if (const std::optional<int> line = VictoryCheckLine(kills, LocalPlayerID()))
                VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(static_cast<MatchVoiceLine>(*line)), true, "");
        }
    }
    // One timer is written per call: the selection screen's while that screen is open and its
    // label visible, otherwise the overlay's. InitializeSelectionUI clears timeApplied_, so a
    // switch between them is written in the next frame.
    engine::Text* selectionTimer = selectionOpen_ && selectionScreen ? selectionScreen->timerText.get() : nullptr;
    if (selectionTimer && selectionTimer->gameObject().activeInHierarchy()) {
        FormatSelectionTimer(value, timerScratch_);
        if (selectionTimer->text != timerScratch_) selectionTimer->text = timerScratch_;
    } else if (timerText) {
        FormatOverlayTimer(value, timerScratch_);
        if (timerText->text != timerScratch_) timerText->text = timerScratch_;
    }
    gamemodeOverlay.timerText = timerText ? timerText->text : gamemodeOverlay.timerText;
}

void MatchGameplayUIManager::HandlePlaySubtitle(int translationID, float duration) {
    subtitles.Play(translationID, duration);
    // Drawn at once, so the change does not wait for the next Update.
    DrawSubtitles();
}

void MatchGameplayUIManager::HandleStopSubtitle(int translationID) {
    subtitles.Stop(translationID);
    DrawSubtitles();
}

// Text and stacking are redone when the count of shown lines has changed; opacity and text offset
// are written on every call, since they move from frame to frame.
void MatchGameplayUIManager::DrawSubtitles() {
    engine::GameObject* lines[SubtitleQueue::kLines] = {subtitle1GO.get(), subtitle2GO.get()};
    const bool started = subtitles.shownCount() != subtitlesShown_;
    subtitlesShown_ = subtitles.shownCount();
    if (started) {
        // A line was handed a container: its text, and the stack with the newest at the bottom.
        if (!subtitles.active().empty()) {
            const size_t newest = subtitles.active().back();
            if (engine::GameObject* go = lines[newest])
                if (auto* text = go->GetComponentInChildren<engine::Text>(true))
                    text->text = Localization::QuickFetch(subtitles.lines()[newest].translationID);
        }
        subtitleTextSizes_.clear();
        for (size_t c : subtitles.active()) {
            engine::GameObject* go = lines[c];
            auto* text = go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
            // A line without a text counts as zero size instead of being skipped, so the sizes and
            // the layout's targets keep the same index as active().
            subtitleTextSizes_.push_back(text ? engine::Vector2{text->rectTransform().rect().width,
                                                                text->rectTransform().rect().height}
                                              : engine::Vector2{});
        }
        const float ownWidth = subtitleParentHolder ? subtitleParentHolder->rect().width : 0;
        CalculateVerticalLayout(subtitleLayout, ownWidth, subtitleTextSizes_, subtitleLayoutResult_);
        for (size_t i = 0; i < subtitles.active().size(); ++i)
            if (engine::GameObject* go = lines[subtitles.active()[i]])
                engine::EnsureRectTransform(*go).SetAnchoredPosition(subtitleLayoutResult_.targets[i]);
    }
    for (size_t c = 0; c < SubtitleQueue::kLines; ++c) {
        engine::GameObject* go = lines[c];
        if (!go) continue;
        const SubtitleQueue::Line& line = subtitles.lines()[c];
        GroupOf(*go).alpha = line.opacity;
        if (auto* text = go->GetComponentInChildren<engine::Text>(true)) {
            text->rectTransform().SetAnchoredPosition({0, line.textY});
            // Emptied once its line is free, so an old text does not show up again in a container
            // that is waiting for the next one.
            if (!line.taken() && !text->text.empty()) text->text.clear();
        }
    }
}

// The models are advanced first and then drawn from, each with the same frame time. Changes made
// by handlers since the last frame are picked up here.
void MatchGameplayUIManager::Update() {
    GameplayUIManager::Update();
    const float dt = engine::Time::deltaTime();
    ShowHudPastCinematics();
    if (HUDCompass* compass = hudCompass.get()) {
        if (compass->controllerTransform != compassTarget) compass->controllerTransform = compassTarget;
        // The room the audio rooms last named.
        if (engine::Text* room = compass->compassRoomText.get(); room && room->text != compassRoomText)
            room->text = compassRoomText;
    }
    // Compared exactly, so each new value of time is applied once and an unchanged clock costs
    // nothing.
    if (!timeApplied_ || time != appliedTime_) ApplyTime(time);

    const std::optional<PointerVictim> hitPose = PoseOf(hitVictim_);
    const std::optional<PointerVictim> nearPose = PoseOf(nearVictim_);
    // Another method may have hidden the holder, as DecreaseHealth does at zero health. The model
    // is told first, so the pointer counts as ended instead of running on unseen. Without a holder
    // the model keeps its own state.
    pointers.hit.shown = hitPointerHolder ? hitPointerHolder->gameObject().activeSelf() && pointers.hit.shown
                                          : pointers.hit.shown;
    pointers.Update(dt, hitPose, nearPose);
    if (hitPointerHolder) {
        if (pointers.hit.shown) AimHolder(hitPointerHolder.get(), pointers.hit.angle);
        else if (hitPointerHolder->gameObject().activeSelf()) hitPointerHolder->gameObject().SetActive(false);
    }
    if (nearHitPointerHolder) {
        if (pointers.nearHit.shown) AimHolder(nearHitPointerHolder.get(), pointers.nearHit.angle);
        else if (nearHitPointerHolder->gameObject().activeSelf()) nearHitPointerHolder->gameObject().SetActive(false);
    }

    if (engine::Image* image = hitMarkerImage.get()) {
        // Read before the model moves, so the frame in which the timer runs out still draws its
        // last look: with 0.01 s left and a step of 0.016 s, idle is false now and the image is
        // cleared one frame later.
        const bool idle = hitMarker.timer() <= 0;
        const HitMarker::Look look = hitMarker.Update(dt);
        if (idle) image->color.a = 0;
        else image->color = engine::Color{image->color.r, look.green, look.green, look.alpha};
    }

    subtitles.Update(dt);
    DrawSubtitles();
    killFeed.Update(dt);
    // Update returns how many outros fell due in this step, and each one fires its own trigger.
    for (int outros = killPopup.Update(dt); outros > 0; --outros) SetTrigger("Outro");
}

}  // namespace quelmark::hud
