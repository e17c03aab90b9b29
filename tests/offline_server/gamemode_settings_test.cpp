// The mode settings records: defaults, golden wire bytes, what a receiver keeps, JSON files.

#include "offline_server/gamemode_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "net/support/wire_bytes.hpp"
#include "net/wire/networked_value.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::offline_server;
using namespace quelmark::wire_bytes;

// Reads into a default-constructed record, so a member that is not on the wire shows its default
// afterwards. The remaining() check catches a reader that takes fewer bytes than the writer
// produced.
template <class T>
T ReadBack(const Bytes& bytes) {
    T out;
    MessageReader r(bytes.data(), bytes.size());
    out.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    return out;
}

// maxPlayers, table, minPlayers, friendly fire, respawnTime, not-allowed operators, bots.
const Bytes kDefaultMatchSettings = Cat({I32(10), kEmptyTable, I32(1), {0}, {0x40, 0xA0, 0, 0}, I32(0), {1}});

// The custom-property tables can only be read and written while the networked types are
// registered, so each test registers them and disposes of them again. The log capture starts fresh
// with each test.
class ModeSettings : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGamemodeSettings();
        DarkRiftManager::InitializeDefaultTypes();  // the custom-property tables hold plain values
    }
    // The type registry is static, so without this the types would stay registered for the next
    // test.
    void TearDown() override { DarkRiftManager::Dispose(); }
    testing_support::LogCapture log;
};

// Fixes the wire layout byte by byte: field order, widths and big-endian numbers. A default
// respawnTime of 5.0 is 0x40A00000, which gives the bytes 40 A0 00 00. Changing the order of
// fields in a record breaks this test even when writer and reader still agree with each other.
TEST_F(ModeSettings, FreshRecordsWriteTheirGoldenBytes) {
    ClassicGamemodeSettings changed;
    // 2.5 is 1.25 times 2, which is 0x40200000 as a float, so only the second byte differs from
    // the default's 0x40A00000.
    changed.gamemodeMatchSettings->respawnTime = 2.5f;
    changed.gamemodeMatchSettings->notAllowedOperators = {"OP1"};
    changed.gamemodeMatchSettings->operatorsNotSelectableByAI = {"OP2"};  // never sent
    // The three mode fields are written in the order game phase, preparation, rounds. The defaults
    // 300, 60 and 3 become 120, 45 and 5 at the end of the bytes.
    changed.gamephaseTime = 120;
    changed.timeForPreparation = 45;
    changed.maxRounds = 5;
    changed.selectionPhaseTime = 1;  // never sent
    // Each case holds a function, so its record is built and written inside the loop; the name
    // identifies the failing case.
    struct Case {
        const char* name;
        std::function<Bytes()> written;
        Bytes want;
    } cases[] = {
        {"free-for-all", [] { return Written(FreeForAllSettings()); }, Cat({kDefaultMatchSettings, I32(300)})},
        {"practice", [] { return Written(PracticeRangeSettings()); }, Cat({kDefaultMatchSettings, I32(300)})},
        {"classic", [] { return Written(ClassicGamemodeSettings()); },
         Cat({kDefaultMatchSettings, I32(300), I32(60), I32(3)})},
        {"bomb defuse", [] { return Written(BombDefuseGamemodeSettings()); },
         Cat({kDefaultMatchSettings, I32(300), I32(60), I32(3), I32(60)})},
        {"secure the area", [] { return Written(SecureTheAreaGamemodeSettings()); },
         Cat({kDefaultMatchSettings, I32(300), I32(60), I32(3)})},
        {"intel gather", [] { return Written(IntelGatherGamemodeSettings()); },
         Cat({kDefaultMatchSettings, I32(300), I32(60), I32(3)})},
        {"changed classic", [&] { return Written(changed); },
         Cat({I32(10), kEmptyTable, I32(1), {0}, {0x40, 0x20, 0, 0}, I32(1), Str("OP1"), {1}, I32(120), I32(45),
              I32(5)})},
    };
    // Because whole byte strings are compared, a field marked as never sent would show up as extra
    // bytes if it were written.
    for (const Case& c : cases) EXPECT_EQ(c.written(), c.want) << c.name;
}

