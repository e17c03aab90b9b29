/*
 * Chooses and creates the in-process server for a game mode. BuiltInModeServers fills the slots,
 * and RegisterOfflineServers moves the table into a service callback. Each request then goes
 * through Create, which picks a slot with For and runs its maker on the owner.
 */
#include "offline_server/offline_server_table.hpp"

#include "engine/log.hpp"
#include "offline_server/offline_bomb_defuse.hpp"
#include "offline_server/offline_ffa.hpp"
#include "offline_server/offline_intel_gather.hpp"
#include "offline_server/offline_secure_the_area.hpp"
#include "offline_server/offline_training.hpp"
#include "offline_server/offline_tutorial.hpp"

namespace quelmark::offline_server {

// Returns a reference into this table, valid only as long as the table is. A mode without its own
// case falls to freeForAll without any message.
const ModeServerMaker& OfflineModeServers::For(MatchGameModeType mode) const {
    switch (mode) {
        case MatchGameModeType::BombDefuse: return bombDefuse;
        case MatchGameModeType::Practice: return training;
        case MatchGameModeType::SecureTheArea: return secureTheArea;
        case MatchGameModeType::IntelGather: return intelGather;
        case MatchGameModeType::Tutorial: return tutorial;
        default: return freeForAll;
    }
}

IMatchServer* OfflineModeServers::Create(engine::GameObject& owner, MatchGameModeType mode) const {
    const ModeServerMaker& maker = For(mode);
    // Calling an empty std::function would throw, so an unfilled slot is caught here.
    if (!maker) {
        engine::Debug::LogError("No in-process match server is available for mode " + MatchGameModeTypeName(mode));
        return nullptr;
    }
    return maker(owner);
}

OfflineModeServers BuiltInModeServers() {
    OfflineModeServers servers;
    servers.bombDefuse = MakeModeServer<OfflineBombDefuseGamemode>();
    servers.training = MakeModeServer<OfflineTrainingGamemode>();
    servers.secureTheArea = MakeModeServer<OfflineSecureTheAreaGamemode>();
    servers.intelGather = MakeModeServer<OfflineIntelGatherGamemode>();
    servers.tutorial = MakeModeServer<OfflineTutorialGamemode>();
    servers.freeForAll = MakeModeServer<OfflineFFAGamemode>();
    return servers;
}

engine::ServiceToken RegisterOfflineServers(OfflineModeServers servers) {
    // The callback owns the table, so it stays available for as long as the service holds the
    // callback. The caller must keep the returned token.
    return engine::RegisterService<StormvaleNetwork::OfflineServerFactoryService>(
        [table = std::move(servers)](engine::GameObject& owner, MatchGameModeType mode) {
            return table.Create(owner, mode);
        });
}

}  // namespace quelmark::offline_server
