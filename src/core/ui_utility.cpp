/*
 * Implements small UI components: buttons that share a selection, a cooldown button, a sliding
 * panel, fades, language images and the hiding of on-screen controls. Those that react to global
 * events join them on start or enable and leave with the same binding on destroy or disable. Timed
 * changes run as coroutines; the cooldown and the panel keep a handle so that a new run replaces
 * the old one. For fades, the base class fixes the order of steps while the mass and single
 * workers prepare the starting alpha.
 */
#include "core/ui_utility.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/services/frontend_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// ---------------------------------------------------------------- button extension

void ButtonExtension::ModifyExtendedGraphics(const std::vector<engine::Ref<engine::GameObject>>& objects, bool state) {
    // Only the image and text components are switched; the objects themselves stay active. Missing
    // objects are skipped.
    for (auto& ref : objects) {
        engine::GameObject* go = ref.get();
        if (!go) continue;
        if (auto* image = go->GetComponent<engine::Image>()) image->SetEnabled(state);
        if (auto* text = go->GetComponent<engine::Text>()) text->SetEnabled(state);
    }
}

void ButtonExtension::Start() {
    if (!currentButton) currentButton = GetComponent<engine::Button>();
    ButtonTappedEvent::AddGlobalListener(engine::Delegate<int32_t>::Bind<&ButtonExtension::OnButtonTapped>(this));
    if (currentButton) {
        currentButton->onClick.AddListener(engine::Delegate<>::Bind<&ButtonExtension::Tapped>(this));
        // Kept apart from currentButton, which is a changeable field, so that OnDestroy reaches
        // the button that was really subscribed.
        subscribedButton_ = currentButton;
    }
}

void ButtonExtension::Tapped() {
    selected = true;
    if (currentButton) buttonTappedEvent.Invoke(currentButton->GetInstanceID());
    ModifyExtendedGraphics(true);
}

void ButtonExtension::OnButtonTapped(int32_t instanceId) {
    if (!resetOnSelect) return;
    // A button's own tap must not clear its selection. With buttons 10, 20 and 30, a tap on 20
    // resets 10 and 30 if they have resetOnSelect, while 20 stays selected. A component without a
    // button is reset by any tap.
    if (currentButton && instanceId == currentButton->GetInstanceID()) return;
    selected = false;
    ModifyExtendedGraphics(false);
}

void ButtonExtension::OnPointerEnter(engine::PointerEventData&) {
    if (resetOnHover && !selected) ModifyExtendedGraphics(true);
}

void ButtonExtension::OnPointerExit(engine::PointerEventData&) {
    // A selected button keeps its graphics when the pointer leaves; only a tap on another button
    // switches them off.
    if (resetOnHover && !selected) ModifyExtendedGraphics(false);
}

void ButtonExtension::OnDestroy() {
    ButtonTappedEvent::RemoveGlobalListener(engine::Delegate<int32_t>::Bind<&ButtonExtension::OnButtonTapped>(this));
    if (subscribedButton_) subscribedButton_->onClick.RemoveAllListeners();
}

void ButtonExtension::AddAllImageComponents() {
    // Clearing first keeps repeated calls from growing the list. An object with both an image and
    // a text is listed twice, which only sets the same state twice.
    targetGraphicExtended.clear();
    for (auto* i : GetComponentsInChildren<engine::Image>(true)) targetGraphicExtended.emplace_back(&i->gameObject());
    for (auto* t : GetComponentsInChildren<engine::Text>(true)) targetGraphicExtended.emplace_back(&t->gameObject());
}

void SimpleIPointerButton::OnPointerDown(engine::PointerEventData&) { onPointerDown.Invoke(); }

// ---------------------------------------------------------------- cooldown button

