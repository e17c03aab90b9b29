/*
 * Runs the account steps of the sign-in windows: look up the backend, show the waiting window,
 * send the request, and let a wrapped callback close the waiting window before the caller's
 * callback runs. Backend and popups are looked up as services at each use, so either may be
 * absent. The window names double as log tags when there is no backend.
 */
#include "core/services/windows.hpp"

#include "core/services/authentication.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"

namespace quelmark {

namespace {
IAccountWindowBackend* AccountBackend(const char* window) {
    IAccountWindowBackend* backend = engine::GetService<IAccountWindowBackend>();
    if (!backend) engine::Debug::LogErrorf("({}) No backend to send the answer to", window);
    return backend;
}

void ShowAccountWaitingWindow() {
    if (IPopupWindows* popups = PopupWindows()) popups->ShowWaitingWindow({.text = {}, .duplicateCheck = false});
}

// The answer closes the waiting window first.
IAccountWindowBackend::Done ClosingWaitingWindow(IAccountWindowBackend::Done done) {
    // The popups are looked up again when the answer comes, because the service may have changed
    // since the request. An empty callback is allowed.
    return [done = std::move(done)](bool ok, const std::string& error) {
        if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
        if (done) done(ok, error);
    };
}
}  // namespace

namespace account_steps {

bool AcceptTerms(IAccountWindowBackend::Done done) {
    IAccountWindowBackend* backend = AccountBackend(SignInWindowName(SignInWindowKind::TermsAndAgreements));
    // Leaves before the waiting window opens: without a backend no answer would ever come to close
    // it.
    if (!backend) return false;
    ShowAccountWaitingWindow();
    backend->UpdateUserData(kTermsKey, "true", ClosingWaitingWindow(std::move(done)));
    return true;
}

bool ChangeName(const std::string& typedName, IAccountWindowBackend::Done done) {
    IAccountWindowBackend* backend = AccountBackend(SignInWindowName(SignInWindowKind::Username));
    if (!backend) return false;
    ShowAccountWaitingWindow();
    backend->ChangeTitleUsername(typedName, ClosingWaitingWindow(std::move(done)));
    return true;
}

void ForgetSignIn() {
    engine::PlayerPrefs::DeleteKey(AuthenticationInfo::kPreferenceKey);
    engine::PlayerPrefs::Save();
}

}  // namespace account_steps

const char* SignInWindowName(SignInWindowKind kind) {
    switch (kind) {
        case SignInWindowKind::TestingAgreement: return "TestingAgreementWindow";
        case SignInWindowKind::TermsAndAgreements: return "TermsAndAgreementsWindow";
        case SignInWindowKind::Username: return "UsernameWindow";
        case SignInWindowKind::ServerSelection: return "ServerSelectionWindow";
        case SignInWindowKind::Logout: return "LogoutWindowEntity";
        case SignInWindowKind::Authentication: return "AuthenticationWindowEntity";
    }
    // Reached only by a value that is no enumerator; leaving out a default case lets the compiler
    // warn about a kind missing above.
    return "?";
}

}  // namespace quelmark
