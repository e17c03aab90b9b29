#include "core/json_manager.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <bit>
#include <charconv>
#include <cstring>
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

namespace jm_test {
// Every kind of value the scanner reads itself.
struct Wide {
    int64_t i64 = 0;
    uint64_t u64 = 0;
    int8_t i8 = 0;
    double d = 0;
    bool flag = false;
    Mode mode = Mode::None;
    std::optional<Inner> maybe;
    std::map<std::string, Inner> byName;
    std::map<Mode, std::string> byMode;
    std::vector<std::vector<int32_t>> grid;
    std::vector<std::optional<std::string>> notes;
    quelmark::DateTime when{};
};
}  // namespace jm_test
using JmWide = jm_test::Wide;
QM_REFLECT(JmWide) {
    using W = jm_test::Wide;
    engine::reflect::Type<W>("JmWide")
        .Field("i64", &W::i64)
        .Field("u64", &W::u64)
        .Field("i8", &W::i8)
        .Field("d", &W::d)
        .Field("flag", &W::flag)
        .Field("mode", &W::mode)
        .Field("maybe", &W::maybe)
        .Field("byName", &W::byName)
        .Field("byMode", &W::byMode)
        .Field("grid", &W::grid)
        .Field("notes", &W::notes)
        .Field("when", &W::when);
}

