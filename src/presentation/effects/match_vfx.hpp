#pragma once
// Visual effects of the menu and match screens: authored video effects played into a raw
// image through the effects manager, the fade-in panels of a found match and a match's end,
// a sprite flip-book, a start video followed by a looping idle video, and two background
// helpers (fit to the screen width, a slowly panning slide show).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace engine {
class Image;
class RawImage;
class RectTransform;
class Sprite;
class VideoPlayer;
}  // namespace engine

namespace quelmark::presentation {

// One prepared clip to play: its key, how long (-1: until it ends) and whether it loops.
struct VFXAnimationClip {
    std::string animationClipID;
    float duration = -1;
    bool loop = false;
};

// A main clip, optionally followed by another one once the main clip finishes.
struct AnimationClipToPlayProperties {
    VFXAnimationClip mainClip;
    bool playerOtherClipAfterMainFinished = false;
    VFXAnimationClip otherClip;
    // The main clip's key and, when the other clip follows, the other clip's key.
    std::vector<std::string> GetClipIDs() const;
};

// Plays its list of video effects, one entry per call, into its raw image.
class VFXAnimationHandler : public engine::Component {
public:
    std::vector<AnimationClipToPlayProperties> animationClipsToPlay;
    bool startFirstClipOnAwake = false;
    std::string overridingVideo;  // authored, not used
    int32_t cachedIndex = 0;
    engine::Ref<engine::RawImage> image;
    bool isPlaying = false;
    bool alreadyPlayedBeforeVFXLoaded = false;

    // The entry at cachedIndex, then the index moves on; past the list: "No more video data in list".
    void MoveToNextVideoClip();
    // The entry at the index, or the first whose main clip has the key.
    void MoveToNextVideoClip(int32_t specifyVideo);
    void MoveToNextVideoClip(const std::string& specifyVideo);
    void PlayClip(const AnimationClipToPlayProperties& clip);
    void PlayClip(const VFXAnimationClip& clip);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    const char* typeName() const override { return "VFXAnimationHandler"; }

private:
    void PreloadFinished();
    bool listening_ = false;
};

// Fades in its objects MaxDelay seconds after it is enabled.
class MatchFoundVFX : public engine::Component {
public:
    float MaxDelay = 1;
    std::vector<engine::Ref<engine::GameObject>> listToFade;

    void Testimng();
    // Every object's image (or else text) to alpha 0, then this object off.
    void DoOut();
    // This object and every descendant without an animator.
    void FetchAllChildObjects();
    void OnEnable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "MatchFoundVFX"; }

private:
    engine::Routine FadeInAfterDelay();
};

struct MatchEndScreenSetting {
    std::vector<engine::Ref<engine::GameObject>> objectsToFadeIn;
    float maxDelay = 0;
    float maxLastingOfText = 3.5f;
};

// The match-end panel: after maxDelay real seconds its objects fade in, and maxLastingOfText
// real seconds later they are switched off.
class MatchStatusVFX : public engine::Component {
public:
    MatchEndScreenSetting matchEndScreenSetting;
    float MaxDelay = 1;  // authored, not used

    void Testing();
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "MatchStatusVFX"; }

private:
    engine::Routine Show();
    void Deactivate();
};

// A flip-book: every sprite of the list in order, one every _timer seconds.
class MatchTimerVFX : public engine::Component {
public:
    engine::Ref<engine::Image> currentImage;
    float _timer = 0.1f;
    std::vector<std::shared_ptr<engine::Sprite>> listOfSprites;
    // In data files the sprites come from a sheet: a texture of spriteSheetFrames equal cells
    // side by side, cut left to right into an empty listOfSprites when the component wakes.
    engine::AssetReference spriteSheet;
    int32_t spriteSheetFrames = 0;

    void Awake() override;
    void PlayImages();
    void StopImages();
    const char* typeName() const override { return "MatchTimerVFX"; }

private:
    engine::Routine Flip();
    engine::RoutineHandle routine_;
};

// Plays the start video once, then switches to the looping idle video.
class VideoSwapper : public engine::Component {
public:
    engine::Ref<engine::VideoPlayer> StartVideo;
    engine::Ref<engine::VideoPlayer> IdleVideo;
    bool isReady = false;

    void Start() override;
    void OnEndOfFrame() override;
    void OnDestroy() override;
    const char* typeName() const override { return "VideoSwapper"; }

private:
    void StartFinished(engine::VideoPlayer* player);
    bool listening_ = false;
};

// Grows the background by the difference between the canvas width and referenceWidth, top and
// bottom when the canvas is wider, left and right otherwise.
class BackgroundAdjuster : public engine::Component {
public:
    int32_t referenceWidth = 1920;
    engine::Ref<engine::RectTransform> selfRectTransform;
    engine::Ref<engine::RectTransform> currentCanvas;

    void Start() override;
    const char* typeName() const override { return "BackgroundAdjuster"; }
};

// A slide show whose current slide shrinks slowly and gives way to the next after slideLength.
class BackgroundPanning : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> bgSlides;
    int32_t currentSlide = 0;
    float shrinkSpeed = 0.5f;
    float slideLength = 10;
    engine::Vector2 defaultSize{1920, 1080};
    engine::Ref<engine::Image> currentImage;
    engine::Ref<engine::Image> nextImage;
    engine::RoutineHandle currentPanning;
    engine::RoutineHandle nextPanning;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "BackgroundPanning"; }

private:
    engine::Routine Pan(engine::Ref<engine::Image> slide);
    void Swap();
};

// A button effect hook with nothing to do yet.
class VFXButton : public engine::Component {
public:
    bool CanStartUp = false;
    void Start() override {}
    void StartUpTrigger() {}
    void InteractionTrigger() {}
    const char* typeName() const override { return "VFXButton"; }
};

}  // namespace quelmark::presentation
