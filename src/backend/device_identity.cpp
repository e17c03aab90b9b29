/*
 * Gives the device a lasting id by reading it from a small file, or by making and writing one when
 * the file yields none. DeviceUniqueIdentifier goes to the disk on each call and holds nothing in
 * memory, so it is the file that makes two calls agree.
 */
#include "backend/device_identity.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "net/wire/records.hpp"

namespace quelmark::backend {

namespace {
// The id file holds one UUID line; anything longer is not ours.
constexpr std::uintmax_t kMaxIdFileSize = 256;

std::string Trimmed(std::string text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}
}  // namespace

std::string DeviceUniqueIdentifier() {
    namespace fs = std::filesystem;
    const fs::path folder = engine::Application::persistentDataPath();
    const fs::path path = folder / kDeviceIdFile;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        const std::uintmax_t size = fs::file_size(path, ec);
        // The size is checked before reading, so an oversized file is not pulled into memory.
        if (!ec && size <= kMaxIdFileSize) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // Trimming drops the newline that is written after the id below.
            if (std::optional<Guid> id = Guid::Parse(Trimmed(text.str()))) return id->ToString();
        }
        engine::Debug::LogErrorf("(DeviceIdentity) '{}' does not hold a device id; a new one replaces it", path.string());
    }
    const std::string id = Guid::NewGuid().ToString();
    // The folder has to exist before the write; ec is not looked at, as a missing folder shows up
    // as a failed write.
    fs::create_directories(folder, ec);
    std::string error;
    if (!engine::files::ReplaceAtomically(path.string(), id + "\n", error))
        engine::Debug::LogErrorf("(DeviceIdentity) The device id could not be kept: {}", error);
    return id;
}

std::string DeviceModel() { return engine::SystemInfo::deviceModel(); }

std::string DeviceOperatingSystem() { return engine::SystemInfo::operatingSystem(); }

}  // namespace quelmark::backend
