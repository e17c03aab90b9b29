/*
 * Loads the list of game servers, publishes it, and lets the player or the fastest ping choose
 * one. The handler owns the list and the current choice; the drop-down component pings the listed
 * servers and writes its choice back into the handler. The two may start in either order, because
 * the drop-down both listens for the list event and looks for a list that is already there. Ping
 * answers arrive through callbacks, and each one adds a row and may change the choice.
 */
#include "backend/server_selection.hpp"

#include "backend/backend_settings.hpp"
#include "backend/network_api_manager.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

using QmServerDataSet = quelmark::backend::ServerDataSet;
QM_REFLECT(QmServerDataSet) {
    using S = quelmark::backend::ServerDataSet;
    engine::reflect::Type<S>("ServerDataSet")
        .Field("ServerName", &S::ServerName)
        .Field("address", &S::address)
        .Field("fetchApi", &S::fetchApi)
        .Field("IsTestServers", &S::IsTestServers);
}
using QmServerSelectionData = quelmark::backend::ServerSelectionData;
QM_REFLECT(QmServerSelectionData) {
    using S = quelmark::backend::ServerSelectionData;
    engine::reflect::Type<S>("ServerSelectionData").Field("serversListData", &S::serversListData);
}
using QmLobbyFetchResult = quelmark::backend::LobbyFetchResult;
QM_REFLECT(QmLobbyFetchResult) {
    using S = quelmark::backend::LobbyFetchResult;
    engine::reflect::Type<S>("LobbyFetchResult")
        .Field("isInMaintenance", &S::isInMaintenance)
        .Field("ipAddress", &S::ipAddress)
        .Field("tcpPort", &S::tcpPort)
        .Field("udpPort", &S::udpPort);
}

