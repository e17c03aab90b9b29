/*
 * Runs the pre-round selection as an indexed walk through the current game mode's list of stages.
 * Awake reads the lists from JSON; Initialize takes the match, creates a fresh pick and enters
 * step 0. MoveToSpecificStage then closes the open stage, runs the step's actions and takes the
 * next stage from the pool. These calls share currentStageIndex, currentStage_ and
 * selectionResult, so Initialize has to run before a result can be sent. Player events keep the
 * team and enemy rows up to date beside the stages. The last part registers the data fields of the
 * types involved.
 */
#include "match/selection_ui_manager.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/audio_services.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "platform/audio_components.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/selection_entries.hpp"
#include "match/selection_stages.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

namespace {

// Compares the name with that of each enum value from 0 up to and including Tutorial, so a mode
// numbered above Tutorial is not found unless this bound moves too. The match is exact, including
// case.
std::optional<MatchGameModeType> ModeFromName(const std::string& name) {
    for (int32_t i = 0; i <= static_cast<int32_t>(MatchGameModeType::Tutorial); ++i)
        if (MatchGameModeTypeName(static_cast<MatchGameModeType>(i)) == name) return static_cast<MatchGameModeType>(i);
    return std::nullopt;
}

// Only switches the object off; the stage keeps its reference to the showcase.
void HidePreview(OperatorSelectionStage& stage) {
    if (Entity* preview = stage.currentOperatorShowcase.get()) preview->gameObject().SetActive(false);
}

IdentityPtr LoadIdentity(const std::string& address) {
    return LoadSelectionIdentity(engine::AssetReference{address}, "SelectionUIManager", "selection stage");
}

}  // namespace

// Builds the lists in a local map and replaces stagesPerMode only at the end, so a false return
// leaves the earlier lists untouched. A bad mode or stage is logged and skipped while the rest
// still loads. The action listeners are bound to this object, so the lists belong to this one
// screen.
bool SelectionUIManager::LoadStageLists(const std::string& jsonText, const std::string& sourceName) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line tests.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Debug::LogError(sourceName + ": the selection stage lists are not a JSON object");
        return false;
    }
    std::map<MatchGameModeType, std::vector<SelectionStageHUD>> lists;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        std::optional<MatchGameModeType> mode = ModeFromName(it.key());
        if (!mode || !it.value().is_array()) {
            engine::Debug::LogError(sourceName + ": \"" + it.key() + "\" is not a game mode with a list of stages");
            continue;
        }
        // Indexing creates the mode's entry even if its array is empty or every stage in it is
        // rejected. Such a mode counts as configured, with zero steps, and does not fall back to
        // the FreeForAll list.
        std::vector<SelectionStageHUD>& list = lists[*mode];
        for (const nlohmann::json& entry : it.value()) {
            if (!entry.is_object()) {
                engine::Debug::LogError(sourceName + ": a stage of " + it.key() + " is not an object");
                continue;
            }
            SelectionStageHUD stage;
            // A missing or null "stage" is allowed and makes a step that only runs actions. A
            // wrong type or an identity that does not load drops the whole step, which moves the
            // later ones down: if the second of four is dropped, the third gets index 1.
            if (auto s = entry.find("stage"); s != entry.end() && !s->is_null()) {
                if (!s->is_string()) {
                    engine::Debug::LogError(sourceName + ": a stage identity of " + it.key() + " is not a text");
                    continue;
                }
                stage.selectionStageIdentity = LoadIdentity(s->get<std::string>());
                if (!stage.selectionStageIdentity) {
                    engine::Debug::LogError(sourceName + ": no stage identity \"" + s->get<std::string>() + "\"");
                    continue;
                }
            }
            // An "actions" value that is not an array is passed over without a log, and the step
            // is still added.
            if (auto a = entry.find("actions"); a != entry.end() && a->is_array()) {
                for (const nlohmann::json& action : *a) {
                    // Reading a non-string as text would throw, so it gets an empty name here and
                    // the log prints the raw value with dump(), which accepts any JSON type. An
                    // unknown action does not cost the step its place.
                    const std::string name = action.is_string() ? action.get<std::string>() : std::string();
                    if (name == kSendSelectionResult)
                        stage.actionsToTake.AddListener(
                            engine::Delegate<>::Bind<&SelectionUIManager::SendSelectionResult>(this));
                    else if (name == kCloseSelection)
                        stage.actionsToTake.AddListener(engine::Delegate<>::Bind<&SelectionUIManager::DeInitialize>(this));
                    else
                        engine::Debug::LogError(sourceName + ": unknown selection action " + action.dump());
                }
            }
            list.push_back(std::move(stage));
        }
    }
    // Nothing usable was read: keep whatever stagesPerMode held before.
    if (lists.empty()) return false;
    stagesPerMode = std::move(lists);
    return true;
}

