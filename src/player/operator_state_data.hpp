#pragma once
// The operator's synchronised state record: the ids of the items in hand and in the off hand,
// and the ammunition of the loadout's main items. The owner writes it; other clients switch
// their copy's held items when it changes.
//
// Wire form (networking writer's byte order and strings): currentWeaponID, the weapons as an
// int32 count and each entry (weaponID, currentAmmoInMag float32, currentAmmo float32), then
// currentOffHandWeaponID. The list sits between the two ids.

#include <memory>
#include <string>
#include <vector>

#include "core/item_object.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/services.hpp"
#include "net/protocol/sync_value_serializable.hpp"

namespace quelmark {
class Useable;
}
namespace quelmark::weapons {
class WeaponController;
}

namespace quelmark::player {

// The ammunition of one loadout item.
class WeaponInfoData : public ISerializable {
public:
    std::string weaponID;
    float currentAmmoInMag = 0;  // rounds in the clip
    float currentAmmo = 0;       // rounds left in total

    WeaponInfoData() = default;
    WeaponInfoData(std::string wId, float ammoInMag, float ammo)
        : weaponID(std::move(wId)), currentAmmoInMag(ammoInMag), currentAmmo(ammo) {}

    // The smallest wire form: an empty id and two floats.
    static constexpr size_t kMinWireBytes = 4 + 4 + 4;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

class OperatorStateData : public SyncValueSerializable, public IControllerStateData {
public:
    bool requiresPlayerUpdate_ = false;
    std::string currentWeaponID;
    std::string currentOffHandWeaponID;
    std::shared_ptr<std::vector<WeaponInfoData>> weapons = std::make_shared<std::vector<WeaponInfoData>>();

    bool requiresPlayerUpdate() const override { return requiresPlayerUpdate_; }

    // Appends the primary, secondary, gadget and operator gadget of the mounted loadout (the
    // list is not cleared first), then sends the record.
    void Initialize(weapons::WeaponController& weaponController);
    // Appends the first item of that type whose identity is a weapon entry; nothing without one.
    void InsertWeaponToSync(weapons::WeaponController& wController, ItemType type);
    // Refreshes the entry of that item and sends the record; nothing for an item not listed.
    void UpdateAmmoInfo(const Useable* useable);
    // Takes over the ids and the list object of another operator record.
    void UpdateValue(const SyncValueSerializable* value) override;

    // Reading checks every count and string against the bytes left and refuses (WireError) a
    // malformed record, leaving this one as it was.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};
using OperatorStateDataPtr = std::shared_ptr<OperatorStateData>;

// Declares the record to the type registry and the record catalogue (RegisterPlayerTypes).
void RegisterOperatorStateData();
// Makes the operator spawn put a fresh, empty record under "StateData" while the token lives.
engine::ServiceToken RegisterOperatorStateDataFactory();

}  // namespace quelmark::player
