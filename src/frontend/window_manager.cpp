/*
 * Brings popup windows into view one at a time and keeps the rest waiting. Show hands a window to
 * EnqueueOrShow, which either fills the single active slot and calls ShowInternal, or appends the
 * window to the queue and parks it through OnQueued. Close reports back through
 * NotifyWindowClosed, which frees the slot and shows the next live window. The manager holds
 * windows by handles that can go dead, so showing and closing both first clear a destroyed window
 * from the slot.
 */
#include "frontend/window_manager.hpp"

#include <algorithm>

#include "core/services/frontend_fx_services.hpp"
#include "engine/camera.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::frontend {

// ---------------------------------------------------------------- window base

IWindow* WindowEntityBase::Show(bool blocking) {
    // Stored before either branch because ShowInternal reads it, possibly much later, when the
    // window leaves the queue.
    _pendingBlocking = blocking;
    if (hostedInPage)
        ShowInternal();
    else
        WindowManager::EnqueueOrShow(this);
    return this;
}

void WindowEntityBase::OnQueued() {
    auto* rect = gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    cachedQueuedAnchoredPosition_ = rect->anchoredPosition;
    hasCachedQueuedAnchoredPosition_ = true;
    rect->SetAnchoredPosition(kQueuedWindowPosition);
}

void WindowEntityBase::ShowInternal() {
    gameObject().SetActive(true);
    // Set only for a window that was parked; one shown at once keeps its place. Clearing the flag
    // after use stops an old position from being applied at a later show.
    if (hasCachedQueuedAnchoredPosition_) {
        if (auto* rect = gameObject().GetComponent<engine::RectTransform>())
            rect->SetAnchoredPosition(cachedQueuedAnchoredPosition_);
        hasCachedQueuedAnchoredPosition_ = false;
    }
    WindowManager::ResizePanel(gameObject());
    // Only raises the panel: a window shown without blocking leaves it as it is, and lowering it
    // is left to Close.
    if (_pendingBlocking && WindowManager::hasInstance()) WindowManager::instance()->IsBlocking(true);
    for (const auto& ref : parentObjectsToFade)
        if (engine::GameObject* go = ref.get()) FrontendFx::FadeIn(go, nullptr, nullptr, 1.0f);
}

void WindowEntityBase::Close(bool destroy) {
    // Only the window in view owns the blocking panel: a queued window closing (a toast timing
    // out behind a blocking window) leaves the input behind the active window blocked.
    if (WindowManager::hasInstance()) {
        WindowManager* m = WindowManager::instance();
        if (m->activeWindow() == this) m->IsBlocking(false);
    }
    // A close listener may destroy this window, so a handle is tested after the event before any
    // member is touched again. If the window died, the manager drops its dead handle the next time
    // a window is shown or closed.
    engine::Ref<WindowEntityBase> self(this);
    gameObject().SetActive(false);
    onCloseWindowEvent.Invoke();
    if (!self) return;
    onCloseWindowEvent.RemoveAllListeners();
    if (destroy) {
        hostedInPage = false;
        PoolingManager::DestroyPooledObject(this);
    }
    // Goes through the handle because the pool may just have destroyed the window.
    // NotifyWindowClosed then receives null and frees the slot through ClearActiveWindowIfInvalid
    // instead of by matching the pointer.
    WindowManager::NotifyWindowClosed(self.get());
}

// ---------------------------------------------------------------- manager

void WindowManager::Awake() {
    for (const auto& [cls, ref] : windowsAssets) {
        // An identity already in the table wins over the authored address. An address that does
        // not load gets no entry, so Spawn returns null for that class.
        if (windows.find(cls) != windows.end()) continue;
        if (IdentityPtr id = LoadAuthoredIdentity(ref, "WindowManager", cls.c_str())) windows[cls] = id;
    }
    if (engine::GameObject* panel = blockingPanel.get()) panel->SetActive(false);
    backend::OnLoginRewardsReceivedEvent::AddGlobalListener(
        engine::Delegate<backend::LoginResponse>::Bind<&WindowManager::OnLoginRewardsReceived>(this));
}

void WindowManager::OnDestroy() {
    SingletonMonoBehaviour<WindowManager>::OnDestroy();
    // Has to name the same method and object as the delegate added in Awake, or the global event
    // would keep a listener bound to a destroyed manager.
    backend::OnLoginRewardsReceivedEvent::RemoveGlobalListener(
        engine::Delegate<backend::LoginResponse>::Bind<&WindowManager::OnLoginRewardsReceived>(this));
    existingWindows_.clear();
    windowQueue_.clear();
    activeWindow_ = {};
}

