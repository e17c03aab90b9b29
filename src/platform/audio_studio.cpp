/*
 * Runs the audio state machine. A JSON bank becomes descriptions, buses and VCAs; instances made
 * from descriptions are stepped once per update and mapped onto the fixed voice pool of an
 * AudioOutput. Calls such as Start or SetVolume only change stored state, and UpdateBy turns it
 * into sound in a fixed order: pauses, instance time, snapshot factors, bus gains, instance
 * voices, AudioSources, then the voices nobody claimed. Instances and AudioSources compete for the
 * same voices_. Tables refer to each other by index, so loading a bank first frees the instances.
 */
#include "platform/audio_studio.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/hash.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"

namespace platform {

namespace {

constexpr size_t kMaxRecorded = 4096;
// Stands for no filtering: Compute starts here and only goes lower, and the OpenAL output maps it
// to a high-frequency gain of 1.
constexpr float kOpenCutoff = 22000.0f;

// Starting is left out, so an instance gets no voice and reports no gain until Advance has begun
// it. Stopping counts because a fade-out is still heard.
bool Sounding(PlaybackState s) {
    return s == PlaybackState::Playing || s == PlaybackState::Sustaining || s == PlaybackState::Stopping;
}

// The source's id fills the high 32 bits and the serial of the play the low 32: id 7 with serial 3
// gives 0x700000003. DriveSources compares the high half to see whether a voice is still the
// source's, and the whole key to see whether a new play has begun.
uint64_t SourceKey(const engine::AudioSource& s, uint32_t serial) {
    return uint64_t(uint32_t(s.GetInstanceID())) << 32 | serial;
}

// Volumes and pitches: non-finite values are refused, negative ones count as 0.
AudioResult SetLevel(float& level, float value) {
    if (!std::isfinite(value)) return AudioResult::InvalidParameter;
    level = std::max(0.0f, value);
    return AudioResult::Ok;
}

// Inverse distance, held constant outside the two limits. With limits 1 and 20, a distance of 4
// gives 1 / 4 = 0.25, and 50 is clamped to 20 and gives 0.05, so distance alone never silences a
// sound. The inner max keeps the bounds of std::clamp in order when maxDistance is below
// minDistance.
float Attenuation(float distance, float minDistance, float maxDistance) {
    const float d = std::clamp(distance, minDistance, std::max(minDistance, maxDistance));
    return d > 0 ? minDistance / d : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------- set-up

StudioAudioService::StudioAudioService(std::unique_ptr<AudioOutput> output)
    : output_(output ? std::move(output) : std::make_unique<NullAudioOutput>()) {
    // Bus 0 is the master and exists before a bank is loaded. ParseBank uses it as the default
    // parent and as the default bus of events.
    Bus master;
    master.path = "bus:/";
    buses_.push_back(master);
    busByPath_["bus:/"] = 0;
    instances_.reserve(256);
}

StudioAudioService::~StudioAudioService() {
    for (int v = 0; v < AudioOutput::kVoices; ++v)
        if (voices_[size_t(v)].owner != VoiceOwner::None) output_->Stop(v);
}

// Does not return null: without a device the constructor puts a NullAudioOutput in place, and
// instances still start, advance and end as usual.
std::unique_ptr<StudioAudioService> StudioAudioService::CreateWithDevice(const std::string& deviceName) {
    std::unique_ptr<AudioOutput> out = OpenALOutput::Open(deviceName);
    if (!out) engine::Debug::LogWarning("No audio device could be opened; the game runs without sound");
    return std::make_unique<StudioAudioService>(std::move(out));
}

// The set of warned paths outlives a bank, so a path unknown in two banks in turn is logged once.
void StudioAudioService::Warn(const std::string& path) const {
    if (warned_.insert(path).second) engine::Debug::LogWarningf("Unknown audio path '{}'", path);
}

int StudioAudioService::FindDesc(const std::string& path) const {
    auto it = descByPath_.find(path);
    return it == descByPath_.end() ? -1 : it->second;
}
int StudioAudioService::FindBus(const std::string& path) const {
    auto it = busByPath_.find(path);
    return it == busByPath_.end() ? -1 : it->second;
}
int StudioAudioService::FindVca(const std::string& path) const {
    auto it = vcaByPath_.find(path);
    return it == vcaByPath_.end() ? -1 : it->second;
}

StudioAudioService::Instance* StudioAudioService::Get(EventInstance h) {
    // The const overload does the lookup; casting its result back is allowed because this object
    // is not const here.
    return const_cast<Instance*>(static_cast<const StudioAudioService*>(this)->Get(h));
}

// Splits a handle into the slot index plus one (low 32 bits) and the generation (high 32 bits).
// For 0x200000005 it looks at slot 4 and accepts it only while the slot is live with generation 2.
// A slot freed since then has moved to another generation, so old handles give null even when the
// slot is in use again.
const StudioAudioService::Instance* StudioAudioService::Get(EventInstance h) const {
    const uint64_t index = (h.handle & 0xffffffffu);
    const uint32_t generation = uint32_t(h.handle >> 32);
    if (index == 0 || index > instances_.size()) return nullptr;
    const Instance& in = instances_[index - 1];
    return in.live && in.generation == generation ? &in : nullptr;
}

// The reverse of Get. Adding one to the index keeps the handle of slot 0 from looking like the
// invalid handle 0.
EventInstance StudioAudioService::HandleOf(int index) const {
    return EventInstance{uint64_t(instances_[size_t(index)].generation) << 32 | uint64_t(index + 1)};
}

// Ends an instance at once and offers its slot to CreateInstance. The slot must be live: a second
// call would put the same index on freeList_ twice and hand it to two instances.
void StudioAudioService::Free(int index) {
    Instance& in = instances_[size_t(index)];
    const EventInstance h = HandleOf(index);
    // The voice may have passed to another sound since this instance got it, so it is stopped only
    // while its key is still this handle.
    if (in.voice >= 0 && voices_[size_t(in.voice)].owner == VoiceOwner::Instance && voices_[size_t(in.voice)].key == h.handle) {
        output_->Stop(in.voice);
        voices_[size_t(in.voice)] = Voice{};
    }
    // The generation is carried over the reset and raised by one, which invalidates the handles
    // given out so far. On overflow it skips 0 and goes on at 1.
    const uint32_t next = in.generation + 1 == 0 ? 1 : in.generation + 1;
    in = Instance{};
    in.generation = next;
    freeList_.push_back(index);
    --liveCount_;
}

// ---------------------------------------------------------------- curves

float StudioAudioService::Curve::Evaluate(float x, float none) const {
    // A curve without points has no effect, and the caller says which value that is: 1 for volume
    // and pitch, kOpenCutoff for the cut-off.
    if (points.empty()) return none;
    if (x <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); ++i)
        if (x <= points[i].first) {
            // Linear between neighbours: points (0, 0) and (10, 1) at x = 2.5 give 0 + 1 * 2.5 /
            // 10 = 0.25. Outside the list the first or the last value holds. The search relies on
            // points sorted by x.
            const auto& [x0, y0] = points[i - 1];
            const auto& [x1, y1] = points[i];
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
    return points.back().second;
}

// ---------------------------------------------------------------- bank

bool StudioAudioService::LoadBank(const std::string& address) {
    auto handle = engine::LoadAsset<engine::TextAsset>(address);
    // Blocks until the asset has loaded, so the bank is ready for use when this method returns
    // true.
    handle.WaitForCompletion();
    const engine::TextAsset* text = handle.result();
    if (!text) {
        handle.Release();
        return false;
    }
    std::string file = engine::Assets::PathOf(address);
    // Log messages name the resolved file, or the address when there is none. The handle is
    // released only after this call, which still reads the text it holds.
    bool ok = LoadBankText(text->text, file.empty() ? address : file);
    handle.Release();
    return ok;
}

bool StudioAudioService::LoadBankText(const std::string& text, const std::string& fileName) {
    // Instances hold indices into descs_, so they are freed before the descriptions go, and their
    // handles become invalid. The old bank is dropped before the new text is checked: a text that
    // does not parse leaves just the master bus.
    for (int i = 0; i < int(instances_.size()); ++i)
        if (instances_[size_t(i)].live) Free(i);
    descs_.clear();
    descByPath_.clear();
    // The master keeps slot 0 but is rebuilt, so it loses the volume, pause and VCA links it had
    // under the previous bank.
    buses_.resize(1);
    buses_[0] = Bus{};
    buses_[0].path = "bus:/";
    busByPath_.clear();
    busByPath_["bus:/"] = 0;
    vcas_.clear();
    vcaByPath_.clear();
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogErrorf("{}: the audio bank is not a JSON object", fileName);
        return false;
    }
    // Entries that ParseBank rejects are logged and skipped without affecting the result; true
    // means only that the text was a JSON object.
    ParseBank(text, fileName);
    return true;
}

// Reads the sections in order of dependency: buses, VCAs that name buses, events that name a bus,
// snapshots that name buses and VCAs. The helper lambdas return false and leave the reason in why,
// which entryError logs before the entry is skipped. LoadBankText must have cleared the tables and
// checked the text, because the parse is not checked again here.
void StudioAudioService::ParseBank(const std::string& text, const std::string& fileName) {
    using nlohmann::json;
    const json j = json::parse(text, nullptr, false);
    std::string why;
    auto num = [&](const json& o, const char* key, float def, float& out) {
        // A missing key is fine and takes the default; a key that is present with the wrong type
        // fails the entry.
        if (!o.contains(key)) {
            out = def;
            return true;
        }
        if (!o[key].is_number() || !std::isfinite(o[key].get<double>())) {
            why = fmt::format("'{}' must be a finite number", key);
            return false;
        }
        out = o[key].get<float>();
        return true;
    };
    auto flag = [&](const json& o, const char* key, bool& out) {
        if (!o.contains(key)) return true;
        if (!o[key].is_boolean()) {
            why = fmt::format("'{}' must be true or false", key);
            return false;
        }
        out = o[key].get<bool>();
        return true;
    };
    auto str = [&](const json& o, const char* key, std::string& out, bool required) {
        // A missing optional key leaves out as the caller set it, which is how 'parent' and 'bus'
        // come to mean the master.
        if (!o.contains(key)) {
            if (required) why = fmt::format("'{}' is missing", key);
            return !required;
        }
        if (!o[key].is_string() || o[key].get<std::string>().empty()) {
            why = fmt::format("'{}' must be a non-empty text", key);
            return false;
        }
        out = o[key].get<std::string>();
        return true;
    };
    auto curve = [&](const json& o, const char* key, Curve& out) {
        if (!o.contains(key)) return true;
        const json& c = o[key];
        if (!c.is_array() || c.size() > 64) {
            why = fmt::format("'{}' must be a list of at most 64 [value, factor] points", key);
            return false;
        }
        for (const auto& p : c) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>())) {
                why = fmt::format("'{}' points must be [value, factor] pairs of finite numbers", key);
                return false;
            }
            out.points.emplace_back(p[0].get<float>(), std::max(0.0f, p[1].get<float>()));
        }
        // The bank may list points in any order, but Evaluate needs them ascending.
        std::sort(out.points.begin(), out.points.end());
        return true;
    };
    // A file that cannot be resolved or decoded is logged and leaves pcm null without failing the
    // event. Such a clip stays in the list and can still be picked; it then makes no sound and
    // lasts for the event's lengthMs.
    auto loadClip = [&](const std::string& file, Clip& out) {
        out.file = file;
        std::string err;
        const std::string path = engine::Assets::ResolvePath(file, &err);
        if (path.empty()) {
            engine::Debug::LogErrorf("{}: clip '{}': {}", fileName, file, err.empty() ? "not a path below the assets" : err);
            return;
        }
        out.pcm = engine::audio_decode::LoadFile(path, err);
        if (!out.pcm) engine::Debug::LogErrorf("{}: clip '{}': {}", fileName, file, err);
    };
    auto list = [&](const char* key) -> const json* {
        if (!j.contains(key)) return nullptr;
        if (!j[key].is_array()) {
            engine::Debug::LogErrorf("{}: '{}' must be a list; skipped", fileName, key);
            return nullptr;
        }
        return &j[key];
    };
    auto entryError = [&](const char* section, size_t i, const json& e) {
        std::string name = e.is_object() && e.contains("path") && e["path"].is_string() ? e["path"].get<std::string>() : "";
        engine::Debug::LogErrorf("{}: {}[{}]{}: {}; skipped", fileName, section, i,
                                 name.empty() ? "" : fmt::format(" ('{}')", name), why);
    };
    auto prefixed = [&](const std::string& path, const char* prefix) {
        if (path.rfind(prefix, 0) == 0) return true;
        why = fmt::format("the path must start with '{}'", prefix);
        return false;
    };

    if (const json* buses = list("buses"))
        for (size_t i = 0; i < buses->size(); ++i) {
            const json& e = (*buses)[i];
            Bus b;
            std::string parent = "bus:/";
            // The comma expression stores the reason and yields false in one step. The checks
            // after it run only while ok holds, so the first reason found is the one logged.
            bool ok = e.is_object() || (why = "an entry must be an object", false);
            ok = ok && str(e, "path", b.path, true) && prefixed(b.path, "bus:/") && str(e, "parent", parent, false) &&
                 num(e, "volume", 1, b.base);
            // The master already exists, so an entry for it only sets the base volume; a parent
            // given there is ignored.
            if (ok && b.path == "bus:/") {
                buses_[0].base = std::max(0.0f, b.base);
                continue;
            }
            if (ok && FindBus(b.path) >= 0) ok = (why = "the bus is listed twice", false);
            // A parent listed earlier gets a smaller index than its children. UpdateBy depends on
            // that to settle pauses and gains in one forward pass, and it also rules out cycles.
            if (ok && (b.parent = FindBus(parent)) < 0) ok = (why = fmt::format("the parent '{}' is not listed before it", parent), false);
            if (!ok) {
                entryError("buses", i, e);
                continue;
            }
            b.base = std::max(0.0f, b.base);
            busByPath_[b.path] = int(buses_.size());
            buses_.push_back(std::move(b));
        }

    if (const json* vcas = list("vcas"))
        for (size_t i = 0; i < vcas->size(); ++i) {
            const json& e = (*vcas)[i];
            Vca v;
            bool ok = e.is_object() || (why = "an entry must be an object", false);
            ok = ok && str(e, "path", v.path, true) && prefixed(v.path, "vca:/");
            if (ok && FindVca(v.path) >= 0) ok = (why = "the VCA is listed twice", false);
            if (ok && (!e.contains("buses") || !e["buses"].is_array())) ok = (why = "'buses' must be a list of bus paths", false);
            if (ok)
                for (const auto& b : e["buses"]) {
                    const int bus = b.is_string() ? FindBus(b.get<std::string>()) : -1;
                    if (bus < 0) {
                        ok = (why = fmt::format("'{}' is not a listed bus", b.dump()), false);
                        break;
                    }
                    v.buses.push_back(bus);
                }
            if (!ok) {
                entryError("vcas", i, e);
                continue;
            }
            const int index = int(vcas_.size());
            // Buses learn of the VCA only after its whole entry has passed, so a rejected one
            // leaves no index behind.
            for (int bus : v.buses) buses_[size_t(bus)].vcas.push_back(index);
            vcaByPath_[v.path] = index;
            vcas_.push_back(std::move(v));
        }

    if (const json* events = list("events"))
        for (size_t i = 0; i < events->size(); ++i) {
            const json& e = (*events)[i];
            Description d;
            std::string bus = "bus:/", tail;
            float lengthMs = -1;
            bool ok = e.is_object() || (why = "an entry must be an object", false);
            ok = ok && str(e, "path", d.path, true) && prefixed(d.path, "event:/") && flag(e, "loop", d.loop) &&
                 flag(e, "3d", d.is3D) && num(e, "volume", 1, d.volume) && num(e, "pitch", 1, d.pitch) &&
                 num(e, "randomPitch", 0, d.randomPitch) && num(e, "minDistance", 1, d.minDistance) &&
                 num(e, "maxDistance", 20, d.maxDistance) && num(e, "fadeOut", kDefaultFadeOut, d.fadeOut) &&
                 num(e, "lengthMs", -1, lengthMs) && str(e, "bus", bus, false) && str(e, "tail", tail, false);
            if (ok && FindDesc(d.path) >= 0) ok = (why = "the event is listed twice", false);
            if (ok && (d.bus = FindBus(bus)) < 0) ok = (why = fmt::format("the bus '{}' is not listed", bus), false);
            // With a minDistance of 0, Attenuation would return 0 at every distance above 0, hence
            // the lower bound.
            if (ok && (d.minDistance < 0.01f || d.maxDistance < d.minDistance))
                ok = (why = "distances need 0.01 <= minDistance <= maxDistance", false);
            // Keeping randomPitch below 1 keeps the smallest factor BeginPlaying can draw, 1 -
            // randomPitch, above 0.
            if (ok && (d.volume < 0 || d.pitch <= 0 || d.randomPitch < 0 || d.randomPitch >= 1 || d.fadeOut < 0))
                ok = (why = "volume, pitch, randomPitch or fadeOut out of range", false);
            if (ok && e.contains("clips") && !e["clips"].is_array()) ok = (why = "'clips' must be a list", false);
            std::vector<std::pair<std::string, float>> clipFiles;
            if (ok && e.contains("clips"))
                for (const auto& c : e["clips"]) {
                    std::string file;
                    float weight = 1;
                    if (!c.is_object() || !str(c, "file", file, true) || !num(c, "weight", 1, weight) || weight < 0) {
                        if (why.empty() || weight < 0) why = "each clip needs a 'file' and a weight of 0 or more";
                        ok = false;
                        break;
                    }
                    clipFiles.emplace_back(file, weight);
                }
            if (ok && e.contains("parameters") && !e["parameters"].is_array()) ok = (why = "'parameters' must be a list", false);
            if (ok && e.contains("parameters"))
                for (const auto& p : e["parameters"]) {
                    Parameter par;
                    float id = -1;
                    if (!p.is_object() || !str(p, "name", par.name, true) || !num(p, "min", 0, par.min) ||
                        !num(p, "max", 1, par.max) || !num(p, "default", par.min, par.def) || !num(p, "id", -1, id) ||
                        !curve(p, "volume", par.volume) || !curve(p, "pitch", par.pitch) || !curve(p, "cutoff", par.cutoff)) {
                        if (!p.is_object()) why = "a parameter must be an object";
                        ok = false;
                        break;
                    }
                    if (par.max < par.min || id > 4294967295.0f) {
                        why = fmt::format("parameter '{}': max below min or id out of range", par.name);
                        ok = false;
                        break;
                    }
                    par.id = id >= 0 ? ParameterId(id) : engine::StableHash32(par.name);
                    // The default is itself read with min as its fallback, and is then brought
                    // into range, so new instances start with a valid value.
                    par.def = std::clamp(par.def, par.min, par.max);
                    // Ids and names must both be unique within an event, since the lookups stop at
                    // the first match.
                    for (const auto& other : d.parameters)
                        if (other.id == par.id || other.name == par.name) {
                            why = fmt::format("parameter '{}' is listed twice", par.name);
                            ok = false;
                        }
                    // CreateInstance fills one entry of in.params for each parameter, so the count
                    // has to stay within kMaxParameters.
                    if (ok && int(d.parameters.size()) >= kMaxParameters) {
                        why = fmt::format("more than {} parameters", kMaxParameters);
                        ok = false;
                    }
                    if (!ok) break;
                    d.parameters.push_back(std::move(par));
                }
            if (!ok) {
                entryError("events", i, e);
                continue;
            }
            // Files are decoded only now that the entry has passed its checks, so a rejected event
            // loads none.
            double longest = 0;
            for (auto& [file, weight] : clipFiles) {
                Clip c;
                c.weight = weight;
                loadClip(file, c);
                if (c.pcm) longest = std::max(longest, c.pcm->length());
                d.clips.push_back(std::move(c));
            }
            if (!tail.empty()) {
                d.hasTail = true;
                loadClip(tail, d.tail);
            }
            // A lengthMs from the bank wins, capped so that it fits int32_t. Otherwise the longest
            // decoded clip counts: 0.8 s and 1.5 s give 1500. The tail is not included, and
            // without decoded clips the length is 0.
            d.lengthMs = lengthMs >= 0 ? int32_t(std::min(lengthMs, 2.0e9f)) : int32_t(std::llround(longest * 1000.0));
            descByPath_[d.path] = int(descs_.size());
            descs_.push_back(std::move(d));
        }

    if (const json* snaps = list("snapshots"))
        for (size_t i = 0; i < snaps->size(); ++i) {
            const json& e = (*snaps)[i];
            Description d;
            d.snapshot = true;
            bool ok = e.is_object() || (why = "an entry must be an object", false);
            ok = ok && str(e, "path", d.path, true) && prefixed(d.path, "snapshot:/") && num(e, "fadeIn", 0, d.fadeIn) &&
                 num(e, "fadeOut", 0, d.fadeOut);
            if (ok && FindDesc(d.path) >= 0) ok = (why = "the snapshot is listed twice", false);
            if (ok && (d.fadeIn < 0 || d.fadeOut < 0)) ok = (why = "fades must be 0 or more seconds", false);
            for (const char* key : {"buses", "vcas"}) {
                if (!ok || !e.contains(key)) continue;
                if (!e[key].is_object()) {
                    ok = (why = fmt::format("'{}' must map paths to factors", key), false);
                    break;
                }
                const bool isBus = key[0] == 'b';
                for (const auto& [path, f] : e[key].items()) {
                    const int index = isBus ? FindBus(path) : FindVca(path);
                    if (index < 0 || !f.is_number() || !std::isfinite(f.get<double>()) || f.get<double>() < 0) {
                        ok = (why = fmt::format("'{}' needs a listed path and a factor of 0 or more", path), false);
                        break;
                    }
                    (isBus ? d.busFactors : d.vcaFactors).emplace_back(index, f.get<float>());
                }
            }
            if (!ok) {
                entryError("snapshots", i, e);
                continue;
            }
            descByPath_[d.path] = int(descs_.size());
            descs_.push_back(std::move(d));
        }
}

