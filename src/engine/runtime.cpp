#include "engine/runtime.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/application.hpp"
#include "engine/assert.hpp"
#include "engine/debug_gui.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QM_POISON(p, n) ((void)(p), (void)(n))
#define QM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif


namespace engine {

namespace {
// Deliberately not a static with a destructor: tearing the runtime down during static
// destruction would run destroy hooks against statics (singleton registrations, event
// lists) that are already gone. Shutdown() tears it down while everything is alive.
std::unique_ptr<Runtime>& Instance() {
    static auto* rt = new std::unique_ptr<Runtime>();
    return *rt;
}


enum Phase { kFixed, kUpdate, kEndOfFrame };

// The children lists the activation walk goes over, one per depth of the walk, kept for
// reuse: the hooks it runs may change a hierarchy while it is walked, so each level walks a
// snapshot, and copying one per object allocated on every activation of a pooled entity.
// Not a static with a destructor, as the runtime's own instance.
struct ChildSnapshots {
    std::deque<std::vector<Transform*>> byDepth;  // references stay valid as it grows
    size_t depth = 0;
};
ChildSnapshots& Snapshots() {
    static auto* s = new ChildSnapshots();
    return *s;
}
}  // namespace

namespace {
// Survives Runtime::Reset so the file loader registers once per process.
std::function<bool(const std::string&, Scene&)>& DefaultBuilder() {
    static std::function<bool(const std::string&, Scene&)> f;
    return f;
}
std::function<bool(const std::string&)>& DefaultExists() {
    static std::function<bool(const std::string&)> f;
    return f;
}
}  // namespace

Runtime& Runtime::Get() {
    auto& rt = Instance();
    if (!rt) rt.reset(new Runtime());
    return *rt;
}

void Runtime::Reset() {
    auto& rt = Instance();
    rt.reset();
    rt.reset(new Runtime());
    Application::ClearQuitRequest();
}

void Runtime::Shutdown() { Instance().reset(); }

Runtime::Runtime() {
    persistentScene_ = std::make_unique<Scene>();
    persistentScene_->name_ = "DontDestroyOnLoad";
    persistentScene_->handle_ = -1;
    persistentScene_->loaded_ = true;
    persistentScene_->persistent_ = true;
    defaultSceneBuilder = DefaultBuilder();
    defaultSceneExists = DefaultExists();
}

Runtime::~Runtime() {
    // Tear down everything with its hooks, as an application end would.
    for (auto& s : routines_)
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
    routines_.clear();
    std::vector<GameObject*> roots;
    for (auto& s : scenes_)
        for (GameObject* g : s->roots_) roots.push_back(g);
    for (GameObject* g : persistentScene_->roots_) roots.push_back(g);
    for (GameObject* g : roots)
        if (IsAlive(g)) DestroyObjectTree(g);
    for (auto& s : routines_)
        if (s->handle) s->handle.destroy();
    routines_.clear();
    objects_.clear();
    services.clear();
}

// ---------------------------------------------------------------- objects

GameObject* Runtime::NewObject(std::string name, Scene* scene) {
    if (!scene) scene = ActiveScene();
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
    GameObject* raw = go.get();
    objects_.emplace(raw, std::move(go));
    scene->roots_.push_back(raw);
    return raw;
}

Scene* Runtime::ActiveScene() {
    if (activeScene_) return activeScene_;
    if (!scenes_.empty()) return activeScene_ = scenes_.front().get();
    auto s = std::make_unique<Scene>();
    s->name_ = "Untitled";
    s->handle_ = nextSceneHandle_++;
    s->loaded_ = true;
    activeScene_ = s.get();
    scenes_.push_back(std::move(s));
    return activeScene_;
}

Scene* Runtime::FindScene(const std::string& name) {
    for (auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

std::vector<Scene*> Runtime::LoadedScenes() {
    std::vector<Scene*> out;
    LoadedScenes(out);
    return out;
}

void Runtime::LoadedScenes(std::vector<Scene*>& out) {
    out.clear();
    for (auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
}

bool Runtime::SetActive(Scene* s) {
    for (auto& p : scenes_)
        if (p.get() == s && s->loaded_) {
            activeScene_ = s;
            return true;
        }
    return false;
}

void Runtime::MoveToScene(GameObject* go, Scene* scene) {
    if (go->transform().parent() || go->scene() == scene) return;
    if (go->scene()) std::erase(go->scene()->roots_, go);
    scene->roots_.push_back(go);
    go->SetSceneRecursive(scene);
}

void Runtime::MakePersistent(GameObject* go) { MoveToScene(go, persistentScene_.get()); }

void Runtime::RegisterComponent(Component* c) {
    c->sequence_ = nextSequence_++;
    c->order_ = c->executionOrder();
    c->hooks_ = detail::OverriddenHooks(c);
    pendingComponents_.push_back(c);
    if (!deferHooks_ && c->gameObject().activeInHierarchy()) {
        c->awoken_ = true;
        Guarded([&] { c->Awake(); });
        if (c->alive() && c->enabled_ && !c->enabledHookActive_ && c->gameObject().activeInHierarchy()) {
            c->enabledHookActive_ = true;
            detail::NoteStartDue();
            Guarded([&] { c->OnEnable(); });
        }
    }
}

void Runtime::ActivationChanged(GameObject* go, bool nowActive) {
    if (!nowActive && go->watched_)
        if (ObjectWatcher watcher = CurrentObjectWatcher()) watcher(*go);
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->alive()) continue;
        if (nowActive) {
            if (!c->awoken_) {
                c->awoken_ = true;
                Guarded([&] { c->Awake(); });
            }
            if (c->alive() && c->enabled_ && !c->enabledHookActive_ && go->activeInHierarchy()) {
                c->enabledHookActive_ = true;
                detail::NoteStartDue();
                Guarded([&] { c->OnEnable(); });
            }
        } else {
            if (c->enabledHookActive_) {
                c->enabledHookActive_ = false;
                Guarded([&] { c->OnDisable(); });
            }
            StopRoutinesOf(c);
        }
    }
    ChildSnapshots& snapshots = Snapshots();
    if (snapshots.byDepth.size() <= snapshots.depth) snapshots.byDepth.emplace_back();
    std::vector<Transform*>& children = snapshots.byDepth[snapshots.depth];
    const std::vector<Transform*>& live = go->transform().children();
    children.assign(live.begin(), live.end());
    struct Deeper {
        size_t& depth;
        explicit Deeper(size_t& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    } deeper(snapshots.depth);
    // Only children whose own flag is set change with their parent.
    for (Transform* t : children)
        if (t->alive() && t->gameObject().activeSelf()) ActivationChanged(&t->gameObject(), nowActive);
}

void Runtime::RunCreateHooks(GameObject* root) {
    if (IsAlive(root) && root->activeInHierarchy()) ActivationChanged(root, true);
}

void Runtime::QueueDestroy(Object* o, float delay) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyQueued_ && delay <= 0) return;
        if (delay <= 0) go->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (c->destroyQueued_ && delay <= 0) return;
        if (delay <= 0) c->destroyQueued_ = true;
    }
    pendingDestroy_.push_back({Ref<Object>(o), clock.time + std::max(0.0f, delay)});
}

