/*
 * Checks how values, hashtables and records turn into wire bytes and back, and which type names a
 * receiver accepts. A networked value is its type name followed by its payload, so reading one
 * depends on the names registered at that moment; the tests on RegistryTest set those
 * registrations up and drop them again around each test. The WireRecords tests need none of this,
 * because a record written directly carries no name. Expected payloads are spelled out as literal
 * bytes, while the names in front come from the real writer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "net/protocol/lobby_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using Bytes = std::vector<uint8_t>;

namespace {

// Goes through MessageWriter, so it cannot show an error in the string encoding itself; the
// literal payload of the "String ab" case and the profile bytes in WireRecords pin that.
Bytes NameBytes(const std::string& name) {
    MessageWriter w;
    w.Write(name);
    return w.bytes();
}

// Takes the first part by value, so it can append to its own copy and the caller's bytes stay as
// they were.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <class T>
Bytes Written(const T& record) {
    MessageWriter w;
    record.Serialize(w);
    return w.bytes();
}

// A record class with a bind name, as game-mode settings carry.
class BombSettingsStub : public ISerializable, public NetworkedValueMarked {
public:
    int32_t rounds = 0;
    // This class has three different names: this one, the catalogue name
    // Quelmark.Tests.BombSettingsStub and the bind name BombDefusePlugin. Keeping them distinct
    // lets a test tell which one a lookup went by.
    const char* TypeName() const override { return "BombDefuseGamemodeSettings"; }
    // Serialize and Deserialize have to handle the same fields in the same order, since the
    // payload has no field names or lengths.
    void Serialize(MessageWriter& w) const override { w.Write(rounds); }
    void Deserialize(MessageReader& r) override { rounds = r.ReadInt32(); }
};

// Gives each test an engine and a filled value registry. The order in SetUp matters: classes enter
// the catalogue first, the list of type names is then made from the catalogue, and the manager
// registers from that list.
class RegistryTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreRecordClasses();
        // Has to come before InitializeForUnity below, which lists what the catalogue holds at
        // that time; added later, the stub would be missing from the list given to the manager.
        RecordClassCatalog::Add<BombSettingsStub>("Quelmark.Tests.BombSettingsStub", "BombDefusePlugin");
        auto* go = engine::GameObject::Create("registry");
        manager = go->AddComponent<UnityDarkRiftManager>();
        // Initialize works from this list, so it is filled in first.
        manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
        manager->Initialize();
    }
    void TearDown() override {
        // The registrations are static and would outlive the test, so they are dropped here,
        // before the engine fixture is taken down.
        DarkRiftManager::Dispose();
        EngineTest::TearDown();
    }
    UnityDarkRiftManager* manager = nullptr;
};

}  // namespace

TEST_F(RegistryTest, NetworkedValueGoldenBytes) {
    struct Case {
        const char* what;
        NetworkedValue value;
        Bytes expected;
    };
    // The name is the wire name of the type, such as Int32 or Single, not the C++ one. Payloads
    // are big-endian: 1.5f is 3F C0 00 00, and Vector3Short, despite its name, is three 4-byte
    // floats. An array has "[]" after the element name, then a count of 1 and the twelve bytes of
    // its one record. A value that holds nothing writes no bytes at all, not even a name.
    const Case cases[] = {
        {"Int32 5", NetworkedValue(int32_t{5}), Concat(NameBytes("Int32"), {0, 0, 0, 5})},
        {"Single 1.5", NetworkedValue(1.5f), Concat(NameBytes("Single"), {0x3F, 0xC0, 0, 0})},
        {"String ab", NetworkedValue("ab"), Concat(NameBytes("String"), {0, 0, 0, 4, 'a', 0, 'b', 0})},
        {"Boolean", NetworkedValue(true), Concat(NameBytes("Boolean"), {1})},
        {"Vector3Short", NetworkedValue(Vector3Short(1, 0, -1)),
         Concat(NameBytes("Vector3Short"), {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0})},
        {"record array",
         NetworkedValue(std::vector<std::shared_ptr<Vector3Short>>{std::make_shared<Vector3Short>(0, 0, 0)}),
         Concat(NameBytes("Vector3Short[]"), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"nothing", NetworkedValue(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.expected) << c.what;
}

TEST_F(RegistryTest, ValuesRoundTripAndBindNamesResolve) {
    NetworkHashtable inner;
    inner.Add("n", int32_t{1});
    // Covers integers of several widths, a non-ASCII string and vectors, among them vector<bool>,
    // whose elements are packed and cannot be referenced like those of other vectors.
    std::vector<std::any> values = {uint8_t{9}, int16_t{-2}, uint64_t{77}, 2.5, std::string("t\xC3\xA9xt"),
                                    std::vector<int32_t>{1, 2}, std::vector<bool>{true, false},
                                    std::vector<std::string>{"a"}, u'Z'};
    for (auto& v : values) {
        NetworkedValue out(v);
        MessageWriter w;
        out.Serialize(w);
        MessageReader r(w.data(), w.length());
        NetworkedValue in;
        in.Deserialize(r);
        EXPECT_EQ(in.NameOfType, out.NameOfType);
        // The type has to come back exactly, so that a uint8_t is not returned as a wider integer;
        // the check after it shows that the reader took the whole payload and no more.
        EXPECT_EQ(in.Value.type(), v.type()) << out.NameOfType;
        EXPECT_EQ(r.remaining(), 0u);
    }
    // Received under the bind names.
    struct Bind {
        std::string name;
        Bytes payload;
    };
    // The bind name and the class's own name must both lead to Vector3Short. The payload starts
    // with 3F 80 00 00, which gives x = 1.
    for (const Bind& b : {Bind{"Vector3", {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                          Bind{"Vector3Short", {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}) {
        Bytes bytes = Concat(NameBytes(b.name), b.payload);
        MessageReader r(bytes.data(), bytes.size());
        NetworkedValue v;
        v.Deserialize(r);
        std::shared_ptr<Vector3Short> vec;
        ASSERT_TRUE(v.TryGetValue(vec)) << b.name;
        ASSERT_TRUE(vec);
        EXPECT_EQ(vec->x, 1.0f);
    }
    // Built from the bind name, with 3 as the int32 payload, so rounds must be 3. TypeName() of
    // the stub is different and plays no part in this lookup.
    Bytes bomb = Concat(NameBytes("BombDefusePlugin"), {0, 0, 0, 3});
    MessageReader r(bomb.data(), bomb.size());
    NetworkedValue v;
    v.Deserialize(r);
    std::shared_ptr<BombSettingsStub> settings;
    ASSERT_TRUE(v.TryGetValue(settings));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->rounds, 3);
}

TEST_F(RegistryTest, UnknownTypeNameAndTruncatedValuesAbortTheMessage) {
    // The first name is one that the golden bytes above do write: an array of records can be sent
    // but is refused on reading, even with a count of 0. The second name is unknown, and the third
    // is known but has three of the eight bytes it needs. All three can be caught as WireError.
    for (Bytes bytes : {Concat(NameBytes("Vector3Short[]"), {0, 0, 0, 0}), Concat(NameBytes("NoSuchType"), {1, 2}),
                        Concat(NameBytes("Int64"), {0, 0, 1})}) {
        MessageReader r(bytes.data(), bytes.size());
        NetworkedValue v;
        EXPECT_THROW(v.Deserialize(r), WireError);
    }
}

// The names met are remembered only while the registrations stay: dropped, a known name is
// unknown again; registered again, it is found.
TEST_F(RegistryTest, ValueNamesFollowTheRegistrations) {
    // Written while the names are registered; the same bytes are then read in each of the three
    // states.
    const Bytes bytes = Written(NetworkedValue(int32_t{7}));
    auto read = [&] {
        MessageReader r(bytes.data(), bytes.size());
        NetworkedValue v;
        v.Deserialize(r);
        int32_t n = 0;
        // The -1 stands for a value that was read but is not an int32, so it cannot be confused
        // with the expected 7.
        return v.TryGetValue(n) ? n : -1;
    };
    EXPECT_EQ(read(), 7);
    DarkRiftManager::Dispose();
    // Int32 is a plain value type and still becomes unknown, so Dispose drops more than the record
    // classes. A name remembered from the read before must not survive it.
    EXPECT_THROW(read(), UnknownNetworkedValueType);
    DarkRiftManager::Initialize();
    EXPECT_EQ(read(), 7);
}

// Names of one length and the same first and last characters, read in turn into one value:
// each gives its own type and its own text, and an unknown one among them is still refused.
TEST_F(RegistryTest, ValueNamesAlikeInShapeAreToldApart) {
    // One value is used for all the reads, so whatever it keeps from the last name is there when
    // the next one arrives.
    NetworkedValue v;
    // Int32[] is read once after Int16[] and once after Int64[], and the second round starts right
    // after a refused name.
    for (int round = 0; round < 2; ++round) {
        for (const char* name : {"Int16[]", "Int32[]", "Int64[]", "Int32[]"}) {
            // A count of 0 makes every array empty, so only the stored type can tell the results
            // apart.
            const Bytes bytes = Concat(NameBytes(name), {0, 0, 0, 0});
            MessageReader r(bytes.data(), bytes.size());
            v.Deserialize(r);
            EXPECT_EQ(v.NameOfType, name);
            EXPECT_EQ(v.Value.type() == typeid(std::vector<int16_t>), std::string(name) == "Int16[]") << name;
            EXPECT_EQ(v.Value.type() == typeid(std::vector<int32_t>), std::string(name) == "Int32[]") << name;
            EXPECT_EQ(v.Value.type() == typeid(std::vector<int64_t>), std::string(name) == "Int64[]") << name;
        }
        const Bytes unknown = Concat(NameBytes("Int99[]"), {0, 0, 0, 0});
        MessageReader r(unknown.data(), unknown.size());
        EXPECT_THROW(v.Deserialize(r), UnknownNetworkedValueType);
        // The refused name stays in NameOfType after the exception, where it can be used for a
        // report.
        EXPECT_EQ(v.NameOfType, "Int99[]");
    }
}

// A value read over one it already holds: the same type is read over, another type replaces
// it, and a read cut short leaves the value empty.
TEST_F(RegistryTest, ValueReadOverWhatItHolds) {
    // Starts with an int32, so the reads below go from int to int, int to string, string to
    // string, and at last to a failure.
    NetworkedValue v(int32_t{1});
    auto read = [&v](const Bytes& bytes) {
        MessageReader r(bytes.data(), bytes.size());
        v.Deserialize(r);
    };
    read(Written(NetworkedValue(int32_t{7})));
    int32_t n = 0;
    EXPECT_TRUE(v.TryGetValue(n));
    EXPECT_EQ(n, 7);
    read(Written(NetworkedValue(std::string("seven"))));
    std::string text;
    EXPECT_TRUE(v.TryGetValue(text));
    EXPECT_EQ(text, "seven");
    read(Written(NetworkedValue(std::string("eight"))));
    EXPECT_TRUE(v.TryGetValue(text));
    EXPECT_EQ(text, "eight");
    // The text claims 9 bytes and only 2 follow, so the read fails after the name was accepted.
    EXPECT_THROW(read(Concat(NameBytes("String"), {0, 0, 0, 9, 'a', 0})), WireError);
    // The old "eight" must not remain either: after a failed read the value is empty, neither old
    // nor half new.
    EXPECT_FALSE(v.Value.has_value());
}

// A record value read over a record of its class that nothing else holds is read into it;
// a record someone else holds keeps its fields and a new one is read; a value of another
// class is replaced.
TEST_F(RegistryTest, RecordValueIsReadIntoAnUnsharedRecordOfItsClass) {
    NetworkedValue v(Vector3Short(1, 2, 3));
    auto read = [](NetworkedValue& into, const Bytes& bytes) {
        MessageReader r(bytes.data(), bytes.size());
        into.Deserialize(r);
    };
    // A raw pointer, so the test remembers which object it was without becoming a second owner. A
    // shared_ptr here would make the record count as shared and change the result of the next
    // read.
    const ISerializable* first = std::any_cast<RecordPtr>(&v.Value)->get();
    read(v, Written(NetworkedValue(Vector3Short(4, 5, 6))));
    std::shared_ptr<Vector3Short> kept;
    ASSERT_TRUE(v.TryGetValue(kept));
    // The same object with new fields: the record was reused. From here on kept is a second owner,
    // which is what makes the next read create a new record.
    EXPECT_EQ(kept.get(), first);
    EXPECT_EQ(kept->x, 4);
    read(v, Written(NetworkedValue(Vector3Short(7, 8, 9))));
    std::shared_ptr<Vector3Short> now;
    ASSERT_TRUE(v.TryGetValue(now));
    EXPECT_NE(now.get(), kept.get());
    // The holder still sees the 4 from the earlier message, while the value itself has moved on to
    // the new record.
    EXPECT_EQ(kept->x, 4);
    EXPECT_EQ(now->z, 9);
    // Here the value holds a record of another class, which cannot be read into, so the table
    // gives way to a new Vector3Short.
    NetworkedValue table(NetworkHashtable{});
    read(table, Written(NetworkedValue(Vector3Short(1, 2, 3))));
    ASSERT_TRUE(table.TryGetValue(now));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->y, 2);
}

TEST_F(RegistryTest, TryGetValueFollowsTheBoxedType) {
    enum class Small : int32_t { A = 4 };
    NetworkedValue i(int32_t{4});
    // Starts as true, so that the false below shows that a failed call resets its output instead
    // of leaving it alone.
    bool b = true;
    EXPECT_FALSE(i.TryGetValue(b));
    EXPECT_FALSE(b);
    Small s{};
    // An enum can be filled from a boxed integer of its underlying type, here int32 4 to Small::A.
    // The reverse does not hold: a boxed enum is not a supported value, as checked further down.
    EXPECT_TRUE(i.TryGetValue(s));
    EXPECT_EQ(s, Small::A);
    NetworkedValue empty;
    std::shared_ptr<Vector3Short> rec = std::make_shared<Vector3Short>();
    // An empty value asked for a record counts as success and gives null, so a caller has to check
    // the pointer as well as the result. A value holding another class gives false instead.
    EXPECT_TRUE(empty.TryGetValue(rec));
    EXPECT_EQ(rec, nullptr);
    NetworkedValue table(NetworkHashtable{});
    EXPECT_FALSE(table.TryGetValue(rec));
    EXPECT_FALSE(NetworkedValue::IsSupported(std::any(Small::A)));
    EXPECT_FALSE(NetworkedValue::IsSupported(std::any()));
    EXPECT_TRUE(NetworkedValue::IsSupported(std::any(int32_t{1})));
}

TEST_F(RegistryTest, StartUpLogsBadEntriesAndRegistersTheRest) {
    auto* go = engine::GameObject::Create("second");
    auto* m = go->AddComponent<UnityDarkRiftManager>();
    // The first entry names a class that is not in the catalogue. The second is valid, but its
    // class was already registered by the fixture, so one run shows both the refusal and the
    // repeated registration.
    m->customSerializeableTypeNames = {{"X", "Quelmark.Gone"}, {"Vector3", "Quelmark.Net.Vector3Short"}};
    size_t before = NetworkedValue::SupportedCustomTypes().size();
    // Drops what the fixture's own start-up logged, so the lines found below come from this
    // Initialize.
    log.Clear();
    m->Initialize();
    EXPECT_EQ(NetworkedValue::SupportedCustomTypes().size(), before + 1);  // duplicates are kept
    EXPECT_TRUE(log.Contains("Couldn't support Quelmark.Gone while trying to create a NetworkedValueAttribute in the "
                             "UnityDarkRiftManager for it\nNo record class is named Quelmark.Gone"));
    // The 2 equals the number of configured entries, the refused one included.
    EXPECT_TRUE(log.Contains("Found 2 Custom Types for the network"));
}

TEST_F(RegistryTest, HashtableKeepsOrderAndRefusesBadEntries) {
    NetworkHashtable t;
    // Add returns the table, so calls can be chained. The second "a" is reported in the log and
    // leaves the keys as they were.
    t.Add("a", int32_t{1}).Add("b", 2.5f).Add("a", int32_t{3});
    EXPECT_EQ(t.keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(log.CountMessage("Key a already exists"), 1);
    enum class E { X };
    // An enum is not a supported value, so no key is added. Together with the repeated "a" that
    // makes the two errors counted below.
    t.Add("e", E::X);
    EXPECT_FALSE(t.HasKey("e"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);

    // Updating replaces the value under "a" in its old position, even with another type, and adds
    // the key "c" at the end because it was missing.
    t.UpdateKeyValue("a", std::string("s"));
    t.UpdateKeyValue("c", true);
    EXPECT_EQ(t.keys, (std::vector<std::string>{"a", "b", "c"}));
    int32_t asInt = 0;
    // Asking for the wrong type fails without conversion, so the float 2.5 is not cut to 2; asking
    // for std::any gives whatever is held.
    EXPECT_FALSE(t.TryGetValue("b", asInt));
    std::any untyped;
    EXPECT_TRUE(t.TryGetValue("b", untyped));
    EXPECT_EQ(std::any_cast<float>(untyped), 2.5f);
    // Reading a missing key logs a message and gives an empty value. It does not insert the key as
    // std::map would, which the key list after the merge confirms.
    EXPECT_FALSE(t["missing"].has_value());
    EXPECT_TRUE(log.Contains("Key missing doesn't exist"));

    NetworkHashtable copy(t);
    copy.UpdateKeyValue("a", int32_t{9});
    std::string a;
    // The copy changed its "a" to an int32, so this succeeds only if the original still holds the
    // string.
    EXPECT_TRUE(t.TryGetValue("a", a));  // the original keeps its own entry
    NetworkHashtable other;
    other.Add("c", false).Add("d", int32_t{4});
    // Both tables have "c"; the merge keeps it once in its old place and adds only "d".
    t.AddFromOtherHashtable(other);
    EXPECT_EQ(t.keys, (std::vector<std::string>{"a", "b", "c", "d"}));
    t.RemoveKey("b");
    // Removing a key that is not there changes nothing.
    t.RemoveKey("zz");
    EXPECT_EQ(t.keys, (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(RegistryTest, HashtableWireFormAndRoundTrip) {
    // An empty table still writes two counts of zero, eight bytes, unlike an empty networked
    // value, which writes none.
    EXPECT_EQ(Written(NetworkHashtable{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    NetworkHashtable t;
    NetworkHashtable nested;
    nested.Add("deep", int64_t{5});
    t.Add("x", int32_t{5}).Add("v", Vector3Short(1, 2, 3)).Add("t", nested);
    Bytes bytes = Written(t);
    MessageReader r(bytes.data(), bytes.size());
    NetworkHashtable back;
    back.Deserialize(r);
    EXPECT_EQ(back.keys, t.keys);
    // Writing the result again and comparing bytes checks the values, their types and their order
    // in one step, the nested table included.
    EXPECT_EQ(Written(back), bytes);
    std::shared_ptr<NetworkHashtable> inner;
    ASSERT_TRUE(back.TryGetValue("t", inner));
    int64_t deep = 0;
    EXPECT_TRUE(inner->TryGetValue("deep", deep));
    EXPECT_EQ(deep, 5);
    // Unequal key and value counts end the read.
    Bytes unequal = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    MessageReader u(unequal.data(), unequal.size());
    EXPECT_THROW(back.Deserialize(u), WireError);
}

TEST_F(RegistryTest, HashtableReadAgainReusesOnlyWhatNobodyHolds) {
    NetworkHashtable first, second;
    first.Add("v", Vector3Short(1, 2, 3)).Add("n", int32_t{1});
    second.Add("v", Vector3Short(7, 8, 9)).Add("n", int32_t{2});
    Bytes a = Written(first), b = Written(second);
    NetworkHashtable t;
    MessageReader ra(a.data(), a.size());
    t.Deserialize(ra);
    // From this point the record under "v" has an owner outside the table, so the second read may
    // not reuse it.
    std::shared_ptr<Vector3Short> held;
    ASSERT_TRUE(t.TryGetValue("v", held));
    MessageReader rb(b.data(), b.size());
    t.Deserialize(rb);
    EXPECT_EQ(held->x, 1);  // a record someone holds is never overwritten by the next read
    std::shared_ptr<Vector3Short> now;
    ASSERT_TRUE(t.TryGetValue("v", now));
    EXPECT_EQ(now->x, 7);
    // The mix of a new record and the replaced int32 must write exactly what was received.
    EXPECT_EQ(Written(t), b);
    // A failed read leaves an empty table, not a half-read one.
    Bytes cut(b.begin(), b.end() - 2);
    // The last two bytes belong to the int32 of "n", so "v" has been read completely by the time
    // the read fails; the size of 0 shows that it is dropped too.
    MessageReader rc(cut.data(), cut.size());
    EXPECT_THROW(t.Deserialize(rc), WireError);
    EXPECT_EQ(t.size(), 0u);
}

TEST(WireRecords, GoldenBytes) {
    PlayerProfile p("ab", "c");
    p.token = 0x0102030405060708LL;
    p.dateTimeInTicks = 1;
    p.applicationVersion = "v";
    p.isSilentReconnect = true;
    // In order: name, id, token, ticks, version, the reconnect flag 1, a constant 0, then four
    // zero bytes for the empty partyID.
    Bytes expected = {0, 0, 0, 4, 'a', 0, 'b', 0, 0, 0, 0, 2, 'c', 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 1,
                      0, 0, 0, 2, 'v', 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(Written(p), expected);
    PlayerProfile empty;  // strings default to empty: the record still writes
    empty.dateTimeInTicks = 0;
    // The sizes follow the same order: name 4, id 4, token 8, ticks 8, version 4, flag 1, constant
    // byte 1 and partyID 4, 34 bytes in all.
    EXPECT_EQ(Written(empty).size(), 4u + 4 + 8 + 8 + 4 + 1 + 1 + 4);

    ProfileChangeEvent e;
    e.avatarId = "a";
    EXPECT_EQ(Written(e), (Bytes{0, 0, 0, 2, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The reader takes no constant byte before partyID.
    Bytes serverForm = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 1, 0, 0, 0, 2, 'p', 0};
    // After the flag byte 1 the length of partyID follows at once. The form that is read is thus
    // one byte shorter than the form that is written, and the two must not be made alike by
    // changing just one side.
    MessageReader r(serverForm.data(), serverForm.size());
    PlayerProfile read;
    read.Deserialize(r);
    EXPECT_EQ(read.token, 9);
    EXPECT_TRUE(read.isSilentReconnect);
    EXPECT_EQ(read.partyID, "p");

    PartyReference party{"P1"};
    // This overload takes the ticks from the caller, which makes the result predictable. The
    // shorter one below has no such argument, so the test checks only its partyID, empty for a
    // null party.
    auto g = PlayerProfile::Generate("n", "id", &party, 42, "1.0", false);
    EXPECT_EQ(g.partyID, "P1");
    EXPECT_EQ(g.dateTimeInTicks, 42);
    EXPECT_EQ(PlayerProfile::Generate("n", "id", nullptr, "1.0", true).partyID, "");
}

TEST(WireRecords, GuidLayoutsAndTicks) {
    auto g = Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    ASSERT_TRUE(g);
    // The first three groups are stored with their bytes reversed, 00112233 as 33 22 11 00, and
    // the last eight bytes in the order of the text. ToString has to undo this.
    EXPECT_EQ(g->bytes, (std::array<uint8_t, 16>{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
                                                  0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(g->ToString(), "00112233-4455-6677-8899-aabbccddeeff");
    MessageWriter w;
    g->WriteBytes(w);
    g->WriteText(w);
    // Both forms have a 4-byte count: 16 raw bytes for the first, and for the second 36 characters
    // of two bytes each, 72.
    EXPECT_EQ(w.length(), 4u + 16 + 4 + 72);
    MessageReader r(w.data(), w.length());
    EXPECT_EQ(Guid::ReadBytes(r), *g);
    EXPECT_EQ(Guid::ReadText(r), *g);
    // An empty text, a letter that is no hex digit, and hyphens in the wrong places.
    for (const char* bad : {"", "00112233-4455-6677-8899-aabbccddeefg", "001122334455-6677-8899-aabbccddeeff00"})
        EXPECT_FALSE(Guid::Parse(bad)) << bad;
    // All fifteen bytes announced are present, so it is the count itself that is refused and not a
    // short buffer.
    Bytes wrongCount = {0, 0, 0, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    MessageReader rc(wrongCount.data(), wrongCount.size());
    EXPECT_THROW(Guid::ReadBytes(rc), WireError);
    auto n1 = Guid::NewGuid(), n2 = Guid::NewGuid();
    EXPECT_NE(n1, n2);
    // Index 14 is the first digit of the third group, which holds the version of the GUID; 4 means
    // a random one.
    EXPECT_EQ(n1.ToString()[14], '4');
    EXPECT_EQ(Guid::Parse(n1.ToString()), n1);
    // 2000-01-01T00:00:00Z is 630822816000000000 ticks; now is well after it.
    EXPECT_GT(DateTimeTicks::UtcNow(), 630822816000000000LL);
}

// Only classes that carry the registration travel as networked values; a class derived from a
// marked one is registered under its own name.
TEST_F(RegistryTest, OnlyMarkedRecordClassesAreListedAndRegistered) {
    // Adds the lobby and replication classes to what the fixture registered, so that the list
    // below has unmarked classes to leave out.
    RegisterLobbyRecordClasses();
    RegisterReplicationRecordClasses();
    std::vector<std::string> listed;
    // Joins bind name and class name, so that each check covers both halves of an entry.
    for (auto& d : DarkRiftManager::InitializeForUnity()) listed.push_back(d.BindToTypeName + "|" + d.TypeName);
    auto has = [&](const std::string& entry) { return std::find(listed.begin(), listed.end(), entry) != listed.end(); };
    EXPECT_TRUE(has("Vector3|Quelmark.Net.Vector3Short"));
    EXPECT_TRUE(has("NetworkHashtable|Quelmark.Net.NetworkHashtable"));
    EXPECT_TRUE(has("WallSharedIndexer|Quelmark.Net.WallSharedIndexer"));  // by inheritance
    EXPECT_TRUE(has("BombDefusePlugin|Quelmark.Tests.BombSettingsStub"));
    EXPECT_FALSE(has("LobbyPlayer|Quelmark.Match.LobbyPlayer"));
    EXPECT_FALSE(has("Party|Quelmark.Net.Party"));
    EXPECT_FALSE(has("NetworkedObject|Quelmark.Net.NetworkedObject"));

    // Registers everything again with an empty log, since the list may only be judged by the
    // messages of this one run.
    DarkRiftManager::Dispose();
    log.Clear();
    DarkRiftManager::Initialize();
    EXPECT_FALSE(log.ContainsSubstring("Quelmark.Match.LobbyPlayer"));
    // The stub gets this message but is still registered, as the read of BombDefusePlugin in an
    // earlier test shows.
    EXPECT_TRUE(log.Contains("Type: Quelmark.Tests.BombSettingsStub is not of type INetworkedValue, so it cant be used for sync values!"));
    NetworkedValue v;
    // The count 10 covers the five characters of the name, and no payload follows. The more
    // specific exception shows that the name is what was refused, not the missing data.
    std::vector<uint8_t> party{0, 0, 0, 10, 'P', 0, 'a', 0, 'r', 0, 't', 0, 'y', 0};  // "Party"
    MessageReader r(party.data(), party.size());
    EXPECT_THROW(v.Deserialize(r), UnknownNetworkedValueType);  // an unmarked class cannot be built from the wire
}