// Lists that are already filled win over the asset, and an empty address means there is nothing to
// load. After a failed load stagesPerMode stays empty, and StagesForCurrentMode then returns null.
void SelectionUIManager::Awake() {
    NetworkStaticBehaviour::Awake();
    if (!stagesPerMode.empty() || stageListsAsset.empty()) return;
    auto text = engine::LoadAssetNow<engine::TextAsset>(stageListsAsset.address);
    if (!text) {
        engine::Debug::LogError("The selection stage lists \"" + stageListsAsset.address + "\" did not load");
        return;
    }
    LoadStageLists(text->text, stageListsAsset.address);
}

// The flag pairs each subscription with one removal: a second enable without a disable between
// them would otherwise register the handlers twice, and each event would be handled twice.
void SelectionUIManager::OnEnable() {
    if (listening_) return;
    listening_ = true;
    OnMoveByIndexSelectionScreen::AddGlobalListener(engine::Delegate<int32_t>::Bind<&SelectionUIManager::OnMove>(this));
    InitializeSelection::AddGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::OnInitializeSelection>(this));
    DeInitializeSelection::AddGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::OnDeInitializeSelection>(this));
    PlayerSelectedLoadout::AddGlobalListener(
        engine::Delegate<std::string, std::shared_ptr<SelectionResult>>::Bind<&SelectionUIManager::OnPlayerSelectedLoadout>(
            this));
}

// Removes the same four bindings that OnEnable added; a listener added there needs its counterpart
// here. If the screen was not listening, the early return also skips the timed reactivation below.
void SelectionUIManager::OnDisable() {
    if (!listening_) return;
    listening_ = false;
    OnMoveByIndexSelectionScreen::RemoveGlobalListener(
        engine::Delegate<int32_t>::Bind<&SelectionUIManager::OnMove>(this));
    InitializeSelection::RemoveGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::OnInitializeSelection>(this));
    DeInitializeSelection::RemoveGlobalListener(
        engine::Delegate<>::Bind<&SelectionUIManager::OnDeInitializeSelection>(this));
    PlayerSelectedLoadout::RemoveGlobalListener(
        engine::Delegate<std::string, std::shared_ptr<SelectionResult>>::Bind<&SelectionUIManager::OnPlayerSelectedLoadout>(
            this));
    // Disabled while the mode and its HUD are up: the HUD shows the screen again 1 s of real
    // time later.
    if (GameMode* mode = GameMode::instance(); mode && !destroying_)
        if (GameplayUIManager* ui = mode->uiManager(); ui && ui->gameObject().activeInHierarchy()) {
            // The routine runs on the HUD, not on this screen, so the HUD is remembered together
            // with the handle: OnDestroy has to stop the routine on the object that started it.
            reactivator_ = engine::Ref<GameplayUIManager>(ui);
            cachedEnableUIManagerRoutine = ui->ActivateAfterRealSeconds(&gameObject(), kReactivationSeconds);
        }
}