void Runtime::DestroyNow(Object* o) {
    if (!IsAlive(o)) return;
    // Objects whose tree is already being torn down (a destroy hook destroying a child or a
    // sibling component) go with that tree; destroying them again here would free them twice.
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (!go->dying_) DestroyObjectTree(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->gameObject().dying_) DestroyComponent(c);
    }
}

void Runtime::DestroyObjectTree(GameObject* go) {
    // Collect the subtree, children before parents for freeing.
    std::vector<GameObject*> tree;
    go->WalkHierarchy(true, [&](const GameObject& g) {
        tree.push_back(const_cast<GameObject*>(&g));
        return true;
    });
    for (GameObject* g : tree) g->dying_ = true;
    // By index: a hook may add a component to its object (a lazily made listener), which moves
    // the list.
    for (GameObject* g : tree)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->alive() && c->enabledHookActive_) {
                c->enabledHookActive_ = false;
                Guarded([&] { c->OnDisable(); });
            }
        }
    for (GameObject* g : tree)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->alive() && c->awoken_) Guarded([&] { c->OnDestroy(); });
        }
    // The hooks may have moved part of the tree (a pool taking its entity back) or hung a new
    // object under it. The collected tree is what goes: a member moved elsewhere is taken out of
    // its new parent or scene, and an object hung under a member lives on as a root, so no
    // list outside the tree keeps a freed object and no survivor keeps a freed parent.
    std::vector<GameObject*> members(tree);
    std::sort(members.begin(), members.end());
    auto inTree = [&](const GameObject* g) { return std::binary_search(members.begin(), members.end(), g); };
    for (GameObject* g : tree) {
        Transform* parent = g->transform().parent();
        if (g != go && (!parent || !inTree(&parent->gameObject()))) g->transform().DetachFromParent();
    }
    for (GameObject* g : tree) {
        std::vector<Transform*> strangers;
        for (Transform* t : g->transform().children())
            if (!inTree(&t->gameObject())) strangers.push_back(t);
        for (Transform* t : strangers) t->SetParent(nullptr, true);
    }
    for (GameObject* g : tree) {
        for (auto& c : g->components_) {
            StopRoutinesOf(c.get());
            c->MarkDead();
            RemoveFromLists(c.get());
        }
        g->MarkDead();
    }
    go->transform().DetachFromParent();
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) objects_.erase(*it);
}

