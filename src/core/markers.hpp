#pragma once
// World markers: a small image on the HUD's marker canvas that floats over an object in the
// world (a teammate, one's own drone or camera, a spotted enemy, a ping, an objective).
//
// Two sides make one. `MarkerMaintainer` is a component on the marked object: it decides when a
// marker should exist and for whom, takes a `MarkerBase` from the pool by identity, hands it to
// the HUD's marker display through `AddToMarkerManagerEvent` and takes it back through
// `RemoveFromMarkerManagerEvent`. `MarkerBase` is the pooled on-screen element, optionally with
// a twin on the compass (`CompassMarker`). `DistanceBasedMarkerMaintainer` shows its marker only
// near the player's current view; `PingInfoMarker` shows a ping's icon and `AreaToCaptureMarker`
// the capture progress of an objective area. The controllables' maintainer and the operator's
// and drone's markers are the player character's (player/marker_maintainers.hpp,
// player/world_markers.hpp).
//
// What a marker needs of the network (the local match player's side, the marked object's view,
// the spawn data, the remote call "OnDetection") it asks through `IMarkerNetwork`, which the
// network layer registers while its replication is installed; without it there is no local
// match player and no view.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/services/disposable_component.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/assets.hpp"
#include "engine/curve.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace quelmark {

class IController;       // a controllable (core/services/controller_interfaces.hpp)
class MarkerBase;
class MarkerMaintainer;
class MarkerManager;     // the HUD's marker display (core/services/marker_manager.hpp)
class NetworkHashtable;  // spawn data (net)
// The sides and ping kinds are the net layer's (net/protocol/match_records.hpp, hit_records.hpp).
enum class PlayerSide : int32_t;
enum class PingType : int32_t;

inline constexpr PlayerSide kNoSide = static_cast<PlayerSide>(0);
inline constexpr PlayerSide kAttackerSide = static_cast<PlayerSide>(1);
inline constexpr PlayerSide kDefenderSide = static_cast<PlayerSide>(2);
inline constexpr PingType kDefaultPing = static_cast<PingType>(0);

// A health bar's fill: current / maximum, 0 for a maximum that is not positive (or a value
// that is not a number), at most 1.
float MarkerFill(float current, float maximum);

// ---------------------------------------------------------------- the network as markers see it

// The view of a marked object as a marker sees it.
struct MarkedView {
    bool found = false;          // the object, or one of its parents, has a view
    bool isMine = false;         // the local client owns it
    bool serverManaged = false;  // the server (or the master client) maintains it
    bool hasOwner = false;       // its owner is a player of the current match
    PlayerSide ownerSide = kNoSide;
    std::string ownerName;  // the owner's player name
};

class IMarkerNetwork {
public:
    virtual ~IMarkerNetwork() = default;
    // The local match player's side; none without a network manager or a local match player.
    virtual std::optional<PlayerSide> LocalPlayerSide() const = 0;
    // The view on the object, else on its nearest parent that has one.
    virtual MarkedView ViewOf(const engine::GameObject& object) const = 0;
    // The bool entry of that name in the spawn data; none when missing or of another type.
    virtual std::optional<bool> SpawnFlag(const NetworkHashtable& data, const std::string& key) const = 0;
    // Puts the maintainer on the view's spawn and dispose list and binds its remote call
    // "OnDetection" into the view's table (nothing when the object has no view); Unbind undoes
    // both.
    virtual void Bind(MarkerMaintainer& maintainer) = 0;
    virtual void Unbind(MarkerMaintainer& maintainer) = 0;
};

// The registered service, else the stand-in (no local player, no view, nothing bound).
IMarkerNetwork& MarkerNetwork();

// ---------------------------------------------------------------- events

class CompassMarker;
// Register / unregister the maintainer's marker with the HUD's marker display.
class AddToMarkerManagerEvent : public EventManager<AddToMarkerManagerEvent, MarkerMaintainer*> {};
class RemoveFromMarkerManagerEvent : public EventManager<RemoveFromMarkerManagerEvent, MarkerMaintainer*> {};
// A marker's compass twin, for the compass.
class AddCompassMarkerEvent : public EventManager<AddCompassMarkerEvent, CompassMarker*> {};

// ---------------------------------------------------------------- markers

// A marker's twin on the compass.
class CompassMarker : public engine::Component {
public:
    engine::Ref<engine::Image> markerImage;
    engine::Ref<MarkerBase> parentMarkerBase;
    bool parentEnabled = false;
    const char* typeName() const override { return "CompassMarker"; }
};

class MarkerBase : public Entity {
public:
    engine::Ref<engine::Text> distanceText;
    // Scale as a function of distance; subclasses swap it per side.
    engine::AnimationCurve scalingCurve;
    // Height factor as a function of distance, for markers of controllables.
    engine::AnimationCurve yDistanceCurve;
    float yDistanceModifier = 0.5f;
    // Screen-edge margin in pixels.
    float margin = 10;
    // Taken from the same object when missing.
    engine::Ref<engine::Image> mainImage;
    // Target opacity; a fainter marker fades in when enabled.
    float maxAlphaColor = 1;
    engine::Ref<CompassMarker> compassMarker;
    bool fadeAfterTime = false;
    float timeToStayBeforeFade = 5;
    AddCompassMarkerEvent addCompassMarkerEvent;

