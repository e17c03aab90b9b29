#pragma once
// Engine log: plain, warning, error and exception entries, written to stderr and to
// every registered callback (message, stack text, type).

#include <exception>
#include <iterator>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

using LogCallback = std::function<void(const std::string& message, const std::string& stack, LogType type)>;

namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void LogException(const std::exception& e);
// Logs the exception held by the pointer (or an unknown-exception entry).
void LogException(std::exception_ptr e);
// Logs the exception currently being handled; call only from a catch block.
void LogCurrentException();
void Write(LogType type, std::string_view message, std::string_view stack = {});

// A formatted entry is written into a buffer kept per thread (and per nesting depth, for an
// entry logged from inside a log callback), so a repeated line costs no heap allocation once
// the buffer has grown to its length.
namespace detail {
class LineBuffer {
public:
    LineBuffer();
    ~LineBuffer();
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    fmt::memory_buffer& buffer() { return *buffer_; }
    std::string_view view() const { return {buffer_->data(), buffer_->size()}; }

private:
    fmt::memory_buffer* buffer_;
    fmt::memory_buffer overflow_;
};
template <class... A>
void Writef(LogType type, fmt::format_string<A...> f, A&&... a) {
    LineBuffer line;
    fmt::format_to(std::back_inserter(line.buffer()), f, std::forward<A>(a)...);
    Write(type, line.view());
}
}  // namespace detail

template <class... A>
void Logf(fmt::format_string<A...> f, A&&... a) { detail::Writef(LogType::Log, f, std::forward<A>(a)...); }
template <class... A>
void LogWarningf(fmt::format_string<A...> f, A&&... a) { detail::Writef(LogType::Warning, f, std::forward<A>(a)...); }
template <class... A>
void LogErrorf(fmt::format_string<A...> f, A&&... a) { detail::Writef(LogType::Error, f, std::forward<A>(a)...); }

// Callbacks receive every entry. The id removes the callback again.
int AddLogCallback(LogCallback callback);
void RemoveLogCallback(int id);
// Whether entries also go to stderr (on by default).
void SetWriteToStderr(bool on);
bool WritesToStderr();
// While on, a warning already written to stderr is only counted there (callbacks still get
// every entry); SayRepeatedWarnings writes each repeated one once more with its count.
void CollapseRepeatedWarnings(bool on);
void SayRepeatedWarnings();
}  // namespace Debug

// Runs f; an exception that escapes is written to the log as an exception entry.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        Debug::LogCurrentException();
    }
}

}  // namespace engine
