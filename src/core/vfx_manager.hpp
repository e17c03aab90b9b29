#pragma once
// Effect preloading: while a level loads, the manager prepares one video player per video clip
// of the level package and instantiates the package's animated overlay effects inactive under
// its canvas; screens then play a prepared video into a raw image by name, or an effect by
// identity. The scene loader clears everything before the next base scene loads.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/effects/anim_vfx_entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/packaged_level.hpp"
#include "core/services/effects_fx_services.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/video.hpp"

namespace quelmark {

// Raised when the video preparation of a level has finished.
class VFXPreLoadFinishedEvent : public EventManager<VFXPreLoadFinishedEvent> {};

struct VFXAnimator {
    engine::Ref<AnimVFXEntity> entity;
    engine::AssetHandle<engine::Prefab> asyncOperationHandle;
};

class VFXManager : public SingletonMonoBehaviour<VFXManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Core.VFXManager";
    const char* typeName() const override { return "VFXManager"; }

    // Designer data.
    engine::Ref<engine::Canvas> localCanvas;
    engine::Ref<engine::RectTransform> verticalStretchHolder;

    // The name of the video most recently started.
    std::string currentPlaying;
    VFXPreLoadFinishedEvent vfxPreloadedFinished;
    std::map<std::string, engine::Ref<engine::VideoPlayer>> videoPlayers;
    std::vector<engine::AssetHandle<engine::VideoClip>> cachedClips;
    std::vector<std::pair<engine::Ref<engine::RawImage>, engine::RoutineHandle>> cachedCoroutineForImage;
    std::vector<std::pair<IdentityPtr, VFXAnimator>> cachedAnimators;

    // True once the video preparation of the current level has finished; false after a clear.
    bool finishedLoadingVFX() const { return finishedLoadingVFX_; }

    engine::Routine PreloadVideoPlayers(VideoClips clips);
    engine::Routine LoadClipFromAddressables(std::string address,
                                             std::function<void(std::shared_ptr<engine::VideoClip>)> callback);
    engine::Routine PreloadAnimators(std::vector<IdentityPtr> identities);
    // Plays a prepared effect; gives its interface image (nullptr when not prepared or it has none).
    engine::Image* PlayAnimator(const IdentityType& identity, float duration, std::function<void()> callback);
    engine::Routine AnimatorTimer(float duration, std::function<void()> callback);
    // Plays a prepared video into the image; duration 0 or less plays until the clip ends.
    void PlayClip(const std::string& videoName, engine::RawImage* image, std::function<void()> finished, bool loop,
                  float duration);
    engine::Routine PlayVideo(engine::Ref<engine::VideoPlayer> player, engine::Ref<engine::RawImage> image,
                              std::function<void()> callback, float duration);
    void ResetVFX();
    void ResetVFX(const std::vector<std::string>& names, const std::vector<engine::RawImage*>& images);
    void ClearVFX();

    // The registered playback routine of the image, if any.
    engine::RoutineHandle PlaybackOf(const engine::RawImage* image) const;
    // Render textures made for playbacks and not yet released.
    size_t renderTextureCount() const { return renderTextures_.size(); }

    void OnDestroy() override;

private:
    void Unregister(const engine::RawImage* image, bool stop);
    bool finishedLoadingVFX_ = false;
    std::vector<std::shared_ptr<engine::RenderTexture>> renderTextures_;
};

}  // namespace quelmark
