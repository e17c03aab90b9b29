/*
 * Drives AnimationNetwork through real byte streams: one instance writes the parameters of its
 * animators and the tests decode them, or hand-made bytes are read into an instance and its
 * animators are inspected. A stream is one count byte followed by that many AnimationUpdate
 * records. What is written or applied depends on the animators added by type, the ignore list, the
 * queue of injected changes and the flags of the Spectating component beside it. A last test
 * covers the physics body of ThrowableNetwork.
 */
#include <gtest/gtest.h>

#include "engine/animator.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/session/stormvale_network.hpp"
#include "stream_test_view.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using platform::net::MessageReader;
using platform::net::MessageWriter;

namespace {

// The order of the parameters matters, because tests index into decoded updates: Fire 0, Speed 1,
// Crouch 2, Weapon 3. Speed's default of 2.5 differs from zero, so an untouched value can be
// recognised.
const char* kController = R"({
  "parameters": [ {"name": "Fire", "type": "Trigger"}, {"name": "Speed", "type": "Float", "default": 2.5},
                  {"name": "Crouch", "type": "Bool"}, {"name": "Weapon", "type": "Int"} ],
  "layers": [ { "name": "Base Layer", "defaultState": "Idle",
                "states": [ { "name": "Idle", "clip": {"name": "idle", "length": 1.0, "loop": true} } ] } ] })";

// Plays the controller that tells AnimationNetwork who is being watched; a test flips the two
// flags directly.
class Spectating : public engine::Component, public ISpectatedController {
public:
    bool foreign = false, here = false;
    bool isSpectatedByForeignPlayer() const override { return foreign; }
    bool isSpectatedHere() const override { return here; }
};

class AnimatorSyncTest : public testing_support::EngineTest {
protected:
    engine::Animator* NewAnimator(const char* name) {
        auto* a = engine::GameObject::Create(name)->AddComponent<engine::Animator>();
        a->SetController(engine::AnimatorController::FromText(kController, name));
        return a;
    }
    AnimationNetwork* NewNetwork() {
        auto* go = engine::GameObject::Create("operator");
        // Added before the AnimationNetwork and before the first frame, so it is already on the
        // object when Start runs.
        spectating = go->AddComponent<Spectating>();
        auto* n = go->AddComponent<AnimationNetwork>();
        Frames(1);  // Start
        return n;
    }
    static std::vector<uint8_t> Write(AnimationNetwork* n) {
        MessageWriter w;
        n->WriteToStream(w);
        return w.bytes();
    }
    // Reads the count byte, then as many updates; a leftover byte fails the test, so each decode
    // also checks that the count matches the content.
    static std::vector<AnimationUpdate> Decode(const std::vector<uint8_t>& b) {
        MessageReader r(b.data(), b.size());
        std::vector<AnimationUpdate> out(r.ReadByte());
        for (auto& u : out) u.Deserialize(r);
        EXPECT_EQ(r.remaining(), 0u);
        return out;
    }
    static int32_t H(const char* n) { return engine::Animator::StringToHash(n); }
    Spectating* spectating = nullptr;
};

}  // namespace

TEST_F(AnimatorSyncTest, WritesOneUpdatePerAnimatorRepeatingCurrentValues) {
    auto* n = NewNetwork();
    n->AddAnimator(AnimatorType::BODY_ANIMATOR, NewAnimator("body"));
    n->AddAnimator(AnimatorType::ARMS_ANIMATOR, NewAnimator("arms"));
    n->InjectTriggerIntoList(H("Fire"), true);
    auto updates = Decode(Write(n));
    ASSERT_EQ(updates.size(), 2u);
    // One injected trigger and the four controller parameters. The second update repeats those
    // five entries before adding the four of the arms animator, which gives nine, with Speed first
    // met at index 2 behind the injected and the current Fire.
    EXPECT_EQ(updates[0].parameters.size(), 1u + 4);
    ASSERT_EQ(updates[1].parameters.size(), 1u + 4 + 4);
    EXPECT_EQ(updates[1].parameters[0].parameterType, static_cast<uint16_t>(AnimatorParameterType::Trigger));
    EXPECT_EQ(updates[1].parameters[2].ID, H("Speed"));
    EXPECT_EQ(std::get<float>(*updates[1].parameters[2].value), 2.5f);
    // Writing empties the queue, so an injected change is sent by one write only.
    EXPECT_TRUE(n->parameterList.empty());

    n->forceOneAnimator = true;
    n->Clear();
    EXPECT_EQ(Decode(Write(n)).size(), 1u);  // one empty update even without animators
    n->forceOneAnimator = false;
    EXPECT_EQ(Write(n), std::vector<uint8_t>{0});
}

TEST_F(AnimatorSyncTest, QueuedChangesMergeById) {
    auto* n = NewNetwork();
    n->InjectTriggerIntoList(7, true);
    // The same ID again overwrites the queued value in place, so entry 0 is now false and Bool 8
    // becomes entry 1.
    n->InjectTriggerIntoList(7, false);
    n->InjectBooleanIntoList(8, true);
    ASSERT_EQ(n->parameterList.size(), 2u);
    EXPECT_FALSE(std::get<bool>(*n->parameterList[0].value));
    EXPECT_EQ(n->parameterList[1].parameterType, static_cast<uint16_t>(AnimatorParameterType::Bool));
}

