/*
 * Fills one lobby row from a match player and turns its two buttons into requests to the network
 * session; a separate component writes the account's display name and statistics. Render stores
 * the player that the ping refresh and both click handlers read later, so they do nothing before
 * it has run. Render also joins a global notice of property changes and OnDisable leaves it, so a
 * row that was disabled must be rendered again to follow the ping.
 */
#include "menus/custom_lobby_player_entry.hpp"

#include <fmt/format.h>

#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "frontend/window_manager.hpp"
#include "hud/screens/scoreboard_entry.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {
using PropertiesListener = ReceivedNewCustomProperties::Listener;

// The id is looked up as a cosmetic, whose identity then fetches the sprite from the pool. If no
// sprite comes back, the image keeps the one it had.
void ShowCosmetic(engine::Image* image, const std::string& id) {
    if (!image) return;
    std::shared_ptr<backend::ProfileCosmeticObject> cosmetic = backend::ItemDatabaseManager::GetProfileCosmeticFromIDSync(id);
    IdentityPtr identity = cosmetic ? cosmetic->SelfIdentity() : nullptr;
    if (std::shared_ptr<engine::Sprite> sprite = PoolingManager::GetAssetFromPool<engine::Sprite>(identity))
        image->sprite = sprite;
}
}  // namespace

std::string CustomLobbyPlayerEntry::Colour() const {
    const bool local = associatedPlayer && associatedPlayer->playerID == StormvaleNetwork::playfabId();
    return local ? hud::kLocalRowColour : hud::kOtherRowColour;
}

void CustomLobbyPlayerEntry::Render(const MatchPlayerPtr& matchPlayer, bool isLocalPlayerCreator) {
    ReceivedNewCustomProperties::AddGlobalListener(
        PropertiesListener::Bind<&CustomLobbyPlayerEntry::NewCustomPropertiesReceived>(this));
    associatedPlayer = matchPlayer;
    // Clearing first keeps one handler per button: without it a second Render would make a single
    // click send two kicks.
    if (kickButton) kickButton->onClick.RemoveAllListeners();
    if (changeTeamButton) changeTeamButton->onClick.RemoveAllListeners();
    if (!matchPlayer) return;
    ShowCosmetic(avatarImage.get(), matchPlayer->avatarId);
    ShowCosmetic(backgroundImage.get(), matchPlayer->bannerId);
    const bool own = matchPlayer->playerID == StormvaleNetwork::playfabId();
    if (engine::Button* kick = kickButton.get()) {
        // The handler below is added even when the button is hidden; visibility alone decides who
        // can press it.
        kick->gameObject().SetActive(isLocalPlayerCreator && !own);
        kick->onClick.AddListener(engine::Delegate<>::Bind<&CustomLobbyPlayerEntry::Kick>(this));
    }
    if (engine::Button* change = changeTeamButton.get()) {
        const bool hasTeam = matchPlayer->team != PlayerTeam::None;
        // With a team set, the creator sees this button on every row and another player sees it on
        // their own row alone; with PlayerTeam::None it is hidden and gets no handler.
        change->gameObject().SetActive(hasTeam && (isLocalPlayerCreator || own));
        if (hasTeam) change->onClick.AddListener(engine::Delegate<>::Bind<&CustomLobbyPlayerEntry::ChangeTeam>(this));
    }
    // Escaping comes before colouring: markup inside the name is shown as plain text while the
    // colour tag around it still works.
    if (engine::Text* t = username.get()) t->text = hud::ColourTagged(Colour(), engine::EscapeMarkup(matchPlayer->playerName));
    WritePing();
}

void CustomLobbyPlayerEntry::WritePing() {
    if (!associatedPlayer) return;
    if (engine::Text* t = ping.get())
        t->text = hud::ColourTagged(Colour(), hud::PingDigits(hud::ReadFloatProperty(*associatedPlayer, "Ping")));
}

// The notice names no player, so a row rewrites its ping whoever's properties changed.
void CustomLobbyPlayerEntry::NewCustomPropertiesReceived() { WritePing(); }

void CustomLobbyPlayerEntry::Kick() {
    if (!associatedPlayer) return;
    StormvaleNetwork* net = hud::Net();
    if (!net) return;
    // A party host is held back here for members of that same party: a message opens and no kick
    // is sent. Any other kick goes on to the session.
    if (net->party && net->party->IsHost() && net->party->IsPartyMember(associatedPlayer->playerID)) {
        if (auto* w = frontend::WindowManager::SetupWindow<SimpleModalWindow>(true, true)) {
            w->SetTitle(kCantKickTitle)->SetDescription(kCantKickText)->SetConfirmButtonText(kCantKickConfirm);
            w->Show(false);
        }
        return;
    }
    net->KickFromCustomMatch(*associatedPlayer);
}

void CustomLobbyPlayerEntry::ChangeTeam() {
    if (!associatedPlayer) return;
    if (StormvaleNetwork* net = hud::Net()) net->ChangeTeam(*associatedPlayer);
}

