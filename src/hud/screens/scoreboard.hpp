#pragma once
// The match scoreboards: the overlay's panel, shown while the scoreboard button is held and
// hidden when the local player dies, and the pause menu's page. Both list the match's players
// in match order (no sorting); without a current match, the last match result's players.
// - IScoreboard: what the overlay and the pause menu call.
// - Scoreboard<T1, T2>: the component on the panel's object; T1 is the panel's row type, T2
//   the pause-menu page's. Showing the panel's object fills it (its enable hook), hiding it
//   empties it; rows come from the pool and go back to it hidden.
// - CQBScoreboardManager: defenders in the panel's left column, attackers and side-less
//   players in the right; the pause menu's two lists: Resistance red, everybody else blue.
// - FFAScoreboardManager: players 0, 2, 4 ... left, 1, 3 ... right; the pause menu's one list.
// On desktop the cursor is unlocked while the pause menu's page shows.

#include <memory>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "hud/input/input_control.hpp"
#include "hud/screens/scoreboard_entry.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

class PauseMenuHUD;

// Registers the scoreboards' and rows' types with the reflection registry.
void RegisterScoreboardTypes();

class IScoreboard {
public:
    virtual ~IScoreboard() = default;
    virtual void RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) = 0;
    virtual void DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
};

// The name and desktop key of the scoreboard's button control when none is authored.
inline constexpr const char* kScoreboardInputName = "Scoreboard";

// What the scoreboards share whatever their row types.
class ScoreboardBase : public engine::Component, public IScoreboard {
public:
    ScoreboardBase();
    ~ScoreboardBase() override;

    IdentityPtr scoreboardEntryIdentity;
    IdentityPtr scoreboardEntryForPauseMenuIdentity;
    // The authored row templates (loaded into the identities above when they are empty).
    engine::AssetReference scoreboardEntryIdentityAsset;
    engine::AssetReference scoreboardEntryForPauseMenuIdentityAsset;
    // The named button control that shows the panel while held.
    InputControlButton inputToOpenScoreboard;

    // Registers the button (press: RenderScoreboard, release: DisableScoreboard) and listens
    // to OnPlayerDiedEvent. Deinitialize undoes both (the control is left alone when the input
    // manager has gone). Each runs once per pairing.
    void Initialize() override;
    void Deinitialize() override;
    // The pause-menu page: on desktop the cursor is unlocked (render) or locked (leave).
    void RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    void DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    // Shows / hides the panel's object (this component's object).
    virtual void RenderScoreboard(const InputEventData& eventData = std::nullopt);
    virtual void DisableScoreboard(const InputEventData& eventData = std::nullopt);
    // Hides the shown panel when the victim is the local player (in a current match).
    virtual void OnPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr offender, std::string weaponID,
                              engine::Vector3 originPos);
    // The current match's players; without a match, the last result's; else none.
    static std::vector<MatchPlayerPtr> GetPlayers();
    bool initialized() const { return initialized_; }
    void Awake() override;
    void OnDestroy() override;

protected:
    // The row's identity from the pool under parent (activated, not keeping its world
    // position) as T, or none (logged by the pool).
    template <class T>
    static T* TakeRow(const IdentityPtr& identity, engine::Transform* parent) {
        if (!identity) return nullptr;
        return PoolingManager::GetFromPool<T>(identity, true, false, false, parent);
    }
    // Hides each cached row under parent, then drops every hidden row from the cache.
    template <class T>
    static void RemoveRows(std::vector<engine::Ref<T>>& cache, engine::Transform* parent) {
        for (const engine::Ref<T>& ref : cache)
            if (T* row = ref.get(); row && row->transform().parent() == parent) row->gameObject().SetActive(false);
        std::erase_if(cache, [](const engine::Ref<T>& ref) {
            T* row = ref.get();
            return !row || !row->gameObject().activeSelf();
        });
    }

private:
    bool initialized_ = false;
};

template <class T1, class T2>
class Scoreboard : public ScoreboardBase {
public:
    std::vector<engine::Ref<T1>> cachedEntries;
    std::vector<engine::Ref<T2>> cachedEntriesForPauseMenu;

    T1* InstantiateScoreboardEntry(engine::Transform* parent) {
        T1* row = TakeRow<T1>(scoreboardEntryIdentity, parent);
        if (row) cachedEntries.emplace_back(row);
        return row;
    }
    T2* InstantiateScoreboardEntryForPauseMenu(engine::Transform* parent) {
        T2* row = TakeRow<T2>(scoreboardEntryForPauseMenuIdentity, parent);
        if (row) cachedEntriesForPauseMenu.emplace_back(row);
        return row;
    }
    void RemoveAllScoreboardEntries(engine::Transform* parent) { RemoveRows(cachedEntries, parent); }
    void RemoveAllScoreboardEntriesFromPauseMenu(engine::Transform* parent) {
        RemoveRows(cachedEntriesForPauseMenu, parent);
    }
};

// The panel's two columns, emptied when the panel hides.
class TwoColumnScoreboard : public Scoreboard<ScoreboardEntry, ScoreboardEntry> {
public:
    engine::Ref<engine::Transform> scoreboardContentLeft;
    engine::Ref<engine::Transform> scoreboardContentRight;
    void OnDisable() override;
};

class CQBScoreboardManager : public TwoColumnScoreboard {
public:
    // Fills the panel: defenders left, everybody else right.
    void OnEnable() override;
    // The two-team page: Resistance under the red list, everybody else under the blue.
    void RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    void DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    const char* typeName() const override { return "CQBScoreboardManager"; }
};

class FFAScoreboardManager : public TwoColumnScoreboard {
public:
    // Fills the panel: even positions left, odd right.
    void OnEnable() override;
    // The one-list page (only with a current match).
    void RenderScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    void DisableScoreboardPauseMenu(PauseMenuHUD* pauseMenu) override;
    const char* typeName() const override { return "FFAScoreboardManager"; }
};

}  // namespace quelmark::hud
