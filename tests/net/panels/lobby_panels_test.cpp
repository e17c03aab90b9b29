// The requeue button, the party preview, the stress tester and the party's room from the lobby.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/panels/lobby_panels.hpp"
#include "net/support/scripted_lobby.hpp"

using namespace quelmark;
using Tag = LobbyServerResponseTags;

namespace {

// Records the match-loading requests.
struct RecordingFrontend : StandInLobbyFrontend {
    struct Load {
        MatchType type;
        MatchGameModeType mode;
        bool connect;
        std::string map, text;
        engine::Component* host;
    };
    std::vector<Load> loads;

    void LoadIntoMatch(engine::Component& host, MatchType type, MatchGameModeType mode, bool connect,
                       const std::string& map, const std::string& text) override {
        loads.push_back({type, mode, connect, map, text, &host});
    }
};

// Hands out one sprite per avatar id.
struct SpriteItemDatabase : StandInLobbyItemDatabase {
    std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
    std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string& avatarId) override {
        auto& s = sprites[avatarId];
        if (!s) {
            s = std::make_shared<engine::Sprite>();
            s->name = avatarId;
        }
        return s;
    }
};

LobbyPlayerPtr Member(const std::string& id, const std::string& avatar) {
    auto p = std::make_shared<LobbyPlayer>();
    p->playerID = id;
    p->playerName = "name of " + id;
    p->avatarId = avatar;
    return p;
}

class LobbyPanels : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        frontService = engine::RegisterService<ILobbyFrontend>(&front);
        itemDatabaseService = engine::RegisterService<ILobbyItemDatabase>(&itemDatabase);
    }
    OfflineUnityClient* OfflineLobby() { return net->InitializeLobbyClient<OfflineUnityClient>(); }
    void Offer(OfflineUnityClient* c, Tag tag, std::any data = {}) {
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(tag), std::move(data));
        c->InvokeMessageReceived(a);
    }
    RecordingFrontend front;
    SpriteItemDatabase itemDatabase;
    engine::ServiceToken frontService;
    engine::ServiceToken itemDatabaseService;
};

// ---------------------------------------------------------------- requeue button

struct RequeueScene {
    engine::GameObject* root = engine::GameObject::Create("requeue");
    engine::GameObject* idle = engine::GameObject::Create("not interacted");
    engine::GameObject* pressed = engine::GameObject::Create("interacted");
    engine::Button* button = nullptr;
    RequeueButton* requeue = nullptr;
    std::vector<PackagedLevel*> loads;

    RequeueScene() {
        button = root->AddComponent<engine::Button>();
        requeue = root->AddComponent<RequeueButton>();
        requeue->NotInteractedUI = engine::Ref<engine::GameObject>(idle);
        requeue->InteractedUI = engine::Ref<engine::GameObject>(pressed);
        pressed->SetActive(false);
        // The scene binds the button to ReQueue.
        button->onClick.AddListener(engine::Delegate<>::Bind<&RequeueButton::ReQueue>(requeue));
        requeue->loadSceneEvent.AddListener(engine::Delegate<PackagedLevel*>([this](PackagedLevel* l) { loads.push_back(l); }));
    }
    void ExpectPressable(bool pressable) const {
        EXPECT_EQ(button->interactable(), pressable);
        EXPECT_EQ(idle->activeSelf(), pressable);
        EXPECT_EQ(pressed->activeSelf(), !pressable);
    }
};

