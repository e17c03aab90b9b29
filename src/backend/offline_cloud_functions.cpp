// The cloud functions the offline backend answers on the device, from the mirror record and the
// joined catalogue. Each runs as a routine on the component and replies once, after as many
// frames as it walks operators, weapons, attachments or cosmetics; replies are written as the
// service writes them (the payload in "success", "error" null).
//
// A routine keeps no pointer into the record or the catalogue across a frame: other calls may
// change the record meanwhile, so every step looks its entry up again.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/custom_data_modifiers.hpp"
#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/result.hpp"
#include "core/json_manager.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "net/records.hpp"  // DateTimeTicks

namespace quelmark::backend {

namespace {

using Success = SuccessCallback<ExecuteFunctionResult>;

// Case folding covers ASCII A to Z alone and ignores the locale: 'T' is 84, and 84 - 65 + 97 gives
// 116, 't'. Any other byte must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Unequal lengths end here, so the loop can index b with a position taken from a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Answers with the payload as the function's result.
template <class T>
void Reply(const Success& success, const char* functionName, T payload) {
    ExecuteFunctionResult result;
    result.FunctionName = functionName;
    // The payload is moved into the success wrapper, so this helper can't report a failure;
    // OnPlayerLoggedIn builds its failed result by hand.
    result.FunctionResult = SuccessReply<T>::Serialize(std::move(payload));
    // An empty callback is tolerated: the function has then done its work and the result is
    // dropped.
    if (success) success(result);
}

// A copy of the first mirror entry for the item, if the player holds it.
std::optional<InventoryItemAPIData> EntryFor(const OfflinePlayerAPIData& data, const std::string& itemId) {
    for (const InventoryItemAPIData& e : data.Inventory)
        if (e.CatalogItemId == itemId) return e;
    // Callers read nullopt as "not held": GetPlayerInventory then grants no unlock or redemption,
    // and GetPlayerWeaponInfo passes a null entry on.
    return std::nullopt;
}

// Puts the single id in a list so that it goes through the same check GetBundleData uses for a
// bundle's contents.
bool Holds(const OfflinePlayerAPIData& data, const std::string& itemId) {
    return OfflineNetworkAPI::HasUserItemsInInventory(data.Inventory, {itemId});
}

// The catalogue item at `index`, or nullptr once the catalogue is shorter. Loops go by index
// and ask again after every frame.
const CatalogItem* ItemAt(const OfflineNetworkAPI& api, size_t index) {
    // The pointer goes straight into the vector, so it must not be used after a co_await, when the
    // vector may have been reallocated. With three items, index 3 gives nullptr, which ends the
    // callers' for loops.
    return index < api.catalogItems.size() ? &api.catalogItems[index] : nullptr;
}

// The statistics map stored under "Statistics" (empty when absent).
std::map<std::string, std::string> StatisticsOf(const OfflinePlayerAPIData& data) {
    auto it = data.CustomData.find("Statistics");
    if (it == data.CustomData.end()) return {};
    return JsonManager::Deserialize<std::map<std::string, std::string>>(it->second);
}

// Every function below ends after calling success once; the component's end stops it first.

engine::Routine OnPlayerLoggedIn(OfflineNetworkAPI& api, Success success) {
    // Holds the error text beyond the catch block: C++ allows no co_await inside a handler, and
    // the reply has to wait a frame.
    std::optional<std::string> saveError;
    if (auto data = api.PlayerData()) {
        // If the ticks give no valid time, LastLogin keeps its old value and the record is saved
        // all the same.
        if (auto now = DateTime::FromTicks(DateTimeTicks::UtcNow())) data->LastLogin = *now;
        try {
            api.Save(OfflineNetworkAPI::kPlayerDataName);
        } catch (const MirrorSaveError& e) {
            engine::Debug::LogError(e.what());
            saveError = e.what();
        }
    }
    co_await engine::NextFrame{};
    if (saveError) {
        // The sign-in time is not stored: the function fails with the save's error.
        Result<LoginResponse> failed;
        failed.error = *saveError;
        Result<LoginResponse>::Register();
        ExecuteFunctionResult result;
        result.FunctionName = "OnPlayerLoggedIn";
        // The failure travels inside FunctionResult and still goes through the success callback:
        // the call itself was answered, and the caller finds the error in the payload.
        result.FunctionResult = JsonManager::Serialize(failed);
        if (success) success(result);
        // Without this return the routine would go on to Reply and call success a second time.
        co_return;
    }
    Reply(success, "OnPlayerLoggedIn", LoginResponse{});
}

engine::Routine GetPlayerInventory(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    co_await engine::NextFrame{};
    PlayerInvData inv;
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        // Looked up anew for each item, because the loop waits frames and the inventory may differ
        // by the next pass.
        const std::optional<InventoryItemAPIData> entry = data ? EntryFor(*data, item->ItemId) : std::nullopt;
        bool isOperator = false;
        if (item->ItemClass == NetworkAPI::OperatorClassName) {
            const auto custom = CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(*item);
            // Skips the whole item, so an operator out of production also stays out of the
            // inventory and ticket lists below.
            if (!custom.InProduction) continue;
            isOperator = true;
            OperatorInvData op = OperatorInvData::CreateFrom(*item);
            // Operators the player doesn't hold are still listed, with the state CreateFrom gave
            // them.
            if (entry && op.inProduction) {
                op.isUnlocked = OfflineNetworkAPI::IsOperatorPurchased(*item, *entry);
                const auto [redeemed, ticks] = OfflineNetworkAPI::IsOperatorRedeemed(*entry);
                // A purchase outranks a redemption: an operator that is both is sent as unlocked,
                // without an end time. An expired redemption comes back as false, so redeemedUntil
                // isn't filled from it.
                if (!op.isUnlocked && redeemed) {
                    op.isRedeemed = true;
                    op.redeemedUntil = ticks;
                }
            }
            inv.operators.push_back(std::move(op));
        }
        // Not an alternative to the operator branch: a held operator that counts as an inventory
        // item appears in both lists.
        if (entry && CustomDataModifiers::IsInventoryItem(*item))
            inv.inventory.push_back(InventoryItemData::CreateFrom(*item, entry->RemainingUses));
        // Tickets are listed from the catalogue whether or not the player holds them; no entry is
        // consulted.
        if (item->ItemClass == NetworkAPI::TicketClassName)
            inv.tickets.push_back(InventoryTicketItemData::CreateFrom(*item));
        // The wait comes last in the pass because item may dangle after it. Other classes cost no
        // frame, so a catalogue with 10 operators in production among 500 items takes 10 frames
        // here.
        if (isOperator) co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    Reply(success, "GetPlayerInventory", std::move(inv));
}

// Works in two passes: the first copies the operators' custom data out of the catalogue, the
// second matches each weapon against those copies. The copies stay usable across frames, where
// catalogue pointers would not.
engine::Routine GetPlayerWeaponInfo(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    std::vector<WeaponInvData> list;
    // Operators in production, in catalogue order; an id seen again keeps its first data.
    std::vector<std::pair<std::string, OperatorCustomData>> operators;
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::OperatorClassName) continue;
        auto custom = CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(*item);
        if (!custom.InProduction) continue;
        bool known = false;
        for (const auto& [id, _] : operators) known = known || id == item->ItemId;
        if (!known) operators.emplace_back(item->ItemId, std::move(custom));
        co_await engine::NextFrame{};
    }
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::WeaponClassName) continue;
        auto custom = CustomDataModifiers::GetCatalogCustomData<WeaponCustomData>(*item);
        WeaponInvData weapon;
        weapon.weaponID = item->ItemId;
        weapon.typeOfWeapon = CustomDataModifiers::GetTypeOfWeapon(*item);
        weapon.assignableAttachments = custom.attachmentIDs;
        // The last read of item in this pass. Everything the operator loop needs is now a local
        // copy, since that loop waits frames.
        const std::optional<InventoryItemAPIData> entry = data ? EntryFor(*data, item->ItemId) : std::nullopt;
        for (const auto& [operatorId, op] : operators) {
            bool assignable = false;
            // The link is stored on the operator's side: a weapon is assignable when the
            // operator's WeaponsAssignable names it.
            for (const std::string& w : op.WeaponsAssignable) assignable = assignable || w == weapon.weaponID;
            if (!assignable) continue;
            weapon.assignableOperators.push_back(operatorId);
            // Attachments are kept per operator, so one weapon can carry a different set for each.
            // A weapon that isn't held passes nullptr for its entry, leaving the catalogue data as
            // the source.
            if (!weapon.assignedAttachments.count(operatorId))
                weapon.assignedAttachments[operatorId] = CustomDataModifiers::GetAttachmentsFromWeaponForOperator(
                    entry ? &*entry : nullptr, operatorId, custom);
            co_await engine::NextFrame{};
        }
        list.push_back(std::move(weapon));
    }
    Reply(success, "GetPlayerWeaponInfo", ComplexList<WeaponInvData>(list.begin(), list.end()));
}

