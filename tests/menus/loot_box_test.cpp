// The inventory entries and the loot-box window against scripted "OpenCase" replies: the
// confirmation, the reveal with its taps, sounds and music level, the background colour, the
// case-opened event, a reply without a known prefix, a failed call and a reused window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/camera.hpp"
#include "menus/reward_pages_fixture.hpp"

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;
using menus_test::Refused;

namespace {

// Counted at namespace scope because the delegate binds a plain function that carries no state of
// its own. SetUp zeroes it, so a test sees just its own openings.
int caseOpenedCount = 0;
void CountCaseOpened() { ++caseOpenedCount; }

// Fixture that turns a scripted reply into a shown loot-box window. Open drives the window until
// the reply is dealt with, and MusicLevel and OneShotPlayed read the calls recorded by the audio
// double.
class LootBoxTest : public menus_test::RewardPagesTest {
protected:
    void SetUp() override {
        RewardPagesTest::SetUp();
        caseOpenedCount = 0;
        // The listener list is global and outlives the fixture, so TearDown has to take this
        // listener out again. The delegate there is built anew from the same function, and removal
        // relies on the two comparing equal.
        CaseOpenedEvent::AddGlobalListener(engine::Delegate<>::Bind<&CountCaseOpened>());
    }
    void TearDown() override {
        CaseOpenedEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&CountCaseOpened>());
        RewardPagesTest::TearDown();
    }
    // Scripts the reply, then shows a window for a case of the given scarcity. Returns null, with
    // a failed expectation, when no window can be set up, so callers assert on the result before
    // using it.
    LootBoxWindow* Open(const std::string& reply, backend::Scarcity scarcity = backend::Scarcity::Rare) {
        api->replies["OpenCase"] = reply;
        auto* w = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        // The case goes in before Show, so the window knows what to open by the time it appears.
        w->SetInventoryItemReference(Case(scarcity));
        w->Show(false);
        // Either flag ends the wait: itemPrepared for a reply that can be revealed, crateDone for
        // one that cannot. Running out of the 600 limit is not checked here, so tests assert the
        // flag they need.
        RunUntil([w] { return w->itemPrepared || w->crateDone; }, 600);
        Frames(2);
        return w;
    }
    // The last recorded volume for the music wins, because calls are kept in order. Without any
    // such call the result is -1, which matches neither the lowered 0.25 nor the full 1.0.
    float MusicLevel() const {
        float v = -1;
        for (const auto& c : audio->callsOf("SetVCAVolume"))
            if (c.path == "vca:/Music") v = c.value;
        return v;
    }
    // Searches all recorded one-shots, not just the latest, so a false result means the sound has
    // not been played at any point so far.
    bool OneShotPlayed(const std::string& path) const {
        for (const auto& s : audio->oneShots())
            if (s.eventPath == path) return true;
        return false;
    }
};

// The start of itemId decides whether the reply can be revealed: SK001 is prepared, while the XX
// ids further down are rejected as invalid. The skin is shown on the weapon named in
// supportedItems.
constexpr const char* kSkinReply = R"({"itemId":"SK001","supportedItems":["TestRifle"]})";

// The sum is compared with 365 after adding, and anything at or past it becomes 0. The overshoot
// is dropped: 364.9 + 0.5 = 365.4 gives 0, not 0.4. 364.5 + 0.5 lands exactly on 365 and also
// gives 0, so the limit itself wraps.
TEST(GradientStepTest, SweepsToThreeSixtyFiveAndWrapsInTheSameStep) {
    struct Case {
        float angle, step, expected;
    };
    for (const Case& c : {Case{364.9f, 0.5f, 0.0f}, Case{100.0f, 0.5f, 100.5f}, Case{364.5f, 0.5f, 0.0f},
                          Case{365.0f, 0.0f, 0.0f}, Case{370.0f, 1.0f, 0.0f}, Case{0.0f, 5.0f, 5.0f}})
        EXPECT_FLOAT_EQ(StepGradientAngle(c.angle, c.step), c.expected) << c.angle << " + " << c.step;
}