namespace quelmark::backend {

void RegisterServerSelectionRecords() {
    QmReflect_QmServerDataSet();
    QmReflect_QmServerSelectionData();
    QmReflect_QmLobbyFetchResult();
}

// ---------------------------------------------------------------- handler

void ServerSelectionHandler::Awake() {
    // Comes before LoadList, because the asset loaded there is a ServerSelectionData and its
    // fields are described by this call.
    RegisterServerSelectionRecords();
    // In debug mode nothing is loaded; Start publishes serverSelectionDataDEBUG instead.
    if (!inDebugMode) StartRoutine(LoadList());
}

void ServerSelectionHandler::Start() {
    if (inDebugMode) UseList(serverSelectionDataDEBUG);
}

void ServerSelectionHandler::OnDestroy() {
    SingletonMonoBehaviour<ServerSelectionHandler>::OnDestroy();
}

// Checks the asset once a frame until it is done, then publishes a copy. When the load fails it
// only logs, so the event does not fire and the drop-down gets no list from here.
engine::Routine ServerSelectionHandler::LoadList() {
    // The handle is kept for the handler's life: the list stays loaded.
    auto handle = std::make_shared<engine::AssetHandle<ServerSelectionData>>(
        engine::LoadAsset<ServerSelectionData>(assetReferencePath));
    while (!handle->isDone()) co_await engine::NextFrame{};
    std::shared_ptr<ServerSelectionData> loaded = handle->shared();
    if (!loaded) {
        engine::Debug::LogErrorf("(ServerSelectionHandler) The server list '{}' could not be loaded: {}",
                                 assetReferencePath, handle->error());
        co_return;
    }
    // Entries without a discovery URL take the configured one.
    auto list = std::make_shared<ServerSelectionData>(*loaded);
    // The URLs are filled into the copy, so the loaded asset keeps its empty entries.
    const std::string configured = BackendSettings::Load()->lobbyDiscoveryUrl;
    for (ServerDataSet& entry : list->serversListData)
        if (entry.fetchApi.empty()) entry.fetchApi = configured;
    // Stored only after a successful load; a failed load's handle goes when the routine ends.
    keptHandle_ = handle;
    UseList(std::move(list));
}

void ServerSelectionHandler::UseList(std::shared_ptr<ServerSelectionData> list) {
    // Set before the event fires, because GenerateServerList ignores the list it is passed and
    // reads this member. In the other order it would find no list, or the previous one.
    serverSelectionData = list;
    if (!list) {
        engine::Debug::LogError("(ServerSelectionHandler) No server list is set");
        return;
    }
    // Only logged: the list is still published, and the drop-down then pings nothing and stays
    // without rows.
    if (!FirstNonTestEntry())
        engine::Debug::LogError("(ServerSelectionHandler) The server list holds no server that is not a test server");
    serverSelectionDATAEvent.Invoke(list);
}

// Returns a copy, so the result outlives a replaced list. For test server A, then B, then C it
// gives B; with no list, or with test servers only, it gives nothing.
std::optional<ServerDataSet> ServerSelectionHandler::FirstNonTestEntry() const {
    if (!serverSelectionData) return std::nullopt;
    for (const ServerDataSet& entry : serverSelectionData->serversListData)
        if (!entry.IsTestServers) return entry;
    return std::nullopt;
}

// Keeps list order and includes the test servers with their flag, so an entry's position here is
// the index ChooseServer takes.
std::vector<ServerListEntry> ServerSelectionHandler::ServerEntries() const {
    std::vector<ServerListEntry> out;
    if (!serverSelectionData) return out;
    for (const ServerDataSet& entry : serverSelectionData->serversListData)
        out.push_back({entry.ServerName, entry.address, entry.IsTestServers});
    return out;
}

void ServerSelectionHandler::PingServer(const std::string& address, std::function<void(int32_t)> pingMs) {
    NetworkAPIManager::GetPing(std::move(pingMs), address);
}

// The index counts the whole list, test servers included. For Test, EU, US, index 1 is EU, while
// row 1 of the drop-down is whichever server answered second. An index out of range keeps the
// present choice.
void ServerSelectionHandler::ChooseServer(size_t index) {
    if (!serverSelectionData || index >= serverSelectionData->serversListData.size()) return;
    currentSelectedData = serverSelectionData->serversListData[index];
}

// ---------------------------------------------------------------- drop-down

namespace {
// Awake and OnDestroy both build their delegate here, so the one removed has the same target and
// method as the one added.
engine::Delegate<std::shared_ptr<ServerSelectionData>> GenerateListener(ServerSelectionList* list) {
    return engine::Delegate<std::shared_ptr<ServerSelectionData>>::Bind<&ServerSelectionList::GenerateServerList>(list);
}
}  // namespace

void ServerSelectionList::Awake() {
    ServerSelectionDATAEvent::AddGlobalListener(GenerateListener(this));
    // A handler that published its list before this Awake has already fired the event, so its list
    // is taken directly.
    if (ServerSelectionHandler::hasInstance() && ServerSelectionHandler::instance()->serverSelectionData)
        GenerateServerList(ServerSelectionHandler::instance()->serverSelectionData);
}

void ServerSelectionList::OnDestroy() { ServerSelectionDATAEvent::RemoveGlobalListener(GenerateListener(this)); }

// Starts with no rows and asks for one ping per server that is not a test server. IPReturn adds
// the rows, so they stand in the order of the answers and not in list order.
void ServerSelectionList::GenerateServerList(std::shared_ptr<ServerSelectionData>) {
    _localServerList.clear();
    ServerSelectionHandler* handler = ServerSelectionHandler::instance();
    if (!handler || !handler->serverSelectionData) return;
    // Each start chooses again: the first entry that is no test server at once (so the first
    // connection attempt has one), then the fastest as the pings come in.
    if (!handler->currentSelectedData) handler->currentSelectedData = handler->FirstNonTestEntry();
    // Copied, so the loop stays valid even if the handler's list is replaced meanwhile.
    const std::vector<ServerDataSet> entries = handler->serverSelectionData->serversListData;
    for (const ServerDataSet& entry : entries) {
        if (entry.IsTestServers) continue;
        engine::Debug::Log(entry.ServerName + " - " + entry.address);
        // The answer may come after this component is gone. The callback then gets null from the
        // Ref and drops the answer. The entry is captured by value because the loop's copy will
        // not exist by then.
        engine::Ref<ServerSelectionList> self(this);
        NetworkAPIManager::GetPing(
            [self, entry](int32_t ms) {
                if (ServerSelectionList* list = self.get()) list->IPReturn(ms, entry);
            },
            entry.address);
    }
    if (!handler->currentSelectedData) handler->currentSelectedData = handler->FirstNonTestEntry();
    UpdateDropDownList();
    if (engine::Dropdown* drop = serverListDrop.get())
        drop->onValueChanged.AddListener(engine::Delegate<int>::Bind<&ServerSelectionList::OnDropdownValue>(this));
}

// The index fits _localServerList because UpdateDropDownList makes one option per row in the same
// order. The range check also covers a list without rows.
void ServerSelectionList::OnDropdownValue(int index) {
    if (index < 0 || size_t(index) >= _localServerList.size()) return;
    if (ServerSelectionHandler* handler = ServerSelectionHandler::instance())
        handler->currentSelectedData = _localServerList[size_t(index)].serverSet;
}

// A server becomes the choice only if it beats the best ping so far and is within minCheckPing.
// With a limit of 100 and lowestPing at 999, the answers 120, 80 and 90 choose the second: 120 is
// over the limit, and 90 does not beat 80. A tie keeps the earlier server. All three still get a
// row, so the player can pick a slow one by hand.
void ServerSelectionList::IPReturn(int32_t pingMS, const ServerDataSet& serverSet) {
    if (pingMS < lowestPing && pingMS <= minCheckPing) {
        if (ServerSelectionHandler* handler = ServerSelectionHandler::instance())
            handler->currentSelectedData = serverSet;
        lowestPing = pingMS;
    }
    ServerTempList row;
    row.serverSet = serverSet;
    row.optionData.text = std::to_string(pingMS) + "ms - " + serverSet.ServerName;
    _localServerList.push_back(std::move(row));
    UpdateDropDownList();
}

void ServerSelectionList::UpdateDropDownList() {
    engine::Dropdown* drop = serverListDrop.get();
    if (!drop) return;
    std::vector<engine::DropdownOption> options;
    options.reserve(_localServerList.size());
    for (const ServerTempList& row : _localServerList) options.push_back(row.optionData);
    drop->ClearOptions();
    drop->AddOptions(options);
    // Stays 0 while the chosen server has no row. If B is chosen and only A has answered, row 0
    // shows A; once B answers as the second row, the index becomes 1.
    int index = 0;
    if (ServerSelectionHandler::hasInstance())
        if (const auto& chosen = ServerSelectionHandler::instance()->currentSelectedData)
            for (size_t i = 0; i < _localServerList.size(); ++i)
                if (_localServerList[i].serverSet == *chosen) {
                    index = int(i);
                    break;
                }
    // Without notifying: the listener would make the shown row the chosen entry.
    drop->SetValueWithoutNotify(index);
    // Written after the value is set, so the caption ends as the localized text and not as the
    // selected row's text.
    if (engine::Text* caption = drop->captionText.get()) caption->text = Localization::QuickFetch(133);
}

}  // namespace quelmark::backend

using QmServerSelectionHandler = quelmark::backend::ServerSelectionHandler;
// serverSelectionDataDEBUG is not bound here, so for debug mode code has to set it before Start
// runs.
QM_REFLECT(QmServerSelectionHandler) {
    using H = quelmark::backend::ServerSelectionHandler;
    engine::reflect::Type<H>("ServerSelectionHandler")
        .Base<engine::Component>()
        .Field("inDebugMode", &H::inDebugMode)
        .Field("assetReferencePath", &H::assetReferencePath);
}
using QmServerSelectionList = quelmark::backend::ServerSelectionList;
// minCheckPing is an upper limit, despite its name: a slower server does not become the choice
// through its ping. The rows and lowestPing are run-time state and are not bound.
QM_REFLECT(QmServerSelectionList) {
    using L = quelmark::backend::ServerSelectionList;
    engine::reflect::Type<L>("ServerSelectionList")
        .Base<engine::Component>()
        .Field("minCheckPing", &L::minCheckPing)
        .Field("serverListDrop", &L::serverListDrop);
}
