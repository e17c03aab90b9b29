/*
 * Runs the tutorial as a chain of routines and global events. InitializeGamemode subscribes,
 * records the tutorial as played, spawns the player and the bots and then starts the scene's
 * timeline; from there on the mode mostly reacts to events for inputs, the breach, checkpoints and
 * the defuser. The table toggeableInputs is the shared state of the input handlers, tutorialBots
 * links the spawn to the breach and the match end, and cachedCheckpoint links a reached checkpoint
 * to the next respawn. OnDestroy stops the routines and removes the subscriptions, which refer to
 * this object.
 */
#include "match/tutorial_gamemode.hpp"

#include <algorithm>
#include <cmath>

#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "core/services/detonation_services.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::match {

namespace {
// In the units of the marker's anchored position; within this distance of its button,
// MoveHighlighter snaps it into place.
constexpr float kHighlightArrivedDistance = 0.3f;
constexpr float kBreachLeadSeconds = 2.0f;
constexpr float kBetweenChargesSeconds = 1.0f;
constexpr float kHighlightWaitSeconds = 1.0f;
constexpr float kChargeRadius = 1.0f;

// An empty reference gives null without a message, as the item is then simply not authored. The
// cast also gives null when the load yields nothing or another kind of item, and both cases are
// logged; `what` serves only that message.
std::shared_ptr<ItemObject> LoadAuthoredItem(const engine::AssetReference& ref, const char* what) {
    if (ref.empty()) return nullptr;
    auto item = std::dynamic_pointer_cast<ItemObject>(item_link_detail::LoadItem(ref.address));
    if (!item) engine::Debug::LogError(std::string("(TutorialGamemode) ") + what + ": '" + ref.address + "' is not a spawnable item");
    return item;
}

engine::RectTransform* RectOf(engine::Component& c) { return c.GetComponent<engine::RectTransform>(); }

using ControllerUIDelegate = engine::Delegate<StreamObjectType>;
using NameDelegate = engine::Delegate<std::string>;
using CheckpointDelegate = engine::Delegate<TutorialCheckpoint*>;
}  // namespace

// Builds a new selection at each call, for the first spawn and for a respawn that has no
// checkpoint loadout to use.
SelectionResult TutorialGamemode::GetDefaultSelection() {
    SelectionResult s = SelectionResult::Empty();
    s.SetOperator("rookie_attacker");
    s.SetWeapons(std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        "AR00", "PS00", "grappleGun", "wallBarricadeWep", "doorBarricadeWeapon", "EMPBomb", "ME01"}));
    return s;
}

// ---------------------------------------------------------------- lifecycle

void TutorialGamemode::Awake() {
    GameMode::Awake();
    // Each of these loads is skipped when its member is already set, so a value assigned
    // beforehand wins over the authored asset.
    if (!playerControllerItem) playerControllerItem = LoadAuthoredItem(playerControllerItemAsset, "playerControllerItem");
    if (!botItem) botItem = LoadAuthoredItem(botItemAsset, "botItem");
    if (!cFourExplosiveID) cFourExplosiveID = LoadAuthoredIdentity(cFourExplosiveIDAsset, "TutorialGamemode", "cFourExplosiveID");
    if (!buttonHighlighterID)
        buttonHighlighterID = LoadAuthoredIdentity(buttonHighlighterIDAsset, "TutorialGamemode", "buttonHighlighterID");
    if (!tutorialStartTimeline && !tutorialStartTimelineAsset.empty()) {
        // The loader has to be registered before the load is asked for. The wait blocks until the
        // asset is there, so InitializeGamemode can look up its director, and the handle is kept
        // until OnDestroy releases it.
        engine::TimelineAsset::RegisterLoader();
        timelineHandle_ = engine::LoadAsset<engine::TimelineAsset>(tutorialStartTimelineAsset.address);
        timelineHandle_.WaitForCompletion();
        tutorialStartTimeline = timelineHandle_.shared();
    }
}

void TutorialGamemode::OnDestroy() {
    GameMode::OnDestroy();
    // Stopped along with the subscriptions, as a routine still waiting here would otherwise resume
    // on a destroyed mode.
    StopAllRoutines();
    Unsubscribe();
    timelineHandle_.Release();
}

