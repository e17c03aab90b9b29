/*
 * Draws a team card from the bound player's current match state and keeps its health bar in step
 * with damage events. Binding through Render(player) stores the id and sets a first preview and
 * bar; Render() then looks the player up again and picks border, preview and bar by elimination,
 * side and spotted state. The health handlers move the fill between redraws, and fillPlayerID_
 * records whose health it shows, so that a redraw does not refill it. Listeners are added at Start
 * and removed at OnDestroy, since they are bound to this object.
 */
#include "hud/screens/player_avatar_cqb.hpp"

#include "core/event_manager.hpp"
#include "hud/screens/item_icons.hpp"
#include "hud/screens/player_properties.hpp"
#include "net/replication/modifiers.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/health_component.hpp"
#include "player/hitable.hpp"

namespace quelmark::hud {
namespace {

using DamageDelegate = engine::Delegate<std::string, player::StatsPtr>;
using HealthDelegate = engine::Delegate<player::StatsPtr>;
using LoadoutDelegate = engine::Delegate<std::string, std::shared_ptr<SelectionResult>>;

bool IsLocal(const MatchPlayer& p) { return p.playerID == StormvaleNetwork::playfabId(); }
// On the local player's side (none without a local match player: rendered as an enemy).
bool OwnSide(const MatchPlayer& p) { return Modifiers::IsSameTeam(p.side); }
bool IsSpotted(const MatchPlayer& p) { return PlayerBoolProperty(p, "spotted"); }

}  // namespace

// Loads only the sprites that are still empty, so one assigned beforehand is kept. The portrait is
// taken here, before any SetPreview() from this card overwrites the image's sprite.
void PlayerAvatarCQB::Awake() {
    PlayerAvatar::Awake();
    if (!unknownOperator) unknownOperator = LoadSprite(unknownOperatorAsset);
    if (!loading) loading = LoadSprite(loadingAsset);
    if (!eliminated) eliminated = LoadSprite(eliminatedAsset);
    if (!unavailable) unavailable = LoadSprite(unavailableAsset);
    if (!borderMe) borderMe = LoadSprite(borderMeAsset);
    if (!borderOthers) borderOthers = LoadSprite(borderOthersAsset);
    // The preview image may wake after the card: its authored sprite is loaded here if need be.
    if (engine::Image* image = operatorPreview.get()) portrait_ = image->sprite ? image->sprite : LoadSprite(image->spriteAsset);
}

void PlayerAvatarCQB::Start() {
    PlayerAvatar::Start();
    StartListening();
}

void PlayerAvatarCQB::StartListening() {
    // Start() calls this and it is public, so the flag keeps a second call from subscribing the
    // handlers twice.
    if (listening_) return;
    listening_ = true;
    player::OnForeignObjectReceivedDamage::AddGlobalListener(DamageDelegate::Bind<&PlayerAvatarCQB::UpdateHealthBar>(this));
    player::LocalHealthUpdate::AddGlobalListener(HealthDelegate::Bind<&PlayerAvatarCQB::UpdateHealthBarLocal>(this));
    PlayerSelectedLoadout::AddGlobalListener(LoadoutDelegate::Bind<&PlayerAvatarCQB::PlayerSelectedLoadoutEvent>(this));
}

// Names the same three method and object pairs as StartListening(); a listener added there needs
// its removal here, or the event would keep a delegate to a destroyed card. Clearing the flag lets
// the card subscribe again.
void PlayerAvatarCQB::StopListening() {
    if (!listening_) return;
    listening_ = false;
    player::OnForeignObjectReceivedDamage::RemoveGlobalListener(DamageDelegate::Bind<&PlayerAvatarCQB::UpdateHealthBar>(this));
    player::LocalHealthUpdate::RemoveGlobalListener(HealthDelegate::Bind<&PlayerAvatarCQB::UpdateHealthBarLocal>(this));
    PlayerSelectedLoadout::RemoveGlobalListener(LoadoutDelegate::Bind<&PlayerAvatarCQB::PlayerSelectedLoadoutEvent>(this));
}

void PlayerAvatarCQB::OnDestroy() {
    PlayerAvatar::OnDestroy();
    StopListening();
}

void PlayerAvatarCQB::SetPreview(const std::shared_ptr<engine::Sprite>& sprite) {
    if (engine::Image* image = operatorPreview.get()) {
        image->sprite = sprite;
        image->SetAllDirty();
    }
}

void PlayerAvatarCQB::SetBorder(const std::shared_ptr<engine::Sprite>& sprite) {
    if (engine::Image* image = borderImage.get()) {
        image->sprite = sprite;
        image->SetAllDirty();
    }
}

void PlayerAvatarCQB::ShowHealthBar(bool shown) {
    if (engine::Image* bar = healthFiller.get()) bar->gameObject().SetActive(shown);
}

void PlayerAvatarCQB::SetHealthFill(float fill) {
    if (engine::Image* bar = healthFiller.get()) bar->SetFillAmount(fill);
}

bool PlayerAvatarCQB::healthBarShown() const {
    const engine::Image* bar = healthFiller.get();
    return bar && bar->gameObject().activeSelf();
}

void PlayerAvatarCQB::Render(const MatchPlayerPtr& player) {
    PlayerAvatar::Render(player);
    // The base call has already reset the card through the virtual Disable(), so nothing is left
    // to draw.
    if (!player) return;
    if (player->spectating) {
        SetPreview(eliminated);
        return;
    }
    // An enemy's operator and health stay hidden until the "spotted" property is true. Without a
    // local match player everybody counts as an enemy here.
    if (!OwnSide(*player) && !IsSpotted(*player)) {
        SetPreview(unknownOperator);
        ShowHealthBar(false);
        return;
    }
    ShowHealthBar(true);
}

void PlayerAvatarCQB::Render() {
    const MatchPlayerPtr p = associatedPlayer();
    if (!p) {
        // A player who left meanwhile: the card is reset.
        if (!associatedPlayerID.empty()) {
            // The id is still set but matches nobody in the match; Disable() clears it, so the
            // next redraw takes the unbound path below.
            Disable();
            return;
        }
        SetBorder(borderOthers);
        SetPreview(unavailable);
        return;
    }
    SetBorder(IsLocal(*p) ? borderMe : borderOthers);
    // Elimination is tested before side and spotted state, so an eliminated player shows the same
    // preview to both teams.
    if (p->spectating) {
        SetPreview(eliminated);
        ShowHealthBar(false);
    } else if (OwnSide(*p)) {
        ShowOperatorIcon(p);
        // A redraw mid-round (any change of the match's properties redraws the overlay) keeps
        // the bar at the bound player's last known health; only a card newly bound starts full.
        if (fillPlayerID_ != associatedPlayerID) {
            // For example, with the fill at 0.4 for player A, a redraw for A leaves 0.4; once the
            // card is bound to B the ids differ and the bar starts at 1.
            SetHealthFill(1);
            fillPlayerID_ = associatedPlayerID;
        }
        ShowHealthBar(true);
    } else if (!IsSpotted(*p)) {
        SetPreview(unknownOperator);
        ShowHealthBar(false);
    } else {
        ShowOperatorIcon(p);
    }
}

void PlayerAvatarCQB::ShowOperatorIcon(const MatchPlayerPtr& player) {
    if (!player) return;
    // No selection yet means the player has not picked, which is kept apart from a pick the
    // catalogue does not know.
    if (!player->selectionResult) {
        SetPreview(loading);
        return;
    }
    const std::shared_ptr<backend::OperatorObject> op = FindOperator(player->selectionResult->selectedOperator);
    std::shared_ptr<engine::Sprite> icon = op ? ItemIconSprite(*op) : nullptr;
    // Only a known operator without an icon falls back to the portrait; an unknown one gets
    // unknownOperator on the next line.
    if (op && !icon) icon = portrait_;
    SetPreview(op ? icon : unknownOperator);
}

// A light update that changes the preview of an eliminated player only; border and bar wait for
// the next Render().
void PlayerAvatarCQB::UpdatePlayerAvatar() {
    const MatchPlayerPtr p = associatedPlayer();
    if (!p) {
        if (!associatedPlayerID.empty()) Disable();
        return;
    }
    if (p->spectating) SetPreview(eliminated);
}

// Swaps the preview alone and checks neither side nor the "spotted" property, so the caller
// decides when the operator may be revealed.
void PlayerAvatarCQB::Spotted() {
    const MatchPlayerPtr p = associatedPlayer();
    if (!p) {
        if (!associatedPlayerID.empty()) Disable();
        return;
    }
    ShowOperatorIcon(p);
}

void PlayerAvatarCQB::Disable() {
    PlayerAvatar::Disable();
    SetBorder(borderOthers);
    SetPreview(unavailable);
    SetHealthFill(1);
    // Forgetting the owner makes a later binding start with a full bar, even when the same player
    // returns to this card.
    fillPlayerID_.clear();
    ShowHealthBar(false);
}

void PlayerAvatarCQB::UpdateHealthBar(std::string playerID, player::StatsPtr health) {
    if (!health || associatedPlayerID.empty() || playerID != associatedPlayerID) return;
    const MatchPlayerPtr p = associatedPlayer();
    // Damage to an unspotted enemy is dropped, so the fill gives away nothing about that player's
    // health.
    if (!p || !(OwnSide(*p) || IsSpotted(*p))) return;
    // A maximum of zero would divide by zero, so the fill then stays as it was.
    if (health->maxAmount > 0) SetHealthFill(health->currentAmount() / health->maxAmount);
    // Marks the fill as belonging to this player; otherwise the first Render() after the hit would
    // set the bar back to full.
    fillPlayerID_ = associatedPlayerID;
}

void PlayerAvatarCQB::UpdateHealthBarLocal(player::StatsPtr health) {
    if (!health || associatedPlayerID.empty()) return;
    const MatchPlayerPtr p = associatedPlayer();
    // This event carries no player id, so the bound player is compared with the local one instead.
    if (!p || !IsLocal(*p)) return;
    if (health->maxAmount > 0) SetHealthFill(health->currentAmount() / health->maxAmount);
    fillPlayerID_ = associatedPlayerID;
}

void PlayerAvatarCQB::PlayerSelectedLoadoutEvent(std::string playerID, std::shared_ptr<SelectionResult> /*selection*/) {
    if (associatedPlayerID.empty() || playerID != associatedPlayerID) return;
    // The player is looked up first because Render() would reset the card if that player had left.
    // Render() is virtual, so a derived card redraws its additions as well.
    if (associatedPlayer()) Render();
}

}  // namespace quelmark::hud
