// The touch controls in the reflection registry, the control templates' loading and the
// template textures' sprites.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/texture.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/popups.hpp"
#include "hud/touch/selection_wheel.hpp"
#include "hud/touch/touch_control.hpp"
#include "weapons/useable.hpp"
#include "weapons/useable_events.hpp"

namespace quelmark::touch {

// Gives null for an empty reference, a failed load or a texture without area, so callers must
// handle a missing sprite. Otherwise the sprite covers the whole texture with its pivot in the
// middle: 128 by 64 gives the rect 0, 0, 128, 64.
std::shared_ptr<engine::Sprite> TextureSprite(const engine::AssetReference& texture) {
    if (texture.empty()) return nullptr;
    auto t = engine::LoadAssetNow<engine::Texture2D>(texture.address);
    if (!t || t->width <= 0 || t->height <= 0) return nullptr;
    return engine::Sprite::Create(t, engine::Rect{0, 0, float(t->width), float(t->height)}, {0.5f, 0.5f});
}

namespace {

// The (template, control type) pairs already reported.
std::set<std::pair<std::string, std::string>>& Reported() {
    // Built on first use and not cleared here, so a pair that was reported stays silent for the
    // rest of the run.
    static std::set<std::pair<std::string, std::string>> reported;
    return reported;
}

// Walks the object and then its children, depth first, asking each HUD control which parts it
// lacks. It reports and changes nothing: a control with missing parts stays in the template.
void CheckParts(engine::GameObject& go, const std::string& address) {
    for (FixedHUDBase* control : go.GetComponents<FixedHUDBase>()) {
        std::vector<const char*> missing;
        control->MissingParts(missing);
        // The order of the tests matters: emplace runs only when something is missing, so complete
        // controls do not enter the set. Its second value is false for a known pair, which means
        // that two incomplete buttons of one type in one template give a single error, for the
        // first one found.
        if (missing.empty() || !Reported().emplace(address, control->typeName()).second) continue;
        std::string parts;
        // Joins the names with commas, so "icon" and "text" become "icon, text". The pointers are
        // read after MissingParts has returned, so an override must add strings that outlive the
        // call, such as literals.
        for (const char* m : missing) parts += (parts.empty() ? "" : ", ") + std::string(m);
        engine::Debug::LogErrorf("Control template '{}': its {} on '{}' has no {}; it runs without them", address,
                                 control->typeName(), go.GetName(), parts);
    }
    // The same address goes down the tree, so errors deep inside name the template that was
    // spawned and not just the child object. An object without children ends the recursion.
    for (size_t i = 0; i < go.transform().childCount(); ++i) CheckParts(go.transform().GetChild(i)->gameObject(), address);
}

}  // namespace

// A failed Instantiate comes back as null without an error from here, so the caller has to test
// the result. A template with missing parts is still returned.
engine::GameObject* SpawnControlTemplate(const std::string& address, engine::Transform* parent) {
    engine::GameObject* go = engine::Instantiate(address, parent);
    if (go) CheckParts(*go, address);
    return go;
}

// The name takes the address's place as the key for reported errors. Two different prefabs passed
// under one name share that key, and the second one's errors for the same control type would not
// be logged.
engine::GameObject* SpawnControlTemplate(const engine::Prefab& prefab, const std::string& name,
                                         engine::Transform* parent) {
    engine::GameObject* go = engine::Instantiate(prefab, parent);
    if (go) CheckParts(*go, name);
    return go;
}

}  // namespace quelmark::touch

