#pragma once
// The match's part of going out of a match: the AfterMatchLoader lives on the match flow
// object, which stays across scene loads; after the match-ended phase (and the match result,
// waited for a while) it loads the running mode's after-match scene. While an end screen that
// asks for the after-match level itself is up (the mode overlays), the loader only keeps the
// mode's package alive and notes the result; the end screen's request is the one load. The match-found listener
// beside it belongs to the menus (menus/match_message_listener.hpp).

#include <memory>
#include <string>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "engine/assets.hpp"
#include "engine/routine.hpp"
#include "net/session/network_static_behaviour.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

// Opens a page of the menu (the page's identity).
class OpenNewPageEvent : public EventManager<OpenNewPageEvent, IdentityPtr> {};

class AfterMatchLoader : public engine::Component {
public:
    // How long to wait for the match result after the match ended (real seconds).
    float resultWaitSeconds = 3.0f;
    StartLoadingScenesEvent startLoadingScenesEvent;

    void Awake() override;
    void OnDestroy() override;
    void OnMatchEnded(const NetworkHashtable& data);
    const char* typeName() const override { return "AfterMatchLoader"; }

    // An end screen that will ask for the after-match level itself comes or goes (counted).
    static void EndScreenTakesOver();
    static void EndScreenGone();
    static int endScreensTakingOver();

private:
    engine::Routine LoadAfterMatch(std::shared_ptr<PackagedLevel> scene, std::shared_ptr<MatchResult> previous,
                                   bool load);
    std::shared_ptr<PackagedLevel> kept_;
};

// Registers the after-match loader with the type registry.
void RegisterMatchFlowTypes();
// The match flow object with the after-match loader, kept across scene loads.
engine::GameObject* CreateMatchFlow();

}  // namespace quelmark::match