void CooldownButton::Awake() {
    // The plain label is kept apart from the shown one because the countdown builds each text from
    // it; reading the shown text back would pile up suffixes. A positive textID takes precedence
    // over the text already on the label.
    if (textID > 0)
        cachedText = Localization::QuickFetch(textID);
    else if (text)
        cachedText = text->text;
}

void CooldownButton::SetLabel(const std::string& s) {
    if (text) text->text = s;
}

void CooldownButton::StopCountdown() {
    if (countdown_.running()) {
        StopRoutine(countdown_);
        // Set only when a running countdown was cut off, since just then the button is left
        // blocked with no routine to free it.
        interrupted_ = true;
    }
    countdown_ = {};
}

void CooldownButton::OnEnable() {
    StopCountdown();
    // A countdown cut short by a disable left the button blocked; it is usable again.
    if (interrupted_ && button) button->SetInteractable(true);
    interrupted_ = false;
    // Starts again from the full time; the rest of an interrupted countdown is not resumed.
    if (startOnEnable) countdown_ = StartRoutine(Countdown());
}

void CooldownButton::StartCooldown() {
    StopCountdown();
    // The new countdown blocks the button and frees it at its end, so the interruption just
    // recorded needs no repair.
    interrupted_ = false;
    countdown_ = StartRoutine(Countdown());
}

void CooldownButton::OnDisable() {
    StopCountdown();
    // The stopped routine can no longer restore the label, which may still show a remaining count.
    SetLabel(cachedText);
}

engine::Routine CooldownButton::Countdown() {
    if (button) button->SetInteractable(false);
    // Truncated toward zero; also a negative time or one beyond the integer range ends at once.
    int64_t n = std::isfinite(cooldownTime) && cooldownTime > 0 ? int64_t(std::min(cooldownTime, 1e9f)) : 0;
    // A time of 3.7 gives n = 3, so the label shows (3), (2) and (1) for one second each before
    // the plain text returns. Real time is used, so a paused or slowed game clock does not hold
    // the button back. With n = 0 the button is blocked and freed in the same step.
    while (n > 0) {
        SetLabel(fmt::format("{0} ({1})", cachedText, n));
        co_await engine::WaitSecondsRealtime{1.0f};
        --n;
    }
    SetLabel(cachedText);
    if (button) button->SetInteractable(true);
}

// ---------------------------------------------------------------- scroll in and out

void ScrollInOutElement::OnEnable() {
    // Replaces the configured openWidth with the width the rect has at this moment.
    if (useDefaultSizeAsOpen && modifiedRect) openWidth = modifiedRect->sizeDelta.x;
}

void ScrollInOutElement::ButtonToggle() {
    // Two motions at once would pull the width in opposite directions.
    if (motion_.running()) StopRoutine(motion_);
    // The motion and the arrows use the state before the flip. Pressing while isOpen is true
    // starts a closing motion, shows openArrow, hides closedArrow and then sets isOpen to false.
    motion_ = StartRoutine(Motion(isOpen));
    if (openArrow) openArrow->SetActive(isOpen);
    if (closedArrow) closedArrow->SetActive(!isOpen);
    isOpen = !isOpen;
}

engine::Routine ScrollInOutElement::Motion(bool closing) {
    // Tested again after each wait, so the motion ends if the rect goes away meanwhile.
    while (modifiedRect) {
        engine::Vector2 size = modifiedRect->sizeDelta;
        if (closing ? !(size.x > closedWidth) : !(size.x <= openWidth)) co_return;
        engine::Vector2 target{closing ? closedWidth : openWidth, size.y};
        // Despite its name, lerpSpeed is a constant speed in units per second, and MoveTowards
        // does not pass the target. At speed 500 and a fixed step of 0.02 seconds the width
        // changes by 10 per step, so closing from 300 to 100 takes 20 steps. The height is kept.
        modifiedRect->SetSizeDelta(engine::Vector2::MoveTowards(size, target, lerpSpeed * engine::Time::fixedDeltaTime()));
        co_await engine::WaitFixedStep{};
    }
}

