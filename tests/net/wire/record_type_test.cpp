// A record's one description: its registry name, its catalogue entry, its call-argument
// converters and its JSON mapping all come from the description table of its file.

#include <gtest/gtest.h>

#include "core/json_manager.hpp"
#include "engine/reflect.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/wire/call_arguments.hpp"
#include "net/wire/records.hpp"

namespace quelmark {
namespace {

// Fills the record catalogue before each test. The type registry lookups do not depend on these
// calls, but RecordClassCatalog::Find does.
class RecordTypeTest : public ::testing::Test {
protected:
    // Runs once for each test and nothing here clears the catalogue, so in one process both calls
    // are repeated and must tolerate that.
    void SetUp() override {
        RegisterCoreRecordClasses();
        RegisterLobbyRecordClasses();
    }
};

TEST_F(RecordTypeTest, TheCatalogueEntryCarriesTheRegistryNameAndTheBindName) {
    const RecordClass* chat = RecordClassCatalog::Find("Quelmark.Net.ChatMessage");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->shortName, "ChatMessage");
    // ChatMessage is catalogued but not marked, Vector3Short is both: being in the catalogue does
    // not by itself make a class marked.
    EXPECT_FALSE(chat->marked);
    const RecordClass* vector = RecordClassCatalog::Find("Quelmark.Net.Vector3Short");
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vector->shortName, "Vector3Short");
    EXPECT_TRUE(vector->marked);
    // The bind name belongs to the catalogue entry and not to the RecordClass, so the entries are
    // searched for the one that points to this class.
    bool bound = false;
    for (const auto& e : RecordClassCatalog::Entries())
        if (e.type == vector) bound = e.bindName == "Vector3";
    EXPECT_TRUE(bound);
    // Described but not catalogued: named in the registry only.
    EXPECT_EQ(RecordClassCatalog::Find("Quelmark.Net.Match"), nullptr);
    // TypeName() still answers for Match although the fixture's registrations put no such class in
    // the catalogue.
    EXPECT_EQ(Match().TypeName(), std::string("Match"));
}

TEST_F(RecordTypeTest, TheConvertersTakeTheRecordByPointerAndByValueAndRefuseOtherRecords) {
    auto chat = std::make_shared<ChatMessage>();
    chat->content = "hi";
    const std::any boxed = Box(chat);

    // Converters are keyed by the exact argument type, so the shared_ptr and the plain record each
    // have their own, and both accept the same boxed value.
    wire_args::Converter byPointer = wire_args::Find(typeid(std::shared_ptr<ChatMessage>));
    ASSERT_NE(byPointer, nullptr);
    auto held = byPointer(boxed);
    ASSERT_NE(held, nullptr);
    // The result is a type-erased pointer to an object of the argument type. Here that object is
    // itself a shared_ptr, hence the two dereferences; the by-value result below needs just one.
    EXPECT_EQ((*std::static_pointer_cast<std::shared_ptr<ChatMessage>>(held))->content, "hi");

    wire_args::Converter byValue = wire_args::Find(typeid(ChatMessage));
    ASSERT_NE(byValue, nullptr);
    auto copy = byValue(boxed);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::static_pointer_cast<ChatMessage>(copy)->content, "hi");

    // A refusal is a null result, not an exception, both for another record class and for a value
    // that is no record.
    EXPECT_EQ(byPointer(Box(std::make_shared<Invite>())), nullptr);
    EXPECT_EQ(byValue(std::any(int32_t{3})), nullptr);
}

TEST_F(RecordTypeTest, TheJsonMappingHoldsThePlainFieldsInWireOrder) {
    const engine::reflect::TypeInfo* type = engine::reflect::Find<ChatMessage>();
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (const auto& f : type->fields()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"chatType", "senderId", "receiverID", "playerName", "isSystemMessage",
                                               "content"}));

    // receiverID stays unset, and the expected text still has it as "": an empty field is written,
    // not dropped.
    ChatMessage chat;
    chat.chatType = ChatType::MatchChat;
    chat.senderId = "p1";
    chat.playerName = "Ann";
    chat.isSystemMessage = true;
    chat.content = "gg";
    const std::string json = JsonManager::Serialize(chat);
    // The enum is written as its number, taken here from ChatType itself so that the test does not
    // fix the value.
    EXPECT_EQ(json, "{\"chatType\":" + std::to_string(static_cast<int>(ChatType::MatchChat)) +
                        ",\"senderId\":\"p1\",\"receiverID\":\"\",\"playerName\":\"Ann\",\"isSystemMessage\":true,"
                        "\"content\":\"gg\"}");
    ChatMessage back = JsonManager::Deserialize<ChatMessage>(json);
    EXPECT_EQ(back.chatType, ChatType::MatchChat);
    EXPECT_EQ(back.playerName, "Ann");
    EXPECT_TRUE(back.isSystemMessage);
    EXPECT_EQ(back.content, "gg");
}

TEST_F(RecordTypeTest, RecordsInsideARecordAndLocalsOfItsFieldListAreLeftOutOfTheMapping) {
    // PlayerProfile writes a constant byte from a local of its field list.
    const engine::reflect::TypeInfo* profile = engine::reflect::Find<PlayerProfile>();
    ASSERT_NE(profile, nullptr);
    std::vector<std::string> names;
    for (const auto& f : profile->fields()) names.push_back(f.name);
    // The comparison is exact, so a mapped constant byte would appear as an extra name between
    // isSilentReconnect and partyID.
    EXPECT_EQ(names, (std::vector<std::string>{"name", "id", "token", "dateTimeInTicks", "applicationVersion",
                                               "isSilentReconnect", "partyID"}));
    // A party's member list is a list of records.
    const engine::reflect::TypeInfo* party = engine::reflect::Find<Party>();
    ASSERT_NE(party, nullptr);
    // Only the absence of players is checked, so new plain fields in Party do not disturb this
    // test.
    for (const auto& f : party->fields()) EXPECT_NE(f.name, "players");
}

}  // namespace
}  // namespace quelmark
