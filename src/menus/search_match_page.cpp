/*
 * Runs the matchmaking search page and a separate queue-time popup. Initialize hooks the events
 * and starts SearchRoutine, which signs in again if needed, picks the mode, waits, and then starts
 * a second routine that loads into the match. The two routine handles are the shared state:
 * CancelSearch stops whichever is running, and both failure events end in CancelSearch as well.
 * Listeners are added and removed as one set through Listen. Update only counts and draws the time
 * and the queue line, so it never drives the search.
 */
#include "menus/search_match_page.hpp"

#include <cstdio>
#include <memory>

#include "backend/network_api_manager.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

namespace {
// Gives null while no session object exists, so callers test the result before using it.
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
}  // namespace

// The casts cut off fractions rather than round: minutes 2 and seconds 7.9 give "02:07". Two ints
// of any size, the colon and the terminator fit in the 32 bytes.
std::string SearchTimerText(float minutes, float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes), static_cast<int>(seconds));
    return text;
}

// ---------------------------------------------------------------- the page

void SearchMatchPageModule::Listen(bool on) {
    using FailedDelegate = engine::Delegate<std::string>;
    using LostDelegate = engine::Delegate<DisconnectionReason>;
    // The delegates are built anew on each call, so removal depends on a delegate bound to the
    // same method and object being equal to the one added earlier.
    const FailedDelegate failed = FailedDelegate::Bind<&SearchMatchPageModule::OnFailed>(this);
    const LostDelegate lost = LostDelegate::Bind<&SearchMatchPageModule::OnLost>(this);
    const LostDelegate lobbyLost = LostDelegate::Bind<&SearchMatchPageModule::OnLobbyLost>(this);
    engine::Button* cancel = CancelMatchButton.get();
    const engine::Delegate<> onCancel = engine::Delegate<>::Bind<&SearchMatchPageModule::CancelSearch>(this);
    // The flag makes repeated calls harmless: a second Listen(true) adds nothing twice, and
    // Listen(false) on a page that isn't listening does nothing.
    if (on && !listening_) {
        StormvaleNetwork::AddNetworkListener(static_cast<IMenuMessageListener*>(this));
        if (cancel) cancel->onClick.AddListener(onCancel);
        // Losing the lobby only resets the timer, while a lost or unreachable game server goes
        // through OnGameServerFailure with its window and cancel.
        LobbyServerDisconnect::AddGlobalListener(lobbyLost);
        GameServerDisconnect::AddGlobalListener(lost);
        FailedToConnectToGameServerEvent::AddGlobalListener(failed);
    } else if (!on && listening_) {
        // The session may be gone before the page is, so it is checked first; the global events
        // don't depend on it and are unhooked either way.
        if (StormvaleNetwork::hasInstance())
            StormvaleNetwork::RemoveNetworkListener(static_cast<IMenuMessageListener*>(this));
        if (cancel) cancel->onClick.RemoveListener(onCancel);
        LobbyServerDisconnect::RemoveGlobalListener(lobbyLost);
        GameServerDisconnect::RemoveGlobalListener(lost);
        FailedToConnectToGameServerEvent::RemoveGlobalListener(failed);
    }
    listening_ = on;
}

// The cancel button is shown again because SearchRoutine hides it once the wait is over, and a
// page opened a second time would otherwise start without it.
void SearchMatchPageModule::Initialize() {
    if (engine::Button* cancel = CancelMatchButton.get()) cancel->gameObject().SetActive(true);
    Listen(true);
    // Opening the page again during the wait would otherwise leave two searches, each of which
    // would go on to load into a match.
    if (searchMatchRoutine_.running()) StopRoutine(searchMatchRoutine_);
    GameModesItems item;
    // The test for a missing entry comes first, so an empty optional is never read. With nothing
    // cached the item keeps its default values and the search still starts after the error is
    // logged.
    if (std::optional<std::string> cached = frontend::PageContainer::GetRegisteredCachedData(kGameModeCacheKey);
        !cached || !ReadGameModeCache(*cached, item))
        engine::Debug::LogError("(SearchMatchPageModule) No game mode was chosen; searching the default one");
    searchMatchRoutine_ = StartRoutine(SearchRoutine(std::move(item)));
}

// Both ways of closing end in Listen(false); whichever comes second finds the flag cleared and
// changes nothing.
void SearchMatchPageModule::Clear() { Listen(false); }
void SearchMatchPageModule::OnDestroy() {
    Listen(false);
    frontend::PageModule::OnDestroy();
}

