/*
 * Builds the touch controls for one HUD category and keeps them in step with the game; the same
 * class, started by OpenLayoutEditor, also runs the layout editor. In play, ChangeController picks
 * category and side, UpdateHUDCategory starts a spawn routine on the layout profile, and
 * UpdateHUDCategoryComplete sets up the finished controls. The name-based handlers then act on
 * cachedHUDButtons, which is filled only at completion, so they reach nothing while a build runs.
 * In the editor, a touched control becomes the current one through SetAsCurrent, and sliders and
 * buttons change its layout item until Save writes the profile.
 */
#include "hud/touch/mobile_hud.hpp"

#include <algorithm>
#include <cstdio>

#include "backend/item_model.hpp"
#include "core/platform_handler.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "hud/touch/input_binder.hpp"
#include "match/game_mode_events.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/modifiers.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/useable_events.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::touch {

// Screen size in pixels, taken once when the editor starts. UpdateHingePosition reads the live
// screen size instead, so a later change of resolution does not show up here.
engine::Vector2 MobileHUDHandle::currentResolution{0, 0};

namespace {

bool OnMobile() { return PlatformHandler::platformType() == PlatformType::Mobile; }

// Slider labels with two decimals: 1 gives "1.00" and 0.756 gives "0.76". snprintf cuts a longer
// number to fit buf instead of writing past it.
std::string Fixed2(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}

const char* KindName(StreamObjectType t) {
    switch (t) {
        case StreamObjectType::NotBuildIn: return "NotBuildIn";
        case StreamObjectType::Operator: return "Operator";
        case StreamObjectType::AmmoPickup: return "AmmoPickup";
        case StreamObjectType::Throwable: return "Throwable";
        case StreamObjectType::Drone: return "Drone";
        case StreamObjectType::CCTV: return "CCTV";
        case StreamObjectType::SpectateCamera: return "SpectateCamera";
        case StreamObjectType::DeathCamera: return "DeathCamera";
    }
    // Reached only for a value outside the cases above; the editor then shows an empty category
    // label.
    return "";
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (t) t->text = s;
}

}  // namespace

MobileHUDHandle::MobileHUDHandle() = default;
MobileHUDHandle::~MobileHUDHandle() = default;

// Subscribes from Awake to OnDestroy, not from enable to disable, so a disabled HUD still hears
// these events. That is why UpdateHUDCategory checks activeInHierarchy itself. Each listener added
// here needs its matching removal in OnDestroy, or the global event would call into a destroyed
// object.
void MobileHUDHandle::Awake() {
    EnableButtonEvent::AddGlobalListener(EnableButtonEvent::Listener::Bind<&MobileHUDHandle::EnableButton>(this));
    HideButtonEvent::AddGlobalListener(HideButtonEvent::Listener::Bind<&MobileHUDHandle::DisableButton>(this));
    ChangeButtonComplexStateEvent::AddGlobalListener(
        ChangeButtonComplexStateEvent::Listener::Bind<&MobileHUDHandle::ApplyButtonState>(this));
    HideAllButtonsEvent::AddGlobalListener(HideAllButtonsEvent::Listener::Bind<&MobileHUDHandle::HideAll>(this));
    match::ShowDynamicPopupEvent::AddGlobalListener(match::ShowDynamicPopupEvent::Listener::Bind<&MobileHUDHandle::ShowPopup>(this));
    ChangeUIForController::AddGlobalListener(ChangeUIForController::Listener::Bind<&MobileHUDHandle::ChangeController>(this));
    WeaponsMountedEvent::AddGlobalListener(WeaponsMountedEvent::Listener::Bind<&MobileHUDHandle::WeaponsMounted>(this));
}

