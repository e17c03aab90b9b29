#pragma once
// What the layers below the menus know of the match-found listener: a map-and-mode package
// that could not be loaded re-arms it (the next found match is heard again). The menus'
// MatchMessageListener serves it while it lives; without it there is nothing to re-arm.

#include "engine/services.hpp"

namespace quelmark {

class IMatchFoundListener {
public:
    virtual ~IMatchFoundListener() = default;
    // Match callbacks are heard again (a failed level load asked for nothing).
    virtual void StopIgnoringMatchCallbacks() = 0;
};

// The listener in service, or nullptr.
inline IMatchFoundListener* MatchFoundListener() { return engine::GetService<IMatchFoundListener>(); }

}  // namespace quelmark
