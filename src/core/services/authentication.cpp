/*
 * Converts the remembered sign-in to and from JSON text through the reflected fields. Reading goes
 * through the preference store, while ToJson only returns the text and leaves storing it to the
 * caller.
 */
#include "core/services/authentication.hpp"

#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"
#include "engine/reflect.hpp"

using QmAuthenticationInfo = quelmark::AuthenticationInfo;
QM_REFLECT(QmAuthenticationInfo) {
    engine::reflect::Type<quelmark::AuthenticationInfo>("AuthenticationInfo")
        .Field("signInPlatform", &quelmark::AuthenticationInfo::signInPlatform)
        .Field("identifier", &quelmark::AuthenticationInfo::identifier);
}

namespace quelmark {

// Both conversions call this first, so it runs repeatedly and callers need not register the record
// themselves.
void RegisterAuthenticationTypes() { QmReflect_QmAuthenticationInfo(); }

std::string AuthenticationInfo::ToJson() const {
    RegisterAuthenticationTypes();
    return engine::JsonUtility::ToJson(*this);
}

std::optional<AuthenticationInfo> AuthenticationInfo::FromPreference(const std::string& key) {
    if (!engine::PlayerPrefs::HasKey(key)) return std::nullopt;
    RegisterAuthenticationTypes();
    const std::string text = engine::PlayerPrefs::GetString(key);
    // Filled in locally, so a failed read never hands out a half-filled record. A stored
    // signInPlatform of 5 comes back as Guest.
    AuthenticationInfo info;
    // A stored text that does not read as the record counts as no remembered sign-in; the
    // reader has logged why.
    if (!engine::JsonUtility::FromJsonOverwrite(text, info, "preference '" + key + "'",
                                                {.ignoreUnknownFields = true}))
        return std::nullopt;
    return info;
}

}  // namespace quelmark
