/*
 * Plays clips by keeping a playhead that a replaceable backend moves. Play goes through Prepare
 * when needed; the backend answers with NotifyPrepared or NotifyError, and a remembered Play then
 * starts. Update hands the unscaled frame time to the backend's Tick, which reports the new
 * position through AdvanceTo. The player owns the state flags, while the timed backend holds just
 * a countdown for preparation and reads clip, speed and playing state from the player.
 */
#include "engine/video.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/asset_text.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {

template <class T>
bool ReadOptional(const nlohmann::json& j, const char* key, T& out, std::string& error, const std::string& path) {
    // An absent key leaves `out` untouched, so the clip keeps its member default; a key that is
    // present but null is refused like a text.
    if (!j.contains(key)) return true;
    const auto& v = j[key];
    if (!v.is_number()) {
        error = fmt::format("{}: '{}' must be a number", path, key);
        return false;
    }
    out = v.get<T>();
    return true;
}
}  // namespace

uint64_t VideoClip::frameCount() const {
    if (length <= 0 || frameRate <= 0) return 0;
    // The small addend absorbs rounding just below a whole frame: 0.29 s at 100 frames per second
    // multiplies to 28.999999999999996 and still counts as 29.
    return static_cast<uint64_t>(std::floor(length * frameRate + 1e-9));
}

