#pragma once
// A player's card in the mode overlays' strips. A card is bound to a player by id only and
// looks the player up in the current match each time it draws, so it follows the player's
// latest state and shows nobody once the match (or the player) is gone. The overlays spawn
// cards from the pool, bind them with Render(player), redraw them with Render(),
// UpdatePlayerAvatar() and Spotted(), and reset them with Disable() between rounds.

#include <cstdint>
#include <string>

#include "core/entity.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

// The free-for-all rank a card shows a badge for.
enum class PlayerFFAState : int32_t { None = -1, First = 0, Second = 1, Third = 2 };

class PlayerAvatar : public Entity {
public:
    // The bound player's id; empty when the card shows nobody.
    std::string associatedPlayerID;

    // The current match's player with associatedPlayerID: none for an empty id, outside a
    // match, or when no player of the match has that id (the player left).
    MatchPlayerPtr associatedPlayer() const;

    // Binds the card to the player (none: the card is reset).
    virtual void Render(const MatchPlayerPtr& player);
    // Draws the card from its player's current state.
    virtual void Render();
    // Redraws what a round's progress changes (a player out of the round).
    virtual void UpdatePlayerAvatar();
    // Redraws after the player was spotted.
    virtual void Spotted();
    // Shows nobody.
    virtual void Disable();

    void OnDisable() override;
    const char* typeName() const override { return "PlayerAvatar"; }
};

}  // namespace quelmark::hud
