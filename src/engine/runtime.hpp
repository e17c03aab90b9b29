#pragma once
// The runtime: owns every object, component, scene and routine, and runs the frame.
//
// One frame (Step):
//   1. time advances (scaled, unscaled, frame count); device input is applied (Input::BeginFrame)
//   2. pending scene loads and unloads are applied
//   3. Start of components that have not started
//   4. zero or more fixed steps: FixedUpdate, fixed-step hooks (physics), fixed-step waits
//   5. Start again (components created during the fixed steps), Update
//   6. routines waiting for the next frame, seconds or predicates resume
//   7. LateUpdate
//   8. end of frame: end-of-frame waits, OnEndOfFrame, end-of-frame hooks, then deferred destruction

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/scene.hpp"

namespace engine {

class DebugGuiSink;

namespace detail {
// The frame hooks a component's type overrides, read from its virtual table against the one
// of Component itself (noted by Component's constructor). Where the ABI is not known every
// hook counts as overridden.
enum FrameHook : uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookEndOfFrame = 8,
                          kHookDebugGui = 16 };
void NoteBaseComponentTable(const Component* c);
uint8_t OverriddenHooks(const Component* c);
}  // namespace detail

class Runtime {
public:
    static Runtime& Get();
    // Destroys every object and scene and restarts time at zero (used between tests).
    static void Reset();
    // Destroys every object (with its hooks) and the runtime itself; call before leaving main.
    static void Shutdown();

    // Runs one frame that took realDeltaSeconds of real time.
    void Step(double realDeltaSeconds);
    void RunFrames(int frames, double realDeltaSeconds = 1.0 / 60.0);
    // Runs frames until the predicate holds or maxFrames have run; true when it held.
    bool RunUntil(const std::function<bool()>& predicate, int maxFrames = 10000,
                  double realDeltaSeconds = 1.0 / 60.0);

    // Application events, sent to every live component.
    void SendApplicationQuit();
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    // The developer overlay pass: OnDebugGUI() of every enabled component whose type overrides
    // it, in frame order, drawing into sink. The window loop calls it once per drawn frame.
    void RunDebugGUI(DebugGuiSink& sink);

    // Hooks for engine services (physics, audio, rendering). Ids remove them again.
    int AddFixedStepHook(std::function<void(float dt)> hook);
    int AddFrameHook(std::function<void()> hook);       // after LateUpdate
    int AddEndOfFrameHook(std::function<void()> hook);  // after end-of-frame waits
    void RemoveHook(int id);
    // Engine services (the physics world, ...) owned by this runtime, keyed by an address of
    // the service's choosing; released after every object has been destroyed.
    std::unordered_map<const void*, std::shared_ptr<void>> services;

    // Internal entry points used by GameObject, Component and the scene manager.
    GameObject* NewObject(std::string name, Scene* scene);
    Scene* ActiveScene();
    Scene* PersistentScene() { return persistentScene_.get(); }
    Scene* FindScene(const std::string& name);
    std::vector<Scene*> LoadedScenes();
    // The same into out, reusing its storage.
    void LoadedScenes(std::vector<Scene*>& out);
    void RegisterComponent(Component* c);
    // Runs enable (and first-time create) hooks, or disable hooks, below the object.
    void ActivationChanged(GameObject* go, bool nowActive);
    // Create and enable hooks for a freshly built tree (after a deferred batch).
    void RunCreateHooks(GameObject* root);
    void MakePersistent(GameObject* go);
    void MoveToScene(GameObject* go, Scene* scene);
    // While a batch is open, added components get their hooks only when the batch ends
    // (scene and template instantiation resolve references first).
    void BeginDeferHooks() { ++deferHooks_; }
    void EndDeferHooks() { --deferHooks_; }
    bool hooksDeferred() const { return deferHooks_ > 0; }
    void QueueDestroy(Object* o, float delay);
    void DestroyNow(Object* o);
    void StopRoutinesOf(const Component* owner);
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(uint64_t id);
    bool RoutineRunning(uint64_t id) const;
    RoutineState* StartChildRoutine(RoutineState* parent, Routine child);

