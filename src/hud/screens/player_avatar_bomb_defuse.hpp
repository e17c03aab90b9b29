#pragma once
// The bomb-defuse card: the team card, plus the defuser icon on an attacker who carries the
// objective utility, seen only by attackers.

#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/player_avatar_cqb.hpp"

namespace quelmark::hud {

class PlayerAvatarBombDefuse : public PlayerAvatarCQB {
public:
    engine::Ref<engine::Image> hasDefuser;

    using PlayerAvatarCQB::Render;
    void Render() override;

    // Whether the defuser icon shows (its object's own active flag).
    bool defuserShown() const;
    const char* typeName() const override { return "PlayerAvatarBombDefuse"; }
};

}  // namespace quelmark::hud