// ---------------------------------------------------------------- descriptions

// Records a facade call for the recording double; arguments are built only when recording.
#define QM_RECORD(...)                  \
    do {                                \
        if (record_) Record(__VA_ARGS__); \
    } while (0)

// Appends one call and drops the oldest when 4096 are already held, so a long run keeps its latest
// calls. record_ must not be null here; QM_RECORD tests it first.
void StudioAudioService::Record(const char* op, std::string path, EventInstance instance, ParameterId id, float value,
                                engine::Vector3 position) {
    if (record_->size() >= kMaxRecorded) record_->erase(record_->begin());
    record_->push_back(Call{op, std::move(path), instance, id, value, position});
}

EventDescription StudioAudioService::GetEventDescription(const std::string& path) {
    QM_RECORD("GetEventDescription", path);
    const int i = FindDesc(path);
    if (i < 0) {
        Warn(path);
        return {};
    }
    const Description& d = descs_[size_t(i)];
    // An event counts as one-shot when it neither loops nor is a snapshot, whatever its length.
    return EventDescription{true, d.lengthMs, d.is3D, !d.loop && !d.snapshot, d.snapshot};
}

AudioResult StudioAudioService::GetParameterId(const std::string& eventPath, std::string_view name, ParameterId& id) {
    QM_RECORD("GetParameterId", eventPath + "/" + std::string(name));
    const int i = FindDesc(eventPath);
    if (i < 0) {
        Warn(eventPath);
        return AudioResult::NotFound;
    }
    // id is written only when the name is found; on NotFound the caller's value stays as it was.
    for (const auto& p : descs_[size_t(i)].parameters)
        if (p.name == name) {
            id = p.id;
            return AudioResult::Ok;
        }
    return AudioResult::NotFound;
}

