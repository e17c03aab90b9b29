#pragma once
// What the layers below the front end know of the scene-package loader: the scene components
// it waits for after a load, and the loader itself (its menu package, whether a load runs).
// The front end's SceneLoadingManager serves ISceneLoader while it lives; without it there is
// no menu package and nothing is loading. Levels are requested through StartLoadingScenesEvent
// and StartLoadingScenesWithActionsEvent (core_events.hpp).

#include <string>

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

}  // namespace quelmark
