/*
 * Checks how the server list pings its entries, fills the drop-down and picks a server. The
 * fixture replaces the ping factory with scripted pings and gives the handler a list. A test then
 * answers the pings one by one, in an order it chooses, and looks at the handler's selected entry
 * and the drop-down rows. Creating the list component already sends the pings, so the handler's
 * data must be in place before that. The last tests look at the shipped list and at lists that
 * give no usable server.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/word_lookup.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/server_selection.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"
#include "engine/transform.hpp"
#include "engine/ui_controls.hpp"
#include "platform/ping.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::backend;

// A ping that stays open until a test finishes it. It reports -1 while it is not done, even if a
// time has been set.
struct ScriptedPing : platform::IPing {
    bool done = false;
    int32_t ms = -1;
    bool isDone() const override { return done; }
    int32_t time() const override { return done ? ms : -1; }
};

ServerDataSet Entry(const std::string& name, const std::string& address, bool test = false) {
    return ServerDataSet{name, address, "https://" + name + ".example/lobby", test};
}

class ServerListTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Keeps two records of the pings sent: the order of the addresses, and a pointer by
        // address so that a test can answer later. The caller owns the ping, so a stored pointer
        // is valid only while the code under test keeps it.
        pingFactory = engine::RegisterService<platform::PingFactory>([this](const std::string& address) {
            auto p = std::make_unique<ScriptedPing>();
            pings[address] = p.get();
            asked.push_back(address);
            return std::unique_ptr<platform::IPing>(std::move(p));
        });
        testing_support::SetWords([](int32_t key) { return key == 133 ? std::string("Server") : std::string(); });
        handler = ServerSelectionHandler::instance();
        Frames(2);  // the shipped list has loaded
        // Loading the shipped list may already have chosen an entry; clearing it makes each test
        // start without a choice.
        handler->currentSelectedData.reset();
    }
    void TearDown() override {
        FrontendFx::Reset();
        testing_support::ResetWords();
        EngineTest::TearDown();
    }
    // Uses this list and makes the drop-down component (which lists it at once).
    void UseList(std::vector<ServerDataSet> entries) {
        auto data = std::make_shared<ServerSelectionData>();
        data->serversListData = std::move(entries);
        handler->serverSelectionData = data;
        engine::GameObject* go = engine::GameObject::Create("Servers");
        // The object stays inactive while its parts are wired up, so the list component first
        // wakes at the final SetActive, with its drop-down and the handler's data already set.
        go->SetActive(false);
        drop = go->AddComponent<engine::Dropdown>();
        engine::GameObject* caption = engine::GameObject::Create("Caption");
        caption->transform().SetParent(&go->transform(), false);
        drop->captionText = caption->AddComponent<engine::Text>();
        list = go->AddComponent<ServerSelectionList>();
        list->serverListDrop = drop;
        go->SetActive(true);
    }
    // Finishes one ping and runs a frame so that the list can notice it. The lookup throws for an
    // address that was never pinged.
    void Answer(const std::string& address, int32_t ms) {
        ScriptedPing* p = pings.at(address);
        p->ms = ms;
        p->done = true;
        Frames(1);
    }
    std::string Chosen() const {
        return handler->currentSelectedData ? handler->currentSelectedData->ServerName : std::string("<none>");
    }
    std::vector<std::string> Options() const {
        std::vector<std::string> out;
        for (const auto& o : drop->options) out.push_back(o.text);
        return out;
    }

    engine::ServiceToken pingFactory;
    std::map<std::string, ScriptedPing*> pings;
    std::vector<std::string> asked;
    ServerSelectionHandler* handler = nullptr;
    engine::Dropdown* drop = nullptr;
    ServerSelectionList* list = nullptr;
};

TEST_F(ServerListTest, RowsFollowTheAnswerOrderAndTheFastestAnswerWithinTheBoundIsChosen) {
    UseList({Entry("Fast", "10.0.0.40"), Entry("Mid", "10.0.0.120"), Entry("Slow", "10.0.0.200")});
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.40", "10.0.0.120", "10.0.0.200"}));
    EXPECT_EQ(Chosen(), "Fast");  // the first entry until an answer comes

    // The upper limit for an automatic choice is 150 ms. 120 is within it and replaces the
    // provisional first entry; 200 adds a row but changes nothing; 40 beats 120 and takes over.
    Answer("10.0.0.120", 120);
    EXPECT_EQ(Chosen(), "Mid");
    Answer("10.0.0.200", 200);
    EXPECT_EQ(Chosen(), "Mid");
    EXPECT_EQ(drop->value(), 0);
    Answer("10.0.0.40", 40);
    EXPECT_EQ(Chosen(), "Fast");
    EXPECT_EQ(Options(), (std::vector<std::string>{"120ms - Mid", "200ms - Slow", "40ms - Fast"}));
    // Rows are appended as answers arrive, so the fastest server, answering last, sits at index 2
    // and the drop-down must point there.
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(drop->captionText->text, "Server");  // the fixed caption, not the chosen row
    EXPECT_EQ(list->lowestPing, 40);

    // A row the player picks in the drop-down becomes the chosen entry.
    drop->SetValue(1);
    EXPECT_EQ(Chosen(), "Slow");
}

// Pins the edge of the limit. Only B answers: at 150 it replaces A, at 151 A stays as the
// provisional first entry.
TEST_F(ServerListTest, OneHundredFiftyMayBeChosenOneHundredFiftyOneMayNot) {
    struct Case {
        int32_t ms;
        const char* chosen;
    };
    for (Case c : {Case{150, "B"}, Case{151, "A"}}) {
        SCOPED_TRACE(c.ms);
        // Without this, the B chosen in the 150 round could still be selected in the 151 round,
        // which expects A.
        handler->currentSelectedData.reset();
        pings.clear();
        UseList({Entry("A", "10.0.1.1"), Entry("B", "10.0.1.2")});
        Answer("10.0.1.2", c.ms);
        EXPECT_EQ(Chosen(), c.chosen);
    }
}

TEST_F(ServerListTest, TestEntriesAreNeverPingedListedOrChosen) {
    UseList({Entry("Test", "10.0.2.9", true), Entry("Real", "10.0.2.1")});
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.2.1"}));
    EXPECT_EQ(Chosen(), "Real");  // the first entry that is not a test entry
    Answer("10.0.2.1", 300);
    EXPECT_EQ(Options(), (std::vector<std::string>{"300ms - Real"}));
}

TEST_F(ServerListTest, AllAnswersAboveTheBoundKeepTheFirstEntry) {
    UseList({Entry("First", "10.0.3.1"), Entry("Second", "10.0.3.2")});
    // 160 is the better of the two answers but still over 150, so neither moves the choice.
    Answer("10.0.3.2", 160);
    Answer("10.0.3.1", 400);
    EXPECT_EQ(Chosen(), "First");
    // The first entry's row came last; the drop-down shows it, without choosing the other.
    EXPECT_EQ(drop->value(), 1);
}

// A missing address stops the ping and therefore the row, but the entry can still be the
// provisional first choice.
TEST_F(ServerListTest, AnEntryWithoutAddressGetsNoRow) {
    UseList({Entry("NoAddress", ""), Entry("Other", "10.0.4.1")});
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.4.1"}));
    EXPECT_EQ(Chosen(), "NoAddress");
}

TEST_F(ServerListTest, TheShippedListHasOneServerWhoseDiscoveryIsTheSettingAndOneTestEntry) {
    auto data = engine::LoadAssetNow<ServerSelectionData>(ServerSelectionData::kAddress);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->serversListData.size(), 2u);
    EXPECT_FALSE(data->serversListData[0].IsTestServers);
    EXPECT_EQ(data->serversListData[0].fetchApi, "");  // taken from "lobbyDiscoveryUrl" when loaded
    EXPECT_TRUE(data->serversListData[1].IsTestServers);
    ASSERT_TRUE(handler->serverSelectionData);
    EXPECT_EQ(handler->serverSelectionData->serversListData.size(), 2u);
}

// With debug mode off the handler loads the named asset, which fails and leaves its data null.
// With it on, the handler takes the debug list instead, so data exists but has no entry that may
// be chosen.
TEST_F(ServerListTest, AListThatFailsToLoadOrHoldsOnlyTestEntriesChoosesNothing) {
    struct Case {
        const char* what;
        bool debug;
        const char* error;
    };
    for (Case c : {Case{"missing asset", false, "(ServerSelectionHandler) The server list 'NoSuchServerList' could not be loaded"},
                   Case{"only test entries", true,
                        "(ServerSelectionHandler) The server list holds no server that is not a test server"}}) {
        SCOPED_TRACE(c.what);
        // The handler from SetUp has to be gone before a new one is made, because the test needs
        // the new one to become the instance. The log is cleared afterwards so that the count
        // covers the new handler alone.
        engine::Destroy(&ServerSelectionHandler::instance()->gameObject());
        Frames(1);
        log.Clear();
        engine::GameObject* go = engine::GameObject::Create("Handler");
        // Kept inactive until the path, the mode and the debug list are set, since the handler
        // reads them when it starts.
        go->SetActive(false);
        auto* h = go->AddComponent<ServerSelectionHandler>();
        h->assetReferencePath = "NoSuchServerList";
        h->inDebugMode = c.debug;
        h->serverSelectionDataDEBUG = std::make_shared<ServerSelectionData>();
        h->serverSelectionDataDEBUG->serversListData = {Entry("T", "10.0.5.1", true)};
        go->SetActive(true);
        Frames(2);
        handler = ServerSelectionHandler::instance();
        ASSERT_EQ(handler, h);
        EXPECT_EQ(log.CountSubstring(c.error), 1);
        EXPECT_EQ(h->serverSelectionData != nullptr, c.debug);
        asked.clear();
        engine::GameObject* listObject = engine::GameObject::Create("List");
        // Generating a list in this state must neither fail nor send a ping, whether the data is
        // null or holds just a test entry.
        listObject->AddComponent<ServerSelectionList>()->GenerateServerList(nullptr);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(Chosen(), "<none>");
    }
}

}  // namespace
