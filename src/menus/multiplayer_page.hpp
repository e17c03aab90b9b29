#pragma once
// The multiplayer page and its tiles: one tile per authored game mode, spawned one at a time;
// a matchmaking tile stores its mode in the page-data cache ("GAMEMODE") and opens the search
// page; the custom-match tile creates a room or opens the room-code window. A tile is locked
// (its lock object shown, clicks ignored) while the player is in a party of two or more and
// is not its host.

#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/services/match_services.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/menu_book.hpp"
#include "frontend/page_container.hpp"
#include "match/match_flow.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::menus {

// One mode tile's record (authored in the multiplayer page's list).
struct GameModesItems {
    std::string gameModeName;
    // The preferred map sent with the search; empty: any map.
    std::string mapName;
    int32_t nameID = 0;
    bool rotatingGamemode = false;
    std::shared_ptr<engine::Sprite> gameModeIconImage, gameModeBackgroundImage;
    IdentityPtr gameModeIdentityType;
    // The tile's template as authored (read into gameModeIdentityType when the page starts).
    engine::AssetReference gameModeIdentityTypeAsset;
    MatchType matchType = MatchType::Custom;
    MatchGameModeType matchGameMode = MatchGameModeType::FreeForAll;
    std::vector<MatchGameModeType> matchGameModes;

    GameModesItems() = default;
    GameModesItems(MatchType type, MatchGameModeType mode, std::string map)
        : mapName(std::move(map)), matchType(type), matchGameMode(mode) {}
};

// Declared for the party's look on the play pages; nothing raises or hears it yet.
class PartyUIUpdaterEvent : public EventManager<PartyUIUpdaterEvent> {};

// The page-data cache's key of the chosen mode.
inline constexpr const char* kGameModeCacheKey = "GAMEMODE";
// The chosen mode's record as the search page reads it back (the search fields only).
std::string GameModeCacheText(const GameModesItems& item);
bool ReadGameModeCache(const std::string& text, GameModesItems& out);

class ICreateMatchPanel {
public:
    virtual ~ICreateMatchPanel() = default;
    virtual void AssignMatchSearchInfo(const GameModesItems& item) = 0;
};

// A tile: locked for a party member who is not the host.
class MatchPanel : public Entity, public ICreateMatchPanel, public IPartyMessageListener {
public:
    engine::Ref<engine::GameObject> lockGo;
    // The tile's content, faded in on enable, and the object that slides onto the tile's own
    // position at lerpSpeed units per second meanwhile.
    engine::Ref<engine::GameObject> contentObject;
    engine::Ref<engine::Transform> parentObject;
    float lerpSpeed = 0;

    // No party, a party of at most one, or the local player is its host.
    static bool CanSearchForMatch();
    void ChangeLockState();

    void OnEnable() override;
    void OnDisable() override;
    void OnJoinedParty() override { ChangeLockState(); }
    void OnKickedFromParty() override { ChangeLockState(); }
    void PartyOwnershipChanged() override { ChangeLockState(); }
    void PlayerJoinedParty(const LobbyPlayerPtr&, const std::shared_ptr<NetworkHashtable>&) override { ChangeLockState(); }
    void PlayerLeftParty(const LobbyPlayerPtr&) override { ChangeLockState(); }
    // The slide-in: ends on the first frame after the fade on which the sliding object has landed.
    engine::Routine FadeIn(engine::Ref<engine::GameObject> fadeInObject);
    bool slidingIn() const { return slideIn_.running(); }

private:
    bool listening_ = false;
    engine::RoutineHandle slideIn_;
};

// A matchmaking tile.
class SearchMatchButton : public MatchPanel, public engine::IPointerClickHandler {
public:
    const char* typeName() const override { return "SearchMatchButton"; }
    bool isCustomMatch = false;
    IdentityPtr pageSearchMatchLink;
    // The search page as authored (read into pageSearchMatchLink on Awake).
    engine::AssetReference pageSearchMatchLinkAsset;
    MatchType matchType = MatchType::Custom;
    MatchGameModeType matchGameMode = MatchGameModeType::FreeForAll;
    engine::Ref<engine::Text> gameModeNameText;
    engine::Ref<engine::Image> gameModeIconImage, gameModeBackgroundImage;
    GameModesItems gameModeRef;
    // Seconds of unscaled time over which the name fades to full opacity on enable.
    float textAlphaLerpSpeed = 1;
    match::OpenNewPageEvent openNewPageEvent;

    void Awake() override;
    void OnEnable() override;
    void AssignMatchSearchInfo(const GameModesItems& item) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    // The click itself (also for the tests).
    void Choose();

private:
    std::shared_ptr<frontend::BookContainerScriptableObject> ownedLinks_;
};

// The custom-match tile: create a room or join one by its code.
class CustomMatchPanel : public MatchPanel {
public:
    const char* typeName() const override { return "CustomMatchPanel"; }
    static constexpr float kCreateWaitSeconds = 8.0f;
    static constexpr int32_t kCreateWaitWord = 303;
    engine::Ref<engine::Text> createMatchText, joinMatchText;
    int32_t createTranslationID = 0, joinTranslationID = 0;
    // The custom lobby page: the match listener opens it when the server puts the player in a
    // room (set on the listener when it has none).
    engine::AssetReference customLobbyPage;

    void OnEnable() override;
    void AssignMatchSearchInfo(const GameModesItems&) override {}
    void CreateNewMatch();
    void JoinMatch();

private:
    void LinkCustomLobbyPage();
    std::shared_ptr<frontend::BookContainerScriptableObject> ownedLinks_;
};

// The page: the tiles, one every timeBetweenGameModeSpawns seconds.
class MultiplayerPageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "MultiplayerPageModule"; }
    engine::Ref<engine::RectTransform> spawnGameModeTransform;
    float timeBetweenGameModeSpawns = 0.25f;
    std::vector<GameModesItems> gameModesList;
    std::vector<engine::Ref<Entity>> gameModeUIObjects;

    void Awake() override;
    void Initialize() override;
    void OnDisable() override;

private:
    engine::Routine SpawnTiles();
    engine::RoutineHandle spawning_;
};

void RegisterMultiplayerTypes();
// The play section's pages and the ad button: the multiplayer page, the search page, the
// custom lobby and the rewarded-ad button.
void RegisterPlayPageTypes();

}  // namespace quelmark::menus
