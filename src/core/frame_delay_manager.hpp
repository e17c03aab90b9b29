#pragma once
// Runs parameterless actions a number of frame passes later.

#include <cstdint>
#include <deque>
#include <functional>

#include "core/singleton.hpp"

namespace quelmark {

struct DelayedMethod {
    std::function<void()> savedMethod;
    // Passes still to skip; 0 or less runs the action in the next pass.
    int32_t framesToDelay = 0;
};

class FrameDelayManager : public SingletonMonoBehaviour<FrameDelayManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Core.FrameDelayManager";
    const char* typeName() const override { return "FrameDelayManager"; }

    // Queues the action on the manager (made when there is none); a count of k runs it in
    // the (k + 1)th pass from now. Dropped while the application quits.
    static void DelayMethod(std::function<void()> action, int32_t framesToDelay);
    // Empties the queue; the actions in it never run.
    static void ClearDelayQueue();

    std::deque<DelayedMethod> delayedMethods;

    // The frame pass: visits the records present when it begins, once each, in order. An
    // action that throws ends the pass; the records not yet visited stay as they were.
    void Update() override;

private:
    uint64_t clears_ = 0;
};

}  // namespace quelmark
