/*
 * Keeps a game object's components and its place in the hierarchy, and works out when its
 * activation has really changed. A GameObject owns its components, the Transform first, and asks
 * that Transform for parent and children. Attach and SetActive settle the object's own state
 * before they call the Runtime, which also receives the routine and destroy requests made here. An
 * object is active only when its own flag and those of its ancestors are set, and a component's
 * enabled flag comes on top.
 */
#include "engine/gameobject.hpp"

#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect.hpp"
#include "engine/routine.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/transform.hpp"

namespace engine {


// ---------------------------------------------------------------- GameObject

GameObject* GameObject::Create(std::string name, Scene* scene) {
    return Runtime::Get().NewObject(std::move(name), scene);
}

GameObject::GameObject(std::string name, Scene* scene) : scene_(scene) {
    Object::SetName(std::move(name));
    // The Transform is linked by hand and not through Attach, so this constructor neither
    // registers it with the Runtime nor tells a watcher. The raw transform_ stays valid as
    // components_ grows, because the vector holds pointers.
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    // The last answer is reused while hierarchyCount_ matches the value stored with it. Otherwise
    // the parents are asked in turn, each refreshing its own cache, and an inactive object ends
    // the climb.
    if (activeKeptAt_ == hierarchyCount_) return activeKept_;
    const GameObject* parent = ParentObject();
    activeKept_ = activeSelf_ && (!parent || parent->activeInHierarchy());
    activeKeptAt_ = hierarchyCount_;
    return activeKept_;
}

GameObject* GameObject::ParentObject() const {
    Transform* p = transform_->parent();
    return p ? &p->gameObject() : nullptr;
}

size_t GameObject::ChildCount() const { return transform_->childCount(); }
GameObject* GameObject::ChildObject(size_t i) const { return &transform_->GetChild(i)->gameObject(); }

bool GameObject::persistent() const { return scene_ && scene_->isPersistentScene(); }

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogErrorf("A game object can only be in one layer. The layer needs to be in the range [0...31] (got {})",
                         layer);
        return;
    }
    // The physics world picks the new layer up with the object's next placement check.
    if (layer != layer_ && transform_) transform_->ListChanged();
    layer_ = layer;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    // Only the scene pointers of this object and its descendants change here; no scene's list of
    // roots is touched.
    scene_ = scene;
    for (Transform* c : transform_->children()) c->gameObject().SetSceneRecursive(scene);
}

namespace {
ObjectWatcher& WatcherSlot() {
    static ObjectWatcher watcher = nullptr;
    return watcher;
}
}  // namespace

void SetObjectWatcher(ObjectWatcher watcher) { WatcherSlot() = watcher; }
ObjectWatcher CurrentObjectWatcher() { return WatcherSlot(); }

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set first because a component's name and transform are reached through it. The
    // watcher runs last, when the component is already in the list and registered.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    Runtime::Get().RegisterComponent(raw);
    if (watched_)
        if (ObjectWatcher watcher = WatcherSlot()) watcher(*this);
    return raw;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    bool was = activeInHierarchy();
    activeSelf_ = value;
    // The query above has just cached the old answer, so this must come before the second query.
    // Under an inactive parent, switching on gives false both times, and the Runtime is not told.
    HierarchyChanged();
    bool now = activeInHierarchy();
    if (was == now) return;
    Runtime::Get().ActivationChanged(this, now);
}

// ---------------------------------------------------------------- Component

Component::Component() { detail::NoteBaseComponentTable(this); }

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::GetName() const { return gameObject_->GetName(); }
void Component::SetName(std::string name) { gameObject_->SetName(std::move(name)); }

// The alive check comes before the owner is asked, so a destroyed component does not reach through
// gameObject_.
bool Component::isActiveAndEnabled() const { return enabled_ && alive() && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (value && !enabledHookActive_) {
        // Set before the hook so that nested calls pair up: if OnEnable calls SetEnabled(false),
        // the flag is already true and OnDisable runs. A component not yet awoken or inactive only
        // records enabled_ and returns above.
        enabledHookActive_ = true;
        detail::NoteStartDue();
        Guarded([&] { OnEnable(); });
    } else if (!value && enabledHookActive_) {
        enabledHookActive_ = false;
        Guarded([&] { OnDisable(); });
    }
}

const char* Component::typeName() const {
    const reflect::TypeInfo* type = reflect::FindFor(this);
    return type ? type->name().c_str() : "";
}

RoutineHandle Component::StartRoutine(Routine routine) { return Runtime::Get().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& handle) { Runtime::Get().StopRoutine(handle.id()); }
void Component::StopAllRoutines() { Runtime::Get().StopRoutinesOf(this); }

// ---------------------------------------------------------------- free functions

void Destroy(Object* object, float delaySeconds) {
    if (!object || !object->alive()) return;
    // GameObject reaches its parent, children and scene changes through transform_ without a null
    // check, so the Transform may go only together with its object.
    if (dynamic_cast<Transform*>(object)) {
        Debug::LogError("Destroying the transform component is not permitted. Destroy the object instead.");
        return;
    }
    Runtime::Get().QueueDestroy(object, delaySeconds);
}

void DestroyImmediate(Object* object) {
    if (!object || !object->alive()) return;
    if (dynamic_cast<Transform*>(object)) {
        Debug::LogError("Destroying the transform component is not permitted. Destroy the object instead.");
        return;
    }
    Runtime::Get().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!IsAlive(go)) return;
    if (go->transform().parent()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    Runtime::Get().MakePersistent(go);
}

std::vector<GameObject*> AllRootObjects() {
    std::vector<GameObject*> out;
    AllRootObjects(out);
    return out;
}

void AllRootObjects(std::vector<GameObject*>& out) {
    out.clear();
    // Scratch list kept per thread, so repeated calls can reuse its memory.
    thread_local std::vector<Scene*> scenes;
    auto& rt = Runtime::Get();
    rt.LoadedScenes(scenes);
    for (Scene* s : scenes) out.insert(out.end(), s->rootObjects().begin(), s->rootObjects().end());
    const auto& persistent = rt.PersistentScene()->rootObjects();
    out.insert(out.end(), persistent.begin(), persistent.end());
}

}  // namespace engine
