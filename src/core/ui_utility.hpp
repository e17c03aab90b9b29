#pragma once
// Interface utility components that designers put on menu and HUD objects: a selection group
// made of buttons, a plain pointer-down button, a button with a visible cooldown, a panel that
// slides open and shut, fade starters, an image that ignores fades, an image that follows the
// language, and a switch that keeps touch controls only on mobile.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/platform_handler.hpp"
#include "engine/application.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

namespace quelmark {

class ButtonExtension : public engine::Component,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler {
public:
    bool resetOnSelect = false;
    bool resetOnHover = true;
    bool selected = false;
    engine::Ref<engine::Button> currentButton;
    std::vector<engine::Ref<engine::GameObject>> targetGraphicExtended;
    ButtonTappedEvent buttonTappedEvent;

    // Switches the images and texts of the extra objects on or off.
    void ModifyExtendedGraphics(bool state) { ModifyExtendedGraphics(targetGraphicExtended, state); }
    static void ModifyExtendedGraphics(const std::vector<engine::Ref<engine::GameObject>>& objects, bool state);
    void OnButtonTapped(int32_t instanceId);
    // Editing aid: the objects of every image, then every text, on this object and below.
    void AddAllImageComponents();

    void Start() override;
    void OnDestroy() override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    const char* typeName() const override { return "ButtonExtension"; }

private:
    void Tapped();
    engine::Ref<engine::Button> subscribedButton_;
};

class SimpleIPointerButton : public engine::Component, public engine::IPointerDownHandler {
public:
    OnIPointerDownEvent onPointerDown;
    void OnPointerDown(engine::PointerEventData& e) override;
    const char* typeName() const override { return "SimpleIPointerButton"; }
};

class CooldownButton : public engine::Component {
public:
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> text;
    float cooldownTime = 5.0f;
    bool startOnEnable = true;
    int32_t textID = 0;
    std::string cachedText;

    void StartCooldown();
    bool countingDown() const { return countdown_.running(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "CooldownButton"; }

private:
    engine::Routine Countdown();
    void StopCountdown();
    void SetLabel(const std::string& s);
    engine::RoutineHandle countdown_;
    bool interrupted_ = false;  // a countdown was stopped before it ended
};

class ScrollInOutElement : public engine::Component {
public:
    bool isOpen = true;
    bool useDefaultSizeAsOpen = false;
    float openWidth = 845.0f;
    float closedWidth = 0.0f;
    float lerpSpeed = 5.0f;
    engine::Ref<engine::RectTransform> modifiedRect;
    engine::Ref<engine::GameObject> openArrow;
    engine::Ref<engine::GameObject> closedArrow;

    void ButtonToggle();
    bool moving() const { return motion_.running(); }

    void OnEnable() override;
    const char* typeName() const override { return "ScrollInOutElement"; }

private:
    engine::Routine Motion(bool closing);
    engine::RoutineHandle motion_;
};

// Shared part of the two fade starters.
class FadeWorker : public engine::Component {
public:
    bool fadeOut = false;
    bool useFadeOnEnable = false;
    bool useCustomFadein = false;
    bool useCustomFadeout = false;
    float delay = 0.0f;
    engine::AnimationCurve FadeInCustomCurve;
    engine::AnimationCurve FadeOutCustomCurve;

    void StartFade();
    void Start() override;
    void OnEnable() override;

protected:
    // Sets the starting alphas; false ends the fade before it is asked for.
    virtual bool Prepare() = 0;
    virtual engine::GameObject* FadeTarget() = 0;

private:
    engine::Routine Fade();
};

class MassFadeWorker : public FadeWorker {
public:
    std::vector<engine::Ref<engine::Transform>> childCachedObjects;
    // Editing aid: this object's transform and every transform below it.
    void FetchChildObjects();
    const char* typeName() const override { return "MassFadeWorker"; }

protected:
    bool Prepare() override;
    engine::GameObject* FadeTarget() override { return &gameObject(); }
};

class SingleFadeWorker : public FadeWorker {
public:
    engine::Ref<engine::Transform> objectToFade;
    const char* typeName() const override { return "SingleFadeWorker"; }

protected:
    bool Prepare() override;
    engine::GameObject* FadeTarget() override { return objectToFade ? &objectToFade->gameObject() : nullptr; }
};

// Fades hand their alphas to this component instead of setting them, so the image keeps its look.
class ResistOverAlpha : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    void ChangeAlpha(float alpha);
    void OnValidate();
    void Awake() override { OnValidate(); }
    const char* typeName() const override { return "ResistOverAlpha"; }
};

struct LanguageSprite {
    engine::SystemLanguage language = engine::SystemLanguage::English;
    engine::AssetReference sprite;
};

class LocalizationImageSwapping : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    std::map<engine::SystemLanguage, std::shared_ptr<engine::Sprite>> languageSprites;
    // Designer data: the sprites by address, loaded into languageSprites at creation.
    std::vector<LanguageSprite> languageSpriteAssets;

    void UpdateImage();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "LocalizationImageSwapping"; }
};

class VirtualControlsDisabler : public engine::Component {
public:
    void Apply(PlatformType type);
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "VirtualControlsDisabler"; }
};

}  // namespace quelmark
