/*
 * Reads timelines from JSON and plays them through a director component. Playing first makes sure
 * the asset is loaded, then builds a graph: one state per unmuted track plus a single time-ordered
 * list of markers. Each step then applies the tracks at the current time and fires the markers
 * passed since the previous step. Behaviours, signal reactions and event handlers can stop the
 * director from inside these steps, so a generation number changes with each build and teardown,
 * and loops compare it before going on. The graph refers to tracks by index into the asset, so the
 * asset must not change while a graph exists.
 */
#include "engine/timeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/animator.hpp"
#include "engine/asset_text.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/reflect_json.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

using nlohmann::json;

namespace {

// What a custom track type supplies: the clip type whose reflected fields the JSON may set, the
// factory for its clips, and a hook run while the graph is built.
struct TrackTypeInfo {
    std::type_index clipType = typeid(void);
    TimelineClipFactory make;
    TimelineTrackHook hook;
};

// A function-local static is constructed on first use, so registrations made during static
// initialisation find a ready map. Map entries do not move on insertion, which lets FromText hold
// a pointer to one while it reads a track.
std::map<std::string, TrackTypeInfo>& TrackTypes() {
    static std::map<std::string, TrackTypeInfo> m;
    return m;
}

// The type is tested first because get<double> throws on a value such as a string.
bool Finite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Lets a track be bound either to a game object or to one of its components. Null, a destroyed
// object and an object of another kind all give null, which callers treat as unbound.
GameObject* ObjectOf(Object* o) {
    if (!o || !o->alive()) return nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}

}  // namespace

// Registering a name again replaces the earlier entry. FromText compares the built-in names first,
// so an entry called Activation, Animation or Signal is not reached from there.
void RegisterTimelineTrackType(const std::string& name, std::type_index clipType, TimelineClipFactory make,
                               TimelineTrackHook onCreateGraph) {
    TrackTypes()[name] = {clipType, std::move(make), std::move(onCreateGraph)};
}

// ---------------------------------------------------------------- asset

double TimelineAsset::duration() const {
    // Markers count as well as clips: with the last clip ending at 4 and a marker at 5, the
    // timeline lasts 5 seconds. With neither, it lasts 0.
    double d = 0;
    for (auto& t : tracks) {
        for (auto& c : t.clips) d = std::max(d, c.end());
        for (auto& m : t.markers) d = std::max(d, m.time);
    }
    return d;
}

const TimelineTrack* TimelineAsset::GetOutputTrack(int index) const {
    return index >= 0 && index < int(tracks.size()) ? &tracks[size_t(index)] : nullptr;
}

