#pragma once
// A stand-in localisation manager for the suites below the front end: the texts of the keys
// and the current language come from functions the test sets.

#include <functional>
#include <string>
#include <utility>

#include "core/services/localization_services.hpp"
#include "engine/services.hpp"

namespace testing_support {

class WordLookup : public quelmark::ILocalization {
public:
    std::function<std::string(int32_t)> words;
    std::function<engine::SystemLanguage()> language;
    int initializeCount = 0;

    std::string FetchWordByKey(int32_t key) override { return words ? words(key) : std::string(); }
    engine::SystemLanguage currentLanguage() const override {
        return language ? language() : engine::Application::systemLanguage();
    }
    void Initialize() override { ++initializeCount; }

    // The one lookup of the suite, registered while a function is set.
    static WordLookup& Shared() {
        static WordLookup w;
        return w;
    }
    void Refresh() {
        token_ = {};
        if (words || language) token_ = engine::RegisterService<quelmark::ILocalization>(this);
    }

private:
    engine::ServiceToken token_;
};

// Every key's text from fn (nullptr: none) through the localisation face.
inline void SetWords(std::function<std::string(int32_t)> fn) {
    WordLookup::Shared().words = std::move(fn);
    WordLookup::Shared().Refresh();
}
// The current language from fn (nullptr: the system language).
inline void SetLanguage(std::function<engine::SystemLanguage()> fn) {
    WordLookup::Shared().language = std::move(fn);
    WordLookup::Shared().Refresh();
}

// Neither: the face answers as without a manager.
inline void ResetWords() {
    WordLookup::Shared().words = nullptr;
    WordLookup::Shared().language = nullptr;
    WordLookup::Shared().Refresh();
}

}  // namespace testing_support
