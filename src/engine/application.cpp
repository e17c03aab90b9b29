/*
 * Answers questions about the running application and its machine from one process-wide state
 * object plus live reads of the environment, /proc, /sys and uname. Setters write into that state,
 * and getters with an override check it before they ask the system, so a test can pin a value and
 * later calls see it. System answers are not cached: they are worked out again at each call. A
 * source that cannot be read leads to a fallback value rather than an error.
 */
#include "engine/application.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace engine {

std::string RuntimePlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::OSXEditor: return "OSXEditor";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
        case RuntimePlatform::PS4: return "PS4";
        case RuntimePlatform::XboxOne: return "XboxOne";
        case RuntimePlatform::Switch: return "Switch";
    }
    // Reached by a value that has no case above, which comes back as its decimal number. With no
    // default label, compilers that check switches over enums can point out an enumerator left out
    // here.
    return std::to_string(static_cast<int32_t>(p));
}

namespace {
struct AppState {
    // A fixed starting value, not detected from the host; it changes only through
    // SetPlatformForTests.
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string version = "0.8.0";
    bool playing = true;
    bool quit = false;
    std::string dataPath;
    // Empty means "ask the locale variables". The optional strings below work the same way, so an
    // empty string still counts as a set value.
    std::optional<SystemLanguage> language;
    int targetFrameRate = -1;
    // Negative means no override; 0 is a valid fake size.
    int fakeMemory = -1;
    std::optional<std::string> fakeProcessor;
    int fakeCores = -1;
    std::optional<std::string> fakeModel;
    std::optional<std::string> fakeOs;
    int width = 1280, height = 720;
    bool fullScreen = false;
};
// A function-local static is built on first call, so the state is ready even when another file's
// static initialiser asks for it.
AppState& S() {
    static AppState s;
    return s;
}

// Matches by case-sensitive prefix, so region and encoding suffixes don't matter: "de_DE.UTF-8"
// gives German. A null or empty locale counts as English, an unlisted one as Unknown.
SystemLanguage LanguageFromLocale(const char* loc) {
    if (!loc || !*loc) return SystemLanguage::English;
    std::string l(loc);
    auto has = [&](const char* p) { return l.rfind(p, 0) == 0; };
    if (has("C") || has("POSIX") || has("en")) return SystemLanguage::English;
    if (has("de")) return SystemLanguage::German;
    if (has("fr")) return SystemLanguage::French;
    if (has("es")) return SystemLanguage::Spanish;
    if (has("it")) return SystemLanguage::Italian;
    if (has("pt")) return SystemLanguage::Portuguese;
    if (has("ru")) return SystemLanguage::Russian;
    if (has("pl")) return SystemLanguage::Polish;
    if (has("nl")) return SystemLanguage::Dutch;
    if (has("tr")) return SystemLanguage::Turkish;
    if (has("ja")) return SystemLanguage::Japanese;
    if (has("ko")) return SystemLanguage::Korean;
    // Must come before the plain "zh" test, which would also match these two and return
    // Simplified.
    if (has("zh_TW") || has("zh_HK")) return SystemLanguage::ChineseTraditional;
    if (has("zh")) return SystemLanguage::ChineseSimplified;
    if (has("ar")) return SystemLanguage::Arabic;
    if (has("sv")) return SystemLanguage::Swedish;
    if (has("uk")) return SystemLanguage::Ukrainian;
    return SystemLanguage::Unknown;
}
}  // namespace

RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatformForTests(RuntimePlatform p) { S().platform = p; }
std::string Application::version() { return S().version; }
void Application::SetVersion(std::string v) { S().version = std::move(v); }
bool Application::isPlaying() { return S().playing; }
void Application::SetPlaying(bool p) { S().playing = p; }
// Just raises a flag and returns to the caller; the flag stays up until ClearQuitRequest.
void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::ClearQuitRequest() { S().quit = false; }

// Tries the explicit path, then XDG_DATA_HOME, then HOME, then a folder relative to the working
// directory. Variables set to an empty string are treated as unset. The path is only composed
// here; no directory is created.
std::string Application::persistentDataPath() {
    auto& s = S();
    if (!s.dataPath.empty()) return s.dataPath;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quelmark";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quelmark";
    return "./quelmark-data";
}
// Passing an empty path brings back the lookup through the environment.
void Application::SetPersistentDataPath(std::string path) { S().dataPath = std::move(path); }