void SelectionUIManager::OnDestroy() {
    // Set before anything else, so that an OnDisable coming later in the destruction does not ask
    // the HUD to reactivate a screen that is going away.
    destroying_ = true;
    if (GameplayUIManager* ui = reactivator_.get()) ui->StopRoutine(cachedEnableUIManagerRoutine);
    NetworkStaticBehaviour::OnDestroy();
}

// Without a network instance or a match the mode is FreeForAll. A mode without a list logs an
// error and borrows the FreeForAll list; the result is null only if that is missing as well. The
// pointer leads into stagesPerMode, so it must not be kept across a reload of the lists.
std::vector<SelectionStageHUD>* SelectionUIManager::StagesForCurrentMode() {
    MatchGameModeType mode = MatchGameModeType::FreeForAll;
    if (StormvaleNetwork::hasInstance())
        if (const MatchPtr& match = StormvaleNetwork::instance()->currentMatch()) mode = match->gamemode;
    auto it = stagesPerMode.find(mode);
    if (it != stagesPerMode.end()) return &it->second;
    engine::Debug::LogError(fmt::format(kFallbackError, MatchGameModeTypeName(mode)));
    it = stagesPerMode.find(MatchGameModeType::FreeForAll);
    return it == stagesPerMode.end() ? nullptr : &it->second;
}

SelectionStage* SelectionUIManager::currentStage() const { return currentStage_.get(); }

// The stage's own Close runs while its object is still active and still current; only then is it
// switched off and the reference cleared. Calling this with no open stage does nothing harmful,
// which lets Initialize and each move call it unconditionally.
void SelectionUIManager::CloseCurrentStage() {
    if (SelectionStage* stage = currentStage_.get()) {
        stage->Close();
        stage->gameObject().SetActive(false);  // back to the pool
    }
    currentStage_ = nullptr;
}

// Enters the step at index, or only closes the open stage when index is just outside the list.
// With four steps, 0 to 3 are entered, -1 and 4 close the stage and open none, and 5 is logged and
// ignored with the current stage left open.
void SelectionUIManager::MoveToSpecificStage(int32_t index) {
    std::vector<SelectionStageHUD>* stages = StagesForCurrentMode();
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // huge and be reported as beyond the end instead of closing the stage.
    if (!stages || (index > 0 && static_cast<size_t>(index) > stages->size())) {
        engine::Debug::LogError(fmt::format("Selection stage {} is beyond the {} stages of the mode; ignored", index,
                                            stages ? stages->size() : 0));
        return;
    }
    CloseCurrentStage();
    // The step after the last (a lock-in of the last step) or before the first: none entered.
    if (index < 0 || static_cast<size_t>(index) == stages->size()) return;
    // Written only for a step that exists, and before the actions run, so that an action which
    // moves or closes the screen overwrites it and the check below can notice. After a move past
    // the last step it still holds the last step's index.
    currentStageIndex = index;
    SelectionStageHUD& entry = (*stages)[static_cast<size_t>(index)];
    entry.actionsToTake.Invoke();
    // Stops for a step that has only actions, and also when an action has already changed the
    // step. With the close action at step 4, DeInitialize sets the index to -1, which differs from
    // 4, so no stage is opened on a closed screen.
    if (!entry.selectionStageIdentity || currentStageIndex != index) return;
    auto* stage = PoolingManager::GetFromPool<SelectionStage>(entry.selectionStageIdentity, stageParent.get());
    if (!stage) {
        engine::Debug::LogError("The selection stage " + entry.selectionStageIdentity->GetName() +
                                " could not be taken from the pool");
        return;
    }
    if (!stage->gameObject().activeSelf()) stage->gameObject().SetActive(true);
    // Position and scale are written on every entry, so the stage sits on its parent in the same
    // way whatever values the reused object carried.
    stage->transform().SetLocalPosition(engine::Vector3{0, 0, 0});
    stage->transform().SetLocalScale(engine::Vector3{1, 1, 1});
    // Recorded before Initialize below, so that a move or close requested from inside it finds
    // this stage and closes it.
    currentStage_ = stage;
    if (headerText)
        headerText->text = stage->stageNameID > 0 ? Localization::QuickFetch(stage->stageNameID) : stage->stageHeaderName;
    // The screen has to be set first: the stage reaches the shared pick through it, and Initialize
    // may already need that.
    stage->SetSelectionUIReference(this);
    stage->Initialize();
}

