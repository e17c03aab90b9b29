#include "core/json_manager.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <map>

#include "engine/reflect_json.hpp"
#include "engine/worker_tasks.hpp"
#include "support/log_capture.hpp"

using quelmark::JsonManager;

namespace jm_test {

enum class Mode : int32_t { None = 0, Fast = 2, Slow = 3 };

struct Inner {
    int32_t a = 0;
    std::string b;
    float c = 0;
    int32_t cache = 9;  // marked ignored
};

struct Outer {
    std::string name;
    Mode mode = Mode::None;
    std::vector<Inner> items;
    std::map<int32_t, bool> flags;
    std::map<std::string, std::string> tags;
    std::map<Inner*, int32_t> objectKeys;  // complex keys: never written
    std::optional<std::string> note;
    quelmark::DateTime when{};
    Inner inner;
};

// A tree: its reads nest as deep as its text.
struct Node {
    int32_t v = 0;
    std::vector<Node> children;
};

struct NotRegistered {
    int32_t x = 1;
};
struct HasUnregistered {
    int32_t a = 1;
    NotRegistered n;
};

// Defaults that are not the types' own, to tell "kept" from "zeroed".
struct Defaults {
    int32_t count = 7;
    bool on = true;
    std::vector<int32_t> list{1, 2};
    Inner inner{5, "five", 0.5f, 9};
    std::shared_ptr<Inner> shared;
};

}  // namespace jm_test

using JmInner = jm_test::Inner;
QM_REFLECT(JmInner) {
    engine::reflect::Type<jm_test::Inner>("JmInner")
        .Field("a", &jm_test::Inner::a)
        .Field("b", &jm_test::Inner::b)
        .Field("c", &jm_test::Inner::c)
        .Ignore("cache", &jm_test::Inner::cache);
}
using JmOuter = jm_test::Outer;
QM_REFLECT(JmOuter) {
    using O = jm_test::Outer;
    engine::reflect::Type<O>("JmOuter")
        .Field("name", &O::name)
        .Field("mode", &O::mode)
        .Field("items", &O::items)
        .Field("flags", &O::flags)
        .Field("tags", &O::tags)
        .Ignore("objectKeys", &O::objectKeys)
        .Field("note", &O::note)
        .Field("when", &O::when)
        .Field("inner", &O::inner);
}
using JmDefaults = jm_test::Defaults;
QM_REFLECT(JmDefaults) {
    using D = jm_test::Defaults;
    engine::reflect::Type<D>("JmDefaults")
        .Field("count", &D::count)
        .Field("on", &D::on)
        .Field("list", &D::list)
        .Field("inner", &D::inner)
        .Field("shared", &D::shared);
}
using JmNode = jm_test::Node;
QM_REFLECT(JmNode) {
    engine::reflect::Type<jm_test::Node>("JmNode")
        .Field("v", &jm_test::Node::v)
        .Field("children", &jm_test::Node::children);
}
using JmHasUnregistered = jm_test::HasUnregistered;
QM_REFLECT(JmHasUnregistered) {
    engine::reflect::Type<jm_test::HasUnregistered>("JmHasUnregistered")
        .Ignore("n", &jm_test::HasUnregistered::n)
        .Field("a", &jm_test::HasUnregistered::a);
}

namespace {

using namespace jm_test;

class JsonManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JsonManager::RegisterValueTypes<Inner, Node, std::vector<Node>, std::vector<Inner>, std::map<int32_t, bool>,
                                        std::map<std::string, std::string>, std::map<Inner*, int32_t>>();
        JsonManager::RegisterEnumNames<Mode>({{"None", Mode::None}, {"Fast", Mode::Fast}, {"Slow", Mode::Slow}});
    }
    testing_support::LogCapture log;
};

