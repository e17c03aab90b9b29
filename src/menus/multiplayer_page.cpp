/*
 * Shows the game modes as tiles that appear one after another, and handles what happens when one
 * is chosen. The page spawns each tile from the pool and hands it its mode through
 * ICreateMatchPanel. Tiles share a base panel that slides and fades in, listens for party messages
 * and lets only a party's host, or a player without a larger party, start a match. Choosing a
 * search tile stores the mode as JSON text in the page cache and then opens the search page;
 * ReadGameModeCache turns such text back into a mode. The custom match panel creates or joins a
 * match through the network and its windows.
 */
#include "menus/multiplayer_page.hpp"

#include "menus/ad_button.hpp"
#include "menus/custom_lobby_page.hpp"
#include "menus/match_message_listener.hpp"
#include "menus/inventory_page.hpp"
#include "menus/profile_page.hpp"
#include "menus/profile_window.hpp"
#include "menus/social.hpp"
#include "menus/party_window.hpp"
#include "menus/social_page.hpp"
#include "menus/welcome_page.hpp"
#include "menus/search_match_page.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/pooling.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/text.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

namespace {
// Gives null when no network object exists, so callers need one test and not two.
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
}  // namespace

// ---------------------------------------------------------------- the cached mode

std::string GameModeCacheText(const GameModesItems& item) {
    // Enum values are stored as integers, so renumbering a member changes what previously written
    // text means. Only the five fields written below survive the round trip; names, images and the
    // tile identity are not carried. Keys must match those in ReadGameModeCache.
    nlohmann::json modes = nlohmann::json::array();
    for (MatchGameModeType m : item.matchGameModes) modes.push_back(static_cast<int32_t>(m));
    return nlohmann::json{{"matchType", static_cast<int32_t>(item.matchType)},
                          {"matchGameMode", static_cast<int32_t>(item.matchGameMode)},
                          {"matchGameModes", std::move(modes)},
                          {"rotatingGamemode", item.rotatingGamemode},
                          {"mapName", item.mapName}}
        .dump();
}

// Reads the text written by GameModeCacheText. A missing key is accepted, but a key with the wrong
// type rejects the whole text. The result is built in a local item and moved out at the end, so
// the caller's object is untouched when this returns false.
bool ReadGameModeCache(const std::string& text, GameModesItems& out) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // not an object and fails the next test.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    GameModesItems item;
    // Returns true for an absent key and leaves the variable alone, so "{}" is accepted with both
    // type and mode at 0. False means the key is there but is not an integer.
    auto integer = [&](const char* key, int32_t& v) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number_integer()) return false;
        v = it->get<int32_t>();
        return true;
    };
    int32_t type = 0, mode = 0;
    if (!integer("matchType", type) || !integer("matchGameMode", mode)) return false;
    item.matchType = static_cast<MatchType>(type);
    item.matchGameMode = static_cast<MatchGameModeType>(mode);
    if (auto it = j.find("matchGameModes"); it != j.end()) {
        if (!it->is_array()) return false;
        // One element that is not an integer fails the read, so a list is never accepted with
        // entries left out.
        for (const auto& m : *it) {
            if (!m.is_number_integer()) return false;
            item.matchGameModes.push_back(static_cast<MatchGameModeType>(m.get<int32_t>()));
        }
    }
    if (auto it = j.find("rotatingGamemode"); it != j.end()) {
        if (!it->is_boolean()) return false;
        item.rotatingGamemode = it->get<bool>();
    }
    if (auto it = j.find("mapName"); it != j.end()) {
        if (!it->is_string()) return false;
        item.mapName = it->get<std::string>();
    }
    out = std::move(item);
    return true;
}

// ---------------------------------------------------------------- tiles

bool MatchPanel::CanSearchForMatch() {
    // With no network or no party there is nobody to wait for, so searching is allowed. A party of
    // one counts the same. In a party of three, the host gets true and the other two get false.
    StormvaleNetwork* net = Network();
    if (!net || !net->party) return true;
    const Party& party = *net->party;
    return party.players.size() <= 1 || party.IsHost();
}

