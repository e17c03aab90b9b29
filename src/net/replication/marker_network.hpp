#pragma once
// What the world markers (core/markers.hpp) ask of the network, answered from the replication
// network (the local match player), the marked object's view and its spawn data. The replication
// bridge registers it as the IMarkerNetwork service while it is installed.

#include <optional>
#include <string>

#include "core/markers.hpp"

namespace quelmark {

class NetworkMarkerFacts : public IMarkerNetwork {
public:
    std::optional<PlayerSide> LocalPlayerSide() const override;
    MarkedView ViewOf(const engine::GameObject& object) const override;
    std::optional<bool> SpawnFlag(const NetworkHashtable& data, const std::string& key) const override;
    void Bind(MarkerMaintainer& maintainer) override;
    void Unbind(MarkerMaintainer& maintainer) override;
};

// Marks the maintainer's "OnDetection" as a remote method (once per process).
void RegisterMarkerRemoteMethods();

}  // namespace quelmark
