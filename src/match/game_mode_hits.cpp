// The game mode's returned-hit presentation: the hits of a message one per frame, their hit
// spheres and impacts, the shooter's tracer and muzzle flash, near misses and the bots' calls.

#include "match/game_mode_hits.hpp"

#include <array>
#include <span>

#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "core/pooling.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "player/hit_sphere.hpp"
#include "match/match_player_ops.hpp"
#include "net/replication/network_view.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::match {

namespace {

constexpr size_t kMaxNearHitColliders = 128;
constexpr const char* kFireSound = "Fire";

bool IsBlow(TypeOfHit type) {
    return type == TypeOfHit::Melee || type == TypeOfHit::Knife;
}
// Shots and blows are not opposites. A type in neither group still counts as "not a shot" in
// HitDone, so it rules out the tracer and muzzle flash for its whole message.
bool IsShot(TypeOfHit type) {
    return type == TypeOfHit::Shot || type == TypeOfHit::Shotgun;
}

// A vector left out of the message becomes a default Vector3, so the callers need no null check.
engine::Vector3 Decoded(const std::shared_ptr<Vector3Short>& v) {
    return v ? v->GetVector3() : engine::Vector3{};
}

// A null component or a controller without networking gives null, and Evaluate then never takes a
// blow as landing on the controlled object.
NetworkView* ViewOfController(const engine::Component* controllable) {
    auto* networked = dynamic_cast<const INetworkedController*>(controllable);
    return networked ? dynamic_cast<NetworkView*>(networked->view()) : nullptr;
}

// The view that owns a component's object: its own, else the nearest parent's.
NetworkView* OwningView(const engine::Component& c) {
    return c.GetComponentInParent<NetworkView>(true);
}

// A player's view is this client's: its own operator, or a bot this client runs.
bool OwnedHere(const NetworkView* view) {
    return view && (view->isMine() || view->isLocalClientMaintaining());
}

bool IsBot(const engine::Component& entity, const NetworkView* view) {
    return entity.GetComponent<AIEntity>() != nullptr || (view && view->isBotView());
}

IHeldItemHolder* WeaponsOf(const engine::Component* entity) {
    auto* op = dynamic_cast<const IOperatorEntity*>(entity);
    return op ? dynamic_cast<IHeldItemHolder*>(op->weaponControllerComponent()) : nullptr;
}

// The identity number of the shooter's operator (the entity, else the entity on its view's
// object); 0 when it has none. The bots match it against their own identities.
int32_t ShooterIdentityHash(const HitJob& job) {
    auto* entity = dynamic_cast<Entity*>(job.shooter.get());
    if (!entity)
        if (engine::Component* view = job.shooterView.get()) entity = view->GetComponent<Entity>();
    return entity && entity->identityType ? entity->identityType->addressableHashTableID : 0;
}

// The sender's operator view: through the player's spawn records (no list is made), else
// among the registered views.
NetworkView* OperatorView(const Match& match, const std::string& senderID) {
    // A player with the right id but no operator view does not end the search: the loop goes on,
    // and the registered views are asked last. Null players and null objects are passed over.
    for (const MatchPlayerPtr& player : match.players) {
        if (!player || player->playerID != senderID) continue;
        for (const auto& object : player->attachedObjects) {
            NetworkView* view = object ? ViewOf(*object) : nullptr;
            if (view && view->objectType == StreamObjectType::Operator) return view;
        }
    }
    return GetObjectOfType(senderID, StreamObjectType::Operator);
}

// Asked during the updates of frame 100, a next-frame wait is ready in frame 101 and an
// end-of-frame wait at the end of 100. Asked during the end-of-frame pass of 100, both are ready
// in 101, but in different passes, because StepDueJobs also compares waitsForEndOfFrame.
void Wait(HitJob& job, HitJob::Step next, bool endOfFrame, bool duringEndOfFrame) {
    job.step = next;
    job.waitsForEndOfFrame = endOfFrame;
    const int64_t frame = engine::Time::frameCount();
    // A next-frame wait resumes in the following frame; an end-of-frame wait at the end of this
    // one (or of the next, when the end of this one is already being stepped).
    job.readyFrame = endOfFrame ? frame + (duringEndOfFrame ? 1 : 0) : frame + 1;
}

// Done is what marks a slot as free for FreeJob. The references are let go here so that an idle
// slot does not hold on to a past message's records or players; OnHitObject sets the other
// starting values on reuse.
void Finish(HitJob& job) {
    job.step = HitJob::Step::Done;
    job.hits.clear();
    job.localPlayer.reset();
    job.controllable = nullptr;
    job.shooter = nullptr;
    job.shooterView = nullptr;
}

// Takes a muzzle flash from the pool and hangs it at the muzzle; the muzzle becomes the start.
void PlaceMuzzleFlash(const GameMode& mode, HitJob& job, engine::Transform& muzzle) {
    // Moved before the pool is asked, so the tracer, the near-hit check and the report to the bots
    // start at the muzzle even when no flash could be taken.
    job.start = muzzle.position();
    Entity* flash = PoolingManager::GetFromPool(mode.muzzleFlashID, true, false, std::nullopt, true, nullptr);
    if (!flash) return;
    engine::Transform& t = flash->transform();
    t.SetPositionAndRotation(muzzle.position(), muzzle.rotation());
    t.SetParent(&muzzle, true);
}

// Draws a single line for the whole message. job.hit holds the last decoded hit by then, so a
// message of three shots gets its line to the third.
void DrawTracer(const GameMode& mode, const HitJob& job) {
    Entity* tracer =
        PoolingManager::GetFromPool(mode.projectileTracerID, true, false, std::nullopt, true, nullptr);
    if (!tracer) return;
    auto* line = tracer->GetComponentInChildren<engine::LineRenderer>(true);
    if (!line) return;
    const std::array<engine::Vector3, 2> points{job.start, job.hit};
    line->SetPositions(points.data(), points.size());
}

// Runs the job's steps until it waits or ends.
void StepJob(GameMode& mode, HitJob& job, bool duringEndOfFrame) {
    using Step = HitJob::Step;
    // Each turn runs one step. A break leaves just the switch, so the next step follows in the
    // same frame; a return gives control back, either until the wait is over or for good once the
    // job is Done.
    while (true) {
        switch (job.step) {
            case Step::Done:
                return;

            case Step::NextHit: {
                if (job.index >= job.hits.size()) {
                    job.step = Step::AfterHits;
                    break;
                }
                const HitObjectReponse* h = job.hits[job.index].get();
                // A null entry costs no frame and does not set notAShot, so the other hits still
                // decide what happens after the list.
                if (!h) {
                    engine::Debug::LogError("hit object is null in frame delay on gamemode");
                    ++job.index;
                    break;
                }
                job.start = Decoded(h->rootPosition);
                job.hit = Decoded(h->position);
                job.normal = Decoded(h->normalPosition);
                // For two shots arriving in frame 100, the first is decoded at once and evaluated
                // in 101, where the second is decoded too. The second is evaluated in 102, and the
                // job goes on to AfterHits in that same frame.
                Wait(job, Step::Evaluate, false, duringEndOfFrame);
                return;
            }

            case Step::Evaluate: {
                const HitObjectReponse& h = *job.hits[job.index];
                const bool first = job.index == 0;
                // Silent: a blow after the first of the message, and the hits sent by the local
                // player or by a bot this client runs.
                AIManager* bots = AIManager::instance();
                const bool sentHere = (job.localPlayer && h.senderID == job.localPlayer->playerID) ||
                                      (bots && bots->IsAIControlledByLocalClient(h.senderID));
                // The first melee hit of a message always sounds, even when it was sent from here,
                // because the next line overrides this one. A first knife hit sent from here stays
                // silent, and so does any blow at index 1 or later.
                bool allowSound = !(IsBlow(h.typeOfHit) && !first) && !sentHere;
                if (h.typeOfHit == TypeOfHit::Melee && first) allowSound = true;

                ImpactMaterial material = ImpactMaterial::CONCRETE;
                if (!mode.ExecuteHitSphere(h.typeOfHit, job.hit, job.normal, h.weaponID, h.damage, material,
                                           allowSound)) {
                    // An unknown weapon or a missing radius ends the whole message: the remaining
                    // hits, the tracer and the report to the bots are all dropped.
                    Finish(job);
                    return;
                }
                const NetworkView* controlled = ViewOfController(job.controllable.get());
                // Written for every hit before HitDone reads it, so a value from an earlier hit or
                // from the slot's previous job cannot carry over.
                job.blowOnControlled =
                    IsBlow(h.typeOfHit) && controlled && controlled->objectID == h.gameobjectID;
                if (job.blowOnControlled) {
                    Wait(job, Step::HitDone, false, duringEndOfFrame);
                    return;
                }
                job.step = Step::HitDone;
                break;
            }

            case Step::HitDone: {
                const HitObjectReponse& h = *job.hits[job.index];
                // The bots hear of this blow here, one frame after its sphere, because a blow also
                // sets notAShot and the job then ends before TellBots.
                if (job.blowOnControlled) {
                    if (AIManager* bots = AIManager::instance())
                        bots->HitImpactTrigger(job.start, job.hit, 0, true);
                }
                // One such hit decides for the whole message: two shots and a knife hit end at
                // AfterHits without any shot presentation. The flag is cleared only when
                // OnHitObject starts a new job.
                if (!IsShot(h.typeOfHit)) job.notAShot = true;
                // Only the normal is cleared. start and hit must keep the last decoded values,
                // since the tracer, the near-hit check and the report to the bots use them after
                // the list is done.
                job.normal = engine::Vector3{};
                ++job.index;
                job.step = Step::NextHit;
                break;
            }

            case Step::AfterHits: {
                Match* match = mode.match();
                if (job.notAShot || !match) {
                    Finish(job);
                    return;
                }
                // The first entry that is not null names the sender for the whole message. An
                // empty or all-null list leaves this null, so no view is found and the job
                // finishes below.
                const HitObjectReponse* firstHit = nullptr;
                for (const auto& h : job.hits)
                    if (h) {
                        firstHit = h.get();
                        break;
                    }
                NetworkView* view = firstHit ? OperatorView(*match, firstHit->senderID) : nullptr;
                auto* shooter =
                    view ? dynamic_cast<engine::Component*>(view->GetComponent<IOperatorEntity>()) : nullptr;
                if (!shooter) {
                    Finish(job);
                    return;
                }
                job.shooter = shooter;
                job.shooterView = view;
                AIManager* bots = AIManager::instance();
                if (bots && IsBot(*shooter, view))
                    bots->VoiceCallout(VoiceCalloutType::HostileEngagement, shooter, job.localPlayer);

                // What the local player looks through: the shooter's own body, or another view.
                const bool shooterIsControlled =
                    job.controllable && &job.controllable->gameObject() == &view->gameObject();
                IHeldItemHolder* weapons = WeaponsOf(shooter);
                // Three ways on from here. A shooter seen from outside with a third-person item
                // gets flash, tracer, sound and near-hit check; a controlled shooter whose view is
                // not this client's and who holds a gun gets flash and sound; anyone else, such as
                // the local player's own operator, goes straight to TellBots.
                if (!shooterIsControlled && weapons && weapons->thirdPersonHeldItem()) {
                    Wait(job, Step::OutsideShot, true, duringEndOfFrame);
                    return;
                }
                HeldItem* held = weapons ? weapons->heldItem() : nullptr;
                if (held && !held->isGun()) held = nullptr;
                if (shooterIsControlled && !view->isMine() && held) {
                    Wait(job, Step::SpectatedShot, true, duringEndOfFrame);
                    return;
                }
                Wait(job, Step::TellBots, false, duringEndOfFrame);
                return;
            }

            case Step::OutsideShot: {
                // Looked up again instead of being carried over from AfterHits, because the
                // shooter or its weapons may have changed by the end of the frame. Without them
                // the effects are skipped, but the later steps still run.
                IHeldItemHolder* weapons = WeaponsOf(job.shooter.get());
                if (weapons) {
                    if (engine::Transform* muzzle = weapons->thirdPersonMuzzle())
                        PlaceMuzzleFlash(mode, job, *muzzle);
                    DrawTracer(mode, job);
                    weapons->PlayTPGunSound(kFireSound);
                }
                Wait(job, Step::OutsideNearHit, false, duringEndOfFrame);
                return;
            }

            case Step::OutsideNearHit:
                // start is the third-person muzzle if there was one, else the position decoded
                // from the message, so this must come after OutsideShot.
                mode.CheckNearHit(job.start, job.hit);
                Wait(job, Step::TellBots, false, duringEndOfFrame);
                return;

            case Step::SpectatedShot: {
                IHeldItemHolder* weapons = WeaponsOf(job.shooter.get());
                HeldItem* held = weapons ? weapons->heldItem() : nullptr;
                // The gun is checked a second time, as the held item can change between choosing
                // this step and running it.
                if (held && held->isGun()) {
                    if (engine::Transform* muzzle = held->GunMuzzle())
                        PlaceMuzzleFlash(mode, job, *muzzle);
                    weapons->PlayFPGunSound(kFireSound);
                }
                Wait(job, Step::TellBots, false, duringEndOfFrame);
                return;
            }

            case Step::TellBots: {
                if (AIManager* bots = AIManager::instance()) {
                    // Last step of every shot message that found its shooter. The identity is read
                    // now, while job.shooter and job.shooterView are still set; Finish clears
                    // both.
                    bots->HitImpactTrigger(job.start, job.hit, ShooterIdentityHash(job), false);
                }
                Finish(job);
                return;
            }
        }
    }
}

// Steps the jobs due now: after the updates of a frame, or at its end.
void StepDueJobs(GameMode& mode, bool endOfFrame) {
    const int64_t frame = engine::Time::frameCount();
    auto& jobs = mode.hitState.jobs;
    // Index walk: a job started while stepping lands at the back and keeps the references.
    for (size_t i = 0; i < jobs.size(); ++i) {
        HitJob& job = jobs[i];
        // A job whose frame has already passed still counts as due, so a late pass delays it but
        // does not lose it. A job started during this pass is ready in the next frame at the
        // earliest and is left alone until then.
        if (job.step == HitJob::Step::Done || job.waitsForEndOfFrame != endOfFrame || job.readyFrame > frame)
            continue;
        StepJob(mode, job, endOfFrame);
    }
}

engine::Routine HitRunner(engine::Ref<GameMode> mode) {
    // The routine never stops for lack of jobs, so one runner serves all later messages. The mode
    // can go away during either wait, which is why it is tested again after each one before being
    // used.
    while (mode) {
        co_await engine::NextFrame{};
        if (!mode) break;
        StepDueJobs(*mode, false);
        co_await engine::WaitEndOfFrame{};
        if (!mode) break;
        StepDueJobs(*mode, true);
    }
}

}  // namespace

