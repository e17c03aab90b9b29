/*
 * Prepares video players and animated overlay effects ahead of use, then plays them on request.
 * The preload coroutines fill videoPlayers, cachedClips and cachedAnimators, and the play methods
 * look entries up there, so a name or identity that was not prepared gives no playback. Each
 * running video is a coroutine registered against its target image, which lets a new clip, a reset
 * or the end of the clip find the right entry. Resetting stops playbacks but keeps what was
 * prepared, while ClearVFX releases it all, after which the preloads have to run again.
 */
#include "core/vfx_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark {

using engine::Debug::Log;
using engine::Debug::LogError;

// Loads the clips one after another, each awaited before the next begins. The clips parameter is a
// by-value copy because the coroutine outlives the call that made it. An empty list still sets the
// flag and raises the event, so listeners hear about a level without videos too. The event means
// that the pass has ended, not that each clip loaded.
engine::Routine VFXManager::PreloadVideoPlayers(VideoClips clips) {
    if (clips.empty()) {
        finishedLoadingVFX_ = true;
        vfxPreloadedFinished.Invoke();
        co_return;
    }
    for (auto& [name, record] : clips) {
        engine::GameObject* go = engine::GameObject::Create(name, gameObject().scene());
        go->transform().SetParent(&transform(), false);
        engine::Ref<engine::VideoPlayer> player(go->AddComponent<engine::VideoPlayer>());

        auto failed = std::make_shared<bool>(false);
        engine::Delegate<engine::VideoPlayer*, std::string> onError(
            [failed](engine::VideoPlayer*, const std::string& message) {
                LogError(message);
                *failed = true;
            });

        // The callback writes to this local by reference. The local lives in the coroutine frame,
        // and the load is awaited in the same loop pass, so it must not be moved into a narrower
        // scope.
        std::shared_ptr<engine::VideoClip> clip;
        std::function<void(std::shared_ptr<engine::VideoClip>)> keep = [&clip](std::shared_ptr<engine::VideoClip> c) {
            clip = std::move(c);
        };
        engine::Routine load = LoadClipFromAddressables(record ? record->videoClipPath : std::string(), keep);
        co_await std::move(load);

        // The load can take many frames and the object may be destroyed meanwhile. The player is
        // not in videoPlayers yet, so this reference is the only way to notice.
        if (!player) {
            LogError("Video clip is null: " + name);
            continue;
        }
        player->errorReceived.AddListener(onError);
        player->source = engine::VideoSource::VideoClip;
        player->playOnAwake = false;
        player->skipOnDrop = false;
        player->renderMode = engine::VideoRenderMode::RenderTexture;
        player->audioOutputMode = engine::VideoAudioOutputMode::None;
        player->SetClip(clip);
        player->playbackSpeed = record ? record->playSpeed : 1.0f;
        player->Prepare();

        videoPlayers[name] = player;
        if (*failed || !clip) LogError("Video clip is null: " + name);
        if (player) player->errorReceived.RemoveListener(onError);
    }
    finishedLoadingVFX_ = true;
    vfxPreloadedFinished.Invoke();
}

// Reports through the callback exactly once when it runs to its end: with the clip on success,
// with nullptr when the load throws, fails or yields nothing.
engine::Routine VFXManager::LoadClipFromAddressables(std::string address,
                                                     std::function<void(std::shared_ptr<engine::VideoClip>)> callback) {
    engine::VideoClip::RegisterLoader();
    engine::AssetHandle<engine::VideoClip> handle;
    try {
        handle = engine::LoadAsset<engine::VideoClip>(address);
    } catch (...) {
        engine::Debug::LogCurrentException();
        if (callback) callback(nullptr);
        co_return;
    }
    while (!handle.isDone() && !handle.failed()) co_await engine::NextFrame{};
    if (handle.failed() || !handle.result()) {
        handle.Release();
        if (callback) callback(nullptr);
        co_return;
    }
    // Keeps the asset handle until ClearVFX releases it. The failure paths above release theirs or
    // never got one.
    cachedClips.push_back(handle);
    auto clip = handle.shared();
    Log("I preloaded :) " + clip->originalPath);
    if (callback) callback(std::move(clip));
}

