#pragma once
// The player's profile card: the name and backend id (copyable), the match statistics (the
// win rate and kill ratio divided as real numbers, the count itself when there is nothing to
// divide by) and the level bar from "GetPlayerLevel" (its maximum the next level's start, or
// its minimum at the highest level).

#include <map>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "backend/network_api_manager.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/window_manager.hpp"
#include "menus/item_displays.hpp"

namespace quelmark::menus {

// The card's statistics texts.
struct ProfileStatisticsTexts {
    std::string totalMatches, totalWins, winRate, totalMVP, totalKills, killDeathRatio;
};
// From the statistics by name (a missing one reads as "0").
ProfileStatisticsTexts ProfileStatistics(const std::map<std::string, std::string>& statistics);
// A 32-bit float as its shortest round-trip decimal text ("0.42857143", "10").
std::string FloatText(float value);
// The start of the next level's stage; the reply's own start at the highest level.
int32_t GetMaxXP(const backend::LevelEXPInfo& info, const std::vector<backend::PlayerLevelStage>& levels);
// "{current}/ <b><color=orange>LVL {level}</color></b>".
std::string ExperienceText(const backend::LevelEXPInfo& info);
// The sprite of a profile cosmetic (none without one).
std::shared_ptr<engine::Sprite> CosmeticSprite(const std::shared_ptr<backend::ProfileCosmeticObject>& cosmetic);

class ProfileWindowEntity : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "ProfileWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> Username, playerIDText, expLevel;
    engine::Ref<engine::Slider> expBar;
    engine::Ref<engine::Text> totalMatches, totalWins, winRate, totalMVP, totalKills, killDeathRatio;
    engine::Ref<engine::Image> avatarIcon, bannerImage;
    engine::Ref<engine::Button> ChangeAvatarButton, ChangeBannerButton;
    engine::AssetReference defaultOperatorShowcaseID;

    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    void GetLevelExperience();
    void ExperienceSuccess(const backend::LevelEXPInfo& info);
    void CopyPlayerID();
    void AvatarButton();
    void BannerButton();
    // The tap on the operator beside the card: the profile page shown plays its showcase's
    // tap reaction (nothing on any other page).
    void Boop();
};

// The avatar or banner picker: lists the player's cosmetics of one type (one entry per
// frame), previews the tapped one on the profile card, stores the confirmed one through the
// backend and tells the lobby; cancel puts the card's picture back. Always blocking, always
// destroyed on close.
class CosmeticWindowEntity : public frontend::WindowEntity<frontend::WindowInfo>, public ICosmeticWindow {
public:
    static constexpr const char* kWindowName = "CosmeticWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    IdentityPtr cosmeticPrefabID;
    engine::AssetReference cosmeticPrefabIDAsset;
    engine::Ref<engine::RectTransform> contentHolder;
    std::map<int32_t, engine::Ref<CosmeticDisplayEntity>> cosmeticEntities;
    int32_t selectedCosmeticIndex = -1;
    engine::Ref<ProfileWindowEntity> profileWindowEntity;
    std::shared_ptr<engine::Sprite> defaultSprite;
    backend::CosmeticType currentCosmeticType = backend::CosmeticType::Avatar;
    engine::Ref<CosmeticDisplayEntity> currentlySelected;

    void Awake() override;
    virtual void ShowCosmeticList(backend::CosmeticType type);
    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    void SetCosmetic(int32_t index) override;
    void Confirm();
    void Cancel();
    void Close(bool destroy) override;

private:
    engine::Routine ListCosmetics(std::vector<std::shared_ptr<backend::ProfileCosmeticObject>> cosmetics,
                                  backend::CosmeticType type);
};

void RegisterProfileWindowTypes();

}  // namespace quelmark::menus
