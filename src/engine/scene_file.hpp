#pragma once
// Scene and prefab files: JSON text under the assets root. A scene named N lives in
// "scenes/N.scene.json"; prefabs live anywhere and are named by asset address.
//
//   {
//     "objects": [
//       { "id": 1, "name": "Player", "active": true, "layer": 0, "tag": "Untagged",
//         "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [
//           { "type": "Mover", "id": 10, "enabled": true,
//             "fields": { "speed": 2.5, "target": {"ref": 2}, "icon": {"asset": "ui/icon"} } } ] },
//       { "id": 2, "name": "Goal", "parent": 1 }
//     ]
//   }
//
// - Objects are created in file order; roots keep that order in the scene, children keep it
//   under their parent. Every key but "name" is optional (defaults as above; "name" defaults
//   to "GameObject").
// - "parent" is the id of another object of the same file. position, rotation (Euler
//   degrees, or a quaternion [x, y, z, w]) and scale are local to the parent.
// - Objects and components share one id space per file; reference fields ({"ref": id}) are
//   resolved after every object of the file exists. A reference to an object where a
//   component is wanted takes that object's component of the wanted type.
// - "type" names a registered component type (see reflect.hpp); "fields" hold its
//   registered fields (value forms in reflect_json.hpp). A {"type": "Transform", "id": n}
//   entry only gives the object's transform an id.
// - Bad input (unreadable or malformed file, unknown component type or field, a value of the
//   wrong type, a dangling reference, a duplicate id) gives one logged error naming the file
//   and the place, and the rest of the file still loads.
//
// Building a scene or prefab adds the objects with their create hooks held back; the caller
// runs them once everything is built (the runtime does that for scenes; Instantiate for
// prefabs).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class Scene;
class Transform;
class Object;

namespace scene_file {

// A parsed scene or prefab file.
struct Document;

// Reads and parses a file; logs one error and returns nullptr when it is missing,
// unreadable or malformed.
std::shared_ptr<const Document> ParseFile(const std::string& path);
// Parses text; sourceName names it in error lines.
std::shared_ptr<const Document> ParseText(const std::string& text, const std::string& sourceName);
const std::string& SourceOf(const Document& doc);

// Builds the document's objects into the scene (or under parent, in the parent's scene).
// Returns the root objects in file order.
std::vector<GameObject*> Build(const Document& doc, Scene* scene, Transform* parent = nullptr);

// Writes objects (and everything below them) in the file format; references to objects
// outside the trees are written as null.
std::string Write(const std::vector<GameObject*>& roots);

// Path of a scene's file, or empty when the name cannot be a scene name (empty, or holding
// path separators or "..").
std::string ScenePath(const std::string& sceneName);
// Loads the named scene's file into the scene (the default scene builder).
bool LoadScene(const std::string& sceneName, Scene& scene);

// Makes scene files the fallback for scene names without a code builder. Call once at
// start-up (idempotent).
void Install();

namespace detail {
// Builds from JSON; `known` seeds ids that name objects outside the document. `sceneLoad`:
// a scene is being loaded (ReadContext::sceneLoad).
std::vector<GameObject*> BuildJson(const nlohmann::json& doc, const std::string& source, Scene* scene,
                                   Transform* parent, const std::unordered_map<int64_t, Object*>& known,
                                   bool sceneLoad = false);
// Writes the trees; `external` gives ids for objects outside them (0 writes null).
void WriteJson(const std::vector<GameObject*>& roots, nlohmann::json& out,
               std::function<int64_t(const Object*)> external, bool exactRotation);
}  // namespace detail

}  // namespace scene_file
}  // namespace engine