TEST_F(LobbyPanels, RequeueSearchesOnceUntilTheGameServerConnectionFails) {
    RequeueScene scene;
    ASSERT_EQ(scene.requeue->requeueButton.get(), scene.button);
    net->gameServerDetails = std::make_shared<MatchFoundResponse>();
    net->lastSelectMatchType = MatchType::Featured;
    net->lastSelectGamemode = MatchGameModeType::SecureTheArea;

    scene.button->Press();
    scene.button->Press();  // not pressable any more: no second search
    scene.requeue->ReQueue();
    ASSERT_EQ(front.loads.size(), 1u);
    EXPECT_EQ(front.loads[0].type, MatchType::Featured);
    EXPECT_EQ(front.loads[0].mode, MatchGameModeType::SecureTheArea);
    EXPECT_TRUE(front.loads[0].connect);
    EXPECT_EQ(front.loads[0].map, "");
    EXPECT_EQ(front.loads[0].text, "");
    EXPECT_EQ(front.loads[0].host, scene.requeue);
    scene.ExpectPressable(false);
    EXPECT_TRUE(scene.loads.empty());

    // The manager's connect gives up (no game-server connection): the button comes back.
    std::string error = "?";
    net->ConnectToGameServer("127.0.0.1", 4296, 4297, [&](const std::string& e) { error = e; });
    Frames(1);
    EXPECT_EQ(error, "Failed to connect");
    scene.ExpectPressable(true);
    scene.button->Press();
    EXPECT_EQ(front.loads.size(), 2u);
}

TEST_F(LobbyPanels, RequeueWithoutFoundMatchReturnsToTheMenu) {
    RequeueScene scene;
    net->gameServerDetails = nullptr;
    scene.button->Press();
    EXPECT_TRUE(front.loads.empty());
    EXPECT_EQ(scene.loads, (std::vector<PackagedLevel*>{front.menuScene()}));
    scene.ExpectPressable(false);
}

TEST_F(LobbyPanels, ADestroyedRequeueButtonNoLongerListens) {
    int before = FailedToConnectToGameServerEvent::listenerCount();
    auto* scene = new RequeueScene;
    EXPECT_EQ(FailedToConnectToGameServerEvent::listenerCount(), before + 1);
    engine::DestroyImmediate(scene->root);
    EXPECT_EQ(FailedToConnectToGameServerEvent::listenerCount(), before);
    StormvaleNetwork::failedToConnectToGameServer().Invoke("Failed to connect to gameserver");
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    delete scene;
}

// ---------------------------------------------------------------- party preview

struct PreviewStrip {
    engine::GameObject* root = engine::GameObject::Create("party preview");
    std::vector<engine::Image*> slots;
    PartyPreview* preview = nullptr;

    explicit PreviewStrip(int n, bool active = true) {
        root->SetActive(active);
        for (int i = 0; i < n; ++i) {
            auto* go = engine::GameObject::Create("slot " + std::to_string(i));
            go->transform().SetParent(&root->transform());
            slots.push_back(go->AddComponent<engine::Image>());
        }
        preview = root->AddComponent<PartyPreview>();
        for (auto* s : slots) preview->partyMemberPreviews.emplace_back(s);
    }
    // The avatar shown in each slot; "-" for a hidden slot.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (auto* s : slots)
            out.push_back(!s->gameObject().activeSelf() ? "-" : s->sprite ? s->sprite->name : "(none)");
        return out;
    }
};

std::shared_ptr<Party> PartyOf(std::vector<LobbyPlayerPtr> members) {
    auto p = std::make_shared<Party>();
    p->partyID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    p->maxPlayers = 5;
    p->players = std::move(members);
    return p;
}

TEST_F(LobbyPanels, PartyPreviewShowsTheOtherMembersInPartyOrder) {
    struct Case {
        const char* name;
        PartyPtr party;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"three with me in the middle", PartyOf({Member("a", "av-a"), Member("me", "av-me"), Member("b", "av-b")}),
         {"av-a", "av-b", "-", "-"}},
        {"only me", PartyOf({Member("me", "av-me")}), {"-", "-", "-", "-"}},
        {"no members", PartyOf({}), {"-", "-", "-", "-"}},
        {"no party", nullptr, {"-", "-", "-", "-"}},
        {"more than the slots", PartyOf({Member("a", "1"), Member("b", "2"), Member("c", "3"), Member("d", "4"), Member("e", "5")}),
         {"1", "2", "3", "4"}},
    };
    PreviewStrip strip(4);
    for (const Case& c : cases) {
        net->party = c.party;
        strip.preview->UpdatePlayerPreview();
        EXPECT_EQ(strip.Shown(), c.shown) << c.name;
    }
    net->party = std::make_shared<Party>();
}

