/*
 * Shows markers for scene objects. A MarkerMaintainer decides when one is wanted (on enable, spawn
 * data, detection or hover, or by distance in the derived class), takes a MarkerBase from the
 * pool, links the two with Setup and announces it through SetMarker. The marker then listens to
 * its maintainer's hover events until it is disabled or set up again. Removal also goes through
 * SetMarker, with null, which parks the marker and announces that it is leaving. Sides, ownership
 * and spawn flags come from the IMarkerNetwork service, or from a stand-by that knows nothing.
 */
#include "core/markers.hpp"

#include <cmath>

#include "core/pooling.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// Turns a current and maximum value into a fill of at most 1: 30 of 120 gives 0.25, and 150 of 100
// gives 1.
float MarkerFill(float current, float maximum) {
    // Written as a negation so that a NaN maximum is caught along with zero and negative ones.
    if (!(maximum > 0)) return 0;
    const float fill = current / maximum;
    // An infinite or NaN current value still gets this far, and counts as empty.
    if (!std::isfinite(fill)) return 0;
    return std::min(fill, 1.0f);
}

// ---------------------------------------------------------------- the network

namespace {

// Answers when no network service is registered. With no known side, markers tied to a start side
// stay hidden, and an absent spawn flag leaves isDetected as it was.
class NoMarkerNetwork : public IMarkerNetwork {
public:
    std::optional<PlayerSide> LocalPlayerSide() const override { return std::nullopt; }
    MarkedView ViewOf(const engine::GameObject&) const override { return {}; }
    std::optional<bool> SpawnFlag(const NetworkHashtable&, const std::string&) const override { return std::nullopt; }
    void Bind(MarkerMaintainer&) override {}
    void Unbind(MarkerMaintainer&) override {}
};

}  // namespace

// Looks the service up on every call, so one registered later takes over from the fallback.
IMarkerNetwork& MarkerNetwork() {
    if (IMarkerNetwork* n = engine::GetService<IMarkerNetwork>()) return *n;
    static NoMarkerNetwork none;
    return none;
}

// ---------------------------------------------------------------- MarkerBase

void MarkerBase::Awake() {
    Entity::Awake();
    if (!mainImage) mainImage = GetComponent<engine::Image>();
}

// Follows the maintainer's marker node while the maintainer exists, and falls back to the cached
// position once it is gone.
engine::Vector3 MarkerBase::position() const {
    if (MarkerMaintainer* m = maintainer_.get()) return m->markerNode().position();
    return cachedPos_;
}

MarkedView MarkerBase::owner() const {
    MarkerMaintainer* m = maintainer_.get();
    return m ? MarkerNetwork().ViewOf(m->gameObject()) : MarkedView{};
}

void MarkerBase::Setup(Entity* entity, MarkerMaintainer* maintainer) {
    // A pooled marker may still be subscribed to an earlier maintainer, so that link is cut before
    // the new one is made.
    StopHearing();
    maintainerEntity_ = entity;
    maintainer_ = maintainer;
    if (!maintainer) return;
    maintainer->onHovered.AddListener(engine::Delegate<>::Bind<&MarkerBase::OnMaintainerHovered>(this));
    maintainer->onDescended.AddListener(engine::Delegate<>::Bind<&MarkerBase::OnMaintainerDescended>(this));
    // Remembers where the listeners were added, apart from maintainer_, so StopHearing removes
    // them from the right object.
    heard_ = maintainer;
}

void MarkerBase::StopHearing() {
    if (MarkerMaintainer* m = heard_.get()) {
        m->onHovered.RemoveListener(engine::Delegate<>::Bind<&MarkerBase::OnMaintainerHovered>(this));
        m->onDescended.RemoveListener(engine::Delegate<>::Bind<&MarkerBase::OnMaintainerDescended>(this));
    }
    heard_ = nullptr;
}

// Prepares the compass twin, if there is one. Its sprite and parent link are set before the event
// goes out, so listeners receive a finished twin.
void MarkerBase::Init(MarkerManager* /*manager*/) {
    CompassMarker* twin = compassMarker.get();
    if (!twin) return;
    twin->gameObject().SetActive(true);
    if (engine::Image* image = twin->markerImage.get()) {
        engine::Image* main = GetCurrentMainImage();
        image->sprite = main ? main->sprite : nullptr;
    }
    twin->parentMarkerBase = this;
    twin->parentEnabled = true;
    addCompassMarkerEvent.Invoke(twin);
}