void VideoClip::RegisterLoader() {
    static const bool once = [] {
        Assets::RegisterLoader<VideoClip>(
            "video", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
                nlohmann::json j;
                if (!ParseAuthoredJson(text, j, path, error)) return nullptr;
                if (!j.is_object()) {
                    error = fmt::format("{}: expected an object describing the clip", path);
                    return nullptr;
                }
                auto clip = std::make_shared<VideoClip>();
                clip->originalPath = path;
                clip->name = asset_text::FileStem(path);
                if (!ReadOptional(j, "length", clip->length, error, path) ||
                    !ReadOptional(j, "frameRate", clip->frameRate, error, path) ||
                    !ReadOptional(j, "width", clip->width, error, path) ||
                    !ReadOptional(j, "height", clip->height, error, path))
                    return nullptr;
                // Length 0 passes and gives a clip without frames; a frame rate of 0 does not.
                if (!std::isfinite(clip->length) || clip->length < 0 || !std::isfinite(clip->frameRate) ||
                    clip->frameRate <= 0 || clip->frameRate > 1000 || clip->width < 0 || clip->height < 0) {
                    error = fmt::format("{}: clip length, frame rate or size out of range", path);
                    return nullptr;
                }
                return clip;
            });
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- player

VideoPlayer::VideoPlayer() {
    VideoClip::RegisterLoader();
    if (const auto* f = FindService<BackendFactoryService>(); f && *f) backend_ = (*f)();
    // The factory may be absent, empty or return null; this fallback keeps backend_ set, which the
    // unchecked calls below rely on.
    if (!backend_) backend_ = std::make_unique<TimedVideoBackend>();
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> c) {
    if (c == clip_) return;
    // Stopping comes before the swap, so the backend still sees the old clip; the new one waits
    // for another Play.
    if (prepared_ || preparing_ || playing_) Stop();
    clip_ = std::move(c);
}

void VideoPlayer::Prepare() {
    if (prepared_ || preparing_) return;
    if (source == VideoSource::VideoClip && !clip_) {
        NotifyError("VideoPlayer cannot play a clip that is not set");
        return;
    }
    if (source == VideoSource::Url && url.empty()) {
        NotifyError("VideoPlayer cannot play an empty URL");
        return;
    }
    // Set before the call, because a backend may report from inside Prepare and NotifyPrepared
    // ignores reports while preparing_ is false.
    preparing_ = true;
    backend_->Prepare(*this);
}

void VideoPlayer::Play() {
    if (playing_) return;
    if (!prepared_) {
        // Recorded even if preparation is already running and Prepare returns at once; NotifyError
        // clears it when preparation fails.
        playPending_ = true;
        Prepare();
        return;
    }
    playing_ = true;
    if (frame_ < 0) frame_ = 0;
    backend_->Play(*this);
}

void VideoPlayer::Pause() {
    playPending_ = false;
    if (!playing_) return;
    playing_ = false;
    backend_->Pause(*this);
}

void VideoPlayer::Stop() {
    bool wasActive = prepared_ || preparing_ || playing_;
    playing_ = false;
    playPending_ = false;
    prepared_ = false;
    preparing_ = false;
    frame_ = -1;
    time_ = 0;
    // The flags are already cleared here, so a late NotifyPrepared is ignored. A repeated Stop
    // does not reach the backend.
    if (wasActive) backend_->Stop(*this);
}

void VideoPlayer::SetFrame(int64_t f) {
    f = std::max<int64_t>(0, f);
    uint64_t n = frameCount();
    // With 120 frames, a request for 500 lands on 119; with a count of 0 there is no upper limit.
    if (n > 0) f = std::min<int64_t>(f, int64_t(n) - 1);
    frame_ = f;
    time_ = clip_ && clip_->frameRate > 0 ? double(f) / clip_->frameRate : 0;
}

void VideoPlayer::SetTime(double t) {
    if (!std::isfinite(t) || t < 0) t = 0;
    if (length() > 0) t = std::min(t, length());
    time_ = t;
    frame_ = clip_ && clip_->frameRate > 0 ? int64_t(std::floor(t * clip_->frameRate)) : 0;
}

void VideoPlayer::NotifyPrepared() {
    if (!preparing_) return;
    preparing_ = false;
    prepared_ = true;
    prepareCompleted.InvokeGuarded(this);
    // Checked after the event, since a listener may pause, stop or destroy the player.
    if (playPending_ && alive()) {
        playPending_ = false;
        Play();
    }
}

void VideoPlayer::NotifyError(const std::string& message) {
    preparing_ = false;
    playPending_ = false;
    errorReceived.InvokeGuarded(this, message);
}

void VideoPlayer::AdvanceTo(double seconds, int64_t f) {
    time_ = seconds;
    frame_ = f;
}

void VideoPlayer::Start() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() { backend_->Tick(*this, Time::unscaledDeltaTime()); }

// ---------------------------------------------------------------- timed backend

void TimedVideoBackend::Prepare(VideoPlayer&) { prepareFrames_ = 1; }

void TimedVideoBackend::Play(VideoPlayer&) {}

void TimedVideoBackend::Pause(VideoPlayer&) {}

void TimedVideoBackend::Stop(VideoPlayer&) { prepareFrames_ = -1; }

void TimedVideoBackend::Tick(VideoPlayer& player, double dt) {
    if (prepareFrames_ > 0 && --prepareFrames_ == 0) {
        prepareFrames_ = -1;
        // A pending Play starts inside this call, and the same Tick then goes on to advance the
        // playhead by dt.
        player.NotifyPrepared();
    }
    if (!player.isPlaying() || !player.clip()) return;
    const VideoClip& clip = *player.clip();
    double t = player.time() + std::max(0.0, dt) * std::max(0.0f, player.playbackSpeed);
    bool reachedEnd = clip.length > 0 && t >= clip.length;
    if (reachedEnd) {
        if (player.isLooping) {
            // For a 4 s clip at 30 frames per second, 3.5 s plus a 0.75 s step gives 4.25, which
            // wraps to 0.25 and frame 7. A step longer than the clip wraps correctly too, but
            // raises one event.
            t = std::fmod(t, clip.length);
        } else {
            t = clip.length;
            // Clears the playing flag without Stop, so the player stays prepared and rests on the
            // last frame.
            player.SetPlaying(false);
        }
    }
    int64_t f = int64_t(std::floor(t * clip.frameRate));
    if (uint64_t n = clip.frameCount(); n > 0) f = std::min<int64_t>(f, int64_t(n) - 1);
    player.AdvanceTo(t, f);
    // Raised last: a listener may set another clip and so release the one `clip` refers to.
    if (reachedEnd) player.loopPointReached.InvokeGuarded(&player);
}

}  // namespace engine

using QmVideoPlayer = engine::VideoPlayer;
QM_REFLECT(QmVideoPlayer) {
    engine::reflect::Type<engine::VideoPlayer>("VideoPlayer")
        .Base<engine::Component>()
        .Field("playOnAwake", &engine::VideoPlayer::playOnAwake)
        .Field("isLooping", &engine::VideoPlayer::isLooping)
        .Field("playbackSpeed", &engine::VideoPlayer::playbackSpeed)
        .Field("url", &engine::VideoPlayer::url);
}
