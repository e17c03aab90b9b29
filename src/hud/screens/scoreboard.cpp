/*
 * Opens and closes the scoreboard panel and fills its rows, and does the same for the pause menu's
 * page. Initialize wires the button and the death event; a press activates the panel's object,
 * whose OnEnable takes one pooled row per player and renders it, and deactivating it runs
 * OnDisable, which gives the rows back. The pause page uses its own row cache and is filled and
 * emptied by explicit calls instead. Deinitialize has to undo Initialize before the component
 * goes, which OnDestroy ensures.
 */
#include "hud/screens/scoreboard.hpp"

#include <algorithm>

#include "core/platform_handler.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

namespace {
using match::OnPlayerDiedEvent;
using DiedListener = OnPlayerDiedEvent::Listener;

void ShowObject(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* go = object.get()) go->SetActive(shown);
}
}  // namespace

ScoreboardBase::ScoreboardBase() : inputToOpenScoreboard(kScoreboardInputName, engine::KeyCode::Tab) {}

ScoreboardBase::~ScoreboardBase() = default;

// An identity that is already set wins over the authored reference. If neither is present the
// identity stays null, TakeRow returns null and the list shows no rows.
void ScoreboardBase::Awake() {
    if (!scoreboardEntryIdentity && !scoreboardEntryIdentityAsset.empty())
        scoreboardEntryIdentity = LoadAuthoredIdentity(scoreboardEntryIdentityAsset, typeName(), "row");
    if (!scoreboardEntryForPauseMenuIdentity && !scoreboardEntryForPauseMenuIdentityAsset.empty())
        scoreboardEntryForPauseMenuIdentity =
            LoadAuthoredIdentity(scoreboardEntryForPauseMenuIdentityAsset, typeName(), "pause-menu row");
}

// The flag keeps a second call from subscribing twice. The wiring is done here and not in OnEnable
// because releasing the button deactivates the object, and the next press must still reach it.
void ScoreboardBase::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    // The manager is handed the address of a member of this component, so the control has to be
    // taken out again before the component is destroyed.
    if (GlobalInputManager* manager = GlobalInputManager::instance())
        manager->controllerInputManager.CreateCustomInput(&inputToOpenScoreboard);
    inputToOpenScoreboard.performed += InputControlButtonEvent::Listener::Bind<&ScoreboardBase::RenderScoreboard>(this);
    inputToOpenScoreboard.canceled += InputControlButtonEvent::Listener::Bind<&ScoreboardBase::DisableScoreboard>(this);
    OnPlayerDiedEvent::AddGlobalListener(DiedListener::Bind<&ScoreboardBase::OnPlayerDied>(this));
}

void ScoreboardBase::Deinitialize() {
    if (!initialized_) return;
    initialized_ = false;
    // Each removal binds the same method to the same object as the matching add in Initialize; a
    // listener added there needs its counterpart here.
    OnPlayerDiedEvent::RemoveGlobalListener(DiedListener::Bind<&ScoreboardBase::OnPlayerDied>(this));
    inputToOpenScoreboard.performed -= InputControlButtonEvent::Listener::Bind<&ScoreboardBase::RenderScoreboard>(this);
    inputToOpenScoreboard.canceled -= InputControlButtonEvent::Listener::Bind<&ScoreboardBase::DisableScoreboard>(this);
    if (GlobalInputManager::hasInstance())
        if (ControllerInputManager* input = GlobalInputManager::input()) {
            auto& list = input->inputs;
            // The control may not be in the list: Initialize also completes when there was no
            // input manager, and then nothing was registered to remove.
            if (std::find(list.begin(), list.end(), &inputToOpenScoreboard) != list.end())
                input->RemoveCustomInput(&inputToOpenScoreboard);
        }
}

void ScoreboardBase::OnDestroy() {
    // An overlay that never deinitialised: the registered control must not outlive its owner.
    Deinitialize();
    engine::Component::OnDestroy();
}