void MarkerBase::OnEnable() {
    engine::Image* image = mainImage.get();
    // Fades in only when the image is below its full alpha; one already there is left alone.
    if (image && image->alpha() < maxAlphaColor) FrontendFx::FadeIn(&gameObject(), nullptr, nullptr, 1.0f);
    if (!fadeAfterTime) return;
    // Enabling again restarts the wait from zero, so a reused marker gets its whole display time.
    if (fadeRoutine_) StopRoutine(fadeRoutine_);
    fadeRoutine_ = {};
    fadeRoutine_ = StartRoutine(FadeAway());
}

engine::Routine MarkerBase::FadeAway() {
    co_await engine::WaitSeconds{timeToStayBeforeFade};
    // The handle is dropped before the fade, whose end may disable this object.
    fadeRoutine_ = {};
    // The fade can outlast the marker, so the callback holds a Ref and does nothing if the object
    // is gone. Pooling is allowed only when the fade ends.
    engine::Ref<MarkerBase> self(this);
    FrontendFx::FadeOut(&gameObject(), [self] {
        if (MarkerBase* m = self.get()) m->SetAllowPooling(true);
    }, nullptr, 1.0f);
}

// Undoes what OnEnable, Init and Setup started: the pending fade is stopped, the compass twin
// hidden and the hover listeners removed, so an idle marker no longer reacts to its former
// maintainer.
void MarkerBase::BaseDisable() {
    if (fadeRoutine_) StopRoutine(fadeRoutine_);
    fadeRoutine_ = {};
    if (CompassMarker* twin = compassMarker.get()) {
        twin->parentEnabled = false;
        twin->gameObject().SetActive(false);
    }
    StopHearing();
}

void MarkerBase::OnDisable() { BaseDisable(); }

// ---------------------------------------------------------------- PingInfoMarker

void PingInfoMarker::Init(PingType type) {
    auto it = pings.find(type);
    // A type without a sprite in the map leaves the current image unchanged.
    if (it == pings.end()) return;
    if (engine::Image* image = mainImage.get()) image->sprite = it->second;
}

void PingInfoMarker::OnDisable() { SetAllowPooling(true); }

// ---------------------------------------------------------------- AreaToCaptureMarker

void AreaToCaptureMarker::OnEnable() {
    MarkerBase::OnEnable();
    engine::Image* circle = statusOfCircleImg.get();
    if (!circle) return;
    // Clears the fill left from an earlier use of the marker.
    circle->SetFillAmount(0);
    const std::optional<PlayerSide> side = MarkerNetwork().LocalPlayerSide();
    // An unknown side compares unequal to the attacker side, so it gets the defenders' color.
    circle->color = side == kAttackerSide ? colorForAttackers : colorForDefenders;
}

void AreaToCaptureMarker::UpdateStatus(float weight) {
    // NaN and infinite weights are dropped here, and the circle keeps its last fill.
    if (!std::isfinite(weight)) {
        engine::Debug::LogWarning("(AreaToCaptureMarker) Ignored a capture weight that is not a number");
        return;
    }
    if (engine::Image* circle = statusOfCircleImg.get()) circle->SetFillAmount(weight);
}

float AreaToCaptureMarker::status() const {
    engine::Image* circle = statusOfCircleImg.get();
    return circle ? circle->fillAmount() : 0.0f;
}

// ---------------------------------------------------------------- MarkerMaintainer

void MarkerMaintainer::OnValidate() {
    if (!entity) {
        // Climbs from this object through its parents and stops at the nearest Entity. An entity
        // that is already set is kept.
        for (engine::Transform* t = &transform(); t && !entity; t = t->parent())
            if (auto* e = t->gameObject().GetComponent<Entity>()) entity = e;
    }
}

void MarkerMaintainer::Awake() {
    OnValidate();
    // The authored asset is resolved only when no identity has been assigned yet.
    if (!markerIdentity && !markerIdentityAsset.empty())
        markerIdentity = LoadAuthoredIdentity(markerIdentityAsset, "MarkerMaintainer", "marker");
    if (!bound_) {
        MarkerNetwork().Bind(*this);
        bound_ = true;
    }
}

void MarkerMaintainer::OnDestroy() {
    if (bound_) MarkerNetwork().Unbind(*this);
    bound_ = false;
    SetMarker(nullptr);
}

// The object's own transform stands in when no marker transform is set.
engine::Transform& MarkerMaintainer::markerNode() const {
    engine::Transform* t = markerTransform.get();
    return t ? *t : const_cast<MarkerMaintainer*>(this)->transform();
}

bool MarkerMaintainer::LocalPlayerIsOnStartSide() const {
    const std::optional<PlayerSide> side = MarkerNetwork().LocalPlayerSide();
    // The side must be known and real, so a maintainer whose start side is kNoSide never matches.
    return side && *side != kNoSide && *side == showForSideOnStart;
}