namespace {

void RegisterWide() {
    JsonManager::RegisterValueTypes<Wide, std::optional<Inner>, std::map<std::string, Inner>,
                                    std::map<Mode, std::string>, std::vector<std::vector<int32_t>>,
                                    std::vector<std::optional<std::string>>>();
}

struct Reading {
    std::string value;  // the value read, written back
    std::vector<std::string> log;
};
template <class T>
Reading ReadWith(std::string_view text, bool scanner) {
    testing_support::LogCapture log;
    quelmark::json_manager_detail::useScanner = scanner;
    const T value = JsonManager::Deserialize<T>(text);
    quelmark::json_manager_detail::useScanner = true;
    return {JsonManager::Serialize(value), log.messages()};
}
// The one-pass scanner gives what the counting reader gives: the same value and the same log.
template <class T>
void ExpectSameAsCounting(std::string_view text) {
    const Reading scanned = ReadWith<T>(text, true);
    const Reading counted = ReadWith<T>(text, false);
    EXPECT_EQ(scanned.value, counted.value) << text;
    EXPECT_EQ(scanned.log, counted.log) << text;
}

TEST_F(JsonManagerTest, TheScannerReadsAsTheCountingRulesDo) {
    RegisterWide();
    const char* texts[] = {
        // escapes and unicode
        R"({"maybe":{"b":"q\"u\\o\/te\b\f\n\r\t"}})",
        R"({"maybe":{"b":"\u00e9\u20ac\ud83d\ude00 raw é€😀"}})",
        R"({"maybe":{"b":"lone \ud800 high, lone \udc00 low, \ud800\u0041 pair broken"}})",
        R"({"maybe":{"b":"bad \u12 hex \uzzzz \x and \q"}})",
        R"({"maybe":{"b":"ends in a backslash\)",
        R"({"na\u006de":1,"i\u00364":5,"maybe":{"\u0061":3}})",
        // numbers
        R"({"i64":-9223372036854775808,"u64":18446744073709551615,"i8":-128,"d":-0.0})",
        R"({"i64":9223372036854775808,"u64":2})",
        R"({"u64":-1,"i64":3})",
        R"({"i8":128,"d":1})",
        R"({"i64":+4,"u64":"+5","i8":"-7","d":"+2.5"})",
        R"({"d":1e3,"i64":1e3})",
        R"({"d":1.5e400})",
        R"({"d":NaN,"i64":null,"u64":null})",
        R"({"d":-Infinity,"flag":"true","mode":"slow"})",
        R"({"d":"1,234.5","flag":TRUE,"mode":3})",
        R"({"d":0x10,"flag":1,"mode":-1})",
        R"({"d":"",  "flag":null, "mode":"bogus","when":null})",
        R"({"when":"2024-01-31T12:00:00.5+01:00","mode":99999999999})",
        R"({"when":"2024-13-01T00:00:00"})",
        // nesting and shapes
        R"({"grid":[[1,2],[],[3,{}],[ ],[[4]]],"notes":[null,"a",{},[],"",nullx]})",
        R"({"byName":{"x":{"a":1},"y":{},"z":null,"w":[{"a":2}],"v":"s"}})",
        R"({"byName":{"x":{"a":1},"x":{"a":2}},"i64":9})",
        R"({"byMode":{"3":"slow","Fast":"named","2":"two"}})",
        R"({"maybe":null,"grid":{"a":[1]},"notes":"[1,2]"})",
        R"({"maybe":[{"a":5}],"byName":[1,2],"byMode":"text"})",
        R"({"maybe":"{\"a\":6}","grid":[[1,2]]})",
        R"({"unknown":{"deep":[1,{"x":[2,[3]]}],"s":"}]"},"i64":1})",
        R"({"unknown":{"a":[}],"i64":1})",
        R"({"i64":1,"i64":2,"maybe":{"a":1,"b":"x"},"maybe":{"c":2}})",
        // white space and what lies around the value
        " \n\t{ \"i64\" :\n 7 , \"grid\" : [ [ 1 , 2 ] ] }\r\n ",
        R"({"i64":7} {"i64":8})",
        R"({"i64":7,})",
        R"({"i64":7 8})",
        R"({"i64":,"u64":1})",
        R"([{"i64":1}])",
        R"({"i64":"7","u64":[1]})",
        "",
        "null",
        "{}",
        "{ }",
    };
    for (const char* text : texts) ExpectSameAsCounting<Wide>(text);

    // Truncated anywhere.
    const std::string whole =
        R"({"i64":-12,"d":2.5e-3,"mode":"Fast","maybe":{"a":1,"b":"x\"\u00e9"},"byName":{"k":{"c":0.5}},)"
        R"("grid":[[1],[2,3]],"notes":["n",null],"when":"2001-02-03T04:05:06.7Z"})";
    for (size_t n = 0; n <= whole.size(); ++n) ExpectSameAsCounting<Wide>(std::string_view(whole).substr(0, n));

    // Other top-level types.
    ExpectSameAsCounting<std::vector<int32_t>>("[1, 2 ,3] [4]");
    ExpectSameAsCounting<std::vector<int32_t>>("[ 1 2 ]");
    ExpectSameAsCounting<std::map<std::string, std::string>>(R"({"a":"1","b":{},"c":[],"d":null})");
    ExpectSameAsCounting<std::map<Inner*, int32_t>>(R"({"a":1})");
    ExpectSameAsCounting<std::string>(R"("a" )");
    ExpectSameAsCounting<std::string>(R"(  "a" "b")");
    ExpectSameAsCounting<int32_t>("5 ");
    ExpectSameAsCounting<int32_t>("5 6");
}

// Members are known by their names as written where they come in field order; any other
// spelling of the same name, a name that only starts like it and members out of order are
// read as the counting reader reads them.
TEST_F(JsonManagerTest, TheScannerKnowsMembersAsTheCountingRulesDo) {
    RegisterWide();
    const char* texts[] = {
        R"({"i64" :1,"u64"	:2,"i8"
:3})",
        R"({"i64x":1,"i6":2,"i64":3,"u64":4})",
        R"({"u64":4,"i64":3,"i8":2,"i64":1})",
        R"({"i\u0036\u0034":5,"u\u0036\u0034":6,"i8":7})",
        R"({"i64"1,"u64":2})",
        R"({"i64")",
        R"({"i64)",
        R"({"maybe":{"a":1,"b":"x","c":2,"cache":4},"maybe":{"c":1,"b":"y","a":3}})",
        R"({"maybe":{"b":"a \"quoted\" text that is longer than the next","b":"\"short\""}})",
        R"({"notes":["\"a\"","a much longer \"text\" of notes","\"b\""]})",
    };
    for (const char* text : texts) ExpectSameAsCounting<Wide>(text);
    ExpectSameAsCounting<std::vector<Inner>>(R"([{"a":1,"b":"\"x\""},{"b":"y","a":2},{"c":0.5,"cache":1},{}])");
}