std::shared_ptr<TimelineAsset> TimelineAsset::FromText(const std::string& text, const std::string& source) {
    json doc;
    if (!asset_text::Parse(text, source, doc)) return nullptr;
    if (!doc.is_object()) {
        Debug::LogErrorf("{}: expected a timeline object", source);
        return nullptr;
    }
    (void)reflect::AllTypes();  // runs queued registrations (custom clip types)
    auto asset = std::make_shared<TimelineAsset>();
    asset->name = doc.contains("name") && doc["name"].is_string() ? doc["name"].get<std::string>() : source;
    // Faults below the top level are logged with their place, such as tracks[1].clips[0], and cost
    // only that value, clip, marker or track. The asset is still returned with the rest; null is
    // kept for text that does not parse or is not an object.
    auto err = [&](const std::string& place, const std::string& msg) {
        Debug::LogError(fmt::format("{}: {}: {}", source, place, msg));
    };
    if (!doc.contains("tracks") || !doc["tracks"].is_array()) {
        err("tracks", "expected an array of tracks");
        return asset;
    }
    const json& ts = doc["tracks"];
    for (size_t ti = 0; ti < ts.size(); ++ti) {
        std::string tplace = fmt::format("tracks[{}]", ti);
        const json& tj = ts[ti];
        if (!tj.is_object() || !tj.contains("type") || !tj["type"].is_string()) {
            err(tplace, "expected a track {\"type\": \"...\", \"name\": \"...\"}");
            continue;
        }
        TimelineTrack track;
        track.type = tj["type"].get<std::string>();
        const TrackTypeInfo* custom = nullptr;
        if (track.type == "Activation") {
            track.kind = TimelineTrackKind::Activation;
        } else if (track.type == "Animation") {
            track.kind = TimelineTrackKind::Animation;
        } else if (track.type == "Signal") {
            track.kind = TimelineTrackKind::Signal;
        } else if (auto it = TrackTypes().find(track.type); it != TrackTypes().end()) {
            track.kind = TimelineTrackKind::Custom;
            custom = &it->second;
        } else {
            err(tplace, fmt::format("unknown track type '{}'", track.type));
            continue;
        }
        // Bindings can match by name, so two unnamed tracks of the same type share a name and are
        // both matched by a binding to it.
        track.name = tj.contains("name") && tj["name"].is_string() ? tj["name"].get<std::string>() : track.type;
        if (tj.contains("muted")) {
            if (tj["muted"].is_boolean())
                track.muted = tj["muted"].get<bool>();
            else
                err(tplace, "'muted' must be true or false");
        }
        if (tj.contains("postPlayback")) {
            std::string p = tj["postPlayback"].is_string() ? tj["postPlayback"].get<std::string>() : "";
            if (p == "active") track.postPlayback = PostPlaybackState::Active;
            else if (p == "inactive") track.postPlayback = PostPlaybackState::Inactive;
            else if (p == "revert") track.postPlayback = PostPlaybackState::Revert;
            else err(tplace, "'postPlayback' must be \"active\", \"inactive\" or \"revert\"");
        }
        if (tj.contains("clips")) {
            const json& cs = tj["clips"];
            if (!cs.is_array()) err(tplace + ".clips", "expected an array");
            // The array test is repeated in the loop condition because the error above does not
            // leave the block.
            for (size_t ci = 0; cs.is_array() && ci < cs.size(); ++ci) {
                std::string cplace = fmt::format("{}.clips[{}]", tplace, ci);
                const json& cj = cs[ci];
                if (!cj.is_object()) {
                    err(cplace, "expected a clip object");
                    continue;
                }
                TimelineClip clip;
                bool ok = true;
                // Reads one optional number. A missing key keeps the clip's default, and the first
                // bad value clears ok, which makes the remaining calls return at once, so a clip
                // logs at most one error here. A start of 0 is accepted while a speed of 0 is
                // refused, since the speed is a divisor below.
                auto num = [&](const char* key, double& out, bool positive) {
                    if (!ok || !cj.contains(key)) return;
                    if (!Finite(cj[key])) {
                        err(cplace, fmt::format("'{}' must be a number", key));
                        ok = false;
                        return;
                    }
                    double v = cj[key].get<double>();
                    if (positive ? !(v > 0) : v < 0) {
                        err(cplace, fmt::format("'{}' must be {}, got {}", key, positive ? "above 0" : "0 or more", v));
                        ok = false;
                        return;
                    }
                    out = v;
                };
                num("start", clip.start, false);
                num("duration", clip.duration, false);
                num("clipIn", clip.clipIn, false);
                num("speed", clip.timeScale, true);
                if (!ok) continue;
                if (cj.contains("displayName") && cj["displayName"].is_string())
                    clip.displayName = cj["displayName"].get<std::string>();
                // The natural length of the clip's content, used when the file gives no positive
                // duration.
                double own = 0;
                if (track.kind == TimelineTrackKind::Animation) {
                    if (!cj.contains("clip")) {
                        err(cplace, "an animation clip needs a \"clip\"");
                        continue;
                    }
                    clip.animation = ReadClipValue(cj["clip"], source, cplace + ".clip");
                    if (!clip.animation) continue;
                    // Three seconds of animation at speed 2 fill 1.5 seconds of the timeline.
                    own = clip.animation->length / clip.timeScale;
                    if (clip.displayName.empty()) clip.displayName = clip.animation->name;
                } else if (custom) {
                    // The factory returns the clip and, through this pointer, the address that
                    // ReadFields writes the JSON fields to.
                    void* registered = nullptr;
                    clip.asset = custom->make(&registered);
                    if (!clip.asset) {
                        err(cplace, "the track type made no clip");
                        continue;
                    }
                    if (cj.contains("fields")) {
                        const reflect::TypeInfo* ti = reflect::Find(custom->clipType);
                        if (!ti) {
                            err(cplace, fmt::format("the clips of track type '{}' have no registered fields", track.type));
                        } else {
                            reflect::ReadContext ctx;
                            ctx.file = source;
                            ctx.place = cplace + ".fields";
                            reflect::ReadFields(*ti, registered, cj["fields"], ctx);
                            ctx.ResolveDeferred();
                        }
                    }
                    own = clip.asset->duration();
                } else if (track.kind == TimelineTrackKind::Signal) {
                    err(cplace, "signal tracks hold markers, not clips");
                    continue;
                }
                // Falls back from the stated duration to the content's own length, then to the
                // default. Activation clips have no length of their own, and a custom clip may
                // report an infinite one; both end at the default.
                if (!(clip.duration > 0)) clip.duration = own > 0 && std::isfinite(own) ? own : kDefaultClipDuration;
                track.clips.push_back(std::move(clip));
            }
        }
        if (tj.contains("markers")) {
            const json& ms = tj["markers"];
            if (!ms.is_array()) err(tplace + ".markers", "expected an array");
            for (size_t mi = 0; ms.is_array() && mi < ms.size(); ++mi) {
                std::string mplace = fmt::format("{}.markers[{}]", tplace, mi);
                const json& mj = ms[mi];
                // The order matters: each test makes the following lookup or conversion valid.
                if (!mj.is_object() || !mj.contains("signal") || !mj["signal"].is_string() ||
                    mj["signal"].get<std::string>().empty() || !mj.contains("time") || !Finite(mj["time"])) {
                    err(mplace, "expected a marker {\"time\": t, \"signal\": \"Name\"}");
                    continue;
                }
                if (mj["time"].get<double>() < 0) {
                    err(mplace, "a marker's time must be 0 or more");
                    continue;
                }
                track.markers.push_back({mj["time"].get<double>(), mj["signal"].get<std::string>()});
            }
            // A stable sort keeps markers at the same time in file order.
            std::stable_sort(track.markers.begin(), track.markers.end(),
                             [](const TimelineMarker& a, const TimelineMarker& b) { return a.time < b.time; });
        }
        asset->tracks.push_back(std::move(track));
    }
    return asset;
}