// ---------------------------------------------------------------- instances

EventInstance StudioAudioService::CreateInstance(const std::string& path) {
    const int di = FindDesc(path);
    EventInstance h;
    if (di < 0) {
        Warn(path);
    } else if (freeList_.empty() && int(instances_.size()) >= kMaxInstances) {
        // Logged once for the life of the service; further calls at the limit just return the
        // invalid handle.
        if (!capacityWarned_) engine::Debug::LogWarningf("More than {} audio instances are alive; '{}' is not created", kMaxInstances, path);
        capacityWarned_ = true;
    } else {
        int index;
        if (!freeList_.empty()) {
            // Freed slots are used up before the table grows. Their generation was already raised
            // by Free.
            index = freeList_.back();
            freeList_.pop_back();
        } else {
            index = int(instances_.size());
            instances_.emplace_back();
        }
        Instance& in = instances_[size_t(index)];
        in.live = true;
        in.desc = di;
        const Description& d = descs_[size_t(di)];
        // in.params runs parallel to the description's parameter list, so one index serves both
        // here, in the setters and in Compute.
        for (size_t p = 0; p < d.parameters.size(); ++p) in.params[p] = d.parameters[p].def;
        ++liveCount_;
        h = HandleOf(index);
    }
    // Recorded last so that the entry holds the new handle, or the invalid one when creation
    // failed.
    QM_RECORD("CreateInstance", path, h);
    return h;
}

