#pragma once
// The in-process match server's modules: each server owns, made in this order at set-up, a
// FortificationModule (the fortifications of each kind still allowed this round, published
// to the client under "fortificationsLeft"), a SelectionModule (keeps or replaces loadout
// picks, random loadouts for bots and for players who picked nothing) and a BotModule (adds
// the match's bots). A server finds them by type (IMatchServer::GetModule<T>()).
//
// Random draws go through the owning server's generator, so a seeded server draws the same
// operators in every run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "engine/object.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::offline_server {

class OfflineFortification;
class OfflineGamemodeBase;
using backend::OperatorObject;

// What every module holds: the owning server, the mode's map data and settings, the match and
// the loopback connection (none when the network manager's match connection is no loopback).
class ModuleBase : public IServerModule {
public:
    IMatchServer* server = nullptr;  // the owning server, which outlives its modules
    std::shared_ptr<IGamemodeData> gamemodeData;
    std::shared_ptr<GamemodeSettings> plugin;
    MatchPtr match;
    engine::Ref<OfflineUnityClient> client;

    ModuleBase(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
               std::shared_ptr<GamemodeSettings> settings);
    ~ModuleBase() override = default;
    ModuleBase(const ModuleBase&) = delete;
    ModuleBase& operator=(const ModuleBase&) = delete;

protected:
    // The owning server while it lives.
    OfflineGamemodeBase* owner() const { return owner_.get(); }
    // Hands a response to the client through the server; false when nothing was sent.
    bool Send(uint16_t tag, std::any payload, int32_t customPlayerId = 0) const;

private:
    engine::Ref<OfflineGamemodeBase> owner_;
};

// Adds bots to the match through the server.
class BotModule : public ModuleBase {
public:
    using BotChoice = std::function<MatchPlayerPtr(const std::vector<MatchPlayerPtr>&)>;

    using ModuleBase::ModuleBase;

    int32_t maxBotsPerPlayer = 5;
    BotChoice getBotToRemoveCb;
    std::vector<MatchPlayerPtr> bots;

    // Stores the choice and adds the bots; gives the module back.
    BotModule& Initialize(BotChoice getBotToRemove);
    // maxBotsPerPlayer bots (clamped to [0, maxPlayers]); nothing once the match has ended.
    void HandleBotAmount();
    // One bot, unless the match already holds maxPlayers players.
    void CreateBot();
    // Removes the chosen bot from the list and from the server (which may refuse: the server
    // core does not remove players).
    void RemoveBot();
};

// When the server's settings allow bots, initialises its bot module with the choice (one
// error when it has none). True when the module was initialised.
bool InitializeServerBots(IMatchServer& server, BotModule::BotChoice choice);

// What every response 7 (MatchSettingsUpdate) of the in-process servers carries: the mode
// settings' custom properties (scores, claimed operators) and the match settings' ones
// ("fortificationsLeft") in one table, since the client replaces its whole table with each.
std::shared_ptr<NetworkHashtable> PublishedMatchProperties(const GamemodeSettings& settings);

// The fortifications of each kind still allowed in the current round.
class FortificationModule : public ModuleBase {
public:
    using FortificationTable = std::map<Fortifications, int32_t>;
    static constexpr int32_t INFINITE_FORTIFICATIONS = -1;
    static constexpr const char* kFortificationsLeftKey = "fortificationsLeft";

    // Reads the allowances from the map data (every kind unlimited when it gives none) and
    // publishes them (game response MatchSettingsUpdate).
    FortificationModule(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
                        std::shared_ptr<GamemodeSettings> settings);

    FortificationTable fortificationsAllowed;
    FortificationTable cachedFortificationsLeft;
    std::function<bool(const MatchPlayer&)> allowFortifyingForPlayer;

    // With reset, the counts left become the allowances. Then publishes the counts.
    void UpdateFortifications(bool resetFortifications);
    // Accounts one build (state true) or removal (false) of the fortification; true when
    // accepted. The fortification itself is left as it is.
    bool ConstructFortification(const MatchPlayerPtr& sender, OfflineFortification* fortification, bool state);
    // The counts as published: member name -> int32, in kind order.
    NetworkHashtable PublishedCounts() const;
    // The name of the kind ("DOORBARRICADE"); "" for a value outside the enumeration.
    static const char* KindName(Fortifications kind);
};

// Keeps loadout picks valid and makes random ones.
class SelectionModule : public ModuleBase {
public:
    using Validation = std::function<bool(const MatchPlayerPtr&, SelectionResult&)>;
    using ItemsToAdd = std::function<std::vector<std::string>(const MatchPlayerPtr&, const SelectionResult&)>;
    using OperatorCondition = std::function<bool(const OperatorObject&)>;

    // Takes the catalogue's operators now.
    SelectionModule(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
                    std::shared_ptr<GamemodeSettings> settings, ItemsToAdd itemsToAdd);

    std::vector<Validation> cachedValidations;
    std::shared_ptr<std::vector<std::string>> operatorsTaken = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<OperatorObject>> operators;
    ItemsToAdd itemsToAddValidator;

    void AddValidationToSelectionOfPlayer(Validation validation);
    // The list object itself becomes the taken list.
    void SetOperatorsTakenRef(std::shared_ptr<std::vector<std::string>> list);
    // A missing or empty pick is replaced by a random one (modified); otherwise every check
    // runs and the last one's answer is the modified flag.
    std::shared_ptr<SelectionResult> ValidateLoadoutSelection(const MatchPlayerPtr& player,
                                                              std::shared_ptr<SelectionResult> selection,
                                                              bool& hasBeenModified);
    // The player's own side decides (the side argument is not consulted). With no operator
    // left to draw the pick keeps an empty operator and no weapons (after one error).
    std::shared_ptr<SelectionResult> GenerateRandomSelection(const MatchPlayerPtr& player, PlayerSide side);
    std::shared_ptr<OperatorObject> GetNewOperator(const MatchPlayerPtr& player);
    // One operator drawn uniformly from the candidates; none (after one error) when there is none.
    std::shared_ptr<OperatorObject> GetRandomOperatorFromCatalog(const MatchPlayerPtr& player,
                                                                 const OperatorCondition& condition);
    void AssignNewWeapons(const MatchPlayerPtr& player, SelectionResult& selection, const OperatorObject& op);
};

}  // namespace quelmark::offline_server
