/*
 * Every entry funnels through Write, which holds the one mutex to count a collapsed warning and
 * copy the callback list, then releases it before printing and calling anyone. Settings, callbacks
 * and warning counts live in a single process-wide state, while text buffers belong to each thread
 * and are picked by nesting depth, so a callback can log again without overwriting the entry being
 * delivered.
 */
#include "engine/log.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

namespace {
struct LogState {
    std::mutex mutex;
    // Shared so that an entry can call them outside the lock without copying the functions.
    std::vector<std::pair<int, std::shared_ptr<const LogCallback>>> callbacks;
    // Ids count up and are not reused, so a stale id cannot remove a later callback.
    int nextId = 1;
    bool toStderr = true;
    // Warnings written to stderr once each: how often each was said, in first-said order.
    bool collapseWarnings = false;
    struct Hash {
        using is_transparent = void;
        // Transparent hashing lets a string_view be looked up without building a std::string.
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    // Holds positions in warningCounts, so the two must be emptied together.
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> warningIndex;
    std::vector<std::pair<std::string, int>> warningCounts;
};
LogState& State() {
    // Built on first use, so logging from another static's constructor works.
    static LogState s;
    return s;
}
// Per-thread scratch for entries, one slot per nesting depth (a callback may log in turn):
// the callbacks' list and the message and stack texts keep their capacity between entries.
constexpr int kScratchDepth = 4;
struct EntryScratch {
    std::vector<std::shared_ptr<const LogCallback>> targets;
    std::string message, stack;
};
thread_local std::array<EntryScratch, kScratchDepth> tEntryScratch;
thread_local int tEntryDepth = 0;
thread_local std::array<fmt::memory_buffer, kScratchDepth> tLineBuffers;
thread_local int tLineDepth = 0;
}  // namespace

namespace Debug {

namespace detail {
// The slot is chosen before the depth rises, so the outermost line gets slot 0 and a fifth nested
// one falls back on its own overflow_. Buffers must be destroyed in reverse order, on the thread
// that made them.
LineBuffer::LineBuffer()
    : buffer_(tLineDepth < kScratchDepth ? &tLineBuffers[size_t(tLineDepth)] : &overflow_) {
    ++tLineDepth;
    buffer_->clear();
}
LineBuffer::~LineBuffer() { --tLineDepth; }
}  // namespace detail

void Write(LogType type, std::string_view message, std::string_view stack) {
    auto& s = State();
    // Serves entries nested deeper than the four slots.
    EntryScratch fresh;
    EntryScratch& scratch = tEntryDepth < kScratchDepth ? tEntryScratch[size_t(tEntryDepth)] : fresh;
    struct Depth {
        Depth() { ++tEntryDepth; }
        ~Depth() { --tEntryDepth; }
    } depth;
    scratch.targets.clear();
    bool toStderr;
    {
        std::lock_guard lock(s.mutex);
        toStderr = s.toStderr;
        // With collapsing on, a warning said three times raises its count to 1, 2 and 3, and just
        // the first prints. Nothing is counted while stderr is off.
        if (toStderr && s.collapseWarnings && type == LogType::Warning) {
            auto it = s.warningIndex.find(message);
            if (it == s.warningIndex.end()) {
                it = s.warningIndex.emplace(std::string(message), s.warningCounts.size()).first;
                s.warningCounts.emplace_back(it->first, 0);
            }
            toStderr = ++s.warningCounts[it->second].second == 1;
        }
        // Sharing the pointers lets callbacks run after unlocking, where they may log, add or
        // remove callbacks without deadlock. One removed meanwhile can still receive this entry.
        for (auto& [id, cb] : s.callbacks) scratch.targets.push_back(cb);
    }
    if (toStderr) {
        if (type == LogType::Log)
            std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
        else
            std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), int(message.size()), message.data());
    }
    if (scratch.targets.empty()) return;
    scratch.message.assign(message);
    scratch.stack.assign(stack);
    for (auto& cb : scratch.targets) {
        try {
            (*cb)(scratch.message, scratch.stack, type);
        } catch (...) {
            // A failing log callback must never take the logger down with it.
        }
    }
    scratch.targets.clear();  // a removed callback goes with its last entry
}

void Log(std::string_view message) { Write(LogType::Log, message); }
void LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void LogError(std::string_view message) { Write(LogType::Error, message); }

void LogException(const std::exception& e) {
    Write(LogType::Exception, std::string(typeid(e).name()) + ": " + e.what());
}

void LogException(std::exception_ptr e) {
    // A null pointer logs nothing, which also covers LogCurrentException outside a catch block.
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        LogException(ex);
    } catch (...) {
        Write(LogType::Exception, "unknown exception");
    }
}

void LogCurrentException() { LogException(std::current_exception()); }

int AddLogCallback(LogCallback callback) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.callbacks.emplace_back(id, std::make_shared<const LogCallback>(std::move(callback)));
    return id;
}

void RemoveLogCallback(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.callbacks, [id](auto& p) { return p.first == id; });
}

void SetWriteToStderr(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

// Counts survive switching this off, so once it is on again an already counted warning stays
// silent until SayRepeatedWarnings.
void CollapseRepeatedWarnings(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.collapseWarnings = on;
}

// Takes the counts out under the lock and prints after it. With both tables empty, the next
// occurrence of a warning prints again.
void SayRepeatedWarnings() {
    auto& s = State();
    std::vector<std::pair<std::string, int>> counts;
    {
        std::lock_guard lock(s.mutex);
        counts.swap(s.warningCounts);
        s.warningIndex.clear();
    }
    for (const auto& [message, count] : counts)
        if (count > 1) std::fprintf(stderr, "[Warning] %s (said %d times)\n", message.c_str(), count);
}

bool WritesToStderr() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.toStderr;
}

}  // namespace Debug
}  // namespace engine
