/*
 * Runs the subtitle queue in fixed frames and checks each line's phase, opacity and text offset,
 * then checks the layout arithmetic as plain functions. A line goes from sizing through fading in,
 * shown and fading out to free, and time passes only in Update. Two lines can show at once: a
 * further Play waits in the queue and fades out the oldest, and the freed container takes the next
 * one waiting. Stop starts the fade-out early.
 */
#include "hud/screens/subtitle_queue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quelmark::hud {
namespace {

using Phase = SubtitleQueue::Phase;
constexpr float kFrame = 0.0625f;  // exact in binary: the phase ends fall on frames

void Advance(SubtitleQueue& q, float seconds) {
    const auto frames = std::lround(seconds / kFrame);
    for (long i = 0; i < frames; ++i) q.Update(kFrame);
}

// active() holds container indexes in display order, top line first, so each is translated to the
// id its container carries. A line that is fading out is still listed until its container is free.
std::vector<int> ShowingIds(const SubtitleQueue& q) {
    std::vector<int> ids;
    for (size_t c : q.active()) ids.push_back(q.lines()[c].translationID);
    return ids;
}

TEST(SubtitleQueueTest, OneLineSizesFadesInStaysAndFadesOut) {
    SubtitleQueue q;
    q.Play(5, 2);
    EXPECT_EQ(q.lines()[0].phase, Phase::SizingFrame);
    Advance(q, 0.1875f);  // one frame, then the 0.1 s sizing wait
    EXPECT_EQ(q.lines()[0].phase, Phase::FadingIn);
    // Four frames are half of the 0.5 s fade-in, so the opacity is 0.5 and the text is still 25
    // below its place.
    Advance(q, 0.25f);
    EXPECT_FLOAT_EQ(q.lines()[0].opacity, 0.5f);
    EXPECT_FLOAT_EQ(q.lines()[0].textY, -25);
    Advance(q, 0.25f);
    EXPECT_EQ(q.lines()[0].phase, Phase::Shown);
    EXPECT_FLOAT_EQ(q.lines()[0].opacity, 1);
    // The duration counts from the end of the fade-in, not from the call to Play.
    Advance(q, 2);
    EXPECT_EQ(q.lines()[0].phase, Phase::FadingOut);
    Advance(q, 0.25f);
    EXPECT_FLOAT_EQ(q.lines()[0].textY, 25);  // flying on up
    EXPECT_FLOAT_EQ(q.lines()[0].opacity, 0.5f);
    // Five more frames make nine since the fade-out began: eight for the fade and one in which the
    // container is surely free.
    Advance(q, 0.3125f);
    EXPECT_EQ(q.lines()[0].phase, Phase::Free);
    EXPECT_FLOAT_EQ(q.lines()[0].opacity, 0);
    EXPECT_TRUE(q.active().empty());
}

TEST(SubtitleQueueTest, ThirdRequestOneSecondApartQueuesAndPushesTheOldestOut) {
    SubtitleQueue q;
    q.Play(1, 5);
    // After 16 frames the first line is fully in, as sizing and fading take 11.
    Advance(q, 1);
    q.Play(2, 5);
    Advance(q, 1);
    q.Play(3, 5);
    EXPECT_EQ(q.queued().size(), 1u);
    EXPECT_EQ(q.lines()[0].phase, Phase::FadingOut);  // the oldest, at once
    EXPECT_EQ(ShowingIds(q), (std::vector<int>{1, 2}));
    // Long enough for the oldest line to finish fading, free its container and let the queued line
    // take it.
    Advance(q, 0.55f);
    EXPECT_TRUE(q.queued().empty());
    EXPECT_EQ(ShowingIds(q), (std::vector<int>{2, 3}));  // the newest last: the bottom line
    EXPECT_EQ(q.lines()[0].translationID, 3);            // on the freed container
}

TEST(SubtitleQueueTest, FourWhileTwoShowAreTakenFirstInFirstOut) {
    SubtitleQueue q;
    q.Play(1, 5);
    q.Play(2, 5);
    Advance(q, 1);
    q.Play(3, 5);
    q.Play(4, 5);  // fades out the oldest again (it is already going) and queues
    EXPECT_EQ(q.queued().size(), 2u);
    Advance(q, 0.55f);
    EXPECT_EQ(ShowingIds(q), (std::vector<int>{2, 3}));
    EXPECT_EQ(q.queued().size(), 1u);
    EXPECT_EQ(q.queued().front().translationID, 4);
    Advance(q, 5);  // 2 runs out first and frees its container for 4
    EXPECT_EQ(ShowingIds(q), (std::vector<int>{3, 4}));
}

TEST(SubtitleQueueTest, StopFadesOutTheNewestLineOfThatKeyOnly) {
    SubtitleQueue q;
    q.Play(7, 10);
    q.Play(7, 10);
    Advance(q, 1);
    // Both lines carry key 7, so the key alone doesn't say which one is meant: the one played
    // last, in the second container, goes.
    q.Stop(7);
    EXPECT_EQ(q.lines()[0].phase, Phase::Shown);
    EXPECT_EQ(q.lines()[1].phase, Phase::FadingOut);
    q.Stop(99);  // not showing: nothing
    Advance(q, 0.55f);
    EXPECT_EQ(ShowingIds(q), (std::vector<int>{7}));
}

TEST(SubtitleQueueTest, StopDuringTheFadeInFadesOutFromTheCurrentOpacity) {
    SubtitleQueue q;
    q.Play(3, 4);
    // Runs six frames: three for the sizing and three of the eight of the fade-in, so the opacity
    // lies strictly between 0 and 1.
    Advance(q, 0.35f);
    const float opacity = q.lines()[0].opacity;
    ASSERT_GT(opacity, 0);
    ASSERT_LT(opacity, 1);
    q.Stop(3);
    q.Update(kFrame);
    // The fade-out continues from the opacity reached, so the line must be dimmer after one frame
    // and not jump to full first.
    EXPECT_LT(q.lines()[0].opacity, opacity);
    Advance(q, 0.5f);
    EXPECT_EQ(q.lines()[0].phase, Phase::Free);  // no duration wait after the fade-in
    // Runs past the line's 4 s, so a wait left over from the broken-off fade-in would show itself.
    Advance(q, 5);
    EXPECT_TRUE(q.active().empty());
}

TEST(SubtitleQueueTest, DurationZeroFadesOutAsSoonAsItIsIn) {
    SubtitleQueue q;
    q.Play(1, 0);
    // Eleven frames: three for the sizing and eight for the fade-in. A duration of zero still
    // gives the line one frame as Shown.
    Advance(q, 0.6875f);
    EXPECT_EQ(q.lines()[0].phase, Phase::Shown);
    q.Update(kFrame);
    EXPECT_EQ(q.lines()[0].phase, Phase::FadingOut);
    Advance(q, 0.55f);
    EXPECT_EQ(q.lines()[0].phase, Phase::Free);
}

TEST(SubtitleQueueTest, ATakenContainerIsNotHandedOutTwice) {
    SubtitleQueue q;
    q.Play(1, 1);
    q.Play(2, 1);  // both within one sizing wait: two containers
    EXPECT_EQ(q.active().size(), 2u);
    // No frame runs between the two calls, so the first line is still being sized; its container
    // must already count as taken.
    EXPECT_NE(q.active()[0], q.active()[1]);
}

TEST(VerticalLayoutTest, TwoLinesInAZeroWideRectangle) {
    VerticalLayoutSettings s;
    VerticalLayoutResult r;
    CalculateVerticalLayout(s, 0, {{40, 30}, {70, 50}}, r);
    ASSERT_EQ(r.preferredSizes.size(), 2u);
    EXPECT_FLOAT_EQ(r.preferredSizes[0].x, 100);
    EXPECT_FLOAT_EQ(r.preferredSizes[0].y, 40);
    EXPECT_FLOAT_EQ(r.preferredSizes[1].y, 60);
    EXPECT_FLOAT_EQ(r.targets[0].y, 0);
    EXPECT_FLOAT_EQ(r.targets[1].y, -50);
    EXPECT_FLOAT_EQ(r.runningY, -120);
    ASSERT_TRUE(r.ownSize.has_value());
    EXPECT_FLOAT_EQ(r.ownSize->x, 100);
    EXPECT_FLOAT_EQ(r.ownSize->y, 50);  // -120 - 10 + 0 is below the smallest height
}

TEST(VerticalLayoutTest, MovingTheTopLineToTheBottomSwapsTheTargets) {
    VerticalLayoutSettings s;
    VerticalLayoutResult r;
    // With the higher line on top, the second target is 0 - 60 - 10 = -70 instead of -50: the
    // input order alone sets the places.
    CalculateVerticalLayout(s, 0, {{70, 50}, {40, 30}}, r);
    EXPECT_FLOAT_EQ(r.targets[0].y, 0);
    EXPECT_FLOAT_EQ(r.targets[1].y, -70);
    EXPECT_FLOAT_EQ(s.animationDuration, 0.3f);
}

TEST(VerticalLayoutTest, LineWidthFromTextWithoutAContainerWidthAndNoLines) {
    EXPECT_FLOAT_EQ(SubtitleLinePreferredSize(0, {80, 20}).x, 100);
    // A container width that isn't zero is used as it is, whatever the text measures.
    EXPECT_FLOAT_EQ(SubtitleLinePreferredSize(300, {80, 20}).x, 300);
    VerticalLayoutSettings s;
    VerticalLayoutResult r;
    CalculateVerticalLayout(s, 400, {}, r);
    ASSERT_TRUE(r.ownSize.has_value());
    EXPECT_FLOAT_EQ(r.ownSize->x, 100);
    s.autoSizeContainer = false;
    // The result is reused and still holds a size from the call before, so this also checks that
    // the old size is cleared.
    CalculateVerticalLayout(s, 400, {{1, 1}}, r);
    EXPECT_FALSE(r.ownSize.has_value());
}

TEST(DynamicSizeHolderTest, TextSizePlusPaddingOnTheAxesItUpdates) {
    engine::Vector2 size = DynamicHolderSize({5, 5}, {200, 32}, {10, 4}, true, true);
    EXPECT_FLOAT_EQ(size.x, 210);
    EXPECT_FLOAT_EQ(size.y, 36);
    // The axis that isn't updated keeps its current 5; the text height and padding don't count
    // there.
    size = DynamicHolderSize({5, 5}, {200, 32}, {10, 4}, true, false);
    EXPECT_FLOAT_EQ(size.y, 5);
}

}  // namespace
}  // namespace quelmark::hud
