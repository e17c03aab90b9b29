#pragma once
// Base of every manager: exactly one live instance per manager type for the whole run.
//
//     class FrameDelayManager : public SingletonMonoBehaviour<FrameDelayManager> {
//     public:
//         static constexpr const char* kTypeName = "Quelmark.Core.FrameDelayManager";
//     };
//
// `instance()` gives the registered manager, finding it in the loaded scenes (inactive ones
// included) or creating it on a new object named after the type's full name. A second copy
// that gets enabled destroys its own object. Unless `destroyable`, the registered manager's
// object persists across level loads. Managers override the hooks below; a manager that
// overrides OnEnable or OnDestroy calls the base version first.

#include <mutex>
#include <string>
#include <type_traits>

#include "core/core_events.hpp"
#include "engine/application.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"

namespace quelmark {

namespace detail {
// "ns::sub::Name" from the compiler's type name, with "::" written as ".".
std::string DemangledTypeName(const char* mangled);

template <class T>
concept HasTypeName = requires {
    { T::kTypeName } -> std::convertible_to<const char*>;
};
}  // namespace detail

template <class T>
class SingletonMonoBehaviour : public engine::Component {
public:
    // Designer data: when false the registered instance's object persists across level loads.
    bool destroyable = false;

    // The registered instance, found or made on first use; nothing while quitting.
    static T* instance() {
        if (quittingFlag() && engine::Application::isPlaying()) return nullptr;
        std::lock_guard lock(Lock());
        if (!registered().alive()) {
            if (T* found = engine::FindObjectOfType<T>(true)) registered() = found;
        }
        if (!registered().alive()) {
            engine::GameObject* go = engine::GameObject::Create(FullTypeName());
            // Its Awake may destroy it at once: ask the handle, never the raw pointer.
            engine::Ref<T> made = go->template AddComponentRef<T>();
            if (made) {
                registered() = made;
                if (!made->destroyable && engine::Application::isPlaying()) engine::DontDestroyOnLoad(go);
            }
        }
        return registered().get();
    }
    // True when an instance is registered and alive; never finds or creates one.
    static bool hasInstance() { return registered().alive(); }

    static bool Quitting() { return quittingFlag(); }
    static void SetQuitting(bool value) { quittingFlag() = value; }

    // Serialises first uses of this manager type. Recursive, so a manager's own start-up code
    // may read `instance()` while the accessor is creating it.
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex m;
        return m;
    }

    // The name given to an object made for the manager: the type's full name.
    static std::string FullTypeName() {
        if constexpr (detail::HasTypeName<T>)
            return T::kTypeName;
        else
            return detail::DemangledTypeName(typeid(T).name());
    }

    // The enable step: joins the level-load listeners, then registers this component unless
    // another copy exists, in which case this copy's object is destroyed.
    void OnEnable() override {
        LoadingSceneEvent::AddGlobalListener(LoadingSceneListener());
        auto all = engine::FindObjectsOfType<T>(true);
        if (all.size() > 1) {
            engine::Debug::Log("More than one object of this kind found, destroying it...");
            engine::Destroy(&gameObject());
            return;
        }
        registered() = static_cast<T*>(this);
        if (!destroyable) engine::DontDestroyOnLoad(&gameObject());
        OnSingletonEnabled();
    }

    // The destroy step.
    void OnDestroy() override {
        if (registered().identity() == static_cast<const void*>(static_cast<T*>(this))) registered().reset();
        LoadingSceneEvent::RemoveGlobalListener(LoadingSceneListener());
    }

    // The quit step: sets Quitting, then runs the quit hook.
    void OnApplicationQuit() final {
        SetQuitting(true);
        OnQuit();
    }

protected:
    SingletonMonoBehaviour() = default;

    // Called on every raise of LoadingSceneEvent.
    virtual void LoadingScene() {}
    // Called when the application quits, after Quitting is set.
    virtual void OnQuit() {}
    // Called at the end of the enable step when this component became the registered instance.
    virtual void OnSingletonEnabled() {}

private:
    engine::Delegate<> LoadingSceneListener() {
        return engine::Delegate<>::Bind<&SingletonMonoBehaviour::LoadingScene>(this);
    }
    static engine::Ref<T>& registered() {
        static engine::Ref<T> r;
        return r;
    }
    static bool& quittingFlag() {
        static bool q = false;
        return q;
    }
};

}  // namespace quelmark
