/*
 * Gathers the core layer's type registrations behind one call. Each QM_REFLECT_DECLARE names a
 * registration function that a QM_REFLECT block defines in the source file of its type, and
 * RegisterCoreTypes calls every one of them, along with the grouped functions that the headers
 * declare. For example, QM_REFLECT_DECLARE(QmAudioLoadData) announces QmReflect_QmAudioLoadData,
 * whose body stands in audio_load_data.cpp. The declarations sit at global scope because the
 * QM_REFLECT blocks do too; inside namespace quelmark they would name different functions.
 */
#include "core/core_types.hpp"

#include "core/lighting_load_data.hpp"
#include "core/login_boot.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/authentication.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/drone_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/effects/screen_fx.hpp"
#include "core/effects/trigger_debris_component.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/influence_grid_services.hpp"
#include "core/services/match_hud_settings.hpp"
#include "engine/camera.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"

// World markers and the HUD's marker display.
QM_REFLECT_DECLARE(QmCompassMarker);
QM_REFLECT_DECLARE(QmMarkerBase);
QM_REFLECT_DECLARE(QmPingInfoMarker);
QM_REFLECT_DECLARE(QmAreaToCaptureMarker);
QM_REFLECT_DECLARE(QmMarkerMaintainer);
QM_REFLECT_DECLARE(QmDistanceBasedMarkerMaintainer);
QM_REFLECT_DECLARE(QmMarkerManager);
QM_REFLECT_DECLARE(QmCompass);
QM_REFLECT_DECLARE(QmGameplayUIManager);
QM_REFLECT_DECLARE(QmFortificationPopupBinder);
QM_REFLECT_DECLARE(QmShowPopupOnTrigger);
QM_REFLECT_DECLARE(QmOperatorShowcaseEntity);
QM_REFLECT_DECLARE(QmTimedActionHandler);
QM_REFLECT_DECLARE(QmMobileHUDRoot);
QM_REFLECT_DECLARE(QmHudSymbolIndicator);
// The order of the declarations has no effect. This type and the next are declared after the HUD
// types, yet they are the first two that RegisterCoreTypes registers.
QM_REFLECT_DECLARE(QmStartUp);
QM_REFLECT_DECLARE(QmFrameDelayManager);
// Effects, animation events, helpers, interface utilities and timed effects.
QM_REFLECT_DECLARE(QmVFXManager);
QM_REFLECT_DECLARE(QmAnimVFXEntity);
QM_REFLECT_DECLARE(QmVFXVideoClip);
QM_REFLECT_DECLARE(QmGlobalFmodEvent);
QM_REFLECT_DECLARE(QmCustomRoomSpatializer);
QM_REFLECT_DECLARE(QmGlobalFmodSnapshot);
QM_REFLECT_DECLARE(QmAnimationEventAudioProxy);
QM_REFLECT_DECLARE(QmUseableAudioHandler);
QM_REFLECT_DECLARE(QmVoiceLineManifest);
QM_REFLECT_DECLARE(QmAnimationEventHandler);
// The spelling becomes part of the function's name, so the declaration, the call below and the
// QM_REFLECT block must agree letter for letter, or the program does not link.
QM_REFLECT_DECLARE(QmWallFortifcationEvents);
QM_REFLECT_DECLARE(QmFortificationAnimEventListeners);
QM_REFLECT_DECLARE(QmGadgetEvents);
QM_REFLECT_DECLARE(QmToggleLayerOverride);
QM_REFLECT_DECLARE(QmRunAnimationLerpCoroutine);
QM_REFLECT_DECLARE(QmAdvertyPlacement);
QM_REFLECT_DECLARE(QmTrackAdvertyAd);
QM_REFLECT_DECLARE(QmMeshCombineManager);
QM_REFLECT_DECLARE(QmButtonExtension);
QM_REFLECT_DECLARE(QmSimpleIPointerButton);
QM_REFLECT_DECLARE(QmCooldownButton);
QM_REFLECT_DECLARE(QmScrollInOutElement);
QM_REFLECT_DECLARE(QmMassFadeWorker);
QM_REFLECT_DECLARE(QmSingleFadeWorker);
QM_REFLECT_DECLARE(QmResistOverAlpha);
QM_REFLECT_DECLARE(QmLocalizationImageSwapping);
QM_REFLECT_DECLARE(QmVirtualControlsDisabler);
QM_REFLECT_DECLARE(QmCycleSprites);
QM_REFLECT_DECLARE(QmDisableObjectOnTimer);
QM_REFLECT_DECLARE(QmBillboardScript);
QM_REFLECT_DECLARE(QmSimpleIconObject);
QM_REFLECT_DECLARE(QmSpriteIdentity);
QM_REFLECT_DECLARE(QmPostProcessingDetector);
// Audio: engine sources and filters, the middleware's components, the volume applier.
QM_REFLECT_DECLARE(QmAudioSource);
QM_REFLECT_DECLARE(QmStudioListener);
QM_REFLECT_DECLARE(QmAudioLoadData);

