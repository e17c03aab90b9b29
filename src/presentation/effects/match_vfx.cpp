/*
 * Drives the front-end effects around a match: clips played through the VFXManager, delayed fades
 * through FrontendFx, a sprite countdown, a video hand-over and moving backgrounds. The components
 * do not call each other; control enters through engine callbacks and goes on in routines,
 * listeners or completion callbacks. Listeners are bound to the bare object and have to be removed
 * before it dies, while completion callbacks hold an engine::Ref and check it, because a clip or
 * fade may end after its component is gone.
 */
#include "presentation/effects/match_vfx.hpp"

#include <cstddef>

#include "core/services/frontend_fx_services.hpp"
#include "core/vfx_manager.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/texture.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/video.hpp"

namespace quelmark::presentation {

namespace {

constexpr const char* kNoMoreVideo = "No more video data in list";

using PreloadListener = engine::Delegate<>;
using VideoListener = engine::Delegate<engine::VideoPlayer*>;

// The effects manager while it exists; never makes one.
VFXManager* Manager() { return VFXManager::hasInstance() ? VFXManager::instance() : nullptr; }

}  // namespace

// The main clip comes first, and the other clip is listed only when it is set to follow. OnDisable
// uses the list to tell the manager which clips to reset.
std::vector<std::string> AnimationClipToPlayProperties::GetClipIDs() const {
    std::vector<std::string> ids{mainClip.animationClipID};
    if (playerOtherClipAfterMainFinished) ids.push_back(otherClip.animationClipID);
    return ids;
}

// ---- VFXAnimationHandler

void VFXAnimationHandler::Awake() {
    // The flag pairs one registration with one removal, so a repeated Awake does not add the
    // listener twice.
    if (listening_) return;
    listening_ = true;
    VFXPreLoadFinishedEvent::AddGlobalListener(PreloadListener::Bind<&VFXAnimationHandler::PreloadFinished>(this));
}

void VFXAnimationHandler::OnDestroy() {
    if (!listening_) return;
    listening_ = false;
    // Binds the same method and object as in Awake, which is how the listener to remove is
    // identified.
    VFXPreLoadFinishedEvent::RemoveGlobalListener(PreloadListener::Bind<&VFXAnimationHandler::PreloadFinished>(this));
}

void VFXAnimationHandler::OnEnable() {
    VFXManager* manager = Manager();
    // If the effects are loaded, the first clip starts now and the flag keeps PreloadFinished from
    // starting another one. If they are not, nothing happens here and PreloadFinished starts the
    // clip later.
    if (startFirstClipOnAwake && manager && manager->finishedLoadingVFX()) {
        alreadyPlayedBeforeVFXLoaded = true;
        MoveToNextVideoClip();
    }
}

void VFXAnimationHandler::PreloadFinished() {
    if (startFirstClipOnAwake && !alreadyPlayedBeforeVFXLoaded) MoveToNextVideoClip();
}

void VFXAnimationHandler::OnApplicationPause(bool paused) {
    // Acts only on resuming, and only when no clip counts as playing. It takes the next entry of
    // the list, not the one shown before the pause.
    if (paused || !startFirstClipOnAwake || isPlaying) return;
    engine::Debug::Log("Playing VFX since the game was paused");
    MoveToNextVideoClip();
}

void VFXAnimationHandler::OnDisable() {
    // The next enabling starts from the first entry again.
    cachedIndex = 0;
    VFXManager* manager = Manager();
    if (!manager) return;
    std::vector<std::string> keys;
    // The list returned by GetClipIDs is a temporary that lives as long as the inner loop, so its
    // strings can be moved out instead of copied.
    for (const auto& entry : animationClipsToPlay)
        for (auto& id : entry.GetClipIDs()) keys.push_back(std::move(id));
    manager->ResetVFX(keys, {image.get()});
}

// Plays the entries in order, one for each call. With two entries the first two calls play 0 and
// 1; a third logs the error and leaves the index at 2 until OnDisable sets it back.
void VFXAnimationHandler::MoveToNextVideoClip() {
    if (cachedIndex < 0 || static_cast<size_t>(cachedIndex) >= animationClipsToPlay.size()) {
        engine::Debug::LogError(kNoMoreVideo);
        return;
    }
    const int32_t index = cachedIndex++;
    PlayClip(animationClipsToPlay[static_cast<size_t>(index)]);
}

// Plays the entry at a given index without moving cachedIndex, so the sequence of the overload
// without arguments continues where it was.
void VFXAnimationHandler::MoveToNextVideoClip(int32_t specifyVideo) {
    if (specifyVideo < 0 || static_cast<size_t>(specifyVideo) >= animationClipsToPlay.size()) {
        engine::Debug::LogError(kNoMoreVideo);
        return;
    }
    PlayClip(animationClipsToPlay[static_cast<size_t>(specifyVideo)]);
}

// Searches by the ID of the main clip only, so a clip used just as a follow-up is not found. With
// duplicate IDs the first entry wins.
void VFXAnimationHandler::MoveToNextVideoClip(const std::string& specifyVideo) {
    for (const auto& entry : animationClipsToPlay) {
        if (entry.mainClip.animationClipID != specifyVideo) continue;
        PlayClip(entry);
        return;
    }
    engine::Debug::LogError(kNoMoreVideo);
}

// Plays the main clip and, where the entry asks for it, chains the other clip from the completion
// callback. Without a manager nothing plays and isPlaying keeps its value.
void VFXAnimationHandler::PlayClip(const AnimationClipToPlayProperties& clip) {
    VFXManager* manager = Manager();
    if (!manager) return;
    isPlaying = true;
    // The entry is copied: the list may change while the clip plays.
    engine::Ref<VFXAnimationHandler> self(this);
    // The handler is held by reference handle and resolved when the clip ends, as it may have been
    // destroyed by then. The image is also read at that time, so the follow-up uses the image set
    // at the end of the main clip.
    auto finished = [self, entry = clip] {
        VFXAnimationHandler* handler = self.get();
        if (!handler) return;
        // Stays true across the change to the follow-up clip, so a resume in between does not
        // start another entry.
        handler->isPlaying = entry.playerOtherClipAfterMainFinished;
        if (!entry.playerOtherClipAfterMainFinished) return;
        if (VFXManager* m = Manager())
            m->PlayClip(entry.otherClip.animationClipID, handler->image.get(), nullptr, false, entry.otherClip.duration);
    };
    manager->PlayClip(clip.mainClip.animationClipID, image.get(), std::move(finished), clip.mainClip.loop,
                      clip.mainClip.duration);
}

// Plays a single clip with no follow-up; isPlaying drops as soon as the clip reports its end.
void VFXAnimationHandler::PlayClip(const VFXAnimationClip& clip) {
    VFXManager* manager = Manager();
    if (!manager) return;
    isPlaying = true;
    engine::Ref<VFXAnimationHandler> self(this);
    manager->PlayClip(
        clip.animationClipID, image.get(),
        [self] {
            if (VFXAnimationHandler* handler = self.get()) handler->isPlaying = false;
        },
        clip.loop, clip.duration);
}

// ---- MatchFoundVFX

void MatchFoundVFX::OnEnable() { StartRoutine(FadeInAfterDelay()); }

// The delay is counted when the object is enabled. List entries whose object is gone are skipped.
engine::Routine MatchFoundVFX::FadeInAfterDelay() {
    co_await engine::WaitSeconds{MaxDelay};
    for (const auto& object : listToFade)
        if (engine::GameObject* go = object.get()) FrontendFx::FadeIn(go, nullptr, nullptr, 1);
}

void MatchFoundVFX::Testimng() { DoOut(); }

// Makes the listed graphics transparent at once, without a fade, and then deactivates this object.
// The next enabling runs the delay and the fade-in again.
void MatchFoundVFX::DoOut() {
    for (const auto& object : listToFade) {
        engine::GameObject* go = object.get();
        if (!go) continue;
        // An object with both an image and a text has only its image changed.
        if (auto* image = go->GetComponent<engine::Image>())
            image->SetAlpha(0);
        else if (auto* text = go->GetComponent<engine::Text>())
            text->SetAlpha(0);
    }
    gameObject().SetActive(false);
}

// Rebuilds the fade list from this object and its descendants, level by level. Objects with an
// Animator are left out, but their children are still visited: with children A (animated, with
// child B) and C the list becomes this object, C, B.
void MatchFoundVFX::FetchAllChildObjects() {
    listToFade.clear();
    listToFade.emplace_back(&gameObject());
    std::vector<engine::Transform*> pending(transform().children().begin(), transform().children().end());
    // The list grows while it is walked, so it is read by index; an insertion may move the storage
    // and would invalidate iterators.
    for (size_t i = 0; i < pending.size(); ++i) {
        engine::Transform* t = pending[i];
        if (!t->gameObject().GetComponent<engine::Animator>()) listToFade.emplace_back(&t->gameObject());
        pending.insert(pending.end(), t->children().begin(), t->children().end());
    }
}

void MatchFoundVFX::OnDestroy() { StopAllRoutines(); }

// ---- MatchStatusVFX

void MatchStatusVFX::OnEnable() { StartRoutine(Show()); }

void MatchStatusVFX::Testing() { StartRoutine(Show()); }

// Fades the objects in after maxDelay and deactivates them after maxLastingOfText more: with 2 and
// 3 they go 5 s after the start. The waits use real time, so a changed or stopped game clock does
// not hold up the end screen.
engine::Routine MatchStatusVFX::Show() {
    co_await engine::WaitSecondsRealtime{matchEndScreenSetting.maxDelay};
    for (const auto& object : matchEndScreenSetting.objectsToFadeIn)
        if (engine::GameObject* go = object.get()) FrontendFx::FadeIn(go, nullptr, nullptr, 1);
    co_await engine::WaitSecondsRealtime{matchEndScreenSetting.maxLastingOfText};
    Deactivate();
}

void MatchStatusVFX::Deactivate() {
    for (const auto& object : matchEndScreenSetting.objectsToFadeIn)
        if (engine::GameObject* go = object.get()) go->SetActive(false);
}

void MatchStatusVFX::OnDisable() {
    // The routine is stopped before the objects are hidden, so a pending Show cannot fade them in
    // afterwards.
    StopAllRoutines();
    Deactivate();
}

// ---- MatchTimerVFX

void MatchTimerVFX::Awake() {
    // Sprites already in the list take precedence over the sheet.
    if (!listOfSprites.empty() || spriteSheet.empty()) return;
    std::shared_ptr<engine::Texture2D> sheet = engine::LoadAssetNow<engine::Texture2D>(spriteSheet.address);
    if (!sheet) return;  // its error is logged
    // Rules out a division by zero and cells of zero width in the code below.
    if (spriteSheetFrames <= 0 || sheet->width < spriteSheetFrames) {
        engine::Debug::LogErrorf("MatchTimerVFX: the sheet {} ({} pixels wide) cannot hold {} frames", spriteSheet.address,
                                 sheet->width, spriteSheetFrames);
        return;
    }
    // The frames lie side by side in one row over the full height. The division drops the
    // remainder: a sheet 1000 pixels wide with 12 frames gives cells of 83, and the last 4 columns
    // are not used.
    const int cellWidth = sheet->width / spriteSheetFrames;
    const float cell = static_cast<float>(cellWidth);
    for (int32_t i = 0; i < spriteSheetFrames; ++i)
        listOfSprites.push_back(engine::Sprite::Create(
            sheet, engine::Rect{cell * static_cast<float>(i), 0, cell, static_cast<float>(sheet->height)}, {0.5f, 0.5f}));
}

// A running countdown is stopped first, otherwise two routines would write to the same image.
void MatchTimerVFX::PlayImages() {
    StopRoutine(routine_);
    routine_ = StartRoutine(Flip());
}

// The image keeps the sprite it shows at that moment.
void MatchTimerVFX::StopImages() { StopRoutine(routine_); }

// Shows the first sprite at once and then steps through the whole list, again from the first, with
// one wait before each step. With three sprites and _timer 1, sprite 0 stands from 0 to 2 s,
// sprite 1 appears at 2 s and sprite 2 at 3 s, where it remains.
engine::Routine MatchTimerVFX::Flip() {
    if (listOfSprites.empty()) co_return;
    if (engine::Image* image = currentImage.get()) image->sprite = listOfSprites.front();
    for (size_t i = 0; i < listOfSprites.size(); ++i) {
        co_await engine::WaitSeconds{_timer};
        if (engine::Image* image = currentImage.get()) image->sprite = listOfSprites[i];
    }
}

// ---- VideoSwapper

void VideoSwapper::Start() {
    engine::VideoPlayer* start = StartVideo.get();
    if (!start) return;
    // Registered before Play, so the end of the start video cannot be missed.
    start->loopPointReached.AddListener(VideoListener::Bind<&VideoSwapper::StartFinished>(this));
    listening_ = true;
    start->Play();
}

// Only records that the start video has ended; OnEndOfFrame makes the change.
void VideoSwapper::StartFinished(engine::VideoPlayer* /*player*/) { isReady = true; }

void VideoSwapper::OnEndOfFrame() {
    engine::VideoPlayer* idle = IdleVideo.get();
    // Once the idle video plays, this returns on each later frame. Should it stop, the lines below
    // start it again.
    if (!isReady || !idle || idle->isPlaying()) return;
    if (engine::VideoPlayer* start = StartVideo.get()) start->gameObject().SetActive(false);
    idle->gameObject().SetActive(true);
    idle->Play();
}

void VideoSwapper::OnDestroy() {
    // Nothing to remove when Start found no start video and so never registered.
    if (!listening_) return;
    listening_ = false;
    if (engine::VideoPlayer* start = StartVideo.get())
        start->loopPointReached.RemoveListener(VideoListener::Bind<&VideoSwapper::StartFinished>(this));
}

// ---- BackgroundAdjuster

void BackgroundAdjuster::Start() {
    engine::RectTransform* self = selfRectTransform.get();
    engine::RectTransform* canvas = currentCanvas.get();
    if (!self || !canvas) {
        engine::Debug::LogWarning("BackgroundAdjuster: no background or canvas to fit");
        return;
    }
    // Fits the background once, by the canvas width cut to a whole number; later changes of the
    // canvas size are not followed.
    const float w = static_cast<float>(static_cast<int>(canvas->rect().width));
    const float reference = static_cast<float>(referenceWidth);
    // On a canvas wider than the reference the background grows in height: 1920 against 2400 moves
    // the lower and upper edges out by 480 each. On a narrower one it grows sideways: 1920 against
    // 1600 moves the left and right edges out by 320 each. Equal widths give zero offsets.
    if (reference < w) {
        self->SetOffsetMin({0, reference - w});
        self->SetOffsetMax({0, w - reference});
    } else {
        self->SetOffsetMin({w - reference, 0});
        self->SetOffsetMax({reference - w, 0});
    }
}

// ---- BackgroundPanning

void BackgroundPanning::OnEnable() {
    if (bgSlides.empty()) return;
    const int count = static_cast<int>(bgSlides.size());
    currentSlide = engine::Random::Global().Range(0, count - 1);
    currentImage = bgSlides[static_cast<size_t>(currentSlide)];
    engine::Image* slide = currentImage.get();
    if (!slide) return;
    // An earlier run may have stopped with this slide partly shrunk, so it starts from the default
    // size.
    slide->rectTransform().SetSizeDelta(defaultSize);
    // The handle is kept because the hand-over in Swap has to stop exactly this routine.
    currentPanning = StartRoutine(Pan(currentImage));
    FrontendFx::FadeIn(&slide->gameObject(), nullptr, nullptr, 1);
}

void BackgroundPanning::OnDisable() { StopAllRoutines(); }

// Shrinks the slide by shrinkSpeed on both axes at every fixed step, so the pace depends on the
// step length: 0.5 at steps of 0.02 s is 25 units per second. After slideLength seconds it calls
// Swap and goes on shrinking through the fade-out, until the hand-over stops it.
engine::Routine BackgroundPanning::Pan(engine::Ref<engine::Image> slide) {
    float timer = 0;
    while (slide) {
        co_await engine::WaitFixedStep{};
        // The slide may have been destroyed during the wait.
        if (!slide) co_return;
        engine::RectTransform& rt = slide->rectTransform();
        rt.SetSizeDelta(rt.sizeDelta - engine::Vector2{shrinkSpeed, shrinkSpeed});
        timer += engine::Time::fixedDeltaTime();
        if (timer > slideLength) {
            timer = 0;
            Swap();
        }
    }
}

void BackgroundPanning::Swap() {
    if (bgSlides.empty()) return;
    // Wraps after the last slide: with three slides the order is 0, 1, 2, 0.
    const size_t next = static_cast<size_t>(currentSlide) + 1 < bgSlides.size() ? static_cast<size_t>(currentSlide) + 1 : 0;
    nextImage = bgSlides[next];
    engine::Ref<engine::Image> outgoing = currentImage;
    engine::Ref<BackgroundPanning> self(this);
    // Copied by value, since currentPanning refers to the next slide's routine once the hand-over
    // is done.
    const engine::RoutineHandle outgoingPanning = currentPanning;
    // The next slide fades in and pans at once; the current one hands over when its fade ends.
    if (engine::Image* incoming = nextImage.get()) {
        nextPanning = StartRoutine(Pan(nextImage));
        FrontendFx::FadeIn(&incoming->gameObject(), nullptr, nullptr, 1);
    }
    // Gives the old slide its default size back for its next turn, stops its panning and makes the
    // next slide the current one. Until this runs, currentSlide and currentImage still describe
    // the outgoing slide.
    auto handOver = [self, outgoing, outgoingPanning, next] {
        BackgroundPanning* panning = self.get();
        if (!panning) return;
        if (engine::Image* slide = outgoing.get()) slide->rectTransform().SetSizeDelta(panning->defaultSize);
        panning->StopRoutine(outgoingPanning);
        panning->currentSlide = static_cast<int32_t>(next);
        panning->currentImage = panning->nextImage;
        panning->currentPanning = panning->nextPanning;
    };
    // Without an outgoing image there is no fade to wait for, so the hand-over happens at once.
    if (engine::Image* slide = outgoing.get())
        FrontendFx::FadeOut(&slide->gameObject(), std::move(handOver), nullptr, 1);
    else
        handOver();
}

}  // namespace quelmark::presentation