void Runtime::DestroyComponent(Component* c) {
    if (c->enabledHookActive_) {
        c->enabledHookActive_ = false;
        Guarded([&] { c->OnDisable(); });
    }
    if (c->awoken_) Guarded([&] { c->OnDestroy(); });
    StopRoutinesOf(c);
    c->MarkDead();
    RemoveFromLists(c);
    auto& list = c->gameObject().components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Runtime::DestroyPending() {
    if (pendingDestroy_.empty()) return;
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroy_) (p.at <= clock.time + 1e-9 ? due : later).push_back(std::move(p));
    pendingDestroy_ = std::move(later);
    for (auto& p : due)
        if (Object* o = p.target.get()) DestroyNow(o);
}

// ---------------------------------------------------------------- phase lists

namespace detail {
namespace {
const void* const* g_baseTable = nullptr;

const void* const* TableOf(const Component* c) {
    const void* const* table;
    std::memcpy(&table, static_cast<const void*>(c), sizeof table);
    return table;
}

// The entry of the virtual member M in the table, or null when the layout is not known.
template <auto M>
const void* Slot(const void* const* table) {
#if defined(__GXX_ABI_VERSION)
    // Itanium C++ ABI: a pointer to a virtual member holds its byte offset in the table, marked
    // by the low bit of the pointer (x86) or of the adjustment (ARM).
    struct Repr {
        uintptr_t ptr;
        ptrdiff_t adj;
    };
    using P = decltype(M);
    static_assert(sizeof(P) == sizeof(Repr));
    P pmf = M;
    Repr r;
    std::memcpy(&r, &pmf, sizeof r);
#if defined(__arm__) || defined(__aarch64__)
    if (!(r.adj & 1)) return nullptr;
    const uintptr_t offset = r.ptr;
#else
    if (!(r.ptr & 1)) return nullptr;
    const uintptr_t offset = r.ptr - 1;
#endif
    const void* entry;
    std::memcpy(&entry, reinterpret_cast<const char*>(table) + offset, sizeof entry);
    return entry;
#else
    (void)table;
    return nullptr;
#endif
}

template <auto M>
bool Overrides(const void* const* table) {
    const void* mine = Slot<M>(table);
    return !mine || !g_baseTable || mine != Slot<M>(g_baseTable);
}
}  // namespace

void NoteBaseComponentTable(const Component* c) {
    // Inside Component's constructor the object's table is Component's own.
    if (!g_baseTable) g_baseTable = TableOf(c);
}

uint8_t OverriddenHooks(const Component* c) {
    const void* const* table = TableOf(c);
    uint8_t hooks = 0;
    if (Overrides<&Component::FixedUpdate>(table)) hooks |= kHookFixedUpdate;
    if (Overrides<&Component::Update>(table)) hooks |= kHookUpdate;
    if (Overrides<&Component::LateUpdate>(table)) hooks |= kHookLateUpdate;
    if (Overrides<&Component::OnEndOfFrame>(table)) hooks |= kHookEndOfFrame;
    if (Overrides<&Component::OnDebugGUI>(table)) hooks |= kHookDebugGui;
    return hooks;
}
}  // namespace detail

void Runtime::RemoveFromLists(Component* c) {
    std::erase(pendingComponents_, c);
    for (int l = 0; l < kListCount; ++l) {
        auto& list = lists_[l];
        auto it = std::lower_bound(list.begin(), list.end(), std::pair(c->order_, c->sequence_),
                                   [](const PhaseEntry& e, const std::pair<int, uint64_t>& key) {
                                       return e.order != key.first ? e.order < key.first : e.sequence < key.second;
                                   });
        if (it != list.end() && it->c == c) {
            it->c = nullptr;
            listDirty_[l] = true;
        }
    }
}

void Runtime::CompactComponents() {
    if (iterating_) return;
    for (int l = 0; l < kListCount; ++l)
        if (listDirty_[l]) {
            std::erase_if(lists_[l], [](const PhaseEntry& e) { return e.c == nullptr; });
            listDirty_[l] = false;
        }
    if (pendingComponents_.empty()) return;
    auto byFrameOrder = [](const PhaseEntry& a, const PhaseEntry& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    };
    // New components merge into each list they belong to; the rest of the list stays put.
    std::vector<PhaseEntry> added;
    added.reserve(pendingComponents_.size());
    for (Component* c : pendingComponents_)
        if (c->alive()) added.push_back({c->order_, c->sequence_, c});
    pendingComponents_.clear();
    std::sort(added.begin(), added.end(), byFrameOrder);
    static constexpr uint8_t kListHook[kListCount] = {0, detail::kHookFixedUpdate, detail::kHookUpdate,
                                                      detail::kHookLateUpdate, detail::kHookEndOfFrame,
                                                      detail::kHookDebugGui};
    for (int l = 0; l < kListCount; ++l) {
        auto& list = lists_[l];
        const auto mid = list.size();
        for (const PhaseEntry& e : added)
            if (l == kListStart || (e.c->hooks_ & kListHook[l])) list.push_back(e);
        if (list.size() != mid)
            std::inplace_merge(list.begin(), list.begin() + std::ptrdiff_t(mid), list.end(), byFrameOrder);
    }
}