void TimelineAsset::RegisterLoader() { asset_text::RegisterLoaderOnce<TimelineAsset>("timeline", "a timeline"); }

// ---------------------------------------------------------------- signal receiver

bool SignalReceiver::OnNotify(const std::string& signal) {
    bool any = false;
    for (size_t i = 0; i < reactions.size(); ++i) {
        if (reactions[i].signal != signal) continue;
        any = true;
        reactions[i].reaction.InvokeGuarded();
        if (!alive()) break;
    }
    return any;
}

// Finds the first entry for the signal or adds an empty one. The reference points into a vector,
// so a later call that adds an entry can invalidate it.
SerializableEvent<>& SignalReceiver::GetReaction(const std::string& signal) {
    for (auto& r : reactions)
        if (r.signal == signal) return r.reaction;
    reactions.push_back({signal, {}});
    return reactions.back().reaction;
}

// ---------------------------------------------------------------- director

TimelineDirector::TimelineDirector() {
    // Both loaders must be known before EnsureAsset asks for a timeline by address.
    TimelineAsset::RegisterLoader();
    AnimationClip::RegisterLoader();
}

TimelineDirector::~TimelineDirector() { handle_.Release(); }

void TimelineDirector::Raise(SerializableEvent<TimelineDirector*>& ev) { ev.InvokeGuarded(this); }

// Loads the referenced timeline on first need and blocks until it is there. A failure is
// remembered, so the error is logged once and later calls return false without another try until
// SetPlayableAsset clears the flag. An empty reference also returns false but does not count as a
// failure, a difference Awake depends on.
bool TimelineDirector::EnsureAsset() {
    if (asset_) return true;
    if (assetFailed_ || playableAssetReference.empty()) return false;
    handle_ = LoadAsset<TimelineAsset>(playableAssetReference.address);
    handle_.WaitForCompletion();
    asset_ = handle_.shared();
    if (!asset_) {
        assetFailed_ = true;
        Debug::LogErrorf("TimelineDirector on '{}': the timeline '{}' could not be loaded", GetName(),
                         playableAssetReference.address);
        return false;
    }
    warned_.assign(asset_->tracks.size(), 0);
    return true;
}

