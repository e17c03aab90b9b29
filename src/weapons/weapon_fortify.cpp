// Fortify and build input: the fortify control's checks and HUD notices, the switch to the
// zone's build item without switch animations, the build's start, completion and cancel, the
// repeat on a client that watches the owner, and the bot's build from its stand point.

#include <algorithm>

#include "core/services/fortify_services.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

namespace {

constexpr const char* kDroneButton = "SwitchToDrone";
constexpr const char* kCameraButton = "SwitchToCCTV";

// The zone on the collider or one of its parents.
IFortificationZone* ZoneOf(const engine::Collider* collider) {
    return collider ? collider->GetComponentInParent<IFortificationZone>() : nullptr;
}

// A missing entity or movement controller counts as not grappling, so it does not block the
// fortify input. KnockedOut follows the same rule.
bool Grappling(PlayerEntity* e) {
    MovementController* mc = e ? e->movementController.get() : nullptr;
    return mc && mc->_isGrappling();
}

bool KnockedOut(PlayerEntity* e) {
    MovementController* mc = e ? e->movementController.get() : nullptr;
    return mc && mc->isKnockedOut();
}

bool IsBot(PlayerEntity* e) { return e && e->isAI; }

}  // namespace

MatchPlayerPtr WeaponController::localMatchPlayer() const { return StormvaleNetwork::localMatchPlayer(); }

// The ray starts at the body's centre but runs along the head's view, so it is parallel to the
// line of sight rather than on it. Either part falls back to this component's transform. Callers
// use the hit only when this returns true.
bool WeaponController::FortifyRay(engine::RaycastHit& hit) {
    PlayerEntity* e = playerEntity();
    engine::GameObject* centre = e ? e->centerMass.get() : nullptr;
    engine::Transform* head = e ? e->headCamera.get() : nullptr;
    const engine::Vector3 origin = centre ? centre->transform().position() : transform().position();
    const engine::Vector3 direction = head ? head->forward() : transform().forward();
    return engine::Physics::Raycast(origin, direction, hit, checkDistance, static_cast<uint32_t>(interactableLayer));
}

// The text is kept in lastNotice even when there is no HUD to show it.
void WeaponController::ShowFortifyNotice(const std::string& text, int languageKey) {
    lastNotice = text;
    if (GameplayUIManager* hud = CurrentHud()) hud->OnShowCustomInfo(text, nullptr, 0, languageKey);
}

// Only checks and starts the switch; the build itself begins in StartBuilding once useableSwitched
// fires. The call counter rises before the checks, so it counts refused presses too.
void WeaponController::FortifyFromInput() {
    ++fortifyCalls;
    PlayerEntity* e = playerEntity();
    if (!isCurrentlyUsedAndMine() || Grappling(e) || KnockedOut(e) || isFortifying || startDebug) return;
    engine::RaycastHit hit;
    if (!FortifyRay(hit)) return;
    // The local side must be one that fortifies in this mode.
    const MatchPlayerPtr local = localMatchPlayer();
    const IFortifyRules* rules = CurrentFortifyRules();
    if (!local || !rules || !rules->SideMayFortify(static_cast<int32_t>(local->side))) return;
    IFortificationZone* zone = ZoneOf(hit.collider);
    if (!zone || zone->isInAiUse()) return;
    const Fortifications kind = zone->fortificationKind();
    const bool faced = kind == Fortifications::WINDOWBARRICADE || kind == Fortifications::WALLBARRICADE;
    const engine::Vector3 toZone = zone->transform().position() - transform().position();
    // The player must stand on the side the zone's forward points to. With the zone at z 5 facing
    // +z, a player at z 0 gives a dot product of 5 and is refused, while one at z 8 gives -3 and
    // passes. Hatches and other kinds skip this test.
    if (faced && engine::Vector3::Dot(toZone, zone->transform().forward()) > 0) {
        ShowFortifyNotice(kWrongDirectionText, kWrongDirectionKey);
        return;
    }
    // A window barricade that already stands gets past this check, and past the next one as well,
    // since the remaining count matters only for something not yet built.
    if (zone->isConstructed() && (kind == Fortifications::WALLBARRICADE || kind == Fortifications::HATCHBARRICADE)) {
        ShowFortifyNotice(kCannotTearDownText, kCannotTearDownKey);
        return;
    }
    if (!zone->isConstructed() && rules->FortificationsLeft(kind) <= 0) {
        std::string words = Localization::QuickFetch(kNoneLeftKey);
        if (words.empty()) words = kNoneLeftText;
        // The sentence is already translated and joined with the kind's name, so -1 is passed
        // instead of a language key.
        ShowFortifyNotice(words + FortificationsName(kind), -1);
        return;
    }
    // Tested after the notices, so those still appear during a switch, but before the hit is
    // stored, so a running switch keeps the zone it was started for.
    if (IsSwitching()) return;
    KeepFortificationHit(hit);
    hideHUDButtonEvent.Invoke(kDroneButton);
    hideHUDButtonEvent.Invoke(kCameraButton);
    // A refused switch brings the buttons back at once. Otherwise they stay hidden until
    // CompletedBuilding or EndFortifyWithoutBuild shows them.
    if (!SwitchToBuildGadget()) ShowFortifyButtons();
}

