#pragma once
// The window manager over the authored window templates: a window canvas, a blocking panel and
// the windows table of the six common windows.

#include <string>

#include "core/pooling.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"
#include "support/asset_fixture.hpp"

namespace menus_test {

// Files the authored window template of that class name in the manager's windows table.
inline void FileAuthoredWindow(quelmark::frontend::WindowManager* manager, const char* name) {
    manager->windows[name] = quelmark::LoadAuthoredIdentity(
        engine::AssetReference{std::string("identities/windows/") + name}, "WindowTest", name);
}

// A window manager with its canvas, blocking panel (hidden) and the windows table of the six
// common windows, over the authored templates (the assets root set).
struct CommonWindowsScene {
    engine::Canvas* canvas = nullptr;
    engine::GameObject* panel = nullptr;
    quelmark::frontend::WindowManager* manager = nullptr;

    void Build() {
        quelmark::menus::RegisterCommonWindowTypes();
        engine::GameObject* canvasObject = engine::GameObject::Create("WindowCanvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
        panel = engine::GameObject::Create("BlockingPanel");
        panel->transform().SetParent(&canvasObject->transform(), false);
        engine::GameObject* managerObject = engine::GameObject::Create("WindowManager");
        manager = managerObject->AddComponent<quelmark::frontend::WindowManager>();
        manager->panelToAttachWindow = engine::Ref<engine::Canvas>(canvas);
        manager->blockingPanel = engine::Ref<engine::GameObject>(panel);
        panel->SetActive(false);
        for (const char* name : {"SimpleModalWindow", "ConfirmationWindowEntity", "WaitingWindowEntity",
                                 "PlayFabErrorWindow", "NotificationWindowEntity",
                                 "NotificationAcceptDeclineWindowEntity"})
            FileAuthoredWindow(manager, name);
    }
};

class WindowTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        quelmark::PoolingManager::ResetForTests();
        CommonWindowsScene scene;
        scene.Build();
        canvas = scene.canvas;
        panel = scene.panel;
        manager = scene.manager;
    }
    void TearDown() override {
        quelmark::PoolingManager::ResetForTests();
        AuthoredAssetsTest::TearDown();
    }
    static engine::Vector2 Position(const quelmark::frontend::WindowEntityBase* w) {
        return w->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition;
    }
    static bool Visible(const quelmark::frontend::WindowEntityBase* w) { return w->gameObject().activeSelf(); }

    engine::Canvas* canvas = nullptr;
    engine::GameObject* panel = nullptr;
    quelmark::frontend::WindowManager* manager = nullptr;
};

}  // namespace menus_test