void TimelineDirector::SetPlayableAsset(std::shared_ptr<const TimelineAsset> asset) {
    if (asset == asset_) return;
    // The old graph has to go first: its teardown looks up tracks in asset_ by index, and those
    // indices mean nothing in the new asset.
    if (graphBuilt_ || state_ != PlayState::Stopped) Stop();
    asset_ = std::move(asset);
    assetFailed_ = false;
    warned_.assign(asset_ ? asset_->tracks.size() : 0, 0);
    time_ = initialTime;
}

Object* TimelineDirector::BindingFor(int trackIndex) const {
    if (!asset_ || trackIndex < 0 || trackIndex >= int(asset_->tracks.size())) return nullptr;
    const std::string& name = asset_->tracks[size_t(trackIndex)].name;
    // Searched from the back, so the latest entry wins when several fit. An entry with a track
    // name is compared by name alone; one without is compared by index.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        bool match = it->track.empty() ? it->trackIndex == trackIndex : it->track == name;
        if (match) return it->target.get();
    }
    return nullptr;
}

// Carries changed bindings into a graph that is already built. Without one, tracks_ is empty and
// nothing happens, since BuildGraph looks the bindings up itself.
void TimelineDirector::RefreshBindings() {
    for (auto& ts : tracks_) {
        ts.binding = Ref<Object>(BindingFor(ts.index));
        // Covers an activation track that had no object when the graph was built: its active state
        // is noted now, before evaluation can change it.
        if (GameObject* go = ObjectOf(ts.binding.get()); go && !ts.haveWasActive &&
            asset_->tracks[size_t(ts.index)].kind == TimelineTrackKind::Activation) {
            ts.wasActive = go->activeSelf();
            ts.haveWasActive = true;
        }
        for (auto& c : ts.clips)
            if (c.behaviour) c.behaviour->binding = ts.binding;
        if (ts.curves) ts.curves->Clear();
    }
}

// Removes the earlier entry for this index so that repeated calls do not pile up. Entries by name
// stay, but the new one is last and therefore wins.
void TimelineDirector::SetGenericBinding(int trackIndex, Object* target) {
    std::erase_if(bindings, [&](const TimelineBinding& b) { return b.track.empty() && b.trackIndex == trackIndex; });
    bindings.push_back({std::string(), trackIndex, Ref<Object>(target)});
    RefreshBindings();
}

void TimelineDirector::SetGenericBinding(const std::string& trackName, Object* target) {
    std::erase_if(bindings, [&](const TimelineBinding& b) { return b.track == trackName; });
    bindings.push_back({trackName, -1, Ref<Object>(target)});
    RefreshBindings();
}

// Tracks are compared by address, so the pointer has to come from the director's current asset; a
// copy of a track is not found.
void TimelineDirector::SetGenericBinding(const TimelineTrack* track, Object* target) {
    if (!asset_ || !track) return;
    for (size_t i = 0; i < asset_->tracks.size(); ++i)
        if (&asset_->tracks[i] == track) return SetGenericBinding(int(i), target);
    Debug::LogWarningf("TimelineDirector on '{}': the track is not one of its timeline's", GetName());
}

Object* TimelineDirector::GetGenericBinding(int trackIndex) const {
    // Muted tracks have no state in the graph, so they fall through to the binding list.
    if (graphBuilt_)
        for (auto& ts : tracks_)
            if (ts.index == trackIndex) return ts.binding.get();
    return BindingFor(trackIndex);
}

// Warns once per track. The flags outlive the graph, so playing the same timeline again does not
// repeat the message. The result is false in every case.
bool TimelineDirector::WarnBinding(int trackIndex, const char* what) {
    if (trackIndex >= 0 && size_t(trackIndex) < warned_.size() && !warned_[size_t(trackIndex)]) {
        warned_[size_t(trackIndex)] = 1;
        Debug::LogWarningf("TimelineDirector on '{}': track '{}' {}; it is skipped", GetName(),
                           asset_->tracks[size_t(trackIndex)].name, what);
    }
    return false;
}