// Uses the catalogue alone, without the player's record. The weapons are gathered first because
// the link is stored on them, in attachmentIDs, and has to be turned round for the reply.
engine::Routine GetPlayerAttachmentsInfo(OfflineNetworkAPI& api, Success success) {
    std::vector<AttachmentInvData> list;
    std::vector<std::pair<std::string, WeaponCustomData>> weapons;  // first data of each id, in order
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::WeaponClassName) continue;
        bool known = false;
        for (const auto& [id, _] : weapons) known = known || id == item->ItemId;
        if (!known) weapons.emplace_back(item->ItemId, CustomDataModifiers::GetCatalogCustomData<WeaponCustomData>(*item));
        co_await engine::NextFrame{};
    }
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::AttachmentClassName) continue;
        AttachmentInvData a;
        a.attachmentID = item->ItemId;
        a.typeOfAttachment = CustomDataModifiers::GetTypeOfAttachment(*item);
        for (const auto& [weaponId, w] : weapons)
            for (const std::string& id : w.attachmentIDs)
                if (id == a.attachmentID) {
                    a.assignableWeapons.push_back(weaponId);
                    // Stops at the first match, so a weapon whose attachmentIDs name the same
                    // attachment twice is still listed once for it.
                    break;
                }
        list.push_back(std::move(a));
        co_await engine::NextFrame{};
    }
    Reply(success, "GetPlayerAttachmentsInfo", std::move(list));
}

