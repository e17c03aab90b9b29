#pragma once
// The game-mode overlay: the screen layer above the gameplay HUD with the match clock, the
// avatar strips, the mode's scores and the round and match end. The HUD manager takes one from
// the pool for the match's mode; the pause menu reaches its scoreboard through IGamemodeOverlay.
//
// GamemodeUIBase is what every overlay shares (the match states, the clock's bounce on
// ReactTimerTextEvent, the avatar pool, the match end: time scale 1, the gameplay HUD and
// markers hidden, the selection screen gone, the scene cameras registered, the mode's end
// routine, then after waitTimeUntilAfterMatchScene the after-match level). GamemodeCQBUIBase adds
// the two-team modes: scores "00" and "Round: {0}" from the match's "Resistance", "LastOrder"
// and "Round", side icons, team LastOrder's strip left and Resistance's right, the players-left
// popup, the round banner ("VICTORY" / "DEFEAT", none when the scores could not be read) and
// the final screen with the winning team (a tie goes to Resistance). GamemodeUI<T1, T2> and
// GamemodeCQBUI<T1, T2> bind the avatar and scoreboard types. An end animation whose effect
// never calls back ends after its duration + 1 s.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "core/packaged_level.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "hud/screens/end_screen_handler.hpp"
#include "hud/screens/player_avatar.hpp"
#include "hud/screens/scoreboard.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::hud {

class MatchGameplayUIManager;

// What the rest of the HUD sees of an overlay.
class IGamemodeOverlay {
public:
    virtual ~IGamemodeOverlay() = default;
    // The clock label (the HUD manager writes the time into it).
    engine::Ref<engine::Text> timerText;
    virtual IScoreboard* scoreboard() const = 0;
    virtual void SpottedPlayer(const std::string& playerID) = 0;
    virtual engine::Transform* GetTransform() = 0;
};

// The overlay an entity carries, or none.
IGamemodeOverlay* OverlayOf(engine::Component* entity);

