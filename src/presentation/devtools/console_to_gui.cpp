/*
 * Carries errors from the engine's log to an HTTP form post. The log callback may run on another
 * thread, so it only composes the text and queues it under the mutex; Update takes the whole queue
 * once a frame and starts one upload routine per message. Each routine checks the address again,
 * so a changed setting applies to the next message. The overlay reads the latest message under the
 * same mutex.
 */
#include "presentation/devtools/console_to_gui.hpp"

#include <cstdio>
#include <utility>

#include "engine/application.hpp"
#include "engine/debug_gui.hpp"
#include "engine/reflect.hpp"
#include "platform/url.hpp"

namespace quelmark::presentation {

namespace {

// Entries logged while an entry is being handled (the refusal, on this thread) are not
// collected again.
thread_local bool tHandling = false;

constexpr size_t kTraceCutStart = 400;

}  // namespace

std::string ConsoleToGUI::Compose(const std::string& message, const std::string& stackTrace) {
    std::string cut;
    // The bound keeps the unsigned subtraction below from wrapping. A trace of 401 characters
    // gives an empty cut, 402 gives one character, and 500 gives the 99 characters at positions
    // 400 to 498.
    if (stackTrace.size() > kTraceCutStart + 1)
        cut = stackTrace.substr(kTraceCutStart, stackTrace.size() - 1 - kTraceCutStart);
    return "myLog \n " + message + " | " + cut;
}

std::string ConsoleToGUI::FormBody(const std::string& log) {
    std::string body = "log=";
    // Room for the worst case, in which each byte becomes three characters.
    body.reserve(4 + log.size() * 3);
    // Bytes are read as unsigned so that those above 0x7F print as two hex digits, which with the
    // percent sign and terminator fill hex exactly. The text "a b|" becomes "log=a+b%7C".
    for (unsigned char c : log) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '*';
        if (unreserved) {
            body.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            body.push_back('+');
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            body += hex;
        }
    }
    return body;
}

bool ConsoleToGUI::AddressAllowed(const std::string& address) {
    const std::optional<platform::UrlParts> parts = platform::ParseUrl(address);
    if (!parts) return false;
    if (parts->scheme == "https") return true;
    return parts->scheme == "http" && platform::IsLoopbackHost(parts->host);
}

std::string ConsoleToGUI::shownLog() const {
    std::lock_guard lock(mutex_);
    return myLog;
}

void ConsoleToGUI::OnSingletonEnabled() {
    // A negative id means not subscribed; this test keeps a second enable from registering the
    // callback twice. The callback captures this, so it has to be removed before the object goes
    // away.
    if (callbackId_ >= 0) return;
    callbackId_ = engine::Debug::AddLogCallback(
        [this](const std::string& message, const std::string& stack, engine::LogType type) { Log(message, stack, type); });
}

void ConsoleToGUI::Unsubscribe() {
    if (callbackId_ < 0) return;
    engine::Debug::RemoveLogCallback(callbackId_);
    callbackId_ = -1;
}

void ConsoleToGUI::OnDisable() { Unsubscribe(); }

void ConsoleToGUI::OnDestroy() {
    Unsubscribe();
    SingletonMonoBehaviour<ConsoleToGUI>::OnDestroy();
}

void ConsoleToGUI::Log(const std::string& logString, const std::string& stackTrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    if (tHandling) return;
    std::string composed = Compose(logString, stackTrace);
    std::lock_guard lock(mutex_);
    myLog = composed;
    pending_.push_back(std::move(composed));
}

void ConsoleToGUI::Update() {
    std::vector<std::string> ready;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short and releases it before any routine starts: an error logged
        // by a routine can come back into Log, which takes this non-recursive mutex.
        ready.swap(pending_);
    }
    for (std::string& log : ready) StartRoutine(SendLog(std::move(log)));
    if (http_) http_->Poll();
}

engine::Routine ConsoleToGUI::SendLog(std::string log) {
    if (logCollectionAddress.empty()) co_return;
    if (!AddressAllowed(logCollectionAddress)) {
        if (!refused_) {
            // Set once and not cleared, so later messages to a refused address are dropped
            // silently.
            refused_ = true;
            tHandling = true;
            engine::Debug::LogError(
                "(ConsoleToGUI) The log-collection address must be https (plain http only to a loopback host); no "
                "logs are uploaded");
            tHandling = false;
        }
        co_return;
    }
    if (!http_) http_ = std::make_unique<platform::HttpClient>();
    // The flag is shared by the response callback and the wait, so an answer that arrives after
    // the routine has ended still writes to live memory.
    auto done = std::make_shared<bool>(false);
    http_->Post(logCollectionAddress, {{"Content-Type", "application/x-www-form-urlencoded"}}, FormBody(log),
                [done](platform::HttpResponse) { *done = true; });
    engine::WaitUntil answered{[done] { return *done; }};
    co_await answered;
    engine::Debug::Log("Send request");
}

void ConsoleToGUI::OnDebugGUI() {
    if (!doShow) return;
    // Scaling by the screen size lets the rectangle below be given in a 1200 by 900 layout; a 2400
    // by 1350 screen gives factors 2 and 1.5.
    engine::DebugGui::SetScale({static_cast<float>(engine::Screen::width()) / 1200.0f,
                                static_cast<float>(engine::Screen::height()) / 900.0f});
    engine::DebugGui::TextArea(engine::Rect{10, 10, 540, 800}, shownLog());
}

}  // namespace quelmark::presentation

using QmConsoleToGUI = quelmark::presentation::ConsoleToGUI;
QM_REFLECT(QmConsoleToGUI) {
    using T = quelmark::presentation::ConsoleToGUI;
    engine::reflect::Type<T>("ConsoleToGUI")
        .Base<engine::Component>()
        .Field("doShow", &T::doShow)
        .Field("logCollectionAddress", &T::logCollectionAddress);
}
