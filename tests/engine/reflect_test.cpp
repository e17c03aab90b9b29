/*
 * Registers a small family of test types with the reflection tables and checks what comes back:
 * field and method order, calls by name, JSON reading and writing, and field addresses. The
 * registration block describes the component types, which the tests look up by name or by C++
 * type; some tests describe further types in their own bodies. JSON goes in through ReadFields and
 * out through WriteFields, while a LogCapture collects the errors raised on the way. Descriptions
 * are shared by the whole process, so a type described a second time loses its first field list
 * for later lookups.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/reflect_json.hpp"
#include "engine/gameobject.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace engine;
using nlohmann::json;

// The values leave a gap, so a reader that took the number for a position in the list would not
// turn 3 into Angry.
enum class Mood { Calm = 0, Angry = 3 };

struct Stats {
    int hp = 0;
    std::vector<float> resist;
};

class BaseMover : public Component {
public:
    float speed = 1;
    // Not described as a field, so it is absent from the expected field list; Hit is what changes
    // it.
    int hits = 0;
    void Hit() { ++hits; }
};

// The described members cover different value forms: string, enum, nested described struct, keyed
// map, curve, asset reference and colour. A further Field call for this type also needs its name
// in the expected list, and a value in the round trip's JSON.
class FancyMover : public BaseMover {
public:
    std::string label;
    Mood mood = Mood::Calm;
    Stats stats;
    std::map<std::string, Vector3> points;
    AnimationCurve curve;
    AssetReference icon;
    Color tint;
    // Starts at 7 so that a read which accepted "cache": 1 would show.
    int cache = 7;
    int sum = 0;
    void Add(int a, int b) { sum += a + b; }
};

}  // namespace

// The order of the Field calls is the order the tests expect back. Base ties in the parent's
// fields and methods, which come first: speed before label, Hit before Add.
QM_REFLECT(ReflectTestTypes) {
    reflect::Type<Stats>("ReflectTestStats").Field("hp", &Stats::hp).Field("resist", &Stats::resist);
    reflect::Type<BaseMover>("ReflectTestBaseMover")
        .Base<Component>()
        .Field("speed", &BaseMover::speed)
        .Method("Hit", &BaseMover::Hit);
    reflect::Type<FancyMover>("ReflectTestFancyMover")
        .Base<BaseMover>()
        .Field("label", &FancyMover::label)
        .Field("mood", &FancyMover::mood)
        .Field("stats", &FancyMover::stats)
        .Field("points", &FancyMover::points)
        .Field("curve", &FancyMover::curve)
        .Field("icon", &FancyMover::icon)
        .Field("tint", &FancyMover::tint)
        .Ignore("cache", &FancyMover::cache)
        .Method("Add", &FancyMover::Add);
}

namespace {

TEST(Reflect, FieldsInOrderWithBaseFirstAndIgnoredMarked) {
    const reflect::TypeInfo* t = reflect::Find("ReflectTestFancyMover");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, reflect::Find<FancyMover>());
    EXPECT_EQ(t->baseName(), "ReflectTestBaseMover");
    EXPECT_TRUE(t->isComponent());
    EXPECT_TRUE(t->IsA(*reflect::Find<Component>()));
    std::vector<std::string> names;
    // An ignored field stays in the list with its flag set; the "!" makes that flag part of the
    // compared name.
    for (auto& f : t->fields()) names.push_back(f.name + (f.ignored ? "!" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"speed", "label", "mood", "stats", "points", "curve", "icon",
                                               "tint", "cache!"}));
    std::vector<std::string> methods;
    for (auto& m : t->methods()) methods.push_back(m.name);
    EXPECT_EQ(methods, (std::vector<std::string>{"Hit", "Add"}));
}

TEST(Reflect, MethodsInvokeThroughTheBase) {
    FancyMover m;
    const reflect::TypeInfo* t = reflect::Find<FancyMover>();
    // Invoke takes an untyped object pointer, so Cast first turns the component into the pointer
    // the type description works on.
    void* self = t->Cast(&m);
    t->FindMethod("Hit")->Invoke(self, nullptr, 0);
    int a = 2, b = 5;
    // Arguments travel as an array of addresses, one per parameter in order, so a and b must stay
    // alive during the call.
    void* args[] = {&a, &b};
    EXPECT_TRUE((t->FindMethod("Add")->Accepts<int, int>()));
    EXPECT_TRUE(t->FindMethod("Add")->Invoke(self, args, 2));
    // One argument for a method of two is refused. The sum of 7 below, 2 + 5 once, shows that the
    // refused call did not run.
    EXPECT_FALSE(t->FindMethod("Add")->Invoke(self, args, 1));
    EXPECT_EQ(m.hits, 1);
    EXPECT_EQ(m.sum, 7);
}

TEST(Reflect, JsonRoundTripOfEveryValueForm) {
    testing_support::LogCapture log;
    const reflect::TypeInfo* t = reflect::Find<FancyMover>();
    // The text names each field that is not ignored and uses numbers a float holds exactly, such
    // as 2.5 and 0.5, so the output can be compared for equality. A whole number like 1 still
    // matches a written 1.0, because nlohmann compares numbers by value.
    json in = json::parse(R"({"speed": 2.5, "label": "x", "mood": 3, "stats": {"hp": 9, "resist": [0.5, 1]},
        "points": {"a": [1, 2, 3]}, "curve": {"keys": [[0, 0, 0, 1], [1, 1, 1, 0]]},
        "icon": {"asset": "ui/icon"}, "tint": [1, 0, 0, 1]})");
    FancyMover m;
    reflect::ReadContext rc;
    EXPECT_TRUE(reflect::ReadFields(*t, t->Cast(&m), in, rc));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_EQ(m.speed, 2.5f);
    EXPECT_EQ(m.mood, Mood::Angry);
    EXPECT_EQ(m.stats.hp, 9);
    EXPECT_EQ(m.points["a"], (Vector3{1, 2, 3}));
    EXPECT_EQ(m.curve.length(), 2);
    EXPECT_EQ(m.icon.address, "ui/icon");
    json out;
    reflect::WriteContext wc;
    reflect::WriteFields(*t, t->Cast(&m), out, wc);
    EXPECT_EQ(out, in);
    EXPECT_FALSE(out.contains("cache"));
}

TEST(Reflect, BadValuesAreReportedOneByOneAndTheRestIsRead) {
    testing_support::LogCapture log;
    const reflect::TypeInfo* t = reflect::Find<FancyMover>();
    FancyMover m;
    reflect::ReadContext rc;
    rc.file = "f.json";
    // File and place become the start of each message; the field's name follows where a value was
    // wrong.
    rc.place = "object 'A' (id 1), component 'ReflectTestFancyMover'";
    // Four bad entries beside a good one, label. nlohmann's default object sorts its keys, so the
    // order in this text has no bearing on the order of the messages.
    json in = json::parse(R"({"speed": "fast", "nope": 1, "cache": 1, "stats": {"hp": 1.5}, "label": "ok"})");
    EXPECT_FALSE(reflect::ReadFields(*t, t->Cast(&m), in, rc));
    EXPECT_EQ(m.label, "ok");
    EXPECT_EQ(m.cache, 7);
    EXPECT_EQ(log.messages(LogType::Error),
              (std::vector<std::string>{
                  "f.json: object 'A' (id 1), component 'ReflectTestFancyMover': unknown field 'cache' of type 'ReflectTestFancyMover'",
                  "f.json: object 'A' (id 1), component 'ReflectTestFancyMover': unknown field 'nope' of type 'ReflectTestFancyMover'",
                  "f.json: object 'A' (id 1), component 'ReflectTestFancyMover', field 'speed': expected a number, got a string",
                  "f.json: object 'A' (id 1), component 'ReflectTestFancyMover', field 'stats'.hp: number 1.5 does not fit the field",
              }));
}

// A table keyed by an enum: an object whose keys are the values' numbers.
struct MoodTable {
    std::map<Mood, std::string> sounds;
    std::map<Mood, Stats> stats;
};

TEST(Reflect, EnumKeyedMapsReadAndWriteTheValuesNumbers) {
    testing_support::LogCapture log;
    reflect::Type<MoodTable>("ReflectTestMoodTable").Field("sounds", &MoodTable::sounds).Field("stats", &MoodTable::stats);
    const reflect::TypeInfo& t = *reflect::Find<MoodTable>();
    MoodTable m;
    reflect::ReadContext rc;
    EXPECT_TRUE(reflect::ReadFields(t, &m, json::parse(R"({"sounds": {"0": "calm", "3": "angry"},
        "stats": {"3": {"hp": 4}}})"), rc));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_EQ(m.sounds, (std::map<Mood, std::string>{{Mood::Calm, "calm"}, {Mood::Angry, "angry"}}));
    // Indexing a map adds a missing key, so a lost entry would show here as hp 0.
    EXPECT_EQ(m.stats[Mood::Angry].hp, 4);
    json out;
    reflect::WriteContext wc;
    reflect::WriteFields(t, &m, out, wc);
    EXPECT_EQ(out["sounds"], json::parse(R"({"0": "calm", "3": "angry"})"));
    EXPECT_EQ(out["stats"]["3"]["hp"], 4);

    // A key that is not a whole number of the enum's range is one error; the entry is left out.
    struct Case {
        // Among the faulty keys are a name, a fraction, a number with a trailing letter and one
        // beyond the enum's int range: 99999999999 against 2147483647.
        const char* text;
        const char* key;
    } cases[] = {{R"({"sounds": {"Calm": "x"}})", "Calm"}, {R"({"sounds": {"1.5": "x"}})", "1.5"},
                 {R"({"sounds": {"": "x"}})", ""}, {R"({"sounds": {"99999999999": "x"}})", "99999999999"},
                 {R"({"sounds": {"3x": "x"}})", "3x"}};
    for (const Case& c : cases) {
        // The comparison below is with the whole list of errors, so those of the previous case
        // must go first.
        log.Clear();
        MoodTable bad;
        reflect::ReadContext brc;
        EXPECT_FALSE(reflect::ReadFields(t, &bad, json::parse(c.text), brc)) << c.key;
        EXPECT_TRUE(bad.sounds.empty()) << c.key;
        EXPECT_EQ(log.messages(LogType::Error),
                  std::vector<std::string>{std::string("<data>: field 'sounds'[\"") + c.key +
                                           "\"]: expected a whole-number key, got \"" + c.key + "\""})
            << c.key;
    }
}

}  // namespace

// Fields reached by their offset: a member of a second base (not at the object's start), one
// behind a virtual base (no fixed place), one of a base type's flattened list, and lists handed
// out stay whole when types are registered or a type is described again.
namespace {
struct OffsetFirst {
    int64_t a = 1;
};
struct OffsetSecond {
    int32_t b = 2;
};
// b lies in the second of two non-empty bases, 8 bytes in under the usual layout, so reading it at
// the object's own address would yield part of a.
struct OffsetBoth : OffsetFirst, OffsetSecond {
    int32_t c = 3;
};
struct OffsetShared {
    int32_t v = 4;
};
// The distance to a virtual base depends on the complete object, so v has no constant offset from
// an OffsetVirtual.
struct OffsetVirtual : virtual OffsetShared {
    int32_t w = 5;
};
// Serves as the unrelated type whose registration must leave other lists alone.
struct OffsetAgain {
    int32_t x = 6;
};
}  // namespace

TEST(Reflect, FieldsAreReachedAtTheirOffsetWhereTheyHaveOne) {
    const auto& both = reflect::Type<OffsetBoth>("ReflectTestOffsetBoth")
                           .Field("a", &OffsetBoth::a)
                           .Field("b", &OffsetBoth::b)
                           .Field("c", &OffsetBoth::c)
                           .info();
    const auto& virt =
        reflect::Type<OffsetVirtual>("ReflectTestOffsetVirtual").Field("v", &OffsetVirtual::v).Field("w", &OffsetVirtual::w).info();
    OffsetBoth o;
    o.a = 10;
    o.b = 20;
    o.c = 30;
    ASSERT_EQ(both.fields().size(), 3u);
    EXPECT_EQ(both.fields()[0].Get<int64_t>(&o), &o.a);
    EXPECT_EQ(both.fields()[1].Get<int32_t>(&o), &o.b);
    EXPECT_EQ(both.fields()[2].Get<int32_t>(&o), &o.c);
    EXPECT_GE(both.fields()[1].offset, 0);
    OffsetVirtual ov;
    EXPECT_EQ(virt.fields()[0].offset, -1);  // behind the virtual base
    // With an offset of -1, Get still has to return the true address, so it cannot just add the
    // offset.
    EXPECT_EQ(virt.fields()[0].Get<int32_t>(&ov), &ov.v);
    EXPECT_EQ(virt.fields()[1].Get<int32_t>(&ov), &ov.w);

    // A derived type's list: the base's fields through the upcast.
    const reflect::TypeInfo* fancy = reflect::Find("ReflectTestFancyMover");
    ASSERT_NE(fancy, nullptr);
    FancyMover m;
    m.speed = 4;
    EXPECT_EQ(fancy->FindField("speed")->Get<float>(&m), &m.speed);
    EXPECT_EQ(fancy->FindField("label")->Get<std::string>(&m), &m.label);

    // Lists handed out are not rebuilt in place.
    const std::vector<reflect::FieldInfo>& before = both.fields();
    const size_t count = before.size();
    reflect::Type<OffsetAgain>("ReflectTestOffsetAgain").Field("x", &OffsetAgain::x);
    EXPECT_EQ(&both.fields(), &before) << "an unrelated registration keeps the list";
    // Describing the type again starts a new list instead of adding to the old one: both goes from
    // three fields to one, while the earlier list must stay alive because before still refers to
    // it.
    reflect::Type<OffsetBoth>("ReflectTestOffsetBoth").Field("c", &OffsetBoth::c);
    EXPECT_EQ(before.size(), count) << "the list handed out stays as it was";
    EXPECT_EQ(before[0].name, "a");
    ASSERT_EQ(both.fields().size(), 1u) << "the type described again has its new list";
    EXPECT_EQ(both.fields()[0].Get<int32_t>(&o), &o.c);
}

namespace {

struct DescribedWhileRead {
    int32_t value = 0;
};

TEST(Reflect, ATypeDescribedOnOneThreadIsSeenWholeByAReaderOnAnother) {
    // The reader looks the type up until it exists and takes its field list once; the
    // describing thread adds many fields in one description. The reader gets the whole list,
    // never one half written (nor one being written while it is copied).
    constexpr int kFields = 3000;
    // Holds the description back until the reader is running; otherwise the type could be complete
    // before the first lookup and the two threads would not overlap.
    std::atomic<bool> reading{false};
    // Needs no atomic: the reader writes it and this thread reads it after join, which orders the
    // two.
    size_t seen = 0;
    std::thread reader([&] {
        reading = true;
        const reflect::TypeInfo* t = nullptr;
        while (!(t = reflect::Find("ReflectTestDescribedWhileRead"))) std::this_thread::yield();
        seen = t->fields().size();
    });
    while (!reading) std::this_thread::yield();
    {
        // The block ends the description before join. The reader may be waiting for the type to be
        // whole, so joining while the description is still open could hang.
        reflect::Type<DescribedWhileRead> type("ReflectTestDescribedWhileRead");
        // The 3000 names share one member, since the test counts entries and reads no values.
        for (int i = 0; i < kFields; ++i) type.Field("f" + std::to_string(i), &DescribedWhileRead::value);
    }
    reader.join();
    EXPECT_EQ(seen, size_t(kFields));
}

}  // namespace
