#pragma once
// One teammate in the spectating overlay's strip: the picked operator's icon, the border
// (highlighted while the teammate is the one watched) and the cross of a teammate out of the
// round. A click watches that teammate.

#include <memory>

#include "core/entity.hpp"
#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

class PlayerSpectationAvatar : public Entity {
public:
    static constexpr const char* kNoControllerWarning = "Player with ID: ";

    MatchPlayerPtr player;
    engine::Ref<engine::Image> operatorImage;
    engine::Ref<engine::Image> crossedImage;
    engine::Ref<engine::Image> borderImage;
    std::shared_ptr<engine::Sprite> borderSelectedSprite;
    std::shared_ptr<engine::Sprite> borderDefaultSprite;
    engine::AssetReference borderSelectedSpriteAsset;
    engine::AssetReference borderDefaultSpriteAsset;
    float defaultSize = 0;  // the operator image's authored height when left 0
    float selectedSize = 0;

    // Stores the player, refreshes, then shows the cross when the player is out of the round
    // and hides it otherwise.
    void SetPlayer(MatchPlayerPtr p);
    // The dead look, the highlight of the watched teammate and the operator's icon.
    void UpdateInfo();
    // The click: watch this teammate.
    void SelectPlayer();
    void DeadLook();
    void Highlight();
    void Unhighlight();
    bool highlighted() const { return highlighted_; }
    bool crossed() const;

    void Awake() override;
    void OnDisable() override;
    const char* typeName() const override { return "PlayerSpectationAvatar"; }

private:
    void Size(float size, const std::shared_ptr<engine::Sprite>& border);
    bool highlighted_ = false;
};

}  // namespace quelmark::hud