// The stage's type is checked before the move, since MoveToSpecificStage closes the stage and
// clears currentStage_. Going back from step 0 asks for -1, which closes the stage without opening
// another.
void SelectionUIManager::HandleBackInput() {
    if (OperatorShowcaseEntity* showcase = selectedOperatorShowcase.get()) showcase->gameObject().SetActive(false);
    // Going back from the loadout gives up the operator claimed at its lock-in. Without a client
    // no request is sent, but the screen still steps back.
    if (dynamic_cast<LoadoutSelectionStage*>(currentStage_.get())) {
        if (StormvaleNetwork::hasInstance())
            if (IUnityClient* client = StormvaleNetwork::instance()->localMatchClient())
                client->SendMessage(GameServerClientRequestTags::DeselectOperator, true, 0);
    } else if (auto* operators = dynamic_cast<OperatorSelectionStage*>(currentStage_.get())) {
        HidePreview(*operators);
    }
    MoveToSpecificStage(currentStageIndex - 1);
}

void SelectionUIManager::ToggleBackButton(bool toggle) {
    if (engine::Button* button = backButton.get()) button->gameObject().SetActive(toggle);
}

// Copies the target's world position and rotation once; the camera does not follow later movement
// of the target. Without a target, a mode or a camera nothing changes.
void SelectionUIManager::SetSpawnCameraPosition(engine::Transform* target) {
    GameMode* mode = GameMode::instance();
    if (!target || !mode || !mode->spawnPointSelectionCam) return;
    mode->spawnPointSelectionCam->transform().SetPositionAndRotation(target->position(), target->rotation());
}

// The value is passed straight to SetActive: true switches the spawn camera on and false switches
// it off, whatever the method's name suggests.
void SelectionUIManager::DisableSpawnCamera(bool state) {
    GameMode* mode = GameMode::instance();
    engine::Camera* camera = mode ? mode->spawnPointSelectionCam.get() : nullptr;
    if (!camera) return;
    camera->gameObject().SetActive(state);
    if (auto* listener = camera->GetComponent<platform::StudioListener>()) AudioManager::UpdateAudioListener(listener);
}

// Once the screen has a match, the player is looked up by id in that match's list, and the result
// is null if the list does not hold the player. Before that, the base class's player is used.
// Callers have to handle null.
MatchPlayerPtr SelectionUIManager::LocalPlayer() const {
    if (!currentMatch) return localPlayer();
    const std::string& me = StormvaleNetwork::playfabId();
    for (const MatchPlayerPtr& p : currentMatch->players)
        if (p && p->playerID == me) return p;
    return nullptr;
}

// While the HUD hosts the screen, the two global selection events below are ignored here, and
// opening or closing happens only through other calls to Initialize and DeInitialize.
bool SelectionUIManager::HostedByHud() {
    const GameplayUIManager* ui = GameplayUIManager::Find();
    return ui && ui->hostsSelectionScreen();
}

void SelectionUIManager::OnInitializeSelection() {
    if (!HostedByHud()) Initialize();
}

void SelectionUIManager::OnDeInitializeSelection() {
    if (!HostedByHud()) DeInitialize();
}

