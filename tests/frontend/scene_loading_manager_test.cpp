// The scene-package loader: request acceptance, the loading screens, the common steps, the
// queued actions, the emergency lane's origin check and the developer notice.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/frontend_fx_services.hpp"
#include "core/services/scene_loading_services.hpp"
#include "engine/camera.hpp"
#include "frontend/loader_fixture.hpp"

namespace {

using loader_test::LoaderTest;
using quelmark::LoadingType;

// Samples the caption once a frame and keeps only the changes, so the checks look at the order of
// the captions and not at how many frames each one lasts.
TEST_F(LoaderTest, ThreeSceneLoadingUIPackageShowsEachScenesShareThenTheWaitLine) {
    Start();
    auto pack = Package("Pack", {"A", "B", "C"}, LoadingType::LoadingUI);
    Request(pack);
    EXPECT_TRUE(log.Contains("LOADING SCENE"));
    std::vector<std::string> lines;
    // The limit of 600 frames ends the loop if the load hangs; the isLoading check after it then
    // reports the failure.
    for (int i = 0; i < 600 && loader->isLoading(); ++i) {
        Frames(1);
        const std::string& t = loader->LoadingTextUI->text;
        // The empty test has to come first, because back() on an empty vector is undefined.
        if (lines.empty() || lines.back() != t) lines.push_back(t);
    }
    EXPECT_FALSE(loader->isLoading());
    // Gives the index of a caption, or lines.size() if it never appeared.
    auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
    // The shares are cut to whole percents, not rounded: with three scenes, A gives 1/3 as 33 and
    // B gives 2/3 as 66, not 67.
    const auto a = at("LOADING Scene: A at 33%"), b = at("LOADING Scene: B at 66%"),
               c = at("LOADING 100% (WAITING FOR ALL CONNECTIONS)");
    // This proves that the wait caption was seen. With a < b < c below it covers the other two as
    // well, since a missing caption would get lines.size() and land behind c.
    ASSERT_LT(c, static_cast<long>(lines.size())) << testing::PrintToString(lines);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_FLOAT_EQ(loader->LoadingsliderUI->value(), 1);
    // The screen fades out after the wait.
    Frames(40);
    EXPECT_FALSE(loader->loadingScreenWithUI->activeSelf());
    EXPECT_FALSE(loader->loadingScreenBlackBackground->activeSelf());
}

TEST_F(LoaderTest, PackageWithoutScenesStillSwapsTheBaseSceneBuildsTheGridRefreshesRoomsAndRunsActions) {
    loader_test::CountingGrid grid;
    // The token is declared after the grid, so it is destroyed first, while the grid it was made
    // with still exists.
    engine::ServiceToken gridToken = engine::RegisterService<quelmark::IMapInfluenceGrid>(&grid);
    Start();
    int ran = 0;
    auto empty = Package("Empty", {}, LoadingType::Default);
    // The event gets a raw pointer, so the local variable has to keep the package alive until
    // RunLoad is done.
    quelmark::StartLoadingScenesWithActionsEvent().Invoke(empty.get(), {[&] { ++ran; }});
    RunLoad();
    EXPECT_TRUE(log.Contains("Assets/Base.scene.json"));
    EXPECT_EQ(grid.builds, 1);
    EXPECT_EQ(audio.roomRefreshes, 1);
    EXPECT_EQ(ran, 1);
    // The log check above shows that the base scene was loaded, so a null result here means it was
    // unloaded again, not that it never came.
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Base"), nullptr) << "the base scene is unloaded";
}

TEST_F(LoaderTest, DifferentPackageOverridesTheSameOneIsRefused) {
    Start();
    auto first = Package("First", {"A"}, LoadingType::Default);
    auto second = Package("Second", {"B"}, LoadingType::Default);
    Request(first);
    // Two frames leave the first load unfinished, so the second request meets a load that is still
    // running.
    Frames(2);
    Request(second);
    EXPECT_TRUE(log.Contains("Overriding the current scene that is being loaded with a new one"));
    // The overridden package counts as the previous one although its load never finished, and it
    // is remembered as "FirstMap", not under its package name "First".
    EXPECT_EQ(loader->previousSceneName, "FirstMap");
    EXPECT_EQ(loader->currentLevel(), second.get());
    // The second package is now the current one, so asking for it again is refused. Neither this
    // nor the null request may disturb the running load, which scene B proves at the end.
    Request(second);
    EXPECT_TRUE(log.Contains("Tried to load same scene"));
    quelmark::StartLoadingScenesEvent().Invoke(nullptr);
    EXPECT_TRUE(log.Contains("Scene to load is null!"));
    RunLoad();
    EXPECT_NE(engine::SceneManager::GetSceneByName("B"), nullptr);
}

// Both repeated requests are for the package that is already loading. The plain one leaves the
// queued action in place, while the one with actions drops the queued action and its own.
TEST_F(LoaderTest, WithActionsForTheLoadingPackageEmptiesTheListThePlainRequestLeavesIt) {
    Start();
    auto pack = Package("Pack", {"A"}, LoadingType::Default);
    int ran = 0;
    quelmark::StartLoadingScenesWithActionsEvent().Invoke(pack.get(), {[&] { ++ran; }});
    Request(pack);
    EXPECT_EQ(loader->actionsToExecuteAfterSceneLoaded.size(), 1u) << "the plain request leaves the list";
    // The step of 10 tells the actions apart if the final check fails: 1 means the first action
    // ran, 10 the second, 11 both.
    quelmark::StartLoadingScenesWithActionsEvent().Invoke(pack.get(), {[&] { ran += 10; }});
    EXPECT_TRUE(loader->actionsToExecuteAfterSceneLoaded.empty());
    RunLoad();
    EXPECT_EQ(ran, 0);
}

TEST_F(LoaderTest, ThrowingActionIsLoggedAndTheNextRuns) {
    Start();
    auto pack = Package("Pack", {}, LoadingType::Default);
    bool second = false;
    // The first action throws and the second sets a flag, so the flag is set only if the exception
    // is caught around the single action and not around the whole list.
    quelmark::StartLoadingScenesWithActionsEvent().Invoke(
        pack.get(), {[] { throw std::runtime_error("broken"); }, [&] { second = true; }});
    RunLoad();
    // The exception's what() text follows the fixed message on a line of its own.
    EXPECT_TRUE(log.Contains("Custom action after scene loaded failed!\nbroken"));
    EXPECT_TRUE(second);
}

TEST_F(LoaderTest, NewRequestIsAcceptedWhileTheOldScreenStillFadesOut) {
    Start();
    auto pack = Package("Pack", {"A"}, LoadingType::loadingBare);
    Request(pack);
    RunLoad();
    // The load ends before its screen is gone, so an active loading screen does not mean that a
    // load is running. A request is judged by isLoading.
    ASSERT_FALSE(loader->isLoading());
    EXPECT_TRUE(loader->loadingScreenBare->activeSelf()) << "still waiting before the fade-out";
    auto next = Package("Next", {"B"}, LoadingType::Default);
    // The first load has already written the same message, so without this the last check would
    // pass even if the new request were refused.
    log.Clear();
    Request(next);
    EXPECT_TRUE(log.Contains("LOADING SCENE"));
}

// With its screen missing, the load reports an error and stays marked as running. Asking for the
// same package again is then refused, and the way out is a different package.
TEST_F(LoaderTest, MissingLoadingScreenKeepsTheLoadMarkedAsRunning) {
    loader->loadingScreenWithUI = {};
    Start();
    auto pack = Package("Pack", {"A"}, LoadingType::LoadingUI);
    Request(pack);
    Frames(5);
    EXPECT_TRUE(log.Contains("Error: No Loading UI attached on Loader"));
    EXPECT_TRUE(loader->isLoading());
    Request(pack);
    EXPECT_TRUE(log.Contains("Tried to load same scene"));
    // This package uses another loading type, so it does not need the missing screen and its load
    // can finish.
    auto other = Package("Other", {"B"}, LoadingType::Default);
    Request(other);
    EXPECT_TRUE(log.Contains("Overriding the current scene that is being loaded with a new one"));
    RunLoad();
    EXPECT_FALSE(loader->isLoading());
}

TEST_F(LoaderTest, LoadingUITextBarStartsFromZeroOnEveryLoad) {
    // With a single tip in the list, the random choice has only one possible result.
    loader->tipsList = {"Reload behind cover"};
    Start();
    auto pack = Package("Pack", {"A", "B"}, LoadingType::LoadingUIText);
    Request(pack);
    RunLoad();
    EXPECT_FLOAT_EQ(loader->LoadingsliderUIT->value(), 1);
    EXPECT_EQ(loader->mapNameUIT->text, "PackMap");
    EXPECT_EQ(loader->randomTipUIT->text, "TIP - Reload behind cover");
    Frames(60);
    auto next = Package("Next", {"C"}, LoadingType::LoadingUIText);
    // The tip line still holds the first load's text at this point, so the empty text checked at
    // the end shows that it is overwritten and not just left alone.
    loader->tipsList.clear();
    Request(next);
    std::vector<float> values;
    for (int i = 0; i < 600 && loader->isLoading(); ++i) {
        Frames(1);
        // The value is read after the frame has run, so the last sample comes from the frame in
        // which the load ended and should be the full 1.
        values.push_back(loader->LoadingsliderUIT->value());
    }
    ASSERT_FALSE(values.empty());
    EXPECT_LT(values.front(), 1.0f) << "reset at the start of the load";
    EXPECT_FLOAT_EQ(values.back(), 1);
    EXPECT_EQ(loader->randomTipUIT->text, "") << "no tips: no tip line";
}

TEST_F(LoaderTest, EmergencyLaneDoesNothingForALoadRequestedFromANonMenuLevel) {
    Start();
    auto other = Package("Other", {"Other"}, LoadingType::Default);
    auto match = Package("Match", {"A"}, LoadingType::Default);
    Request(other);
    // Finishing this load first makes "Other" the level from which the match is requested, in
    // place of the menu.
    RunLoad();
    Request(match);
    // No frame passes between the request and this event, so it arrives while the match is still
    // loading. The package must stay current and no action may be queued.
    quelmark::MatchEndedEvent().Invoke();
    EXPECT_EQ(loader->currentLevel(), match.get());
    EXPECT_EQ(loader->actionsToExecuteAfterSceneLoaded.size(), 0u);
}

TEST_F(LoaderTest, SpinnerTurnsWhileTheLoadingScreenIsUp) {
    Start();
    auto pack = Package("Pack", {"A"}, LoadingType::LoadingUI);
    Request(pack);
    Frames(3);
    // Any turn away from zero passes; speed and direction are left open.
    EXPECT_NE(loader->loadingUI->gameObject().transform().localEulerAngles().z, 0.0f);
}

TEST_F(LoaderTest, DeveloperNoticeShowsTheStatusLine) {
    engine::GameObject* noticeObject = engine::GameObject::Create("Notice");
    noticeObject->transform().SetParent(&loader->gameObject().transform(), false);
    loader->DevNoticeText = engine::Ref<engine::Text>(noticeObject->AddComponent<engine::Text>());
    // The notice is checked straight after Start, so the text widget and this switch both have to
    // be set before it.
    loader->EnableDevNoticeNetworkFeed = true;
    Start();
    EXPECT_EQ(loader->DevNoticeText->text,
              std::string(quelmark::frontend::SceneLoadingManager::kDefaultVersionLine) +
                  "\nNET lobby:n/a match:n/a inLobby:n/a inMatch:n/a loaded:n/a state:n/a gsReason:DefaultDisconnect "
                  "lsReason:DefaultDisconnect | GUI fade:False | SLM loading:False blackBG:False ui:False");
}

TEST_F(LoaderTest, StartReadsTheShaderSwitchAndReportsAMissingBaseScene) {
    loader->baseScene = quelmark::SceneField("");
    Start();
    EXPECT_TRUE(log.Contains("You are missing a the base Scene!"));
    EXPECT_FALSE(loader->allowShaderSwitch);
}

}  // namespace

