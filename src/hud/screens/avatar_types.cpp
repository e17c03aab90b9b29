// The player cards' component types for scenes and templates.

#include "engine/reflect.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/player_avatar.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_cqb.hpp"
#include "hud/screens/player_avatar_ffa.hpp"

using QmHudPlayerAvatar = quelmark::hud::PlayerAvatar;
// The alias gives QM_REFLECT a name without colons, as it becomes part of
// QmReflect_QmHudPlayerAvatar, called below.
QM_REFLECT(QmHudPlayerAvatar) {
    using A = quelmark::hud::PlayerAvatar;
    engine::reflect::Type<A>("PlayerAvatar").Base<quelmark::Entity>().Field("associatedPlayerID", &A::associatedPlayerID);
}
using QmHudPlayerAvatarCQB = quelmark::hud::PlayerAvatarCQB;
QM_REFLECT(QmHudPlayerAvatarCQB) {
    using A = quelmark::hud::PlayerAvatarCQB;
    // Field names are not always member names: those for assets drop the ending, so "loading"
    // reaches loadingAsset and "borderMe" reaches borderMeAsset.
    engine::reflect::Type<A>("PlayerAvatarCQB")
        .Base<quelmark::hud::PlayerAvatar>()
        .Field("operatorPreview", &A::operatorPreview)
        .Field("unknownOperator", &A::unknownOperatorAsset)
        .Field("loading", &A::loadingAsset)
        .Field("eliminated", &A::eliminatedAsset)
        .Field("unavailable", &A::unavailableAsset)
        .Field("healthFiller", &A::healthFiller)
        .Field("borderImage", &A::borderImage)
        .Field("borderMe", &A::borderMeAsset)
        .Field("borderOthers", &A::borderOthersAsset);
}
using QmHudPlayerAvatarBombDefuse = quelmark::hud::PlayerAvatarBombDefuse;
QM_REFLECT(QmHudPlayerAvatarBombDefuse) {
    using A = quelmark::hud::PlayerAvatarBombDefuse;
    // Building on PlayerAvatarCQB means only the one extra field is listed here; the portrait,
    // health and border fields are registered with the base.
    engine::reflect::Type<A>("PlayerAvatarBombDefuse")
        .Base<quelmark::hud::PlayerAvatarCQB>()
        .Field("hasDefuser", &A::hasDefuser);
}
using QmHudPlayerAvatarFFA = quelmark::hud::PlayerAvatarFFA;
QM_REFLECT(QmHudPlayerAvatarFFA) {
    using A = quelmark::hud::PlayerAvatarFFA;
    // The base is PlayerAvatar itself, so the health and border fields of PlayerAvatarCQB are not
    // part of this type. Here "rankIcons" reaches rankIconAssets.
    engine::reflect::Type<A>("PlayerAvatarFFA")
        .Base<quelmark::hud::PlayerAvatar>()
        .Field("colorOfLocalClient", &A::colorOfLocalClient)
        .Field("colorOfEnemy", &A::colorOfEnemy)
        .Field("disabledColor", &A::disabledColor)
        .Field("statsImage", &A::statsImage)
        .Field("statsText", &A::statsText)
        .Field("rankDisplayImage", &A::rankDisplayImage)
        .Field("rankIcons", &A::rankIconAssets);
}

namespace quelmark::hud {
// Registers each base before the types that name it: PlayerAvatar first, and PlayerAvatarCQB ahead
// of PlayerAvatarBombDefuse. A new card type needs its call after that of its base.
void RegisterAvatarTypes() {
    QmReflect_QmHudPlayerAvatar();
    QmReflect_QmHudPlayerAvatarCQB();
    QmReflect_QmHudPlayerAvatarBombDefuse();
    QmReflect_QmHudPlayerAvatarFFA();
}
}  // namespace quelmark::hud