void SelectionUIManager::Initialize() {
    // Without a match the call ends before anything is touched, so an open stage and its pick
    // survive it.
    if (!StormvaleNetwork::hasInstance() || !StormvaleNetwork::instance()->currentMatch()) return;
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    currentMatch = StormvaleNetwork::instance()->currentMatch();
    // Every opening starts a fresh pick at the first step (a pooled screen keeps neither the
    // last round's step nor its pick).
    CloseCurrentStage();
    // Created before the first move, because a stage may write into the pick as soon as it is
    // initialised. The old showcase reference is dropped as well, so this round's back or send
    // does not act on last round's operator.
    selectionResult = std::make_shared<SelectionResult>(SelectionResult::Empty());
    selectedOperatorShowcase = nullptr;
    currentStageIndex = 0;
    const MatchPlayerPtr me = LocalPlayer();
    const PlayerSide side = me ? me->side : PlayerSide::None;
    if (side != PlayerSide::None) {
        if (teamNameText)
            teamNameText->text = Localization::QuickFetch(side == PlayerSide::Defender ? kDefenderWord : kAttackerWord);
        const PlayerSide enemy = side == PlayerSide::Attacker ? PlayerSide::Defender : PlayerSide::Attacker;
        // A side without an icon keeps the sprite its image already shows.
        if (auto it = teamIcons.find(side); it != teamIcons.end() && teamImage) teamImage->sprite = it->second;
        if (auto it = teamIcons.find(enemy); it != teamIcons.end() && enemyImage) enemyImage->sprite = it->second;
    } else {
        if (teamGameObject) teamGameObject->SetActive(false);
        if (enemyGameObject) enemyGameObject->SetActive(false);
    }
    MoveToSpecificStage(currentStageIndex);
    // Clears every row first, because the fill below reaches only the first rowsPerTeam() of them.
    // With ten players at most, five rows per team are filled, and a sixth row would otherwise
    // keep an old player.
    for (const engine::Ref<EnemyStatusEntry>& row : enemyTeamOverview)
        if (row) row->Disable();
    for (const engine::Ref<TeamStatusEntry>& row : teamOverviewEntries)
        if (row) row->Empty();
    // Filled at every opening (the rows of a pooled screen would stay empty otherwise).
    ShowEnemyTeamStatus();
    ShowTeamStatus();
}

// Closes the open stage, hiding an operator preview that was not locked in, or, if no stage is
// recorded, switches off the stage objects found among the children. The index of -1 tells a
// MoveToSpecificStage call still in progress that the screen was closed.
void SelectionUIManager::DeInitialize() {
    if (SelectionStage* stage = currentStage_.get()) {
        if (auto* operators = dynamic_cast<OperatorSelectionStage*>(stage)) HidePreview(*operators);
        CloseCurrentStage();
    } else {
        for (SelectionStage* child : GetComponentsInChildren<SelectionStage>(false)) child->gameObject().SetActive(false);
    }
    if (OperatorShowcaseEntity* showcase = selectedOperatorShowcase.get()) showcase->gameObject().SetActive(false);
    currentStageIndex = -1;
    // Raised last, when stage, showcase and index are already reset, so listeners see a closed
    // screen.
    deInitializeSelection.Invoke();
}

// Integer half of the match's maximum: 10 gives 5 and 9 gives 4. Without a match it is 0, so the
// row loops do not run.
int32_t SelectionUIManager::rowsPerTeam() const { return currentMatch ? currentMatch->maxPlayers() / 2 : 0; }

// Mates are picked by team, not by side, and include the local player. With five rows and three
// mates, rows 0 to 2 are set up and rows 3 and 4 emptied.
void SelectionUIManager::ShowTeamStatus() {
    const MatchPlayerPtr me = LocalPlayer();
    if (!currentMatch || !me) return;
    std::vector<MatchPlayerPtr> mates;
    for (const MatchPlayerPtr& p : currentMatch->players)
        if (p && p->team == me->team) mates.push_back(p);
    for (int32_t i = 0; i < rowsPerTeam(); ++i) {
        const auto at = static_cast<size_t>(i);
        // Rows and players are paired by position, so a null row leaves its player unshown instead
        // of shifting the others along.
        TeamStatusEntry* row = at < teamOverviewEntries.size() ? teamOverviewEntries[at].get() : nullptr;
        if (!row) continue;
        if (at < mates.size()) row->Setup(*mates[at]);
        else row->Empty();
    }
}