// The values that must not travel are set to 1 to 5, different from each other and from their
// defaults, so a leaked or swapped field shows in the result.
TEST_F(ModeSettings, AReceiverKeepsItsOwnValuesForWhatDoesNotTravel) {
    ClassicGamemodeSettings sent;
    sent.timeForPreparation = 45;
    sent.maxRounds = 7;
    sent.selectionPhaseTime = 1;
    sent.cinematicsTime = 2;
    sent.roundEndTime = 3;
    sent.timeToInitializeMatch = 4;
    sent.waitForPlayersTimeToLoadInScene = 5;
    sent.gamephaseTime = 240;
    // This table belongs to the mode record and stays behind. The match settings have a table of
    // their own, which is written right after maxPlayers.
    sent.matchCustomProperties.Add("mode", std::string("x"));
    sent.gamemodeMatchSettings->respawnTime = 2.5f;
    sent.gamemodeMatchSettings->operatorsNotSelectableByAI = {"OP2"};
    // ReadBack starts from a fresh record, so the expected 60, 8, 10, 10 and 60 below are the
    // receiver's defaults and not values from the sender.
    auto back = ReadBack<ClassicGamemodeSettings>(Written(sent));
    EXPECT_EQ(back.timeForPreparation, 45);
    EXPECT_EQ(back.maxRounds, 7);
    EXPECT_EQ(back.gamephaseTime, 240);
    EXPECT_EQ(back.selectionPhaseTime, 60);
    EXPECT_EQ(back.cinematicsTime, 8);
    EXPECT_EQ(back.roundEndTime, 10);
    EXPECT_EQ(back.timeToInitializeMatch, 10);
    EXPECT_EQ(back.waitForPlayersTimeToLoadInScene, 60);
    EXPECT_EQ(back.matchCustomProperties.size(), 0u);
    ASSERT_NE(back.gamemodeMatchSettings, nullptr);
    EXPECT_EQ(back.gamemodeMatchSettings->respawnTime, 2.5f);
    EXPECT_TRUE(back.gamemodeMatchSettings->operatorsNotSelectableByAI.empty());
    // The classic fields of a bomb-defuse record come first, then the defuse time.
    BombDefuseGamemodeSettings bomb;
    bomb.defuseDefuserPhaseTime = 33;
    // 33 differs from the default of 60, so the check can't pass on an unread field.
    EXPECT_EQ(ReadBack<BombDefuseGamemodeSettings>(Written(bomb)).defuseDefuserPhaseTime, 33);
}

TEST_F(ModeSettings, ATruncatedOrBadRecordIsRefusedNamingItsField) {
    const Bytes full = Written(ClassicGamemodeSettings());
    // The record ends with maxRounds in four bytes. Dropping two leaves half of that number, so
    // the earlier fields still read and the last one can't.
    const Bytes bytes(full.begin(), full.begin() + std::ptrdiff_t(full.size() - 2));
    ClassicGamemodeSettings back;
    MessageReader r(bytes.data(), bytes.size());
    EXPECT_THROW(back.Deserialize(r), WireError);
    // A respawn time that is not a number.
    Bytes nan = Cat({I32(10), kEmptyTable, I32(1), {0}, {0x7F, 0xC0, 0, 0}, I32(0), {1}, I32(300)});
    // Apart from the respawn time, the bytes form a complete free-for-all record, so the NaN is
    // the only reason to refuse it. 0x7FC00000 is a NaN: its exponent bits are all ones and its
    // fraction is not zero.
    FreeForAllSettings ffa;
    MessageReader rn(nan.data(), nan.size());
    // A try block instead of EXPECT_THROW, because the message has to be examined as well.
    // Reaching ADD_FAILURE means that nothing was thrown.
    try {
        ffa.Deserialize(rn);
        ADD_FAILURE() << "a NaN respawn time was read";
    } catch (const WireError& e) {
        EXPECT_NE(std::string(e.what()).find("respawnTime"), std::string::npos) << e.what();
    }
}

