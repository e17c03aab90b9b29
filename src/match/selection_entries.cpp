/*
 * Fills and updates the small widgets of the pre-round selection screen from catalogue items,
 * spawn points and match players. Taps on operator cards and loadout tabs go back to the owning
 * stage, which holds the current choice, while a spawn button runs a camera fade on its stage and
 * commits the choice at the fade's middle. Widgets are reused, so the Setup() methods switch the
 * object on and overwrite what the last use left, and click listeners are dropped before new ones
 * are added. Status rows find their player by the id stored in them, where an empty id means a
 * free row.
 */
#include "match/selection_entries.hpp"

#include <limits>
#include <string>

#include "backend/item_database_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "match/selection_stages.hpp"
#include "match/selection_ui_manager.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}
// The catalogue item of the selection's operator, or none.
std::shared_ptr<ItemObject> OperatorItem(const std::shared_ptr<SelectionResult>& result) {
    // A player who has not picked yet has an empty operator id; that counts as no item here and is
    // not looked up.
    if (!result || result->selectedOperator.empty()) return nullptr;
    return backend::ItemDatabaseManager::GetItemFromIDSync(result->selectedOperator);
}
}  // namespace

IdentityPtr LoadSelectionIdentity(const engine::AssetReference& ref, const char* owner, const char* what) {
    return LoadAuthoredIdentity(ref, owner, what);
}

void ShowItemIcon(engine::Image* image, const engine::AssetReference& icon) {
    if (!image) return;
    image->spriteAsset = icon;
    // The old sprite is dropped first, so an empty or unknown address ends with a hidden image and
    // not with the icon of the row's previous use.
    image->sprite = nullptr;
    // Only addresses the asset list knows are loaded (an unknown one would log per row).
    if (!icon.empty() && !engine::Assets::PathOf(icon.address).empty())
        image->sprite = engine::LoadAssetNow<engine::Sprite>(icon.address);
    // An image without a sprite would draw a plain white rectangle: it is hidden until an
    // icon is shown.
    image->SetEnabled(image->sprite != nullptr);
    image->SetAllDirty();
}

// ---------------------------------------------------------------- OperatorEntry

void OperatorEntry::Setup(std::shared_ptr<backend::OperatorObject> op, OperatorSelectionStage* stage) {
    // Icon and name must be read before the move below, which leaves op empty. With no operator
    // the card keeps its old picture and text, but its reference becomes null and Select() then
    // does nothing.
    if (op) ShowItemIcon(operatorIcon.get(), op->itemIcon());
    if (op) SetText(operatorNameText, op->itemName());
    operatorReference = std::move(op);
    if (!selectOperatorButton) return;
    // A reused card still carries the listener of its last setup; without this a tap would run the
    // selection once per earlier setup.
    selectOperatorButton->onClick.RemoveAllListeners();
    engine::Ref<OperatorSelectionStage> target(stage);
    // The stage is captured as a Ref and tested at the tap, so a card that outlives its stage does
    // not call into it.
    selectOperatorButton->onClick.AddListener(engine::Delegate<>::Bind(this, [this, target] {
        if (target) Select(target.get());
    }));
}

void OperatorEntry::Select(OperatorSelectionStage* stage) {
    if (!stage || stage->isLoadingOperator() || !operatorReference) return;
    // The previous card is unmarked unless it is this one. Choosing the same card again is allowed
    // and simply requests its preview once more.
    if (OperatorEntry* previous = stage->currentSelectedOperator.get(); previous && previous != this) previous->UnSelect();
    // The choice is written to the result at selection, not at lock-in, so the result follows the
    // card that is marked.
    if (SelectionResult* result = stage->result()) result->SetOperator(operatorReference->itemId());
    SetActive(selectedImage, true);
    SetActive(unselectedImage, false);
    ShowSkill(stage->armorLevels, static_cast<int32_t>(operatorReference->tier.healthTier));
    ShowSkill(stage->speedLevels, static_cast<int32_t>(operatorReference->tier.speedTier));
    stage->currentSelectedOperator = this;
    // Comes last because it can raise the stage's loading flag, and while that is up the check at
    // the top of this method turns further selections away.
    stage->UpdatePreview(*operatorReference);
}

void OperatorEntry::UnSelect() {
    SetActive(selectedImage, false);
    SetActive(unselectedImage, true);
}

// The active state of alreadyUsedIcon is the claim record itself: isClaimed() reads it back, and
// the stage uses that to find a free operator. The button is disabled too, so a tap cannot choose
// a claimed card.
void OperatorEntry::OperatorGotClaimed() {
    SetActive(alreadyUsedIcon, true);
    SetActive(selectedImage, false);
    if (selectOperatorButton) selectOperatorButton->SetInteractable(false);
}

