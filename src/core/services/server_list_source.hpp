#pragma once
// The server list as the server selection window reads it; the backend's server-selection
// handler provides it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quelmark {

// One entry of the server list as the window sees it.
struct ServerListEntry {
    std::string name;
    std::string address;
    bool isTest = false;
};

// The server list, provided by the backend's server-selection handler while it lives.
class IServerSelectionSource {
public:
    virtual ~IServerSelectionSource() = default;
    // The entries in authored order (empty while no list is loaded).
    virtual std::vector<ServerListEntry> ServerEntries() const = 0;
    // Measures the round-trip time of an address; calls back only when it answers.
    virtual void PingServer(const std::string& address, std::function<void(int32_t)> pingMs) = 0;
    // Makes the entry at this index (of ServerEntries) the chosen one.
    virtual void ChooseServer(size_t index) = 0;
};
struct ServerSelectionSourceService {
    using ServiceValue = IServerSelectionSource*;
};

}  // namespace quelmark