// ---------------------------------------------------------------- state

size_t HitPresentationState::runningJobs() const {
    size_t n = 0;
    for (const HitJob& job : jobs) n += job.step != HitJob::Step::Done;
    return n;
}

// The slot comes back still marked Done, so the caller must set its step before asking for
// another, or both would get the same one. The list grows only when every slot is busy.
HitJob& HitPresentationState::FreeJob() {
    for (HitJob& job : jobs)
        if (job.step == HitJob::Step::Done) return job;
    return jobs.emplace_back();
}

// ---------------------------------------------------------------- the mode's operations

void GameMode::FillBulletHoles() {
    for (auto& hole : bulletHoles)
        hole = PoolingManager::GetFromPool<BulletHoleEntity>(bulletHoleIdentity, true, false, true, nullptr);
    // GetBulletHole steps forward before it reads, so -1 makes slot 0 the first one handed out.
    _bulletIterator = -1;
    hitState.bulletHoleSource =
        engine::RegisterService<IBulletHoleSource>(static_cast<IBulletHoleSource*>(this));
}

void GameMode::OnHitObject(const std::vector<HitObjectReponsePtr>& hitObjects) {
    HitJob& job = hitState.FreeJob();
    // The job keeps its own list because it runs on over later frames, after the caller's vector
    // may be gone.
    job.hits.assign(hitObjects.begin(), hitObjects.end());
    job.index = 0;
    job.localPlayer = localPlayer();
    IController* current = player::ControllerHandler::currentController();
    // Fixed when the message arrives: changing controller while the hits play does not change
    // which object counts as controlled. A controller that is not networked is stored as null.
    job.controllable = dynamic_cast<INetworkedController*>(current) ? dynamic_cast<engine::Component*>(current) : nullptr;
    job.notAShot = false;
    job.start = job.hit = job.normal = hitState.zero;
    job.shooter = nullptr;
    job.shooterView = nullptr;
    job.step = HitJob::Step::NextHit;
    // The first step runs at once, inside this call. An empty message therefore finishes here and
    // does not start the runner.
    StepJob(*this, job, false);
    if (job.step != HitJob::Step::Done && !hitState.runner) hitState.runner = StartRoutine(HitRunner(this));
}

