// The process's random generator: seeded runs repeat, draws stay in their ranges.

#include <gtest/gtest.h>

#include <vector>

#include "engine/random.hpp"

namespace {

TEST(Random, ASeedRepeatsTheDrawsAndSubsystemSeedsComeFromIt) {
    auto draw = [] {
        engine::Random::InitState(42);
        auto& r = engine::Random::Global();
        std::vector<float> out{r.Range(-3.0f, 5.0f), float(r.Range(0, 100)), r.value(), r.insideUnitSphere().z,
                               r.insideUnitCircle().y, float(engine::Random(r.NextSeed()).Range(0, 1000))};
        return out;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(Random, DrawsStayInTheirRanges) {
    engine::Random r(7);
    for (int i = 0; i < 2000; ++i) {
        float f = r.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
        int n = r.Range(-4, 4);
        EXPECT_GE(n, -4);
        EXPECT_LT(n, 4);  // the upper end of an int range is excluded
        EXPECT_LT(r.Index(3), 3u);
        float v = r.value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        engine::Vector3 p = r.insideUnitSphere();
        EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
        engine::Vector2 c = r.insideUnitCircle();
        EXPECT_LE(c.x * c.x + c.y * c.y, 1.0f);
    }
    // Empty and reversed ranges give their lower end.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 1), 5);
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(r.Index(0), 0u);
}

}  // namespace
