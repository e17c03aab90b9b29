/*
 * Lets an operator lay a trap on the floor ahead and makes a laid trap put a debuff on the players
 * who step into it. While the gadget is held, LateUpdate runs the floor test and moves the preview
 * by its result; Fire starts a routine that repeats the test, waits, and then lays the trap. The
 * handle placedown keeps a second routine from starting meanwhile. The laid trap keeps a list of
 * player ids, one entry per count given, from which leaving and disposal work out what to take
 * back.
 */
#include "gadgets/placement/trap_gadgets.hpp"

#include <algorithm>

#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "engine/time.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "match/match_player_ops.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/operator_controller.hpp"

namespace quelmark::gadgets {

using namespace placement;

namespace {
constexpr const char* kPlayerTag = "PlayerController";

// The tag is read from the collider's own object, so an untagged collider yields none even when a
// player entity sits above it. The entity is looked for on the collider first and then among its
// parents.
player::PlayerEntity* PlayerOf(engine::Collider* other) {
    if (!other || !other->gameObject().CompareTag(kPlayerTag)) return nullptr;
    auto* e = other->GetComponent<player::PlayerEntity>();
    return e ? e : other->GetComponentInParent<player::PlayerEntity>(true);
}
}  // namespace

// ---------------------------------------------------------------- the trap gadget

void MagneticTrapGadget::Awake() {
    GadgetOf::Awake();
    // A spawn that is already set wins; the asset is resolved only to fill an empty one.
    if (!spawn && !spawnAsset.empty()) spawn = AuthoredIdentity(spawnAsset, typeName(), "spawn");
}

void MagneticTrapGadget::OnEnable() {
    GadgetOf::OnEnable();
    // Allows LateUpdate to ask once more to be put away if the stance forbids the gadget.
    isSwitching = false;
}

void MagneticTrapGadget::SwitchedIn() {
    Useable::SwitchingIn();
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(true);
}

void MagneticTrapGadget::SwitchingOutMethod() {
    Useable::SwitchingOutMethod();
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(false);
}

// An allowance without an entry in previewMaterials leaves material null, and the null goes into
// every slot. The new list is as long as the renderer's present one, so a mesh with three material
// slots gets the same material three times.
void MagneticTrapGadget::SetPreviewMaterial(PreviewAllowance allowance) {
    std::shared_ptr<engine::Material> material;
    if (auto it = previewMaterials.find(allowance); it != previewMaterials.end()) material = it->second;
    for (const auto& ref : previewRenderers)
        if (engine::Renderer* r = ref.get()) r->SetMaterials(std::vector<std::shared_ptr<engine::Material>>(r->sharedMaterials.size(), material));
    previewAllowance = allowance;
}

// With the centre of mass at (0, 1, 0), the operator facing +z and placementDistance 1, the result
// is (0, 1, 1). Without a holder it is the gadget's own position.
engine::Vector3 MagneticTrapGadget::StartPoint() const {
    const player::PlayerEntity* e = HolderEntity(*this);
    if (!e) return transform().position();
    const engine::GameObject* centre = e->centerMass.get();
    const engine::Vector3 from = centre ? centre->transform().position() : e->transform().position();
    return from + e->transform().forward() * placementDistance;
}

// The result has two parts: the return value and _hit, which LateUpdate and Placement read right
// after a true. On false, _hit must not be used: the ray may have missed, or it found a floor
// behind something of invalidAreas.
bool MagneticTrapGadget::FloorClear() {
    const engine::Vector3 start = StartPoint();
    if (!engine::Physics::Raycast(start, engine::Vector3::down(), _hit, raycastDistance, validAreas)) return false;
    return !engine::Physics::Linecast(start, _hit.point, invalidAreas);
}

void MagneticTrapGadget::LateUpdate() {
    player::PlayerEntity* e = HolderEntity(*this);
    if (!e) return;
    // Only the holder's own client asks for the switch. isSwitching keeps the request from being
    // repeated every frame until the next enabling.
    if (LocalHolder(*this))
        if (weapons::WeaponController* wc = HolderController(*this); wc && !isSwitching && !wc->PlayerStanceCheck(this)) {
            wc->SwitchUseable(nullptr, false, false);
            isSwitching = true;
        }
    const engine::Vector3 start = StartPoint();
    engine::GameObject* preview = placeablePreview.get();
    const engine::Quaternion rotation = e->transform().rotation();
    if (FloorClear()) {
        // Materials are swapped only when the allowance changes, not every frame.
        if (previewAllowance == PreviewAllowance::Invalid) SetPreviewMaterial(PreviewAllowance::Valid);
        if (preview) {
            preview->transform().SetPosition(_hit.point);
            preview->transform().SetRotation(rotation);
        }
        return;
    }
    // Without a usable floor the preview stays ahead of the operator, at the height of the
    // operator's own position rather than at that of the ray's start.
    if (previewAllowance == PreviewAllowance::Valid) SetPreviewMaterial(PreviewAllowance::Invalid);
    if (preview) {
        preview->transform().SetPosition({start.x, e->transform().position().y, start.z});
        preview->transform().SetRotation(rotation);
    }
}

void MagneticTrapGadget::FixedUpdate() {
    if (!LocalHolder(*this)) return;
    EaseArmContainer(*this, previewAllowance, invalidOffset, validOffset, previewLerpSpeed, engine::Time::fixedDeltaTime());
}

void MagneticTrapGadget::Fire() {
    // Ammo is only tested here; Placement takes it off after the wait.
    if (currentAmmo() <= 0) return;
    if (!placedown) placedown = PlaceGadget();
    Useable::Fire();
}

engine::RoutineHandle MagneticTrapGadget::PlaceGadget() {
    engine::Ref<MagneticTrapGadget> self(this);
    // A bot's held item stays hidden (inactive) on a client that does not watch it, where no
    // routine of its own can run: a bot's placement runs on its entity, as the floor and wall
    // gadget's does (putting the gadget away then does not stop it).
    if (player::PlayerEntity* e = HolderEntity(*this); e && e->isAI) return e->StartRoutine(Placement(self));
    return StartRoutine(Placement(self));
}

engine::Routine MagneticTrapGadget::Placement(engine::Ref<MagneticTrapGadget> self) {
    MagneticTrapGadget* g = self.get();
    player::PlayerEntity* e = g ? HolderEntity(*g) : nullptr;
    // Each early exit clears the handle, because Fire starts nothing while placedown is set.
    if (!e) {
        if (g) g->placedown = {};
        co_return;
    }
    if (!g->FloorClear()) {
        if (!e->isAI) ShowCannotPlace();
        g->placedown = {};
        co_return;
    }
    // A copy is needed: LateUpdate casts into _hit again during the wait, and the trap must go
    // where the floor was when the routine started.
    const engine::RaycastHit hit = g->_hit;
    // This routine does not lift the freeze itself; Deinitialize does.
    if (player::MovementController* mc = HolderMovement(*g)) mc->Set_frozen(true);
    e->SetTriggerAnimator("Deploy", false, true, false, false);
    co_await engine::WaitSeconds{g->placementLength};

    // The gadget may have been destroyed during the wait, so it is resolved again, and the holder
    // is looked up anew below.
    g = self.get();
    if (!g) co_return;
    if (engine::GameObject* preview = g->placeablePreview.get()) preview->SetActive(false);
    // Flat on the surface: its forward along the normal, then a quarter turn about its own x
    // axis puts its up direction there.
    const engine::Vector3 at = hit.point + hit.normal * g->normalMultiplier;
    // LookRotation needs an up direction that is not parallel to its forward. On a level floor the
    // normal is (0, 1, 0) and the dot product 1, so world forward is used; on a 45 degree slope it
    // is about 0.71 and world up serves. The limit of 0.999 lies about 2.6 degrees from vertical.
    const engine::Vector3 up =
        std::fabs(engine::Vector3::Dot(hit.normal, engine::Vector3::up())) > 0.999f ? engine::Vector3::forward() : engine::Vector3::up();
    const engine::Quaternion rotation = engine::Quaternion::LookRotation(hit.normal, up) * engine::Quaternion::Euler(90, 0, 0);
    // Null when spawn is not an ItemObject. Such a trap still comes from the pool below, but is
    // not published.
    const auto item = std::dynamic_pointer_cast<ItemObject>(g->spawn);
    player::PlayerEntity* holder = HolderEntity(*g);
    const NetworkView* holderView = holder && holder->isAI ? holder->view.get() : nullptr;
    if (holderView && item && StormvaleNetwork::hasInstance()) {
        // A bot's trap is the bot's own (its owner decides whom it slows), not this client's
        // player's: it is published under the bot.
        StormvaleNetwork::instance()->InstantiateObject(item, at, rotation, nullptr, holderView->currentPlayerIDHash());
    } else if (Entity* trap = PoolingManager::GetFromPool(g->spawn, true, false, std::nullopt, true, nullptr)) {
        // The publishing call below is given no position or rotation, so the object must already
        // have them.
        trap->transform().SetPosition(at);
        trap->transform().SetRotation(rotation);
        if (StormvaleNetwork::hasInstance() && item) StormvaleNetwork::instance()->InstantiateObject(trap, item, nullptr);
    }
    // Charged after the wait, so a placement stopped before this point costs no ammo.
    g->SetCurrentAmmo(g->currentAmmo() - 1);
    g->SetCurrentAmmoInClip(g->currentAmmoInClip() - 1);
    SwitchAway(*g);
    if (player::PlayerEntity* holder = HolderEntity(*g)) holder->ResetAnimatorTrigger("OutSwitch");
    g->placedown = {};
}

// Undoes what an interrupted Placement leaves behind: the freeze, the preview and the pending
// "Deploy" trigger. The handle is cleared by hand because a stopped routine does not reach its own
// reset.
void MagneticTrapGadget::Deinitialize() {
    if (player::MovementController* mc = HolderMovement(*this)) mc->Set_frozen(false);
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(false);
    if (player::PlayerEntity* e = HolderEntity(*this)) e->ResetAnimatorTrigger("Deploy");
    StopAllRoutines();
    placedown = {};
    Useable::Deinitialize();
}

// ---------------------------------------------------------------- the trap volumes

void TrapVolume::OnTriggerEnter(engine::Collider* other) {
    player::PlayerEntity* p = PlayerOf(other);
    if (!p || !Affects(*p)) return;
    p->ApplyDebuff(debuff());
    const NetworkView* v = p->view.get();
    // Duplicates are meant to be kept: a player entering with two tagged colliders gets two counts
    // and two entries.
    playersInsideMagTrap.push_back(v ? v->playerID : std::string());
}

void TrapVolume::OnTriggerExit(engine::Collider* other) {
    player::PlayerEntity* p = PlayerOf(other);
    if (!p || !Affects(*p)) return;
    p->RemoveDebuff(debuff(), true);
    const NetworkView* v = p->view.get();
    const std::string id = v ? v->playerID : std::string();
    // Erases one entry for the one count just removed. With two entries, the first exit leaves
    // one, which a later exit or DisposeObject settles.
    if (auto it = std::find(playersInsideMagTrap.begin(), playersInsideMagTrap.end(), id); it != playersInsideMagTrap.end())
        playersInsideMagTrap.erase(it);
}

void TrapVolume::DisposeObject() {
    if (!playersInsideMagTrap.empty()) {
        // The local player's operator, once.
        const std::string& me = StormvaleNetwork::playfabId();
        if (!me.empty() && std::find(playersInsideMagTrap.begin(), playersInsideMagTrap.end(), me) != playersInsideMagTrap.end())
            if (auto ops = match::GetObjectsOfType<player::OperatorController>(StreamObjectType::Operator); ops && !ops->empty())
                if (player::PlayerEntity* own = ops->front()->playerEntity.get()) own->RemoveDebuff(debuff(), true);
        // Every bot this client simulates, once for each count the trap gave it.
        for (player::PlayerEntity* bot : engine::FindObjectsOfType<player::PlayerEntity>()) {
            const NetworkView* v = bot->view.get();
            // Bots run by another client are skipped here, since that client takes off their
            // counts itself.
            if (!v || !v->isBotView() || !v->isLocalClientMaintaining()) continue;
            const auto listed = std::count(playersInsideMagTrap.begin(), playersInsideMagTrap.end(), v->playerID);
            for (long i = 0; i < listed; ++i) bot->RemoveDebuff(debuff(), true);
        }
    }
    // Emptied so that the same counts cannot be taken off again by a second disposal.
    playersInsideMagTrap.clear();
    gameObject().SetActive(false);
}

// An unknown owner or victim does not protect anyone: the trap then acts. Two different players
// who both have side None are also enemies here, because the side comparison is skipped for an
// owner without a side.
bool MagTrapPlaceable::Affects(const player::PlayerEntity& player) const {
    const NetworkView* trapView = view.get();
    const NetworkView* playerView = player.view.get();
    const MatchPlayerPtr owner = trapView ? trapView->currentPlayer() : nullptr;
    const MatchPlayerPtr victim = playerView ? playerView->currentPlayer() : nullptr;
    if (owner && victim && owner == victim) return false;
    if (owner && owner->side != PlayerSide::None && victim && owner->side == victim->side) return false;
    return true;
}

void MahirPlaceable::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    // An object without a network view is left unplaced.
    if (view) Place();
}

void MahirPlaceable::Remove() {
    // Listeners run while the object is still active; pooling is allowed again before it is
    // deactivated.
    onRemove.Invoke();
    SetAllowPooling(true);
    gameObject().SetActive(false);
}

}  // namespace quelmark::gadgets