bool GameMode::ExecuteHitSphere(TypeOfHit typeOfHit, engine::Vector3 hit, engine::Vector3 normal,
                                const std::string& weaponID, float damage, ImpactMaterial& material,
                                bool allowSound) {
    std::shared_ptr<ItemObject> item = ItemCatalogue().GetItemFromIDSync(weaponID);
    // The cast gives null both for an id the catalogue does not know and for an item that is not a
    // weapon, so one check covers the two.
    auto* weapon = dynamic_cast<backend::WeaponObject*>(item.get());
    if (!weapon) {
        engine::Debug::LogErrorf(
            "Returned hit with weapon {} that is not in the catalogue; the message's other hits are skipped",
            weaponID);
        return false;
    }
    auto radius = weapon->hitSphereRadius.find(typeOfHit);
    if (radius == weapon->hitSphereRadius.end()) {
        engine::Debug::LogErrorf(
            "Weapon {} has no hit-sphere radius for hit type {}; the message's other hits are skipped",
            weaponID, static_cast<int32_t>(typeOfHit));
        return false;
    }
    auto* sphere = PoolingManager::GetFromPool<player::HitSphere>(hitSphereID, true, false, true, nullptr);
    if (!sphere) return true;  // the pool logged it; the next hit still runs
    sphere->typeOfHit = typeOfHit;
    sphere->SetPosition(hit);
    // Position and radius belong to this hit and must be set before Evaluate, as the sphere comes
    // from a pool and may have served another hit.
    sphere->radius = radius->second;
    sphere->Evaluate(damage, normal, material, typeOfHit, allowSound);
    return true;
}