TEST_F(JsonManagerTest, WritesSimpleValues) {
    EXPECT_EQ(JsonManager::Serialize(std::optional<std::string>()), "null");
    EXPECT_EQ(JsonManager::Serialize(true), "true");
    EXPECT_EQ(JsonManager::Serialize(std::string("say \"hi\"")), R"("say \"hi\"")");
    EXPECT_EQ(JsonManager::Serialize(std::string("a\\b\nc\t\x01")), R"("a\\b\nc\t\u0001")");
    EXPECT_EQ(JsonManager::Serialize(Mode::Slow), "3");
    EXPECT_EQ(JsonManager::Serialize(-42), "-42");
    EXPECT_EQ(JsonManager::Serialize(2.5), "2.5");
    EXPECT_EQ(JsonManager::Serialize(0.1f), "0.1");
    EXPECT_EQ(JsonManager::Serialize(NotRegistered{}), "");
}

TEST_F(JsonManagerTest, WritesRecordsInFieldOrderWithKeysAndDates) {
    Outer o;
    o.name = "n";
    o.mode = Mode::Fast;
    o.items = {{1, "x", 2.5f, 0}};
    o.flags = {{7, true}};
    o.tags = {{"k", "v"}};
    Inner key;
    o.objectKeys = {{&key, 1}};
    o.when = *quelmark::DateTime::FromSysTime(std::chrono::sys_days{std::chrono::year{2024} / 1 / 31} +
                                              std::chrono::hours{12});
    EXPECT_EQ(JsonManager::Serialize(o),
              R"({"name":"n","mode":2,"items":[{"a":1,"b":"x","c":2.5}],"flags":{"7":true},"tags":{"k":"v"},)"
              R"("note":null,"when":"2024-01-31T12:00:00.0000000Z","inner":{"a":0,"b":"","c":0}})");
    std::map<Mode, int32_t> byMode{{Mode::Slow, 1}};
    EXPECT_EQ(JsonManager::Serialize(byMode), R"({"3":1})");
    std::map<Inner*, int32_t> complex{{&key, 1}};
    EXPECT_EQ(JsonManager::Serialize(complex), "{}");
    EXPECT_EQ(JsonManager::Serialize(HasUnregistered{}), R"({"a":1})");
}