// A component queued for destruction (itself, its object or an ancestor of its object) gets
// no further Start, update callbacks or routine steps: a manager copy that destroys itself in
// its enable step must not run its first frame.
bool Runtime::Doomed(const Component* c) {
    if (c->destroyQueued_) return true;
    for (const Transform* t = &c->transform(); t; t = t->parent())
        if (t->gameObject().destroyQueued_) return true;
    return false;
}

template <class F>
void Runtime::ForEachComponent(PhaseList which, F&& f) {
    CompactComponents();
    ++iterating_;
    auto& list = lists_[which];
    // Nothing is marked for destruction while no destruction is queued.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].c;
        // A listed component is alive: every death takes it off the lists in the same call.
        if (c && c->enabledHookActive_ && !(AnyDoomed() && Doomed(c))) Guarded([&] { f(c, list[i]); });
    }
    --iterating_;
}

namespace detail {
namespace {
// Whether a component's enable step ran (or one was passed over) since the last start pass
// began: only then can the start list hold a component due to start. Main thread only.
bool startDue = true;
}  // namespace
void NoteStartDue() { startDue = true; }
}  // namespace detail

void Runtime::StartPass() {
    // The list keeps every component not started yet, most of them switched off (pooled
    // copies): looked through only when one may have become due.
    if (!detail::startDue && pendingComponents_.empty()) return;
    detail::startDue = false;
    ForEachComponent(kListStart, [this](Component* c, PhaseEntry& entry) {
        if (!c->started_) {
            c->started_ = true;
            entry.c = nullptr;
            listDirty_[kListStart] = true;
            c->Start();
        }
    });
    // A component passed over while its object waits to be destroyed is looked at again.
    if (AnyDoomed()) detail::startDue = true;
}

// ---------------------------------------------------------------- frame

void Runtime::Step(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    clock.frameCount++;
    clock.unscaledDeltaTime = float(realDelta);
    clock.deltaTime = float(std::min<double>(realDelta, clock.maximumDeltaTime)) * clock.timeScale;
    clock.time += clock.deltaTime;
    clock.unscaledTime += realDelta;
    clock.realtime += realDelta;

    Input::BeginFrame();
    ProcessSceneRequests();
    StartPass();

    clock.fixedAccumulator += clock.deltaTime;
    float frameDelta = clock.deltaTime;
    while (clock.fixedDeltaTime > 0 && clock.fixedAccumulator + 1e-7 >= clock.fixedDeltaTime) {
        clock.fixedAccumulator -= clock.fixedDeltaTime;
        clock.inFixedStep = true;
        clock.deltaTime = clock.fixedDeltaTime;
        clock.fixedTime += clock.fixedDeltaTime;
        ForEachComponent(kListFixed, [](Component* c, PhaseEntry&) {
            if (c->started_) c->FixedUpdate();
        });
        for (size_t i = 0; i < fixedHooks_.size(); ++i) {
            std::shared_ptr<std::function<void(float)>> hook = fixedHooks_[i].second;
            Guarded([&] { (*hook)(clock.fixedDeltaTime); });
        }
        clock.fixedStepCount++;
        ResumeRoutines(kFixed);
        clock.inFixedStep = false;
        clock.deltaTime = frameDelta;
    }
    if (clock.fixedAccumulator < 0) clock.fixedAccumulator = 0;

    StartPass();
    ForEachComponent(kListUpdate, [](Component* c, PhaseEntry&) {
        if (c->started_) c->Update();
    });
    ResumeRoutines(kUpdate);
    ForEachComponent(kListLate, [](Component* c, PhaseEntry&) {
        if (c->started_) c->LateUpdate();
    });
    RunHooks(frameHooks_);
    ResumeRoutines(kEndOfFrame);
    ForEachComponent(kListEndOfFrame, [](Component* c, PhaseEntry&) {
        if (c->started_) c->OnEndOfFrame();
    });
    RunHooks(endOfFrameHooks_);
    DestroyPending();
    CompactComponents();
    FreeFinishedRoutines();
}

void Runtime::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