void MobileHUDHandle::OnDestroy() {
    StopBuild();
    // A removal has to bind the same method and the same instance as the add in Awake, since that
    // pair is what identifies the listener.
    EnableButtonEvent::RemoveGlobalListener(EnableButtonEvent::Listener::Bind<&MobileHUDHandle::EnableButton>(this));
    HideButtonEvent::RemoveGlobalListener(HideButtonEvent::Listener::Bind<&MobileHUDHandle::DisableButton>(this));
    ChangeButtonComplexStateEvent::RemoveGlobalListener(
        ChangeButtonComplexStateEvent::Listener::Bind<&MobileHUDHandle::ApplyButtonState>(this));
    HideAllButtonsEvent::RemoveGlobalListener(HideAllButtonsEvent::Listener::Bind<&MobileHUDHandle::HideAll>(this));
    match::ShowDynamicPopupEvent::RemoveGlobalListener(match::ShowDynamicPopupEvent::Listener::Bind<&MobileHUDHandle::ShowPopup>(this));
    ChangeUIForController::RemoveGlobalListener(
        ChangeUIForController::Listener::Bind<&MobileHUDHandle::ChangeController>(this));
    WeaponsMountedEvent::RemoveGlobalListener(WeaponsMountedEvent::Listener::Bind<&MobileHUDHandle::WeaponsMounted>(this));
    SetAnswering(false);
}

// Keeps this instance's share of the global answeringHUDs() count at 0 or 1. The early return
// makes repeated calls harmless: OnDisable followed by OnDestroy subtracts once, not twice.
void MobileHUDHandle::SetAnswering(bool on) {
    if (on == answering_) return;
    answering_ = on;
    answeringHUDs() += on ? 1 : -1;
}

// The in-match HUD answers controllable changes while it is enabled; the editor never does.
void MobileHUDHandle::OnEnable() { SetAnswering(!editor_); }

// Controls already spawned by a stopped build stay in cachedHUDObjects; the next UpdateHUDCategory
// destroys them through ClearCache.
void MobileHUDHandle::OnDisable() {
    StopBuild();
    SetAnswering(false);
}

// A profile that is already set is kept. With no profile and an empty address the pointer stays
// null, so callers have to check it afterwards.
void MobileHUDHandle::EnsureProfile() {
    if (!loadedHUDProfile && !loadedHUDProfileAddress.empty())
        loadedHUDProfile = CustomHUDProfileScriptableObject::Shared(loadedHUDProfileAddress);
}

// Stops both halves of a build: the profile's own spawning and the routine that drives it.
// Clearing the handle makes building() false. Calling it with no build running is fine, because
// both steps are guarded.
void MobileHUDHandle::StopBuild() {
    if (loadedHUDProfile) loadedHUDProfile->StopSpawn();
    if (spawnInputsCoroutine_) StopRoutine(spawnInputsCoroutine_);
    spawnInputsCoroutine_ = {};
}

// ---------------------------------------------------------------- play mode

void MobileHUDHandle::UpdateHUDCategory(StreamObjectType type, PlayerSide side, ButtonMode mode, IController* controller) {
    // An inactive HUD or another platform leaves the controls on screen and the recorded category
    // as they are.
    if (!gameObject().activeInHierarchy() || !OnMobile()) return;
    EnsureProfile();
    if (!loadedHUDProfile) {
        engine::Debug::LogError("The mobile HUD has no layout profile; no controls are shown");
        return;
    }
    loadedHUDProfile->LoadData();
    // The old build has to stop before the cache is cleared. Otherwise it could go on adding
    // controls of the old category to the emptied lists, and they would end up mixed with the new
    // ones.
    StopBuild();
    ClearCache();
    engine::Ref<engine::Transform> parent = mobileHUDList ? mobileHUDList : engine::Ref<engine::Transform>(&transform());
    // Two callbacks report back: one for each spawned object, so that it can be destroyed even if
    // the build is cut short, and one with the whole set at the end. The lambdas hold a plain
    // this, so the routine must not outlive the HUD; OnDisable and OnDestroy stop it.
    spawnInputsCoroutine_ = StartRoutine(loadedHUDProfile->SpawnInputsToListOverFrames(
        [this](std::vector<engine::Ref<engine::GameObject>> objects, StreamObjectType category, ButtonMode m) {
            UpdateHUDCategoryComplete(std::move(objects), category, m);
        },
        [this](engine::GameObject* object) { AnotherUIElementInstantiated(object); }, controller, mode, type, side,
        parent));
    // Edit builds leave currentHUD and currentSide alone, so shownCategory() and shownSide() keep
    // describing the last play category.
    if (mode == ButtonMode::Play) {
        currentHUD = type;
        currentSide = side;
    }
}

