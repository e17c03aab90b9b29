/*
 * Turns JSON text into live game objects and live objects back into the same JSON. Reading goes
 * from ParseFile through ParseText to a Document that later steps only read, and from there to
 * BuildJson, whose passes share one ReadContext carrying the id map, the place named in errors and
 * the deferred references. WriteJson goes the other way: it numbers everything first and writes
 * afterwards. LoadScene joins the reading steps for a named scene, and Install hands it to
 * SceneManager as the fallback, so Install has to run before scene files can be loaded by name.
 */
#include "engine/scene_file.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/transform.hpp"

namespace engine::scene_file {

using nlohmann::json;

// Handed out as pointer to const, so one parsed document can be built many times. The source name
// stays with it because BuildJson reports errors long after parsing.
struct Document {
    std::string source;
    json root;
};

namespace {

// 64 * 1,048,576 = 67,108,864 bytes. A file of exactly this size is still accepted, since
// ParseFile refuses only larger ones.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Id 0 stands for "no id" and is left out: name "Goal" with id 2 gives "object 'Goal' (id 2)",
// with id 0 just "object 'Goal'".
std::string ObjectPlace(const std::string& name, int64_t id) {
    return id ? fmt::format("object '{}' (id {})", name, id) : fmt::format("object '{}'", name);
}

bool ReadVector(const json& j, Vector3& v, reflect::ReadContext& ctx) {
    return reflect::json_codec::Read(j, v, ctx);
}

}  // namespace

// Checks only the outer shape. Faults inside single entries are left to BuildJson, which can skip
// them and keep the rest; an empty "objects" array passes.
std::shared_ptr<const Document> ParseText(const std::string& text, const std::string& sourceName) {
    auto doc = std::make_shared<Document>();
    doc->source = sourceName;
    if (std::string error; !ParseAuthoredJson(text, doc->root, sourceName, error)) {
        Debug::LogError(error);
        return nullptr;
    }
    // The order matters: operator[] on a non-const json object inserts a missing key, so contains
    // has to answer first.
    if (!doc->root.is_object() || !doc->root.contains("objects") || !doc->root["objects"].is_array()) {
        Debug::LogErrorf("{}: expected an object with an \"objects\" array", sourceName);
        return nullptr;
    }
    return doc;
}

std::shared_ptr<const Document> ParseFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a directory or a path that
    // cannot be examined ends here too, with the same message as a missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Debug::LogErrorf("{}: file not found", path);
        return nullptr;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        Debug::LogErrorf("{}: file cannot be read (too large or unreadable)", path);
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The state tested is that of the file stream, where a failed open shows up. An empty file
    // sets the fail bit on ss instead, so it gets past this check and reaches ParseText as empty
    // text.
    if (!in.good() && !in.eof()) {
        Debug::LogErrorf("{}: file cannot be read", path);
        return nullptr;
    }
    return ParseText(ss.str(), path);
}

const std::string& SourceOf(const Document& doc) { return doc.source; }

// Passes no known ids, so references can only name objects of this document.
std::vector<GameObject*> Build(const Document& doc, Scene* scene, Transform* parent) {
    return detail::BuildJson(doc.root, doc.source, scene, parent, {});
}

namespace detail {

// Several passes are needed because an entry may name a parent or a reference target that stands
// later in the file. A fault is reported through ctx and drops only the key, component or entry
// concerned. The entries kept between passes point into doc, so doc must stay unchanged until the
// function returns.
std::vector<GameObject*> BuildJson(const json& doc, const std::string& source, Scene* scene, Transform* parent,
                                   const std::unordered_map<int64_t, Object*>& known, bool sceneLoad) {
    reflect::ReadContext ctx;
    ctx.file = source;
    ctx.sceneLoad = sceneLoad;
    // Seeding the map with the outside ids also reserves them: an entry that reuses one is
    // reported as a duplicate.
    ctx.objects = known;
    std::vector<GameObject*> roots;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        ctx.Error("expected an object with an \"objects\" array");
        return roots;
    }
    // A parent decides the scene, whatever the caller passed, so that new objects never start in a
    // different scene from the one they will hang in.
    if (parent) scene = parent->gameObject().scene();