// Removes all seven listeners, whichever stage of InitializeGamemode was reached. Each delegate is
// built from the same method and object as at its subscription, which is how the entry is matched;
// a listener added there needs its counterpart here.
void TutorialGamemode::Unsubscribe() {
    ControllerUICompletedEvent::RemoveGlobalListener(ControllerUIDelegate::Bind<&TutorialGamemode::FetchAndHideInputs>(this));
    EnableTutorialInput::RemoveGlobalListener(NameDelegate::Bind<&TutorialGamemode::ShowDisabledInputs>(this));
    DisableInputHighlight::RemoveGlobalListener(NameDelegate::Bind<&TutorialGamemode::DisableHighlight>(this));
    TriggerBombBreachEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::BombBreach>(this));
    TutorialCheckpointEvent::RemoveGlobalListener(CheckpointDelegate::Bind<&TutorialGamemode::CheckpointReached>(this));
    OnEmpBombPlantedEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::OnDefuserPlanted>(this));
    OnEmpBombDefusedEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::OnDefuserDefused>(this));
}

// ---------------------------------------------------------------- start of the tutorial

engine::Routine TutorialGamemode::InitializeGamemode() {
    if (!tutorialDefuserPlantedEvent) tutorialDefuserPlantedEvent = std::make_unique<TutorialDefuserPlantedEvent>();
    // The three input listeners go in before the first wait, so controls completed or enabled
    // while the backend request runs are not missed.
    ControllerUICompletedEvent::AddGlobalListener(ControllerUIDelegate::Bind<&TutorialGamemode::FetchAndHideInputs>(this));
    EnableTutorialInput::AddGlobalListener(NameDelegate::Bind<&TutorialGamemode::ShowDisabledInputs>(this));
    DisableInputHighlight::AddGlobalListener(NameDelegate::Bind<&TutorialGamemode::DisableHighlight>(this));
    if (engine::Camera* cam = spawnPointSelectionCam.get())
        if (auto* listener = cam->GetComponent<platform::StudioListener>()) AudioManager::UpdateAudioListener(listener);

    // Nothing is spawned until the backend has answered, with success or with an error.
    co_await MarkTutorialPlayed();

    // In place before the player is spawned, so a checkpoint touched right at the spawn already
    // counts.
    TriggerBombBreachEvent::AddGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::BombBreach>(this));
    TutorialCheckpointEvent::AddGlobalListener(CheckpointDelegate::Bind<&TutorialGamemode::CheckpointReached>(this));
    if (GameplayUIManager* ui = uiManager()) ui->InitializeSelectionUI(false);
    if (tutorialStartTimeline) {
        std::vector<engine::TimelineDirector*> directors =
            engine::TimelineDirector::FindDirectorsFor(tutorialStartTimeline.get(), true);
        // With several matching directors the last one found is taken; with none, initialDirector
        // stays as it was and is checked again before the start.
        if (!directors.empty()) initialDirector = directors.back();
    }
    AudioManager::StopPlaylist();
    SpawnOperator(playerControllerItem, GetDefaultSelection(), playerSpawn.get(), 0);
    co_await engine::NextFrame{};

    for (const engine::Ref<engine::Transform>& spawn : botSpawns) {
        MatchPlayerPtr bot = MatchPlayer::CreateBot();
        // The bot joins the server's players before its operator is spawned, so the hash passed to
        // the spawn belongs to a known player. Without an offline server the operator is still
        // spawned.
        if (IMatchServer* server = offlineGamemode()) server->AddPlayer(bot);
        SelectionResult selection = SelectionResult::Empty();
        selection.selectionOfPlayerID = bot->playerID;
        selection.SetOperator("rookie_attacker");
        selection.SetWeapons(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
        engine::GameObject* go = SpawnOperator(botItem, selection, spawn.get(), bot->playerIDHash);
        // SpawnOperator gave nothing, so this bot is left out of tutorialBots and the next spawn
        // point is tried.
        if (!go) continue;
        AIEntity* ai = go->GetComponent<AIEntity>();
        // The AIEntity may sit on a child of the spawned object instead of on its root.
        if (!ai) ai = go->GetComponentInChildren<AIEntity>(true);
        // Only bots listed here are woken by Breach and disabled at the end of the match.
        if (ai) tutorialBots.emplace_back(&ai->entityComponent());
        else engine::Debug::LogError("(TutorialGamemode) The bot's operator has no AIEntity");
    }
    // The delay counts from the end of the spawning, not from the start of the mode.
    co_await engine::WaitSeconds{timeBeforeFirstTimelineStart};

    engine::TimelineDirector* director = initialDirector.get();
    if (!director) {
        engine::Debug::LogError(kNoTimelineError);
        co_return;
    }
    // Added only when there is a director to play, and ahead of Play, so a plant raised as soon as
    // the timeline runs is heard.
    OnEmpBombPlantedEvent::AddGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::OnDefuserPlanted>(this));
    OnEmpBombDefusedEvent::AddGlobalListener(engine::Delegate<>::Bind<&TutorialGamemode::OnDefuserDefused>(this));
    director->Play();
}

