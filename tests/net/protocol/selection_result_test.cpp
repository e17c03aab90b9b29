/*
 * Feeds hand-built bytes to SelectionResult::Deserialize and compares the tables it fills with the
 * expected ones. Attachment and cosmetic lists arrive as a count and bare lists, so the weapon
 * names read earlier in the same record decide their keys. The last test needs no bytes and looks
 * at the shared weapon list behind IsEmpty.
 */
#include <gtest/gtest.h>

#include "net/protocol/match_records.hpp"
#include "net/support/wire_bytes.hpp"

using namespace quelmark;
using namespace quelmark::wire_bytes;

namespace {
using Table = SelectionResult::ItemTable;
}

// The lists travel without their keys: the i-th list is keyed by the i-th weapon on reading.
TEST(SelectionResultWire, ListsAreKeyedByTheWeaponsInOrder) {
    struct Case {
        const char* name;
        Bytes bytes;
        Table attachments, cosmetics;
        int32_t spawn;
    };
    // Each record runs operator, weapons, a further string, attachment count and lists, spawn
    // point, then cosmetic count and lists.
    const Case cases[] = {
        {"a fresh record", Cat({Str(""), Strs({}), Str(""), I32(0), I32(-1), I32(0)}), {}, {}, -1},
        {"three lists for two weapons drop the third",
         Cat({Str("op"), Strs({"A", "B"}), Str("me"), I32(3), Strs({"a1"}), Strs({}), Strs({"z"}), I32(4), I32(0)}),
         {{"A", {"a1"}}, {"B", {}}}, {}, 4},
        {"one list for two weapons keys only the first",
         Cat({Str("op"), Strs({"A", "B"}), Str("me"), I32(1), Strs({"a1"}), I32(-1), I32(1), Strs({"c1"})}),
         {{"A", {"a1"}}}, {{"A", {"c1"}}}, -1},
        {"a weapon named twice keeps its later list",
         Cat({Str("op"), Strs({"A", "B", "A"}), Str("me"), I32(3), Strs({"a1"}), Strs({"b1"}), Strs({"a2"}), I32(0),
              I32(0)}),
         {{"A", {"a2"}}, {"B", {"b1"}}}, {}, 0},
        {"lists without weapons are all dropped", Cat({Str("op"), Strs({}), Str(""), I32(2), Strs({"x"}), Strs({"y"}),
                                                        I32(0), I32(0)}),
         {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageReader r(c.bytes.data(), c.bytes.size());
        SelectionResult s;
        s.Deserialize(r);
        // Lists without a weapon must still be consumed: in the second case "z" is read and
        // dropped, otherwise the 4 after it would not land in spawnPointID.
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(s.selectedAttachments, c.attachments);
        EXPECT_EQ(s.selectedCosmetics, c.cosmetics);
        EXPECT_EQ(s.spawnPointID, c.spawn);
    }
    SelectionResult fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    // Writing an untouched record must give exactly the bytes of the first case, whose spawn point
    // is -1 and not 0.
    EXPECT_EQ(Written(fresh), cases[0].bytes);
}

TEST(SelectionResultWire, ACountBeyondTheBytesIsRefused) {
    // The first record announces 100000 weapons with no bytes behind the count; the second has a
    // valid weapon list and fails at its 50000 attachment lists.
    for (const Bytes& b : {Cat({Str("op"), I32(100000)}), Cat({Str("op"), Strs({"A"}), Str(""), I32(50000)})}) {
        MessageReader r(b.data(), b.size());
        SelectionResult s;
        EXPECT_THROW(s.Deserialize(r), WireError);
    }
}

TEST(SelectionResult, TheGivenWeaponListIsKeptNotCopied) {
    auto weapons = std::make_shared<std::vector<std::string>>();
    SelectionResult s;
    s.SetOperator("op").SetWeapons(weapons);
    EXPECT_TRUE(s.IsEmpty());  // an operator without weapons
    weapons->push_back("A");
    EXPECT_FALSE(s.IsEmpty());
}
