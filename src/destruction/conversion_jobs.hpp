#pragma once
// A started and unfinished generation of the destruction system: jobs that turn 2D points into
// 3D points (z 0) on the engine's worker tasks, and a component meant to generate and refresh a
// destructible mesh from cached data. No match schedules a job or uses the component.

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/worker_tasks.hpp"

namespace quelmark::destruction {

enum class DestructionType { Generic = 0, Pattern = 1 };

// Output arrays hold at least as many points as the input; the job reads only its input and
// writes only its output.
struct ConvertVector2ToVector3Job {
    std::shared_ptr<const std::vector<engine::Vector2>> vector2Array;
    std::shared_ptr<std::vector<engine::Vector3>> vector3Array;
    void Execute() const;
};

struct ConvertVector2ToVector3JobParallel {
    std::shared_ptr<const std::vector<engine::Vector2>> vector2Array;
    std::shared_ptr<std::vector<engine::Vector3>> vector3Array;
    void Execute(int index) const;
};

// A scheduled job: complete it before reading the output.
class JobHandle {
public:
    JobHandle() = default;
    JobHandle(engine::WorkerTasks* tasks, std::shared_ptr<std::atomic<bool>> done)
        : tasks_(tasks), done_(std::move(done)) {}
    bool IsCompleted() const { return !done_ || done_->load(); }
    // Main thread: waits for the job and runs the worker tasks' finished completions.
    void Complete();

private:
    engine::WorkerTasks* tasks_ = nullptr;
    std::shared_ptr<std::atomic<bool>> done_;
};

class DestructionObject : public engine::Component {
public:
    // Keyed by the plane's point; vectors compare component by component.
    struct VectorLess {
        bool operator()(const engine::Vector3& a, const engine::Vector3& b) const {
            if (a.x != b.x) return a.x < b.x;
            if (a.y != b.y) return a.y < b.y;
            return a.z < b.z;
        }
    };
    std::map<engine::Vector3, std::vector<engine::Vector3>, VectorLess> destructionPlanes;
    bool disableViewPlanePreview = false;
    bool disableOnStart = false;
    bool disableOnEnable = false;

    // Schedules the job on this object's worker tasks with no dependency.
    JobHandle HandleJob(ConvertVector2ToVector3Job job);
    void GenerateMesh() {}
    void RefreshMesh() {}
    void Update() override { tasks_.Poll(); }

    const char* typeName() const override { return "DestructionObject"; }

private:
    engine::WorkerTasks tasks_;
};

}  // namespace quelmark::destruction