engine::Routine TutorialGamemode::MarkTutorialPlayed() {
    struct Answer {
        bool done = false;
    };
    // Shared with both callbacks, because the answer may arrive after this routine has been
    // stopped and its frame is gone; a local captured by reference would then dangle.
    auto answer = std::make_shared<Answer>();
    backend::UpdateUserDataRequest request;
    request.Data[kPlayedKey] = "true";
    backend::NetworkAPIManager::UpdateUserData(
        request, [answer](const backend::UpdateUserDataResult&) { answer->done = true; },
        [answer](const backend::PlayFabError& error) {
            engine::Debug::LogError("(TutorialGamemode) The tutorial could not be marked as played: " +
                                    error.GenerateErrorReport());
            // A failure ends the wait too: it is logged and the tutorial goes on without the mark.
            answer->done = true;
        });
    while (!answer->done) co_await engine::NextFrame{};
}

// Returns null without a network instance or without an item; only the missing item is logged. The
// player's own spawns pass 0 as the hash, the bots pass theirs.
engine::GameObject* TutorialGamemode::SpawnOperator(const std::shared_ptr<ItemObject>& item,
                                                    const SelectionResult& selection, const engine::Transform* at,
                                                    int32_t playerIdHash) {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    if (!item) {
        engine::Debug::LogError("(TutorialGamemode) No operator item is set; nothing is spawned");
        return nullptr;
    }
    // Both stay empty without a transform, which tells the callee that no place was given; zero
    // values would mean the world's origin.
    std::optional<engine::Vector3> position;
    std::optional<engine::Quaternion> rotation;
    if (at) {
        position = at->position();
        rotation = at->rotation();
    }
    return StormvaleNetwork::instance()->InstantiateOperator(item, selection, position, rotation, playerIdHash);
}

// ---------------------------------------------------------------- managed controls

InputControl* TutorialGamemode::LiveControl(const std::string& name, ModifiableInput& entry) const {
    // The remembered pointer is looked up in the live list before it is used, since the controls
    // may have been rebuilt since it was stored. If it is no longer listed, the first control of
    // that name replaces it; if there is none, the entry is cleared and null returned.
    ControllerInputManager* registry = GlobalInputManager::input();
    if (!registry) return entry.inputObject = nullptr;
    const std::vector<InputControl*>& live = registry->GetInputList();
    if (entry.inputObject && std::find(live.begin(), live.end(), entry.inputObject) != live.end()) return entry.inputObject;
    entry.inputObject = nullptr;
    for (InputControl* control : live)
        if (control->inputName == name) return entry.inputObject = control;
    return nullptr;
}

Entity* TutorialGamemode::TakeMarker(FixedOnScreenButton& button) {
    Entity* marker = PoolingManager::GetFromPool(buttonHighlighterID, true, false, std::nullopt, false, nullptr);
    if (!marker) return nullptr;
    // Held out of the pool while it marks its button, even while the button is hidden (an
    // inactive entity that allows pooling counts as free and would be handed to the next one).
    marker->SetAllowPooling(false);
    marker->transform().SetParent(&button.transform(), false);
    return marker;
}

