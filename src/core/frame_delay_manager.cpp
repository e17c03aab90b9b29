/*
 * Keeps a queue of actions with countdowns: Update takes each record from the front and either
 * runs it or puts it back at the end with its count lowered by one.
 */
#include "core/frame_delay_manager.hpp"

namespace quelmark {

void FrameDelayManager::DelayMethod(std::function<void()> action, int32_t framesToDelay) {
    FrameDelayManager* m = instance();
    if (!m) return;
    m->delayedMethods.push_back({std::move(action), framesToDelay});
}

void FrameDelayManager::ClearDelayQueue() {
    FrameDelayManager* m = instance();
    if (!m) return;
    m->delayedMethods.clear();
    ++m->clears_;
}

void FrameDelayManager::Update() {
    // The size is taken up front, so records put back below, or queued by an action, are not
    // visited in this pass.
    size_t n = delayedMethods.size();
    const uint64_t clears = clears_;
    // A clear from inside an action ends the pass: records queued after it wait for the next one.
    for (size_t k = 0; k < n && clears_ == clears && !delayedMethods.empty(); ++k) {
        DelayedMethod record = std::move(delayedMethods.front());
        // The record leaves the queue before its action runs, so the action may queue or clear
        // without touching the record in use.
        delayedMethods.pop_front();
        if (record.framesToDelay <= 0) {
            record.savedMethod();
        } else {
            --record.framesToDelay;
            delayedMethods.push_back(std::move(record));
        }
    }
}

}  // namespace quelmark

#include "engine/reflect.hpp"

QM_REFLECT(QmFrameDelayManager) {
    engine::reflect::Type<quelmark::FrameDelayManager>("FrameDelayManager")
        .Base<engine::Component>()
        .Field("destroyable", &quelmark::FrameDelayManager::destroyable);
}