TEST_F(AnimatorSyncTest, IgnoredParametersNeitherTravelNorApply) {
    auto* owner = NewNetwork();
    owner->AddAnimator(AnimatorType::BODY_ANIMATOR, NewAnimator("body"));
    owner->AddParametersToIgnore({"Speed", "Speed"});
    EXPECT_EQ(owner->parametersToIgnoreInt.size(), 1u);
    // Injected under the hash of an ignored name, so the check below covers the queue as well as
    // the animator's own values.
    owner->InjectBooleanIntoList(H("Speed"), true);
    const auto sent = Decode(Write(owner));
    for (auto& p : sent[0].parameters) EXPECT_NE(p.ID, H("Speed"));

    auto* copy = NewNetwork();
    auto* body = NewAnimator("copy-body");
    copy->AddAnimator(AnimatorType::BODY_ANIMATOR, body);
    copy->AddParametersToIgnore({"Speed"});
    MessageWriter w;
    w.Write(uint8_t{1});
    AnimationUpdate({Parameter(H("Speed"), 9.0f, AnimatorParameterType::Float)}).Serialize(w);
    MessageReader r(w.bytes());
    copy->ReadFromStream(r);
    // Still the default; the 9 in the stream was skipped.
    EXPECT_EQ(body->GetFloat("Speed"), 2.5f);

    owner->RemoveParametersToIgnore({"Speed"});
    auto ps = Decode(Write(owner))[0].parameters;
    EXPECT_TRUE(std::any_of(ps.begin(), ps.end(), [](auto& p) { return p.ID == H("Speed"); }));
}

TEST_F(AnimatorSyncTest, AppliesByTypeAndFalseTriggerDoesNothing) {
    auto* copy = NewNetwork();
    auto* body = NewAnimator("body");
    auto* arms = NewAnimator("arms");
    copy->AddAnimator(AnimatorType::BODY_ANIMATOR, body);
    copy->AddAnimator(AnimatorType::ARMS_ANIMATOR, arms);
    auto send = [&](std::vector<Parameter> ps) {
        MessageWriter w;
        w.Write(uint8_t{1});
        AnimationUpdate(std::move(ps)).Serialize(w);
        MessageReader r(w.bytes());
        copy->ReadFromStream(r);
    };
    send({Parameter(H("Fire"), false, AnimatorParameterType::Trigger),
          Parameter(H("Weapon"), 3, AnimatorParameterType::Int),
          Parameter(H("Crouch"), true, AnimatorParameterType::Bool)});
    // A trigger sent as false must not set it, and the entries after it must still be applied.
    EXPECT_FALSE(body->GetBool("Fire"));
    EXPECT_EQ(body->GetInteger("Weapon"), 3);
    EXPECT_TRUE(body->GetBool("Crouch"));
    spectating->here = true;  // watched here in first person: the arms animator
    send({Parameter(H("Fire"), true, AnimatorParameterType::Trigger)});
    EXPECT_TRUE(arms->GetBool("Fire"));
    EXPECT_FALSE(body->GetBool("Fire"));
}

TEST_F(AnimatorSyncTest, ReplacedArmsAnimatorIsTheOneRead) {
    auto* n = NewNetwork();
    spectating->foreign = true;
    auto* first = NewAnimator("arms1");
    auto* other = NewAnimator("arms2");
    other->SetFloat("Speed", 7);
    n->AddAnimator(AnimatorType::ARMS_ANIMATOR, first);
    // Adding an animator for a type already taken is reported in the log, and so is the second
    // removal below; neither throws.
    n->AddAnimator(AnimatorType::ARMS_ANIMATOR, first);
    EXPECT_TRUE(log.Contains("Trying to add animator to animation network that has already been added"));
    n->RemoveAnimator(AnimatorType::ARMS_ANIMATOR);
    n->RemoveAnimator(AnimatorType::ARMS_ANIMATOR);
    EXPECT_TRUE(log.Contains("Trying to remove animator to animation network that has not been added"));
    n->AddAnimator(AnimatorType::ARMS_ANIMATOR, other);
    // Nothing was injected, so Speed sits at index 1; its 7 proves that values come from the
    // replacement and not from the first animator, which still holds 2.5.
    auto ps = Decode(Write(n))[0].parameters;
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_EQ(std::get<float>(*ps[1].value), 7.0f);
}

TEST_F(AnimatorSyncTest, ReadingWithoutCachedAnimatorFailsInsideTheSection) {
    auto* copy = NewNetwork();
    MessageWriter w;
    w.Write(uint8_t{1});
    AnimationUpdate({Parameter(1, 1.0f, AnimatorParameterType::Float)}).Serialize(w);
    MessageReader r(w.bytes());
    // No animator was added, and the lookup failure leaves ReadFromStream as an exception for the
    // caller to handle.
    EXPECT_THROW(copy->ReadFromStream(r), std::out_of_range);
}

// ---------------------------------------------------------------- throwables

namespace {
class ThrowableTest : public testing_support::EngineTest {
protected:
};
}  // namespace

TEST_F(ThrowableTest, CopiesAreKinematicAndDisableStopsTheBody) {
    for (bool mine : {true, false}) {
        auto* go = engine::GameObject::Create("thrown");
        go->AddComponent<engine::SphereCollider>();
        auto* body = go->AddComponent<engine::Rigidbody>();
        auto* t = go->AddComponent<ThrowableNetwork>();  // the object's own view
        // Set before EnableView, which settles whether the body is simulated or a kinematic copy.
        t->playerID = mine ? StormvaleNetwork::playfabId() : "someone-else";
        t->EnableView();
        EXPECT_EQ(body->isKinematic(), !mine);
        EXPECT_EQ(body->useGravity(), mine);
        if (mine) {
            body->SetVelocity({0, 5, 0});
            static_cast<NetworkView*>(t)->DisableObject();  // as the manager's removal calls it
            EXPECT_EQ(body->velocity(), engine::Vector3{});
            EXPECT_FALSE(go->activeSelf());
        }
    }
}