class GamemodeUIBase : public Entity,
                       public IGamemodeOverlay,
                       public virtual IMatchMessageListener,
                       public virtual IMatchGameplayMessageListener,
                       public virtual IPlayerStateMessageListener {
public:
    static constexpr const char* kVictory = "VICTORY";
    static constexpr const char* kDefeat = "DEFEAT";
    static constexpr const char* kRoundWinSound = "event:/CQB/RoundWin";
    static constexpr const char* kRoundLoseSound = "event:/CQB/RoundLose";

    engine::Ref<MatchGameplayUIManager> uiManager;
    IdentityPtr playerAvatarIdentity;
    engine::AssetReference playerAvatarIdentityAsset;
    std::shared_ptr<PackagedLevel> afterMatchScene;
    engine::AssetReference afterMatchSceneAsset;
    engine::Ref<engine::Transform> playerAvatarContentLeft;
    engine::Ref<engine::Transform> playerAvatarContentRight;
    engine::Ref<engine::Text> endScreenText;
    engine::Ref<engine::Image> endScreenImage;
    IdentityPtr wonMatchClipIdentity;
    IdentityPtr lostMatchClipIdentity;
    engine::AssetReference wonMatchClipIdentityAsset;
    engine::AssetReference lostMatchClipIdentityAsset;
    float waitTimeUntilAfterMatchScene = 5;
    StartLoadingScenesEvent startLoadingSceneEvent;
    engine::Vector2 timerAnchoredPos{};
    engine::Ref<EndScreenHandler> endScreenHandler;

    // The current match, read on every use (none outside a match).
    static Match* currentMatch();
    // Every avatar this overlay spawned, in spawn order.
    const std::vector<engine::Ref<PlayerAvatar>>& cachedAvatars() const { return cachedAvatars_; }

    IScoreboard* scoreboard() const override { return scoreboardComponent_ ? scoreboard_ : nullptr; }
    void SpottedPlayer(const std::string& playerID) override;
    engine::Transform* GetTransform() override { return &transform(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    virtual void WaitForPlayersToSelectLoadout(const NetworkHashtable& stateData);
    virtual void RenderGamemodeUI() = 0;
    virtual void RenderEndScreen(const NetworkHashtable& stateData);
    virtual void RoundEnded(const NetworkHashtable& /*stateData*/) {}
    virtual engine::Routine HandleEndScreen(Match* match) = 0;

    void OnMatchCanceled() final {}
    void OnMatchStarted() final {}
    void ProfileChanged(const ProfileChangeEvent&) final {}
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) override;

    // An avatar from the pool under parent, appended to the cache.
    PlayerAvatar* InstantiatePlayerAvatar(engine::Transform* parent);
    void BounceTimerText();
    // Hides the views of every object attached to the match's players.
    static void CleanPlayers(Match* match);
    // The end-screen stage of the scene (found once, inactive ones too).
    EndScreenHandler* FindEndScreenHandler();
    // The end routine has run and the after-match level was asked for.
    bool afterMatchRequested() const { return afterMatchRequested_; }
    // Timer bounces started so far.
    int bounces() const { return bounces_; }

protected:
    // The scoreboard component of the overlay's type among its children (inactive too).
    virtual engine::Component* FindScoreboardComponent() = 0;
    // A pooled avatar of the overlay's type, or none.
    virtual PlayerAvatar* SpawnAvatar(engine::Transform* parent) = 0;
    // Plays the won or lost effect, keeps its image in endScreenImage; done becomes true when
    // it reports completion, or duration + 1 s later when it never does. A played effect is
    // shown behind the overlay's own banner (its image's parent), which is shown with it; the
    // effect played before it is hidden.
    void PlayEndAnimation(const IdentityPtr& clip, float duration, std::shared_ptr<bool> done);
    // Has the effects manager prepare those of the effects it has not prepared yet.
    static void PrepareResultEffects(std::initializer_list<IdentityPtr> effects);
    // Switches the local player to a scene camera and waits for the answer.
    engine::Routine SwitchToSceneCamera();
    // The full-screen fade in (from the scene camera) and the wait for it.
    engine::Routine FadeInFullScreen();
    // Moves the scene camera to the stage's camera, fades the banner and the camera out.
    void MoveToStage();
    // Plays the sound once at the world origin and queues the match voice line.
    static void PlayResult(bool won);
    std::vector<engine::Ref<PlayerAvatar>> cachedAvatars_;

private:
    engine::Routine HandleEndScreen_Internal();
    engine::Routine MoveTimerText();
    ListenerToken listening_;
    // The template's own banner image and the banner it sits in (the round-end banner).
    engine::Ref<engine::Image> ownImage_;
    engine::Ref<engine::GameObject> ownBanner_;
    engine::Ref<engine::Component> scoreboardComponent_;
    IScoreboard* scoreboard_ = nullptr;
    bool afterMatchRequested_ = false;
    bool endScreenHandlerSearched_ = false;
    bool takingOver_ = false;
    int bounces_ = 0;
};

// The two-team modes' overlay.
class GamemodeCQBUIBase : public GamemodeUIBase {
public:
    static constexpr const char* kScoresFailed = "Getting scores from the gamemode failed, using old data";
    engine::Ref<engine::Text> resistanceScoreText;
    engine::Ref<engine::Text> lastOrderScoreText;
    engine::Ref<engine::Text> roundText;
    engine::Ref<engine::Text> endScreenRoundText;
    engine::Ref<engine::GameObject> playersLeftPopup;
    engine::Ref<engine::Text> resistancePlayersLeftText;
    engine::Ref<engine::Text> lastOrderPlayersLeftText;
    std::shared_ptr<engine::Sprite> sidesIconAttacking;
    std::shared_ptr<engine::Sprite> sidesIconDefending;
    engine::AssetReference sidesIconAttackingAsset;
    engine::AssetReference sidesIconDefendingAsset;
    engine::Ref<engine::Image> sidesIconLeftImage;
    engine::Ref<engine::Image> sidesIconRightImage;
    IdentityPtr wonMatchClipIdentityFinalRound;
    IdentityPtr lostMatchClipIdentityFinalRound;
    engine::AssetReference wonMatchClipIdentityFinalRoundAsset;
    engine::AssetReference lostMatchClipIdentityFinalRoundAsset;
    engine::Ref<engine::Text> endScreenTextFinalRound;
    std::map<PlayerTeam, int32_t> score{{PlayerTeam::LastOrder, 0}, {PlayerTeam::Resistance, 0}};
    int32_t scoreResistance = 0;
    int32_t scoreLastOrder = 0;
    int32_t currentRound = 0;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender, const std::string& weaponID,
                      engine::Vector3 originPos) override;
    void WaitForPlayersToSelectLoadout(const NetworkHashtable& stateData) override;
    void RenderGamemodeUI() override;
    void RoundEnded(const NetworkHashtable& stateData) override;
    engine::Routine HandleEndScreen(Match* match) override;

    void RenderTeam(PlayerTeam team);
    // Reads the scores and the round (stateData empty: the match's); false, with the error
    // logged and nothing changed, unless all three are integers.
    bool GetScores(const NetworkHashtable* stateData);
    void SyncPlayersAndRounds(int32_t resistance, int32_t lastOrder);
    void DisableRoundEndedScreen(NetworkHashtable stateData);
    // Round banners shown so far (won or lost).
    int banners() const { return banners_; }

private:
    std::vector<MatchPlayerPtr> teamScratch_;
    int banners_ = 0;
};

// The overlay bound to its avatar type T1 and scoreboard type T2.
template <class Base, class T1, class T2>
class BoundGamemodeUI : public Base {
public:
    // The avatars this overlay spawned, as T1.
    std::vector<T1*> cachedAvatarPrefabs() const {
        std::vector<T1*> out;
        for (const auto& a : this->cachedAvatars_)
            if (auto* t = dynamic_cast<T1*>(a.get())) out.push_back(t);
        return out;
    }

protected:
    engine::Component* FindScoreboardComponent() override { return this->template GetComponentInChildren<T2>(true); }
    PlayerAvatar* SpawnAvatar(engine::Transform* parent) override {
        return PoolingManager::GetFromPool<T1>(this->playerAvatarIdentity, true, false, false, parent);
    }
};

template <class T1, class T2>
using GamemodeUI = BoundGamemodeUI<GamemodeUIBase, T1, T2>;
template <class T1, class T2>
using GamemodeCQBUI = BoundGamemodeUI<GamemodeCQBUIBase, T1, T2>;

void RegisterGamemodeUITypes();

}  // namespace quelmark::hud
