/*
 * Keeps at most one pooled world marker per maintainer and records the capture progress shown by
 * area markers. The marker's identity is resolved on waking, InstantiateMarker takes a marker from
 * the pool with it, and SetMarker takes the old one down by deactivating its object.
 */
#include "core/services/player_character_services.hpp"

#include <algorithm>

#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void MarkerMaintainer::Awake() {
    if (!markerIdentity) markerIdentity = LoadAuthoredIdentity(markerIdentityAsset, "MarkerMaintainer", "marker");
}

void MarkerMaintainer::SetMarker(Entity* value) {
    Entity* old = marker_.get();
    // Writing the marker already held leaves it active; only a different value or null deactivates
    // the old one.
    if (old && old != value) old->gameObject().SetActive(false);
    marker_ = value;
}

void MarkerMaintainer::InstantiateMarker() {
    if (marker_) {
        engine::Debug::LogWarning("(MarkerMaintainer) A marker was still up on " + gameObject().GetName() +
                                  "; it is removed first");
        SetMarker(nullptr);
    }
    if (!markerIdentity) {
        engine::Debug::LogError("(MarkerMaintainer) " + gameObject().GetName() + " has no marker identity");
        return;
    }
    // When the pool gives nothing, no marker is held and the count stays unchanged. Otherwise only
    // the position is copied, once per call.
    Entity* m = PoolingManager::GetFromPool(markerIdentity, true, false, std::nullopt, false, nullptr);
    if (!m) return;
    engine::Transform* follow = markerTransform ? markerTransform.get() : &transform();
    m->transform().SetPosition(follow->position());
    marker_ = m;
    ++instantiated_;
}

void AreaToCaptureMarker::UpdateStatus(float weight) {
    // Values outside the range are clamped before they are recorded, so 1.4 is stored as 1 and
    // -0.2 as 0.
    status_ = std::clamp(weight, 0.0f, 1.0f);
    updates_.push_back(status_);
}

}  // namespace quelmark

using QmMarkerMaintainer = quelmark::MarkerMaintainer;
QM_REFLECT(QmMarkerMaintainer) {
    engine::reflect::Type<quelmark::MarkerMaintainer>("MarkerMaintainer")
        .Base<engine::Component>()
        .Field("markerIdentity", &quelmark::MarkerMaintainer::markerIdentityAsset)
        .Field("markerTransform", &quelmark::MarkerMaintainer::markerTransform);
}
using QmAreaToCaptureMarker = quelmark::AreaToCaptureMarker;
QM_REFLECT(QmAreaToCaptureMarker) {
    engine::reflect::Type<quelmark::AreaToCaptureMarker>("AreaToCaptureMarker").Base<engine::Component>();
}