TEST_F(LobbyPanels, PartyPreviewRedrawsOnPartyMessagesOnly) {
    auto* lobbyClient = OfflineLobby();
    PreviewStrip strip(3, false);
    net->party = PartyOf({Member("me", "av-me"), Member("a", "av-a")});
    strip.root->SetActive(true);  // enabling redraws
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-a", "-", "-"}));

    Offer(lobbyClient, Tag::PlayerJoinedParty, RecordPtr(Member("b", "av-b")));
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-a", "av-b", "-"}));
    Offer(lobbyClient, Tag::LeftParty, RecordPtr(Member("a", "av-a")));
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-b", "-", "-"}));

    // Messages the preview ignores leave the slots as they are, even when the party changed.
    net->party->players.push_back(Member("c", "av-c"));
    Offer(lobbyClient, Tag::TransferedPartyLeadership, RecordPtr(std::make_shared<TransferLeadershipRequest>()));
    Offer(lobbyClient, Tag::PartyJoinedRoom, RecordPtr(std::make_shared<Match>()));
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-b", "-", "-"}));

    Offer(lobbyClient, Tag::JoinedParty, RecordPtr(PartyOf({Member("x", "av-x"), Member("me", "av-me"), Member("y", "av-y")})));
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-x", "av-y", "-"}));
    Offer(lobbyClient, Tag::KickedMember);
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"-", "-", "-"}));

    // A slot removed from the scene is passed over.
    engine::DestroyImmediate(&strip.slots[0]->gameObject());
    strip.slots.erase(strip.slots.begin());
    Offer(lobbyClient, Tag::JoinedParty, RecordPtr(PartyOf({Member("x", "av-x"), Member("y", "av-y")})));
    EXPECT_EQ(strip.Shown(), (std::vector<std::string>{"av-y", "-"}));

    auto* asListener = static_cast<INetworkMessageListener*>(strip.preview);
    engine::DestroyImmediate(strip.root);
    const auto& listeners = net->GetMessageListeners();
    EXPECT_EQ(std::count(listeners.begin(), listeners.end(), asListener), 0);
    Offer(lobbyClient, Tag::KickedMember);  // nothing left to call
}

// ---------------------------------------------------------------- the party's room

struct RoomListener : IPartyMessageListener {
    int rooms = 0;
    MatchPtr seen;
    void ReceivedPartyRoom() override {
        ++rooms;
        seen = StormvaleNetwork::instance()->currentMatch();
    }
};

