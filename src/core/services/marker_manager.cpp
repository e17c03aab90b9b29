/*
 * Keeps the registered world markers and the compass twins up to date by listening to global
 * events while enabled. A maintainer's marker arrives through OnAdd and a pooled one through
 * DisplayCustomMarkerFromEntity; both end in Register, which parents, initialises and lists it.
 * Hover is a single slot, so moving it to another maintainer first clears the old one. List
 * entries are handles that can read as empty, so adding or removing an entry also sweeps out the
 * empty ones.
 */
#include "core/services/marker_manager.hpp"

#include <algorithm>

#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

MarkerManager* MarkerManager::Live() {
    for (MarkerManager* m : engine::FindObjectsOfType<MarkerManager>(false))
        if (m->isActiveAndEnabled()) return m;
    return nullptr;
}

void MarkerManager::OnEnable() {
    AddToMarkerManagerEvent::AddGlobalListener(engine::Delegate<MarkerMaintainer*>::Bind<&MarkerManager::OnAdd>(this));
    RemoveFromMarkerManagerEvent::AddGlobalListener(
        engine::Delegate<MarkerMaintainer*>::Bind<&MarkerManager::OnRemove>(this));
}

void MarkerManager::OnDisable() {
    // Has to name the same object and methods as OnEnable; a listener left behind would keep
    // calling a disabled manager.
    AddToMarkerManagerEvent::RemoveGlobalListener(
        engine::Delegate<MarkerMaintainer*>::Bind<&MarkerManager::OnAdd>(this));
    RemoveFromMarkerManagerEvent::RemoveGlobalListener(
        engine::Delegate<MarkerMaintainer*>::Bind<&MarkerManager::OnRemove>(this));
}

bool MarkerManager::IsRegistered(const MarkerBase* marker) const {
    return marker && std::any_of(markers_.begin(), markers_.end(), [&](const auto& m) { return m.get() == marker; });
}

void MarkerManager::Register(MarkerBase& marker) {
    std::erase_if(markers_, [](const engine::Ref<MarkerBase>& m) { return !m; });
    if (IsRegistered(&marker)) return;
    engine::Transform* canvas = markerCanvas ? markerCanvas.get() : &transform();
    marker.transform().SetParent(canvas, false);
    marker.transform().SetLocalRotation(engine::Quaternion::identity());
    // Init runs before the marker is listed, so IsRegistered still answers false for it during
    // that call.
    marker.Init(this);
    markers_.emplace_back(&marker);
}

void MarkerManager::OnAdd(MarkerMaintainer* maintainer) {
    if (MarkerBase* marker = maintainer ? maintainer->marker() : nullptr) Register(*marker);
}

void MarkerManager::OnRemove(MarkerMaintainer* maintainer) {
    // The marker is found through the maintainer, which must therefore still point at it when the
    // event is raised. Without one, only empty handles are dropped.
    MarkerBase* marker = maintainer ? maintainer->marker() : nullptr;
    std::erase_if(markers_, [&](const engine::Ref<MarkerBase>& m) { return !m || m.get() == marker; });
}

void MarkerManager::HoverRequest(MarkerMaintainer* target, IController* viewer) {
    MarkerMaintainer* before = hovered_.get();
    if (before && before != target) {
        // The slot is emptied before the call, so code set off by SetIsHovered no longer finds the
        // old maintainer in it.
        hovered_ = nullptr;
        before->SetIsHovered(false);
    }
    // When a new target refuses the viewer, the previous hover is already gone and nothing
    // replaces it.
    if (!target || target->isHovered() || !target->CanHoverOverPlayer(viewer)) return;
    hovered_ = target;
    target->SetIsHovered(true);
}

MarkerBase* MarkerManager::DisplayCustomMarkerFromEntity(const IdentityPtr& identity, engine::Vector3 position,
                                                         PingType pingType) {
    Entity* taken = identity ? PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, nullptr) : nullptr;
    auto* marker = dynamic_cast<MarkerBase*>(taken);
    // The marker may be the pooled entity itself or a separate component of it.
    if (!marker && taken) marker = taken->GetComponent<MarkerBase>();
    if (!marker) {
        engine::Debug::LogError("No MarkerBase associated to this marker");
        return nullptr;
    }
    if (auto* ping = dynamic_cast<PingInfoMarker*>(marker)) ping->Init(pingType);
    marker->Setup(nullptr, nullptr);
    marker->SetPosition(position);
    Register(*marker);
    return marker;
}

void MarkerManager::ClearAllMarkers() {
    // Walks a copy, so markers_ may change during the calls below without upsetting the loop.
    for (auto& m : std::vector<engine::Ref<MarkerBase>>(markers_))
        if (MarkerBase* marker = m.get()) {
            // An owner that still points at this marker is told to let go of it. A free marker, or
            // one its maintainer has since replaced, is switched off directly.
            if (MarkerMaintainer* owner = marker->maintainer(); owner && owner->marker() == marker)
                owner->SetMarker(nullptr);
            else
                marker->gameObject().SetActive(false);
        }
    markers_.clear();
}

void Compass::OnEnable() {
    AddCompassMarkerEvent::AddGlobalListener(engine::Delegate<CompassMarker*>::Bind<&Compass::OnAddCompassMarker>(this));
}

void Compass::OnDisable() {
    AddCompassMarkerEvent::RemoveGlobalListener(
        engine::Delegate<CompassMarker*>::Bind<&Compass::OnAddCompassMarker>(this));
}

void Compass::OnAddCompassMarker(CompassMarker* marker) {
    std::erase_if(markers_, [](const engine::Ref<CompassMarker>& m) { return !m || !m->parentEnabled; });
    // The sweep comes before this test, so even a null hand-over tidies the list. A twin dropped
    // while disabled can be handed over again and then goes to the end.
    if (!marker) return;
    if (std::none_of(markers_.begin(), markers_.end(), [&](const auto& m) { return m.get() == marker; }))
        markers_.emplace_back(marker);
}

}  // namespace quelmark

using QmMarkerManager = quelmark::MarkerManager;
QM_REFLECT(QmMarkerManager) {
    engine::reflect::Type<quelmark::MarkerManager>("MarkerManager")
        .Base<engine::Component>()
        .Field("markerCanvas", &quelmark::MarkerManager::markerCanvas);
}
using QmCompass = quelmark::Compass;
QM_REFLECT(QmCompass) { engine::reflect::Type<quelmark::Compass>("Compass").Base<engine::Component>(); }