using QmTouchFixedHUDBase = quelmark::touch::FixedHUDBase;
// The alias is needed because the macro builds a function name from its argument, here
// QmReflect_QmTouchFixedHUDBase, and a qualified name with :: cannot be part of an identifier. The
// blocks below follow the same pattern, and RegisterTouchControlTypes calls the functions they
// define.
QM_REFLECT(QmTouchFixedHUDBase) {
    using T = quelmark::touch::FixedHUDBase;
    engine::reflect::Type<T>("FixedHUDBase")
        .Base<engine::Component>()
        .Field("isGenerated", &T::isGenerated)
        .Field("inputName", &T::inputName)
        .Field("finishedSetupEvent", &T::finishedSetupEvent)
        .Field("buttonMode", &T::buttonMode)
        .Field("inputImages", &T::inputImages);
}
using QmTouchFixedHUDItem = quelmark::touch::FixedHUDItem;
QM_REFLECT(QmTouchFixedHUDItem) {
    engine::reflect::Type<quelmark::touch::FixedHUDItem>("FixedHUDItem").Base<quelmark::touch::FixedHUDBase>();
}
using QmTouchFixedOnScreenButton = quelmark::touch::FixedOnScreenButton;
QM_REFLECT(QmTouchFixedOnScreenButton) {
    using T = quelmark::touch::FixedOnScreenButton;
    // The registered name and the C++ member are separate: "cancelIcon" is stored in
    // cancelIconTexture and "icon" in iconTexture. A member can be renamed freely as long as its
    // string stays the same.
    engine::reflect::Type<T>("FixedOnScreenButton")
        .Base<quelmark::touch::FixedHUDBase>()
        .Field("buttonIcon", &T::buttonIcon)
        .Field("itemCountHolder", &T::itemCountHolder)
        .Field("itemCountText", &T::itemCountText)
        .Field("cancelIcon", &T::cancelIconTexture)
        .Field("icon", &T::iconTexture)
        .Field("cooldownCounterText", &T::cooldownCounterText)
        .Field("coolDownImage", &T::coolDownImage)
        .Field("useStaticCooldown", &T::useStaticCooldown)
        .Field("staticCooldownTime", &T::staticCooldownTime)
        .Field("activeColor", &T::activeColor)
        .Field("neutralColor", &T::neutralColor)
        .Field("holdInput", &T::holdInput)
        .Field("toggleWhenClicked", &T::toggleWhenClicked)
        .Field("canChangeColor", &T::canChangeColor)
        .Field("canChangeColorOnDisable", &T::canChangeColorOnDisable)
        .Field("keepActive", &T::keepActive);
}
using QmTouchCounterButton = quelmark::touch::FixedOnScreenCounterButton;
QM_REFLECT(QmTouchCounterButton) {
    // Has no fields of its own; the Base link is what ties it to the icon, cooldown and colour
    // fields of FixedOnScreenButton. A field repeated here would have to be kept in step with that
    // block.
    engine::reflect::Type<QmTouchCounterButton>("FixedOnScreenCounterButton").Base<quelmark::touch::FixedOnScreenButton>();
}
using QmTouchStanceButton = quelmark::touch::StanceButton;
QM_REFLECT(QmTouchStanceButton) {
    engine::reflect::Type<QmTouchStanceButton>("StanceButton").Base<quelmark::touch::FixedOnScreenButton>();
}
using QmTouchAxisButton = quelmark::touch::Fixed1DAxisButton;
QM_REFLECT(QmTouchAxisButton) {
    engine::reflect::Type<QmTouchAxisButton>("Fixed1DAxisButton")
        .Base<quelmark::touch::FixedOnScreenButton>()
        .Field("keyCode", &QmTouchAxisButton::keyCode);
}
using QmTouchHoverButton = quelmark::touch::FixedOnHoverButton;
QM_REFLECT(QmTouchHoverButton) {
    engine::reflect::Type<QmTouchHoverButton>("FixedOnHoverButton").Base<quelmark::touch::FixedOnScreenButton>();
}
using QmTouchFixedTouchControl = quelmark::touch::FixedTouchControl;
QM_REFLECT(QmTouchFixedTouchControl) {
    using T = quelmark::touch::FixedTouchControl;
    // Lists settings and leaves out run-time state such as cachedPointerID and the histories. The
    // smoothing curves are not registered either and come from the LookSmoothing constructor,
    // while fps, allowSmoothing and the dead zone come from saved records. The debug switches are
    // true by default, so data that does not set them leaves them on.
    engine::reflect::Type<T>("FixedTouchControl")
        .Base<quelmark::touch::FixedOnScreenButton>()
        .Field("touchpadInputName", &T::touchpadInputName)
        .Field("resetWhenLocalPlayerDied", &T::resetWhenLocalPlayerDied)
        .Field("showDebugVisualization", &T::showDebugVisualization)
        .Field("showGizmos", &T::showGizmos)
        .Field("showOnScreenDebug", &T::showOnScreenDebug)
        .Field("gizmoScale", &T::gizmoScale)
        .Field("showTouchTrail", &T::showTouchTrail)
        .Field("maxTrailPoints", &T::maxTrailPoints);
}
using QmTouchButtonUsingTouchpad = quelmark::touch::FixedButtonUsingTouchpad;
QM_REFLECT(QmTouchButtonUsingTouchpad) {
    // isAnyTouchpadPressed is left out because claim and unclaim events drive it at run time.
    // Settings such as touchpadInputName and toggleWhenClicked belong to the blocks of its two
    // ancestors.
    engine::reflect::Type<QmTouchButtonUsingTouchpad>("FixedButtonUsingTouchpad")
        .Base<quelmark::touch::FixedTouchControl>();
}
using QmTouchExecuteActionButton = quelmark::touch::FixedExecuteActionButton;
QM_REFLECT(QmTouchExecuteActionButton) {
    // Behaves as its base does and differs in its type name, which gives it its own entry here and
    // its own key in the missing-parts report.
    engine::reflect::Type<QmTouchExecuteActionButton>("FixedExecuteActionButton")
        .Base<quelmark::touch::FixedButtonUsingTouchpad>();
}
using QmTouchCustomJoystick = quelmark::touch::CustomJoystick;
QM_REFLECT(QmTouchCustomJoystick) {
    using T = quelmark::touch::CustomJoystick;
    // Derives from FixedOnScreenButton and not from FixedTouchControl, so touchpadInputName and
    // the debug switches are not among its fields.
    engine::reflect::Type<T>("CustomJoystick")
        .Base<quelmark::touch::FixedOnScreenButton>()
        .Field("movementRange", &T::movementRange)
        .Field("forwardValueRequiredToEnableRunButton", &T::forwardValueRequiredToEnableRunButton)
        .Field("deadzoneRadius", &T::deadzoneRadius)
        .Field("runButton", &T::runButton)
        .Field("stick", &T::stick);
}
using QmTouchLookingJoystick = quelmark::touch::LookingJoystick;
QM_REFLECT(QmTouchLookingJoystick) {
    using T = quelmark::touch::LookingJoystick;
    // A sibling of CustomJoystick, not a child: movementRange and stick are registered again
    // because the two classes hold separate members.
    engine::reflect::Type<T>("LookingJoystick")
        .Base<quelmark::touch::FixedOnScreenButton>()
        .Field("inputADS", &T::inputADS)
        .Field("movementRange", &T::movementRange)
        .Field("canDragImage", &T::canDragImage)
        .Field("stick", &T::stick);
}
using QmTouchJoystickWithInput = quelmark::touch::CustomJoystickWithInput;
QM_REFLECT(QmTouchJoystickWithInput) {
    // Despite its name, its base is LookingJoystick and not CustomJoystick, so it has inputADS and
    // canDragImage but no runButton or deadzoneRadius. The zoom variant below has the same base.
    engine::reflect::Type<QmTouchJoystickWithInput>("CustomJoystickWithInput")
        .Base<quelmark::touch::LookingJoystick>()
        .Field("inputShoot", &QmTouchJoystickWithInput::inputShoot);
}
using QmTouchJoystickWithZoom = quelmark::touch::CustomJoystickWithZoom;
QM_REFLECT(QmTouchJoystickWithZoom) {
    engine::reflect::Type<QmTouchJoystickWithZoom>("CustomJoystickWithZoom").Base<quelmark::touch::LookingJoystick>();
}
using QmTouchWheelEntryRecord = quelmark::touch::SelectionWheelEntry;
QM_REFLECT(QmTouchWheelEntryRecord) {
    using T = quelmark::touch::SelectionWheelEntry;
    // Registered without a Base, as a plain record and not a component. WheelEntry below is the
    // component, and its "type" field is a separate member from the one here.
    engine::reflect::Type<T>("SelectionWheelEntry")
        .Field("icon", &T::iconTexture)
        .Field("size", &T::size)
        .Field("type", &T::type);
}
using QmTouchWheelEntry = quelmark::touch::WheelEntry;
QM_REFLECT(QmTouchWheelEntry) {
    engine::reflect::Type<QmTouchWheelEntry>("WheelEntry")
        .Base<engine::Component>()
        .Field("type", &QmTouchWheelEntry::type);
}
using QmTouchWheelButton = quelmark::touch::FixedSelectionWheelButton;
QM_REFLECT(QmTouchWheelButton) {
    using T = quelmark::touch::FixedSelectionWheelButton;
    // The three background names start with a capital and lack the Texture ending of their
    // members, so they must be kept exactly as written and not adjusted to match the C++ side.
    engine::reflect::Type<T>("FixedSelectionWheelButton")
        .Base<quelmark::touch::FixedOnScreenButton>()
        .Field("WheelBackground", &T::wheelBackgroundTexture)
        .Field("CancelBackground", &T::cancelBackgroundTexture)
        .Field("MaskBackground", &T::maskBackgroundTexture)
        .Field("radiusInPixels", &T::radiusInPixels)
        .Field("offsetY", &T::offsetY)
        .Field("createBorders", &T::createBorders)
        .Field("borderThickness", &T::borderThickness)
        .Field("defaultBorderColor", &T::defaultBorderColor)
        .Field("defaultWheelColor", &T::defaultWheelColor)
        .Field("entries", &T::entries);
}
using QmTouchInputBinder = quelmark::touch::InputBinder;
QM_REFLECT(QmTouchInputBinder) {
    using T = quelmark::touch::InputBinder;
    // The root of the binder chain: the counter binder builds on it, and the detonator and nops
    // binders build on the counter binder. A field added here therefore reaches all three.
    engine::reflect::Type<T>("InputBinder")
        .Base<engine::Component>()
        .Field("buttonName", &T::buttonName)
        .Field("useable", &T::useable)
        .Field("bindingButtonSetupEvent", &T::bindingButtonSetupEvent);
}
using QmTouchCounterBinder = quelmark::touch::InputBinderForCounterButton;
QM_REFLECT(QmTouchCounterBinder) {
    engine::reflect::Type<QmTouchCounterBinder>("InputBinderForCounterButton")
        .Base<quelmark::touch::InputBinder>()
        .Method("SetCounter", &QmTouchCounterBinder::SetCounter);
}
using QmTouchDetonatorBinder = quelmark::touch::InputBinderForDetonator;
QM_REFLECT(QmTouchDetonatorBinder) {
    using T = quelmark::touch::InputBinderForDetonator;
    // SetCounter is not repeated, since it belongs to the counter binder's block, one step up the
    // chain.
    engine::reflect::Type<T>("InputBinderForDetonator")
        .Base<quelmark::touch::InputBinderForCounterButton>()
        .Field("detonatorIcon", &T::detonatorIconTexture)
        .Field("isAbility", &T::isAbility)
        .Method("ChangeButtonIcon", &T::ChangeButtonIcon);
}
using QmTouchNopsBinder = quelmark::touch::InputBinderForNopsGadget;
QM_REFLECT(QmTouchNopsBinder) {
    engine::reflect::Type<QmTouchNopsBinder>("InputBinderForNopsGadget")
        .Base<quelmark::touch::InputBinderForCounterButton>()
        .Field("nopGadget", &QmTouchNopsBinder::nopGadget)
        .Method("OnAuxillaryCooldown", &QmTouchNopsBinder::OnAuxillaryCooldown);
}
using QmTouchFortificationBinder = quelmark::touch::FortificationPopupBinder;
// The base is core's class, which has the same short name in the outer namespace, so it is written
// with its full path; inside touch the short name would mean the derived class itself.
QM_REFLECT(QmTouchFortificationBinder) {
    // The game mode's scenes name core's face "FortificationPopupBinder"; this is the HUD's.
    engine::reflect::Type<QmTouchFortificationBinder>("TouchFortificationPopupBinder")
        .Base<quelmark::FortificationPopupBinder>()
        .Field("fortificationInputName", &QmTouchFortificationBinder::fortificationInputName);
}
using QmTouchCrosshairLogic = quelmark::touch::CrosshairLogic;
QM_REFLECT(QmTouchCrosshairLogic) {
    engine::reflect::Type<QmTouchCrosshairLogic>("CrosshairLogic")
        .Base<engine::Component>()
        .Field("crosshairGO", &QmTouchCrosshairLogic::crosshairGO);
}