// Destroys what the last build spawned, finished or not, and drops the editor's selection, because
// the selected control is among the destroyed objects.
void MobileHUDHandle::ClearCache() {
    for (const auto& o : cachedHUDObjects)
        if (o) engine::Destroy(o.get());
    cachedHUDObjects.clear();
    cachedHUDButtons.clear();
    currentInputEditing_.reset();
}

// Objects are recorded as they appear, not at completion, which lets ClearCache remove the part of
// a category that a stopped build had already made.
void MobileHUDHandle::AnotherUIElementInstantiated(engine::GameObject* object) {
    if (object) cachedHUDObjects.emplace_back(object);
}

void MobileHUDHandle::UpdateHUDCategoryComplete(std::vector<engine::Ref<engine::GameObject>> objects,
                                                StreamObjectType category, ButtonMode mode) {
    (void)mode;
    // Cleared first, so that building() is already false when the listeners of
    // controllerUIcompleted run below.
    spawnInputsCoroutine_ = {};
    engine::Debug::Log("UpdateHudCategoryComplete Tracking for fade out to be called");
    for (const auto& o : objects) {
        if (!o) continue;
        FixedHUDBase* control = o->GetComponent<FixedHUDBase>();
        // The control may sit on a child of the spawned object, and the search includes inactive
        // children. An object with no control at all is skipped here but stays in cachedHUDObjects
        // and is still cleaned up.
        if (!control) control = o->GetComponentInChildren<FixedHUDBase>(true);
        if (!control) continue;
        // Settings are loaded before FinishedSetup, so a button knows whether it toggles by the
        // time its setup listeners run and it is linked to its input control.
        control->LoadSettingData();
        cachedHUDButtons.emplace_back(control);
        control->FinishedSetup();
    }
    engine::Debug::Log("Calling controllerUICompleted invoke in mobile hud handler.");
    controllerUIcompleted.Invoke(category);
}

// Rebuilds the HUD for the controllable the player has just taken over. A null controller changes
// nothing, so the last controls stay up.
void MobileHUDHandle::ChangeController(IController* newController) {
    if (!newController) return;
    // Stored before UpdateHUDCategory makes its own checks, so shownCategory() reports the new
    // kind even when no rebuild takes place.
    currentHUD = newController->objectType();
    PlayerSide side = currentSide;
    if (auto* networked = dynamic_cast<INetworkedController*>(newController)) {
        std::shared_ptr<MatchPlayer> player;
        // A networked controller whose player cannot be resolved keeps the side from the previous
        // change. A controller that is not networked has no side, so it resets to None below.
        if (networked->TryGetCurrentPlayer(player) && player) {
            side = player->side;
            currentSide = side;
        }
    } else {
        side = PlayerSide::None;
        currentSide = side;
    }
    UpdateHUDCategory(currentHUD, side, ButtonMode::Play, newController);
}

// Acts on every cached button with this input name, not just the first, so two buttons that share
// a name are shown together.
void MobileHUDHandle::EnableButton(std::string name) {
    for (const auto& b : cachedHUDButtons)
        if (b && b->effectiveInputName() == name) b->ChangeButtonState(true);
}

void MobileHUDHandle::DisableButton(std::string name) {
    for (const auto& b : cachedHUDButtons)
        if (b && b->effectiveInputName() == name) b->ChangeButtonState(false);
}

void MobileHUDHandle::ApplyButtonState(std::string name, ButtonGlobalState state, float timer) {
    for (const auto& b : cachedHUDButtons)
        if (b && b->effectiveInputName() == name) b->ChangeButtonState(state, timer);
}

void MobileHUDHandle::HideAll(bool onlyPopups) {
    if (!OnMobile()) return;
    for (const auto& b : cachedHUDButtons) {
        if (!b) continue;
        // With onlyPopups set, a button survives unless its layout item marks it as a popup; a
        // button without a layout item counts as no popup.
        if (onlyPopups && !(b->buttonHUDMatchObject && b->buttonHUDMatchObject->buttonType == ButtonTypes::PopupType))
            continue;
        b->ChangeButtonState(false);
    }
}