void TimelineDirector::BuildGraph() {
    // Tells an EvaluateAt or FireMarkers still running further up the call stack that its track
    // states are gone.
    ++generation_;
    tracks_.clear();
    markers_.clear();
    graphBuilt_ = true;
    if (!asset_) return;
    if (warned_.size() != asset_->tracks.size()) warned_.assign(asset_->tracks.size(), 0);
    for (size_t i = 0; i < asset_->tracks.size(); ++i) {
        const TimelineTrack& t = asset_->tracks[i];
        if (t.muted) continue;
        TrackState ts;
        // Muted tracks are left out, so a position in tracks_ is not a track index. With track 0
        // muted, tracks_[0] holds index 1.
        ts.index = int(i);
        ts.binding = Ref<Object>(BindingFor(int(i)));
        if (t.kind == TimelineTrackKind::Activation) {
            if (GameObject* go = ObjectOf(ts.binding.get())) {
                // Noted before the first evaluation switches the object, so that teardown can
                // restore it.
                ts.wasActive = go->activeSelf();
                ts.haveWasActive = true;
            }
        } else if (t.kind == TimelineTrackKind::Animation) {
            ts.curves = std::make_unique<CurveApplier>();
        } else if (t.kind == TimelineTrackKind::Custom) {
            auto it = TrackTypes().find(t.type);
            if (it != TrackTypes().end() && it->second.hook)
                Guarded([&] { it->second.hook(t, int(t.clips.size())); });
            for (auto& c : t.clips) {
                // A state is added even when no behaviour was made, because EvaluateAt pairs
                // states and clips by position.
                ClipState cs;
                if (c.asset) Guarded([&] { cs.behaviour = c.asset->CreateBehaviour(*this, c); });
                if (cs.behaviour) cs.behaviour->binding = ts.binding;
                ts.clips.push_back(std::move(cs));
            }
        }
        for (size_t m = 0; m < t.markers.size(); ++m) markers_.push_back({t.markers[m].time, int(i), int(m)});
        tracks_.push_back(std::move(ts));
    }
    // Markers of all tracks form one list in time order; those at the same time keep track order.
    std::stable_sort(markers_.begin(), markers_.end(), [](const MarkerRef& a, const MarkerRef& b) { return a.time < b.time; });
    // Behaviours are started in a separate pass, once every track has its state.
    for (auto& ts : tracks_)
        for (auto& c : ts.clips)
            if (c.behaviour) Guarded([&] { c.behaviour->OnGraphStart(); });
}

void TimelineDirector::LeaveAll() {
    for (size_t k = 0; k < tracks_.size(); ++k)
        for (size_t i = 0; i < tracks_[k].clips.size(); ++i) {
            ClipState& c = tracks_[k].clips[i];
            if (!c.inside) continue;
            // Cleared before the callback, so that a clip already being left is not left a second
            // time.
            c.inside = false;
            if (auto b = c.behaviour) Guarded([&] { b->OnBehaviourPause(); });
        }
}

// Runs the callbacks in a fixed order, pause for clips still entered and then graph stop, and
// after that settles the activation tracks. It does nothing when no graph is built.
void TimelineDirector::TearDownGraph(bool stopCallbacks) {
    if (!graphBuilt_) return;
    if (stopCallbacks) {
        LeaveAll();
        for (auto& ts : tracks_)
            for (auto& c : ts.clips)
                if (auto b = c.behaviour) Guarded([&] { b->OnGraphStop(); });
    }
    if (asset_) {
        for (auto& ts : tracks_) {
            const TimelineTrack& t = asset_->tracks[size_t(ts.index)];
            if (t.kind != TimelineTrackKind::Activation) continue;
            GameObject* go = ObjectOf(ts.binding.get());
            if (!go) continue;
            // Anything other than Active or Inactive reverts: an object that was off before
            // playing is switched off again. If no earlier state was noted, the object is left as
            // it is.
            bool on = t.postPlayback == PostPlaybackState::Active ? true
                      : t.postPlayback == PostPlaybackState::Inactive ? false
                      : ts.haveWasActive ? ts.wasActive
                                         : go->activeSelf();
            if (go->activeSelf() != on) go->SetActive(on);
        }
    }
    tracks_.clear();
    markers_.clear();
    graphBuilt_ = false;
    ++generation_;
}

