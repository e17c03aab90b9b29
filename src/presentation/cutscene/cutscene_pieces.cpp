/*
 * Raises subtitles from sequencer clips, types out the map-intro caption, drives a few small scene
 * effects and registers the types with reflection. For a subtitle, the clip asset copies its
 * values into a new mixer, and that mixer raises the event when the playhead enters. The caption
 * rests on two routines that share mapNameText: Clock rewrites it once a second while TypeOut
 * shows a growing part of it. Awake has to read the caption's scene text before OnEnable clears
 * it. The light, the colour trigger and the wall screen share no state with the rest.
 */
#include "presentation/cutscene/cutscene_pieces.hpp"

#include <algorithm>

#include "core/services/localization_services.hpp"
#include "engine/animator.hpp"
#include "engine/light.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "net/protocol/match_records.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::presentation {

// ---------------------------------------------------------------- sequencer subtitles

void TimelineSubtitlesMixer::OnBehaviourPlay() {
    // Play can be reported again while the playhead is still inside, and the flag keeps that from
    // raising the subtitle twice. Pause and graph stop clear it, so entering the clip again raises
    // it again.
    if (isPlayheadInside) return;
    isPlayheadInside = true;
    playSubtitleEvent.Invoke(translationID, duration);
}

std::shared_ptr<engine::TimelineBehaviour> TimelineSubtitles::CreateBehaviour(engine::TimelineDirector&,
                                                                              const engine::TimelineClip&) {
    auto mixer = std::make_shared<TimelineSubtitlesMixer>();
    // The values are copied now, so a later change to the asset does not reach a mixer that
    // already exists.
    mixer->subtitle = subtitle;
    mixer->translationID = translationID;
    mixer->duration = clipDuration;
    // The asset keeps only a weak reference: the returned pointer is what keeps the mixer alive,
    // and a further call makes this point to the newer mixer.
    behaviour = mixer;
    return mixer;
}

