#pragma once
// The match HUD's subtitles: at most two lines at a time in two fixed containers, stacked by a
// vertical layout; further requests wait first in, first out, and each arrival while two lines
// show pushes the oldest out. A line is sized (one frame and 0.1 s), fades in over 0.5 s flying
// up 50 units into place, stays for its duration, then fades out over 0.5 s flying on up.
// Advanced by the frame time (game time).

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "engine/curve.hpp"
#include "engine/math.hpp"

namespace quelmark::hud {

// ---------------------------------------------------------------- vertical layout

// The stack of subtitle lines inside the layout's rectangle: from the top down, each line sized
// to its text, with an eased slide to the new places whenever the stack changes.
struct VerticalLayoutSettings {
    float spacing = 10;
    float animationDuration = 0.3f;
    engine::AnimationCurve animationCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    float topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
    bool autoSizeContainer = true;
    engine::Vector2 minSize{100, 50};
};

// The width lines take: the own width less the side padding; when that is not positive, the
// smallest width less the side padding.
float LayoutContainerWidth(const VerticalLayoutSettings& s, float ownWidth);
// A line's preferred size for container width w and its text's size: (w when w > 0, else the
// text width + 20; the text height + 10).
engine::Vector2 SubtitleLinePreferredSize(float containerWidth, engine::Vector2 textSize);

struct VerticalLayoutResult {
    std::vector<engine::Vector2> preferredSizes;
    std::vector<engine::Vector2> targets;  // anchored positions, first line on top
    float runningY = 0;                    // the signed running value after the last line
    std::optional<engine::Vector2> ownSize;  // the grown own size (autoSizeContainer only)
};
// Lays out lines (their text sizes, in stacking order) for a rectangle ownWidth wide.
void CalculateVerticalLayout(const VerticalLayoutSettings& s, float ownWidth,
                             const std::vector<engine::Vector2>& textSizes, VerticalLayoutResult& out);

// The holder sized to its tracked text: the text's preferred size plus padding on each axis it
// updates, the current size kept on the others.
engine::Vector2 DynamicHolderSize(engine::Vector2 currentSize, engine::Vector2 textPreferredSize,
                                  engine::Vector2 padding, bool updateHorizontal, bool updateVertical);

// ---------------------------------------------------------------- queue

class SubtitleQueue {
public:
    float fadeDuration = 0.5f;
    float flyUpDistance = 50;
    static constexpr float kSizingWait = 0.1f;
    static constexpr size_t kLines = 2;

    enum class Phase { Free, SizingFrame, Sizing, FadingIn, Shown, FadingOut };
    struct Line {
        Phase phase = Phase::Free;
        int translationID = 0;
        float duration = 0;
        float opacity = 0;
        float textY = 0;  // the text's anchored y: -flyUp .. 0 fading in, 0 .. +flyUp fading out
        float elapsed = 0;
        float fadeStartOpacity = 0;
        // A container counts as taken from the moment a line is handed it.
        bool taken() const { return phase != Phase::Free; }
    };
    struct Request {
        int translationID = 0;
        float duration = 0;
    };

    // Shown now while fewer than two lines show; else queued, and the oldest line fades out.
    void Play(int translationID, float duration);
    // Fades out the newest showing line of that key only; queued ones stay queued.
    void Stop(int translationID);
    // One frame of game time.
    void Update(float deltaTime);

    const std::array<Line, kLines>& lines() const { return lines_; }
    // Container indexes of the showing lines, oldest first (the newest is laid out at the bottom).
    const std::vector<size_t>& active() const { return active_; }
    const std::deque<Request>& queued() const { return queue_; }
    // Incremented whenever a line starts on a container (for the holder to set its text and
    // move it to the bottom of the layout).
    int shownCount() const { return shownCount_; }

private:
    void Show(const Request& r);
    void FadeOut(size_t container);
    void Finish(size_t container);
    std::array<Line, kLines> lines_{};
    std::vector<size_t> active_;
    std::deque<Request> queue_;
    int shownCount_ = 0;
};

}  // namespace quelmark::hud