    struct SceneRequest {
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        bool unload = false;
        bool async = false;
        int framesWaited = 0;
        std::shared_ptr<AsyncOperation> op;
    };
    void QueueSceneRequest(SceneRequest r);
    std::unordered_map<std::string, SceneBuilder> sceneBuilders;
    std::function<bool(const std::string&, Scene&)> defaultSceneBuilder;
    std::function<bool(const std::string&)> defaultSceneExists;
    bool SetActive(Scene* s);
    int SceneCount() const { return static_cast<int>(scenes_.size()); }
    Scene* SceneAt(int i) const { return i >= 0 && i < int(scenes_.size()) ? scenes_[i].get() : nullptr; }

    // Time state (read through engine::Time).
    struct Clock {
        float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
        double time = 0, unscaledTime = 0, fixedTime = 0, realtime = 0;
        double fixedAccumulator = 0;
        float maximumDeltaTime = 1.0f / 3.0f;
        int64_t frameCount = 0;
        int64_t fixedStepCount = 0;
        bool inFixedStep = false;
    } clock;

    ~Runtime();

private:
    Runtime();
    // Per phase, the components that take part in it, by executionOrder() then creation: the
    // Start list holds those not started yet, the others those whose type overrides the hook.
    enum PhaseList { kListStart, kListFixed, kListUpdate, kListLate, kListEndOfFrame, kListDebugGui, kListCount };
    struct PhaseEntry {
        int order;
        uint64_t sequence;
        Component* c;  // null once removed; the list drops it at the next compaction
    };
    void StartPass();
    static bool Doomed(const Component* c);
    bool AnyDoomed() const { return !pendingDestroy_.empty(); }
    template <class F>
    void ForEachComponent(PhaseList list, F&& f);
    void CompactComponents();
    void RemoveFromLists(Component* c);
    void ResumeRoutines(int phase);
    void ResumeState(RoutineState* s);
    void ProcessSceneRequests();
    bool ApplySceneLoad(SceneRequest& r);
    void UnloadScene(Scene* s);
    void DestroyPending();
    void DestroyObjectTree(GameObject* go);
    void DestroyComponent(Component* c);
    // A hook is held by a shared pointer so the pass can keep the one it calls alive (the hook may
    // remove itself or add others) without copying the function, which would allocate.
    template <class F>
    using HookList = std::vector<std::pair<int, std::shared_ptr<std::function<F>>>>;
    void RunHooks(HookList<void()>& hooks);
    void FreeFinishedRoutines();

    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistentScene_;
    Scene* activeScene_ = nullptr;
    int nextSceneHandle_ = 1;

    std::vector<PhaseEntry> lists_[kListCount];
    bool listDirty_[kListCount] = {};
    std::vector<Component*> pendingComponents_;
    int iterating_ = 0;
    uint64_t nextSequence_ = 1;

    struct PendingDestroy {
        Ref<Object> target;
        double at;
    };
    std::vector<PendingDestroy> pendingDestroy_;

    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<RoutineState>> freeRoutineStates_;  // ended, kept for the next start
    std::unique_ptr<RoutineState> NewRoutineState();
    uint64_t nextRoutineId_ = 1;
    int routineDepth_ = 0;
    int deferHooks_ = 0;

    std::vector<SceneRequest> sceneRequests_;

    int nextHookId_ = 1;
    HookList<void(float)> fixedHooks_;
    HookList<void()> frameHooks_;
    HookList<void()> endOfFrameHooks_;
};

struct RoutineState {
    uint64_t id = 0;
    Routine::Handle handle;
    Ref<Component> owner;
    RoutineState* parent = nullptr;  // waiting for this one to end
    int64_t waitFrame = 0;           // frame in which the current wait began
    int64_t waitFixedStep = 0;
    double resumeAt = 0;
    bool running = false;
    bool finished = false;
};

}  // namespace engine