void SelectionUIManager::ShowEnemyTeamStatus() {
    const MatchPlayerPtr me = LocalPlayer();
    if (!currentMatch) return;
    // Anyone who is not an Attacker, including a player without a side or no local player at all,
    // gets the Attackers listed as the enemy.
    const PlayerSide enemySide = me && me->side == PlayerSide::Attacker ? PlayerSide::Defender : PlayerSide::Attacker;
    std::vector<MatchPlayerPtr> enemies;
    for (const MatchPlayerPtr& p : currentMatch->players)
        if (p && p->side == enemySide) enemies.push_back(p);
    const auto colour = enemyTeamOverviewColor.find(enemySide);
    // White stands in when no colour is set for the side.
    const engine::Color statusColor = colour != enemyTeamOverviewColor.end() ? colour->second : engine::Color::white();
    for (int32_t i = 0; i < rowsPerTeam(); ++i) {
        const auto at = static_cast<size_t>(i);
        EnemyStatusEntry* row = at < enemyTeamOverview.size() ? enemyTeamOverview[at].get() : nullptr;
        if (!row) continue;
        if (at < enemies.size()) row->Setup(*enemies[at], statusColor);
        else row->Disable();
    }
}

// A teammate's row receives the pick itself, while an enemy's row is only marked ready and is
// given nothing of the choice. Without a local player everyone is treated as an enemy. Events that
// arrive before Initialize has taken a match, or that name an unknown player, are dropped.
void SelectionUIManager::OnPlayerSelectedLoadout(std::string playerID, std::shared_ptr<SelectionResult> result) {
    if (!currentMatch) return;
    MatchPlayerPtr player;
    for (const MatchPlayerPtr& p : currentMatch->players)
        if (p && p->playerID == playerID) player = p;
    if (!player) return;
    const MatchPlayerPtr me = LocalPlayer();
    if (me && player->side == me->side) {
        for (const engine::Ref<TeamStatusEntry>& row : teamOverviewEntries)
            if (row && row->associatedPlayerID == playerID) row->SetReady(result);
        return;
    }
    for (const engine::Ref<EnemyStatusEntry>& row : enemyTeamOverview)
        if (row && row->associatedPlayerID == playerID) row->SetReadyState();
}

// A row is free while its associatedPlayerID is empty, and the newcomer takes the first free one.
// When all are taken the player is not shown. Unlike the fill at opening, this search covers all
// rows and not just the first rowsPerTeam().
void SelectionUIManager::OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) {
    if (!player) return;
    const MatchPlayerPtr me = LocalPlayer();
    if (me && player->side == me->side) {
        for (const engine::Ref<TeamStatusEntry>& row : teamOverviewEntries)
            if (row && row->associatedPlayerID.empty()) {
                row->Setup(*player);
                return;
            }
        return;
    }
    const auto colour = enemyTeamOverviewColor.find(player->side);
    const engine::Color statusColor = colour != enemyTeamOverviewColor.end() ? colour->second : engine::Color::white();
    for (const engine::Ref<EnemyStatusEntry>& row : enemyTeamOverview)
        if (row && row->associatedPlayerID.empty()) {
            row->Setup(*player, statusColor);
            return;
        }
}

// Only the row carrying the player's id is cleared; the others keep their places, so no one moves
// on screen when a player leaves.
void SelectionUIManager::OnOldPlayerLeftMatch(const MatchPlayerPtr& player) {
    if (!player) return;
    const MatchPlayerPtr me = LocalPlayer();
    if (me && player->side == me->side) {
        for (const engine::Ref<TeamStatusEntry>& row : teamOverviewEntries)
            if (row && row->associatedPlayerID == player->playerID) row->Empty();
        return;
    }
    for (const engine::Ref<EnemyStatusEntry>& row : enemyTeamOverview)
        if (row && row->associatedPlayerID == player->playerID) row->Disable();
}

