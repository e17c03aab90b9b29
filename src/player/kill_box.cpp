/*
 * Sorts whatever enters the volume by how it is networked. OnTriggerEnter looks for an active
 * network view on the collider's object, then for one linked through a networked collider, and
 * passes it to HandleView; the rest is switched off locally. HandleView acts by object type, and
 * for an operator it starts a switch to the scene camera whose callback asks for the suicide.
 * leaving_ ties both ends of that switch together: the entry goes in before the switch starts and
 * the callback erases it, so further colliders of the same operator are ignored in between.
 */
#include "player/kill_box.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "core/services/detonation_services.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/body_parts.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::player {

namespace {
// Accepts null, so a failed component lookup can be passed straight in and counts as not active.
bool Active(const NetworkView* view) { return view && view->activeState == ActiveState::Active; }

StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
}  // namespace

void KillBox::Awake() {
    for (engine::Collider* c : gameObject().GetComponents<engine::Collider>())
        if (c) c->SetIsTrigger(true);
}

void KillBox::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    engine::GameObject& go = other->gameObject();
    if (auto* view = go.GetComponent<NetworkView>(); Active(view)) {
        HandleView(*view);
        return;
    }
    if (auto* part = go.GetComponent<NetworkedCollider>()) {
        if (NetworkView* view = part->associatedNetworkView.get(); Active(view)) {
            HandleView(*view);
            return;
        }
    }
    // A corpse's part takes the whole body with it.
    if (auto* body = other->GetComponentInParent<BodyPartHolder>(true)) {
        body->gameObject().SetActive(false);
        return;
    }
    go.SetActive(false);
}

void KillBox::HandleView(NetworkView& view) {
    switch (view.objectType) {
        case StreamObjectType::Operator: {
            // Only this client's own operator: a bot or another player's operator is theirs.
            if (!view.isMine() || view.isBotView()) return;
            // An entry whose switch no longer runs is stale: a later switch cut it off before its
            // callback, which would otherwise have let the operator go.
            std::erase_if(leaving_, [](const Leaving& l) { return !l.view || !l.handover.running(); });
            if (std::any_of(leaving_.begin(), leaving_.end(), [&](const Leaving& l) { return l.view.get() == &view; }))
                return;
            engine::Ref<NetworkView> ref(&view);
            // Recorded before the switch starts: a callback that runs inside TrySwitchController
            // then finds the entry and erases it. Pushed afterwards, the entry would be left
            // behind by a switch that had already ended.
            leaving_.push_back({ref, {}});
            // The callback can run after the box or the operator is gone, so it holds Refs and
            // tests each one instead of capturing this.
            engine::Ref<KillBox> self(this);
            ControllerHandler::TrySwitchController<SceneCameraController>(
                true, false, [ref, self](SceneCameraController* camera) {
                    if (!camera) engine::Debug::LogWarning("No scene camera to switch to; the fallen operator dies anyway");
                    if (StormvaleNetwork* net = Network()) net->Suicide();
                    if (NetworkView* v = ref.get()) v->DisableObject();
                    if (KillBox* box = self.get())
                        std::erase_if(box->leaving_, [&](const Leaving& l) { return !l.view || l.view == ref; });
                });
            // The switch just started is the registry's current one (none when it already ended).
            if (ControllerHandler::hasInstance())
                for (Leaving& l : leaving_)
                    if (l.view == ref) l.handover = ControllerHandler::instance()->changeControllerRoutine;
            return;
        }
        case StreamObjectType::Drone:
            if (StormvaleNetwork* net = Network()) net->Destroy(&view.gameObject());
            return;
        case StreamObjectType::Throwable:
            // The detonation comes before the disable, while the object is still on; a throwable
            // without IDetonation is just disabled.
            if (auto* detonation = view.GetComponent<IDetonation>()) detonation->Detonate();
            view.DisableObject();
            return;
        default:
            return;
    }
}

}  // namespace quelmark::player

QM_REFLECT_DECLARE(QmHitSphere);
using QmKillBox = quelmark::player::KillBox;
QM_REFLECT(QmKillBox) {
    engine::reflect::Type<quelmark::player::KillBox>("KillBox").Base<engine::Component>();
}

namespace quelmark::player {
void RegisterAreaHitTypes() {
    QmReflect_QmHitSphere();
    QmReflect_QmKillBox();
}
}  // namespace quelmark::player