// Replaces any marker already held. The old one is released before the identity check, so a
// failure further down leaves the maintainer with no marker.
void MarkerMaintainer::InstantiateMarker() {
    if (marker_) {
        engine::Debug::LogWarning("This object " + gameObject().GetName() +
                                  " already has a marker assigned, destroying old marker...");
        SetMarker(nullptr);
    }
    if (!markerIdentity) {
        engine::Debug::LogError("(MarkerMaintainer) " + gameObject().GetName() + " has no marker identity");
        return;
    }
    auto* m = PoolingManager::GetFromPool<MarkerBase>(markerIdentity, true, false, false, nullptr);
    if (!m) return;
    // Setup precedes SetMarker, so whoever hears the add event finds the marker already linked to
    // its entity and maintainer.
    m->Setup(entity.get(), this);
    SetMarker(m);
}

// The one place where marker_ changes, which keeps the add and remove events paired with it. Null
// releases the current marker, and a different marker releases the old one first.
void MarkerMaintainer::SetMarker(MarkerBase* value) {
    if (!value) {
        if (marker_) {
            DeInitializeMarker();
            // Raised while marker_ still points at the old marker, so listeners can read which one
            // is leaving.
            removeFromMarkerManager.Invoke(this);
        }
        marker_ = nullptr;
        return;
    }
    // Setting the marker already held must not announce it twice.
    if (marker_.get() == value) return;
    if (marker_) {
        DeInitializeMarker();
        removeFromMarkerManager.Invoke(this);
    }
    marker_ = value;
    addToMarkerManager.Invoke(this);
}

// Parks the marker under the pool, if one exists, and switches it off, which runs its OnDisable.
// It leaves marker_ for SetMarker to change.
void MarkerMaintainer::DeInitializeMarker() {
    MarkerBase* m = marker_.get();
    if (!m) return;
    if (PoolingManager* pool = PoolingManager::instance()) m->transform().SetParent(&pool->transform(), false);
    m->gameObject().SetActive(false);
}

void MarkerMaintainer::SetIsHovered(bool value) {
    // Only changes count, so repeated calls with the same value raise no further events.
    if (value == isHovered_) return;
    isHovered_ = value;
    if (value) {
        // Created before the event, because Setup subscribes the new marker to onHovered and it
        // would otherwise miss this first call.
        if (!marker_) InstantiateMarker();
        onHovered.Invoke();
        return;
    }
    // Raised before the marker can be removed, so the marker still hears the descent.
    onDescended.Invoke();
    if (DisableOnDescend()) SetMarker(nullptr);
}

void MarkerMaintainer::OnDetection() {
    isDetected = true;
    if (showOnDetection) InstantiateMarker();
    onDetection.Invoke();
}

bool MarkerMaintainer::CanHoverOverPlayer(IController* /*viewer*/) { return showOnHover; }

bool MarkerMaintainer::DisableOnDescend() { return forceDisableMarkerOnDescend; }

void MarkerMaintainer::OnEnable() {
    // Covers maintainers with showOnEnable set; ObjectInstantiated handles the others.
    if (showOnEnable && LocalPlayerIsOnStartSide()) InstantiateMarker();
}

void MarkerMaintainer::ObjectInstantiated(const NetworkHashtable& data) {
    // OnEnable already deals with this case, and a second InstantiateMarker would replace the
    // marker it made.
    if (showOnEnable) return;
    if (std::optional<bool> detected = MarkerNetwork().SpawnFlag(data, "isDetected")) isDetected = *detected;
    // Detection comes before the side test, so a detected object shows its marker whichever side
    // the local player is on.
    if (isDetected && showOnDetection) {
        InstantiateMarker();
        return;
    }
    if (LocalPlayerIsOnStartSide()) InstantiateMarker();
}

// Shared by disabling and disposal, and harmless to run twice: with no marker and no hover left,
// the second pass raises no events.
void MarkerMaintainer::ClearState() {
    isDetected = false;
    SetMarker(nullptr);
    // Comes after the marker is released. If the object was hovered, onDescended still fires for
    // other listeners, and the removal inside SetIsHovered finds nothing left to do.
    SetIsHovered(false);
}

void MarkerMaintainer::OnDisable() { ClearState(); }

void MarkerMaintainer::DisposeObject() { ClearState(); }

// ---------------------------------------------------------------- DistanceBasedMarkerMaintainer

