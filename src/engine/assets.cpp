/*
 * Loads assets by address and shares them by reference count. A request only creates a pending
 * slot; the slot is completed by a frame hook in a later frame, or at once when a handle waits for
 * it. Completing looks the address up in the manifest, picks a loader by the requested C++ type,
 * reads the file and runs the callbacks. The manifest, loaders and held slots live in one static
 * state, and handles are thin views of a slot in it. Failed slots stay held like loaded ones until
 * they are released.
 */
#include "engine/assets.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect_json.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"

namespace engine {

namespace detail {
// The shared record behind the handles. It leaves Pending once, for Done or Failed. file and
// typeName stay empty until completion gets far enough to resolve them. listed tells whether the
// slot is in the held list, so that releasing a stand-alone error slot leaves that list alone.
struct AssetSlot {
    enum class State { Pending, Done, Failed };
    std::string address;
    std::string file;
    std::string typeName;
    std::type_index type = typeid(void);
    State state = State::Pending;
    std::shared_ptr<void> value;
    std::string error;
    int refCount = 0;
    bool listed = false;
    int64_t requestFrame = 0;
    std::vector<std::function<void()>> callbacks;
};
}  // namespace detail

namespace {

using nlohmann::json;
using detail::AssetSlot;
// 256 * 2^20 = 268,435,456 bytes; a file of exactly this size is still accepted.
constexpr std::uintmax_t kMaxAssetBytes = 256u << 20;

struct LoaderEntry {
    std::string typeName;
    Assets::Loader loader;
};

struct ManifestEntry {
    std::string file;
    std::string type;
};

struct State {
    std::string root;
    bool rootSet = false;
    bool manifestLoaded = false;
    std::map<std::string, ManifestEntry> manifest;
    std::unordered_map<std::type_index, LoaderEntry> loaders;
    bool builtins = false;
    std::vector<std::shared_ptr<AssetSlot>> slots;  // held assets, in load order
    std::weak_ptr<int> hookToken;                    // alive while our frame hook is installed
};

State& S() {
    static State s;
    return s;
}

void EnsureBuiltins();

// Reads the manifest on first use. One bad entry is logged and skipped while the others stay
// usable.
void LoadManifest() {
    State& s = S();
    if (s.manifestLoaded) return;
    // Set before reading, so a missing or malformed manifest is not read and reported again on
    // each load; ReloadManifest clears it.
    s.manifestLoaded = true;
    s.manifest.clear();
    std::string path = (std::filesystem::path(Assets::root()) / "manifest.json").string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;  // no addresses: every load fails clearly
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    json j;
    if (std::string error; !ParseAuthoredJson(ss.str(), j, path, error)) {
        Debug::LogError(error);
        return;
    }
    if (!j.is_object() || !j.contains("assets") || !j["assets"].is_object()) {
        Debug::LogErrorf("{}: expected an object with an \"assets\" object", path);
        return;
    }
    for (auto it = j["assets"].begin(); it != j["assets"].end(); ++it) {
        const json& v = it.value();
        ManifestEntry e;
        if (v.is_string()) {
            e.file = v.get<std::string>();
        } else if (v.is_object() && v.contains("file") && v["file"].is_string()) {
            e.file = v["file"].get<std::string>();
            // A type that is not a string leaves the label empty, which turns off the label check
            // in Complete.
            if (v.contains("type") && v["type"].is_string()) e.type = v["type"].get<std::string>();
        } else {
            Debug::LogErrorf("{}: address '{}': expected a file path or {{\"file\": ..., \"type\": ...}}", path,
                             it.key());
            continue;
        }
        s.manifest[it.key()] = std::move(e);
    }
}

// Runs the callbacks once. They are moved out first because a callback may release the last
// reference, which clears slot.callbacks and would otherwise destroy the function being run. An
// exception is logged per callback, so the rest still run.
void Finish(AssetSlot& slot) {
    auto cbs = std::move(slot.callbacks);
    slot.callbacks.clear();
    for (auto& cb : cbs) {
        try {
            cb();
        } catch (...) {
            Debug::LogCurrentException();
        }
    }
}

// State and error are set before the callbacks run, so they already see the failure through their
// handles.
void Fail(AssetSlot& slot, std::string error) {
    slot.state = AssetSlot::State::Failed;
    slot.error = std::move(error);
    Debug::LogError(slot.error);
    Finish(slot);
}

// Takes a pending slot to Done or Failed in one synchronous pass. Each early exit goes through
// Fail, so waiting callbacks are told of failures too. A finished slot returns at once, which
// makes repeated waits harmless.
void Complete(AssetSlot& slot) {
    if (slot.state != AssetSlot::State::Pending) return;
    State& s = S();
    EnsureBuiltins();
    LoadManifest();
    auto m = s.manifest.find(slot.address);
    if (m == s.manifest.end()) {
        Fail(slot, fmt::format("Asset '{}': no such address in the manifest", slot.address));
        return;
    }
    std::string err;
    std::string path = Assets::ResolvePath(m->second.file, &err);
    slot.file = m->second.file;
    if (path.empty()) {
        Fail(slot, fmt::format("Asset '{}': {}", slot.address, err));
        return;
    }
    Assets::Loader loader;
    // A registered loader wins over reflection. A type without one can still load if it is
    // reflected and constructible: its fields are then read from a JSON object.
    auto l = s.loaders.find(slot.type);
    if (l != s.loaders.end()) {
        loader = l->second.loader;
        slot.typeName = l->second.typeName;
    } else if (const reflect::TypeInfo* t = reflect::Find(slot.type); t && t->constructible()) {
        slot.typeName = t->name();
        loader = [t](const std::string& p, const std::string& text, std::string& error) -> std::shared_ptr<void> {
            json j;
            if (!ParseAuthoredJson(text, j, p, error)) return nullptr;
            if (!j.is_object()) {
                error = fmt::format("{}: expected an object of fields of '{}'", p, t->name());
                return nullptr;
            }
            auto v = t->Construct();
            reflect::ReadContext ctx;
            ctx.file = p;
            reflect::ReadFields(*t, v.get(), j, ctx);  // bad fields are reported and skipped
            // Deferred references are resolved after the fields have been read, and before the
            // object is handed out.
            ctx.ResolveDeferred();
            return v;
        };
    } else {
        Fail(slot, fmt::format("Asset '{}': no loader for the requested type", slot.address));
        return;
    }
    const std::string& label = m->second.type;
    // The manifest label guards against asking for the wrong type: an entry labelled "prefab"
    // requested as TextAsset fails, since that loader's name is "text". An empty label skips the
    // check, and "json" fits any type read by reflection.
    if (!label.empty() && label != slot.typeName && !(label == "json" && l == s.loaders.end())) {
        Fail(slot, fmt::format("Asset '{}': is a '{}' asset, not '{}'", slot.address, label, slot.typeName));
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Fail(slot, fmt::format("Asset '{}': file '{}' not found", slot.address, path));
        return;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxAssetBytes) {
        Fail(slot, fmt::format("Asset '{}': file '{}' cannot be read", slot.address, path));
        return;
    }
    // Binary mode passes the bytes on unchanged, which loaders of non-text data such as audio
    // need.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) {
        if (!in.eof()) {
            Fail(slot, fmt::format("Asset '{}': file '{}' cannot be read", slot.address, path));
            return;
        }
    }
    std::string error;
    std::shared_ptr<void> value;
    try {
        value = loader(path, ss.str(), error);
    } catch (const std::exception& e) {
        // A loader that throws fails this one asset instead of breaking the frame pass; value
        // stays null and the branch below reports it.
        error = fmt::format("{}: {}", path, e.what());
    }
    if (!value) {
        Fail(slot, fmt::format("Asset '{}': {}", slot.address, error.empty() ? "could not be loaded" : error));
        return;
    }
    // Value and state are stored before Finish, so callbacks can use the result.
    slot.value = std::move(value);
    slot.state = AssetSlot::State::Done;
    Finish(slot);
}

// Completes pending slots, either all of them or those requested in an earlier frame. A load
// requested in frame 10 is passed over by frame 10's pass and completed by frame 11's.
void CompleteDue(bool all) {
    int64_t frame = Runtime::Get().clock.frameCount;
    auto due = [&](const AssetSlot& s) {
        return s.state == AssetSlot::State::Pending && (all || s.requestFrame < frame);
    };
    // A frame with nothing due copies nothing (the pass runs every frame).
    if (std::none_of(S().slots.begin(), S().slots.end(), [&](const auto& s) { return due(*s); })) return;
    // Completing may start more loads; those wait for their own next frame.
    auto slots = S().slots;
    // Checked again here, because an earlier callback may have waited for this slot already.
    for (auto& s : slots)
        if (due(*s)) Complete(*s);
}

// Installs the frame pass once. The hook's lambda owns the token and the state only watches it, so
// if the runtime drops the hook the token expires and the next load installs a new one.
void EnsureHook() {
    State& s = S();
    if (!s.hookToken.expired()) return;
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    Runtime::Get().AddFrameHook([token] { CompleteDue(false); });
}

void EnsureBuiltins() {
    State& s = S();
    if (s.builtins) return;
    // Set before registering: RegisterLoader calls this function, so a registration made from
    // inside returns here instead of recursing.
    s.builtins = true;
    s.loaders[typeid(TextAsset)] = {"text", [](const std::string&, const std::string& text, std::string&) {
                                        auto t = std::make_shared<TextAsset>();
                                        t->text = text;
                                        return std::static_pointer_cast<void>(t);
                                    }};
    s.loaders[typeid(Prefab)] = {"prefab", [](const std::string& path, const std::string& text, std::string& error) {
                                     auto p = Prefab::FromText(text, path);
                                     if (!p) error = "not a valid prefab file";
                                     return std::static_pointer_cast<void>(p);
                                 }};
    RegisterRenderAssetLoaders();
}

}  // namespace

