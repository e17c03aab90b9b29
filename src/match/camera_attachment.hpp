#pragma once
// A scene object that follows whichever camera the local player views through: once the match
// is ready (the local player spawned, every player ready, or the game phase began; at once
// without `waitForGamemodeReady`) it attaches to the current controllable's active camera, as
// its child or by copying its pose with offsets, and moves to the new camera on every
// controllable switch.

#include "core/services/controller_interfaces.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "net/wire/records.hpp"

namespace quelmark::match {

class CameraAttachment : public engine::Component {
public:
    bool attachAsChild = true;
    bool copyPosition = false;
    bool copyRotation = false;
    engine::Vector3 positionOffset;
    engine::Vector3 rotationOffset;  // degrees
    bool waitForGamemodeReady = true;

    engine::Ref<engine::Camera> currentActiveCamera;
    engine::Ref<engine::Transform> originalParent;
    ControllerRef currentController;
    bool isGamemodeReady = false;
    bool hasInitialized = false;
    engine::Vector3 zero;

    void RefreshCameraAttachment() { AttachToCurrentController(); }
    // Marks the match ready and initialises.
    void ForceInitialize();
    engine::Camera* GetCurrentCamera() const { return currentActiveCamera.get(); }
    IController* GetCurrentController() const { return currentController.get(); }

    void AttachToCurrentController();
    void OnControllerChanged(IController* newController);
    // Places the object on the attached camera by the copy and offset settings.
    void UpdateTransform();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    const char* typeName() const override { return "CameraAttachment"; }

private:
    void Initialize();
    void ListenToControllerChanges(bool listen);
    void ListenToMatchReady(bool listen);
    void OnLocalPlayerSpawned(engine::GameObject* player);
    void OnMatchReady(const NetworkHashtable& data);
    bool isChildOfCamera() const;

    bool listeningToMatch_ = false;
};

void RegisterCameraAttachment();

}  // namespace quelmark::match