TEST_F(LootBoxTest, CaseEntryAsksFirstAndOnlyConfirmingOpensTheCase) {
    CaseInventoryEntity* entry = CaseEntry();
    ASSERT_NE(entry, nullptr);
    // The gradient turns with time, so its angle is above zero only after some frames have run.
    Frames(2);
    EXPECT_NE(entry->gradient.get(), nullptr);
    const float angle = entry->gradient->angle;
    EXPECT_GT(angle, 0.0f);  // turning at gradientSpeed degrees a second
    EXPECT_EQ(entry->amountText->text, "2");
    entry->invItemButton->onClick.Invoke();
    Frames(1);
    ConfirmationWindowEntity* confirm = Confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->description->text, "Do you want to open a Field Case?");
    // Checked while the confirmation is still open: pressing the entry alone must not spend the
    // case.
    EXPECT_TRUE(api->CallsOf("OpenCase").empty());
    api->replies["OpenCase"] = Ok(kSkinReply);
    confirm->Confirm();
    // The request need not go out within Confirm itself, so the test waits for it and then checks
    // that there was exactly one.
    RunUntil([this] { return !api->CallsOf("OpenCase").empty(); }, 60);
    ASSERT_EQ(api->CallsOf("OpenCase").size(), 1u);
    // The parameter is the case id as a JSON string, so the quotes are part of the expected value.
    EXPECT_EQ(api->CallsOf("OpenCase")[0].parameter, "\"CA001\"");
}

TEST_F(LootBoxTest, RevealPlacesTheSkinnedWeaponInTheCrateAndThreeTapsOpenCountAndSkip) {
    testing_support::LogCapture logs;
    LootBoxWindow* w = Open(Ok(kSkinReply));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->itemPrepared);
    EXPECT_EQ(caseOpenedCount, 1);
    EXPECT_FLOAT_EQ(MusicLevel(), 0.25f);
    // The inventory was fetched again after the case was opened.
    EXPECT_EQ(api->CallsOf("GetPlayerInventory").size(), 1u);
    // The order matters to the checks below: the crate is pooled first, the weapon second.
    ASSERT_EQ(w->pooledEntities.size(), 2u);
    Entity* crate = w->pooledEntities[0].get();
    Entity* weapon = w->pooledEntities[1].get();
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(crate->gameObject().activeSelf());
    // Euler angles are read back in the range 0 to 360, so a turn of -145 degrees shows as 215.
    EXPECT_NEAR(crate->transform().localEulerAngles().y, 360.0f - 145.0f, 0.05f);
    auto* socket = crate->GetComponentInChildren<LootCrateEntity>(true);
    ASSERT_NE(socket, nullptr);
    // The weapon hangs two levels below the crate's socket, with SpawnObjectRotParent in between,
    // so it can be turned without moving the socket.
    ASSERT_NE(weapon->transform().parent(), nullptr);
    EXPECT_EQ(weapon->transform().parent()->gameObject().GetName(), "SpawnObjectRotParent");
    EXPECT_EQ(weapon->transform().parent()->parent(), socket->itemSocket.get());
    // The timelines' tracks: 0 the camera, 1 the crate, 2 and 3 the fogs.
    ASSERT_NE(w->lootBoxCamGO.get(), nullptr);
    EXPECT_EQ(w->lootBoxCamGO->GetName(), "TempLootBoxCam");
    // Both timelines must be bound to the same camera, crate and fogs; otherwise a skip would
    // switch to a timeline that moves nothing on screen.
    for (engine::TimelineDirector* d : {w->initialTimeline.get(), w->skipTimeline.get()}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetGenericBinding(0), w->lootBoxCamGO->GetComponent<engine::Animator>());
        EXPECT_EQ(d->GetGenericBinding(1), crate->gameObject().GetComponent<engine::Animator>());
        EXPECT_EQ(d->GetGenericBinding(2), socket->fogVFX.get());
        EXPECT_EQ(d->GetGenericBinding(3), socket->fogVFXItem.get());
    }

    // The first tap opens the crate and is not counted. The second raises doubleTapToSkip to 1,
    // and the third raises it to 2 and skips.
    Tap(w);
    EXPECT_TRUE(w->openingCrate);
    EXPECT_TRUE(OneShotPlayed("event:/UIFX/CrateOpen"));
    EXPECT_EQ(w->initialTimeline->state(), engine::PlayState::Playing);
    Tap(w);
    EXPECT_EQ(w->doubleTapToSkip, 1);
    EXPECT_FALSE(w->crateDone);
    Tap(w);
    EXPECT_TRUE(w->crateDone);
    EXPECT_EQ(w->skipTimeline->state(), engine::PlayState::Playing);
    EXPECT_TRUE(OneShotPlayed("event:/UIFX/CrateSkip"));
    // This skip comes early, while the opening sound's timer still runs, so the sound is stopped
    // and the skip sound played in its place.
    EXPECT_FALSE(audio->callsOf("Stop").empty());
    Tap(w);  // nothing once done
    EXPECT_EQ(w->doubleTapToSkip, 2);
    EXPECT_TRUE(logs.Contains("Opening Chest"));
    EXPECT_TRUE(logs.Contains("Skipping"));
    EXPECT_TRUE(logs.Contains("Clicked"));
    // The event belongs to the opening of the case, not to the reveal, so the taps add nothing to
    // the count.
    EXPECT_EQ(caseOpenedCount, 1);

    w->Close(false);
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
    // The camera is looked for after one more frame. The search includes inactive objects, so a
    // camera that was merely switched off would be found too.
    Frames(1);
    EXPECT_EQ(w->lootBoxCamGO.get(), nullptr);
    for (engine::Camera* c : engine::FindObjectsOfType<engine::Camera>(true)) EXPECT_NE(c->gameObject().GetName(), "TempLootBoxCam");
}

