/*
 * Collects log entries through an engine callback registered for the object's lifetime, and
 * answers queries by scanning them in order of arrival. Every query is linear and leaves the list
 * unchanged.
 */
#include "support/log_capture.hpp"

#include <algorithm>

namespace testing_support {

LogCapture::LogCapture(bool quiet) {
    // Read before the quiet switch, so the destructor restores the setting found and not the one
    // made here.
    previousStderr_ = engine::Debug::WritesToStderr();
    if (quiet) engine::Debug::SetWriteToStderr(false);
    // The callback holds this object's address, so it has to be removed before the object goes
    // away.
    id_ = engine::Debug::AddLogCallback([this](const std::string& m, const std::string&, engine::LogType t) {
        lines_.push_back({t, m});
    });
}

LogCapture::~LogCapture() {
    engine::Debug::RemoveLogCallback(id_);
    engine::Debug::SetWriteToStderr(previousStderr_);
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.message);
    return out;
}

std::vector<std::string> LogCapture::messages(engine::LogType type) const {
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.type == type) out.push_back(l.message);
    return out;
}

// Needs the entire message to match; ContainsSubstring accepts a part of it.
bool LogCapture::Contains(const std::string& m) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](auto& l) { return l.message == m; });
}

bool LogCapture::ContainsSubstring(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](auto& l) { return l.message.find(part) != std::string::npos; });
}

int LogCapture::Count(engine::LogType type) const {
    return int(std::count_if(lines_.begin(), lines_.end(), [&](auto& l) { return l.type == type; }));
}

int LogCapture::CountMessage(const std::string& m) const {
    return int(std::count_if(lines_.begin(), lines_.end(), [&](auto& l) { return l.message == m; }));
}

// Counts lines, not occurrences: the single line "hit hit" counts once for "hit". An empty part
// matches every line.
int LogCapture::CountSubstring(const std::string& part) const {
    return int(std::count_if(lines_.begin(), lines_.end(),
                             [&](auto& l) { return l.message.find(part) != std::string::npos; }));
}

}  // namespace testing_support
