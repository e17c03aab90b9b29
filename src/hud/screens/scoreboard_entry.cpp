/*
 * Draws one player's scoreboard row and handles its friend and report buttons. Render composes
 * each label as colour-tagged text from the player's record and custom properties, then wires the
 * buttons once for as long as the row stays in use. A click looks the player up again through
 * ListedPlayerOrReset before it opens a confirmation window, and the backend request starts only
 * from that window's callback. Rows are pooled, so ResetRow and OnDisable remove the listeners
 * that a later Render adds again. The number and colour helpers are also callable on their own.
 */
#include "hud/screens/scoreboard_entry.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/windows.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::hud {

namespace {

// Keys and players already warned about (bounded: a long session keeps at most this many).
bool FirstWarning(const MatchPlayer& player, const char* key) {
    // One set serves every property type, since this function is not a template. At 4096 entries
    // it is emptied completely, after which a known pair can warn once more.
    static std::set<std::pair<std::string, std::string>> warned;
    if (warned.size() >= 4096) warned.clear();
    return warned.emplace(player.playerID, key).second;
}

// A missing property gives the absent value silently; a property of another type gives it too, but
// with a warning. The warning is limited to one per player and key because a row reads the same
// properties on each render.
template <class T>
T ReadProperty(const MatchPlayer& player, const char* key, T absent) {
    if (!player.customProperties || !player.customProperties->HasKey(key)) return absent;
    T v{};
    if (player.customProperties->TryGetValue(key, v)) return v;
    if (FirstWarning(player, key))
        engine::Debug::LogWarning(fmt::format("The custom property \"{}\" of player {} is not of the expected type; "
                                              "shown as absent",
                                              key, player.playerID));
    return absent;
}

// If the cosmetic or its sprite is not found, the image keeps the sprite it already has.
void ShowSprite(engine::Image* image, const std::string& cosmeticId) {
    if (!image) return;
    std::shared_ptr<backend::ProfileCosmeticObject> cosmetic =
        backend::ItemDatabaseManager::GetProfileCosmeticFromIDSync(cosmeticId);
    IdentityPtr identity = cosmetic ? cosmetic->SelfIdentity() : nullptr;
    std::shared_ptr<engine::Sprite> sprite = PoolingManager::GetAssetFromPool<engine::Sprite>(identity);
    if (sprite) image->sprite = sprite;
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.get()) t->text = std::move(text);
}

}  // namespace

StormvaleNetwork* Net() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

int32_t ReadIntProperty(const MatchPlayer& player, const char* key, int32_t absent) {
    return ReadProperty<int32_t>(player, key, absent);
}
float ReadFloatProperty(const MatchPlayer& player, const char* key, float absent) {
    return ReadProperty<float>(player, key, absent);
}
bool ReadBoolProperty(const MatchPlayer& player, const char* key, bool absent) {
    return ReadProperty<bool>(player, key, absent);
}

namespace {
void OpenColourTag(std::string& out, const std::string& colour) {
    out += "<color=\"";
    out += colour;
    out += "\">";
}
// The digits are a minimum width, not a limit: with four, 7 becomes "0007" and 12345 stays
// "12345". The magnitude is computed in unsigned arithmetic because negating the smallest long
// long would overflow.
void AppendMinimumDigits(std::string& out, long long value, int digits) {
    // The sign stands before the digits: -1 with four digits is "-0001".
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    if (value < 0) out += '-';
    fmt::format_to(std::back_inserter(out), "{:0{}d}", magnitude, digits);
}
void AppendPingDigits(std::string& out, float ping) {
    // Halves away from zero; a value that is no number shows as absent.
    const double rounded = std::isfinite(ping) ? std::round(double(ping)) : -1.0;
    // The clamp comes before the cast, since converting a floating-point value outside the range
    // of long long is undefined.
    AppendMinimumDigits(out, static_cast<long long>(std::clamp(rounded, -1e9, 1e9)), 3);
    out += "ms";
}
// Puts the composed text on the label (copied into the label's own buffer; unchanged text is left).
void SetComposed(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get(); t && t->text != text) t->text = text;
}
}  // namespace

