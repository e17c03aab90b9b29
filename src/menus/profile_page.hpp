#pragma once
// The profile page: a row of tabs, each opening one window inside the page (the profile card;
// the history, achievements and level-progress tabs open nothing until they name a window),
// beside the player's operator standing as a 3D showcase that reacts to a tap. The showcase is
// the card's default operator, placed in front of the menu camera by the page container and
// moved by the page's own offset; only the first entity the container spawns after the page
// opened is taken as it. Clearing the page removes the showcase and stops waiting for it.
//
// FetchPlayerInfo runs the backend's player-information sequence again (bound to a control).

#include <map>

#include "core/effects/operator_showcase.hpp"
#include "core/item_object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"
#include "menus/page_tab.hpp"

namespace quelmark::menus {

enum class ProfileWindowType : int32_t { Profile = 0, History = 1, Achievements = 2, LevelProgress = 3 };

class ProfilePageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "ProfilePageModule"; }

    engine::Ref<engine::RectTransform> windowParent;
    std::map<ProfileWindowType, frontend::SimpleIconHandler> WindowTypes;
    // The authored form of WindowTypes (read at Awake).
    std::map<ProfileWindowType, PageTab> windowTypes;
    UISpawnerOffsetScriptableObject operatorSpawnerOffset;
    engine::Vector3 showcaseOperatorOffset{};
    engine::Ref<frontend::WindowEntityBase> currentWindow;
    frontend::SimpleIconHandler* currentTab = nullptr;
    engine::Ref<OperatorShowcaseEntity> operatorShowcaseEntity;

    void Awake() override;
    // The profile tab, then the card's default operator as the showcase.
    void Initialize() override;
    // Every preview cleared; no longer waiting for the showcase.
    void Clear() override;
    // Nothing for a type without a tab; otherwise the tab's window replaces the one shown.
    void OpenWindow(ProfileWindowType type);
    // The page container's entity-spawned listener: the first entity is moved by
    // showcaseOperatorOffset and, when it is a showcase, becomes the page's; then no more.
    void EntitySpawned(Entity* entity);
    // The showcase's tap reaction (its animator's trigger "Boop"); nothing before it spawned.
    void TapOperator();
    bool waitingForShowcase() const { return listening_; }

    void Profile() { OpenWindow(ProfileWindowType::Profile); }
    void History() { OpenWindow(ProfileWindowType::History); }
    void Achievements() { OpenWindow(ProfileWindowType::Achievements); }
    void LevelProgress() { OpenWindow(ProfileWindowType::LevelProgress); }

private:
    void StopListening();
    bool listening_ = false;
};

class FetchPlayerInfo : public engine::Component {
public:
    const char* typeName() const override { return "FetchPlayerInfo"; }
    // Starts the backend's player-information sequence as a routine of this component.
    void FetchPlayerInformation();
};

void RegisterProfilePageTypes();

}  // namespace quelmark::menus
