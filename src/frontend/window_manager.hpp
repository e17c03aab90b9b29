#pragma once
// Popup windows: the window face IWindow, the parameter records the common windows take, the
// generic window base WindowEntity<TInfo> and the WindowManager singleton that spawns windows
// from the pool by class, caches them for reuse, keeps exactly one window in view (the others
// wait in a first-in first-out queue, parked off-screen) and raises the blocking panel behind
// a blocking window. Windows are held by generation-checked handles; a window the pool has
// destroyed is forgotten when it is next met.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace quelmark::frontend {

// What the window manager knows of a window.
class IWindow {
public:
    virtual ~IWindow() = default;
    virtual IdentityPtr GetIdentityType() const = 0;
    virtual bool disableDatabasing() const = 0;
    virtual IWindow* Show(bool blocking) = 0;
    virtual void ShowInternal() = 0;
    virtual void OnQueued() = 0;
    virtual void Close(bool destroy) = 0;
};

// Base of every window parameter record.
struct WindowInfo {
    virtual ~WindowInfo() = default;
};

struct SimpleModalWindowInfo : WindowInfo {
    std::string title;
    std::string description;
    std::function<void()> confirmCallback;
    // The confirm button's label; empty leaves it as it is.
    std::string confirmButtonText;
};

struct NotificationWindowInfo : WindowInfo {
    NotificationWindowInfo() = default;
    NotificationWindowInfo(std::string title_, std::string message_, float duration_)
        : title(std::move(title_)), message(std::move(message_)), duration(duration_) {}
    std::string title;
    std::string message;
    float duration = 5;
};

struct NotificationAcceptDeclineWindowInfo : NotificationWindowInfo {
    NotificationAcceptDeclineWindowInfo() = default;
    NotificationAcceptDeclineWindowInfo(std::function<void()> confirm, std::function<void()> decline,
                                        std::string title_, std::string message_, float duration_)
        : NotificationWindowInfo(std::move(title_), std::move(message_), duration_),
          confirmAction(std::move(confirm)),
          declineAction(std::move(decline)) {}
    std::function<void()> confirmAction;
    std::function<void()> declineAction;
};

// Raised by a window's Close; each window owns one.
class OnCloseWindowEvent : public EventManager<OnCloseWindowEvent> {};

// The parking place of a queued window (anchored position).
inline constexpr engine::Vector2 kQueuedWindowPosition{10000, 10000};

// The body every window shares; WindowEntity<TInfo> adds the typed parameter record.
class WindowEntityBase : public Entity, public IWindow {
public:
    // Objects faded in whenever the window comes into view (authored in the template).
    std::vector<engine::Ref<engine::GameObject>> parentObjectsToFade;
    bool _disableDatabasing = false;
    // A window placed inside a page as a tab's content: Show brings it into view in place and
    // it never takes the manager's one slot (the popups it opens would queue behind it).
    bool hostedInPage = false;
    OnCloseWindowEvent onCloseWindowEvent;

    IdentityPtr GetIdentityType() const override { return identityType; }
    bool disableDatabasing() const override { return _disableDatabasing; }
    // Remembers blocking and asks the manager to show the window now or queue it.
    IWindow* Show(bool blocking) override;
    // Brings the window into view: activated, its queued position restored, fitted, the
    // blocking panel raised when it was shown blocking, parentObjectsToFade faded in.
    void ShowInternal() override;
    // Parks the window at kQueuedWindowPosition, remembering where it stood.
    void OnQueued() override;
    // Hides the blocking panel when this is the window in view, deactivates the window, raises
    // onCloseWindowEvent and drops its listeners, destroys it through the pool when asked, and
    // lets the manager show the next queued window.
    void Close(bool destroy) override;

    bool pendingBlocking() const { return _pendingBlocking; }
    bool hasCachedQueuedAnchoredPosition() const { return hasCachedQueuedAnchoredPosition_; }
    engine::Vector2 cachedQueuedAnchoredPosition() const { return cachedQueuedAnchoredPosition_; }
    // The class's name as the manager's windows table knows it.
    virtual const char* windowClassName() const = 0;

    const char* typeName() const override { return "WindowEntity"; }

protected:
    bool _pendingBlocking = false;
    bool hasCachedQueuedAnchoredPosition_ = false;
    engine::Vector2 cachedQueuedAnchoredPosition_{0, 0};
};

// A window that claims login rewards (the daily reward and the black-market fund windows).
class IRewardClaimWindow {
public:
    virtual ~IRewardClaimWindow() = default;
    virtual void InitializeRewards(const std::vector<RewardObject>& rewards) = 0;
};

template <class TInfo>
class WindowEntity : public WindowEntityBase {
public:
    // Applies a parameter record and returns the window (set-up, UsePopupInfo, Show chain).
    virtual IWindow* UsePopupInfo(const TInfo& info) = 0;
};

