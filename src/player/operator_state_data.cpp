/*
 * Builds, refreshes and carries the operator's loadout record. Initialize gathers ammunition
 * entries from the weapon controller's items and UpdateAmmoInfo refreshes one of them; both finish
 * with Synchronize, so a change to the list goes out as a whole record. On the receiving side
 * Deserialize rebuilds the record from the stream, while UpdateValue copies from another record
 * without sending. Entries are found by catalogue id, so an item without a weapon entry cannot be
 * listed.
 */
#include "player/operator_state_data.hpp"

#include "backend/item_model.hpp"
#include "weapons/weapon.hpp"
#include "engine/reflect.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/wire/networked_value.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

// The item's catalogue entry when it is a weapon entry, else none.
const backend::WeaponObject* WeaponEntryOf(const Useable* item) {
    // The cast of a null identity gives null too, so an item without an identity is treated like
    // one whose entry is not a weapon.
    return item ? dynamic_cast<const backend::WeaponObject*>(item->identityType.get()) : nullptr;
}

// Any held item counts its own ammunition (a gadget's charges as well as a gun's rounds).
WeaponInfoData InfoOf(const Useable& item, const backend::WeaponObject& entry) {
    return WeaponInfoData(entry.itemId(), item.currentAmmoInClip(), item.currentAmmo());
}

}  // namespace

void WeaponInfoData::Serialize(MessageWriter& w) const {
    w.Write(weaponID);
    w.Write(currentAmmoInMag);
    w.Write(currentAmmo);
}

void WeaponInfoData::Deserialize(MessageReader& r) {
    // Locals again, so an entry that ends early keeps its former three values.
    std::string id = r.ReadString();
    const float inMag = r.ReadSingle();
    const float total = r.ReadSingle();
    weaponID = std::move(id);
    currentAmmoInMag = inMag;
    currentAmmo = total;
}

void OperatorStateData::Initialize(weapons::WeaponController& weaponController) {
    if (!weapons) weapons = std::make_shared<std::vector<WeaponInfoData>>();
    // This order sets the order of the list. A type with no item leaves no gap, so a position does
    // not tell the type.
    for (ItemType type : {ItemType::Primary, ItemType::Secondary, ItemType::Gadget, ItemType::OperatorGadget})
        InsertWeaponToSync(weaponController, type);
    Synchronize();
}

void OperatorStateData::InsertWeaponToSync(weapons::WeaponController& wController, ItemType type) {
    for (const engine::Ref<Useable>& ref : wController.allUseables) {
        const Useable* item = ref.get();
        const backend::WeaponObject* entry = WeaponEntryOf(item);
        if (!entry || entry->itemType != type) continue;
        if (!weapons) weapons = std::make_shared<std::vector<WeaponInfoData>>();
        weapons->push_back(InfoOf(*item, *entry));
        return;
    }
}

void OperatorStateData::UpdateAmmoInfo(const Useable* useable) {
    const backend::WeaponObject* entry = WeaponEntryOf(useable);
    if (!entry || !weapons) return;
    for (WeaponInfoData& info : *weapons) {
        // Only the first entry with this id is refreshed, because the loop returns after it.
        if (info.weaponID != entry->itemId()) continue;
        const WeaponInfoData fresh = InfoOf(*useable, *entry);
        info.currentAmmoInMag = fresh.currentAmmoInMag;
        info.currentAmmo = fresh.currentAmmo;
        Synchronize();
        return;
    }
}

void OperatorStateData::UpdateValue(const SyncValueSerializable* value) {
    const auto* other = dynamic_cast<const OperatorStateData*>(value);
    if (!other) return;
    currentWeaponID = other->currentWeaponID;
    // Both records now hold the same list object, so an ammunition change made through one shows
    // in the other.
    weapons = other->weapons;
    currentOffHandWeaponID = other->currentOffHandWeaponID;
}

void OperatorStateData::Serialize(MessageWriter& w) const {
    w.Write(currentWeaponID);
    // A null list travels as count 0 and is read back as an empty list, not as null.
    const int32_t n = weapons ? static_cast<int32_t>(weapons->size()) : 0;
    w.Write(n);
    if (weapons)
        for (const WeaponInfoData& info : *weapons) info.Serialize(w);
    w.Write(currentOffHandWeaponID);
}

void OperatorStateData::Deserialize(MessageReader& r) {
    // Everything is read into locals first, so a record that ends early changes nothing.
    std::string weaponID = r.ReadString();
    // The count is checked against 12 bytes per entry before the reserve below: with 120 bytes
    // left, at most 10 entries can be real.
    const int32_t n = r.ReadCount(WeaponInfoData::kMinWireBytes);
    auto list = std::make_shared<std::vector<WeaponInfoData>>();
    list->reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) list->emplace_back().Deserialize(r);
    std::string offHand = r.ReadString();
    currentWeaponID = std::move(weaponID);
    // The list is replaced, not edited in place, so a record that shares the former list keeps its
    // content.
    weapons = std::move(list);
    currentOffHandWeaponID = std::move(offHand);
}

void RegisterOperatorStateData() {
    (void)engine::reflect::Type<OperatorStateData>("OperatorStateData");
    // The static initialiser runs once, so repeated calls add the catalogue entry a single time.
    static const bool once =
        (RecordClassCatalog::Add<OperatorStateData>("Quelmark.Player.OperatorStateData"), true);
    (void)once;
}

engine::ServiceToken RegisterOperatorStateDataFactory() {
    return engine::RegisterService<OperatorStateDataFactoryService>(
        std::function<RecordPtr()>([] { return RecordPtr(std::make_shared<OperatorStateData>()); }));
}

}  // namespace quelmark::player