void OperatorEntry::OperatorUnClaimed() {
    SetActive(alreadyUsedIcon, false);
    if (selectOperatorButton) selectOperatorButton->SetInteractable(true);
}

void OperatorEntry::ShowSkill(const std::vector<engine::Ref<engine::GameObject>>& pips, int32_t level) {
    for (size_t i = 0; i < pips.size(); ++i) {
        if (!pips[i] || pips[i]->transform().childCount() == 0) continue;
        // The pip object stays as it is and its first child is the lit part. Level 0 lights one
        // pip and level 2 lights the first three. The sum is done in 64 bits so the largest level
        // cannot overflow.
        pips[i]->transform().GetChild(0)->gameObject().SetActive(static_cast<int64_t>(i) < int64_t(level) + 1);
    }
}

void OperatorEntry::OnDestroy() {
    Entity::OnDestroy();
    if (selectOperatorButton) selectOperatorButton->onClick.RemoveAllListeners();
}

// ---------------------------------------------------------------- LoadoutSelectionCategories

void LoadoutSelectionCategories::Start() {
    if (selfButton) selfButton->onClick.AddListener(engine::Delegate<>::Bind<&LoadoutSelectionCategories::OnTap>(this));
}

void LoadoutSelectionCategories::OnDestroy() {
    if (selfButton) selfButton->onClick.RemoveAllListeners();
}

void LoadoutSelectionCategories::OnTap() {
    LoadoutSelectionStage* stage = loadoutSelectionReference.get();
    if (!stage) return;
    // A tab does not know whether it lists weapons or attachments; the stage's current mode
    // decides how the tap is handled.
    if (stage->inAttachments) stage->OpenAttachmentTab(this);
    else stage->OpenWeaponTab(this);
}

// Caption and icon share one colour pair and the tab's own background uses the other, so both
// pairs must be set for a tab to show its state.
void LoadoutSelectionCategories::SelectStatus(bool selected) {
    const engine::Color text = selected ? selectedColorText : unSelectedColorText;
    if (categoryText) categoryText->color = text;
    if (categoryIcon) categoryIcon->color = text;
    if (categorySelf) categorySelf->color = selected ? selectedColorImages : unSelectedColorImages;
}

// ---------------------------------------------------------------- SpawnSelectionEntry

void SpawnSelectionEntry::Start() {
    // The flag keeps the global listener registered once, and tells OnDestroy() whether there is
    // one to remove.
    if (listening_) return;
    listening_ = true;
    OnSpawnPointSelectionCountChangedEvent::AddGlobalListener(
        engine::Delegate<SpawnPointLogic*>::Bind<&SpawnSelectionEntry::OnSelectionCountChanged>(this));
}

// Switching the button off drops its tap handler; Setup() adds it again at the next use. The vote
// listener stays until OnDestroy().
void SpawnSelectionEntry::OnDisable() {
    if (selectSpawnPoint) selectSpawnPoint->onClick.RemoveAllListeners();
}

void SpawnSelectionEntry::OnDestroy() {
    Entity::OnDestroy();
    StopAllRoutines();
    if (listening_)
        OnSpawnPointSelectionCountChangedEvent::RemoveGlobalListener(
            engine::Delegate<SpawnPointLogic*>::Bind<&SpawnSelectionEntry::OnSelectionCountChanged>(this));
    listening_ = false;
    if (selectSpawnPoint) selectSpawnPoint->onClick.RemoveAllListeners();
}

void SpawnSelectionEntry::Setup(SpawnPointLogic* spawnPoint, SelectionUIManager* screen, SpawnSelectionStage* stage) {
    gameObject().SetActive(true);
    // A pooled button may come back chosen from an earlier round.
    isSelected = false;
    SetActive(confirmedSpawnTick, false);
    spawnPointReference = spawnPoint;
    // A positive nameID selects the localized name; zero or less falls back to the name written on
    // the spawn point.
    if (spawnPoint)
        SetText(spawnPointNameText,
                spawnPoint->nameID > 0 ? Localization::QuickFetch(spawnPoint->nameID) : spawnPoint->spawnPointName);
    selectionUIManager = screen;
    spawnSelectionStage = stage;
    if (selectSpawnPoint) {
        selectSpawnPoint->onClick.RemoveAllListeners();
        selectSpawnPoint->onClick.AddListener(engine::Delegate<>::Bind<&SpawnSelectionEntry::Choose>(this));
    }
    // Later votes arrive by event, but those cast before this button was set up have to be read
    // from the point here.
    if (spawnPoint) ShowVotes(spawnPoint->votes());
}

