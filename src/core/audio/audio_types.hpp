#pragma once
// The value types every sound caller shares: room size classes (passed to events as the float
// of the number) and the kinds of ambience a map hands the audio manager.

#include <cstdint>

namespace quelmark {

enum class EnvironmentSizeType : int32_t { Small = 0, Medium = 1, Large = 2, ExtraLarge = 3, Outdoors = 4 };

enum class EnvironmentSFXType : int32_t { Indoor = 0, Outdoor = 1 };

}  // namespace quelmark
