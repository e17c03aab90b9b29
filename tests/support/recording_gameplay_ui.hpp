#pragma once
// A HUD manager for tests of the layers below the match HUD: it keeps what the match flow, the
// player character and the weapons ask of the HUD (hit pointers, banners, selection toggles,
// blood-screen resets, hit-marker pulses, pings, subtitles, button changes) so a
// test can read it. Banners complete after their fade-in, duration and fade-out on the
// engine's clock; at most two subtitles show, each counted down for its duration, a third
// waits while the oldest shown makes room.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/services/hud_services.hpp"
#include "core/services/localization_services.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "engine/time.hpp"

namespace quelmark {

class RecordingGameplayUIManager : public GameplayUIManager {
public:
    struct HitImage {
        engine::Vector3 offenderPosition;
        engine::Ref<engine::GameObject> victim;
    };
    struct Banner {
        std::string text;  // the text shown (the key's text for a key of 0 or more)
        float duration = 0;
        int languageKey = -1;
        bool completed = false;
    };
    struct PingAsked {
        bool hasTouch = false;
        int fingerId = -1;
        engine::Vector2 position{0, 0};
        int kind = -1;  // the input's integer kind (the ping wheel's), -1 without one
    };
    struct Subtitle {
        int translationID = 0;
        float duration = 0;
        std::string text;  // QuickFetch(translationID)
        float remaining = 0;
    };
    struct ButtonChange {
        std::string name;
        bool visible = false;
    };
    struct KindButtonChange {
        StreamObjectType kind;
        bool visible = false;
    };

    // The banner's fade in and fade out (seconds each).
    float fadeSeconds = 0.25f;
    int hitMarkerPulses = 0;
    int criticalHitMarkerPulses = 0;
    std::vector<PingAsked> pingRequests;

    void RenderHitImage(engine::Vector3 offenderPosition, engine::GameObject* victim) override {
        hitImages_.push_back({offenderPosition, engine::Ref<engine::GameObject>(victim)});
    }
    void OnShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                          int languageKey) override {
        Banner banner;
        banner.text = languageKey >= 0 ? Localization::QuickFetch(languageKey) : text;
        banner.duration = duration;
        banner.languageKey = languageKey;
        banners_.push_back(std::move(banner));
        StartRoutine(BannerRoutine(banners_.size() - 1, std::move(completed), duration));
    }
    void InitializeSelectionUI(bool enable) override { selectionUI_.push_back(enable); }
    void ResetFX() override { ++resetFX_; }
    void PulseHitMarker(bool criticalHit) override {
        ++hitMarkerPulses;
        if (criticalHit) ++criticalHitMarkerPulses;
    }
    void PingPosition(const std::any* customData) override {
        PingAsked asked;
        if (const auto* touch = customData ? std::any_cast<engine::Touch>(customData) : nullptr)
            asked = {true, touch->fingerId, touch->position};
        if (const auto* kind = customData ? std::any_cast<int>(customData) : nullptr) asked.kind = *kind;
        pingRequests.push_back(asked);
    }

    const std::vector<HitImage>& hitImages() const { return hitImages_; }
    const std::vector<Banner>& banners() const { return banners_; }
    const std::vector<bool>& selectionUICalls() const { return selectionUI_; }
    int resetFXCalls() const { return resetFX_; }