// The event is global and carries the point that changed, so a button has to skip changes that
// belong to other points.
void SpawnSelectionEntry::OnSelectionCountChanged(SpawnPointLogic* const& spawnPoint) {
    if (!spawnPoint || spawnPoint != spawnPointReference.get()) return;
    ShowVotes(spawnPoint->votes());
}

void SpawnSelectionEntry::ShowVotes(int32_t votes) {
    if (playerVotes) {
        // The current alpha serves as the shown state, so a fade starts only on a change: going
        // from 0 to 1 vote fades the mark in, going from 1 to 2 changes just the number, and
        // returning to 0 fades it out.
        const bool visible = playerVotes->alpha() > std::numeric_limits<float>::epsilon();
        if (votes > 0 && !visible) FrontendFx::FadeIn(&playerVotes->gameObject(), nullptr, nullptr, 1.0f);
        else if (votes == 0 && visible) FrontendFx::FadeOut(&playerVotes->gameObject(), nullptr, nullptr, 1.0f);
    }
    SetText(selectedCountText, std::to_string(votes));
}

void SpawnSelectionEntry::Choose() {
    if (isSelected) return;
    SpawnSelectionStage* stage = spawnSelectionStage.get();
    if (!stage) return;
    // A tap while the camera fades through to a choice is ignored: a second fade would announce
    // the point (or another) once more and cut the camera twice.
    if (stage->fadingCamera.running()) return;
    // The routine runs on the stage and may outlast this button, so the callbacks hold Refs and
    // test them before use.
    engine::Ref<SpawnSelectionEntry> self(this);
    engine::Ref<SpawnSelectionStage> owner(stage);
    // The handle is kept on the stage, shared by its spawn buttons, so the running check above
    // blocks taps on the others too. The second callback clears it when the fade is over.
    stage->fadingCamera = stage->StartRoutine(FrontendFx::FadeInOutStatic(
        stage->fadeImageCamera.get(),
        [self] {
            if (self) self->ChosenAtMiddleOfFade();
        },
        [owner] {
            if (owner) owner->fadingCamera = {};
        },
        &stage->fadeInCurve, &stage->fadeOutCurve));
}

// Runs half a fade after the tap, so stage and point are looked up again. If either is gone, the
// earlier choice stays untouched.
void SpawnSelectionEntry::ChosenAtMiddleOfFade() {
    SpawnSelectionStage* stage = spawnSelectionStage.get();
    SpawnPointLogic* point = spawnPointReference.get();
    if (!stage || !point) return;
    // The previous choice may be this same button, since the stage stores the first button as
    // current before pressing it. Clearing the old marks before setting the new ones makes that
    // case end up selected.
    if (SpawnSelectionEntry* previous = stage->currentSpawnSelection.get()) {
        if (auto* display = dynamic_cast<SpawnPointDisplay*>(previous->spawnPointReference
                                                                 ? previous->spawnPointReference->spawnPointDisplay.get()
                                                                 : nullptr))
            display->UnHighlight();
        SetActive(previous->confirmedSpawnTick, false);
        previous->isSelected = false;
    }
    if (auto* display = dynamic_cast<SpawnPointDisplay*>(point->spawnPointDisplay.get())) display->Highlight();
    stage->currentSpawnSelection = this;
    SetActive(confirmedSpawnTick, true);
    isSelected = true;

    engine::Debug::Log("Selecting Spawn Point via RPC");
    // Sent to the team, while the point's ID is stored in the local selection result below. A
    // point without a network view is still chosen locally.
    if (NetworkView* view = point->view()) view->RPC("SelectSpawnPoint", RPCTypes::ToTeam);
    engine::Debug::Log("Setting spawnpoint for selection result");
    if (SelectionUIManager* screen = selectionUIManager.get()) screen->selectionResult->spawnPointID = point->ID();
    engine::Transform* cam = point->spawnCameraTransform.get();
    engine::Debug::Log(cam ? "Changing camera position to render from spawnpoint " + cam->gameObject().GetName()
                           : std::string("Cam transform is null"));
    if (SelectionUIManager* screen = selectionUIManager.get()) screen->SetSpawnCameraPosition(cam);
}

// ---------------------------------------------------------------- SpawnPointDisplay