void MobileHUDHandle::ShowPopup(ShowPopupOnTrigger* trigger, PopupType type, bool show) {
    (void)trigger;
    if (!OnMobile()) return;
    // One call can cover several popup kinds, because type is tested against each member in turn.
    // For each matching member only the first button with that popup type changes, and the break
    // then moves on to the next member.
    for (PopupType member : kPopupMembers) {
        if (!HasFlag(member, type)) continue;
        for (const auto& b : cachedHUDButtons)
            if (b && b->buttonHUDMatchObject && b->buttonHUDMatchObject->popupType == member) {
                b->ChangeButtonState(show);
                break;
            }
    }
}

// Matches the mounted items to the buttons in two passes: the first finds which kinds of item the
// player carries, the second puts item icons on the bound buttons. At the end, buttons whose kind
// is not carried are hidden. It needs a finished build, since it looks only at cachedHUDButtons.
void MobileHUDHandle::WeaponsMounted(weapons::WeaponController* weaponController) {
    if (!weaponController) return;
    Useable* ability = nullptr;
    Useable* auxiliary = nullptr;
    Useable* gadget = nullptr;
    Useable* throwable = nullptr;
    IObjectiveUtility* objective = nullptr;
    // The tests are independent, so one item may fill more than one role. When two items fit the
    // same role the later one wins, which matters little here because only the presence of a role
    // is used, except for objective.
    for (const auto& ref : weaponController->allUseables) {
        Useable* u = ref.get();
        if (!u) continue;
        if (dynamic_cast<IOperatorAbility*>(u)) ability = u;
        if (dynamic_cast<gadgets::IOperatorAuxillary*>(u)) auxiliary = u;
        // Throwables, fortifications and utilities are gadgets by type too, so they are ruled out
        // here; otherwise carrying just a throwable would also show the "Gadget" button.
        if (dynamic_cast<Gadget*>(u) && !dynamic_cast<ThrowableGadget*>(u) && !dynamic_cast<FortificationUseable*>(u) &&
            !dynamic_cast<UtilityUseable*>(u))
            gadget = u;
        if (dynamic_cast<ThrowableGadget*>(u) && !dynamic_cast<IDroneUtility*>(u)) throwable = u;
        if (auto* o = dynamic_cast<IObjectiveUtility*>(u)) objective = o;
    }
    for (const auto& ref : weaponController->allUseables) {
        Useable* u = ref.get();
        if (!u || u->inputBinders.empty()) continue;
        FixedHUDBase* found = nullptr;
        for (const auto& b : cachedHUDButtons) {
            if (!b) continue;
            for (const auto& binder : u->inputBinders) {
                auto* touchBinder = dynamic_cast<touch::InputBinder*>(binder.get());
                // An item is tied to a button by name: its touch binder's buttonName has to equal
                // the button's effective input name. Binders of other input types fail the cast
                // and are passed over.
                if (touchBinder && touchBinder->buttonName == b->effectiveInputName()) found = b.get();
            }
            if (found) break;
        }
        // The cast gives null both when nothing was found and when the control is not a button, so
        // one test covers both cases.
        auto* button = dynamic_cast<FixedOnScreenButton*>(found);
        const auto* entry = dynamic_cast<const backend::WeaponObject*>(u->identityType.get());
        if (!button || !entry || entry->itemIcon().empty()) continue;
        // The item's icon is a sprite address; one the asset list does not know is left out.
        const std::string& icon = entry->itemIcon().address;
        if (engine::Assets::PathOf(icon).empty()) continue;
        if (auto sprite = engine::LoadAssetNow<engine::Sprite>(icon))
            Modifiers::ResizeImageAndAssignSprite(button->buttonIcon.get(), sprite);
    }
    // Shows or hides by input name. A player with an ability and no throwable ends up with
    // "Ability" shown and "Throw" hidden.
    auto setShown = [this](const char* name, bool shown) {
        for (const auto& b : cachedHUDButtons)
            if (b && b->effectiveInputName() == name) b->ChangeButtonState(shown);
    };
    setShown("Ability", ability != nullptr);
    setShown("Auxillary", auxiliary != nullptr);
    setShown("Gadget", gadget != nullptr);
    setShown("Throw", throwable != nullptr);
    // Carrying the objective utility is not enough; the button appears only while that utility
    // reports that it has the objective.
    setShown("Drop", objective && objective->hasObjective());
}