    struct Comp {
        Component* c;
        const reflect::TypeInfo* type;
        const json* entry;
        std::string place;
        // Built as the entry's "standIn" type: the fields only that type has are passed over.
        bool standIn = false;
    };
    // One created object with what the later passes need: its JSON, its place for error lines and
    // its components. The id is 0 when the entry had none or it was refused.
    struct Entry {
        GameObject* go;
        const json* j;
        int64_t id;
        std::string place;
        std::vector<Comp> comps;
    };
    std::vector<Entry> entries;
    // Holds only game objects of this document, unlike ctx.objects, so "parent" cannot name a
    // component or an object from the known map.
    std::unordered_map<int64_t, GameObject*> fileObjects;
    // Registers o under the entry's id and leaves id at 0 when there is none or it is refused. The
    // first claim wins: if two entries carry id 5, references to 5 reach the first, and the second
    // is still built but without an id.
    auto claimId = [&](const json& e, Object* o, int64_t& id) {
        id = 0;
        if (!e.contains("id")) return;
        if (!e["id"].is_number_integer() || e["id"].get<int64_t>() == 0) {
            ctx.Error(fmt::format("\"id\" must be a non-zero integer, got {}", e["id"].dump()));
            return;
        }
        id = e["id"].get<int64_t>();
        if (ctx.objects.count(id)) {
            ctx.Error(fmt::format("duplicate id {}", id));
            id = 0;
            return;
        }
        ctx.objects[id] = o;
    };

