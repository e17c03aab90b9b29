// Math, flag, lookup and advertising helpers.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services.hpp"
#include "core/core_types.hpp"
#include "core/helpers.hpp"
#include "engine/mesh.hpp"
#include "engine/reflect_json.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace xml_test {
struct Part {
    std::string label;
};
struct Loadout {
    int32_t slot = 0;
    float weight = 0;
    bool ranked = false;
    std::string name;
    std::vector<std::string> tags;
    std::map<std::string, int32_t> counts;
    Part part;
};
// Shares the slot field with Loadout, so only the type name can tell a file of one from a file of
// the other.
struct Other {
    int32_t slot = 0;
};
}  // namespace xml_test

using XmlTestPart = xml_test::Part;
QM_REFLECT(XmlTestPart) { engine::reflect::Type<xml_test::Part>("XmlPart").Field("label", &xml_test::Part::label); }
using XmlTestLoadout = xml_test::Loadout;
// The registered name becomes the root element of the file, and the fields are written in the
// order given here. The exact text expected in the serializer test depends on both.
QM_REFLECT(XmlTestLoadout) {
    using L = xml_test::Loadout;
    engine::reflect::Type<L>("XmlLoadout")
        .Field("slot", &L::slot)
        .Field("weight", &L::weight)
        .Field("ranked", &L::ranked)
        .Field("name", &L::name)
        .Field("tags", &L::tags)
        .Field("counts", &L::counts)
        .Field("part", &L::part);
}
using XmlTestOther = xml_test::Other;
QM_REFLECT(XmlTestOther) { engine::reflect::Type<xml_test::Other>("XmlOther").Field("slot", &xml_test::Other::slot); }

namespace {

using namespace quelmark;
using engine::Vector2;
using engine::Vector3;

class HelpersTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
    }
    // The SDK flag is static and would carry over into the next test. The line sink refers to a
    // vector local to its test, which is gone by now, so its registration is released before the
    // base teardown runs.
    void TearDown() override {
        AdvertyPlacement::SetSdkAvailable(false);
        lineService.Release();
        EngineTest::TearDown();
    }
    // Holds the registration of the line sink; empty in tests that draw nothing.
    engine::ServiceToken lineService;
};

TEST_F(HelpersTest, MathTable) {
    struct MapCase {
        float x;
        bool clamp;
        float want;
    };
    // Maps 0..10 onto 0..100. Without the clamp 15 runs past the end to 150; with it 15 stops at
    // 100 and -5 stops at 0 instead of -50.
    for (const MapCase& c : {MapCase{5, false, 50}, MapCase{15, true, 100}, MapCase{15, false, 150}, MapCase{-5, true, 0}})
        EXPECT_FLOAT_EQ(MathfExtension::Map(c.x, 0, 10, 0, 100, c.clamp), c.want) << c.x << " clamp " << c.clamp;

    // Angles from 180 up have 360 taken off: 350 becomes -10, and 180 itself becomes -180, while
    // 90 stays as it is.
    Vector3 e = VectorExtensions::GetSignedEulerAngles({350, 90, 180});
    EXPECT_FLOAT_EQ(e.x, -10);
    EXPECT_FLOAT_EQ(e.y, 90);
    EXPECT_FLOAT_EQ(e.z, -180);

    // The points pair up as first with second and third with fourth: y = x meets y = 2 - x at (1,
    // 1).
    Vector2 p = MathfExtension::CalculateInterceptPoint({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 1);
    // Parallel lines give (0, 0), which is also a valid crossing point, so only the log message
    // tells the two apart.
    Vector2 parallel = MathfExtension::CalculateInterceptPoint({0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 2, 0});
    EXPECT_EQ(parallel, Vector2(0, 0));
    EXPECT_TRUE(log.Contains("Delta is 0"));

    // The ends may come in either order and the limits are inclusive, so the corner (2, 0) is
    // inside. The next case needs the coordinates compared as doubles: 2.0000001 rounds to 2 as a
    // float and would then count as inside.
    EXPECT_TRUE(MathfExtension::IsInsideLine({2, 2, 0}, {0, 0, 0}, 2.0, 0.0));
    EXPECT_FALSE(MathfExtension::IsInsideLine({0, 0, 0}, {2, 2, 0}, 2.0000001, 1.0));
    // A difference equal to the threshold still counts as close. For vectors one component too far
    // off is enough to fail, here z by 0.2 against 0.1.
    EXPECT_TRUE(MathfExtension::FastApproximately(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(MathfExtension::VectorFastApproximately({0, 0, 0}, {0, 0, 0.2f}, 0.1f));

    const Vector3 f{0, 0, 1}, a{0, 1, 0};
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(f, f, a, true), 0, 1e-4f);
    // Cross(f, a) is (-1, 0, 0), a quarter turn from f about a. The last argument only flips the
    // sign, giving 90 or -90.
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(Vector3::Cross(f, a), f, a, true), 90, 1e-4f);
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(Vector3::Cross(f, a), f, a, false), -90, 1e-4f);

    std::vector<Vector3> pts{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 0), pts[0]);
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 1), pts[3]);
    // A fifth point is reported but does not stop the call: the curve still ends at the fourth
    // point and ignores the extra one.
    pts.push_back({9, 9, 9});
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 1), pts[3]);
    EXPECT_TRUE(log.Contains("Bezier Cubed can only function with exactly 4 positions"));

    // The offset from the pivot is (1, 0, 0); 90 degrees about y turns it to (0, 0, -1), and
    // adding the pivot back gives (1, 0, -1).
    Vector3 r = VectorExtensions::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, {0, 90, 0});
    EXPECT_NEAR(r.x, 1, 1e-5f);
    EXPECT_NEAR(r.z, -1, 1e-5f);
}