bool StudioAudioService::IsValid(EventInstance instance) const { return Get(instance) != nullptr; }

// Only requests playback: the next UpdateBy picks a clip, looks for a voice and leaves Starting.
// On an instance that is already playing this is a restart from time 0, and it cancels a pending
// key-off or fade. intensity is kept, so a snapshot with a fade-in that is restarted while fading
// out climbs from its present level.
AudioResult StudioAudioService::Start(EventInstance h) {
    QM_RECORD("Start", {}, h);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    in->state = PlaybackState::Starting;
    in->inTail = false;
    in->keyOffAtLoopEnd = false;
    in->fade = 1;
    in->time = 0;
    return AudioResult::Ok;
}

// Ends the instance at once for Immediate, before its first update, or when the description has no
// fade-out; otherwise it sets up a fade that Advance carries out. Repeating AllowFadeout during a
// fade changes nothing, so the fade is not prolonged, while Immediate cuts it short.
AudioResult StudioAudioService::Stop(EventInstance h, StopMode mode) {
    QM_RECORD("Stop", {}, h, 0, float(int(mode)));
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    const Description& d = descs_[size_t(in->desc)];
    if (in->state == PlaybackState::Stopped || (in->state == PlaybackState::Stopping && mode == StopMode::AllowFadeout))
        return AudioResult::Ok;
    if (mode == StopMode::Immediate || in->state == PlaybackState::Starting || d.fadeOut <= 0) {
        in->state = PlaybackState::Stopped;
        in->intensity = 0;
    } else {
        in->state = PlaybackState::Stopping;
        in->fadeTime = d.fadeOut;
        in->fadeElapsed = 0;
        // The fade starts from the present level: a snapshot stopped halfway through its fade-in
        // goes down from 0.5 and does not jump to 1 first.
        in->fadeFrom = d.snapshot ? in->intensity : in->fade;
    }
    // Free resets the slot, so in must not be used after this. The subtraction undoes the plus one
    // from HandleOf.
    if (in->state == PlaybackState::Stopped && in->released) Free(int((h.handle & 0xffffffffu) - 1));
    return AudioResult::Ok;
}

// While the instance plays this just sets a flag, and the handle goes on working; Stop or UpdateBy
// frees the slot once the state is Stopped.
AudioResult StudioAudioService::Release(EventInstance h) {
    QM_RECORD("Release", {}, h);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    in->released = true;
    if (in->state == PlaybackState::Stopped) Free(int((h.handle & 0xffffffffu) - 1));
    return AudioResult::Ok;
}

// Lets a looping event come to an end. With a tail, the loop is left and the tail plays from its
// start; without one, the current pass is finished first, so a 2 s loop keyed off at 0.5 s ends
// about 1.5 s later. Events that do not loop, or are in their tail already, are left alone and
// still give Ok.
AudioResult StudioAudioService::KeyOff(EventInstance h) {
    QM_RECORD("KeyOff", {}, h);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    const Description& d = descs_[size_t(in->desc)];
    if (!d.loop || in->inTail) return AudioResult::Ok;
    if (in->state == PlaybackState::Starting || in->state == PlaybackState::Playing || in->state == PlaybackState::Sustaining) {
        if (d.hasTail) {
            in->inTail = true;
            in->time = 0;
            // The counter now differs from voicePlayed, which makes the next UpdateBy call Play
            // again, this time with the tail and without looping.
            ++in->voiceStart;
            if (in->state == PlaybackState::Sustaining) in->state = PlaybackState::Playing;
        } else {
            in->keyOffAtLoopEnd = true;
        }
    }
    return AudioResult::Ok;
}

