/*
 * Keeps the in-process match's bots, fortification counts and loadout picks, and reports count
 * changes to the client through the owning server. A build or removal request changes a cached
 * count, which is written into the match settings, merged with the mode's own properties and sent.
 * A loadout pick is either checked in place or replaced by a draw that filters the operator
 * catalogue and then fills in weapons and attachments. The modules share the settings record and
 * the server, and the server's generator supplies the draws, so the order of candidates and of
 * calls affects what a seeded run produces.
 */
#include "offline_server/offline_modules.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

using backend::ItemDatabaseManager;
using RS = GameServerResponseTags;

namespace {
// The offline data is read only when the player's own flag is false, so such a player must have
// offlinePlayerData set.
bool IsBot(const MatchPlayer& player) { return player.isBot() || player.offlinePlayerData->isBot; }
}  // namespace

// ---------------------------------------------------------------- ModuleBase

ModuleBase::ModuleBase(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                       std::shared_ptr<GamemodeSettings> settings)
    : server(&s),
      gamemodeData(std::move(data)),
      plugin(std::move(settings)),
      match(std::move(m)),
      client(s.client),
      owner_(&s) {}

// Goes through the owner reference and not the raw server pointer, so once the owner is gone the
// result is false and the payload is left unmoved.
bool ModuleBase::Send(uint16_t tag, std::any payload, int32_t customPlayerId) const {
    OfflineGamemodeBase* gamemode = owner();
    return gamemode && gamemode->Send(tag, std::move(payload), customPlayerId);
}

// ---------------------------------------------------------------- BotModule

bool InitializeServerBots(IMatchServer& server, BotModule::BotChoice choice) {
    std::shared_ptr<GamemodeSettings> settings = server.GetGamemodeSettings();
    // Settings that are missing or have bots turned off are an ordinary case and log nothing; only
    // a missing module is reported as an error.
    if (!settings || !settings->gamemodeMatchSettings || !settings->gamemodeMatchSettings->useBots) return false;
    auto bots = server.GetModule<BotModule>();
    if (!bots) {
        engine::Debug::LogError("The in-process match server has no bot module; no bots are added");
        return false;
    }
    bots->Initialize(std::move(choice));
    return true;
}

BotModule& BotModule::Initialize(BotChoice getBotToRemove) {
    getBotToRemoveCb = std::move(getBotToRemove);
    HandleBotAmount();
    return *this;
}

void BotModule::HandleBotAmount() {
    if (server && server->matchState() == MatchState::MatchEndedPhase) return;
    const int32_t maxPlayers = plugin ? plugin->gamemodeMatchSettings->maxPlayers : 0;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With maxBotsPerPlayer 5, a limit of 10 gives 5 bots, a limit of 4 gives 4 and a limit of -1
    // gives none. This is an upper bound, as CreateBot checks for room again on each call.
    const int32_t amount = std::clamp(maxBotsPerPlayer, 0, std::max(maxPlayers, 0));
    for (int32_t i = 0; i < amount; ++i) CreateBot();
}

void BotModule::CreateBot() {
    if (!server || !match || !plugin) return;
    const int32_t maxPlayers = plugin->gamemodeMatchSettings->maxPlayers;
    // Compared as signed 64-bit: in an unsigned comparison a negative limit would turn into a huge
    // one and let bots in.
    if (static_cast<int64_t>(match->players.size()) >= maxPlayers) return;
    // Held in an optional because the owner may be gone; when set, it stays in force to the end of
    // the function and so covers AddPlayer too.
    std::optional<OfflineGamemodeBase::ServerDraws> draws;  // the bot's id and hash come from the server's generator
    if (owner()) draws.emplace(*owner());
    MatchPlayerPtr bot = MatchPlayer::CreateBot();
    bots.push_back(bot);
    server->AddPlayer(bot);
}