std::string WindowManager::IdentityName(std::string_view cls) const {
    auto it = windows.find(cls);
    return it != windows.end() && it->second ? it->second->name : std::string("null");
}

WindowEntityBase* WindowManager::Spawn(std::string_view cls) {
    auto it = windows.find(cls);
    if (it == windows.end() || !it->second) return nullptr;
    return SpawnIdentity(it->second, nullptr, true);
}

WindowEntityBase* WindowManager::SpawnIdentity(const IdentityPtr& identity, engine::RectTransform* parent,
                                               bool keepWorldPosition) {
    engine::Transform* under = parent ? &parent->gameObject().transform()
                               : panelToAttachWindow ? &panelToAttachWindow->gameObject().transform()
                                                     : nullptr;
    Entity* e = PoolingManager::GetFromPool(identity, true, false, std::nullopt, keepWorldPosition, under);
    if (!e) {
        engine::Debug::LogErrorf("The popup for identifier {} was not found or the pool was cleared",
                                 identity ? identity->name : std::string("null"));
        return nullptr;
    }
    ResizePanel(e->gameObject());
    // The window is either the pooled entity itself or another component on the same object; null
    // when it is neither.
    if (auto* w = dynamic_cast<WindowEntityBase*>(e)) return w;
    return e->gameObject().GetComponent<WindowEntityBase>();
}

void WindowManager::CloseWindow(std::string_view cls) {
    if (!hasInstance()) return;
    if (WindowEntityBase* w = instance()->GetExistingWindow(cls)) w->Close(false);
}

WindowEntityBase* WindowManager::GetExistingWindow(std::string_view cls) {
    auto it = existingWindows_.find(cls);
    if (it == existingWindows_.end()) return nullptr;
    auto& list = it->second;
    // Prunes this class only. A list of [dead, A, B] becomes [A, B] and A, the earliest set up, is
    // returned.
    std::erase_if(list, [](const engine::Ref<WindowEntityBase>& r) { return !r.alive(); });
    if (list.empty()) {
        existingWindows_.erase(it);
        return nullptr;
    }
    return list.front().get();
}

void WindowManager::ResizePanel(engine::GameObject& uiElement) {
    uiElement.transform().SetLocalScale({1, 1, 1});
    auto* rect = uiElement.GetComponent<engine::RectTransform>();
    if (!rect) return;
    rect->SetOffsetMin({1, 1});
    rect->SetOffsetMax({1, 1});
    // Read after the offsets are set, so the x and y they lead to are kept and only z changes.
    engine::Vector3 p = uiElement.transform().localPosition();
    uiElement.transform().SetLocalPosition({p.x, p.y, 0});
}

void WindowManager::IsBlocking(bool toggle) {
    if (engine::GameObject* panel = blockingPanel.get()) panel->SetActive(toggle);
}

bool WindowManager::blockingShown() const {
    engine::GameObject* panel = blockingPanel.get();
    return panel && panel->activeSelf();
}

std::vector<WindowEntityBase*> WindowManager::queuedWindows() const {
    std::vector<WindowEntityBase*> out;
    for (const auto& r : windowQueue_)
        if (WindowEntityBase* w = r.get()) out.push_back(w);
    return out;
}

void WindowManager::ClearActiveWindowIfInvalid() {
    // A non-null identity that is no longer alive means the window was destroyed while it held the
    // slot. A slot that was simply empty is left alone.
    if (activeWindow_.identity() != nullptr && !activeWindow_.alive()) {
        activeWindow_ = {};
        TryShowNextQueuedWindow();
    }
}

void WindowManager::TryShowNextQueuedWindow() {
    while (!windowQueue_.empty()) {
        engine::Ref<WindowEntityBase> next = windowQueue_.front();
        // Removed before it is shown, and dead entries are passed over: [dead, B, C] shows B and
        // leaves [C].
        windowQueue_.pop_front();
        WindowEntityBase* w = next.get();
        if (!w) continue;
        if (!w->gameObject().activeSelf()) w->gameObject().SetActive(true);
        activeWindow_ = next;
        w->ShowInternal();
        return;
    }
}