// An empty identity, a repeated one or a prefab without AnimVFXEntity is skipped and the loop goes
// on. A failed load or instantiation ends the whole pass, so later identities stay unprepared,
// while effects already cached remain usable.
engine::Routine VFXManager::PreloadAnimators(std::vector<IdentityPtr> identities) {
    for (const IdentityPtr& identity : identities) {
        if (!identity) {
            LogError("Failed to load animator controller: an empty identity in the list");
            continue;
        }
        // Effects are matched by addressableHashTableID, not by pointer, so two identity objects
        // with the same ID count as one effect. PlayAnimator searches with the same key.
        bool prepared = std::any_of(cachedAnimators.begin(), cachedAnimators.end(), [&](const auto& e) {
            return e.first->addressableHashTableID == identity->addressableHashTableID;
        });
        if (prepared) {
            // A package that names one effect twice: the effect is prepared once.
            engine::Debug::LogWarningf("Effect {} is already prepared", identity->GetName());
            continue;
        }
        const std::string path = identity->address();
        engine::AssetHandle<engine::Prefab> handle;
        try {
            handle = engine::LoadAsset<engine::Prefab>(path);
        } catch (...) {
            engine::Debug::LogCurrentException();
            LogError("Failed to load animator controller: " + path);
            co_return;
        }
        while (!handle.isDone() && !handle.failed()) co_await engine::NextFrame{};
        if (handle.failed() || !handle.result()) {
            handle.Release();
            LogError("Failed to load animator controller: " + path);
            co_return;
        }
        engine::GameObject* go = engine::Instantiate(*handle.result(), &transform());
        if (!go) {
            handle.Release();
            LogError("Failed to load animator controller: " + path);
            co_return;
        }
        if (localCanvas) go->transform().SetParent(&localCanvas->transform());
        // Scale and position are local to the parent, so they are reset only after the move under
        // the canvas.
        go->transform().SetLocalScale(engine::Vector3::one());
        go->transform().SetLocalPosition(engine::Vector3::zero());
        auto* entity = go->GetComponent<AnimVFXEntity>();
        Log("I preloaded :) " + go->GetName());
        if (!entity) {
            LogError("Effect " + path + " has no AnimVFXEntity; it is not prepared");
            engine::Destroy(go);
            handle.Release();
            continue;
        }
        // The handle is stored beside the instance so that both are given up together, in
        // PlayAnimator or ClearVFX.
        cachedAnimators.push_back({identity, VFXAnimator{engine::Ref<AnimVFXEntity>(entity), handle}});
        go->SetActive(false);
    }
}

engine::Image* VFXManager::PlayAnimator(const IdentityType& identity, float duration, std::function<void()> callback) {
    auto it = std::find_if(cachedAnimators.begin(), cachedAnimators.end(), [&](const auto& e) {
        return e.first->addressableHashTableID == identity.addressableHashTableID;
    });
    if (it == cachedAnimators.end()) return nullptr;
    AnimVFXEntity* entity = it->second.entity.get();
    if (!entity) {
        // Destroyed since it was prepared: forget it, so the next level can prepare it again.
        engine::Debug::LogWarningf("Effect {} was destroyed after it was prepared", identity.GetName());
        it->second.asyncOperationHandle.Release();
        cachedAnimators.erase(it);
        return nullptr;
    }
    // Prepared effects wait inactive, so the object is switched on before its animators receive
    // their trigger.
    entity->gameObject().SetActive(true);
    for (auto& animator : entity->animators)
        if (animator) animator->SetTrigger("Start");
    StartRoutine(AnimatorTimer(duration, std::move(callback)));
    return entity->GetComponent<engine::Image>();
}

engine::Routine VFXManager::AnimatorTimer(float duration, std::function<void()> callback) {
    co_await engine::WaitSecondsRealtime{duration};
    if (callback) callback();
}

engine::RoutineHandle VFXManager::PlaybackOf(const engine::RawImage* image) const {
    for (auto& [img, handle] : cachedCoroutineForImage)
        if (img.identity() == image) return handle;
    return {};
}

// Pass stop as true to cancel a playback from outside, and false when the playback removes its own
// entry and must still run its callback. PlayClip clears the old entry before adding one, so the
// first match is enough, and returning at once avoids using the erased iterator.
void VFXManager::Unregister(const engine::RawImage* image, bool stop) {
    for (auto it = cachedCoroutineForImage.begin(); it != cachedCoroutineForImage.end(); ++it) {
        if (it->first.identity() != image) continue;
        if (stop) StopRoutine(it->second);
        cachedCoroutineForImage.erase(it);
        return;
    }
}

void VFXManager::PlayClip(const std::string& videoName, engine::RawImage* image, std::function<void()> finished,
                          bool loop, float duration) {
    auto it = videoPlayers.find(videoName);
    if (it == videoPlayers.end() || !it->second) return;
    if (!image) {
        LogError("PlayClip: no image to play the video " + videoName + " into");
        return;
    }
    // The image's previous playback is cancelled here, and its finished callback does not run.
    Unregister(image, true);
    currentPlaying = videoName;
    it->second->isLooping = loop;
    engine::RoutineHandle handle = StartRoutine(PlayVideo(it->second, image, std::move(finished), duration));
    // A routine that already ended inside StartRoutine is not registered, since it has passed the
    // point where it would remove its own entry.
    if (handle.running()) cachedCoroutineForImage.push_back({engine::Ref<engine::RawImage>(image), handle});
}

