#include "core/services/windows.hpp"

#include "engine/render/window_services.hpp"

namespace quelmark {

void WindowEntity::Record(std::string action, std::string text, bool flag) const {
    if (WindowManager* m = WindowManager::instance()) m->Log(windowName(), std::move(action), std::move(text), flag);
}

void WindowEntity::Show(bool blocking) {
    shown_ = true;
    blocking_ = blocking;
    Record("Show", {}, blocking);
}

void WindowEntity::Close() {
    if (!shown_) return;
    shown_ = false;
    Record("Close");
    onCloseWindowEvent.InvokeGuarded();
    // A remembered window waits hidden for its next use; the others go.
    if (!cached_) {
        closing_ = true;
        engine::Destroy(&gameObject());
    }
}

WaitingWindowEntity* WaitingWindowEntity::SetWaitingForText(const std::string& text) {
    text_ = text;
    Record("SetText", text);
    return this;
}

void WaitingWindowEntity::Show(bool blocking) {
    textLineVisible_ = !text_.empty();
    WindowEntity::Show(blocking);
}

void PlayFabErrorWindow::SetDescription(const std::string& description, bool isServerError) {
    description_ = description;
    isServerError_ = isServerError;
    shownText_ = isServerError ? kServerErrorText : description;
    copyButtonText_ = "Copy";
    Record("SetDescription", description, isServerError);
}

void PlayFabErrorWindow::Copy() {
    engine::Clipboard::SetText(description_);
    copyButtonText_ = "Copied!";
    Record("Copy", description_);
}

SimpleModalWindow* SimpleModalWindow::SetDescription(const std::string& text) {
    description_ = text;
    Record("SetDescription", text);
    return this;
}

SimpleModalWindow* SimpleModalWindow::SetTitle(const std::string& text) {
    title_ = text;
    Record("SetTitle", text);
    return this;
}

const std::vector<WindowEvent>& WindowManager::history() {
    static const std::vector<WindowEvent> none;
    return hasInstance() ? instance()->history_ : none;
}

void WindowManager::Log(std::string window, std::string action, std::string text, bool flag) {
    history_.push_back({std::move(window), std::move(action), std::move(text), flag});
}

WindowEntity* WindowManager::Existing(std::type_index type) {
    for (Entry& e : windows_)
        if (e.type == type && e.window && !e.window->closing_) return e.window.get();
    return nullptr;
}

WindowEntity* WindowManager::OldestShown(std::type_index type) {
    for (Entry& e : windows_)
        if (e.type == type && e.window && e.window->shown()) return e.window.get();
    return nullptr;
}

std::vector<WindowEntity*> WindowManager::All(std::type_index type) {
    std::vector<WindowEntity*> out;
    for (Entry& e : windows_)
        if (e.type == type && e.window && !e.window->closing_) out.push_back(e.window.get());
    return out;
}

void WindowManager::Adopt(std::type_index type, WindowEntity* window, bool cache) {
    std::erase_if(windows_, [](const Entry& e) { return !e.window; });
    window->cached_ = cache;
    windows_.push_back({type, engine::Ref<WindowEntity>(window)});
    Log(window->windowName(), "Setup");
}

}  // namespace quelmark