using QmVFXAnimationClip = quelmark::presentation::VFXAnimationClip;
// A plain value type, registered without a base so that the entries of the clip list can contain
// it.
QM_REFLECT(QmVFXAnimationClip) {
    using T = quelmark::presentation::VFXAnimationClip;
    engine::reflect::Type<T>("VFXAnimationClip")
        .Field("animationClipID", &T::animationClipID)
        .Field("duration", &T::duration)
        .Field("loop", &T::loop);
}
using QmAnimationClipToPlayProperties = quelmark::presentation::AnimationClipToPlayProperties;
QM_REFLECT(QmAnimationClipToPlayProperties) {
    using T = quelmark::presentation::AnimationClipToPlayProperties;
    engine::reflect::Type<T>("AnimationClipToPlayProperties")
        .Field("mainClip", &T::mainClip)
        .Field("playerOtherClipAfterMainFinished", &T::playerOtherClipAfterMainFinished)
        .Field("otherClip", &T::otherClip);
}
using QmVFXAnimationHandler = quelmark::presentation::VFXAnimationHandler;
// The list index and the playing flags are not registered, as they are run-time state.
QM_REFLECT(QmVFXAnimationHandler) {
    using T = quelmark::presentation::VFXAnimationHandler;
    engine::reflect::Type<T>("VFXAnimationHandler")
        .Base<engine::Component>()
        .Field("animationClipsToPlay", &T::animationClipsToPlay)
        .Field("startFirstClipOnAwake", &T::startFirstClipOnAwake)
        .Field("overridingVideo", &T::overridingVideo)
        .Field("image", &T::image);
}
using QmMatchFoundVFX = quelmark::presentation::MatchFoundVFX;
QM_REFLECT(QmMatchFoundVFX) {
    using T = quelmark::presentation::MatchFoundVFX;
    engine::reflect::Type<T>("MatchFoundVFX")
        .Base<engine::Component>()
        .Field("MaxDelay", &T::MaxDelay)
        .Field("listToFade", &T::listToFade);
}
using QmMatchEndScreenSetting = quelmark::presentation::MatchEndScreenSetting;
QM_REFLECT(QmMatchEndScreenSetting) {
    using T = quelmark::presentation::MatchEndScreenSetting;
    engine::reflect::Type<T>("MatchEndScreenSetting")
        .Field("objectsToFadeIn", &T::objectsToFadeIn)
        .Field("maxDelay", &T::maxDelay)
        .Field("maxLastingOfText", &T::maxLastingOfText);
}
using QmMatchStatusVFX = quelmark::presentation::MatchStatusVFX;
QM_REFLECT(QmMatchStatusVFX) {
    using T = quelmark::presentation::MatchStatusVFX;
    engine::reflect::Type<T>("MatchStatusVFX")
        .Base<engine::Component>()
        .Field("matchEndScreenSetting", &T::matchEndScreenSetting)
        .Field("MaxDelay", &T::MaxDelay);
}
using QmMatchTimerVFX = quelmark::presentation::MatchTimerVFX;
// listOfSprites is not registered; Awake cuts it from spriteSheet using spriteSheetFrames.
QM_REFLECT(QmMatchTimerVFX) {
    using T = quelmark::presentation::MatchTimerVFX;
    engine::reflect::Type<T>("MatchTimerVFX")
        .Base<engine::Component>()
        .Field("currentImage", &T::currentImage)
        .Field("_timer", &T::_timer)
        .Field("spriteSheet", &T::spriteSheet)
        .Field("spriteSheetFrames", &T::spriteSheetFrames);
}
using QmVideoSwapper = quelmark::presentation::VideoSwapper;
QM_REFLECT(QmVideoSwapper) {
    using T = quelmark::presentation::VideoSwapper;
    engine::reflect::Type<T>("VideoSwapper")
        .Base<engine::Component>()
        .Field("StartVideo", &T::StartVideo)
        .Field("IdleVideo", &T::IdleVideo);
}
using QmBackgroundAdjuster = quelmark::presentation::BackgroundAdjuster;
QM_REFLECT(QmBackgroundAdjuster) {
    using T = quelmark::presentation::BackgroundAdjuster;
    engine::reflect::Type<T>("BackgroundAdjuster")
        .Base<engine::Component>()
        .Field("referenceWidth", &T::referenceWidth)
        .Field("selfRectTransform", &T::selfRectTransform)
        .Field("currentCanvas", &T::currentCanvas);
}
using QmBackgroundPanning = quelmark::presentation::BackgroundPanning;
// Only the settings are registered; the current and next slides and their routines are set up by
// OnEnable and Swap.
QM_REFLECT(QmBackgroundPanning) {
    using T = quelmark::presentation::BackgroundPanning;
    engine::reflect::Type<T>("BackgroundPanning")
        .Base<engine::Component>()
        .Field("bgSlides", &T::bgSlides)
        .Field("shrinkSpeed", &T::shrinkSpeed)
        .Field("slideLength", &T::slideLength)
        .Field("defaultSize", &T::defaultSize);
}
using QmVFXButton = quelmark::presentation::VFXButton;
QM_REFLECT(QmVFXButton) {
    using T = quelmark::presentation::VFXButton;
    engine::reflect::Type<T>("VFXButton").Base<engine::Component>().Field("CanStartUp", &T::CanStartUp);
}
