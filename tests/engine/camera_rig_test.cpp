// Virtual cameras with a brain, and camera-shake impulses.

#include <functional>

#include "engine/camera.hpp"
#include "engine/impulse.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/virtual_camera.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// The fixture builds the two halves of a rig on separate objects: a camera with a brain, and
// virtual cameras that compete for it. The camera's pose and lens change only when a frame runs,
// so the tests call Frames after a change and before reading the camera.
class CameraRigTest : public testing_support::EngineTest {
protected:
    VirtualCamera* MakeVcam(const std::string& name, int priority, Vector3 pos, float fov = 60) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        auto* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->lens.fieldOfView = fov;
        return v;
    }
    // The defaults give a cut with time 0, so a newly chosen virtual camera shows in full within
    // one frame. Blend tests pass a style and a length in seconds.
    Camera* MakeBrainCamera(BlendStyle style = BlendStyle::Cut, float time = 0) {
        auto* go = GameObject::Create("Main");
        auto* cam = go->AddComponent<Camera>();
        auto* brain = go->AddComponent<CameraBrain>();
        brain->defaultBlend = {style, time};
        return cam;
    }
    // Dereferences the lookup without a check, so the camera must carry a CameraBrain, as those
    // from MakeBrainCamera do.
    static CameraBrain& Brain(Camera* c) { return *c->GetComponent<CameraBrain>(); }
};

// Writes a lens field of view during Update, as the view code does each frame.
class LensWriter : public Component {
public:
    Ref<VirtualCamera> vcam;
    float fov = 0;
    void Update() override {
        if (vcam) vcam->lens.fieldOfView = fov;
    }
};

TEST_F(CameraRigTest, HighestPriorityWinsAndTheLatestActivatedBreaksTies) {
    Camera* cam = MakeBrainCamera();
    // 33 matches none of the lenses made below, so finding it again after a frame shows that
    // nothing was written to the camera.
    cam->fieldOfView = 33;
    Frames(1);
    // No live virtual camera: the camera keeps its own settings.
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(cam->fieldOfView, 33);

    VirtualCamera* low = MakeVcam("Low", 5, {1, 0, 0}, 40);
    VirtualCamera* high = MakeVcam("High", 20, {2, 0, 0}, 50);
    Frames(1);
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), high);
    EXPECT_EQ(cam->transform().position(), (Vector3{2, 0, 0}));
    EXPECT_EQ(cam->fieldOfView, 50);

    // Same priority 20 as High but activated later, so it takes over although High was live and
    // did not change.
    VirtualCamera* tie = MakeVcam("Tie", 20, {3, 0, 0});
    Frames(1);
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), tie);
    // Re-activating the older one makes it the latest.
    high->SetEnabled(false);
    // Tie was created last, so creation order alone would keep it live. Only a new activation on
    // enabling puts High in front.
    high->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), high);
    // The two ways out of the contest are an inactive object and a disabled component. Both must
    // count, or Low with its priority of 5 would not be reached.
    high->gameObject().SetActive(false);
    tie->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), low);
    EXPECT_EQ(cam->fieldOfView, 40);
}

TEST_F(CameraRigTest, LensWrittenInUpdateReachesTheCameraThatFrame) {
    Camera* cam = MakeBrainCamera();
    VirtualCamera* v = MakeVcam("V", 10, {});
    auto* writer = GameObject::Create("Writer")->AddComponent<LensWriter>();
    writer->vcam = v;
    // The values go up, down and up again, and each gets a single frame. A brain that read the
    // lens before the Update calls would be one value behind.
    for (float fov : {70.0f, 45.0f, 52.5f}) {
        writer->fov = fov;
        Frames(1);
        EXPECT_EQ(cam->fieldOfView, fov);
    }
    // Out of range from code: clamped once with a warning.
    writer->fov = 0;
    // The writer puts 0 back in each Update, so the bad value is met in two frames while the log
    // may hold one warning.
    Frames(2);
    EXPECT_GT(cam->fieldOfView, 0.0f);
    EXPECT_EQ(log.Count(LogType::Warning), 1);
}