TEST_F(JsonManagerTest, RoundTripsWhatItWrites) {
    Outer o;
    o.name = "a \"quoted\" \\ path } ] with null and annulled, {braces}\n";
    o.mode = Mode::Slow;
    o.items = {{1, "}", 0.5f, 0}, {-2, "null", 1e-7f, 0}};
    o.flags = {{1, false}, {-3, true}};
    o.tags = {{"a:b", "c,d"}, {"{", "]"}};
    o.note = "annulled";
    o.when = *quelmark::DateTime::FromSysTime(std::chrono::sys_days{std::chrono::year{2001} / 2 / 3} +
                                              std::chrono::milliseconds{1234});
    o.inner = {5, "~", 3.25f, 0};
    const std::string text = JsonManager::Serialize(o);
    Outer back = JsonManager::Deserialize<Outer>(text);
    EXPECT_EQ(back.name, o.name);
    EXPECT_EQ(back.mode, o.mode);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].b, "}");
    EXPECT_EQ(back.items[1].b, "null");
    EXPECT_FLOAT_EQ(back.items[1].c, 1e-7f);
    EXPECT_EQ(back.flags, o.flags);
    EXPECT_EQ(back.tags, o.tags);
    EXPECT_EQ(back.note, o.note);
    EXPECT_EQ(back.when, o.when);
    EXPECT_EQ(back.inner.a, 5);
    EXPECT_EQ(back.inner.b, "~");
    EXPECT_EQ(back.inner.cache, 9);
    EXPECT_EQ(JsonManager::Serialize(back), text);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(JsonManagerTest, ReaderToleratesAndDefaults) {
    // Unknown members are passed over; names match exactly.
    Inner i = JsonManager::Deserialize<Inner>(R"({"zz":[1,{"a":5}],"A":3,"a":4, "b" : "q"})");
    EXPECT_EQ(i.a, 4);
    EXPECT_EQ(i.b, "q");
    // Empty list items are skipped; null gives defaults.
    auto list = JsonManager::Deserialize<std::vector<Inner>>(R"([{"a":1},{},{"a":2}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].a, 2);
    EXPECT_EQ(JsonManager::Deserialize<Inner>("null").a, 0);
    EXPECT_EQ(JsonManager::Deserialize<std::optional<std::string>>("null"), std::nullopt);
    // Enumerations from numbers, names in any case, or the member with value 0.
    struct {
        const char* text;
        Mode want;
    } modes[] = {{"2", Mode::Fast}, {"\"slow\"", Mode::Slow}, {"FAST", Mode::Fast}, {"\"bogus\"", Mode::None}};
    for (auto& m : modes) EXPECT_EQ(JsonManager::Deserialize<Mode>(m.text), m.want) << m.text;
    EXPECT_TRUE(JsonManager::Deserialize<bool>("TRUE"));
    using Dict = std::map<std::string, int32_t>;
    EXPECT_EQ(JsonManager::Deserialize<Dict>(R"({"a":{},"b":2,null:3})"), (Dict{{"a", 0}, {"b", 2}}));
    EXPECT_TRUE(JsonManager::isEmptyObject("[]"));
    EXPECT_TRUE(JsonManager::isPrimitiveType(typeid(Mode)));
    EXPECT_TRUE(JsonManager::isDecimal(typeid(float)));
    EXPECT_FALSE(JsonManager::isDecimal(typeid(int32_t)));
}

TEST_F(JsonManagerTest, ReaderFollowsItsCountingRulesNotJsonGrammar) {
    struct Case {
        const char* text;
        int32_t a;
        std::string b;
    } cases[] = {
        {R"({"a":1,"b":"open)", 1, "open"},         // a string that is never closed runs to the end
        {R"({"a":1)", 1, ""},                        // no closing brace
        {R"({"a":4,"b":"x"} {"a":5} trailing)", 4, "x"},  // text after the first object is ignored
        {R"({a:3, b : "q" })", 3, "q"},              // names need no quotes
        {R"({"a" 2,"b":"y"})", 0, "y"},              // a name without ":" joins the next: "a2"
        {R"(x{"a":6})", 0, ""},                      // text before the object joins the first name
        {R"({"a":"7","b":"a}b,c]"})", 7, "a}b,c]"},  // a quoted number; a string keeps its braces
        {"{\"a\":\n-8\t,\"b\":\"\\u00e9\\n\"}", -8, "\xC3\xA9\n"},
    };
    for (const Case& c : cases) {
        log.Clear();
        Inner i = JsonManager::Deserialize<Inner>(c.text);
        EXPECT_EQ(i.a, c.a) << c.text;
        EXPECT_EQ(i.b, c.b) << c.text;
        EXPECT_EQ(log.Count(engine::LogType::Error) + log.Count(engine::LogType::Exception), 0) << c.text;
    }
    // The reader does not look at the ignore mark.
    EXPECT_EQ(JsonManager::Deserialize<Inner>(R"({"cache":5})").cache, 5);
    // Lists: an unclosed list drops its last item; white space between values joins them.
    using Ints = std::vector<int32_t>;
    EXPECT_EQ(JsonManager::Deserialize<Ints>("[1,2"), (Ints{1}));
    EXPECT_EQ(JsonManager::Deserialize<Ints>("[1, 2 ,3] [4]"), (Ints{1, 2, 3}));
    EXPECT_EQ(JsonManager::Deserialize<Ints>("[ 1 2 ]"), (Ints{12}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // A value that does not parse: one error, its default, the other members read.
    Inner i = JsonManager::Deserialize<Inner>(R"({"a":"seven","b":"ok"})");
    EXPECT_EQ(i.a, 0);
    EXPECT_EQ(i.b, "ok");
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(JsonManagerTest, DuplicateDictionaryKeyFailsTheDictionary) {
    using Dict = std::map<std::string, int32_t>;
    EXPECT_TRUE(JsonManager::Deserialize<Dict>(R"({"a":1,"b":2,"a":3})").empty());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    EXPECT_TRUE(log.ContainsSubstring("the dictionary key \"a\" occurs twice"));
    // Only the dictionary fails; the object around it reads on.
    Outer o = JsonManager::Deserialize<Outer>(R"({"name":"n","tags":{"k":"1","k":"2"},"mode":3})");
    EXPECT_EQ(o.name, "n");
    EXPECT_TRUE(o.tags.empty());
    EXPECT_EQ(o.mode, Mode::Slow);
    // Keys and values pair by position, so a key without a value fails it too.
    EXPECT_TRUE(JsonManager::Deserialize<Dict>(R"({"a":,"b":1})").empty());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 3);
}

TEST_F(JsonManagerTest, DebugTraceNamesTypesKeysAndItems) {
    using Dict = std::map<std::string, int32_t>;
    (void)JsonManager::Deserialize<Dict>(R"({"k":3})", true);
    (void)JsonManager::Deserialize<std::vector<float>>("[1.5]", true);
    (void)JsonManager::Deserialize<Inner>(R"({"zz":1})", true);
    JsonManager::isDebugging = false;
    EXPECT_TRUE(log.Contains("Reading key: \"k\"\nReading value:\n3"));
    EXPECT_TRUE(log.Contains("Value for type string is k"));
    EXPECT_TRUE(log.Contains("Value for type int is 3"));
    EXPECT_TRUE(log.Contains("Reading value for Array:\n1.5"));
    EXPECT_TRUE(log.Contains("Value for type float is 1.5"));
    EXPECT_TRUE(log.Contains("Found json class structure:\n{\"zz\":1}"));
    EXPECT_TRUE(log.Contains("Failed to find field zz on type JmInner"));
}

TEST_F(JsonManagerTest, DatesSpanYearsOneToNineThousandNineHundredNinetyNineInTicks) {
    using quelmark::DateTime;
    const DateTime first = JsonManager::Deserialize<DateTime>("\"0001-01-01T00:00:00\"");
    EXPECT_EQ(first.ticks, 0);
    EXPECT_EQ(JsonManager::Serialize(first), "\"0001-01-01T00:00:00.0000000Z\"");
    const DateTime last = JsonManager::Deserialize<DateTime>("\"9999-12-31T23:59:59.9999999\"");
    EXPECT_EQ(last.ticks, DateTime::kMaxTicks);
    EXPECT_EQ(JsonManager::Serialize(last), "\"9999-12-31T23:59:59.9999999Z\"");
    EXPECT_EQ(JsonManager::Deserialize<DateTime>(JsonManager::Serialize(last)), last);
    // Wire ticks: 100 ns since the first day of year 1.
    EXPECT_EQ(DateTime::FromTicks(0), first);
    EXPECT_EQ(DateTime::FromTicks(DateTime::kMaxTicks), last);
    EXPECT_EQ(JsonManager::Deserialize<DateTime>("\"2018-01-01T00:00:00Z\"").ticks, 636503616000000000LL);
    EXPECT_EQ(JsonManager::Serialize(*DateTime::FromTicks(636503616000000001LL)), "\"2018-01-01T00:00:00.0000001Z\"");
    EXPECT_EQ(DateTime::FromTicks(-1), std::nullopt);
    EXPECT_EQ(DateTime::FromTicks(DateTime::kMaxTicks + 1), std::nullopt);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // Outside the span: one error each and the default date.
    for (const char* text : {"\"0000-12-31T23:59:59\"", "\"9999-12-31T23:59:59-01:00\"",
                             "\"0001-01-01T00:00:00+00:01\"", "\"2024-02-30T00:00:00\""}) {
        log.Clear();
        EXPECT_EQ(JsonManager::Deserialize<DateTime>(text), DateTime{}) << text;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << text;
    }
}

TEST_F(JsonManagerTest, DeepNestingStopsAtMaxDepth) {
    const int32_t saved = JsonManager::maxDepth;
    JsonManager::maxDepth = 3;
    auto nested = JsonManager::Deserialize<std::vector<std::vector<std::vector<int32_t>>>>("[[[1]],[[2]]]");
    JsonManager::maxDepth = saved;
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_TRUE(nested[0].size() == 1 && nested[0][0].empty());
    EXPECT_EQ(log.CountMessage("Max depth reached for json manager"), 2);
    EXPECT_EQ(JsonManager::currentDepth, 0);
}

// Backend replies are read on worker threads: a text nested thousands of levels deep must
// not exhaust a 1 MiB stack. The read stops at maxDepth with one error.
TEST_F(JsonManagerTest, HostileNestingFitsAOneMebibyteThreadStack) {
    const int levels = 5000;
    std::string text;
    text = R"({"v":1,"children":[)";
    for (int i = 1; i < levels; ++i) text += R"({"children":[)";
    for (int i = 0; i < levels; ++i) text += "]}";
    struct Job {
        const std::string* text;
        Node result;
        size_t depth = 0;
    } job{&text, {}, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1u << 20), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->result = JsonManager::Deserialize<Node>(*j->text);
        for (const Node* n = &j->result; !n->children.empty(); n = &n->children[0]) ++j->depth;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.result.v, 1);
    // A node and its list take one level each; the level at the bound reads as its default.
    EXPECT_EQ(job.depth, size_t(JsonManager::maxDepth / 2 - 1));
    EXPECT_EQ(log.CountMessage("Max depth reached for json manager"), 1);
    EXPECT_EQ(JsonManager::currentDepth, 0);
}

}  // namespace

