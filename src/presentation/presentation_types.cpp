/*
 * Enters the presentation layer's types into the reflection registry and brings up the managers
 * that layer keeps for the whole process. The declaration list names hooks defined outside this
 * translation unit, and RegisterPresentationTypes calls them one by one in the same order, so a
 * new type needs a line in both lists. The two Create functions look at existing state before they
 * act: the surface table is filled only when it is empty, and the debris set is made only while
 * there is no DebrisManager.
 */
#include "presentation/presentation_types.hpp"

#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "presentation/audio/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio/voice_line_manager.hpp"
#include "presentation/cutscene/cutscene_pieces.hpp"
#include "presentation/effects/debris_manager.hpp"

// These declarations stand at global scope because the QM_REFLECT blocks that define the hooks do
// too. Inside quelmark::presentation they would name different functions and the link would fail.
// The calls below still find them, since name lookup goes outwards from the namespace.
QM_REFLECT_DECLARE(QmAudioSpatializerJobs);
QM_REFLECT_DECLARE(QmPresentationAudioManager);
QM_REFLECT_DECLARE(QmPlaylistPlayer);
QM_REFLECT_DECLARE(QmMusicPlaylistData);
QM_REFLECT_DECLARE(QmAmbientSoundGenerator);
QM_REFLECT_DECLARE(QmPassOcclusionDataToEmitter);
QM_REFLECT_DECLARE(QmDetectRoom);
QM_REFLECT_DECLARE(QmWorldReverbVolumes);
QM_REFLECT_DECLARE(QmAmbientSoundManager);
QM_REFLECT_DECLARE(QmVoiceLineManager);
QM_REFLECT_DECLARE(QmWorldAudioPlayerLoop);
QM_REFLECT_DECLARE(QmWorldAudioPlayerOneShot);
QM_REFLECT_DECLARE(QmFmodAudioPlayer);
QM_REFLECT_DECLARE(QmMusicBusProxy);
QM_REFLECT_DECLARE(QmAudioProxy);
QM_REFLECT_DECLARE(QmTimelineSubtitles);
QM_REFLECT_DECLARE(QmMapIntroText);
QM_REFLECT_DECLARE(QmLightTimer);
QM_REFLECT_DECLARE(QmTriggerSecureAreaColorChange);
QM_REFLECT_DECLARE(QmWallScreenSpriteController);
QM_REFLECT_DECLARE(QmCinematicStarter);
QM_REFLECT_DECLARE(QmInitializeTimelineToGamemode);
QM_REFLECT_DECLARE(QmTriggerCameraMove);
QM_REFLECT_DECLARE(QmTurnOffRigidbody);
QM_REFLECT_DECLARE(QmCollisionParticleComponent);
QM_REFLECT_DECLARE(QmDebrisManager);
QM_REFLECT_DECLARE(QmImpactScript);
QM_REFLECT_DECLARE(QmShowHit);
QM_REFLECT_DECLARE(QmWeaponDisplay);
QM_REFLECT_DECLARE(QmConsoleToGUI);
QM_REFLECT_DECLARE(QmEditorSpawner);
QM_REFLECT_DECLARE(QmTestAIEntity);
QM_REFLECT_DECLARE(QmFindFarObjects);
QM_REFLECT_DECLARE(QmDisableTest);
QM_REFLECT_DECLARE(QmLerpBetweenRotations);
QM_REFLECT_DECLARE(QmTestFrameDelay);
QM_REFLECT_DECLARE(QmSimpleMovementController);
QM_REFLECT_DECLARE(QmWebScript);
QM_REFLECT_DECLARE(QmBezierCurveTest);
QM_REFLECT_DECLARE(QmSceneLikeCamera);
QM_REFLECT_DECLARE(QmTestScript);
QM_REFLECT_DECLARE(QmFmodLoopTest);
QM_REFLECT_DECLARE(QmFmodOneShotTest);
QM_REFLECT_DECLARE(QmTestAddressableAnimationClip);
QM_REFLECT_DECLARE(QmTestBankModifying);
QM_REFLECT_DECLARE(QmTestDroneBounce);
QM_REFLECT_DECLARE(QmTestShaderSettings);
QM_REFLECT_DECLARE(QmPositionGizmo);
QM_REFLECT_DECLARE(QmTestRaygun);
// The text after Qm has to match the alias used at the definition letter for letter, here with a
// lower-case r, because the macro builds the function name from it.
QM_REFLECT_DECLARE(QmrotTemp);
QM_REFLECT_DECLARE(QmPlayerModelIdentityType);
QM_REFLECT_DECLARE(QmCharacterLOD);
QM_REFLECT_DECLARE(QmConstantRotation);
QM_REFLECT_DECLARE(QmLookAtCamera);
QM_REFLECT_DECLARE(QmLookAtPlayer);
QM_REFLECT_DECLARE(QmSimpleFollowTransform);
QM_REFLECT_DECLARE(QmAlignGameObjects);
QM_REFLECT_DECLARE(QmBlinkingInteractive);
QM_REFLECT_DECLARE(QmSimpleCumulativeTrigger);
QM_REFLECT_DECLARE(QmSimpleOnTrigger);
QM_REFLECT_DECLARE(QmMaterialSwapper);
QM_REFLECT_DECLARE(QmConvertBase64ToTexture);
QM_REFLECT_DECLARE(QmVFXAnimationClip);
QM_REFLECT_DECLARE(QmAnimationClipToPlayProperties);
QM_REFLECT_DECLARE(QmVFXAnimationHandler);
QM_REFLECT_DECLARE(QmMatchFoundVFX);
QM_REFLECT_DECLARE(QmMatchEndScreenSetting);
QM_REFLECT_DECLARE(QmMatchStatusVFX);
QM_REFLECT_DECLARE(QmMatchTimerVFX);
QM_REFLECT_DECLARE(QmVideoSwapper);
QM_REFLECT_DECLARE(QmBackgroundAdjuster);
QM_REFLECT_DECLARE(QmBackgroundPanning);
QM_REFLECT_DECLARE(QmVFXButton);

