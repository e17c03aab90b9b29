#pragma once
// The remembered sign-in and the events that tie the login screen, the sign-in providers, the
// sign-in window and the connection sequence together. Kept in the core so that the window
// stand-ins can listen to them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/event_manager.hpp"

namespace quelmark {

// Sign-in provider kinds (32-bit); Offline is the largest 32-bit value.
enum class AuthenticationPlatform : int32_t {
    GooglePlayGames = 0,
    Apple = 1,
    Facebook = 2,
    Ch_Yarrowin = 3,
    Editor = 4,
    Guest = 5,
    Discord = 6,
    Offline = 2147483647,
};

// The remembered sign-in: stored in the preference store as the JSON utility's text of the
// record ({"signInPlatform": <integer>, "identifier": "..."}).
struct AuthenticationInfo {
    // The preference key of the last sign-in through the sign-in window.
    static constexpr const char* kPreferenceKey = "Authentication";
    // The offline sign-in marker.
    static constexpr const char* kOfflinePreferenceKey = "AuthenticationOffline";

    AuthenticationPlatform signInPlatform = AuthenticationPlatform::GooglePlayGames;
    // The provider's user identifier where the provider supplies one, else empty.
    std::string identifier;

    // The record's JSON text.
    std::string ToJson() const;
    // The record stored under the preference key; nothing when the key is absent, or when its
    // text does not read as the record (one error is logged).
    static std::optional<AuthenticationInfo> FromPreference(const std::string& key);
};
void RegisterAuthenticationTypes();

// The backend's answer to a sign-in.
struct LoginResult {
    std::string PlayFabId;
    // The account was created by this sign-in.
    bool NewlyCreated = false;
};

// The player is signed in and the game is about to connect.
class LoginFinished : public EventManager<LoginFinished> {};
// Redo the sign-in (after the lobby refused the account as invalid).
class RequestLogin : public EventManager<RequestLogin> {};
// A provider finished signing in. Each provider owns one; the login screen and the sign-in
// window also listen globally.
class TempAuthenticateComplete : public EventManager<TempAuthenticateComplete, AuthenticationInfo, LoginResult> {
public:
    static constexpr bool serializable = false;
};

}  // namespace quelmark