// ---------------------------------------------------------------- the editor

void MobileHUDHandle::InitializeInEditorMode() {
    editor_ = true;
    // OnEnable may already have counted this instance as an in-match HUD, because editor_ was
    // still false then. With one play HUD the count would go from 1 to 2 at spawn, and this call
    // brings it back to 1.
    SetAnswering(false);
    for (const auto& o : cachedPlaymodeOnlyObjects)
        if (o) o->SetActive(false);
    const engine::Resolution r = engine::Screen::currentResolution();
    currentResolution = {float(r.width), float(r.height)};
    if (scaleSlider) scaleSlider->onValueChanged.AddListener(engine::Delegate<float>::Bind<&MobileHUDHandle::OnScaleChanged>(this));
    if (tranSlider)
        tranSlider->onValueChanged.AddListener(engine::Delegate<float>::Bind<&MobileHUDHandle::OnTransparencyChanged>(this));
    auto bind = [](const engine::Ref<engine::Button>& b, engine::Delegate<> d) {
        if (b) b->onClick.AddListener(d);
    };
    bind(resetButton, engine::Delegate<>::Bind<&MobileHUDHandle::ResetSelectedItem>(this));
    bind(saveButton, engine::Delegate<>::Bind<&MobileHUDHandle::Save>(this));
    bind(resetAllButton, engine::Delegate<>::Bind<&MobileHUDHandle::ResetAll>(this));
    bind(openButton, engine::Delegate<>::Bind<&MobileHUDHandle::OpenHeader>(this));
    bind(closeButton, engine::Delegate<>::Bind<&MobileHUDHandle::CloseHeader>(this));
    bind(exitButton, engine::Delegate<>::Bind<&MobileHUDHandle::Exit>(this));
    bind(rightButton, engine::Delegate<>::Bind<&MobileHUDHandle::Right>(this));
    bind(leftButton, engine::Delegate<>::Bind<&MobileHUDHandle::Left>(this));
    SetState(0.5f, 0.5f, 0.5f, 1, false);
    if (sideInfo) sideInfo->gameObject().SetActive(false);
    if (headerInfoParent) headerInfoParent->gameObject().SetActive(true);
    if (editorBackground) editorBackground->SetActive(true);
    // The editor gets its own sorting with a high order, so it draws over canvases with a lower
    // order, such as a HUD still on screen behind it.
    engine::Canvas* canvas = GetComponent<engine::Canvas>();
    if (!canvas) canvas = gameObject().AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = 1000;
    currentIndex = 0;
    if (HUDSAllowed.empty()) {
        engine::Debug::LogError("The HUD layout editor has no categories to edit");
        return;
    }
    SetText(nameHUDSelectedText, KindName(HUDSAllowed[0]));
    UpdateHUDCategory(HUDSAllowed[0], PlayerSide::None, ButtonMode::Edit, nullptr);
}

// Dragging the slider does nothing without a selected control or when its layout item does not
// allow scaling. An accepted change resizes the control, stores the scale in its item and marks
// the layout as unsaved.
void MobileHUDHandle::OnScaleChanged(float v) {
    FixedHUDBase* c = currentInputEditing_.get();
    if (!c || !c->buttonHUDMatchObject || !c->buttonHUDMatchObject->Supports(EditableLevel::Scale)) return;
    c->UpdateSizeDeltas(v);
    SetText(scaleText, Fixed2(v));
    SetState(1, 1, 1, 1, true);
}

void MobileHUDHandle::OnTransparencyChanged(float v) {
    FixedHUDBase* c = currentInputEditing_.get();
    if (!c || !c->buttonHUDMatchObject || !c->buttonHUDMatchObject->Supports(EditableLevel::Transparency)) return;
    // SaveAlphaValue only stores the number and UpdateAlphaValues only recolours the graphics, so
    // both are needed to keep the item and the screen in agreement.
    c->SaveAlphaValue(v);
    c->UpdateAlphaValues(v);
    SetText(tranText, Fixed2(v));
    SetState(1, 1, 1, 1, true);
}

