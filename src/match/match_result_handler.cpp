/*
 * Fills the result screen's scoreboard from the last match and hands the menu level to the scene
 * loader. Start takes the result from the network singleton, switches on the panel for its game
 * mode and sends the players in list order through AddRow, which draws rows from the pool and
 * renders them. The reflection blocks at the end bind authored names to members; "menuScene" and
 * "playerSlotStatsIdentity" fill the asset references, from which the objects themselves are
 * loaded at run time.
 */
#include "match/match_result_handler.hpp"

#include "core/login_boot.hpp"
#include "core/pooling.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

void ScoreboardEntry::Render(const MatchPlayerPtr& player, const std::string& colour) {
    player_ = player;
    colour_ = colour;
    ++renders_;
}

void MatchResultHandler::GetBackToMenu() {
    // The loaded level is kept, so later calls skip the load. A load that throws is logged and
    // leaves menuScene empty, so the next call tries again.
    if (!menuScene && !menuSceneAsset.empty()) {
        RegisterSceneLoadingTypes();
        try {
            menuScene = engine::LoadAssetNow<PackagedLevel>(menuSceneAsset.address);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("(MatchResultHandler) The menu package could not be loaded: ") + e.what());
        }
    }
    loadSceneEvent.Invoke(menuScene.get());
}

void MatchResultHandler::Start() {
    // Normal time and a free, visible cursor are set before the early return below, so they apply
    // even when there is no result to show.
    engine::Time::SetTimeScale(1.0f);
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
    if (!playerSlotStatsIdentity)
        playerSlotStatsIdentity = LoadAuthoredIdentity(playerSlotStatsIdentityAsset, "MatchResultHandler", "row");
    // hasInstance is asked first so that instance() is not called without a network manager; both
    // that case and a manager without a result end in the null check below.
    lastMatchData = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance()->lastMatchResult : nullptr;
    if (!lastMatchData) {
        engine::Debug::LogError("(MatchResultHandler) There is no match result to show");
        return;
    }
    switch (lastMatchData->gamemode) {
        case MatchGameModeType::FreeForAll:
            if (engine::GameObject* panel = scoreboardSinglePanel.get()) panel->SetActive(true);
            for (const MatchPlayerPtr& p : lastMatchData->players) AddRow(p, playerSlotTransformSingle.get());
            break;
        case MatchGameModeType::BombDefuse:
            if (engine::GameObject* panel = scoreboardDoublePanel.get()) panel->SetActive(true);
            // A null player falls to the blue side here, but AddRow drops it, so it takes no row.
            for (const MatchPlayerPtr& p : lastMatchData->players)
                AddRow(p, p && p->team == PlayerTeam::Resistance ? playerSlotTransformDoubleRed.get()
                                                                 : playerSlotTransformDoubleBlue.get());
            break;
        default:
            break;
    }
}

void MatchResultHandler::AddRow(const MatchPlayerPtr& player, engine::Transform* parent) {
    // Tested before the pool is asked, so a null player does not use up a row.
    if (!player) return;
    auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(playerSlotStatsIdentity, true, false, false, parent);
    if (row) row->Render(player);
}

}  // namespace quelmark::match

using QmScoreboardEntry = quelmark::match::ScoreboardEntry;
QM_REFLECT(QmScoreboardEntry) {
    engine::reflect::Type<quelmark::match::ScoreboardEntry>("ScoreboardEntry").Base<quelmark::Entity>();
}
using QmMatchResultHandler = quelmark::match::MatchResultHandler;
QM_REFLECT(QmMatchResultHandler) {
    using H = quelmark::match::MatchResultHandler;
    engine::reflect::Type<H>("MatchResultHandler")
        .Base<engine::Component>()
        .Field("menuScene", &H::menuSceneAsset)
        .Field("playerSlotStatsIdentity", &H::playerSlotStatsIdentityAsset)
        .Field("scoreboardSinglePanel", &H::scoreboardSinglePanel)
        .Field("scoreboardDoublePanel", &H::scoreboardDoublePanel)
        .Field("playerSlotTransformSingle", &H::playerSlotTransformSingle)
        .Field("playerSlotTransformDoubleBlue", &H::playerSlotTransformDoubleBlue)
        .Field("playerSlotTransformDoubleRed", &H::playerSlotTransformDoubleRed)
        .Method("GetBackToMenu", &H::GetBackToMenu);
}
