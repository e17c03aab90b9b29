#pragma once
// The mark of a record that our own JsonManager reads instead of the engine's JSON utility
// (cloud-function replies whose payload has dictionaries): derive from IExtendedJson.

#include <type_traits>

namespace quelmark {

struct IExtendedJson {};

template <class T>
inline constexpr bool kIsExtendedJson = std::is_base_of_v<IExtendedJson, T>;

}  // namespace quelmark