namespace quelmark::presentation {

namespace {
// Shared by the load and the error text, so the message names the very address that was tried.
constexpr const char* kDebrisSetAddress = "prefabs/effects/DebrisManager";
}  // namespace

// Calling each hook by name fixes the moment and order of registration, which static initialisers
// in separate translation units would not. A type declared above but left out here still compiles
// and is simply not registered by this function, while a call to a hook that has no definition
// stops the link.
void RegisterPresentationTypes() {
    QmReflect_QmAudioSpatializerJobs();
    QmReflect_QmPresentationAudioManager();
    QmReflect_QmPlaylistPlayer();
    QmReflect_QmMusicPlaylistData();
    QmReflect_QmAmbientSoundGenerator();
    QmReflect_QmPassOcclusionDataToEmitter();
    QmReflect_QmDetectRoom();
    QmReflect_QmWorldReverbVolumes();
    QmReflect_QmAmbientSoundManager();
    QmReflect_QmVoiceLineManager();
    QmReflect_QmWorldAudioPlayerLoop();
    QmReflect_QmWorldAudioPlayerOneShot();
    QmReflect_QmFmodAudioPlayer();
    QmReflect_QmMusicBusProxy();
    QmReflect_QmAudioProxy();
    QmReflect_QmTimelineSubtitles();
    QmReflect_QmMapIntroText();
    QmReflect_QmLightTimer();
    QmReflect_QmTriggerSecureAreaColorChange();
    QmReflect_QmWallScreenSpriteController();
    QmReflect_QmCinematicStarter();
    QmReflect_QmInitializeTimelineToGamemode();
    QmReflect_QmTriggerCameraMove();
    QmReflect_QmTurnOffRigidbody();
    QmReflect_QmCollisionParticleComponent();
    QmReflect_QmDebrisManager();
    QmReflect_QmImpactScript();
    QmReflect_QmShowHit();
    QmReflect_QmWeaponDisplay();
    QmReflect_QmConsoleToGUI();
    QmReflect_QmEditorSpawner();
    QmReflect_QmTestAIEntity();
    QmReflect_QmFindFarObjects();
    QmReflect_QmDisableTest();
    QmReflect_QmLerpBetweenRotations();
    QmReflect_QmTestFrameDelay();
    QmReflect_QmSimpleMovementController();
    QmReflect_QmWebScript();
    QmReflect_QmBezierCurveTest();
    QmReflect_QmSceneLikeCamera();
    QmReflect_QmTestScript();
    QmReflect_QmFmodLoopTest();
    QmReflect_QmFmodOneShotTest();
    QmReflect_QmTestAddressableAnimationClip();
    QmReflect_QmTestBankModifying();
    QmReflect_QmTestDroneBounce();
    QmReflect_QmTestShaderSettings();
    QmReflect_QmPositionGizmo();
    QmReflect_QmTestRaygun();
    QmReflect_QmrotTemp();
    QmReflect_QmPlayerModelIdentityType();
    QmReflect_QmCharacterLOD();
    QmReflect_QmConstantRotation();
    QmReflect_QmLookAtCamera();
    QmReflect_QmLookAtPlayer();
    QmReflect_QmSimpleFollowTransform();
    QmReflect_QmAlignGameObjects();
    QmReflect_QmBlinkingInteractive();
    QmReflect_QmSimpleCumulativeTrigger();
    QmReflect_QmSimpleOnTrigger();
    QmReflect_QmMaterialSwapper();
    QmReflect_QmConvertBase64ToTexture();
    QmReflect_QmVFXAnimationClip();
    QmReflect_QmAnimationClipToPlayProperties();
    QmReflect_QmVFXAnimationHandler();
    QmReflect_QmMatchFoundVFX();
    QmReflect_QmMatchEndScreenSetting();
    QmReflect_QmMatchStatusVFX();
    QmReflect_QmMatchTimerVFX();
    QmReflect_QmVideoSwapper();
    QmReflect_QmBackgroundAdjuster();
    QmReflect_QmBackgroundPanning();
    QmReflect_QmVFXButton();
    // An ordinary function rather than a QmReflect_ hook, so it has no entry in the declaration
    // list above.
    RegisterTimelineSubtitlesTrack();
}

void CreateAudioManagers() {
    // The shipped surface table: each impact material under its own name, the tags the map
    // scenes give their floors and walls.
    AudioManager* audio = AudioManager::instance();
    // A table that already has entries is kept as it is. The null test comes first, so with no
    // audio manager the table is skipped and the voice lines below are still brought up.
    if (audio && audio->impactMaterials.empty()) audio->ResetImpactMaterials();
    // The returned manager is not needed here; the call is made for its effect of bringing the
    // manager up.
    VoiceLineManager::instance();
}

void CreateDebrisSet() {
    // A manager that already exists, wherever it came from, ends the call, so repeated calls do
    // not stack up debris sets.
    if (DebrisManager::instance()) return;
    engine::GameObject* go = engine::Instantiate(std::string(kDebrisSetAddress));
    // Two failures share this branch: no object was made at all, or one was made that carries no
    // DebrisManager. Nothing records the failure, so a later call tries again.
    if (!go || !go->GetComponent<DebrisManager>()) {
        engine::Debug::LogErrorf("The debris set {} could not be made", kDebrisSetAddress);
        // Only the second failure leaves an object behind. It is destroyed so that a set without
        // its manager does not stay in the scene.
        if (go) engine::Destroy(go);
        return;
    }
    // Reached only by a set that passed the check, so a failed one is never marked to outlive its
    // scene.
    engine::DontDestroyOnLoad(go);
}

}  // namespace quelmark::presentation