    void OnPlaySubtitle(int translationID, float duration) override {
        if (activeSubtitles_.size() < 2) {
            ShowSubtitle({translationID, duration, {}, 0});
            return;
        }
        queuedSubtitles_.push_back({translationID, duration, {}, 0});
        // The oldest shown fades out; the queue's first takes its slot.
        activeSubtitles_.erase(activeSubtitles_.begin());
        ShowSubtitle(queuedSubtitles_.front());
        queuedSubtitles_.erase(queuedSubtitles_.begin());
    }
    void OnStopSubtitle(int translationID) override {
        for (auto it = activeSubtitles_.rbegin(); it != activeSubtitles_.rend(); ++it)
            if (it->translationID == translationID) {
                activeSubtitles_.erase(std::next(it).base());
                return;
            }
    }
    void Update() override {
        const float dt = engine::Time::deltaTime();
        for (auto it = activeSubtitles_.begin(); it != activeSubtitles_.end();) {
            it->remaining -= dt;
            it = it->remaining <= 0 ? activeSubtitles_.erase(it) : std::next(it);
        }
        while (activeSubtitles_.size() < 2 && !queuedSubtitles_.empty()) {
            ShowSubtitle(queuedSubtitles_.front());
            queuedSubtitles_.erase(queuedSubtitles_.begin());
        }
    }
    const std::vector<Subtitle>& activeSubtitles() const { return activeSubtitles_; }
    const std::vector<Subtitle>& queuedSubtitles() const { return queuedSubtitles_; }

    // Every EnableButtonEvent (true) / HideButtonEvent (false) since enabled, in order (the
    // latest 1024), and the last state per button name.
    const std::vector<ButtonChange>& buttonChanges() const { return buttonChanges_; }
    std::optional<bool> buttonVisible(const std::string& name) const {
        auto it = buttonStates_.find(name);
        if (it == buttonStates_.end()) return std::nullopt;
        return it->second;
    }
    // Every UpdateButton since enabled, in order (the latest 256), and the last state per kind.
    const std::vector<KindButtonChange>& kindButtonChanges() const { return kindButtonChanges_; }
    std::optional<bool> kindButtonVisible(StreamObjectType kind) const {
        auto it = kindButtonStates_.find(static_cast<int32_t>(kind));
        if (it == kindButtonStates_.end()) return std::nullopt;
        return it->second;
    }

    const char* typeName() const override { return "RecordingGameplayUIManager"; }

protected:
    void OnEnableButton(std::string name) override { RecordButton(std::move(name), true); }
    void OnHideButton(std::string name) override { RecordButton(std::move(name), false); }
    void OnUpdateButton(StreamObjectType kind, bool visible) override {
        kindButtonStates_[static_cast<int32_t>(kind)] = visible;
        PushBounded(kindButtonChanges_, KindButtonChange{kind, visible}, 256);
    }

private:
    template <class V, class T>
    static void PushBounded(std::vector<V>& list, T&& value, size_t limit) {
        if (list.size() >= limit) list.erase(list.begin());
        list.push_back(std::forward<T>(value));
    }
    void RecordButton(std::string name, bool visible) {
        buttonStates_[name] = visible;
        PushBounded(buttonChanges_, ButtonChange{std::move(name), visible}, 1024);
    }
    void ShowSubtitle(Subtitle subtitle) {
        subtitle.text = Localization::QuickFetch(subtitle.translationID);
        subtitle.remaining = subtitle.duration;
        activeSubtitles_.push_back(std::move(subtitle));
    }
    engine::Routine BannerRoutine(size_t index, std::function<void()> completed, float duration) {
        // Fade in, stay for the duration (none for 0), fade out.
        co_await engine::WaitSeconds{fadeSeconds};
        if (duration > 0) co_await engine::WaitSeconds{duration};
        co_await engine::WaitSeconds{fadeSeconds};
        if (index < banners_.size()) banners_[index].completed = true;
        if (completed) {
            try {
                completed();
            } catch (...) {
                engine::Debug::LogCurrentException();
            }
        }
    }

    std::vector<HitImage> hitImages_;
    std::vector<Banner> banners_;
    std::vector<bool> selectionUI_;
    int resetFX_ = 0;
    std::vector<Subtitle> activeSubtitles_;
    std::vector<Subtitle> queuedSubtitles_;
    std::vector<ButtonChange> buttonChanges_;
    std::map<std::string, bool> buttonStates_;
    std::vector<KindButtonChange> kindButtonChanges_;
    std::map<int32_t, bool> kindButtonStates_;
};

}  // namespace quelmark