// The loot-box camera stands 100 units further along z than the menu camera, and previews are
// moved by the same amount. With the menu camera at z -10 and previews 4.5 ahead, the crate goes
// from -5.5 to 94.5: 4.5 in front of the loot-box camera at 90, but 104.5 from the menu camera,
// past its far plane of 100.
TEST_F(LootBoxTest, TheLootBoxCameraFilmsTheCrateAndTheWindowCanvasUntilClosed) {
    EXPECT_EQ(LootBoxWindow::FilmedByLootBoxCam({1, 2, 3}), (engine::Vector3{1, 2, 103}));
    // The loot-box camera's place is derived from the main camera's, so tag and position are set
    // before the window opens.
    camera->gameObject().SetTag("MainCamera");
    camera->transform().SetPosition({0, 1, -10});
    camera->farClipPlane = 100;  // as the menu's camera, placing previews 4.5 units ahead
    container->debugSpawnerOffset.zPosition = 4.5f;
    // As in the menu: the pages' overlay canvas below the window canvas.
    auto* pages = pageCanvas->GetComponent<engine::Canvas>();
    pages->sortingOrder = 10;
    canvas->sortingOrder = 50;
    LootBoxWindow* w = Open(Ok(kSkinReply));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->itemPrepared);
    Frames(2);
    ASSERT_NE(w->lootBoxCamGO.get(), nullptr);
    auto* lootCam = w->lootBoxCamGO->GetComponent<engine::Camera>();
    ASSERT_NE(lootCam, nullptr);
    EXPECT_EQ(lootCam->transform().position(), (engine::Vector3{0, 1, 90}));
    ASSERT_FALSE(w->pooledEntities.empty());
    Entity* crate = w->pooledEntities[0].get();
    ASSERT_NE(crate, nullptr);
    // The crate stands before the loot-box camera as it was placed before the menu camera,
    // nearer than the window canvas.
    const engine::Vector3 seen = lootCam->WorldToViewportPoint(crate->transform().position());
    // Viewport x and y between 0 and 1 mean the point is on screen; z is its distance from the
    // camera, which must lie between the near plane and the window canvas.
    EXPECT_GT(seen.x, 0.0f);
    EXPECT_LT(seen.x, 1.0f);
    EXPECT_GT(seen.y, 0.0f);
    EXPECT_LT(seen.y, 1.0f);
    EXPECT_GT(seen.z, lootCam->nearClipPlane);
    EXPECT_LT(seen.z, canvas->planeDistance);
    EXPECT_LT(canvas->planeDistance, lootCam->farClipPlane) << "the window canvas is beyond the camera's reach";
    EXPECT_GT(camera->WorldToViewportPoint(crate->transform().position()).z, LootBoxWindow::kLootBoxCamZ)
        << "the crate is still where the menu camera would film it";
    // No scene canvas to align with: the window canvas is drawn through the loot-box camera.
    EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->worldCamera.get(), lootCam);
    // The pages have the lower sorting order, 10 against 50, but that no longer helps once the
    // window canvas is drawn through a camera, so the pages' canvas is switched off for the
    // reveal.
    EXPECT_FALSE(pages->enabled()) << "the pages' overlay would cover the reveal";

    // The pages and the window canvas outlive the reveal, so closing must put back the render
    // mode, the camera reference and the plane distance as well as show the pages.
    w->Close(false);
    EXPECT_TRUE(pages->enabled());
    EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas->worldCamera.get(), nullptr);
    EXPECT_FLOAT_EQ(canvas->planeDistance, 100.0f);
}