void BotModule::RemoveBot() {
    if (!getBotToRemoveCb) return;
    MatchPlayerPtr bot = getBotToRemoveCb(bots);
    if (!bot) return;
    // The local pointer keeps the bot alive after it leaves the list. The list drops it whatever
    // the server then does with the removal.
    std::erase(bots, bot);
    if (server) server->RemovePlayer(bot);
}

// ---------------------------------------------------------------- FortificationModule

namespace {
// The kinds made unlimited when the map data gives no table. A new kind needs an entry here and a
// name in KindName, or it is left out of the published counts.
constexpr Fortifications kAllKinds[] = {Fortifications::WINDOWBARRICADE, Fortifications::WALLBARRICADE,
                                        Fortifications::DOORBARRICADE, Fortifications::HATCHBARRICADE};
}

FortificationModule::FortificationModule(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                                         std::shared_ptr<GamemodeSettings> settings)
    : ModuleBase(std::move(m), s, std::move(data), std::move(settings)) {
    allowFortifyingForPlayer = [](const MatchPlayer&) { return true; };
    if (gamemodeData) fortificationsAllowed = gamemodeData->GetFortifications();
    // Only a wholly empty table falls back to unlimited. If the map data lists just some kinds,
    // the others stay absent and ConstructFortification refuses them.
    if (fortificationsAllowed.empty())
        for (Fortifications kind : kAllKinds) fortificationsAllowed[kind] = INFINITE_FORTIFICATIONS;
    cachedFortificationsLeft = fortificationsAllowed;
    // Sending from the constructor works because ModuleBase has already set the owner and the
    // settings.
    UpdateFortifications(true);
}

const char* FortificationModule::KindName(Fortifications kind) {
    switch (kind) {
        case Fortifications::WINDOWBARRICADE: return "WINDOWBARRICADE";
        case Fortifications::WALLBARRICADE: return "WALLBARRICADE";
        case Fortifications::DOORBARRICADE: return "DOORBARRICADE";
        case Fortifications::HATCHBARRICADE: return "HATCHBARRICADE";
    }
    return "";
}

std::shared_ptr<NetworkHashtable> PublishedMatchProperties(const GamemodeSettings& settings) {
    // The match settings' table first, the mode's over it: offline the client may hold the match
    // settings record itself and write whole tables into it, so the mode's own keys are the
    // fresh ones.
    auto table = std::make_shared<NetworkHashtable>();
    if (settings.gamemodeMatchSettings) *table = settings.gamemodeMatchSettings->matchCustomProperties;
    table->AddFromOtherHashtable(settings.matchCustomProperties);
    return table;
}

NetworkHashtable FortificationModule::PublishedCounts() const {
    NetworkHashtable table;
    for (const auto& [kind, count] : cachedFortificationsLeft) {
        const char* name = KindName(kind);
        // A kind without a name is skipped, so no entry is published under an empty key. Unlimited
        // kinds go out as the raw -1.
        if (*name) table.UpdateKeyValue(name, count);
    }
    return table;
}

void FortificationModule::UpdateFortifications(bool resetFortifications) {
    if (resetFortifications) {
        // Cleared first, so a kind no longer among the allowances does not keep its old count.
        cachedFortificationsLeft.clear();
        for (const auto& [kind, count] : fortificationsAllowed) cachedFortificationsLeft[kind] = count;
    }
    // Without match settings the cached counts still change; they are just not published.
    if (!plugin || !plugin->gamemodeMatchSettings) return;
    MatchSettingsPtr settings = plugin->gamemodeMatchSettings;
    // Must come before the send, because PublishedMatchProperties reads the counts from the match
    // settings. Each call stores a new table, so one handed out earlier keeps its values.
    settings->matchCustomProperties.UpdateKeyValue(kFortificationsLeftKey, std::make_shared<NetworkHashtable>(PublishedCounts()));
    Send(static_cast<uint16_t>(RS::MatchSettingsUpdate), RecordPtr(PublishedMatchProperties(*plugin)));
}