// ---------------------------------------------------------------- Assets

void Assets::SetRoot(const std::string& path) {
    // Slots already held keep their values; the new root applies to later manifest reads and path
    // lookups.
    S().root = path;
    S().rootSet = true;
    ReloadManifest();
}

// An explicit root wins, even an empty one. The environment is read on each call, and an empty
// variable counts as unset.
std::string Assets::root() {
    State& s = S();
    if (s.rootSet) return s.root;
    const char* env = std::getenv("QM_ASSETS_DIR");
    return env && *env ? std::string(env) : std::string("assets");
}

void Assets::ReloadManifest() {
    S().manifestLoaded = false;
    S().manifest.clear();
}

// Joins a relative path to the root without checking that the file exists. Parts are compared
// whole, so "a/../b" is refused even though it would end up inside the root, while "a..b" is an
// ordinary name.
std::string Assets::ResolvePath(const std::string& relative, std::string* error) {
    std::filesystem::path p(relative);
    auto fail = [&](const char* why) {
        if (error) *error = fmt::format("path '{}' {}", relative, why);
        return std::string();
    };
    if (relative.empty()) return fail("is empty");
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return fail("must be relative to the assets root");
    for (const auto& part : p)
        if (part == "..") return fail("must stay inside the assets root");
    return (std::filesystem::path(root()) / p).string();
}

