/*
 * Exercises synchronised properties in both directions against a fake network that records what is
 * sent. Two small components are reflected with named properties and hooks, and the fixture binds
 * one of them to a view's table. SyncValue checks permission, sets the property, calls the hook
 * and sends. OnSyncValueChange applies a received value, calls the hook before the property
 * changes and sends nothing. Injection at spawn sets properties without hooks.
 */
#include <gtest/gtest.h>

#include "net/support/replication_fakes.hpp"

using namespace quelmark;
using namespace replication_test;

namespace {

class Surface : public engine::Component {
public:
    float health = 100;
    bool constructed = false;
    bool aiming = false;
    std::shared_ptr<WallSharedIndexer> shardIndexer = std::make_shared<WallSharedIndexer>(16);
    std::vector<std::string> hooks;

    // The text also notes the health held during the call, which reveals whether the hook ran
    // before or after the property was set.
    void OnHealthChanged(float oldValue, float newValue) {
        hooks.push_back(fmt(oldValue) + "->" + fmt(newValue) + " holding " + fmt(health));
    }
    void OnBooleanStateChanged(std::string name, bool oldValue, bool newValue) {
        hooks.push_back(name + " " + std::to_string(oldValue) + "->" + std::to_string(newValue));
    }
    // Tells whether the old value passed in is the very object the component holds, and how many
    // indexes the new one has. A null new value shows as 99.
    void WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> oldValue, std::shared_ptr<WallSharedIndexer> newValue) {
        hooks.push_back(std::string("indexer ") + (oldValue == shardIndexer ? "old held" : "old other") + " " +
                        std::to_string(newValue ? newValue->GetIndexes().size() : 99));
    }
    // Takes one parameter, where the working hooks take an old and a new value, with or without a
    // name in front.
    void BadHook(float) {}

    static std::string fmt(float f) { return std::to_string(int(f)); }
};

// Uses the same property name as the other component, so that one change can match two entries.
class Mirror : public engine::Component {
public:
    float health = 1;
};

// The registered name identifies the property, which is why "Aiming" differs from the field's
// spelling. For "constructed" the empty string means no hook and false lifts the permission check;
// the others keep the check.
QM_REFLECT(SyncTestSurface) {
    Replicated<Surface>(engine::reflect::Type<Surface>("SyncTestSurface"))
        .Hook("OnHealthChanged", &Surface::OnHealthChanged)
        .Hook("OnBooleanStateChanged", &Surface::OnBooleanStateChanged)
        .Hook("WallIndexerUpdated", &Surface::WallIndexerUpdated)
        .Hook("BadHook", &Surface::BadHook)
        .SyncValue("health", &Surface::health, "OnHealthChanged")
        .SyncValue("constructed", &Surface::constructed, "", false)
        .SyncValue("Aiming", &Surface::aiming, "OnBooleanStateChanged")
        .SyncValue("shardIndexer", &Surface::shardIndexer, "WallIndexerUpdated");
}

QM_REFLECT(SyncTestMirror) {
    Replicated<Mirror>(engine::reflect::Type<Mirror>("SyncTestMirror")).SyncValue("health", &Mirror::health);
}

class SyncValuesTest : public ReplicationTest {
protected:
    void SetUp() override {
        ReplicationTest::SetUp();
        surface = object->AddComponent<Surface>();
        // This order matters to the injection test, which takes entry 0 as health. Validation
        // follows once the whole list is in place.
        for (const char* name : {"health", "constructed", "Aiming", "shardIndexer"})
            view->syncs.entries.push_back(SyncValueAttribute::For(view, *surface, name));
        view->syncs.ValidateAll(*view);
    }
    // Gives null for an index past the end or a record of another type, so callers assert before
    // using it.
    std::shared_ptr<SyncVar> SentChange(size_t i = 0) {
        return i < net.sent.size() ? std::dynamic_pointer_cast<SyncVar>(net.sent[i].record) : nullptr;
    }

    Surface* surface = nullptr;
};

}  // namespace

