#pragma once
// Facts about the running application and device; injectable for tests.

#include <cstdint>
#include <string>

namespace engine {

// Runtime platforms, numbered as the rest of the game expects.
enum class RuntimePlatform : int32_t {
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
    WebGLPlayer = 17,
    PS4 = 25,
    XboxOne = 27,
    Switch = 32,
};
// The member's name, or its number for values without one.
std::string RuntimePlatformName(RuntimePlatform p);

enum class SystemLanguage : int32_t {
    Afrikaans = 0, Arabic = 1, Basque = 2, Belarusian = 3, Bulgarian = 4, Catalan = 5, Chinese = 6,
    Czech = 7, Danish = 8, Dutch = 9, English = 10, Estonian = 11, Faroese = 12, Finnish = 13,
    French = 14, German = 15, Greek = 16, Hebrew = 17, Hungarian = 18, Icelandic = 19, Indonesian = 20,
    Italian = 21, Japanese = 22, Korean = 23, Latvian = 24, Lithuanian = 25, Norwegian = 26, Polish = 27,
    Portuguese = 28, Romanian = 29, Russian = 30, SerboCroatian = 31, Slovak = 32, Slovenian = 33,
    Spanish = 34, Swedish = 35, Thai = 36, Turkish = 37, Ukrainian = 38, Vietnamese = 39,
    ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42,
};

struct Application {
    static RuntimePlatform platform();
    static void SetPlatformForTests(RuntimePlatform p);
    static std::string version();
    static void SetVersion(std::string v);
    static bool isPlaying();
    static void SetPlaying(bool playing);
    // Asks the main loop to end after the current frame.
    static void Quit();
    static bool quitRequested();
    static void ClearQuitRequest();
    // $XDG_DATA_HOME/quelmark (or ~/.local/share/quelmark), unless overridden.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage lang);
    // -1 means the platform default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Opens an http or https address in the desktop's browser; any other address is refused
    // with one warning (implemented with the window services).
    static void OpenURL(const std::string& url);
};

struct SystemInfo {
    static int systemMemorySize();      // MB
    static std::string processorType();
    static int processorCount();
    // The machine's model ("<vendor> <product>" from the firmware tables), or "Unknown".
    static std::string deviceModel();
    // "<kernel name> <release> <distribution> <bits>bit", e.g. "Linux 6.1.0 Debian GNU/Linux 12 64bit".
    static std::string operatingSystem();
    // Fakes for tests; a negative memory size restores the real reading.
    static void SetFakeMemorySize(int megabytes);
    static void SetFakeProcessor(std::string type, int count);
    static void SetFakeDevice(std::string model, std::string operatingSystem);
    static void ClearFakes();
};

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
    bool operator==(const Resolution&) const = default;
};

struct Screen {
    static void SetResolution(int width, int height, bool fullScreen);
    static int width();
    static int height();
    static bool fullScreen();
    static Resolution currentResolution();
};

}  // namespace engine
