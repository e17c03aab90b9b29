#pragma once
// Which in-process match server plays which mode: the table behind the network manager's
// server factory. Bomb defuse, training (Practice), secure-the-area, intel gathering and the
// tutorial have servers of their own; every other mode is played on the free-for-all server.
// A slot left empty gives one error and no server.

#include <functional>

#include "core/services/match_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::offline_server {

// Adds the mode's server component to the network manager's object.
using ModeServerMaker = std::function<IMatchServer*(engine::GameObject& owner)>;

struct OfflineModeServers {
    ModeServerMaker bombDefuse;     // OfflineBombDefuseGamemode
    ModeServerMaker training;       // OfflineTrainingGamemode
    ModeServerMaker secureTheArea;  // OfflineSecureTheAreaGamemode
    ModeServerMaker intelGather;    // OfflineIntelGatherGamemode
    ModeServerMaker tutorial;       // OfflineTutorialGamemode
    ModeServerMaker freeForAll;     // OfflineFFAGamemode: every other mode

    // The slot that serves the mode.
    const ModeServerMaker& For(MatchGameModeType mode) const;
    // The mode's server on the owner; none (after one error) for an empty slot.
    IMatchServer* Create(engine::GameObject& owner, MatchGameModeType mode) const;
};

// The servers of every mode: bomb defuse, training, secure the area, intel gathering, the
// tutorial and free-for-all.
OfflineModeServers BuiltInModeServers();

// Registers the table as the network manager's in-process server factory while the token lives.
[[nodiscard]] engine::ServiceToken RegisterOfflineServers(OfflineModeServers servers);

// A slot that adds a component of type T.
template <class T>
ModeServerMaker MakeModeServer() {
    return [](engine::GameObject& owner) -> IMatchServer* { return owner.AddComponent<T>(); };
}

}  // namespace quelmark::offline_server