void DistanceBasedMarkerMaintainer::Update() {
    auto* registry = engine::GetService<IControllerHandler>();
    IController* current = registry ? registry->currentControllable() : nullptr;
    engine::Transform* ref = current ? current->transformRef() : nullptr;
    // With no controlled object to measure from, the marker stays as it is.
    if (!ref) return;
    const float distance = engine::Vector3::Distance(ref->position(), transform().position());
    // The limit itself counts as in range: with distanceToShowUp at 50, a distance of 50 shows the
    // marker and 50.1 removes it. Testing marker() in both branches means work is done only when
    // the range is crossed.
    if (distance > distanceToShowUp) {
        if (marker()) SetMarker(nullptr);
    } else if (!marker()) {
        InstantiateMarker();
    }
}

}  // namespace quelmark

// ---------------------------------------------------------------- registrations

using QmCompassMarker = quelmark::CompassMarker;
QM_REFLECT(QmCompassMarker) {
    using T = quelmark::CompassMarker;
    // Besides the authored image, this lists the two parent fields that MarkerBase::Init and
    // BaseDisable write at run time.
    engine::reflect::Type<T>("CompassMarker")
        .Base<engine::Component>()
        .Field("markerImage", &T::markerImage)
        .Field("parentMarkerBase", &T::parentMarkerBase)
        .Field("parentEnabled", &T::parentEnabled);
}
using QmMarkerBase = quelmark::MarkerBase;
QM_REFLECT(QmMarkerBase) {
    using T = quelmark::MarkerBase;
    engine::reflect::Type<T>("MarkerBase")
        .Base<quelmark::Entity>()
        .Field("distanceText", &T::distanceText)
        .Field("scalingCurve", &T::scalingCurve)
        .Field("yDistanceCurve", &T::yDistanceCurve)
        .Field("yDistanceModifier", &T::yDistanceModifier)
        .Field("margin", &T::margin)
        .Field("mainImage", &T::mainImage)
        .Field("maxAlphaColor", &T::maxAlphaColor)
        .Field("compassMarker", &T::compassMarker)
        .Field("fadeAfterTime", &T::fadeAfterTime)
        .Field("timeToStayBeforeFade", &T::timeToStayBeforeFade)
        .Method("OnHovered", &T::OnHovered)
        .Method("OnDescended", &T::OnDescended);
}
using QmPingInfoMarker = quelmark::PingInfoMarker;
QM_REFLECT(QmPingInfoMarker) {
    engine::reflect::Type<quelmark::PingInfoMarker>("PingInfoMarker").Base<quelmark::MarkerBase>();
}
using QmAreaToCaptureMarker = quelmark::AreaToCaptureMarker;
QM_REFLECT(QmAreaToCaptureMarker) {
    using T = quelmark::AreaToCaptureMarker;
    engine::reflect::Type<T>("AreaToCaptureMarker")
        .Base<quelmark::MarkerBase>()
        .Field("colorForDefenders", &T::colorForDefenders)
        .Field("colorForAttackers", &T::colorForAttackers)
        .Field("statusOfCircleImg", &T::statusOfCircleImg)
        .Method("UpdateStatus", &T::UpdateStatus);
}
using QmMarkerMaintainer = quelmark::MarkerMaintainer;
QM_REFLECT(QmMarkerMaintainer) {
    using T = quelmark::MarkerMaintainer;
    // The registered name markerIdentity is bound to markerIdentityAsset, the authored reference;
    // Awake turns it into the markerIdentity that the pool is asked for.
    engine::reflect::Type<T>("MarkerMaintainer")
        .Base<engine::Component>()
        .Field("markerTransform", &T::markerTransform)
        .Field("markerIdentity", &T::markerIdentityAsset)
        .Field("showForSideOnStart", &T::showForSideOnStart)
        .Field("entity", &T::entity)
        .Field("showOnDetection", &T::showOnDetection)
        .Field("showOnEnable", &T::showOnEnable)
        .Field("showOnHover", &T::showOnHover)
        .Field("forceDisableMarkerOnDescend", &T::forceDisableMarkerOnDescend)
        .Field("onHovered", &T::onHovered)
        .Field("onDescended", &T::onDescended)
        .Field("onDetection", &T::onDetection)
        .Method("OnDetection", &T::OnDetection)
        .Method("InstantiateMarker", &T::InstantiateMarker);
}
using QmDistanceBasedMarkerMaintainer = quelmark::DistanceBasedMarkerMaintainer;
QM_REFLECT(QmDistanceBasedMarkerMaintainer) {
    using T = quelmark::DistanceBasedMarkerMaintainer;
    engine::reflect::Type<T>("DistanceBasedMarkerMaintainer")
        .Base<quelmark::MarkerMaintainer>()
        .Field("distanceToShowUp", &T::distanceToShowUp);
}