// The overrides call this before they check pauseMenu, so the cursor changes even when there is no
// page to fill.
void ScoreboardBase::RenderScoreboardPauseMenu(PauseMenuHUD* /*pauseMenu*/) {
    if (PlatformHandler::platformType() == PlatformType::PC) engine::Cursor::SetLockState(engine::CursorLockMode::None);
}

void ScoreboardBase::DisableScoreboardPauseMenu(PauseMenuHUD* /*pauseMenu*/) {
    if (PlatformHandler::platformType() == PlatformType::PC) engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
}

void ScoreboardBase::RenderScoreboard(const InputEventData& /*eventData*/) { gameObject().SetActive(true); }

void ScoreboardBase::DisableScoreboard(const InputEventData& /*eventData*/) { gameObject().SetActive(false); }

// The listener is global and hears of every death, so the checks narrow it down to the local
// player's own, and only while the panel is showing.
void ScoreboardBase::OnPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr /*offender*/, std::string /*weaponID*/,
                                  engine::Vector3 /*originPos*/) {
    StormvaleNetwork* net = Net();
    if (!net || !net->currentMatch() || !victim) return;
    if (!gameObject().activeSelf()) return;
    if (victim->playerID == StormvaleNetwork::playfabId()) DisableScoreboard();
}

// Returns a copy of the list, so a caller can create rows while the match's own list changes. The
// last result counts only when there is no current match.
std::vector<MatchPlayerPtr> ScoreboardBase::GetPlayers() {
    StormvaleNetwork* net = Net();
    if (!net) return {};
    if (const MatchPtr& match = net->currentMatch()) return match->players;
    if (net->lastMatchResult) return net->lastMatchResult->players;
    return {};
}

// ---------------------------------------------------------------- close quarters

void CQBScoreboardManager::OnEnable() {
    for (const MatchPlayerPtr& player : GetPlayers()) {
        if (!player) continue;
        // The panel splits by side, while the pause page below splits by team. These are separate
        // fields, so a player's column here does not determine the list there.
        engine::Transform* parent =
            player->side == PlayerSide::Defender ? scoreboardContentLeft.get() : scoreboardContentRight.get();
        // A null row means no identity or nothing from the pool, and that player is left out. The
        // empty colour makes the name use the row's own colour.
        if (ScoreboardEntry* row = InstantiateScoreboardEntry(parent)) row->Render(player, {});
    }
}

// Rows are matched by their parent, so both columns have to be emptied. Hiding a row also runs its
// OnDisable, which unwires its buttons before the row is used again.
void TwoColumnScoreboard::OnDisable() {
    RemoveAllScoreboardEntries(scoreboardContentLeft.get());
    RemoveAllScoreboardEntries(scoreboardContentRight.get());
}

void CQBScoreboardManager::RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) {
    ScoreboardBase::RenderScoreboardPauseMenu(pauseMenu);
    if (!pauseMenu) return;
    // The page is shown before the match is looked up, so without a current match it appears
    // empty.
    ShowObject(pauseMenu->scoreboardDoubleUI, true);
    StormvaleNetwork* net = Net();
    // Holding the pointer by value keeps the match alive while the loop runs.
    const MatchPtr match = net ? net->currentMatch() : MatchPtr{};
    if (!match) return;
    // The smaller number bounds the loop: a count of 6 with 4 listed players gives 4 rows, and a
    // count of 3 with 5 listed gives the first 3.
    const size_t count = std::min<size_t>(match->currentPlayerCount(), match->players.size());
    for (size_t i = 0; i < count; ++i) {
        const MatchPlayerPtr& player = match->players[i];
        if (!player) continue;
        engine::Transform* parent = player->team == PlayerTeam::Resistance ? pauseMenu->scoreboardContentDoubleRed.get()
                                                                           : pauseMenu->scoreboardContentDoubleBlue.get();
        if (ScoreboardEntry* row = InstantiateScoreboardEntryForPauseMenu(parent)) row->Render(player, {});
    }
}