// Applies every track at time t without moving the clock or firing markers.
void TimelineDirector::EvaluateAt(double t, bool inclusiveEnd) {
    if (!asset_ || !graphBuilt_) return;
    const bool playing = state_ == PlayState::Playing;
    // Remembered so that the loops can tell when a callback has rebuilt or torn down the graph.
    const uint64_t generation = generation_;
    // The end is exclusive, so of two clips that meet at 3 only the second covers t = 3. Advance
    // sets inclusiveEnd for the final moment; otherwise a clip running to the very end would be
    // off in the last frame.
    auto covers = [&](const TimelineClip& c) { return t >= c.start && (t < c.end() || (inclusiveEnd && t <= c.end())); };
    for (size_t k = 0; k < tracks_.size() && alive(); ++k) {
        TrackState& ts = tracks_[k];
        const TimelineTrack& track = asset_->tracks[size_t(ts.index)];
        switch (track.kind) {
            case TimelineTrackKind::Activation: {
                GameObject* go = ObjectOf(ts.binding.get());
                if (!go) {
                    WarnBinding(ts.index, "is bound to nothing or to a destroyed object");
                    break;
                }
                // The object is on while at least one clip covers the time and off in the gaps.
                bool on = std::any_of(track.clips.begin(), track.clips.end(), covers);
                if (go->activeSelf() != on) go->SetActive(on);
                break;
            }
            case TimelineTrackKind::Animation: {
                GameObject* go = ObjectOf(ts.binding.get());
                if (!go) {
                    WarnBinding(ts.index, "is bound to nothing or to a destroyed object");
                    break;
                }
                // Where clips overlap, the one listed last is sampled at full weight; there is no
                // blending. In a gap the track writes nothing.
                const TimelineClip* under = nullptr;
                for (auto& c : track.clips)
                    if (covers(c)) under = &c;
                if (!under || !under->animation) break;
                ts.curves->SetRoot(go);
                ts.curves->BeginFrame();
                ts.curves->SampleLayer(under->animation.get(), float(under->ToLocalTime(t)), nullptr, 0, 0, 1);
                ts.curves->Commit();
                break;
            }
            case TimelineTrackKind::Signal: break;
            case TimelineTrackKind::Custom: {
                for (size_t i = 0; i < ts.clips.size() && i < track.clips.size(); ++i) {
                    ClipState& cs = ts.clips[i];
                    auto b = cs.behaviour;
                    if (!b) continue;
                    const TimelineClip& c = track.clips[i];
                    bool in = covers(c);
                    // A clip is entered only during playback but left in any state. Evaluating a
                    // stopped director therefore calls ProcessFrame without OnBehaviourPlay.
                    if (playing && in && !cs.inside) {
                        cs.inside = true;
                        Guarded([&] { b->OnBehaviourPlay(); });
                    } else if (!in && cs.inside) {
                        cs.inside = false;
                        Guarded([&] { b->OnBehaviourPause(); });
                    }
                    if (in) Guarded([&] { b->ProcessFrame(c.ToLocalTime(t), 1.0f); });
                    // After a stop, ts and cs refer to destroyed entries, so this has to come
                    // before the next clip is touched.
                    if (generation != generation_) return;  // a callback stopped the director
                }
                break;
            }
        }
        if (generation != generation_) return;
    }
}

// Fires markers after from and up to and including to. Since each step starts where the last one
// ended, a marker at 1 fires in the step from 0 to 1 and not again in the step from 1 to 2.
void TimelineDirector::FireMarkers(double from, double to) {
    if (!asset_ || !graphBuilt_) return;
    const uint64_t generation = generation_;
    for (size_t i = 0; i < markers_.size() && generation == generation_ && alive(); ++i) {
        // Copied, because a reaction may clear or rebuild the list.
        const MarkerRef m = markers_[i];
        if (!(m.time > from && m.time <= to)) continue;
        const TimelineTrack& track = asset_->tracks[size_t(m.track)];
        const std::string& signal = track.markers[size_t(m.marker)].signal;
        SignalReceiver* receiver = nullptr;
        Object* bound = nullptr;
        for (auto& ts : tracks_)
            if (ts.index == m.track) bound = ts.binding.get();
        // The bound object's receiver is preferred, with the director's own object as the
        // fallback, so unbound signal tracks work too.
        if (GameObject* go = ObjectOf(bound)) receiver = go->GetComponent<SignalReceiver>();
        if (!receiver) receiver = GetComponent<SignalReceiver>();
        if (!receiver) {
            WarnBinding(m.track, "has markers but no SignalReceiver on its bound object or on the director's");
            continue;
        }
        // The reaction may destroy the receiver; the reference shows this, and the warning, which
        // needs its name, is then left out.
        Ref<SignalReceiver> keep(receiver);
        if (!receiver->OnNotify(signal) && keep.alive())
            Debug::LogWarningf("SignalReceiver on '{}' has no reaction for the signal '{}'", receiver->GetName(), signal);
    }
}