namespace {

// A catalogue-sized parse on a worker thread while the main thread keeps converting: each
// side's depth and debugging are its own, so neither sees the other's reads.
TEST_F(JsonManagerTest, WorkerParseRunsWhileTheMainThreadConverts) {
    std::string big = "[";
    for (int i = 0; i < 20000; ++i) {
        if (i) big += ',';
        big += R"({"v":)" + std::to_string(i) + R"(,"children":[{"v":1,"children":[{"v":2}]}]})";
    }
    big += "]";
    engine::WorkerTasks tasks;
    std::optional<std::vector<Node>> parsed;
    tasks.Run<std::vector<Node>>([&big] { return JsonManager::Deserialize<std::vector<Node>>(big); },
                                 [&parsed](std::vector<Node> v) { parsed = std::move(v); });
    int mainConversions = 0;
    while (!parsed) {
        Node n = JsonManager::Deserialize<Node>(R"({"v":7,"children":[{"v":8,"children":[{"v":9}]}]})");
        ASSERT_EQ(n.v, 7);
        ASSERT_EQ(n.children.at(0).children.at(0).v, 9);
        ASSERT_EQ(JsonManager::Serialize(n.children[0].children[0]), R"({"v":9,"children":[]})");
        ASSERT_EQ(JsonManager::currentDepth, 0);
        ++mainConversions;
        tasks.Poll();
    }
    EXPECT_GT(mainConversions, 0);
    ASSERT_EQ(parsed->size(), 20000u);
    EXPECT_EQ((*parsed)[19999].v, 19999);
    EXPECT_EQ((*parsed)[19999].children.at(0).children.at(0).v, 2);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(tasks.pending(), 0u);
}

// A conversion's debugging flag and depth are back to the caller's when it ends.
TEST_F(JsonManagerTest, CallStateIsRestoredAfterEachConversion) {
    JsonManager::isDebugging = false;
    (void)JsonManager::Deserialize<Node>(R"({"v":1})", true);
    EXPECT_FALSE(JsonManager::isDebugging);
    EXPECT_EQ(JsonManager::currentDepth, 0);
}

}  // namespace

