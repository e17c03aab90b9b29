#pragma once
// The localised texts as the layers below the front end see them: the text of a word key in
// the current language, the current language, the language-change event and the start-up
// call. The front end's localisation manager registers itself as the ILocalization service;
// without it every key gives the empty text and the language is the system's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/event_manager.hpp"
#include "engine/application.hpp"

namespace quelmark {

// Raised once after every finished build of the word table.
class LanguageUpdateEvent : public EventManager<LanguageUpdateEvent> {};

class ILocalization {
public:
    virtual ~ILocalization() = default;
    // The text of a word key other than 0 in the current language (the empty text when
    // unknown, with the error logged).
    virtual std::string FetchWordByKey(int32_t key) = 0;
    virtual engine::SystemLanguage currentLanguage() const = 0;
    // Chooses the language and builds the word table (once, at start-up).
    virtual void Initialize() = 0;
};

class Localization {
public:
    // The empty text for key 0 (no lookup), otherwise the registered manager's text.
    static std::string QuickFetch(int32_t key);
    // A decimal key given as text; one that is no integer logs one error and gives "".
    static std::string QuickFetch(std::string_view key);
    // QuickFetch(key) with its "{0}", "{1}", ... filled from args; the unformatted text when
    // a placeholder is malformed or names a missing argument.
    static std::string QuickFetchFormatted(int32_t key, std::span<const std::string> args);
    // A decimal word key; false, with one error logged, for a text that is no integer.
    static bool ParseKey(std::string_view key, int32_t& value);
    // Fills "{n}" placeholders of a composite format text; false when it cannot.
    static bool FormatComposite(std::string_view format, std::span<const std::string> args, std::string& out);
    // The manager's current language; the system language without one.
    static engine::SystemLanguage CurrentLanguage();
    // Start-up: the manager's Initialize (nothing without one).
    static void Initialize();
};

}  // namespace quelmark