void RegisterTimelineSubtitlesTrack() {
    // The initialiser of a function-local static runs once, even with several threads calling, so
    // repeated calls do not register the track twice.
    static const bool once = [] {
        // The track's mixer (TimelineSubtitlesMixerBehaviour) has nothing to mix: each clip
        // raises its own subtitle, so building the graph only tells the clips their owner.
        engine::RegisterTimelineTrack<TimelineSubtitles>("TimelineSubtitlesTrack",
                                                         [](const engine::TimelineTrack& track, int /*inputCount*/) {
                                                             // OwningClip is a raw pointer into track.clips, so
                                                             // it holds only while that container keeps its
                                                             // elements in place. Clips with another kind of
                                                             // asset fail the cast and are skipped.
                                                             for (const engine::TimelineClip& clip : track.clips)
                                                                 if (auto* subtitles = dynamic_cast<TimelineSubtitles*>(
                                                                         clip.asset.get()))
                                                                     subtitles->OwningClip = &clip;
                                                         });
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- map intro caption

std::string MapIntroText::GetPlayerSideText() const {
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    // Without a local match player the side counts as None, so the text comes out empty rather
    // than as the word for the other sides.
    const PlayerSide side = local ? local->side : PlayerSide::None;
    if (side == PlayerSide::Attacker) return Localization::QuickFetch(8);
    if (side == PlayerSide::None) return {};
    return Localization::QuickFetch(7);
}

std::string MapIntroText::ClockText(int seconds) const {
    // Built by appending: a literal plus a temporary in one expression trips GCC 12's
    // -Wrestrict in optimised builds.
    std::string text = mapName;
    // With mapName "OASIS", timeOfDay "14:00" and 7 seconds, the second line reads "14:00:07";
    // from 10 on no zero is put in front.
    text += '\n';
    text += timeOfDay;
    text += ':';
    if (seconds < 10) text += '0';
    text += std::to_string(seconds);
    return text;
}

std::string MapIntroText::Typed(const std::string& caption, size_t count) {
    // The typed part, with each written "\n" (backslash, n) turned into a line break.
    const size_t end = std::min(count, caption.size());
    std::string shown;
    shown.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        // The look-ahead stops at the typed part, not at the caption's end, so an "n" that has not
        // been typed yet is never used. For the written caption "A\nB", a count of 3 gives "A" and
        // a line break, and 4 adds the "B".
        if (caption[i] == '\\' && i + 1 < end && caption[i + 1] == 'n') {
            shown += '\n';
            // Skips the "n", which belongs to the line break just added.
            ++i;
        } else {
            shown += caption[i];
        }
    }
    return shown;
}

void MapIntroText::Awake() {
    // Taken once here because OnEnable blanks the text component; a later enable could no longer
    // read the authored caption from it.
    if (engine::Text* caption = mapNameAndTimer.get()) startingText = caption->text;
}

void MapIntroText::OnEnable() {
    // The scene text replaces whatever mapName held, so ClockText builds on the authored caption.
    // Until the first second has passed, TypeOut types this text without a clock.
    mapName = startingText;
    mapNameText = startingText;
    if (engine::Text* caption = mapNameAndTimer.get()) caption->text.clear();
    clock_ = StartRoutine(Clock());
    typing_ = StartRoutine(TypeOut());
    // Side and icon are read once per enable; a change of side or team while the caption is
    // showing does not alter them.
    if (engine::Text* side = playerSideText.get()) side->text = GetPlayerSideText();
    engine::Image* icon = teamIcon.get();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    // With no icon or no local player the sprite stays as it was, and so it does for a team other
    // than the two below.
    if (!icon || !local) return;
    if (local->team == PlayerTeam::Resistance) icon->sprite = resistanceIcon;
    else if (local->team == PlayerTeam::LastOrder) icon->sprite = lastOrderIcon;
}

void MapIntroText::OnDisable() {
    if (clock_.running()) StopRoutine(clock_);
    if (typing_.running()) StopRoutine(typing_);
    // Empty handles mark that nothing is running, so the next OnEnable starts both routines from
    // zero.
    clock_ = {};
    typing_ = {};
}

engine::Routine MapIntroText::Clock() {
    int counter = 0;
    while (true) {
        // Waiting comes first, so the clock's first caption shows 01 and not 00.
        co_await engine::WaitSeconds{1};
        ++counter;
        mapNameText = ClockText(counter);
    }
}

engine::Routine MapIntroText::TypeOut() {
    size_t count = 0;
    while (true) {
        co_await engine::WaitSeconds{textTypeOutSpeed};
        // An empty caption holds the count back, so typing starts at the first character once
        // there is text.
        if (mapNameText.empty()) continue;
        // The text is cut afresh from mapNameText at every step, even when fully typed; this is
        // how each new second from Clock reaches the screen. The count carries on over such a
        // change instead of restarting.
        if (engine::Text* caption = mapNameAndTimer.get()) caption->text = Typed(mapNameText, count);
        ++count;
    }
}

// ---------------------------------------------------------------- flickering light

void LightTimer::FixedUpdate() {
    tick += engine::Time::fixedDeltaTime();
    // RandomHit starts at 0, so the first step already toggles the light. With RandomHit at 0.05
    // and steps of 0.02, tick goes 0.02, 0.04, 0.06 and the third step toggles.
    if (RandomHit > tick) return;
    if (engine::Light* lamp = light.get()) lamp->SetEnabled(!lamp->enabled());
    // The timer restarts and a new wait is drawn even when no light is set; the time beyond
    // RandomHit is dropped, not carried over.
    tick = 0;
    RandomHit = engine::Random::Global().Range(minRange, maxRange);
}

// ---------------------------------------------------------------- secure-area colour

void TriggerSecureAreaColorChange::Awake() {
    // A renderer that is already set wins; the search is only a fallback.
    if (!rend) rend = gameObject().GetComponentInChildren<engine::Renderer>();
}

void TriggerSecureAreaColorChange::OnTriggerEnter(engine::Collider* other) {
    // playerLayer is compared as a layer index, not as a bit mask, so exactly one layer can
    // trigger the colour.
    if (!other || other->gameObject().layer() != playerLayer) return;
    if (engine::Renderer* r = rend.get())
        if (auto material = r->material()) material->SetColor(enterColor);
}

void TriggerSecureAreaColorChange::OnTriggerExit(engine::Collider* other) {
    // Must use the same test as OnTriggerEnter, or objects that never set the enter colour could
    // set the exit colour.
    if (!other || other->gameObject().layer() != playerLayer) return;
    if (engine::Renderer* r = rend.get())
        if (auto material = r->material()) material->SetColor(exitColor);
}

// ---------------------------------------------------------------- wall screen sprite

void WallScreenSpriteController::Awake() {
    // Both lookups cover this object only, not its children, and leave references that are already
    // set untouched.
    if (!animator) animator = gameObject().GetComponent<engine::Animator>();
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
}

void WallScreenSpriteController::DisableGameobject() { gameObject().SetActive(false); }

}  // namespace quelmark::presentation

