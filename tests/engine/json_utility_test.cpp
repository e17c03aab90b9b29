/*
 * Reads small JSON texts into reflected structs to pin down what the options of JsonUtility
 * change. The structs nest maps and lists inside one another, so an option can be seen to work
 * below the top level too. Most tests read a text with an option and again without it, then
 * compare the values, the return value and the number of logged errors. An option holds for the
 * one call it is passed to.
 */
#include "engine/json_utility.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

#include "support/log_capture.hpp"

namespace ju_test {
// Puts a map one level down, so skipping maps can be checked inside a nested object as well as at
// the top.
struct Inner {
    std::map<std::string, int32_t> counts;
};
struct Item {
    int32_t n = 0;
    std::vector<int32_t> parts;
};
struct Items {
    std::vector<Item> items;
};
struct Outer {
    std::string name;
    std::map<std::string, std::string> tags;
    Inner inner;
};
}  // namespace ju_test

using JuInner = ju_test::Inner;
// Registration ties a JSON name to a member. A name in the text that is not registered, such as
// "extra" below, counts as an unknown field.
QM_REFLECT(JuInner) { engine::reflect::Type<ju_test::Inner>("JuInner").Field("counts", &ju_test::Inner::counts); }
using JuItem = ju_test::Item;
QM_REFLECT(JuItem) {
    engine::reflect::Type<ju_test::Item>("JuItem").Field("n", &ju_test::Item::n).Field("parts", &ju_test::Item::parts);
}
using JuItems = ju_test::Items;
QM_REFLECT(JuItems) { engine::reflect::Type<ju_test::Items>("JuItems").Field("items", &ju_test::Items::items); }
using JuOuter = ju_test::Outer;
QM_REFLECT(JuOuter) {
    engine::reflect::Type<ju_test::Outer>("JuOuter")
        .Field("name", &ju_test::Outer::name)
        .Field("tags", &ju_test::Outer::tags)
        .Field("inner", &ju_test::Outer::inner);
}

namespace {

constexpr const char* kText = R"({"name":"n","tags":{"a":"b"},"inner":{"counts":{"x":1}}})";

TEST(JsonUtilityOptions, IgnoringMapsPassesEveryDictionaryOverAndOnlyForThatRead) {
    testing_support::LogCapture log;
    auto plain = engine::JsonUtility::FromJson<ju_test::Outer>(kText, "test", {.ignoreMaps = true});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "n");
    // Skipped maps stay empty and are not reported as errors, while the plain name beside them is
    // read.
    EXPECT_TRUE(plain->tags.empty());
    EXPECT_TRUE(plain->inner.counts.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // The same text without the option fills both maps, so the setting did not outlast the first
    // call.
    auto full = engine::JsonUtility::FromJson<ju_test::Outer>(kText);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->tags.at("a"), "b");
    EXPECT_EQ(full->inner.counts.at("x"), 1);
}

TEST(JsonUtilityOptions, UnknownFieldsAndNullsCanBePassedOver) {
    testing_support::LogCapture log;
    constexpr const char* text = R"({"name":null,"extra":{"deep":[1]},"tags":{"a":"b"}})";
    ju_test::Outer o;
    // A value set beforehand shows whether null leaves the member alone or resets it.
    o.name = "kept";
    EXPECT_TRUE(engine::JsonUtility::FromJsonOverwrite(text, o, "test", {.ignoreUnknownFields = true, .nullKeepsValue = true}));
    EXPECT_EQ(o.name, "kept");
    EXPECT_EQ(o.tags.at("a"), "b");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // Without the options both are errors, each logged once.
    EXPECT_FALSE(engine::JsonUtility::FromJsonOverwrite(text, o, "test"));
    // One error for the null and one for "extra", so this read goes on after its first error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST(JsonUtilityOptions, BadListItemsCanBeLeftOutWithOneErrorEachWhileTheOthersRead) {
    constexpr const char* text =
        R"({"items":[{"n":1},"text",{"n":"x"},{"n":4,"parts":[5,"six",7]},{"n":8}]})";
    testing_support::LogCapture log;
    ju_test::Items kept;
    // Bad items are left out, yet the result is still false, so a caller can tell that something
    // was lost.
    EXPECT_FALSE(engine::JsonUtility::FromJsonOverwrite(text, kept, "test", {.skipBadListItems = true}));
    std::vector<int32_t> ns;
    for (const auto& i : kept.items) ns.push_back(i.n);
    // "text" is no object and {"n":"x"} has the wrong type for n, so items 1, 4 and 8 remain of
    // the five.
    EXPECT_EQ(ns, (std::vector<int32_t>{1, 4, 8}));
    EXPECT_EQ(kept.items[1].parts, (std::vector<int32_t>{5, 7})) << "a bad part leaves out the part, not its item";
    // Two errors for the dropped items and one for the part "six".
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    // Without the option the read stops at the first bad item.
    log.Clear();
    ju_test::Items stopped;
    EXPECT_FALSE(engine::JsonUtility::FromJsonOverwrite(text, stopped, "test"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// The reason is written through an optional pointer: it stays empty on success and the last call
// passes none.
TEST(JsonUtilityOptions, IsObjectTextSaysWhyATextIsNoObject) {
    std::string why;
    EXPECT_TRUE(engine::JsonUtility::IsObjectText("{}", &why));
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(engine::JsonUtility::IsObjectText("[1]", &why));
    EXPECT_EQ(why, "expected a JSON object, got an array");
    EXPECT_FALSE(engine::JsonUtility::IsObjectText("{\"a\":", &why));
    // Searched for a fragment, since the rest of the message comes from the parser.
    EXPECT_NE(why.find("parse error"), std::string::npos) << why;
    EXPECT_TRUE(engine::JsonUtility::IsObjectText("{\"a\":1}"));
}

}  // namespace
