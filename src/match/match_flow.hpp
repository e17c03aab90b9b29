#pragma once
// The match's part of going out of a match: the AfterMatchLoader lives on the match flow
// object, which stays across scene loads; after the match-ended phase (and the match result,
// waited for a while) it loads the running mode's after-match scene. The match-found listener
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

private:
    engine::Routine LoadAfterMatch(std::shared_ptr<PackagedLevel> scene, std::shared_ptr<MatchResult> previous);
    std::shared_ptr<PackagedLevel> kept_;
};

// Registers the after-match loader with the type registry.
void RegisterMatchFlowTypes();
// The match flow object with the after-match loader, kept across scene loads.
engine::GameObject* CreateMatchFlow();

}  // namespace quelmark::match