// Starts from the current time, or continues if paused with a graph. The state is set before the
// event is raised, so handlers already see a playing director.
void TimelineDirector::Play() {
    if (!EnsureAsset()) {
        // Nothing to play: callers waiting for the end go on at once.
        state_ = PlayState::Stopped;
        Raise(stopped);
        return;
    }
    if (state_ == PlayState::Playing) return;
    if (state_ == PlayState::Paused && graphBuilt_) {
        Resume();
        return;
    }
    if (!graphBuilt_) BuildGraph();
    state_ = PlayState::Playing;
    // One representable step below the start time. The lower bound of FireMarkers is exclusive, so
    // a marker exactly at the start would otherwise be missed.
    lastMarker_ = std::nextafter(time_, -std::numeric_limits<double>::infinity());
    Raise(played);
    // A handler of the event may have paused, stopped or destroyed the director.
    if (state_ != PlayState::Playing || !alive()) return;
    EvaluateAt(time_, false);
    FireMarkers(lastMarker_, time_);
    lastMarker_ = time_;
}

void TimelineDirector::Play(std::shared_ptr<const TimelineAsset> asset) {
    SetPlayableAsset(std::move(asset));
    Play();
}

// Entered clips get their pause callback, but the graph stays. Because they no longer count as
// entered, the evaluation in Resume calls OnBehaviourPlay for them again.
void TimelineDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    LeaveAll();
    Raise(paused);
}

// The marker position is left alone, so markers continue from where the pause cut in.
void TimelineDirector::Resume() {
    if (state_ != PlayState::Paused) return;
    state_ = PlayState::Playing;
    Raise(played);
    if (state_ == PlayState::Playing && alive()) EvaluateAt(time_, false);
}

void TimelineDirector::Stop() {
    // Read before teardown resets it. A graph built by Evaluate counts as running even though the
    // state is Stopped; stopping an idle director raises no event.
    bool wasRunning = graphBuilt_ || state_ != PlayState::Stopped;
    TearDownGraph(true);
    state_ = PlayState::Stopped;
    time_ = std::max(0.0, initialTime);
    if (wasRunning) Raise(stopped);
}

// Shows the current time without starting playback, building the graph if needed. Markers fire
// here only for a director that is playing.
void TimelineDirector::Evaluate() {
    if (!EnsureAsset()) return;
    if (!graphBuilt_) BuildGraph();
    if (state_ == PlayState::Playing && time_ > lastMarker_) FireMarkers(lastMarker_, time_);
    lastMarker_ = time_;
    EvaluateAt(time_, false);
}

// Jumps without firing the markers passed over, and during playback a marker exactly at the new
// time is skipped as well. Infinite and NaN times are ignored, negative ones become 0.
void TimelineDirector::SetTime(double t) {
    if (!std::isfinite(t)) return;
    time_ = std::max(0.0, t);
    lastMarker_ = time_;
    if (graphBuilt_ && state_ == PlayState::Playing) EvaluateAt(time_, false);
}

// Moves the clock by dt, treating a negative step as 0, and handles the end according to the wrap
// mode.
void TimelineDirector::Advance(double dt) {
    const double dur = duration();
    double next = time_ + std::max(0.0, dt);
    if (next < dur) {
        time_ = next;
        // Tracks are applied before markers fire, so reactions find the objects as they are at the
        // new time.
        EvaluateAt(time_, false);
        FireMarkers(lastMarker_, time_);
        lastMarker_ = time_;
        return;
    }
    // The end: the last moment is shown, markers up to it fire.
    if (extrapolationMode == DirectorWrapMode::Loop && dur > 0) {
        // Finishes the current pass before wrapping. A reaction may stop or pause the director,
        // hence the check that follows.
        FireMarkers(lastMarker_, dur);
        if (!graphBuilt_ || state_ != PlayState::Playing) return;
        // Leaving every clip makes one that covers the start of the next pass be entered afresh.
        LeaveAll();
        // With a duration of 4, a step from 3.5 to 9.5 lands at 1.5. Markers fire for the rest of
        // the old pass and for 0 to 1.5; the full pass between is not replayed.
        time_ = std::fmod(next, dur);
        // Just below zero, so that a marker at time 0 fires in each new pass.
        lastMarker_ = std::nextafter(0.0, -1.0);
        EvaluateAt(time_, false);
        FireMarkers(lastMarker_, time_);
        lastMarker_ = time_;
        return;
    }
    // In Hold mode the director stays playing: later updates come back here, show the end again
    // and find no markers left to fire. In the other cases it stops, unless a reaction has already
    // torn the graph down, which avoids a second stopped event.
    time_ = dur;
    EvaluateAt(dur, true);
    FireMarkers(lastMarker_, dur);
    lastMarker_ = dur;
    // An empty timeline in loop mode ends like wrap mode none instead of spinning.
    if (extrapolationMode != DirectorWrapMode::Hold && graphBuilt_) Stop();
}

