#pragma once
// Small test and authoring helpers placed in test scenes or bound to controls; nothing in the
// game depends on them.

#include <cstdint>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark::presentation {

// Holds spawned objects and the parents they were placed under.
class EditorSpawner : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> parents;
    std::vector<engine::Ref<engine::GameObject>> spawnedObjects;
    // Detaches every spawned object from its parent.
    void Unparent();
    const char* typeName() const override { return "EditorSpawner"; }
};

// Markers without behaviour.
class TestAIEntity : public engine::Component {
public:
    const char* typeName() const override { return "TestAIEntity"; }
};
class FindFarObjects : public engine::Component {
public:
    const char* typeName() const override { return "FindFarObjects"; }
};

// Logs "Being Disabled" when disabled.
class DisableTest : public engine::Component {
public:
    void OnDisable() override;
    const char* typeName() const override { return "DisableTest"; }
};

// Eases the rotation toward the first sampled Euler angles, switching to the other sample
// after every maxTime seconds.
class LerpBetweenRotations : public engine::Component {
public:
    engine::Vector3 rotation1;
    engine::Vector3 rotation2;
    float lerpSpeed = 0.5f;
    float maxTime = 4;
    void SampleRotation1();
    void SampleRotation2();
    void Update() override;
    // The sample being approached: false the first, true the second.
    bool towardSecond() const { return second_; }
    const char* typeName() const override { return "LerpBetweenRotations"; }

private:
    float timer_ = 0;
    bool second_ = false;
};

// Runs TestMethod through the frame-delay service after the given number of frames.
class TestFrameDelay : public engine::Component {
public:
    void TestFrame(int32_t Frames);
    // Logs "Finished".
    static void TestMethod();
    const char* typeName() const override { return "TestFrameDelay"; }
};

// Moves along its forward and right axes by the raw "Vertical" and "Horizontal" axes times
// speed per second.
class SimpleMovementController : public engine::Component {
public:
    float speed = 1;
    void Update() override;
    const char* typeName() const override { return "SimpleMovementController"; }
};

}  // namespace quelmark::presentation