void WindowManager::EnqueueOrShow(WindowEntityBase* window) {
    WindowManager* m = instance();
    if (!m || !window) return;
    m->ClearActiveWindowIfInvalid();
    if (m->activeWindow_.alive()) {
        // Showing a window again does not queue it twice. The queue check below also protects the
        // saved position: a second OnQueued would remember kQueuedWindowPosition as the place to
        // return to.
        if (m->activeWindow_.get() == window) return;
        for (const auto& r : m->windowQueue_)
            if (r.get() == window) return;
        // With A in view, showing B and then C gives the queue [B, C]; closing A brings B into
        // view and leaves [C].
        m->windowQueue_.emplace_back(window);
        window->OnQueued();
        return;
    }
    if (!window->gameObject().activeSelf()) window->gameObject().SetActive(true);
    m->activeWindow_ = engine::Ref<WindowEntityBase>(window);
    window->ShowInternal();
}

void WindowManager::NotifyWindowClosed(WindowEntityBase* window) {
    if (!hasInstance()) return;
    WindowManager* m = instance();
    m->ClearActiveWindowIfInvalid();
    if (window && m->activeWindow_.get() == window) {
        m->activeWindow_ = {};
        m->TryShowNextQueuedWindow();
        return;
    }
    // Reached when the closed window does not hold the slot. Taking it out of the queue keeps it
    // from coming into view after it was closed.
    std::erase_if(m->windowQueue_,
                  [window](const engine::Ref<WindowEntityBase>& r) { return !r.alive() || r.get() == window; });
}

void WindowManager::OnLoginRewardsReceived(const backend::LoginResponse& response) {
    for (const auto& [key, rewards] : response.receivedRewards) {
        engine::Debug::Logf("Received Login Reward: [{}, {} rewards]", key, rewards.size());
        const char* cls = key == kBlackMarketKey ? "ClaimBlackMarketRewardEntity"
                          : key == kDailyRewardKey ? "DailyRewardWindowEntity"
                                                   : nullptr;
        if (!cls) continue;
        WindowEntityBase* w = SetupWindowNamed<WindowEntityBase>(cls, false, false);
        if (!w) continue;
        // Filled before Show, because the window comes into view at once when the slot is free.
        // With both known keys and nothing in view, the first window is shown and the second
        // waits.
        if (auto* claim = dynamic_cast<IRewardClaimWindow*>(w)) claim->InitializeRewards(rewards);
        w->Show(false);
    }
}

void WindowManager::ForceWindowCanvasUpdate() {
    WindowManager* m = instance();
    if (!m) return;
    engine::Canvas* target = m->panelToAttachWindow.get();
    if (!target) return;
    for (engine::Canvas* c : engine::FindObjectsOfType<engine::Canvas>(false)) {
        if (c == target || !c->gameObject().CompareTag("MainCanvas")) continue;
        target->renderMode = c->renderMode;
        target->worldCamera = c->worldCamera;
        target->planeDistance = c->planeDistance;
        return;
    }
    target->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    target->worldCamera = {};
    target->planeDistance = 100;
}

void WindowManager::ForceCanvasCamera(engine::Camera* camera) {
    WindowManager* m = instance();
    if (!m || !m->panelToAttachWindow) return;
    // Changes the camera alone; the next ForceWindowCanvasUpdate overwrites it.
    m->panelToAttachWindow->worldCamera = engine::Ref<engine::Camera>(camera);
}

}  // namespace quelmark::frontend

using QmWindowEntityBase = quelmark::frontend::WindowEntityBase;
QM_REFLECT(QmWindowEntityBase) {
    using W = quelmark::frontend::WindowEntityBase;
    engine::reflect::Type<W>("WindowEntity")
        .Base<quelmark::Entity>()
        .Field("parentObjectsToFade", &W::parentObjectsToFade)
        .Field("disableDatabasing", &W::_disableDatabasing);
}
using QmWindowManager = quelmark::frontend::WindowManager;
// The authored field "windows" fills windowsAssets, the table of addresses; the map called windows
// is built from it in Awake.
QM_REFLECT(QmWindowManager) {
    using M = quelmark::frontend::WindowManager;
    engine::reflect::Type<M>("WindowManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("windowUiClick", &M::windowUiClick)
        .Field("windows", &M::windowsAssets)
        .Field("panelToAttachWindow", &M::panelToAttachWindow)
        .Field("blockingPanel", &M::blockingPanel);
}

namespace quelmark::frontend {
void RegisterWindowManagerTypes() {
    QmReflect_QmWindowEntityBase();
    QmReflect_QmWindowManager();
}
}  // namespace quelmark::frontend