// Checks run before any count changes, so a refusal leaves the counts alone and publishes nothing.
// With an allowance of 2, two builds bring the count to 1 and then 0, a third is refused, and a
// removal brings it back to 1.
bool FortificationModule::ConstructFortification(const MatchPlayerPtr& sender, OfflineFortification* fortification,
                                                 bool state) {
    if (!fortification || !sender) return false;
    if (!allowFortifyingForPlayer || !allowFortifyingForPlayer(*sender)) return false;
    const Fortifications kind = fortification->kind();
    auto left = cachedFortificationsLeft.find(kind);
    if (left == cachedFortificationsLeft.end()) return false;
    // Asking for the state the fortification already has is refused, so one build is not charged
    // twice. This relies on the caller updating the fortification after an accepted request.
    if (fortification->constructed() == state) return false;
    if (!state) {
        if (!fortification->AllowDeconstructing(sender)) return false;
        if (left->second != INFINITE_FORTIFICATIONS) ++left->second;
    } else {
        // Without this test a count of 0 would drop to -1, which means unlimited.
        if (left->second == 0) return false;
        if (left->second != INFINITE_FORTIFICATIONS) --left->second;
    }
    UpdateFortifications(false);
    return true;
}

// ---------------------------------------------------------------- SelectionModule

SelectionModule::SelectionModule(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                                 std::shared_ptr<GamemodeSettings> settings, ItemsToAdd itemsToAdd)
    : ModuleBase(std::move(m), s, std::move(data), std::move(settings)),
      operators(ItemDatabaseManager::GetOperatorObjectsSync()),
      itemsToAddValidator(std::move(itemsToAdd)) {}

// Checks run in the order they were added, each seeing the selection as the earlier ones left it.
void SelectionModule::AddValidationToSelectionOfPlayer(Validation validation) {
    cachedValidations.push_back(std::move(validation));
}

void SelectionModule::SetOperatorsTakenRef(std::shared_ptr<std::vector<std::string>> list) {
    // The list is shared, not copied, so ids its other holders add later are excluded from the
    // next draw. A null list becomes a new empty one.
    operatorsTaken = list ? std::move(list) : std::make_shared<std::vector<std::string>>();
}

std::shared_ptr<SelectionResult> SelectionModule::ValidateLoadoutSelection(const MatchPlayerPtr& player,
                                                                           std::shared_ptr<SelectionResult> selection,
                                                                           bool& hasBeenModified) {
    if (!selection || selection->IsEmpty()) {
        hasBeenModified = true;
        return GenerateRandomSelection(player, player ? player->side : PlayerSide::None);
    }
    hasBeenModified = false;
    // Checks get the selection by reference and may edit it, so the object returned is the one
    // passed in.
    for (const Validation& check : cachedValidations)
        if (check) hasBeenModified = check(player, *selection);
    return selection;
}

std::shared_ptr<SelectionResult> SelectionModule::GenerateRandomSelection(const MatchPlayerPtr& player,
                                                                          PlayerSide /*side*/) {
    auto selection = std::make_shared<SelectionResult>();
    if (!player) return selection;
    selection->selectionOfPlayerID = player->playerID;
    // Neither path narrows the candidates by condition; the difference lies in the draw, which
    // also applies the AI exclusion list to bots.
    std::shared_ptr<OperatorObject> op =
        IsBot(*player) ? GetRandomOperatorFromCatalog(player, nullptr) : GetNewOperator(player);
    if (!op) return selection;
    selection->selectedOperator = op->itemId();
    AssignNewWeapons(player, *selection, *op);
    // Comes after AssignNewWeapons, which creates the weapon list if it is null and lets the
    // callback see the operator and weapons already chosen.
    if (itemsToAddValidator)
        for (std::string& id : itemsToAddValidator(player, *selection)) selection->selectedWeapons->push_back(std::move(id));
    return selection;
}

