#pragma once
// The player's profile card: the name and backend id (copyable), the match statistics (the
// win rate and kill ratio divided as real numbers, the count itself when there is nothing to
// divide by) and the level bar from "GetPlayerLevel" (its maximum the next level's start, or
// its minimum at the highest level).

#include <map>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/network_api_manager.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/window_manager.hpp"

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

class ProfileWindowEntity : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "ProfileWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> Username, playerIDText, expLevel;
    engine::Ref<engine::Slider> expBar;
    engine::Ref<engine::Text> totalMatches, totalWins, winRate, totalMVP, totalKills, killDeathRatio;

    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    void GetLevelExperience();
    void ExperienceSuccess(const backend::LevelEXPInfo& info);
    void CopyPlayerID();
};

void RegisterProfileWindowTypes();

}  // namespace quelmark::menus