TEST_F(HelpersTest, HasFlagNeedsOneSharedBit) {
    auto v = PopupType(int32_t(PopupType::Pickup) | int32_t(PopupType::Fortification));
    EXPECT_TRUE(EnumExtensions::HasFlag(v, PopupType::Fortification));
    EXPECT_FALSE(EnumExtensions::HasFlag(v, PopupType::Grapple));
    // A zero flag shares no bit with anything and so is not contained. A test of the form (v &
    // flag) == flag would answer true here.
    EXPECT_FALSE(EnumExtensions::HasFlag(v, PopupType(0)));
    EXPECT_TRUE(EnumExtensions::HasFlag(VoiceLineCategory::All, VoiceLineCategory::Command));
    EXPECT_FALSE(EnumExtensions::HasFlag(PoolingType::Weapon | PoolingType::Showcase, PoolingType::Operator));
}

TEST_F(HelpersTest, FindObjectOfTypeExpensiveLooksAtRootsOnly) {
    auto* root = engine::GameObject::Create("Root");
    auto* child = engine::GameObject::Create("Child");
    child->transform().SetParent(&root->transform());
    auto* onChild = child->AddComponent<engine::MeshRenderer>();
    // The renderer sits on a child, so the root-only search misses it and logs one error.
    EXPECT_EQ(EditorExtensions::FindObjectOfTypeExpensive<engine::MeshRenderer>(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    child->SetActive(false);
    // The search for all objects does go below the roots, and it includes inactive objects.
    auto all = EditorExtensions::FindAllObjectsOfTypeExpensive<engine::MeshRenderer>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], onChild);
    auto* onRoot = root->AddComponent<engine::MeshRenderer>();
    EXPECT_EQ(EditorExtensions::FindObjectOfTypeExpensive<engine::MeshRenderer>(), onRoot);
}