AudioResult StudioAudioService::GetPlaybackState(EventInstance h, PlaybackState& state) const {
    const Instance* in = Get(h);
    // Written for a dead handle too, so a caller that ignores the result still reads a defined
    // state.
    state = in ? in->state : PlaybackState::Stopped;
    return in ? AudioResult::Ok : AudioResult::InvalidHandle;
}

// Values out of range are clamped and not refused: in a range of 0 to 1, a 3 is stored as 1.
// Non-finite values are refused before that, as a NaN would pass through the clamp and spoil gain
// and pitch.
AudioResult StudioAudioService::SetParameterByID(EventInstance h, ParameterId id, float value) {
    QM_RECORD("SetParameterByID", {}, h, id, value);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    if (!std::isfinite(value)) return AudioResult::InvalidParameter;
    const auto& params = descs_[size_t(in->desc)].parameters;
    for (size_t p = 0; p < params.size(); ++p)
        if (params[p].id == id) {
            in->params[p] = std::clamp(value, params[p].min, params[p].max);
            return AudioResult::Ok;
        }
    return AudioResult::NotFound;
}

AudioResult StudioAudioService::GetParameterByID(EventInstance h, ParameterId id, float& value) const {
    const Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    const auto& params = descs_[size_t(in->desc)].parameters;
    for (size_t p = 0; p < params.size(); ++p)
        if (params[p].id == id) {
            value = in->params[p];
            return AudioResult::Ok;
        }
    return AudioResult::NotFound;
}

AudioResult StudioAudioService::SetParameterByName(EventInstance h, std::string_view name, float value) {
    QM_RECORD("SetParameterByName", std::string(name), h, 0, value);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    for (const auto& p : descs_[size_t(in->desc)].parameters)
        if (p.name == name) {
            auto* saved = record_;
            record_ = nullptr;  // one call recorded, not two
            AudioResult r = SetParameterByID(h, p.id, value);
            record_ = saved;
            return r;
        }
    return AudioResult::NotFound;
}

AudioResult StudioAudioService::GetParameterByName(EventInstance h, std::string_view name, float& value) const {
    const Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    for (const auto& p : descs_[size_t(in->desc)].parameters)
        if (p.name == name) return GetParameterByID(h, p.id, value);
    return AudioResult::NotFound;
}

AudioResult StudioAudioService::Set3DAttributes(EventInstance h, const engine::Vector3& position) {
    QM_RECORD("Set3DAttributes", {}, h, 0, 0, position);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    // Refused as a whole, so the last good position stays and the distance in Compute remains
    // finite.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return AudioResult::InvalidParameter;
    in->position = position;
    return AudioResult::Ok;
}

AudioResult StudioAudioService::Get3DAttributes(EventInstance h, engine::Vector3& position) const {
    const Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    position = in->position;
    return AudioResult::Ok;
}

AudioResult StudioAudioService::SetVolume(EventInstance h, float volume) {
    QM_RECORD("SetVolume", {}, h, 0, volume);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    return SetLevel(in->volume, volume);
}

AudioResult StudioAudioService::SetPitch(EventInstance h, float pitch) {
    QM_RECORD("SetPitch", {}, h, 0, pitch);
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    return SetLevel(in->pitch, pitch);
}

AudioResult StudioAudioService::AttachInstanceToTransform(EventInstance h, engine::Transform* transform) {
    QM_RECORD("AttachInstanceToTransform", transform ? transform->GetName() : std::string(), h, 0, 0,
              transform ? transform->position() : engine::Vector3{});
    Instance* in = Get(h);
    if (!in) return AudioResult::InvalidHandle;
    in->attached = transform;
    // Taken at once, so the position is right before the first update. From then on Compute
    // follows the transform while the instance sounds, and detaching leaves the last position in
    // place.
    if (transform) in->position = transform->position();
    return AudioResult::Ok;
}

EventInstance StudioAudioService::PlayOneShot(const std::string& eventPath) {
    return PlayOneShot(eventPath, engine::Vector3{});
}

// Recorded as a single call: record_ is null while the inner facade calls run and is restored
// afterwards. Release right after Start only flags the instance, so it plays to its end and then
// frees its slot. A looping event does not end by itself, and the returned handle is the means to
// stop it.
EventInstance StudioAudioService::PlayOneShot(const std::string& eventPath, const engine::Vector3& position) {
    QM_RECORD("PlayOneShot", eventPath, {}, 0, 0, position);
    auto* saved = record_;
    record_ = nullptr;
    // An empty path gives the invalid handle without a warning. The calls that follow then do
    // nothing.
    EventInstance h = eventPath.empty() ? EventInstance{} : CreateInstance(eventPath);
    Set3DAttributes(h, position);
    Start(h);
    Release(h);
    record_ = saved;
    return h;
}

EventInstance StudioAudioService::PlayOneShotAttached(const std::string& eventPath, engine::Transform* transform) {
    QM_RECORD("PlayOneShotAttached", eventPath, {}, 0, 0, transform ? transform->position() : engine::Vector3{});
    auto* saved = record_;
    record_ = nullptr;
    EventInstance h = eventPath.empty() ? EventInstance{} : CreateInstance(eventPath);
    // Takes the place of the fixed position in PlayOneShot; the rest of the sequence, including
    // the muted recording, is the same.
    AttachInstanceToTransform(h, transform);
    Start(h);
    Release(h);
    record_ = saved;
    return h;
}

// ---------------------------------------------------------------- buses and VCAs

int StudioAudioService::KnownBus(const std::string& path) const {
    // Adds the one-time warning to FindBus. The facade methods come through here, whereas
    // ParseBank calls FindBus directly and reports a missing bus as an entry error.
    const int b = FindBus(path);
    if (b < 0) Warn(path);
    return b;
}

int StudioAudioService::KnownVca(const std::string& path) const {
    const int v = FindVca(path);
    if (v < 0) Warn(path);
    return v;
}

AudioResult StudioAudioService::SetBusVolume(const std::string& busPath, float volume) {
    QM_RECORD("SetBusVolume", busPath, {}, 0, volume);
    const int b = KnownBus(busPath);
    return b < 0 ? AudioResult::NotFound : SetLevel(buses_[size_t(b)].volume, volume);
}

AudioResult StudioAudioService::GetBusVolume(const std::string& busPath, float& volume) const {
    const int b = KnownBus(busPath);
    if (b < 0) return AudioResult::NotFound;
    volume = buses_[size_t(b)].volume;
    return AudioResult::Ok;
}

AudioResult StudioAudioService::SetBusPaused(const std::string& busPath, bool paused) {
    QM_RECORD("SetBusPaused", busPath, {}, 0, paused ? 1.0f : 0.0f);
    const int b = KnownBus(busPath);
    if (b < 0) return AudioResult::NotFound;
    buses_[size_t(b)].paused = paused;
    return AudioResult::Ok;
}

