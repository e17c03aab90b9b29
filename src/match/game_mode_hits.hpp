#pragma once
// The game mode's returned-hit presentation state: the messages being presented, one hit per
// frame. Each message runs as a job of a fixed sequence
// of steps stepped by one long-lived routine of the mode (once after the updates of a frame and
// once at its end), so a message allocates nothing once the jobs have been used.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/services/hit_services.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

// One returned-hit message being presented.
struct HitJob {
    enum class Step : uint8_t {
        Done,
        NextHit,         // take the next hit (then wait a frame)
        Evaluate,        // evaluate it
        HitDone,         // after the hit (a blow on what the local player controls: tell the bots)
        AfterHits,       // find the shooter and choose how the shot is seen
        OutsideShot,     // muzzle flash, tracer and sound of a shooter seen from outside
        OutsideNearHit,  // near-miss test along that tracer
        SpectatedShot,   // muzzle flash and sound of the spectated operator's gun
        TellBots,        // tell the bots of the shot
    };

    std::vector<HitObjectReponsePtr> hits;  // capacity kept between messages
    size_t index = 0;
    MatchPlayerPtr localPlayer;
    // The local player's current controllable when it is a networked one.
    engine::Ref<engine::Component> controllable;
    bool notAShot = false;
    bool blowOnControlled = false;
    engine::Vector3 start;
    engine::Vector3 hit;
    engine::Vector3 normal;
    // The shooter's operator entity and view.
    engine::Ref<engine::Component> shooter;
    engine::Ref<engine::Component> shooterView;

    Step step = Step::Done;
    bool waitsForEndOfFrame = false;
    int64_t readyFrame = 0;  // the frame whose update (or end) resumes the job
};

class HitPresentationState {
public:
    const engine::Vector3 zero{};
    // Messages in arrival order; finished jobs are reused.
    std::deque<HitJob> jobs;
    engine::RoutineHandle runner;
    // The mode as the impacts' bullet-hole source while it lives.
    engine::ServiceToken bulletHoleSource;

    // Messages still being presented.
    size_t runningJobs() const;
    // A finished job, or a new one.
    HitJob& FreeJob();
};

}  // namespace quelmark::match