void TimelineDirector::Awake() {
    if (state_ == PlayState::Stopped) time_ = std::max(0.0, initialTime);
    if (!asset_ && !playableAssetReference.empty()) EnsureAsset();
    // A failed load still goes through Play, which raises stopped for anyone waiting. With neither
    // asset nor reference, nothing is raised.
    if (playOnAwake && (asset_ || assetFailed_)) Play();
}

// In Manual mode the clock moves only when other code calls SetTime, and playback does not reach
// its end by itself.
void TimelineDirector::Update() {
    if (state_ != PlayState::Playing || !graphBuilt_) return;
    switch (timeUpdateMode) {
        case DirectorUpdateMode::GameTime: Advance(Time::deltaTime()); break;
        case DirectorUpdateMode::UnscaledGameTime: Advance(Time::unscaledDeltaTime()); break;
        case DirectorUpdateMode::Manual: break;
    }
}

// Disabling ends playback fully, raising stopped and resetting the time; enabling again does not
// resume it here.
void TimelineDirector::OnDisable() {
    if (graphBuilt_ || state_ != PlayState::Stopped) Stop();
}

// Behaviours still get their callbacks and activation tracks their final state, but stopped is not
// raised.
void TimelineDirector::OnDestroy() { TearDownGraph(true); }

// Directors that have not loaded their timeline yet do so here, which can block. The match is by
// identity: an equal timeline held as a separate object does not count.
std::vector<TimelineDirector*> TimelineDirector::FindDirectorsFor(const TimelineAsset* asset, bool includeInactive) {
    std::vector<TimelineDirector*> out;
    if (!asset) return out;
    for (TimelineDirector* d : FindObjectsOfType<TimelineDirector>(includeInactive)) {
        if (!d->asset_ && !d->playableAssetReference.empty()) d->EnsureAsset();
        if (d->asset_.get() == asset) out.push_back(d);
    }
    return out;
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmTimelineBinding = engine::TimelineBinding;
// Makes the components' fields and methods available by name. Some names differ from the members,
// such as playableAsset for playableAssetReference and wrapMode for extrapolationMode, so renaming
// a member leaves the registered name unchanged.
QM_REFLECT(QmTimelineTypes) {
    using namespace engine;
    reflect::Type<TimelineBinding>("TimelineBinding")
        .Field("track", &TimelineBinding::track)
        .Field("trackIndex", &TimelineBinding::trackIndex)
        .Field("target", &TimelineBinding::target);
    reflect::Type<SignalReaction>("SignalReaction")
        .Field("signal", &SignalReaction::signal)
        .Field("reaction", &SignalReaction::reaction);
    reflect::Type<SignalReceiver>("SignalReceiver").Base<Component>().Field("reactions", &SignalReceiver::reactions);
    // Play has two overloads; the cast picks the one without arguments.
    reflect::Type<TimelineDirector>("TimelineDirector")
        .Base<Component>()
        .Field("playableAsset", &TimelineDirector::playableAssetReference)
        .Field("playOnAwake", &TimelineDirector::playOnAwake)
        .Field("wrapMode", &TimelineDirector::extrapolationMode)
        .Field("timeUpdateMode", &TimelineDirector::timeUpdateMode)
        .Field("initialTime", &TimelineDirector::initialTime)
        .Field("bindings", &TimelineDirector::bindings)
        .Method("Play", static_cast<void (TimelineDirector::*)()>(&TimelineDirector::Play))
        .Method("Pause", &TimelineDirector::Pause)
        .Method("Resume", &TimelineDirector::Resume)
        .Method("Stop", &TimelineDirector::Stop)
        .Method("Evaluate", &TimelineDirector::Evaluate);
}
