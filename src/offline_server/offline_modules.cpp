#include "offline_server/offline_modules.hpp"

#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

ModuleBase::ModuleBase(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                       std::shared_ptr<GamemodeSettings> settings)
    : server(&s), gamemodeData(std::move(data)), plugin(std::move(settings)), match(std::move(m)), client(s.client), owner_(&s) {}

FortificationModule::FortificationModule(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                                         std::shared_ptr<GamemodeSettings> settings)
    : ModuleBase(std::move(m), s, std::move(data), std::move(settings)) {}

SelectionModule::SelectionModule(MatchPtr m, OfflineGamemodeBase& s, std::shared_ptr<IGamemodeData> data,
                                 std::shared_ptr<GamemodeSettings> settings, ItemsToAdd itemsToAdd)
    : ModuleBase(std::move(m), s, std::move(data), std::move(settings)), itemsToAddValidator(std::move(itemsToAdd)) {}

}  // namespace quelmark::offline_server