TEST_F(SyncValuesTest, PermissionIsTestedBeforeTheValueIsSet) {
    struct Case {
        const char* what;
        bool allow, offline;
        const char* property;
        bool sent;
    };
    // Refusal needs all three at once: a property that asks for permission, a view that does not
    // allow it and a network that is online. Changing any one of them lets the value through.
    const Case cases[] = {
        {"refused online", false, false, "health", false},
        {"allowed offline", false, true, "health", true},
        {"owner", true, false, "health", true},
        {"needs no permission", false, false, "constructed", true},
    };
    for (const auto& c : cases) {
        net.sent.clear();
        log.Clear();
        surface->health = 100;
        surface->constructed = false;
        view->allow = c.allow;
        net.offline = c.offline;
        // The value must have the property's own type, or the case would fail on the type instead
        // of the permission.
        std::any value = std::string(c.property) == "health" ? std::any(50.0f) : std::any(true);
        EXPECT_EQ(view->syncs.SyncValue(*view, c.property, value), c.sent) << c.what;
        EXPECT_EQ(net.sent.size(), c.sent ? 1u : 0u) << c.what;
        if (!c.sent) {
            // The check comes before the assignment, so a refused change leaves the value at 100
            // and the hook uncalled.
            EXPECT_EQ(surface->health, 100) << c.what;
            EXPECT_TRUE(surface->hooks.empty());
            EXPECT_TRUE(log.Contains("Couldnt update syncValue for health to 50, because it requires permission from Crate"));
        }
    }
}

TEST_F(SyncValuesTest, SendingTheCurrentValueCallsTheHookWithEqualValues) {
    surface->health = 80;
    // Without a value, the call sends what the property holds now, so the hook gets 80 as both old
    // and new.
    EXPECT_TRUE(view->syncs.SyncValue(*view, "health"));
    EXPECT_EQ(surface->hooks, (std::vector<std::string>{"80->80 holding 80"}));
    auto change = SentChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(net.sent[0].tag, 25);
    EXPECT_TRUE(net.sent[0].reliable && net.sent[0].cache);
    EXPECT_EQ(net.sent[0].owner, 0);
    EXPECT_EQ(change->playerID, "owner-1");
    EXPECT_EQ(change->gameobjectID, view->objectID);
    EXPECT_EQ(change->propertyName, "health");
    float f = 0;
    EXPECT_TRUE(change->TryGetValue(f));
    EXPECT_EQ(f, 80);

    net.sent.clear();
    surface->hooks.clear();
    EXPECT_TRUE(view->syncs.SyncValue(*view, "health", 30.0f));
    EXPECT_EQ(surface->health, 30);
    // On the sending side the property is set first: the hook already finds 30 in place while it
    // is told of 80 to 30.
    EXPECT_EQ(surface->hooks, (std::vector<std::string>{"80->30 holding 30"}));
    // The call with a value sends with owner 7, while the call without one used 0 above.
    EXPECT_EQ(net.sent.at(0).owner, 7);
}

