/*
 * Keeps a scene object tied to the active camera of the current controller. Start either
 * initialises at once or waits on three global events, the first of which drops all three
 * listeners and runs the one-time initialisation. From then on each controller change leads to a
 * fresh attach, which reparents the object if asked and places it. A child then rides along with
 * its camera, while an object that is not a child is placed again every frame if a copy setting is
 * on.
 */
#include "match/camera_attachment.hpp"

#include <string>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::match {

namespace {

// Cross-casts from the interface to the component behind it. A null controller and one that is not
// a component both give "null", so the log lines can call this without a check.
std::string NameOf(IController* c) {
    auto* component = dynamic_cast<engine::Component*>(c);
    return component ? component->gameObject().GetName() : std::string("null");
}

using ChangeListener = engine::Delegate<IController*>;
using SpawnListener = engine::Delegate<engine::GameObject*>;
using PhaseListener = engine::Delegate<NetworkHashtable>;

}  // namespace

void CameraAttachment::Start() {
    // Has to be read before the first attach, since attaching as a child replaces the parent.
    originalParent = transform().parent();
    if (!waitForGamemodeReady) {
        Initialize();
        return;
    }
    ListenToMatchReady(true);
}

void CameraAttachment::ListenToMatchReady(bool listen) {
    // Makes repeated calls harmless: ForceInitialize and OnDestroy both switch listening off, and
    // the second call finds nothing to do.
    if (listen == listeningToMatch_) return;
    listeningToMatch_ = listen;
    // The delegates are built anew on each call, so removal depends on their matching the added
    // ones by object and method.
    const auto spawned = SpawnListener::Bind<&CameraAttachment::OnLocalPlayerSpawned>(this);
    const auto ready = PhaseListener::Bind<&CameraAttachment::OnMatchReady>(this);
    if (listen) {
        // The event type needs its namespace here, because inside the class the plain name finds
        // the member function OnLocalPlayerSpawned.
        quelmark::OnLocalPlayerSpawned::AddGlobalListener(spawned);
        AllPlayersAreReadyInMatchScene::AddGlobalListener(ready);
        GamePhaseStarted::AddGlobalListener(ready);
    } else {
        quelmark::OnLocalPlayerSpawned::RemoveGlobalListener(spawned);
        AllPlayersAreReadyInMatchScene::RemoveGlobalListener(ready);
        GamePhaseStarted::RemoveGlobalListener(ready);
    }
}

void CameraAttachment::OnLocalPlayerSpawned(engine::GameObject* /*player*/) { ForceInitialize(); }

void CameraAttachment::OnMatchReady(const NetworkHashtable& /*data*/) { ForceInitialize(); }

void CameraAttachment::ForceInitialize() {
    isGamemodeReady = true;
    // Whichever event comes first ends the wait for the others. A direct call after initialisation
    // changes nothing further, because Initialize returns early.
    ListenToMatchReady(false);
    Initialize();
}

void CameraAttachment::Initialize() {
    if (hasInitialized) return;
    // Set before the attach, so initialisation counts as done even if no controller or camera
    // exists yet. The change listener is already on by then and brings the next attempt.
    hasInitialized = true;
    ListenToControllerChanges(true);
    AttachToCurrentController();
}

void CameraAttachment::ListenToControllerChanges(bool listen) {
    const auto changed = ChangeListener::Bind<&CameraAttachment::OnControllerChanged>(this);
    if (listen)
        ChangeUIForController::AddGlobalListener(changed);
    else
        ChangeUIForController::RemoveGlobalListener(changed);
}