TEST_F(CameraRigTest, EaseInOutBlendIsHalfDoneAtHalfTime) {
    Camera* cam = MakeBrainCamera(BlendStyle::EaseInOut, 1.0f);
    MakeVcam("A", 10, {0, 0, 0}, 40);
    Frames(1);  // the first live camera is taken with a cut
    EXPECT_FALSE(Brain(cam).IsBlending());
    // B differs from A in position, lens and rotation, so each has a midpoint to check: x from 0
    // to 10 gives 5, field of view from 40 to 80 gives 60, yaw from 0 to 90 gives 45.
    VirtualCamera* b = MakeVcam("B", 20, {10, 0, 0}, 80);
    b->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Frames(1);  // the switch: the blend starts where the camera was
    EXPECT_TRUE(Brain(cam).IsBlending());
    EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, 0}));
    Frames(30);  // 0.5 s
    EXPECT_TRUE(Brain(cam).IsBlending());
    EXPECT_NEAR(cam->transform().position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 1e-3f);
    // Compares the angle between the rotations instead of their components, because a quaternion
    // and its negative stand for the same rotation.
    EXPECT_NEAR(Quaternion::Angle(cam->transform().rotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
    // Now 60 frames past the switch, which is the full second. The results are compared exactly: a
    // finished blend must leave B's own values, with no rounding left over.
    Frames(30);
    EXPECT_FALSE(Brain(cam).IsBlending());
    EXPECT_EQ(cam->transform().position(), (Vector3{10, 0, 0}));
    EXPECT_EQ(cam->fieldOfView, 80);
}

TEST_F(CameraRigTest, LiveCameraRemovedMidBlendBlendsOnFromTheLastWrittenPose) {
    for (const char* how : {"deactivated", "destroyed"}) {
        SCOPED_TRACE(how);
        Camera* cam = MakeBrainCamera(BlendStyle::EaseInOut, 1.0f);
        VirtualCamera* a = MakeVcam("A", 10, {0, 0, 0});
        Frames(1);
        // Held as a Ref because one round destroys the object, and the clean-up at the end has to
        // ask whether it still exists.
        Ref<VirtualCamera> b = MakeVcam("B", 20, {10, 0, 0});
        // One frame for the switch, which stands at blend time 0, and 30 more for half a second,
        // so x is halfway from 0 to 10.
        Frames(31);
        const Vector3 mid = cam->transform().position();
        EXPECT_NEAR(mid.x, 5.0f, 1e-3f);
        if (std::string(how) == "deactivated") {
            b->gameObject().SetActive(false);
        } else {
            Destroy(&b->gameObject());
            Frames(1);  // gone at the end of this frame; the camera went on towards it once more
        }
        // Read after the removal has taken effect. When deactivated this is still the midpoint;
        // when destroyed it is one frame further towards B, so the midpoint would be the wrong
        // start.
        const Vector3 from = cam->transform().position();
        Frames(1);
        // Blending back to A from where the camera stood, not from B's pose.
        EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), a);
        EXPECT_TRUE(Brain(cam).IsBlending());
        EXPECT_EQ(cam->transform().position(), from);
        Frames(60);
        EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, 0}));
        // Both rounds share one scene, so this round's camera and virtual cameras must be gone at
        // once, or they would compete in the next round.
        DestroyImmediate(&cam->gameObject());
        DestroyImmediate(&a->gameObject());
        if (b) DestroyImmediate(&b->gameObject());
    }
}

TEST_F(CameraRigTest, BrainAndVirtualCameraAddedAndRemovedAtRunTime) {
    // The set-up of a camera object: camera first, then the virtual camera and brain added by code.
    auto* go = GameObject::Create("CameraBridge");
    auto* cam = go->AddComponent<Camera>();
    go->transform().SetPosition({1, 2, 3});
    Frames(1);
    // The virtual camera sits on the very object the brain moves. The pose written is therefore
    // the pose read, and the position must stay at {1, 2, 3}.
    auto* vcam = go->AddComponent<VirtualCamera>();
    auto* brain = go->AddComponent<CameraBrain>();
    vcam->lens.fieldOfView = 75;
    Frames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), vcam);
    EXPECT_EQ(cam->fieldOfView, 75);
    EXPECT_EQ(cam->transform().position(), (Vector3{1, 2, 3}));
    // Removed again (the disable hook destroys both): the camera keeps its last settings.
    Destroy(vcam);
    Destroy(brain);
    Frames(1);
    // A brain still at work would put 75 back within the next two frames.
    cam->fieldOfView = 20;
    Frames(2);
    EXPECT_EQ(cam->fieldOfView, 20);
    EXPECT_EQ(go->GetComponent<CameraBrain>(), nullptr);
}