// The lock is the inverse of CanSearchForMatch, evaluated at the moment of the call.
void MatchPanel::ChangeLockState() {
    if (engine::GameObject* go = lockGo.get()) go->SetActive(!CanSearchForMatch());
}

// The flag keeps the panel from being added as a listener twice. The lock is refreshed at once,
// because party changes that happened while the panel was disabled were not heard.
void MatchPanel::OnEnable() {
    if (!listening_) {
        StormvaleNetwork::AddNetworkListener(static_cast<IPartyMessageListener*>(this));
        listening_ = true;
    }
    ChangeLockState();
    if (engine::GameObject* content = contentObject.get()) slideIn_ = StartRoutine(FadeIn(engine::Ref<engine::GameObject>(content)));
}

// Runs a fade and a slide side by side and ends only when both are done. The slide brings
// parentObject to this object's own position. The reference is taken by value because the
// coroutine outlives the call that started it.
engine::Routine MatchPanel::FadeIn(engine::Ref<engine::GameObject> fadeInObject) {
    // Shared with the fade's callback, which may still fire after this routine has been stopped
    // and its locals are gone.
    auto faded = std::make_shared<bool>(false);
    FrontendFx::FadeIn(fadeInObject.get(), [faded] { *faded = true; }, nullptr, 1.0f);
    while (true) {
        // Stays true when there is nothing to slide, so the routine then waits for the fade alone.
        bool landed = true;
        if (engine::Transform* sliding = parentObject.get()) {
            // Read again each frame, so the slide still ends in the right place if the target
            // moves meanwhile.
            const engine::Vector3 target = gameObject().transform().position();
            const engine::Vector3 at = sliding->position();
            const engine::Vector3 d = target - at;
            const float distance2 = d.x * d.x + d.y * d.y + d.z * d.z;
            // Compares squared distances: 1e-10 corresponds to 0.00001 units. Anything closer
            // counts as arrived, which also keeps the division by distance below away from zero.
            landed = distance2 < 1e-10f;
            if (!landed) {
                // Movement is at constant speed, not a fraction of what remains. At speed 600 and
                // a frame of 0.02 seconds the step is 12: from 30 units away it covers 12/30 of
                // the gap, leaving 18, then 6, and the third step reaches past the target and
                // lands exactly on it.
                const float step = lerpSpeed * engine::Time::deltaTime();
                const float distance = std::sqrt(distance2);
                // A rectangle keeps its place through its anchored position (its canvas lays
                // it out again every frame).
                const engine::Vector3 before = sliding->localPosition();
                landed = step >= distance;
                sliding->SetPosition(landed ? target : at + d * (step / distance));
                if (auto* rect = sliding->gameObject().GetComponent<engine::RectTransform>()) {
                    // Passes the same local movement on to the anchored position; otherwise the
                    // next layout would put the rectangle back where it was.
                    const engine::Vector3 after = sliding->localPosition();
                    rect->anchoredPosition.x += after.x - before.x;
                    rect->anchoredPosition.y += after.y - before.y;
                }
            }
        }
        if (*faded && landed) co_return;
        co_await engine::NextFrame{};
    }
}

// Leaves the network's listener list only if the network still exists, as it may be gone first at
// shutdown. The flag is cleared either way so the next enable registers again, and stopping the
// routines ends a slide in progress.
void MatchPanel::OnDisable() {
    if (listening_ && StormvaleNetwork::hasInstance())
        StormvaleNetwork::RemoveNetworkListener(static_cast<IPartyMessageListener*>(this));
    listening_ = false;
    StopAllRoutines();
}