TEST_F(ModeSettings, TheRoomMakesOneRecordPerModeAndAnEmptyFileGivesTheDefaults) {
    struct Case {
        MatchGameModeType mode;
        const char* typeName;  // "" for none
    } cases[] = {
        {MatchGameModeType::FreeForAll, "FreeForAllSettings"},
        {MatchGameModeType::BombDefuse, "BombDefuseGamemodeSettings"},
        {MatchGameModeType::Practice, "PracticeRangeSettings"},
        {MatchGameModeType::SecureTheArea, "SecureTheAreaGamemodeSettings"},
        {MatchGameModeType::TeamDeathmatch, ""},
        {MatchGameModeType::IntelGather, "IntelGatherGamemodeSettings"},
        {MatchGameModeType::Tutorial, ""},
    };
    for (const Case& c : cases) {
        // The record made directly and the one read from an empty JSON object must match, so a
        // settings file only has to name what it changes.
        auto made = CreateGamemodeSettings(c.mode);
        auto read = ReadGamemodeSettings(c.mode, "{}");
        if (!*c.typeName) {
            // Modes without a record give null from both functions, so a caller has to check the
            // result before using it.
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr) << c.typeName;
        ASSERT_NE(read, nullptr) << c.typeName;
        EXPECT_STREQ(made->TypeName(), c.typeName);
        EXPECT_STREQ(read->TypeName(), c.typeName);
        // Equal to a fresh record: the same bytes, and the fields that do not travel.
        EXPECT_EQ(Written(*read), Written(*made)) << c.typeName;
        // The byte comparison above can't see members that are not written, so these are checked
        // one by one on the record that was read.
        EXPECT_EQ(read->timeToInitializeMatch, 10);
        EXPECT_EQ(read->waitForPlayersTimeToLoadInScene, 60);
        EXPECT_EQ(read->matchCustomProperties.size(), 0u);
        EXPECT_FALSE(read->associatedMap().has_value());
        ASSERT_NE(read->gamemodeMatchSettings, nullptr);
        EXPECT_TRUE(read->gamemodeMatchSettings->operatorsNotSelectableByAI.empty());
        // The free-for-all and practice records don't carry these three times, so the cast skips
        // the checks for them.
        if (auto* classic = dynamic_cast<ClassicGamemodeSettings*>(read.get())) {
            EXPECT_EQ(classic->selectionPhaseTime, 60);
            EXPECT_EQ(classic->cinematicsTime, 8);
            EXPECT_EQ(classic->roundEndTime, 10);
        }
    }
    // Covers the whole loop, so asking for a mode without a record is not reported as an error
    // either.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// The numbers and switches in the file differ from their defaults, for example 301 against 300 and
// 5 rounds against 3, so a member that was skipped in reading would fail its check.
TEST_F(ModeSettings, ASettingsFileSetsEveryMemberItNames) {
    auto read = ReadGamemodeSettings(MatchGameModeType::BombDefuse, R"({
        "gamemodeMatchSettings": {"maxPlayers": 6, "minPlayers": 2, "isFriendlyFire": true, "useBots": false,
            "respawnTime": 2.5, "notAllowedOperators": ["OP3"], "operatorsNotSelectableByAI": ["OP4", "OP5"],
            "matchCustomProperties": {"map": "Oasis", "rounds": 4, "ratio": 0.5, "night": true}},
        "timeToInitializeMatch": 11, "waitForPlayersTimeToLoadInScene": 61, "gamephaseTime": 301,
        "timeForPreparation": 31, "selectionPhaseTime": 32, "cinematicsTime": 9, "roundEndTime": 12,
        "maxRounds": 5, "defuseDefuserPhaseTime": 40, "associatedMap": "Nowhere",
        "matchCustomProperties": {"k": "v"}})");
    auto* bomb = dynamic_cast<BombDefuseGamemodeSettings*>(read.get());
    ASSERT_NE(bomb, nullptr);
    // A reference into the record held by read, which must stay alive for the checks below.
    const MatchSettings& m = *bomb->gamemodeMatchSettings;
    EXPECT_EQ(m.maxPlayers, 6);
    EXPECT_EQ(m.minPlayers, 2);
    EXPECT_TRUE(m.isFriendlyFire);
    EXPECT_FALSE(m.useBots);
    EXPECT_EQ(m.respawnTime, 2.5f);
    EXPECT_EQ(m.notAllowedOperators, (std::vector<std::string>{"OP3"}));
    EXPECT_EQ(m.operatorsNotSelectableByAI, (std::vector<std::string>{"OP4", "OP5"}));
    // The JSON value decides the type that is stored: text, a 32-bit integer for 4, a float for
    // 0.5, and a bool. Each lookup asks for the matching type.
    std::string map;
    int32_t rounds = 0;
    float ratio = 0;
    bool night = false;
    EXPECT_TRUE(m.matchCustomProperties.TryGetValue("map", map));
    EXPECT_TRUE(m.matchCustomProperties.TryGetValue("rounds", rounds));
    EXPECT_TRUE(m.matchCustomProperties.TryGetValue("ratio", ratio));
    EXPECT_TRUE(m.matchCustomProperties.TryGetValue("night", night));
    EXPECT_EQ(map, "Oasis");
    EXPECT_EQ(rounds, 4);
    // 0.5 and 2.5 have exact binary forms, so comparing floats with == is sound here.
    EXPECT_EQ(ratio, 0.5f);
    EXPECT_TRUE(night);
    EXPECT_EQ(bomb->timeToInitializeMatch, 11);
    EXPECT_EQ(bomb->waitForPlayersTimeToLoadInScene, 61);
    EXPECT_EQ(bomb->gamephaseTime, 301);
    EXPECT_EQ(bomb->timeForPreparation, 31);
    EXPECT_EQ(bomb->selectionPhaseTime, 32);
    EXPECT_EQ(bomb->cinematicsTime, 9);
    EXPECT_EQ(bomb->roundEndTime, 12);
    EXPECT_EQ(bomb->maxRounds, 5);
    EXPECT_EQ(bomb->defuseDefuserPhaseTime, 40);
    EXPECT_FALSE(bomb->associatedMap().has_value());  // not a member of the file
    EXPECT_TRUE(bomb->matchCustomProperties.HasKey("k"));
    // The file also names associatedMap, which is not read, and that is passed over without an
    // error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// Each text has one bad member followed by a good timeForPreparation of 20. Reading has to go on
// past the bad value, even when it is nested or when the whole gamemodeMatchSettings object is
// replaced by a number.
TEST_F(ModeSettings, AMemberOfTheWrongTypeKeepsItsDefaultAfterOneErrorNamingIt) {
    struct Case {
        const char* text;
        const char* named;
    } cases[] = {
        {R"({"maxRounds":"many","timeForPreparation":20})", "SecureTheAreaGamemodeSettings.maxRounds: expected an integer"},
        {R"({"gamemodeMatchSettings":{"maxPlayers":true,"minPlayers":3},"timeForPreparation":20})",
         "SecureTheAreaGamemodeSettings.gamemodeMatchSettings.maxPlayers: expected an integer"},
        {R"({"gamemodeMatchSettings":7,"timeForPreparation":20})", "SecureTheAreaGamemodeSettings.gamemodeMatchSettings: expected an object"},
        {R"({"gamemodeMatchSettings":{"notAllowedOperators":"OP1","minPlayers":3},"timeForPreparation":20})",
         "gamemodeMatchSettings.notAllowedOperators: expected a list"},
        {R"({"gamemodeMatchSettings":{"isFriendlyFire":2,"minPlayers":3},"timeForPreparation":20})",
         "gamemodeMatchSettings.isFriendlyFire: expected true or false"},
        {R"({"gamemodeMatchSettings":{"matchCustomProperties":{"a":[1]},"minPlayers":3},"timeForPreparation":20})",
         "gamemodeMatchSettings.matchCustomProperties: expected text, a number"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one error below belongs to this text alone.
        log.Clear();
        auto read = ReadGamemodeSettings(MatchGameModeType::SecureTheArea, c.text);
        auto* classic = dynamic_cast<ClassicGamemodeSettings*>(read.get());
        ASSERT_NE(classic, nullptr) << c.text;
        // All the defaults are checked in every case, whichever member was bad. In the first case
        // 3 is what remains after "many" is refused; in the others maxRounds is simply not in the
        // file.
        EXPECT_EQ(classic->maxRounds, 3) << c.text;
        EXPECT_EQ(classic->timeForPreparation, 20) << c.text;  // the other members are still read
        // Even when the file gives 7 instead of an object, the record keeps its default match
        // settings, so there is something to dereference.
        const MatchSettings& m = *classic->gamemodeMatchSettings;
        EXPECT_EQ(m.maxPlayers, 10) << c.text;
        EXPECT_FALSE(m.isFriendlyFire) << c.text;
        EXPECT_TRUE(m.notAllowedOperators.empty()) << c.text;
        EXPECT_EQ(m.matchCustomProperties.size(), 0u) << c.text;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.text;
        // The expected text is only a part of the message: the path of the member and the start of
        // what was wanted.
        EXPECT_TRUE(log.ContainsSubstring(c.named)) << c.text;
    }
}

// The five concrete modes' records travel as networked values under their bind names; the
// classic and the base record do not.
TEST_F(ModeSettings, TheConcreteModesAreNetworkedValuesUnderTheirBindNames) {
    std::vector<std::string> listed;
    // Joins bind name and type name into one string, so each check below covers the pair and not
    // just one half.
    for (auto& d : DarkRiftManager::InitializeForUnity()) listed.push_back(d.BindToTypeName + "|" + d.TypeName);
    auto has = [&](const std::string& e) { return std::find(listed.begin(), listed.end(), e) != listed.end(); };
    EXPECT_TRUE(has("FreeForAllPlugin|Quelmark.OfflineServer.FreeForAllSettings"));
    EXPECT_TRUE(has("PracticeRangePlugin|Quelmark.OfflineServer.PracticeRangeSettings"));
    EXPECT_TRUE(has("BombDefusePlugin|Quelmark.OfflineServer.BombDefuseGamemodeSettings"));
    EXPECT_TRUE(has("SecureTheAreaPlugin|Quelmark.OfflineServer.SecureTheAreaGamemodeSettings"));
    EXPECT_TRUE(has("IntelGatherPlugin|Quelmark.OfflineServer.IntelGatherGamemodeSettings"));
    for (auto& e : listed) {
        EXPECT_EQ(e.find("ClassicGamemodeSettings"), std::string::npos) << e;
        // The leading dot limits the search to the base record:
        // "OfflineServer.BombDefuseGamemodeSettings" contains "GamemodeSettings", but not directly
        // after a dot.
        EXPECT_EQ(e.find(".GamemodeSettings"), std::string::npos) << e;
    }

    DarkRiftManager::Initialize();
    auto sent = std::make_shared<BombDefuseGamemodeSettings>();
    sent->maxRounds = 9;
    // The value is given a pointer to the base type, yet the concrete type has to be written, or
    // the receiver couldn't rebuild the right record.
    NetworkedValue value{std::shared_ptr<GamemodeSettings>(sent)};
    MessageWriter w;
    value.Serialize(w);
    const Bytes bytes = w.bytes();
    // The value starts with the type's name: a four-byte length, then two bytes for each of its 26
    // characters, 56 bytes in all. The name is the plain type name, not the bind name or the full
    // one listed above.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4 + 2 * 26), Str("BombDefuseGamemodeSettings"));
    NetworkedValue back;
    MessageReader r(bytes.data(), bytes.size());
    back.Deserialize(r);
    std::shared_ptr<GamemodeSettings> got;
    // Taken out as the base type, as it was put in; the cast that follows shows that the reader
    // built a bomb-defuse record.
    ASSERT_TRUE(back.TryGetValue(got));
    auto bomb = std::dynamic_pointer_cast<BombDefuseGamemodeSettings>(got);
    ASSERT_NE(bomb, nullptr);
    // 9 instead of the default 3 shows that the record's fields came across, not just its type.
    EXPECT_EQ(bomb->maxRounds, 9);
}

}  // namespace