AudioResult StudioAudioService::GetBusPaused(const std::string& busPath, bool& paused) const {
    const int b = KnownBus(busPath);
    if (b < 0) return AudioResult::NotFound;
    paused = buses_[size_t(b)].paused;
    return AudioResult::Ok;
}

// A bus counts as being under itself, so stopping a bus includes events routed straight to it. The
// walk goes up the parents and ends at a negative one; the depth limit ends it even if the parents
// formed a ring.
bool StudioAudioService::UnderBus(int bus, int ancestor) const {
    for (int depth = 0; bus >= 0 && depth <= int(buses_.size()); ++depth) {
        if (bus == ancestor) return true;
        bus = buses_[size_t(bus)].parent;
    }
    return false;
}

AudioResult StudioAudioService::StopAllBusEvents(const std::string& busPath, StopMode mode) {
    QM_RECORD("StopAllBusEvents", busPath, {}, 0, float(int(mode)));
    const int b = KnownBus(busPath);
    if (b < 0) return AudioResult::NotFound;
    auto* saved = record_;
    record_ = nullptr;
    // Snapshots are left running, even for the master bus. Stop may free slot i, but freed slots
    // stay in instances_, so the loop by index is not disturbed.
    for (int i = 0; i < int(instances_.size()); ++i) {
        const Instance& in = instances_[size_t(i)];
        if (in.live && !descs_[size_t(in.desc)].snapshot && UnderBus(descs_[size_t(in.desc)].bus, b)) Stop(HandleOf(i), mode);
    }
    record_ = saved;
    return AudioResult::Ok;
}

AudioResult StudioAudioService::SetVCAVolume(const std::string& vcaPath, float volume) {
    QM_RECORD("SetVCAVolume", vcaPath, {}, 0, volume);
    const int v = KnownVca(vcaPath);
    return v < 0 ? AudioResult::NotFound : SetLevel(vcas_[size_t(v)].volume, volume);
}

AudioResult StudioAudioService::GetVCAVolume(const std::string& vcaPath, float& volume) const {
    const int v = KnownVca(vcaPath);
    if (v < 0) return AudioResult::NotFound;
    volume = vcas_[size_t(v)].volume;
    return AudioResult::Ok;
}

// ---------------------------------------------------------------- the update

void StudioAudioService::BeginPlaying(Instance& in, const Description& d) {
    in.time = 0;
    in.fade = 1;
    in.clip = -1;
    if (!d.clips.empty()) {
        float total = 0;
        for (const auto& c : d.clips) total += c.weight;
        in.clip = 0;
        if (total > 0) {
            // Weighted pick: with weights 1 and 3 and a pick of 2.5, clip 0 is passed over, 1.5
            // remains, and clip 1 is taken because 1.5 < 3. in.clip is set before the test, so the
            // last clip stands if nothing breaks the loop. Weights that sum to 0 leave clip 0.
            float pick = rng_.Range(0.0f, total);
            for (size_t c = 0; c < d.clips.size(); ++c) {
                in.clip = int(c);
                if (pick < d.clips[c].weight) break;
                pick -= d.clips[c].weight;
            }
        }
    }
    // Drawn once per start, so it holds steady while the sound plays: a randomPitch of 0.1 gives a
    // factor between 0.9 and 1.1.
    in.randomPitch = d.randomPitch > 0 ? 1.0f + rng_.Range(-d.randomPitch, d.randomPitch) : 1.0f;
    // KeyOff may have come between Start and this update; the instance then goes to Playing,
    // because Sustaining means waiting for a key-off that leads to the tail.
    const bool keyOff = in.keyOffAtLoopEnd || in.inTail;
    in.state = d.loop && d.hasTail && !keyOff ? PlaybackState::Sustaining : PlaybackState::Playing;
    // Tells UpdateBy to call Play again even if the instance still holds the voice of an earlier
    // start.
    ++in.voiceStart;
}

void StudioAudioService::Advance(Instance& in, const Description& d, float dt, bool busPaused) {
    // The length of the current pass: the tail's, else the picked clip's, else the bank's
    // lengthMs, so an event without decoded audio still ends on time. A tail that failed to decode
    // counts as 0 and ends at the next step.
    auto clipLength = [&]() -> double {
        if (in.inTail) return d.tail.pcm ? d.tail.pcm->length() : 0.0;
        if (in.clip >= 0 && d.clips[size_t(in.clip)].pcm) return d.clips[size_t(in.clip)].pcm->length();
        return d.lengthMs / 1000.0;
    };
    switch (in.state) {
        case PlaybackState::Starting:
            // This step does not add dt, so the sound begins at time 0 and not one frame in.
            BeginPlaying(in, d);
            if (d.snapshot && d.fadeIn <= 0) in.intensity = 1;
            return;
        case PlaybackState::Playing:
        case PlaybackState::Sustaining: {
            if (d.snapshot) {
                // A fadeIn of 2 s and a dt of 0.5 add 0.25 per step. A snapshot has no length: it
                // stays at 1 until it is stopped.
                in.intensity = d.fadeIn > 0 ? std::min(1.0f, in.intensity + dt / d.fadeIn) : 1.0f;
                return;
            }
            // Time stands still along with the paused voice. Snapshots have returned above, so a
            // paused bus does not hold them up.
            if (busPaused) return;
            in.time += dt;
            const double len = clipLength();
            if (in.inTail || !d.loop) {
                if (in.time >= len) in.state = PlaybackState::Stopped;
            } else if (in.time >= len) {
                // A pending key-off ends the event at the end of the pass. Otherwise the remainder
                // is kept so time stays in step with the looping voice: length 2 and time 2.1 give
                // 0.1. A length of 0 is not wrapped, since fmod by 0 gives NaN.
                if (in.keyOffAtLoopEnd) in.state = PlaybackState::Stopped;
                else if (len > 0) in.time = std::fmod(in.time, len);
            }
            return;
        }
        case PlaybackState::Stopping: {
            if (busPaused && !d.snapshot) return;
            in.fadeElapsed += dt;
            // Share of the fade that is done: 0.5 s into a 2 s fade gives 0.25, which leaves 75 %
            // of the starting level. An event that does not loop may reach its end before the fade
            // does and stops there.
            const float k = in.fadeTime > 0 ? std::min(1.0f, in.fadeElapsed / in.fadeTime) : 1.0f;
            if (d.snapshot) {
                in.intensity = in.fadeFrom * (1 - k);
            } else {
                in.fade = in.fadeFrom * (1 - k);
                in.time += dt;
                const double len = clipLength();
                if ((in.inTail || !d.loop) && in.time >= len) in.state = PlaybackState::Stopped;
                else if (d.loop && len > 0 && in.time >= len) in.time = std::fmod(in.time, len);
            }
            if (k >= 1) in.state = PlaybackState::Stopped;
            return;
        }
        case PlaybackState::Stopped: return;
    }
}

