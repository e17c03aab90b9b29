/*
 * Queues actions with frame counts through the static DelayMethod and checks which of them run in
 * each later frame. The queued actions append names to the fixture's ran list, and Pass empties
 * that list before advancing a single frame, so an expectation on its result describes exactly one
 * pass. Later cases queue, clear or throw from inside a running action to fix what happens to the
 * rest of that pass.
 */
#include "core/frame_delay_manager.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.hpp"

namespace quelmark {
namespace {

class FrameDelayTest : public testing_support::EngineTest {
protected:
    std::vector<std::string> ran;
    // The name is captured by value but the list through this, so the action must not outlive the
    // fixture.
    std::function<void()> Rec(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
    // Runs one frame and gives what ran in it.
    std::vector<std::string> Pass() {
        ran.clear();
        Frames(1);
        return ran;
    }
    using L = std::vector<std::string>;
};

TEST_F(FrameDelayTest, CountsRunInOrder) {
    FrameDelayManager::DelayMethod(Rec("first"), 2);
    FrameDelayManager::DelayMethod(Rec("second"), 0);
    FrameDelayManager::DelayMethod(Rec("third"), 1);
    FrameDelayManager::DelayMethod(Rec("negative"), -5);
    // Counts 0 and -5 are both due at once and run in queueing order; 1 waits one pass and 2 waits
    // two.
    EXPECT_EQ(Pass(), (L{"second", "negative"}));
    EXPECT_EQ(Pass(), (L{"third"}));
    EXPECT_EQ(Pass(), (L{"first"}));
    EXPECT_EQ(Pass(), L{});
    EXPECT_TRUE(FrameDelayManager::instance()->delayedMethods.empty());
}

TEST_F(FrameDelayTest, ActionsQueuedDuringAPassWaitForTheNext) {
    FrameDelayManager::DelayMethod([this] {
        ran.push_back("outer");
        FrameDelayManager::DelayMethod(Rec("inner"), 0);
    }, 0);
    EXPECT_EQ(Pass(), L{"outer"});
    EXPECT_EQ(Pass(), L{"inner"});
}

TEST_F(FrameDelayTest, ClearFromInsideAnActionEndsThePass) {
    FrameDelayManager::DelayMethod([this] {
        ran.push_back("clearer");
        FrameDelayManager::ClearDelayQueue();
        FrameDelayManager::DelayMethod(Rec("queued after clear"), 0);
    }, 0);
    FrameDelayManager::DelayMethod(Rec("cleared"), 0);
    // "cleared" had count 0 and was due in this same pass, so its absence shows that the clear
    // takes effect immediately.
    EXPECT_EQ(Pass(), L{"clearer"});
    EXPECT_EQ(Pass(), L{"queued after clear"});
    EXPECT_EQ(Pass(), L{});
}

TEST_F(FrameDelayTest, AThrowingActionEndsThePassAndLeavesTheRest) {
    FrameDelayManager::DelayMethod(Rec("a"), 0);
    FrameDelayManager::DelayMethod([] { throw std::runtime_error("delayed failure"); }, 0);
    FrameDelayManager::DelayMethod(Rec("c"), 0);
    FrameDelayManager::DelayMethod(Rec("d"), 1);
    EXPECT_EQ(Pass(), L{"a"});
    EXPECT_TRUE(log.ContainsSubstring("delayed failure"));
    // c and d were not visited: their counts are unchanged, so d still waits one pass.
    EXPECT_EQ(Pass(), L{"c"});
    EXPECT_EQ(Pass(), L{"d"});
}

}  // namespace
}  // namespace quelmark