// The value goes in unescaped, so text that may contain markup has to be escaped by the caller.
// The opening tag takes 10 characters and "</color>" 8, which fit in the 24 reserved.
std::string ColourTagged(const std::string& colour, const std::string& value, const char* closing) {
    std::string out;
    out.reserve(colour.size() + value.size() + 24);
    OpenColourTag(out, colour);
    out += value;
    out += closing;
    return out;
}

std::string MinimumDigits(long long value, int digits) {
    std::string out;
    AppendMinimumDigits(out, value, digits);
    return out;
}

std::string PingDigits(float ping) {
    std::string out;
    AppendPingDigits(out, ping);
    return out;
}

std::string ScoreDigits(int32_t score) { return MinimumDigits(score, 4); }

// Looks in the same place as GetPlayers: the current match first, the last result only without
// one. A different record with the same ID also counts, so a replaced player object does not make
// the row stale.
bool PlayerStillListed(const MatchPlayer& player) {
    StormvaleNetwork* net = Net();
    if (!net) return false;
    const std::vector<MatchPlayerPtr>* players = nullptr;
    if (const MatchPtr& match = net->currentMatch()) players = &match->players;
    else if (net->lastMatchResult) players = &net->lastMatchResult->players;
    if (!players) return false;
    return std::any_of(players->begin(), players->end(),
                       [&](const MatchPlayerPtr& p) { return p.get() == &player || (p && p->playerID == player.playerID); });
}

// Can be called repeatedly on the same row, for the same player or another one. A null player
// clears the row instead.
void ScoreboardEntry::Render(const MatchPlayerPtr& matchPlayer, const std::string& color) {
    ++renders_;
    renderedColour_ = color;
    if (!matchPlayer) {
        ResetRow();
        return;
    }
    // The row holds the player weakly (ListedPlayerOrReset locks it), so it does not keep a
    // departed player's record alive.
    associatedPlayer = matchPlayer;
    ShowSprite(avatarImage.get(), matchPlayer->avatarId);
    ShowSprite(backgroundImage.get(), matchPlayer->bannerId);

    const bool local = matchPlayer->playerID == StormvaleNetwork::playfabId();
    const std::string colour = local ? kLocalRowColour : kOtherRowColour;
    // The caller's colour affects only the name, and only on other players' rows. Given "red",
    // another player's name is red while the numbers keep kOtherRowColour; the local row uses
    // kLocalRowColour throughout.
    const std::string& nameColour = local || color.empty() ? colour : color;
    StormvaleNetwork* net = Net();
    const MatchPtr match = net ? net->currentMatch() : MatchPtr{};
    // The mark needs a current match, so rows drawn from the last result do not carry it.
    const bool master = match && !match->masterClientID.empty() && match->masterClientID == matchPlayer->playerID;
    // Each label is composed in the row's own buffer: a steady row allocates nothing.
    std::string& out = composed_;
    constexpr const char* kClose = "</color>";
    out.clear();
    OpenColourTag(out, nameColour);
    // The name is escaped so that tags typed into it show as text and cannot close or change the
    // colour tag around it.
    engine::AppendEscapedMarkup(out, matchPlayer->playerName);
    out += master ? " (M)" : " ";
    out += kClose;
    SetComposed(username, out);
    out.clear();
    OpenColourTag(out, colour);
    AppendMinimumDigits(out, ReadIntProperty(*matchPlayer, "Score"), 4);
    out += kClose;
    SetComposed(score, out);
    // The three counts share one format without padding, unlike the score's four digits.
    for (auto [label, key] : {std::pair{&kills, "Kills"}, std::pair{&deaths, "Deaths"}, std::pair{&assists, "Assists"}}) {
        out.clear();
        OpenColourTag(out, colour);
        fmt::format_to(std::back_inserter(out), "{}", ReadIntProperty(*matchPlayer, key));
        out += kClose;
        SetComposed(*label, out);
    }
    // The ping's "ms" sits inside the colour tag.
    out.clear();
    OpenColourTag(out, colour);
    AppendPingDigits(out, ReadFloatProperty(*matchPlayer, "Ping"));
    out += kClose;
    SetComposed(ping, out);

    // This comes after the labels, so a bot's row still shows its name and numbers. Unwiring
    // matters because the same row may have been rendered for a human before.
    if (matchPlayer->isBot()) {
        UnwireButtons();  // a bot's buttons stay as the pooled row had them, unwired
        return;
    }
    // The listeners do not depend on the player: wired once, kept across renders.
    const bool wire = !buttonsWired_;
    WireButton(addFriendButton.get(), local, wire, &ScoreboardEntry::OnAddFriend);
    WireButton(reportButton.get(), local, wire, &ScoreboardEntry::OnReportPlayer);
    buttonsWired_ = true;
}

