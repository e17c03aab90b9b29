#pragma once
// Cases (loot boxes) and the inventory entries. Each inventory item is shown by an entry made
// from its template: a plain InventoryEntity, a CaseInventoryEntity (a tap asks to open the
// case) or a TicketInvItemEntity (a tap shows its preview item in the 3D info window). The
// LootBoxWindow asks the backend to open the case ("OpenCase"), refreshes the inventory, then
// stages the reveal: a crate with the won item in its socket, filmed by a temporary camera,
// opened by a tap (animation, timeline, rarity background, sound) and skipped by a second
// counted tap. The backend decides what was won; the window only shows its reply. When the
// reply is in, the window raises CaseOpenedEvent (the inventory page rebuilds its list).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "core/audio/global_fmod_event.hpp"
#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "engine/animator.hpp"
#include "engine/routine.hpp"
#include "engine/timeline.hpp"
#include "engine/ui.hpp"
#include "engine/ui_effects.hpp"
#include "engine/video.hpp"
#include "frontend/window_manager.hpp"
#include "platform/audio.hpp"

namespace quelmark::menus {

using backend::Scarcity;

// Raised when the backend has answered "OpenCase" (no payload).
class CaseOpenedEvent : public EventManager<CaseOpenedEvent> {};

// The gradient sweep of inventory entries and event tier items: the angle moves toward 365 by
// step without overshooting; once it is 365 or more it is 0 (in the same step).
float StepGradientAngle(float angle, float step);

// The two colours of a gradient effect.
struct GradientColors {
    engine::Color color1 = engine::Color::white();
    engine::Color color2 = engine::Color::black();
    void ApplyTo(engine::UIGradient& gradient) const {
        gradient.color1 = color1;
        gradient.color2 = color2;
    }
};

// One inventory entry: the item's icon and amount, and a slowly turning gradient.
class InventoryEntity : public Entity {
public:
    backend::InventoryItemData inventoryItem;
    std::shared_ptr<backend::IInventoryItem> inventoryItemIdentity;
    engine::Ref<engine::Text> amountText;
    engine::Ref<engine::Image> itemPreview;
    engine::Ref<engine::Button> invItemButton;
    // Found among the entry's children when not set.
    engine::Ref<engine::UIGradient> gradient;
    // The inventory page colours the gradient with one of these by the item.
    GradientColors commonGradient, legendaryGradient;
    // Degrees per second.
    float gradientSpeed = 5;

    virtual void Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity);
    void Start() override;
    void Update() override;
    const char* typeName() const override { return "InventoryEntity"; }
};

class CaseInventoryEntity : public InventoryEntity {
public:
    // The base, then the entry's button asks to open the case.
    void Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity) override;
    void OnDisable() override;
    // "Do you want to open a <name>?"; confirming opens the loot-box window for this case.
    void OpenConfirmationWindow();
    const char* typeName() const override { return "CaseInventoryEntity"; }
};

class TicketInvItemEntity : public InventoryEntity {
public:
    std::shared_ptr<ItemObject> previewItem;
    engine::AssetReference previewItemAsset;

    void Awake() override;
    void Initialize(const backend::InventoryItemData& item, std::shared_ptr<backend::IInventoryItem> identity) override;
    // Opens the 3D info window for previewItem (nothing without one).
    void OnClick();
    const char* typeName() const override { return "TicketInvItemEntity"; }
};

// On the crate model: where the won item sits and the two fog effects the timelines drive.
class LootCrateEntity : public engine::Component {
public:
    engine::Ref<engine::Transform> itemSocket;
    engine::Ref<engine::GameObject> fogVFX, fogVFXItem;
    const char* typeName() const override { return "LootCrateEntity"; }
};

// The rarity background of the reveal.
class OpenLootBoxAnimController : public engine::Component {
public:
    std::map<Scarcity, engine::Color> rarityColors;
    engine::Ref<engine::Animator> backgroundAnimator;
    engine::Ref<engine::Image> backgroundImage;
    Scarcity currentRarity = Scarcity::None;

    void Awake() override;
    // Remembers the rarity, activates the background and triggers "Start".
    void PlayOpenLootBoxVFX(Scarcity rarity);
    // Triggers "Skip".
    void SkipToLoop(Scarcity rarity);
    // The colour of the current rarity, or false (logged once per rarity) without one.
    bool TryGetColor(engine::Color& out);
    const char* typeName() const override { return "OpenLootBoxAnimController"; }

private:
    std::vector<Scarcity> reportedMissing_;
};

// Receives the background animation's colour event.
class CrateAnimReceiver : public engine::Component {
public:
    engine::Ref<OpenLootBoxAnimController> lootBoxAnimController;
    // The background takes the current rarity's colour; a rarity without one keeps the colour.
    void ChangeColor();
    const char* typeName() const override { return "CrateAnimReceiver"; }
};

