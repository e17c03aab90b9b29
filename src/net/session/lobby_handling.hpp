#pragma once
// What the lobby handling needs of the front end and the backend facade (windows, notices,
// the lobby address lookup, the match-loading routine, the item database), the rank record
// it caches after a ranked match, and the in-process lobby server of offline play.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/packaged_level.hpp"
#include "engine/gameobject.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/tag_router.hpp"

namespace engine {
struct Sprite;
}

namespace quelmark {

// Text that came from other players or servers: windows show it literally and never read
// markup in it.
struct PlainText {
    std::string value;
};

struct RankStatistics {
    int wins = 0, losses = 0, currentStreak = 0, bestStreak = 0, totalMatchesPlayed = 0;
};

struct RankPlayerData {
    std::string playerId;
    std::string seasonId;
    int rankTier = 0;
    int division = 0;
    int currentRp = 0;
    bool isUnranked = false;
    int placementMatchesPlayed = 0;
    RankStatistics statistics;
    int64_t lastUpdated = 0;  // .NET ticks, UTC
};

// A lobby server's address as the backend gives it (ports as decimal text).
struct LobbyServerInfo {
    std::string ipAddress;
    std::string tcpPort;
    std::string udpPort;
};

class ILobbyFrontend {
public:
    virtual ~ILobbyFrontend() = default;

    // The connection-notice overlay (maintenance, banned): shows the text and adds one click
    // action to its button.
    virtual void ShowConnectionNotice(const PlainText& text, std::function<void()> buttonAction) = 0;
    // The notification window, shown without blocking.
    virtual void ShowNotification(const std::string& title, const PlainText& message, float duration) = 0;
    virtual void CloseWaitingWindow() = 0;
    // The accept-or-decline notification window, shown without blocking.
    virtual void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                   const std::string& title, const PlainText& message, float duration) = 0;
    virtual void QuitApplication() = 0;

    // Backend facade.
    virtual std::optional<std::string> SelectedLobbyServer() const = 0;
    // Looks a lobby server's address up; done gets the address or an error text.
    virtual void RetrieveLobbyServerFromAPI(const std::string& server,
                                            std::function<void(const LobbyServerInfo&, const std::string& error)> done) = 0;
    // True once the backend has completed the lobby authentication.
    virtual bool lobbyAuthenticationComplete() const = 0;
    // Starts the match-loading routine (search again) on the given component.
    virtual void LoadIntoMatch(engine::Component& host, MatchType type, MatchGameModeType mode, bool connectToServer,
                               const std::string& preferredMap, const std::string& customText) = 0;
    // The scene loader's menu package.
    virtual PackagedLevel* menuScene() = 0;
    // The network overlay: fades out; shows a status text.
    virtual void FadeOutNetworkUI() {}
    virtual void UpdateLoadingText(const std::string& /*text*/) {}
    // The package of every map and mode (the current match's scenes), or none.
    virtual PackagedLevel* mapsAndGamemodesPackages() { return nullptr; }
};

// What the lobby handling needs of the item database; the backend's item database answers
// while its manager lives.
class ILobbyItemDatabase {
public:
    virtual ~ILobbyItemDatabase() = default;
    virtual bool itemDatabaseAvailable() const = 0;
    virtual void CachePlayerRankData(const RankPlayerData& data) = 0;
    // The sprite of a profile cosmetic (an avatar), or nothing.
    virtual std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string& avatarId) = 0;
};

// Stand-in while no item database is registered: remembers the rank and has no sprites.
class StandInLobbyItemDatabase : public ILobbyItemDatabase {
public:
    bool databaseAvailable = true;
    std::optional<RankPlayerData> rankCache;
    bool itemDatabaseAvailable() const override { return databaseAvailable; }
    void CachePlayerRankData(const RankPlayerData& data) override { rankCache = data; }
    std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string&) override { return nullptr; }
};

