/*
 * Covers the helpers of Modifiers: game mode tests, icon scaling, side and owner checks, the
 * animator parameter cache, and the building of tables and destroy records. They are independent
 * of one another and are called directly with small inputs. The side check asks a registered
 * network service for the local player and answers false once that service is released.
 */
#include <gtest/gtest.h>

#include "engine/services.hpp"
#include "net/replication/modifiers.hpp"
#include "net/support/replication_fakes.hpp"

using namespace quelmark;
using namespace replication_test;

TEST(Modifiers, ModeTests) {
    for (int m = 0; m <= 6; ++m) {
        auto mode = static_cast<MatchGameModeType>(m);
        EXPECT_EQ(Modifiers::IsCQBGamemode(mode), m == 1 || m == 3 || m == 5) << m;
        EXPECT_FALSE(Modifiers::IsTeamBasedFeaturedGamemode(mode));
    }
}

TEST(Modifiers, FitScale) {
    struct Case {
        engine::Vector2 icon, rect;
        float scale;
    };
    // The scale is the smaller of the width and height ratios, capped at 1 and taken without sign.
    // An icon of (2, 1) in (1, 1) gives min(0.5, 1) = 0.5, in (100, 100) it stays at 1 instead of
    // growing, and a width of -1 counts like 1.
    const Case cases[] = {
        {{2, 1}, {100, 100}, 1.0f}, {{2, 1}, {1, 1}, 0.5f}, {{4, 2}, {2, 1}, 0.5f},
        {{1, 1}, {10, 10}, 1.0f},   {{1, 2}, {1, 1}, 0.5f}, {{2, 1}, {-1, 1}, 0.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Modifiers::FitScale(c.icon, c.rect), c.scale) << c.icon.x << "x" << c.icon.y;
    EXPECT_EQ(Modifiers::Shorten(engine::Quaternion{1, 2, 3, 4}).z, 3);
}

TEST_F(ReplicationTest, SideAndLocalPlayerTests) {
    EXPECT_FALSE(Modifiers::IsSameTeam(PlayerSide::None));
    EXPECT_FALSE(Modifiers::IsLocalPlayer(view));
    net.local = std::make_shared<MatchPlayer>();
    net.local->playerID = "owner-1";
    // Equal sides are not enough: None does not match even None.
    EXPECT_FALSE(Modifiers::IsSameTeam(PlayerSide::None));  // local side None
    net.local->side = PlayerSide::Defender;
    EXPECT_TRUE(Modifiers::IsSameTeam(PlayerSide::Defender));
    EXPECT_FALSE(Modifiers::IsSameTeam(PlayerSide::Attacker));
    EXPECT_TRUE(Modifiers::IsLocalPlayer(view));
    view->playerID = "owner-2";
    EXPECT_FALSE(Modifiers::IsLocalPlayer(view));
    // Comes last, because the checks above need the service.
    netService.Release();
    EXPECT_FALSE(Modifiers::IsSameTeam(PlayerSide::Defender));
}

TEST_F(ReplicationTest, HasParameterReadsOnceUnlessItFoundNone) {
    auto* animator = object->AddComponent<engine::Animator>();
    AnimatorParameterCache cache;
    int32_t run = engine::Animator::StringToHash("Run");
    EXPECT_FALSE(Modifiers::HasParameter(animator, cache, run));  // no controller yet: nothing cached
    auto controller = std::make_shared<engine::AnimatorController>();
    engine::AnimatorControllerParameter p;
    p.name = "Run";
    p.nameHash = run;
    p.type = engine::AnimatorControllerParameterType::Bool;
    controller->parameters.push_back(p);
    animator->SetController(controller);
    EXPECT_TRUE(Modifiers::HasParameter(animator, cache, run));  // asked again: the set was empty
    // The new controller lacks Run, but a filled cache is used as it stands and a controller swap
    // does not refresh it.
    animator->SetController(std::make_shared<engine::AnimatorController>());
    EXPECT_TRUE(Modifiers::HasParameter(animator, cache, run));  // cached
    // A null animator is rejected even though the cache already holds Run.
    EXPECT_FALSE(Modifiers::HasParameter(nullptr, cache, run));
}

TEST_F(ReplicationTest, TablesAndDestroyRecords) {
    enum class Kind { A, B };
    std::vector<std::pair<Kind, int32_t>> none;
    EXPECT_EQ(Modifiers::ToHashtable(none, [](Kind) { return std::string(); }).size(), 0u);
    std::vector<std::pair<Kind, int32_t>> two{{Kind::B, 2}, {Kind::A, 1}};
    auto t = Modifiers::ToHashtable(two, [](Kind k) { return std::string(k == Kind::A ? "A" : "B"); });
    // Keys keep the order of the input pairs and are not sorted.
    EXPECT_EQ(t.keys, (std::vector<std::string>{"B", "A"}));

    auto make = [](const char* id) {
        auto o = std::make_shared<NetworkedObject>();
        o->playerID = id;
        o->gameobjectID = Guid::NewGuid();
        return o;
    };
    std::vector<NetworkedObjectPtr> p1{make("A"), make("B")}, p2{make("C")};
    std::vector<const std::vector<NetworkedObjectPtr>*> players{&p1, &p2};
    // Players are taken in order but each one's objects from last to first: A, B and then C become
    // B, A, C. The overload for a single list, used below, keeps A first.
    auto records = Modifiers::DestroyAllObjects(players, nullptr);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].playerID, "B");
    EXPECT_EQ(records[1].playerID, "A");
    EXPECT_EQ(records[2].playerID, "C");
    // Making the records does not remove the objects from the player's list.
    EXPECT_EQ(p1.size(), 2u);
    auto flat = Modifiers::DestroyAllObjects(p1, nullptr);
    EXPECT_EQ(flat[0].playerID, "A");
}
