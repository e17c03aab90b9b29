#pragma once
// The server list and the chosen entry. ServerSelectionHandler loads the list asset (or uses
// its debug list) and raises ServerSelectionDATAEvent; ServerSelectionList shows the entries in
// a drop-down with their measured round-trip times and chooses the fastest within
// minCheckPing automatically. A list that fails to load or holds no non-test entry is logged
// and leaves no entry chosen. LobbyFetchResult is the discovery endpoint's JSON answer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "engine/ui_controls.hpp"

namespace quelmark::backend {

// One server entry of the list asset.
struct ServerDataSet {
    std::string ServerName;
    std::string address;   // pinged; the host of the one fallback discovery request
    std::string fetchApi;  // the discovery endpoint's URL
    bool IsTestServers = false;
    bool operator==(const ServerDataSet&) const = default;
};

// The list asset: entries in authored order. The address "ServerSelectionData" holds the
// shipped list; an entry's empty fetchApi is filled from the backend setting
// "lobbyDiscoveryUrl" when the list is loaded.
struct ServerSelectionData {
    static constexpr const char* kAddress = "ServerSelectionData";
    std::vector<ServerDataSet> serversListData;
};

// The discovery endpoint's answer (a missing key leaves its field empty).
struct LobbyFetchResult {
    bool isInMaintenance = false;
    std::string ipAddress;
    std::string tcpPort;
    std::string udpPort;
};

// Raised when the server list is available.
class ServerSelectionDATAEvent
    : public EventManager<ServerSelectionDATAEvent, std::shared_ptr<ServerSelectionData>> {
public:
    ServerSelectionDATAEvent() = default;
};

void RegisterServerSelectionRecords();

// One entry of the server list as the server selection window sees it.
struct ServerListEntry {
    std::string name;
    std::string address;
    bool isTest = false;
};

class ServerSelectionHandler : public SingletonMonoBehaviour<ServerSelectionHandler> {
public:
    static constexpr const char* kTypeName = "Quelmark.Backend.ServerSelectionHandler";
    const char* typeName() const override { return "ServerSelectionHandler"; }

    bool inDebugMode = false;
    std::shared_ptr<ServerSelectionData> serverSelectionDataDEBUG;
    std::string assetReferencePath = ServerSelectionData::kAddress;
    // The list in use; none until loaded.
    std::shared_ptr<ServerSelectionData> serverSelectionData;
    // The chosen entry; none until chosen.
    std::optional<ServerDataSet> currentSelectedData;
    ServerSelectionDATAEvent serverSelectionDATAEvent;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The first non-test entry of the list in use, if any.
    std::optional<ServerDataSet> FirstNonTestEntry() const;

    // The server selection window's view of the list: the entries in authored order (empty
    // while no list is loaded), the round trip of an address (called back only when it
    // answers), and the entry at an index of ServerEntries made the chosen one.
    std::vector<ServerListEntry> ServerEntries() const;
    void PingServer(const std::string& address, std::function<void(int32_t)> pingMs);
    void ChooseServer(size_t index);

private:
    engine::Routine LoadList();
    // Sets the list in use and raises the event; a list without a non-test entry is logged.
    void UseList(std::shared_ptr<ServerSelectionData> list);
    std::shared_ptr<engine::AssetHandle<ServerSelectionData>> keptHandle_;
};

// One drop-down row.
struct ServerTempList {
    ServerDataSet serverSet;
    engine::DropdownOption optionData;
};

class ServerSelectionList : public engine::Component {
public:
    int32_t minCheckPing = 150;
    int32_t lowestPing = 1000;
    engine::Ref<engine::Dropdown> serverListDrop;
    std::vector<ServerTempList> _localServerList;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "ServerSelectionList"; }

    // Listener of ServerSelectionDATAEvent (the argument is not used: the handler's list is).
    void GenerateServerList(std::shared_ptr<ServerSelectionData> data);
    // The ping answer of one entry.
    void IPReturn(int32_t pingMS, const ServerDataSet& serverSet);
    void UpdateDropDownList();

private:
    void OnDropdownValue(int index);
};

}  // namespace quelmark::backend
