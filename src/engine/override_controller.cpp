/*
 * Keeps replacement clips for a base controller, keyed by the base's clip names, and answers which
 * clip plays in place of a base clip. Entries are written through SetOne, which checks the name
 * against the base; its callers then raise version_, the number that tells outside code of a
 * change. FromText builds the same object from JSON and loads the base first, because entries are
 * checked against its clips. Without a base, writes are refused and the listings come back empty.
 */
#include "engine/override_controller.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/asset_text.hpp"
#include "engine/log.hpp"

namespace engine {

using nlohmann::json;

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base, std::string n)
    : base_(std::move(base)) {
    name = std::move(n);
}

// The entries are keyed by the old base's clip names, so they are dropped with it. The version
// rises even when the same base is passed again.
void AnimatorOverrideController::SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> base) {
    base_ = std::move(base);
    overrides_.clear();
    ++version_;
}

AnimatorOverrideController::ClipPtr AnimatorOverrideController::Get(const std::string& baseClipName) const {
    for (auto& [n, c] : overrides_)
        if (n == baseClipName) return c;
    return nullptr;
}

// Keeps at most one entry per name and none with a null clip, so lookups can stop at the first
// match. Leaves version_ to the caller, which lets a batch raise it once. True means the name was
// accepted, even if a null clip found nothing to remove.
bool AnimatorOverrideController::SetOne(const std::string& baseClipName, ClipPtr clip) {
    if (!base_ || !base_->FindClip(baseClipName)) {
        Debug::LogWarningf("AnimatorOverrideController '{}': the base controller has no clip '{}'", name, baseClipName);
        return false;
    }
    auto it = std::find_if(overrides_.begin(), overrides_.end(), [&](auto& e) { return e.first == baseClipName; });
    if (!clip) {
        if (it != overrides_.end()) overrides_.erase(it);
    } else if (it != overrides_.end()) {
        it->second = std::move(clip);
    } else {
        overrides_.emplace_back(baseClipName, std::move(clip));
    }
    return true;
}

void AnimatorOverrideController::Set(const std::string& baseClipName, ClipPtr clip) {
    if (SetOne(baseClipName, std::move(clip))) ++version_;
}

// Counts the base's clips, overridden or not, which is also the number of pairs GetOverrides
// yields.
int AnimatorOverrideController::overridesCount() const { return base_ ? int(base_->animationClips().size()) : 0; }

void AnimatorOverrideController::GetOverrides(std::vector<Override>& out) const {
    out.clear();
    if (!base_) return;
    for (const AnimationClip* c : base_->animationClips()) out.emplace_back(c, Get(c->name));
}

void AnimatorOverrideController::ApplyOverrides(const std::vector<Override>& overrides) {
    bool changed = false;
    // SetOne stands left of the || so that it runs for every pair with an original; with changed
    // first, the short circuit would skip everything after the first accepted pair.
    for (auto& [original, clip] : overrides)
        if (original) changed = SetOne(original->name, clip) || changed;
    if (changed) ++version_;
}

void AnimatorOverrideController::ApplyOverrides(const std::vector<std::pair<std::string, ClipPtr>>& overrides) {
    bool changed = false;
    for (auto& [n, clip] : overrides) changed = SetOne(n, clip) || changed;
    if (changed) ++version_;
}

std::shared_ptr<const AnimationClip> AnimatorOverrideController::OverrideOf(const AnimationClip& baseClip) const {
    for (auto& [n, c] : overrides_)
        if (n == baseClip.name && c) return c;
    return nullptr;
}

std::vector<const AnimationClip*> AnimatorOverrideController::animationClips() const {
    std::vector<const AnimationClip*> out;
    if (!base_) return out;
    for (const AnimationClip* c : base_->animationClips()) {
        auto o = OverrideOf(*c);
        // The raw pointer outlives o because the entry in overrides_ still owns the clip;
        // replacing or removing that entry can leave it dangling.
        out.push_back(o ? o.get() : c);
    }
    return out;
}

std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::FromText(const std::string& text,
                                                                                 const std::string& source) {
    json doc;
    if (!asset_text::Parse(text, source, doc)) return nullptr;
    if (!doc.is_object()) {
        Debug::LogErrorf("{}: expected an override controller object", source);
        return nullptr;
    }
    const json* base = doc.contains("controller") ? &doc["controller"] : nullptr;
    if (!base || !base->is_object() || !base->contains("asset") || !(*base)["asset"].is_string()) {
        Debug::LogErrorf("{}: controller: expected {{\"asset\": \"address\"}} of the base controller", source);
        return nullptr;
    }
    AnimatorController::RegisterLoader();
    std::string address = (*base)["asset"].get<std::string>();
    auto h = LoadAsset<AnimatorController>(address);
    h.WaitForCompletion();
    // Take shared ownership before the handle is released, so the base does not depend on the
    // handle.
    std::shared_ptr<const AnimatorController> b = h.shared();
    h.Release();
    if (!b) {
        Debug::LogErrorf("{}: controller: the base controller '{}' could not be loaded", source, address);
        return nullptr;
    }
    auto c = std::make_shared<AnimatorOverrideController>(b, doc.contains("name") && doc["name"].is_string()
                                                                 ? doc["name"].get<std::string>()
                                                                 : source);
    if (doc.contains("overrides")) {
        const json& os = doc["overrides"];
        if (!os.is_array()) Debug::LogErrorf("{}: overrides: expected an array", source);
        // A value that is not an array is logged once and then skipped by the loop condition,
        // which leaves a controller without entries.
        for (size_t i = 0; os.is_array() && i < os.size(); ++i) {
            std::string place = fmt::format("overrides[{}]", i);
            const json& o = os[i];
            if (!o.is_object() || !o.contains("original") || !o["original"].is_string() || !o.contains("clip")) {
                Debug::LogErrorf("{}: {}: expected {{\"original\": \"clip name\", \"clip\": ...}}", source, place);
                continue;
            }
            std::string original = o["original"].get<std::string>();
            // SetOne checks this too, but here the message can name the file and the place.
            if (!b->FindClip(original)) {
                Debug::LogErrorf("{}: {}: the base controller has no clip '{}'", source, place, original);
                continue;
            }
            // If an original is repeated, the later clip wins.
            if (auto clip = ReadClipValue(o["clip"], source, place + ".clip")) c->Set(original, std::move(clip));
        }
    }
    return c;
}

void AnimatorOverrideController::RegisterLoader() {
    asset_text::RegisterLoaderOnce<AnimatorOverrideController>("animatorOverride", "an override controller");
}

}  // namespace engine
