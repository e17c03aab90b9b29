/*
 * Turns parsed templates and living objects into new object trees. The public Instantiate
 * overloads go through FromPrefab, FromAddress or Clone, which differ in where the description of
 * the objects comes from: a prefab's document, an asset that is loaded first, or JSON written from
 * an existing object. All three end in BuildAndWake, which builds the tree, names and places its
 * first root and only then runs the create hooks. A null position or rotation pointer on the way
 * there means that the built pose is left as it is.
 */
#include "engine/prefab.hpp"

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"

namespace engine {

std::shared_ptr<Prefab> Prefab::FromFile(const std::string& path) {
    auto doc = scene_file::ParseFile(path);
    // A failed parse gives no prefab at all, so a Prefab returned from here or from FromText has a
    // document.
    if (!doc) return nullptr;
    auto p = std::make_shared<Prefab>();
    p->source = path;
    p->document = std::move(doc);
    return p;
}

std::shared_ptr<Prefab> Prefab::FromText(const std::string& text, const std::string& sourceName) {
    auto doc = scene_file::ParseText(text, sourceName);
    if (!doc) return nullptr;
    auto p = std::make_shared<Prefab>();
    // The name is kept as the source, so later messages about this prefab can show it although no
    // file was read.
    p->source = sourceName;
    p->document = std::move(doc);
    return p;
}

namespace {

// Builds with create hooks held back, then runs them for the new roots.
template <class F>
GameObject* BuildAndWake(F&& build, const Vector3* position, const Quaternion* rotation) {
    Runtime& rt = Runtime::Get();
    std::vector<GameObject*> roots;
    // The hold lets the name and pose below be set before create hooks see the objects.
    rt.BeginDeferHooks();
    try {
        roots = build();
    } catch (...) {
        // If build throws, roots was never assigned and stays empty. The hold is still ended
        // below, and the caller gets nullptr.
        Debug::LogCurrentException();
    }
    rt.EndDeferHooks();
    if (roots.empty()) return nullptr;
    GameObject* first = roots.front();
    // Only the first root is renamed and placed; further roots keep the name and pose they were
    // built with.
    first->SetName(first->GetName() + "(Clone)");
    if (position) first->transform().SetPosition(*position);
    if (rotation) first->transform().SetRotation(*rotation);
    // Hooks still deferred after EndDeferHooks mean that a surrounding hold is open, so this call
    // leaves them unrun.
    if (!rt.hooksDeferred())
        for (GameObject* r : roots) rt.RunCreateHooks(r);
    // A create hook may destroy the new object, so it is checked again before it is handed out.
    return IsAlive(first) ? first : nullptr;
}

GameObject* FromPrefab(const Prefab& prefab, Transform* parent, const Vector3* pos, const Quaternion* rot) {
    // Catches a Prefab that was filled in by hand or default-constructed, before its document is
    // dereferenced.
    if (!prefab.document) {
        Debug::LogErrorf("{}: the prefab holds no objects", prefab.source);
        return nullptr;
    }
    return BuildAndWake([&] { return scene_file::Build(*prefab.document, nullptr, parent); }, pos, rot);
}

GameObject* FromAddress(const std::string& address, Transform* parent, const Vector3* pos, const Quaternion* rot) {
    auto h = LoadAsset<Prefab>(address);
    h.WaitForCompletion();
    GameObject* go = h.result() ? FromPrefab(*h.result(), parent, pos, rot) : nullptr;
    // Released only after the build, because FromPrefab works on a reference to the handle's
    // prefab.
    h.Release();
    return go;
}

GameObject* Clone(GameObject* original, Transform* parent, const Vector3* pos, const Quaternion* rot) {
    if (!IsAlive(original)) {
        Debug::LogError("The object to instantiate is null or destroyed.");
        return nullptr;
    }
    // Ids for objects outside the copied tree are negative, so they cannot meet the tree's.
    std::unordered_map<int64_t, Object*> outside;
    // The reverse of outside: this map gives an object its id while writing, the other finds the
    // object again while building.
    std::unordered_map<const Object*, int64_t> outsideIds;
    nlohmann::json doc;
    scene_file::detail::WriteJson(
        {original}, doc,
        [&](const Object* o) -> int64_t {
            // The first outside object gets -1, the second -2 and so on. For an object met before,
            // emplace adds nothing and the earlier id is returned, so repeated references share
            // one id.
            auto [it, added] = outsideIds.emplace(o, -int64_t(outsideIds.size()) - 1);
            if (added) outside[it->second] = const_cast<Object*>(o);
            return it->second;
        },
        true);
    // The copy stands where the original stands unless a parent is given.
    Transform* where = parent;
    Scene* scene = nullptr;  // the active one
    // Only a parented original that is copied to the root needs this: its world position and
    // rotation replace those written for the first object. With a parent given, the written pose
    // stays.
    if (!where && original->transform().parent() && !doc["objects"].empty()) {
        auto& root = doc["objects"][0];
        Vector3 p = original->transform().position();
        Quaternion q = original->transform().rotation();
        root["position"] = {p.x, p.y, p.z};
        root["rotation"] = {q.x, q.y, q.z, q.w};
    }
    std::string source = "copy of '" + original->GetName() + "'";
    return BuildAndWake([&] { return scene_file::detail::BuildJson(doc, source, scene, where, outside); }, pos, rot);
}

}  // namespace

GameObject* Instantiate(const Prefab& prefab, Transform* parent) { return FromPrefab(prefab, parent, nullptr, nullptr); }
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return FromPrefab(prefab, parent, &position, &rotation);
}
GameObject* Instantiate(const std::string& address, Transform* parent) {
    return FromAddress(address, parent, nullptr, nullptr);
}
GameObject* Instantiate(const std::string& address, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return FromAddress(address, parent, &position, &rotation);
}
GameObject* Instantiate(GameObject* original, Transform* parent) { return Clone(original, parent, nullptr, nullptr); }
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return Clone(original, parent, &position, &rotation);
}

}  // namespace engine