    Entity* maintainerEntity() const { return maintainerEntity_.get(); }
    MarkerMaintainer* maintainer() const { return maintainer_.get(); }
    // The maintainer's marker node's position with a maintainer, else the cached position.
    engine::Vector3 position() const;
    void SetPosition(engine::Vector3 value) { cachedPos_ = value; }
    // The view of the maintainer's object (nothing found without a maintainer).
    MarkedView owner() const;
    bool fading() const { return static_cast<bool>(fadeRoutine_); }

    // Stores both and hears the maintainer's hover start and end.
    virtual void Setup(Entity* entity, MarkerMaintainer* maintainer);
    // Called by the HUD when it registers the marker: shows the compass twin and hands it on.
    virtual void Init(MarkerManager* manager);
    virtual void OnHovered() {}
    virtual void OnDescended() {}
    virtual engine::Image* GetCurrentMainImage() const { return mainImage.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "MarkerBase"; }

protected:
    // The base clean-up of the disable handler.
    void BaseDisable();

private:
    engine::Routine FadeAway();
    void StopHearing();
    void OnMaintainerHovered() { OnHovered(); }
    void OnMaintainerDescended() { OnDescended(); }
    engine::Ref<Entity> maintainerEntity_;
    engine::Ref<MarkerMaintainer> maintainer_;
    // The maintainer whose hover events are heard.
    engine::Ref<MarkerMaintainer> heard_;
    engine::Vector3 cachedPos_{0, 0, 0};
    engine::RoutineHandle fadeRoutine_;
};

// A ping's marker: the icon of its kind.
class PingInfoMarker : public MarkerBase {
public:
    std::map<PingType, std::shared_ptr<engine::Sprite>> pings;
    // The main image shows the kind's sprite; a kind without one keeps the image as it is.
    void Init(PingType type);
    using MarkerBase::Init;
    // Only marks itself poolable again.
    void OnDisable() override;
    const char* typeName() const override { return "PingInfoMarker"; }
};

// The capture progress of an objective area, in the colour of the local player's side.
class AreaToCaptureMarker : public MarkerBase {
public:
    engine::Color colorForDefenders = engine::Color::white();
    engine::Color colorForAttackers = engine::Color::white();
    engine::Ref<engine::Image> statusOfCircleImg;
    // Fill = weight (the capture area calls it whenever its weight changes).
    void UpdateStatus(float weight);
    float status() const;
    void OnEnable() override;
    const char* typeName() const override { return "AreaToCaptureMarker"; }
};

// ---------------------------------------------------------------- maintainers

class MarkerMaintainer : public engine::Component, public IDisposableComponent, public IAttachOfflineComponent {
public:
    // Where the marker floats (this object when none is set).
    engine::Ref<engine::Transform> markerTransform;
    IdentityPtr markerIdentity;
    engine::AssetReference markerIdentityAsset;
    PlayerSide showForSideOnStart = kNoSide;
    // The marked entity; found on the object, else in its parents, when missing.
    engine::Ref<Entity> entity;
    bool showOnDetection = true;
    // Show the marker when enabled (to showForSideOnStart) instead of at spawn.
    bool showOnEnable = false;
    bool showOnHover = false;
    bool forceDisableMarkerOnDescend = true;
    bool isDetected = false;
    AddToMarkerManagerEvent addToMarkerManager;
    RemoveFromMarkerManagerEvent removeFromMarkerManager;
    engine::SerializableEvent<> onHovered;
    engine::SerializableEvent<> onDescended;
    engine::SerializableEvent<> onDetection;

    bool isHovered() const { return isHovered_; }
    // No change, no effect. True: a marker is made when none is held, then onHovered. False:
    // onDescended, then the marker goes when DisableOnDescend().
    virtual void SetIsHovered(bool value);
    MarkerBase* marker() const { return marker_.get(); }
    // None: the held marker is taken back and unregistered (while still held), then dropped.
    // A marker: stored and registered.
    virtual void SetMarker(MarkerBase* value);
    // Replaces a held marker (with a warning), then takes one from the pool.
    void InstantiateMarker();
    // Puts the held marker back under the pool and deactivates it.
    void DeInitializeMarker();
    // The marker's node (markerTransform, else this object's).
    engine::Transform& markerNode() const;

    // Remote call "OnDetection" (no arguments), sent by the authority when the object is seen.
    virtual void OnDetection();
    virtual bool CanHoverOverPlayer(IController* viewer);
    virtual bool DisableOnDescend();

    // The local player's side equals showForSideOnStart (never without a side).
    bool LocalPlayerIsOnStartSide() const;

    void ObjectInstantiated(const NetworkHashtable& data) override;
    void DisposeObject() override;
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineMarkerComponent"}; }

    virtual void OnValidate();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "MarkerMaintainer"; }

protected:
    // isDetected, marker and hover cleared (the disable handler and DisposeObject).
    void ClearState();

private:
    engine::Ref<MarkerBase> marker_;
    bool isHovered_ = false;
    bool bound_ = false;
};

// Shows its marker only while the current controllable is within distanceToShowUp.
class DistanceBasedMarkerMaintainer : public MarkerMaintainer {
public:
    float distanceToShowUp = 5;
    void ObjectInstantiated(const NetworkHashtable&) override {}
    void Update() override;
    const char* typeName() const override { return "DistanceBasedMarkerMaintainer"; }
};

}  // namespace quelmark