TEST_F(LootBoxTest, SkippingAfterFiveSecondsOnlySwitchesTheVisuals) {
    LootBoxWindow* w = Open(Ok(kSkinReply));
    ASSERT_NE(w, nullptr);
    Tap(w);
    EXPECT_TRUE(w->audioTimerRunning());
    // At 60 frames a second this is 5.5 seconds, just past the five-second timer that the first
    // tap started.
    Frames(330);
    EXPECT_FALSE(w->audioTimerRunning());
    Tap(w);
    Tap(w);
    EXPECT_TRUE(w->crateDone);
    // With the timer over there is no opening sound left to cut short, so the skip neither stops a
    // sound nor plays its own.
    EXPECT_FALSE(OneShotPlayed("event:/UIFX/CrateSkip"));
    EXPECT_TRUE(audio->callsOf("Stop").empty());
}

// The call itself succeeds, so the case counts as opened, but nothing can be revealed. The window
// goes straight to crateDone, which offers the back button and makes taps do nothing.
TEST_F(LootBoxTest, ReplyWithoutKnownPrefixLeavesTheWayBack) {
    testing_support::LogCapture logs;
    LootBoxWindow* w = Open(Ok(R"({"itemId":"XX001","supportedItems":[]})"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(logs.Contains("Invalid item id: XX001"));
    EXPECT_FALSE(w->itemPrepared);
    EXPECT_TRUE(w->crateDone);
    Frames(3);
    ASSERT_NE(w->backButton.get(), nullptr);
    EXPECT_TRUE(w->backButton->activeSelf());
    Tap(w);
    EXPECT_FALSE(w->openingCrate);
    EXPECT_EQ(caseOpenedCount, 1);
}

TEST_F(LootBoxTest, FailedOpeningShowsTheErrorAndClosesAfterRefreshingTheInventory) {
    testing_support::LogCapture logs;
    api->replies["OpenCase"] = Refused("No such case");
    auto* w = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
    ASSERT_NE(w, nullptr);
    w->SetInventoryItemReference(Case());
    w->Show(false);
    // There is no reveal to wait for, so a fixed number of frames covers the failed call, the
    // error window, the inventory fetch and the closing.
    Frames(300);
    EXPECT_EQ(ErrorWindows().size(), 1u);
    EXPECT_TRUE(logs.Contains("(OpenCase) No such case"));
    EXPECT_FALSE(w->gameObject().activeSelf());
    EXPECT_EQ(api->CallsOf("GetPlayerInventory").size(), 1u);
    EXPECT_EQ(caseOpenedCount, 0);
    // MusicLevel gives -1 when no volume was set, so 1.0 proves that the window put the music back
    // explicitly.
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
}

TEST_F(LootBoxTest, WindowHandedOutAgainStartsFromClearedFlags) {
    LootBoxWindow* w = Open(Ok(kSkinReply));
    ASSERT_NE(w, nullptr);
    Tap(w);
    Tap(w);
    Tap(w);
    ASSERT_TRUE(w->crateDone);
    w->Close(false);
    EXPECT_EQ(w->onFinishedOpeningCase, nullptr);
    Frames(1);
    api->replies["OpenCase"] = Ok(R"({"itemId":"XX002","supportedItems":[]})");
    auto* again = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
    ASSERT_EQ(again, w);
    again->SetInventoryItemReference(Case());
    again->Show(false);
    // Read straight after Show, before a frame has run, so these values come from the reset and
    // not from the second reply.
    EXPECT_FALSE(again->crateDone);
    EXPECT_FALSE(again->openingCrate);
    EXPECT_FALSE(again->itemPrepared);
    EXPECT_EQ(again->doubleTapToSkip, 0);
    ASSERT_NE(again->onFinishedOpeningCase, nullptr);
    // The unknown id ends the second opening without a reveal. It still counts, which makes two
    // with the first.
    RunUntil([again] { return again->crateDone; }, 600);
    EXPECT_EQ(caseOpenedCount, 2);
}

TEST_F(LootBoxTest, BackgroundTakesTheCaseRarityColourAndKeepsItWithoutOne) {
    testing_support::LogCapture logs;
    LootBoxWindow* w = Open(Ok(kSkinReply), backend::Scarcity::Rare);
    ASSERT_NE(w, nullptr);
    OpenLootBoxAnimController* vfx = w->openLootBoxVFX.get();
    ASSERT_NE(vfx, nullptr);
    EXPECT_EQ(vfx->rarityColors.size(), 3u);
    Tap(w);
    EXPECT_EQ(vfx->currentRarity, backend::Scarcity::Rare);
    EXPECT_TRUE(vfx->backgroundAnimator->gameObject().activeSelf());
    auto* receiver = vfx->backgroundAnimator->gameObject().GetComponent<CrateAnimReceiver>();
    ASSERT_NE(receiver, nullptr);
    // Called directly, so the test does not depend on when the animation would change the colour.
    receiver->ChangeColor();
    EXPECT_EQ(vfx->backgroundImage->color, vfx->rarityColors.at(backend::Scarcity::Rare));
    // Uncommon is not among the three colours. The image keeps the Rare colour, and the message is
    // logged once although ChangeColor runs twice.
    vfx->currentRarity = backend::Scarcity::Uncommon;
    receiver->ChangeColor();
    receiver->ChangeColor();
    EXPECT_EQ(vfx->backgroundImage->color, vfx->rarityColors.at(backend::Scarcity::Rare));
    EXPECT_EQ(logs.CountMessage("OpenLootBoxAnimController: no colour for scarcity 2"), 1);
}

}  // namespace

namespace {

TEST_F(LootBoxTest, TheOpeningAnimationsEndTurnsTheCrateToTheViewerAndOffersTheWayBack) {
    LootBoxWindow* w = Open(Ok(kSkinReply));
    ASSERT_NE(w, nullptr);
    Tap(w);
    ASSERT_TRUE(w->openingCrate);
    // Called by hand in place of the opening animation's end. It finishes the crate without any
    // skip taps, so doubleTapToSkip stays 0 even after the tap below.
    w->TapToHorizontal();
    EXPECT_TRUE(w->crateDone);
    EXPECT_EQ(w->skipTimeline->state(), engine::PlayState::Playing);
    EXPECT_NE(w->initialTimeline->state(), engine::PlayState::Playing);
    Frames(90);
    EXPECT_TRUE(w->backButton->activeSelf());
    Tap(w);
    EXPECT_EQ(w->doubleTapToSkip, 0);
}

TEST_F(LootBoxTest, VideoBackgroundSkipsToTheRarityLoop) {
    engine::GameObject* go = engine::GameObject::Create("VideoBackground");
    // Kept inactive while it is put together, so the component wakes up only once both players are
    // assigned.
    go->SetActive(false);
    auto* vfx = go->AddComponent<OpenLootBoxVFX>();
    engine::GameObject* open = engine::GameObject::Create("Open");
    open->transform().SetParent(&go->transform(), false);
    vfx->openVideoPlayer = engine::Ref<engine::VideoPlayer>(open->AddComponent<engine::VideoPlayer>());
    engine::GameObject* end = engine::GameObject::Create("End");
    end->transform().SetParent(&go->transform(), false);
    vfx->endIdleVideoPlayer = engine::Ref<engine::VideoPlayer>(end->AddComponent<engine::VideoPlayer>());
    vfx->openVideoPlayer->playOnAwake = vfx->endIdleVideoPlayer->playOnAwake = false;
    go->SetActive(true);
    EXPECT_FALSE(open->activeSelf());
    EXPECT_FALSE(end->activeSelf());
    vfx->PlayOpenLootBoxVFX(backend::Scarcity::Legendary);
    EXPECT_TRUE(open->activeSelf());
    EXPECT_TRUE(vfx->playCoroutine.running());
    // Skipping must also stop the coroutine; left running, it could still switch the players after
    // the loop has started.
    vfx->SkipToLoop(backend::Scarcity::Legendary);
    EXPECT_FALSE(open->activeSelf());
    EXPECT_TRUE(end->activeSelf());
    EXPECT_FALSE(vfx->playCoroutine.running());
}

}  // namespace

namespace {

// The other tests only see which paths were asked for, so a misspelt one would pass there. This
// one loads the real bank and looks the names up.
TEST_F(LootBoxTest, TheShippedBankHoldsTheRevealAndClaimSounds) {
    platform::StudioAudioService shipped;
    ASSERT_TRUE(shipped.LoadBank());
    for (const char* e : {"event:/UIFX/CrateOpen", "event:/UIFX/CrateSkip", "event:/UIFX/WindowClick"})
        EXPECT_TRUE(shipped.GetEventDescription(e).exists) << e;
    float v = 0;
    // Only the result code matters here: it shows that the bank knows the music control, whatever
    // its level.
    EXPECT_EQ(shipped.GetVCAVolume(LootBoxWindow::kMusicVca, v), platform::AudioResult::Ok);
}

}  // namespace