void SpawnPointDisplay::Setup(engine::Camera* camera, engine::Vector3 worldPosition) {
    gameObject().SetActive(true);
    UnHighlight();
    UpdateSelections(0);
    // The screen point is used as a local position, so the marker's parent has to share its origin
    // and scale with the camera's picture.
    if (camera) transform().SetLocalPosition(camera->WorldToScreenPoint(worldPosition));
}

void SpawnPointDisplay::Highlight() {
    if (spawnBorder) spawnBorder->color = selectedColor;
}

void SpawnPointDisplay::UnHighlight() {
    if (spawnBorder) spawnBorder->color = unSelectedColor;
}

void SpawnPointDisplay::UpdateSelections(int32_t n) { SetText(selectionCountText, std::to_string(n)); }

// ---------------------------------------------------------------- TeamStatusEntry

void TeamStatusEntry::Empty() {
    gameObject().SetActive(true);
    associatedPlayerID.clear();
    ShowItemIcon(operatorAvatarImage.get(), {});
    if (borderImage) borderImage->sprite = notInMatchSprite;
}

void TeamStatusEntry::Setup(const MatchPlayer& player) {
    gameObject().SetActive(true);
    associatedPlayerID = player.playerID;
    // The border must be set before UpdatePreview(), which may replace it: a player with a locked
    // loadout but no known operator ends with the selecting sprite.
    if (borderImage) borderImage->sprite = player.selectedLoadout ? readySprite : selectingSprite;
    UpdatePreview(player.selectionResult);
}

void TeamStatusEntry::SetReady(const std::shared_ptr<SelectionResult>& result) {
    if (borderImage) borderImage->sprite = readySprite;
    UpdatePreview(result);
}

void TeamStatusEntry::UpdatePreview(const std::shared_ptr<SelectionResult>& result) {
    if (std::shared_ptr<ItemObject> op = OperatorItem(result)) {
        ShowItemIcon(operatorAvatarImage.get(), op->itemIcon());
        return;
    }
    // Without a catalogue operator the row falls back to the selecting look, even when it is
    // reached from SetReady().
    if (borderImage) borderImage->sprite = selectingSprite;
    ShowItemIcon(operatorAvatarImage.get(), {});
}

// ---------------------------------------------------------------- EnemyStatusEntry

void EnemyStatusEntry::Setup(const MatchPlayer& player, engine::Color statusColor) {
    gameObject().SetActive(true);
    if (statusImage) statusImage->color = statusColor;
    associatedPlayerID = player.playerID;
    if (player.selectedLoadout) SetReadyState();
}

void EnemyStatusEntry::SetReadyState() { SetActive(tickGO, true); }

// Setup() turns the tick on but not off, so hiding it here keeps a reused row from showing its
// last player as ready.
void EnemyStatusEntry::Disable() {
    gameObject().SetActive(false);
    SetActive(tickGO, false);
    associatedPlayerID.clear();
}

// ---------------------------------------------------------------- Profile

void Profile::Setup(const MatchPlayer& player, const std::shared_ptr<SelectionResult>& result) {
    associatedPlayerID = player.playerID;
    gameObject().SetActive(true);
    UpdateRow(player, result);
}

void Profile::UpdateRow(const MatchPlayer& player, const std::shared_ptr<SelectionResult>& result) {
    SetText(nameText, player.playerName);
    // Until the loadout is locked in the row hides the operator, even if the result already names
    // one.
    if (!player.selectedLoadout) {
        SetActive(isReadyGO, false);
        SetText(operatorNameText, kWaiting);
        ShowItemIcon(avatarImage.get(), {});
        if (avatarBorder) avatarBorder->sprite = selectingSprite;
        return;
    }
    SetActive(isReadyGO, true);
    std::shared_ptr<ItemObject> op = OperatorItem(result);
    // A ready player whose operator is not in the catalogue shows kUnknown and no avatar, but
    // still the ready border.
    SetText(operatorNameText, op ? op->itemName() : std::string(kUnknown));
    ShowItemIcon(avatarImage.get(), op ? op->itemIcon() : engine::AssetReference{});
    if (avatarBorder) avatarBorder->sprite = readySprite;
}

void Profile::IsReady() {
    if (!StormvaleNetwork::hasInstance()) return;
    const MatchPtr& match = StormvaleNetwork::instance()->currentMatch();
    if (!match) return;
    // Name, ready flag and result are read from the match's own player record. If the player is no
    // longer in the list, the row stays as it was.
    for (const MatchPlayerPtr& p : match->players)
        if (p && p->playerID == associatedPlayerID) return UpdateRow(*p, p->selectionResult);
}

void Profile::Disable() {
    associatedPlayerID.clear();
    gameObject().SetActive(false);
}

}  // namespace quelmark::match
