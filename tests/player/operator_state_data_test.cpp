/*
 * Checks how an operator's loadout record is written, read, merged and filled from held items.
 * Three tests work on the record alone: one fixed byte string is the expected output, the input to
 * read, and the base that damaged records are patched from. The fixture tests hang items on one
 * holder, let the record list them, then change an item's ammunition and refresh its entry.
 * Amounts flow one way there, from the live item into the record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/item_model.hpp"
#include "gadgets/held_gadgets.hpp"
#include "weapons/weapon.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_world.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::player;

// "A1", one entry ("W", 30 in the clip, 90 in total), then "B": the list between the ids.
const std::vector<uint8_t> kGolden{
    0x00, 0x00, 0x00, 0x04, 0x41, 0x00, 0x31, 0x00,  // currentWeaponID "A1" (UTF-16LE byte count)
    0x00, 0x00, 0x00, 0x01,                          // one weapon entry
    0x00, 0x00, 0x00, 0x02, 0x57, 0x00,              //   weaponID "W"
    0x41, 0xF0, 0x00, 0x00,                          //   currentAmmoInMag 30
    0x42, 0xB4, 0x00, 0x00,                          //   currentAmmo 90
    0x00, 0x00, 0x00, 0x02, 0x42, 0x00,              // currentOffHandWeaponID "B"
};

// Writing and reading are each held to the same 32 bytes, so matching mistakes in both can't
// cancel out as they could in a round trip. Lengths, count and floats go high byte first,
// characters low byte first: "A1" is 00 00 00 04, then 41 00 31 00.
TEST(OperatorStateDataTest, WireFormPutsTheWeaponListBetweenTheTwoIds) {
    OperatorStateData data;
    data.currentWeaponID = "A1";
    data.currentOffHandWeaponID = "B";
    data.weapons->emplace_back("W", 30.0f, 90.0f);
    MessageWriter w;
    data.Serialize(w);
    EXPECT_EQ(w.bytes(), kGolden);

    OperatorStateData got;
    MessageReader r(kGolden.data(), kGolden.size());
    got.Deserialize(r);
    // A reader that stopped after the weapon list would leave the last id's 6 bytes here.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(got.currentWeaponID, "A1");
    EXPECT_EQ(got.currentOffHandWeaponID, "B");
    ASSERT_EQ(got.weapons->size(), 1u);
    EXPECT_EQ((*got.weapons)[0].weaponID, "W");
    EXPECT_EQ((*got.weapons)[0].currentAmmoInMag, 30.0f);
    EXPECT_EQ((*got.weapons)[0].currentAmmo, 90.0f);

    // A fresh record is two empty ids around an empty list.
    MessageWriter empty;
    OperatorStateData().Serialize(empty);
    EXPECT_EQ(empty.bytes(), (std::vector<uint8_t>(12, 0x00)));
}

// Nothing may be stored until the whole record has parsed. In the truncated case the first id and
// the weapon entry are readable and only the last id fails, yet the held id and list must stay.
TEST(OperatorStateDataTest, MalformedRecordIsRefusedAndTheHeldOneStays) {
    // Takes the bytes by value, so kGolden stays intact, and overwrites rather than inserts, so
    // the length stays 32. Offset 0 is the first id's length, 8 the weapon count, 12 the entry
    // id's length. A patch must end within the bytes.
    auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> patch) {
        for (size_t i = 0; i < patch.size(); ++i) bytes[at + i] = patch[i];
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A count of 2 leaves 6 bytes for a second entry, which needs at least 12: a length and two
    // floats. Cutting 3 bytes leaves 29, so the last id has only 3 of its 4 length bytes.
    const std::vector<Case> cases{
        {"count beyond the bytes left", with(kGolden, 8, {0x00, 0x00, 0x00, 0x02})},
        {"negative count", with(kGolden, 8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge count", with(kGolden, 8, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"id longer than the record", with(kGolden, 0, {0x00, 0x00, 0x10, 0x00})},
        {"entry id longer than the record", with(kGolden, 12, {0x00, 0x00, 0x01, 0x00})},
        {"truncated before the off-hand id", std::vector<uint8_t>(kGolden.begin(), kGolden.end() - 3)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        OperatorStateData held;
        held.currentWeaponID = "keep";
        held.weapons->emplace_back("K", 1.0f, 2.0f);
        MessageReader r(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(held.Deserialize(r), WireError) << c.what;
        EXPECT_EQ(held.currentWeaponID, "keep") << c.what;
        ASSERT_EQ(held.weapons->size(), 1u) << c.what;
        EXPECT_EQ((*held.weapons)[0].weaponID, "K") << c.what;
    }
}

TEST(OperatorStateDataTest, UpdateValueTakesTheIdsAndTheSameListOfAnotherOperatorRecord) {
    OperatorStateData held;
    OperatorStateData other;
    other.currentWeaponID = "P";
    other.currentOffHandWeaponID = "O";
    other.weapons->emplace_back("P", 1.0f, 2.0f);
    held.UpdateValue(&other);
    EXPECT_EQ(held.currentWeaponID, "P");
    EXPECT_EQ(held.currentOffHandWeaponID, "O");
    // Compares the two handles without dereferencing them: both records are expected to refer to
    // one list, not to equal copies.
    EXPECT_EQ(held.weapons, other.weapons);
    held.UpdateValue(nullptr);
    EXPECT_EQ(held.currentWeaponID, "P");
}

class OperatorLoadoutTest : public testing_support::EngineTest {
protected:
    // A held item whose identity is a weapon entry of that type, with its ammunition: a gadget
    // for the gadget types, a gun for the others.
    Useable* Item(const std::string& id, ItemType type, int32_t inClip = 0, int32_t total = 0) {
        auto* go = engine::GameObject::Create(id);
        const bool gadget = type == ItemType::Gadget || type == ItemType::OperatorGadget;
        Useable* item = gadget ? static_cast<Useable*>(go->AddComponent<quelmark::gadgets::Gadget>())
                               : static_cast<Useable*>(go->AddComponent<Weapon>());
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId(id);
        entry->itemType = type;
        item->identityType = entry;
        // Only the maxima are set, yet the tests expect the same numbers to be recorded as current
        // amounts: P1, made with 30 and 120, is listed with 30 and 120.
        item->SetMaxAmmoInClip(static_cast<float>(inClip));
        item->SetMaxAmmoInTotal(static_cast<float>(total));
        holder->allUseables.emplace_back(item);
        return item;
    }
    std::vector<std::string> Ids(const OperatorStateData& d) {
        std::vector<std::string> out;
        for (const auto& w : *d.weapons) out.push_back(w.weaponID);
        return out;
    }
    void SetUp() override {
        EngineTest::SetUp();
        holder = engine::GameObject::Create("holder")->AddComponent<weapons::WeaponController>();
    }
    weapons::WeaponController* holder = nullptr;
};

// Items go in as S1, P1, P2, G1, F1 and come out as P1, S1, G1, so the order follows type, not
// insertion. The item without an identity and the fortification are passed over.
TEST_F(OperatorLoadoutTest, InitializeRecordsTheFirstOfEachMainTypeInOrderAndAppends) {
    auto* plain = engine::GameObject::Create("no identity")->AddComponent<Useable>();
    holder->allUseables.emplace_back(plain);
    Item("S1", ItemType::Secondary, 12, 48);
    Item("P1", ItemType::Primary, 30, 120);
    Item("P2", ItemType::Primary);
    Item("G1", ItemType::Gadget, 2, 2);
    Item("F1", ItemType::Fortification);
    OperatorStateData data;
    data.Initialize(*holder);
    EXPECT_EQ(Ids(data), (std::vector<std::string>{"P1", "S1", "G1"})) << "two primaries record the first; no operator gadget";
    EXPECT_EQ((*data.weapons)[0].currentAmmoInMag, 30.0f);
    EXPECT_EQ((*data.weapons)[0].currentAmmo, 120.0f);
    EXPECT_EQ((*data.weapons)[2].currentAmmoInMag, 2.0f) << "a gadget's own charges";
    EXPECT_EQ((*data.weapons)[2].currentAmmo, 2.0f);
    Useable* operatorGadget = Item("O1", ItemType::OperatorGadget, 1, 3);
    // The list isn't cleared first: 3 old entries plus P1, S1, G1 and O1 make 7. O1 is last and
    // listed once, so back() is its entry in the refresh below.
    data.Initialize(*holder);
    EXPECT_EQ(Ids(data), (std::vector<std::string>{"P1", "S1", "G1", "P1", "S1", "G1", "O1"})) << "a second call appends";
    EXPECT_EQ(data.weapons->back().currentAmmo, 3.0f);
    operatorGadget->SetCurrentAmmo(2);
    data.UpdateAmmoInfo(operatorGadget);
    EXPECT_EQ(data.weapons->back().currentAmmo, 2.0f);
}

TEST_F(OperatorLoadoutTest, UpdateAmmoInfoRefreshesTheListedEntryOnly) {
    Useable* primary = Item("P1", ItemType::Primary, 30, 120);
    Useable* unlisted = Item("X", ItemType::Melee, 1, 1);
    OperatorStateData data;
    data.Initialize(*holder);
    // The downcast holds because Item builds a Weapon for every type but the two gadget ones.
    auto* gun = static_cast<Weapon*>(primary);
    gun->SetCurrentAmmoInClip(7);
    gun->SetCurrentAmmo(60);
    data.UpdateAmmoInfo(primary);
    // X was held when the record was filled, but a melee item isn't listed. Neither it nor null
    // may add an entry, so the size stays 1.
    data.UpdateAmmoInfo(unlisted);
    data.UpdateAmmoInfo(nullptr);
    ASSERT_EQ(data.weapons->size(), 1u);
    EXPECT_EQ((*data.weapons)[0].currentAmmoInMag, 7.0f);
    EXPECT_EQ((*data.weapons)[0].currentAmmo, 60.0f);
}

}  // namespace
