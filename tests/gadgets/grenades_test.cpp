// The thrown explosives: the frag's fuse from the spawn data on every client, the impact
// grenade's layers, the sticking charge's normal.

#include <gtest/gtest.h>

#include <map>

#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "gadgets/grenades.hpp"
#include "net/replication/stream_test_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;
using testing_support::TestStreamView;

namespace {
// Each grenade's detonations are counted under its own pointer, so several copies of one throw can
// run side by side and be checked apart.
class ThrowableTest : public testing_support::EngineTest {
protected:
    template <class G>
    G* Grenade(bool mine) {
        auto* go = engine::GameObject::Create(mine ? "grenade-owner" : "grenade-copy");
        go->AddComponent<TestStreamView>()->mine = mine;
        G* g = go->AddComponent<G>();
        // The listener captures both the fixture and the grenade, so the map has to outlive the
        // event. Using g as a key also requires G to derive from DetonationComponent.
        g->detonateEvent.AddListener(engine::Delegate<>([this, g] { ++detonations[g]; }));
        return g;
    }
    // Looks the grenade up with find because the method is const. A grenade that has not gone off
    // has no entry and reads as 0.
    int Count(const DetonationComponent* g) const {
        auto it = detonations.find(g);
        return it == detonations.end() ? 0 : it->second;
    }
    std::map<const DetonationComponent*, int> detonations;
};
}  // namespace

TEST_F(ThrowableTest, FragFiresAtFuseTimeOnEveryClient) {
    NetworkHashtable data;
    data.keys.push_back("remainingTime");
    data.values.push_back(std::make_shared<NetworkedValue>(1.5f));
    // One copy is the thrower's own and the other belongs to another client. Both get the same
    // spawn data and must go off in the same window.
    FragGrenade* clients[] = {Grenade<FragGrenade>(true), Grenade<FragGrenade>(false)};
    auto* early = Grenade<FragGrenade>(false);
    for (auto* g : clients) g->GetComponent<TestStreamView>()->Spawn(data);
    early->GetComponent<TestStreamView>()->Spawn(data);
    Frames(60);
    // Disposed after 60 frames, 1.0 s into a 1.5 s fuse. Its count must still be 0 at the end, so
    // disposal has to stop a running fuse.
    early->GetComponent<TestStreamView>()->Dispose();
    Frames(28);  // 1.47 s
    for (auto* g : clients) EXPECT_EQ(Count(g), 0);
    Frames(4);  // 1.53 s
    for (auto* g : clients) EXPECT_EQ(Count(g), 1);
    EXPECT_EQ(Count(early), 0);
}

TEST_F(ThrowableTest, FragWithoutRemainingTimeUsesTheDefaultFuse) {
    auto* g = Grenade<FragGrenade>(false);
    g->GetComponent<TestStreamView>()->Spawn();
    EXPECT_TRUE(log.ContainsSubstring("has no float \"remainingTime\""));
    EXPECT_TRUE(g->fuseRunning());
    // The cast drops a part frame, so this stops about two frames before the fuse ends. The four
    // frames after it carry the clock past the end.
    Frames(int(FragGrenade::kDefaultFuseSeconds * 60) - 2);
    EXPECT_EQ(Count(g), 0);
    Frames(4);
    EXPECT_EQ(Count(g), 1);
}

TEST_F(ThrowableTest, ImpactGoesOffOnlyOnItsLayers) {
    auto* g = Grenade<ImpactGrenade>(false);
    // A mask with bit 8 alone. Layer 3 tests bit 3, finds nothing in common and leaves the grenade
    // active, while layer 8 matches and deactivates it.
    g->collisionLayers = 1u << 8;
    engine::Collision hit;
    hit.layer = 3;
    g->OnCollisionEnter(hit);
    EXPECT_EQ(Count(g), 0);
    EXPECT_TRUE(g->gameObject().activeSelf());
    hit.layer = 8;
    g->OnCollisionEnter(hit);
    EXPECT_EQ(Count(g), 1);
    EXPECT_FALSE(g->gameObject().activeSelf());
}

TEST_F(ThrowableTest, C4SticksOntoTheSpawnNormalOnlyOnItsLayers) {
    auto& audio = platform::UseRecordingAudio();
    auto* g = Grenade<C4Grenade>(false);
    auto* body = g->gameObject().AddComponent<engine::Rigidbody>();
    g->collisionLayers = 1u << 8;
    g->stickSound.eventPath = "event:/c4/stick";
    g->transform().SetPosition({1, 2, 3});
    EXPECT_EQ(g->cachedNormals, engine::Vector3{});
    NetworkHashtable data;
    data.keys.push_back("normals");
    // The normal is sent as a Vector3Short record, and a unit axis must come back from it exactly.
    data.values.push_back(std::make_shared<NetworkedValue>(RecordPtr(std::make_shared<Vector3Short>(1.0f, 0.0f, 0.0f))));
    g->GetComponent<TestStreamView>()->Spawn(data);
    EXPECT_EQ(g->cachedNormals, (engine::Vector3{1, 0, 0}));

    engine::Collision hit;
    hit.layer = 3;
    g->OnCollisionEnter(hit);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(audio.oneShots().empty());
    hit.layer = 8;
    g->OnCollisionEnter(hit);
    EXPECT_TRUE(body->isKinematic());
    // The collision carries nothing but a layer here, so the new up direction can come only from
    // the normal in the spawn data. The tolerance allows for rounding in the rotation.
    engine::Vector3 up = g->transform().up();
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    ASSERT_EQ(audio.oneShots().size(), 1u);
    EXPECT_EQ(audio.oneShots()[0].eventPath, "event:/c4/stick");
    EXPECT_EQ(audio.oneShots()[0].position, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(Count(g), 0);  // sticking sets nothing off
}

