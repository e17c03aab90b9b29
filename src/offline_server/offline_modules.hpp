#pragma once
// The in-process server's modules: the fortification counts, the loadout checks and random
// loadouts, and the bots. Each is made at match set-up with the match, the server, the map
// data and the mode settings.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::offline_server {

class OfflineGamemodeBase;

class ModuleBase : public IServerModule {
public:
    IMatchServer* server = nullptr;
    std::shared_ptr<IGamemodeData> gamemodeData;
    std::shared_ptr<GamemodeSettings> plugin;
    MatchPtr match;
    engine::Ref<OfflineUnityClient> client;

    ModuleBase(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
               std::shared_ptr<GamemodeSettings> settings);
    ~ModuleBase() override = default;
};

class FortificationModule : public ModuleBase {
public:
    // Publishes the counts (response 7) as it is made.
    FortificationModule(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
                        std::shared_ptr<GamemodeSettings> settings);
};

class SelectionModule : public ModuleBase {
public:
    using ItemsToAdd = std::function<std::vector<std::string>(const MatchPlayerPtr&, const SelectionResult&)>;
    ItemsToAdd itemsToAddValidator;

    SelectionModule(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
                    std::shared_ptr<GamemodeSettings> settings, ItemsToAdd itemsToAdd);
};

class BotModule : public ModuleBase {
public:
    int32_t maxBotsPerPlayer = 5;
    std::vector<MatchPlayerPtr> bots;

    BotModule(MatchPtr match, OfflineGamemodeBase& server, std::shared_ptr<IGamemodeData> data,
              std::shared_ptr<GamemodeSettings> settings);
};

}  // namespace quelmark::offline_server