TEST_F(HelpersTest, GizmoShapes) {
    std::vector<std::pair<Vector3, Vector3>> lines;
    // The sink stores each line by its two end points, so the shapes can be checked without
    // drawing anything.
    lineService = engine::RegisterService<GizmosUtils::LineSinkService>([&](Vector3 a, Vector3 b) { lines.push_back({a, b}); });
    GizmosUtils::DrawCircle({0, 0, 0}, 1, 8);
    EXPECT_EQ(lines.size(), 8u);
    // The last line ends exactly where the first began. The comparison has no tolerance, so the
    // closing point must not drift through rounding.
    EXPECT_EQ(lines.back().second, lines.front().first);
    lines.clear();
    GizmosUtils::DrawSegment({0, 0, 0}, 2, 0, 90, 4);
    // Four pieces make up the arc and come first, so lines[3] ends it at 90 degrees; two more
    // lines complete the shape.
    ASSERT_EQ(lines.size(), 6u);
    // Bearing 0 is +z, 90 is +x.
    EXPECT_NEAR(lines.front().first.z, 2, 1e-5f);
    EXPECT_NEAR(lines[3].second.x, 2, 1e-5f);
    lines.clear();
    // A negative piece count draws nothing.
    GizmosUtils::DrawArc({0, 0, 0}, 1, 0, 90, -1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(HelpersTest, AdvertSurfaceHidesWithoutAnSdkAndShowsWhenFilled) {
    for (bool sdk : {false, true}) {
        // Set before the components exist, so each round starts with its own SDK state. The loop
        // covers both outcomes with the same checks.
        AdvertyPlacement::SetSdkAvailable(sdk);
        auto* go = engine::GameObject::Create("Billboard");
        go->AddComponent<AdvertyPlacement>();
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<TrackAdvertyAd>();
        // The renderer is hidden at once in both rounds. The outcome shows after a frame: without
        // the SDK the whole object is switched off, with it the renderer comes back.
        EXPECT_FALSE(renderer->enabled());
        Frames(1);
        EXPECT_EQ(go->activeSelf(), sdk);
        EXPECT_EQ(renderer->enabled(), sdk);
        EXPECT_TRUE(log.Contains(sdk ? "Adverty ad is active" : "Adverty ad failed to load"));
    }
}

TEST_F(HelpersTest, MeshCombineMergesEachGroupOntoItsFirstParentInWorldPlace) {
    auto tri = std::make_shared<engine::Mesh>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                              std::vector<int>{0, 1, 2});
    // Every piece shares the same triangle mesh, so only the transforms can set their vertices
    // apart. The position is local to the parent, which puts the wall's piece at x = 10 in the
    // world.
    auto piece = [&](engine::GameObject* parent, Vector3 at) {
        auto* go = engine::GameObject::Create("Piece");
        go->transform().SetParent(&parent->transform());
        go->transform().SetLocalPosition(at);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = tri;
        return go;
    };
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform().SetPosition({10, 0, 0});
    auto* roof = engine::GameObject::Create("Roof");
    auto* a = piece(wall, {0, 0, 0});
    auto* b = piece(roof, {0, 5, 0});
    auto* hidden = piece(roof, {0, 9, 0});
    hidden->SetActive(false);  // only active objects are combined

    auto* managerGo = engine::GameObject::Create("Combiner");
    auto* manager = managerGo->AddComponent<MeshCombineManager>();
    auto material = std::make_shared<engine::Material>("Static");
    manager->toCombineParents.push_back({{&wall->transform(), &roof->transform()}, material});
    // The manager was added to an active object while its list was still empty. Switching the
    // object off and on enables it again with the list filled.
    managerGo->SetActive(false);
    managerGo->SetActive(true);
    Frames(1);

    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    auto* filter = wall->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->sharedMesh, nullptr);
    // The second piece's indices are moved up by the three vertices of the first: 0, 1, 2 becomes
    // 3, 4, 5. Six indices also show that the hidden piece was left out.
    EXPECT_EQ(filter->sharedMesh->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Drawn with the first parent's pose, every vertex lands where its piece was.
    std::vector<Vector3> world;
    // The merged vertices are stored relative to the wall at x = 10. The roof piece's corner at
    // world (0, 5, 0) is therefore held as (-10, 5, 0), and the wall's transform brings it back.
    for (const Vector3& v : filter->sharedMesh->vertices()) world.push_back(wall->transform().TransformPoint(v));
    const std::vector<Vector3> want{{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {0, 5, 0}, {1, 5, 0}, {0, 6, 0}};
    ASSERT_EQ(world.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_LT(Vector3::Distance(world[i], want[i]), 1e-4f) << i;
    auto* renderer = wall->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterial(), material);
    EXPECT_TRUE(managerGo->activeSelf());
    // Only the first parent receives the merged mesh; the second gets no filter of its own.
    EXPECT_EQ(roof->GetComponent<engine::MeshFilter>(), nullptr);
}

TEST_F(HelpersTest, XmlSerializerWritesRecordsAndReadsBackOnlyTheirOwnType) {
    xml_test::Loadout l;
    l.slot = -3;
    l.weight = 2.5f;
    l.ranked = true;
    // Holds the characters that need escaping in element text, plus a trailing space that a
    // trimming reader would lose.
    l.name = "A&B <\"x\"> ";
    l.tags = {"one", ""};
    // "a b" cannot be an element name because of the space, so it is written as an entry with a
    // key attribute, while "ok" becomes an element itself. The empty tag above must survive as an
    // empty item rather than vanish.
    l.counts = {{"a b", 2}, {"ok", 1}};
    l.part.label = "  ";
    const std::string path = (dataDir() / "loadout.xml").string();
    ASSERT_TRUE(XmlSerializer::Serialize(l, path));
    // Binary mode keeps the line endings as they are on disk, since the text is compared byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Strings and records carry no type attribute; numbers, booleans and arrays do. Quotes stay
    // unescaped because they stand in element text, not in an attribute.
    EXPECT_EQ(text.str(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<XmlLoadout>\n"
              "  <slot type=\"number\">-3</slot>\n"
              "  <weight type=\"number\">2.5</weight>\n"
              "  <ranked type=\"bool\">true</ranked>\n"
              "  <name>A&amp;B &lt;\"x\"&gt; </name>\n"
              "  <tags type=\"array\">\n"
              "    <item>one</item>\n"
              "    <item />\n"
              "  </tags>\n"
              "  <counts>\n"
              "    <entry key=\"a b\" type=\"number\">2</entry>\n"
              "    <ok type=\"number\">1</ok>\n"
              "  </counts>\n"
              "  <part>\n"
              "    <label>  </label>\n"
              "  </part>\n"
              "</XmlLoadout>\n");
    auto back = XmlSerializer::Deserialize<xml_test::Loadout>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->slot, -3);
    EXPECT_FLOAT_EQ(back->weight, 2.5f);
    EXPECT_TRUE(back->ranked);
    EXPECT_EQ(back->name, l.name);
    EXPECT_EQ(back->tags, l.tags);
    EXPECT_EQ(back->counts, l.counts);
    // A label of nothing but spaces must not be taken for layout whitespace and dropped.
    EXPECT_EQ(back->part.label, "  ");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // Line breaks, tabs and control characters come back as they were.
    xml_test::Part odd{"a\r\nb\tc\x01\r"};
    // XML parsers turn a raw carriage return into a line feed, and XML 1.0 does not allow the
    // character 0x01 at all, so a plain copy into the text would not come back unchanged.
    ASSERT_TRUE(XmlSerializer::Serialize(odd, path + ".part"));
    EXPECT_EQ(XmlSerializer::Deserialize<xml_test::Part>(path + ".part")->label, odd.label);

    // A document of another type fails the call.
    EXPECT_EQ(XmlSerializer::Deserialize<xml_test::Other>(path), std::nullopt);
    EXPECT_TRUE(log.Contains("XmlSerializer: " + path + ": holds a XmlLoadout, not a XmlOther"));
    // Missing, malformed and ill-typed files: one error each naming the file.
    std::ofstream(dataDir() / "bad.xml") << "<XmlOther><slot type=\"number\">";
    // This one is well formed, but its text is not a number; the one before is cut off. Each
    // temporary stream closes at the end of its statement, so the files are complete before they
    // are read.
    std::ofstream(dataDir() / "typed.xml") << "<XmlOther><slot type=\"number\">many</slot></XmlOther>";
    for (const char* name : {"none.xml", "bad.xml", "typed.xml"}) {
        // Cleared in each round so that the count of one error belongs to this file alone.
        log.Clear();
        const std::string p = (dataDir() / name).string();
        EXPECT_EQ(XmlSerializer::Deserialize<xml_test::Other>(p), std::nullopt) << name;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << name;
        EXPECT_TRUE(log.ContainsSubstring("XmlSerializer: " + p + ": ")) << name;
    }
}

TEST_F(HelpersTest, XmlSerializerReportsAFailedWriteAndKeepsTheOldFile) {
    const std::string path = (dataDir() / "other.xml").string();
    ASSERT_TRUE(XmlSerializer::Serialize(xml_test::Other{7}, path));
    // A folder where the file should go: the rename fails, the temporary file is removed.
    const std::string folder = (dataDir() / "folder.xml").string();
    std::filesystem::create_directory(folder);
    log.Clear();
    // Overwriting fails here only at the last step, after the temporary file was written, which is
    // why its removal is checked as well.
    EXPECT_FALSE(XmlSerializer::Serialize(xml_test::Other{8}, folder));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));
    // Missing parent folders are not created; the write simply fails.
    EXPECT_FALSE(XmlSerializer::Serialize(xml_test::Other{9}, (dataDir() / "no" / "such" / "dir.xml").string()));
    EXPECT_EQ(XmlSerializer::Deserialize<xml_test::Other>(path)->slot, 7);
    struct NotRegistered {};
    // A type without registration is refused before the existing file is touched, so path still
    // reads back as 7.
    EXPECT_FALSE(XmlSerializer::Serialize(NotRegistered{}, path));
    EXPECT_EQ(XmlSerializer::Deserialize<xml_test::Other>(path)->slot, 7);
}

}  // namespace
