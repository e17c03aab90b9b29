/*
 * Describes the placement gadgets and the objects they leave to the engine's reflection: a type
 * name, its base, and names paired with member pointers. RegisterPlacementTypes does the work,
 * with three templates for gadgets that share a member list and explicit blocks for the rest.
 * Types that take remote calls are wrapped in quelmark::Replicated and list them with
 * RemoteMethod; the others stay plain reflected types. Because the names are strings, renaming a
 * C++ member does not change the name it is registered under.
 */
#include "engine/reflect.hpp"
#include "gadgets/placement/placement_gadgets.hpp"
#include "net/replication/replication_registry.hpp"

namespace quelmark::gadgets {

namespace {
// Works for any T that has all the members listed, so the two gadgets need no common base named
// here. A member missing from T, or renamed in one gadget only, stops the build at the
// instantiation.
template <class T>
void WallAndFloorType(const char* name) {
    // The whole reflected type is passed into Replicated first, and the remote methods are added
    // to the result. The word template is required because the type depends on T, and the compiler
    // would otherwise read the angle bracket as a comparison.
    quelmark::Replicated<T>(engine::reflect::Type<T>(name)
                                .template Base<Useable>()
                                .Field("useCompleted", &T::useCompleted)
                                .Field("placementLength", &T::placementLength)
                                .Field("raycastDistance", &T::raycastDistance)
                                .Field("normalMultiplier", &T::normalMultiplier)
                                .Field("turnSpeed", &T::turnSpeed)
                                .Field("trackPlaceable", &T::trackPlaceable)
                                .Field("validAreas", &T::validAreas)
                                .Field("spawn", &T::spawnAsset)
                                .Field("invalidOffset", &T::invalidOffset)
                                .Field("validOffset", &T::validOffset)
                                .Field("previewLerpSpeed", &T::previewLerpSpeed)
                                .Field("useReference", &T::useReference))
        .RemoteMethod("AudioCue", &T::AudioCue)
        .RemoteMethod("AudioCancel", &T::AudioCancel);
}

// The list for the ground trap gadgets. Unlike the wall and floor list it has placementDistance,
// invalidAreas and the preview's fields, and it has neither turnSpeed nor remote methods, so its
// type is not wrapped in Replicated.
template <class T>
engine::reflect::Type<T> TrapGadgetType(const char* name) {
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>()
        .Field("useCompleted", &T::useCompleted)
        .Field("placementLength", &T::placementLength)
        .Field("raycastDistance", &T::raycastDistance)
        .Field("placementDistance", &T::placementDistance)
        .Field("normalMultiplier", &T::normalMultiplier)
        .Field("validAreas", &T::validAreas)
        .Field("invalidAreas", &T::invalidAreas)
        .Field("spawn", &T::spawnAsset)
        .Field("placeablePreview", &T::placeablePreview)
        .Field("previewRenderers", &T::previewRenderers)
        .Field("invalidOffset", &T::invalidOffset)
        .Field("validOffset", &T::validOffset)
        .Field("previewLerpSpeed", &T::previewLerpSpeed);
    // Handed back by value so that a caller can chain entries of its own; the trap gadgets add
    // none.
    return type;
}

// The list for the aimed deployers. They work with valid and invalid layers and a maximum
// distance, and have no preview or spawn entry. "cartridgeID" is bound to the asset member
// cartridgeIDAsset, so the registered name and the C++ name differ.
template <class T>
engine::reflect::Type<T> DeployerType(const char* name) {
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>()
        .Field("useCompleted", &T::useCompleted)
        .Field("validLayers", &T::validLayers)
        .Field("invalidLayers", &T::invalidLayers)
        .Field("deployTime", &T::deployTime)
        .Field("maxDistance", &T::maxDistance)
        .Field("normalMultiplier", &T::normalMultiplier)
        .Field("cartridgeID", &T::cartridgeIDAsset);
    return type;
}
}  // namespace

void RegisterPlacementTypes() {
    namespace r = engine::reflect;
    WallAndFloorType<PlaceWallAndFloorGadget>("PlaceWallAndFloorGadget");
    WallAndFloorType<BreacherGadget>("BreacherGadget");
    {
        using T = PlaceableFloorGadget;
        // Spelled out because no other type here shares the snapping fields. "spawn" is bound to
        // spawnAsset, not to the member called spawn: the asset is the configured value, and Awake
        // turns it into the identity. The remote names must equal the strings sent at run time;
        // PlaceGadget sends "AudioCue", for example, so changing one side alone breaks the call.
        quelmark::Replicated<T>(r::Type<T>("PlaceableFloorGadget")
                                    .Base<Useable>()
                                    .Field("useCompleted", &T::useCompleted)
                                    .Field("placementLength", &T::placementLength)
                                    .Field("raycastDistance", &T::raycastDistance)
                                    .Field("placementDistance", &T::placementDistance)
                                    .Field("snapToMoveToSpeed", &T::snapToMoveToSpeed)
                                    .Field("turnSpeed", &T::turnSpeed)
                                    .Field("areaCheckSize", &T::areaCheckSize)
                                    .Field("validAreas", &T::validAreas)
                                    .Field("invalidAreas", &T::invalidAreas)
                                    .Field("spawn", &T::spawnAsset)
                                    .Field("placeablePreview", &T::placeablePreview)
                                    .Field("previewRenderers", &T::previewRenderers)
                                    .Field("invalidOffset", &T::invalidOffset)
                                    .Field("validOffset", &T::validOffset)
                                    .Field("previewLerpSpeed", &T::previewLerpSpeed)
                                    .Field("allowFortificationSnapTo", &T::allowFortificationSnapTo)
                                    .Field("snapToLayers", &T::snapToLayers)
                                    .Field("snapToCheckSize", &T::snapToCheckSize)
                                    .Field("useReference", &T::useReference))
            .RemoteMethod("AudioCue", &T::AudioCue)
            .RemoteMethod("AudioCancel", &T::AudioCancel);
    }
    TrapGadgetType<MagneticTrapGadget>("MagneticTrapGadget");
    TrapGadgetType<MahirGadget>("MahirGadget");
    // The two trap placeables below name TrapVolume as their base and so reach Placeable through
    // it. None of the three adds a field of its own.
    r::Type<TrapVolume>("TrapVolume").Base<Placeable>();
    r::Type<MagTrapPlaceable>("MagTrapPlaceable").Base<TrapVolume>();
    r::Type<MahirPlaceable>("MahirPlaceable").Base<TrapVolume>();

    // The three extra fields and the method belong to this gadget alone and are chained onto the
    // shared list. The temporary that DeployerType returns lives until the end of the whole
    // statement, so the chain is valid.
    DeployerType<NopGadget>("NopGadget")
        .Field("unactivatedAlpha", &NopGadget::unactivatedAlpha)
        .Field("hologramTimer", &NopGadget::hologramTimer)
        .Field("initAuxillaryCooldown", &NopGadget::initAuxillaryCooldown)
        .Method("OnNopBinderInitialized", &NopGadget::OnNopBinderInitialized);
    DeployerType<ReverseGadget>("ReverseGadget");
    r::Type<ReverseCanisterPlaceable>("ReverseCanisterPlaceable").Base<Placeable>();
    {
        using T = NopPlaceable;
        // Reflected without the Replicated wrapper, as it lists no remote method.
        r::Type<T>("NopPlaceable")
                                    .Base<Placeable>()
                                    .Field("scaledObject", &T::scaledObject)
                                    .Field("hologramRenderer", &T::hologramRenderer)
                                    .Field("gadgetCollider", &T::gadgetCollider)
                                    .Field("maxSize", &T::maxSize)
                                    .Field("blockingLayers", &T::blockingLayers)
                                    .Field("verticalRayCount", &T::verticalRayCount)
                                    .Field("checksPerFrame", &T::checksPerFrame)
                                    .Field("showDebugVisuals", &T::showDebugVisuals);
    }
    {
        using T = DevilPlaceableGadget;
        // Wrapped because CheckIfOperatorInRange sends "PlayerSpotted" by name to all clients; the
        // string there, the one in Awake and the one here have to agree.
        quelmark::Replicated<T>(r::Type<T>("DevilPlaceableGadget")
                                    .Base<Placeable>()
                                    .Field("collisionLayers", &T::collisionLayers)
                                    .Field("blockingLayers", &T::blockingLayers)
                                    .Field("rigidBody", &T::rigidBody)
                                    .Field("scanRadius", &T::scanRadius)
                                    .Field("stickSound", &T::stickSound)
                                    .Field("pingSound", &T::pingSound)
                                    .Field("detectLight", &T::detectLight)
                                    .Field("glowTime", &T::glowTime))
            .RemoteMethod("PlayerSpotted", &T::PlayerSpotted);
    }
    {
        using T = CheckForLayerDespawn;
        // Based on Component, not Placeable, since the check sits beside a placeable and refers to
        // it through the placeable field. "despawnParticle" is bound to the asset member, which
        // Awake resolves. OnPlace and OnRemoved are listed as plain methods and are called
        // locally.
        r::Type<T>("CheckForLayerDespawn")
            .Base<engine::Component>()
            .Field("checkLayerMask", &T::checkLayerMask)
            .Field("despawnParticle", &T::despawnParticleAsset)
            .Field("checkInterval", &T::checkInterval)
            .Field("sphereRadius", &T::sphereRadius)
            .Field("placeable", &T::placeable)
            .Method("OnPlace", &T::OnPlace)
            .Method("OnRemoved", &T::OnRemoved);
    }
}

}  // namespace quelmark::gadgets
