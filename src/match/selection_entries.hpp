#pragma once
// The small pieces of the pre-round selection screen: operator buttons, the loadout stage's
// weapon and attachment tabs, spawn point buttons and their markers on the map picture, the
// waiting screen's rows and the status rows of both sides. Each shows state and forwards taps
// to its stage (selection_stages.hpp); only the spawn point button reaches the network, by
// announcing the choice to the player's teammates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/texture.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::match {

class OperatorSelectionStage;
class LoadoutSelectionStage;
class SpawnSelectionStage;
class SelectionUIManager;
class SpawnPointLogic;

// The identity at the address, ready for the pool (its number derived); none for an empty
// address or one that does not load (logged).
IdentityPtr LoadSelectionIdentity(const engine::AssetReference& ref, const char* owner, const char* what);

// Shows the item icon at the address on the image (none: no avatar).
void ShowItemIcon(engine::Image* image, const engine::AssetReference& icon);

class OperatorEntry : public Entity {
public:
    engine::Ref<engine::Button> selectOperatorButton;
    engine::Ref<engine::GameObject> selectedImage;
    engine::Ref<engine::GameObject> unselectedImage;
    engine::Ref<engine::Image> operatorIcon;
    engine::Ref<engine::GameObject> alreadyUsedIcon;  // the claim mark
    // The operator's name on the card (optional; the card of an operator without an icon
    // shows only this).
    engine::Ref<engine::Text> operatorNameText;
    std::shared_ptr<backend::OperatorObject> operatorReference;

    bool isClaimed() const { return alreadyUsedIcon && alreadyUsedIcon->activeSelf(); }
    bool isSelected() const { return selectedImage && selectedImage->activeSelf(); }

    // Icon, name and operator; a tap selects this entry in the stage.
    void Setup(std::shared_ptr<backend::OperatorObject> op, OperatorSelectionStage* stage);
    // The operator stage's selection step (ignored while the stage loads a preview).
    void Select(OperatorSelectionStage* stage);
    void UnSelect();
    void OperatorGotClaimed();
    void OperatorUnClaimed();
    // Pip i's first child is active when i < level + 1.
    static void ShowSkill(const std::vector<engine::Ref<engine::GameObject>>& pips, int32_t level);
    void OnDestroy() override;
    const char* typeName() const override { return "OperatorEntry"; }
};

// A weapon or attachment tab of the loadout stage.
class LoadoutSelectionCategories : public engine::Component {
public:
    engine::Ref<LoadoutSelectionStage> loadoutSelectionReference;
    engine::Ref<engine::Button> selfButton;
    engine::Color selectedColorText = engine::Color::white();
    engine::Color unSelectedColorText = engine::Color::white();
    engine::Color selectedColorImages = engine::Color::white();
    engine::Color unSelectedColorImages = engine::Color::white();
    engine::Ref<engine::Text> categoryText;
    engine::Ref<engine::Image> categoryIcon;
    engine::Ref<engine::Image> categorySelf;
    std::vector<std::string> _wIds;  // the ids the tab offers
    int32_t currentLocalSelected = 0;

    // A tap opens this tab in its stage (an attachment tab while the stage shows attachments).
    void Start() override;
    void OnDestroy() override;
    void SelectStatus(bool selected);
    const char* typeName() const override { return "LoadoutSelectionCategories"; }

private:
    void OnTap();
};

class SpawnSelectionEntry : public Entity {
public:
    engine::Ref<SpawnPointLogic> spawnPointReference;
    engine::Ref<engine::Text> spawnPointNameText;
    engine::Ref<engine::Text> selectedCountText;
    engine::Ref<engine::Button> selectSpawnPoint;
    engine::Ref<engine::GameObject> confirmedSpawnTick;
    engine::Ref<engine::Image> playerVotes;  // shown while someone has chosen the point
    engine::Ref<SelectionUIManager> selectionUIManager;
    engine::Ref<SpawnSelectionStage> spawnSelectionStage;
    bool isSelected = false;

    void Setup(SpawnPointLogic* spawnPoint, SelectionUIManager* screen, SpawnSelectionStage* stage);
    // A tap: ignored when already selected; otherwise the camera fade, at whose middle this
    // entry becomes the stage's choice and is announced to the teammates.
    void Choose();
    void OnSelectionCountChanged(SpawnPointLogic* const& spawnPoint);

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "SpawnSelectionEntry"; }

private:
    void ShowVotes(int32_t votes);
    void ChosenAtMiddleOfFade();
    bool listening_ = false;
};

// A spawn point's marker on the map picture.
class SpawnPointDisplay : public Entity {
public:
    engine::Ref<engine::Image> spawnBorder;
    engine::Ref<engine::Text> selectionCountText;
    engine::Color unSelectedColor = engine::Color::white();
    engine::Color selectedColor = engine::Color::white();

    // At the camera's screen point of the world position (no camera: where it is).
    void Setup(engine::Camera* camera, engine::Vector3 worldPosition);
    void Highlight();
    void UnHighlight();
    void UpdateSelections(int32_t n);
    const char* typeName() const override { return "SpawnPointDisplay"; }
};

// A teammate's status row beside the stages.
class TeamStatusEntry : public engine::Component {
public:
    engine::Ref<engine::Image> operatorAvatarImage;
    engine::Ref<engine::Image> borderImage;
    std::shared_ptr<engine::Sprite> notInMatchSprite;
    std::shared_ptr<engine::Sprite> selectingSprite;
    std::shared_ptr<engine::Sprite> readySprite;
    std::string associatedPlayerID;

    void Empty();
    void Setup(const MatchPlayer& player);
    void SetReady(const std::shared_ptr<SelectionResult>& result);
    const char* typeName() const override { return "TeamStatusEntry"; }

private:
    void UpdatePreview(const std::shared_ptr<SelectionResult>& result);
};

// An enemy's status row.
class EnemyStatusEntry : public engine::Component {
public:
    engine::Ref<engine::GameObject> tickGO;
    engine::Ref<engine::Image> statusImage;
    std::string associatedPlayerID;

    void Setup(const MatchPlayer& player, engine::Color statusColor);
    void SetReadyState();
    void Disable();
    const char* typeName() const override { return "EnemyStatusEntry"; }
};

// A row of the waiting screen.
class Profile : public engine::Component {
public:
    static constexpr const char* kWaiting = "Waiting...";
    static constexpr const char* kUnknown = "Unknown";

    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> operatorNameText;
    engine::Ref<engine::Image> avatarImage;
    engine::Ref<engine::Image> avatarBorder;
    engine::Ref<engine::GameObject> isReadyGO;  // optional
    std::shared_ptr<engine::Sprite> selectingSprite;
    std::shared_ptr<engine::Sprite> readySprite;
    std::string associatedPlayerID;

    void Setup(const MatchPlayer& player, const std::shared_ptr<SelectionResult>& result);
    // Refreshes the row from its player in the current match's list.
    void IsReady();
    void Disable();
    bool hasPlayer() const { return !associatedPlayerID.empty(); }
    const char* typeName() const override { return "Profile"; }

private:
    void UpdateRow(const MatchPlayer& player, const std::shared_ptr<SelectionResult>& result);
};

}  // namespace quelmark::match