// Loads the linked page once, unless a link is already set. The container passed to the loader is
// held in a member, so it lives at least as long as this button keeps it.
void SearchMatchButton::Awake() {
    MatchPanel::Awake();
    if (!pageSearchMatchLink && !pageSearchMatchLinkAsset.empty()) {
        ownedLinks_ = std::make_shared<frontend::BookContainerScriptableObject>();
        pageSearchMatchLink = frontend::LoadPageIdentity(pageSearchMatchLinkAsset.address, *ownedLinks_);
    }
}

void SearchMatchButton::OnEnable() {
    MatchPanel::OnEnable();
    if (engine::Text* t = gameModeNameText.get()) t->CrossFadeAlpha(1.0f, textAlphaLerpSpeed, true);
}

// Called by the page right after spawning the tile. The mode is copied, because Choose needs it at
// a later click. The label uses the localized name when nameID is above 0 and the plain mode name
// otherwise, in capitals.
void SearchMatchButton::AssignMatchSearchInfo(const GameModesItems& item) {
    gameModeRef = item;
    if (engine::Text* t = gameModeNameText.get())
        t->text = engine::ToUpperInvariant(item.nameID > 0 ? Localization::QuickFetch(item.nameID) : item.gameModeName);
    if (engine::Image* i = gameModeIconImage.get()) i->sprite = item.gameModeIconImage;
    if (engine::Image* i = gameModeBackgroundImage.get()) i->sprite = item.gameModeBackgroundImage;
}

void SearchMatchButton::OnPointerClick(engine::PointerEventData&) { Choose(); }

// Party rights are checked again here, because the lock picture shows only the state at its last
// refresh.
void SearchMatchButton::Choose() {
    if (!CanSearchForMatch()) return;
    // A custom tile builds its mode from its own type and mode fields; other tiles use the one
    // given by AssignMatchSearchInfo.
    const GameModesItems chosen = isCustomMatch ? GameModesItems(matchType, matchGameMode, {}) : gameModeRef;
    // Must come before the event, since the page it opens may look for the cached mode as soon as
    // it starts.
    frontend::PageContainer::RegisterCachedData(kGameModeCacheKey, GameModeCacheText(chosen));
    openNewPageEvent.Invoke(pageSearchMatchLink);
}

// Gives the match message listener the custom lobby page if it has none yet. An identity already
// there is kept, so repeated calls load nothing more.
void CustomMatchPanel::LinkCustomLobbyPage() {
    if (customLobbyPage.empty()) return;
    auto* listener = engine::FindObjectOfType<MatchMessageListener>(true);
    if (!listener || listener->customMatchIdentity) return;
    if (!ownedLinks_) ownedLinks_ = std::make_shared<frontend::BookContainerScriptableObject>();
    listener->customMatchIdentity = frontend::LoadPageIdentity(customLobbyPage.address, *ownedLinks_);
}

// Linking is tried on each enable, so a listener that did not exist the last time can still get
// its page.
void CustomMatchPanel::OnEnable() {
    MatchPanel::OnEnable();
    LinkCustomLobbyPage();
    // A word key of 0 names no word: the authored label stays.
    if (engine::Text* t = createMatchText.get(); t && createTranslationID > 0)
        t->text = Localization::QuickFetch(createTranslationID);
    if (engine::Text* t = joinMatchText.get(); t && joinTranslationID > 0)
        t->text = Localization::QuickFetch(joinTranslationID);
}

// Asks the network for a match and puts up a waiting window. The window opens even when there is
// no network object, and its auto-close time and message are set before it is shown.
void CustomMatchPanel::CreateNewMatch() {
    if (!CanSearchForMatch()) return;
    if (StormvaleNetwork* net = Network()) net->CreateMatch();
    if (auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, false)) {
        waiting->SetWaitingForText(Localization::QuickFetch(kCreateWaitWord));
        waiting->SetAutoClose(kCreateWaitSeconds, "Couldn't connect to custom match");
        waiting->Show(false);
    }
}