bool Runtime::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Step(dt);
    }
    return pred();
}

void Runtime::RunHooks(HookList<void()>& hooks) {
    for (size_t i = 0; i < hooks.size(); ++i) {
        std::shared_ptr<std::function<void()>> hook = hooks[i].second;
        Guarded(*hook);
    }
}

int Runtime::AddFixedStepHook(std::function<void(float)> hook) {
    fixedHooks_.emplace_back(nextHookId_, std::make_shared<std::function<void(float)>>(std::move(hook)));
    return nextHookId_++;
}
int Runtime::AddFrameHook(std::function<void()> hook) {
    frameHooks_.emplace_back(nextHookId_, std::make_shared<std::function<void()>>(std::move(hook)));
    return nextHookId_++;
}
int Runtime::AddEndOfFrameHook(std::function<void()> hook) {
    endOfFrameHooks_.emplace_back(nextHookId_, std::make_shared<std::function<void()>>(std::move(hook)));
    return nextHookId_++;
}
void Runtime::RemoveHook(int id) {
    std::erase_if(fixedHooks_, [id](auto& p) { return p.first == id; });
    std::erase_if(frameHooks_, [id](auto& p) { return p.first == id; });
    std::erase_if(endOfFrameHooks_, [id](auto& p) { return p.first == id; });
}

namespace {
template <class F>
void ForAllLive(Runtime& rt, F&& f) {
    std::vector<Ref<Component>> all;
    for (GameObject* root : AllRootObjects())
        for (Component* c : root->GetComponentsInChildren<Component>(true)) all.emplace_back(c);
    (void)rt;
    for (auto& r : all)
        if (Component* c = r.get()) Guarded([&] { f(c); });
}
}  // namespace

