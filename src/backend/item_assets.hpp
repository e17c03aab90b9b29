#pragma once
// Item assets: one JSON data asset per item under assets/items/, with the manifest type "item":
//
//     { "type": "WeaponObject",
//       "fields": { "name": "AR00", "_itemId": "AR00", "addressablePath": "prefabs/items/AR00",
//                   "damageCurve": {"keys": [[0, 40, 0, 0], [50, 20, 0, 0]]},
//                   "weaponBodyPartDamage": {"Head": 1, "Body": 1, "ArmsLegs": 0.8, "Breakables": 1} } }
//
// "type" names a registered item class, "fields" its fields by name in the engine's value
// forms (curves as keyframes [time, value, inTangent, outTangent], tables keyed by enumeration
// member names, other items as {"asset": "<address>"}). A file that is missing or malformed, or
// whose type is unknown, logs one error naming the file and gives no item; a field that is
// unknown or does not read logs one error naming the file and keeps its default. The identity
// number is worked out from addressablePath once read.

#include <functional>
#include <memory>
#include <string>

#include "core/item_object.hpp"

namespace quelmark::backend {

// The item at the address (a new copy each time unless someone holds a handle to it), or
// nullptr after the load's logged error.
std::shared_ptr<ItemObjectBase> LoadItemAsset(const std::string& address);

// The item read from an item asset's text; `source` names the file in error lines.
std::shared_ptr<ItemObjectBase> ReadItemAsset(const std::string& text, const std::string& source);

namespace item_assets {
using ItemFactory = std::function<std::shared_ptr<ItemObjectBase>()>;
// Makes the class known to the loader by its type name.
void AddItemFactory(const std::string& typeName, ItemFactory factory);
// The engine loader for ItemObjectBase ("item"), so engine::LoadAsset<ItemObjectBase> works.
void RegisterItemLoader();
}  // namespace item_assets

}  // namespace quelmark::backend
