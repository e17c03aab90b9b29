#pragma once
// Stand-in of the server selection popup until the menu's windows replace it. It lists the
// servers of the server-list service (test entries excluded): each is pinged and gets a row
// "<ms>ms - <name>" when it answers; the answering entry below the lowest time seen (starting
// at 1000 ms) and at most minCheckPing is chosen automatically. A click on a row chooses its
// entry, writes its name to the preference "ServerSelection", saves and closes the window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/services/windows.hpp"
#include "engine/gameobject.hpp"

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

class ServerSelectionWindow;

// One row of the window.
struct ServerWindowObjects {
    size_t entryIndex = 0;  // into IServerSelectionSource::ServerEntries()
    std::string text;       // "<ms>ms - <name>"
    engine::Ref<ServerSelectionWindow> window;
    // Chooses the row's entry, stores its name under "ServerSelection" and closes the window.
    void OnClick() const;
};

class ServerSelectionWindow : public WindowEntity {
public:
    static constexpr const char* kWindowName = "ServerSelectionWindow";
    static constexpr const char* kPreferenceKey = "ServerSelection";
    const char* windowName() const override { return kWindowName; }

    int32_t minCheckPing = 150;
    int32_t lowestPing = 1000;

    // Showing the window pings every non-test entry.
    void Show(bool blocking = false) override;
    // The rows in the order the answers arrived.
    const std::vector<ServerWindowObjects>& rows() const { return rows_; }
    // Test driver: the player clicks row i (false when there is no such row).
    bool ClickRow(size_t i);

private:
    friend struct ServerWindowObjects;
    void OnPing(size_t entryIndex, int32_t ms);
    void Choose(size_t entryIndex);
    std::vector<ServerWindowObjects> rows_;
    std::vector<ServerListEntry> entries_;
};

}  // namespace quelmark
