#include "engine/log.hpp"

#include <cstdio>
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
    std::vector<std::pair<int, LogCallback>> callbacks;
    int nextId = 1;
    bool toStderr = true;
    // Warnings written to stderr once each: how often each was said, in first-said order.
    bool collapseWarnings = false;
    std::unordered_map<std::string, size_t> warningIndex;
    std::vector<std::pair<std::string, int>> warningCounts;
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

namespace Debug {

void Write(LogType type, std::string_view message, std::string_view stack) {
    auto& s = State();
    std::vector<LogCallback> targets;
    bool toStderr;
    {
        std::lock_guard lock(s.mutex);
        toStderr = s.toStderr;
        if (toStderr && s.collapseWarnings && type == LogType::Warning) {
            auto [it, first] = s.warningIndex.try_emplace(std::string(message), s.warningCounts.size());
            if (first) s.warningCounts.emplace_back(it->first, 0);
            toStderr = ++s.warningCounts[it->second].second == 1;
        }
        targets.reserve(s.callbacks.size());
        for (auto& [id, cb] : s.callbacks) targets.push_back(cb);
    }
    if (toStderr) {
        if (type == LogType::Log)
            std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
        else
            std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), int(message.size()), message.data());
    }
    std::string msg(message), st(stack);
    for (auto& cb : targets) {
        try {
            cb(msg, st, type);
        } catch (...) {
            // A failing log callback must never take the logger down with it.
        }
    }
}

void Log(std::string_view message) { Write(LogType::Log, message); }
void LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void LogError(std::string_view message) { Write(LogType::Error, message); }

void LogException(const std::exception& e) {
    Write(LogType::Exception, std::string(typeid(e).name()) + ": " + e.what());
}

void LogException(std::exception_ptr e) {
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
    s.callbacks.emplace_back(id, std::move(callback));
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

void CollapseRepeatedWarnings(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.collapseWarnings = on;
}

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
