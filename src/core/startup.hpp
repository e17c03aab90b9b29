#pragma once
// The component of the first scene: prepares the process and loads the managers scene.

#include "engine/gameobject.hpp"
#include "engine/routine.hpp"

namespace quelmark {

class StartUp : public engine::Component {
public:
    const char* typeName() const override { return "StartUp"; }
    void Start() override;

    // The scene that holds the managers.
    static constexpr const char* kManagersScene = "ManagerStartUp";

private:
    engine::Routine StartUpRoutine();
};

}  // namespace quelmark