// Visibility is updated on every render, since the row may change between the local player and
// others, but the listener is added only when wire is true. A second listener would ask twice for
// one click.
void ScoreboardEntry::WireButton(engine::Button* button, bool local, bool wire, void (ScoreboardEntry::*action)()) {
    if (!button) return;
    button->gameObject().SetActive(!local);
    if (!wire) return;
    // The listener finds the row at click time and does nothing if it is gone. The action then
    // reads associatedPlayer, so a row rendered for a new player acts on that one without
    // rewiring.
    engine::Ref<ScoreboardEntry> self(this);
    button->onClick.AddListener(engine::Delegate<>::Bind(this, [self, action] {
        if (ScoreboardEntry* row = self.get()) (row->*action)();
    }));
}

// The flag and the listeners have to change together: a flag left true would keep the next Render
// from wiring, and listeners left behind would be doubled by it.
void ScoreboardEntry::UnwireButtons() {
    buttonsWired_ = false;
    if (engine::Button* b = addFriendButton.get()) b->onClick.RemoveAllListeners();
    if (engine::Button* b = reportButton.get()) b->onClick.RemoveAllListeners();
}

// Clears the player, the listeners and the six labels; the two images and the buttons' visibility
// stay as they were.
void ScoreboardEntry::ResetRow() {
    associatedPlayer.reset();
    UnwireButtons();
    for (const engine::Ref<engine::Text>* label : {&username, &score, &kills, &deaths, &assists, &ping}) SetText(*label, {});
}

// The player may have left between the render and the click. Either a freed record or one no
// longer listed resets the row and returns null, on which the callers stop. The returned pointer
// keeps the player alive for the rest of the click.
MatchPlayerPtr ScoreboardEntry::ListedPlayerOrReset() {
    MatchPlayerPtr player = associatedPlayer.lock();
    if (player && PlayerStillListed(*player)) return player;
    engine::Debug::LogWarning("(ScoreboardEntry) The row's player has left the match; the row is reset");
    ResetRow();
    return nullptr;
}

namespace {
// Shows the yes/no window, or logs that there is none.
void Ask(const ConfirmationRequest& request) {
    IConfirmationWindows* windows = ConfirmationWindows();
    if (!windows || !windows->ShowConfirmation(request))
        engine::Debug::LogError("(ScoreboardEntry) No confirmation window to ask with");
}
// The word of the key with the player's escaped name for "{0}".
std::string WordWithName(int32_t key, const MatchPlayer& player) {
    // The array has one element, which fills "{0}"; the name is escaped here because it is placed
    // inside a larger text.
    const std::string args[] = {engine::EscapeMarkup(player.playerName)};
    return Localization::QuickFetchFormatted(key, args);
}
}  // namespace

