#pragma once
// The overlay of a player out of the round: while the local player spectates and the match
// state allows it, every change of the current controller shows it with the strip of
// teammates (PlayerSpectationAvatar), the panel of the watched view's kind, the watched
// player's name (escaped) and the environment-view button (an own-side drone for attackers,
// a security camera for defenders). A change to a view that can be controlled while
// spectating, to a kind the game mode ignores, or in WaitingForPlayersToBeReadyInMatchPhase,
// RoundEndedPhase or MatchEndedPhase hides it, as do the end of a round or of the match and
// the environment button. It registers itself as `instance` at Initialize (so the scene
// loader's forced clean-up reaches it) and clears it when destroyed.

#include <map>
#include <memory>
#include <vector>

#include "core/identity_type.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/controller_spectate_ui.hpp"
#include "hud/screens/player_spectation_avatar.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/session/network_static_behaviour.hpp"

namespace quelmark::hud {

class SpectatingManager : public NetworkStaticBehaviour {
public:
    static constexpr const char* kForceDestroyLine = "MANUALLY destroying spectating manager";
    static constexpr const char* kDestroyLine = "DESTROYING spectating manager";
    static constexpr const char* kNoInstanceError = "No instance";
    static constexpr const char* kNoControllerError = "No Controller";
    static constexpr const char* kMissingLocalPlayerError = "Missing local player";
    static constexpr const char* kMissingPanelError =
        "For some reason, the panel's gameobject we are trying to access is null. Not cleaned up? Spectating Manager";
    static constexpr const char* kNoPanelsError = "Controller panel values is null on spectating manager";

    // The overlay that has been initialised, or none.
    static SpectatingManager* instance();

    engine::Ref<engine::Text> playerNameText;
    std::map<StreamObjectType, engine::Ref<ControllerSpectateUI<>>> controllerPanels;
    engine::Ref<engine::Transform> playerContent;
    IdentityPtr playerItem;
    engine::AssetReference playerItemAsset;
    std::vector<engine::Ref<PlayerSpectationAvatar>> cachedPlayerItems;
    std::map<PlayerSide, std::shared_ptr<engine::Sprite>> iconsForEnvironmentController;
    std::map<PlayerSide, engine::AssetReference> iconsForEnvironmentControllerAssets;
    engine::Ref<engine::Button> switchToEnvironmentControllerButton;
    engine::Ref<engine::Image> switchToEnvironmentControllerImage;

    // Listens to the controller events and hides the overlay (once; registers as instance).
    void Initialize();
    // Logs kForceDestroyLine and runs the destruction clean-up.
    void ForceDestroy();

    void OnControllerChanged(IController* controller);
    void OnControllerRegistered(IController* controller);
    void OnControllerUnregistered(IController* controller);
    // The environment button for the local side's candidates (see the file comment).
    void ValidateEnvironmentButton();

    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& data) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender, const std::string& weaponID,
                      engine::Vector3 originPos) override;
    void OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) override;
    void OnOldPlayerLeftMatch(const MatchPlayerPtr& player) override;

    bool shown() const;
    bool environmentButtonShown() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "SpectatingManager"; }

private:
    void Hide();
    void DeactivatePanels();
    void RefreshEntries();
    void AddEntry(const MatchPlayerPtr& player);
    void ClearEnvironmentButton();
    void CleanUp();
    void TakeAuthoredData();
    bool awake_ = false;
    bool initialized_ = false;
    bool cleanedUp_ = false;
};

}  // namespace quelmark::hud