// Lists held and unheld cosmetics alike, with isUnlocked telling them apart; without a player
// record the default skin alone is unlocked.
engine::Routine GetPlayerCosmeticsInfo(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    std::vector<CosmeticInvData> list;
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::CosmeticClassName) continue;
        CosmeticInvData c;
        c.cosmeticID = item->ItemId;
        c.typeOfCosmetic = CustomDataModifiers::GetTypeOfCosmetic(*item);
        c.assignableWeapons = CustomDataModifiers::GetCatalogCustomData<CosmeticCustomData>(*item).applyableObjectIDs;
        // The default skin is always unlocked.
        c.isUnlocked = c.cosmeticID == CustomDataModifiers::kDefaultSkin || (data && Holds(*data, c.cosmeticID));
        list.push_back(std::move(c));
        co_await engine::NextFrame{};
    }
    Reply(success, "GetPlayerCosmeticsInfo", std::move(list));
}

engine::Routine GetPlayerProfileCosmetics(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    const auto current = [&data](const char* key) -> std::optional<std::string> {
        if (!data) return std::nullopt;
        auto it = data->CustomData.find(key);
        return it == data->CustomData.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Both choices are copied before the first wait, so isEquipped shows what was equipped when
    // the function started, even if the player changes it meanwhile.
    const std::optional<std::string> avatar = current("PlayerAvatar");
    const std::optional<std::string> banner = current("PlayerBanner");
    co_await engine::NextFrame{};
    std::vector<CosmeticData> list;
    // This loop waits no frame, so item stays valid throughout and the list comes from one state
    // of the catalogue.
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::CosmeticClassName) continue;
        const TypeOfCosmetic type = CustomDataModifiers::GetTypeOfCosmetic(*item);
        if (type != TypeOfCosmetic::Avatar && type != TypeOfCosmetic::Banner) continue;
        // Cosmetics the player lacks are left out altogether, which is why isUnlocked can be set
        // to true below.
        if (!data || !Holds(*data, item->ItemId)) continue;
        CosmeticData c;
        c.cosmeticID = item->ItemId;
        c.typeOfCosmetic = type;
        c.isUnlocked = true;
        const std::optional<std::string>& chosen = type == TypeOfCosmetic::Avatar ? avatar : banner;
        // With no stored choice for the type, nothing of that type is marked as equipped.
        c.isEquipped = chosen && *chosen == c.cosmeticID;
        list.push_back(std::move(c));
    }
    co_await engine::NextFrame{};
    Reply(success, "GetPlayerProfileCosmetics", std::move(list));
}

