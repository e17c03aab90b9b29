#include "menus/profile_window.hpp"

#include <charconv>

#include "backend/item_database_manager.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render/window_services.hpp"
#include "engine/rich_text.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {
int64_t Integer(const std::map<std::string, std::string>& statistics, const char* name) {
    auto it = statistics.find(name);
    if (it == statistics.end()) return 0;
    int64_t v = 0;
    const std::string& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) {
        engine::Debug::LogErrorf("(ProfileWindowEntity) The statistic '{}' is not a whole number: '{}'", name, text);
        return 0;
    }
    return v;
}
}  // namespace

std::string FloatText(float value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

ProfileStatisticsTexts ProfileStatistics(const std::map<std::string, std::string>& statistics) {
    const int64_t matches = Integer(statistics, "TotalMatches"), wins = Integer(statistics, "MatchWon");
    const int64_t kills = Integer(statistics, "Kills"), deaths = Integer(statistics, "Deaths");
    ProfileStatisticsTexts out;
    out.totalMatches = std::to_string(matches);
    out.totalWins = std::to_string(wins);
    out.totalKills = std::to_string(kills);
    auto mvp = statistics.find("TotalMVP");
    out.totalMVP = mvp == statistics.end() ? "0" : mvp->second;
    out.winRate = FloatText(matches == 0 ? float(wins) : float(wins) / float(matches));
    out.killDeathRatio = FloatText(deaths == 0 ? float(kills) : float(kills) / float(deaths));
    return out;
}

int32_t GetMaxXP(const backend::LevelEXPInfo& info, const std::vector<backend::PlayerLevelStage>& levels) {
    for (const auto& stage : levels)
        if (stage.level == info.level + 1) return stage.minXP;
    return info.minXP;
}

std::string ExperienceText(const backend::LevelEXPInfo& info) {
    return std::to_string(info.currentXP) + "/ <b><color=orange>LVL " + std::to_string(info.level) + "</color></b>";
}

// ---------------------------------------------------------------- the card

frontend::IWindow* ProfileWindowEntity::Show(bool) {
    const std::string id = StormvaleNetwork::playfabId();
    if (engine::Text* t = Username.get()) t->text = engine::EscapeMarkup(StormvaleNetwork::playerName());
    if (engine::Text* t = playerIDText.get()) t->text = "ID : " + id;
    backend::ItemDatabase* database = backend::ItemDatabaseManager::GetDatabase();
    const ProfileStatisticsTexts stats =
        ProfileStatistics(database ? database->GetPlayerStats() : std::map<std::string, std::string>{});
    auto set = [](const engine::Ref<engine::Text>& ref, const std::string& text) {
        if (engine::Text* t = ref.get()) t->text = text;
    };
    set(totalMatches, stats.totalMatches);
    set(totalWins, stats.totalWins);
    set(winRate, stats.winRate);
    set(totalMVP, stats.totalMVP);
    set(totalKills, stats.totalKills);
    set(killDeathRatio, stats.killDeathRatio);
    GetLevelExperience();
    return WindowEntity::Show(false);
}

void ProfileWindowEntity::GetLevelExperience() {
    engine::Ref<ProfileWindowEntity> self(this);
    backend::ExecutePlayfabRequest<backend::LevelEXPInfo> request;
    request.FunctionName = "GetPlayerLevel";
    request.ShowWindow = false;
    request.SuccessCallback = [self](const backend::LevelEXPInfo& info) {
        if (ProfileWindowEntity* w = self.get()) w->ExperienceSuccess(info);
    };
    request.ErrorCallback = [](const std::string&) { engine::Debug::LogError("Couldn't fetch player Level"); };
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::LevelEXPInfo>(std::move(request));
}

void ProfileWindowEntity::ExperienceSuccess(const backend::LevelEXPInfo& info) {
    if (info.minXP > info.currentXP) {
        engine::Debug::LogErrorf("(ProfileWindowEntity) The level reply starts at {} above its current {}", info.minXP,
                                 info.currentXP);
        return;
    }
    backend::ItemDatabase* database = backend::ItemDatabaseManager::GetDatabase();
    const auto& levels = database ? database->GetLevels() : std::optional<backend::PlayerLevelProfile>{};
    const int32_t maxXP = GetMaxXP(info, levels ? levels->levels : std::vector<backend::PlayerLevelStage>{});
    if (engine::Slider* bar = expBar.get()) {
        bar->SetMinValue(float(info.minXP));
        bar->SetMaxValue(float(maxXP));
        bar->SetValue(float(info.currentXP));
    }
    if (engine::Text* t = expLevel.get()) t->text = ExperienceText(info);
}

void ProfileWindowEntity::CopyPlayerID() {
    engine::WindowServices::current().SetClipboardText(StormvaleNetwork::playfabId());
    if (engine::Text* t = playerIDText.get()) t->text = "Copied!";
}

}  // namespace quelmark::menus

using QmProfileWindowEntity = quelmark::menus::ProfileWindowEntity;
QM_REFLECT(QmProfileWindowEntity) {
    using W = quelmark::menus::ProfileWindowEntity;
    engine::reflect::Type<W>("ProfileWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("Username", &W::Username)
        .Field("playerIDText", &W::playerIDText)
        .Field("expLevel", &W::expLevel)
        .Field("expBar", &W::expBar)
        .Field("totalMatches", &W::totalMatches)
        .Field("totalWins", &W::totalWins)
        .Field("winRate", &W::winRate)
        .Field("totalMVP", &W::totalMVP)
        .Field("totalKills", &W::totalKills)
        .Field("killDeathRatio", &W::killDeathRatio)
        .Method("CopyPlayerID", &W::CopyPlayerID);
}

namespace quelmark::menus {
void RegisterProfileWindowTypes() { QmReflect_QmProfileWindowEntity(); }
}  // namespace quelmark::menus