// Combines the instance's factors into the values that UpdateBy sends to the voice. Gains and
// pitches multiply, while the lowest cut-off wins: curves giving 8000 and 3000 leave 3000. It
// reads the bus gain, so it has to run after UpdateBy has refreshed the buses.
void StudioAudioService::Compute(Instance& in, const Description& d, const engine::Vector3& listenerPos) {
    if (engine::Transform* t = in.attached.get()) in.position = t->position();
    float gain = d.volume * in.volume * buses_[size_t(d.bus)].gain * in.fade;
    float pitch = d.pitch * in.randomPitch * in.pitch;
    float cutoff = kOpenCutoff;
    for (size_t p = 0; p < d.parameters.size(); ++p) {
        const Parameter& par = d.parameters[p];
        gain *= par.volume.Evaluate(in.params[p], 1.0f);
        pitch *= par.pitch.Evaluate(in.params[p], 1.0f);
        cutoff = std::min(cutoff, par.cutoff.Evaluate(in.params[p], kOpenCutoff));
    }
    if (d.is3D) gain *= Attenuation(engine::Vector3::Distance(in.position, listenerPos), d.minDistance, d.maxDistance);
    in.gain = gain;
    in.finalPitch = pitch;
    in.cutoff = cutoff;
}

// Returns the first free voice or, if mayReuse is set, takes the quietest one-shot voice, even
// when that is louder than the newcomer. Voices of looping sounds are not taken. Callers pass
// false for a sound that has lost its voice, which keeps two sounds from pushing each other out on
// every update. A result of -1 means going without a voice for now.
int StudioAudioService::AcquireVoice(bool mayReuse) {
    int quietest = -1;
    for (int v = 0; v < AudioOutput::kVoices; ++v) {
        const Voice& voice = voices_[size_t(v)];
        if (voice.owner == VoiceOwner::None) return v;
        if (voice.oneShot && (quietest < 0 || voice.gain < voices_[size_t(quietest)].gain)) quietest = v;
    }
    if (!mayReuse || quietest < 0) return -1;
    // The former owner is not told; it notices at its next turn that the voice's key is no longer
    // its own.
    output_->Stop(quietest);
    voices_[size_t(quietest)] = Voice{};
    return quietest;
}

int StudioAudioService::busyVoices() const {
    int n = 0;
    for (const auto& v : voices_) n += v.owner != VoiceOwner::None;
    return n;
}

void StudioAudioService::Update() {
    float dt = engine::Time::unscaledDeltaTime();
    // A frame time that is zero, negative or not finite becomes a step of 0: gains and voices are
    // still refreshed, but no time passes.
    UpdateBy(std::isfinite(dt) && dt > 0 ? dt : 0.0f);
}

namespace {
// Where and how the scene is heard during one update. Without an active listener the defaults
// stand, so nothing is rotated.
struct ListenerFrame {
    engine::Vector3 position;
    engine::Quaternion inverse = engine::Quaternion::identity();
};
ListenerFrame CurrentListener() {
    ListenerFrame f;
    if (StudioListener* l = StudioListener::Active()) {
        f.position = l->transform().position();
        f.inverse = engine::Quaternion::Inverse(l->transform().rotation());
    }
    return f;
}
}  // namespace

void StudioAudioService::UpdateBy(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const ListenerFrame listener = CurrentListener();

    // One forward pass is enough because parents have lower indices: each child reads a
    // chainPaused that is already up to date.
    for (Bus& b : buses_) b.chainPaused = b.paused || (b.parent >= 0 && buses_[size_t(b.parent)].chainPaused);
    for (int i = 0; i < int(instances_.size()); ++i) {
        Instance& in = instances_[size_t(i)];
        if (!in.live) continue;
        const Description& d = descs_[size_t(in.desc)];
        Advance(in, d, dt, buses_[size_t(d.bus)].chainPaused);
    }

    // Factors are rebuilt from 1 on each update, so a snapshot that has ended leaves no trace.
    // This follows Advance, which sets the intensities used below.
    for (Bus& b : buses_) b.snapshot = 1;
    for (Vca& v : vcas_) v.snapshot = 1;
    for (const Instance& in : instances_) {
        if (!in.live || in.state == PlaybackState::Stopped) continue;
        const Description& d = descs_[size_t(in.desc)];
        if (!d.snapshot || in.intensity <= 0) continue;
        // Blends from 1 towards f: f = 0.25 at intensity 0.5 gives 1 - 0.75 * 0.5 = 0.625. Several
        // snapshots on the same bus multiply.
        for (auto [bus, f] : d.busFactors) buses_[size_t(bus)].snapshot *= 1 + (f - 1) * in.intensity;
        for (auto [vca, f] : d.vcaFactors) vcas_[size_t(vca)].snapshot *= 1 + (f - 1) * in.intensity;
    }
    for (Bus& b : buses_) {
        // The level from the bank, the level set by the game and the snapshots multiply, then the
        // VCAs, then the parent's finished gain: 0.5 below a master at 0.8 gives 0.4. This too
        // needs parents first.
        float g = b.base * b.volume * b.snapshot;
        for (int v : b.vcas) g *= vcas_[size_t(v)].volume * vcas_[size_t(v)].snapshot;
        b.gain = g * (b.parent >= 0 ? buses_[size_t(b.parent)].gain : 1.0f);
    }

    // Each sound that still needs its voice sets the mark again below. The sweep after
    // DriveSources frees the rest, which is how a stopped instance or a disabled source falls
    // silent.
    for (Voice& v : voices_) v.touched = false;
    for (int i = 0; i < int(instances_.size()); ++i) {
        Instance& in = instances_[size_t(i)];
        if (!in.live) continue;
        const Description& d = descs_[size_t(in.desc)];
        if (in.state == PlaybackState::Stopped) {
            in.gain = 0;
            // A released instance that has ended gives its slot back here. One that was not
            // released keeps its slot and can be started again.
            if (in.released) Free(i);
            continue;
        }
        if (d.snapshot || !Sounding(in.state)) continue;
        Compute(in, d, listener.position);
        const Clip* clip = in.inTail ? &d.tail : in.clip >= 0 ? &d.clips[size_t(in.clip)] : nullptr;
        // Without decoded audio the instance takes no voice, but Advance still moves its time and
        // state.
        if (!clip || !clip->pcm) continue;
        const uint64_t key = HandleOf(i).handle;
        // The value -2 marks a voice that is no longer this instance's. Unlike -1, it makes the
        // call below pass mayReuse as false, so only a free voice will do.
        if (in.voice >= 0 && (voices_[size_t(in.voice)].owner != VoiceOwner::Instance || voices_[size_t(in.voice)].key != key))
            in.voice = -2;  // taken by another sound
        if (in.voice < 0) {
            const int v = AcquireVoice(in.voice == -1);
            if (v < 0) continue;
            voices_[size_t(v)] = Voice{VoiceOwner::Instance, key, !d.loop, true, in.gain};
            in.voice = v;
            // Forces the Play below, which starts at in.time: a sound that had to wait for a
            // voice, or lost one, comes in at the point it has reached by now.
            in.voicePlayed = in.voiceStart - 1;
        }
        Voice& voice = voices_[size_t(in.voice)];
        voice.touched = true;
        voice.gain = in.gain;
        if (in.voicePlayed != in.voiceStart) {
            // Only the body of a looping event loops in the output; the tail plays through once.
            output_->Play(in.voice, clip->pcm, d.loop && !in.inTail, float(in.time));
            in.voicePlayed = in.voiceStart;
        }
        VoiceParams p;
        p.gain = in.gain;
        p.pitch = in.finalPitch;
        p.cutoffHz = in.cutoff;
        p.spatial = d.is3D;
        // Rotating the offset by the inverse brings it into listener space: a sound 5 units
        // straight ahead arrives as (0, 0, 5) whichever way the listener faces.
        p.relativePosition = listener.inverse * (in.position - listener.position);
        p.paused = buses_[size_t(d.bus)].chainPaused;
        output_->Set(in.voice, p);
    }

    // Runs after the instances, so they get the first pick of the free voices, and before the
    // sweep, so that voices of sources are marked in time.
    DriveSources(listener.position, listener.inverse);

    for (int v = 0; v < AudioOutput::kVoices; ++v)
        if (voices_[size_t(v)].owner != VoiceOwner::None && !voices_[size_t(v)].touched) {
            output_->Stop(v);
            voices_[size_t(v)] = Voice{};
        }

    // The output is replaced by one whose Poll returns true, so instances keep advancing and
    // ending without a device. The voice records are kept as they are.
    if (!output_->Poll() && !lostWarned_) {
        lostWarned_ = true;
        engine::Debug::LogWarning("The audio device was lost; the game goes on without sound");
        output_ = std::make_unique<NullAudioOutput>();
    }
}

