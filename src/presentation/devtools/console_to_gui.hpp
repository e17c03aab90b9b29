#pragma once
// The error-log collector: every error and exception of the engine log is composed into one
// message ("myLog \n " + message + " | " + the stack trace from position 400 up to but not
// including its last character) and posted once, as the form field "log", to the
// log-collection address; the answer is ignored and "Send request" is logged after it. The
// address is a setting, empty by default (nothing is uploaded until it is set); it must be
// https, or plain http to a loopback host; any other is refused once with a logged error.
// While doShow is set the last message is drawn on the developer overlay.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/singleton.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "platform/http_client.hpp"

namespace quelmark::presentation {

class ConsoleToGUI : public SingletonMonoBehaviour<ConsoleToGUI> {
public:
    static constexpr const char* kTypeName = "Quelmark.Presentation.ConsoleToGUI";

    // The last composed message.
    std::string myLog = "*begin log";
#ifdef QM_DEVELOPER_BUILD
    bool doShow = true;
#else
    bool doShow = false;
#endif
    // Where errors are posted; empty uploads nothing.
    std::string logCollectionAddress;

    // The engine's log callback (any thread): only errors and exceptions are kept; they are
    // posted from the main thread in the next frame.
    void Log(const std::string& logString, const std::string& stackTrace, engine::LogType type);
    // The upload of one composed message.
    engine::Routine SendLog(std::string log);

    // The composed message of an entry.
    static std::string Compose(const std::string& message, const std::string& stackTrace);
    // The form body of one message: the field "log", URL-encoded.
    static std::string FormBody(const std::string& log);
    // Whether the address may receive the logs (https, or http to a loopback host).
    static bool AddressAllowed(const std::string& address);
    std::string shownLog() const;

    void OnSingletonEnabled() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnDebugGUI() override;
    const char* typeName() const override { return "ConsoleToGUI"; }

private:
    void Unsubscribe();
    int callbackId_ = -1;
    mutable std::mutex mutex_;
    std::vector<std::string> pending_;
    bool refused_ = false;
    std::unique_ptr<platform::HttpClient> http_;
};

}  // namespace quelmark::presentation
