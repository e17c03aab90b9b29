/*
 * Drives scene and prefab JSON through the engine and checks the objects that come out. Three
 * small components are registered for reflection, which lets the files name them and their fields;
 * their hooks write to the shared Calls() list, so a test can compare hook order and what a hook
 * could already see. The fixture points Assets at a per-test data directory, Put() writes files
 * there, and the tests load them with SceneManager, scene_file or Instantiate. Failures are judged
 * by the exact errors in the fixture's log as well as by the objects that still load.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets.hpp"
#include "engine/event.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect_json.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// Function-local static shared by the hooks and the tests. It outlives a single test, so SetUp()
// has to empty it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}

class SfHealth : public Component {
public:
    int hp = 10;
};

// Covers the field kinds the files must carry: a number, a reference to an object, a reference to
// a component and a list.
class SfMover : public Component {
public:
    float speed = 1;
    Ref<GameObject> target;
    Ref<SfHealth> health;
    std::vector<int> path;
    // Notes whether health already points somewhere when the hook runs. " sees health" in the log
    // therefore proves that references were filled in before Awake, which a check after loading
    // could not show.
    void Awake() override { Calls().push_back("Awake " + GetName() + (health ? " sees health" : "")); }
    void OnEnable() override { Calls().push_back("OnEnable " + GetName()); }
};

// Serves as both the owner and the target of event calls. The two counters are not registered as
// fields, so they change through Click() and SetValue() and not from a file.
class SfButton : public Component {
public:
    SerializableEvent<> onClick;
    SerializableEvent<int> onValue;
    int clicks = 0;
    int value = 0;
    void Click() { ++clicks; }
    void SetValue(int v) { value = v; }
    // Takes a string, which neither onClick nor onValue can supply. It exists to be found by name
    // and then rejected for its parameters.
    void Rename(const std::string& n) { (void)n; }
};

}  // namespace

// The strings here are the names used in the JSON: "type" for a component, the keys of "fields",
// and "method" in an event call. Renaming one breaks the texts below and the expected error
// messages.
QM_REFLECT(SceneFileTestTypes) {
    reflect::Type<SfButton>("SfButton")
        .Base<Component>()
        .Field("onClick", &SfButton::onClick)
        .Field("onValue", &SfButton::onValue)
        .Method("Click", &SfButton::Click)
        .Method("SetValue", &SfButton::SetValue)
        .Method("Rename", &SfButton::Rename);
    reflect::Type<SfHealth>("SfHealth").Base<Component>().Field("hp", &SfHealth::hp);
    reflect::Type<SfMover>("SfMover")
        .Base<Component>()
        .Field("speed", &SfMover::speed)
        .Field("target", &SfMover::target)
        .Field("health", &SfMover::health)
        .Field("path", &SfMover::path);
}

namespace {

class SceneFileTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Hooks of an earlier test in the same process would otherwise show up in this test's
        // comparison.
        Calls().clear();
        Assets::ResetForTests();
        // The same directory that Put() writes to, so manifest and prefab paths in the tests are
        // relative to it.
        Assets::SetRoot(dataDir().string());
        std::filesystem::create_directories(dataDir() / "scenes");
        scene_file::Install();
    }
    void TearDown() override {
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Writes text to a path relative to the data directory, creating its parent directories and
    // replacing a file already there. The stream is a temporary, so the file is flushed and closed
    // before the path is returned.
    std::string Put(const std::string& rel, const std::string& text) {
        auto p = dataDir() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // Takes the first match in root order: a root's own name is tried first, then the objects
    // below it, then the next root. Returns null when nothing matches.
    GameObject* Find(const std::string& name) {
        for (GameObject* r : AllRootObjects()) {
            if (r->GetName() == name) return r;
            if (Transform* t = r->transform().Find(name)) return &t->gameObject();
        }
        return nullptr;
    }
};

// Objects and components draw their ids from one set: ref 2 names an object and ref 11 a
// component. Both are used before the entry that declares them, so loading has to resolve
// references after everything is built. Sleeper is inactive and its mover disabled, to cover both
// flags.
constexpr const char* kLevel = R"({"objects": [
  {"id": 1, "name": "Player", "layer": 3, "tag": "Hero", "position": [1, 2, 3], "rotation": [0, 90, 0],
   "components": [{"type": "SfMover", "id": 10, "fields": {"speed": 4, "target": {"ref": 2},
                   "health": {"ref": 11}, "path": [1, 2]}},
                  {"type": "SfHealth", "id": 11, "fields": {"hp": 30}}]},
  {"id": 2, "name": "Goal", "parent": 1, "position": [0, 0, 5], "scale": [2, 2, 2]},
  {"id": 3, "name": "Sleeper", "active": false, "components": [{"type": "SfMover", "enabled": false}]}
]})";

TEST_F(SceneFileTest, SceneFileBuildsObjectsFieldsHierarchyAndReferences) {
    Put("scenes/Level.scene.json", kLevel);
    ASSERT_TRUE(SceneManager::CanLoad("Level"));
    SceneManager::LoadScene("Level");
    Frames(1);
    // The streamed message is evaluated only when the check fails, so an empty log is not indexed
    // here.
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.messages()[0];
    Scene* s = SceneManager::GetActiveScene();
    ASSERT_EQ(s->name(), "Level");
    auto roots = s->GetRootGameObjects();
    // Goal has a parent and is not a root, which leaves Player and Sleeper in file order.
    ASSERT_EQ(roots.size(), 2u);
    GameObject* player = roots[0];
    EXPECT_EQ(player->GetName(), "Player");
    EXPECT_EQ(player->layer(), 3);
    EXPECT_EQ(player->tag(), "Hero");
    EXPECT_EQ(player->transform().localPosition(), (Vector3{1, 2, 3}));
    GameObject* goal = Find("Goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->ParentObject(), player);
    EXPECT_EQ(goal->transform().localScale(), (Vector3{2, 2, 2}));
    // Goal's local (0, 0, 5) becomes (5, 0, 0) under the player's rotation; adding the player's
    // (1, 2, 3) gives (6, 2, 3).
    EXPECT_EQ(goal->transform().position(), (Vector3{6, 2, 3}));  // 90 degrees about y turns +z into +x
    auto* mover = player->GetComponent<SfMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->speed, 4);
    EXPECT_EQ(mover->target.get(), goal);
    EXPECT_EQ(mover->health.get(), player->GetComponent<SfHealth>());
    EXPECT_EQ(mover->path, (std::vector<int>{1, 2}));
    EXPECT_EQ(player->GetComponent<SfHealth>()->hp, 30);
    EXPECT_FALSE(roots[1]->activeSelf());
    EXPECT_FALSE(roots[1]->GetComponent<SfMover>()->enabled());
    // References were resolved before any create hook ran; the inactive object slept.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake Player sees health", "OnEnable Player"}));

    // Written out and read back, the objects come out the same.
    std::string text = scene_file::Write(roots);
    auto doc = scene_file::ParseText(text, "copy");
    ASSERT_NE(doc, nullptr);
    // The copies go into the scene that still holds the originals, so the reference checks below
    // would notice a link to an original.
    auto copies = scene_file::Build(*doc, SceneManager::GetActiveScene());
    ASSERT_EQ(copies.size(), 2u);
    auto* m2 = copies[0]->GetComponent<SfMover>();
    EXPECT_EQ(m2->target.get()->ParentObject(), copies[0]);
    EXPECT_EQ(m2->health.get(), copies[0]->GetComponent<SfHealth>());
    // Equal text also covers the values not checked one by one, and needs Write to give both sets
    // the same ids.
    EXPECT_EQ(scene_file::Write(copies), text);
}

// One faulty input with the outcome expected of it.
struct BadCase {
    const char* name;
    const char* text;  // nullptr: no file
    // Compared as a prefix, so the malformed case can leave out the byte offset; the dangling case
    // compares it whole.
    std::string error;
    // Also decides the expected return value: LoadScene reports false exactly in the cases where
    // this is empty.
    std::vector<std::string> loaded;  // root objects that still load
};

TEST_F(SceneFileTest, BadInputGivesOneErrorNamingFileAndPlace) {
    const std::string f = (dataDir() / "scenes" / "Bad.scene.json").string();
    const std::vector<BadCase> cases = {
        {"malformed", "{\"objects\": [", f + ": malformed JSON at byte", {}},
        {"missing", nullptr, f + ": file not found", {}},
        {"unknown type",
         R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Nope"}]}, {"name": "B"}]})",
         f + ": object 'A' (id 1), component 'Nope': unknown component type 'Nope'", {"A", "B"}},
        {"unknown field",
         R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "SfHealth", "fields": {"mana": 1}}]}]})",
         f + ": object 'A' (id 1), component 'SfHealth': unknown field 'mana' of type 'SfHealth'", {"A"}},
        {"wrong type",
         R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "SfMover", "fields": {"speed": [1]}}]}]})",
         f + ": object 'A' (id 1), component 'SfMover', field 'speed': expected a number, got an array", {"A"}},
        {"dangling ref",
         R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "SfMover", "fields": {"target": {"ref": 99}}}]},
                         {"id": 2, "name": "B", "parent": 7}]})",
         f + ": object 'A' (id 1), component 'SfMover', field 'target': dangling reference to id 99", {"A", "B"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The "missing" case writes nothing, so the file of the case before it must be gone.
        std::filesystem::remove(f);
        if (c.text) Put("scenes/Bad.scene.json", c.text);
        log.Clear();
        Scene scene;
        bool ok = scene_file::LoadScene("Bad", *SceneManager::GetActiveScene());
        (void)scene;
        auto errors = log.messages(LogType::Error);
        // This input has two faults. The parent error of B comes first although A stands earlier
        // in the file, because parents are linked before field references are resolved. B still
        // loads, as a root.
        if (std::string(c.name) == "dangling ref") {
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[0], f + ": object 'B' (id 2): dangling parent reference to id 7");
            EXPECT_EQ(errors[1], c.error);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error);
        }
        EXPECT_EQ(ok, !c.loaded.empty());
        std::vector<std::string> names;
        // Empties the scene as it collects, so the next case sees its own objects alone. The name
        // is read before the object is destroyed.
        for (GameObject* g : SceneManager::GetActiveScene()->GetRootGameObjects()) {
            names.push_back(g->GetName());
            DestroyImmediate(g);
        }
        EXPECT_EQ(names, c.loaded);
    }
}

TEST_F(SceneFileTest, AnUnknownTypeWithAKnownStandInIsBuiltAsTheStandInWithItsOwnFields) {
    Put("scenes/StandIn.scene.json",
        R"({"objects": [{"id": 1, "name": "A", "components": [
              {"type": "SfHealthOfALayerAbove", "standIn": "SfHealth", "fields": {"hp": 30, "armour": 5}}]},
            {"id": 2, "name": "B", "components": [{"type": "Nope", "standIn": "AlsoNope"}]}]})");
    log.Clear();
    ASSERT_TRUE(scene_file::LoadScene("StandIn", *SceneManager::GetActiveScene()));
    auto errors = log.messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << "only the unknown stand-in";
    EXPECT_NE(errors[0].find("component 'Nope': unknown component type 'Nope'"), std::string::npos) << errors[0];
    GameObject* a = nullptr;
    for (GameObject* g : SceneManager::GetActiveScene()->GetRootGameObjects())
        if (g->GetName() == "A") a = g;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetComponent<SfHealth>(), nullptr);
    EXPECT_EQ(a->GetComponent<SfHealth>()->hp, 30) << "the stand-in's fields are read";
    for (GameObject* g : SceneManager::GetActiveScene()->GetRootGameObjects()) DestroyImmediate(g);
}

TEST_F(SceneFileTest, EventCallsBindRegisteredMethodsOfTheirTargets) {
    Put("scenes/Ui.scene.json", R"({"objects": [
      {"id": 1, "name": "Panel", "components": [{"type": "SfButton", "id": 5}]},
      {"id": 2, "name": "Button", "components": [{"type": "SfButton", "id": 6, "fields": {
         "onClick": [{"target": {"ref": 5}, "method": "Click"}, {"target": {"ref": 5}, "method": "Missing"}],
         "onValue": [{"target": {"ref": 5}, "method": "SetValue"}, {"target": {"ref": 5}, "method": "Click"},
                     {"target": {"ref": 5}, "method": "Rename"}]}}]}]})");
    // Calls that cannot be bound are logged and dropped, but the load still succeeds.
    ASSERT_TRUE(scene_file::LoadScene("Ui", *SceneManager::GetActiveScene()));
    const std::string f = (dataDir() / "scenes" / "Ui.scene.json").string();
    // The number in brackets is the call's position in the JSON array, from zero: Rename is the
    // third entry of onValue, hence [2].
    EXPECT_EQ(log.messages(LogType::Error),
              (std::vector<std::string>{
                  f + ": object 'Button' (id 2), component 'SfButton', field 'onClick'[1]: unknown method 'Missing' of 'SfButton'",
                  f + ": object 'Button' (id 2), component 'SfButton', field 'onValue'[2]: method 'Rename' of 'SfButton' does not take the event's arguments",
              }));
    auto roots = SceneManager::GetActiveScene()->GetRootGameObjects();
    auto* panel = roots[0]->GetComponent<SfButton>();
    auto* button = roots[1]->GetComponent<SfButton>();
    // Two calls were listed; the one to Missing was not kept.
    ASSERT_EQ(button->onClick.persistentCallCount(), 1);
    EXPECT_EQ(button->onClick.persistentCall(0).method, "Click");
    button->onClick.Invoke();
    button->onValue.Invoke(7);
    // One click comes from onClick and one from onValue, whose argument is dropped for a method
    // without parameters. The 7 reaches SetValue in the same Invoke.
    EXPECT_EQ(panel->clicks, 2);
    EXPECT_EQ(panel->value, 7);
    // Written back in the same form.
    auto text = scene_file::Write({roots[1]});
    EXPECT_NE(text.find("\"method\": \"SetValue\""), std::string::npos);
}

TEST_F(SceneFileTest, UnsafeSceneNamesAreRefused) {
    // This name would lead out of the scenes directory; the next only goes deeper and is refused
    // as well.
    EXPECT_EQ(scene_file::ScenePath("../manifest"), "");
    EXPECT_EQ(scene_file::ScenePath("a/b"), "");
    EXPECT_FALSE(SceneManager::CanLoad("../x"));
}

TEST_F(SceneFileTest, PrefabInstantiateRunsHooksBeforeReturning) {
    Put("manifest.json", R"({"assets": {"prefabs/crate": {"file": "prefabs/crate.prefab.json", "type": "prefab"}}})");
    Put("prefabs/crate.prefab.json", R"({"objects": [
        {"id": 1, "name": "Crate", "components": [{"type": "SfMover", "fields": {"health": {"ref": 3}}}]},
        {"id": 2, "name": "Lid", "parent": 1, "position": [0, 1, 0],
         "components": [{"type": "SfHealth", "id": 3}]}]})");
    GameObject* holder = GameObject::Create("Holder");
    GameObject* crate = Instantiate("prefabs/crate", Vector3{5, 0, 0}, Quaternion::identity(), &holder->transform());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetName(), "Crate(Clone)");
    EXPECT_EQ(crate->ParentObject(), holder);
    EXPECT_EQ(crate->transform().position(), (Vector3{5, 0, 0}));
    // No frame is run in between, so both hooks ran inside Instantiate. By then the clone had its
    // final name and its reference to the lid's component.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake Crate(Clone) sees health", "OnEnable Crate(Clone)"}));
    auto* mover = crate->GetComponent<SfMover>();
    EXPECT_EQ(mover->health.get(), crate->GetComponentInChildren<SfHealth>());
    EXPECT_TRUE(Assets::Loaded().empty());  // the synchronous load was released again

    EXPECT_EQ(Instantiate("prefabs/none"), nullptr);
    // The whole error list is compared, so the successful Instantiate above must have logged none.
    EXPECT_EQ(log.messages(LogType::Error),
              (std::vector<std::string>{"Asset 'prefabs/none': no such address in the manifest"}));
}

TEST_F(SceneFileTest, CloneCopiesRegisteredFieldsAndRemapsInnerReferences) {
    GameObject* outside = GameObject::Create("Outside");
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    child->transform().SetParent(&root->transform(), false);
    auto* h = child->AddComponent<SfHealth>();
    h->hp = 42;
    auto* m = root->AddComponent<SfMover>();
    m->speed = 9;
    m->health = h;
    m->target = outside;
    root->transform().SetPosition({1, 1, 1});
    // Drops whatever the original's hooks recorded during set-up, leaving the copy's alone for the
    // last check.
    Calls().clear();

    GameObject* copy = Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Root(Clone)");
    EXPECT_EQ(copy->transform().position(), (Vector3{1, 1, 1}));
    auto* m2 = copy->GetComponent<SfMover>();
    auto* h2 = copy->GetComponentInChildren<SfHealth>();
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h2, h);
    EXPECT_EQ(h2->hp, 42);
    EXPECT_EQ(m2->speed, 9);
    // The health component lies inside the cloned tree, so the reference moves to its copy.
    // Outside is not part of the tree, so target keeps pointing at the same object.
    EXPECT_EQ(m2->health.get(), h2);
    EXPECT_EQ(m2->target.get(), outside);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake Root(Clone) sees health", "OnEnable Root(Clone)"}));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

}  // namespace
