/*
 * Keeps the choice of a vault's landing point cheap: validation stores which side posOne is on,
 * and each lookup compares that flag with the player's side.
 */
#include "player/vault_component.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

namespace {
bool IsZero(engine::Vector3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }
}  // namespace

void VaultComponent::OnValidate() {
    const engine::Transform& t = transform();
    // Defaults are filled in first because the flag below is worked out from the final posOne.
    if (IsZero(posOne)) posOne = t.localPosition();
    if (IsZero(posTwo)) posTwo = t.localPosition();
    posOneIsFront = engine::Vector3::Dot(t.forward(), t.TransformPoint(posOne) - t.position()) > 0;
}

engine::Vector3 VaultComponent::RetrievePosition(engine::Vector3 playerPos) const {
    const engine::Transform& t = transform();
    const bool playerInFront = engine::Vector3::Dot(t.forward(), playerPos - t.position()) > 0;
    // With posOneIsFront true, a player at dot -2 is behind, so posOne is used; at dot 2 posTwo
    // is.
    const bool useOne = posOneIsFront ? !playerInFront : playerInFront;
    return t.TransformPoint(useOne ? posOne : posTwo);
}

}  // namespace quelmark::player

using QmVaultComponent = quelmark::player::VaultComponent;
QM_REFLECT(QmVaultComponent) {
    engine::reflect::Type<QmVaultComponent>("VaultComponent")
        .Base<engine::Component>()
        .Field("posOne", &QmVaultComponent::posOne)
        .Field("posTwo", &QmVaultComponent::posTwo)
        .Field("posOneIsFront", &QmVaultComponent::posOneIsFront)
        .Field("blockerCheckSize", &QmVaultComponent::blockerCheckSize);
}