// Decimal and integer words give the library's correctly rounded value, whether the scanner
// reads them straight or hands them on; every word reads as the counting reader reads it.
TEST_F(JsonManagerTest, NumberWordsReadAsTheLibraryReadsThem) {
    RegisterWide();
    const char* words[] = {"0",     "-0",    "0.1",   "-0.0",  "0.25",  "49.75", "00012.50", "1.",   "-",
                           "-.5",   "1.5e3", "12a",   "0.3",   "2.675", "123456789012345",   "1234567890123456",
                           "0.000000000000000000001", "1.00000000000000000000001", "9007199254740993",
                           "3.141592653589793", "-999999999999999", "0.1e1", "7.0000000000001"};
    for (const char* word : words) {
        ExpectSameAsCounting<double>(word);
        ExpectSameAsCounting<float>(word);
        ExpectSameAsCounting<int64_t>(word);
        ExpectSameAsCounting<uint32_t>(word);
        ExpectSameAsCounting<Mode>(word);
        double library = 0;
        const auto r = std::from_chars(word, word + std::strlen(word), library);
        if (r.ec != std::errc() || *r.ptr != '\0') continue;
        const double read = JsonManager::Deserialize<double>(word);
        EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(library)) << word;  // -0 too
    }
    for (const char* text : {R"({"d":0.5,"i64":-12,"u64":7,"i8":-3,"mode":2})", R"({"d":0.5 ,"i64":-12 ,"u64":7}")",
                             R"({"d":-0.5}, "i64":1)", R"({"i8":-129,"mode":-1})"})
        ExpectSameAsCounting<Wide>(text);
}

// Nesting: the scanner's depth count is the counting reader's, so the bound gives the same
// values and one error at any depth.
TEST_F(JsonManagerTest, TheScannerStopsAtTheSameDepth) {
    std::string text = "1";
    for (int i = 0; i < 8; ++i) text = R"({"v":)" + std::to_string(i) + R"(,"children":[)" + text + R"(,{"v":9}]})";
    const int32_t saved = JsonManager::maxDepth;
    for (int32_t depth = 1; depth <= 20; ++depth) {
        JsonManager::maxDepth = depth;
        ExpectSameAsCounting<Node>(text);
        log.Clear();
        (void)JsonManager::Deserialize<Node>(text);
        // The innermost values are read at depth 18.
        if (depth <= 18) EXPECT_GE(log.CountMessage("Max depth reached for json manager"), 1) << depth;
        else EXPECT_EQ(log.Count(engine::LogType::Error), 0) << depth;
        EXPECT_EQ(JsonManager::currentDepth, 0);
    }
    JsonManager::maxDepth = saved;
}

// Pinned values of the scanner's own reads.
TEST_F(JsonManagerTest, TheScannerDecodesEscapesAndNumbers) {
    RegisterWide();
    const Wide w = JsonManager::Deserialize<Wide>(
        R"({"i64":-9223372036854775808,"u64":18446744073709551615,"i8":-128,"d":-2.5e-3,"mode":2,)"
        R"("maybe":{"b":"\"\\\/\u00e9\ud83d\ude00\ud800"},"notes":[null,"x"],"grid":[[1],[],[2,3]]})");
    EXPECT_EQ(w.i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(w.u64, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(w.i8, -128);
    EXPECT_DOUBLE_EQ(w.d, -2.5e-3);
    EXPECT_EQ(w.mode, Mode::Fast);
    ASSERT_TRUE(w.maybe);
    EXPECT_EQ(w.maybe->b, "\"\\/\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(w.notes, (std::vector<std::optional<std::string>>{std::nullopt, "x"}));
    EXPECT_EQ(w.grid, (std::vector<std::vector<int32_t>>{{1}, {2, 3}}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // A number out of its type's range: one error, its default, the rest read.
    const Wide bad = JsonManager::Deserialize<Wide>(R"({"i8":200,"i64":5})");
    EXPECT_EQ(bad.i8, 0);
    EXPECT_EQ(bad.i64, 5);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("expected an integer in range, got '200'"));
}

}  // namespace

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