    // 1. Objects and their components.
    const json& list = doc["objects"];
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        // The index is the only name available until the entry has proved to be an object; the
        // place is replaced below once name and id are known.
        ctx.place = fmt::format("object #{}", i);
        if (!e.is_object()) {
            ctx.Error(fmt::format("expected an object, got {}", reflect::json_codec::TypeOfJson(e)));
            continue;
        }
        std::string name = "GameObject";
        if (e.contains("name")) {
            if (e["name"].is_string()) name = e["name"].get<std::string>();
            else ctx.Error("\"name\" must be a string");
        }
        // From here on the object exists, whatever else in its entry turns out to be bad.
        GameObject* go = GameObject::Create(name, scene);
        Entry en{go, &e, 0, "", {}};
        claimId(e, go, en.id);
        if (en.id) fileObjects[en.id] = go;
        en.place = ObjectPlace(name, en.id);
        ctx.place = en.place;
        if (e.contains("layer")) {
            int layer = 0;
            if (reflect::json_codec::Read(e["layer"], layer, ctx)) {
                // Layer 31 is accepted and 32 is reported; a refused layer leaves the object on
                // the one it was created with.
                if (layer < 0 || layer > 31) ctx.Error(fmt::format("layer {} is outside 0..31", layer));
                else go->SetLayer(layer);
            }
        }
        if (e.contains("tag")) {
            std::string tag;
            if (reflect::json_codec::Read(e["tag"], tag, ctx)) go->SetTag(tag);
        }
        if (e.contains("components")) {
            const json& cl = e["components"];
            if (!cl.is_array()) {
                ctx.Error("\"components\" must be an array");
            } else {
                for (size_t k = 0; k < cl.size(); ++k) {
                    const json& ce = cl[k];
                    ctx.place = fmt::format("{}, component #{}", en.place, k);
                    if (!ce.is_object() || !ce.contains("type") || !ce["type"].is_string()) {
                        ctx.Error("expected an object with a \"type\" string");
                        continue;
                    }
                    std::string typeName = ce["type"].get<std::string>();
                    ctx.place = fmt::format("{}, component '{}'", en.place, typeName);
                    // The object already has its transform, so nothing is added. The entry does
                    // not join en.comps either, which means an "enabled" or "fields" key in it is
                    // not read.
                    if (typeName == "Transform") {
                        int64_t cid = 0;
                        claimId(ce, &go->transform(), cid);
                        continue;
                    }
                    const reflect::TypeInfo* t = reflect::Find(typeName);
                    // A type that lives in a layer this program does not hold (a page of the
                    // menus in a front-end test program) is built as the base it names.
                    bool standIn = false;
                    // Consulted only when the named type is not registered, so an entry with
                    // "standIn" is built as its real type wherever that exists. If the base is
                    // missing or no component, t stays null and the error below names the original
                    // type.
                    if (!t && ce.contains("standIn") && ce["standIn"].is_string()) {
                        const reflect::TypeInfo* base = reflect::Find(ce["standIn"].get<std::string>());
                        if (base && base->isComponent()) t = base, standIn = true;
                    }
                    if (!t || !t->isComponent()) {
                        ctx.Error(t ? fmt::format("type '{}' is not a component type", typeName)
                                    : fmt::format("unknown component type '{}'", typeName));
                        continue;
                    }
                    Component* c = t->AddTo(*go);
                    if (!c) continue;
                    int64_t cid = 0;
                    claimId(ce, c, cid);
                    en.comps.push_back({c, t, &ce, ctx.place, standIn});
                }
            }
        }
        entries.push_back(std::move(en));
    }

    // 2. Hierarchy and local poses.
    for (Entry& en : entries) {
        const json& e = *en.j;
        ctx.place = en.place;
        // Stays null when the key is absent, malformed, dangling or cyclic; all these cases then
        // fall through to the caller's parent.
        GameObject* p = nullptr;
        if (e.contains("parent") && !e["parent"].is_null()) {
            if (!e["parent"].is_number_integer()) {
                ctx.Error(fmt::format("\"parent\" must be an object id, got {}", e["parent"].dump()));
            } else {
                int64_t pid = e["parent"].get<int64_t>();
                auto it = fileObjects.find(pid);
                if (it == fileObjects.end()) {
                    ctx.Error(fmt::format("dangling parent reference to id {}", pid));
                } else {
                    en.go->transform().SetParent(&it->second->transform(), false);
                    // A refused SetParent shows only in the parent not having changed. If object 1
                    // names parent 2 and object 2 names parent 1, object 1 goes under 2 first,
                    // then object 2 is refused and ends up as a root.
                    if (en.go->transform().parent() != &it->second->transform()) {
                        ctx.Error(fmt::format("parent id {} would make a cycle", pid));
                        p = nullptr;
                    } else {
                        p = it->second;
                    }
                }
            }
        }
        if (!p && parent) en.go->transform().SetParent(parent, false);
        // The pose is set after parenting because its values are relative to the final parent.
        Transform& tr = en.go->transform();
        if (e.contains("position")) {
            Vector3 v;
            reflect::ReadContext::Scope s(ctx, ", position");
            if (ReadVector(e["position"], v, ctx)) tr.SetLocalPosition(v);
        }
        if (e.contains("rotation")) {
            reflect::ReadContext::Scope s(ctx, ", rotation");
            const json& r = e["rotation"];
            // The length picks the form: four elements are a quaternion, while [0, 90, 0] and
            // everything else goes to the Euler read, which also judges malformed values.
            if (r.is_array() && r.size() == 4) {
                Quaternion q;
                if (reflect::json_codec::Read(r, q, ctx)) tr.SetLocalRotation(q);
            } else {
                Vector3 v;
                if (ReadVector(r, v, ctx)) tr.SetLocalEulerAngles(v);
            }
        }
        if (e.contains("scale")) {
            Vector3 v{1, 1, 1};
            reflect::ReadContext::Scope s(ctx, ", scale");
            if (ReadVector(e["scale"], v, ctx)) tr.SetLocalScale(v);
        }
    }
    // An object directly under the caller's parent counts as a root of the document. With objects
    // 1 and 2, where 2 has parent 1, only 1 is returned.
    for (Entry& en : entries)
        if (!en.go->transform().parent() || en.go->transform().parent() == parent) roots.push_back(en.go);

    // 3. Component fields.
    for (Entry& en : entries)
        for (Comp& c : en.comps) {
            // Restores the place saved in the first pass, so that errors in field values name the
            // right component.
            ctx.place = c.place;
            const json& ce = *c.entry;
            if (ce.contains("enabled")) {
                bool on = true;
                if (reflect::json_codec::Read(ce["enabled"], on, ctx)) c.c->SetEnabled(on);
            }
            if (ce.contains("fields")) {
                // This flag is shared codec state and not part of ctx, so the earlier value is put
                // back rather than false; a caller that had turned it on keeps it on.
                const bool wasIgnoring = reflect::json_codec::ignoreUnknownFields;
                if (c.standIn) reflect::json_codec::ignoreUnknownFields = true;
                reflect::ReadFields(*c.type, c.type->Cast(c.c), ce["fields"], ctx);
                reflect::json_codec::ignoreUnknownFields = wasIgnoring;
            }
        }

    // 4. References, once every object exists.
    ctx.ResolveDeferred();

    // 5. Activation last, so that nothing runs enable hooks while the file is half built.
    for (Entry& en : entries) {
        const json& e = *en.j;
        // Without the key the object keeps the active state it was created with.
        if (!e.contains("active")) continue;
        ctx.place = en.place;
        bool on = true;
        if (reflect::json_codec::Read(e["active"], on, ctx)) en.go->SetActive(on);
    }
    return roots;
}