TEST_F(SyncValuesTest, AWronglyTypedValueNeverReachesThePropertyOrTheHook) {
    EXPECT_FALSE(view->syncs.SyncValue(*view, "health", std::string("lots")));
    EXPECT_TRUE(log.Contains("Tried to update value for health with wrong value: lots"));
    // The received integer 5 is not converted to a float. Each direction logs one error, which
    // makes the two counted below.
    view->syncs.OnSyncValueChange(*view, "health", NetworkedValue(int32_t{5}));
    EXPECT_EQ(surface->health, 100);
    EXPECT_TRUE(surface->hooks.empty());
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST_F(SyncValuesTest, ReceivedValueRunsTheHookBeforeThePropertyChanges) {
    SyncVar change("owner-1", view->objectID, "health", std::make_shared<NetworkedValue>(25.0f));
    auto bytes = Written(change);
    MessageReader r(bytes.data(), bytes.size());
    // The player id and object id are read off first, because this overload expects the reader to
    // stand at the property name.
    r.ReadString();
    Guid::ReadBytes(r);
    view->syncs.OnSyncValueChange(*view, r);
    // Here the hook still finds 100 in place, the reverse of the sending side. A hook that reads
    // the property instead of its arguments would see the old value.
    EXPECT_EQ(surface->hooks, (std::vector<std::string>{"100->25 holding 100"}));
    EXPECT_EQ(surface->health, 25);
    // A received change is not sent on, which would otherwise echo it between clients.
    EXPECT_TRUE(net.sent.empty());

    // A three-parameter hook gets the property's name first.
    view->syncs.OnSyncValueChange(*view, SyncVar("o", view->objectID, "Aiming", std::make_shared<NetworkedValue>(true)));
    EXPECT_EQ(surface->hooks.back(), "Aiming 0->1");
    EXPECT_TRUE(surface->aiming);
}

TEST_F(SyncValuesTest, AValueSharedByTwoEntriesIsAppliedToBoth) {
    auto* mirror = object->AddComponent<Mirror>();
    view->syncs.entries.push_back(SyncValueAttribute::For(view, *mirror, "health"));
    // Matching goes by name over the whole table and does not stop at the first hit.
    view->syncs.OnSyncValueChange(*view, "health", std::any(12.0f));
    EXPECT_EQ(surface->health, 12);
    EXPECT_EQ(mirror->health, 12);
}

TEST_F(SyncValuesTest, ASelfSynchronisingValueIsUpdatedInPlace) {
    auto held = surface->shardIndexer;
    // Index 1 is set so that the result can tell replacing from merging: the arriving 3 and 9
    // displace it.
    held->SetIndex(1);
    auto arriving = std::make_shared<WallSharedIndexer>(16);
    arriving->SetIndex(3);
    arriving->SetIndex(9);
    NetworkedValue value(arriving);
    // Passing the value through bytes makes the decoded indexer a separate object, so an unchanged
    // pointer below really means that the held one was refilled.
    auto bytes = Written(value);
    MessageReader r(bytes.data(), bytes.size());
    NetworkedValue decoded;
    decoded.Deserialize(r);
    view->syncs.OnSyncValueChange(*view, "shardIndexer", decoded);
    EXPECT_EQ(surface->shardIndexer, held);
    EXPECT_EQ(held->GetIndexes(), (std::vector<int32_t>{3, 9}));
    // The hook gets the held object as old value and an arriving one with two indexes as new.
    EXPECT_EQ(surface->hooks, (std::vector<std::string>{"indexer old held 2"}));
}

TEST_F(SyncValuesTest, SettingIndexesSendsTheWholeSetOnceEvenForAnEmptyList) {
    // The indexer sends through its view under this name, so both have to be set before SetIndexes
    // can send anything.
    surface->shardIndexer->UpdateViewAndPropertyName(view, "shardIndexer");
    surface->shardIndexer->SetIndexes({});
    // An empty list is sent as well, so clearing the set also reaches the others. Three indexes in
    // the next call still make a single message.
    ASSERT_EQ(net.sent.size(), 1u);
    surface->shardIndexer->SetIndexes({0, 2, 15});
    ASSERT_EQ(net.sent.size(), 2u);
    std::shared_ptr<WallSharedIndexer> sent;
    ASSERT_TRUE(SentChange(1)->TryGetValue(sent));
    EXPECT_EQ(sent->GetIndexes(), (std::vector<int32_t>{0, 2, 15}));
}

TEST_F(SyncValuesTest, InjectionSetsPropertiesWithoutHooks) {
    auto stored = std::make_shared<WallSharedIndexer>(16);
    stored->SetIndex(4);
    // The last value has the wrong type on purpose: it costs one error and leaves the property
    // false, while the other two are still set.
    view->data.Add("health", 7.0f).Add("shardIndexer", stored).Add("constructed", std::string("not a bool"));
    view->syncs.InjectSnycValues(*view, view->syncs.entries);
    EXPECT_EQ(surface->health, 7);
    // Injection takes over the stored object itself, unlike a received change, which refills the
    // held one. The new object therefore needs its view and property name given to it, as the next
    // checks show.
    EXPECT_EQ(surface->shardIndexer, stored);
    EXPECT_EQ(stored->propertyName, "shardIndexer");
    EXPECT_EQ(stored->view.get(), view);
    EXPECT_FALSE(surface->constructed);
    EXPECT_TRUE(surface->hooks.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);

    log.Clear();
    view->hasData = false;
    // A null entry is logged and passed over, and the absent data is reported in the same call.
    view->syncs.InjectSnycValues(*view, {nullptr, view->syncs.entries[0]});
    EXPECT_TRUE(log.Contains("Oh, Crate has a null Sync Value!"));
    EXPECT_TRUE(log.Contains("Somehow, even though we checked before... instantiation data is null: Crate"));
}

TEST_F(SyncValuesTest, NamesOutsideTheListAreRefusedAndLogged) {
    // A received name that is not in the table is logged and dropped, while the sending call also
    // returns false.
    view->syncs.OnSyncValueChange(*view, "gravity", std::any(1.0f));
    EXPECT_TRUE(log.ContainsSubstring("Received the synchronised value gravity for Crate"));
    EXPECT_FALSE(view->syncs.SyncValue(*view, "gravity"));
    EXPECT_TRUE(log.Contains("Couldnt not find gravity on Crate"));

    // An empty table has its own message, different from the one for an unknown name, and the
    // overload with a value prints that value too.
    SyncValueTable none;
    EXPECT_FALSE(none.SyncValue(*view, "health"));
    EXPECT_TRUE(log.Contains("Couldn't set SyncValue health on Crate, because there are no syncValues on this View"));
    EXPECT_FALSE(none.SyncValue(*view, "health", 1.0f));
    EXPECT_TRUE(log.Contains("Couldn't set SyncValue health with value 1 on Crate, because there are no syncValues on this View"));
}

TEST_F(SyncValuesTest, AHookOfTheWrongShapeLeavesTheEntryUnbound) {
    SyncValueAttribute entry(true, "BadHook");
    entry.Init(view, *surface, "health");
    EXPECT_TRUE(log.Contains("Parameter amount for callback BadHook isn't valid"));
    // The hook is checked before the property is bound, so a bad hook leaves the whole entry
    // without a property, not merely without its callback.
    EXPECT_FALSE(entry.property.has_value());
}

TEST_F(SyncValuesTest, SyncVarWireForm) {
    SyncVar v("p", view->objectID, "health", std::make_shared<NetworkedValue>(true));
    MessageWriter guid;
    view->objectID.WriteBytes(guid);
    // The value follows the property name as its type name "Boolean" and one byte, with no marker
    // in between.
    EXPECT_EQ(Written(v), Cat({Str("p"), guid.bytes(), Str("health"), Str("Boolean"), {1}}));
    EXPECT_EQ(v.ToString(), "True");
    EXPECT_EQ(SyncVar().ToString(), "");
}

// A change without a value writes no value at all (the form has no marker for "none"), so
// the receiver finds the message short and refuses it; the sender never builds one.
TEST_F(SyncValuesTest, SyncVarWithoutAValueIsRefusedByTheReceiver) {
    // A null pointer and a value object with nothing in it have to give the same bytes.
    for (auto value : {std::shared_ptr<NetworkedValue>(), std::make_shared<NetworkedValue>()}) {
        SyncVar v("p", view->objectID, "health", value);
        MessageWriter guid;
        view->objectID.WriteBytes(guid);
        const auto bytes = Written(v);
        // String lengths count bytes, high byte first, and each character takes two: "p" has
        // length 2 and "health" length 12. The message ends right after the name.
        EXPECT_EQ(bytes, Cat({{0, 0, 0, 2, 'p', 0}, guid.bytes(),
                              {0, 0, 0, 12, 'h', 0, 'e', 0, 'a', 0, 'l', 0, 't', 0, 'h', 0}}));
        MessageReader r(bytes.data(), bytes.size());
        SyncVar back;
        // The reader expects a type name next and finds no bytes left.
        EXPECT_THROW(back.Deserialize(r), WireError);
    }
}