SystemLanguage Application::systemLanguage() {
    if (S().language) return *S().language;
    const char* loc = std::getenv("LC_ALL");
    // An empty LC_ALL counts as unset and must not hide LANG.
    if (!loc || !*loc) loc = std::getenv("LANG");
    return LanguageFromLocale(loc);
}
void Application::SetSystemLanguage(SystemLanguage lang) { S().language = lang; }
int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

int SystemInfo::systemMemorySize() {
    if (S().fakeMemory >= 0) return S().fakeMemory;
    std::ifstream in("/proc/meminfo");
    std::string key;
    long kb = 0;
    // Each line is read as a key and a number. For "MemTotal: 16384000 kB" the result is 16384000
    // / 1024 = 16000 megabytes.
    while (in >> key >> kb) {
        if (key == "MemTotal:") return static_cast<int>(kb / 1024);
        // Drops the rest of the line; otherwise the "kB" unit would be taken as the next key, and
        // the number read after it would fail and end the loop.
        in.ignore(256, '\n');
    }
    return 0;
}

std::string SystemInfo::processorType() {
    if (S().fakeProcessor) return *S().fakeProcessor;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // The file repeats this entry per logical processor; the first one is enough.
        if (line.rfind("model name", 0) == 0) {
            auto p = line.find(':');
            if (p != std::string::npos) {
                auto v = line.substr(p + 1);
                v.erase(0, v.find_first_not_of(' '));
                return v;
            }
        }
    }
    return "Unknown";
}

int SystemInfo::processorCount() {
    // Unlike the memory override, 0 does not count here, so the result is at least 1.
    if (S().fakeCores > 0) return S().fakeCores;
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return n ? static_cast<int>(n) : 1;
}

namespace {
// The first line of a small system file, trimmed; empty when unreadable.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}
// PRETTY_NAME of os-release, unquoted.
std::string DistributionName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=".
        std::string v = line.substr(12);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}
}  // namespace

std::string SystemInfo::deviceModel() {
    if (S().fakeModel) return *S().fakeModel;
    const std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    std::string model = vendor;
    // The space goes in only when there is a vendor before it, so either part can stand alone
    // without stray blanks.
    if (!product.empty()) model += (model.empty() ? "" : " ") + product;
    return model.empty() ? "Unknown" : model;
}

// Joins kernel name and release, distribution and pointer width with single spaces; a part that is
// not available is left out, while the width is always there.
std::string SystemInfo::operatingSystem() {
    if (S().fakeOs) return *S().fakeOs;
    std::string text;
    struct utsname u {};
    if (uname(&u) == 0) text = std::string(u.sysname) + " " + u.release;
    const std::string distribution = DistributionName();
    // Appended piece by piece: "" + temporary in one expression trips GCC 12's -Wrestrict.
    const auto append = [&text](const std::string& part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    if (!distribution.empty()) append(distribution);
    // Describes this process, not the kernel: 8-byte pointers give "64bit", and a 32-bit build
    // reports "32bit" even on a 64-bit system.
    append(std::to_string(sizeof(void*) * 8) + "bit");
    return text;
}

void SystemInfo::SetFakeDevice(std::string model, std::string operatingSystem) {
    S().fakeModel = std::move(model);
    S().fakeOs = std::move(operatingSystem);
}

void SystemInfo::SetFakeMemorySize(int mb) { S().fakeMemory = mb; }
// A count of 0 or less fakes the type alone and leaves the real processor count in place.
void SystemInfo::SetFakeProcessor(std::string type, int count) {
    S().fakeProcessor = std::move(type);
    S().fakeCores = count;
}
// Resets just the SystemInfo overrides; platform, language, data path and screen values keep what
// was set.
void SystemInfo::ClearFakes() {
    S().fakeMemory = -1;
    S().fakeProcessor.reset();
    S().fakeCores = -1;
    S().fakeModel.reset();
    S().fakeOs.reset();
}

// Records the values for the getters below; no window or display is touched here.
void Screen::SetResolution(int w, int h, bool fs) {
    S().width = w;
    S().height = h;
    S().fullScreen = fs;
}
int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
bool Screen::fullScreen() { return S().fullScreen; }
Resolution Screen::currentResolution() { return {S().width, S().height, 60}; }

}  // namespace engine