// Only opens the window for joining a room; a player who may not search gets no window.
void CustomMatchPanel::JoinMatch() {
    if (!CanSearchForMatch()) return;
    if (auto* w = WindowManager::SetupWindow<JoinRoomWindow>(true, false)) w->Show(false);
}

// ---------------------------------------------------------------- the page

void MultiplayerPageModule::Awake() {
    // Loads the tile identities up front, as SpawnTiles skips a mode that has none. The loop takes
    // each item by reference so the loaded identity is stored in the list itself.
    PageModule::Awake();
    for (GameModesItems& item : gameModesList)
        if (!item.gameModeIdentityType && !item.gameModeIdentityTypeAsset.empty())
            item.gameModeIdentityType =
                LoadAuthoredIdentity(item.gameModeIdentityTypeAsset, "MultiplayerPageModule", "game mode tile");
}

// Clears the old tiles and starts spawning again from the first mode. With no modes it returns at
// once and leaves the page as it is.
void MultiplayerPageModule::Initialize() {
    if (gameModesList.empty()) return;
    // Loops over a copy of the child list, because destroying children may change the original
    // during the loop.
    if (engine::RectTransform* parent = spawnGameModeTransform.get())
        for (engine::Transform* child : std::vector<engine::Transform*>(parent->gameObject().transform().children()))
            engine::Destroy(&child->gameObject());
    gameModeUIObjects.clear();
    // Stops a run that is still under way; otherwise two routines would add tiles to the same page
    // and each mode could appear twice.
    if (spawning_.running()) StopRoutine(spawning_);
    spawning_ = StartRoutine(SpawnTiles());
}

// Spawns one tile per mode with a pause after each: with 0.2 seconds between them, three tiles
// come 0, 0.2 and 0.4 seconds after the first. An index is used because the routine is suspended
// between passes, and both the list size and the parent are looked up afresh each time.
engine::Routine MultiplayerPageModule::SpawnTiles() {
    for (size_t i = 0; i < gameModesList.size(); ++i) {
        const GameModesItems& item = gameModesList[i];
        engine::RectTransform* parent = spawnGameModeTransform.get();
        Entity* tile = item.gameModeIdentityType
                           ? PoolingManager::GetFromPool(item.gameModeIdentityType, true, false, std::nullopt, false,
                                                         parent ? &parent->gameObject().transform() : nullptr)
                           : nullptr;
        // Tiles are filled through the interface, so their concrete type does not matter here. An
        // entity without that component is neither filled nor recorded, and the pause still
        // follows.
        ICreateMatchPanel* panel = tile ? tile->gameObject().GetComponent<ICreateMatchPanel>() : nullptr;
        if (panel) {
            panel->AssignMatchSearchInfo(item);
            gameModeUIObjects.emplace_back(tile);
        }
        co_await engine::WaitSeconds{timeBetweenGameModeSpawns};
    }
}

// Ends the spawning so no more tiles are added to a disabled page. Tiles already present stay
// until Initialize clears them.
void MultiplayerPageModule::OnDisable() {
    if (spawning_.running()) StopRoutine(spawning_);
    PageModule::OnDisable();
}

}  // namespace quelmark::menus

