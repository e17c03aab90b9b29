/*
 * Reads meaning out of catalogue tags and custom-data texts. Tag lookups for types and scarcity go
 * through constant name tables and ByName, which ignores case; the type getters look at the first
 * tag, while the scarcity getter walks the tags until one matches. The attachment functions parse
 * an operator's stored list, fall back to the weapon's defaults, and see to it that the result
 * holds a skin id. Nothing is kept between calls, but GetDefaultAttachments may extend the weapon
 * data it is given.
 */
#include "backend/custom_data_modifiers.hpp"

#include <strings.h>

#include <array>
#include <utility>

#include "engine/json_utility.hpp"
#include "engine/reflect.hpp"

namespace quelmark::backend {

namespace {

// The lengths are compared first because strncasecmp is told to read up to a.size() characters,
// and a string_view need not end in a null.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An empty optional means no name matched, which a caller can tell apart from a match on a member
// whose value is 0.
template <class E, size_t N>
std::optional<E> ByName(const std::array<std::pair<const char*, E>, N>& names, std::string_view text) {
    for (const auto& [name, value] : names)
        if (EqualsIgnoreCase(name, text)) return value;
    return std::nullopt;
}

constexpr std::array<std::pair<const char*, TypeOfWeapon>, 5> kWeaponTypes{{{"Primary", TypeOfWeapon::Primary},
                                                                            {"Secondary", TypeOfWeapon::Secondary},
                                                                            {"Gear", TypeOfWeapon::Gear},
                                                                            {"Gadget", TypeOfWeapon::Gadget},
                                                                            {"Melee", TypeOfWeapon::Melee}}};
constexpr std::array<std::pair<const char*, TypeOfAttachment>, 5> kAttachmentTypes{
    {{"Scope", TypeOfAttachment::Scope},
     {"Grip", TypeOfAttachment::Grip},
     {"Muzzle", TypeOfAttachment::Muzzle},
     {"Skins", TypeOfAttachment::Skins},
     {"Charms", TypeOfAttachment::Charms}}};
constexpr std::array<std::pair<const char*, TypeOfCosmetic>, 7> kCosmeticTypes{{{"Weapon", TypeOfCosmetic::Weapon},
                                                                               {"Operator", TypeOfCosmetic::Operator},
                                                                               {"Charm", TypeOfCosmetic::Charm},
                                                                               {"Avatar", TypeOfCosmetic::Avatar},
                                                                               {"Banner", TypeOfCosmetic::Banner},
                                                                               {"Skins", TypeOfCosmetic::Skins},
                                                                               {"Anim", TypeOfCosmetic::Anim}}};
// None is a name here as well, so a tag "none" counts as a match and ends the search in
// GetScarcity: the tags "none", "Rare" give None.
constexpr std::array<std::pair<const char*, Scarcity>, 5> kScarcities{{{"None", Scarcity::None},
                                                                      {"Common", Scarcity::Common},
                                                                      {"Uncommon", Scarcity::Uncommon},
                                                                      {"Rare", Scarcity::Rare},
                                                                      {"Legendary", Scarcity::Legendary}}};

// A JSON array of strings, read by the engine's (validating) JSON reader.
struct StringListHolder {
    std::vector<std::string> list;
};

// The tags "inventory", "Primary" give E{} for a weapon, since the second tag is not looked at.
template <class E, size_t N>
E FirstTag(const CatalogItem& item, const std::array<std::pair<const char*, E>, N>& names) {
    if (item.Tags.empty()) return E{};
    return ByName(names, item.Tags.front()).value_or(E{});
}

}  // namespace

// The reader fills the fields of an object, so the bare array is wrapped in one: ["SK001"] becomes
// {"list":["SK001"]}. On failure out keeps its old content.
bool CustomDataModifiers::ParseStringArray(std::string_view text, std::vector<std::string>& out) {
    StringListHolder holder;
    const std::string wrapped = "{\"list\":" + std::string(text) + "}";
    if (!engine::JsonUtility::FromJsonOverwrite(wrapped, holder, "attachment list")) return false;
    out = std::move(holder.list);
    return true;
}

// Unlike the table lookups, this match is case-sensitive: "Inventory" does not count.
bool CustomDataModifiers::IsInventoryItem(const CatalogItem& item) {
    for (const std::string& tag : item.Tags)
        if (tag == "inventory") return true;
    return false;
}

TypeOfWeapon CustomDataModifiers::GetTypeOfWeapon(const CatalogItem& item) { return FirstTag(item, kWeaponTypes); }
TypeOfAttachment CustomDataModifiers::GetTypeOfAttachment(const CatalogItem& item) {
    return FirstTag(item, kAttachmentTypes);
}
TypeOfCosmetic CustomDataModifiers::GetTypeOfCosmetic(const CatalogItem& item) {
    return FirstTag(item, kCosmeticTypes);
}

Scarcity CustomDataModifiers::GetScarcity(const CatalogItem& item) {
    for (const std::string& tag : item.Tags)
        if (auto s = ByName(kScarcities, tag)) return *s;
    return Scarcity::None;
}

// rfind with position 0 can match only at the start, so this is a prefix test: "SK012" passes,
// "ASK1" does not.
bool CustomDataModifiers::HasSkin(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        if (id.rfind("SK", 0) == 0) return true;
    return false;
}

// A cheap look at the two ends, not a parse: " {x}\n" passes. GetCatalogCustomData uses it to
// return a new T without calling the deserializer.
bool CustomDataModifiers::LooksLikeObject(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    // The size test comes first so that front() and back() are not called on an empty view.
    return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

std::vector<std::string> CustomDataModifiers::GetAttachmentsFromWeaponForOperator(const InventoryItemAPIData* item,
                                                                                   const std::string& operatorId,
                                                                                   WeaponCustomData& weaponCustomData) {
    if (item) {
        auto it = item->CustomData.find(operatorId);
        if (it != item->CustomData.end()) {
            std::vector<std::string> list;
            if (ParseStringArray(it->second, list)) {
                // A stored list that parses is used even when it is empty, and then comes back as
                // just "SK000". The stored entry itself is not changed.
                if (!HasSkin(list)) list.emplace_back(kDefaultSkin);
                return list;
            }
        }
    }
    return GetDefaultAttachments(weaponCustomData);
}

// The caller gets a reference to the member, not a copy. Repeated calls add nothing more, since
// "SK000" itself begins with "SK".
std::vector<std::string>& CustomDataModifiers::GetDefaultAttachments(WeaponCustomData& weaponCustomData) {
    if (!HasSkin(weaponCustomData.defaultAttachments)) weaponCustomData.defaultAttachments.emplace_back(kDefaultSkin);
    return weaponCustomData.defaultAttachments;
}

}  // namespace quelmark::backend

using QmStringListHolder = quelmark::backend::StringListHolder;
QM_REFLECT(QmStringListHolder) {
    // The name "list" must stay the same as the key that ParseStringArray wraps the text in.
    engine::reflect::Type<QmStringListHolder>("Backend.StringListHolder").Field("list", &QmStringListHolder::list);
}
