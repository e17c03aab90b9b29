/*
 * Works out where subtitle lines go and steps each line through its life. The layout functions
 * keep no state and work on sizes given by the caller; SubtitleQueue doesn't call them. In the
 * queue, Play and Stop only start a line or its fade, while Update moves time on and calls Finish,
 * which frees a container and hands it to the next waiting request. lines_ holds the state per
 * container, and active_ the indexes of those in use.
 */
#include "hud/screens/subtitle_queue.hpp"

#include <algorithm>

namespace quelmark::hud {

// With 10 of padding on each side, an own width of 300 gives 280; an own width of 15 gives -5, so
// the default smallest width of 100 is used and gives 80.
float LayoutContainerWidth(const VerticalLayoutSettings& s, float ownWidth) {
    const float w = ownWidth - s.leftPadding - s.rightPadding;
    return w > 0 ? w : s.minSize.x - s.leftPadding - s.rightPadding;
}

engine::Vector2 SubtitleLinePreferredSize(float containerWidth, engine::Vector2 textSize) {
    return {containerWidth > 0 ? containerWidth : textSize.x + 20, textSize.y + 10};
}

// With no top padding, spacing 10 and text heights 20 and 30, the lines are 30 and 40 high, their
// targets are y 0 and -40, and runningY ends at -90. The result object can be reused, since its
// old contents are cleared first.
void CalculateVerticalLayout(const VerticalLayoutSettings& s, float ownWidth,
                             const std::vector<engine::Vector2>& textSizes, VerticalLayoutResult& out) {
    const float w = LayoutContainerWidth(s, ownWidth);
    out.preferredSizes.clear();
    out.targets.clear();
    out.ownSize.reset();
    float y = s.topPadding;
    for (const engine::Vector2& text : textSizes) {
        const engine::Vector2 size = SubtitleLinePreferredSize(w, text);
        out.preferredSizes.push_back(size);
        out.targets.push_back({0, y});
        y -= size.y + s.spacing;
    }
    out.runningY = y;
    if (!s.autoSizeContainer) return;
    if (textSizes.empty()) {
        out.ownSize = s.minSize;
        return;
    }
    out.ownSize = engine::Vector2{std::max(w + s.leftPadding + s.rightPadding, s.minSize.x),
                                  std::max(y - s.spacing + s.bottomPadding, s.minSize.y)};
}

engine::Vector2 DynamicHolderSize(engine::Vector2 currentSize, engine::Vector2 textPreferredSize,
                                  engine::Vector2 padding, bool updateHorizontal, bool updateVertical) {
    return {updateHorizontal ? textPreferredSize.x + padding.x : currentSize.x,
            updateVertical ? textPreferredSize.y + padding.y : currentSize.y};
}

void SubtitleQueue::Play(int translationID, float duration) {
    const Request r{translationID, duration};
    if (active_.size() < kLines) {
        Show(r);
        return;
    }
    // The request waits here until Finish, at the end of a line's fade, takes it out.
    queue_.push_back(r);
    FadeOut(active_.front());
}

// Searches from the newest back, so of two showing lines with the same key the later one goes.
// Without a match nothing changes.
void SubtitleQueue::Stop(int translationID) {
    for (auto it = active_.rbegin(); it != active_.rend(); ++it) {
        if (lines_[*it].translationID == translationID) {
            FadeOut(*it);
            return;
        }
    }
}

void SubtitleQueue::Show(const Request& r) {
    // Free: opacity exactly 0 and no line handed to it.
    size_t container = kLines;
    for (size_t i = 0; i < kLines; ++i) {
        if (!lines_[i].taken() && lines_[i].opacity == 0) {
            container = i;
            break;
        }
    }
    if (container == kLines) return;  // no free container: dropped
    Line& l = lines_[container];
    // Clears what the last line left behind; opacity 0 keeps the text invisible while it is being
    // sized.
    l = Line{};
    l.phase = Phase::SizingFrame;
    l.translationID = r.translationID;
    l.duration = r.duration;
    active_.push_back(container);
    ++shownCount_;
}

void SubtitleQueue::FadeOut(size_t container) {
    Line& l = lines_[container];
    if (l.phase == Phase::FadingOut) {
        // Restarted from where it is.
        l.fadeStartOpacity = l.opacity;
        l.elapsed = 0;
        return;
    }
    l.phase = Phase::FadingOut;
    // A line caught at opacity 0.4 while fading in fades out from 0.4, without first jumping to 1.
    l.fadeStartOpacity = l.opacity;
    l.elapsed = 0;
}

void SubtitleQueue::Finish(size_t container) {
    Line& l = lines_[container];
    l.phase = Phase::Free;
    l.opacity = 0;
    l.textY = 0;
    // Comes before Show, which appends to active_, so the list stays in order of age and within
    // kLines.
    std::erase(active_, container);
    if (!queue_.empty()) {
        const Request next = queue_.front();
        queue_.pop_front();
        Show(next);
    }
}

void SubtitleQueue::Update(float deltaTime) {
    for (size_t i = 0; i < kLines; ++i) {
        Line& l = lines_[i];
        switch (l.phase) {
            case Phase::Free:
                break;
            case Phase::SizingFrame:
                // This frame's time isn't counted, so a long first frame can't use up the sizing
                // wait.
                l.phase = Phase::Sizing;
                l.elapsed = 0;
                break;
            case Phase::Sizing:
                l.elapsed += deltaTime;
                if (l.elapsed >= kSizingWait) {
                    l.phase = Phase::FadingIn;
                    l.elapsed = 0;
                    l.opacity = 0;
                    l.textY = -flyUpDistance;
                }
                break;
            case Phase::FadingIn: {
                l.elapsed += deltaTime;
                // A fadeDuration of 0 would divide by zero, so t is 1 at once. With the defaults,
                // 0.25 s gives t 0.5, opacity 0.5 and textY -25.
                const float t = fadeDuration > 0 ? std::clamp(l.elapsed / fadeDuration, 0.0f, 1.0f) : 1.0f;
                l.opacity = t;
                l.textY = -flyUpDistance + flyUpDistance * t;
                if (l.elapsed >= fadeDuration) {
                    l.opacity = 1;
                    l.textY = 0;
                    l.phase = Phase::Shown;
                    l.elapsed = 0;
                }
                break;
            }
            case Phase::Shown:
                // The duration counts from full opacity. With the defaults, sizing and both fades
                // come on top, so a 2 s line lasts about 3.1 s.
                l.elapsed += deltaTime;
                if (l.elapsed >= l.duration) FadeOut(i);
                break;
            case Phase::FadingOut: {
                l.elapsed += deltaTime;
                const float t = fadeDuration > 0 ? std::clamp(l.elapsed / fadeDuration, 0.0f, 1.0f) : 1.0f;
                l.opacity = l.fadeStartOpacity * (1 - t);
                l.textY = flyUpDistance * t;
                // Finish may put the next request into this same container; its first step comes
                // with the next Update, because this container's turn is over.
                if (l.elapsed >= fadeDuration) Finish(i);
                break;
            }
        }
    }
}

}  // namespace quelmark::hud