// The calls in this code use two settings: grey and not interactable when there is nothing to
// save, white and interactable when there are unsaved edits. The button that resets a single
// control is not affected, since it depends on the selection.
void MobileHUDHandle::SetState(float r, float g, float b, float a, bool interactable) {
    const engine::Color c{r, g, b, a};
    if (saveText) saveText->color = c;
    if (resetText) resetText->color = c;
    if (saveButton) saveButton->SetInteractable(interactable);
    if (resetAllButton) resetAllButton->SetInteractable(interactable);
    saveShining = interactable;
}

void MobileHUDHandle::SetAsCurrent(FixedHUDBase* control) {
    // A null control clears the selection but leaves the side panel as it was; callers that
    // deselect hide the panel themselves.
    currentInputEditing_ = engine::Ref<FixedHUDBase>(control);
    if (!control) return;
    SetText(nameSelectedText, control->effectiveInputName());
    HingeReset(control);
    if (sideInfo) sideInfo->gameObject().SetActive(true);
}

void MobileHUDHandle::HingeReset(FixedHUDBase* control) {
    if (!control || !control->buttonHUDMatchObject) return;
    const CustomHUDItem& item = *control->buttonHUDMatchObject;
    // Both values are read before a slider is touched. Setting a slider may call back into
    // OnScaleChanged or OnTransparencyChanged, which write to the item, and the labels should
    // still show what was stored.
    const float scale = item.scaleValue, alpha = item.transparencyValue;
    if (scaleSlider) {
        scaleSlider->SetInteractable(item.Supports(EditableLevel::Scale));
        scaleSlider->SetValue(scale);
    }
    SetText(scaleText, Fixed2(scale));
    if (tranSlider) {
        tranSlider->SetInteractable(item.Supports(EditableLevel::Transparency));
        tranSlider->SetValue(alpha);
    }
    SetText(tranText, Fixed2(alpha));
}

// Keeps the side panel next to the selected control and on the side facing the middle of the
// screen. On a 1920 by 1080 screen with a panel 300 wide, a control at (400, 200) puts it at (720,
// 230), and one at (1500, 800) puts it at (1180, 770).
void MobileHUDHandle::UpdateHingePosition() {
    FixedHUDBase* c = currentInputEditing_.get();
    if (!c || !sideInfo) return;
    const engine::Vector3 p = c->transform().position();
    const engine::Resolution r = engine::Screen::currentResolution();
    float width = 0;
    if (auto* rt = sideInfo->gameObject().GetComponent<engine::RectTransform>()) width = rt->sizeDelta.x;
    // The screen's integer half.
    const int halfWidth = r.width / 2, halfHeight = r.height / 2;
    // A control exactly on the middle line is not below the half, so its panel goes to the left
    // and downwards.
    const float dx = p.x < float(halfWidth) ? width + 20 : -(width + 20);
    const float dy = p.y < float(halfHeight) ? 30.0f : -30.0f;
    PlaceAtScreenPoint(sideInfo->gameObject(), {p.x + dx, p.y + dy});
}

void MobileHUDHandle::ResetSelectedItem() {
    FixedHUDBase* c = currentInputEditing_.get();
    if (!c || !c->buttonHUDMatchObject || !loadedHUDProfile) return;
    // Reloads just this item from the profile's data; the other controls keep their unsaved edits.
    // Position, size and alpha are then applied from the item, before the panel is moved to the
    // control's new place.
    loadedHUDProfile->LoadDataItem(c->buttonHUDMatchObject);
    const CustomHUDItem& item = *c->buttonHUDMatchObject;
    const engine::Vector2 p = item.GetPositionVector();
    PlaceAtScreenPoint(c->gameObject(), p);
    c->thisComp().SetSizeDelta(item.GetScaleVector());
    c->UpdateAlphaValues(item.transparencyValue);
    UpdateHingePosition();
    SetAsCurrent(c);
}