// The lobby front end short of the backend: logs what it is asked and remembers the last
// requests; the notices, toasts and the waiting window's closing go to the registered
// IPopupWindows (the front end's windows) when there is one.
class StandInLobbyFrontend : public ILobbyFrontend {
public:
    struct Shown {
        std::string kind, title, message;
        float duration = 0;
    };
    std::vector<Shown> shown;
    std::vector<std::function<void()>> noticeActions;
    std::function<void()> lastAccept, lastDecline;
    int waitingWindowsClosed = 0;
    int quitRequests = 0;
    std::optional<std::string> selectedServer;
    std::function<void(const std::string&, std::function<void(const LobbyServerInfo&, const std::string&)>)> lookup;
    bool authenticationComplete = true;
    int loadIntoMatchCalls = 0;
    PackagedLevel menu;
    int networkUIFadeOuts = 0;
    std::vector<std::string> loadingTexts;
    PackagedLevel* mapsPackage = nullptr;
    void FadeOutNetworkUI() override { ++networkUIFadeOuts; }
    void UpdateLoadingText(const std::string& text) override { loadingTexts.push_back(text); }
    PackagedLevel* mapsAndGamemodesPackages() override { return mapsPackage; }

    void ShowConnectionNotice(const PlainText& text, std::function<void()> buttonAction) override;
    void ShowNotification(const std::string& title, const PlainText& message, float duration) override;
    void CloseWaitingWindow() override;
    void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline, const std::string& title,
                           const PlainText& message, float duration) override;
    void QuitApplication() override;
    std::optional<std::string> SelectedLobbyServer() const override { return selectedServer; }
    void RetrieveLobbyServerFromAPI(const std::string& server,
                                    std::function<void(const LobbyServerInfo&, const std::string&)> done) override;
    bool lobbyAuthenticationComplete() const override { return authenticationComplete; }
    void LoadIntoMatch(engine::Component&, MatchType, MatchGameModeType, bool, const std::string&,
                       const std::string&) override {
        ++loadIntoMatchCalls;
    }
    PackagedLevel* menuScene() override { return &menu; }
};

// The values decoded from one lobby message (online from the reader, offline from the payload
// object); the handling and the listener calls work on it.
struct LobbyMessageContext {
    std::string text;
    std::shared_ptr<MatchUpdate> update;
    std::shared_ptr<MatchFoundResponse> found;
    std::vector<LobbyPlayerPtr> players;
    LobbyPlayerPtr player;
    std::shared_ptr<Invite> invite;
    std::shared_ptr<TransferLeadershipRequest> leadership;
    PartyPtr party;
    MatchPtr match;
    std::shared_ptr<ChatMessage> chat;
    std::vector<SvlFriendInfoPtr> friends;
    std::shared_ptr<ProfileChangeEvent> profile;
    std::shared_ptr<CustomMatchCodeResponse> code;
    DisconnectionReason reason = DisconnectionReason::DefaultDisconnect;
    bool offline = false;  // from the in-process lobby
};

class StormvaleNetwork;
// The lobby tags' subscriptions (DisconnectionReason, 65535, is the manager's own).
using LobbyMessageRouter =
    TagRouter<StormvaleNetwork, LobbyMessageContext, static_cast<uint16_t>(LobbyServerResponseTags::CustomMatchCode) + 1>;

// Parses a port from decimal text: 1 to 65535, digits only; nothing otherwise.
std::optional<uint16_t> ParsePort(const std::string& text);

// The in-process lobby server of offline play.
class OfflineLobby : public engine::Component, public IServer {
public:
    engine::Ref<OfflineUnityClient> client;
    // Called for CreateMatch (10): the in-process custom room belongs to the offline modes.
    // When it is not set, the registered CustomMatchService opens the room.
    std::function<void()> createCustomMatch;

    // The service key of the room opener (registered by the offline match servers).
    struct CustomMatchService {
        using ServiceValue = std::function<void(OfflineLobby& lobby)>;
    };

    // Search (2) answers FoundMatch with the request's mode and map; JoinMatch (11) answers
    // the notice "No room found associated with that ID!"; other tags are ignored.
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override;
    // Answers Authenticated (21) at once.
    void Authenticate(const std::string& mapName) override;

private:
    void Answer(OfflineMessageReceivedEventsArgs args);
};

}  // namespace quelmark