void Runtime::SendApplicationQuit() {
    ForAllLive(*this, [](Component* c) { c->OnApplicationQuit(); });
}
void Runtime::SendApplicationPause(bool paused) {
    ForAllLive(*this, [paused](Component* c) { c->OnApplicationPause(paused); });
}
void Runtime::SendApplicationFocus(bool focused) {
    ForAllLive(*this, [focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Runtime::RunDebugGUI(DebugGuiSink& sink) {
    // A pass asked for from inside a pass would draw into the outer one's frame.
    if (!QM_ASSERT(!DebugGui::inPass())) return;
    detail::DebugGuiPass pass(sink);
    ForEachComponent(kListDebugGui, [](Component* c, PhaseEntry&) {
        detail::DebugGuiPass::ResetScale();
        c->OnDebugGUI();
    });
}

// ---------------------------------------------------------------- routines

RoutineHandle Runtime::StartRoutine(Component* owner, Routine routine) {
    if (!IsAlive(owner) || !routine.valid()) return RoutineHandle();
    if (!owner->gameObject().activeInHierarchy()) {
        Debug::LogErrorf("Coroutine couldn't be started because the the game object '{}' is inactive!",
                         owner->GetName());
        return RoutineHandle();
    }
    auto s = NewRoutineState();
    s->id = nextRoutineId_++;
    s->handle = routine.release();
    s->handle.promise().state = s.get();
    s->owner = owner;
    RoutineState* raw = s.get();
    routines_.push_back(std::move(s));
    ResumeState(raw);
    return RoutineHandle(raw->id);
}

RoutineState* Runtime::StartChildRoutine(RoutineState* parent, Routine child) {
    if (!child.valid()) return nullptr;
    auto s = NewRoutineState();
    s->id = nextRoutineId_++;
    s->handle = child.release();
    s->handle.promise().state = s.get();
    s->owner = parent->owner;
    RoutineState* raw = s.get();
    routines_.push_back(std::move(s));
    ResumeState(raw);
    if (raw->finished) return nullptr;
    raw->parent = parent;
    return raw;
}

void Runtime::ResumeState(RoutineState* s) {
    if (s->finished || s->running || !s->handle) return;
    if (!s->owner.alive()) {
        s->finished = true;
        return;
    }
    s->running = true;
    ++routineDepth_;
    s->handle.resume();
    --routineDepth_;
    s->running = false;
    if (s->handle.done()) s->finished = true;
    if (s->finished) {
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        RoutineState* parent = s->parent;
        s->parent = nullptr;
        const bool parentDoomed = parent && parent->owner.alive() && Doomed(parent->owner.get());
        if (parent && !parent->finished && !parentDoomed) ResumeState(parent);
        return;
    }
    auto& p = s->handle.promise();
    s->waitFrame = clock.frameCount;
    s->waitFixedStep = clock.fixedStepCount;
    if (auto* w = std::get_if<WaitSeconds>(&p.wait)) s->resumeAt = clock.time + w->seconds;
    if (auto* w = std::get_if<WaitSecondsRealtime>(&p.wait)) s->resumeAt = clock.realtime + w->seconds;
}

void Runtime::ResumeRoutines(int phase) {
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = routines_[i].get();
        if (s->finished || s->running || !s->handle) continue;
        if (!s->owner.alive()) {
            StopRoutine(s->id);
            continue;
        }
        if (Doomed(s->owner.get())) continue;
        auto& w = s->handle.promise().wait;
        bool later = clock.frameCount > s->waitFrame;
        bool ready = false;
        try {
            ready = std::visit(
                [&](auto& v) -> bool {
                    using W = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<W, NextFrame> || std::is_same_v<W, detail::NoWait>)
                        return phase == kUpdate && later;
                    else if constexpr (std::is_same_v<W, WaitEndOfFrame>) return phase == kEndOfFrame;
                    else if constexpr (std::is_same_v<W, WaitFixedStep>)
                        return phase == kFixed && clock.fixedStepCount > s->waitFixedStep;
                    else if constexpr (std::is_same_v<W, WaitSeconds>)
                        return phase == kUpdate && later && clock.time + 1e-7 >= s->resumeAt;
                    else if constexpr (std::is_same_v<W, WaitSecondsRealtime>)
                        return phase == kUpdate && later && clock.realtime + 1e-7 >= s->resumeAt;
                    else if constexpr (std::is_same_v<W, WaitUntil>)
                        return phase == kUpdate && later && (!v.predicate || v.predicate());
                    else if constexpr (std::is_same_v<W, WaitWhile>)
                        return phase == kUpdate && later && (!v.predicate || !v.predicate());
                    else if constexpr (std::is_same_v<W, ResettableWait*>)
                        return phase == kUpdate && later && (!v || !v->keepWaiting());
                    else return false;  // waiting for a nested routine
                },
                w);
        } catch (...) {
            Debug::LogCurrentException();
            StopRoutine(s->id);
            continue;
        }
        if (ready) ResumeState(s);
    }
}

void Runtime::StopRoutine(uint64_t id) {
    if (!id) return;
    for (auto& s : routines_) {
        if (s->id != id || s->finished) continue;
        s->finished = true;
        // Children it waits on stop with it.
        for (auto& c : routines_)
            if (c->parent == s.get()) {
                c->parent = nullptr;
                StopRoutine(c->id);
            }
        if (!s->running && s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        return;
    }
}

bool Runtime::RoutineRunning(uint64_t id) const {
    for (auto& s : routines_)
        if (s->id == id) return !s->finished;
    return false;
}

void Runtime::StopRoutinesOf(const Component* owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        auto& s = routines_[i];
        if (!s->finished && s->owner.identity() == owner) StopRoutine(s->id);
    }
}

std::unique_ptr<RoutineState> Runtime::NewRoutineState() {
    if (freeRoutineStates_.empty()) return std::make_unique<RoutineState>();
    std::unique_ptr<RoutineState> s = std::move(freeRoutineStates_.back());
    freeRoutineStates_.pop_back();
    return s;
}

void Runtime::FreeFinishedRoutines() {
    if (routineDepth_) return;
    // Ended states are kept (up to a bound) for the next routines, so steady starting and
    // ending allocates nothing; the order of the live ones stays as it was.
    constexpr size_t kKeptStates = 256;
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        std::unique_ptr<RoutineState>& s = routines_[i];
        if (!s->finished || s->running) {
            if (kept != i) routines_[kept] = std::move(s);
            ++kept;
            continue;
        }
        if (s->handle) s->handle.destroy();
        if (freeRoutineStates_.size() < kKeptStates) {
            *s = RoutineState{};
            freeRoutineStates_.push_back(std::move(s));
        } else {
            s.reset();
        }
    }
    routines_.resize(kept);
}

// ---------------------------------------------------------------- routine frames

namespace {
// Blocks by size class (64 bytes apart, up to 4 KB), each class a list threaded through the
// free blocks' first word. Per thread, so a routine made on a worker thread is safe too; a
// frame freed on another thread than it was made on simply joins that thread's lists.
constexpr size_t kFrameGrain = 64;
constexpr size_t kFrameClasses = 64;
constexpr size_t kKeptFramesPerClass = 256;

// Set when this thread's pool is gone (thread exit), so frames freed by later destructors go
// straight back to the heap.
thread_local bool framePoolGone = false;

struct FramePool {
    void* heads[kFrameClasses] = {};
    uint32_t counts[kFrameClasses] = {};
    detail::RoutineFramePoolStats stats;
    ~FramePool() {
        framePoolGone = true;
        for (size_t c = 0; c < kFrameClasses; ++c)
            while (void* p = heads[c]) {
                QM_UNPOISON(p, (c + 1) * kFrameGrain);
                heads[c] = *static_cast<void**>(p);
                ::operator delete(p);
            }
    }
};

FramePool* FramePoolOfThisThread() {
    if (framePoolGone) return nullptr;
    thread_local FramePool pool;
    return &pool;
}

size_t FrameClass(size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }
}  // namespace