// The item is taken by value because the routine suspends several times, long after Initialize and
// its local item are gone.
engine::Routine SearchMatchPageModule::SearchRoutine(GameModesItems item) {
    StormvaleNetwork* net = Network();
    if (net && !net->authenticated) {
        engine::Debug::LogError("You arent authenticated, trying to re authenticate you...");
        // Shared between the callback and this routine, so a late answer still has somewhere to
        // write if the routine was stopped. Empty means no answer yet; a refusal stores false,
        // which ends the wait too.
        auto done = std::make_shared<std::optional<bool>>();
        net->ConnectToServerSync(net->localClient(), true, [done](bool ok) { *done = ok; });
        engine::WaitUntil answered{[done] { return done->has_value(); }};
        co_await answered;
        // The session is fetched again, as it may have changed during the wait. A refusal leaves
        // the flag unset but doesn't end the routine.
        net = Network();
        if (net && **done) net->authenticated = true;
    }
    // A load left from an earlier search is stopped before its handle is overwritten below; after
    // that nothing here could reach it.
    if (quickSearchRoutine_.running()) StopRoutine(quickSearchRoutine_);
    MatchGameModeType mode = item.matchGameMode;
    // A rotating entry draws one of its modes, and an empty list keeps the entry's own mode. The
    // index relies on Range leaving out its upper bound: three modes must give 0, 1 or 2.
    if (item.rotatingGamemode && !item.matchGameModes.empty())
        mode = item.matchGameModes[size_t(engine::Random::Global().Range(0, int(item.matchGameModes.size())))];
    co_await engine::WaitSecondsRealtime{kSearchDelaySeconds};
    // From here on the player can't cancel with the button; Initialize and OnGameServerFailure
    // bring it back.
    if (engine::Button* cancel = CancelMatchButton.get()) cancel->gameObject().SetActive(false);
    // The load gets its own handle because this routine ends right after starting it. That is why
    // searching() and CancelSearch look at both.
    quickSearchRoutine_ =
        StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(item.matchType, mode, false, item.mapName, std::string()));
}

void SearchMatchPageModule::Update() {
    // Once per frame, by the frame's real time.
    secondsCount += engine::Time::unscaledDeltaTime();
    // The carry is done by hand: at minute 0, a count of 59.99 plus a frame of 0.02 passes 60, so
    // the label goes from "00:59" to "01:00".
    if (secondsCount >= 60.0f) {
        secondsCount = 0;
        minuteCount += 1;
    }
    if (engine::Text* t = timerText.get()) t->text = SearchTimerText(minuteCount, secondsCount);
    StormvaleNetwork* net = Network();
    if (net && net->isInQueue)
        if (engine::Text* t = playerWhileSearching.get()) {
            // The line is built in a local string and reaches the label only when formatting
            // succeeds, so a failure keeps the previous text. With four players queued, {1}
            // becomes 4.
            const std::string args[] = {Localization::QuickFetch(kQueueWord), std::to_string(net->playersInQueue.size())};
            std::string line;
            if (Localization::FormatComposite("{0}... ({1})", args, line)) t->text = line;
        }
}

// Resets the display and its counters only. It stops no routine and tells the network nothing;
// ending a search takes CancelSearch.
void SearchMatchPageModule::ResetQuickSearch() {
    if (engine::Text* t = timerText.get()) t->text = "00:00";
    secondsCount = 0;
    minuteCount = 0;
}

void SearchMatchPageModule::CancelSearch() {
    // A search still in its wait is stopped too: it would otherwise queue the player anyway.
    if (searchMatchRoutine_.running()) StopRoutine(searchMatchRoutine_);
    if (quickSearchRoutine_.running()) StopRoutine(quickSearchRoutine_);
    StormvaleNetwork* net = Network();
    // With a current match the player leaves it; in every other case, a missing session included,
    // the pending search is withdrawn.
    if (net && net->currentMatch())
        StormvaleNetwork::LeaveMatch(false, true);
    else
        StormvaleNetwork::CancelSearchForMatch();
    ResetQuickSearch();
}

void SearchMatchPageModule::OnGameServerFailure() {
    ResetQuickSearch();
    // The window is optional: if none can be set up, the cancel and the button below still happen.
    if (auto* w = WindowManager::SetupWindow<SimpleModalWindow>(true, false))
        w->SetTitle(Localization::QuickFetch(kFailureTitleWord))
            ->SetDescription(Localization::QuickFetch(kFailureTextWord))
            ->Show(false);
    CancelSearch();
    // CancelSearch doesn't touch the button, which is hidden if the failure came after the wait.
    if (engine::Button* cancel = CancelMatchButton.get()) cancel->gameObject().SetActive(true);
}

