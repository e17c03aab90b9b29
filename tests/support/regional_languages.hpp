#pragma once
// The cases of the regional colour rule of effects: the rule is on, forced or off, and the
// device's language is one of the Chinese ones, another, or a value we do not know.

#include "engine/application.hpp"

namespace testing_support {

struct RegionalCase {
    const char* name;
    bool regionalVariant;
    bool debugLocalization;
    engine::SystemLanguage language;
    bool censored;  // the regional colour applies
};

inline constexpr RegionalCase kRegionalCases[] = {
    {"traditional Chinese", true, false, engine::SystemLanguage::ChineseTraditional, true},
    {"simplified Chinese", true, false, engine::SystemLanguage::ChineseSimplified, true},
    {"Chinese", true, false, engine::SystemLanguage::Chinese, true},
    {"English", true, false, engine::SystemLanguage::English, false},
    {"forced", true, true, engine::SystemLanguage::English, true},
    {"traditional Chinese without the variant", false, false, engine::SystemLanguage::ChineseTraditional, false},
    {"forced without the variant", false, true, engine::SystemLanguage::English, false},
    {"a language the device reports that we do not know", true, false, static_cast<engine::SystemLanguage>(977),
     false},
};

}  // namespace testing_support