namespace detail {
RoutineFramePoolStats RoutineFramePoolStatsOfThisThread() {
    const FramePool* pool = FramePoolOfThisThread();
    return pool ? pool->stats : RoutineFramePoolStats{};
}
}  // namespace detail

void* Routine::promise_type::operator new(std::size_t size) {  // NOLINT(misc-new-delete-overloads)
    FramePool* pool = FramePoolOfThisThread();
    const size_t c = FrameClass(size);
    if (size == 0 || c >= kFrameClasses) {
        if (pool) ++pool->stats.unpooled;
        return ::operator new(size);
    }
    // A poolable size always gets its whole class's block, even with this thread's pool gone:
    // the frame may be freed into a live pool on another thread and handed out again there.
    if (!pool) return ::operator new((c + 1) * kFrameGrain);
    if (void* p = pool->heads[c]) {
        QM_UNPOISON(p, (c + 1) * kFrameGrain);
        pool->heads[c] = *static_cast<void**>(p);
        --pool->counts[c];
        ++pool->stats.reused;
        return p;
    }
    ++pool->stats.fresh;
    return ::operator new((c + 1) * kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    FramePool* pool = FramePoolOfThisThread();
    const size_t c = FrameClass(size);
    if (!pool || size == 0 || c >= kFrameClasses || pool->counts[c] >= kKeptFramesPerClass) {
        ::operator delete(frame);
        return;
    }
    *static_cast<void**>(frame) = pool->heads[c];
    pool->heads[c] = frame;
    ++pool->counts[c];
    // A pooled block reads as freed to the address sanitizer until it is handed out again, so
    // a dangling routine handle is still caught.
    QM_POISON(frame, (c + 1) * kFrameGrain);
}

void Routine::promise_type::unhandled_exception() {
    Debug::LogCurrentException();
}

bool Routine::promise_type::StartChild(Routine child) {
    RoutineState* c = Runtime::Get().StartChildRoutine(state, std::move(child));
    if (!c) return false;  // ended in its first step: go on at once
    wait = detail::WaitChild{c};
    return true;
}

bool RoutineHandle::running() const { return id_ && Runtime::Get().RoutineRunning(id_); }

double ResettableWait::Now() const {
    auto& c = Runtime::Get().clock;
    return realtime_ ? c.realtime : c.time;
}
void ResettableWait::Reset() { startedAt_ = Now(); }
bool ResettableWait::keepWaiting() const { return Now() + 1e-7 < startedAt_ + seconds_; }

// ---------------------------------------------------------------- scenes

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
    if (done_) {
        Guarded([&] { cb(*this); });
        return;
    }
    completed_.push_back(std::move(cb));
}

void AsyncOperation::Finish(bool failed) {
    done_ = true;
    failed_ = failed;
    progress_ = 1.0f;
    auto cbs = std::move(completed_);
    completed_.clear();
    for (auto& cb : cbs) Guarded([&] { cb(*this); });
}

void Runtime::QueueSceneRequest(SceneRequest r) {
    if (!r.op) r.op = std::make_shared<AsyncOperation>();
    sceneRequests_.push_back(std::move(r));
}

void Runtime::ProcessSceneRequests() {
    if (sceneRequests_.empty()) return;
    auto requests = std::move(sceneRequests_);
    sceneRequests_.clear();
    std::vector<SceneRequest> keep;
    for (auto& r : requests) {
        if (r.unload) {
            Scene* s = FindScene(r.name);
            if (!s) {
                Debug::LogErrorf("Scene to unload is invalid: {}", r.name);
                r.op->Finish(true);
            } else {
                UnloadScene(s);
                r.op->Finish(false);
            }
            continue;
        }
        if (r.async) {
            r.framesWaited++;
            if (r.framesWaited < 2 || !r.op->allowSceneActivation) {
                r.op->progress_ = 0.9f;
                keep.push_back(std::move(r));
                continue;
            }
        }
        bool ok = ApplySceneLoad(r);
        r.op->Finish(!ok);
    }
    for (auto& r : keep) sceneRequests_.insert(sceneRequests_.begin(), std::move(r));
}