void CustomLobbyPlayerEntry::OnDisable() {
    Entity::OnDisable();
    ReceivedNewCustomProperties::RemoveGlobalListener(
        PropertiesListener::Bind<&CustomLobbyPlayerEntry::NewCustomPropertiesReceived>(this));
    if (kickButton) kickButton->onClick.RemoveAllListeners();
    if (changeTeamButton) changeTeamButton->onClick.RemoveAllListeners();
}

// ---------------------------------------------------------------- player information

backend::GetPlayerCombinedInfoRequest PlayerInfoHandler::CombinedInfoRequest() {
    backend::GetPlayerCombinedInfoRequest request;
    request.PlayFabId = StormvaleNetwork::playfabId();
    auto& p = request.InfoRequestParameters;
    p.GetCharacterInventories = true;
    p.GetPlayerProfile = true;
    p.ProfileConstraints.ShowDisplayName = true;
    p.GetPlayerStatistics = true;
    p.GetTitleData = true;
    p.GetUserAccountInfo = true;
    p.GetUserData = true;
    p.GetUserInventory = true;
    p.GetUserReadOnlyData = true;
    p.GetUserVirtualCurrency = true;
    return request;
}

void PlayerInfoHandler::Start() {
    // The answer may arrive after this component is gone, so the callback keeps a Ref and tests it
    // rather than using a bare pointer.
    engine::Ref<PlayerInfoHandler> self(this);
    if (backend::NetworkAPIManager* api = backend::NetworkAPIManager::instance())
        api->GetPlayerCombinedInfo(
            CombinedInfoRequest(),
            [self](const backend::GetPlayerCombinedInfoResult& result) {
                if (PlayerInfoHandler* h = self.get()) h->OnCombinedInfo(result);
            },
            [](const backend::PlayFabError&) {});
}

void PlayerInfoHandler::OnCombinedInfo(const backend::GetPlayerCombinedInfoResult& result) {
    // The profile is optional in the answer; without one the text stays as it was.
    if (engine::Text* t = playerUsername.get(); t && result.InfoResultPayload.PlayerProfile)
        t->text = result.InfoResultPayload.PlayerProfile->DisplayName;
}

// Each counter has three accepted names; if several are in the list the last one read wins, and a
// counter missing from the list shows as 000.00. The play time names are recognised and passed
// over, so they do not reach the error log.
void PlayerInfoHandler::SetPlayerStatistics(const backend::GetPlayerCombinedInfoResult& result) {
    double kills = 0;
    double won = 0;
    for (const backend::StatisticValue& s : result.InfoResultPayload.PlayerStatistics) {
        const std::string& n = s.StatisticName;
        if (n == "Kills" || n == "Killss" || n == "Killsd") kills = s.Value;
        else if (n == "MatchesWon" || n == "MatchesWons" || n == "MatchesWond") won = s.Value;
        else if (n == "PlayTime" || n == "PlayTimes" || n == "PlayTimed") continue;
        else engine::Debug::LogError(fmt::format("{} wasn't added to the player statistics yet", n));
    }
    // The width of six counts the point and both decimals: 12 becomes 012.00, and 1234 grows to
    // 1234.00.
    if (engine::Text* t = kdRatioAmount.get()) t->text = fmt::format("{:06.2f}", kills);
    if (engine::Text* t = wlRatioAmount.get()) t->text = fmt::format("{:06.2f}", won);
}

}  // namespace quelmark::menus

using QmCustomLobbyPlayerEntry = quelmark::menus::CustomLobbyPlayerEntry;
using QmPlayerInfoHandler = quelmark::menus::PlayerInfoHandler;
// The aliases above are needed because the macro joins its argument into a function name, as in
// QmReflect_QmPlayerInfoHandler, which a qualified name could not form.
QM_REFLECT(QmCustomLobbyPlayerEntry) {
    using E = quelmark::menus::CustomLobbyPlayerEntry;
    engine::reflect::Type<E>("CustomLobbyPlayerEntry")
        .Base<quelmark::Entity>()
        .Field("avatarImage", &E::avatarImage)
        .Field("backgroundImage", &E::backgroundImage)
        .Field("username", &E::username)
        .Field("ping", &E::ping)
        .Field("kickButton", &E::kickButton)
        .Field("changeTeamButton", &E::changeTeamButton);
}
QM_REFLECT(QmPlayerInfoHandler) {
    using H = quelmark::menus::PlayerInfoHandler;
    engine::reflect::Type<H>("PlayerInfoHandler")
        .Base<engine::Component>()
        .Field("playerUsername", &H::playerUsername)
        .Field("kdRatioAmount", &H::kdRatioAmount)
        .Field("wlRatioAmount", &H::wlRatioAmount);
}

void quelmark::menus::RegisterCustomLobbyPlayerEntryTypes() {
    QmReflect_QmCustomLobbyPlayerEntry();
    QmReflect_QmPlayerInfoHandler();
}
