/*
 * Turns 2D points into 3D points with z 0, in one pass or one index at a time. HandleJob starts
 * the single pass on the object's worker tasks and returns a handle sharing its done flag, on
 * which Complete waits.
 */
#include "destruction/conversion_jobs.hpp"

#include <thread>

namespace quelmark::destruction {

void ConvertVector2ToVector3Job::Execute() const {
    const auto& in = *vector2Array;
    auto& out = *vector3Array;
    // The shorter array ends the loop: 5 inputs and 3 outputs write 3 points.
    for (size_t i = 0; i < in.size() && i < out.size(); ++i) out[i] = engine::Vector3{in[i].x, in[i].y, 0};
}

void ConvertVector2ToVector3JobParallel::Execute(int index) const {
    const auto& in = *vector2Array;
    auto& out = *vector3Array;
    if (index < 0 || size_t(index) >= in.size() || size_t(index) >= out.size()) return;
    out[size_t(index)] = engine::Vector3{in[size_t(index)].x, in[size_t(index)].y, 0};
}

void JobHandle::Complete() {
    // A default-made handle has no flag and returns at once.
    if (!done_) return;
    while (!done_->load()) std::this_thread::yield();
    if (tasks_) tasks_->Poll();
}

JobHandle DestructionObject::HandleJob(ConvertVector2ToVector3Job job) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    tasks_.Start([job = std::move(job), done]() -> std::function<void()> {
        job.Execute();
        done->store(true);
        return {};
    });
    return JobHandle(&tasks_, done);
}

}  // namespace quelmark::destruction
