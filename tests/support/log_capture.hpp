/*
 * Declares a scoped recorder of log lines with exact, partial and per-type queries.
 */
#pragma once
// Captures engine log entries for assertions on exact lines.

#include <string>
#include <vector>

#include "engine/log.hpp"

namespace testing_support {

struct LogLine {
    engine::LogType type;
    std::string message;
};

class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    // Not copyable: the registered callback points at one object, and a copy would remove the same
    // callback a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A live view, which grows as entries arrive; messages() returns copies that stay as they
    // were.
    const std::vector<LogLine>& lines() const { return lines_; }
    std::vector<std::string> messages() const;
    std::vector<std::string> messages(engine::LogType type) const;
    bool Contains(const std::string& message) const;
    bool ContainsSubstring(const std::string& part) const;
    int Count(engine::LogType type) const;
    int CountMessage(const std::string& message) const;
    int CountSubstring(const std::string& part) const;
    // Forgets the lines so far while capture goes on, so later counts cover only what follows.
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int id_;
    bool previousStderr_;
};

}  // namespace testing_support
