#pragma once
// Whole-file writes that never leave a half-written file behind.

#include <functional>
#include <string>
#include <string_view>

namespace engine::files {

// Replaces the file at `path` with `content`: a temporary file beside it ("<path>.tmp") is
// written, synced, closed and renamed over it, and the folder is synced, so a crash leaves
// either the old file or the new one whole. The temporary file is closed and removed on every
// failure; false then, with `error` saying what failed. `beforeRename` runs once the temporary
// file is complete (tests stop the process there).
bool ReplaceAtomically(const std::string& path, std::string_view content, std::string& error,
                       const std::function<void()>& beforeRename = {});

// How many damaged copies of one file are kept ("<path>.bad" the newest, then ".bad.1", ...).
inline constexpr int kKeptDamagedCopies = 3;

// Keeps a damaged file for inspection before anything overwrites it: moves it (or, with
// `copy`, copies it) to "<path>.bad", the earlier copies shifted one place back and the
// oldest beyond kKeptDamagedCopies dropped. The new copy's path, or empty with `error` set.
std::string MoveAside(const std::string& path, std::string& error, bool copy = false);

}  // namespace engine::files