using QmGameModesItems = quelmark::menus::GameModesItems;
// The key "gameModeIdentityType" fills the asset reference; the page's Awake loads the identity of
// that name from it.
QM_REFLECT(QmGameModesItems) {
    using G = quelmark::menus::GameModesItems;
    engine::reflect::Type<G>("GameModesItems")
        .Field("gameModeName", &G::gameModeName)
        .Field("mapName", &G::mapName)
        .Field("nameID", &G::nameID)
        .Field("rotatingGamemode", &G::rotatingGamemode)
        .Field("gameModeIdentityType", &G::gameModeIdentityTypeAsset)
        .Field("matchType", &G::matchType)
        .Field("matchGameMode", &G::matchGameMode)
        .Field("matchGameModes", &G::matchGameModes);
}
using QmSearchMatchButton = quelmark::menus::SearchMatchButton;
// The declared base is Entity, not MatchPanel, so the shared panel fields are listed here
// directly. A new field on MatchPanel has to be added both here and in the custom panel's block.
QM_REFLECT(QmSearchMatchButton) {
    using B = quelmark::menus::SearchMatchButton;
    engine::reflect::Type<B>("SearchMatchButton")
        .Base<quelmark::Entity>()
        .Field("lockGo", &B::lockGo)
        .Field("contentObject", &B::contentObject)
        .Field("parentObject", &B::parentObject)
        .Field("lerpSpeed", &B::lerpSpeed)
        .Field("textAlphaLerpSpeed", &B::textAlphaLerpSpeed)
        .Field("isCustomMatch", &B::isCustomMatch)
        .Field("pageSearchMatchLink", &B::pageSearchMatchLinkAsset)
        .Field("matchType", &B::matchType)
        .Field("matchGameMode", &B::matchGameMode)
        .Field("gameModeNameText", &B::gameModeNameText)
        .Field("gameModeIconImage", &B::gameModeIconImage)
        .Field("gameModeBackgroundImage", &B::gameModeBackgroundImage);
}
using QmCustomMatchPanel = quelmark::menus::CustomMatchPanel;
// Repeats the shared panel fields for the same reason as the search button. CreateNewMatch and
// JoinMatch are exposed by name.
QM_REFLECT(QmCustomMatchPanel) {
    using P = quelmark::menus::CustomMatchPanel;
    engine::reflect::Type<P>("CustomMatchPanel")
        .Base<quelmark::Entity>()
        .Field("lockGo", &P::lockGo)
        .Field("contentObject", &P::contentObject)
        .Field("parentObject", &P::parentObject)
        .Field("lerpSpeed", &P::lerpSpeed)
        .Field("createMatchText", &P::createMatchText)
        .Field("joinMatchText", &P::joinMatchText)
        .Field("createTranslationID", &P::createTranslationID)
        .Field("joinTranslationID", &P::joinTranslationID)
        .Field("customLobbyPage", &P::customLobbyPage)
        .Method("CreateNewMatch", &P::CreateNewMatch)
        .Method("JoinMatch", &P::JoinMatch);
}
using QmMultiplayerPageModule = quelmark::menus::MultiplayerPageModule;
// Entries of gameModesList are described by the GameModesItems block above, so a new authored
// setting for a mode belongs there.
QM_REFLECT(QmMultiplayerPageModule) {
    using P = quelmark::menus::MultiplayerPageModule;
    engine::reflect::Type<P>("MultiplayerPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("spawnGameModeTransform", &P::spawnGameModeTransform)
        .Field("gameModesList", &P::gameModesList)
        .Field("timeBetweenGameModeSpawns", &P::timeBetweenGameModeSpawns);
}

namespace quelmark::menus {
void RegisterMultiplayerTypes() {
    QmReflect_QmGameModesItems();
    QmReflect_QmSearchMatchButton();
    QmReflect_QmCustomMatchPanel();
    QmReflect_QmMultiplayerPageModule();
}
}  // namespace quelmark::menus

namespace quelmark::menus {
// Gathers the registration of the play page and the pages and windows around it.
// RegisterWelcomePageTypes is also called by RegisterMissionTypes, so a program that runs both
// calls it twice.
void RegisterPlayPageTypes() {
    RegisterMultiplayerTypes();
    RegisterSearchMatchTypes();
    RegisterMatchMessageListenerType();
    RegisterCustomLobbyTypes();
    RegisterAdButtonTypes();
    RegisterProfileWindowTypes();
    RegisterProfilePageTypes();
    RegisterInventoryPageTypes();
    RegisterSocialTypes();
    RegisterSocialPageTypes();
    RegisterPartyWindowTypes();
    RegisterWelcomePageTypes();
}
}  // namespace quelmark::menus
