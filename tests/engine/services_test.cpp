// The service registry: registrations through tokens, the stand-in back when they end.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/services.hpp"

namespace {

// A service keyed by its own type: what is registered and handed back is a pointer to it.
struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};
struct Greeter : IGreeter {
    explicit Greeter(std::string w) : word(std::move(w)) {}
    std::string word;
    std::string Greet() const override { return word; }
};
// A key that is not itself the service. ServiceValue names the type stored under it, here a
// callable.
struct CountFactory {
    using ServiceValue = std::function<int()>;
};
struct OtherCountFactory {  // the same value type under another key
    using ServiceValue = std::function<int()>;
};

// Looks the service up anew on each call, so it shows the registration in force at that moment.
// The fallback text is used when there is none.
std::string Greeting() {
    const IGreeter* g = engine::GetService<IGreeter>();
    return g ? g->Greet() : "stand-in";
}

TEST(Services, TheLatestLiveRegistrationServesAndTheStandInIsBackWhenAllEnd) {
    Greeter outer("outer"), inner("inner");
    EXPECT_EQ(Greeting(), "stand-in");
    engine::ServiceToken first = engine::RegisterService<IGreeter>(&outer);
    EXPECT_TRUE(first.registered());
    EXPECT_EQ(Greeting(), "outer");
    {
        // Ends with the block, which brings the outer greeter back without a call to Release().
        engine::ServiceToken second = engine::RegisterService<IGreeter>(&inner);
        EXPECT_EQ(Greeting(), "inner");
    }
    EXPECT_EQ(Greeting(), "outer");
    // Ending the older one first leaves the newer one serving.
    engine::ServiceToken second = engine::RegisterService<IGreeter>(&inner);
    first.Release();
    EXPECT_FALSE(first.registered());
    EXPECT_EQ(Greeting(), "inner");
    // A moved token carries the registration; the moved-from one ends nothing.
    engine::ServiceToken moved = std::move(second);
    second.Release();
    EXPECT_EQ(Greeting(), "inner");
    // Assigning an empty token ends the registration that moved was holding, the last one left.
    moved = engine::ServiceToken();
    EXPECT_EQ(Greeting(), "stand-in");
}

TEST(Services, EmptyValuesRegisterNothingAndKeysOfOneValueTypeStayApart) {
    engine::ServiceToken none = engine::RegisterService<IGreeter>(nullptr);
    EXPECT_FALSE(none.registered());
    engine::ServiceToken emptyFactory = engine::RegisterService<CountFactory>(nullptr);
    EXPECT_EQ(engine::FindService<CountFactory>(), nullptr);
    engine::ServiceToken f = engine::RegisterService<CountFactory>([] { return 7; });
    ASSERT_NE(engine::FindService<CountFactory>(), nullptr);
    // FindService returns a pointer to the stored function, hence the dereference before the call.
    EXPECT_EQ((*engine::FindService<CountFactory>())(), 7);
    EXPECT_EQ(engine::FindService<OtherCountFactory>(), nullptr);
}

TEST(Services, AnApplicationRegistryIsInUseWhileItLivesAndItsTokensOutliveItSafely) {
    Greeter process("process"), app("app");
    engine::ServiceToken kept = engine::RegisterService<IGreeter>(&process);
    // Declared outside the block so that it outlives the registry it gets its registration from.
    engine::ServiceToken orphan;
    {
        // Becomes the current registry on construction and gives way to the previous one when the
        // block ends. Lookups do not fall through to the outer registry, so "process" is hidden
        // meanwhile.
        engine::Services services;
        EXPECT_EQ(&engine::Services::Current(), &services);
        EXPECT_EQ(Greeting(), "stand-in");  // a fresh registry knows nothing
        orphan = services.Register<IGreeter>(&app);
        EXPECT_EQ(Greeting(), "app");
    }
    EXPECT_EQ(Greeting(), "process");
    EXPECT_FALSE(orphan.registered());
    orphan.Release();  // its registry is gone: nothing to touch
}

}  // namespace
