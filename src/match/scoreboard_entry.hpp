#pragma once
// ScoreboardEntry: one scoreboard row (its least form until the mode overlays' scoreboard
// lands): it keeps the player and colour it shows and, when it has them, writes the player's
// name (escaped, so a name never acts as markup; yellow for the local player, else the given
// colour or white) and the score as four digits.

#include <string>

#include "core/entity.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

class ScoreboardEntry : public Entity {
public:
    engine::Ref<engine::Text> nameText;   // optional
    engine::Ref<engine::Text> scoreText;  // optional

    // Fills the row for the player (no colour: white).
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

}  // namespace quelmark::match
