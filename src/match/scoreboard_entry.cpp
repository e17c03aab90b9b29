/*
 * Writes a player's name and score into the row's text widgets, skipping a widget that is not set,
 * and declares both as authored fields.
 */
#include "match/scoreboard_entry.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"

namespace quelmark::match {

void ScoreboardEntry::Render(const MatchPlayerPtr& player, const std::string& colour) {
    player_ = player;
    colour_ = colour;
    ++renders_;
    if (!player) return;
    if (engine::Text* t = nameText.get()) {
        const bool local = player->playerID == LocalPlayerId();
        // Being the local player wins over a given colour: with "red" passed, the local name is
        // still yellow.
        const std::string& shown = local ? std::string("yellow") : colour.empty() ? std::string("white") : colour;
        t->text = "<color=" + shown + ">" + engine::EscapeMarkup(player->playerName) + "</color>";
    }
    // Negative scores show as 0000 and 7 as 0007; 12345 keeps all five digits.
    if (engine::Text* t = scoreText.get()) t->text = fmt::format("{:04d}", std::max(player->score(), 0));
}

}  // namespace quelmark::match

using QmScoreboardEntry = quelmark::match::ScoreboardEntry;
QM_REFLECT(QmScoreboardEntry) {
    using E = quelmark::match::ScoreboardEntry;
    engine::reflect::Type<E>("ScoreboardEntry")
        .Base<quelmark::Entity>()
        .Field("nameText", &E::nameText)
        .Field("scoreText", &E::scoreText);
}