void SearchMatchPageModule::JoinedQueue() { engine::Debug::Log("Joined queue"); }

void SearchMatchPageModule::PlayerJoinedQueue(const LobbyPlayerPtr& player) {
    engine::Debug::Log("Player joined queue " + (player ? player->playerName : std::string()));
}

void SearchMatchPageModule::PlayerLeftQueue(const LobbyPlayerPtr& player) {
    engine::Debug::Log("Player left queue " + (player ? player->playerName : std::string()));
}

// Leaves a match that can no longer be filled. With a minimum of 2, dropping to 1 player leaves
// it, while exactly 2 remaining keeps it.
void SearchMatchPageModule::OnOldPlayerLeftMatch(const MatchPlayerPtr& player) {
    StormvaleNetwork* net = Network();
    const MatchPtr match = net ? net->currentMatch() : nullptr;
    if (!match) return;
    engine::Debug::Logf("{} left the match. PLAYERS ({} / {})", player ? player->playerName : std::string(),
                        match->currentPlayerCount(), match->maxPlayers());
    if (int64_t(match->currentPlayerCount()) >= match->minPlayers()) return;
    ResetQuickSearch();
    StormvaleNetwork::LeaveMatch(false, false);
    engine::Debug::Log("Canceled match, cause too many players not available!");
}

// ---------------------------------------------------------------- queue popup

void QueuePopup::EnableQueue() {
    // The counters aren't zeroed here but in DisableQueue, so enabling twice in a row doesn't
    // restart the shown time.
    if (engine::GameObject* go = queuedStateObject.get()) go->SetActive(true);
    isSearching = true;
}

void QueuePopup::DisableQueue() {
    if (engine::GameObject* go = queuedStateObject.get()) go->SetActive(false);
    if (engine::Text* t = queuedCountTimerText.get()) t->text = "00:00";
    isSearching = false;
    minuteCount = 0;
    secondsCount = 0;
}

// Counting depends only on isSearching, so time goes on while the state object is hidden and is
// right when it shows again. It uses deltaTime, where the page uses unscaled time.
void QueuePopup::Update() {
    if (isSearching) {
        secondsCount += engine::Time::deltaTime();
        if (secondsCount >= 60.0f) {
            secondsCount = 0;
            minuteCount += 1;
        }
    }
    engine::GameObject* go = queuedStateObject.get();
    // Minutes wrap at 60 for display only: 61 minutes and 5 seconds show "01:05", while the page's
    // own timer would show "61:05".
    if (go && go->activeInHierarchy())
        if (engine::Text* t = queuedCountTimerText.get())
            t->text = SearchTimerText(float(int(minuteCount) % 60), secondsCount);
}

}  // namespace quelmark::menus

using QmSearchMatchPageModule = quelmark::menus::SearchMatchPageModule;
// The alias gives the macro a plain name without "::", from which the QmReflect_ function called
// at the end is formed.
QM_REFLECT(QmSearchMatchPageModule) {
    using P = quelmark::menus::SearchMatchPageModule;
    engine::reflect::Type<P>("SearchMatchPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("timerText", &P::timerText)
        .Field("playerWhileSearching", &P::playerWhileSearching)
        .Field("CancelMatchButton", &P::CancelMatchButton)
        .Method("CancelSearch", &P::CancelSearch)
        .Method("CloseMatchFoundPopup", &P::CloseMatchFoundPopup);
}
using QmQueuePopup = quelmark::menus::QueuePopup;
QM_REFLECT(QmQueuePopup) {
    using Q = quelmark::menus::QueuePopup;
    engine::reflect::Type<Q>("QueuePopup")
        .Base<engine::Component>()
        .Field("queuedStateObject", &Q::queuedStateObject)
        .Field("queuedCountTimerText", &Q::queuedCountTimerText)
        .Method("EnableQueue", &Q::EnableQueue)
        .Method("DisableQueue", &Q::DisableQueue);
}

namespace quelmark::menus {
// A type reflected above needs its call in this list too.
void RegisterSearchMatchTypes() {
    QmReflect_QmSearchMatchPageModule();
    QmReflect_QmQueuePopup();
}
}  // namespace quelmark::menus
