#pragma once
// Scenes: named sets of root objects, loaded alone or additively, synchronously or over
// frames. Scene contents come from a builder: by default the scene data file of that name
// (see scene_file.hpp); tests may register code builders.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int handle() const { return handle_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    // The scene that holds objects kept across loads.
    bool isPersistentScene() const { return persistent_; }
    size_t rootCount() const { return roots_.size(); }
    std::vector<GameObject*> GetRootGameObjects() const { return roots_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }

private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    std::string path_;
    int handle_ = 0;
    int buildIndex_ = -1;
    bool loaded_ = false;
    bool persistent_ = false;
    std::vector<GameObject*> roots_;
};

enum class LoadSceneMode { Single, Additive };

class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    // While false, a scene load stops at progress 0.9 and does not activate.
    bool allowSceneActivation = true;
    bool failed() const { return failed_; }
    // Called once when the operation is done (at once if it is done already).
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

private:
    friend class Runtime;
    void Finish(bool failed);
    bool done_ = false;
    bool failed_ = false;
    float progress_ = 0;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

// Builds a scene's objects into the given scene; returns false when the scene cannot be built.
using SceneBuilder = std::function<bool(Scene& scene)>;

struct SceneManager {
    // Loads at the start of the next frame; returns the scene that will hold the objects.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Reads the scene over the next frame and activates it in the one after (unless held).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);
    // Whether a builder or data file exists for the name.
    static bool CanLoad(const std::string& name);

    // Code-defined scenes (tests, generated content) take precedence over data files.
    static void RegisterSceneBuilder(const std::string& name, SceneBuilder builder);
    static void UnregisterSceneBuilder(const std::string& name);
    // The fallback for names without a registered builder (set by the scene file loader).
    static void SetDefaultSceneBuilder(std::function<bool(const std::string& name, Scene& scene)> builder,
                                       std::function<bool(const std::string& name)> exists);
};

}  // namespace engine
