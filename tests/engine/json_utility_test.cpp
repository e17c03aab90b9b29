#include "engine/json_utility.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/log_capture.hpp"

namespace ju_test {
struct Inner {
    std::map<std::string, int32_t> counts;
};
struct Outer {
    std::string name;
    std::map<std::string, std::string> tags;
    Inner inner;
};
}  // namespace ju_test

using JuInner = ju_test::Inner;
QM_REFLECT(JuInner) { engine::reflect::Type<ju_test::Inner>("JuInner").Field("counts", &ju_test::Inner::counts); }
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
    EXPECT_TRUE(plain->tags.empty());
    EXPECT_TRUE(plain->inner.counts.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    auto full = engine::JsonUtility::FromJson<ju_test::Outer>(kText);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->tags.at("a"), "b");
    EXPECT_EQ(full->inner.counts.at("x"), 1);
}

TEST(JsonUtilityOptions, IsObjectTextSaysWhyATextIsNoObject) {
    std::string why;
    EXPECT_TRUE(engine::JsonUtility::IsObjectText("{}", &why));
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(engine::JsonUtility::IsObjectText("[1]", &why));
    EXPECT_EQ(why, "expected a JSON object, got an array");
    EXPECT_FALSE(engine::JsonUtility::IsObjectText("{\"a\":", &why));
    EXPECT_NE(why.find("parse error"), std::string::npos) << why;
    EXPECT_TRUE(engine::JsonUtility::IsObjectText("{\"a\":1}"));
}

}  // namespace