void GameMode::SpawnBulletImpact(TypeOfHit type, engine::Vector3 hitPosition, engine::Vector3 normal,
                                 ImpactMaterial material, bool isBreakable) {
    const IdentityPtr* identity = nullptr;
    // Shotgun hits on flesh skip the shared shotgun effect and use the material table like other
    // types.
    if (type == TypeOfHit::Shotgun && material != ImpactMaterial::MEAT) {
        identity = &tempShotgunImpact;
    } else {
        auto it = bulletImpactID.find(material);
        // A material with no entry, or with an empty identity, falls back to concrete. If concrete
        // is missing as well, identity stays null or empty and the error below is logged.
        if (it == bulletImpactID.end() || !it->second) it = bulletImpactID.find(ImpactMaterial::CONCRETE);
        if (it != bulletImpactID.end()) identity = &it->second;
    }
    if (!identity || !*identity) {
        engine::Debug::LogErrorf("No impact effect for surface material {}", static_cast<int32_t>(material));
        return;
    }
    auto* impact = PoolingManager::GetFromPool<ImpactEntity>(*identity, true, false, true, nullptr);
    if (!impact) return;
    engine::Transform& t = impact->transform();
    // Lifted slightly off the surface and turned to face into it. For a hit at (0, 0, 5) with
    // normal (0, 0, -1), the effect sits at z 4.999 and looks towards z 6.
    t.SetPosition(hitPosition + normal * 0.001f);
    t.LookAt(hitPosition - normal);
    impact->PlaySound();
    if (material != ImpactMaterial::MEAT && !isBreakable) impact->HandleBulletHole();
}