class WindowManager : public SingletonMonoBehaviour<WindowManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.WindowManager";
    const char* typeName() const override { return "WindowManager"; }

    // Click sound address the agreement windows play on their buttons.
    std::string windowUiClick;
    // Window class name (no namespace) -> identity that spawns it.
    std::map<std::string, IdentityPtr, std::less<>> windows;
    // Authored form of windows: class name -> identity asset address (resolved at Awake).
    std::map<std::string, engine::AssetReference> windowsAssets;
    // The window canvas; windows are spawned under it.
    engine::Ref<engine::Canvas> panelToAttachWindow;
    // Full-screen panel that blocks the input behind a blocking window.
    engine::Ref<engine::GameObject> blockingPanel;

    // The window of class T: with cache or duplicateCheck a live cached one as it is;
    // otherwise one spawned from the identity the windows table gives T, recorded for reuse
    // when cache is set. None (after a logged error) when none can be spawned.
    template <class T>
    static T* SetupWindow(bool cache, bool duplicateCheck) {
        return SetupWindowNamed<T>(T::kWindowName, cache, duplicateCheck);
    }
    // The same for the window class named cls, seen as T (a base of it: the layers that cannot
    // name the class, such as the scene loader, open it by name and fill it by its info record).
    template <class T>
    static T* SetupWindowNamed(std::string_view cls, bool cache, bool duplicateCheck) {
        WindowManager* m = instance();
        if (!m) return nullptr;
        if (cache || duplicateCheck) {
            if (WindowEntityBase* existing = m->GetExistingWindow(cls)) {
                if (T* typed = dynamic_cast<T*>(existing)) return typed;
                engine::Debug::LogErrorf(
                    "(WindowManager - SetupWindow<{}>) Cached window type mismatch. Expected '{}' but got '{}'. "
                    "Identity='{}'.",
                    cls, cls, existing->windowClassName(), m->IdentityName(cls));
            }
        }
        WindowEntityBase* spawned = m->Spawn(cls);
        if (!spawned) {
            engine::Debug::LogErrorf("(WindowManager - SetupWindow<{}>) Failed to spawn window. Identity='{}'.", cls,
                                     m->IdentityName(cls));
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(spawned);
        if (!typed || cls != spawned->windowClassName()) {
            engine::Debug::LogErrorf(
                "(WindowManager - SetupWindow<{}>) Spawned window type mismatch. Expected '{}' but got '{}'. "
                "Identity='{}'.",
                cls, cls, spawned->windowClassName(), m->IdentityName(cls));
            return nullptr;
        }
        if (cache) {
            auto it = m->existingWindows_.find(cls);
            if (it == m->existingWindows_.end()) it = m->existingWindows_.emplace(std::string(cls), std::vector<engine::Ref<WindowEntityBase>>{}).first;
            it->second.emplace_back(spawned);
        }
        return typed;
    }
    // A window spawned from an explicit identity under the window canvas (or parent); no
    // caching, no class lookup.
    template <class T>
    static T* SetupWindow(const IdentityPtr& identity, engine::RectTransform* parent = nullptr) {
        WindowManager* m = instance();
        if (!m) return nullptr;
        return dynamic_cast<T*>(m->SpawnIdentity(identity, parent, false));
    }
    // Closes (without destroying) the first live cached window of class T.
    template <class T>
    static void CloseWindow() {
        CloseWindow(T::kWindowName);
    }
    static void CloseWindow(std::string_view cls);
    // The live cached windows of class T, in set-up order (pruning the dead ones).
    template <class T>
    static std::vector<T*> CachedWindows() {
        std::vector<T*> out;
        if (!hasInstance()) return out;
        auto it = instance()->existingWindows_.find(T::kWindowName);
        if (it == instance()->existingWindows_.end()) return out;
        for (auto& ref : it->second)
            if (auto* w = dynamic_cast<T*>(ref.get())) out.push_back(w);
        return out;
    }

    // Called by the window base only.
    static void EnqueueOrShow(WindowEntityBase* window);
    static void NotifyWindowClosed(WindowEntityBase* window);

    void IsBlocking(bool toggle);
    bool blockingShown() const;
    // Fits a spawned window to its parent: scale one, both rectangle offsets (1, 1), z 0.
    static void ResizePanel(engine::GameObject& uiElement);
    // Copies render mode, camera and plane distance of the canvas tagged "MainCanvas" to the
    // window canvas; without one, screen-space overlay, no camera, plane distance 100.
    static void ForceWindowCanvasUpdate();
    static void ForceCanvasCamera(engine::Camera* camera);
    // Opens the claim window of each login reward ("dailyLoginReward", "blackmarketfund_."),
    // one after the other through the queue; other keys are only logged.
    void OnLoginRewardsReceived(const backend::LoginResponse& response);
    static constexpr const char* kDailyRewardKey = "dailyLoginReward";
    static constexpr const char* kBlackMarketKey = "blackmarketfund_.";

    WindowEntityBase* activeWindow() const { return activeWindow_.get(); }
    // The live queued windows, front first.
    std::vector<WindowEntityBase*> queuedWindows() const;
    // The live cached window of a class, pruning dead entries passed over.
    WindowEntityBase* GetExistingWindow(std::string_view cls);

    void Awake() override;
    void OnDestroy() override;

private:
    std::string IdentityName(std::string_view cls) const;
    WindowEntityBase* Spawn(std::string_view cls);
    WindowEntityBase* SpawnIdentity(const IdentityPtr& identity, engine::RectTransform* parent, bool keepWorldPosition);
    void ClearActiveWindowIfInvalid();
    void TryShowNextQueuedWindow();

    std::map<std::string, std::vector<engine::Ref<WindowEntityBase>>, std::less<>> existingWindows_;
    std::deque<engine::Ref<WindowEntityBase>> windowQueue_;
    engine::Ref<WindowEntityBase> activeWindow_;
};

// Registers the window base and the manager with the type registry.
void RegisterWindowManagerTypes();

}  // namespace quelmark::frontend
