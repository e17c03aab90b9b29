#pragma once
// Scene objects and their components: hierarchy, activation, lifecycle hooks and
// component lookup. Objects are owned by the runtime; user code holds raw pointers only
// for the duration of a call and Ref<T> handles across frames.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/object.hpp"

namespace engine {

class Component;
class GameObject;
class Scene;
class Transform;
class Routine;
class RoutineHandle;
class Runtime;
class Collider;
struct Collision;

// Defined below Component; lets the lookup templates run before Component is complete.
inline bool ComponentAlive(const Component* c);

class GameObject final : public Object {
public:
    // Creates an empty, active object at the root of the active scene (or of the given one).
    static GameObject* Create(std::string name = "New Game Object", Scene* scene = nullptr);

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent active. Kept as last found until some object's active
    // flag or some transform's parent changes (main thread only).
    bool activeInHierarchy() const;
    // Runs enable or disable hooks of the affected components at once. Deactivation also
    // stops every routine of the components below it.
    void SetActive(bool value);

    // A watched object tells the object watcher (SetObjectWatcher) when it becomes inactive
    // in the hierarchy and when it gains a component. Unwatched objects cost nothing.
    bool watched() const { return watched_; }
    void SetWatched(bool value) { watched_ = value; }

    int layer() const { return layer_; }
    void SetLayer(int layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // Whether the object stays alive when a scene is loaded alone.
    bool persistent() const;

    // Adds a component; when the object is active its create and enable hooks run before this returns.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // The same, as a handle taken before the component's create hooks run, so a component that
    // destroys itself there reads as absent.
    template <class T, class... Args>
    Ref<T> AddComponentRef(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        Ref<T> ref(c.get());
        Attach(std::move(c));
        return ref;
    }
    // Adds an already constructed component (used by the type registry's factories).
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && ComponentAlive(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && ComponentAlive(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its parents upwards.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* go = this; go; go = go->ParentObject())
            if (includeInactive || go->activeInHierarchy())
                if (auto* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        WalkHierarchy(includeInactive, [&](const GameObject& go) {
            if (!found) found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        WalkHierarchy(includeInactive, [&](const GameObject& go) {
            for (auto* t : go.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* ParentObject() const;

    // Depth-first walk of this object and its descendants; the visitor returns false to stop.
    // Inactive subtrees are skipped unless includeInactive.
    template <class F>
    bool WalkHierarchy(bool includeInactive, F&& visit) const {
        if (!includeInactive && !activeInHierarchy()) return true;
        if (!visit(*this)) return false;
        for (size_t i = 0, n = ChildCount(); i < n; ++i)
            if (!ChildObject(i)->WalkHierarchy(includeInactive, visit)) return false;
        return true;
    }

    ~GameObject() override;

private:
    friend class Runtime;
    friend class Transform;
    GameObject(std::string name, Scene* scene);
    Component* Attach(std::unique_ptr<Component> c);
    size_t ChildCount() const;
    GameObject* ChildObject(size_t i) const;
    void SetSceneRecursive(Scene* scene);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Bumped by every change of an active flag or a parent: a kept activeInHierarchy answer
    // from an older count is out of date.
    static void HierarchyChanged() { ++hierarchyCount_; }
    inline static uint64_t hierarchyCount_ = 1;
    mutable uint64_t activeKeptAt_ = 0;
    mutable bool activeKept_ = false;
    bool destroyQueued_ = false;
    bool dying_ = false;  // its tree is being torn down right now
    bool watched_ = false;
};

// The one process-wide watcher of watched objects (nullptr: none). It runs inside the
// change, after it: it may read the object but must not change the hierarchy.
using ObjectWatcher = void (*)(GameObject&);
void SetObjectWatcher(ObjectWatcher watcher);
ObjectWatcher CurrentObjectWatcher();

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    // A component's name is its object's name.
    const std::string& GetName() const override;
    void SetName(std::string name) override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const { return gameObject_->GetComponent<T>(); }
    template <class T>
    std::vector<T*> GetComponents() const { return gameObject_->GetComponents<T>(); }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        return gameObject_->GetComponentInParent<T>(includeInactive);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return gameObject_->GetComponentInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        return gameObject_->GetComponentsInChildren<T>(includeInactive);
    }

    // Routines owned by this component. The first step runs inside StartRoutine.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Lower values run earlier in every phase of the frame; equal values run in creation order.
    virtual int executionOrder() const { return 0; }

    // Lifecycle hooks, in the order the runtime calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnEndOfFrame() {}
    // The developer overlay, once per drawn frame after rendering (engine/debug_gui.hpp).
    virtual void OnDebugGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

    // Physics events on the components of both objects, sent after the fixed step.
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // The registered type name (empty for types not registered with the type registry).
    virtual const char* typeName() const;

    // The component as a collider, without a cast through the type hierarchy (physics walks
    // every component of a moved object before each query).
    Collider* asCollider() const { return asCollider_; }

private:
    friend class GameObject;
    friend class Runtime;
    friend class Collider;
    GameObject* gameObject_ = nullptr;
    Collider* asCollider_ = nullptr;  // set by the collider base
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledHookActive_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyQueued_ = false;
    uint8_t hooks_ = 0;               // the frame hooks its type overrides (runtime's phase lists)
    int order_ = 0;                   // executionOrder() taken when registered
    uint64_t sequence_ = 0;           // creation order for stable execution order
};

inline bool ComponentAlive(const Component* c) { return c->alive(); }

// Destroys the object or component at the end of the frame (or after delay seconds of
// scaled time). Children go with their parent.
void Destroy(Object* object, float delaySeconds = 0.0f);
// Destroys at once, running disable and destroy hooks now.
void DestroyImmediate(Object* object);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

// Every component of type T in the loaded scenes (and persistent objects), scene by scene
// in root order, depth first.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false);

// Root objects of every loaded scene followed by the persistent ones, in order.
std::vector<GameObject*> AllRootObjects();
// The same into out, reusing its storage (per-frame callers).
void AllRootObjects(std::vector<GameObject*>& out);

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* root : AllRootObjects())
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* root : AllRootObjects())
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace engine
