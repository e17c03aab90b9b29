// The spawn room: an attacker's operator or drone entering it reports the room's spawn point
// (its view's Guid) to the game server; defenders, other kinds and inactive views do not.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "match/detectable_room_for_spawn.hpp"
#include "match/match_types.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

using RQ = GameServerClientRequestTags;

// Requests made by the room travel through the test world to its server; the tests read them back
// from the server's list of received messages.
class DetectableRoomTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        // Index 0 is the attacker and index 1 the defender; the case table picks its players by
        // these indices.
        match->players[0]->SetSide(PlayerSide::Attacker);
        match->players[1]->SetSide(PlayerSide::Defender);
        // The spawn point with its view, and the room as its child (found through the parents).
        auto* point = engine::GameObject::Create("SpawnPoint");
        pointView = point->AddComponent<NetworkView>();
        pointView->objectID = Guid::NewGuid();
        point->AddComponent<CQBSpawnPointLogic>();
        auto* roomObject = engine::GameObject::Create("Room");
        // Parented before the room component is added, so the hierarchy is already in place
        // whenever the room looks for its spawn point.
        roomObject->transform().SetParent(&point->transform(), false);
        // The trigger flag is not touched here, so a box that turns out to be a trigger was made
        // one by the room itself.
        roomObject->AddComponent<engine::BoxCollider>()->SetSize({6, 3, 6});
        room = roomObject->AddComponent<DetectableRoomForSpawn>();
    }
    // A collider whose object (or, through a networked collider, whose owner) has the view.
    engine::Collider* Visitor(const MatchPlayerPtr& player, StreamObjectType type, bool throughCollider,
                              ActiveState state = ActiveState::Active) {
        auto* owner = engine::GameObject::Create("visitor");
        auto* view = owner->AddComponent<NetworkView>();
        view->objectType = type;
        view->playerIDHash = player->playerIDHash;
        // Hash and cached player name the same player, so the side comes out the same whichever of
        // them is read.
        view->_currentPlayerCached = player;
        view->activeState = state;
        // In the direct form collider and view share one object. Otherwise the collider sits on an
        // object with no parent link to the owner, and the networked collider's reference is what
        // leads to the view.
        if (!throughCollider) return owner->AddComponent<engine::SphereCollider>();
        auto* part = engine::GameObject::Create("part");
        auto* c = part->AddComponent<engine::SphereCollider>();
        part->AddComponent<NetworkedCollider>()->associatedNetworkView = engine::Ref<NetworkView>(view);
        return c;
    }
    // Gives one id list per DetectedObjects message, in order of arrival; messages with other tags
    // are skipped so they cannot disturb the count.
    std::vector<std::vector<Guid>> Reports() const {
        std::vector<std::vector<Guid>> out;
        for (const auto& g : server->got) {
            if (g.tag != static_cast<uint16_t>(RQ::DetectedObjects)) continue;
            const auto* rec = std::any_cast<RecordPtr>(&g.data);
            auto scan = rec ? std::dynamic_pointer_cast<ScanObjectsResult>(*rec) : nullptr;
            // A payload of another type still adds an empty list, so it counts as a report and
            // then fails the id comparison instead of disappearing.
            out.push_back(scan ? scan->scannedObjects : std::vector<Guid>{});
        }
        return out;
    }
    NetworkView* pointView = nullptr;
    DetectableRoomForSpawn* room = nullptr;
};

TEST_F(DetectableRoomTest, TheRoomFindsItsSpawnPointAndIsATrigger) {
    ASSERT_TRUE(room->spawnPoint);
    EXPECT_TRUE(room->GetComponent<engine::BoxCollider>()->isTrigger());
}

TEST_F(DetectableRoomTest, OnlyAnAttackersOperatorOrDroneReportsTheSpawnPointOnEveryEntry) {
    struct Case {
        const char* name;
        int player;
        StreamObjectType type;
        bool throughCollider;
        ActiveState state;
        bool reports;
    };
    // Each row that expects no report differs from a reporting row in one respect: the side, the
    // kind or the view's state.
    const std::vector<Case> cases = {
        {"attacker's operator", 0, StreamObjectType::Operator, false, ActiveState::Active, true},
        {"attacker's drone", 0, StreamObjectType::Drone, false, ActiveState::Active, true},
        {"attacker's body part", 0, StreamObjectType::Operator, true, ActiveState::Active, true},
        {"defender's operator", 1, StreamObjectType::Operator, false, ActiveState::Active, false},
        {"defender's drone", 1, StreamObjectType::Drone, false, ActiveState::Active, false},
        {"attacker's camera", 0, StreamObjectType::CCTV, false, ActiveState::Active, false},
        {"inactive view", 0, StreamObjectType::Operator, false, ActiveState::Inactive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server. Without this the drone case would also count the operator's
        // two reports and see 4 instead of 2.
        server->got.clear();
        engine::Collider* who = Visitor(match->players[c.player], c.type, c.throughCollider, c.state);
        // The same collider enters twice with no exit between, and both entries must report.
        room->OnTriggerEnter(who);
        room->OnTriggerEnter(who);
        // Frames run before the list is read, so a request sent late is still seen, which matters
        // most where none is expected.
        Frames(2);
        const auto reports = Reports();
        // A wrong count ends the whole test here, so the cases after it do not run.
        ASSERT_EQ(reports.size(), c.reports ? 2u : 0u) << "every entry reports again";
        for (const auto& ids : reports) EXPECT_EQ(ids, std::vector<Guid>{pointView->objectID});
    }
    // Nothing that can be reported: a collider without any view.
    server->got.clear();
    room->OnTriggerEnter(engine::GameObject::Create("wall")->AddComponent<engine::BoxCollider>());
    Frames(2);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