TEST_F(LobbyPanels, PartyJoinedRoomOnlineSetsTheWholeMatch) {
    ASSERT_NE(ConnectOnline(), nullptr);
    RoomListener room;
    StormvaleNetwork::AddNetworkListener(&room);

    Match m;
    m.matchID = "5c6f1a2e-0000-4000-8000-00000000abcd";
    m.matchName = "Party room";
    m.gamemode = MatchGameModeType::SecureTheArea;
    m.matchType = MatchType::Featured;
    m.playerIDs = {"me", "a"};
    m.SetMapName("Harbor");
    m.timeLeft = 12.5f;
    m.matchState = MatchState::PreparationPhase;
    m.masterClientID = "a";
    m.matchTimer = 95;
    m.defaultStartMatchTime = 30;
    m.hasBeenInitialized = true;
    m.started = true;
    m.serverFrame = 0x0102030405060708ULL;
    for (const char* id : {"me", "a"}) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerName = std::string("player ") + id;
        p->team = PlayerTeam::LastOrder;
        p->readyForMatch = true;
        p->avatarId = std::string("av-") + id;
        p->customProperties->UpdateKeyValue("Ping", 42.0f);
        m.players.push_back(p);
    }
    ASSERT_TRUE(Deliver(testing_support::ScriptedLobby::Response(Tag::PartyJoinedRoom, m)));
    ASSERT_EQ(room.rooms, 1);
    const MatchPtr& got = net->currentMatch();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(room.seen, got);  // the state is set before the listeners run
    EXPECT_EQ(got->matchID, m.matchID);
    EXPECT_EQ(got->matchName, "Party room");
    EXPECT_EQ(got->gamemode, MatchGameModeType::SecureTheArea);
    EXPECT_EQ(got->matchType, MatchType::Featured);
    EXPECT_EQ(got->playerIDs, m.playerIDs);
    EXPECT_EQ(got->mapName(), std::optional<std::string>("Harbor"));
    EXPECT_EQ(got->timeLeft, 12.5f);
    EXPECT_EQ(got->matchState, MatchState::PreparationPhase);
    EXPECT_EQ(got->masterClientID, "a");
    EXPECT_EQ(got->matchTimer, 95u);
    EXPECT_EQ(got->defaultStartMatchTime, 30u);
    EXPECT_TRUE(got->hasBeenInitialized);
    EXPECT_TRUE(got->started);
    EXPECT_EQ(got->serverFrame, 0x0102030405060708ULL);
    ASSERT_EQ(got->players.size(), 2u);
    EXPECT_EQ(got->players[1]->playerID, "a");
    EXPECT_EQ(got->players[1]->playerName, "player a");
    EXPECT_EQ(got->players[1]->team, PlayerTeam::LastOrder);
    EXPECT_TRUE(got->players[1]->readyForMatch);
    EXPECT_EQ(got->players[1]->avatarId, "av-a");
    EXPECT_EQ(got->players[1]->ping(), 42.0f);

    // A room cut short is refused with an error and changes nothing.
    auto cut = testing_support::ScriptedLobby::Response(Tag::PartyJoinedRoom, m);
    cut.payload.resize(cut.payload.size() - 9);
    ASSERT_TRUE(Deliver(cut));
    EXPECT_EQ(room.rooms, 1);
    EXPECT_EQ(net->currentMatch(), got);
    EXPECT_TRUE(log.ContainsSubstring("could not be read"));
    StormvaleNetwork::RemoveNetworkListener(&room);
}

// ---------------------------------------------------------------- stress tester

#ifdef QM_DEVELOPER_BUILD

TEST(StressTestAddress, OnlyDottedQuadsAreAccepted) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (Case c : {Case{"127.0.0.1", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true}, Case{"10.0.12.9", true},
                   Case{"", false}, Case{"localhost", false}, Case{"256.0.0.1", false}, Case{"1.2.3", false},
                   Case{"1.2.3.4.5", false}, Case{"1.2.3.4.", false}, Case{".1.2.3.4", false}, Case{"1..2.3", false},
                   Case{"01.2.3.4", false}, Case{"1.2.3.0004", false}, Case{" 1.2.3.4", false}, Case{"1.2.3.4 ", false},
                   Case{"1.2.3.-4", false}, Case{"::1", false}, Case{"1.2.3.4:80", false}, Case{"99999999999.1.1.1", false}})
        EXPECT_EQ(IsIPv4Address(c.text), c.ok) << '"' << c.text << '"';
}

// A local TCP port that nothing listens on.
uint16_t ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

class StressTester : public LobbyPanels {
protected:
    ServerStressTest* Tester(const std::string& ip, uint16_t port) {
        auto* go = engine::GameObject::Create("stress tester");
        auto* t = go->AddComponent<ServerStressTest>();
        t->ipAddress = ip;
        t->port = port;
        return t;
    }
    static std::vector<std::string> Names(const ServerStressTest& t) {
        std::vector<std::string> out;
        for (auto& ref : t.objCache)
            if (auto* go = ref.get()) out.push_back(go->GetName());
        return out;
    }
    static size_t Clients() { return engine::FindObjectsOfType<UnityClient>(true).size(); }
};

