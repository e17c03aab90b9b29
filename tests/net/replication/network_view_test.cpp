/*
 * Exercises the life of a NetworkView against a recording server and virtual time. SetPlayerValues
 * fixes owner, object id, instantiation data and record; EnableView then starts the components
 * and, on the owner's client, a routine that sends a stream every 1/16 s. Received streams go the
 * opposite way through OnSyncCustomValues into the same partners, and DisableObject or leaving the
 * match ends the view. For a bot view a synchronised value, its current owner, decides who
 * streams. Tests count the sent streams, so the order of these calls and the frames between them
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using Bytes = std::vector<uint8_t>;
using replication_world::CounterPartner;
using replication_world::Disposable;

namespace {

class NetworkViewTest : public replication_world::WorldTest {
protected:
    int Streams() const { return server->Count(GameServerClientRequestTags::SyncCustomValues); }
    // Seconds of virtual time in frames of 1/128 s (the tick is exactly 8 frames).
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 128)), 1.0 / 128.0); }
};

TEST_F(NetworkViewTest, StreamsSixteenTimesASecondOnlyWhileMineActiveAndWithPartners) {
    // One second is 128 frames, hence 16 sends; each other case changes one condition and must
    // send nothing.
    struct Case {
        const char* name;
        const char* owner;
        bool partner;
        int expected;
    } cases[] = {{"mine with a partner", "me", true, 16}, {"another player's", "p2", true, 0}, {"without partners", "me", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->got.clear();
        NetworkView* view = MakeObject(c.name, c.partner);
        EXPECT_FLOAT_EQ(view->sendRate(), 1.0f / 16.0f);
        MatchPlayerPtr owner = std::string(c.owner) == "me" ? match->players[0] : match->players[1];
        view->SetPlayerValues(owner, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        view->EnableView();
        Seconds(1.0);
        EXPECT_EQ(Streams(), c.expected);
        // Gone before the next case, so no earlier view can add to that case's count.
        engine::Destroy(&view->gameObject());
        Frames(1);
    }
}

TEST_F(NetworkViewTest, StreamLayoutIsObjectIdOwnerThenSectionsAndStopsWhenInactive) {
    NetworkView* view = MakeObject("Drone");
    view->GetComponent<CounterPartner>()->value = 77;
    Guid id = Guid::NewGuid();
    view->SetPlayerValues(match->players[0], id, std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    Seconds(7.0 / 128);
    EXPECT_EQ(Streams(), 0) << "the first send is one tick after the start";
    Seconds(1.0 / 128);
    ASSERT_EQ(Streams(), 1);
    auto writer = std::any_cast<std::shared_ptr<MessageWriter>>(server->got.back().data);
    // Rebuilt independently to pin the layout down: no count and no separator stands between owner
    // and section.
    MessageWriter expected;
    id.WriteBytes(expected);
    expected.Write(std::string("me"));
    expected.Write(int32_t{77});
    EXPECT_EQ(writer->bytes(), expected.bytes());

    view->activeState = ActiveState::Inactive;
    Seconds(0.5);
    EXPECT_EQ(Streams(), 1);
    // A restart keeps one routine only.
    view->activeState = ActiveState::Active;
    // The count was 1, and one second adds 16. A second routine running alongside would add
    // another 16 and give 33.
    view->StartSyncRoutine();
    view->StartSyncRoutine();
    Seconds(1.0);
    EXPECT_EQ(Streams(), 17);
}

TEST_F(NetworkViewTest, ASiblingDestroyedOnItsOwnIsSkippedByTheStreamTheReadAndTheDisposal) {
    // A stream partner and a disposable component of the view go on their own (a held item
    // thrown away, a part shot off) while the view lives on: the view neither streams into
    // nor reads into nor disposes a destroyed component.
    NetworkView* view = MakeObject("Drone");
    // MakeObject has already added one CounterPartner, which GetComponent returns; this second one
    // is listed after it.
    auto* gone = view->gameObject().AddComponent<CounterPartner>();
    auto* kept = view->GetComponent<CounterPartner>();
    view->toSynchronizeViews.push_back(gone);
    auto* goneDisposable = view->gameObject().AddComponent<Disposable>();
    auto* keptDisposable = view->gameObject().AddComponent<Disposable>();
    view->toDisposeableObjects = {goneDisposable, keptDisposable};
    kept->value = 5;
    gone->value = 9;
    Guid id = Guid::NewGuid();
    view->SetPlayerValues(match->players[0], id, std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    // Destroyed after EnableView, with the pointers still in both lists; the frame below lets the
    // destruction take effect.
    engine::Destroy(gone);
    engine::Destroy(goneDisposable);
    Frames(1, 1.0 / 128.0);
    Seconds(8.0 / 128);
    ASSERT_GE(Streams(), 1);
    auto writer = std::any_cast<std::shared_ptr<MessageWriter>>(server->got.back().data);
    // Only the 5 follows the owner: a destroyed partner leaves no placeholder in the stream.
    MessageWriter expected;
    id.WriteBytes(expected);
    expected.Write(std::string("me"));
    expected.Write(int32_t{5});
    EXPECT_EQ(writer->bytes(), expected.bytes());

    // A stream from the server reads into the partner left.
    MessageWriter in;
    in.Write(int32_t{12});
    MessageReader reader(in.bytes());
    view->OnSyncCustomValues(reader);
    EXPECT_EQ(kept->value, 12);

    // Destroying the object disposes the component left, once.
    keptDisposable->calls.clear();
    view->ForceDisableObject();
    EXPECT_EQ(keptDisposable->calls, std::vector<std::string>{"disposed"});
    // The lists still name the destroyed components by identity, never through them.
    EXPECT_EQ(std::count(view->toSynchronizeViews.begin(), view->toSynchronizeViews.end(),
                         static_cast<ISynchronizeView*>(gone)),
              1);
    EXPECT_EQ(view->toSynchronizeViews.back().get(), nullptr);
}

TEST_F(NetworkViewTest, LeavingTheMatchClosesEveryViewSoNoneStreamsAfterwards) {
    NetworkView* view = MakeObject("Operator");
    view->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    // LeaveMatch receives no view as an argument, so this one is entered in the network's own list
    // first.
    net->PutInNetworkedList(view);
    Seconds(0.5);
    const int before = Streams();
    // Guards the final comparison, which would also hold for 0 and 0 if the view had not streamed
    // at all.
    ASSERT_GT(before, 0);
    StormvaleNetwork::LeaveMatch(true, false);
    EXPECT_EQ(view->activeState, ActiveState::Inactive);
    Seconds(1.0);
    EXPECT_EQ(Streams(), before) << "a view of the left match still streams";
}

// A stream still held by whoever it was sent to is left as sent; one nobody holds any more
// is written again by the next send.
TEST_F(NetworkViewTest, AHeldStreamIsLeftAsSentAndAReleasedOneIsWrittenAgain) {
    NetworkView* view = MakeObject("Drone");
    auto* partner = view->GetComponent<CounterPartner>();
    partner->value = 1;
    view->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    auto last = [&] { return std::any_cast<std::shared_ptr<MessageWriter>>(server->got.back().data); };
    auto tail = [](const MessageWriter& w) { return Bytes(w.bytes().end() - 4, w.bytes().end()); };
    Seconds(8.0 / 128);
    ASSERT_EQ(Streams(), 1);
    // Holding this pointer keeps the first writer in use, so the next send has to take another
    // one.
    auto first = last();
    partner->value = 2;
    Seconds(8.0 / 128);
    ASSERT_EQ(Streams(), 2);
    auto second = last();
    EXPECT_NE(second, first);
    EXPECT_EQ(tail(*first), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(tail(*second), (Bytes{0, 0, 0, 2}));
    // Kept raw to compare identity without holding the writer.
    const MessageWriter* secondWriter = second.get();
    first.reset();
    // The second writer is held by this pointer and by the server's list; both must let go before
    // it can be written again.
    second.reset();
    server->got.clear();
    partner->value = 3;
    Seconds(8.0 / 128);
    ASSERT_EQ(Streams(), 1);
    EXPECT_EQ(last().get(), secondWriter);
    EXPECT_EQ(tail(*last()), (Bytes{0, 0, 0, 3}));
    // 32 bytes, as for a first send: a reused writer starts empty, otherwise the old stream would
    // still stand in front.
    EXPECT_EQ(last()->length(), 4u + 16u + 4u + 4u + 4u);  // the id (count, bytes), "me", the section
}

TEST_F(NetworkViewTest, ReceivedStreamsAreIgnoredWhenInactiveAndAFailedReadWarns) {
    NetworkView* view = MakeObject("Copy");
    auto* partner = view->GetComponent<CounterPartner>();
    MessageWriter w;
    w.Write(int32_t{5});
    MessageReader r1(w.bytes().data(), w.bytes().size());
    view->OnSyncCustomValues(r1);
    EXPECT_EQ(partner->value, 5);

    view->activeState = ActiveState::Inactive;
    MessageReader r2(w.bytes().data(), w.bytes().size());
    // The stream is dropped before it reaches the partner, so the read count stays at the one from
    // above.
    view->OnSyncCustomValues(r2);
    EXPECT_EQ(partner->reads, 1);

    view->activeState = ActiveState::Active;
    partner->failRead = true;
    MessageReader r3(w.bytes().data(), w.bytes().size());
    // The partner's exception is caught inside and its text ends up in the warning; it does not
    // reach the caller.
    view->OnSyncCustomValues(r3);
    EXPECT_TRUE(log.ContainsSubstring("Failed to read stream properly for NetworkView\nshort section"));
}

TEST_F(NetworkViewTest, BotViewStreamsOnlyWhileItsCurrentOwnerIsLocal) {
    auto* bot = MakeObject<AINetworkView>("Bot");
    int claims = 0, unclaims = 0;
    AIClaimedByPlayerEvent::Listener onClaim([&](AINetworkView* const&) { ++claims; });
    AIUnclaimedByPlayerEvent::Listener onUnclaim([&](AINetworkView* const&) { ++unclaims; });
    bot->aiClaimedByPlayer->AddListener(onClaim);
    bot->aiUnclaimedByPlayer->AddListener(onUnclaim);

    bot->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    // Enabling a bot whose current owner is not the local player already raises one unclaimed
    // event, so the later loss makes two.
    bot->EnableView();
    EXPECT_FALSE(bot->isMine());
    EXPECT_EQ(bot->controlledBy, ControlledBy::Server);
    Seconds(0.5);
    EXPECT_EQ(Streams(), 0);
    EXPECT_EQ(unclaims, 1);

    // Hands the bot over through its synchronised value; the stream starts without another
    // EnableView. The match player it was instantiated for stays the second one, which is why the
    // request's owner below is still 2.
    bot->OnSyncValueChange("currentOwner", std::any(std::string("me")));
    EXPECT_EQ(bot->currentOwner, "me");
    EXPECT_TRUE(bot->AllowChangingSyncValues());
    Seconds(1.0);
    EXPECT_EQ(Streams(), 16);
    EXPECT_EQ(server->got.back().owner, 2) << "a bot's stream is addressed with its owner's id";
    EXPECT_EQ(claims, 1);

    bot->OnSyncValueChange("currentOwner", std::any(std::string("p2")));
    Seconds(1.0);
    EXPECT_EQ(Streams(), 16);
    EXPECT_EQ(unclaims, 2);
    EXPECT_FALSE(bot->AllowChangingSyncValues());
    // The lambdas refer to local counters, so no event may reach them after the end of this test.
    bot->aiClaimedByPlayer->RemoveAllListeners();
    bot->aiUnclaimedByPlayer->RemoveAllListeners();
}

TEST_F(NetworkViewTest, BotInstantiatedWithLocalOwnerStartsStreaming) {
    auto* bot = MakeObject<AINetworkView>("Bot");
    auto data = std::make_shared<NetworkHashtable>();
    data->Add("currentOwner", std::string("me"));
    bot->SetPlayerValues(match->players[1], Guid::NewGuid(), data, nullptr);
    bot->EnableView();
    EXPECT_EQ(bot->currentOwner, "me") << "injected from the instantiation data";
    Seconds(1.0);
    EXPECT_EQ(Streams(), 16);
}

TEST_F(NetworkViewTest, ForcedDisableDisposesRemovesTheRecordAndRunsOnce) {
    NetworkView* view = MakeObject("Gadget");
    auto* d = view->gameObject().AddComponent<Disposable>();
    view->toDisposeableObjects.push_back(d);
    // The same record is attached to the player and given to the view, so its removal can be seen
    // in both places.
    auto record = std::make_shared<NetworkedObject>();
    record->gameobjectID = Guid::NewGuid();
    record->playerID = "me";
    match->players[0]->attachedObjects.push_back(record);
    view->SetPlayerValues(match->players[0], record->gameobjectID, std::make_shared<NetworkHashtable>(), record);
    view->EnableView();
    EXPECT_EQ(d->calls, std::vector<std::string>{"instantiated"});

    // The first call disposes, drops the record and marks the view; the second finds that done and
    // must not dispose again.
    view->DisableObject();
    view->DisableObject();
    EXPECT_EQ(d->calls, (std::vector<std::string>{"instantiated", "disposed"}));
    EXPECT_EQ(view->activeState, ActiveState::Inactive);
    EXPECT_TRUE(view->isBeingDisposed);
    EXPECT_EQ(view->networkedObjectReference, nullptr);
    EXPECT_TRUE(match->players[0]->attachedObjects.empty());
    EXPECT_TRUE(view->gameObject().activeSelf()) << "this path leaves the object active";
}

TEST_F(NetworkViewTest, DisableWithoutDisposablesDeactivatesAndKeepsTheRecord) {
    NetworkView* view = MakeObject("Pickup");
    auto record = std::make_shared<NetworkedObject>();
    record->gameobjectID = Guid::NewGuid();
    match->players[0]->attachedObjects.push_back(record);
    view->SetPlayerValues(match->players[0], record->gameobjectID, std::make_shared<NetworkHashtable>(), record);
    view->EnableView();
    view->DisableObject();
    // No disposable is listed here, so the object is switched off instead and its record stays
    // attached to the player.
    EXPECT_FALSE(view->gameObject().activeSelf());
    EXPECT_EQ(view->activeState, ActiveState::Inactive);
    EXPECT_EQ(match->players[0]->attachedObjects.size(), 1u);
}

TEST_F(NetworkViewTest, ParsingErrorsAreLoggedAndTheOthersStillHear) {
    NetworkView* view = MakeObject("Crate");
    auto* a = view->gameObject().AddComponent<Disposable>();
    auto* b = view->gameObject().AddComponent<Disposable>();
    a->throwOnInstantiate = true;
    // The null between the two must be skipped, and the throw from a must not keep b from being
    // called.
    view->toDisposeableObjects = {a, nullptr, b};
    // Without an owner the view belongs to the server and takes the match id as its playerID.
    view->SetPlayerValues(nullptr, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    EXPECT_TRUE(view->isServerManaged());
    EXPECT_EQ(view->playerID, "match-1");
    EXPECT_EQ(b->calls.size(), 1u);
    EXPECT_TRUE(log.Contains("Parsing inst data broke on Crate\n\nbroken data"));
}

TEST_F(NetworkViewTest, OwnerOnlyComponentsFollowTheViewOnTheOwnersClientOnly) {
    for (const char* owner : {"me", "p2"}) {
        SCOPED_TRACE(owner);
        NetworkView* view = MakeObject(owner);
        auto* onlyLocal = view->gameObject().AddComponent<Disposable>();
        auto* onStart = view->gameObject().AddComponent<CounterPartner>();
        // Both start disabled so that the view's own enabling shows.
        onlyLocal->SetEnabled(false);
        onStart->SetEnabled(false);
        view->componentsOnlyLocalClient.emplace_back(onlyLocal);
        view->componentsOnStart.emplace_back(onStart);
        view->SetPlayerValues(std::string(owner) == "me" ? match->players[0] : match->players[1], Guid::NewGuid(),
                              std::make_shared<NetworkHashtable>(), nullptr);
        view->EnableView();
        // Components listed in componentsOnStart are enabled for either owner, the other one only
        // where the local player owns the view.
        EXPECT_TRUE(onStart->enabled());
        EXPECT_EQ(onlyLocal->enabled(), std::string(owner) == "me");
    }
}

}  // namespace