engine::Routine GetPlayerStatistics(OfflineNetworkAPI& api, Success success) {
    PlayerStatisticsResponse response;
    if (auto data = api.PlayerData()) response.statistics = StatisticsOf(*data);
    co_await engine::NextFrame{};
    Reply(success, "GetPlayerStatistics", std::move(response));
}

engine::Routine GetCosmeticData(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    co_await engine::NextFrame{};
    CosmeticServerObject reply;
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::CosmeticClassName) continue;
        CosmeticBase c = CosmeticBase::Create(*item);
        // Ownership comes from the inventory alone; GetPlayerCosmeticsInfo additionally treats the
        // default skin as unlocked.
        c.isPurchased = data && Holds(*data, item->ItemId);
        reply.cosmeticList.push_back(std::move(c));
    }
    co_await engine::NextFrame{};
    Reply(success, "GetCosmeticData", std::move(reply));
}

engine::Routine GetBundleData(OfflineNetworkAPI& api, Success success) {
    auto data = api.PlayerData();
    co_await engine::NextFrame{};
    std::vector<Bundle> bundles;
    for (size_t i = 0; const CatalogItem* item = ItemAt(api, i); ++i) {
        if (item->ItemClass != NetworkAPI::BundleClassName) continue;
        if (!CustomDataModifiers::GetCatalogCustomData<BundleCustomData>(*item).show) continue;
        Bundle bundle = Bundle::CreateFrom(*item);
        // A reference into the catalogue item, valid because the loop over bundles has no
        // co_await. Adding one would require a copy.
        const std::vector<std::string>& ids = item->Bundle.BundledItems;
        bundle.isPurchased = data && OfflineNetworkAPI::HasUserItemsInInventory(data->Inventory, ids);
        for (const std::string& id : ids) {
            const CatalogItem* content = api.FindCatalogItem(id);
            if (!content) {
                engine::Debug::LogWarningf("(OfflineNetworkAPI) The bundle {} holds {}, which the catalogue lacks",
                                           item->ItemId, id);
                // A missing item costs the bundle that one line of content; the bundle itself is
                // still sent.
                continue;
            }
            BundleContent c;
            // Sorts the contents by class: cosmetics also get the ids they can be applied to,
            // operators and weapons go on without them, and anything else, such as an attachment,
            // is dropped.
            if (EqualsIgnoreCase(content->ItemClass, NetworkAPI::CosmeticClassName))
                c.supportedItemIDs =
                    CustomDataModifiers::GetCatalogCustomData<CosmeticCustomData>(*content).applyableObjectIDs;
            else if (!EqualsIgnoreCase(content->ItemClass, NetworkAPI::OperatorClassName) &&
                     !EqualsIgnoreCase(content->ItemClass, NetworkAPI::WeaponClassName))
                continue;
            c.itemID = content->ItemId;
            c.type = CustomDataModifiers::GetTypeOfCosmetic(*content);
            bundle.content.push_back(std::move(c));
        }
        // The case is found by naming convention: a bundle with the id "alpha" looks for
        // "case_alpha". Without such an item, bundleCaseInfo stays as CreateFrom left it.
        if (const CatalogItem* box = api.FindCatalogItem("case_" + item->ItemId))
            bundle.bundleCaseInfo = BundleCaseInfo::Create(*box);
        bundles.push_back(std::move(bundle));
    }
    co_await engine::NextFrame{};
    BundleServerObject reply;
    reply.bundleList = std::move(bundles);
    co_await engine::NextFrame{};
    Reply(success, "GetBundleData", std::move(reply));
}