// Runs when the controller UI is complete, whatever its object type. Controls without an entry in
// toggeableInputs are left as they are; for the others the entry decides separately on hiding and
// on marking, so a button can be hidden and still carry a marker.
void TutorialGamemode::FetchAndHideInputs(StreamObjectType) {
    ControllerInputManager* registry = GlobalInputManager::input();
    if (!registry) return;
    std::vector<FixedOnScreenButton*> buttons;
    for (InputControl* control : registry->GetInputList()) {
        auto it = toggeableInputs.find(control->inputName);
        if (it == toggeableInputs.end()) continue;
        ModifiableInput& entry = it->second;
        entry.inputObject = control;
        if (!control->TryGetButtonRefs(buttons)) {
            engine::Debug::LogWarning(kNoButtonsWarning);
            continue;
        }
        entry.buttonHighlighter.clear();
        for (FixedOnScreenButton* button : buttons) {
            if (!entry.enabled) button->gameObject().SetActive(false);
            if (!entry.allowHighlight) continue;
            Entity* marker = TakeMarker(*button);
            if (!marker) continue;
            entry.buttonHighlighter.push_back(marker);
            // Here the marker sits on its button at once; the flight from the screen's centre
            // belongs to ShowDisabledInputs.
            if (engine::RectTransform* rect = RectOf(*marker)) rect->SetAnchoredPosition({0, 0});
        }
    }
}

// Brings back the buttons of a control hidden by FetchAndHideInputs and sends a marker to each. An
// unknown name is ignored silently, while a known one without a live control or buttons is logged.
void TutorialGamemode::ShowDisabledInputs(std::string inputName) {
    auto it = toggeableInputs.find(inputName);
    if (it == toggeableInputs.end()) return;
    ModifiableInput& entry = it->second;
    std::vector<FixedOnScreenButton*> buttons;
    InputControl* control = LiveControl(inputName, entry);
    if (!control || !control->TryGetButtonRefs(buttons)) {
        engine::Debug::LogWarning(kNoButtonsWarning);
        return;
    }
    entry.buttonHighlighter.clear();
    // The screen's centre in whole pixels.
    const int centreX = engine::Screen::width() / 2;
    const int centreY = engine::Screen::height() / 2;
    const engine::Vector3 centre{static_cast<float>(centreX), static_cast<float>(centreY), 0};
    for (FixedOnScreenButton* button : buttons) {
        button->gameObject().SetActive(true);
        Entity* marker = TakeMarker(*button);
        if (!marker) continue;
        marker->SetAllowPooling(false);
        entry.buttonHighlighter.push_back(marker);
        // The screen's centre, seen from the button.
        const engine::Vector3 local = button->transform().InverseTransformPoint(centre);
        // The marker is the button's child, so the centre in the button's space is where its
        // flight starts and {0, 0} is where it ends.
        if (engine::RectTransform* rect = RectOf(*marker)) rect->SetAnchoredPosition({local.x, local.y});
        StartRoutine(MoveHighlighter(marker));
    }
    // Remembered so that the next FetchAndHideInputs, when the controller UI is completed again,
    // leaves the buttons visible.
    entry.enabled = true;
}

// Takes a Ref and asks it again after each wait, so the routine ends quietly if the marker is
// destroyed on the way. The constant pulse is off during the flight, and a single pulse marks the
// arrival.
engine::Routine TutorialGamemode::MoveHighlighter(engine::Ref<Entity> marker) {
    if (Entity* m = marker.get())
        if (auto* animator = m->GetComponentInChildren<engine::Animator>(true)) animator->SetBool("AlwaysPulse", false);
    co_await engine::WaitSeconds{kHighlightWaitSeconds};
    while (Entity* m = marker.get()) {
        engine::RectTransform* rect = RectOf(*m);
        if (!rect) co_return;
        const engine::Vector2 at = rect->anchoredPosition;
        // Each step covers only a share of the remaining way, so the distance shrinks without
        // reaching zero by itself; this threshold is what ends the loop.
        if (std::sqrt(at.x * at.x + at.y * at.y) <= kHighlightArrivedDistance) {
            if (auto* animator = m->GetComponentInChildren<engine::Animator>(true)) animator->SetTrigger("Pulse");
            rect->SetAnchoredPosition({0, 0});
            co_return;
        }
        // At a speed of 5 and a frame of 0.02 s, t is 0.1 and a marker at 100 goes to 90, then to
        // 81. A frame of 0.5 s would give 2.5; the clamp makes it 1, so the marker lands on the
        // button instead of shooting past it. The speed must be above 0 for the marker to move.
        const float t = std::clamp(engine::Time::deltaTime() * highlighterMoveSpeed, 0.0f, 1.0f);
        rect->SetAnchoredPosition({at.x * (1 - t), at.y * (1 - t)});
        co_await engine::NextFrame{};
    }
}