namespace {

using loader_test::LoaderTest;
using quelmark::LoadingType;

TEST_F(LoaderTest, CoveredScreenIsUncoveredBeforeTheBaseSceneLoads) {
    engine::GameObject* overlay = engine::GameObject::Create("Overlay");
    overlay->transform().SetParent(&fades->gameObject().transform(), false);
    overlay->AddComponent<engine::Image>();
    // The overlay was created active and is never hidden here, so the screen counts as covered
    // when the request arrives.
    fades->defaultFullScreenFadeObject = engine::Ref<engine::GameObject>(overlay);
    Start();
    auto pack = Package("Pack", {"A"}, LoadingType::Default);
    Request(pack);
    EXPECT_FALSE(log.Contains("Assets/Base.scene.json")) << "waits for the cover to fade out";
    // The second look after three frames rules out a load that was merely put off to the next
    // frame.
    Frames(3);
    EXPECT_FALSE(log.Contains("Assets/Base.scene.json"));
    RunLoad();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(log.Contains("Assets/Base.scene.json"));
}

TEST_F(LoaderTest, DeveloperNoticeRefreshesEveryInterval) {
    engine::GameObject* noticeObject = engine::GameObject::Create("Notice");
    noticeObject->transform().SetParent(&loader->gameObject().transform(), false);
    loader->DevNoticeText = engine::Ref<engine::Text>(noticeObject->AddComponent<engine::Text>());
    loader->EnableDevNoticeNetworkFeed = true;
    // With no version line of its own, the loader builds the notice on the text already in the
    // widget, here "BUILD".
    loader->DevNoticeVersionLine.clear();
    loader->DevNoticeText->text = "BUILD";
    loader->loadWaitTime = 10;  // the load is still running at the next refresh
    Start();
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with these words.
    EXPECT_EQ(loader->DevNoticeText->text.rfind("BUILD\nNET lobby:n/a", 0), 0u) << "the widget's text is the base";
    auto pack = Package("Pack", {"A"}, LoadingType::LoadingUI);
    Request(pack);
    // The request has already changed the state, but the notice keeps its text from Start: 60
    // frames are too few for a refresh, while 60 + 250 = 310 reach it.
    Frames(60);
    EXPECT_NE(loader->DevNoticeText->text.find("SLM loading:False"), std::string::npos) << "not refreshed yet";
    Frames(250);  // past 5 s of real time
    ASSERT_TRUE(loader->isLoading());
    EXPECT_NE(loader->DevNoticeText->text.find("SLM loading:True blackBG:True ui:True"), std::string::npos);
}

TEST_F(LoaderTest, DestroyedLoaderLetsGoOfItsRequests) {
    Start();
    loader->actionsToExecuteAfterSceneLoaded.push_back([] {});
    // The loader has to be gone before the request below, which follows without a frame in
    // between.
    engine::DestroyImmediate(&loader->gameObject());
    auto pack = Package("Pack", {"A"}, LoadingType::Default);
    log.Clear();
    Request(pack);
    EXPECT_FALSE(log.Contains("LOADING SCENE"));
}

// The layers below reach the loader and the screen fades through core's faces, served while
// the front end's managers live.
TEST_F(LoaderTest, TheLoaderAndTheFadeManagerServeTheFacesOfTheLayersBelow) {
    EXPECT_EQ(quelmark::SceneLoader(), nullptr) << "not before the loader is enabled";
    Start();
    // An ASSERT, because the next lines call through this pointer.
    ASSERT_EQ(quelmark::SceneLoader(), loader);
    EXPECT_EQ(quelmark::SceneLoader()->menuPackage(), menu.get());
    EXPECT_FALSE(quelmark::SceneLoader()->loadingPackage());
    auto pack = Package("Pack", {"A"}, LoadingType::LoadingUI);
    Request(pack);
    EXPECT_TRUE(quelmark::SceneLoader()->loadingPackage());
    RunLoad();
    EXPECT_FALSE(quelmark::SceneLoader()->loadingPackage());

    // A full-screen fade asked for by a lower layer covers the screen with the fade manager's
    // overlay, seen from the given camera.
    engine::GameObject* overlay = engine::GameObject::Create("Overlay");
    overlay->transform().SetParent(&fades->gameObject().transform(), false);
    overlay->AddComponent<engine::Image>()->color = {0, 0, 0, 1};
    // Overlay and fade camera both start switched off, so finding them active after FadeIn shows
    // that the fade turned them on.
    overlay->SetActive(false);
    fades->defaultFullScreenFadeObject = engine::Ref<engine::GameObject>(overlay);
    engine::GameObject* fadeCamera = engine::GameObject::Create("FadeCamera");
    fadeCamera->SetActive(false);
    fades->defaultCameraForFading = engine::Ref<engine::Camera>(fadeCamera->AddComponent<engine::Camera>());
    engine::GameObject* view = engine::GameObject::Create("View");
    // The position lies away from the origin, so the fade camera can only match it by taking it
    // over from this view.
    view->transform().SetPositionAndRotation({1, 2, 3}, engine::Quaternion::identity());
    auto* viewCamera = view->AddComponent<engine::Camera>();
    quelmark::IScreenFades* screen = quelmark::ScreenFades();
    ASSERT_NE(screen, nullptr);
    int covered = 0, uncovered = 0;
    // The curve rises from 0 to 1 within 0.2 s. The overlay and the camera are on at once, while
    // the callback comes later, in the frames that follow.
    screen->FadeIn(viewCamera, [&] { ++covered; }, engine::AnimationCurve::Linear(0, 0, 0.2f, 1), 1);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(fadeCamera->activeSelf());
    EXPECT_EQ(fadeCamera->transform().position(), (engine::Vector3{1, 2, 3}));
    Frames(30);
    EXPECT_EQ(covered, 1);
    screen->FadeOut(viewCamera, [&] { ++uncovered; }, engine::AnimationCurve::Linear(0, 1, 0.2f, 0), false, 1);
    Frames(30);
    EXPECT_EQ(uncovered, 1);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(fadeCamera->activeSelf());

    engine::Destroy(&loader->gameObject());
    engine::Destroy(&fades->gameObject());
    // Destroy, unlike DestroyImmediate, is given a frame to take effect before both faces are
    // expected to be null.
    Frames(1);
    EXPECT_EQ(quelmark::SceneLoader(), nullptr);
    EXPECT_EQ(quelmark::ScreenFades(), nullptr);
}

}  // namespace

