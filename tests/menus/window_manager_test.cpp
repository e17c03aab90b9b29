// The window manager's queue, cache, blocking panel, fitting and canvas alignment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/gui_controller_manager.hpp"
#include "menus/window_fixture.hpp"

namespace {

using menus_test::WindowTest;
using quelmark::frontend::WindowEntityBase;
using quelmark::frontend::WindowManager;
using namespace quelmark::menus;

// SetupWindow spawns and fits a window without showing it. Equal offsets of 1 at both corners
// leave the size given by the anchors and shift the window by one unit.
TEST_F(WindowTest, SpawnedWindowIsFittedUnderTheWindowCanvas) {
    auto* w = WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->gameObject().transform().parent(), &canvas->gameObject().transform());
    auto* rect = w->gameObject().GetComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(rect->offsetMin().x, 1);
    EXPECT_FLOAT_EQ(rect->offsetMin().y, 1);
    EXPECT_FLOAT_EQ(rect->offsetMax().x, 1);
    EXPECT_FLOAT_EQ(rect->offsetMax().y, 1);
    EXPECT_FLOAT_EQ(w->gameObject().transform().localScale().x, 1);
    // These references come from the template, so a null here means that its wiring was lost while
    // loading.
    EXPECT_NE(w->titleText.get(), nullptr);
    EXPECT_NE(w->confirmButton.get(), nullptr);
    // Every template loads whole.
    for (auto* other : std::vector<WindowEntityBase*>{
             WindowManager::SetupWindow<ConfirmationWindowEntity>(false, false),
             WindowManager::SetupWindow<WaitingWindowEntity>(false, false),
             WindowManager::SetupWindow<PlayFabErrorWindow>(false, false),
             WindowManager::SetupWindow<NotificationWindowEntity>(false, false),
             WindowManager::SetupWindow<NotificationAcceptDeclineWindowEntity>(false, false)})
        EXPECT_NE(other, nullptr);
    // Checked after the six spawns, so a warning or error from one of the templates fails the test
    // and the error texts are printed with it.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

// Three windows shown in a row (0 in view, 1 and 2 queued), then closed in an order.
struct QueueCase {
    // The name serves both as failure text and, with its spaces replaced, as the test's name, so
    // it has to be unique among the cases.
    const char* name;
    // Indexes into the windows in the order they were shown; the windows left out stay open.
    std::vector<int> closeOrder;
    int active;                // -1: none
    std::vector<int> queued;   // front first
};

class WindowQueueTest : public WindowTest, public ::testing::WithParamInterface<QueueCase> {};

// Closing the active window brings the front of the queue into view, and closing a queued one just
// takes it out. With {2, 0}, window 2 leaves the queue, then closing 0 brings up 1.
TEST_P(WindowQueueTest, OneWindowInViewTheRestWaitParked) {
    const QueueCase& c = GetParam();
    std::vector<WindowEntityBase*> w = {
        WindowManager::SetupWindow<SimpleModalWindow>(false, false),
        WindowManager::SetupWindow<WaitingWindowEntity>(false, false),
        WindowManager::SetupWindow<PlayFabErrorWindow>(false, false),
    };
    for (auto* x : w) ASSERT_NE(x, nullptr);
    std::vector<engine::Vector2> before;
    for (size_t i = 0; i < w.size(); ++i) {
        // Read before Show, because a window that has to queue is moved away at once and its own
        // position must be known for the later comparison.
        before.push_back(Position(w[i]));
        w[i]->Show(false);
    }
    EXPECT_EQ(manager->activeWindow(), w[0]);
    ASSERT_EQ(manager->queuedWindows().size(), 2u);
    for (int i : {1, 2}) {
        EXPECT_EQ(Position(w[i]).x, 10000);
        EXPECT_EQ(Position(w[i]).y, 10000);
        // Parking moves the window out of sight but keeps its object active, so its timers go on
        // running. The queued toast further down relies on this.
        EXPECT_TRUE(Visible(w[i])) << "a queued window stays active";
    }
    // Showing a queued or the active window again changes nothing.
    w[1]->Show(false);
    // Repeated calls must not queue a window twice; otherwise a closed window would come up a
    // second time.
    w[0]->Show(false);
    EXPECT_EQ(manager->queuedWindows().size(), 2u);

    for (int i : c.closeOrder) w[i]->Close(false);
    EXPECT_EQ(manager->activeWindow(), c.active < 0 ? nullptr : w[c.active]) << c.name;
    std::vector<WindowEntityBase*> expectedQueue;
    for (int i : c.queued) expectedQueue.push_back(w[i]);
    EXPECT_EQ(manager->queuedWindows(), expectedQueue) << c.name;
    // Window 0 was in view from the start and was not parked, and -1 means no window, so the
    // restored position is checked for windows 1 and 2.
    if (c.active > 0) {
        EXPECT_EQ(Position(w[c.active]).x, before[c.active].x) << c.name << ": restored when shown";
        EXPECT_EQ(Position(w[c.active]).y, before[c.active].y) << c.name;
    }
    for (int i : c.queued) EXPECT_EQ(Position(w[i]).x, 10000) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowQueueTest,
    ::testing::Values(QueueCase{"active closes", {0}, 1, {2}}, QueueCase{"queued closes", {1}, 0, {2}},
                      QueueCase{"last queued closes", {2}, 0, {1}}, QueueCase{"in order", {0, 1}, 2, {}},
                      QueueCase{"queued then active", {2, 0}, 1, {}}, QueueCase{"all", {0, 1, 2}, -1, {}},
                      QueueCase{"reverse", {2, 1, 0}, -1, {}}),
    [](const auto& info) {
        // Test names may not contain spaces, so "active closes" becomes "active_closes".
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// A window can close itself while still in the queue. The blocking panel belongs to the window in
// view, so the toast's end must not lower it.
TEST_F(WindowTest, QueuedToastTimingOutLeavesTheInputBlocked) {
    auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    waiting->SetWaitingForText("Working")->Show(true);
    EXPECT_TRUE(manager->blockingShown());
    auto* toast = WindowManager::SetupWindow<NotificationWindowEntity>(true, true);
    // The last value is how long the toast lasts, in seconds. It runs out while the toast is
    // parked: 70 frames are about 1.17 s.
    toast->UsePopupInfo({"Notice", "hello", 1.0f});
    toast->Show(true);
    EXPECT_EQ(manager->queuedWindows().size(), 1u);
    Frames(70);
    EXPECT_FALSE(Visible(toast)) << "timed out in the queue";
    EXPECT_TRUE(manager->queuedWindows().empty());
    EXPECT_EQ(manager->activeWindow(), waiting);
    EXPECT_TRUE(manager->blockingShown()) << "the window in view still blocks the input";
    waiting->Close(false);
    EXPECT_FALSE(manager->blockingShown());
}

// Each window's blocking choice is remembered from its Show call and applied when it comes into
// view, both ways: first from blocking to non-blocking, then back.
TEST_F(WindowTest, NextQueuedWindowRaisesThePanelOnlyWhenShownBlocking) {
    auto* error = WindowManager::SetupWindow<PlayFabErrorWindow>(false, false);
    auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(false, false);
    error->Show(true);
    // Queued behind a blocking window, this non-blocking one must not lower the panel yet.
    waiting->Show(false);
    EXPECT_TRUE(manager->blockingShown());
    error->Close(false);
    EXPECT_EQ(manager->activeWindow(), waiting);
    EXPECT_FALSE(manager->blockingShown());
    auto* second = WindowManager::SetupWindow<PlayFabErrorWindow>(false, false);
    // Shown as blocking while a non-blocking window is in view, so the panel rises just when
    // waiting closes.
    second->Show(true);
    waiting->Close(false);
    EXPECT_EQ(manager->activeWindow(), second);
    EXPECT_TRUE(manager->blockingShown());
}

TEST_F(WindowTest, MessageBoxNeverBlocks) {
    // Blocking is asked for here, yet the panel stays down: this window class overrules the
    // argument.
    WindowManager::SetupWindow<SimpleModalWindow>(false, false)->SetTitle("t")->Show(true);
    EXPECT_FALSE(manager->blockingShown());
}

TEST_F(WindowTest, CachedWindowIsReusedAndClosedByClass) {
    auto* a = WindowManager::SetupWindow<WaitingWindowEntity>(true, false);
    // The first argument stores a window in the cache, the second allows a cached one to be
    // returned. The second call therefore gives back the window stored by the first.
    auto* b = WindowManager::SetupWindow<WaitingWindowEntity>(false, true);
    EXPECT_EQ(a, b);
    a->Show(false);
    WindowManager::CloseWindow<WaitingWindowEntity>();
    EXPECT_FALSE(Visible(a));
    EXPECT_EQ(manager->activeWindow(), nullptr);
    // A class never set up with caching is not found.
    auto* modal = WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    modal->Show(false);
    WindowManager::CloseWindow<SimpleModalWindow>();
    // CloseWindow finds windows through the cache. This one was set up with caching off, so the
    // call leaves it open.
    EXPECT_TRUE(Visible(modal));
}

TEST_F(WindowTest, LevelChangePrunesTheCache) {
    auto* first = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    first->Show(false);
    // The reference can tell that its object is gone, whereas the raw pointer must not be used
    // after the pool is emptied.
    engine::Ref<WindowEntityBase> firstRef(first);
    quelmark::PoolingManager::EmptyPool();
    // Destruction takes effect by the end of the frame, so one frame has to pass before the check.
    Frames(1);
    EXPECT_FALSE(firstRef.alive());
    auto* second = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(engine::Ref<WindowEntityBase>(second).alive());
    // Exactly one entry means that the destroyed window was removed from the cache, not just
    // passed over.
    EXPECT_EQ(WindowManager::CachedWindows<WaitingWindowEntity>().size(), 1u);
    // The destroyed active window is dropped when the next one is shown.
    second->Show(false);
    // The first window was destroyed without being closed. If it still counted as active, the
    // second would be queued behind it and not come into view.
    EXPECT_EQ(manager->activeWindow(), second);
}

TEST_F(WindowTest, ClassWithoutTemplateLogsTheFailedSpawn) {
    manager->windows.erase("SimpleModalWindow");
    // A failed spawn returns null, so callers have to check the result before they chain calls on
    // it.
    EXPECT_EQ(WindowManager::SetupWindow<SimpleModalWindow>(true, true), nullptr);
    EXPECT_TRUE(log.Contains(
        "(WindowManager - SetupWindow<SimpleModalWindow>) Failed to spawn window. Identity='null'."));
}

TEST_F(WindowTest, CanvasFollowsTheMainCanvasElseOverlay) {
    engine::GameObject* main = engine::GameObject::Create("Main");
    // The main canvas is found by this tag, not by its object's name.
    main->SetTag("MainCanvas");
    auto* mainCanvas = main->AddComponent<engine::Canvas>();
    mainCanvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    // Differs from the fallback distance of 100, so the check proves that the value was copied
    // from the main canvas.
    mainCanvas->planeDistance = 7;
    WindowManager::ForceWindowCanvasUpdate();
    EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceCamera);
    EXPECT_FLOAT_EQ(canvas->planeDistance, 7);
    // Destroyed at once and not at the end of the frame, so the next update already finds no main
    // canvas and falls back to overlay.
    engine::DestroyImmediate(main);
    WindowManager::ForceWindowCanvasUpdate();
    EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_FLOAT_EQ(canvas->planeDistance, 100);
}

}  // namespace

namespace {

// Claim windows of the login rewards, filed in the pool from code.
class TestDailyReward : public quelmark::frontend::WindowEntity<quelmark::frontend::WindowInfo>,
                        public quelmark::frontend::IRewardClaimWindow {
public:
    // The name is the key into the manager's windows table, and FileInPool files the window under
    // the same string. If the two differ, the reward's window is not found.
    static constexpr const char* kWindowName = "DailyRewardWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    quelmark::frontend::IWindow* UsePopupInfo(const quelmark::frontend::WindowInfo&) override { return this; }
    void InitializeRewards(const std::vector<quelmark::RewardObject>& r) override { rewards = r.size(); }
    size_t rewards = 0;
};
class TestBlackMarketReward : public TestDailyReward {
public:
    // Both the constant and the virtual are declared again. Without them this class would inherit
    // the daily window's name and be looked up under the wrong key.
    static constexpr const char* kWindowName = "ClaimBlackMarketRewardEntity";
    const char* windowClassName() const override { return kWindowName; }
};

// Makes a window of class W in code and puts it into the pool and the windows table under one
// identity. A later spawn then takes this very instance, so the returned pointer can be used to
// watch it.
template <class W>
W* FileInPool(WindowManager* manager, const std::string& name) {
    auto id = std::make_shared<quelmark::IdentityType>();
    id->name = name;
    id->addressablePath = "test/" + name;
    id->OnValidate();
    auto* go = engine::GameObject::Create(name);
    // The manager places windows through their RectTransform, so one has to exist before the
    // window is shown.
    engine::EnsureRectTransform(*go);
    auto* w = go->AddComponent<W>();
    w->identityType = id;
    w->SetAllowPooling(true);
    quelmark::PoolingManager::AddToPool(id, w, nullptr, false);
    go->SetActive(false);
    manager->windows[name] = id;
    return w;
}

TEST_F(WindowTest, LoginRewardsOpenTheirClaimWindowsOneAfterTheOther) {
    auto* daily = FileInPool<TestDailyReward>(manager, "DailyRewardWindowEntity");
    auto* fund = FileInPool<TestBlackMarketReward>(manager, "ClaimBlackMarketRewardEntity");
    quelmark::backend::LoginResponse response;
    response.receivedRewards["dailyLoginReward"] = {quelmark::RewardObject{}, quelmark::RewardObject{}};
    response.receivedRewards["blackmarketfund_."] = {quelmark::RewardObject{}};
    // A key without a claim window, and without rewards, is still logged but opens nothing.
    response.receivedRewards["somethingElse"] = {};
    quelmark::backend::OnLoginRewardsReceivedEvent().Invoke(response);
    EXPECT_TRUE(log.Contains("Received Login Reward: [dailyLoginReward, 2 rewards]"));
    EXPECT_TRUE(log.Contains("Received Login Reward: [somethingElse, 0 rewards]"));
    // The daily window has its rewards already, although it is still waiting in the queue: filling
    // a window does not depend on its being in view.
    EXPECT_EQ(daily->rewards, 2u);
    EXPECT_EQ(fund->rewards, 1u);
    // Dictionary order: the fund's key sorts first.
    EXPECT_EQ(manager->activeWindow(), fund);
    ASSERT_EQ(manager->queuedWindows().size(), 1u);
    EXPECT_EQ(manager->queuedWindows()[0], daily);
    fund->Close(false);
    EXPECT_EQ(manager->activeWindow(), daily);
}

}  // namespace

namespace {

TEST_F(WindowTest, ShownWindowFadesInItsObjectsAndFollowsAForcedCamera) {
    auto* fades = quelmark::frontend::GUIControllerManager::instance();
    // The curve rises from 0 to 1 in half a second. The 40 frames below are about 0.67 s, enough
    // to reach the end.
    fades->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
    auto* w = WindowManager::SetupWindow<quelmark::menus::WaitingWindowEntity>(false, false);
    engine::GameObject* glow = engine::GameObject::Create("Glow");
    // Starts fully opaque, so the low alpha read right after Show proves that the fade begins from
    // its start.
    glow->AddComponent<engine::Image>()->color = {1, 1, 1, 1};
    w->parentObjectsToFade.emplace_back(glow);
    w->Show(false);
    EXPECT_LT(glow->GetComponent<engine::Image>()->color.a, 0.1f);
    Frames(40);
    EXPECT_FLOAT_EQ(glow->GetComponent<engine::Image>()->color.a, 1);
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
    WindowManager::ForceCanvasCamera(cam);
    EXPECT_EQ(canvas->worldCamera.get(), cam);
}

}  // namespace
