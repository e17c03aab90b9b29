#pragma once
// A platform type that every platform refresh keeps instead of the running platform's (the
// developer start option --platform); none gives the running platform's again.

#include <optional>

#include "core/platform_handler.hpp"

namespace quelmark {

void SetPlatformTypeOverride(std::optional<PlatformType> type);

}  // namespace quelmark
