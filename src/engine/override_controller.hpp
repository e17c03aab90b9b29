#pragma once
// Override controllers: a base controller whose states play other clips. Entries are keyed
// by the base's clip names; an entry replaces the clip of every state that plays that clip
// (its length, loop flag, curves and events). Made in code from a base, or loaded by address
// (asset type label "animatorOverride"):
//
//   { "name": "Shotgun Arms", "controller": {"asset": "animators/arms"},
//     "overrides": [ {"original": "Reload", "clip": {"asset": "clips/shotgun_reload"}},
//                    {"original": "Idle", "clip": { "name": "ShotgunIdle", "length": 2, "loop": true }} ] }
//
// Animators take one wherever they take a controller; writing an entry of an override that
// animators play changes what they play from their next step, keeping each layer's
// normalised time.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.hpp"

namespace engine {

class AnimatorOverrideController : public RuntimeAnimatorController {
public:
    using ClipPtr = std::shared_ptr<const AnimationClip>;
    // (base clip, its override or nullptr), one pair per distinct base clip name.
    using Override = std::pair<const AnimationClip*, ClipPtr>;

    AnimatorOverrideController() = default;
    explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> base, std::string name = "");

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return base_; }
    // A new base forgets every entry.
    void SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> base);

    // The override of the named base clip, or nullptr.
    ClipPtr Get(const std::string& baseClipName) const;
    // Sets (nullptr: removes) the override of the named base clip. A name the base does not
    // have gives one warning and changes nothing.
    void Set(const std::string& baseClipName, ClipPtr clip);

    class Entry {
    public:
        Entry(AnimatorOverrideController& c, std::string name) : c_(c), name_(std::move(name)) {}
        Entry& operator=(ClipPtr clip) {
            c_.Set(name_, std::move(clip));
            return *this;
        }
        operator ClipPtr() const { return c_.Get(name_); }
        const AnimationClip* operator->() const { return c_.Get(name_).get(); }

    private:
        AnimatorOverrideController& c_;
        std::string name_;
    };
    Entry operator[](const std::string& baseClipName) { return Entry(*this, baseClipName); }
    ClipPtr operator[](const std::string& baseClipName) const { return Get(baseClipName); }

    int overridesCount() const;
    void GetOverrides(std::vector<Override>& out) const;
    // Writes every pair (by the base clip's name); one version change for the lot.
    void ApplyOverrides(const std::vector<Override>& overrides);
    void ApplyOverrides(const std::vector<std::pair<std::string, ClipPtr>>& overrides);

    std::shared_ptr<const AnimationClip> OverrideOf(const AnimationClip& baseClip) const override;
    std::vector<const AnimationClip*> animationClips() const override;
    uint64_t version() const override { return version_; }

    // Parses an override file; bad entries are logged with the file and the place and skipped.
    static std::shared_ptr<AnimatorOverrideController> FromText(const std::string& text, const std::string& source);
    static void RegisterLoader();

private:
    bool SetOne(const std::string& baseClipName, ClipPtr clip);

    std::shared_ptr<const AnimatorController> base_;
    std::vector<std::pair<std::string, ClipPtr>> overrides_;
    uint64_t version_ = 1;
};

}  // namespace engine
