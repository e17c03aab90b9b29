#pragma once
// What the layers below the front end know of the scene-package loader: the scene components
// it waits for after a load, and the loader itself (its menu package, whether a load runs).
// The front end's SceneLoadingManager serves ISceneLoader while it lives; without it there is
// no menu package and nothing is loading. Levels are requested through StartLoadingScenesEvent
// and StartLoadingScenesWithActionsEvent (core_events.hpp).

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

namespace quelmark {

class PackagedLevel;

// A scene component the loader waits for after a level has loaded.
class ICustomSceneLoader {
public:
    virtual ~ICustomSceneLoader() = default;
    // Shown while the loader waits for this component.
    virtual std::string loadingText() const = 0;
    virtual engine::Routine OnSceneLoad() = 0;
};

class ISceneLoader {
public:
    virtual ~ISceneLoader() = default;
    // The menu package (none when the loader has none).
    virtual PackagedLevel* menuPackage() = 0;
    virtual bool loadingPackage() const = 0;
};

// The loader in service, or nullptr.
inline ISceneLoader* SceneLoader() { return engine::GetService<ISceneLoader>(); }

// Runs the actions queued for the end of a load, in order, and empties the queue first (an
// action may queue for the next load). A throwing action is logged and the next one runs.
inline void RunActionsAfterSceneLoaded(std::vector<std::function<void()>>& queue) {
    std::vector<std::function<void()>> actions = std::move(queue);
    queue.clear();
    for (const auto& action : actions) {
        if (!action) continue;
        try {
            action();
        } catch (const std::exception& e) {
            engine::Debug::LogErrorf("Custom action after scene loaded failed!\n{}", e.what());
        } catch (...) {
            engine::Debug::LogError("Custom action after scene loaded failed!\nunknown exception");
        }
    }
}

}  // namespace quelmark