TEST_F(StressTester, IsRefusedWithoutAValidAddressAndPort) {
    ServerStressTest fresh;
    EXPECT_EQ(fresh.ipAddress, "");  // no built-in server
    EXPECT_EQ(fresh.port, 0);
    struct Case {
        const char* ip;
        uint16_t port;
    };
    for (Case c : {Case{"", 7452}, Case{"127.0.0.1", 0}, Case{"test-server", 7452}, Case{"300.1.1.1", 7452}}) {
        auto* t = Tester(c.ip, c.port);
        t->maxClientBatches = 1;
        t->maxClients = 1;
        t->stopBetweenBatchSpeed = 0;
        t->speed = 0;
        size_t errors = log.Count(engine::LogType::Error);
        t->StartTestServer();
        Frames(3);
        EXPECT_FALSE(t->stresstest.running()) << c.ip;
        EXPECT_TRUE(t->objCache.empty()) << c.ip;
        EXPECT_EQ(log.Count(engine::LogType::Error), errors + 1) << c.ip;
        EXPECT_FALSE(log.ContainsSubstring("Index: ")) << c.ip;
    }
    EXPECT_EQ(Clients(), 0u);
}

TEST_F(StressTester, StopDuringTheWaitBeforeTheFourthClientKeepsThree) {
    uint16_t port = ClosedPort();
    auto* t = Tester("127.0.0.1", port);
    t->StartTestServer();
    ASSERT_TRUE(t->stresstest.running());
    // Defaults: 1 s before the batch, 0.1 s before each client.
    ASSERT_TRUE(runtime().RunUntil([&] { return log.Contains("Index: 3 BATCH: 0"); }, 200));
    EXPECT_EQ(t->objCache.size(), 3u);
    t->STOPTEST();
    Frames(120);
    EXPECT_FALSE(log.Contains("Index: 4 BATCH: 0"));
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"CLIENT 0 BATCH: 0", "CLIENT 1 BATCH: 0", "CLIENT 2 BATCH: 0"}));
    for (auto& ref : t->objCache) {
        auto* go = ref.get();
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->transform().parent(), &t->transform());
        auto* client = go->GetComponent<UnityClient>();
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->port(), port);
        EXPECT_EQ(client->address(), "127.0.0.1");
        EXPECT_FALSE(client->connectOnStart);
    }
    EXPECT_EQ(Clients(), 3u);  // stopping keeps the clients
    t->ClearCache();
    EXPECT_TRUE(t->objCache.empty());
    EXPECT_EQ(Clients(), 0u);
}

TEST_F(StressTester, RunsEveryBatchAndClosesItsClientsWhenRestartedOrDestroyed) {
    auto* t = Tester("127.0.0.1", ClosedPort());
    t->maxClientBatches = 2;
    t->maxClients = 2;
    t->speed = 0.05f;
    t->stopBetweenBatchSpeed = 0.5f;
    t->StartTestServer();
    Frames(120);
    EXPECT_FALSE(t->stresstest.running());
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"CLIENT 0 BATCH: 0", "CLIENT 1 BATCH: 0", "CLIENT 0 BATCH: 1",
                                                   "CLIENT 1 BATCH: 1"}));
    EXPECT_TRUE(log.Contains("Index: 1 BATCH: 1"));

    t->StartTestServer();  // a restart clears the last run's clients first
    EXPECT_EQ(Clients(), 0u);
    ASSERT_TRUE(runtime().RunUntil([&] { return t->objCache.size() == 1; }, 120));
    EXPECT_EQ(Clients(), 1u);
    engine::DestroyImmediate(&t->gameObject());
    EXPECT_EQ(Clients(), 0u);
    Frames(60);  // the stopped run adds nothing
    EXPECT_EQ(Clients(), 0u);
}

#endif

}  // namespace
