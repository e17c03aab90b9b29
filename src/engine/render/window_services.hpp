#pragma once
// Services of the desktop around the window: the clipboard and opening web addresses. With a
// window they go through SDL; headless (and in tests) a recording implementation keeps the
// clipboard text and the addresses asked for.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class WindowServices {
public:
    virtual ~WindowServices() = default;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    // Called only with http and https addresses.
    virtual bool OpenURL(const std::string& url) = 0;

    // The services in use: the recording one until a window installs SDL's.
    static WindowServices& current();
    // Installs services (nothing: back to a fresh recording implementation).
    static void Install(std::unique_ptr<WindowServices> services);
    // SDL's clipboard and URL opening.
    static std::unique_ptr<WindowServices> MakeSdl();
};

// Keeps the clipboard in memory and records every address opened.
class RecordingWindowServices : public WindowServices {
public:
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::string GetClipboardText() override { return clipboard; }
    bool OpenURL(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
    std::string clipboard;
    std::vector<std::string> openedUrls;
};

struct Clipboard {
    static void SetText(const std::string& text);
    static std::string GetText();
};

// Whether the address is an http or https address with a host (the only kind opened).
bool IsWebAddress(const std::string& url);

}  // namespace engine
