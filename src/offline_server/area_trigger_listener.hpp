#pragma once
// A mode server's hold on the trigger events of one round-based spawn area: the area's
// spawn-point component (found through the area's spawn-point object) and the handlers added to
// its enter and exit events, removed again by Stop (at the round end and when the server goes).

#include <memory>

#include "engine/event.hpp"
#include "net/replication/spawn_records.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

class AreaTriggerListener {
public:
    using Handler = engine::Delegate<NetworkedObjectPtr>;

    // Stops listening elsewhere, then adds the handlers (an empty exit handler adds none) to the
    // area's component; false when the area has no spawn-point object with that component.
    bool Listen(const SpawnPoint* area, Handler onEnter, Handler onExit = Handler()) {
        Stop();
        auto* spawn = area && area->spawnPointReference ? area->spawnPointReference->GetComponent<OfflineClassicSpawnPoint>()
                                                        : nullptr;
        if (!spawn) return false;
        spawn->onTriggerEnter.AddListener(onEnter);
        if (onExit) spawn->onTriggerExit.AddListener(onExit);
        area_ = engine::Ref<OfflineClassicSpawnPoint>(spawn);
        onEnter_ = std::move(onEnter);
        onExit_ = std::move(onExit);
        return true;
    }
    void Stop() {
        if (OfflineClassicSpawnPoint* spawn = area_.get()) {
            spawn->onTriggerEnter.RemoveListener(onEnter_);
            if (onExit_) spawn->onTriggerExit.RemoveListener(onExit_);
        }
        area_ = engine::Ref<OfflineClassicSpawnPoint>();
    }

private:
    engine::Ref<OfflineClassicSpawnPoint> area_;
    Handler onEnter_;
    Handler onExit_;
};

}  // namespace quelmark::offline_server