void ScoreboardEntry::OnAddFriend() {
    MatchPlayerPtr player = ListedPlayerOrReset();
    if (!player) return;
    // The callback runs only once the window is confirmed, when the row may already show someone
    // else, so it captures a copy of the ID and nothing of the row.
    const std::string playerID = player->playerID;
    ConfirmationRequest request;
    request.description = WordWithName(kFriendRequestKey, *player);
    request.onConfirm = [playerID] {
        backend::NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
            kFriendRequestFunction, backend::FunctionParameter(playerID),
            [](const backend::EmptyResponse&) { engine::Debug::Log(kFriendAddedLine); },
            [](const std::string& error) { engine::Debug::LogError(error); }, true,
            Localization::QuickFetch(kFriendRequestWaitingKey));
    };
    Ask(request);
}

void ScoreboardEntry::OnReportPlayer() {
    MatchPlayerPtr player = ListedPlayerOrReset();
    if (!player) return;
    const std::string playerID = player->playerID;
    ConfirmationRequest request;
    // The window asks for text here, so the answer arrives through onConfirmInput with the typed
    // comment, not through onConfirm as in OnAddFriend.
    request.useInput = true;
    request.inputTitle = WordWithName(kReportTitleKey, *player);
    request.onConfirmInput = [playerID](const std::string& comment) {
        IPopupWindows* popups = PopupWindows();
        if (popups) popups->ShowWaitingWindow(WaitingWindowRequest{Localization::QuickFetch(kReportWaitingKey), true, false});
        backend::NetworkAPIManager::ReportPlayer(
            backend::ReportPlayerClientRequest{playerID, comment},
            [](const backend::ReportPlayerClientResult&) {
                // The popup service is fetched again instead of captured, as it may have gone by
                // the time the reply arrives. Success and failure both close the waiting window; a
                // path that did not would leave it open.
                if (IPopupWindows* p = PopupWindows()) p->CloseWaitingWindow();
            },
            [](const backend::PlayFabError& error) {
                engine::Debug::LogError(error.GenerateErrorReport());
                if (IPopupWindows* p = PopupWindows()) p->CloseWaitingWindow();
            });
    };
    Ask(request);
}

// Runs when the scoreboard hides the row to give it back. The player and texts remain until the
// next Render overwrites them, but the listeners go now, so the next user of the row starts with a
// single set.
void ScoreboardEntry::OnDisable() {
    IScoreboardEntry::OnDisable();
    UnwireButtons();
}

}  // namespace quelmark::hud

using QmHudScoreboardEntry = quelmark::hud::ScoreboardEntry;
using QmHudScoreboardEntryCQB = quelmark::hud::ScoreboardEntryCQB;
using QmHudScoreboardEntryFFA = quelmark::hud::ScoreboardEntryFFA;
// One function registers all three row types. The CQB and FFA rows list no fields of their own and
// name ScoreboardEntry as their base, so a new label or button is added once, in the list below.
QM_REFLECT(QmHudScoreboardEntry) {
    using E = quelmark::hud::ScoreboardEntry;
    engine::reflect::Type<E>("ScoreboardEntry")
        .Base<quelmark::Entity>()
        .Field("avatarImage", &E::avatarImage)
        .Field("backgroundImage", &E::backgroundImage)
        .Field("username", &E::username)
        .Field("score", &E::score)
        .Field("kills", &E::kills)
        .Field("deaths", &E::deaths)
        .Field("assists", &E::assists)
        .Field("ping", &E::ping)
        .Field("addFriendButton", &E::addFriendButton)
        .Field("reportButton", &E::reportButton);
    engine::reflect::Type<quelmark::hud::ScoreboardEntryCQB>("ScoreboardEntryCQB").Base<E>();
    engine::reflect::Type<quelmark::hud::ScoreboardEntryFFA>("ScoreboardEntryFFA").Base<E>();
}

// RegisterScoreboardTypes already calls this, so registering the scoreboards registers their rows
// as well.
void quelmark::hud::RegisterScoreboardEntryTypes() { QmReflect_QmHudScoreboardEntry(); }
