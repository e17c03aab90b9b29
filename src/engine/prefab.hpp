#pragma once
// Templates of objects (prefabs) and instantiation. A prefab file has the scene file format
// (scene_file.hpp) and is found by asset address (assets.hpp). Instantiate builds the
// objects and runs their create and enable hooks before it returns.

#include <memory>
#include <string>

#include "engine/math.hpp"

namespace engine {

class GameObject;
class Transform;
namespace scene_file {
struct Document;
}

// A loaded template: LoadAsset<Prefab>(address), or Prefab::FromFile.
struct Prefab {
    std::string source;  // file it came from
    std::shared_ptr<const scene_file::Document> document;

    // Nullptr after one logged error when the file is missing or malformed.
    static std::shared_ptr<Prefab> FromFile(const std::string& path);
    static std::shared_ptr<Prefab> FromText(const std::string& text, const std::string& sourceName);
};

// Builds the template's objects under parent (keeping the template's local pose) or at the
// root of the active scene. Returns the first root object, named "<name>(Clone)"; nullptr
// when the template holds no object.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
// Same, placing the root at a world position and rotation.
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Loads the prefab at the address synchronously and instantiates it; nullptr (after one
// logged error) when it cannot be loaded.
GameObject* Instantiate(const std::string& prefabAddress, Transform* parent = nullptr);
GameObject* Instantiate(const std::string& prefabAddress, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Copies an existing object and everything below it: registered components with their
// registered fields (unregistered components are left out with a warning). References into
// the copied tree point at the copies; references outside it are kept. The copy is placed
// under parent, or at the original's world pose at the root of the active scene.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

}  // namespace engine