// Items and values are read in place unless white space has to be taken out between kept
// characters; both ways give the same items.
TEST_F(JsonManagerTest, ItemsReadInPlaceOrJoinedGiveTheSameValues) {
    using Texts = std::vector<std::string>;
    // Spaces inside strings stay; a space between two strings joins them, and the joined
    // text reads up to its first closing quote.
    EXPECT_EQ(JsonManager::Deserialize<Texts>(R"([ "a b" , "c\"d" "e" ,"f"])"), (Texts{"a b", "c\"d", "f"}));
    // Records keep the white space inside their braces.
    auto records = JsonManager::Deserialize<std::vector<jm_test::Inner>>(R"([ {"a": 1} , {"a" : 2 ,"b":"x y"} ])");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].a, 1);
    EXPECT_EQ(records[1].a, 2);
    EXPECT_EQ(records[1].b, "x y");
    // Numbers in quotes, with and without escapes or thousands separators.
    EXPECT_EQ(JsonManager::Deserialize<double>(R"("1,234.5")"), 1234.5);
    EXPECT_EQ(JsonManager::Deserialize<double>(R"("2.5")"), 2.5);
    EXPECT_EQ(JsonManager::Deserialize<int32_t>(R"("\u0037")"), 7);
    EXPECT_TRUE(JsonManager::Deserialize<bool>(R"("TRUE")"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

namespace {

// A member of the wrong type keeps its constructor value after one error naming it; a nested
// member's error names the path and leaves its siblings read.
TEST_F(JsonManagerTest, AMemberOfTheWrongTypeKeepsItsDefaultAfterOneErrorNamingIt) {
    JsonManager::RegisterValueTypes<Defaults, std::shared_ptr<Inner>>();
    struct Case {
        const char* text;
        const char* named;  // "" for no error
        int32_t count;
        bool on;
        size_t listSize;
        int32_t innerA;
        std::string innerB;
    } cases[] = {
        {"{}", "", 7, true, 2, 5, "five"},
        {R"({"count":"many"})", "JmDefaults.count: expected an integer in range", 7, true, 2, 5, "five"},
        {R"({"on":3,"count":4})", "JmDefaults.on: expected true or false", 4, true, 2, 5, "five"},
        {R"({"list":[1,"x",3]})", "JmDefaults.list: expected an integer in range", 7, true, 2, 5, "five"},
        {R"({"list":5})", "JmDefaults.list: expected a list, got '5'", 7, true, 2, 5, "five"},
        {R"({"inner":"text"})", "JmDefaults.inner: expected an object", 7, true, 2, 5, "five"},
        {R"({"inner":{"a":"no","b":"kept"}})", "JmDefaults.inner.a: expected an integer in range", 7, true, 2, 0,
         "kept"},
        {R"({"list":[],"inner":{}})", "", 7, true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        Defaults d = JsonManager::Deserialize<Defaults>(c.text);
        EXPECT_EQ(d.count, c.count) << c.text;
        EXPECT_EQ(d.on, c.on) << c.text;
        EXPECT_EQ(d.list.size(), c.listSize) << c.text;
        EXPECT_EQ(d.inner.a, c.innerA) << c.text;
        EXPECT_EQ(d.inner.b, c.innerB) << c.text;
        const bool wantError = *c.named != 0;
        EXPECT_EQ(log.Count(engine::LogType::Error), wantError ? 1 : 0) << c.text;
        if (wantError) {
            EXPECT_TRUE(log.ContainsSubstring(c.named)) << c.text;
        }
    }
}

TEST_F(JsonManagerTest, SharedMembersReadANewObjectAndWriteWhatTheyHold) {
    JsonManager::RegisterValueTypes<Defaults, std::shared_ptr<Inner>>();
    Defaults d = JsonManager::Deserialize<Defaults>(R"({"shared":{"a":3,"b":"s"}})");
    ASSERT_NE(d.shared, nullptr);
    EXPECT_EQ(d.shared->a, 3);
    EXPECT_EQ(JsonManager::Deserialize<Defaults>(R"({"shared":null})").shared, nullptr);
    EXPECT_EQ(JsonManager::Serialize(std::shared_ptr<Inner>()), "null");
    EXPECT_EQ(JsonManager::Serialize(d.shared), R"({"a":3,"b":"s","c":0})");
}

}  // namespace
