#pragma once
// The matchmaking search page: opened by a mode tile, it sends the search for the cached mode
// ("GAMEMODE") after 3 s of real time (the cancel button shown meanwhile), shows a running
// search timer and, while queued, the queue line; a cancel stops the search (also one whose
// 3 s wait is still running); a game server that cannot be reached or is lost shows the
// failure window and cancels; a found match losing players below its minimum is left.
// The queue popup counts a second, independent queue time.

#include <string>

#include "core/event_manager.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "menus/multiplayer_page.hpp"
#include "net/session/network_listeners.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

// Declared for the menu's use; nothing raises or hears them yet.
class InSearchQueueEvent : public EventManager<InSearchQueueEvent> {};
class InSearchQueueCancelEvent : public EventManager<InSearchQueueCancelEvent> {};
class TimerQueueEvent : public EventManager<TimerQueueEvent, int32_t> {};

// "mm:ss" of the whole minutes and whole seconds.
std::string SearchTimerText(float minutes, float seconds);

class SearchMatchPageModule : public frontend::PageModule, public IMenuMessageListener, public IPlayerConnectionStatus {
public:
    const char* typeName() const override { return "SearchMatchPageModule"; }
    static constexpr float kSearchDelaySeconds = 3.0f;
    static constexpr int32_t kQueueWord = 136, kFailureTextWord = 200, kFailureTitleWord = 201;

    engine::Ref<engine::Text> timerText, playerWhileSearching;
    engine::Ref<engine::Button> CancelMatchButton;
    float secondsCount = 0;
    float minuteCount = 0;

    void Initialize() override;
    void Clear() override;
    void Update() override;
    // A page destroyed while open stops listening too.
    void OnDestroy() override;
    void CancelSearch();
    void CloseMatchFoundPopup() { ResetQuickSearch(); }
    void ResetQuickSearch();
    bool searching() const { return searchMatchRoutine_.running() || quickSearchRoutine_.running(); }

    void JoinedQueue() override;
    void PlayerJoinedQueue(const LobbyPlayerPtr& player) override;
    void PlayerLeftQueue(const LobbyPlayerPtr& player) override;
    void OnOldPlayerLeftMatch(const MatchPlayerPtr& player) override;

private:
    engine::Routine SearchRoutine(GameModesItems item);
    void OnGameServerFailure();
    void OnFailed(const std::string&) { OnGameServerFailure(); }
    void OnLost(const DisconnectionReason&) { OnGameServerFailure(); }
    void OnLobbyLost(const DisconnectionReason&) { ResetQuickSearch(); }
    void Listen(bool on);
    bool listening_ = false;
    engine::RoutineHandle searchMatchRoutine_, quickSearchRoutine_;
};

class QueuePopup : public engine::Component {
public:
    const char* typeName() const override { return "QueuePopup"; }
    engine::Ref<engine::GameObject> queuedStateObject;
    engine::Ref<engine::Text> queuedCountTimerText;
    float minuteCount = 0, secondsCount = 0;
    bool isSearching = false;

    void EnableQueue();
    void DisableQueue();
    void Update() override;
};

void RegisterSearchMatchTypes();

}  // namespace quelmark::menus