using QmTouchMobileHUDHandle = quelmark::touch::MobileHUDHandle;
QM_REFLECT(QmTouchMobileHUDHandle) {
    using T = quelmark::touch::MobileHUDHandle;
    // "loadedHUDProfile" is stored in loadedHUDProfileAddress. That field and mobileHUDList are
    // also filled from code when the factory below creates the handle; the texts, buttons and
    // sliders are not.
    engine::reflect::Type<T>("MobileHUDHandle")
        .Base<engine::Component>()
        .Field("loadedHUDProfile", &T::loadedHUDProfileAddress)
        .Field("mobileHUDList", &T::mobileHUDList)
        .Field("cachedPlaymodeOnlyObjects", &T::cachedPlaymodeOnlyObjects)
        .Field("nameSelectedText", &T::nameSelectedText)
        .Field("nameHUDSelectedText", &T::nameHUDSelectedText)
        .Field("headerInfo", &T::headerInfo)
        .Field("headerInfoParent", &T::headerInfoParent)
        .Field("editorBackground", &T::editorBackground)
        .Field("saveText", &T::saveText)
        .Field("saveButton", &T::saveButton)
        .Field("resetText", &T::resetText)
        .Field("resetAllButton", &T::resetAllButton)
        .Field("openButton", &T::openButton)
        .Field("closeButton", &T::closeButton)
        .Field("exitButton", &T::exitButton)
        .Field("rightButton", &T::rightButton)
        .Field("leftButton", &T::leftButton)
        .Field("tranText", &T::tranText)
        .Field("tranSlider", &T::tranSlider)
        .Field("scaleText", &T::scaleText)
        .Field("scaleSlider", &T::scaleSlider)
        .Field("sideInfo", &T::sideInfo)
        .Field("resetButton", &T::resetButton);
}