BulletHoleEntity* GameMode::GetBulletHole() {
    // Hands the slots out in a ring, so the one used longest ago comes next. With a count of 10,
    // index 8 gives 9, and index 9 gives 0 because 10 > 9.
    _bulletIterator = _bulletIterator + 1 > kBulletHoleCount - 1 ? 0 : _bulletIterator + 1;
    return bulletHoles[static_cast<size_t>(_bulletIterator)].get();
}

void GameMode::RemoveAllBulletholes() {
    for (auto& hole : bulletHoles)
        if (hole) hole->DisableHole();
}

void GameMode::CheckNearHit(engine::Vector3 sourcePosition, engine::Vector3 hitPosition) {
    // Both buffers are shared by all calls to avoid allocating, so a nested call would overwrite
    // entries still being walked. Each collider adds at most one entry to reached, so it cannot
    // fill up before colliders does.
    static std::array<engine::Collider*, kMaxNearHitColliders> colliders{};
    static std::array<const engine::Component*, kMaxNearHitColliders> reached{};
    const int count = engine::Physics::OverlapCapsule(sourcePosition, hitPosition, nearHitRadius,
                                                      std::span<engine::Collider*>(colliders),
                                                      static_cast<uint32_t>(nearHitLayerCheck));
    size_t reachedCount = 0;
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = colliders[static_cast<size_t>(i)];
        if (!collider) continue;
        IOperatorEntity* player = collider->GetComponentInParent<IOperatorEntity>(true);
        auto* entity = dynamic_cast<engine::Component*>(player);
        if (!entity) continue;
        // A player with several colliders in the capsule is reached once.
        bool seen = false;
        for (size_t k = 0; k < reachedCount && !seen; ++k) seen = reached[k] == entity;
        if (seen) continue;
        // Recorded before the ownership test, so a player run by another client is also looked up
        // just once.
        reached[reachedCount++] = entity;
        const NetworkView* view = OwningView(*entity);
        if (!OwnedHere(view)) continue;
        // A bot learns only where the shot came from, through its behavior tree, and a bot without
        // a tree gets nothing. Other players get both ends of the shot.
        if (auto* bot = entity->GetComponent<AIEntity>()) {
            if (BehaviorTree* tree = bot->behaviorTree()) tree->SendEvent("Impact", sourcePosition);
        } else {
            player->OnNearHit(sourcePosition, hitPosition);
        }
    }
}

}  // namespace quelmark::match
