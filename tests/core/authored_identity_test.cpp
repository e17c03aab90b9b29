/*
 * Loads authored identities by address and checks that a clone taken from the pool carries the
 * identity it was requested with. The fixture sets up the authored assets and registers the core
 * types before each test. A log capture tells a silent null result from a reported one.
 */
#include <gtest/gtest.h>

#include "core/core_types.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "support/asset_fixture.hpp"
#include "support/log_capture.hpp"

using namespace quelmark;
using testing_support::LogCapture;

namespace {

class AuthoredIdentityTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        RegisterCoreTypes();
    }
};

TEST_F(AuthoredIdentityTest, AnAuthoredReferenceLoadsItsIdentityAndAMissingOneGivesNoneWithOneError) {
    LogCapture log;
    // An empty reference means that nothing was assigned, so the null result comes without an
    // error.
    EXPECT_EQ(LoadAuthoredIdentity(engine::AssetReference{}, "Owner", "test"), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    engine::AssetReference known;
    known.address = "identities/match/HitSphere";
    IdentityPtr identity = LoadAuthoredIdentity(known, "Owner", "test");
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    engine::AssetReference unknown;
    unknown.address = "identities/match/NoSuchIdentity";
    EXPECT_EQ(LoadAuthoredIdentity(unknown, "Owner", "test"), nullptr);
    // The count runs over the whole capture: 1 means that the two earlier loads logged no error
    // and the failed one logged exactly one.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("NoSuchIdentity"));
}

TEST_F(AuthoredIdentityTest, APooledOperatorShowcaseIsCreatedWithItsOwnIdentity) {
    for (const char* name : {"OP10", "OP11", "OP20", "OP21", "rookie_attacker", "rookie_defender"}) {
        SCOPED_TRACE(name);
        // Each name starts from a reset pool, so nothing left by the previous name can be handed
        // out.
        PoolingManager::ResetForTests();
        LogCapture log;
        engine::AssetReference ref;
        ref.address = std::string("identities/operators/Showcase_") + name;
        IdentityPtr identity = LoadAuthoredIdentity(ref, "Owner", "showcase");
        ASSERT_NE(identity, nullptr);
        Entity* clone = PoolingManager::GetFromPool(identity, false, false, std::nullopt, false, nullptr);
        ASSERT_NE(clone, nullptr);
        ASSERT_NE(clone->identityType, nullptr);
        EXPECT_TRUE(IdentityEquals(clone->identityType, identity));
        // IdentityEquals goes by this number, and an identity without a path has 0, so a match of
        // numbers alone would not show that the identity was really numbered.
        EXPECT_NE(clone->identityType->addressableHashTableID, 0);
        EXPECT_FALSE(log.ContainsSubstring("has no IdentityType"));
    }
    PoolingManager::ResetForTests();
}

}  // namespace