void TutorialGamemode::DisableHighlight(std::string inputName) {
    auto it = toggeableInputs.find(inputName);
    if (it == toggeableInputs.end()) return;
    for (const engine::Ref<Entity>& ref : it->second.buttonHighlighter) {
        if (Entity* marker = ref.get()) {
            // Undoes the hold set by TakeMarker; allowed to pool and inactive, the marker counts
            // as free again.
            marker->SetAllowPooling(true);
            marker->gameObject().SetActive(false);
        }
    }
    // Emptied because the markers may now serve another button, which a second call for this name
    // must not switch off.
    it->second.buttonHighlighter.clear();
}

// ---------------------------------------------------------------- breach and checkpoints

void TutorialGamemode::BombBreach() { breach_ = StartRoutine(Breach()); }

// With three locations the charges go off about 2, 3 and 4 seconds after the event and the bots
// wake at about 5, as the pause also follows the last charge. A location that is gone or a charge
// the pool can't give still takes its second, so the later blasts keep their time.
engine::Routine TutorialGamemode::Breach() {
    co_await engine::WaitSeconds{kBreachLeadSeconds};
    for (size_t i = 0; i < explosionLocations.size(); ++i) {
        if (const engine::Transform* at = explosionLocations[i].get()) {
            const engine::Vector3 position = at->position();
            if (Entity* charge = PoolingManager::GetFromPool(cFourExplosiveID, true, false, std::nullopt, false, nullptr)) {
                // The charge is moved as well as told the position, so the object itself stands
                // where its explosion is evaluated.
                charge->transform().SetPosition(position);
                IDetonation* c4 = charge->GetComponent<IDetonation>();
                if (!c4) c4 = charge->GetComponentInChildren<IDetonation>(true);
                if (c4) c4->EvaluateExplosion(position, kChargeRadius);
                else engine::Debug::LogError("(TutorialGamemode) The breach charge has no C4Grenade");
            }
        }
        co_await engine::WaitSeconds{kBetweenChargesSeconds};
    }
    for (const engine::Ref<engine::Component>& ref : tutorialBots) {
        engine::Component* bot = ref.get();
        if (!bot) continue;
        // The object is activated before its behaviour is enabled. A bot without an AIEntity or a
        // behaviour tree is still activated but gets no behaviour.
        bot->gameObject().SetActive(true);
        AIEntity* ai = BotOf(bot);
        if (BehaviorTree* tree = ai ? ai->behaviorTree() : nullptr) tree->EnableBehavior();
    }
}

void TutorialGamemode::CheckpointReached(TutorialCheckpoint* checkpoint) {
    if (!checkpoint) return;
    const TutorialCheckpoint* stored = cachedCheckpoint.get();
    // Only a higher level replaces the stored checkpoint: after level 2, entering level 1 or
    // another level 2 changes nothing, so walking back never moves the respawn point back.
    if (!stored || checkpoint->level > stored->level) cachedCheckpoint = checkpoint;
}

// ---------------------------------------------------------------- deaths, plant, end

void TutorialGamemode::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender,
                                    const std::string& weaponID, engine::Vector3 originPos) {
    // Raised before the null check, so listeners hear of a death even without a victim.
    onPlayerDiedEvent.Invoke(victim, offender, weaponID, originPos);
    if (!victim) return;
    GlobalInputManager::PlayerDied(victim->playerID);
    if (IOperatorDeathHandler* op = FindOperatorOf(*victim)) {
        auto* component = dynamic_cast<engine::Component*>(op);
        // Bots are told apart by an AIEntity on the operator's own object; for them HandleDeath is
        // not called here.
        const bool isBot = component && component->GetComponent<AIEntity>();
        if (!isBot) op->HandleDeath(offender, originPos, weaponID);
    }
    victim->UpdateSpectating(false);
    MatchPlayerPtr local = localPlayer();
    // Only the local player comes back; a dead bot is not spawned again.
    if (local && local->playerID == victim->playerID) respawn_ = StartRoutine(Respawn());
}