// Ids are handed out in a complete first walk, so a reference to an object written later already
// has its number. Objects and components share one count from 1: a first object with a transform
// and one other component uses 1 to 3, and the next object gets 4. The trees must not overlap,
// since an object met twice is listed twice. The previous content of out is replaced.
void WriteJson(const std::vector<GameObject*>& roots, json& out, std::function<int64_t(const Object*)> external,
               bool exactRotation) {
    reflect::WriteContext ctx;
    ctx.external = std::move(external);
    std::vector<const GameObject*> all;
    int64_t next = 1;
    for (GameObject* r : roots) {
        if (!IsAlive(r)) continue;
        r->WalkHierarchy(true, [&](const GameObject& g) {
            all.push_back(&g);
            ctx.ids[&g] = next++;
            for (auto& c : g.components())
                if (c->alive()) ctx.ids[c.get()] = next++;
            return true;
        });
    }
    json objects = json::array();
    std::unordered_map<const GameObject*, bool> inSet;
    for (const GameObject* g : all) inSet[g] = true;
    for (const GameObject* g : all) {
        json o;
        o["id"] = ctx.ids[g];
        o["name"] = g->GetName();
        o["active"] = g->activeSelf();
        o["layer"] = g->layer();
        o["tag"] = g->tag();
        const GameObject* p = g->ParentObject();
        // A root whose parent lies outside the written trees gets no "parent" key, so on reading
        // it becomes a root again or goes under the parent given to BuildJson.
        if (p && inSet.count(p)) o["parent"] = ctx.ids[p];
        const Transform& t = g->transform();
        reflect::json_codec::Write(o["position"], t.localPosition(), ctx);
        // BuildJson tells the two forms apart by their length. The quaternion avoids the
        // conversion to Euler angles and back.
        if (exactRotation) reflect::json_codec::Write(o["rotation"], t.localRotation(), ctx);
        else reflect::json_codec::Write(o["rotation"], t.localEulerAngles(), ctx);
        reflect::json_codec::Write(o["scale"], t.localScale(), ctx);
        json comps = json::array();
        // The pose is already in the object's own keys; this entry only carries the id, without
        // which a reference to the transform would have no target on reading.
        comps.push_back({{"type", "Transform"}, {"id", ctx.ids[&t]}});
        for (auto& c : g->components()) {
            if (!c->alive() || c.get() == &t) continue;
            const reflect::TypeInfo* ti = reflect::FindFor(c.get());
            if (!ti || !ti->isComponent()) {
                // Applied to a reference to a polymorphic object, typeid gives the dynamic type,
                // so the warning names the concrete class and not Component.
                const Component& unregistered = *c;
                Debug::LogWarningf("Object '{}': component of type '{}' is not registered and is not copied",
                                   g->GetName(), typeid(unregistered).name());
                continue;
            }
            json ce;
            ce["type"] = ti->name();
            ce["id"] = ctx.ids[c.get()];
            ce["enabled"] = c->enabled();
            json fields = json::object();
            reflect::WriteFields(*ti, ti->Cast(c.get()), fields, ctx);
            ce["fields"] = std::move(fields);
            comps.push_back(std::move(ce));
        }
        o["components"] = std::move(comps);
        objects.push_back(std::move(o));
    }
    out = json::object();
    out["objects"] = std::move(objects);
}

}  // namespace detail

std::string Write(const std::vector<GameObject*>& roots) {
    json out;
    detail::WriteJson(roots, out, nullptr, false);
    return out.dump(2);
}

// The name has to stay a single file name inside the scenes directory. Both kinds of slash are
// refused on every platform, and ".." is refused anywhere, so "a..b" gives an empty path as well.
// An embedded null is refused because system calls would end the path there.
std::string ScenePath(const std::string& sceneName) {
    if (sceneName.empty() || sceneName.find('/') != std::string::npos || sceneName.find('\\') != std::string::npos ||
        sceneName.find("..") != std::string::npos || sceneName.find('\0') != std::string::npos)
        return {};
    return (std::filesystem::path(Assets::root()) / "scenes" / (sceneName + ".scene.json")).string();
}

// False means that the name was invalid or the file could not be read or parsed. Faults in single
// entries are logged but still give true, with the scene holding whatever could be built.
bool LoadScene(const std::string& sceneName, Scene& scene) {
    std::string path = ScenePath(sceneName);
    if (path.empty()) {
        Debug::LogErrorf("'{}' is not a valid scene name", sceneName);
        return false;
    }
    auto doc = ParseFile(path);
    if (!doc) return false;
    detail::BuildJson(doc->root, doc->source, &scene, nullptr, {}, /*sceneLoad=*/true);
    return true;
}

void Install() {
    // The second function only looks for the file, without parsing it or logging, so a malformed
    // scene file counts as existing and fails later in LoadScene.
    SceneManager::SetDefaultSceneBuilder(
        [](const std::string& name, Scene& scene) { return LoadScene(name, scene); },
        [](const std::string& name) {
            std::string path = ScenePath(name);
            std::error_code ec;
            return !path.empty() && std::filesystem::is_regular_file(path, ec);
        });
}

}  // namespace engine::scene_file