// Needs the pick created by Initialize, since it is dereferenced here. Listeners get their own
// copy, so later writes by a stage, or the fresh pick of the next opening, do not change what was
// sent.
void SelectionUIManager::SendSelectionResult() {
    if (OperatorShowcaseEntity* showcase = selectedOperatorShowcase.get()) showcase->gameObject().SetActive(false);
    OnSelectionResult event;
    event.Invoke(std::make_shared<SelectionResult>(*selectionResult));
}

}  // namespace quelmark::match

QM_REFLECT_DECLARE(QmSelectionTypes);
// The quoted names are the keys under which data refers to the fields. Renaming a member is free
// as long as its key stays; changing a key breaks data that uses it.
QM_REFLECT(QmSelectionTypes) {
    using namespace quelmark;
    using namespace quelmark::match;
    using engine::reflect::Type;
    // The stage lists are not a field themselves: data names only the asset, and Awake fills
    // stagesPerMode from its text.
    Type<SelectionUIManager>("SelectionUIManager")
        .Base<engine::Component>()
        .Field("stageParent", &SelectionUIManager::stageParent)
        .Field("headerText", &SelectionUIManager::headerText)
        .Field("stageListsAsset", &SelectionUIManager::stageListsAsset);
    Type<SelectionStage>("SelectionStage")
        .Base<Entity>()
        .Field("stageHeaderName", &SelectionStage::stageHeaderName)
        .Field("stageNameID", &SelectionStage::stageNameID);
    // The key operatorEntryIdentity is bound to the asset reference, not to the identity pointer
    // of the same name, because data holds an address that still has to be loaded.
    Type<OperatorSelectionStage>("OperatorSelectionStage")
        .Base<SelectionStage>()
        .Field("operatorParent", &OperatorSelectionStage::operatorParent)
        .Field("operatorEntryIdentity", &OperatorSelectionStage::operatorEntryIdentityAsset)
        .Field("operatorLockInButton", &OperatorSelectionStage::operatorLockInButton)
        .Field("operatorNameText", &OperatorSelectionStage::operatorNameText)
        .Field("abilityDescriptionText", &OperatorSelectionStage::abilityDescriptionText)
        .Field("abilityPreviewImage", &OperatorSelectionStage::abilityPreviewImage)
        .Field("operatorDescriptionText", &OperatorSelectionStage::operatorDescriptionText);
    Type<LoadoutSelectionStage>("LoadoutSelectionStage")
        .Base<SelectionStage>()
        .Field("itemNameText", &LoadoutSelectionStage::itemNameText)
        .Field("categoryText", &LoadoutSelectionStage::categoryText)
        .Field("iconPreviewImage", &LoadoutSelectionStage::iconPreviewImage)
        .Field("switchLeft", &LoadoutSelectionStage::switchLeft)
        .Field("switchRight", &LoadoutSelectionStage::switchRight)
        .Field("weaponLockInButton", &LoadoutSelectionStage::weaponLockInButton)
        .Field("attachmentEditButton", &LoadoutSelectionStage::attachmentEditButton);
    // Both identity keys are bound to their asset references here too. SpawnIconParent keeps its
    // capital letter, as the key is matched by its text.
    Type<SpawnSelectionStage>("SpawnSelectionStage")
        .Base<SelectionStage>()
        .Field("mapNameText", &SpawnSelectionStage::mapNameText)
        .Field("mapOverlay", &SpawnSelectionStage::mapOverlay)
        .Field("lockInButton", &SpawnSelectionStage::lockInButton)
        .Field("fadeImageCamera", &SpawnSelectionStage::fadeImageCamera)
        .Field("spawnButtonParent", &SpawnSelectionStage::spawnButtonParent)
        .Field("SpawnIconParent", &SpawnSelectionStage::SpawnIconParent)
        .Field("spawnSelectionIdentity", &SpawnSelectionStage::spawnSelectionIdentityAsset)
        .Field("spawnDisplayOnPreviewMapIdentity", &SpawnSelectionStage::spawnDisplayOnPreviewMapIdentityAsset)
        .Field("fadeInCurve", &SpawnSelectionStage::fadeInCurve)
        .Field("fadeOutCurve", &SpawnSelectionStage::fadeOutCurve);
    Type<ProfileWaitScreenStage>("ProfileWaitScreenStage")
        .Base<SelectionStage>()
        .Field("myProfile", &ProfileWaitScreenStage::myProfile)
        .Field("profiles", &ProfileWaitScreenStage::profiles);
    Type<OperatorEntry>("OperatorEntry")
        .Base<Entity>()
        .Field("selectOperatorButton", &OperatorEntry::selectOperatorButton)
        .Field("selectedImage", &OperatorEntry::selectedImage)
        .Field("unselectedImage", &OperatorEntry::unselectedImage)
        .Field("operatorIcon", &OperatorEntry::operatorIcon)
        .Field("alreadyUsedIcon", &OperatorEntry::alreadyUsedIcon)
        .Field("operatorNameText", &OperatorEntry::operatorNameText);
    Type<LoadoutSelectionCategories>("LoadoutSelectionCategories")
        .Base<engine::Component>()
        .Field("selfButton", &LoadoutSelectionCategories::selfButton)
        .Field("selectedColorText", &LoadoutSelectionCategories::selectedColorText)
        .Field("unSelectedColorText", &LoadoutSelectionCategories::unSelectedColorText)
        .Field("selectedColorImages", &LoadoutSelectionCategories::selectedColorImages)
        .Field("unSelectedColorImages", &LoadoutSelectionCategories::unSelectedColorImages)
        .Field("categoryText", &LoadoutSelectionCategories::categoryText)
        .Field("categoryIcon", &LoadoutSelectionCategories::categoryIcon)
        .Field("categorySelf", &LoadoutSelectionCategories::categorySelf);
    Type<SpawnSelectionEntry>("SpawnSelectionEntry")
        .Base<Entity>()
        .Field("spawnPointNameText", &SpawnSelectionEntry::spawnPointNameText)
        .Field("selectedCountText", &SpawnSelectionEntry::selectedCountText)
        .Field("selectSpawnPoint", &SpawnSelectionEntry::selectSpawnPoint)
        .Field("confirmedSpawnTick", &SpawnSelectionEntry::confirmedSpawnTick)
        .Field("playerVotes", &SpawnSelectionEntry::playerVotes);
    Type<SpawnPointDisplay>("SpawnPointDisplay")
        .Base<Entity>()
        .Field("spawnBorder", &SpawnPointDisplay::spawnBorder)
        .Field("selectionCountText", &SpawnPointDisplay::selectionCountText)
        .Field("unSelectedColor", &SpawnPointDisplay::unSelectedColor)
        .Field("selectedColor", &SpawnPointDisplay::selectedColor);
    // Only the images come from data; associatedPlayerID, by which the screen finds a player's
    // row, is runtime state and not registered. The same holds for EnemyStatusEntry.
    Type<TeamStatusEntry>("TeamStatusEntry")
        .Base<engine::Component>()
        .Field("operatorAvatarImage", &TeamStatusEntry::operatorAvatarImage)
        .Field("borderImage", &TeamStatusEntry::borderImage);
    Type<EnemyStatusEntry>("EnemyStatusEntry")
        .Base<engine::Component>()
        .Field("tickGO", &EnemyStatusEntry::tickGO)
        .Field("statusImage", &EnemyStatusEntry::statusImage);
    Type<Profile>("Profile")
        .Base<engine::Component>()
        .Field("nameText", &Profile::nameText)
        .Field("operatorNameText", &Profile::operatorNameText)
        .Field("avatarImage", &Profile::avatarImage)
        .Field("avatarBorder", &Profile::avatarBorder)
        .Field("isReadyGO", &Profile::isReadyGO);
}

// Gives other code a plain function in the namespace for running the registration above. The name
// it calls is built from the macro's argument, so renaming QmSelectionTypes means changing this
// call too.
void quelmark::match::RegisterSelectionTypes() { QmReflect_QmSelectionTypes(); }
