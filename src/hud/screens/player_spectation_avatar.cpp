/*
 * Ties one strip entry to a player and keeps its icon, border and cross in step with that player.
 * SetPlayer stores the player and runs UpdateInfo, which compares its ID with that of the current
 * controller's player and ends in Highlight or Unhighlight; both draw through Size. OnDisable
 * drops the player, so SetPlayer has to run again before the entry can refresh or take a click.
 */
#include "hud/screens/player_spectation_avatar.hpp"

#include "core/services/controller_interfaces.hpp"
#include "engine/log.hpp"
#include "hud/screens/item_icons.hpp"
#include "net/replication/modifiers.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::hud {

void PlayerSpectationAvatar::Awake() {
    Entity::Awake();
    if (!borderSelectedSprite) borderSelectedSprite = LoadSprite(borderSelectedSpriteAsset);
    if (!borderDefaultSprite) borderDefaultSprite = LoadSprite(borderDefaultSpriteAsset);
    // The authored height has to be read before the first Highlight or Unhighlight, because Size
    // overwrites sizeDelta. A positive defaultSize is kept.
    if (defaultSize <= 0)
        if (engine::Image* image = operatorImage.get()) defaultSize = image->rectTransform().sizeDelta.y;
    // A button on the entry watches its teammate when clicked.
    if (auto* button = GetComponent<engine::Button>())
        button->onClick.AddListener(engine::Delegate<>::Bind<&PlayerSpectationAvatar::SelectPlayer>(this));
}

void PlayerSpectationAvatar::SetPlayer(MatchPlayerPtr p) {
    player = std::move(p);
    UpdateInfo();
    // DeadLook runs again here although UpdateInfo may have called it: UpdateInfo returns early
    // without a ControllerHandler, and its ID comparison can highlight the entry after the dead
    // look was applied.
    if (player && player->spectating)
        DeadLook();
    else if (engine::Image* cross = crossedImage.get())
        cross->gameObject().SetActive(false);
}

void PlayerSpectationAvatar::UpdateInfo() {
    if (!player || !player::ControllerHandler::hasInstance()) return;
    if (player->spectating) DeadLook();
    auto* networked = dynamic_cast<INetworkedController*>(player::ControllerHandler::currentController());
    MatchPlayerPtr current;
    if (networked && networked->TryGetCurrentPlayer(current) && current) {
        if (current->playerID == player->playerID)
            Highlight();
        else
            Unhighlight();
    } else {
        // With no current player to compare against, the border keeps its present state and only
        // the icon below is still refreshed.
        engine::Debug::LogWarning(kNoControllerWarning + player->playerID + " doesn't seem to control an object");
    }
    if (player->selectionResult)
        if (auto op = FindOperator(player->selectionResult->selectedOperator))
            Modifiers::ResizeImageAndAssignSprite(operatorImage.get(), ItemIconSprite(*op));
}

void PlayerSpectationAvatar::SelectPlayer() {
    if (player) player::ControllerHandler::TrySpectating(player);
}

void PlayerSpectationAvatar::DeadLook() {
    if (engine::Image* cross = crossedImage.get()) cross->gameObject().SetActive(true);
    Unhighlight();
}

void PlayerSpectationAvatar::Size(float size, const std::shared_ptr<engine::Sprite>& border) {
    // Width and height get the same value, so icon and border stay square and equally large.
    for (engine::Image* image : {operatorImage.get(), borderImage.get()})
        if (image) image->rectTransform().SetSizeDelta({size, size});
    if (engine::Image* image = borderImage.get()) {
        image->sprite = border;
        image->SetAllDirty();
    }
}

void PlayerSpectationAvatar::Highlight() {
    highlighted_ = true;
    Size(selectedSize, borderSelectedSprite);
}

void PlayerSpectationAvatar::Unhighlight() {
    highlighted_ = false;
    Size(defaultSize, borderDefaultSprite);
}

bool PlayerSpectationAvatar::crossed() const {
    const engine::Image* cross = crossedImage.get();
    return cross && cross->gameObject().activeSelf();
}

void PlayerSpectationAvatar::OnDisable() {
    Entity::OnDisable();
    if (engine::Image* cross = crossedImage.get()) cross->gameObject().SetActive(false);
    player.reset();
    highlighted_ = false;
}

}  // namespace quelmark::hud