// The separate reference lets StartBuilding notice that the collider has gone during the switch,
// which the copied hit alone would not tell.
void WeaponController::KeepFortificationHit(const engine::RaycastHit& hit) {
    fortificationHit = hit;
    fortificationCollider = engine::Ref<engine::Collider>(hit.collider);
}

// A defender gets the camera button only. Anyone else, including an owner that cannot be found,
// gets both buttons, provided this is the local player's controller and not a bot's.
void WeaponController::ShowFortifyButtons() {
    NetworkView* v = view();
    const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
    if (owner && owner->side == PlayerSide::Defender) {
        enableHUDButtonEvent.Invoke(kCameraButton);
    } else if (isCurrentlyUsedAndMine() && !IsBot(playerEntity())) {
        enableHUDButtonEvent.Invoke(kCameraButton);
        enableHUDButtonEvent.Invoke(kDroneButton);
    }
}

// The pending build start is called off even when nothing is being fortified; the rest runs only
// during a fortify, so an ordinary switch does not bring up the buttons.
void WeaponController::EndFortifyWithoutBuild() {
    StopBuildingOnSwitch();
    if (!isFortifying) return;
    isFortifying = false;
    fortificationHit = {};
    fortificationCollider.reset();
    ShowFortifyButtons();
}

// Matches by kind, not by zone, so one build item serves all zones of its kind. A null zone ends
// in the same log line and null result as a missing item.
FortificationUseable* WeaponController::GetBuildGadget(const IFortificationZone* zone) {
    if (zone)
        for (const engine::Ref<FortificationUseable>& f : fortifications)
            if (FortificationUseable* build = f.get(); build && build->fortificationKind() == zone->fortificationKind()) return build;
    engine::Debug::Log("Build Gadget does not exist in Players Inventory");
    return nullptr;
}

// Returns true only once a switch has really begun; the callers use that to undo or report
// failure. The zone is looked up again from the stored collider, so KeepFortificationHit must run
// first.
bool WeaponController::SwitchToBuildGadget() {
    FortificationUseable* gadget = GetBuildGadget(ZoneOf(fortificationCollider.get()));
    if (!gadget || !PlayerStanceCheck(gadget)) return false;
    CancelSwitch(false);
    // A refused switch (an empty build item, no control) must not leave the holder fortifying:
    // fire, reload and every later switch would stay refused.
    const uint64_t before = switchSerial_;
    SwitchUseable(gadget, true, IsBot(playerEntity()));
    // The serial shows whether the switch was taken: 7 before and 7 after means refused.
    if (switchSerial_ == before) return false;
    // The flag keeps a second request from registering the listener twice, which would start the
    // build twice.
    if (!buildingListener_) {
        useableSwitched.AddListener(engine::Delegate<Useable*>::Bind<&WeaponController::StartBuilding>(this));
        buildingListener_ = true;
    }
    isFortifying = true;
    return true;
}

// Judges by the item now in hand, not by the argument, so a switch that ended on something else
// starts no build.
void WeaponController::StartBuilding(Useable* /*item*/) {
    StopBuildingOnSwitch();
    auto* build = dynamic_cast<FortificationUseable*>(currentUseable.get());
    if (!build) return;
    // The zone's collider went while the switch ran: no build, the main item comes back.
    if (!fortificationCollider) {
        fortificationHit = {};
        CompletedBuilding();
        return;
    }
    // One hand-off per build, however often the build item is switched to.
    StopListeningForBuildCompletion(*build);
    // Registered before the interaction starts, so a completion raised inside that call is still
    // heard.
    build->useCompletedEvent().AddListener(engine::Delegate<>::Bind<&WeaponController::CompletedBuilding>(this));
    build->InteractFortification(fortificationHit);
}

