#pragma once
// Authoring and test helpers bound to buttons or placed in test scenes: a browser link, a free
// editor-like camera, curve, path and ray previews, sound and shader switches. Previews go to
// the gizmo sinks (GizmosUtils, core/helpers.hpp) and each keeps what it drew (lines and
// spheres with their colours) for a test or overlay to read. The developer fly camera is
// player::FlyCamTrailer.

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/identity_type.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace engine {
class Animator;
class TimelineDirector;
}  // namespace engine

namespace quelmark {
class NetworkView;
}

namespace quelmark::presentation {

// A line of a preview, with its colour.
struct PreviewLine {
    engine::Vector3 from;
    engine::Vector3 to;
    engine::Color color;
};

// A sphere of a preview (wire or solid), with its colour.
struct PreviewSphere {
    engine::Vector3 centre;
    float radius = 0;
    engine::Color color;
};

// Opens an address in the system browser.
class WebScript : public engine::Component {
public:
    void InputWebsite(const std::string& website);
    const char* typeName() const override { return "WebScript"; }
};

// With exactly four positions: spheres of radius 0.25 along the cubic Bezier curve every 0.05
// from 0 to 1, and the handles from point 0 to 1 and from 2 to 3.
class BezierCurveTest : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> positionTransforms;
    std::vector<engine::Vector3> worldPositions;
    std::vector<engine::Vector3> localPositions;
    std::vector<PreviewSphere> spheres;
    std::vector<PreviewLine> handles;
    // Collects the positions and rebuilds the preview.
    void DrawPreview();
    const char* typeName() const override { return "BezierCurveTest"; }
};

// An editor-like free camera: keys move it, the middle mouse pans, the right mouse turns it,
// the wheel zooms; a left double click focuses the object under the pointer and left control
// with Z goes back to where the camera was before (focus and undo only while doFocus).
class SceneLikeCamera : public engine::Component {
public:
    engine::KeyCode forwardKey = engine::KeyCode::W;
    engine::KeyCode backKey = engine::KeyCode::S;
    engine::KeyCode leftKey = engine::KeyCode::A;
    engine::KeyCode rightKey = engine::KeyCode::D;
    engine::KeyCode flatMoveKey = engine::KeyCode::LeftShift;
    engine::KeyCode anchoredMoveKey = engine::KeyCode::Mouse2;
    engine::KeyCode anchoredRotateKey = engine::KeyCode::Mouse1;
    engine::KeyCode firstUndoKey = engine::KeyCode::LeftControl;
    engine::KeyCode secondUndoKey = engine::KeyCode::Z;
    float moveSpeed = 1;
    float rotationSpeed = 10;
    float zoomSpeed = 10;
    float doubleClickTime = 0.15f;
    float focusLimit = 100;
    float minFocusDistance = 5;
    bool doFocus = true;

    // Goes to the object: back along the view by the larger of its bounds' x and z sizes (at
    // least minFocusDistance), looking at it; remembers where the camera was.
    void FocusOn(engine::GameObject& target);
    void Undo();
    void Update() override;
    const char* typeName() const override { return "SceneLikeCamera"; }

private:
    float lastClick_ = -1000;
    bool hasUndo_ = false;
    engine::Vector3 undoPosition_;
    engine::Quaternion undoRotation_;
};

// Plays its cut-scene director when enabled; GetDirection previews two rays either side of a
// random whole yaw.
class TestScript : public engine::Component {
public:
    engine::Ref<engine::TimelineDirector> director;
    float angleCheckOffset = 5;
    float raycastDistance = 1;
    float xHeadClamp = 70;
    std::vector<PreviewLine> rays;
    // The yaw drawn (whole degrees, -180..179) and the two directions beside it.
    int32_t GetDirection();
    void OnEnable() override;
    const char* typeName() const override { return "TestScript"; }
};

// A looping instance of its event at its position, attached to it, until StopPlaying.
class FmodLoopTest : public engine::Component {
public:
    GlobalFmodEvent loopEvent;
    void PlayLoop();
    void StopPlaying();
    void OnDestroy() override { StopPlaying(); }
    platform::EventInstance instance() const { return instance_; }
    const char* typeName() const override { return "FmodLoopTest"; }

private:
    platform::EventInstance instance_{};
};

// A one-shot of its event at its position with its first parameter set to testParameterInput.
class FmodOneShotTest : public engine::Component {
public:
    GlobalFmodEvent oneShotEvent;
    float testParameterInput = 0;
    void PlayOneShotPlease();
    const char* typeName() const override { return "FmodOneShotTest"; }
};

// Walks the clips of its animator's controller (nothing is done with them).
class TestAddressableAnimationClip : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    // How many clips the last walk saw.
    size_t TestButton();
    const char* typeName() const override { return "TestAddressableAnimationClip"; }
};

// Sets the volume of the bus at path.
class TestBankModifying : public engine::Component {
public:
    std::string path = "bus:/";
    float bankVolume = 1;
    void ChangeBankVolume();
    const char* typeName() const override { return "TestBankModifying"; }
};

// Traces a bouncing jump path: from a start lengthX forward and lengthY up, steps whose upward
// push starts at burstVelocity and drops by burstDecay, each a sphere cast on groundLayer; a
// floor hit ends the path wallJumpOffset off the floor, a steeper hit reflects the direction.
class TestDroneBounce : public engine::Component {
public:
    float lengthX = 0.15f;
    float lengthY = 0.3f;
    int32_t iterations = 20;
    float burstVelocity = 0.4f;
    float burstDecay = 0.15f;
    float sphereRadius = 0.1f;
    float floorThreshold = 0.7f;
    float wallJumpOffset = 0.5f;
    uint32_t groundLayer = 1;
    float jumpSpeed = 8;        // authored, not used
    float lowestJumpSpeed = 4;  // authored, not used
    std::vector<engine::Vector3> path;
    // The path as red lines, rebuilt every frame.
    std::vector<PreviewLine> lines;
    void TestDroneBounceFunction();
    void Update() override;
    const char* typeName() const override { return "TestDroneBounce"; }
};

class TestShaderSettings : public engine::Component {
public:
    void SetShaderLOD(int32_t lod);
    void SetShaderKeyword(const std::string& keyword, const std::string& disableKeyword);
    const char* typeName() const override { return "TestShaderSettings"; }
};

// A white wire sphere of sphereRadius at its position.
class PositionGizmo : public engine::Component {
public:
    float sphereRadius = 0.5f;
    PreviewSphere Preview() const;
    const char* typeName() const override { return "PositionGizmo"; }
};

// Fire casts a ray of maxDistance along its forward direction plus a random offset within
// fireSpread per axis against hitTargets, drawn (x 50) in magenta for 0.2 s.
class TestRaygun : public engine::Component {
public:
    float maxDistance = 50;
    float fireSpread = 0;
    uint32_t hitTargets = 0xFFFFFFFFu;
    engine::Ref<NetworkView> view;
    PreviewLine lastRay;
    float lastRayUntil = -1;  // scaled time the drawn ray ends
    bool lastHit = false;
    void Start() override;
    void Fire();
    const char* typeName() const override { return "TestRaygun"; }
};

// Turns its object one degree a frame about axis 0 (x), 1 (y) or 2 (z).
class rotTemp : public engine::Component {
public:
    int32_t axis = 1;
    void Update() override;
    const char* typeName() const override { return "rotTemp"; }
};

// The identity kind of player models.
class PlayerModelIdentityType : public IdentityType {};

}  // namespace quelmark::presentation
