#include <gtest/gtest.h>

#include "engine/cross_cast.hpp"

namespace {

struct Base {
    virtual ~Base() = default;
    int base = 1;
};
struct Talks {
    virtual ~Talks() = default;
    virtual int Say() const = 0;
};
struct Walks {
    virtual ~Walks() = default;
    virtual int Step() const = 0;
};
struct Plain : Base {};
struct Talker : Base, Talks {
    int Say() const override { return 7; }
};
// The interfaces sit at other distances from the base part here.
struct Both : Walks, Base, Talks {
    int Say() const override { return 9; }
    int Step() const override { return 3; }
};
struct Virtually : virtual Base, Talks {
    int Say() const override { return 11; }
};

}  // namespace

// The same answers as dynamic_cast, asked again and again for each type (the second and later
// asks come from what the first one found).
TEST(CrossCastTest, GivesWhatDynamicCastGivesForEveryTypeAndAsk) {
    Plain plain;
    Talker talker, otherTalker;
    Both both;
    Virtually virt;
    Base* objects[] = {&plain, &talker, &both, &otherTalker, &virt};
    for (int ask = 0; ask < 3; ++ask)
        for (Base* b : objects) {
            EXPECT_EQ(engine::CrossCast<Talks>(b), dynamic_cast<Talks*>(b)) << "ask " << ask;
            EXPECT_EQ(engine::CrossCast<Walks>(b), dynamic_cast<Walks*>(b)) << "ask " << ask;
            const Base* c = b;
            EXPECT_EQ(engine::CrossCast<const Talks>(c), dynamic_cast<const Talks*>(c)) << "ask " << ask;
        }
    EXPECT_EQ(engine::CrossCast<Talks>(static_cast<Base*>(&both))->Say(), 9);
    EXPECT_EQ(engine::CrossCast<Walks>(static_cast<Base*>(&both))->Step(), 3);
    EXPECT_EQ(engine::CrossCast<Talks>(static_cast<Base*>(&virt))->Say(), 11);
    EXPECT_EQ(engine::CrossCast<Talks>(static_cast<Base*>(nullptr)), nullptr);
}