std::string Assets::PathOf(const std::string& address) {
    LoadManifest();
    auto it = S().manifest.find(address);
    return it == S().manifest.end() ? std::string() : ResolvePath(it->second.file);
}

void Assets::RegisterLoader(std::type_index type, std::string typeName, Loader loader) {
    // Built-ins go in first, so a custom loader for the same type replaces the built-in one
    // instead of being overwritten by it later.
    EnsureBuiltins();
    S().loaders[type] = {std::move(typeName), std::move(loader)};
}

// Finds or creates the slot for an address without touching the disk. A failed slot that is still
// held is shared as it is, so the load is not retried until its references are released.
std::shared_ptr<detail::AssetSlot> Assets::Load(const std::string& address, std::type_index type) {
    State& s = S();
    for (auto& slot : s.slots)
        if (slot->address == address) {
            if (slot->type != type) {
                // The mismatch gets its own failed slot outside the held list, so releasing it
                // leaves the first asset and its count untouched.
                auto bad = std::make_shared<AssetSlot>();
                bad->address = address;
                bad->type = type;
                bad->refCount = 1;
                Fail(*bad, fmt::format("Asset '{}': already loaded as another type", address));
                return bad;
            }
            slot->refCount++;
            return slot;
        }
    auto slot = std::make_shared<AssetSlot>();
    slot->address = address;
    slot->type = type;
    slot->refCount = 1;
    slot->listed = true;
    slot->requestFrame = Runtime::Get().clock.frameCount;
    s.slots.push_back(slot);
    EnsureHook();
    return slot;
}

