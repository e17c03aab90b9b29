#pragma once
// MatchResultHandler: the after-match result screen. When it starts it takes the last match
// result the network manager received and fills the scoreboard: one list for free-for-all,
// two team lists for bomb defuse (the red list for team Resistance, the blue one for any
// other team), nothing for other modes. GetBackToMenu (the back button) loads the menu.
// ScoreboardEntry is the row of the HUD's scoreboards (the least form: it keeps what it shows).

#include <memory>
#include <string>

#include "core/core_events.hpp"
#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "core/packaged_level.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

// One scoreboard row.
class ScoreboardEntry : public Entity {
public:
    // Fills the row for the player (no colour: the default one).
    void Render(const MatchPlayerPtr& player, const std::string& colour = {});
    const MatchPlayerPtr& player() const { return player_; }
    const std::string& colour() const { return colour_; }
    int renders() const { return renders_; }
    const char* typeName() const override { return "ScoreboardEntry"; }

private:
    MatchPlayerPtr player_;
    std::string colour_;
    int renders_ = 0;
};

class MatchResultHandler : public engine::Component {
public:
    std::shared_ptr<MatchResult> lastMatchData;
    // The menu's level package (loaded from the address when the screen starts, unless set).
    engine::AssetReference menuSceneAsset;
    std::shared_ptr<PackagedLevel> menuScene;
    // Pool identity of one row (loaded from the address when not set).
    engine::AssetReference playerSlotStatsIdentityAsset;
    IdentityPtr playerSlotStatsIdentity;
    engine::Ref<engine::GameObject> scoreboardSinglePanel;
    engine::Ref<engine::GameObject> scoreboardDoublePanel;
    engine::Ref<engine::Transform> playerSlotTransformSingle;
    engine::Ref<engine::Transform> playerSlotTransformDoubleBlue;
    engine::Ref<engine::Transform> playerSlotTransformDoubleRed;
    StartLoadingScenesEvent loadSceneEvent;

    // Raises loadSceneEvent with the menu.
    void GetBackToMenu();

    void Start() override;
    const char* typeName() const override { return "MatchResultHandler"; }

private:
    void AddRow(const MatchPlayerPtr& player, engine::Transform* parent);
};

}  // namespace quelmark::match
