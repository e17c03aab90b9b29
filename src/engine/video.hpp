#pragma once
// Video playback. A VideoClip asset describes a clip (length, frame rate, size); a VideoPlayer
// component plays it into a render texture through a backend. The default backend keeps time
// only: preparing completes in the next frame, playback advances the frame counter with real
// time and the playback speed, and the end of a clip stops it or loops it. A decoder backend
// replaces it later with the same behaviour.
//
// A clip asset is a JSON object: {"length": 4.0, "frameRate": 30, "width": 1920, "height": 1080}.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/event.hpp"
#include "engine/gameobject.hpp"

namespace engine {

class RenderTexture;
class VideoPlayer;

class VideoClip {
public:
    std::string name;
    // The file the clip was read from.
    std::string originalPath;
    double length = 0;
    double frameRate = 30;
    int width = 0;
    int height = 0;

    uint64_t frameCount() const;
    // Registers the asset loader for clips (idempotent; done on first use of a player).
    static void RegisterLoader();
};

enum class VideoSource : int32_t { VideoClip = 0, Url = 1 };
enum class VideoRenderMode : int32_t { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3, APIOnly = 4 };
enum class VideoAudioOutputMode : int32_t { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };

// What a player asks of its backend. Calls come from the main thread.
class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // Begins preparing; calls player.NotifyPrepared() or player.NotifyError(text) when done.
    virtual void Prepare(VideoPlayer& player) = 0;
    virtual void Play(VideoPlayer& player) = 0;
    virtual void Pause(VideoPlayer& player) = 0;
    virtual void Stop(VideoPlayer& player) = 0;
    // Advances playback by one frame of the main loop.
    virtual void Tick(VideoPlayer& player, double realDeltaSeconds) = 0;
};

class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    VideoSource source = VideoSource::VideoClip;
    std::string url;
    bool playOnAwake = true;
    bool waitForFirstFrame = true;
    bool skipOnDrop = true;
    bool isLooping = false;
    float playbackSpeed = 1.0f;
    VideoRenderMode renderMode = VideoRenderMode::RenderTexture;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
    std::shared_ptr<RenderTexture> targetTexture;

    std::shared_ptr<VideoClip> clip() const { return clip_; }
    // A new clip drops the preparation of the old one.
    void SetClip(std::shared_ptr<VideoClip> c);

    // Error text of the backend (for example a missing clip).
    SerializableEvent<VideoPlayer*, std::string> errorReceived;
    SerializableEvent<VideoPlayer*> prepareCompleted;
    SerializableEvent<VideoPlayer*> loopPointReached;

    void Prepare();
    // Prepares first when needed and starts once prepared.
    void Play();
    void Pause();
    // Stops, rewinds and drops the preparation.
    void Stop();

    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_; }
    // The frame being shown; -1 before the first one. Setting it seeks.
    int64_t frame() const { return frame_; }
    void SetFrame(int64_t f);
    double time() const { return time_; }
    void SetTime(double t);
    uint64_t frameCount() const { return clip_ ? clip_->frameCount() : 0; }
    double length() const { return clip_ ? clip_->length : 0; }

    // Backends report through these.
    void NotifyPrepared();
    void NotifyError(const std::string& message);
    // Sets the playhead; the backend's clock.
    void AdvanceTo(double seconds, int64_t frame);
    void SetPlaying(bool playing) { playing_ = playing; }

    // The backend of players created from now on: the service of this key, else the timed default.
    struct BackendFactoryService {
        using ServiceValue = std::function<std::unique_ptr<VideoBackend>()>;
    };

    // playOnAwake starts playback when the player starts (after its creator has set it up).
    void Start() override;
    void OnDisable() override;
    void Update() override;
    const char* typeName() const override { return "VideoPlayer"; }

private:
    std::unique_ptr<VideoBackend> backend_;
    std::shared_ptr<VideoClip> clip_;
    bool prepared_ = false;
    bool preparing_ = false;
    bool playing_ = false;
    bool playPending_ = false;  // Play() was called before preparation completed
    int64_t frame_ = -1;
    double time_ = 0;
};

// The default backend: time only, no pixels.
class TimedVideoBackend : public VideoBackend {
public:
    void Prepare(VideoPlayer& player) override;
    void Play(VideoPlayer& player) override;
    void Pause(VideoPlayer& player) override;
    void Stop(VideoPlayer& player) override;
    void Tick(VideoPlayer& player, double realDeltaSeconds) override;

private:
    int prepareFrames_ = -1;  // frames left until preparation completes
};

}  // namespace engine