std::shared_ptr<OperatorObject> SelectionModule::GetNewOperator(const MatchPlayerPtr& player) {
    return GetRandomOperatorFromCatalog(player, [](const OperatorObject&) { return true; });
}

std::shared_ptr<OperatorObject> SelectionModule::GetRandomOperatorFromCatalog(const MatchPlayerPtr& player,
                                                                             const OperatorCondition& condition) {
    if (!player) return nullptr;
    const bool bot = IsBot(*player);
    // Stays null for human players, and the lookup below treats a null list as excluding nobody.
    const std::vector<std::string>* notForBots = nullptr;
    if (bot && plugin && plugin->gamemodeMatchSettings)
        notForBots = &plugin->gamemodeMatchSettings->operatorsNotSelectableByAI;
    auto listed = [](const std::vector<std::string>* list, const std::string& id) {
        return list && std::find(list->begin(), list->end(), id) != list->end();
    };
    std::vector<std::shared_ptr<OperatorObject>> candidates;
    for (const auto& op : operators) {
        if (!op || !op->operatorServerData) continue;
        const std::string& id = op->itemId();
        if (listed(operatorsTaken.get(), id) || listed(notForBots, id)) continue;
        if (condition && !condition(*op)) continue;
        // A player with no side yet may draw from either side.
        if (player->side != PlayerSide::None && op->operatorServerData->operatorType != player->side) continue;
        candidates.push_back(op);
    }
    if (candidates.empty()) {
        engine::Debug::LogError("(SelectionModule) No operator is left to draw for player " + player->playerID);
        return nullptr;
    }
    // The list is known to be non-empty here. Candidates keep catalogue order, so the same
    // generator state and the same exclusions give the same operator; with no owner left, the
    // first candidate is taken.
    const size_t pick = owner() ? owner()->random().Index(candidates.size()) : 0;
    return candidates[pick];
}

void SelectionModule::AssignNewWeapons(const MatchPlayerPtr& /*player*/, SelectionResult& selection,
                                       const OperatorObject& op) {
    if (!selection.selectedWeapons) selection.selectedWeapons = std::make_shared<std::vector<std::string>>();
    // Searches the live list, so entries added further down are found by later calls.
    auto hasEntry = [&selection](const std::string& id) {
        return std::any_of(selection.selectedAttachments.begin(), selection.selectedAttachments.end(),
                           [&id](const auto& entry) { return entry.first == id; });
    };
    backend::ItemDatabase* db = ItemDatabaseManager::GetDatabase();
    if (db && op.operatorServerData) {
        std::set<ItemType> typesTaken;
        for (const backend::WeaponInvData& assignable : op.operatorServerData->weaponsAssignable) {
            const std::string& id = assignable.weaponID;
            std::shared_ptr<backend::WeaponObject> weapon = db->GetWeaponByID(id);
            // Takes the first assignable weapon of each item type: for types A, A, B the first and
            // third are picked. An id the database does not know is dropped before its type is
            // marked, so a later weapon of that type can still be chosen.
            if (!weapon || !typesTaken.insert(weapon->itemType).second) continue;
            selection.selectedWeapons->push_back(id);
            // Attachments already in the selection win over those stored in the inventory.
            if (hasEntry(id)) continue;
            for (const backend::WeaponInvData& owned : db->weaponInventoryData) {
                if (owned.weaponID != id) continue;
                auto assigned = owned.assignedAttachments.find(op.itemId());
                if (assigned != owned.assignedAttachments.end())
                    selection.selectedAttachments.emplace_back(id, assigned->second);
                // Only the first inventory record with this id counts, even when it holds no
                // attachments for this operator.
                break;
            }
        }
    }
    // Gives every selected weapon an attachment entry, empty where none was found. It also covers
    // ids that were in the list beforehand, and runs even without a database.
    for (const std::string& id : *selection.selectedWeapons)
        if (!hasEntry(id)) selection.selectedAttachments.emplace_back(id, std::vector<std::string>{});
}

}  // namespace quelmark::offline_server
