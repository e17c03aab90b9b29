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

}  // namespace engine::files
