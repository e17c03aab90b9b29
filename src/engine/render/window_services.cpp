/*
 * Sends clipboard access and URL opening through one process-wide services object held in a static
 * slot. The slot starts with the recording implementation and Install swaps it. Clipboard and
 * Application::OpenURL look the object up on each call, so a swap takes effect with the next call.
 * Application::OpenURL filters addresses through IsWebAddress before passing them on.
 */
#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>

#include "engine/render/window_services.hpp"

#include <cctype>

#include "engine/application.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {
std::unique_ptr<WindowServices>& Slot() {
    static std::unique_ptr<WindowServices> s = std::make_unique<RecordingWindowServices>();
    return s;
}

class SdlWindowServices : public WindowServices {
public:
    void SetClipboardText(const std::string& text) override {
        if (SDL_SetClipboardText(text.c_str()) != 0) Debug::LogWarningf("Clipboard not set: {}", SDL_GetError());
    }
    std::string GetClipboardText() override {
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        // SDL allocates the returned text, so it is copied first and then given back through
        // SDL_free.
        SDL_free(t);
        return out;
    }
    bool OpenURL(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) != 0) {
            Debug::LogWarningf("Could not open {}: {}", url, SDL_GetError());
            return false;
        }
        return true;
    }
};
}  // namespace

WindowServices& WindowServices::current() { return *Slot(); }
// Replacing the slot destroys the previous services, so a reference kept from current() ends here.
void WindowServices::Install(std::unique_ptr<WindowServices> s) {
    Slot() = s ? std::move(s) : std::make_unique<RecordingWindowServices>();
}
std::unique_ptr<WindowServices> WindowServices::MakeSdl() { return std::make_unique<SdlWindowServices>(); }

void Clipboard::SetText(const std::string& text) { WindowServices::current().SetClipboardText(text); }
std::string Clipboard::GetText() { return WindowServices::current().GetClipboardText(); }

bool IsWebAddress(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += char(std::tolower(static_cast<unsigned char>(c)));
    size_t rest = 0;
    if (lower.rfind("http://", 0) == 0) rest = 7;
    else if (lower.rfind("https://", 0) == 0) rest = 8;
    else return false;
    if (url.size() <= rest || url[rest] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) return false;  // no spaces or control characters
    return true;
}

void Application::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Debug::LogWarningf("Refused to open '{}': only http and https addresses are opened", url);
        return;
    }
    WindowServices::current().OpenURL(url);
}

}  // namespace engine