using QmTimelineSubtitles = quelmark::presentation::TimelineSubtitles;
// Only the authored values are registered; behaviour and OwningClip are filled in while the graph
// is built.
QM_REFLECT(QmTimelineSubtitles) {
    engine::reflect::Type<QmTimelineSubtitles>("TimelineSubtitles")
        .Field("subtitle", &QmTimelineSubtitles::subtitle)
        .Field("translationID", &QmTimelineSubtitles::translationID)
        .Field("clipDuration", &QmTimelineSubtitles::clipDuration);
}
using QmMapIntroText = quelmark::presentation::MapIntroText;
// startingText and mapNameText are not listed, as Awake and OnEnable fill them. A mapName set
// through reflection lasts only until OnEnable overwrites it.
QM_REFLECT(QmMapIntroText) {
    engine::reflect::Type<QmMapIntroText>("MapIntroText")
        .Base<engine::Component>()
        .Field("mapNameAndTimer", &QmMapIntroText::mapNameAndTimer)
        .Field("playerSideText", &QmMapIntroText::playerSideText)
        .Field("teamIcon", &QmMapIntroText::teamIcon)
        .Field("textTypeOutSpeed", &QmMapIntroText::textTypeOutSpeed)
        .Field("mapName", &QmMapIntroText::mapName)
        .Field("timeOfDay", &QmMapIntroText::timeOfDay);
}
using QmLightTimer = quelmark::presentation::LightTimer;
// tick and RandomHit are running state and stay out; only the light and the bounds of the random
// wait are authored.
QM_REFLECT(QmLightTimer) {
    engine::reflect::Type<QmLightTimer>("LightTimer")
        .Base<engine::Component>()
        .Field("light", &QmLightTimer::light)
        .Field("minRange", &QmLightTimer::minRange)
        .Field("maxRange", &QmLightTimer::maxRange);
}
using QmTriggerSecureAreaColorChange = quelmark::presentation::TriggerSecureAreaColorChange;
QM_REFLECT(QmTriggerSecureAreaColorChange) {
    engine::reflect::Type<QmTriggerSecureAreaColorChange>("TriggerSecureAreaColorChange")
        .Base<engine::Component>()
        .Field("playerLayer", &QmTriggerSecureAreaColorChange::playerLayer)
        .Field("enterColor", &QmTriggerSecureAreaColorChange::enterColor)
        .Field("exitColor", &QmTriggerSecureAreaColorChange::exitColor)
        .Field("rend", &QmTriggerSecureAreaColorChange::rend);
}
using QmWallScreenSpriteController = quelmark::presentation::WallScreenSpriteController;
// DisableGameobject is registered under a string, so renaming the method means keeping this string
// in step with whatever refers to it by name.
QM_REFLECT(QmWallScreenSpriteController) {
    engine::reflect::Type<QmWallScreenSpriteController>("WallScreenSpriteController")
        .Base<engine::Component>()
        .Field("spriteRenderer", &QmWallScreenSpriteController::spriteRenderer)
        .Field("animator", &QmWallScreenSpriteController::animator)
        .Method("DisableGameobject", &QmWallScreenSpriteController::DisableGameobject);
}
using QmCinematicStarter = quelmark::presentation::CinematicStarter;
// StartCine is registered although its body is empty, so the name remains known to reflection.
QM_REFLECT(QmCinematicStarter) {
    engine::reflect::Type<QmCinematicStarter>("CinematicStarter")
        .Base<engine::Component>()
        .Field("currentPath", &QmCinematicStarter::currentPath)
        .Method("StartCine", &QmCinematicStarter::StartCine);
}
using QmInitializeTimelineToGamemode = quelmark::presentation::InitializeTimelineToGamemode;
QM_REFLECT(QmInitializeTimelineToGamemode) {
    engine::reflect::Type<QmInitializeTimelineToGamemode>("InitializeTimelineToGamemode").Base<engine::Component>();
}
using QmTriggerCameraMove = quelmark::presentation::TriggerCameraMove;
QM_REFLECT(QmTriggerCameraMove) {
    engine::reflect::Type<QmTriggerCameraMove>("TriggerCameraMove").Base<engine::Component>();
}