TEST_F(CameraRigTest, BrainInTheFixedStepRunsOncePerFixedStep) {
    Camera* cam = MakeBrainCamera();
    Brain(cam).updateMethod = BrainUpdateMethod::FixedUpdate;
    VirtualCamera* v = MakeVcam("V", 10, {});
    // 0.01 s is too short for a fixed step, so the brain has not chosen yet. The second frame
    // brings the total to 0.02 s, and by then a step has run.
    Frames(1, 0.01);  // no fixed step yet
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), nullptr);
    Frames(1, 0.01);
    EXPECT_EQ(Brain(cam).ActiveVirtualCamera(), v);
}

// ---------------------------------------------------------------- impulses

struct ShakeRig {
    Camera* cam = nullptr;
    ImpulseSource* source = nullptr;
    ImpulseListener* listener = nullptr;
};

// Nothing is moved from the origin here, so whatever position the camera shows is the shake
// itself. The impulse goes from the source to the listener on the virtual camera, and reaches the
// camera through the brain.
ShakeRig MakeShakeRig(bool withNoise) {
    ShakeRig r;
    auto* camGo = GameObject::Create("Cam");
    r.cam = camGo->AddComponent<Camera>();
    camGo->AddComponent<CameraBrain>();
    auto* vGo = GameObject::Create("V");
    vGo->AddComponent<VirtualCamera>();
    r.listener = vGo->AddComponent<ImpulseListener>();
    auto* sGo = GameObject::Create("Source");
    r.source = sGo->AddComponent<ImpulseSource>();
    // The three phases add up to 0.5 s, or 30 frames: full strength is reached at 0.1 s and held
    // until 0.3 s.
    r.source->attackTime = 0.1f;
    r.source->sustainTime = 0.2f;
    r.source->decayTime = 0.2f;
    r.source->defaultVelocity = {0, 1, 0};
    if (withNoise) {
        auto p = std::make_shared<NoiseProfile>();
        // One pair for each of x, y and z. The second number is the strength on that axis, so a 0
        // there keeps the axis still.
        p->position.push_back({{2, 1}, {3, 0.5f}, {1, 1}});
        p->rotation.push_back({{4, 2}, {1, 1}, {0.5f, 3}});
        r.source->noiseProfile = p;
    }
    return r;
}

std::vector<Vector3> RecordShake(int frames) {
    ShakeRig r = MakeShakeRig(true);
    Runtime::Get().RunFrames(3);
    r.source->GenerateImpulseWithVelocity({1, 2, 3});
    std::vector<Vector3> out;
    for (int i = 0; i < frames; ++i) {
        Runtime::Get().RunFrames(1);
        out.push_back(r.cam->transform().position());
        // Each frame adds two entries, position and then angles, so 20 frames give 40 vectors.
        out.push_back(r.cam->transform().eulerAngles());
    }
    return out;
}

TEST_F(CameraRigTest, ImpulsesRepeatExactlyAcrossRuns) {
    const auto first = RecordShake(20);
    // The second recording must begin from a fresh runtime, without the first rig and with the
    // same starting state.
    Runtime::Reset();
    const auto second = RecordShake(20);
    ASSERT_EQ(first.size(), second.size());
    bool moved = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].z, second[i].z);
        // Two recordings of a camera at rest would also be equal, so at least one entry has to
        // differ from zero.
        moved = moved || first[i] != Vector3::zero();
    }
    EXPECT_TRUE(moved);
}

