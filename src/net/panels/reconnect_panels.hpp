#pragma once
// The two panels shown when a connection is gone for good. ReAuthenticatePanel leaves a
// running match and retries the lobby connection every few seconds until it succeeds or the
// player cancels. ReconnectToMatchPanel offers to rejoin the match or go back to the menu.
// Showing a panel is activating its object; hiding it is deactivating it.

#include <memory>

#include "core/core_events.hpp"
#include "core/entity.hpp"
#include "core/packaged_level.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace quelmark {

class IUnityClient;

class ReAuthenticatePanel : public Entity {
public:
    engine::Ref<engine::Button> cancelReconnectingButton;
    std::shared_ptr<PackagedLevel> menuScene;
    std::shared_ptr<PackagedLevel> loginScene;
    StartLoadingScenesEvent loadLoginSceneEvent;
    engine::RoutineHandle cachedReconnectCoroutine;

    void CancelReconnecting();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool hidePending_ = false;  // the retry routine never deactivates its own object
    engine::Routine TryReconnecting();
    engine::Routine ReconnectClient(IUnityClient* client);
    void Hide() { gameObject().SetActive(false); }
};

class ReconnectToMatchPanel : public Entity {
public:
    engine::Ref<engine::Button> rejoinMatchButton;
    engine::Ref<engine::Button> toMenuButton;
    std::shared_ptr<PackagedLevel> menuScene;
    StartLoadingScenesEvent loadLoginSceneEvent;
    engine::Ref<engine::Text> text;

    void ReConnect();
    void GetToMenu();
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetText(const std::string& t) {
        if (auto* label = text.get()) label->text = t;
    }
    void Hide() { gameObject().SetActive(false); }
};

}  // namespace quelmark