// ---------------------------------------------------------------- fades

void FadeWorker::Start() {
    // This hook and OnEnable test the same flag in opposite ways, so only one of them starts the
    // fade: Start once, or OnEnable each time the component is enabled.
    if (!useFadeOnEnable) StartFade();
}

void FadeWorker::OnEnable() {
    if (useFadeOnEnable) StartFade();
}

void FadeWorker::StartFade() { StartRoutine(Fade()); }

engine::Routine FadeWorker::Fade() {
    // Preparation comes before the delay, so an opaque object about to fade in is already
    // invisible while it waits instead of showing first and then vanishing.
    if (!Prepare()) co_return;
    co_await engine::WaitSeconds{delay};
    // Asked for after the wait, because the object may have gone in the meantime.
    engine::GameObject* target = FadeTarget();
    if (!target) co_return;
    if (fadeOut)
        FrontendFx::FadeOut(target, nullptr, useCustomFadeout ? &FadeOutCustomCurve : nullptr, 1.0f);
    else
        FrontendFx::FadeIn(target, nullptr, useCustomFadein ? &FadeInCustomCurve : nullptr, 1.0f);
}

namespace {
// Sets the alpha a fade starts from. Before a fade-in only a fully opaque graphic is set to 0; one
// at 0.5 keeps its value. Before a fade-out, anyNonNegative raises every alpha from 0 up to 1,
// while without it only an alpha of 0 or less is raised. A graphic at 0.4 thus starts at 1 in a
// single fade and stays at 0.4 in a mass fade.
template <class G>
void PrepareAlpha(engine::GameObject& go, bool fadeOut, bool anyNonNegative) {
    G* g = go.GetComponent<G>();
    if (!g) return;
    float a = g->alpha();
    if (!fadeOut && a >= 1)
        g->SetAlpha(0);
    else if (fadeOut && (anyNonNegative ? a >= 0 : a <= 0))
        g->SetAlpha(1);
}
}  // namespace

bool MassFadeWorker::Prepare() {
    // False ends the fade at once, before the delay.
    if (childCachedObjects.empty()) return false;
    for (auto& child : childCachedObjects) {
        if (!child) continue;
        PrepareAlpha<engine::Text>(child->gameObject(), fadeOut, false);
        PrepareAlpha<engine::Image>(child->gameObject(), fadeOut, false);
    }
    return true;
}

void MassFadeWorker::FetchChildObjects() {
    // Refetching replaces the list, so no child is entered twice. Inactive children are included.
    childCachedObjects.clear();
    for (auto* t : GetComponentsInChildren<engine::Transform>(true)) childCachedObjects.emplace_back(t);
}

bool SingleFadeWorker::Prepare() {
    if (!objectToFade) return false;
    PrepareAlpha<engine::Text>(objectToFade->gameObject(), fadeOut, true);
    PrepareAlpha<engine::Image>(objectToFade->gameObject(), fadeOut, true);
    return true;
}

// Ignores the requested alpha, so a fade made through this call leaves the image unchanged.
void ResistOverAlpha::ChangeAlpha(float) {}

void ResistOverAlpha::OnValidate() {
    if (!image) image = GetComponent<engine::Image>();
}

// ---------------------------------------------------------------- language images

void LocalizationImageSwapping::Awake() {
    if (!image) image = GetComponent<engine::Image>();
    for (auto& entry : languageSpriteAssets) {
        // The first entry that loads wins for its language. A failed load stores nothing, so a
        // later entry for the same language still gets its turn.
        if (entry.sprite.empty() || languageSprites.count(entry.language)) continue;
        auto handle = engine::LoadAsset<engine::Sprite>(entry.sprite.address);
        // Blocks until the sprite is loaded, so the first UpdateImage in Start already finds the
        // full map.
        handle.WaitForCompletion();
        if (auto s = handle.shared()) languageSprites[entry.language] = std::move(s);
        // Released only after the map has taken its own shared pointer to the sprite.
        handle.Release();
    }
}