namespace {
float SourceGainOf(const engine::AudioSource& s, const engine::AudioSource::Voice& v, const engine::Vector3& listenerPos) {
    if (s.mute) return 0.0f;
    // A negative or non-finite volume counts as 0, so it cannot reach the output.
    float g = std::max(0.0f, std::isfinite(s.volume) ? s.volume : 0.0f) * v.scale;
    if (const auto& group = s.outputAudioMixerGroup; group && group->audioMixer) g *= group->audioMixer->GroupGain(*group);
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (blend > 0) {
        const float att = Attenuation(engine::Vector3::Distance(s.transform().position(), listenerPos),
                                      std::max(0.01f, s.minDistance), s.maxDistance);
        // Mixes the plain and the attenuated gain: a blend of 0.5 with an attenuation of 0.25
        // gives 0.5 + 0.125 = 0.625.
        g *= (1 - blend) + blend * att;
    }
    return g;
}
}  // namespace

// Worked out anew from the listener's present position, so it can differ from what the last update
// sent. One-shots of the source are not included.
float StudioAudioService::SourceGain(const engine::AudioSource& source) const {
    if (!source.mainVoice().active) return 0.0f;
    return SourceGainOf(source, source.mainVoice(), CurrentListener().position);
}

// Mirrors the active voices of enabled AudioSources onto the shared pool, under the same take-over
// rules as instances. Whether a voice is active, and its time, come from the source; this method
// keeps the output in step and notes the pool index in sv.outputVoice. A source skipped here
// leaves its voice unmarked, and the sweep in UpdateBy stops it.
void StudioAudioService::DriveSources(const engine::Vector3& listenerPos, const engine::Quaternion& listenerInv) {
    for (engine::AudioSource* s : engine::AudioSource::All()) {
        if (!s->isActiveAndEnabled()) continue;
        auto drive = [&](const engine::AudioSource::Voice& sv, bool isMain) {
            if (!sv.active || !sv.clip || !sv.clip->data) return;
            const uint64_t key = SourceKey(*s, sv.serial);
            const uint64_t sourceBits = key >> 32;
            bool restart = false;
            if (sv.outputVoice >= 0) {
                const Voice& v = voices_[size_t(sv.outputVoice)];
                // With another owner, -2 limits the next try to free voices. With the same source
                // but another serial, the voice is kept and the new play is started on it.
                if (v.owner != VoiceOwner::Source || (v.key >> 32) != sourceBits) sv.outputVoice = -2;
                else if (v.key != key) restart = true;
            }
            const float gain = SourceGainOf(*s, sv, listenerPos);
            if (sv.outputVoice < 0) {
                const int v = AcquireVoice(sv.outputVoice == -1);
                if (v < 0) return;
                sv.outputVoice = v;
                restart = true;
            }
            Voice& voice = voices_[size_t(sv.outputVoice)];
            // Rewriting the record marks the voice as touched and refreshes the gain that
            // AcquireVoice compares. Only a looping main voice is shielded from take-over.
            voice = Voice{VoiceOwner::Source, key, !(isMain && s->loop), true, gain};
            // Begins at sv.time, so a voice won back later joins at the current position instead
            // of the start.
            if (restart) output_->Play(sv.outputVoice, sv.clip->data, isMain && s->loop, float(sv.time));
            VoiceParams p;
            p.gain = gain;
            // A non-finite pitch counts as 1 and a negative one as 0, which the OpenAL output
            // raises to its minimum of 0.01.
            p.pitch = std::isfinite(s->pitch) ? std::max(0.0f, s->pitch) : 1.0f;
            const auto* lp = s->GetComponent<engine::AudioLowPassFilter>();
            // A filter that is present but disabled counts as no filter.
            p.cutoffHz = lp && lp->enabled() ? lp->cutoffFrequency : kOpenCutoff;
            const float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
            p.spatial = blend > 0;
            p.relativePosition = listenerInv * (s->transform().position() - listenerPos) * blend;
            p.paused = s->isPaused();
            output_->Set(sv.outputVoice, p);
        };
        drive(s->mainVoice(), true);
        for (const auto& v : s->oneShotVoices()) drive(v, false);
    }
}

// ---------------------------------------------------------------- diagnostics

float StudioAudioService::FinalGain(EventInstance h) const {
    const Instance* in = Get(h);
    // The stored gain can date from before a Stop, so the state decides first. Otherwise this is
    // the value of the last update.
    return in && Sounding(in->state) ? in->gain : 0.0f;
}
float StudioAudioService::FinalPitch(EventInstance h) const {
    const Instance* in = Get(h);
    return in ? in->finalPitch : 0.0f;
}
float StudioAudioService::FinalCutoff(EventInstance h) const {
    const Instance* in = Get(h);
    return in ? in->cutoff : kOpenCutoff;
}
int StudioAudioService::VoiceOf(EventInstance h) const {
    const Instance* in = Get(h);
    if (!in || in->voice < 0) return -1;
    // in->voice can be out of date after a take-over or a sweep, so the voice's own record has the
    // last word.
    const Voice& v = voices_[size_t(in->voice)];
    return v.owner == VoiceOwner::Instance && v.key == h.handle ? in->voice : -1;
}

// ---------------------------------------------------------------- recording double

RecordingAudioService::RecordingAudioService() { record_ = &calls_; }

// Built by scanning the recorded calls, so those dropped at the cap are gone. One-shots with an
// unknown path are included, because recording comes before creation. Emitters do not show up
// here, as they use CreateInstance and Start.
std::vector<RecordingAudioService::OneShot> RecordingAudioService::oneShots() const {
    std::vector<OneShot> out;
    for (const auto& c : calls_)
        if (c.op == "PlayOneShot" || c.op == "PlayOneShotAttached") out.push_back({c.path, c.position});
    return out;
}

// op must equal the recorded method name exactly, such as "SetVolume". The result holds copies in
// call order.
std::vector<RecordingAudioService::Call> RecordingAudioService::callsOf(std::string_view op) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

}  // namespace platform