// A video form of the rarity background (generic opening, rarity opening, rarity loop). The
// window does not use it.
class OpenLootBoxVFX : public engine::Component {
public:
    std::map<Scarcity, std::shared_ptr<engine::VideoClip>> OpenRarityVideos, rarityEndLoopVideos;
    std::shared_ptr<engine::VideoClip> genericOpen;
    engine::Ref<engine::VideoPlayer> openVideoPlayer, endIdleVideoPlayer;
    engine::RoutineHandle playCoroutine;

    void PlayOpenLootBoxVFX(Scarcity rarity);
    void SkipToLoop(Scarcity rarity);
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "OpenLootBoxVFX"; }

private:
    engine::Routine PlayVideos(Scarcity rarity);
};

class LootBoxWindow : public frontend::WindowEntity<frontend::WindowInfo>, public engine::IPointerClickHandler {
public:
    static constexpr const char* kWindowName = "LootBoxWindow";
    static constexpr const char* kMusicVca = "vca:/Music";
    static constexpr float kMusicWhileOpening = 0.25f;
    static constexpr float kSkipSoundWindow = 5.0f;
    static constexpr float kCrateYaw = -145.0f;
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    std::shared_ptr<ItemObject> crateIdentity;
    engine::AssetReference crateIdentityAsset;
    engine::Ref<engine::GameObject> backButton;
    engine::Ref<engine::Animator> chestAnimator;
    backend::InventoryItemData inventoryItem;
    engine::Ref<engine::RawImage> renderTexture;  // not read
    engine::Ref<engine::TimelineDirector> initialTimeline, skipTimeline;
    engine::Ref<OpenLootBoxAnimController> openLootBoxVFX;
    float plaqueSizeMultiplier = 1;
    engine::Vector3 plaqueRotationOffset{0, 0, 0};
    float weaponSizeMultiplier = 0.8f;
    engine::Vector3 weaponRotationOffset{0, 0, 0};
    int32_t doubleTapToSkip = 0;
    bool itemPrepared = false, openingCrate = false, crateDone = false;
    engine::Ref<engine::GameObject> lootBoxCamGO;
    std::vector<engine::Ref<Entity>> pooledEntities;
    bool debug = false;
    engine::Ref<Entity> testWeapon;
    GlobalFmodEvent crateOpenAudio, crateSkipAudio;
    std::string musicAudioVca = kMusicVca;
    std::unique_ptr<CaseOpenedEvent> onFinishedOpeningCase;
    platform::EventInstance crateOpeningInstance;
    engine::RoutineHandle audioTimerCoroutine;

    void Awake() override;
    void Update() override;

    LootBoxWindow* SetInventoryItemReference(const backend::InventoryItemData& item);
    frontend::IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    // The opening set-up, then the base Show (never blocking). A window handed out again by
    // the pool starts from cleared flags, no counted tap and a fresh case-opened event.
    frontend::IWindow* Show(bool blocking) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OpenChest();
    void SkipOpeningAnim();
    // The end of the opening animation.
    void TapToHorizontal();
    void ResetOffset(Entity* entity);
    // Restores the music level and destroys the crate, the item and the camera.
    void Close(bool destroy) override;
    // Places the won item in the crate (the page container's placed-callback of the crate).
    void SpawnCrate(Entity* crate, const backend::CaseResultResponse& reply);

    bool audioTimerRunning() const { return audioTimerCoroutine.running(); }

    // The loot-box camera stands this far along world z from the menu camera it copies; the
    // crate, placed by the page container in front of the menu camera, is moved as far so that
    // the loot-box camera films it as the menu camera would have.
    static constexpr float kLootBoxCamZ = 100.0f;
    static engine::Vector3 FilmedByLootBoxCam(const engine::Vector3& placedForMenuCamera) {
        return placedForMenuCamera + engine::Vector3{0, 0, kLootBoxCamZ};
    }

private:
    engine::Routine OpenCaseRoutine();
    engine::Routine AudioTimer();
    static engine::Routine RefreshInventory();
    Entity* SetupWeapon(LootCrateEntity* socket, const backend::CaseResultResponse& reply);
    Entity* SetupPlaque(LootCrateEntity* socket, const backend::CaseResultResponse& reply);
    void FinishReveal();
    static void TurnCrate(Entity& crate);
    // Draws the window canvas through the loot-box camera while the window shows, so the rarity
    // background stands behind the crate, and hides the overlay canvases drawn below it (else
    // drawn over it now); Close gives the canvases their own way back.
    void FilmWindowCanvas(engine::Camera& cam);
    void RestoreWindowCanvas();
    struct CanvasState {
        engine::Ref<engine::Canvas> canvas;
        engine::RenderMode renderMode = engine::RenderMode::ScreenSpaceOverlay;
        engine::Ref<engine::Camera> worldCamera;
        float planeDistance = 100.0f;
    };
    std::optional<CanvasState> filmedCanvas_;
    // The overlay canvases below the window canvas (the menu's pages), hidden while the
    // loot-box camera's view stands in for the menu camera's.
    std::vector<engine::Ref<engine::Canvas>> hiddenCanvases_;
    // The pivots made for the won item (destroyed with the crate and the item).
    std::vector<engine::Ref<engine::GameObject>> pivots_;
};

void RegisterLootBoxTypes();

}  // namespace quelmark::menus