void CQBScoreboardManager::DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) {
    ScoreboardBase::DisableScoreboardPauseMenu(pauseMenu);
    if (!pauseMenu) return;
    // These are the same two parents that the render call filled; a row under another parent would
    // stay visible and cached.
    RemoveAllScoreboardEntriesFromPauseMenu(pauseMenu->scoreboardContentDoubleRed.get());
    RemoveAllScoreboardEntriesFromPauseMenu(pauseMenu->scoreboardContentDoubleBlue.get());
    ShowObject(pauseMenu->scoreboardDoubleUI, false);
}

// ---------------------------------------------------------------- free for all

void FFAScoreboardManager::OnEnable() {
    const std::vector<MatchPlayerPtr> players = GetPlayers();
    // The column follows the position in the list, not the number of rows made. An empty slot
    // still uses up its position: with A, null, B, both A (0) and B (2) go left.
    for (size_t i = 0; i < players.size(); ++i) {
        if (!players[i]) continue;
        engine::Transform* parent = i % 2 == 0 ? scoreboardContentLeft.get() : scoreboardContentRight.get();
        if (ScoreboardEntry* row = InstantiateScoreboardEntry(parent)) row->Render(players[i], {});
    }
}

void FFAScoreboardManager::RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) {
    ScoreboardBase::RenderScoreboardPauseMenu(pauseMenu);
    if (!pauseMenu) return;
    ShowObject(pauseMenu->scoreboardSingleUI, true);
    StormvaleNetwork* net = Net();
    const MatchPtr match = net ? net->currentMatch() : MatchPtr{};
    if (!match) return;
    // Every non-null player gets a row here; currentPlayerCount does not limit the list as it does
    // on the two-team page.
    for (const MatchPlayerPtr& player : match->players)
        if (player)
            if (ScoreboardEntry* row = InstantiateScoreboardEntryForPauseMenu(pauseMenu->scoreboardContentSingle.get()))
                row->Render(player, {});
}

void FFAScoreboardManager::DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) {
    ScoreboardBase::DisableScoreboardPauseMenu(pauseMenu);
    if (!pauseMenu) return;
    RemoveAllScoreboardEntriesFromPauseMenu(pauseMenu->scoreboardContentSingle.get());
    ShowObject(pauseMenu->scoreboardSingleUI, false);
}

}  // namespace quelmark::hud

using QmHudCQBScoreboard = quelmark::hud::CQBScoreboardManager;
using QmHudFFAScoreboard = quelmark::hud::FFAScoreboardManager;
// The macro's argument becomes part of a function name (QmReflect_QmHudCQBScoreboard), hence the
// unqualified aliases. The field name "scoreboardEntryIdentity" is bound to the Asset member, not
// to the IdentityPtr of that name; Awake turns the one into the other.
QM_REFLECT(QmHudCQBScoreboard) {
    using S = quelmark::hud::CQBScoreboardManager;
    engine::reflect::Type<S>("CQBScoreboardManager")
        .Base<engine::Component>()
        .Field("scoreboardEntryIdentity", &S::scoreboardEntryIdentityAsset)
        .Field("scoreboardEntryForPauseMenuIdentity", &S::scoreboardEntryForPauseMenuIdentityAsset)
        .Field("scoreboardContentLeft", &S::scoreboardContentLeft)
        .Field("scoreboardContentRight", &S::scoreboardContentRight);
}
QM_REFLECT(QmHudFFAScoreboard) {
    using S = quelmark::hud::FFAScoreboardManager;
    engine::reflect::Type<S>("FFAScoreboardManager")
        .Base<engine::Component>()
        .Field("scoreboardEntryIdentity", &S::scoreboardEntryIdentityAsset)
        .Field("scoreboardEntryForPauseMenuIdentity", &S::scoreboardEntryForPauseMenuIdentityAsset)
        .Field("scoreboardContentLeft", &S::scoreboardContentLeft)
        .Field("scoreboardContentRight", &S::scoreboardContentRight);
}

void quelmark::hud::RegisterScoreboardTypes() {
    QmReflect_QmHudCQBScoreboard();
    QmReflect_QmHudFFAScoreboard();
    RegisterScoreboardEntryTypes();
}
