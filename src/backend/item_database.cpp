/*
 * Answers the catalogue's queries from lists and caches already in memory; no method here starts a
 * load or fills a cache. Lookups by id scan a designer list through FindFirst, and a miss becomes
 * a logged warning and nullptr through Missed. Operator questions take another path:
 * GetOperatorFromID reads the joined map and ServerData reaches the backend record, so before the
 * join they find no operator. Several results are pointers or references into the caches and must
 * not be kept across a reload.
 */
#include "backend/item_database.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "net/wire/records.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::backend {

namespace {

// The first entry whose id matches. `nullEntryError`: the text logged before a null entry
// (behind it the entry's name, which is empty for a missing entry) — or nullptr for none.
template <class T, class Match>
std::shared_ptr<T> FindFirst(const std::vector<std::shared_ptr<T>>& list, Match matches,
                             const char* nullEntryError = nullptr, const char* nullEntrySuffix = " is null") {
    for (const std::shared_ptr<T>& entry : list) {
        if (!entry) {
            // Logged on every scan that reaches the null entry, so one gap in a list can repeat in
            // the log; a match earlier in the list returns before the gap is seen. With "Cosmetic
            // ID: " as the prefix, the suffix follows directly and no id appears between them.
            if (nullEntryError) engine::Debug::LogError(std::string(nullEntryError) + nullEntrySuffix);
            continue;
        }
        // Returns a shared owner, so the caller's object stays alive even if the list is changed
        // later.
        if (matches(*entry)) return entry;
    }
    return nullptr;
}

// The joined backend record of an operator; operators in the joined map always have one.
OperatorInvData* ServerData(const std::shared_ptr<OperatorObject>& op) {
    // The pointer aims inside the operator's own optional: it holds only while that operator lives
    // and its record is not reset. Null covers both a missing operator and one without a record,
    // so callers need a single check.
    return op && op->operatorServerData ? &*op->operatorServerData : nullptr;
}

// Lets a lookup log and return in one expression. T must be written out at the call, since nothing
// in the arguments lets the compiler deduce it.
template <class T>
std::shared_ptr<T> Missed(const std::string& warning) {
    engine::Debug::LogWarning(warning);
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- identifier lookups

std::shared_ptr<ItemObject> ItemDatabase::GetItemFromIDSync(const std::string& id) {
    std::shared_ptr<ItemObjectBase> found =
        FindFirst(globalClientDatabase, [&id](const ItemObjectBase& item) { return item.itemId() == id; });
    if (!found) return Missed<ItemObject>("Attempted to retrieve a nonexistent Item: " + id);
    // A second way to get nullptr: the id exists but its asset is not an ItemObject. That case
    // logs no warning, because the warning above covers only ids that are absent.
    return std::dynamic_pointer_cast<ItemObject>(found);
}

// Same scan as GetItemFromIDSync without the narrowing cast, so it also returns entries which that
// method gives back as nullptr.
std::shared_ptr<ItemObjectBase> ItemDatabase::GetItemBaseFromIDSync(const std::string& id) const {
    std::shared_ptr<ItemObjectBase> found =
        FindFirst(globalClientDatabase, [&id](const ItemObjectBase& item) { return item.itemId() == id; });
    return found ? found : Missed<ItemObjectBase>("Attempted to retrieve a nonexistent Item: " + id);
}

// The item itself decides the match through IDMatches, where the other lookups compare one id
// field.
std::shared_ptr<IInventoryItem> ItemDatabase::GetInventoryItemFromIDSync(const std::string& id) const {
    std::shared_ptr<IInventoryItem> found =
        FindFirst(inventoryClientDatabase, [&id](const IInventoryItem& item) { return item.IDMatches(id); });
    return found ? found
                 : Missed<IInventoryItem>("Attempted to retrieve a nonexistent inventory Item: " + id);
}

std::shared_ptr<AttachmentObject> ItemDatabase::GetAttachmentFromIDSync(const std::string& id) const {
    std::shared_ptr<AttachmentObject> found = FindFirst(
        attachmentClientDatabase, [&id](const AttachmentObject& a) { return a.AttachmentId == id; });
    return found ? found : Missed<AttachmentObject>("Attempted to retrieve a nonexistent Attachment");
}

std::shared_ptr<CosmeticObject> ItemDatabase::GetCosmeticFromIDSync(const std::string& id) const {
    std::shared_ptr<CosmeticObject> found = FindFirst(
        cosmeticClientDatabase, [&id](const CosmeticObject& c) { return c.itemId() == id; }, "Cosmetic ID: ");
    return found ? found : Missed<CosmeticObject>("Attempted to retrieve a nonexistent Cosmetic");
}

std::shared_ptr<SpriteIdentity> ItemDatabase::GetSpriteFomIDSync(const std::string& id) const {
    std::shared_ptr<SpriteIdentity> found = FindFirst(
        spriteClientDatabase, [&id](const SpriteIdentity& s) { return s.itemId == id; }, "Sprite ID: ");
    return found ? found : Missed<SpriteIdentity>("Attempted to retrieve a nonexistent Sprite");
}

std::shared_ptr<ProfileCosmeticObject> ItemDatabase::GetProfileCosmeticFromIDSync(
    const std::string& id) const {
    std::shared_ptr<ProfileCosmeticObject> found = FindFirst(
        profileCosmeticClientDatabase, [&id](const ProfileCosmeticObject& p) { return p.itemId() == id; },
        "Profile Cosmetic ID: ");
    return found
               ? found
               : Missed<ProfileCosmeticObject>("Attempted to retrieve a nonexistent Profile Cosmetic: " + id);
}

// Searches the combined list, not the separate attachment and cosmetic lists, so an item listed
// only in one of those is not found here.
std::shared_ptr<IAttachmentObject> ItemDatabase::GetFromAllAttachmentSync(const std::string& id) const {
    std::shared_ptr<IAttachmentObject> found = FindFirst(
        allAttachmentClientDatabase, [&id](const IAttachmentObject& a) { return a.itemId() == id; },
        "Attachment or Cosmetic ID: ");
    return found ? found
                 : Missed<IAttachmentObject>("Attempted to retrieve a nonexistent Cosmetic or Attachment");
}

std::shared_ptr<WeaponObject> ItemDatabase::GetWeaponByID(const std::string& id) const {
    std::shared_ptr<WeaponObject> found =
        FindFirst(weaponClientDatabase, [&id](const WeaponObject& w) { return w.itemId() == id; });
    return found ? found : Missed<WeaponObject>("Weapon doesn't exists in the client database");
}

std::shared_ptr<ItemObject> ItemDatabase::GetOperatorFPArms(const std::string& operatorID) {
    std::shared_ptr<OperatorObject> op = GetOperatorFromID(operatorID);
    // Yields nullptr for an operator that is not joined and for one whose arms link is empty;
    // neither case logs a warning here.
    return op && !op->operatorFPArms.empty() ? op->operatorFPArms.get() : nullptr;
}

std::shared_ptr<OperatorObject> ItemDatabase::GetOperatorFromID(const std::string& id) const {
    const std::shared_ptr<OperatorObject>* found = cachedOperatorClientServerData.Find(id);
    // Find returns a pointer to the map's stored shared_ptr. Copying it out here keeps the
    // operator usable after the map is cleared.
    return found ? *found : nullptr;
}

const OperatorInvData* ItemDatabase::GetOperatorServerFromID(const std::string& id) const {
    return ServerData(GetOperatorFromID(id));
}

// ---------------------------------------------------------------- operator queries

bool ItemDatabase::IsOperatorInTeam(const std::string& operatorID) const {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    const PlayerSide side = local ? local->side : PlayerSide::None;
    // Without a local player or a chosen side there is nothing to filter by, so every id passes,
    // even an unknown one. Once a side is set, an operator without a backend record fails.
    if (side == PlayerSide::None) return true;
    const OperatorInvData* data = ServerData(GetOperatorFromID(operatorID));
    return data && data->operatorType == side;
}

bool ItemDatabase::IsOperatorUnlocked(const std::string& operatorID) const {
    const OperatorInvData* data = ServerData(GetOperatorFromID(operatorID));
    // Production status is tested first, so an operator out of production counts as locked even
    // when it is unlocked or redeemed.
    if (!data || !data->inProduction) return false;
    if (data->isUnlocked) return true;
    // A redemption is timed and its end is exclusive: with redeemedUntil at 1000 the operator is
    // available at 999 and locked at 1000.
    return data->isRedeemed && data->redeemedUntil > DateTimeTicks::UtcNow();
}

std::shared_ptr<OperatorObject> ItemDatabase::GetRandomOperator() const {
    std::vector<std::shared_ptr<OperatorObject>> unlocked;
    // Candidates are chosen by isUnlocked alone, so a timed redemption does not put an operator in
    // the draw.
    for (const auto& [id, op] : cachedOperatorClientServerData)
        if (const OperatorInvData* data = ServerData(op); data && data->isUnlocked) unlocked.push_back(op);
    // Must come before the draw: an empty list has no valid index.
    if (unlocked.empty()) return nullptr;
    return unlocked[size_t(engine::Random::Global().Range(0, int(unlocked.size())))];
}

std::optional<std::vector<std::shared_ptr<OperatorObject>>> ItemDatabase::GetOperatorOfType(
    OperatorType type) const {
    std::vector<std::shared_ptr<OperatorObject>> result;
    PlayerSide wanted = PlayerSide::None;
    switch (type) {
        case OperatorType::both:
            for (const auto& [id, op] : cachedOperatorClientServerData) result.push_back(op);
            // Returned without looking at the backend records, unlike the two sides below. Before
            // the join this is an empty list, which callers can tell apart from the nullopt of an
            // unsupported type.
            return result;
        case OperatorType::attacker:
            wanted = PlayerSide::Attacker;
            break;
        case OperatorType::defender:
            wanted = PlayerSide::Defender;
            break;
        default:
            engine::Debug::LogError("ERROR: FAILED GETTING OPERATOR WITH ENUM TYPE");
            return std::nullopt;
    }
    for (const auto& [id, op] : cachedOperatorClientServerData)
        if (const OperatorInvData* data = ServerData(op); data && data->operatorType == wanted)
            result.push_back(op);
    return result;
}

bool ItemDatabase::TryGetAvailableTicketForOperator(const std::string& operatorId,
                                                    std::optional<InventoryItemData>& ticket) const {
    // Cleared first so that a failed call cannot leave the caller holding a ticket from an earlier
    // one.
    ticket.reset();
    if (!playerInventoryData) return false;
    const std::vector<InventoryTicketItemData>& tickets = playerInventoryData->tickets;
    // Works in two steps: find the first ticket whose availableOperators names this operator, then
    // look up that ticket's itemId in the inventory to learn how many the player holds.
    auto usable =
        std::find_if(tickets.begin(), tickets.end(), [&operatorId](const InventoryTicketItemData& t) {
            return std::find(t.availableOperators.begin(), t.availableOperators.end(), operatorId) !=
                   t.availableOperators.end();
        });
    if (usable == tickets.end()) return false;
    for (const InventoryItemData& entry : playerInventoryData->inventory) {
        if (entry.itemId != usable->itemId) continue;
        ticket = entry;
        // The output is filled even when the answer is false: an entry with amount 0 gives false
        // with ticket set, while a ticket missing from the inventory gives false with ticket
        // empty. Test the return value, not the optional.
        return entry.amount > 0;
    }
    return false;
}

// ---------------------------------------------------------------- operator weapons and attachments

std::vector<WeaponInvData>* ItemDatabase::GetOperatorWeaponsInfo(const std::string& operatorID) const {
    OperatorInvData* data = ServerData(GetOperatorFromID(operatorID));
    // The method is const, yet the list can be edited: the map's constness does not reach the
    // operators its shared pointers refer to. Changes made through this pointer are seen by every
    // later query on the operator.
    return data ? &data->weaponsAssignable : nullptr;
}

std::vector<std::string> ItemDatabase::GetOperatorWeaponIDs(const std::string& operatorID) const {
    std::vector<std::string> ids;
    if (const std::vector<WeaponInvData>* weapons = GetOperatorWeaponsInfo(operatorID))
        for (const WeaponInvData& w : *weapons) ids.push_back(w.weaponID);
    // Copies of the ids in list order; empty both for an unknown operator and for one with no
    // assignable weapons.
    return ids;
}

bool ItemDatabase::IsWeaponInOperatorAssignables(const std::string& operatorID,
                                                 const std::string& weaponID) const {
    const std::vector<WeaponInvData>* weapons = GetOperatorWeaponsInfo(operatorID);
    return weapons && std::any_of(weapons->begin(), weapons->end(),
                                  [&weaponID](const WeaponInvData& w) { return w.weaponID == weaponID; });
}

std::vector<std::string> ItemDatabase::GetOperatorWeaponAttachments(const std::string& operatorID,
                                                                    const std::string& weaponID) const {
    if (const std::vector<WeaponInvData>* weapons = GetOperatorWeaponsInfo(operatorID)) {
        for (const WeaponInvData& w : *weapons) {
            if (w.weaponID != weaponID) continue;
            // Attachments are stored per operator inside the weapon record. If this record has no
            // list for the operator, the loop goes on, so a later record with the same weaponID
            // can still supply one.
            auto list = w.assignedAttachments.find(operatorID);
            if (list != w.assignedAttachments.end()) return list->second;
        }
    }
    return {};
}

std::vector<std::shared_ptr<AttachmentObject>> ItemDatabase::GetOperatorWeaponAttachmentsSync(
    const ItemObject& weapon, const SelectionResult* selection) const {
    std::vector<std::shared_ptr<AttachmentObject>> result;
    if (!selection) return result;
    const std::string& weaponId = weapon.itemId();
    // Here the attachments come from the given selection, not from the operator's backend record
    // as in GetOperatorWeaponAttachments.
    for (const auto& [id, attachments] : selection->selectedAttachments) {
        if (id != weaponId) continue;
        // Ids that do not resolve are dropped after the lookup's warning, so the result can be
        // shorter than the selection: three ids with one unknown give two attachments, and
        // positions no longer line up.
        for (const std::string& attachmentId : attachments)
            if (std::shared_ptr<AttachmentObject> a = GetAttachmentFromIDSync(attachmentId))
                result.push_back(a);
        // Only the first selection entry for the weapon counts.
        break;
    }
    return result;
}

// ---------------------------------------------------------------- rank queries

bool ItemDatabase::IsRankedAvailable() const {
    // False as well while no season has been loaded.
    return rankSeasonCache && rankSeasonCache->season.isActive;
}

const MajorRank* ItemDatabase::GetMajorRankByTier(int32_t tier) const {
    if (!rankSeasonCache) return nullptr;
    // Tiers are matched by value, not used as an index, so the configuration may list them in any
    // order. The returned pointer refers into rankSeasonCache and dies when that cache is
    // replaced.
    for (const MajorRank& rank : rankSeasonCache->configuration.majorRanks)
        if (rank.tier == tier) return &rank;
    return nullptr;
}

std::string ItemDatabase::GetPlayerRankDisplayName() const {
    if (!playerRankDataCache) return "Unranked";
    const MajorRank* rank = GetMajorRankByTier(playerRankDataCache->rankTier);
    // The fallback also covers a player whose rank is known while the season is not loaded, or
    // whose tier is absent from its configuration.
    return rank ? rank->tierName : "Unranked";
}

const std::vector<InventoryItemData>& ItemDatabase::GetInventoryItems() const {
    // A static empty list gives the returned reference something lasting to refer to when there is
    // no inventory; a local one would dangle.
    static const std::vector<InventoryItemData> kNone;
    return playerInventoryData ? playerInventoryData->inventory : kNone;
}

}  // namespace quelmark::backend