void LocalizationImageSwapping::Start() {
    // The event reports later changes only, so the current language has to be applied here.
    UpdateImage();
    LanguageUpdateEvent::AddGlobalListener(engine::Delegate<>::Bind<&LocalizationImageSwapping::UpdateImage>(this));
}

void LocalizationImageSwapping::OnDestroy() {
    LanguageUpdateEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&LocalizationImageSwapping::UpdateImage>(this));
}

void LocalizationImageSwapping::UpdateImage() {
    if (languageSprites.empty()) return;
    auto it = languageSprites.find(Localization::CurrentLanguage());
    // A language without a sprite falls back to English; if that is missing too, the image keeps
    // what it shows.
    if (it == languageSprites.end()) it = languageSprites.find(engine::SystemLanguage::English);
    if (it != languageSprites.end() && image) image->sprite = it->second;
}

// ---------------------------------------------------------------- virtual controls

void VirtualControlsDisabler::Apply(PlatformType type) {
    // Only ever deactivates. Showing the controls again is up to whoever activates the object,
    // after which OnEnable checks the platform anew.
    if (type != PlatformType::Mobile) gameObject().SetActive(false);
}

void VirtualControlsDisabler::OnEnable() {
    // Joins before Apply, which may deactivate the object and so run OnDisable. In the reverse
    // order the removal would come first and the listener would stay behind on a hidden object.
    PlatformTypeChangedEvent::AddGlobalListener(engine::Delegate<PlatformType>::Bind<&VirtualControlsDisabler::Apply>(this));
    Apply(PlatformHandler::platformType());
}

void VirtualControlsDisabler::OnDisable() {
    PlatformTypeChangedEvent::RemoveGlobalListener(
        engine::Delegate<PlatformType>::Bind<&VirtualControlsDisabler::Apply>(this));
}

}  // namespace quelmark

#include "core/event_fields.hpp"
#include "engine/reflect.hpp"

