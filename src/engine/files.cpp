/*
 * Replaces whole files in one step and keeps numbered copies of files found damaged.
 * ReplaceAtomically sends the bytes through WriteAll into a neighbouring temporary file, which
 * takes the real name only after they are synced. MoveAside first shifts the older copies, then
 * fills the newest slot. Both report failure through the error string and keep no state between
 * calls.
 */
#include "engine/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

namespace engine::files {

namespace {
bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than offered: of 10 bytes with 4 taken, the next call
        // offers the 6 from offset 4.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}
}  // namespace

bool ReplaceAtomically(const std::string& path, std::string_view content, std::string& error,
                       const std::function<void()>& beforeRename) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = fmt::format("Could not write {}: {}", tmp, std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    // Saved before close can overwrite errno; the error of close itself counts only when writing
    // and syncing had succeeded.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = fmt::format("Could not write {}: {}", tmp, std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    }
    if (beforeRename) beforeRename();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = fmt::format("Could not replace {}: {}", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // The rename has already taken effect, so a folder that cannot be opened or synced does not
    // change the result.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string MoveAside(const std::string& path, std::string& error, bool copy) {
    namespace fs = std::filesystem;
    auto name = [&path](int i) { return i == 0 ? path + ".bad" : fmt::format("{}.bad.{}", path, i); };
    std::error_code ec;
    fs::remove(name(kKeptDamagedCopies - 1), ec);
    // Starts at the old end so that no copy is overwritten before it has moved: .bad.1 becomes
    // .bad.2, then .bad becomes .bad.1.
    for (int i = kKeptDamagedCopies - 2; i >= 0; --i) {
        if (!fs::exists(name(i), ec)) continue;
        fs::rename(name(i), name(i + 1), ec);
    }
    const std::string target = name(0);
    if (copy)
        fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec);
    else
        fs::rename(path, target, ec);
    if (ec) {
        error = fmt::format("it could not be moved aside to {}: {}", target, ec.message());
        return {};
    }
    return target;
}

}  // namespace engine::files