// Also serves as the clean-up when the zone has vanished, so buildingCompletedEvent does not prove
// that something was built. The fortifying flag must fall before the last call, because switches
// are refused while it is set.
void WeaponController::CompletedBuilding() {
    if (auto* build = dynamic_cast<FortificationUseable*>(currentUseable.get())) StopListeningForBuildCompletion(*build);
    isFortifying = false;
    ShowFortifyButtons();
    buildingCompletedEvent.Invoke();
    SwitchUseable(nullptr, false, false);
}

// With anything but a build item in hand, only the counter changes.
void WeaponController::CancelFortify() {
    ++cancelFortifyCalls;
    auto* build = dynamic_cast<FortificationUseable*>(currentUseable.get());
    if (!build) return;
    build->CancelBuilding();
    if (auto* popups = GetComponent<PopupController>()) popups->ForcePopupUpdate();
}

// Runs only where the local player is spectating or the entity is a bot. It casts its own ray and
// leaves out the side, direction and remaining-count checks, the notices and the hiding of buttons
// that FortifyFromInput has.
void WeaponController::AltClientFortify() {
    ++altClientFortifyCalls;
    PlayerEntity* e = playerEntity();
    const MatchPlayerPtr local = localMatchPlayer();
    if (!(local && local->spectating) && !IsBot(e)) return;
    if (Grappling(e) || KnockedOut(e) || isFortifying) return;
    engine::RaycastHit hit;
    if (!FortifyRay(hit)) return;
    IFortificationZone* zone = ZoneOf(hit.collider);
    if (!zone || zone->isInAiUse() || IsSwitching()) return;
    KeepFortificationHit(hit);
    SwitchToBuildGadget();
}

// Picks the stand point on the side of the zone where the bot already is. With the zone at the
// origin facing +z and the body centre at (2, 1, 3), the dot product is positive and the point
// lies at z +kBuildStandOffset. A dot product of exactly zero selects the far side of forward.
engine::Vector3 WeaponController::BuildFortificationPosOffset(const IFortificationZone& zone) {
    PlayerEntity* e = playerEntity();
    engine::GameObject* centre = e ? e->centerMass.get() : nullptr;
    const engine::Vector3 from = centre ? centre->transform().position() : transform().position();
    const engine::Vector3 zonePosition = zone.transform().position();
    const engine::Vector3 forward = zone.transform().forward();
    const engine::Vector3 d = (from - (zonePosition + engine::Vector3::up())).normalized();
    return engine::Vector3::Dot(d, forward) > 0 ? zonePosition + forward * kBuildStandOffset
                                                 : zonePosition - forward * kBuildStandOffset;
}

// True means the switch to the build item has begun, not that the build is done.
bool WeaponController::AIFortify(IFortificationZone* zone) {
    PlayerEntity* e = playerEntity();
    if (!IsBot(e) || Grappling(e) || KnockedOut(e) || isFortifying) return false;
    if (zone && !zone->isInAiUse()) {
        const engine::Vector3 stand = BuildFortificationPosOffset(*zone) + engine::Vector3::up();
        const engine::Vector3 target = zone->transform().position() + engine::Vector3::up();
        engine::RaycastHit hit;
        // The line runs from the stand point, not from the bot's present position, with both ends
        // raised by one unit. The hit therefore looks as if the bot already stood there.
        if (engine::Physics::Linecast(stand, target, hit, static_cast<uint32_t>(interactableLayer))) {
            // Marks the zone as taken, which makes FortifyFromInput and AltClientFortify turn it
            // down.
            zone->SetInAiUse(true);
            if (IsSwitching()) return false;
            KeepFortificationHit(hit);
            if (SwitchToBuildGadget()) return true;
        }
    }
    // Raised here although no build began, so listeners must not read it as success.
    buildingCompletedEvent.Invoke();
    isFortifying = false;
    return false;
}

}  // namespace quelmark::weapons
