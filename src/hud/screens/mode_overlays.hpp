#pragma once
// The mode overlays on the two bases (gamemode_ui.hpp):
// - bomb defuse and intel gather: the team overlay with the bomb-defuse cards (the defuser
//   carrier shown to attackers);
// - secure the area: the team overlay and the capture bar, coloured by the local side (no side:
//   unchanged), following the area's progress at progressBarLerpSpeed during GamePhase and
//   emptied when the next round waits for players;
// - free for all (also TeamDeathmatch and Practice): maxPlayers cards, the first half on the
//   left, ranked by kills (ties by match order; a player without "Kills" counts as 0) with
//   badges for the first `winners`, and its own end: "VICTORY" for the local player ranked
//   first, else "DEFEAT", the ranked players on the end-screen stage;
// - the tutorial: no live display; its end shows the closing line's subtitle (word key 1012,
//   20 s) and voice, "Tutorial Complete", then leaves the match.

#include <vector>

#include "core/audio/subtitle_events.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "hud/screens/gamemode_ui.hpp"
#include "hud/screens/player_avatar.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_cqb.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "hud/screens/scoreboard.hpp"

namespace quelmark::hud {

class BombDefuseUIOverlay : public GamemodeCQBUI<PlayerAvatarBombDefuse, CQBScoreboardManager> {
public:
    const char* typeName() const override { return "BombDefuseUIOverlay"; }
};

class IntelGatherUIOverlay : public GamemodeCQBUI<PlayerAvatarBombDefuse, CQBScoreboardManager> {
public:
    const char* typeName() const override { return "IntelGatherUIOverlay"; }
};

class SecureTheAreaOverlay : public GamemodeCQBUI<PlayerAvatarCQB, CQBScoreboardManager> {
public:
    static constexpr const char* kNoArea = "There was no area to secure found, needs to be fixed immediately";
    engine::Color defenderColorForPogress = engine::Color::white();
    engine::Color attackerColorForPogress = engine::Color::white();
    engine::Ref<engine::Image> progressBarForArea;
    float progressBarLerpSpeed = 3;
    engine::RoutineHandle fillRoutine;

    void Awake() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) override;
    void AssignTeamColor();
    engine::Routine FillProgressBar();
    const char* typeName() const override { return "SecureTheAreaOverlay"; }
};

class FreeForAllUIOverlay : public GamemodeUI<PlayerAvatarFFA, FFAScoreboardManager> {
public:
    int winners = 3;

    void Awake() override;
    void RenderGamemodeUI() override;
    engine::Routine HandleEndScreen(Match* match) override;
    // Moves players into sorted, most kills first (the earlier of equal ones first).
    static std::vector<MatchPlayerPtr>& SortPlayers(std::vector<MatchPlayerPtr>& players,
                                                    std::vector<MatchPlayerPtr>& sorted);
    const char* typeName() const override { return "FreeForAllUIOverlay"; }
};

class TutorialGamemodeUIOverlay : public GamemodeUI<PlayerAvatar, FFAScoreboardManager> {
public:
    static constexpr int kClosingLineWordKey = 1012;
    static constexpr float kClosingLineSeconds = 20;
    static constexpr const char* kClosingLine = "event:/VOs/TutorialVOs/Line13 Version 1m";
    static constexpr const char* kComplete = "Tutorial Complete";
    PlaySubtitleEvent playSubtitleEvent;

    void RenderGamemodeUI() override {}
    void RenderEndScreen(const NetworkHashtable& stateData) override;
    engine::Routine RenderEndScreenOverride(NetworkHashtable stateData);
    engine::Routine HandleEndScreen(Match* match) override;
    const char* typeName() const override { return "TutorialGamemodeUIOverlay"; }
};

void RegisterModeOverlayTypes();

}  // namespace quelmark::hud