engine::Routine VFXManager::PlayVideo(engine::Ref<engine::VideoPlayer> player, engine::Ref<engine::RawImage> image,
                                      std::function<void()> callback, float duration) {
    float timer = 0;
    if (!player || !image) co_return;
    player->SetFrame(0);
    engine::Rect r = image->rectTransform().rect();
    engine::RenderTextureDescriptor d;
    // With the default rounding mode a width of 844.5 gives 844 and 845.5 gives 846.
    d.width = static_cast<int>(std::nearbyint(r.width));  // halves to even
    d.height = static_cast<int>(std::nearbyint(r.height));
    d.depthBufferBits = 0;
    d.graphicsFormat = engine::GraphicsFormat::R8G8B8A8_SRGB;
    d.depthStencilFormat = engine::GraphicsFormat::D16_UNorm;
    d.useMipMap = false;
    d.autoGenerateMips = false;
    d.msaaSamples = 1;
    d.enableRandomWrite = true;
    auto texture = std::make_shared<engine::RenderTexture>(d);
    texture->Create();
    // Each playback creates its own texture, held here until ClearVFX, so the image can keep
    // showing the last frame after the clip ends.
    renderTextures_.push_back(texture);
    image->texture = texture;
    player->targetTexture = texture;

    while (player && player->frame() > 0) co_await engine::NextFrame{};
    while (player && !player->isPrepared()) co_await engine::NextFrame{};
    if (!player) co_return;
    player->Play();
    engine::Debug::Logf("PLaying video: {0}, width: {1}, height: {2}", player->clip() ? player->clip()->name : "null",
                        r.width, r.height);
    // The time limit is checked once per frame, so playback can overrun it slightly. With duration
    // 1 and frames of 0.4 s the timer reads 0.4, 0.8, then 1.2, and the loop ends there.
    while (player && player->isPlaying() && !(duration > 0 && timer >= duration)) {
        timer += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    // Done before the callback: a clip the callback starts into the same image (or on the same
    // player) is the image's playback from then on.
    Unregister(image.identity() ? static_cast<const engine::RawImage*>(image.identity()) : nullptr, false);
    // Pausing comes before the callback, because the callback may start this same player again and
    // a later pause would halt the new clip.
    if (player) player->Pause();
    if (callback) callback();
}

// Stopped playbacks do not call their finished callbacks. Players, clips and textures stay, so
// PlayClip works again straight away.
void VFXManager::ResetVFX() {
    for (auto& [name, player] : videoPlayers)
        if (player) player->Pause();
    for (auto& [image, handle] : cachedCoroutineForImage) StopRoutine(handle);
    cachedCoroutineForImage.clear();
}

void VFXManager::ResetVFX(const std::vector<std::string>& names, const std::vector<engine::RawImage*>& images) {
    for (const auto& name : names) {
        auto it = videoPlayers.find(name);
        if (it != videoPlayers.end() && it->second) it->second->Pause();
    }
    // Names and images are handled independently: pausing a player does not end its coroutine's
    // registration, so pass the image as well.
    for (engine::RawImage* image : images) Unregister(image, true);
}

void VFXManager::ClearVFX() {
    finishedLoadingVFX_ = false;
    for (auto& [name, player] : videoPlayers) {
        if (!player) continue;
        player->Stop();
        engine::Destroy(&player->gameObject());
    }
    for (auto& clip : cachedClips) clip.Release();
    for (auto& [identity, effect] : cachedAnimators) {
        if (effect.entity) engine::Destroy(&effect.entity->gameObject());
        if (effect.asyncOperationHandle.isValid()) effect.asyncOperationHandle.Release();
    }
    for (auto& t : renderTextures_) t->Release();
    renderTextures_.clear();
    // Ends playbacks and pending AnimatorTimer waits alike, so none of their callbacks fire after
    // the clear.
    StopAllRoutines();
    cachedAnimators.clear();
    cachedClips.clear();
    cachedCoroutineForImage.clear();
    videoPlayers.clear();
}

void VFXManager::OnDestroy() {
    SingletonMonoBehaviour<VFXManager>::OnDestroy();
    ClearVFX();
}

}  // namespace quelmark

#include "core/event_fields.hpp"
#include "engine/reflect.hpp"

// Exposes the designer fields and the finished event; the containers filled at run time are left
// out.
QM_REFLECT(QmVFXManager) {
    using T = quelmark::VFXManager;
    engine::reflect::Type<T>("VFXManager")
        .Base<engine::Component>()
        .Field("destroyable", &T::destroyable)
        .Field("localCanvas", &T::localCanvas)
        .Field("verticalStretchHolder", &T::verticalStretchHolder)
        .Field("vfxPreloadedFinished", &T::vfxPreloadedFinished);
}