namespace quelmark {

// A type with its own QM_REFLECT block needs two entries here, a declaration above and a call in
// this body. With the declaration alone the program still builds, but this function does not
// register the type. There is no guard against a second run: a repeated call goes through the
// whole list again, so repeating it relies on each registration tolerating that.
void RegisterCoreTypes() {
    QmReflect_QmStartUp();
    QmReflect_QmFrameDelayManager();
    // This call and the next are ordinary functions from the included headers, not macro-made
    // ones, so they have no QM_REFLECT_DECLARE above.
    RegisterSaveAndSettingsTypes();
    RegisterLightingLoadDataTypes();
    // The engine's own types are registered from here as well, so a caller of RegisterCoreTypes
    // need not make these two calls itself.
    engine::RegisterPresentationTypes();
    engine::RegisterCameraTypes();
    QmReflect_QmPostProcessingDetector();
    QmReflect_QmAudioSource();
    QmReflect_QmStudioListener();
    QmReflect_QmAudioLoadData();
    QmReflect_QmVFXManager();
    QmReflect_QmAnimVFXEntity();
    QmReflect_QmVFXVideoClip();
    QmReflect_QmGlobalFmodEvent();
    QmReflect_QmCustomRoomSpatializer();
    QmReflect_QmGlobalFmodSnapshot();
    QmReflect_QmAnimationEventAudioProxy();
    QmReflect_QmUseableAudioHandler();
    QmReflect_QmVoiceLineManifest();
    QmReflect_QmAnimationEventHandler();
    QmReflect_QmWallFortifcationEvents();
    QmReflect_QmFortificationAnimEventListeners();
    QmReflect_QmGadgetEvents();
    QmReflect_QmToggleLayerOverride();
    QmReflect_QmRunAnimationLerpCoroutine();
    QmReflect_QmAdvertyPlacement();
    QmReflect_QmTrackAdvertyAd();
    QmReflect_QmMeshCombineManager();
    QmReflect_QmButtonExtension();
    QmReflect_QmSimpleIPointerButton();
    QmReflect_QmCooldownButton();
    QmReflect_QmScrollInOutElement();
    QmReflect_QmMassFadeWorker();
    QmReflect_QmSingleFadeWorker();
    QmReflect_QmResistOverAlpha();
    QmReflect_QmLocalizationImageSwapping();
    QmReflect_QmVirtualControlsDisabler();
    QmReflect_QmCycleSprites();
    QmReflect_QmDisableObjectOnTimer();
    QmReflect_QmBillboardScript();
    QmReflect_QmSimpleIconObject();
    QmReflect_QmSpriteIdentity();
    QmReflect_QmCompassMarker();
    QmReflect_QmMarkerBase();
    QmReflect_QmPingInfoMarker();
    QmReflect_QmAreaToCaptureMarker();
    QmReflect_QmMarkerMaintainer();
    QmReflect_QmDistanceBasedMarkerMaintainer();
    QmReflect_QmMarkerManager();
    QmReflect_QmCompass();
    QmReflect_QmGameplayUIManager();
    QmReflect_QmFortificationPopupBinder();
    QmReflect_QmShowPopupOnTrigger();
    QmReflect_QmOperatorShowcaseEntity();
    QmReflect_QmTimedActionHandler();
    QmReflect_QmMobileHUDRoot();
    QmReflect_QmHudSymbolIndicator();

    // From here on each call stands for a group kept by its own module. A type added inside one of
    // these functions needs no new line in this file.
    RegisterSceneLoadingTypes();
    RegisterAuthenticationTypes();
    RegisterHitServiceTypes();
    RegisterTriggerDebrisType();
    RegisterScreenFXTypes();
    RegisterGadgetServiceTypes();
    RegisterDestructionServiceTypes();
    RegisterInfluenceGridServiceTypes();
    RegisterMatchHUDSettingsType();
}

}  // namespace quelmark