void MobileHUDHandle::ResetAll() {
    // The rebuild loads the profile's data again and respawns the category. currentIndex is a
    // public field, so it is clamped before it is used as an index.
    if (!HUDSAllowed.empty())
        UpdateHUDCategory(HUDSAllowed[size_t(std::clamp(currentIndex, 0, int(HUDSAllowed.size()) - 1))], PlayerSide::None,
                          ButtonMode::Edit, nullptr);
    SetText(nameSelectedText, "");
    if (sideInfo) sideInfo->gameObject().SetActive(false);
    currentInputEditing_.reset();
    SetState(0.5f, 0.5f, 0.5f, 1, false);
}

// The only place in this code that writes the layout out. The buttons go grey afterwards, until
// the next edit calls SetState again.
void MobileHUDHandle::Save() {
    if (loadedHUDProfile) loadedHUDProfile->SaveLocalHUD();
    SetState(0.5f, 0.5f, 0.5f, 1, false);
}

void MobileHUDHandle::OpenHeader() {
    if (headerInfo) headerInfo->gameObject().SetActive(true);
}

void MobileHUDHandle::CloseHeader() {
    if (headerInfo) headerInfo->gameObject().SetActive(false);
}

// Brings the pause menu back first, if one was set, then unhooks the widgets and destroys the
// editor. Nothing is saved on the way out.
void MobileHUDHandle::Exit() {
    if (engine::GameObject* menu = pauseMenu.get()) menu->SetActive(true);
    DisableInEditorMode();
    engine::Destroy(&gameObject());
}

// Steps through HUDSAllowed and wraps at both ends; 0 means back and anything else forward. With
// three categories, going forward from index 2 gives 0, and going back from 0 gives 2.
void MobileHUDHandle::SwitchHUD(int direction) {
    if (HUDSAllowed.empty()) return;
    const int last = int(HUDSAllowed.size()) - 1;
    if (direction == 0)
        currentIndex = currentIndex <= 0 ? last : currentIndex - 1;
    else
        currentIndex = currentIndex >= last ? 0 : currentIndex + 1;
    currentIndex = std::clamp(currentIndex, 0, last);
    SetText(nameHUDSelectedText, KindName(HUDSAllowed[size_t(currentIndex)]));
    UpdateHUDCategory(HUDSAllowed[size_t(currentIndex)], PlayerSide::None, ButtonMode::Edit, nullptr);
    SetText(nameSelectedText, "");
    // The controls of the old category are gone after the rebuild, so the selection, its name and
    // the side panel are cleared with them.
    currentInputEditing_.reset();
    SetState(0.5f, 0.5f, 0.5f, 1, false);
    if (sideInfo) sideInfo->gameObject().SetActive(false);
}

// Without a selection nothing moves, and UpdateHingePosition returns early for the same reason.
void MobileHUDHandle::ShiftUpDown(float value) {
    if (FixedHUDBase* c = currentInputEditing_.get()) c->UpDown(value);
    UpdateHingePosition();
}

void MobileHUDHandle::ShiftLeftRight(float value) {
    if (FixedHUDBase* c = currentInputEditing_.get()) c->LeftRight(value);
    UpdateHingePosition();
}

// Removes every listener on these widgets, including any added by other code, not just the ones
// bound in InitializeInEditorMode.
void MobileHUDHandle::DisableInEditorMode() {
    if (scaleSlider) scaleSlider->onValueChanged.RemoveAllListeners();
    if (tranSlider) tranSlider->onValueChanged.RemoveAllListeners();
    for (const auto* b : {&resetButton, &saveButton, &resetAllButton, &openButton, &closeButton, &exitButton, &rightButton,
                          &leftButton})
        if (*b) (*b)->onClick.RemoveAllListeners();
}

MobileHUDHandle* OpenLayoutEditor(engine::Transform* parent) {
    engine::GameObject* go = SpawnControlTemplate(kHUDEditorTemplate, parent);
    MobileHUDHandle* editor = go ? go->GetComponent<MobileHUDHandle>() : nullptr;
    if (!editor) {
        engine::Debug::LogErrorf("The HUD layout editor template '{}' has no layout editor", kHUDEditorTemplate);
        // A template that spawned but lacks the editor component is destroyed again, so a failed
        // open leaves no object behind in the scene.
        if (go) engine::Destroy(go);
        return nullptr;
    }
    editor->InitializeInEditorMode();
    return editor;
}

}  // namespace quelmark::touch