bool Runtime::ApplySceneLoad(SceneRequest& r) {
    auto it = sceneBuilders.find(r.name);
    bool exists = it != sceneBuilders.end() || (defaultSceneExists && defaultSceneExists(r.name));
    if (!exists) {
        Debug::LogErrorf("Scene '{}' couldn't be loaded because it is not one of the known scenes.", r.name);
        return false;
    }
    if (r.mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (auto& s : scenes_) old.push_back(s.get());
        for (Scene* s : old) UnloadScene(s);
    }
    auto scene = std::make_unique<Scene>();
    scene->name_ = r.name;
    scene->path_ = "scenes/" + r.name;
    scene->handle_ = nextSceneHandle_++;
    Scene* raw = scene.get();
    scenes_.push_back(std::move(scene));
    if (r.mode == LoadSceneMode::Single || !activeScene_) activeScene_ = raw;

    bool ok = false;
    BeginDeferHooks();
    try {
        ok = it != sceneBuilders.end() ? it->second(*raw) : defaultSceneBuilder(r.name, *raw);
    } catch (...) {
        Debug::LogCurrentException();
    }
    EndDeferHooks();
    raw->loaded_ = true;
    for (GameObject* root : raw->GetRootGameObjects()) RunCreateHooks(root);
    return ok;
}

void Runtime::UnloadScene(Scene* s) {
    auto roots = s->roots_;
    for (GameObject* g : roots)
        if (IsAlive(g)) DestroyObjectTree(g);
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
    if (it == scenes_.end()) return;
    // Objects made by destroy hooks while the scene went away stay alive in the next active scene.
    std::unique_ptr<Scene> dying = std::move(*it);
    scenes_.erase(it);
    if (activeScene_ == s) activeScene_ = scenes_.empty() ? nullptr : scenes_.front().get();
    auto leftovers = dying->roots_;
    for (GameObject* g : leftovers) {
        if (!IsAlive(g)) continue;
        Scene* target = ActiveScene();
        target->roots_.push_back(g);
        g->SetSceneRecursive(target);
    }
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Runtime::SceneRequest r;
    r.name = name;
    r.mode = mode;
    Runtime::Get().QueueSceneRequest(std::move(r));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    Runtime::SceneRequest r;
    r.name = name;
    r.mode = mode;
    r.async = true;
    r.op = std::make_shared<AsyncOperation>();
    auto op = r.op;
    Runtime::Get().QueueSceneRequest(std::move(r));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    Runtime::SceneRequest r;
    r.name = name;
    r.unload = true;
    r.op = std::make_shared<AsyncOperation>();
    auto op = r.op;
    Runtime::Get().QueueSceneRequest(std::move(r));
    return op;
}

Scene* SceneManager::GetActiveScene() { return Runtime::Get().ActiveScene(); }
bool SceneManager::SetActiveScene(Scene* s) { return Runtime::Get().SetActive(s); }
int SceneManager::sceneCount() { return Runtime::Get().SceneCount(); }
Scene* SceneManager::GetSceneAt(int i) { return Runtime::Get().SceneAt(i); }
Scene* SceneManager::GetSceneByName(const std::string& name) { return Runtime::Get().FindScene(name); }

bool SceneManager::CanLoad(const std::string& name) {
    auto& rt = Runtime::Get();
    return rt.sceneBuilders.count(name) || (rt.defaultSceneExists && rt.defaultSceneExists(name));
}

void SceneManager::RegisterSceneBuilder(const std::string& name, SceneBuilder b) {
    Runtime::Get().sceneBuilders[name] = std::move(b);
}
void SceneManager::UnregisterSceneBuilder(const std::string& name) { Runtime::Get().sceneBuilders.erase(name); }


void SceneManager::SetDefaultSceneBuilder(std::function<bool(const std::string&, Scene&)> builder,
                                          std::function<bool(const std::string&)> exists) {
    DefaultBuilder() = std::move(builder);
    DefaultExists() = std::move(exists);
    Runtime::Get().defaultSceneBuilder = DefaultBuilder();
    Runtime::Get().defaultSceneExists = DefaultExists();
}

// ---------------------------------------------------------------- time

namespace {
Runtime::Clock& C() { return Runtime::Get().clock; }
}  // namespace

float Time::deltaTime() { return C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) {
    if (s > 0) C().fixedDeltaTime = s;
}
float Time::timeScale() { return C().timeScale; }
void Time::SetTimeScale(float s) { C().timeScale = std::max(0.0f, s); }
float Time::time() { return float(C().time); }
float Time::unscaledTime() { return float(C().unscaledTime); }
float Time::fixedTime() { return float(C().fixedTime); }
double Time::realtimeSinceStartup() { return C().realtime; }
int64_t Time::frameCount() { return C().frameCount; }
bool Time::inFixedTimeStep() { return C().inFixedStep; }
float Time::maximumDeltaTime() { return C().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float s) {
    if (s > 0) C().maximumDeltaTime = s;
}

}  // namespace engine