// done is also true for failed slots; check failed to tell them apart.
std::vector<AssetInfo> Assets::Loaded() {
    std::vector<AssetInfo> out;
    for (auto& s : S().slots)
        out.push_back({s->address, s->file, s->typeName, s->refCount, s->state != AssetSlot::State::Pending,
                       s->state == AssetSlot::State::Failed});
    return out;
}

void Assets::CompletePending() { CompleteDue(true); }

void Assets::ResetForTests() {
    State& s = S();
    s.slots.clear();
    s.rootSet = false;
    s.root.clear();
    s.hookToken.reset();
    ReloadManifest();
}

// ---------------------------------------------------------------- handles

bool AssetHandleBase::isValid() const { return slot_ && slot_->refCount > 0; }
bool AssetHandleBase::isDone() const { return slot_ && slot_->state != detail::AssetSlot::State::Pending; }
bool AssetHandleBase::failed() const { return slot_ && slot_->state == detail::AssetSlot::State::Failed; }

const std::string& AssetHandleBase::error() const {
    static const std::string none;
    return slot_ ? slot_->error : none;
}

const std::string& AssetHandleBase::address() const {
    static const std::string none;
    return slot_ ? slot_->address : none;
}

void AssetHandleBase::WaitForCompletion() {
    if (slot_) Complete(*slot_);
}

// Drops one reference. After two loads of one address the count is 2, and the second Release
// unloads. Pointers obtained from shared() keep the object alive beyond that. Releasing the last
// reference of a pending load discards its callbacks without running them.
void AssetHandleBase::Release() {
    if (!slot_) return;
    auto slot = std::move(slot_);
    slot_.reset();
    // Copying a handle adds no reference, so the count may already have been used up through a
    // copy.
    if (slot->refCount <= 0) return;
    if (--slot->refCount > 0) return;
    slot->value.reset();
    slot->callbacks.clear();
    if (slot->listed) std::erase(S().slots, slot);
}

// A finished slot calls back at once, inside this call, so callers must be ready for that before
// registering. Without a slot the callback is dropped.
void AssetHandleBase::OnCompleted(std::function<void()> callback) {
    if (!slot_ || !callback) return;
    if (slot_->state != detail::AssetSlot::State::Pending) {
        try {
            callback();
        } catch (...) {
            Debug::LogCurrentException();
        }
        return;
    }
    slot_->callbacks.push_back(std::move(callback));
}

// Tests the count as well as the slot, so copies of a released handle get null too.
const std::shared_ptr<void>& AssetHandleBase::value() const {
    static const std::shared_ptr<void> none;
    return slot_ && slot_->refCount > 0 ? slot_->value : none;
}

}  // namespace engine
