/*
 * Exercises the shooting-range and tutorial targets, from the rotation rules beneath them up to
 * authored scenes and pooled prefabs. A hit starts a routine that swings the target over several
 * frames, so the tests hit, step frames, and then compare the rotation with angles worked out from
 * the target's offset and speed. Range targets also ask the pool for a floating damage number,
 * which arrives some frames later. Tutorial targets share a timeline and a spoken line that wait
 * for the last one to fall. Sounds are read back from a recording audio service instead of being
 * played.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services/detonation_services.hpp"
#include "gadgets/gadget_types.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/player_character_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "engine/timeline.hpp"
#include "engine/transform.hpp"
#include "match/match_types.hpp"
#include "match/training_targets.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"

using namespace quelmark;
using namespace quelmark::match;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The local operator's item holder and body, as the targets read them.
class RangeHolder : public engine::Component, public IHeldItemHolder {
public:
    // The tests swap this while the operator stands, to change what is in hand between two hits.
    // The remaining members answer null or do nothing, as the tests need only the first-person
    // item.
    engine::Ref<HeldItem> item;
    HeldItem* heldItem() const override { return item.get(); }
    HeldItem* thirdPersonHeldItem() const override { return nullptr; }
    engine::Transform* thirdPersonMuzzle() const override { return nullptr; }
    void PlayTPGunSound(const std::string&) override {}
    void PlayFPGunSound(const std::string&) override {}
};

// Offers the two things the damage number depends on: a head to turn towards and a component
// through which the held item is found.
class RangeOperator : public engine::Component, public IOperatorEntity {
public:
    engine::Ref<RangeHolder> weapons;
    engine::Ref<engine::Transform> head;
    engine::Transform* headCameraTransform() const override { return head.get(); }
    engine::Component* weaponControllerComponent() const override { return weapons.get(); }
    void OnNearHit(Vector3, Vector3) override {}
};

float AngleBetween(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }

class TrainingTargets : public replication_world::WorldTest {
protected:
    // The asset root comes from QM_ASSETS_DIR, or from "assets" relative to the working directory.
    // It is set after the reset and before the manifest is loaded again, because the manifest
    // belongs to that root.
    void SetUp() override {
        WorldTest::SetUp();
        RegisterCoreTypes();
        RegisterMatchTypes();
        audio = &platform::UseRecordingAudio();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        // Asset state is global, so it is reset here as well; otherwise the root chosen in SetUp
        // would carry over into tests that run afterwards.
        engine::Assets::ResetForTests();
        WorldTest::TearDown();
    }

    static IdentityPtr FloaterIdentity() {
        auto id = std::make_shared<IdentityType>();
        id->name = "HitDamageText";
        id->addressablePath = "prefabs/match/HitDamageText";
        // Runs last, after name and path are filled in, so that it works on the finished identity.
        id->OnValidate();
        return id;
    }

    BasicTargetHitable* RangeTarget(Vector3 at, Vector3 offset = {-90, 0, 0}, bool floater = false) {
        auto* go = engine::GameObject::Create("target");
        // The object stays inactive until its fields are set, so that whatever the target does on
        // activation sees the finished values. The offset is the swing in degrees at full
        // strength, and the impulse strength is the base speed in degrees per second.
        go->SetActive(false);
        go->transform().SetPosition(at);
        auto* t = go->AddComponent<BasicTargetHitable>();
        t->hitImpulseOffset = offset;
        t->hitImpulseStrength = 90;
        t->hitmarkerEvent.eventPath = "event:/Hitmarker";
        if (floater) t->floaterID = FloaterIdentity();
        go->SetActive(true);
        return t;
    }

    // The local player's operator at the position, holding the item.
    RangeOperator* LocalOperator(Vector3 at, HeldItem* item) {
        auto* go = engine::GameObject::Create("operator");
        go->transform().SetPosition(at);
        // The view carries the local player's ID "me". It has to be reachable in two ways, through
        // the network's object list and through the objects attached to the first player of the
        // match, so both are filled in below.
        auto* view = go->AddComponent<NetworkView>();
        view->playerID = "me";
        view->objectID = Guid::NewGuid();
        view->objectType = StreamObjectType::Operator;
        auto* op = go->AddComponent<RangeOperator>();
        op->weapons = go->AddComponent<RangeHolder>();
        op->weapons->item = item;
        auto* head = engine::GameObject::Create("head");
        head->transform().SetParent(&go->transform(), false);
        // The head sits 1.6 above the root, which lets a test tell a distance measured from the
        // root from one measured from the head.
        head->transform().SetLocalPosition({0, 1.6f, 0});
        op->head = &head->transform();
        net->PutInNetworkedList(view);
        auto record = std::make_shared<NetworkedObject>();
        record->SetAssociatedView(view);
        match->players[0]->attachedObjects.push_back(record);
        return op;
    }

    // A held item spawned from the item.
    static HeldItem* Item(IdentityPtr identity) {
        auto* item = engine::GameObject::Create("item")->AddComponent<HeldItem>();
        item->identityType = std::move(identity);
        return item;
    }

    static std::vector<HitDamageText*> Floaters() {
        std::vector<HitDamageText*> out;
        for (auto* t : engine::FindObjectsOfType<HitDamageText>(false)) out.push_back(t);
        return out;
    }

    // Frames until the pool has answered (asynchronous, a few frames at most).
    void UntilFloaters(BasicTargetHitable* t, int shown) {
        // Gives up after 30 frames without failing; the caller's own check then reports the
        // missing number. The count is the target's running total, so after a second hit the
        // caller waits for 2, not 1.
        for (int i = 0; i < 30 && t->floatersShown < shown; ++i) Frames(1);
    }

    platform::RecordingAudioService* audio = nullptr;
};

// ---------------------------------------------------------------- orientation rules

TEST(TrainingTargetRotation, ReachedOnlyAboveTheDotThreshold) {
    // Two orientations about one axis: dot = cos(angle / 2).
    struct Case {
        float dotWanted;
        bool reached;
    };
    // The two middle cases enclose the threshold: a dot of 0.9999998 is about 0.07 degrees apart
    // and counts as reached, 0.9999985 is about 0.2 degrees and does not. The factor 57.29578
    // turns radians into degrees.
    for (Case c : {Case{1.0f, true}, Case{0.9999998f, true}, Case{0.9999985f, false}, Case{0.99f, false}}) {
        const float angle = 2.0f * std::acos(c.dotWanted) * 57.29578f;
        const Quaternion a = Quaternion::identity();
        const Quaternion b = Quaternion::AngleAxis(angle, Vector3::up());
        EXPECT_EQ(OrientationReached(a, b), c.reached) << "dot " << Quaternion::Dot(a, b);
    }
    // The opposite sign of one rotation is the same orientation but not "reached".
    const Quaternion q = Quaternion::AngleAxis(30, Vector3::right());
    // The dot product of a rotation with its negated self is -1, far below the threshold. Code
    // that waits for an orientation must therefore end on the target's own sign, or it would not
    // see the arrival.
    EXPECT_FALSE(OrientationReached(q, Quaternion{-q.x, -q.y, -q.z, -q.w}));
}

TEST(TrainingTargetRotation, StepsAlongTheShortestArcByAtMostTheDegrees) {
    const Quaternion from = Quaternion::identity();
    const Quaternion to = Quaternion::AngleAxis(90, Vector3::up());
    // A third of the way along a 90 degree turn: the step limit decides, not the remaining angle.
    EXPECT_NEAR(AngleBetween(from, RotateTowardsAtMost(from, to, 30)), 30, 0.01);
    // A step larger than the angle lands on the target exactly.
    const Quaternion landed = RotateTowardsAtMost(from, to, 120);
    EXPECT_FLOAT_EQ(landed.y, to.y);
    EXPECT_FLOAT_EQ(landed.w, to.w);
    // Within the threshold the target is taken as it is.
    const Quaternion near = Quaternion::AngleAxis(0.01f, Vector3::up());
    // The allowed step is far smaller than the 0.01 degrees left, yet the result equals the target
    // exactly. This snap is what lets a swing finish instead of creeping towards its end.
    const Quaternion taken = RotateTowardsAtMost(near, from, 0.000001f);
    EXPECT_EQ(taken.w, from.w);
    EXPECT_EQ(taken.y, from.y);
    // The far way round (the target's sign flipped) still goes the short way.
    const Quaternion flipped{-to.x, -to.y, -to.z, -to.w};
    EXPECT_NEAR(AngleBetween(from, RotateTowardsAtMost(from, flipped, 30)), 30, 0.01);
}

TEST(TrainingTargetRotation, SignedAnglesLieInTheHalfOpenRange) {
    struct Case {
        float in, out;
    };
    // The range leaves out -180 and includes 180, so both ends of the half turn give 180. Large
    // inputs lose whole turns: -1500 + 4 x 360 = -60, and 1350 - 4 x 360 = -90.
    for (Case c : {Case{0, 0}, Case{180, 180}, Case{-180, 180}, Case{190, -170}, Case{540, 180}, Case{-1500, -60},
                   Case{1350, -90}, Case{359, -1}}) {
        EXPECT_FLOAT_EQ(SignedEulerAngles({c.in, 0, 0}).x, c.out) << c.in;
    }
}

// ---------------------------------------------------------------- range target

TEST_F(TrainingTargets, NoDamageIsTakenAndZeroBouncesAsFifty) {
    // Two targets run side by side, and their rotations are compared on every frame, so the test
    // needs no number for the swing itself. Health must stay put even though the hit goes through
    // DecreaseHealth.
    BasicTargetHitable* zero = RangeTarget({0, 0, 0});
    BasicTargetHitable* fifty = RangeTarget({5, 0, 0});
    const float health = zero->GetHealth();
    zero->DecreaseHealth(0, TypeOfHit::Shot);
    fifty->DecreaseHealth(50, TypeOfHit::Shot);
    EXPECT_EQ(zero->GetHealth(), health);
    // Guards against an empty success: two targets that stood still would match on every frame as
    // well.
    bool moved = false;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        const Quaternion a = zero->transform().localRotation();
        const Quaternion b = fifty->transform().localRotation();
        ASSERT_NEAR(AngleBetween(a, b), 0, 0.001) << "frame " << i;
        moved = moved || AngleBetween(a, Quaternion::identity()) > 1;
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(zero->hitCoroutine.running());
    EXPECT_TRUE(OrientationReached(zero->transform().localRotation(), Quaternion::identity()));
    // Each hit played the hit sound once at the origin.
    int hitmarkers = 0;
    for (const auto& s : audio->oneShots())
        if (s.eventPath == "event:/Hitmarker") {
            ++hitmarkers;
            // The sound is placed at the world origin even for the target standing at x = 5.
            EXPECT_EQ(s.position, (Vector3{0, 0, 0}));
        }
    EXPECT_EQ(hitmarkers, 2);
}

TEST_F(TrainingTargets, AHitOfTwoHundredSwingsToTheFullOffsetAndBackAtBaseSpeed) {
    BasicTargetHitable* t = RangeTarget({0, 0, 0}, {-60, 0, 0});
    t->HitImpactReaction(200);
    // Out at (90 + 90 x 200) degrees per second: the apex in the first frame.
    Frames(1);
    // The outward speed is 18090 degrees per second, about 301 per frame, which is more than the
    // 60 needed. The step is capped at the apex, so the target stops there and does not overshoot.
    EXPECT_NEAR(AngleBetween(t->transform().localRotation(), Quaternion::Euler({-60, 0, 0})), 0, 0.01);
    // Back at 90 degrees per second (1.5 per frame): 60 degrees take 40 frames.
    Frames(20);
    EXPECT_TRUE(t->hitCoroutine.running());
    // After 20 frames at 1.5 degrees, 30 of the 60 remain. The tolerance of 1.6 allows for one
    // frame more or less; the 25 frames that follow take the total past the 40 needed.
    EXPECT_NEAR(AngleBetween(t->transform().localRotation(), Quaternion::identity()), 30, 1.6);
    Frames(25);
    EXPECT_FALSE(t->hitCoroutine.running());
}

TEST_F(TrainingTargets, ASecondHitRestartsTheBounceFromWhereItIsAndFloatsASecondNumber) {
    // The operator's hands are empty, which must not keep a number from appearing.
    LocalOperator({0, 0, -10}, nullptr);
    BasicTargetHitable* t = RangeTarget({0, 0, 0}, {-90, 0, 0}, true);
    // A hit of 20 swings a tenth of the offset, 9 degrees. Six frames cover the way out and part
    // of the way back, so the second hit catches the target in motion.
    t->HitImpactReaction(20);
    Frames(6);
    // The handle is copied before the second hit, because the target then stores a new one. The
    // copy shows that the old routine was stopped and not left running against the new one.
    const engine::RoutineHandle first = t->hitCoroutine;
    const Quaternion before = t->transform().localRotation();
    ASSERT_GT(AngleBetween(before, Quaternion::identity()), 1);
    t->HitImpactReaction(20);
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(t->hitCoroutine.running());
    EXPECT_NE(t->hitCoroutine.id(), first.id());
    // The new bounce aims at (current + offset) x 0.1: from about -3 degrees out to about -9.3,
    // past the first apex of -9.
    Frames(1);
    const float before3 = AngleBetween(before, Quaternion::identity());
    // Current angle and offset lean the same way, so their sizes add up before the factor of 0.1.
    EXPECT_NEAR(AngleBetween(t->transform().localRotation(), Quaternion::identity()), (before3 + 90) * 0.1f, 0.05);
    EXPECT_GT(AngleBetween(t->transform().localRotation(), Quaternion::identity()), 9.0f);
    UntilFloaters(t, 2);
    EXPECT_EQ(t->floatersRequested, 2);
    EXPECT_EQ(t->floatersShown, 2);
    EXPECT_EQ(Floaters().size(), 2u);
}

TEST_F(TrainingTargets, TheNumberIsTheWeaponsDamageAtTheDistanceAndZeroForAGadget) {
    auto rifle = std::make_shared<backend::WeaponObject>();
    // The curve falls by 0.2 per unit, from 48 at distance 0 to 28 at 100. The body factor
    // applies, not the head's: a head hit would read 92 at this distance.
    rifle->damageCurve = engine::AnimationCurve::Linear(0, 48, 100, 28);
    rifle->weaponBodyPartDamage = {{BodyPartTypes::Head, 2}, {BodyPartTypes::Body, 0.5f}};
    HeldItem* gun = Item(rifle);
    RangeOperator* op = LocalOperator({0, 0, -10}, gun);
    BasicTargetHitable* t = RangeTarget({0, 0, 0}, {-90, 0, 0}, true);
    // The 20 passed here drives the swing only. The number shown is worked out afresh from the
    // weapon in hand, so the two need not agree.
    t->HitImpactReaction(20);
    UntilFloaters(t, 1);
    ASSERT_EQ(Floaters().size(), 1u);
    HitDamageText* text = Floaters()[0];
    ASSERT_TRUE(text->textComponent);
    // 10 units away: 46 on the curve, times 0.5 for the body, in its shortest form.
    EXPECT_EQ(text->textComponent->text, "23");
    // One unit above the target, facing the operator's head.
    EXPECT_NEAR(text->basePosition.y, 1, 1e-4);
    const Vector3 toHead = (op->head->position() - text->basePosition).normalized();
    EXPECT_GT(Vector3::Dot(text->transform().forward(), toHead), 0.999f);

    // A gadget (an item that is no weapon) in hand shows 0.
    op->weapons->item = Item(std::make_shared<ItemObject>());
    t->HitImpactReaction(20);
    UntilFloaters(t, 2);
    std::vector<std::string> texts;
    for (HitDamageText* f : Floaters()) texts.push_back(f->textComponent->text);
    // The first number is still showing, since it lasts 1.5 seconds and each wait is at most 30
    // frames. The new one is searched for by its text, so the order of the list does not matter.
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0"), texts.end());
    // Empty hands: 0 as well.
    op->weapons->item = nullptr;
    // Asks the damage function directly, without a hit, so no third number has to come from the
    // pool.
    EXPECT_EQ(DamageOnTargetFromLocalOperator({0, 0, 0}), 0.0f);
}

// ---------------------------------------------------------------- floating number

TEST_F(TrainingTargets, TheNumberFadesOutAtOneAndAHalfSecondsAndBobs) {
    auto* go = engine::GameObject::Create("floater");
    // The text object and its colour must be in place before HitDamageText is added: the component
    // has its text and original colour right after AddComponent, as the two checks below show.
    auto* textGo = engine::GameObject::Create("text");
    textGo->transform().SetParent(&go->transform(), false);
    auto* world = textGo->AddComponent<engine::WorldText>();
    world->color = engine::Color{1, 0.5f, 0, 1};
    auto* f = go->AddComponent<HitDamageText>();
    ASSERT_EQ(f->textComponent.get(), world);
    EXPECT_EQ(f->originalColor.g, 0.5f);
    // Drift and rise are set to zero so that the height changes by the bob alone and can be
    // checked against a formula.
    f->maxDrift = 0;
    f->floatSpeed = 0;  // the bob alone moves it
    f->SetText("12");
    f->TriggerFloatEffect();
    EXPECT_TRUE(world->enabled());
    const double dt = 0.05;
    float lastY = go->transform().position().y;
    for (int i = 1; i <= 14; ++i) {
        Frames(1, dt);
        const float elapsed = engine::Time::time() - f->startTime;
        const float y = go->transform().position().y;
        // The bob is a speed, not an offset: each frame adds 0.3 x sin(4 x elapsed) x dt to the
        // height. At 0.05 seconds elapsed that is 0.3 x 0.199 x 0.05, about 0.003.
        EXPECT_NEAR(y - lastY, 0.3f * std::sin(elapsed * 4.0f) * dt, 1e-4) << "frame " << i;
        // The fade is linear over 1.5 seconds, so at 0.7 seconds alpha is about 0.53. It touches
        // alpha only; the colour channels keep their values.
        EXPECT_NEAR(world->color.a, 1.0f - elapsed / 1.5f, 1e-4);
        EXPECT_EQ(world->color.g, 0.5f);
        lastY = y;
    }
    EXPECT_TRUE(go->activeSelf());
    Frames(16, dt);  // past 1.5 s
    // When the time is up the object is switched off and marked ready for the pool, not destroyed.
    // The text stays, so a reused number needs a new SetText.
    EXPECT_FALSE(go->activeSelf());
    EXPECT_TRUE(f->allowPooling());
    EXPECT_EQ(world->color.a, 0.0f);
    EXPECT_EQ(world->text, "12");
}

// ---------------------------------------------------------------- tutorial targets

class TutorialTargetsTest : public TrainingTargets {
protected:
    void SetUp() override {
        TrainingTargets::SetUp();
        directorGo = engine::GameObject::Create("director");
        director = directorGo->AddComponent<engine::TimelineDirector>();
        // A director that ran by itself would add to the count below, which must come from the
        // targets alone.
        director->playOnAwake = false;
        director->stopped.AddListener(engine::Delegate<engine::TimelineDirector*>(
            [this](engine::TimelineDirector*) { ++directorStarts; }));
        // Emitter and spoken line sit on one object. The targets are handed only the emitter, and
        // a test below checks that they have the line as well.
        auto* speaker = engine::GameObject::Create("speaker");
        speaker->AddComponent<platform::StudioEventEmitter>()->eventPath = "event:/Dialogue";
        line = speaker->AddComponent<SimpleDialogueWithSubtitle>();
        line->dialogue.translationID = 77;
        line->dialogue.duration = 2.5f;
        line->dialogue.playSubtitleEvent.AddListener(engine::Delegate<int, float>([this](int key, float seconds) {
            subtitles.push_back({key, seconds});
        }));
        for (int i = 0; i < 3; ++i) {
            auto* go = engine::GameObject::Create("tutorial target");
            // Inactive while its fields are filled in, as with the range target. The rest pose is
            // lying at 90 degrees, the raised pose is 0, and the offset of 90 lays a hit target
            // down again.
            go->SetActive(false);
            go->transform().SetLocalEulerAngles({90, 0, 0});  // lying down
            auto* t = go->AddComponent<TutorialTargets>();
            t->hitImpulseOffset = {90, 0, 0};
            t->hitImpulseStrength = 180;
            t->originalRotation = {0, 0, 0};
            t->raiseUpSoundEvent = "event:/RaiseUp";
            t->latchEvent = "event:/Latch";
            t->hitmarkerEvent.eventPath = "event:/Hitmarker";
            t->director = director;
            t->emitter = speaker->GetComponent<platform::StudioEventEmitter>();
            auto* marker = engine::GameObject::Create("live marker");
            t->targetShaderObject = marker;
            targets.push_back(t);
        }
        // Activated together once all three exist, so that the list each one builds holds three
        // entries. Activated one by one in the loop above, the first could start without the
        // others.
        for (TutorialTargets* t : targets) t->gameObject().SetActive(true);
        Frames(1);  // Start fills each list with every target of the scene
    }
    // Raised and latched (the wait is at most 2 s, the swing half a second).
    void RaiseAll() {
        for (TutorialTargets* t : targets) t->TriggerRaiseUp();
        // 200 frames are about 3.3 seconds, more than the 2.5 that the longest wait and the swing
        // take together. Hits on a target that is still rising are ignored, so tests that need
        // hits must get past this point.
        Frames(200);
    }

    engine::GameObject* directorGo = nullptr;
    engine::TimelineDirector* director = nullptr;
    SimpleDialogueWithSubtitle* line = nullptr;
    std::vector<std::pair<int, float>> subtitles;  // the line's subtitle events
    std::vector<TutorialTargets*> targets;
    // Counts the director's stopped event, which the tests read as one run of the timeline.
    int directorStarts = 0;
};

TEST_F(TutorialTargetsTest, RisesOnCueLatchesAndMarksItselfLive) {
    TutorialTargets* t = targets[0];
    EXPECT_EQ(t->targets.size(), 3u);
    EXPECT_EQ(t->dialogueSubtitle.get(), line);
    t->TriggerRaiseUp();
    EXPECT_TRUE(t->isRaising.has_value());
    // The marker goes live on the cue itself, before the wait and the swing, not when the target
    // stands upright.
    EXPECT_EQ(t->targetShaderObject->layer(), TutorialTargets::kLiveLayer);
    Frames(200);
    EXPECT_FALSE(t->isRaising.has_value());
    EXPECT_TRUE(OrientationReached(t->transform().localRotation(), Quaternion::identity()));
    std::vector<std::string> sounds;
    for (const auto& s : audio->oneShots()) sounds.push_back(s.eventPath);
    // Only one target was cued, so the two sounds are the whole list: the raise first, the latch
    // once it stands.
    EXPECT_EQ(sounds, (std::vector<std::string>{"event:/RaiseUp", "event:/Latch"}));
}

TEST_F(TutorialTargetsTest, ATargetShotWhileRisingOrTwiceDoesNotReact) {
    TutorialTargets* t = targets[0];
    t->TriggerRaiseUp();
    // The cue alone shields the target, even though no frame has passed and it has not moved yet.
    // The shot is dropped, not saved up for later.
    t->DecreaseHealth(30, TypeOfHit::Shot);
    EXPECT_FALSE(t->hasBeenShot);
    EXPECT_FALSE(t->isShot.has_value());
    Frames(200);
    t->DecreaseHealth(30, TypeOfHit::Shot);
    EXPECT_TRUE(t->hasBeenShot);
    EXPECT_EQ(t->targetShaderObject->layer(), TutorialTargets::kDownLayer);
    // Kept to compare after the next shot: an unchanged ID proves that no second fall was started.
    const uint64_t fall = t->isShot->id();
    Frames(60);
    // Down by the offset and staying there; the second shot changes nothing.
    EXPECT_TRUE(OrientationReached(t->transform().localRotation(), Quaternion::Euler({90, 0, 0})));
    t->DecreaseHealth(30, TypeOfHit::Shot);
    EXPECT_EQ(t->isShot->id(), fall);
    int hitmarkers = 0;
    for (const auto& s : audio->oneShots()) hitmarkers += s.eventPath == "event:/Hitmarker";
    // Three shots were fired but only the middle one counted, so an ignored shot makes no hit
    // sound either.
    EXPECT_EQ(hitmarkers, 1);
}

// A raise stopped by its object's deactivation does not shield the target for good: once
// the object is back, a hit brings it down.
TEST_F(TutorialTargetsTest, ARaiseStoppedWithItsObjectNoLongerShieldsTheTarget) {
    TutorialTargets* t = targets[0];
    t->TriggerRaiseUp();
    t->gameObject().SetActive(false);
    t->gameObject().SetActive(true);
    Frames(1);
    // One frame after the return is far too early for a finished raise, whose swing alone takes
    // half a second. The shot must get through because the stopped raise was cleared.
    t->DecreaseHealth(30, TypeOfHit::Shot);
    EXPECT_TRUE(t->hasBeenShot);
}

TEST_F(TutorialTargetsTest, OnlyTheLastTargetDownStartsTheTimelineAndTheLineOnce) {
    RaiseAll();
    // Two of three are down after these calls and nothing may start. The third call must then
    // start both the timeline and the line at once, since no frame is run before the checks.
    targets[0]->HitImpactReaction();
    targets[1]->HitImpactReaction();
    EXPECT_EQ(directorStarts, 0);
    EXPECT_TRUE(subtitles.empty());
    targets[2]->HitImpactReaction();
    EXPECT_EQ(directorStarts, 1);
    // The key and the seconds are the translation ID and duration that SetUp gave the line.
    EXPECT_EQ(subtitles, (std::vector<std::pair<int, float>>{{77, 2.5f}}));
    // Hitting the last target again, and then an earlier one, must not count as completing the set
    // a second time.
    targets[2]->HitImpactReaction();
    targets[0]->HitImpactReaction();
    EXPECT_EQ(directorStarts, 1);
    EXPECT_EQ(subtitles.size(), 1u);
}

// ---------------------------------------------------------------- the range in a practice scene

TEST_F(TrainingTargets, TheSubwayPracticeSceneHoldsARowOfRangeTargets) {
    // Types are registered before the scenes load so that the components named in them can be
    // created. Clearing the log afterwards makes the error count at the end cover the loading and
    // the shot.
    player::RegisterPlayerTypes();
    engine::scene_file::Install();
    log.Clear();
    engine::SceneManager::LoadScene("Subway", engine::LoadSceneMode::Single);
    // Added on top of the map: a second Single load would throw the first scene away.
    engine::SceneManager::LoadScene("Subway_Practice", engine::LoadSceneMode::Additive);
    Frames(1);
    auto targets = engine::FindObjectsOfType<BasicTargetHitable>(true);
    ASSERT_EQ(targets.size(), 5u);
    for (BasicTargetHitable* t : targets) {
        ASSERT_TRUE(t->floaterID);
        EXPECT_EQ(t->floaterID->addressablePath.value_or(""), "prefabs/match/HitDamageText");
        EXPECT_NE(t->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_FALSE(t->hitmarkerEvent.eventPath.empty());
    }
    // A shot on one floats a number from the pool.
    targets[0]->DecreaseHealth(25, TypeOfHit::Shot);
    UntilFloaters(targets[0], 1);
    EXPECT_EQ(targets[0]->floatersShown, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(TrainingTargets, TheChargeTheFloatingTextAndTheHighlighterComeFromThePoolByTheirIdentities) {
    player::RegisterPlayerTypes();
    gadgets::RegisterGadgetTypes();
    // Pairs each identity with a check on the pooled object. The text prefab must have found its
    // text component, the charge must offer the detonation interface, and for the highlighter it
    // is enough that an entity arrives.
    struct Case {
        const char* identity;
        std::function<bool(Entity&)> holds;
    };
    const Case cases[] = {
        {"identities/match/HitDamageText",
         [](Entity& e) {
             auto* t = e.GetComponent<HitDamageText>();
             return t && t->textComponent;
         }},
        {"identities/match/TutorialCharge", [](Entity& e) { return e.GetComponent<IDetonation>() != nullptr; }},
        {"identities/match/InputHighlighter", [](Entity&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        IdentityPtr id = LoadAuthoredIdentity(engine::AssetReference{c.identity}, "test", "identity");
        ASSERT_TRUE(id);
        EXPECT_NE(id->addressableHashTableID, 0);
        // The entity is returned by the call itself, with no frame run in between, so it can be
        // checked straight away.
        Entity* e = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(c.holds(*e));
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// ---------------------------------------------------------------- tutorial senders

TEST_F(TrainingTargets, TheSendersRaiseTheirEvents) {
    auto* go = engine::GameObject::Create("senders");
    auto* receiver = go->AddComponent<ReceiveTutorialPlantedReceiver>();
    auto* breach = go->AddComponent<TriggerBombBreach>();
    auto* input = go->AddComponent<TutorialInputEnableSender>();
    // Gives the new components a frame to start before the first event is raised.
    Frames(1);
    int received = 0, breaches = 0;
    std::vector<std::string> enabled, unhighlighted;
    receiver->onReceiveEvent.AddListener(engine::Delegate<>([&] { ++received; }));
    // These delegates are kept in named variables because the same ones are needed to remove the
    // listeners at the end. They refer to locals of this test, so the removal must happen before
    // it returns.
    engine::Delegate<> onBreach([&] { ++breaches; });
    TriggerBombBreachEvent::AddGlobalListener(onBreach);
    engine::Delegate<std::string> onEnable([&](const std::string& n) { enabled.push_back(n); });
    engine::Delegate<std::string> onUnhighlight([&](const std::string& n) { unhighlighted.push_back(n); });
    EnableTutorialInput::AddGlobalListener(onEnable);
    DisableInputHighlight::AddGlobalListener(onUnhighlight);

    TutorialDefuserPlantedEvent planted;
    // The receiver was never handed this event object; listeners are shared by all events of the
    // type, so a fresh one reaches it.
    planted.Invoke();
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(log.Contains("Tutorial planted event received"));
    breach->TriggerBreach();
    // The control's name must arrive unchanged, and each sender must raise only its own event:
    // Fire may not show up among the unhighlighted names, nor Aim among the enabled ones.
    input->EnableInput("Fire");
    input->DisableHighlight("Aim");
    EXPECT_EQ(breaches, 1);
    EXPECT_EQ(enabled, (std::vector<std::string>{"Fire"}));
    EXPECT_EQ(unhighlighted, (std::vector<std::string>{"Aim"}));

    // Destroyed, the receiver stops listening.
    engine::Destroy(go);
    // Destroy takes effect with the frame, not at the call, so one has to pass before the second
    // event is raised.
    Frames(1);
    planted.Invoke();
    EXPECT_EQ(received, 1);
    // The checks above use EXPECT, which carries on after a failure, so this clean-up is reached
    // either way. An ASSERT would return early and leave global listeners pointing at dead locals.
    TriggerBombBreachEvent::RemoveGlobalListener(onBreach);
    EnableTutorialInput::RemoveGlobalListener(onEnable);
    DisableInputHighlight::RemoveGlobalListener(onUnhighlight);
}

}  // namespace