// The functions with a fixed answer reply after one frame.
template <class T>
engine::Routine FixedReply(const char* functionName, T payload, Success success) {
    co_await engine::NextFrame{};
    Reply(success, functionName, std::move(payload));
}

PlayerLevelProfile OfflineLevelProfile() {
    PlayerLevelProfile profile;
    profile.maxLevel = 100;
    return profile;
}

}  // namespace

// The player's own "IsPurchased" decides, in any letter case; the catalogue's Default counts only
// when the key is absent. A value such as "1" is logged and counts as not purchased.
bool OfflineNetworkAPI::IsOperatorPurchased(const CatalogItem& catalogOperator, const InventoryItemAPIData& entry) {
    auto it = entry.CustomData.find("IsPurchased");
    if (it == entry.CustomData.end())
        return CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(catalogOperator).Default;
    if (EqualsIgnoreCase(it->second, "true")) return true;
    if (!EqualsIgnoreCase(it->second, "false"))
        engine::Debug::LogWarningf("(OfflineNetworkAPI) {} has \"IsPurchased\" \"{}\", not True or False; "
                                   "it counts as not purchased",
                                   entry.CatalogItemId, it->second);
    return false;
}

std::pair<bool, int64_t> OfflineNetworkAPI::IsOperatorRedeemed(const InventoryItemAPIData& entry) {
    auto it = entry.CustomData.find("useableUntil");
    if (it == entry.CustomData.end()) return {false, 0};
    const std::string& text = it->second;
    int64_t ticks = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text must be a number: "123abc" stops at the 'a' and is rejected, as are an empty
    // text and a value too large for int64_t.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return {false, 0};
    // Redeemed means strictly later than now, so at the exact end tick it is already over. The
    // ticks are returned even then, so callers must check the flag first.
    return {ticks > DateTimeTicks::UtcNow(), ticks};
}

// Returns whether the name is known, not whether the function succeeded; the outcome comes later
// through the callback.
bool OfflineNetworkAPI::StartCloudFunction(const std::string& name, SuccessCallback<ExecuteFunctionResult>& success) {
    using Starter = engine::Routine (*)(OfflineNetworkAPI&, Success);
    // The lambdas capture nothing, so they convert to the same function pointer type as the named
    // routines. Each name stands both here and in the routine's reply, and the two must be kept
    // equal.
    static const std::pair<const char*, Starter> kFunctions[] = {
        {"OnPlayerLoggedIn", &OnPlayerLoggedIn},
        {"GetPlayerInventory", &GetPlayerInventory},
        {"GetPlayerWeaponInfo", &GetPlayerWeaponInfo},
        {"GetPlayerAttachmentsInfo", &GetPlayerAttachmentsInfo},
        {"GetPlayerCosmeticsInfo", &GetPlayerCosmeticsInfo},
        {"GetPlayerProfileCosmetics", &GetPlayerProfileCosmetics},
        {"GetPlayerStatistics", &GetPlayerStatistics},
        {"GetCosmeticData", &GetCosmeticData},
        {"GetBundleData", &GetBundleData},
        // Offline there are no missions, mails or news: empty lists.
        {"GetPlayerMissions",
         [](OfflineNetworkAPI&, Success s) { return FixedReply("GetPlayerMissions", std::vector<EmptyResponse>{}, std::move(s)); }},
        {"GetActiveLevelProfile",
         [](OfflineNetworkAPI&, Success s) { return FixedReply("GetActiveLevelProfile", OfflineLevelProfile(), std::move(s)); }},
        {"FetchMails",
         [](OfflineNetworkAPI&, Success s) { return FixedReply("FetchMails", ComplexList<PlayerMail>{}, std::move(s)); }},
        {"FetchActiveNews",
         [](OfflineNetworkAPI&, Success s) {
             return FixedReply("FetchActiveNews", std::vector<CustomTitleNewsItem>{}, std::move(s));
         }},
    };
    for (const auto& [function, start] : kFunctions)
        if (name == function) {
            // The callback is moved out only once a name has matched, so after a false return the
            // caller still has it intact.
            StartRoutine(start(*this, std::move(success)));
            return true;
        }
    return false;
}

}  // namespace quelmark::backend