using QmButtonExtension = quelmark::ButtonExtension;
QM_REFLECT(QmButtonExtension) {
    using T = quelmark::ButtonExtension;
    // Lists the configured fields only; run-time state such as selected is left out.
    engine::reflect::Type<T>("ButtonExtension")
        .Base<engine::Component>()
        .Field("resetOnSelect", &T::resetOnSelect)
        .Field("resetOnHover", &T::resetOnHover)
        .Field("currentButton", &T::currentButton)
        .Field("targetGraphicExtended", &T::targetGraphicExtended);
}
using QmSimpleIPointerButton = quelmark::SimpleIPointerButton;
QM_REFLECT(QmSimpleIPointerButton) {
    engine::reflect::Type<quelmark::SimpleIPointerButton>("SimpleIPointerButton")
        .Base<engine::Component>()
        .Field("onPointerDown", &quelmark::SimpleIPointerButton::onPointerDown);
}
using QmCooldownButton = quelmark::CooldownButton;
QM_REFLECT(QmCooldownButton) {
    using T = quelmark::CooldownButton;
    engine::reflect::Type<T>("CooldownButton")
        .Base<engine::Component>()
        .Field("button", &T::button)
        .Field("text", &T::text)
        .Field("cooldownTime", &T::cooldownTime)
        .Field("startOnEnable", &T::startOnEnable)
        .Field("textID", &T::textID)
        .Method("StartCooldown", &T::StartCooldown);
}
using QmScrollInOutElement = quelmark::ScrollInOutElement;
QM_REFLECT(QmScrollInOutElement) {
    using T = quelmark::ScrollInOutElement;
    engine::reflect::Type<T>("ScrollInOutElement")
        .Base<engine::Component>()
        .Field("isOpen", &T::isOpen)
        .Field("useDefaultSizeAsOpen", &T::useDefaultSizeAsOpen)
        .Field("openWidth", &T::openWidth)
        .Field("closedWidth", &T::closedWidth)
        .Field("lerpSpeed", &T::lerpSpeed)
        .Field("modifiedRect", &T::modifiedRect)
        .Field("openArrow", &T::openArrow)
        .Field("closedArrow", &T::closedArrow)
        .Method("ButtonToggle", &T::ButtonToggle);
}
using QmMassFadeWorker = quelmark::MassFadeWorker;
QM_REFLECT(QmMassFadeWorker) {
    using T = quelmark::MassFadeWorker;
    // The shared fade settings are listed here and again for SingleFadeWorker, since both name
    // engine::Component as their base. A new shared setting has to be added in both places.
    engine::reflect::Type<T>("MassFadeWorker")
        .Base<engine::Component>()
        .Field("fadeOut", &T::fadeOut)
        .Field("useFadeOnEnable", &T::useFadeOnEnable)
        .Field("useCustomFadein", &T::useCustomFadein)
        .Field("useCustomFadeout", &T::useCustomFadeout)
        .Field("delay", &T::delay)
        .Field("FadeInCustomCurve", &T::FadeInCustomCurve)
        .Field("FadeOutCustomCurve", &T::FadeOutCustomCurve)
        .Field("childCachedObjects", &T::childCachedObjects);
}
using QmSingleFadeWorker = quelmark::SingleFadeWorker;
QM_REFLECT(QmSingleFadeWorker) {
    using T = quelmark::SingleFadeWorker;
    engine::reflect::Type<T>("SingleFadeWorker")
        .Base<engine::Component>()
        .Field("fadeOut", &T::fadeOut)
        .Field("useFadeOnEnable", &T::useFadeOnEnable)
        .Field("useCustomFadein", &T::useCustomFadein)
        .Field("useCustomFadeout", &T::useCustomFadeout)
        .Field("delay", &T::delay)
        .Field("FadeInCustomCurve", &T::FadeInCustomCurve)
        .Field("FadeOutCustomCurve", &T::FadeOutCustomCurve)
        .Field("objectToFade", &T::objectToFade);
}
using QmResistOverAlpha = quelmark::ResistOverAlpha;
QM_REFLECT(QmResistOverAlpha) {
    engine::reflect::Type<quelmark::ResistOverAlpha>("ResistOverAlpha")
        .Base<engine::Component>()
        .Field("image", &quelmark::ResistOverAlpha::image);
}
using QmLanguageSprite = quelmark::LanguageSprite;
QM_REFLECT(QmLanguageSprite) {
    engine::reflect::Type<quelmark::LanguageSprite>("LanguageSprite")
        .Field("language", &quelmark::LanguageSprite::language)
        .Field("sprite", &quelmark::LanguageSprite::sprite);
}
using QmLocalizationImageSwapping = quelmark::LocalizationImageSwapping;
QM_REFLECT(QmLocalizationImageSwapping) {
    // Registers the entry type first, because the asset list below consists of such entries.
    QmReflect_QmLanguageSprite();
    // The name languageSprites stands for languageSpriteAssets, the configured list, and not for
    // the member of that name, which Awake fills with loaded sprites.
    engine::reflect::Type<quelmark::LocalizationImageSwapping>("LocalizationImageSwapping")
        .Base<engine::Component>()
        .Field("image", &quelmark::LocalizationImageSwapping::image)
        .Field("languageSprites", &quelmark::LocalizationImageSwapping::languageSpriteAssets)
        .Method("UpdateImage", &quelmark::LocalizationImageSwapping::UpdateImage);
}
using QmVirtualControlsDisabler = quelmark::VirtualControlsDisabler;
QM_REFLECT(QmVirtualControlsDisabler) {
    engine::reflect::Type<quelmark::VirtualControlsDisabler>("VirtualControlsDisabler").Base<engine::Component>();
}