TEST_F(CameraRigTest, ImpulseEndsExactlyAfterItsDurationAndScalesWithForce) {
    ShakeRig r = MakeShakeRig(false);
    Frames(1);
    r.source->GenerateImpulseWithForce(2.0f);
    EXPECT_EQ(LiveImpulseCount(), 1);
    Frames(1);  // the generating frame's time: t = 1/60 into the attack
    Frames(11);  // t = 0.2: in the sustain, the full kick
    EXPECT_NEAR(r.cam->transform().position().y, 2.0f, 1e-5f);
    r.listener->gain = 0.5f;
    // 13 frames, about 0.217 s, is still in the sustain, so the halved gain alone takes the 2 down
    // to 1. It acts on the impulse already running.
    Frames(1);
    EXPECT_NEAR(r.cam->transform().position().y, 1.0f, 1e-5f);
    // 1 + 11 + 1 + 17 makes 30 frames, exactly the length of the impulse.
    Frames(17);  // t = 0.5 = attack + sustain + decay
    EXPECT_EQ(LiveImpulseCount(), 0);
    EXPECT_EQ(r.cam->transform().position(), Vector3::zero());
    EXPECT_EQ(r.cam->transform().position().y, 0.0f);
    Frames(1);
    EXPECT_EQ(r.cam->transform().position().y, 0.0f);
}

TEST_F(CameraRigTest, CameraWithoutBrainIsShakenWithoutDrifting) {
    auto* go = GameObject::Create("Plain");
    auto* cam = go->AddComponent<Camera>();
    // With no brain to write a fresh pose each frame, the offset lands on the camera's own
    // transform. The last offset has to come off before the next goes on.
    go->AddComponent<ImpulseListener>();
    go->transform().SetPosition({5, 0, 0});
    auto* src = GameObject::Create("S")->AddComponent<ImpulseSource>();
    // Source and listener share a place, so distance takes nothing off the kick.
    src->transform().SetPosition({5, 0, 0});
    src->GenerateImpulseWithVelocity({0, 1, 0});
    Frames(10);
    EXPECT_NEAR(cam->transform().position().y, 1.0f, 1e-5f);  // not 10 frames of offsets added up
    Frames(60);
    EXPECT_EQ(cam->transform().position(), (Vector3{5, 0, 0}));
}

TEST_F(CameraRigTest, NoiseSwapDuringAnImpulseChangesTheSignalAtOnce) {
    ShakeRig r = MakeShakeRig(true);
    auto quiet = std::make_shared<NoiseProfile>();
    quiet->position.push_back({{1, 0}, {1, 0.25f}, {1, 0}});
    r.source->GenerateImpulseWithVelocity({0, 4, 0});
    // 10 frames are about 0.167 s and the next one about 0.183 s. Both lie in the sustain, so the
    // change that follows comes from the profile and not from the envelope.
    Frames(10);
    const float loud = r.cam->transform().position().y;
    EXPECT_NE(loud, 0.0f);
    r.source->noiseProfile = quiet;  // as aiming swaps the noise signal
    Frames(1);
    // Sustain, y noise 0.25 * sin(...): at most a quarter of the velocity.
    EXPECT_LE(std::abs(r.cam->transform().position().y), 1.0f + 1e-5f);
    EXPECT_EQ(r.cam->transform().eulerAngles(), Vector3::zero());  // the new profile has no rotation noise
    EXPECT_EQ(r.cam->transform().position().x, 0.0f);
}

TEST_F(CameraRigTest, ImpulseFadesWithDistanceFromItsSource) {
    struct Case {
        float distance;
        float expected;
    };
    // The strength falls in a straight line to nothing at 100: 25 away leaves 0.75. At 150 it
    // stays 0 and does not turn negative.
    for (const Case& c : {Case{0, 1}, Case{25, 0.75f}, Case{50, 0.5f}, Case{100, 0}, Case{150, 0}}) {
        SCOPED_TRACE(c.distance);
        ShakeRig r = MakeShakeRig(false);
        // Without an attack the first frame already has the full kick, so one frame is enough to
        // read the falloff.
        r.source->attackTime = 0;
        r.source->transform().SetPosition({c.distance, 0, 0});
        r.source->GenerateImpulse();
        Frames(1);
        EXPECT_NEAR(r.cam->transform().position().y, c.expected, 1e-5f);
        // Clears this case's rig, so that its source and camera do not act in the next one.
        Runtime::Reset();
    }
}

}  // namespace