engine::Routine TutorialGamemode::Respawn() {
    co_await engine::WaitSecondsRealtime{kRespawnSeconds};
    // Read after the wait, so a checkpoint reached in the meantime is the one used.
    if (const TutorialCheckpoint* checkpoint = cachedCheckpoint.get()) {
        // A copy, so the checkpoint's own loadout stays as built for later respawns. A checkpoint
        // without a loadout still gives the place, with the default selection.
        SelectionResult selection = checkpoint->selectionResult ? *checkpoint->selectionResult : GetDefaultSelection();
        SpawnOperator(playerControllerItem, selection, &checkpoint->transform(), 0);
    } else {
        SpawnOperator(playerControllerItem, GetDefaultSelection(), playerSpawn.get(), 0);
    }
}

void TutorialGamemode::OnDefuserPlanted() {
    if (!tutorialDefuserPlantedEvent) tutorialDefuserPlantedEvent = std::make_unique<TutorialDefuserPlantedEvent>();
    tutorialDefuserPlantedEvent->Invoke();
}

void TutorialGamemode::OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) {
    GameMode::OnMatchStateChanged(oldState, newState, stateData);
    // The base class sees every change of state; the clean-up below belongs to the end of the
    // match alone.
    if (newState != MatchState::MatchEndedPhase) return;
    for (const engine::Ref<engine::Component>& ref : tutorialBots) {
        engine::Component* bot = ref.get();
        NetworkView* view = bot ? GetNetworkView(&bot->gameObject()) : nullptr;
        if (view && view->activeState == ActiveState::Active) view->DisableObject();
    }
    // Comes after the loop, so the bots' views are disabled while the local client has not yet
    // been told to disconnect.
    if (StormvaleNetwork::hasInstance())
        if (IUnityClient* client = StormvaleNetwork::instance()->localMatchClient()) client->Disconnect();
}

}  // namespace quelmark::match

using QmModifiableInput = quelmark::match::ModifiableInput;
QM_REFLECT(QmModifiableInput) {
    using M = quelmark::match::ModifiableInput;
    // Only the two authored switches are declared; the control and its markers are found at run
    // time.
    engine::reflect::Type<M>("ModifiableInput").Field("enabled", &M::enabled).Field("allowHighlight", &M::allowHighlight);
}

using QmTutorialGamemode = quelmark::match::TutorialGamemode;
QM_REFLECT(QmTutorialGamemode) {
    using T = quelmark::match::TutorialGamemode;
    // The quoted names are the keys of the scene data and must stay as they are. For items,
    // identities and the timeline they fill the members ending in Asset, which Awake then loads
    // into the members of the plain name.
    engine::reflect::Type<T>("TutorialGamemode")
        .Base<quelmark::match::GameMode>()
        .Field("playerControllerItem", &T::playerControllerItemAsset)
        .Field("playerSpawn", &T::playerSpawn)
        .Field("botItem", &T::botItemAsset)
        .Field("botSpawns", &T::botSpawns)
        .Field("timeBeforeFirstTimelineStart", &T::timeBeforeFirstTimelineStart)
        .Field("tutorialStartTimeline", &T::tutorialStartTimelineAsset)
        .Field("cFourExplosiveID", &T::cFourExplosiveIDAsset)
        .Field("explosionLocations", &T::explosionLocations)
        .Field("toggeableInputs", &T::toggeableInputs)
        .Field("buttonHighlighterID", &T::buttonHighlighterIDAsset)
        .Field("highlighterMoveSpeed", &T::highlighterMoveSpeed);
}

namespace quelmark::match {
// Declares the entry type ahead of the mode whose toggeableInputs table holds it.
void RegisterTutorialTypes() {
    QmReflect_QmModifiableInput();
    QmReflect_QmTutorialGamemode();
    RegisterTutorialCheckpointType();
}
}  // namespace quelmark::match
