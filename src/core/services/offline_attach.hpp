#pragma once
// How an object asks for the in-process match server's authority components: a component of
// the object names them by their registered type name, and the object's view adds and
// initialises the named types when it is enabled in an offline match (the names are resolved
// through the engine's type registry, so the object's own code never sees the server's).

#include <string>
#include <vector>

namespace quelmark {

class IAttachOfflineComponent {
public:
    virtual ~IAttachOfflineComponent() = default;
    // The registered type names of the authority components the object needs.
    virtual std::vector<std::string> GetTypesToAttach() = 0;
};

}  // namespace quelmark