void CameraAttachment::AttachToCurrentController() {
    // With no handler or no controller the current attachment is left as it stands.
    if (!player::ControllerHandler::hasInstance()) {
        engine::Debug::LogWarning("CameraAttachment: ControllerHandler not available yet");
        return;
    }
    IController* controller = player::ControllerHandler::currentController();
    if (!controller) {
        engine::Debug::LogWarning("CameraAttachment: No active controller found");
        return;
    }
    // The same controller again is not a change, so a re-enable or a refresh neither reparents nor
    // moves the object.
    if (currentController.get() == controller) return;
    currentController = controller;
    engine::Camera* camera = controller->activeCamera();
    if (!camera) {
        engine::Debug::LogWarning("CameraAttachment: Controller " + NameOf(controller) + " has no active camera");
        return;
    }
    // Leaves the previous camera for the starting parent before joining the new one; on the first
    // attach there is no previous camera and this is skipped.
    if (currentActiveCamera && attachAsChild) transform().SetParent(originalParent.get());
    currentActiveCamera = camera;
    if (attachAsChild) transform().SetParent(&camera->transform());
    UpdateTransform();
    engine::Debug::Log("CameraAttachment: Attached to camera '" + camera->gameObject().GetName() + "' on controller '" +
                       NameOf(controller) + "'");
}

void CameraAttachment::OnControllerChanged(IController* newController) {
    engine::Debug::Log("CameraAttachment: Controller changed to " + NameOf(newController));
    // The event's argument serves the log alone; the controller to attach to is asked from
    // ControllerHandler again.
    AttachToCurrentController();
}

bool CameraAttachment::isChildOfCamera() const {
    const engine::Camera* camera = currentActiveCamera.get();
    return camera && transform().parent() == &camera->transform();
}

void CameraAttachment::UpdateTransform() {
    const engine::Camera* camera = currentActiveCamera.get();
    if (!camera) return;
    const engine::Transform& cam = camera->transform();
    engine::Transform& t = transform();
    const bool child = isChildOfCamera();
    // The offset runs along the camera's own axes, not the world's: an offset of (0, 0, 2) puts
    // the object two units in front of the lens wherever it looks.
    if (copyPosition) {
        t.SetPosition(cam.position() + cam.right() * positionOffset.x + cam.up() * positionOffset.y +
                      cam.forward() * positionOffset.z);
    } else if (child) {
        // Either way a child ends with a local position equal to positionOffset.
        t.SetLocalPosition(zero);
        if (positionOffset != zero) t.SetLocalPosition(positionOffset);
    }
    if (copyRotation) {
        // Multiplying on the right applies the offset in the camera's frame, so a yaw offset turns
        // about the camera's up axis.
        t.SetRotation(cam.rotation() * engine::Quaternion::Euler(rotationOffset));
    } else if (child && rotationOffset != zero) {
        t.SetLocalRotation(engine::Quaternion::Euler(rotationOffset));
    }
}

void CameraAttachment::Update() {
    // A child moves with its parent, so even with a copy setting on it is placed once, at the
    // attach. With neither copy setting and no parenting the object stays where it is.
    if (!isChildOfCamera() && (copyPosition || copyRotation)) UpdateTransform();
}

void CameraAttachment::OnEnable() {
    // Before initialisation there is nothing to resume, and Initialize adds the listener itself.
    // Afterwards the attach below catches a controller change missed while disabled.
    if (!hasInitialized) return;
    ListenToControllerChanges(true);
    AttachToCurrentController();
}

void CameraAttachment::OnDisable() { ListenToControllerChanges(false); }

void CameraAttachment::OnDestroy() {
    ListenToControllerChanges(false);
    ListenToMatchReady(false);
}

}  // namespace quelmark::match

using QmCameraAttachment = quelmark::match::CameraAttachment;
// The strings are the names under which settings and methods are reached by reflection, so a
// rename in the class has to be weighed against them.
QM_REFLECT(QmCameraAttachment) {
    using T = quelmark::match::CameraAttachment;
    engine::reflect::Type<T>("CameraAttachment")
        .Base<engine::Component>()
        .Field("attachAsChild", &T::attachAsChild)
        .Field("copyPosition", &T::copyPosition)
        .Field("copyRotation", &T::copyRotation)
        .Field("positionOffset", &T::positionOffset)
        .Field("rotationOffset", &T::rotationOffset)
        .Field("waitForGamemodeReady", &T::waitForGamemodeReady)
        .Method("RefreshCameraAttachment", &T::RefreshCameraAttachment)
        .Method("ForceInitialize", &T::ForceInitialize);
}

// Calls the function that QM_REFLECT above defines from its argument, so the two names have to
// change together.
void quelmark::match::RegisterCameraAttachment() { QmReflect_QmCameraAttachment(); }