// Each block above has one call here, and a new type needs both. The order puts a type after its
// base wherever that base is registered here too, for example FixedTouchControl, then
// FixedButtonUsingTouchpad, then FixedExecuteActionButton.
void quelmark::touch::RegisterTouchControlTypes() {
    QmReflect_QmTouchFixedHUDBase();
    QmReflect_QmTouchFixedHUDItem();
    QmReflect_QmTouchFixedOnScreenButton();
    QmReflect_QmTouchCounterButton();
    QmReflect_QmTouchStanceButton();
    QmReflect_QmTouchAxisButton();
    QmReflect_QmTouchHoverButton();
    QmReflect_QmTouchFixedTouchControl();
    QmReflect_QmTouchButtonUsingTouchpad();
    QmReflect_QmTouchExecuteActionButton();
    QmReflect_QmTouchCustomJoystick();
    QmReflect_QmTouchLookingJoystick();
    QmReflect_QmTouchJoystickWithInput();
    QmReflect_QmTouchJoystickWithZoom();
    QmReflect_QmTouchWheelEntryRecord();
    QmReflect_QmTouchWheelEntry();
    QmReflect_QmTouchWheelButton();
    QmReflect_QmTouchInputBinder();
    QmReflect_QmTouchCounterBinder();
    QmReflect_QmTouchDetonatorBinder();
    QmReflect_QmTouchNopsBinder();
    QmReflect_QmTouchFortificationBinder();
    QmReflect_QmTouchCrosshairLogic();
    QmReflect_QmTouchMobileHUDHandle();
    RegisterPopupTypes();
    // Stores a function that runs later with a root, so the root's code can get a touch HUD
    // without naming MobileHUDHandle. The lambda captures nothing and can be kept for any length
    // of time.
    MobileHUDRoot::factory() = [](MobileHUDRoot& root) {
        // A handle that is already on the object wins: it is neither doubled nor overwritten with
        // the root's values, which also makes a second run on the same root harmless.
        if (root.GetComponent<touch::MobileHUDHandle>()) return;
        auto* hud = root.gameObject().AddComponent<touch::MobileHUDHandle>();
        hud->loadedHUDProfileAddress = root.loadedHUDProfile;
        // The root refers to a GameObject and the handle to a Transform, so the reference is
        // converted. If the root has no list, the handle's reference keeps its default.
        if (engine::GameObject* list = root.mobileHUDList.get())
            hud->mobileHUDList = engine::Ref<engine::Transform>(&list->transform());
    };
    // The listener is a free function bound to no object, so unlike those of FixedTouchControl it
    // has no owner whose destruction would require its removal.
    WeaponsMountedEvent::AddGlobalListener(WeaponsMountedEvent::Listener(&BindHeldItemCounters));
}
